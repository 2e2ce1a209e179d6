#include "reportui.h"

#include "designerwindow.h"
#include "plainreporthost.h"
#include "previewwindow.h"
#include "printrenderer.h"

#include <QPrinter>
#include <optional>

namespace tabulon::reportui {

namespace {

// A window the user sees answers with dialogs: the plain ones where the program set no host.
class WindowHost
{
public:
    explicit WindowHost(report::Report &report)
    {
        if (!report.installedHost())
            scope_.emplace(report, report::plainReportHost());
    }

private:
    std::optional<report::ReportHostScope> scope_;
};

} // namespace

void showReport(report::Report &report, QWidget *parent, QPrinter *printer)
{
    const WindowHost host(report);
    if (!report.PrepareReport())
        return;
    report::PreviewWindow preview(report, parent);
    preview.setPrinter(printer);
    // Beside the preview, so that the list can be read and copied while the pages are looked at.
    report.showWarnings(&preview);
    preview.exec();
}

void showPreparedReport(report::Report &report, QWidget *parent, QPrinter *printer)
{
    const WindowHost host(report);
    report::PreviewWindow preview(report, parent);
    preview.setPrinter(printer);
    preview.exec();
}

void designReport(report::Report &report, QWidget *parent, QPrinter *printer)
{
    const WindowHost host(report);
    report::DesignerWindow designer(report, parent);
    designer.setPrinter(printer);
    designer.exec();
}

bool printPreparedReport(report::Report &report, QPrinter *printer, const QString &pageList, int copies, bool collate,
                         report::PrintRange range)
{
    const report::PreparedReport &prepared = report.titledPrepared();
    const int count = int(prepared.pages.size());
    const std::vector<int> pages = report::parsePageList(range == report::PrintRange::PageList ? pageList : QString(), count);
    report::PrintRenderer renderer(prepared);
    if (printer)
        return renderer.print(*printer, pages, copies, collate);
    QPrinter own(QPrinter::HighResolution);
    return renderer.print(own, pages, copies, collate);
}

} // namespace tabulon::reportui
