// tabulon-cli export: the schedule grid's columns and every row of the demo folder, in each
// format, and its usage errors.
#include "clirun.h"
#include "support/testfolder.h"
#include "printing/xlsreader.h"
#include "sheet/sheetfile.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

TEST(CliExport, EachFormatHoldsTheScheduleColumnsAndEveryRow)
{
    TestFolder out;
    const struct
    {
        const char *format, *file;
        // Leading bytes each format's file must begin with.
        QByteArray starts;
    } cases[] = {{"rtf", "s.rtf", "{\\rtf1\\ansi\\ansicpg1251"},
                 {"xls", "s.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
                 {"xlsx", "s.xlsx", "PK\x03\x04"},
                 {"html", "s.htm", "<!DOCTYPE html>"},
                 {"txt", "s.txt", "\xEF\xBB\xBF"}};
    for (const auto &c : cases) {
        const CliRun r = cli({"export", demoFolder(), "--format", c.format, "-o", out.filePath(c.file)});
        ASSERT_EQ(r.code, 0) << c.format << r.err.toStdString();
        // Each export prints the same summary of 420 rows and 18 columns.
        EXPECT_TRUE(r.out.contains(u"Строк: 420, столбцов: 18")) << r.out.toStdString();
        EXPECT_TRUE(out.readBytes(c.file).startsWith(c.starts)) << c.format;
    }
    // The txt file without its three-byte prefix, split on CRLF: two header rows then 420 data
    // rows.
    const QStringList lines = QString::fromUtf8(out.readBytes("s.txt").mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 420);
    // The upper header row holds group titles such as the instrument's at column 2, the lower one
    // each column's title.
    const QStringList upper = lines[0].split(u'\t'), lower = lines[1].split(u'\t');
    ASSERT_EQ(lower.size(), 18);
    EXPECT_EQ(lower[0], "Вид измерений");
    EXPECT_EQ(upper[2], "Прибор");
    EXPECT_EQ(lower[2], "Наименование");
    EXPECT_EQ(lower[16], "Заводские номера");
    EXPECT_EQ(lower[17], "Примечание");
    // Each row's serial numbers, which the grid keeps in a window of their own.
    EXPECT_EQ(lines[2].split(u'\t').value(16), "2020041925; 2020041927; 2020041929");

    const XlsContent x = readXls(out.readBytes("s.xls"));
    ASSERT_TRUE(x.error.isEmpty()) << x.error.toStdString();
    // 422 rows: the two header rows plus 420 data rows.
    EXPECT_EQ(x.sheets[0].dimensionRows, 422);
    EXPECT_EQ(x.sheets[0].dimensionColumns, 18);
    // The .xlsx holds the cells the .xls holds, typed alike.
    sheet::SheetFile book = sheet::readWorkbook(out.filePath("s.xlsx"));
    ASSERT_TRUE(book.ok()) << book.error().toStdString();
    const std::optional<sheet::Sheet> s = book.readSheet(0);
    ASSERT_TRUE(s) << book.error().toStdString();
    EXPECT_EQ(s->rowCount(), 422);
    EXPECT_EQ(s->columnCount(), 18);
    // Each .xls cell is checked against the .xlsx cell at the same row and column: text against
    // shown text, numbers against number; cells only the .xlsx holds are not checked.
    for (const auto &[at, value] : x.sheets[0].cells) {
        const sheet::SheetCell &cell = s->cell(at.first, at.second);
        if (const QString *text = std::get_if<QString>(&value))
            EXPECT_EQ(cell.shown, *text) << at.first << "," << at.second;
        else
            EXPECT_EQ(cell.number, std::get<double>(value)) << at.first << "," << at.second;
    }
    const QString html = QString::fromUtf8(out.readBytes("s.htm"));
    // One <tr> per row, the two header rows included.
    EXPECT_EQ(html.count(u"<tr>"), 2 + 420);
    EXPECT_TRUE(html.contains(u"<th colspan=\"5\">Прибор</th>")) << "the instrument's five columns";
}

TEST(CliExport, UsageErrors)
{
    TestFolder out;
    // No folder, no format or output, an unknown format, and a stray argument: each is a usage
    // error.
    for (const QStringList &args : {QStringList{"export"}, QStringList{"export", demoFolder()},
                                    QStringList{"export", demoFolder(), "--format", "pdf", "-o", out.filePath("x")},
                                    QStringList{"export", demoFolder(), "extra", "--format", "rtf", "-o", out.filePath("x")}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u"export FOLDER --format rtf|xls|xlsx|html|txt -o FILE"));
    }
    // A folder that is not there is a failure of the run, code 1, not a usage error.
    const CliRun missing = cli({"export", "/nonexistent/folder", "--format", "rtf", "-o", out.filePath("x.rtf")});
    EXPECT_EQ(missing.code, 1);
    // Output into a subfolder that does not exist fails with 1 and the message names the file.
    const CliRun unwritable = cli({"export", demoFolder(), "--format", "txt", "-o", out.filePath("no/such/x.txt")});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_TRUE(unwritable.err.contains(u"x.txt")) << unwritable.err.toStdString();
}

} // namespace
} // namespace tabulon::test
