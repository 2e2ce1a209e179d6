#include "exporters.h"
#include "htmlgrid.h"
#include "textmeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tabulon::report {

namespace {

QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

// The length from a to b as written, both rounded: lengths that follow one another add up to
// where the last one ends, not to the sum of their roundings.
QString mmBetween(double a, double b) { return mm((std::round(b * 100) - std::round(a * 100)) / 100); }

// Word processors read the lengths of HTML 4's attributes, in pixels of a 96 dpi screen.
int px(double mm) { return int(std::lround(mm / 25.4 * 96)); }

// Text of the data as HTML: nothing in it is markup; line breaks and runs of spaces stay.
QString htmlText(const QString &text)
{
    QString h;
    h.reserve(text.size() + 8);
    QChar before;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': h += QStringLiteral("&lt;"); break;
        case '>': h += QStringLiteral("&gt;"); break;
        case '&': h += QStringLiteral("&amp;"); break;
        case '"': h += QStringLiteral("&quot;"); break;
        case '\'': h += QStringLiteral("&#39;"); break;
        case '\n': h += QStringLiteral("<br>"); break;
        case ' ': h += before == u' ' ? QStringLiteral("&#160;") : QStringLiteral(" "); break;
        case '\t': h += QStringLiteral("&#160;&#160;&#160;&#160;"); break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                h += c; // other control characters are no text
        }
        before = c;
    }
    return h;
}

// The height of a line of each style's font, mm, as our pages and word processors set it.
std::vector<double> lineHeights(const PreparedReport &report)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(72 * 10000 / 254); // a dot a point: the spacing comes in points
    device.setDotsPerMeterY(72 * 10000 / 254);
    std::vector<double> heights;
    for (const PreparedStyle &s : report.styles) {
        FontSpec at100 = s.font; // measured large, where hinting does not round it
        at100.size = 100;
        heights.push_back(QFontMetricsF(qtFont(at100), &device).lineSpacing() / 100 * s.font.size * 25.4 / 72);
    }
    return heights;
}

// A word processor keeps room between a cell's line and its text (half a millimetre) and draws
// the line inside the cell; the report's boxes have neither. Where the lines of text a box holds
// would then not fit in its row, the word processor sets them closer (a style browsers override).
constexpr double kRoomAtLine = 0.5 + 0.2; // mm
constexpr double kTightest = 0.7;         // of the font's line spacing

// A cell's text. A word processor takes a symbol that opens a paragraph (№, «—») for East Asian
// text and sets it in a font and size of its own; a soft hyphen before it, which shows nowhere,
// keeps it in the cell's font.
QString cellText(const QString &text)
{
    const QChar first = text.isEmpty() ? QChar() : text.front();
    const bool symbol = first.unicode() >= 0x2000 && !first.isLetterOrNumber();
    return symbol ? QStringLiteral("&#173;") + htmlText(text) : htmlText(text);
}

QString borderStyle(const FrameSpec &sides)
{
    QString style;
    const QString line = QStringLiteral(":%1 solid #000;").arg(mm(sides.width));
    if (sides.left) style += QStringLiteral("border-left") + line;
    if (sides.top) style += QStringLiteral("border-top") + line;
    if (sides.right) style += QStringLiteral("border-right") + line;
    if (sides.bottom) style += QStringLiteral("border-bottom") + line;
    return style;
}

// A cell's look, written on each cell: word processors read a cell's own style, not the rules of
// a style sheet. Its text keeps to the top and bottom of the cell: a word processor keeps room
// between a line and the text anyway.
QString cellStyle(const PreparedStyle &s, const FrameSpec &sides, double lineScale)
{
    // A line at the box's side takes the half of it that lies inside the box from the text's room,
    // as the report's frame, drawn on the edge, does not.
    const double left = kTextPaddingX - (s.frame.left ? s.frame.width / 2 : 0);
    const double right = kTextPaddingX - (s.frame.right ? s.frame.width / 2 : 0);
    QString style = QStringLiteral("padding:0mm %1 0mm %2;font-family:'%3';font-size:%4pt;")
                        .arg(mm(right), mm(left), QString(s.font.family).remove(u'\'').remove(u'"').remove(u';').toHtmlEscaped())
                        .arg(s.font.size);
    if (s.font.bold) style += QStringLiteral("font-weight:bold;");
    if (s.font.italic) style += QStringLiteral("font-style:italic;");
    if (s.font.underline) style += QStringLiteral("text-decoration:underline;");
    if (s.align != HAlign::Left)
        style += s.align == HAlign::Center ? QStringLiteral("text-align:center;") : QStringLiteral("text-align:right;");
    if (lineScale < 1)
        style += QStringLiteral("line-height:%1%;").arg(int(std::floor(lineScale * 100)));
    return style + borderStyle(sides);
}

// The lines that run along no cell's side, drawn over the table from its corner by browsers;
// word processors leave them out.
QString lineOverlay(const HtmlGrid &grid, double scaleX, double scaleY)
{
    QString lines;
    for (const HtmlGrid::Line &l : grid.looseLines()) {
        auto at = [&](QPointF p) { return QPointF((p.x() - grid.origin().x()) * scaleX, (p.y() - grid.origin().y()) * scaleY); };
        const QPointF a = at(l.at.p1()), b = at(l.at.p2());
        lines += QStringLiteral("<line x1=\"%1mm\" y1=\"%2mm\" x2=\"%3mm\" y2=\"%4mm\" stroke=\"#000\" stroke-width=\"%5mm\"/>")
                     .arg(a.x(), 0, 'f', 2).arg(a.y(), 0, 'f', 2).arg(b.x(), 0, 'f', 2).arg(b.y(), 0, 'f', 2)
                     .arg(l.width, 0, 'f', 2);
    }
    if (lines.isEmpty())
        return lines;
    return QStringLiteral("<svg class=\"lines\" width=\"1\" height=\"1\">") + lines + QStringLiteral("</svg>");
}

// How close a text cell's lines are set for a word processor (1: as the font has them).
double lineScale(const HtmlGrid &grid, const HtmlGrid::Cell &cell, double line, double scaleY)
{
    // The lines the box shows: the last may lose a little of its descent.
    const int held = std::max(1, int(std::floor((cell.item->rect.height() * scaleY - 2 * kTextPaddingY) / line + 0.15)));
    const double room = (px(grid.top(cell.row + cell.rows)) - px(grid.top(cell.row))) * 25.4 / 96
                        - (cell.frame.top ? kRoomAtLine : 0) - (cell.frame.bottom ? kRoomAtLine : 0);
    return std::clamp(room / (held * line), kTightest, 1.0);
}

// One report page: a table of fixed columns and rows. Lengths stand twice: in mm for browsers,
// in pixels for word processors. The pixels are rounded from the table's corner, not column by
// column or row by row, so that a page of them is as long as in mm.
QString pageTable(const PreparedReport &report, const HtmlGrid &grid, const TableSheet &sheet,
                  const std::vector<double> &lines, double scaleY, const QString &tableStyle)
{
    const double width = sheet.width(grid.edge(grid.columns()) - grid.edge(0));
    QString h = QStringLiteral("<table class=\"page\" width=\"%1\" cellspacing=\"0\" cellpadding=\"0\" style=\"width:%2%3\">\n<colgroup>")
                    .arg(px(width))
                    .arg(mm(width), tableStyle);
    for (int c = 0; c < grid.columns(); ++c) {
        const double from = sheet.width(grid.edge(c) - grid.edge(0)), to = sheet.width(grid.edge(c + 1) - grid.edge(0));
        h += QStringLiteral("<col width=\"%1\" style=\"width:%2\">").arg(std::max(1, px(to) - px(from))).arg(mmBetween(from, to));
    }
    h += QStringLiteral("</colgroup>\n");

    QString overlay = lineOverlay(grid, sheet.scale, scaleY); // goes in the first cell
    if (grid.cells().empty())
        h += QStringLiteral("<tr><td>%1</td></tr>\n").arg(overlay); // a table holds a row
    int row = -1;
    bool heightGiven = false;
    for (const HtmlGrid::Cell &cell : grid.cells()) {
        while (row < cell.row) {
            if (row >= 0)
                h += QStringLiteral("</tr>\n");
            ++row;
            h += QStringLiteral("<tr valign=\"top\">");
            heightGiven = false;
        }
        QString attrs, style;
        QStringList classes;
        if (cell.to - cell.from > 1)
            attrs += QStringLiteral(" colspan=\"%1\"").arg(cell.to - cell.from);
        if (cell.rows > 1) {
            attrs += QStringLiteral(" rowspan=\"%1\"").arg(cell.rows);
        } else if (!heightGiven) {
            // The row's height stands on its first cell that is of this row alone.
            attrs += QStringLiteral(" height=\"%1\"").arg(std::max(1, px(grid.top(row + 1)) - px(grid.top(row))));
            style = QStringLiteral("height:%1;").arg(mmBetween(grid.top(row), grid.top(row + 1)));
            heightGiven = true;
        }
        QString text;
        if (cell.item) {
            const PreparedStyle &s = report.style(*cell.item);
            if (s.valign != VAlign::Top)
                attrs += s.valign == VAlign::Center ? QStringLiteral(" valign=\"middle\"") : QStringLiteral(" valign=\"bottom\"");
            if (!s.wordWrap)
                classes << QStringLiteral("nowrap"); // not on the cell: a word processor would widen the column instead
            style += cellStyle(s, cell.frame, lineScale(grid, cell, lines[size_t(cell.item->style)], scaleY));
            text = cellText(cell.item->text);
        } else {
            style += borderStyle(cell.frame);
        }
        if (!overlay.isEmpty())
            classes << QStringLiteral("corner");
        if (!classes.isEmpty())
            attrs += QStringLiteral(" class=\"%1\"").arg(classes.join(u' '));
        if (!style.isEmpty())
            attrs += QStringLiteral(" style=\"%1\"").arg(style);
        h += QStringLiteral("<td%1>%2%3</td>").arg(attrs, overlay, text);
        overlay.clear();
    }
    if (row >= 0)
        h += QStringLiteral("</tr>\n");
    return h + QStringLiteral("</table>\n");
}

} // namespace

void HtmlExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    const TableSheet sheet = tableSheet(report, scaleX);
    const std::vector<double> lines = lineHeights(report);
    std::vector<QSizeF> sizes; // of the sheets, the first one first
    auto sheetOf = [&](const PreparedPage &page) {
        const auto it = std::find(sizes.begin(), sizes.end(), page.size);
        if (it != sizes.end())
            return size_t(it - sizes.begin());
        sizes.push_back(page.size);
        return sizes.size() - 1;
    };
    for (const PreparedPage &page : report.pages)
        sheetOf(page);
    if (sizes.empty())
        sizes.push_back(sheet.size);

    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
         + htmlText(report.title) + QStringLiteral("</title>\n<style>\n");
    // The sheet and its margins; sheets of another size than the first are named pages.
    const QString margins = QStringLiteral("margin: %1 %2 %3 %4;").arg(mm(sheet.top), mm(sheet.right), mm(sheet.bottom), mm(sheet.left));
    for (size_t i = 0; i < sizes.size(); ++i)
        h += QStringLiteral("@page%1 { size: %2 %3; %4 }\n")
                 .arg(i == 0 ? QString() : QStringLiteral(" sheet%1").arg(i), mm(sizes[i].width()), mm(sizes[i].height()), margins);
    h += QStringLiteral(
        "body { margin: 0; }\n"
        // A word processor opening HTML as a web page derives its cells' paragraphs from the one
        // of <p>, with room under each: none here.
        "p { margin-top: 0mm; margin-bottom: 0mm; }\n"
        "table.page { table-layout: fixed; border-collapse: collapse; border-spacing: 0; }\n"
        // Browsers keep the font's own line spacing, and a little more room at the right than
        // word processors get: they set a few texts wider than our pages do, which then wrap.
        "table.page td { overflow: hidden; overflow-wrap: anywhere; box-sizing: border-box; line-height: normal !important; "
        "padding-right: 0.40mm !important; }\n"
        "table.page td.nowrap { white-space: nowrap; }\n"
        "p.end { display: none; font-size: 2pt; line-height: 100%; margin: 0mm; }\n"
        "table.page td.corner { position: relative; overflow: visible; }\n"
        "svg.lines { position: absolute; left: 0; top: 0; overflow: visible; }\n"
        "table.page + table.page { break-before: page; page-break-before: always; }\n"
        "@media screen { body { background: #888; padding: 8mm 0; } table.page { background: #fff; margin: 0 auto 16mm auto; "
        "outline: 8mm solid #fff; } }\n"
        "</style>\n</head>\n<body>\n");
    writeAll(out, h.toUtf8());

    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage &page = report.pages[p];
        QString tableStyle;
        if (p > 0)
            tableStyle += QStringLiteral(";page-break-before:always");
        if (const size_t named = sheetOf(page); named != 0)
            tableStyle += QStringLiteral(";page:sheet%1").arg(named);
        const HtmlGrid grid(page, tableRows(page, sheet), report, sheet, scaleY, keepEmptyLines);
        // page by page: a long report is never held twice in memory
        writeAll(out, pageTable(report, grid, sheet, lines, scaleY, tableStyle).toUtf8());
    }
    // A word processor ends a document that ends with a table with a paragraph of its own, of
    // its usual size, which a full last page has no room for: this one is two points high (its
    // style in the style sheet: an empty paragraph's own style is lost). Browsers do not show it.
    writeAll(out, QByteArrayLiteral("<p class=\"end\">&#160;</p>\n</body>\n</html>\n"));
}

} // namespace tabulon::report
