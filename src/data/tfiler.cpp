#include "tfiler.h"

#include "atomicsave.h"
#include "desktop.h"
#include "filesystem.h"
#include "loadreport.h"
#include "tablefilesource.h"
#include "memtable/cp1251.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <QDate>
#include <QDir>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tabulon {

using memtable::Field;
using memtable::Table;

namespace {

constexpr qint64 kWriteChunk = 256 * 1024;

// Keeps a table's grids from repainting row by row while a file is read into it.
struct ControlsOff
{
    explicit ControlsOff(Table &t) : t(t) { t.disableControls(); }
    ~ControlsOff() { t.enableControls(); }
    Table &t;
};

// Shows every row of a table for a scope, then its filter and current row again.
struct AllRowsShown
{
    explicit AllRowsShown(Table &t) : t(t), wasFiltered(t.filtered()), mark(t.bookmark())
    {
        t.setFiltered(false);
    }
    ~AllRowsShown()
    {
        t.setFiltered(wasFiltered);
        if (t.bookmarkValid(mark))
            t.gotoBookmark(mark);
    }
    Table &t;
    bool wasFiltered;
    memtable::RowId mark;
};

// The bytes of a file being written, in a buffer that only grows: cells are copied in without
// the bookkeeping of QByteArray's appends, which cost a big save a tenth of its time.
class WriteBuffer
{
public:
    void put(const char *p, qsizetype n)
    {
        if (used_ + n > buf_.size())
            buf_.resize(std::max<qsizetype>(used_ + n, std::max<qsizetype>(2 * buf_.size(), 4096)));
        char *to = buf_.data() + used_;
        // Most cells are a few bytes: copied here, not through a call to memcpy.
        if (n <= 8) {
            for (qsizetype i = 0; i < n; ++i)
                to[i] = p[i];
        } else {
            std::memcpy(to, p, size_t(n));
        }
        used_ += n;
    }
    void put(QByteArrayView v) { put(v.data(), v.size()); }
    void put(char c) { put(&c, 1); }
    QByteArrayView bytes() const { return {buf_.constData(), used_}; }
    qsizetype size() const { return used_; }
    void clear() { used_ = 0; }

private:
    QByteArray buf_;
    qsizetype used_ = 0;
};

// Digits of a non-negative number right-aligned into the end of buf; returns where they start.
char *digits(char *end, unsigned v, int atLeast)
{
    char *p = end;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v || end - p < atLeast);
    return p;
}

void appendCell(WriteBuffer &out, const memtable::RowStore &store, int col, memtable::Cell cell)
{
    using memtable::FieldType;
    const FieldType type = store.type(col);
    if (memtable::isNullCell(type, cell))
        return;
    if (memtable::isText(type)) {
        out.put(store.pool().bytes(cell));
    } else if (type == FieldType::Date) {
        // dd.MM.yyyy, as the files hold dates
        const QDate d = QDate::fromJulianDay(cell);
        char buf[16];
        char *end = buf + sizeof buf;
        char *p = digits(end, unsigned(std::max(0, d.year())), 4);
        *--p = '.';
        p = digits(p, unsigned(d.month()), 2);
        *--p = '.';
        p = digits(p, unsigned(d.day()), 2);
        out.put(p, end - p);
    } else {
        char buf[16];
        char *end = buf + sizeof buf;
        const int v = int(cell);
        char *p = digits(end, v < 0 ? 0u - unsigned(v) : unsigned(v), 1);
        if (v < 0)
            *--p = '-';
        out.put(p, end - p);
    }
}

} // namespace

Tfiler::Tfiler(QString path, Table &table, Desktop &desktop)
    : path_(std::move(path)), table_(table), desktop_(desktop), fs_(&FileSystem::native())
{
}

Tfiler::~Tfiler() { table_.close(); }

void Tfiler::reportEncoding(const FileTextDecoder &decoder, LoadReport *report) const
{
    if (!report)
        return;
    const QString name = QFileInfo(path_).fileName();
    if (decoder.encoding() != FileTextDecoder::Encoding::Windows1251)
        report->addNote(name, 0,
                        QStringLiteral("файл в кодировке %1; будет сохранён в Windows-1251")
                            .arg(FileTextDecoder::describe(decoder.encoding())));
    if (decoder.carriageReturnLines())
        report->addNote(name, 0,
                        QStringLiteral("строки файла разделены возвратом каретки (CR); будут сохранены с переводом "
                                       "строки (LF)"));
}

bool Tfiler::notRead(const QString &why, LoadReport *report)
{
    desktop_.showSystemError(why + u'\n' + QDir::toNativeSeparators(path_));
    if (report)
        report->add(QFileInfo(path_).fileName(), 0,
                    QStringLiteral("файл не прочитан (%1); сохранение не заменит его").arg(why));
    mayOverwrite_ = false;
    return false;
}

bool Tfiler::readEnd(TableFileReader &reader, const FileTextDecoder &decoder, LoadReport *report)
{
    reader.finish();
    table_.first();
    // Text that is no table is kept as it is, like a file that could not be read whole.
    if (reader.stopped())
        return notRead(reader.notATable(), report);
    reportEncoding(decoder, report);
    mayOverwrite_ = true;
    return true;
}

bool Tfiler::readBytes(QByteArrayView bytes, LoadReport *report)
{
    table_.close();
    table_.open();
    header_.clear();
    ControlsOff quiet(table_);
    FileTextDecoder decoder;
    TableFileReader reader(table_, header_, report, QFileInfo(path_).fileName(), &decoder.unencodable());
    reader.setRowSteps(steps_);
    reader.feed(decoder.feed(bytes));
    reader.feed(decoder.finish());
    return readEnd(reader, decoder, report);
}

namespace {
// A big file's rows, judged by its first chunk's lines, get room before they are read: the rows
// and indexes then do not grow (copying and rehashing) while it is read. A little more than the
// estimate, as lines vary.
void reserveFor(Table &table, QByteArrayView firstChunk, qint64 fileSize)
{
    const qsizetype lines = firstChunk.count('\n');
    if (lines < 16)
        return;
    const double perLine = double(firstChunk.size()) / double(lines);
    table.reserveRows(qsizetype(double(fileSize) / perLine * 1.05) + 16);
}
} // namespace

bool Tfiler::read(LoadReport *report)
{
    table_.close();
    table_.open();
    header_.clear();
    mayOverwrite_ = false;
    const QString name = QFileInfo(path_).fileName();
    auto failed = [&](const QString &why) { return notRead(why, report); };
    stamp_ = FileStamp::withHash(path_, 0);
    switch (fs_->kind(path_)) {
    case FileKind::Missing:
        mayOverwrite_ = true;
        return true;
    case FileKind::Directory:
        return failed(QStringLiteral("Это папка, а не файл"));
    case FileKind::Special:
        return failed(QStringLiteral("Это не обычный файл (канал, устройство или сокет)"));
    case FileKind::DanglingLink:
        return failed(QStringLiteral("Символическая ссылка указывает на несуществующий файл"));
    case FileKind::Regular:
        break;
    }
    const FileSystem::Handle file = fs_->openRead(path_);
    if (file == FileSystem::kNoHandle)
        return failed(fs_->lastError());
    ControlsOff quiet(table_);
    std::vector<FileTextDecoder::Unencodable> unencodable;
    TableFileReader reader(table_, header_, report, name, &unencodable);
    reader.setRowSteps(steps_);
    const qint64 size = fs_->size(file);
    // Closed however reading ends, after the source has stopped reading it.
    struct Closer
    {
        FileSystem &fs;
        FileSystem::Handle file;
        ~Closer() { fs.close(file); }
    } closer{*fs_, file};
    TableFileSource source(*fs_, file, size);
    TextBlock block;
    while (source.next(block)) {
        // Past text that is no table the rest is only read for the file's stamp.
        if (reader.stopped())
            continue;
        if (table_.totalRowCount() == 0 && block.bytes.size() < size)
            reserveFor(table_, block.bytes, size);
        unencodable.insert(unencodable.end(), block.unencodable.begin(), block.unencodable.end());
        reader.feed(block.bytes, block.ends);
    }
    if (source.failed()) {
        reader.abandon();
        return failed(source.error());
    }
    stamp_ = FileStamp::withHash(path_, source.hash());
    return readEnd(reader, source.decoder(), report);
}

bool Tfiler::write(const QString &path)
{
    path_ = path;
    AtomicSave save(*fs_);
    const bool ok = writeInto(save, path) && save.commit();
    if (!ok) {
        desktop_.showSystemError(save.error());
    } else {
        mayOverwrite_ = true;
        stamp_ = FileStamp::withHash(path, writtenHash_);
    }
    return ok;
}

bool Tfiler::writeInto(AtomicSave &save, const QString &path)
{
    // Every row the table holds, and a pending edit posted first: its error reaches the caller
    // before the file is touched.
    AllRowsShown all(table_);
    table_.first();
    if (!save.begin(path))
        return false;
    const memtable::RowStore &store = table_.store();
    std::vector<int> cols;
    ContentHash hash;
    WriteBuffer out; // grows to about kWriteChunk at most; a small table costs little
    for (int i = 0; i < table_.fieldCount(); ++i) {
        const Field &f = table_.field(i);
        if (!f.isStored())
            continue;
        cols.push_back(f.dataIndex());
        QByteArray name;
        memtable::cp1251::encode(f.name(), name);
        out.put(name);
        out.put('|');
    }
    out.put('\n');
    const int rows = table_.recordCount();
    for (int r = 0; r < rows; ++r) {
        const memtable::Cell *cells = store.row(table_.rowIdAt(r));
        for (int col : cols) {
            appendCell(out, store, col, cells[col]);
            out.put('|');
        }
        out.put('\n');
        if (out.size() >= kWriteChunk) {
            hash.add(out.bytes());
            if (!save.write(out.bytes()))
                return false;
            out.clear();
        }
    }
    hash.add(out.bytes());
    writtenHash_ = hash.result();
    return save.write(out.bytes()) && save.end();
}

} // namespace tabulon
