#include "tfiler.h"

#include "desktop.h"
#include "loadreport.h"
#include "memtable/cp1251.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <QDate>
#include <QDir>
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tabulon {

using memtable::Abort;
using memtable::DbError;
using memtable::ErrorCode;
using memtable::Field;
using memtable::Table;

namespace {

constexpr qint64 kChunk = 1 << 20;

QByteArrayView trimmedName(QByteArrayView b)
{
    while (!b.isEmpty() && uchar(b.front()) <= ' ')
        b = b.sliced(1);
    while (!b.isEmpty() && uchar(b.back()) <= ' ')
        b.chop(1);
    return b;
}

// Keeps a table's grids from repainting row by row while a file is read into it.
struct ControlsOff
{
    explicit ControlsOff(Table &t) : t(t) { t.disableControls(); }
    ~ControlsOff() { t.enableControls(); }
    Table &t;
};

QString postFailureReason(const Table &table, const QString &fallback)
{
    const auto &e = table.lastPostError();
    if (!e)
        return fallback;
    switch (e->code()) {
    case ErrorCode::RequiredMissing:
        return QStringLiteral("не заполнено обязательное поле '%1'").arg(e->fieldName());
    case ErrorCode::DuplicateKey:
        return QStringLiteral("повторяет ключ строки, прочитанной раньше");
    default:
        return e->text();
    }
}

// The reader's state for one file: the Part of the format that turns bytes into rows.
class Reader
{
public:
    Reader(Table &table, QStringList &header, LoadReport *report, QString fileName)
        : table_(table), header_(header), report_(report), fileName_(std::move(fileName))
    {
        value_.reserve(Tfiler::kMaxValueBytes + 1);
    }

    void feed(const char *data, qint64 size)
    {
        const char *p = data;
        const char *const end = data + size;
        while (p < end) {
            const char *q = p;
            while (q < end && *q != '|' && *q != '\n')
                ++q;
            if (!skipLine_)
                appendValue(p, q - p);
            if (q == end)
                break;
            if (*q == '\n')
                endOfLine();
            else if (!skipLine_)
                delimiter();
            p = q + 1;
        }
    }

    void finish()
    {
        const bool started = rowOpen_ || (!headerMode_ && !trimmedName(value_).isEmpty());
        if (rowOpen_)
            cancelRow();
        if (started && !skipLine_)
            problem(QStringLiteral("последняя строка не завершена переводом строки; строка пропущена"));
    }

    // A read failed part way: no row may stay in insert state.
    void abandon()
    {
        if (rowOpen_)
            cancelRow();
    }

private:
    // A value over the limit is marked too long; only the limit's worth of it is kept.
    void appendValue(const char *p, qsizetype n)
    {
        if (value_.size() + n > Tfiler::kMaxValueBytes) {
            tooLong_ = true;
            n = Tfiler::kMaxValueBytes - value_.size();
        }
        if (n > 0)
            value_.append(p, n);
    }

    void problem(const QString &reason)
    {
        if (report_)
            report_->add(fileName_, line_, reason);
    }

    void cancelRow()
    {
        rowOpen_ = false;
        if (table_.isEditing())
            table_.cancel();
    }

    void skipRow(const QString &reason)
    {
        cancelRow();
        problem(reason + QStringLiteral("; строка пропущена"));
        skipLine_ = true;
    }

    void delimiter()
    {
        if (headerMode_) {
            header_ << memtable::cp1251::decode(trimmedName(value_));
            value_.truncate(0);
            return;
        }
        if (tooLong_) {
            tooLong_ = false;
            value_.truncate(0);
            skipRow(QStringLiteral("значение в столбце %1 длиннее %2 байт").arg(column_ + 1).arg(Tfiler::kMaxValueBytes));
            return;
        }
        if (column_ == 0) {
            if (!columnsKnown_)
                mapColumns();
            try {
                table_.insertFromFile();
                rowOpen_ = true;
            } catch (const DbError &e) {
                value_.truncate(0);
                skipRow(e.text());
                return;
            } catch (const Abort &) {
                value_.truncate(0);
                skipRow(QStringLiteral("строка отклонена"));
                return;
            }
        }
        if (size_t(column_) >= fields_.size()) {
            value_.truncate(0);
            skipRow(QStringLiteral("значений больше, чем названий столбцов в заголовке (%1)").arg(fields_.size()));
            return;
        }
        if (Field *f = fields_[size_t(column_)]; f && !value_.isEmpty()) {
            try {
                f->setFromFileText(value_);
            } catch (const DbError &e) {
                value_.truncate(0);
                skipRow(QStringLiteral("столбец %1: %2").arg(header_.value(column_), e.text()));
                return;
            } catch (const Abort &) {
                value_.truncate(0);
                skipRow(QStringLiteral("столбец %1: значение отклонено").arg(header_.value(column_)));
                return;
            }
        }
        ++column_;
        value_.truncate(0);
    }

    void endOfLine()
    {
        // Text after the last delimiter (the CR of a CR LF file) belongs to no value.
        const QByteArrayView rest = trimmedName(value_);
        if (!skipLine_ && !headerMode_ && !rest.isEmpty())
            problem(QStringLiteral("текст «%1» после последнего разделителя отброшен")
                        .arg(memtable::cp1251::decode(rest.first(std::min<qsizetype>(rest.size(), 40)))));
        value_.truncate(0);
        tooLong_ = false;
        if (!headerMode_ && rowOpen_) {
            rowOpen_ = false;
            try {
                table_.post();
            } catch (const DbError &e) {
                cancelRow();
                problem(postFailureReason(table_, e.text()) + QStringLiteral("; строка пропущена"));
            } catch (const Abort &) {
                cancelRow();
                problem(postFailureReason(table_, QStringLiteral("строка отклонена")) + QStringLiteral("; строка пропущена"));
            }
        }
        headerMode_ = false;
        skipLine_ = false;
        column_ = 0;
        ++line_;
    }

    void mapColumns()
    {
        fields_.clear();
        for (const QString &name : header_) {
            Field *f = table_.findField(name);
            // Computed fields are never stored; a file column of that name is ignored.
            fields_.push_back(f && !f->isLookup() ? f : nullptr);
        }
        columnsKnown_ = true;
    }

    Table &table_;
    QStringList &header_;
    LoadReport *report_;
    QString fileName_;
    QByteArray value_;
    std::vector<Field *> fields_;
    qsizetype column_ = 0;
    int line_ = 1;
    bool headerMode_ = true;
    bool columnsKnown_ = false;
    bool rowOpen_ = false;
    bool skipLine_ = false;
    bool tooLong_ = false;
};

void appendCell(QByteArray &out, const memtable::RowStore &store, int col, memtable::Cell cell)
{
    using memtable::FieldType;
    const FieldType type = store.type(col);
    if (memtable::isNullCell(type, cell))
        return;
    if (memtable::isText(type)) {
        out += store.pool().bytes(cell);
    } else if (type == FieldType::Date) {
        const QDate d = QDate::fromJulianDay(cell);
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year());
        out.append(buf, n);
    } else {
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%d", int(cell));
        out.append(buf, n);
    }
}

} // namespace

Tfiler::Tfiler(QString path, Table &table, Desktop &desktop)
    : path_(std::move(path)), table_(table), desktop_(desktop)
{
}

Tfiler::~Tfiler() { table_.close(); }

bool Tfiler::read(LoadReport *report)
{
    table_.close();
    table_.open();
    header_.clear();
    QFile file(path_);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        desktop_.showSystemError(file.errorString() + u'\n' + QDir::toNativeSeparators(path_));
        return false;
    }
    ControlsOff quiet(table_);
    Reader reader(table_, header_, report, QFileInfo(path_).fileName());
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0) {
            reader.abandon();
            desktop_.showSystemError(file.errorString() + u'\n' + QDir::toNativeSeparators(path_));
            return false;
        }
        if (n == 0)
            break;
        reader.feed(chunk.constData(), n);
    }
    reader.finish();
    table_.first();
    return true;
}

bool Tfiler::write(const QString &path)
{
    path_ = path;
    const bool wasFiltered = table_.filtered();
    const memtable::RowId mark = table_.bookmark();
    // Every row the table holds, and a pending edit posted first: its error reaches the caller
    // before the file is touched.
    table_.setFiltered(false);
    table_.first();
    auto restore = [&] {
        table_.setFiltered(wasFiltered);
        if (table_.bookmarkValid(mark))
            table_.gotoBookmark(mark);
    };

    QSaveFile file(path_);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        desktop_.showSystemError(file.errorString() + u'\n' + QDir::toNativeSeparators(path_));
        restore();
        return false;
    }
    const memtable::RowStore &store = table_.store();
    std::vector<int> cols;
    QByteArray out;
    out.reserve(kChunk + 4096);
    for (int i = 0; i < table_.fieldCount(); ++i) {
        const Field &f = table_.field(i);
        if (f.isLookup())
            continue;
        cols.push_back(f.dataIndex());
        QByteArray name;
        memtable::cp1251::encode(f.name(), name);
        out += name;
        out += '|';
    }
    out += '\n';
    bool ok = true;
    const int rows = table_.recordCount();
    for (int r = 0; r < rows && ok; ++r) {
        const memtable::Cell *cells = store.row(table_.rowIdAt(r));
        for (int col : cols) {
            appendCell(out, store, col, cells[col]);
            out += '|';
        }
        out += '\n';
        if (out.size() >= kChunk) {
            ok = file.write(out) == out.size();
            out.clear();
        }
    }
    if (ok && !out.isEmpty())
        ok = file.write(out) == out.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        desktop_.showSystemError(file.errorString() + u'\n' + QDir::toNativeSeparators(path_));
    restore();
    return ok;
}

} // namespace tabulon
