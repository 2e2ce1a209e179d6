// The report's HTML: each page one table of fixed columns and rows. Read back here as a browser
// places a table's cells (colspan, rowspan), so each box can be looked for where the page has it.
#include "fakedata.h"
#include "reportfixture.h"
#include "report/exporters.h"
#include "report/pagetable.h"
#include "report/report.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <numeric>
#include <tuple>

using namespace tabulon;
using namespace tabulon::report;

namespace {

QString written(const PreparedReport &r)
{
    test::ensureGuiApp(); // the line spacing of the report's fonts is measured
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HtmlExportFilter().write(r, buffer);
    return QString::fromUtf8(buffer.data());
}

struct ReadCell
{
    int row = 0, col = 0, rows = 1, cols = 1;
    QString attrs, text;
};

struct PageTable
{
    QString attrs;
    std::vector<double> widths, heights; // mm
    std::vector<int> heightPixels;       // of each row, as word processors read them
    std::vector<ReadCell> cells;

    double left(int col) const { return std::accumulate(widths.begin(), widths.begin() + col, 0.0); }
    double top(int row) const { return std::accumulate(heights.begin(), heights.begin() + row, 0.0); }
    const ReadCell *find(const QString &text) const
    {
        for (const ReadCell &c : cells)
            if (c.text == text)
                return &c;
        return nullptr;
    }
};

QString attribute(const QString &attrs, const QString &name)
{
    const QRegularExpression re(QStringLiteral(" %1=\"([^\"]*)\"").arg(name));
    return re.match(attrs).captured(1);
}

// A cell's text as a reader shows it.
QString shown(QString html)
{
    static const QRegularExpression svg(QStringLiteral("<svg.*</svg>"));
    html.remove(svg);
    html.replace(QStringLiteral("<br>"), QStringLiteral("\n")).remove(QStringLiteral("&#173;"));
    html.replace(QStringLiteral("&#160;"), QStringLiteral(" ")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&#39;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html;
}

std::vector<PageTable> tables(const QString &html)
{
    static const QRegularExpression table(QStringLiteral("<table class=\"page\"([^>]*)>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression col(QStringLiteral("<col width=\"\\d+\" style=\"width:([0-9.]+)mm\">"));
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression td(QStringLiteral("<td([^>]*)>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression height(QStringLiteral("height:([0-9.]+)mm"));
    std::vector<PageTable> out;
    for (auto t = table.globalMatch(html); t.hasNext();) {
        const QRegularExpressionMatch tm = t.next();
        PageTable tab;
        tab.attrs = tm.captured(1);
        for (auto c = col.globalMatch(tm.captured(2)); c.hasNext();)
            tab.widths.push_back(c.next().captured(1).toDouble());
        std::vector<std::vector<bool>> taken; // rows by columns, as rowspans reach down
        int r = 0;
        for (auto rm = row.globalMatch(tm.captured(2)); rm.hasNext(); ++r) {
            const QString cells = rm.next().captured(1);
            taken.resize(std::max(taken.size(), size_t(r) + 1));
            tab.heights.push_back(0);
            tab.heightPixels.push_back(0);
            int c = 0;
            for (auto dm = td.globalMatch(cells); dm.hasNext();) {
                const QRegularExpressionMatch d = dm.next();
                ReadCell cell;
                cell.attrs = d.captured(1);
                cell.text = shown(d.captured(2));
                cell.rows = std::max(1, attribute(cell.attrs, QStringLiteral("rowspan")).toInt());
                cell.cols = std::max(1, attribute(cell.attrs, QStringLiteral("colspan")).toInt());
                while (size_t(c) < taken[size_t(r)].size() && taken[size_t(r)][size_t(c)])
                    ++c;
                cell.row = r;
                cell.col = c;
                taken.resize(std::max(taken.size(), size_t(r + cell.rows)));
                for (int y = r; y < r + cell.rows; ++y) {
                    taken[size_t(y)].resize(std::max(taken[size_t(y)].size(), size_t(c + cell.cols)));
                    for (int x = c; x < c + cell.cols; ++x)
                        taken[size_t(y)][size_t(x)] = true;
                }
                if (const QString px = attribute(cell.attrs, QStringLiteral("height")); !px.isEmpty()) {
                    EXPECT_EQ(tab.heightPixels.back(), 0) << "one height per row";
                    tab.heightPixels.back() = px.toInt();
                    tab.heights.back() = height.match(attribute(cell.attrs, QStringLiteral("style"))).captured(1).toDouble();
                }
                c += cell.cols;
                tab.cells.push_back(cell);
            }
        }
        for (const std::vector<bool> &columns : taken)
            EXPECT_LE(columns.size(), tab.widths.size()) << "a row wider than its table";
        out.push_back(tab);
    }
    return out;
}

PreparedItem box(double x, double y, double w, double h, const QString &text, int style = 0)
{
    return PreparedItem{ObjectKind::Text, QRectF(x, y, w, h), style, text};
}

} // namespace

// Every text of every shipped template on the demo stands in a cell where the page has its box,
// each page a table of its own that breaks the page before it.
TEST(HtmlExport, EveryBoxOfTheShippedTemplatesStandsInItsCell)
{
    test::ensureGuiApp();
    test::ScriptedDesktop desktop;
    ScheduleDocument doc{desktop};
    doc.setFolder(test::demoFolder());
    SilentDocumentView view;
    doc.load(view);
    ScheduleReportSource source(doc.tables());
    const QDir templates(QStringLiteral(TABULON_SOURCE_DIR "/examples/reports"));
    for (const QString &name : templates.entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        Report report;
        report.setDataSource(&source);
        ASSERT_TRUE(report.LoadFromFile(templates.filePath(name)));
        ASSERT_TRUE(report.PrepareReport());
        const PreparedReport &prepared = report.prepared();
        const std::vector<PageTable> pages = tables(written(prepared));
        ASSERT_EQ(pages.size(), prepared.pages.size());
        const TableSheet sheet = tableSheet(prepared, 1.0);
        for (size_t p = 0; p < pages.size(); ++p) {
            const PageTable &t = pages[p];
            EXPECT_EQ(t.attrs.contains(QStringLiteral("page-break-before:always")), p > 0) << "page " << p + 1;
            // The pixels of a page's rows add up to its length in mm: a word processor's page ends
            // where ours does.
            const double length = std::accumulate(t.heights.begin(), t.heights.end(), 0.0);
            EXPECT_NEAR(std::accumulate(t.heightPixels.begin(), t.heightPixels.end(), 0), length / 25.4 * 96, 1.0) << "page " << p + 1;
            for (const ReadCell &c : t.cells)
                EXPECT_TRUE(!c.text.isEmpty() || c.cols == 1)
                    << "an empty cell over several columns takes their widths in word processors";

            const PreparedPage &page = prepared.pages[p];
            double top = page.size.height();
            for (const PreparedItem &i : page.items)
                if (i.kind == ObjectKind::Text)
                    top = std::min(top, i.rect.y());
            for (const PreparedItem &i : page.items) {
                if (i.kind != ObjectKind::Text || i.text.trimmed().isEmpty()
                    || std::count_if(page.items.begin(), page.items.end(), [&](const PreparedItem &o) { return o.text == i.text; }) > 1)
                    continue;
                const ReadCell *c = t.find(i.text);
                ASSERT_TRUE(c) << "page " << p + 1 << ": " << i.text.toStdString();
                const std::string where = "page " + std::to_string(p + 1) + ": " + i.text.toStdString();
                EXPECT_NEAR(t.left(c->col), i.rect.x() - sheet.left, 1.0) << where;
                EXPECT_NEAR(t.left(c->col + c->cols), i.rect.right() - sheet.left, 1.0) << where;
                EXPECT_NEAR(t.top(c->row), i.rect.y() - top, 0.01) << where;
            }
        }
    }
}

// A column title over a second row of titles is one cell two rows high; the title over two
// columns one cell two columns wide; the rows keep the layout's heights.
TEST(HtmlExport, TitlesOverRowsAndColumnsSpanThem)
{
    PreparedReport r;
    PreparedStyle framed;
    framed.frame.setAll(true);
    r.styles = {framed};
    PreparedPage p{QSizeF(297, 210), {}};
    p.items = {box(15, 10, 10, 16, QStringLiteral("N")), box(25, 10, 20, 6, QStringLiteral("Months")),
               box(25, 16, 10, 10, QStringLiteral("I")), box(35, 16, 10, 10, QStringLiteral("II")),
               box(15, 26, 10, 5, QStringLiteral("1")), box(25, 26, 20, 5, QStringLiteral("3"))};
    r.pages = {p};
    const std::vector<PageTable> t = tables(written(r));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].widths, std::vector<double>({10, 10, 10}));
    EXPECT_EQ(t[0].heights, std::vector<double>({6, 10, 5}));
    const struct
    {
        const char *text;
        int row, col, rows, cols;
    } cells[] = {{"N", 0, 0, 2, 1}, {"Months", 0, 1, 1, 2}, {"I", 1, 1, 1, 1}, {"II", 1, 2, 1, 1}, {"1", 2, 0, 1, 1}, {"3", 2, 1, 1, 2}};
    for (const auto &e : cells) {
        const ReadCell *c = t[0].find(QString::fromUtf8(e.text));
        ASSERT_TRUE(c) << e.text;
        EXPECT_EQ(std::make_tuple(c->row, c->col, c->rows, c->cols), std::make_tuple(e.row, e.col, e.rows, e.cols)) << e.text;
    }
    EXPECT_EQ(t[0].cells.size(), std::size(cells));
}

// Texts come from the data: whatever they hold reads back as it was and opens no markup.
TEST(HtmlExport, TextsOfTheDataStayText)
{
    const QString texts[] = {
        QStringLiteral("<script>alert(1)</script>"),
        QStringLiteral("</td></tr></table><b>"),
        QStringLiteral("ООО \"Ромашка\" & 'сыновья'"),
        QStringLiteral("a < b > c &amp; d"),
        QStringLiteral("две\nстроки"),
        QStringLiteral("зав.  №   0245"),
        QStringLiteral("№ 2"),
        QStringLiteral("— нет —"),
    };
    PreparedReport r;
    r.title = QStringLiteral("</title><script>x</script>");
    PreparedStyle odd;
    odd.font.family = QStringLiteral("Ar\"ial'; color:red");
    r.styles = {odd};
    PreparedPage p{QSizeF(210, 297), {}};
    double y = 10;
    for (const QString &t : texts) {
        p.items.push_back(box(20, y, 100, 10, t));
        y += 10;
    }
    r.pages = {p};
    const QString html = written(r);
    EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>")));

    const std::vector<PageTable> t = tables(html);
    ASSERT_EQ(t.size(), 1u);
    for (const QString &text : texts)
        EXPECT_TRUE(t[0].find(text)) << text.toStdString();
    for (const ReadCell &c : t[0].cells) {
        EXPECT_EQ(c.attrs.count(u'"') % 2, 0) << c.attrs.toStdString();
        EXPECT_TRUE(c.attrs.contains(QStringLiteral("font-family:'Arial color:red';"))) << "one family: " << c.attrs.toStdString();
    }
    // A word processor would set a symbol that opens a cell in an East Asian font.
    EXPECT_TRUE(html.contains(QStringLiteral(">&#173;№ 2<")));
}

// A browser or word processor prints each report page on a sheet of the report's size,
// orientation and margins, one report page per sheet.
TEST(HtmlExport, PrintsOnTheReportsSheetsAPageEach)
{
    const struct
    {
        const char *label;
        std::vector<QSizeF> sheets;
        QStringList rules; // in the style sheet
    } cases[] = {
        {"one portrait page", {QSizeF(210, 297)}, {"@page { size: 210.00mm 297.00mm; margin: 10.00mm 10.00mm 5.00mm 20.00mm; }"}},
        {"landscape form",
         {QSizeF(297, 210), QSizeF(297, 210), QSizeF(297, 210)},
         {"@page { size: 297.00mm 210.00mm; margin: 10.00mm 10.00mm 5.00mm 20.00mm; }"}},
        {"landscape then a portrait sheet",
         {QSizeF(297, 210), QSizeF(210, 297), QSizeF(297, 210)},
         {"@page { size: 297.00mm 210.00mm; margin: 10.00mm 10.00mm 5.00mm 20.00mm; }",
          "@page sheet1 { size: 210.00mm 297.00mm; margin: 10.00mm 10.00mm 5.00mm 20.00mm; }"}},
    };
    for (const auto &c : cases) {
        PreparedReport r;
        r.title = QStringLiteral("График «Тест»");
        r.styles = {PreparedStyle()};
        for (size_t i = 0; i < c.sheets.size(); ++i) // boxes from 20 mm left and 10 mm down to 10 mm from the right
            r.pages.push_back(PreparedPage{c.sheets[i], {box(20, 10, 180, 6, QStringLiteral("Лист %1").arg(i + 1))}});
        const QString html = written(r);
        EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                                                   "<title>График «Тест»</title>"))) << c.label;
        const QString css = html.section(QStringLiteral("<style>"), 1).section(QStringLiteral("</style>"), 0, 0);
        for (const QString &rule : c.rules)
            EXPECT_TRUE(css.contains(rule)) << c.label << ": " << rule.toStdString() << " in " << css.toStdString();
        EXPECT_EQ(css.count(QStringLiteral("@page")), c.rules.size()) << c.label;
        EXPECT_TRUE(html.endsWith(QStringLiteral("</table>\n<p class=\"end\">&#160;</p>\n</body>\n</html>\n"))) << c.label;
        const std::vector<PageTable> t = tables(html);
        ASSERT_EQ(t.size(), c.sheets.size()) << c.label;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_TRUE(t[i].find(QStringLiteral("Лист %1").arg(i + 1))) << c.label << " page " << i;
            EXPECT_EQ(t[i].attrs.contains(QStringLiteral("page-break-before:always")), i > 0) << c.label << " page " << i;
            EXPECT_EQ(t[i].attrs.contains(QStringLiteral("page:sheet1")), c.sheets[i] != c.sheets.front()) << c.label << " page " << i;
        }
    }
}

// Boxes that touch draw their common side once: a word processor draws each cell's lines inside
// the cell, with room between line and text, so two lines would make the rows taller.
TEST(HtmlExport, TouchingFramesDrawTheirCommonSideOnce)
{
    PreparedReport r;
    PreparedStyle framed;
    framed.frame.setAll(true);
    r.styles = {framed};
    r.pages = {PreparedPage{QSizeF(210, 297),
                            {box(20, 10, 30, 6, QStringLiteral("left")), box(50, 10, 30, 6, QStringLiteral("right")),
                             box(20, 16, 60, 6, QStringLiteral("under"))}}};
    const std::vector<PageTable> t = tables(written(r));
    ASSERT_EQ(t.size(), 1u);
    const struct
    {
        const char *text;
        QStringList drawn, dropped;
    } cells[] = {{"left", {"border-left", "border-top", "border-right", "border-bottom"}, {}},
                 {"right", {"border-top", "border-right", "border-bottom"}, {"border-left"}},
                 {"under", {"border-left", "border-right", "border-bottom"}, {"border-top"}}};
    for (const auto &e : cells) {
        const ReadCell *c = t[0].find(QString::fromUtf8(e.text));
        ASSERT_TRUE(c) << e.text;
        for (const QString &side : e.drawn)
            EXPECT_TRUE(c->attrs.contains(side)) << e.text << ": " << side.toStdString();
        for (const QString &side : e.dropped)
            EXPECT_FALSE(c->attrs.contains(side)) << e.text << ": " << side.toStdString();
    }
}

// Where the lines a box holds would not fit in its row beside a word processor's room at the
// cell's lines, they are set closer; a box with room keeps its spacing.
TEST(HtmlExport, LinesAreSetCloserOnlyWhereAWordProcessorHasNoRoomForThem)
{
    const struct
    {
        const char *label;
        double height; // mm, of a box of 8 pt text
        bool framed;
        bool closer;
    } cases[] = {
        {"two lines framed in 7 mm", 7, true, true},
        {"two lines in 7 mm", 7, false, false},
        {"one line framed in 6 mm", 6, true, false},
        {"one line framed in 4.5 mm", 4.5, true, true},
    };
    for (const auto &c : cases) {
        PreparedReport r;
        PreparedStyle s;
        s.font.size = 8;
        s.frame.setAll(c.framed);
        r.styles = {s};
        const QString text = QStringLiteral("Измерения геометрических величин");
        r.pages = {PreparedPage{QSizeF(210, 297), {box(20, 10, 60, c.height, text)}}};
        const std::vector<PageTable> t = tables(written(r));
        ASSERT_EQ(t.size(), 1u);
        const ReadCell *cell = t[0].find(text);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->attrs.contains(QStringLiteral("line-height:")), c.closer) << c.label << ": " << cell->attrs.toStdString();
    }
}

// The page's lines and the frame of an empty box under a row's texts (the sides of a block of
// serial numbers) become the sides of the cells they run along, which word processors draw too;
// a slanting line only browsers draw, over the table.
TEST(HtmlExport, LinesAndRowFramesRunAlongTheCells)
{
    PreparedReport r;
    PreparedStyle plain, sides, line;
    sides.frame.left = sides.frame.right = true;
    line.lineWidth = 0.4;
    r.styles = {plain, sides, line};
    PreparedPage p{QSizeF(297, 210), {}};
    p.items = {box(20, 10, 100, 5, QStringLiteral("wide")),             // sets the table's right edge
               box(20, 15, 100, 5, QString(), 1),                       // the frame of the row below
               box(30, 15, 40, 5, QStringLiteral("зав. № 1")),           // ends short of the frame's right
               PreparedItem{ObjectKind::Line, QRectF(20, 23, 100, 0), 2, {}}, // across the gap below
               box(20, 30, 100, 5, QStringLiteral("after")),
               PreparedItem{ObjectKind::Line, QRectF(20, 30, 100, 5), 2, {}}}; // slanting
    r.pages = {p};
    const QString html = written(r);
    const std::vector<PageTable> t = tables(html);
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].widths, std::vector<double>({10, 40, 50}));
    EXPECT_EQ(t[0].heights, std::vector<double>({5, 5, 3, 7, 5})) << "the gap split where the line runs";
    auto at = [&](int row, int col) -> const ReadCell * {
        for (const ReadCell &c : t[0].cells)
            if (c.row == row && c.col <= col && col < c.col + c.cols)
                return &c;
        return nullptr;
    };
    ASSERT_TRUE(at(1, 0) && at(1, 1) && at(1, 2)) << "the row is filled up to the frame's right side";
    EXPECT_TRUE(at(1, 0)->attrs.contains(QStringLiteral("border-left:")));
    EXPECT_EQ(at(1, 1)->text, QStringLiteral("зав. № 1"));
    EXPECT_TRUE(at(1, 2)->attrs.contains(QStringLiteral("border-right:")));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(at(3, c) && at(3, c)->attrs.contains(QStringLiteral("border-top:0.40mm"))) << "column " << c;
    EXPECT_EQ(html.count(QStringLiteral("<line ")), 1) << "the slanting line only";
}
