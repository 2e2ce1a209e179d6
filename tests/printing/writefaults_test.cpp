// The grid exports, the xls workbook and the report's xls export over a disk that fails at each
// step: the failure says so with the system's text, and the old file stays byte for byte with no
// temporary file beside it.
#include "grid/gridsheet.h"
#include "export/gridexport.h"
#include "export/reportworkbook.h"
#include "export/xlsworkbook.h"
#include "report/preparedfile.h"
#include "report/report.h"
#include "report/reporterror.h"
#include "support/testfolder.h"
#include "support/writefaults.h"

#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

grid::GridSheet sheet(int rows)
{
    grid::GridSheet s;
    s.columns = {grid::SheetColumn{"", "Вид", 80, false}, grid::SheetColumn{"Прибор", "Наименование", 160, false},
                 grid::SheetColumn{"", "К-во", 40, true}};
    for (int i = 0; i < rows; ++i)
        s.rows.push_back({QStringLiteral("Давление"), QStringLiteral("Манометр МП-100 № %1").arg(i), qint64(i)});
    return s;
}

FileWriter gridExport(GridExportFormat format, int rows)
{
    return [format, rows](FileSystem &fs, const QString &path, QString *message) {
        return exportGridSheet(sheet(rows), format, path, message, QStringLiteral("График"), fs);
    };
}

struct Writer
{
    const char *name;
    QString fileName;
    FileWriter write;
    bool messageNamesFile = true;
};

std::vector<Writer> writers()
{
    return {
        {"grid_rtf", QStringLiteral("график.rtf"), gridExport(GridExportFormat::Rtf, 3)},
        // Past the writer's buffer: the file goes out in several writes, each of which can fail.
        {"grid_txt_large", QStringLiteral("график.txt"), gridExport(GridExportFormat::Text, 6000)},
        {"grid_xls", QStringLiteral("график.xls"), gridExport(GridExportFormat::Xls, 3)},
        {"grid_xlsx", QStringLiteral("график.xlsx"), gridExport(GridExportFormat::Xlsx, 3)},
        {"grid_html", QStringLiteral("график.htm"), gridExport(GridExportFormat::Html, 3)},
        {"grid_txt", QStringLiteral("график.txt"), gridExport(GridExportFormat::Text, 3)},
        // The workbook gives the system's text alone; its callers name the file.
        {"workbook", QStringLiteral("книга.xls"),
         [](FileSystem &fs, const QString &path, QString *message) {
             XlsWorkbook book;
             book.addSheet(QStringLiteral("Лист1"));
             book.setText(0, 0, QStringLiteral("Манометр"));
             return book.save(path, message, fs);
         },
         false},
        {"report_xls", QStringLiteral("отчёт.xls"),
         throwingWriter<report::ReportError>([](FileSystem &fs, const QString &path) {
             report::PreparedReport pages;
             pages.styles = {report::PreparedStyle()};
             pages.pages = {report::PreparedPage{
                 QSizeF(210, 297), {report::PreparedItem{report::ObjectKind::Text, QRectF(20, 10, 80, 6), 0, QStringLiteral("Манометр")}}}};
             TestFolder folder;
             report::writePreparedFile(pages, folder.filePath("pages.frp"));
             report::Report engine;
             engine.LoadPreparedReport(folder.filePath("pages.frp"));
             engine.setFileSystem(&fs);
             engine.ExportTo(ReportWorkbookFilter(), path);
         })},
    };
}

struct PrintingWriteFaults : ::testing::TestWithParam<Writer>
{};

TEST_P(PrintingWriteFaults, AFailingDiskKeepsTheOldFileAndSaysWhy)
{
    expectEveryWriteFaultKeepsTheOldFile(GetParam().write, GetParam().fileName, GetParam().messageNamesFile);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, PrintingWriteFaults, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tabulon::test
