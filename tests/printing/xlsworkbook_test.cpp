// Excel 97-2003 workbooks: what we write reads back cell by cell.
#include "export/reportworkbook.h"
#include "export/xlsworkbook.h"
#include "report/prepared.h"
#include "support/testfolder.h"
#include "xlsreader.h"

#include <QBuffer>
#include <algorithm>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Builds a one-sheet book and reads it back, checking the text, the numbers, the sheet name, the
// dimensions, the XFs and the merge.
TEST(XlsWorkbook, CellsReadBackWithCyrillicTextAndNumbersAsNumbers)
{
    XlsWorkbook book;
    // The colon and the slash must come back as underscores, with everything else kept.
    book.addSheet(QStringLiteral("График: 2027/1"));
    book.setColumnWidth(0, 40);
    book.setText(0, 0, QStringLiteral("Прибор"), true);
    // The title spans columns 0 and 1 of row 0; readXls gives merges as first row, last row, first
    // column and last column, so this one reads {0, 0, 0, 1}.
    book.merge(0, 0, 0, 1);
    book.setText(1, 0, QStringLiteral("Наименование"), true);
    book.setText(1, 1, QStringLiteral("Модель"), true);
    book.setText(2, 0, QStringLiteral("Манометр «МП-100» №5, °C"));
    book.setNumber(2, 2, 12);
    book.setNumber(3, 2, -0.5);
    // 300 characters go in, and only the first 255 are expected back.
    book.setText(3, 0, QString(300, u'Ж'));
    const XlsContent c = readXls(book.toBytes());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.codepage, 1200);
    ASSERT_EQ(c.sheets.size(), 1u);
    const XlsSheet &s = c.sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("График_ 2027_1")) << "characters sheet names cannot hold";
    // The cells use rows 0 to 3 and columns 0 to 2, and the dimensions read as one past the last:
    // 4 and 3.
    EXPECT_EQ(s.dimensionRows, 4);
    EXPECT_EQ(s.dimensionColumns, 3);
    EXPECT_EQ(std::get<QString>(s.cells.at({2, 0})), QStringLiteral("Манометр «МП-100» №5, °C"));
    EXPECT_EQ(std::get<double>(s.cells.at({2, 2})), 12.0);
    EXPECT_EQ(std::get<double>(s.cells.at({3, 2})), -0.5);
    EXPECT_EQ(std::get<QString>(s.cells.at({3, 0})).size(), 255);
    // Bold text takes an XF of its own, so a bold title and a plain cell must differ in XF index.
    EXPECT_NE(s.xf.at({0, 0}), s.xf.at({2, 0})) << "titles are bold";
    ASSERT_EQ(s.merges.size(), 1u);
    EXPECT_EQ(s.merges[0], (std::array<int, 4>{0, 0, 0, 1}));
}

TEST(XlsWorkbook, AnEmptyWorkbookStillHasASheet)
{
    // A workbook given no addSheet call still writes one sheet, named "Лист1".
    const XlsContent c = readXls(XlsWorkbook().toBytes());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 1u);
    EXPECT_EQ(c.sheets[0].name, QStringLiteral("Лист1"));
}

TEST(XlsWorkbook, LargeWorkbooksSpanSheetsAndTheContainerGrows)
{
    // Over 7 MB of records: the container's sector table needs its extension sectors.
    XlsWorkbook book;
    // Each sheet spends row 0 on its title, so it holds kMaxRows − 1 numbered rows; 70000 rows
    // need exactly two sheets.
    const int rows = 70000;
    // Sheet k begins at n = k × (kMaxRows − 1) + 1, and sheets are added while the ones before
    // leave numbers uncovered.
    for (int sheet = 0; sheet * (XlsWorkbook::kMaxRows - 1) < rows; ++sheet) {
        book.addSheet(QStringLiteral("Лист%1").arg(sheet + 1));
        book.setText(0, 0, QStringLiteral("Номер"), true);
        // On a full sheet r runs from 1 to kMaxRows − 1; on the last sheet it stops once n reaches
        // rows.
        for (int r = 1; r < XlsWorkbook::kMaxRows && sheet * (XlsWorkbook::kMaxRows - 1) + r <= rows; ++r) {
            const int n = sheet * (XlsWorkbook::kMaxRows - 1) + r;
            book.setNumber(r, 0, n);
            for (int col = 1; col < 8; ++col)
                book.setText(r, col, QStringLiteral("Заводской номер %1").arg(n));
        }
    }
    // Row kMaxRows is one past the last row index of the current sheet, so this text must be
    // dropped.
    book.setText(XlsWorkbook::kMaxRows, 0, QStringLiteral("past the last row is ignored"));
    const QByteArray bytes = book.toBytes();
    // 8 << 20 is 8,388,608 bytes. With 512-byte sectors, the 109 table sectors the header lists
    // cover 109 × 128 × 512 = 7,143,424 bytes, so a file this size makes readCompoundStream follow
    // the extension chain.
    EXPECT_GT(bytes.size(), 8 << 20);
    const XlsContent c = readXls(bytes);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 2u);
    // Rows 0 to kMaxRows − 1 of the first sheet are all used, so its dimension is kMaxRows.
    EXPECT_EQ(c.sheets[0].dimensionRows, XlsWorkbook::kMaxRows);
    // Sheet 0 took numbers 1 to kMaxRows − 1, so the last number, rows, sits on sheet 1 at row
    // rows − (kMaxRows − 1).
    EXPECT_EQ(std::get<double>(c.sheets[1].cells.at({rows - (XlsWorkbook::kMaxRows - 1), 0})), double(rows));
    // Row 1 of sheet 1 holds n = (kMaxRows − 1) + 1 = kMaxRows, and column 7 is its last text
    // column.
    EXPECT_EQ(std::get<QString>(c.sheets[1].cells.at({1, 7})),
              QStringLiteral("Заводской номер %1").arg(XlsWorkbook::kMaxRows));
}

TEST(XlsWorkbook, SavesThroughATemporaryFileAndLibreOfficeReadsIt)
{
    TestFolder folder;
    XlsWorkbook book;
    book.setText(0, 0, QStringLiteral("Вид измерений"));
    book.setNumber(1, 0, 42);
    QString error;
    // A writable folder must save; a path under a folder that does not exist must fail and leave a
    // message.
    ASSERT_TRUE(book.save(folder.filePath(QStringLiteral("out.xls")), &error)) << error.toStdString();
    EXPECT_FALSE(book.save(folder.filePath(QStringLiteral("no/such/folder/out.xls")), &error));
    EXPECT_FALSE(error.isEmpty());

    // Only the LibreOffice half is skipped when soffice is not found; the save checks above have
    // already run.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QProcess p;
    // The conversion writes out.csv beside out.xls, and that file is read back below.
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), // UTF-8
                      QStringLiteral("--outdir"), folder.path(), folder.filePath(QStringLiteral("out.xls"))});
    // Waits up to 120 000 ms, two minutes, for the conversion to end.
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray csv = folder.readBytes(QStringLiteral("out.csv"));
    EXPECT_TRUE(csv.contains("42")) << csv.toStdString();
    // The text is checked on the csv decoded as UTF-8, so the Cyrillic survives the comparison.
    EXPECT_TRUE(QString::fromUtf8(csv).contains(QStringLiteral("Вид измерений"))) << csv.toStdString();
}

TEST(XlsWorkbook, DatesAreDateCellsShownAsDayMonthYear)
{
    XlsWorkbook book;
    // The serials count 1899-12-31 as day 1. 1900-03-01 is 60 real days later, yet it is expected
    // as 61, so the count includes a 29 February 1900.
    const struct
    {
        QDate date;
        double serial; // as spreadsheets count days
    } cases[] = {{QDate(1900, 3, 1), 61}, {QDate(2027, 1, 15), 46402}, {QDate(1899, 12, 31), 1}};
    for (int r = 0; r < int(std::size(cases)); ++r)
        book.setDate(r, 0, cases[r].date);
    book.setNumber(0, 1, 7);
    // Row kMaxRows is past the sheet, so the dimension below stays 3, for rows 0 to 2.
    book.setDate(XlsWorkbook::kMaxRows, 0, QDate(2027, 1, 1)); // past the sheet: nothing
    const XlsContent c = readXls(book.toBytes());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    const XlsSheet &s = c.sheets[0];
    for (int r = 0; r < int(std::size(cases)); ++r) {
        EXPECT_EQ(std::get<double>(s.cells.at({r, 0})), cases[r].serial) << r;
        // Every date cell, whatever its date, must carry an XF whose format text is "dd.mm.yyyy".
        EXPECT_EQ(c.formatOf(s, {r, 0}), "dd.mm.yyyy") << r;
    }
    // A number set with setNumber keeps format 0, which formatOf names "General".
    EXPECT_EQ(c.formatOf(s, {0, 1}), "General") << "numbers stay plain numbers";
    EXPECT_EQ(s.dimensionRows, 3);
}

// A report's workbook holds what it prints typed: counts and totals as numbers, dates as dates,
// codes as the text printed; a title over the columns is one merged cell.
TEST(ReportWorkbook, PrintedNumbersAndDatesAreTypedCellsAndCodesStayText)
{
    using report::ObjectKind;
    using report::PreparedItem;
    report::PreparedReport r;
    r.title = QStringLiteral("График");
    r.styles = {report::PreparedStyle{}};
    const struct
    {
        QString printed;
        std::variant<QString, double> cell;
        bool date;
    } cases[] = {
        {QStringLiteral("12"), 12.0, false},
        {QStringLiteral("340 167"), 340167.0, false},
        {QStringLiteral("-1,5"), -1.5, false},
        {QStringLiteral("0"), 0.0, false},
        {QStringLiteral("08.01.2026"), 46030.0, true},
        {QStringLiteral("0245154"), QStringLiteral("0245154"), false},       // a leading zero: a code
        {QStringLiteral("2020041925"), QStringLiteral("2020041925"), false}, // a serial number
        {QStringLiteral("0 – 320"), QStringLiteral("0 – 320"), false},
        {QStringLiteral("31.02.2026"), QStringLiteral("31.02.2026"), false}, // no such day
        {QStringLiteral("Манометр"), QStringLiteral("Манометр"), false},
    };
    // Puts n columns of 20 mm side by side at y = 20, under a title at y = 10 as wide as all of
    // them.
    const int n = int(std::size(cases));
    report::PreparedPage page{QSizeF(297, 210), {}};
    // The title covers every column, so it becomes the only merge: row 0, columns 0 to n − 1.
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 10, 20.0 * n, 6), 0, QStringLiteral("ГРАФИК поверки")});
    for (int i = 0; i < n; ++i)
        page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10 + 20.0 * i, 20, 20, 6), 0, cases[i].printed});
    r.pages = {page};

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ReportWorkbookFilter().write(r, out);
    const XlsContent c = readXls(out.data());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    const XlsSheet &s = c.sheets[0];
    EXPECT_EQ(std::get<QString>(s.cells.at({0, 0})), QStringLiteral("ГРАФИК поверки"));
    ASSERT_EQ(s.merges.size(), 1u);
    EXPECT_EQ(s.merges[0], (std::array<int, 4>{0, 0, 0, n - 1}));
    // Each printed text must get its own column in row 1 holding its case's cell. "340 167", with
    // a space between digit groups, and "-1,5", with a decimal comma, become numbers, and
    // "08.01.2026" becomes serial 46030. The leading-zero code, the ten-digit serial, the range
    // and 31 February stay text.
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].printed.toStdString());
        ASSERT_TRUE(s.cells.count({1, i}));
        EXPECT_EQ(s.cells.at({1, i}), cases[i].cell);
        // Only the date case may carry the date format.
        EXPECT_EQ(c.formatOf(s, {1, i}) == "dd.mm.yyyy", cases[i].date);
    }
}

// The report's pages as the sheet prints them: on the template's paper across, the page header
// once and repeated as the print titles, a column title over two rows merged down, the page footer
// as the sheet's footer numbering its pages, a page break where the report's second page starts.
TEST(ReportWorkbook, PrintsOnTheReportsPagesWithTheHeaderOnceAndTheFooterAsTheSheets)
{
    using report::ObjectKind;
    using report::PagePart;
    using report::PreparedItem;
    report::PreparedReport r;
    r.title = QStringLiteral("График");
    report::PreparedStyle right;
    right.align = report::HAlign::Right;
    // Style 1 is right-aligned; the page-number footer uses it and so lands in the footer's right
    // section.
    r.styles = {report::PreparedStyle{}, right};
    // Page 1 puts a title at y = 10 and moves the header down to y = 20, while page 2 starts its
    // header at y = 10. Each page has a 16 mm "№" box beside "Количество" over "I" and "II", one
    // body line under that and two footer texts at y = 196.
    auto pageOf = [](int number, bool title) {
        report::PreparedPage p{QSizeF(297, 210), {}};
        auto add = [&](QRectF box, QString text, PagePart part, int style = 0) {
            p.items.push_back(PreparedItem{ObjectKind::Text, box, style, text, part});
        };
        const double top = title ? 20 : 10;
        if (title)
            add(QRectF(15, 10, 40, 6), QStringLiteral("ГРАФИК"), PagePart::Body);
        add(QRectF(15, top, 10, 16), QStringLiteral("№"), PagePart::Header);
        add(QRectF(25, top, 20, 6), QStringLiteral("Количество"), PagePart::Header);
        add(QRectF(25, top + 6, 10, 10), QStringLiteral("I"), PagePart::Header);
        add(QRectF(35, top + 6, 10, 10), QStringLiteral("II"), PagePart::Header);
        add(QRectF(15, top + 16, 10, 5), QString::number(number), PagePart::Body);
        add(QRectF(15, 196, 100, 4), QStringLiteral("График на 2027 год"), PagePart::Footer);
        add(QRectF(212, 196, 60, 4), QStringLiteral("Лист %1 из 2").arg(number), PagePart::Footer, 1);
        return p;
    };
    r.pages = {pageOf(1, true), pageOf(2, false)};

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ReportWorkbookFilter().write(r, out);
    const XlsContent c = readXls(out.data());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    const XlsSheet &s = c.sheets[0];
    // The 297 × 210 mm page is wider than it is tall.
    EXPECT_TRUE(s.landscape);
    EXPECT_EQ(s.paper, 9) << "A4";
    // Rows: the title, two rows of column titles, page 1's line, page 2's line.
    EXPECT_EQ(s.cells.at({0, 0}), (std::variant<QString, double>(QStringLiteral("ГРАФИК"))));
    EXPECT_EQ(s.cells.at({1, 0}), (std::variant<QString, double>(QStringLiteral("№"))));
    EXPECT_EQ(s.cells.at({2, 1}), (std::variant<QString, double>(QStringLiteral("I"))));
    EXPECT_EQ(s.cells.at({3, 0}), (std::variant<QString, double>(1.0)));
    EXPECT_EQ(s.cells.at({4, 0}), (std::variant<QString, double>(2.0))) << "page 2's header is not repeated as rows";
    EXPECT_EQ(s.dimensionRows, 5);
    // Neither footer text may appear as a cell.
    for (const auto &[at, value] : s.cells)
        if (const QString *text = std::get_if<QString>(&value))
            EXPECT_FALSE(text->contains(QStringLiteral("Лист")) || text->contains(QStringLiteral("2027"))) << "footer in the sheet";
    // Rows 1 and 2 hold the header and are repeated on every printed page.
    EXPECT_EQ(s.titleRows, (std::pair<int, int>{1, 2}));
    // The one break is at row 4, where page 2's line begins.
    EXPECT_EQ(s.pageBreaks, std::vector<int>{4});
    // The left text stays as printed. The right one goes to &R because of its style, with its page
    // number and count turned into &P and &N.
    EXPECT_EQ(s.footer, QStringLiteral("&LГрафик на 2027 год&RЛист &P из &N"));
    // The 16 mm "№" spans both header rows in column 0, and "Количество" spans columns 1 and 2 of
    // row 1.
    EXPECT_NE(std::find(s.merges.begin(), s.merges.end(), std::array<int, 4>{1, 2, 0, 0}), s.merges.end()) << "№ over both rows";
    EXPECT_NE(std::find(s.merges.begin(), s.merges.end(), std::array<int, 4>{1, 1, 1, 2}), s.merges.end());
    // Heights as laid out: the two title rows together as tall as the «№» box.
    EXPECT_NEAR(s.rowHeights.at(1), 6 * 1440 / 25.4, 1);
    // 10 mm is 10 × 1440 / 25.4 ≈ 567 twips and the 6 mm row ≈ 340; the tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(s.rowHeights.at(2), 10 * 1440 / 25.4, 1);
}

// A box takes the sheet's columns it covers, not one its right edge just touches. Edges a
// millimetre apart make one column (a signature line at 197 mm over cells at 198 mm); a cell
// ending at 198 mm once took that column too and pushed every cell right of it a column on.
TEST(ReportWorkbook, BoxesTakeTheColumnsTheyCoverNotOnesTheirEdgeTouches)
{
    struct Box
    {
        double x, y, w;
        const char *text;
    };
    const struct
    {
        const char *name;
        std::vector<Box> boxes;
        std::map<QString, std::pair<int, int>> at; // text → (row, column)
        std::vector<std::array<int, 4>> merges;    // first row, last row, first column, last column
    } cases[] = {
        {"signature a millimetre left of the cells",
         {{197, 10, 90, "sign"}, {182, 20, 16, "a"}, {198, 20, 16, "b"}, {214, 20, 45, "c"}},
         {{"sign", {0, 1}}, {"a", {1, 0}}, {"b", {1, 1}}, {"c", {1, 2}}},
         {{0, 0, 1, 2}}},
        {"a narrow column wholly inside a box",
         {{165, 10, 122, "sign"}, {137, 20, 31, "range"}, {168, 20, 14, "month"}},
         {{"sign", {0, 1}}, {"range", {1, 0}}, {"month", {1, 2}}},
         {{0, 0, 1, 2}, {1, 1, 0, 1}}},
        {"boxes meeting exactly", {{15, 10, 10, "n"}, {25, 10, 55, "name"}, {80, 10, 38, "type"}},
         {{"n", {0, 0}}, {"name", {0, 1}}, {"type", {0, 2}}}, {}},
    };
    // Lays each case's boxes on one landscape page, exports it and looks for every text at its
    // expected cell. In the first case the edges 197 and 198 make one column edge, so the columns
    // run 182–198, 198–214 and 214 onward. "a", ending at 198, stays in column 0, and the
    // signature covers columns 1–2. In the second case range (137–168) and sign (165–287) both
    // cover a 165–168 column.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        report::PreparedReport r;
        r.styles = {report::PreparedStyle{}};
        report::PreparedPage p{QSizeF(297, 210), {}};
        for (const Box &b : k.boxes)
            p.items.push_back({report::ObjectKind::Text, QRectF(b.x, b.y, b.w, 6), 0, QString::fromUtf8(b.text)});
        r.pages = {p};
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ReportWorkbookFilter().write(r, out);
        const XlsContent c = readXls(out.data());
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        const XlsSheet &s = c.sheets[0];
        for (const auto &[text, cell] : k.at) {
            const auto found = s.cells.find(cell);
            ASSERT_NE(found, s.cells.end()) << text.toStdString() << " has no cell at its place";
            EXPECT_EQ(found->second, (std::variant<QString, double>(text))) << text.toStdString();
        }
        auto merges = s.merges;
        // Merges come in no fixed order, so both lists are compared sorted.
        std::sort(merges.begin(), merges.end());
        EXPECT_EQ(merges, k.merges);
    }
}

// Readers take 1,026 page breaks on a sheet: later pages of a long report lost theirs and ran
// together. Such a report goes on on a further sheet, which starts with the page header again.
TEST(ReportWorkbook, ALongReportGoesOnToASheetThatStartsWithThePageHeader)
{
    using report::PagePart;
    report::PreparedReport r;
    r.styles = {report::PreparedStyle{}};
    // The first sheet takes kMaxPageBreaks + 1 pages, which leaves two pages for the second.
    const int pages = XlsWorkbook::kMaxPageBreaks + 3;
    for (int n = 1; n <= pages; ++n) {
        report::PreparedPage p{QSizeF(210, 297), {}};
        // Every page carries the "№" header, yet it is written as a row only at the top of each
        // sheet.
        p.items.push_back({report::ObjectKind::Text, QRectF(20, 10, 30, 6), 0, QStringLiteral("№"), PagePart::Header});
        p.items.push_back({report::ObjectKind::Text, QRectF(20, 16, 30, 6), 0, QString::number(n)});
        r.pages.push_back(p);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ReportWorkbookFilter().write(r, out);
    const XlsContent c = readXls(out.data());
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 2u);
    const XlsSheet &first = c.sheets[0], &second = c.sheets[1];
    // kMaxPageBreaks + 1 pages need one break between each pair of them, which makes
    // kMaxPageBreaks.
    EXPECT_EQ(first.pageBreaks.size(), size_t(XlsWorkbook::kMaxPageBreaks));
    // The header row plus one line per page: 1 + (kMaxPageBreaks + 1) = 1 + pages − 2.
    EXPECT_EQ(first.dimensionRows, 1 + pages - 2) << "the header once, then a row per page";
    EXPECT_EQ(first.titleRows, (std::pair<int, int>{0, 0}));
    EXPECT_EQ(second.cells.at({0, 0}), (std::variant<QString, double>(QStringLiteral("№"))));
    // The second sheet repeats the header at row 0, then holds pages − 1 and pages at rows 1 and
    // 2, with the break at row 2 between them.
    EXPECT_EQ(second.cells.at({1, 0}), (std::variant<QString, double>(double(pages - 1))));
    EXPECT_EQ(second.cells.at({2, 0}), (std::variant<QString, double>(double(pages))));
    EXPECT_EQ(second.titleRows, (std::pair<int, int>{0, 0}));
    EXPECT_EQ(second.pageBreaks, std::vector<int>{2});
}

// The sheet's footer numbers its pages where the report printed each page's own number, and
// keeps every other number as printed.
TEST(ReportWorkbook, FooterNumbersBecomeThePageCodesOnlyWhereEveryPageCounts)
{
    using report::PagePart;
    // In "Лист 1 из 1" on a single page, 1 is both the page number and the count. "3 из 3" on all
    // three pages matches the count twice. Repeated dates stay as they are, "&" must double, and
    // differing texts such as "Лист 1" and "Итого 5" are expected to leave the first page's text.
    const struct
    {
        QStringList perPage;
        QString footer;
    } cases[] = {
        {{QStringLiteral("Лист 1 из 1")}, QStringLiteral("&LЛист &P из &N")},
        {{QStringLiteral("Стр. 1"), QStringLiteral("Стр. 2"), QStringLiteral("Стр. 3")}, QStringLiteral("&LСтр. &P")},
        {{QStringLiteral("Дата печати: 01.12.2026"), QStringLiteral("Дата печати: 01.12.2026")},
         QStringLiteral("&LДата печати: 01.12.2026")},
        {{QStringLiteral("3 из 3"), QStringLiteral("3 из 3"), QStringLiteral("3 из 3")}, QStringLiteral("&L&N из &N")},
        {{QStringLiteral("Цех 1 & 2"), QStringLiteral("Цех 1 & 2"), QStringLiteral("Цех 1 & 2")}, QStringLiteral("&LЦех 1 && 2")},
        {{QStringLiteral("Лист 1"), QStringLiteral("Итого 5")}, QStringLiteral("&LЛист 1")},
    };
    // Each case makes one page per text, with a body line at the top and that text as the footer.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.perPage.join(u'|').toStdString());
        report::PreparedReport r;
        r.styles = {report::PreparedStyle{}};
        for (const QString &text : k.perPage) {
            report::PreparedPage p{QSizeF(210, 297), {}};
            p.items.push_back({report::ObjectKind::Text, QRectF(20, 10, 50, 5), 0, QStringLiteral("строка")});
            p.items.push_back({report::ObjectKind::Text, QRectF(20, 280, 100, 5), 0, text, PagePart::Footer});
            r.pages.push_back(p);
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ReportWorkbookFilter().write(r, out);
        const XlsContent c = readXls(out.data());
        ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        EXPECT_EQ(c.sheets[0].footer, k.footer);
        // Portrait 210 × 297 mm pages must not give a landscape sheet.
        EXPECT_FALSE(c.sheets[0].landscape);
    }
}

} // namespace
} // namespace tabulon::test
