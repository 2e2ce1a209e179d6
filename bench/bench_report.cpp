// The report engine on a 10,000-row schedule (50,000 serial numbers) grouped by kind of
// measurement with the sample template "График поверки СИ": preparing, writing the PDF, and
// the time until the preview shows its first page (prepare, open the window, paint page 1).
// The in-process cases need a GUI application object for fonts (QApplication on the offscreen
// platform); under a plain QCoreApplication they are skipped and only the whole-process run of
// `tabulon-cli report ... --format pdf` (load + prepare + PDF) is measured.
#include "benchfolders.h"
#include "report/exportfilters.h"
#include "reportui/previewwindow.h"
#include "report/report.h"
#include "schedule/schedulereportsource.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <benchmark/benchmark.h>

using namespace bench;
using namespace tabulon;

namespace {

constexpr int kRows = 10000;

// The build puts the templates next to the program and the command-line tool beside the generator.
QString buildPath(const QString &relative)
{
    return QDir(QFileInfo(QStringLiteral(TABULON_GEN_PATH)).absolutePath() + QStringLiteral("/../..")).absoluteFilePath(relative);
}

// 0: the sample grouped by kind with serial numbers as a list; 1: the month form (groups, totals
// by month, serial numbers joined into each row).
QString templatePath(int which = 0)
{
    return buildPath(which == 0 ? QStringLiteral("src/app/График поверки СИ.frf")
                                : QStringLiteral("src/app/График поверки СИ (по месяцам).frf"));
}

bool haveFonts() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

// The shared document's tables as the main window's templates read them.
struct Linked
{
    ScheduleReportSource source;
    explicit Linked(TableSet &t) : source(t) {}
};

bool loadTemplate(report::Report &r, benchmark::State &state, int which = 0)
{
    if (!haveFonts()) {
        state.SkipWithError("needs a QApplication (fonts); run the tabulon-cli case instead");
        return false;
    }
    if (!r.LoadFromFile(templatePath(which))) {
        state.SkipWithError("sample template not found next to the program");
        return false;
    }
    return true;
}

void BM_ReportPrepare(benchmark::State &state)
{
    const int rows = state.range(1) ? int(state.range(1)) : kRows; // growth: 10k and 100k
    Linked linked(sharedDocument(rows).doc->tables());
    report::Report r;
    r.setDataSource(&linked.source);
    if (!loadTemplate(r, state, int(state.range(0))))
        return;
    for (auto _ : state)
        r.PrepareReport();
    state.counters["pages"] = double(r.prepared().pages.size());
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ReportPrepareAndPdf(benchmark::State &state)
{
    Linked linked(sharedDocument(kRows).doc->tables());
    report::Report r;
    r.setDataSource(&linked.source);
    if (!loadTemplate(r, state, int(state.range(0))))
        return;
    const auto pdf = report::ExportFilters::create(u"pdf");
    const QString out = scratchFolder(QStringLiteral("report")) + QStringLiteral("/schedule.pdf");
    for (auto _ : state) {
        r.PrepareReport();
        r.ExportTo(*pdf, out);
    }
    state.counters["pdf_MB"] = double(QFileInfo(out).size()) / kMB;
    state.SetItemsProcessed(state.iterations() * kRows);
}

// What the user waits for after "Предварительный просмотр": prepare, build the window, paint page 1.
void BM_ReportFirstPreviewPage(benchmark::State &state)
{
    Linked linked(sharedDocument(kRows).doc->tables());
    report::Report r;
    r.setDataSource(&linked.source);
    if (!loadTemplate(r, state))
        return;
    for (auto _ : state) {
        r.PrepareReport();
        report::PreviewWindow preview(r);
        report::PageView *view = preview.pageView();
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ReportCliPdf(benchmark::State &state)
{
    const Folder &f = folder(kRows);
    const QString cli = buildPath(QStringLiteral("tools/cli/tabulon-cli"));
    const QString out = scratchFolder(QStringLiteral("report-cli")) + QStringLiteral("/schedule.pdf");
    for (auto _ : state) {
        QProcess p;
        p.start(cli, {QStringLiteral("report"), templatePath(), f.path, QStringLiteral("--format"), QStringLiteral("pdf"),
                      QStringLiteral("-o"), out});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("tabulon-cli report failed: ") + QString::fromUtf8(p.readAllStandardError())));
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ReportPrepare)->ArgNames({"template", "rows"})->ArgsProduct({{0, 1}, {10000, 100000}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportPrepareAndPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportFirstPreviewPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportCliPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
