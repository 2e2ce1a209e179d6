/*
 * Turns the bytes of a delimited table file into rows of a memtable::Table as they arrive. feed()
 * walks the positions where values end, keeps a whole value where it lies or gathers a split one
 * into a buffer, and calls delimiter() for each value and endOfLine() for each line. The first
 * line fills header_. mapColumns() then ties each column to a stored field and its RowSteps step,
 * and each later line opens a row at its first value and posts it at the line end. Problems go to
 * the LoadReport, stop() ends a file that is not a table, and finish() follows the last feed.
 */
#include "tablefilereader.h"

#include "loadreport.h"
#include "memtable/cp1251.h"
#include "memtable/table.h"
#include "tablefilesource.h"

#include <cstring>

namespace tabulon {

using memtable::Abort;
using memtable::DbError;
using memtable::ErrorCode;
using memtable::Field;
using memtable::Table;

namespace {

// Strips every byte up to and including space at both ends, which covers tabs, CR and zero bytes,
// so ' Name\r' becomes 'Name'.
QByteArrayView trimmedName(QByteArrayView b)
{
    while (!b.isEmpty() && uchar(b.front()) <= ' ')
        b = b.sliced(1);
    while (!b.isEmpty() && uchar(b.back()) <= ' ')
        b.chop(1);
    return b;
}

// Prefers the table's own record of why the last post failed, worded for the user in the case of a
// missing required field or a repeated key.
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

// For example 0x20AC gives '«€» (U+20AC)', and 0x7 gives 'U+0007'.
QString characterName(char32_t c)
{
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // Control characters and broken text (U+FFFD) are shown by their code only.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD)
        return code;
    return QStringLiteral("«%1» (%2)").arg(QString::fromUcs4(&c, 1), code);
}

} // namespace

TableFileReader::TableFileReader(Table &table, QStringList &header, LoadReport *report, QString fileName,
                                 const std::vector<FileTextDecoder::Unencodable> *unencodable)
    : table_(table), header_(header), report_(report), fileName_(std::move(fileName)), unencodable_(unencodable)
{
}

void TableFileReader::feed(QByteArrayView bytes)
{
    if (stopped())
        return;
    scratch_.clear();
    findValueEnds(bytes, scratch_);
    feed(bytes, scratch_);
}

// Each entry of ends is an offset of a delimiter or '\n' in bytes. The bytes after the last end
// start a value that the next feed continues.
void TableFileReader::feed(QByteArrayView bytes, const std::vector<quint32> &ends)
{
    if (stopped())
        return;
    const char *const base = bytes.data();
    const char *p = base;
    for (const quint32 at : ends) {
        const char *const q = base + at;
        if (!skipLine_) {
            // A value that lies whole in these bytes is read where it lies; only one cut by the
            // end of the bytes before is gathered into the buffer.
            if (valueSize_ == 0)
                takeValue(p, q - p);
            else
                appendValue(p, q - p);
        }
        // A line end closes the line even while skipLine_ is set. Delimiters of a skipped line are
        // passed over, so its column count does not grow.
        if (*q == '\n') {
            endOfLine();
            if (stopped())
                return;
        } else if (!skipLine_) {
            delimiter();
        }
        p = q + 1;
    }
    if (!skipLine_)
        appendValue(p, base + bytes.size() - p);
}

void TableFileReader::finish()
{
    if (stopped())
        return;
    if (headerMode_) {
        // Not one line end in the whole file: whatever it holds, it has no header and no row.
        if (sawText_ || !trimmedName(value()).isEmpty())
            stop(QStringLiteral("В файле нет ни одного перевода строки: строки не прочитаны"));
        else
            stop(QStringLiteral("В файле нет строки с названиями столбцов: он пуст или в нём только пробелы и "
                                "нулевые байты"));
        return;
    }
    // A last line without '\n' is never posted. An open row is cancelled, and the line is reported
    // unless it was already being skipped.
    const bool started = rowOpen_ || !trimmedName(value()).isEmpty();
    if (rowOpen_)
        cancelRow();
    if (started && !skipLine_)
        problem(QStringLiteral("последняя строка не завершена переводом строки; строка пропущена"));
}

void TableFileReader::abandon()
{
    // Cancels only the open row and reports nothing, for a read that ends early.
    if (rowOpen_)
        cancelRow();
}

// A value over the limit is marked too long; only the limit's worth of it is kept.
void TableFileReader::takeValue(const char *p, qsizetype n)
{
    if (n > kMaxValueBytes) {
        tooLong_ = true;
        n = kMaxValueBytes;
    }
    // A whole value is kept as a pointer into the fed bytes, with no copy.
    direct_ = p;
    valueSize_ = n;
}

void TableFileReader::appendValue(const char *p, qsizetype n)
{
    // Caps the gathered total at kMaxValueBytes: the part past the limit is dropped and tooLong_
    // is set.
    if (valueSize_ + n > kMaxValueBytes) {
        tooLong_ = true;
        n = kMaxValueBytes - valueSize_;
    }
    if (n > 0) {
        std::memcpy(value_ + valueSize_, p, size_t(n));
        valueSize_ += n;
    }
}

void TableFileReader::problem(const QString &reason)
{
    if (report_)
        report_->add(fileName_, line_, reason);
}

void TableFileReader::cancelRow()
{
    rowOpen_ = false;
    // Cancels only while the table is editing, so it is also safe to call for a row whose insert
    // failed.
    if (table_.isEditing())
        table_.cancel();
}

void TableFileReader::skipRow(const QString &reason)
{
    cancelRow();
    problem(reason + QStringLiteral("; строка пропущена"));
    skipLine_ = true;
}

char32_t TableFileReader::unencodableOnLine()
{
    if (!unencodable_)
        return 0;
    const auto &list = *unencodable_;
    // Moves forward through the list together with line_, which relies on the list being in line
    // order, as lines are only read forward.
    while (nextUnencodable_ < list.size() && list[nextUnencodable_].line < line_)
        ++nextUnencodable_;
    return nextUnencodable_ < list.size() && list[nextUnencodable_].line == line_ ? list[nextUnencodable_].character
                                                                                : 0;
}

void TableFileReader::stop(const QString &why)
{
    if (rowOpen_)
        cancelRow();
    notATable_ = why;
}

void TableFileReader::delimiter()
{
    sawText_ = true;
    lineHasText_ = true;
    if (headerMode_) {
        header_ << memtable::cp1251::decode(trimmedName(value()));
        clearValue();
        return;
    }
    // An over-long value skips the whole row before the row is even opened.
    if (tooLong_) {
        tooLong_ = false;
        clearValue();
        skipRow(QStringLiteral("значение в столбце %1 длиннее %2 байт").arg(column_ + 1).arg(kMaxValueBytes));
        return;
    }
    // The first value of a line opens the row, and the columns are mapped on first use, once the
    // header is complete.
    if (column_ == 0) {
        if (!columnsKnown_)
            mapColumns();
        try {
            table_.insertFromFile();
            rowOpen_ = true;
        } catch (const DbError &e) {
            clearValue();
            skipRow(e.text());
            return;
        } catch (const Abort &) {
            clearValue();
            skipRow(QStringLiteral("строка отклонена"));
            return;
        }
    }
    // With a header of three names, a row whose fourth value is closed by a delimiter is skipped
    // whole.
    if (size_t(column_) >= fields_.size()) {
        clearValue();
        skipRow(QStringLiteral("значений больше, чем названий столбцов в заголовке (%1)").arg(fields_.size()));
        return;
    }
    // An empty value leaves the field as insertFromFile set it. A column with no field is passed
    // over.
    if (Field *f = fields_[size_t(column_)]; f && !(valueSize_ == 0)) {
        try {
            f->setFromFileText(value());
            if (const auto *step = afterValue_[size_t(column_)])
                (*step)();
        } catch (const DbError &e) {
            clearValue();
            skipRow(QStringLiteral("столбец %1: %2").arg(header_.value(column_), e.text()));
            return;
        } catch (const Abort &) {
            clearValue();
            skipRow(QStringLiteral("столбец %1: значение отклонено").arg(header_.value(column_)));
            return;
        }
    } else if (!f && !(valueSize_ == 0) && header_.value(column_).isEmpty() && !unnamedReported_) {
        unnamedReported_ = true;
        problem(QStringLiteral("у столбца %1 нет названия: его значения не прочитаны и при сохранении пропадут")
                    .arg(column_ + 1));
    }
    ++column_;
    clearValue();
}

void TableFileReader::endOfLine()
{
    // Text after the last delimiter (the CR of a CR LF file) belongs to no value.
    const QByteArrayView rest = trimmedName(value());
    if (!rest.isEmpty()) {
        sawText_ = true;
        lineHasText_ = true;
    }
    if (!skipLine_ && !headerMode_ && !rest.isEmpty())
        problem(QStringLiteral("текст «%1» после последнего разделителя отброшен")
                    .arg(memtable::cp1251::decode(rest.first(std::min<qsizetype>(rest.size(), 40)))));
    clearValue();
    tooLong_ = false;
    bool rowLike = false;
    if (!headerMode_ && rowOpen_) {
        rowOpen_ = false;
        if (const char32_t bad = unencodableOnLine()) {
            cancelRow();
            problem(QStringLiteral("символ %1 нельзя сохранить в кодировке Windows-1251; строка пропущена")
                        .arg(characterName(bad)));
        } else {
            auto refused = [&](const QString &fallback) {
                // A row whose key an earlier row holds is a row all the same (a file saved twice
                // over itself): it does not count towards junk.
                const auto &e = table_.lastPostError();
                rowLike = e && e->code() == ErrorCode::DuplicateKey;
                cancelRow();
                problem(postFailureReason(table_, fallback) + QStringLiteral("; строка пропущена"));
            };
            try {
                // beforePost runs just before post, so the table validates whatever the step set
                // together with the row.
                if (steps_ && steps_->beforePost)
                    steps_->beforePost();
                table_.post();
                rowLike = true;
            } catch (const DbError &e) {
                refused(e.text());
            } catch (const Abort &) {
                refused(QStringLiteral("строка отклонена"));
            }
        }
    }
    // State is reset before headerRead or lineDone runs, and line_ advances last so that every
    // report above names the current line.
    const bool header = headerMode_;
    headerMode_ = false;
    skipLine_ = false;
    column_ = 0;
    if (header)
        headerRead();
    else
        lineDone(rowLike);
    lineHasText_ = false;
    ++line_;
}

void TableFileReader::headerRead()
{
    // One stored field named in the header is enough to go on. Otherwise the reason tells an empty
    // header apart from one that names only unknown columns.
    bool named = false;
    for (const QString &name : header_) {
        if (name.isEmpty())
            continue;
        named = true;
        if (const Field *f = table_.findField(name); f && f->isStored())
            return;
    }
    stop(named ? QStringLiteral("Первая строка файла не называет ни одного столбца таблицы: это не её файл")
               : QStringLiteral("В первой строке файла нет названий столбцов: это не таблица"));
}

// Counts consecutive lines that hold text but gave no row. A posted row or a duplicate-key refusal
// resets the count, and at kMaxJunkRun the file stops, quoting the first and last line of the run.
void TableFileReader::lineDone(bool rowLike)
{
    if (rowLike) {
        junkRun_ = 0;
        return;
    }
    if (!lineHasText_)
        return; // a blank line is neither a row nor junk
    if (junkRun_++ == 0)
        junkFrom_ = line_;
    if (junkRun_ >= kMaxJunkRun)
        stop(QStringLiteral("Строки %1–%2, все подряд, не являются строками таблицы: дальше файл не читается")
                 .arg(junkFrom_)
                 .arg(line_));
}

void TableFileReader::mapColumns()
{
    fields_.clear();
    afterValue_.clear();
    for (const QString &name : header_) {
        Field *f = table_.findField(name);
        // Computed fields are never stored; a file column of that name is ignored.
        fields_.push_back(f && f->isStored() ? f : nullptr);
        const std::function<void()> *step = nullptr;
        // The loop does not break, so when several steps name the same field the last one listed
        // is used.
        if (steps_ && fields_.back())
            for (const auto &[field, run] : steps_->afterValue)
                if (field == fields_.back())
                    step = &run;
        afterValue_.push_back(step);
        // A name that matches a computed field is ignored without a report. Only names that match
        // no field at all are reported, once, on the file's first line.
        if (!f && !name.isEmpty() && report_)
            report_->add(fileName_, 1,
                         QStringLiteral("столбец «%1» не соответствует ни одному полю таблицы: его значения не "
                                        "прочитаны и при сохранении пропадут")
                             .arg(name));
    }
    columnsKnown_ = true;
}

} // namespace tabulon
