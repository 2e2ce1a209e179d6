/*
 * Turns the bytes of a delimited text file into a single Sheet. open() decodes the bytes by the
 * encoding a FileTextDecoder sniffs and, when no separator was given, tries each candidate on a
 * sample of records. It then walks the records with RecordCursor, types each non-empty field as a
 * date, a number or text, and stops with a message at an unclosed quote or at the row, column or
 * cell limit. readSheet only hands out the sheet open() built, so open must run first.
 */
#include "csvreader.h"

#include "data/filetextdecoder.h"
#include "memtable/cp1251.h"
#include "numberformat.h"

#include <QStringDecoder>

#include <map>

namespace tabulon::sheet {

namespace {

// Non-empty records sampled for each candidate separator.
constexpr int kSampleRecords = 50;
// Tried in this order; a full tie in agreement and field count keeps the earlier candidate, and
// ';' wins when nothing splits.
const QChar kSeparators[] = {u';', u',', u'\t'};

// Walks the records of a text, quotes respected. Each call to next() gives one record's fields.
class RecordCursor
{
public:
    RecordCursor(QStringView text, QChar separator, qsizetype fieldCap)
        : text_(text), separator_(separator), cap_(fieldCap)
    {
    }

    bool atEnd() const { return at_ >= text_.size(); }
    int line() const { return line_; }
    // The line where the open quote began, when the text ended inside quotes.
    int unclosedQuoteLine() const { return unclosedQuoteLine_; }

    // The fields of the next record; a field longer than the cap is cut and marked in cut.
    void next(std::vector<QString> &fields, std::vector<bool> &cut)
    {
        fields.clear();
        cut.clear();
        QString field;
        bool fieldCut = false;
        auto append = [&](QStringView part) {
            // The field is cut at the cap and later parts add nothing: with a cap of 5, "abc" plus
            // "defg" gives "abcde", marked as cut.
            if (field.size() + part.size() > cap_) {
                field += part.left(std::max<qsizetype>(0, cap_ - field.size()));
                fieldCut = true;
            } else {
                field += part;
            }
        };
        auto endField = [&] {
            fields.push_back(std::move(field));
            cut.push_back(fieldCut);
            field = QString();
            fieldCut = false;
        };
        // A quote opens a quoted field only as its first character; a quote anywhere else is kept
        // as text.
        bool startOfField = true;
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (startOfField && c == u'"') {
                const int openedAt = line_;
                ++at_;
                bool closed = false;
                while (at_ < text_.size()) {
                    // The run of ordinary characters up to the next quote, at once.
                    qsizetype quote = text_.indexOf(u'"', at_);
                    if (quote < 0)
                        quote = text_.size();
                    const QStringView run = text_.mid(at_, quote - at_);
                    // Line breaks inside quotes stay in the field but are counted, so line_ stays
                    // right for later messages.
                    line_ += int(run.count(u'\n'));
                    append(run);
                    at_ = quote;
                    if (at_ >= text_.size())
                        break;
                    // A doubled quote inside quotes is one literal quote: "a""b" gives a"b.
                    if (at_ + 1 < text_.size() && text_[at_ + 1] == u'"') {
                        append(u"\"");
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    closed = true;
                    break;
                }
                // The text ended inside quotes: the record ends here with its partial field, and
                // open() turns the recorded line into an error.
                if (!closed) {
                    unclosedQuoteLine_ = openedAt;
                    endField();
                    return;
                }
                startOfField = false;
                continue; // characters after the closing quote belong to the field, as written
            }
            startOfField = false;
            if (c == separator_) {
                endField();
                startOfField = true;
                ++at_;
                continue;
            }
            // A lone CR, a lone LF and a CRLF pair each end a record as one line break.
            if (c == u'\n' || c == u'\r') {
                ++at_;
                if (c == u'\r' && at_ < text_.size() && text_[at_] == u'\n')
                    ++at_;
                ++line_;
                endField();
                return;
            }
            // An unquoted run up to the separator or the line's end is added in one piece.
            qsizetype end = at_;
            while (end < text_.size() && text_[end] != separator_ && text_[end] != u'\n' && text_[end] != u'\r')
                ++end;
            append(text_.mid(at_, end - at_));
            at_ = end;
        }
        // Text that ends without a final line break still yields its last record.
        endField();
    }

private:
    QStringView text_;
    QChar separator_;
    qsizetype cap_;
    qsizetype at_ = 0;
    int line_ = 1;
    int unclosedQuoteLine_ = 0;
};

bool isDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "1 234,5", "-0,25", "245157", "1.5": a number as a Russian spreadsheet takes it.
bool parseNumber(QStringView s, double &value)
{
    QString plain;
    plain.reserve(s.size());
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        plain += s[i++];
    // sinceGroup is -1 until a thousands blank is seen and then counts the digits after it; point
    // marks the decimal sign. With "1 234,5", the blank sets 0, "234" brings it to 3, the comma is
    // allowed, and plain becomes "1234.5".
    qsizetype digits = 0, sinceGroup = -1, point = -1;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            plain += c;
            ++digits;
            if (sinceGroup >= 0)
                ++sinceGroup;
        } else if ((c == u' ' || c == QChar(0x00A0)) && point < 0 && digits > 0 && (sinceGroup < 0 || sinceGroup == 3)) {
            // A first group longer than three digits cannot be followed by a group blank, so "1234
            // 567" is refused.
            if (sinceGroup < 0 && digits > 3)
                return false;
            sinceGroup = 0; // a thousands group follows
        } else if ((c == u',' || c == u'.') && point < 0 && digits > 0 && (sinceGroup < 0 || sinceGroup == 3)) {
            point = i;
            sinceGroup = -1;
            plain += u'.';
        } else {
            return false;
        }
    }
    // Refuses a bare sign, an unfinished last group such as "1 23", and a trailing point such as
    // "5,".
    if (digits == 0 || (sinceGroup >= 0 && sinceGroup != 3) || plain.endsWith(u'.'))
        return false;
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok;
}

} // namespace

CsvReader::CsvReader(QByteArray bytes, QString sheetName, const SheetLimits &limits, QChar separator)
    : bytes_(std::move(bytes)), limits_(limits), separator_(separator)
{
    sheet_.name = std::move(sheetName);
}

QString CsvReader::decode(const QByteArray &bytes)
{
    FileTextDecoder probe;
    // Only the first kSniffBytes bytes are sniffed; finish() forces a decision when those were not
    // enough, and Windows-1251 is the fallback below.
    probe.feed(QByteArrayView(bytes).first(std::min(bytes.size(), FileTextDecoder::kSniffBytes)));
    if (!probe.encodingKnown())
        probe.finish();
    switch (probe.encoding()) {
    case FileTextDecoder::Encoding::Utf8WithBom:
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    case FileTextDecoder::Encoding::Utf8:
        return QString::fromUtf8(bytes);
    case FileTextDecoder::Encoding::Utf16LE:
    case FileTextDecoder::Encoding::Utf16BE: {
        // ConvertInitialBom keeps a leading BOM as a character, and the next lines remove it.
        QStringDecoder decoder(probe.encoding() == FileTextDecoder::Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                                      : QStringConverter::Utf16BE,
                               QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    case FileTextDecoder::Encoding::Windows1251:
        break;
    }
    return memtable::cp1251::decode(bytes);
}

QChar CsvReader::findSeparator(QStringView text)
{
    QChar best = u';';
    int bestAgreeing = 0;
    qsizetype bestFields = 1;
    std::vector<QString> fields;
    std::vector<bool> cut;
    for (QChar separator : kSeparators) {
        // The cap of 256 only bounds the sample's memory; findSeparator looks at field counts,
        // never at field texts.
        RecordCursor cursor(text, separator, 256);
        std::map<qsizetype, int> counts;
        int records = 0;
        while (!cursor.atEnd() && records < kSampleRecords) {
            cursor.next(fields, cut);
            // Blank lines do not count toward the sample of 50.
            if (fields.size() == 1 && fields[0].isEmpty())
                continue; // an empty line says nothing
            ++counts[qsizetype(fields.size())];
            ++records;
        }
        // The field count most records have, among those that split at all.
        for (const auto &[n, agreeing] : counts) {
            if (n < 2)
                continue;
            if (agreeing > bestAgreeing || (agreeing == bestAgreeing && n > bestFields)) {
                best = separator;
                bestAgreeing = agreeing;
                bestFields = n;
            }
        }
    }
    return best;
}

SheetCell CsvReader::typedCell(const QString &text)
{
    SheetCell cell;
    // shown always keeps the raw text; empty text stays a cell of the default kind.
    cell.shown = text;
    if (text.isEmpty())
        return cell;
    const QStringView s = QStringView(text).trimmed();
    const QChar first = s.isEmpty() ? QChar() : s[0];
    cell.kind = SheetCell::Kind::Text;
    // Only text that starts, after trimming, with a digit or a sign can become a date or a number;
    // anything else, whitespace alone included, stays text.
    if (!(first.isDigit() || first == u'-' || first == u'+'))
        return cell;
    // dd.mm.yyyy or dd.mm.yy, perhaps with hh:mm[:ss]
    const auto parts = s.split(u' ', Qt::SkipEmptyParts);
    // s is non-empty here because its first character is a digit or a sign, so parts has at least
    // one element.
    const auto day = parts[0].split(u'.');
    if (day.size() == 3 && parts.size() <= 2 && day[0].size() <= 2 && day[1].size() <= 2
        && (day[2].size() == 4 || day[2].size() == 2) && isDigits(day[0]) && isDigits(day[1]) && isDigits(day[2])) {
        int year = day[2].toInt();
        if (day[2].size() == 2)
            year += year < 30 ? 2000 : 1900; // as spreadsheets read two-digit years
        const QDate date(year, day[1].toInt(), day[0].toInt());
        QTime time;
        if (parts.size() == 2) {
            time = QTime::fromString(parts[1].toString(), parts[1].count(u':') == 2 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
            // A date followed by something that is not a time stays text.
            if (!time.isValid())
                return cell;
            // A time of exactly midnight counts as no time, so the cell reads as a plain date.
            if (time == QTime(0, 0))
                time = QTime();
        }
        // An impossible date such as 31.02.2024 leaves the cell as text.
        if (date.isValid()) {
            cell.kind = SheetCell::Kind::Date;
            cell.date = date;
            cell.time = time;
            cell.number = dateToSerial(date, time);
        }
        return cell;
    }
    double value = 0;
    if (parseNumber(s, value)) {
        cell.kind = SheetCell::Kind::Number;
        cell.number = value;
    }
    return cell;
}

bool CsvReader::open(QString &error)
{
    const QString text = decode(bytes_);
    // Once decoded, only the text is needed, so the raw bytes are freed before the records are
    // read.
    bytes_.clear();
    if (separator_.isNull())
        separator_ = findSeparator(text);
    RecordCursor cursor(text, separator_, limits_.maxCellChars);
    std::vector<QString> fields;
    std::vector<bool> cut;
    int row = 0;
    while (!cursor.atEnd()) {
        cursor.next(fields, cut);
        // Checked after each record, because the cursor ends its record at the unclosed quote.
        if (cursor.unclosedQuoteLine()) {
            error = QStringLiteral("кавычка, открытая в строке %1, не закрыта до конца файла").arg(cursor.unclosedQuoteLine());
            return false;
        }
        if (qsizetype(fields.size()) > limits_.maxColumns) {
            error = tooManyColumns(limits_);
            return false;
        }
        // Every record counts toward the row limit, blank lines included, since each one takes a
        // row.
        if (row >= limits_.maxRows) {
            error = tooManyRows(limits_);
            return false;
        }
        for (size_t c = 0; c < fields.size(); ++c) {
            // Empty fields are not stored, so blank cells cost nothing against the cell limit.
            if (fields[c].isEmpty())
                continue;
            if (cut[c])
                sheet_.warnings << QStringLiteral("Ячейка %1%2: текст обрезан до %3 знаков.")
                                       .arg(columnName(int(c)))
                                       .arg(row + 1)
                                       .arg(limits_.maxCellChars);
            sheet_.setCell(row, int(c), typedCell(fields[c]));
        }
        // The cell limit is checked after each whole record rather than after each cell.
        if (sheet_.cellCount() > limits_.maxCells) {
            error = tooManyCells(limits_);
            return false;
        }
        ++row;
    }
    sheet_.trim();
    return true;
}

std::optional<Sheet> CsvReader::readSheet(int index, QString &error)
{
    // A text file yields one sheet, so any index but 0 is an error.
    if (index != 0) {
        error = QStringLiteral("в текстовом файле один лист");
        return std::nullopt;
    }
    return sheet_;
}

} // namespace tabulon::sheet
