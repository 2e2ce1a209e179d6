// Every file the report engine writes for a user (a template, each export format, a prepared
// report) over a disk that fails at each step: the failure says so with the system's text and the
// file's name, and the old file stays byte for byte with no temporary file beside it.
#include "reportfixture.h"
#include "report/exportfilters.h"
#include "report/preparedfile.h"
#include "report/report.h"
#include "report/reporterror.h"
#include "report/templatefile.h"
#include "support/writefaults.h"

using namespace tabulon;
using namespace tabulon::report;

namespace {

PreparedReport twoPages()
{
    PreparedReport r;
    r.title = QStringLiteral("Проба");
    PreparedStyle plain;
    r.styles = {plain};
    auto text = [](double y, const QString &t) { return PreparedItem{ObjectKind::Text, QRectF(20, y, 100, 6), 0, t}; };
    r.pages = {PreparedPage{QSizeF(210, 297), {text(10, QStringLiteral("Манометр МП-100")), text(16, QStringLiteral("3"))}},
               PreparedPage{QSizeF(210, 297), {text(10, QStringLiteral("Термометр"))}}};
    return r;
}

struct Writer
{
    const char *name;
    QString fileName;
    std::function<void(FileSystem &, const QString &)> write; // throws ReportError
};

// The pages an engine exports are those of a prepared-report file it loaded.
void exportThrough(const QString &key, FileSystem &fs, const QString &path)
{
    test::TestFolder pages;
    writePreparedFile(twoPages(), pages.filePath("pages.frp"));
    Report report;
    report.LoadPreparedReport(pages.filePath("pages.frp"));
    report.setFileSystem(&fs);
    report.ExportTo(*ExportFilters::create(key), path);
}

std::vector<Writer> writers()
{
    std::vector<Writer> out{
        {"template",
         QStringLiteral("шаблон.frf"),
         [](FileSystem &fs, const QString &path) {
             Report report;
             report.setReportTemplate(ReportTemplate::scheduleList());
             report.setFileSystem(&fs);
             report.SaveToFile(path);
         }},
        {"prepared_file", QStringLiteral("отчёт.frp"),
         [](FileSystem &fs, const QString &path) { writePreparedFile(twoPages(), path, fs); }},
    };
    for (const char *key : {"pdf", "rtf", "csv", "html", "txt", "frp"})
        out.push_back({key, QStringLiteral("отчёт.") + QLatin1String(key),
                       [key](FileSystem &fs, const QString &path) { exportThrough(QLatin1String(key), fs, path); }});
    return out;
}

struct ReportWriteFaults : ::testing::TestWithParam<Writer>
{
    void SetUp() override { test::ensureGuiApp(); }
};

} // namespace

TEST_P(ReportWriteFaults, AFailingDiskKeepsTheOldFileAndSaysWhy)
{
    test::expectEveryWriteFaultKeepsTheOldFile(test::throwingWriter<ReportError>(GetParam().write), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, ReportWriteFaults, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });
