/*
 * Writes the same workbook model as an Office Open XML (.xlsx) package. The setters keep per-sheet
 * maps of cells, widths, heights, merges, page setup, breaks, frozen rows and print titles, with
 * the same position checks as the .xls writer. Sheet names are made unique and non-finite numbers
 * are dropped. Each distinct XlsCellStyle gets an index in styles_, and stylesXml writes the
 * cellXfs entries in that same order. toBytes zips the content types, relationships, workbook,
 * styles and one part per sheet, and writes the shared strings last because sheetXml fills that
 * table as it meets text cells.
 */
#include "xlsxworkbook.h"

#include "data/safefilewriter.h"
#include "sheet/sheet.h"
#include "sheet/zipwriter.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace tabulon {

namespace {

const char *const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr int kDateFormat = 164; // the first number format of a workbook's own

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// A character as the workbook escapes what XML cannot carry: _x000B_.
QString escapedChar(char16_t u)
{
    return QStringLiteral("_x%1_").arg(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'));
}

// Text of a cell or a header: XML's own escapes, and _xHHHH_ for the characters XML 1.0 does not
// allow (control characters, lone surrogates). An underscore that would read as such an escape
// is escaped itself, so that "_x0041_" typed by a user comes back as typed.
QByteArray cellXml(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        if (u == u'&')
            out += u"&amp;";
        else if (u == u'<')
            out += u"&lt;";
        else if (u == u'>')
            out += u"&gt;";
        else if (u == u'"')
            out += u"&quot;";
        else if (u == u'\r')
            out += u"&#13;"; // a bare CR would be read back as a line feed
        else if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF)
            out += escapedChar(u);
        else if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += ch;
            out += text[++i];
        } else if (ch.isSurrogate())
            out += escapedChar(u);
        else if (u == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && isHex(text[i + 2]) && isHex(text[i + 3])
                 && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_')
            out += u"_x005F_";
        else
            out += ch;
    }
    return out.toUtf8();
}

// Names and attribute values: no control characters at all.
QByteArray attrXml(const QString &text)
{
    QString clean;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && !c.isSurrogate())
            clean += c;
    return clean.toHtmlEscaped().toUtf8();
}

// The column's name from sheet::columnName, followed by the 1-based row number.
QByteArray ref(int row, int column) { return (sheet::columnName(column) + QString::number(row + 1)).toLatin1(); }

// Uses 15 significant digits in the shortest form; for example, 0.1 becomes "0.1" and 1e20 becomes
// "1e+20".
QByteArray num(double v) { return QByteArray::number(v, 'g', 15); }

// Works like the .xls naming, but also removes control characters before cutting to 31, so they do
// not use up any of the length.
QString cleanSheetName(QString name, int index)
{
    for (QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(c, u'_');
    name.removeIf([](QChar c) { return c.unicode() < 0x20; });
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Лист%1").arg(index + 1) : name;
}

} // namespace

// index maps each text to its position in list, which grows in order of first appearance across
// the sheets as they are written. uses counts every lookup and feeds the table's count attribute.
// For example, "a", "b", "a" give 0, 1, 0, with uses 3 and 2 unique.
struct XlsxWorkbook::SharedStrings
{
    QHash<QString, int> index;
    std::vector<QString> list;
    qint64 uses = 0;

    int of(const QString &text)
    {
        ++uses;
        auto it = index.find(text);
        if (it == index.end()) {
            it = index.insert(text, int(list.size()));
            list.push_back(text);
        }
        return it.value();
    }
};

XlsxWorkbook::Sheet &XlsxWorkbook::current()
{
    if (sheets_.empty())
        addSheet(QString());
    return sheets_.back();
}

void XlsxWorkbook::addSheet(const QString &name)
{
    // Two sheets of one name make the file unreadable to Excel: the later one is numbered.
    const QString base = cleanSheetName(name, int(sheets_.size()));
    // Names are compared without regard to case, and the suffix starts at 2, with the base cut so
    // that the whole name stays within 31 characters. For example, "Data" then "data" gives "data
    // (2)"; a third "DATA" finds "DATA (2)" taken and becomes "DATA (3)".
    QString unique = base;
    auto taken = [&](const QString &n) {
        return std::any_of(sheets_.begin(), sheets_.end(),
                           [&](const Sheet &s) { return s.name.compare(n, Qt::CaseInsensitive) == 0; });
    };
    for (int k = 2; taken(unique); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        unique = base.left(31 - suffix.size()) + suffix;
    }
    Sheet s;
    s.name = unique;
    sheets_.push_back(std::move(s));
}

void XlsxWorkbook::setColumnWidth(int column, double characters)
{
    // As in the .xls writer: out-of-range columns are ignored and the width is clamped to 0.1..255
    // characters.
    if (column >= 0 && column < kMaxColumns)
        current().widths[column] = std::clamp(characters, 0.1, 255.0);
}

void XlsxWorkbook::setRowHeight(int row, double mm)
{
    if (row >= 0 && row < kMaxRows)
        current().heights[row] = std::clamp(mm, 0.1, 409.0 * 25.4 / 72);
}

void XlsxWorkbook::setPageSetup(const XlsPageSetup &setup) { current().page = setup; }

void XlsxWorkbook::addPageBreak(int row)
{
    Sheet &s = current();
    if (row > 0 && row < kMaxRows && int(s.pageBreaks.size()) < kMaxPageBreaks
        && (s.pageBreaks.empty() || s.pageBreaks.back() < row))
        s.pageBreaks.push_back(row);
}

void XlsxWorkbook::setPrintTitleRows(int firstRow, int lastRow)
{
    Sheet &s = current();
    if (firstRow < 0 || lastRow < firstRow || lastRow >= kMaxRows)
        s.titleFirst = s.titleLast = -1;
    else
        std::tie(s.titleFirst, s.titleLast) = std::pair(firstRow, lastRow);
}

// 0 means no frozen rows. Otherwise the clamp keeps at least one row below the pane.
void XlsxWorkbook::freezeRows(int rows) { current().frozenRows = std::clamp(rows, 0, kMaxRows - 1); }

// Unlike the .xls writer, no row or column counts are kept; sheetXml finds the extent from the
// cells.
void XlsxWorkbook::put(int row, int column, std::variant<QString, double> value, int style)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    if (QString *text = std::get_if<QString>(&value))
        text->truncate(kMaxText);
    else if (!std::isfinite(std::get<double>(value)))
        return; // a sheet has no cell for it
    current().cells[{row, column}] = Cell{std::move(value), style};
}

int XlsxWorkbook::styleOf(const XlsCellStyle &style)
{
    if (auto it = styleIndex_.find(style); it != styleIndex_.end())
        return it->second;
    // Excel keeps about 64,000 cell formats; past that the plain ones serve.
    if (styles_.size() >= 60000)
        return style.date ? styleOf(XlsCellStyle{.date = true}) : 0;
    styles_.push_back(style);
    return styleIndex_[style] = int(styles_.size() - 1);
}

void XlsxWorkbook::setText(int row, int column, const QString &text, bool bold)
{
    // Bold text goes through the style table like any other style, with the default size,
    // alignment and borders.
    put(row, column, text, bold ? styleOf(XlsCellStyle{.bold = true}) : 0);
}

void XlsxWorkbook::setNumber(int row, int column, double value, bool bold)
{
    put(row, column, value, bold ? styleOf(XlsCellStyle{.bold = true}) : 0);
}

void XlsxWorkbook::setDate(int row, int column, const QDate &date)
{
    // Plain dates share the entry of the default style with its date flag set.
    setDate(row, column, date, XlsCellStyle{});
}

void XlsxWorkbook::setText(int row, int column, const QString &text, const XlsCellStyle &style)
{
    put(row, column, text, styleOf(style));
}

void XlsxWorkbook::setNumber(int row, int column, double value, const XlsCellStyle &style)
{
    put(row, column, value, styleOf(style));
}

void XlsxWorkbook::setDate(int row, int column, const QDate &date, XlsCellStyle style)
{
    // Invalid dates are skipped, so the cell stays empty.
    if (!date.isValid())
        return;
    style.date = true;
    put(row, column, XlsWorkbook::dateSerial(date), styleOf(style));
}

void XlsxWorkbook::merge(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (firstRow < 0 || lastRow >= kMaxRows || firstColumn < 0 || lastColumn >= kMaxColumns
        || (firstRow == lastRow && firstColumn == lastColumn) || firstRow > lastRow || firstColumn > lastColumn)
        return;
    current().merges.push_back(Range{firstRow, lastRow, firstColumn, lastColumn});
}

// Writes the parts in the order a worksheet lists them: properties, dimension, views, format,
// columns, data, merges, margins, page setup, header and footer, and breaks. Only sheet 0 is
// marked as the selected tab. Text cells get their indexes from the strings table that is shared
// by all sheets.
QByteArray XlsxWorkbook::sheetXml(const Sheet &s, int index, SharedStrings &strings) const
{
    QByteArray out = kXmlHead;
    out += QByteArray("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    if (s.page && s.page->fitToWidth)
        out += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    // The extent is the highest row and column used, found separately; an empty sheet gives the
    // reference of cell (0, 0).
    int lastRow = 0, lastColumn = 0;
    for (const auto &[at, cell] : s.cells) {
        lastRow = std::max(lastRow, at.first);
        lastColumn = std::max(lastColumn, at.second);
    }
    out += "<dimension ref=\"A1:" + ref(lastRow, lastColumn) + "\"/>";
    out += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (index == 0)
        out += " tabSelected=\"1\"";
    // The frozen pane splits below frozenRows, and its top-left cell is in column 0 of the first
    // unfrozen row.
    if (s.frozenRows > 0)
        out += "><pane ySplit=\"" + QByteArray::number(s.frozenRows) + "\" topLeftCell=\"" + ref(s.frozenRows, 0)
            + "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView>";
    else
        out += "/>";
    out += "</sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"/>";
    if (!s.widths.empty()) {
        out += "<cols>";
        for (const auto &[column, width] : s.widths)
            out += "<col min=\"" + QByteArray::number(column + 1) + "\" max=\"" + QByteArray::number(column + 1)
                + "\" width=\"" + num(width) + "\" customWidth=\"1\"/>";
        out += "</cols>";
    }
    out += "<sheetData>";
    // Heights are converted from mm to points, rounded to two decimals; for example, 5 mm gives
    // 14.17.
    auto openRow = [&](int row) {
        out += "<row r=\"" + QByteArray::number(row + 1) + "\"";
        if (auto h = s.heights.find(row); h != s.heights.end())
            out += " ht=\"" + num(std::round(h->second * 72 / 25.4 * 100) / 100) + "\" customHeight=\"1\"";
        out += ">";
    };
    // Rows must appear in ascending order. Rows that have a height but no cells are written as
    // empty row elements in the gaps between cell rows. For example, with heights on rows 0 and 3
    // and cells in rows 1 and 5, the rows come out as 0, 1, 3, 5.
    auto height = s.heights.begin();
    int open = -1;
    for (const auto &[at, cell] : s.cells) {
        if (at.first != open) {
            if (open >= 0)
                out += "</row>";
            for (; height != s.heights.end() && height->first < at.first; ++height)
                if (height->first != open) {
                    openRow(height->first);
                    out += "</row>";
                }
            open = at.first;
            openRow(open);
        }
        out += "<c r=\"" + ref(at.first, at.second) + "\"";
        if (cell.style != 0)
            out += " s=\"" + QByteArray::number(cell.style) + "\"";
        if (const QString *text = std::get_if<QString>(&cell.value))
            out += " t=\"s\"><v>" + QByteArray::number(strings.of(*text)) + "</v></c>";
        else
            out += "><v>" + num(std::get<double>(cell.value)) + "</v></c>";
    }
    if (open >= 0)
        out += "</row>";
    // These are heights below the last cell row. A height on that row itself was already written
    // with it.
    for (; height != s.heights.end(); ++height)
        if (height->first > open) {
            openRow(height->first);
            out += "</row>";
        }
    out += "</sheetData>";
    if (!s.merges.empty()) {
        out += "<mergeCells count=\"" + QByteArray::number(qsizetype(s.merges.size())) + "\">";
        for (const Range &m : s.merges)
            out += "<mergeCell ref=\"" + ref(m.firstRow, m.firstColumn) + ":" + ref(m.lastRow, m.lastColumn) + "\"/>";
        out += "</mergeCells>";
    }
    if (s.page) {
        const XlsPageSetup &p = *s.page;
        auto inches = [](double mm) { return num(std::max(0.0, mm) / 25.4); };
        out += "<pageMargins left=\"" + inches(p.left) + "\" right=\"" + inches(p.right) + "\" top=\"" + inches(p.top)
            + "\" bottom=\"" + inches(p.bottom) + "\" header=\"" + inches(p.headerMargin) + "\" footer=\""
            + inches(p.footerMargin) + "\"/>";
        out += "<pageSetup paperSize=\"" + QByteArray::number(int(p.paper)) + "\" orientation=\""
            + (p.landscape ? "landscape" : "portrait") + "\"";
        // fitToHeight 0 lets the sheet run over as many pages down as it needs. A scale of 100 is
        // left out.
        if (p.fitToWidth)
            out += " fitToWidth=\"1\" fitToHeight=\"0\"";
        else if (p.scale != 100)
            out += " scale=\"" + QByteArray::number(std::clamp(p.scale, 10, 400)) + "\"";
        out += "/>";
        // The header and footer codes pass through cellXml, so & and control characters are
        // escaped, and each is cut to 255 characters.
        if (!p.header.isEmpty() || !p.footer.isEmpty()) {
            out += "<headerFooter>";
            if (!p.header.isEmpty())
                out += "<oddHeader>" + cellXml(p.header.left(255)) + "</oddHeader>";
            if (!p.footer.isEmpty())
                out += "<oddFooter>" + cellXml(p.footer.left(255)) + "</oddFooter>";
            out += "</headerFooter>";
        }
    }
    if (!s.pageBreaks.empty()) {
        const QByteArray n = QByteArray::number(qsizetype(s.pageBreaks.size()));
        out += "<rowBreaks count=\"" + n + "\" manualBreakCount=\"" + n + "\">";
        for (int row : s.pageBreaks) // the break lies above the row: after row number `row` counted from 1
            out += "<brk id=\"" + QByteArray::number(row) + "\" max=\"16383\" man=\"1\"/>";
        out += "</rowBreaks>";
    }
    out += "</worksheet>";
    return out;
}

QByteArray XlsxWorkbook::stylesXml() const
{
    // Walks styles_ in order, so xf i is the style that styleOf gave index i. Fonts and border
    // sets are deduplicated and numbered in order of first appearance. For example, styles with
    // borders (on, off, off, off), (none), (on, off, off, off) get borderIds 0, 1, 0.
    std::map<std::tuple<double, bool, bool>, int> fonts;
    std::map<std::tuple<bool, bool, bool, bool>, int> borders;
    QByteArray fontXml, borderXml, xfXml;
    for (const XlsCellStyle &st : styles_) {
        auto [font, newFont] = fonts.emplace(std::tuple(st.points, st.bold, st.italic), int(fonts.size()));
        if (newFont)
            fontXml += QByteArray("<font>") + (st.bold ? "<b/>" : "") + (st.italic ? "<i/>" : "") + "<sz val=\""
                + num(st.points) + "\"/><name val=\"Arial\"/><family val=\"2\"/><charset val=\"204\"/></font>";
        auto [border, newBorder] = borders.emplace(std::tuple(st.left, st.right, st.top, st.bottom), int(borders.size()));
        if (newBorder) {
            auto side = [](const char *name, bool on) {
                return on ? QByteArray(QByteArray("<") + name + " style=\"thin\"><color indexed=\"64\"/></" + name + ">")
                          : QByteArray(QByteArray("<") + name + "/>");
            };
            borderXml += "<border>" + side("left", st.left) + side("right", st.right) + side("top", st.top)
                + side("bottom", st.bottom) + "<diagonal/></border>";
        }
        xfXml += "<xf numFmtId=\"" + QByteArray::number(st.date ? kDateFormat : 0) + "\" fontId=\""
            + QByteArray::number(font->second) + "\" fillId=\"0\" borderId=\"" + QByteArray::number(border->second)
            + "\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"" + (st.date ? " applyNumberFormat=\"1\"" : "");
        // These arrays are indexed by the enum values, so their order must match Align and VAlign.
        // General maps to null, which writes no horizontal attribute.
        static const char *const horizontal[] = {nullptr, "left", "center", "right"};
        static const char *const vertical[] = {"top", "center", "bottom"};
        // The alignment element is added only when something differs from the defaults of General,
        // Bottom and no wrap; otherwise the xf closes at once.
        if (st.align != XlsCellStyle::Align::General || st.valign != XlsCellStyle::VAlign::Bottom || st.wrap) {
            xfXml += " applyAlignment=\"1\"><alignment";
            if (const char *h = horizontal[int(st.align)])
                xfXml += QByteArray(" horizontal=\"") + h + "\"";
            xfXml += QByteArray(" vertical=\"") + vertical[int(st.valign)] + "\"";
            if (st.wrap)
                xfXml += " wrapText=\"1\"";
            xfXml += "/></xf>";
        } else {
            xfXml += "/>";
        }
    }
    QByteArray out = kXmlHead;
    out += QByteArray("<styleSheet xmlns=\"") + kMainNs + "\">";
    // The dots are backslash-escaped so that the format shows them as literal characters between
    // day, month and year.
    out += "<numFmts count=\"1\"><numFmt numFmtId=\"" + QByteArray::number(kDateFormat)
        + "\" formatCode=\"dd\\.mm\\.yyyy\"/></numFmts>";
    out += "<fonts count=\"" + QByteArray::number(qsizetype(fonts.size())) + "\">" + fontXml + "</fonts>";
    out += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
    out += "<borders count=\"" + QByteArray::number(qsizetype(borders.size())) + "\">" + borderXml + "</borders>";
    out += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    out += "<cellXfs count=\"" + QByteArray::number(qsizetype(styles_.size())) + "\">" + xfXml + "</cellXfs>";
    out += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    out += "</styleSheet>";
    return out;
}

// sheetId and r:id are both i+1, and they must match the relationship ids toBytes gives the
// worksheet parts. Print titles become a sheet-local name with the sheet name quoted and its
// apostrophes doubled; for example, a sheet "A'B" with rows 0..1 gives 'A''B'!$1:$2.
QByteArray XlsxWorkbook::workbookXml(const std::vector<Sheet> &sheets) const
{
    QByteArray out = kXmlHead;
    out += QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    out += "<bookViews><workbookView/></bookViews><sheets>";
    for (size_t i = 0; i < sheets.size(); ++i)
        out += "<sheet name=\"" + attrXml(sheets[i].name) + "\" sheetId=\"" + QByteArray::number(qsizetype(i + 1))
            + "\" r:id=\"rId" + QByteArray::number(qsizetype(i + 1)) + "\"/>";
    out += "</sheets>";
    QByteArray names;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet &s = sheets[i];
        if (s.titleFirst < 0)
            continue;
        QString quoted = s.name;
        quoted.replace(u'\'', QStringLiteral("''"));
        names += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + QByteArray::number(qsizetype(i)) + "\">"
            + attrXml(u'\'' + quoted + u'\'') + "!$" + QByteArray::number(s.titleFirst + 1) + ":$"
            + QByteArray::number(s.titleLast + 1) + "</definedName>";
    }
    if (!names.isEmpty())
        out += "<definedNames>" + names + "</definedNames>";
    out += "</workbook>";
    return out;
}

QByteArray XlsxWorkbook::toBytes() const
{
    // Works on a copy so that an empty workbook can get one default sheet without changing this
    // const object.
    std::vector<Sheet> sheets = sheets_;
    if (sheets.empty()) {
        sheets.emplace_back();
        sheets.back().name = cleanSheetName(QString(), 0);
    }
    const int n = int(sheets.size());
    sheet::ZipWriter zip;
    QByteArray types = kXmlHead;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (int i = 1; i <= n; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i)
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
             "</Types>";
    zip.add(QStringLiteral("[Content_Types].xml"), types);
    zip.add(QStringLiteral("_rels/.rels"),
            QByteArray(QByteArray(kXmlHead)
                + QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>")));
    zip.add(QStringLiteral("xl/workbook.xml"), workbookXml(sheets));
    QByteArray rels = QByteArray(kXmlHead)
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The relationship ids run 1..n for the sheets, then n+1 for styles and n+2 for shared
    // strings.
    auto relation = [&](int id, const char *type, const QByteArray &target) {
        rels += "<Relationship Id=\"rId" + QByteArray::number(id) + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\""
            + target + "\"/>";
    };
    for (int i = 1; i <= n; ++i)
        relation(i, "worksheet", "worksheets/sheet" + QByteArray::number(i) + ".xml");
    relation(n + 1, "styles", "styles.xml");
    relation(n + 2, "sharedStrings", "sharedStrings.xml");
    rels += "</Relationships>";
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    zip.add(QStringLiteral("xl/styles.xml"), stylesXml());
    // The sheets are written before the table is built, because sheetXml assigns string indexes as
    // it goes; the sst part can only be written afterwards.
    SharedStrings strings;
    for (int i = 0; i < n; ++i)
        zip.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheetXml(sheets[size_t(i)], i, strings));
    QByteArray sst = kXmlHead;
    sst += QByteArray("<sst xmlns=\"") + kMainNs + "\" count=\"" + QByteArray::number(strings.uses) + "\" uniqueCount=\""
        + QByteArray::number(qsizetype(strings.list.size())) + "\">";
    for (const QString &text : strings.list) {
        // Spaces at either end and line breaks are the text's own: kept as written.
        const bool keep = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'));
        sst += keep ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        sst += cellXml(text) + "</t></si>";
    }
    sst += "</sst>";
    zip.add(QStringLiteral("xl/sharedStrings.xml"), sst);
    return zip.finish();
}

bool XlsxWorkbook::save(const QString &path, QString *error, FileSystem &fs) const
{
    return SafeFileWriter::save(path, toBytes(), error, fs);
}

} // namespace tabulon
