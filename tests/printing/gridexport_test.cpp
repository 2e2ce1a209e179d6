// The grid exports: a small two-level sheet written as RTF, Excel 97-2003, HTML and text, each
// checked against what that format must hold; the .xls file read back record by record and,
// where LibreOffice is installed, converted by it.
#include "data/systemerror.h"
#include "grid/gridsheet.h"
#include "export/gridexport.h"
#include "report/preparedfile.h"
#include "report/reporterror.h"
#include "report/templatefile.h"
#include "support/testfolder.h"
#include "xlsreader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <csignal>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tabulon::test {
namespace {

using grid::GridSheet;
using grid::SheetColumn;

// "Вид" (one level), "Прибор|Наименование", "Прибор|Модель", "К-во" (one level, numbers),
// then "Прибор|Класс" again after a gap: a band is a run of adjacent columns.
GridSheet smallSheet()
{
    // The two empty upper titles make Вид and К-во one-level columns; the last field marks К-во as
    // numeric. Row one packs the characters each format must escape (< > & { } and a backslash),
    // and row two holds empty QVariants.
    GridSheet s;
    s.columns = {SheetColumn{"", "Вид", 80, false}, SheetColumn{"Прибор", "Наименование", 160, false},
                 SheetColumn{"Прибор", "Модель", 60, false}, SheetColumn{"", "К-во", 40, true},
                 SheetColumn{"Прибор", "Класс", 40, false}};
    s.rows = {{QString("Давление"), QString("Манометр «МП» <1> & {2}\\"), QString("МП-100"), qint64(3), QString("1,5")},
              {QString("Температура"), QString("Термометр ТСП"), QVariant(), qint64(-12), QVariant()}};
    return s;
}

// Columns 1 and 2 share Прибор and touch, giving band [1,2]; column 3 is one-level, so Прибор at
// column 4 starts a separate band [4,4].
TEST(GridSheet, BandsAreRunsOfAdjacentColumnsSharingTheUpperTitle)
{
    const GridSheet s = smallSheet();
    EXPECT_TRUE(s.twoLevel());
    const auto bands = s.bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].title, "Прибор");
    EXPECT_EQ(bands[0].first, 1);
    EXPECT_EQ(bands[0].last, 2);
    EXPECT_EQ(bands[1].first, 4);
    EXPECT_EQ(bands[1].last, 4);
    // A sheet of one-level columns only is not two-level and has no bands.
    GridSheet one;
    one.columns = {SheetColumn{"", "A", 10, false}};
    EXPECT_FALSE(one.twoLevel());
    EXPECT_TRUE(one.bands().empty());
}

// Filter indexes follow the save dialog's order, and -1 falls back to RTF. Keys ignore case
// ("XLS"), "htm" is an alias for HTML, and an unknown or empty key returns false.
TEST(GridExport, FilterIndexAndKeyPickTheFormat)
{
    const struct
    {
        int filter;
        GridExportFormat format;
    } filters[] = {{0, GridExportFormat::Rtf},  {1, GridExportFormat::Xls},  {2, GridExportFormat::Xlsx},
                   {3, GridExportFormat::Html}, {4, GridExportFormat::Text}, {-1, GridExportFormat::Rtf}};
    for (const auto &f : filters)
        EXPECT_EQ(gridExportFormatForFilter(f.filter), f.format) << f.filter;
    GridExportFormat k;
    const struct
    {
        const char *key;
        GridExportFormat format;
    } keys[] = {{"rtf", GridExportFormat::Rtf},   {"XLS", GridExportFormat::Xls},   {"xlsx", GridExportFormat::Xlsx},
                {"html", GridExportFormat::Html}, {"htm", GridExportFormat::Html}, {"txt", GridExportFormat::Text}};
    for (const auto &key : keys) {
        EXPECT_TRUE(gridExportFormatFromKey(QString::fromLatin1(key.key), &k)) << key.key;
        EXPECT_EQ(k, key.format) << key.key;
    }
    EXPECT_FALSE(gridExportFormatFromKey(u"pdf", &k));
    EXPECT_FALSE(gridExportFormatFromKey(u"", &k));
}

TEST(GridExport, TextIsTabSeparatedUtf8WithBothTitleLines)
{
    const QByteArray bytes = gridToText(smallSheet());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The first line holds upper titles only above banded columns; the second holds every lower
    // title. Numbers are written plainly, empty values as nothing, and each line ends in CRLF.
    const QString expected = QStringLiteral(
        "\tПрибор\t\t\tПрибор\r\n"
        "Вид\tНаименование\tМодель\tК-во\tКласс\r\n"
        "Давление\tМанометр «МП» <1> & {2}\\\tМП-100\t3\t1,5\r\n"
        "Температура\tТермометр ТСП\t\t-12\t\r\n");
    // mid(3) skips the three-byte prefix checked above.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected);
}

TEST(GridExport, HtmlSpansTitlesAndEscapesText)
{
    const QString html = QString::fromUtf8(gridToHtml(smallSheet(), QStringLiteral("График")));
    EXPECT_TRUE(html.contains(u"charset=utf-8"));
    EXPECT_TRUE(html.contains(u"<title>График</title>"));
    // One-level titles span both header rows (rowspan 2), and each band spans its width: Прибор
    // covers 2 columns, then 1.
    EXPECT_TRUE(html.contains(u"<tr><th rowspan=\"2\">Вид</th><th colspan=\"2\">Прибор</th><th rowspan=\"2\">К-во</th>"
                              u"<th colspan=\"1\">Прибор</th></tr>"))
        << html.toStdString();
    // The second header row holds only the lower titles of banded columns.
    EXPECT_TRUE(html.contains(u"<tr><th>Наименование</th><th>Модель</th><th>Класс</th></tr>"));
    EXPECT_TRUE(html.contains(u"<td>Манометр «МП» &lt;1&gt; &amp; {2}\\</td>"));
    EXPECT_TRUE(html.contains(u"<td class=\"n\">-12</td>"));
    // Two header rows plus two data rows.
    EXPECT_EQ(html.count(u"<tr>"), 4);
}

TEST(GridExport, RtfEscapesCyrillicAndMergesTitles)
{
    const QByteArray rtf = gridToRtf(smallSheet());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // Rearranged, this says open braces minus escaped ones equal close braces minus escaped ones,
    // so the RTF groups balance.
    EXPECT_EQ(rtf.count('{'), rtf.count('}') - rtf.count("\\}") + rtf.count("\\{")) << "groups balance";
    // "Вид" in Windows-1251: C2 E8 E4.
    EXPECT_TRUE(rtf.contains("\\'c2\\'e8\\'e4"));
    EXPECT_TRUE(rtf.contains("\\{2\\}\\\\")) << "braces and backslashes escaped";
    // Вид and К-во each open a vertical merge in the first title row and continue it in the
    // second, which gives 2 of each.
    EXPECT_EQ(rtf.count("\\clvmgf"), 2) << "one-level titles span both title rows";
    EXPECT_EQ(rtf.count("\\clvmrg"), 2);
    // Two title rows marked as header rows, and 4 rows in all with the two data rows.
    EXPECT_EQ(rtf.count("\\trhdr"), 2) << "the title rows repeat on every page";
    EXPECT_EQ(rtf.count("\\row"), 4);
    EXPECT_TRUE(rtf.contains("\\qr\\plain\\f0\\fs16 -12\\cell")) << "numbers aligned right";
    // A character without a Windows-1251 byte keeps its Unicode value.
    GridSheet s;
    s.columns = {SheetColumn{"", "x", 10, false}};
    s.rows = {{QStringLiteral("Ω≈")}};
    EXPECT_TRUE(gridToRtf(s).contains("\\u937?\\u8776?"));
}

TEST(GridExport, XlsReadsBackWithMergedTitlesAndNumbersAsNumbers)
{
    const XlsContent c = readXls(gridToXls(smallSheet(), QStringLiteral("График")));
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 1u);
    const XlsSheet &s = c.sheets[0];
    EXPECT_EQ(s.name, "График");
    // Two title rows and two data rows across five columns.
    EXPECT_EQ(s.dimensionRows, 4);
    EXPECT_EQ(s.dimensionColumns, 5);
    const struct
    {
        int row, col;
        QString text;
    } texts[] = {{0, 0, "Вид"}, {0, 1, "Прибор"}, {1, 1, "Наименование"}, {1, 2, "Модель"}, {0, 3, "К-во"},
                 {0, 4, "Прибор"}, {1, 4, "Класс"}, {2, 1, "Манометр «МП» <1> & {2}\\"}, {3, 0, "Температура"}};
    for (const auto &t : texts)
        EXPECT_EQ(std::get<QString>(s.cells.at({t.row, t.col})), t.text) << t.row << "," << t.col;
    // Numeric cells come back as doubles; the empty QVariant in row 3, column 2 produces no record
    // at all.
    EXPECT_EQ(std::get<double>(s.cells.at({2, 3})), 3.0);
    EXPECT_EQ(std::get<double>(s.cells.at({3, 3})), -12.0);
    EXPECT_FALSE(s.cells.count({3, 2})) << "an empty value writes no cell";
    std::vector<std::array<int, 4>> merges = s.merges;
    std::sort(merges.begin(), merges.end());
    // Each merge is {first row, last row, first column, last column}: the Прибор band over columns
    // 1–2 of row 0, then Вид and К-во each over rows 0–1. The single-column band at column 4 gets
    // no merge.
    const std::vector<std::array<int, 4>> expected{{0, 0, 1, 2}, {0, 1, 0, 0}, {0, 1, 3, 3}};
    EXPECT_EQ(merges, expected);
}

// The workbook prints as the grid does: landscape, titles on every page, «Лист N из M» below, and
// a grid wider than the page shrunk to it, but never below three quarters (then more pages across).
TEST(GridExport, XlsPrintsLikeTheGrid)
{
    // Widths ×3 must land strictly between 75 and 100; widths ×4 would need less than that and so
    // stop at the 75 floor.
    GridSheet wide = smallSheet();
    for (SheetColumn &c : wide.columns)
        c.width *= 4;
    const struct
    {
        const char *label;
        GridSheet sheet;
        int scale;
        std::pair<int, int> titleRows;
    } cases[] = {
        {"fits across", smallSheet(), 100, {0, 1}},
        {"shrunk to the page", [] {
             GridSheet s = smallSheet();
             for (SheetColumn &c : s.columns)
                 c.width *= 3;
             return s;
         }(), 0, {0, 1}},
        {"too wide: three quarters", wide, 75, {0, 1}},
        {"one title row", [] {
             GridSheet s;
             s.columns = {SheetColumn{"", "N", 40, true}};
             s.rows = {{qint64(1)}};
             return s;
         }(), 100, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const XlsContent x = readXls(gridToXls(c.sheet, QStringLiteral("График")));
        ASSERT_TRUE(x.error.isEmpty()) << x.error.toStdString();
        const XlsSheet &s = x.sheets[0];
        EXPECT_TRUE(s.landscape);
        EXPECT_EQ(s.paper, 9) << "A4";
        // A scale of 0 in the table means any value strictly between 75 and 100.
        if (c.scale)
            EXPECT_EQ(s.scale, c.scale);
        else
            EXPECT_TRUE(s.scale > 75 && s.scale < 100) << s.scale;
        // With one-level titles only, a single title row repeats, giving {0,0}.
        EXPECT_EQ(s.titleRows, c.titleRows);
        EXPECT_EQ(s.footer, QStringLiteral("&CЛист &P из &N"));
    }
}

// 65536 values plus a title row need 65537 rows. The first sheet holds the title and values
// 0…65534 (rows 0–65535); value 65535 moves to sheet 2 under a repeated title, so that sheet has 2
// rows.
TEST(GridExport, XlsGoesOnToFurtherSheetsPastTheRowLimit)
{
    GridSheet s;
    s.columns = {SheetColumn{"", "N", 40, true}};
    for (int i = 0; i < 65536; ++i)
        s.rows.push_back({qint64(i)});
    const XlsContent c = readXls(gridToXls(s, QStringLiteral("Лист")));
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 2u);
    EXPECT_EQ(c.sheets[0].dimensionRows, 65536);
    EXPECT_EQ(std::get<double>(c.sheets[0].cells.at({65535, 0})), 65534.0);
    EXPECT_EQ(std::get<QString>(c.sheets[1].cells.at({0, 0})), "N") << "titles repeat on the next sheet";
    EXPECT_EQ(std::get<double>(c.sheets[1].cells.at({1, 0})), 65535.0);
    EXPECT_EQ(c.sheets[1].dimensionRows, 2);
}

TEST(GridExport, EmptySheetsStillMakeFilesOfTheirFormat)
{
    // No columns and no rows at all.
    GridSheet empty;
    EXPECT_TRUE(gridToRtf(empty).startsWith("{\\rtf1"));
    EXPECT_TRUE(readXls(gridToXls(empty)).error.isEmpty());
    EXPECT_TRUE(gridToHtml(empty).contains("<table>"));
}

TEST(GridExport, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    TestFolder folder;
    QString error;
    // The folder "missing" does not exist, so the write fails and the message names the file.
    EXPECT_FALSE(exportGridSheet(smallSheet(), GridExportFormat::Rtf, folder.filePath("missing/x.rtf"), &error));
    EXPECT_TRUE(error.contains(u"x.rtf")) << error.toStdString();
    folder.writeBytes("old.txt", "old");
    // An existing file is replaced by a successful export.
    EXPECT_TRUE(exportGridSheet(smallSheet(), GridExportFormat::Text, folder.filePath("old.txt"), &error));
    EXPECT_TRUE(folder.readBytes("old.txt").startsWith("\xEF\xBB\xBF"));
}

// Files of this process are cut at a few bytes for a scope: writes then stop part way and fail
// with the system's error, as on a disk that fills up while an export is written.
struct FilesCutShort
{
    // Lowers only the soft file-size limit. With SIGXFSZ ignored, a write past the limit fails
    // with EFBIG instead of killing the test process.
    explicit FilesCutShort(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = saved;
        cut.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    // Restores the saved limit and the previous handler, so later writes in the test are not cut.
    ~FilesCutShort()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

TEST(GridExport, AnExportCutShortSaysWhatTheSystemSaidAndLeavesTheOldFile)
{
    TestFolder folder;
    GridSheet big = smallSheet();
    // rows[i % 2] always picks one of the two original rows, since appended rows sit after them;
    // 2000 of them push every export well past 64 bytes.
    for (int i = 0; i < 2000; ++i)
        big.rows.push_back(big.rows[i % 2]);
    // Each message must include the system's own text for EFBIG.
    const QString systemText = systemErrorText(EFBIG);
    // Each export returns its message, empty on success.
    const std::vector<std::pair<std::string, std::function<QString(const QString &)>>> exports{
        {"rtf", [&](const QString &p) { QString e; exportGridSheet(big, GridExportFormat::Rtf, p, &e); return e; }},
        {"xls", [&](const QString &p) { QString e; exportGridSheet(big, GridExportFormat::Xls, p, &e); return e; }},
        {"txt", [&](const QString &p) { QString e; exportGridSheet(big, GridExportFormat::Text, p, &e); return e; }},
        {"template",
         [&](const QString &p) {
             try {
                 writeTemplateFile(report::ReportTemplate(), p);
             } catch (const report::ReportError &e) {
                 return e.text();
             }
             return QString();
         }},
        {"prepared", [&](const QString &p) {
             try {
                 writePreparedFile(report::PreparedReport(), p);
             } catch (const report::ReportError &e) {
                 return e.text();
             }
             return QString();
         }}};
    // For each writer: seed "old", write under the 64-byte cap, then require the system text, no
    // "Unknown", and the old bytes still in place.
    for (const auto &[name, write] : exports) {
        const QString path = folder.filePath(QString::fromStdString(name) + ".out");
        folder.writeBytes(QString::fromStdString(name) + ".out", "old");
        QString error;
        {
            // The inner scope lifts the limit before the next case writes its own "old" file.
            FilesCutShort cut(64);
            error = write(path);
        }
        EXPECT_TRUE(error.contains(systemText)) << name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(u"Unknown")) << name;
        EXPECT_EQ(folder.readBytes(QString::fromStdString(name) + ".out"), "old") << name;
    }
}

// LibreOffice reads every export as we mean it: the workbook's cells, the RTF table's text.
TEST(GridExportLibreOffice, ExportsOpenInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TestFolder folder;
    QString error;
    ASSERT_TRUE(exportGridSheet(smallSheet(), GridExportFormat::Xls, folder.filePath("g.xls"), &error));
    ASSERT_TRUE(exportGridSheet(smallSheet(), GridExportFormat::Rtf, folder.filePath("g.rtf"), &error));
    auto convert = [&](const QString &file, const QString &to) {
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // A profile folder inside the test folder keeps the conversion off the user's LibreOffice
        // profile; output lands in the working directory under the same base name.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.filePath("profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), to, file});
        EXPECT_TRUE(p.waitForFinished(120000));
    };
    convert(QStringLiteral("g.xls"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"));
    const QString csv = QString::fromUtf8(folder.readBytes("g.csv"));
    EXPECT_TRUE(csv.contains(u"Вид,Прибор,,К-во,Прибор")) << csv.toStdString();
    // "1,5" is a text cell holding a comma, so the CSV quotes it.
    EXPECT_TRUE(csv.contains(u"Давление,Манометр «МП» <1> & {2}\\,МП-100,3,\"1,5\"")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(u"Температура,Термометр ТСП,,-12,")) << csv.toStdString();
    convert(QStringLiteral("g.rtf"), QStringLiteral("txt:Text (encoded):UTF8"));
    const QString txt = QString::fromUtf8(folder.readBytes("g.txt"));
    EXPECT_TRUE(txt.contains(u"Манометр «МП» <1> & {2}\\")) << txt.toStdString();
    EXPECT_TRUE(txt.contains(u"Наименование")) << txt.toStdString();
}

} // namespace
} // namespace tabulon::test

namespace tabulon::test {
namespace {

// The right edges of the body rows' cells (the last \trowd of the file).
std::vector<int> lastRowEdges(const QByteArray &rtf)
{
    // Every \cellx value after the last \trowd is a right edge measured from the left, so column
    // widths are the differences between neighbours.
    const QByteArray row = rtf.mid(rtf.lastIndexOf("\\trowd"));
    std::vector<int> out;
    static const QRegularExpression cellx(QStringLiteral("\\\\cellx(\\d+)"));
    for (auto it = cellx.globalMatch(QString::fromLatin1(row)); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    return out;
}

TEST(GridExport, RtfColumnsAreWideEnoughForTheirWordsAndFillThePage)
{
    const struct
    {
        // Every cell of the single row holds the same text, whose first word is 20 letters long.
        int columns;      // copies of a column holding a 20-letter word
        bool fillsPage;   // the words leave room: the table spans the page
    } cases[] = {{1, true}, {4, true}, {30, false}};
    for (const auto &c : cases) {
        GridSheet s;
        for (int i = 0; i < c.columns; ++i)
            s.columns.push_back(SheetColumn{"", "Тип", 40, false});
        s.rows = {std::vector<QVariant>(size_t(c.columns), QString("Штангенциркульщикина а"))};
        const std::vector<int> edges = lastRowEdges(gridToRtf(s));
        ASSERT_EQ(int(edges.size()), c.columns);
        // 1 << 30 starts above any width, so the first difference always replaces it.
        int left = 0, narrowest = 1 << 30;
        for (int e : edges) {
            narrowest = std::min(narrowest, e - left);
            left = e;
        }
        if (c.fillsPage) {
            // At least 100 units per letter, so the 20-letter word is never split across lines.
            EXPECT_GE(narrowest, 20 * 100) << c.columns << " columns: a word of 20 letters is not broken";
            EXPECT_NEAR(edges.back(), 16838 - 2 * 567, 5) << c.columns;
        } else {
            // Thirty columns cannot each fit the word, so only the total width is checked: the
            // table is narrowed to the page.
            EXPECT_LE(edges.back(), 16838 - 2 * 567 + 5) << "too many columns: narrowed to the page";
        }
    }
}

} // namespace
} // namespace tabulon::test
