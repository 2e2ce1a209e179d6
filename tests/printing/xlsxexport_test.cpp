// The .xlsx exports read back through the program's own workbook reader: the grid's typed cells,
// dates and merged titles, texts XML cannot carry as they are, sizes past the .xls limits, the
// report's cells as the .xls holds them; and, where LibreOffice is installed, the same table it
// reads from the .xls.
#include "export/gridexport.h"
#include "export/reportworkbook.h"
#include "export/xlsxworkbook.h"
#include "grid/gridsheet.h"
#include "report/prepared.h"
#include "sheet/sheetfile.h"
#include "sheet/zipreader.h"
#include "support/testfolder.h"
#include "xlsreader.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using grid::GridSheet;
using grid::SheetColumn;
using sheet::SheetCell;

// "Вид" (one level), "Прибор|Наименование", "Прибор|Модель", "К-во" (numbers), "Поверка" (dates).
GridSheet datedSheet()
{
    // The columns under "Прибор" share row 0 as a group title and take their own titles in row 1;
    // single-level columns span both rows, and data starts at row 2.
    GridSheet s;
    s.columns = {SheetColumn{"", "Вид", 80, false}, SheetColumn{"Прибор", "Наименование", 160, false},
                 SheetColumn{"Прибор", "Модель", 60, false}, SheetColumn{"", "К-во", 40, true},
                 SheetColumn{"", "Поверка", 70, false}};
    // The first name holds the characters XML must escape plus a backslash; QVariant() entries are
    // empty values.
    s.rows = {{QString("Давление"), QString("Манометр «МП» <1> & {2}\\"), QString("МП-100"), qint64(3),
               QDate(2026, 1, 8)},
              {QString("Температура"), QString("Термометр ТСП"), QVariant(), qint64(-12), QVariant()}};
    return s;
}

// The first sheet of a workbook written to a file and read back, or a test failure.
struct ReadBack
{
    TestFolder folder;
    sheet::Sheet sheet;
    QStringList names;

    // Writes the bytes to a file because readWorkbook reads from a path. A failure to write, read
    // or find sheet 0 is recorded as a test failure, and sheet stays default-constructed.
    explicit ReadBack(const QByteArray &bytes)
    {
        const QString path = folder.filePath(QStringLiteral("book.xlsx"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        sheet::SheetFile file = sheet::readWorkbook(path);
        EXPECT_TRUE(file.ok()) << file.error().toStdString();
        names = file.sheetNames();
        if (auto s = file.readSheet(0))
            sheet = *s;
        else
            ADD_FAILURE() << file.error().toStdString();
    }
    const SheetCell &at(int row, int column) const { return sheet.cell(row, column); }
};

TEST(GridXlsx, TypedCellsDatesAndMergedTitlesReadBack)
{
    const ReadBack book(gridToXlsx(datedSheet(), QStringLiteral("График")));
    const sheet::Sheet &s = book.sheet;
    EXPECT_EQ(book.names, QStringList{"График"});
    // Two header rows plus two data rows.
    EXPECT_EQ(s.rowCount(), 4);
    const struct
    {
        int row, col;
        QString text;
    } texts[] = {{0, 0, "Вид"}, {0, 1, "Прибор"}, {1, 1, "Наименование"}, {1, 2, "Модель"}, {0, 3, "К-во"},
                 {0, 4, "Поверка"}, {2, 1, "Манометр «МП» <1> & {2}\\"}, {3, 0, "Температура"}};
    for (const auto &t : texts) {
        EXPECT_EQ(s.cell(t.row, t.col).kind, SheetCell::Kind::Text) << t.row << "," << t.col;
        EXPECT_EQ(s.cell(t.row, t.col).shown, t.text) << t.row << "," << t.col;
    }
    // "К-во" is a numeric column, so its values come back as numbers; the QDate value comes back
    // as a date shown day.month.year.
    EXPECT_EQ(book.at(2, 3).kind, SheetCell::Kind::Number);
    EXPECT_EQ(book.at(2, 3).number, 3.0);
    EXPECT_EQ(book.at(3, 3).number, -12.0);
    EXPECT_EQ(book.at(2, 4).kind, SheetCell::Kind::Date);
    EXPECT_EQ(book.at(2, 4).date, QDate(2026, 1, 8));
    EXPECT_EQ(book.at(2, 4).shown, "08.01.2026");
    EXPECT_TRUE(book.at(3, 2).isEmpty()) << "an empty value writes no cell";
    EXPECT_TRUE(book.at(3, 4).isEmpty());
    std::vector<std::array<int, 4>> merges;
    for (const sheet::CellRange &m : s.merges)
        merges.push_back({m.firstRow, m.lastRow, m.firstColumn, m.lastColumn});
    std::sort(merges.begin(), merges.end());
    // The group title spans columns 1–2 of row 0, and "Вид", "К-во" and "Поверка" each span rows
    // 0–1.
    const std::vector<std::array<int, 4>> expected{{0, 0, 1, 2}, {0, 1, 0, 0}, {0, 1, 3, 3}, {0, 1, 4, 4}};
    EXPECT_EQ(merges, expected);
}

// Every text comes back as typed: XML's own characters, characters XML 1.0 cannot hold at all,
// what looks like the format's escapes, spaces at the ends, line breaks, long texts.
TEST(GridXlsx, TextsComeBackAsTyped)
{
    const QString texts[] = {
        QStringLiteral("<b>&amp;\"'</b>"),
        QStringLiteral("вертикальная\x0Bтабуляция"),
        QString(QChar(0)) + QStringLiteral("нуль и \x01\x1F"),
        QStringLiteral("_x0041_ остаётся _x0041_"),
        QStringLiteral("_x005F_"),
        QStringLiteral("  пробелы по краям  "),
        QStringLiteral("строка 1\nстрока 2"),
        QStringLiteral("возврат\r\nкаретки"),
        QStringLiteral("таб\tуляция"),
        QStringLiteral("😀 вне BMP"),
        QString(QChar(0xD800)) + QStringLiteral(" одинокая половина"),
        QStringLiteral("Щ").repeated(300), // past the 255 characters an .xls cell keeps
        QStringLiteral("Ж").repeated(32767),
    };
    GridSheet g;
    g.columns = {SheetColumn{"", "Текст", 80, false}};
    for (const QString &t : texts)
        g.rows.push_back({t});
    const ReadBack book(gridToXlsx(g));
    // One header row, so text i is on row i + 1, and each must match exactly and be a text cell.
    for (int i = 0; i < int(std::size(texts)); ++i) {
        EXPECT_EQ(book.at(i + 1, 0).shown, texts[i]) << i;
        EXPECT_EQ(book.at(i + 1, 0).kind, SheetCell::Kind::Text) << i;
    }
}

TEST(GridXlsx, RowsPastTheXlsLimitStayOnOneSheet)
{
    GridSheet g;
    g.columns = {SheetColumn{"", "N", 40, true}, SheetColumn{"", "Текст", 40, false}};
    // i % 7 keeps only a few distinct texts while the numbers run to 69999.
    for (int i = 0; i < 70000; ++i)
        g.rows.push_back({qint64(i), QStringLiteral("строка %1").arg(i % 7)});
    const ReadBack book(gridToXlsx(g));
    EXPECT_EQ(book.names.size(), 1);
    // 70000 data rows plus the header row.
    ASSERT_EQ(book.sheet.rowCount(), 70001);
    // Checks rows 65535 and 65536 (i + 1), around where an .xls sheet ends, as well as the first
    // and the last row.
    for (int i : {0, 65534, 65535, 69999}) {
        EXPECT_EQ(book.at(i + 1, 0).number, double(i)) << i;
        EXPECT_EQ(book.at(i + 1, 1).shown, QStringLiteral("строка %1").arg(i % 7)) << i;
    }
}

// The same page as the .xls: landscape, the titles on every page, a wide grid at three quarters.
TEST(GridXlsx, PrintsLikeTheGrid)
{
    GridSheet s = datedSheet();
    // Five columns of width 400 make the grid wide; the test expects landscape at scale 75.
    for (grid::SheetColumn &c : s.columns)
        c.width = 400;
    sheet::ZipReader zip;
    ASSERT_TRUE(zip.open(gridToXlsx(s, QStringLiteral("График"))));
    // value_or gives an empty array for a missing part, so contains fails with the XML printed
    // instead of throwing.
    const QByteArray sheet = zip.read(QStringLiteral("xl/worksheets/sheet1.xml")).value_or(QByteArray());
    const QByteArray workbook = zip.read(QStringLiteral("xl/workbook.xml")).value_or(QByteArray());
    for (const char *part : {"orientation=\"landscape\" scale=\"75\"", "<oddFooter>&amp;CЛист &amp;P из &amp;N</oddFooter>"})
        EXPECT_TRUE(sheet.contains(part)) << part << "\n" << sheet.toStdString();
    EXPECT_TRUE(workbook.contains("_xlnm.Print_Titles")) << workbook.toStdString();
}

TEST(GridXlsx, EmptyGridStillMakesAWorkbook)
{
    // A GridSheet with no columns and no rows must still give one sheet with no cells.
    const ReadBack book(gridToXlsx(GridSheet{}));
    EXPECT_EQ(book.names.size(), 1);
    EXPECT_EQ(book.sheet.cellCount(), 0);
}

// The parts a reader of the format looks for beside the cells: frozen titles, print titles, page
// breaks, sheet names that must differ.
TEST(XlsxWorkbook, SheetSettingsAreWrittenWhereTheFormatKeepsThem)
{
    XlsxWorkbook book;
    book.addSheet(QStringLiteral("Лист"));
    book.setText(0, 0, QStringLiteral("Заголовок"), true);
    // Two frozen rows give ySplit 2, with A3 as the first cell that scrolls.
    book.freezeRows(2);
    book.setPrintTitleRows(0, 1);
    // Break rows pass through unchanged as brk ids 40 and 80.
    book.addPageBreak(40);
    book.addPageBreak(80);
    // Row index 3 is written as r="4", counting from 1; 10 mm is 10 / 25.4 × 72 ≈ 28.35 points.
    book.setRowHeight(3, 10);
    // The "&" and "<>" of the header are escaped for XML only, not doubled. fitToWidth gives
    // fitToWidth 1, fitToHeight 0 and fitToPage.
    book.setPageSetup(XlsPageSetup{.landscape = true, .header = QStringLiteral("&CГрафик & <план>"), .fitToWidth = true});
    book.addSheet(QStringLiteral("лист"));         // the same name but for case
    book.addSheet(QStringLiteral("a/b:c?d*e[f]g")); // characters a sheet name cannot hold
    sheet::ZipReader zip;
    ASSERT_TRUE(zip.open(book.toBytes())) << zip.error().toStdString();
    const QByteArray sheet = zip.read(QStringLiteral("xl/worksheets/sheet1.xml")).value_or(QByteArray());
    const QByteArray workbook = zip.read(QStringLiteral("xl/workbook.xml")).value_or(QByteArray());
    for (const char *part : {"<pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" state=\"frozen\"/>",
                             "<brk id=\"40\" max=\"16383\" man=\"1\"/><brk id=\"80\"",
                             "<row r=\"4\" ht=\"28.35\" customHeight=\"1\"></row>",
                             "orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"",
                             "<oddHeader>&amp;CГрафик &amp; &lt;план&gt;</oddHeader>", "<pageSetUpPr fitToPage=\"1\"/>"})
        EXPECT_TRUE(sheet.contains(part)) << part << "\n" << sheet.toStdString();
    // Print titles 0 to 1 become rows $1:$2 local to sheet 0. The second "лист" becomes "лист
    // (2)", and each forbidden character becomes "_".
    for (const char *part : {"<sheet name=\"Лист\" sheetId=\"1\"", "<sheet name=\"лист (2)\" sheetId=\"2\"",
                             "<sheet name=\"a_b_c_d_e_f_g\"",
                             "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'Лист'!$1:$2</definedName>"})
        EXPECT_TRUE(workbook.contains(part)) << part << "\n" << workbook.toStdString();
}

// The report's cells land in an .xlsx as they land in an .xls: one layout for both formats.
TEST(ReportXlsx, HoldsTheCellsTheXlsHolds)
{
    using report::ObjectKind;
    using report::PreparedItem;
    report::PreparedReport r;
    r.title = QStringLiteral("График");
    r.styles = {report::PreparedStyle{}};
    // The last text, 300 characters long, is past what an .xls cell keeps.
    const QString printed[] = {"12", "-1,5", "08.01.2026", "0245154", "Манометр", QStringLiteral("Д").repeated(300)};
    const int n = int(std::size(printed));
    report::PreparedPage page{QSizeF(297, 210), {}};
    page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10, 10, 20.0 * n, 6), 0, QStringLiteral("ГРАФИК поверки")});
    for (int i = 0; i < n; ++i)
        page.items.push_back(PreparedItem{ObjectKind::Text, QRectF(10 + 20.0 * i, 20, 20, 6), 0, printed[i]});
    r.pages = {page};
    // Writes the same report through either filter into memory.
    auto written = [&](const report::ExportFilter &filter) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        filter.write(r, out);
        return out.data();
    };
    const XlsContent xls = readXls(written(ReportWorkbookFilter()));
    ASSERT_TRUE(xls.error.isEmpty()) << xls.error.toStdString();
    const ReadBack xlsx(written(ReportXlsxFilter()));
    ASSERT_EQ(xlsx.sheet.merges.size(), 1u);
    EXPECT_EQ(xlsx.sheet.merges[0], (sheet::CellRange{0, 0, 0, n - 1}));
    // Every cell the .xls holds must sit at the same place in the .xlsx with the same kind. Text
    // is compared up to the .xls cut and numbers exactly, and the .xlsx may call a cell a date
    // only where the .xls gives it the date format.
    for (const auto &[at, value] : xls.sheets[0].cells) {
        const SheetCell &cell = xlsx.at(at.first, at.second);
        if (const QString *text = std::get_if<QString>(&value)) {
            EXPECT_EQ(cell.kind, SheetCell::Kind::Text) << text->toStdString();
            EXPECT_EQ(cell.shown.left(XlsWorkbook::kMaxText), *text); // the .xls cuts what the .xlsx keeps
        } else {
            EXPECT_EQ(cell.number, std::get<double>(value)) << at.first << "," << at.second;
            EXPECT_EQ(cell.kind == SheetCell::Kind::Date, xls.formatOf(xls.sheets[0], at) == "dd.mm.yyyy");
        }
    }
    // Row 1, column n − 1 holds the 300-character text.
    EXPECT_EQ(xlsx.at(1, n - 1).shown.size(), 300) << "no 255-character limit";
}

// LibreOffice reads the .xlsx as the same table as the .xls of the same grid.
TEST(GridXlsxLibreOffice, ConvertsToTheSameTableAsTheXls)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TestFolder folder;
    QString error;
    ASSERT_TRUE(exportGridSheet(datedSheet(), GridExportFormat::Xls, folder.filePath("g.xls"), &error));
    ASSERT_TRUE(exportGridSheet(datedSheet(), GridExportFormat::Xlsx, folder.filePath("g.xlsx"), &error));
    auto toCsv = [&](const QString &file, const QString &into) {
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // The UserInstallation under the test folder gives soffice a profile of its own for this
        // run.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.filePath("profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                          folder.filePath(into), file});
        EXPECT_TRUE(p.waitForFinished(120000));
    };
    // The two conversions go to separate folders because each would write a file named g.csv.
    toCsv(QStringLiteral("g.xlsx"), QStringLiteral("xlsx"));
    toCsv(QStringLiteral("g.xls"), QStringLiteral("xls"));
    const QByteArray fromXlsx = folder.readBytes("xlsx/g.csv"), fromXls = folder.readBytes("xls/g.csv");
    // An empty result from the .xls means nothing was converted, and the comparison would prove
    // nothing.
    ASSERT_FALSE(fromXls.isEmpty());
    EXPECT_EQ(fromXlsx, fromXls);
    // The date must come out as 08.01.2026, with the two csv files equal byte for byte.
    EXPECT_TRUE(fromXlsx.contains("08.01.2026")) << fromXlsx.toStdString();
}

} // namespace
} // namespace tabulon::test
