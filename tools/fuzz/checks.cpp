#include "checks.h"

#include "data/headlessdesktop.h"

#include "data/configini.h"
#include "data/desktop.h"
#include "data/document.h"
#include "data/filesystem.h"
#include "data/filetextdecoder.h"
#include "data/loadreport.h"
#include "data/tfiler.h"
#include "memtable/cp1251.h"
#include "memtable/rowstore.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QList>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

namespace tabulon::fuzz {

namespace {

using memtable::Cell;
using memtable::Field;
using memtable::FieldType;
using memtable::RowId;

// Reading and writing files in a private folder must show nothing: what was shown is kept.
using SilentDesktop = HeadlessDesktop;

bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // In one piece of the file's size, without QFile's buffer: larger buffers than a small file
    // needs cost more than the checks under the sanitizers.
    QByteArray bytes(f.size(), Qt::Uninitialized);
    bytes.truncate(qsizetype(std::max<qint64>(f.read(bytes.data(), bytes.size()), 0)));
    return bytes;
}

bool isGuidBytes(QByteArrayView b)
{
    if (b.size() != 38 || b[0] != '{' || b[37] != '}')
        return false;
    for (int i = 1; i < 37; ++i) {
        const char c = b[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

QString shown(QByteArrayView bytes)
{
    return memtable::cp1251::decode(bytes.first(std::min<qsizetype>(bytes.size(), 60)));
}

// Files kept in memory: the table target writes and reads back a file for every input, and the
// system calls of a real folder (create, write, rename, open, read) cost more than all the checks.
// It does what the writer and the reader ask of a file system and no more: no links of its own,
// no folders but the names in paths.
class MemoryFileSystem final : public FileSystem
{
public:
    FileKind kind(const QString &path) override { return files_.contains(path) ? FileKind::Regular : FileKind::Missing; }
    Handle openRead(const QString &path) override { return open(path, false); }
    Handle openEntry(const QString &path) override { return open(path, false); }
    qint64 read(Handle file, char *buffer, qint64 max) override
    {
        Open *o = find(file);
        if (!o)
            return -1;
        const QByteArray &bytes = files_[o->path];
        const qint64 n = std::clamp<qint64>(bytes.size() - o->at, 0, max);
        std::memcpy(buffer, bytes.constData() + o->at, size_t(n));
        o->at += n;
        return n;
    }
    qint64 size(Handle file) override
    {
        Open *o = find(file);
        return o ? files_[o->path].size() : -1;
    }
    QDateTime modified(Handle file) override { return find(file) ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC) : QDateTime(); }
    Handle createNew(const QString &path, const QString &) override
    {
        if (files_.contains(path))
            return failWith("exists");
        files_.insert(path, {});
        return open(path, true);
    }
    bool write(Handle file, const char *data, qint64 size) override
    {
        Open *o = find(file);
        if (!o || !o->writing)
            return failWith("not open for writing");
        files_[o->path].append(data, size);
        return true;
    }
    bool sync(Handle file) override { return find(file) != nullptr; }
    bool close(Handle file) override { return opened_.erase(file) == 1; }
    bool link(const QString &existing, const QString &newName) override
    {
        if (!files_.contains(existing) || files_.contains(newName))
            return failWith("cannot link");
        files_.insert(newName, files_.value(existing));
        return true;
    }
    bool rename(const QString &from, const QString &to) override
    {
        if (!files_.contains(from))
            return failWith("no such file");
        files_.insert(to, files_.take(from));
        return true;
    }
    bool syncFolder(const QString &) override { return true; }
    bool remove(const QString &path) override { return files_.remove(path) == 1 || failWith("no such file"); }
    bool hide(const QString &) override { return true; }
    QString lastError() const override { return error_; }

    QByteArray contents(const QString &path) const { return files_.value(path); }
    // What one input wrote is not needed by the next.
    void clear()
    {
        files_.clear();
        opened_.clear();
    }

private:
    struct Open
    {
        QString path;
        qint64 at = 0;
        bool writing = false;
    };

    Handle open(const QString &path, bool writing)
    {
        if (!files_.contains(path))
            return failWith("no such file"), kNoHandle;
        opened_[++last_] = Open{path, 0, writing};
        return last_;
    }
    Open *find(Handle h)
    {
        const auto it = opened_.find(h);
        return it == opened_.end() ? nullptr : &it->second;
    }
    bool failWith(const char *why)
    {
        error_ = QString::fromLatin1(why);
        return false;
    }

    QHash<QString, QByteArray> files_;
    std::map<Handle, Open> opened_;
    Handle last_ = 0;
    QString error_;
};

MemoryFileSystem &memoryFiles()
{
    static MemoryFileSystem fs;
    return fs;
}

// A table file as the reader sees it: decoded the way Tfiler decodes it, split at line feeds.
struct DecodedFile
{
    explicit DecodedFile(QByteArrayView raw)
    {
        FileTextDecoder decoder;
        text = decoder.feed(raw).toByteArray();
        text += decoder.finish();
        encoding = decoder.encoding();
        carriageReturns = decoder.carriageReturnLines();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == '\n') {
                lines << QByteArrayView(text).sliced(start, i - start);
                start = i + 1;
            }
    }
    // Notes the reader adds: one for another encoding, one for carriage-return line ends.
    size_t expectedNotes() const
    {
        return size_t(encoding != FileTextDecoder::Encoding::Windows1251) + size_t(carriageReturns);
    }

    QByteArray text;
    QList<QByteArrayView> lines; // into text
    FileTextDecoder::Encoding encoding;
    bool carriageReturns;
};

// ---------------------------------------------------------------- one table

// The table an input reads into, prepared as loading a folder prepares it.
struct Loaded
{
    explicit Loaded(size_t index)
        : doc(desktop), stored(doc.tables().storedTables()[index]), table(*stored.table)
    {
        // The serial numbers are read after the schedule, and the records after both, which are
        // open by then.
        if (&table == &doc.tables().tVendorNumbers || &table == &doc.tables().tVerifications)
            doc.tables().tSchedule.open();
        if (&table == &doc.tables().tVerifications)
            doc.tables().tVendorNumbers.open();
    }

    // Reads the way the folder loader does: a read-only catalogue takes rows meanwhile.
    template<typename Read>
    auto writable(Read read)
    {
        const bool readOnly = table.readOnly();
        table.setReadOnly(false);
        const auto result = read();
        table.setReadOnly(readOnly);
        return result;
    }

    SilentDesktop desktop;
    Document doc;
    StoredTable stored;
    memtable::Table &table;
};

// The document an input is read into (back: the one its written file is read back into), one per
// table, made on first use and kept: making a document costs more than reading a small file.
// Reading empties the table; the checks put back the index they change, and nothing else of the
// document is touched between inputs.
Loaded &loaded(size_t index, bool back)
{
    static std::unique_ptr<Loaded> docs[2][kTableCount];
    std::unique_ptr<Loaded> &d = docs[back][index];
    if (!d)
        d = std::make_unique<Loaded>(index);
    d->desktop.shown.clear();
    return *d;
}

// Puts back the table's index once the table is closed again.
struct IndexKept
{
    explicit IndexKept(memtable::Table &t) : t(t), name(t.indexName()) {}
    ~IndexKept() { t.setIndexName(name); }
    memtable::Table &t;
    QString name;
};

// Every visible row once forward and once backward, with the position the cursor reports.
QString checkWalk(memtable::Table &t)
{
    const int n = t.recordCount();
    int walked = 0;
    t.first();
    while (!t.eof()) {
        if (t.position() != walked)
            return QStringLiteral("%1: forward walk at row %2 stands at position %3").arg(t.name()).arg(walked).arg(t.position());
        if (++walked > n)
            return QStringLiteral("%1: forward walk passes recordCount() %2").arg(t.name()).arg(n);
        t.next();
    }
    if (walked != n)
        return QStringLiteral("%1: forward walk met %2 rows, recordCount() is %3").arg(t.name()).arg(walked).arg(n);
    walked = 0;
    t.last();
    while (!t.bof()) {
        if (++walked > n)
            return QStringLiteral("%1: backward walk passes recordCount() %2").arg(t.name()).arg(n);
        t.prior();
    }
    if (walked != n)
        return QStringLiteral("%1: backward walk met %2 rows, recordCount() is %3").arg(t.name()).arg(walked).arg(n);
    return {};
}

// Every value of the visible rows fits its field and can be written to a table file and read
// back: text holds no delimiter or line feed and turns into the same bytes through Unicode.
QString checkValues(memtable::Table &t)
{
    const memtable::RowStore &store = t.store();
    for (int pos = 0; pos < t.recordCount(); ++pos) {
        const RowId id = t.rowIdAt(pos);
        if (!store.isLive(id))
            return QStringLiteral("%1: row %2 of the view is not a live row").arg(t.name()).arg(pos);
        const Cell *cells = store.row(id);
        for (int i = 0; i < t.fieldCount(); ++i) {
            const Field &f = t.field(i);
            if (!f.isStored())
                continue;
            const Cell c = cells[f.dataIndex()];
            if (memtable::isNullCell(f.type(), c))
                continue;
            const QString where = QStringLiteral("%1, row %2, field %3").arg(t.name()).arg(pos).arg(f.name());
            switch (f.type()) {
            case FieldType::Guid:
            case FieldType::String: {
                if (c < 0 || c >= store.pool().size())
                    return where + QStringLiteral(": string id %1 outside the pool").arg(c);
                const QByteArrayView bytes = store.pool().bytes(c);
                if (bytes.isEmpty() || bytes.contains('|') || bytes.contains('\n'))
                    return where + QStringLiteral(": stored text «%1» cannot be written").arg(shown(bytes));
                if (f.type() == FieldType::Guid ? !isGuidBytes(bytes) : bytes.size() > f.size())
                    return where + QStringLiteral(": stored text «%1» does not fit the field").arg(shown(bytes));
                QByteArray again;
                const QString text = t.valueOf(id, f).toString();
                if (memtable::cp1251::encode(text, again) != -1 || again != bytes)
                    return where + QStringLiteral(": «%1» does not re-encode to its bytes").arg(shown(bytes));
                break;
            }
            case FieldType::Word:
            case FieldType::Smallint:
                if (c < f.minValue() || c > f.maxValue())
                    return where + QStringLiteral(": %1 outside %2..%3").arg(c).arg(f.minValue()).arg(f.maxValue());
                break;
            case FieldType::Date: {
                const QDate d = QDate::fromJulianDay(c);
                if (!d.isValid() || d.year() < 1 || d.year() > 9999)
                    return where + QStringLiteral(": day %1 is no date of a four-digit year").arg(c);
                break;
            }
            }
        }
    }
    return {};
}

// Each report entry names the file and a line of the decoded text. Every data line that holds a
// delimiter became a row unless an entry says it was skipped ("...; строка пропущена"), and then
// it did not. Only the first LoadReport::kMaxListed entries are listed: beyond them the count
// bounds the rows that may be missing. The notes (another encoding, CR line ends) lose nothing.
QString checkReport(const LoadReport &report, const QString &fileName, const DecodedFile &file, int rows)
{
    const std::vector<LoadProblem> &listed = report.problems();
    // Entries about the whole file (line 0) are listed also beyond the limit.
    if (listed.size() < std::min(report.count(), LoadReport::kMaxListed) || listed.size() > report.count())
        return QStringLiteral("report lists %1 of %2 entries").arg(listed.size()).arg(report.count());
    for (size_t i = LoadReport::kMaxListed; i < listed.size(); ++i)
        if (listed[i].line != 0)
            return QStringLiteral("entry %1 of line %2 listed beyond the limit").arg(i).arg(listed[i].line);
    if (report.count() - report.lossCount() != file.expectedNotes())
        return QStringLiteral("report has %1 notes, the decoder expects %2")
            .arg(report.count() - report.lossCount()).arg(file.expectedNotes());
    const int lineCount = int(file.lines.size());
    QSet<int> skippedLines;
    size_t losses = 0;
    for (const LoadProblem &p : listed) {
        if (p.file != fileName)
            return QStringLiteral("report entry names file «%1», not %2").arg(p.file, fileName);
        if (p.line < 0 || p.line > lineCount)
            return QStringLiteral("report entry has line %1 in a file of %2 lines").arg(p.line).arg(lineCount);
        if (p.reason.isEmpty())
            return QStringLiteral("report entry of line %1 has no reason").arg(p.line);
        const bool skips = p.reason.endsWith(QStringLiteral("строка пропущена"));
        if (!p.loss) {
            if (skips || p.line != 0)
                return QStringLiteral("note of line %1 tells of a loss: %2").arg(p.line).arg(p.reason);
            continue;
        }
        ++losses;
        if (skips && skippedLines.contains(p.line))
            return QStringLiteral("line %1 skipped twice").arg(p.line);
        if (skips)
            skippedLines.insert(p.line);
    }
    if (listed.size() == report.count() && losses != report.lossCount())
        return QStringLiteral("%1 losses listed, %2 counted").arg(losses).arg(report.lossCount());
    int candidates = 0, skipped = 0;
    for (qsizetype i = 1; i < file.lines.size(); ++i) // line 1 is the header
        if (file.lines[i].contains('|')) {
            ++candidates;
            skipped += skippedLines.contains(int(i + 1));
        }
    const size_t unlisted = report.count() - listed.size();
    const int missing = candidates - skipped - rows;
    if (missing < 0 || size_t(missing) > unlisted)
        return QStringLiteral("%1 rows from %2 data lines of which the report skips %3 (%4 entries not listed)")
            .arg(rows).arg(candidates).arg(skipped).arg(unlisted);
    return {};
}

// The file written holds the header and one line per row, each value followed by a delimiter.
QString checkWrittenFile(memtable::Table &t, QByteArrayView file)
{
    QByteArray header;
    int values = 0;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).isStored()) {
            header += t.field(i).name().toLatin1() + '|';
            ++values;
        }
    if (!file.endsWith('\n'))
        return QStringLiteral("written file does not end with a line feed");
    const QList<QByteArray> lines = file.first(file.size() - 1).toByteArray().split('\n');
    if (lines.size() != t.recordCount() + 1)
        return QStringLiteral("written file has %1 lines for %2 rows").arg(lines.size()).arg(t.recordCount());
    if (lines.front() != header)
        return QStringLiteral("written header «%1»").arg(QString::fromLatin1(lines.front()));
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].count('|') != values || !lines[i].endsWith('|'))
            return QStringLiteral("written line %1 «%2» does not hold %3 values").arg(i + 1).arg(shown(lines[i])).arg(values);
    return {};
}

QString checkTable(QByteArrayView input, const QString &workDir)
{
    const size_t index = input.isEmpty() ? 0 : tableIndexFor(uchar(input[0]));
    const QByteArrayView content = input.isEmpty() ? input : input.sliced(1);

    Loaded &in = loaded(index, false);
    memtable::Table &t = in.table;
    IndexKept keptIndex(t); // after the filer has closed the table
    // The input is read from memory; only what is written goes to files.
    memoryFiles().clear();
    Tfiler filer(QDir(workDir).filePath(in.stored.fileName), t, in.desktop);
    filer.setFileSystem(memoryFiles());
    LoadReport report;
    const bool whole = in.writable([&] { return filer.readBytes(content, &report); });
    if (filer.mayOverwrite() != whole)
        return QStringLiteral("read gave %1, but the file %2 be overwritten").arg(whole).arg(whole ? "may not" : "may");
    for (memtable::Table *any : in.doc.tables().allTables())
        if (any->isEditing())
            return QStringLiteral("%1 left in edit or insert state").arg(any->name());
    if (!t.isActive())
        return QStringLiteral("%1 not open after reading").arg(t.name());
    if (QString f = checkWalk(t); !f.isEmpty())
        return f;
    if (!whole) {
        // Text that is no table (no header, a header naming no column, a long run of junk) is
        // said once, shown and listed, like a file that could not be read; the rows before it
        // are sound. Nothing is written over it.
        if (in.desktop.shown.size() != 1)
            return QStringLiteral("a file not read showed %1 messages").arg(in.desktop.shown.size());
        const auto &listed = report.problems();
        if (std::none_of(listed.begin(), listed.end(), [&](const LoadProblem &p) {
                return p.line == 0 && p.loss && p.file == in.stored.fileName && p.reason.startsWith(QStringLiteral("файл не прочитан"));
            }))
            return QStringLiteral("a file not read is not in the report: %1").arg(report.text());
        t.setIndexName(QString());
        return checkValues(t);
    }
    if (!in.desktop.shown.isEmpty())
        return QStringLiteral("read showed «%1»").arg(in.desktop.shown.join(u' '));

    // Without an index every row held is visible, in the order it was read; the document writes
    // the instruments and the serial numbers that way.
    t.setIndexName(QString());
    const int rows = t.recordCount();
    if (rows != t.totalRowCount())
        return QStringLiteral("%1: %2 rows visible without an index, %3 held").arg(t.name()).arg(rows).arg(t.totalRowCount());
    if (QString f = checkReport(report, in.stored.fileName, DecodedFile(content), rows); !f.isEmpty())
        return f;
    if (QString f = checkValues(t); !f.isEmpty())
        return f;

    const QString outPath = QDir(workDir).filePath(QStringLiteral("written/") + in.stored.fileName);
    if (!filer.write(outPath) || !in.desktop.shown.isEmpty())
        return QStringLiteral("write failed: %1").arg(in.desktop.shown.join(u' '));
    if (t.isEditing() || t.recordCount() != rows)
        return QStringLiteral("%1 changed by writing").arg(t.name());
    const QByteArray written = memoryFiles().contents(outPath);
    if (QString f = checkWrittenFile(t, written); !f.isEmpty())
        return f;

    // What was written reads back whole and unchanged, with nothing to report.
    // The file is written in Windows-1251, but the reader decides the encoding by the content:
    // a file whose every non-ASCII byte happens to form UTF-8 (as "Рё", which is the UTF-8 of
    // "и") is taken for UTF-8 when read back. That is a known limitation of reading; what
    // follows holds for every other file.
    if (DecodedFile(written).encoding != FileTextDecoder::Encoding::Windows1251)
        return {};

    Loaded &back = loaded(index, true);
    memtable::Table &t2 = back.table;
    IndexKept keptIndex2(t2);
    Tfiler filer2(outPath, t2, back.desktop);
    filer2.setFileSystem(memoryFiles());
    LoadReport report2;
    if (!back.writable([&] { return filer2.read(&report2); }) || !back.desktop.shown.isEmpty())
        return QStringLiteral("reading the written file failed: %1").arg(back.desktop.shown.join(u' '));
    if (!report2.isEmpty())
        return QStringLiteral("reading the written file reported: %1").arg(report2.text());
    t2.setIndexName(QString());
    if (t2.recordCount() != rows)
        return QStringLiteral("%1 rows written, %2 read back").arg(rows).arg(t2.recordCount());
    for (int pos = 0; pos < rows; ++pos)
        for (int i = 0; i < t.fieldCount(); ++i) {
            const Field &f = t.field(i);
            if (!f.isStored())
                continue;
            const QVariant a = t.valueOf(t.rowIdAt(pos), f);
            const QVariant b = t2.valueOf(t2.rowIdAt(pos), t2.field(i));
            if (a != b)
                return QStringLiteral("row %1, field %2: «%3» written, «%4» read back")
                    .arg(pos).arg(f.name(), a.toString(), b.toString());
        }
    return {};
}

// ---------------------------------------------------------------- config.ini

QString checkIni(const QString &path)
{
    LoadReport report;
    const FolderSettings s = readFolderSettings(path, &report);
    if (s.year < 0 || s.year > 65535)
        return QStringLiteral("year %1 outside 0..65535").arg(s.year);
    if (report.lossCount() > 1)
        return QStringLiteral("%1 report entries for one year").arg(report.lossCount());
    // A file that is there gives its year, or says why not: the clock's year is never silent.
    if (s.yearFromFile == report.hasLoss())
        return QStringLiteral("year %1 %2 from the file, and the report has %3 losses")
            .arg(s.year).arg(s.yearFromFile ? "taken" : "not taken").arg(report.lossCount());
    // A file in another encoding is read as what it is, with a note that loses nothing.
    QString encoding;
    profileText(readFile(path), &encoding);
    if (report.count() - report.lossCount() != size_t(!encoding.isEmpty()))
        return QStringLiteral("%1 notes for a file in encoding «%2»").arg(report.count() - report.lossCount()).arg(encoding);
    for (const LoadProblem &p : report.problems())
        if (p.line < 0 || p.file != QStringLiteral("config.ini") || p.reason.isEmpty())
            return QStringLiteral("report entry «%1» line %2: %3").arg(p.file).arg(p.line).arg(p.reason);

    const QString none = QStringLiteral("\x01none");
    const QString yearText = readProfileString(path, u"info", u"year", none);
    if (!report.hasLoss()) {
        bool ok = false;
        const int year = yearText.trimmed().toInt(&ok);
        if (yearText == none || !ok || year != s.year)
            return QStringLiteral("year %1 taken from «%2»").arg(s.year).arg(yearText);
    } else if (s.year != QDate::currentDate().year()) {
        return QStringLiteral("year «%1» was refused but %2 taken").arg(yearText).arg(s.year);
    }
    if (s.client != readProfileString(path, u"info", u"client", QString()))
        return QStringLiteral("client «%1» differs from its value").arg(s.client);

    // Names ignore letter case; a value found is one trimmed line of at most 259 characters.
    static const QStringView names[][2] = {
        {u"info", u"year"}, {u"info", u"client"}, {u"Info", u"Client"}, {u"", u""},
        {u"info", u""},     {u"", u"year"},       {u"settings", u"path"}, {u"инфо", u"год"},
    };
    for (const auto &n : names) {
        const QString value = readProfileString(path, n[0], n[1], none);
        if (value == none)
            continue;
        const QString where = QStringLiteral("[%1] %2 = «%3»").arg(n[0]).arg(n[1]).arg(value.left(60));
        if (value.size() > 259 || value.contains(u'\n'))
            return where + QStringLiteral(": more than one line of 259 characters");
        const QString upper = readProfileString(path, n[0].toString().toUpper(), n[1].toString().toUpper(), none);
        if (upper != value)
            return where + QStringLiteral(": in capitals «%1»").arg(upper.left(60));
    }

    // «Свойства графика» written over the file: it reads back with the new year and client, and
    // every other value reads as before.
    const FolderSettings changed{2031, QStringLiteral(" ООО «Проверка» = ;[x] "), true};
    QByteArray over;
    QString error;
    if (!folderSettingsOver(readFile(path), changed, over, &error))
        return QStringLiteral("settings not written over the file: %1").arg(error);
    const QString overPath = path + QStringLiteral(".over");
    if (!writeFile(overPath, over))
        return QStringLiteral("cannot write %1").arg(overPath);
    const FolderSettings back = readFolderSettings(overPath, nullptr);
    if (back.year != changed.year || back.client != changed.client || !back.yearFromFile)
        return QStringLiteral("settings written over the file read back as %1, «%2»").arg(back.year).arg(back.client);
    for (const auto &n : names) {
        if (n[0].compare(u"info", Qt::CaseInsensitive) == 0
            && (n[1].compare(u"year", Qt::CaseInsensitive) == 0 || n[1].compare(u"client", Qt::CaseInsensitive) == 0))
            continue;
        // Bytes that are no text in the file's encoding stand as U+0098, as many as the decoder
        // makes of them: a UTF-8 sequence cut at the end of the file stands as none, and once a
        // line follows it as one, which then keeps the blanks and control bytes before it in
        // the value. Compared without them.
        auto plain = [](QString v) {
            v.remove(QChar(0x98));
            while (!v.isEmpty() && v.back().unicode() <= ' ')
                v.chop(1);
            return v;
        };
        const QString was = plain(readProfileString(path, n[0], n[1], none));
        const QString now = plain(readProfileString(overPath, n[0], n[1], none));
        if (was != now)
            return QStringLiteral("[%1] %2 was «%3», after the settings were written «%4»")
                .arg(n[0]).arg(n[1]).arg(was.left(60), now.left(60));
    }
    return {};
}

template<typename Check>
QString guarded(Check check)
{
    try {
        return check();
    } catch (const memtable::DbError &e) {
        return QStringLiteral("DbError escaped: ") + e.text();
    } catch (const memtable::Abort &) {
        return QStringLiteral("Abort escaped");
    } catch (const std::exception &e) {
        return QStringLiteral("exception escaped: ") + QString::fromLocal8Bit(e.what());
    }
}

} // namespace

size_t tableIndexFor(unsigned char selector)
{
    if (selector >= '0' && selector < '0' + kTableCount)
        return size_t(selector - '0');
    return selector % kTableCount;
}

QString checkTableFile(QByteArrayView input, const QString &workDir)
{
    return guarded([&] { return checkTable(input, workDir); });
}

QString checkConfigIni(QByteArrayView input, const QString &workDir)
{
    return guarded([&] {
        const QString path = QDir(workDir).filePath(QStringLiteral("config.ini"));
        if (!writeFile(path, input))
            return QStringLiteral("cannot write %1").arg(path);
        return checkIni(path);
    });
}

} // namespace tabulon::fuzz
