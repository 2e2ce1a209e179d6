/*
 * Reads a whole OpenDocument spreadsheet archive when it is opened. open unzips content.xml and
 * walks it with QXmlStreamReader; each table is filled into a Sheet by readTable and readRow, so
 * readSheet later only returns copies. readCell turns one cell's attributes into a typed value and
 * its paragraphs into the shown text, and builds that text when the file left it out. Repeated
 * rows and cells are expanded, collapsed or filtered rows and columns are hidden, and spans become
 * merges. cells_ counts stored cells across all tables against the limits, and passing a limit
 * ends open with an error.
 */
#include "odsreader.h"

#include "numberformat.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace tabulon::sheet {

namespace {

const QString kContent = QStringLiteral("content.xml");

// A missing, zero, negative or unreadable count reads as 1.
qint64 repeats(const QXmlStreamAttributes &a, QLatin1String name)
{
    const qint64 n = a.value(name).toLongLong();
    return n > 0 ? n : 1;
}

// Rows and columns hidden by collapsing and those hidden by a filter both count as hidden.
bool collapsed(const QXmlStreamAttributes &a)
{
    const auto v = a.value(QLatin1String("table:visibility"));
    return v == u"collapse" || v == u"filter";
}

// The text of a paragraph: its characters, spaces counted by text:s, tabs and line breaks, and
// the text of spans and links in it; notes and drawings are not the cell's text.
void readParagraph(QXmlStreamReader &xml, QString &out, qsizetype cap)
{
    // depth starts at 1 for the paragraph itself; the loop ends at its matching end element or at
    // a parse error.
    int depth = 1;
    while (depth > 0 && xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isCharacters()) {
            // Characters are taken up to one past cap, so the caller can see the text was longer
            // and cut it.
            if (out.size() <= cap)
                out += xml.text().left(cap + 1 - out.size());
        } else if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"s") {
                // text:c spaces, clamped to what still fits within cap + 1 characters.
                out += QString(int(std::clamp<qint64>(repeats(xml.attributes(), QLatin1String("text:c")), 0, std::max<qint64>(0, cap + 1 - out.size()))), u' ');
                xml.skipCurrentElement();
            } else if (name == u"tab") {
                out += u'\t';
                xml.skipCurrentElement();
            } else if (name == u"line-break") {
                out += u'\n';
                xml.skipCurrentElement();
            } else if (name == u"note" || name == u"annotation" || name == u"frame" || name == u"ruby-text") {
                xml.skipCurrentElement();
            } else {
                // Spans, links and other elements are entered: their characters count, and their
                // end element lowers depth.
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

// One cell as read: its value, the columns and rows it spans, and how many times it repeats along
// the row.
struct ParsedCell
{
    SheetCell cell;
    int columnSpan = 1;
    int rowSpan = 1;
    qint64 repeat = 1;
};

// One table:table-cell or covered-table-cell, read to its end.
ParsedCell readCell(QXmlStreamReader &xml, qsizetype cap, bool &cut)
{
    ParsedCell p;
    const auto a = xml.attributes();
    p.repeat = repeats(a, QLatin1String("table:number-columns-repeated"));
    // Spans are clamped to between 1 and 2^20 columns or 2^21 rows; an absent attribute reads as 0
    // and so becomes 1.
    p.columnSpan = int(std::clamp<qint64>(a.value(QLatin1String("table:number-columns-spanned")).toLongLong(), 1, 1 << 20));
    p.rowSpan = int(std::clamp<qint64>(a.value(QLatin1String("table:number-rows-spanned")).toLongLong(), 1, 1 << 21));
    const auto type = a.value(QLatin1String("office:value-type"));
    SheetCell &c = p.cell;
    // Percentage and currency cells are plain numbers here; their look comes only from the shown
    // paragraphs.
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        c.kind = SheetCell::Kind::Number;
        c.number = a.value(QLatin1String("office:value")).toDouble();
    } else if (type == u"date") {
        // A date that does not parse leaves the kind unset, so its text, if any, makes it Text
        // below.
        if (parseIsoDateTime(a.value(QLatin1String("office:date-value")).toString(), c.date, c.time)) {
            c.kind = SheetCell::Kind::Date;
            c.number = dateToSerial(c.date, c.time);
        }
    } else if (type == u"time") {
        // PT10H30M00S: a duration, shown as a time of day.
        static const QRegularExpression duration(QStringLiteral("^-?PT(\\d+)H(\\d+)M(\\d+(?:\\.\\d+)?)S$"));
        // PT25H00M00S gives a number of 25/24 days, while the time wraps to 01:00.
        const auto m = duration.match(a.value(QLatin1String("office:time-value")));
        if (m.hasMatch()) {
            const double seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
            c.kind = SheetCell::Kind::Date;
            c.number = seconds / 86400;
            c.time = QTime(0, 0).addSecs(int(std::llround(seconds)) % 86400);
        }
    } else if (type == u"boolean") {
        c.kind = SheetCell::Kind::Bool;
        // Only the exact value "true" counts as true.
        c.number = a.value(QLatin1String("office:boolean-value")) == u"true" ? 1 : 0;
    } else if (type == u"string") {
        c.kind = SheetCell::Kind::Text;
    }
    QString shown;
    int paragraphs = 0;
    // The first end element met is the cell's own, because each child start element is consumed to
    // its end by readParagraph or skipCurrentElement.
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement())
            break; // the cell's own end: everything inside is read to its end below
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"p") {
            // Paragraphs after the first are joined by a line break.
            if (paragraphs++)
                shown += u'\n';
            readParagraph(xml, shown, cap);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The text is cut to cap and cut is set; only the caller clears cut.
    if (shown.size() > cap) {
        shown.truncate(cap);
        cut = true;
    }
    // A cell with no value type but with text becomes Text; a string cell with no text becomes
    // Empty.
    if (c.kind == SheetCell::Kind::Empty && !shown.isEmpty())
        c.kind = SheetCell::Kind::Text;
    else if (c.kind == SheetCell::Kind::Text && shown.isEmpty())
        c.kind = SheetCell::Kind::Empty; // an empty string is an empty cell
    if (shown.isEmpty() && c.kind != SheetCell::Kind::Text) {
        // A file written without the shown text: what a spreadsheet would show.
        switch (c.kind) {
        case SheetCell::Kind::Number: shown = generalNumber(c.number); break;
        // Dates use builtin 14 (dd.MM.yyyy) and times alone use 21 (H:mm:ss).
        case SheetCell::Kind::Date: shown = NumberFormat::builtin(c.date.isValid() ? 14 : 21).showDate(c.date, c.time); break;
        case SheetCell::Kind::Bool: shown = c.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"); break;
        default: break;
        }
    }
    c.shown = std::move(shown);
    return p;
}

} // namespace

OdsReader::OdsReader(QByteArray archive, const SheetLimits &limits) : archive_(std::move(archive)), limits_(limits)
{
}

QStringList OdsReader::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : sheets_)
        names << s.name;
    return names;
}

bool OdsReader::open(QString &error)
{
    ZipReader zip(limits_);
    if (!zip.open(std::move(archive_))) {
        error = zip.error();
        return false;
    }
    if (!zip.find(kContent)) {
        error = QStringLiteral("в архиве нет содержимого (content.xml) — это не таблица OpenDocument");
        return false;
    }
    const auto content = zip.read(kContent);
    if (!content) {
        error = zip.error();
        return false;
    }
    QXmlStreamReader xml(*content);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDtd(xml, kContent, error))
            return false;
        // Each table element starts a sheet named by table:name; readTable consumes it to its end,
        // so its rows are never seen by this loop.
        if (xml.isStartElement() && xml.name() == u"table") {
            Sheet sheet;
            sheet.name = xml.attributes().value(QLatin1String("table:name")).toString();
            if (!readTable(xml, sheet, error))
                return false;
            sheet.trim();
            sheets_.push_back(std::move(sheet));
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, kContent);
        return false;
    }
    // A content.xml that parses but holds no table is still an error.
    if (sheets_.empty()) {
        error = QStringLiteral("в файле нет ни одного листа");
        return false;
    }
    return true;
}

bool OdsReader::readTable(QXmlStreamReader &xml, Sheet &sheet, QString &error)
{
    // row moves forward by each row's repeat count in readRow; column here only places runs of
    // hidden columns.
    qint64 row = 0;
    qint64 column = 0;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() && xml.name() == u"table")
            return true;
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == u"table-column") {
            const auto a = xml.attributes();
            const qint64 n = repeats(a, QLatin1String("table:number-columns-repeated"));
            // Hidden columns are clipped at maxColumns, but column still moves by the full repeat
            // count.
            if (collapsed(a) && column < limits_.maxColumns)
                sheet.hideColumns(int(column), int(std::min<qint64>(n, limits_.maxColumns - column)));
            column += n;
            xml.skipCurrentElement();
        } else if (name == u"table-row") {
            if (!readRow(xml, sheet, row, error))
                return false;
        } else if (name == u"table-header-rows" || name == u"table-rows" || name == u"table-row-group"
                   || name == u"table-columns" || name == u"table-header-columns" || name == u"table-column-group") {
            continue; // rows and columns inside are the sheet's own
        } else {
            xml.skipCurrentElement();
        }
    }
    // Reaching this point means the reader stopped before the table's end element.
    error = xmlProblem(xml, kContent);
    return false;
}

bool OdsReader::readRow(QXmlStreamReader &xml, Sheet &sheet, qint64 &row, QString &error)
{
    // The attributes are taken before readNext leaves the row's start element.
    const auto a = xml.attributes();
    const qint64 rowRepeat = repeats(a, QLatin1String("table:number-rows-repeated"));
    const bool hidden = collapsed(a);
    // One row's cells are collected here, then copied into the sheet once per row repeat, so a row
    // repeated 1000 times is parsed only once.
    std::vector<std::pair<int, SheetCell>> cells;
    std::vector<CellRange> merges;
    qint64 column = 0;
    bool cut = false;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() && xml.name() == u"table-row")
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
            xml.skipCurrentElement();
            continue;
        }
        ParsedCell p = readCell(xml, limits_.maxCellChars, cut);
        // The warning names the cell where the cut happened, with the column clamped to
        // maxColumns; cut is reset so each cell warns once.
        if (cut) {
            sheet.warnings << QStringLiteral("Ячейка %1%2: текст обрезан до %3 знаков.")
                                  .arg(columnName(int(std::min<qint64>(column, limits_.maxColumns))))
                                  .arg(row + 1)
                                  .arg(limits_.maxCellChars);
            cut = false;
        }
        // A span is recorded even for an empty cell; its corners are clamped here and dropped
        // below when the far corner reaches a limit.
        if (p.columnSpan > 1 || p.rowSpan > 1) {
            merges.push_back({int(std::min<qint64>(row, limits_.maxRows)), int(std::min<qint64>(column, limits_.maxColumns)),
                              int(std::min<qint64>(row + p.rowSpan - 1, limits_.maxRows)),
                              int(std::min<qint64>(column + p.columnSpan - 1, limits_.maxColumns))});
        }
        // Empty cells, including long repeated runs at the end of a row, only move column, so they
        // never touch the limits.
        if (!p.cell.isEmpty()) {
            // With maxColumns 100, a cell repeated three times from column 98 fails, since 98 + 3
            // > 100.
            if (column + p.repeat > limits_.maxColumns) {
                error = tooManyColumns(limits_);
                return false;
            }
            // This counts only the current row's cells; the total across rows is checked further
            // down.
            if (qint64(cells.size()) + p.repeat > limits_.maxCells) {
                error = tooManyCells(limits_);
                return false;
            }
            for (qint64 k = 0; k < p.repeat; ++k)
                cells.emplace_back(int(column + k), p.cell);
        }
        column += p.repeat;
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, kContent);
        return false;
    }
    // Hidden rows are clipped at maxRows.
    if (hidden && row < limits_.maxRows)
        sheet.hideRows(int(row), int(std::min<qint64>(rowRepeat, limits_.maxRows - row)));
    for (const CellRange &m : merges)
        if (m.lastRow < limits_.maxRows && m.lastColumn < limits_.maxColumns)
            sheet.merges.push_back(m);
    // An empty row, however often repeated, only moves row, so trailing runs of blank rows never
    // trip maxRows.
    if (!cells.empty()) {
        if (row + rowRepeat > limits_.maxRows) {
            error = tooManyRows(limits_);
            return false;
        }
        // cells_ is never reset between tables, so the cell limit covers the whole workbook.
        if (cells_ + qint64(cells.size()) * rowRepeat > limits_.maxCells) {
            error = tooManyCells(limits_);
            return false;
        }
        for (qint64 k = 0; k < rowRepeat; ++k)
            for (const auto &[c, cell] : cells)
                sheet.setCell(int(row + k), c, cell);
        cells_ += qint64(cells.size()) * rowRepeat;
    }
    row += rowRepeat;
    return true;
}

std::optional<Sheet> OdsReader::readSheet(int index, QString &error)
{
    // All sheets were read in open; an index out of range gives an error naming the sheet counted
    // from 1.
    if (index < 0 || size_t(index) >= sheets_.size()) {
        error = QStringLiteral("в книге нет листа номер %1").arg(index + 1);
        return std::nullopt;
    }
    return sheets_[size_t(index)];
}

} // namespace tabulon::sheet
