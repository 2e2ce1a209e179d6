#include "printrenderer.h"

#include "report/pagepainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace tabulon::report {

namespace {

// A report prints on its own paper and margins; the printer is the user's choice for the rest of
// the run (grid printouts, the next report), so everything set here is put back afterwards.
class PrinterSettingsKept
{
public:
    explicit PrinterSettingsKept(QPrinter &printer)
        : printer_(printer), layout_(printer.pageLayout()), fullPage_(printer.fullPage()),
          copies_(printer.copyCount()), docName_(printer.docName())
    {
    }
    ~PrinterSettingsKept()
    {
        printer_.setFullPage(fullPage_);
        printer_.setPageLayout(layout_);
        printer_.setCopyCount(copies_);
        printer_.setDocName(docName_);
    }

private:
    QPrinter &printer_;
    QPageLayout layout_;
    bool fullPage_;
    int copies_;
    QString docName_;
};

} // namespace

bool PrintRenderer::print(QPrinter &printer, const std::vector<int> &pages, int copies, bool collate)
{
    if (pages.empty())
        return true;
    const PrinterSettingsKept kept(printer);
    printer.setFullPage(true);
    printer.setCopyCount(1); // copies are laid out below
    printer.setDocName(report_.title);
    auto layoutFor = [](const PreparedPage &p) {
        return QPageLayout(QPageSize(p.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    printer.setPageLayout(layoutFor(report_.pages[size_t(pages.front())]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PagePainter pagePainter(report_);
    const double dotsPerMm = printer.resolution() / 25.4;
    // Copies are laid out here, so that every printer gets them in the asked order.
    std::vector<int> order;
    copies = std::max(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            order.insert(order.end(), pages.begin(), pages.end());
    } else {
        for (int p : pages)
            order.insert(order.end(), size_t(copies), p);
    }
    bool first = true;
    for (int p : order) {
        const PreparedPage &page = report_.pages[size_t(p)];
        if (!first) {
            printer.setPageLayout(layoutFor(page));
            printer.newPage();
        }
        first = false;
        pagePainter.paint(painter, page, dotsPerMm);
    }
    return painter.end();
}

} // namespace tabulon::report
