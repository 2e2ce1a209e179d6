#include "exporters.h"
#include "pagetable.h"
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

// Edges nearer than this are one: over a pixel apart, every column is a pixel wide at least.
constexpr double kSameEdge = 0.3; // mm

// One page's table as HTML has it: columns between the distinct edges of the page's cells, each
// cell over a run of columns and of rows.
class PageGrid
{
public:
    struct Cell
    {
        int row = 0, from = 0, to = 1, rows = 1; // columns [from, to), rows [row, row + rows)
        const PreparedItem *item = nullptr;      // none: an empty cell
        FrameSpec frame;                         // the sides it draws
    };

    PageGrid(const std::vector<TableRow> &rows, const PreparedReport &report, const TableSheet &sheet, double scaleY,
             bool keepEmptyLines)
        : origin_(sheet.left, rows.empty() ? sheet.top : rows.front().top)
    {
        std::vector<double> edges{sheet.left};
        for (const TableRow &r : rows)
            for (const TableCell &c : r.cells)
                edges.push_back(c.right);
        std::sort(edges.begin(), edges.end());
        for (double e : edges)
            if (edges_.empty() || e - edges_.back() > kSameEdge)
                edges_.push_back(e);
        const int columns = this->columns();

        for (const TableRow &r : rows) {
            // Space between rows is a row of empty cells, or, when narrower than a row need be,
            // the row above's: the rows keep their places on the page.
            const double gap = keepEmptyLines ? r.gap * scaleY : 0;
            if (gap > 0.5) {
                addEmpty(int(heights_.size()), 0, columns, 1, FrameSpec());
                heights_.push_back(gap);
            } else if (!heights_.empty()) {
                heights_.back() += gap;
            }
            const int row = int(heights_.size());
            heights_.push_back(r.height * scaleY);
            int next = 0; // the first column not yet taken in this row
            for (const TableCell &c : r.cells) {
                const int from = std::max(next, edgeIndex(c.left));
                const int to = std::max(from + 1, edgeIndex(c.right));
                next = to;
                if (c.rowSpan == 0)
                    continue; // the cell above reaches over it
                if (!c.item || c.item->text.trimmed().isEmpty()) {
                    addEmpty(row, from, to, c.rowSpan, c.item ? report.style(*c.item).frame : FrameSpec());
                    continue;
                }
                cells_.push_back(Cell{row, from, to, c.rowSpan, c.item, report.style(*c.item).frame});
            }
        }
        tops_.push_back(0);
        for (double h : heights_)
            tops_.push_back(tops_.back() + h);
        dropSharedSides();
    }

    // Where the table's top left corner stands on the sheet, mm.
    QPointF origin() const { return origin_; }
    int columns() const { return int(edges_.size()) - 1; }
    // mm from the table's top to the top of a row; rows() is its bottom.
    double top(int row) const { return tops_[size_t(row)]; }
    double edge(int i) const { return edges_[size_t(i)]; }
    const std::vector<double> &heights() const { return heights_; }
    const std::vector<Cell> &cells() const { return cells_; } // row by row, left to right

private:
    // An empty cell a column wide each: a word processor sizes an empty cell over several columns
    // as if it had no width, and the other columns of the table then lose theirs. An empty box's
    // frame goes round its cells.
    void addEmpty(int row, int from, int to, int rows, const FrameSpec &frame)
    {
        for (int c = from; c < to; ++c) {
            FrameSpec part = frame;
            part.left = frame.left && c == from;
            part.right = frame.right && c == to - 1;
            cells_.push_back(Cell{row, c, c + 1, rows, nullptr, part});
        }
    }

    int edgeIndex(double x) const
    {
        const auto it = std::lower_bound(edges_.begin(), edges_.end(), x - kSameEdge);
        return int(std::min<std::ptrdiff_t>(it - edges_.begin(), std::ptrdiff_t(edges_.size()) - 1));
    }

    // Two boxes that touch draw their common side once: a word processor puts each cell's lines
    // inside the cell, with room between line and text, and two lines where the page has one would
    // make every row taller than the report's.
    void dropSharedSides()
    {
        const size_t columns = size_t(std::max(0, this->columns()));
        std::vector<int> owner(heights_.size() * columns, -1);
        for (size_t i = 0; i < cells_.size(); ++i)
            for (int r = cells_[i].row; r < std::min<int>(cells_[i].row + cells_[i].rows, int(heights_.size())); ++r)
                for (int c = cells_[i].from; c < std::min<int>(cells_[i].to, int(columns)); ++c)
                    owner[size_t(r) * columns + size_t(c)] = int(i);
        auto at = [&](int r, int c) -> const Cell * {
            const int i = owner[size_t(r) * columns + size_t(c)];
            return i < 0 ? nullptr : &cells_[size_t(i)];
        };
        for (Cell &cell : cells_) {
            if (cell.frame.top && cell.row > 0) {
                bool drawn = true;
                for (int c = cell.from; c < std::min<int>(cell.to, int(columns)) && drawn; ++c) {
                    const Cell *above = at(cell.row - 1, c);
                    drawn = above && above->frame.bottom;
                }
                cell.frame.top = !drawn;
            }
            if (cell.frame.left && cell.from > 0) {
                bool drawn = true;
                for (int r = cell.row; r < std::min<int>(cell.row + cell.rows, int(heights_.size())) && drawn; ++r) {
                    const Cell *before = at(r, cell.from - 1);
                    drawn = before && before->frame.right;
                }
                cell.frame.left = !drawn;
            }
        }
    }

    QPointF origin_;
    std::vector<double> edges_;   // mm on the sheet, ascending
    std::vector<double> heights_; // mm, of each row
    std::vector<double> tops_;    // mm, of each row and of the table's bottom
    std::vector<Cell> cells_;
};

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

// The page's lines, drawn over the table from its corner; only browsers draw them, as the RTF
// has none either.
QString lineOverlay(const PreparedReport &report, const PreparedPage &page, QPointF origin, double scaleX, double scaleY)
{
    QString lines;
    for (const PreparedItem &i : page.items) {
        if (i.kind != ObjectKind::Line)
            continue;
        auto at = [&](QPointF p) { return QPointF((p.x() - origin.x()) * scaleX, (p.y() - origin.y()) * scaleY); };
        const QPointF a = at(i.rect.topLeft()), b = at(i.rect.bottomRight());
        lines += QStringLiteral("<line x1=\"%1mm\" y1=\"%2mm\" x2=\"%3mm\" y2=\"%4mm\" stroke=\"#000\" stroke-width=\"%5mm\"/>")
                     .arg(a.x(), 0, 'f', 2).arg(a.y(), 0, 'f', 2).arg(b.x(), 0, 'f', 2).arg(b.y(), 0, 'f', 2)
                     .arg(report.style(i).lineWidth, 0, 'f', 2);
    }
    if (lines.isEmpty())
        return lines;
    return QStringLiteral("<svg class=\"lines\" width=\"1\" height=\"1\">") + lines + QStringLiteral("</svg>");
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
        "table.page td { overflow: hidden; overflow-wrap: anywhere; box-sizing: border-box; line-height: normal !important; }\n"
        "table.page td.nowrap { white-space: nowrap; }\n"
        "p.end { display: none; font-size: 2pt; line-height: 100%; margin: 0mm; }\n"
        "table.page td.corner { position: relative; overflow: visible; }\n"
        "svg.lines { position: absolute; left: 0; top: 0; overflow: visible; }\n"
        "table.page + table.page { break-before: page; page-break-before: always; }\n"
        "@media screen { body { background: #888; padding: 8mm 0; } table.page { background: #fff; margin: 0 auto 16mm auto; "
        "outline: 8mm solid #fff; } }\n"
        "</style>\n</head>\n<body>\n");
    writeAll(out, h.toUtf8());
    h.clear();

    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage &page = report.pages[p];
        const PageGrid grid(tableRows(page, sheet), report, sheet, scaleY, keepEmptyLines);
        // Lengths twice: in mm for browsers, in pixels for word processors. The pixels are rounded
        // from the table's corner, not column by column or row by row, so that a page of them is
        // as long as in mm.
        const double width = sheet.width(grid.edge(grid.columns()) - grid.edge(0));
        QString tableStyle = QStringLiteral("width:%1").arg(mm(width));
        if (p > 0)
            tableStyle += QStringLiteral(";page-break-before:always");
        if (const size_t named = sheetOf(page); named != 0)
            tableStyle += QStringLiteral(";page:sheet%1").arg(named);
        h += QStringLiteral("<table class=\"page\" width=\"%1\" cellspacing=\"0\" cellpadding=\"0\" style=\"%2\">\n<colgroup>")
                 .arg(px(width))
                 .arg(tableStyle);
        for (int c = 0; c < grid.columns(); ++c) {
            const double from = sheet.width(grid.edge(c) - grid.edge(0)), to = sheet.width(grid.edge(c + 1) - grid.edge(0));
            h += QStringLiteral("<col width=\"%1\" style=\"width:%2\">").arg(std::max(1, px(to) - px(from))).arg(mmBetween(from, to));
        }
        h += QStringLiteral("</colgroup>\n");

        QString overlay = lineOverlay(report, page, grid.origin(), sheet.scale, scaleY); // in the first cell
        if (grid.cells().empty())
            h += QStringLiteral("<tr><td>%1</td></tr>\n").arg(overlay); // a table holds a row
        int row = -1;
        bool heightGiven = false;
        for (const PageGrid::Cell &cell : grid.cells()) {
            while (row < cell.row) {
                if (row >= 0)
                    h += QStringLiteral("</tr>\n");
                ++row;
                h += QStringLiteral("<tr valign=\"top\">");
                heightGiven = false;
            }
            QString attrs, style;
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
            if (!cell.item) {
                if (!overlay.isEmpty())
                    attrs += QStringLiteral(" class=\"corner\"");
                style += borderStyle(cell.frame);
                h += QStringLiteral("<td%1%2>%3</td>").arg(attrs, style.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(style), overlay);
                overlay.clear();
                continue;
            }
            const PreparedStyle &s = report.style(*cell.item);
            if (s.valign != VAlign::Top)
                attrs += s.valign == VAlign::Center ? QStringLiteral(" valign=\"middle\"") : QStringLiteral(" valign=\"bottom\"");
            // Not white-space on the cell: a word processor would widen the column instead.
            if (!s.wordWrap || !overlay.isEmpty())
                attrs += QStringLiteral(" class=\"%1\"").arg(!s.wordWrap && !overlay.isEmpty() ? QStringLiteral("nowrap corner")
                                                             : !s.wordWrap ? QStringLiteral("nowrap") : QStringLiteral("corner"));
            const double line = lines[size_t(cell.item->style)];
            // The lines the box shows: the last may lose a little of its descent.
            const int held = std::max(1, int(std::floor((cell.item->rect.height() * scaleY - 2 * kTextPaddingY) / line + 0.15)));
            const double room = (px(grid.top(cell.row + cell.rows)) - px(grid.top(cell.row))) * 25.4 / 96
                                - (cell.frame.top ? kRoomAtLine : 0) - (cell.frame.bottom ? kRoomAtLine : 0);
            const double lineScale = std::clamp(room / (held * line), kTightest, 1.0);
            h += QStringLiteral("<td%1 style=\"%2%3\">%4%5</td>").arg(attrs, style, cellStyle(s, cell.frame, lineScale), overlay, cellText(cell.item->text));
            overlay.clear();
        }
        if (row >= 0)
            h += QStringLiteral("</tr>\n");
        h += QStringLiteral("</table>\n");
        writeAll(out, h.toUtf8()); // page by page: a long report is never held twice in memory
        h.clear();
    }
    // A word processor ends a document that ends with a table with a paragraph of its own, of
    // its usual size, which a full last page has no room for: this one is two points high (its
    // style in the style sheet: an empty paragraph's own style is lost). Browsers do not show it.
    h += QStringLiteral("<p class=\"end\">&#160;</p>\n</body>\n</html>\n");
    writeAll(out, h.toUtf8());
}

} // namespace tabulon::report
