#include "gridprinter.h"

#include "datagrid.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

namespace grid {

QFont gridPrinterPageFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    return f;
}

GridPrinter::GridPrinter(QObject *parent) : QObject(parent)
{
    pageHeaderFont = gridPrinterPageFont();
    pageFooterFont = gridPrinterPageFont();
}

GridPrinter::~GridPrinter() = default;

QPrinter *GridPrinter::printer() const
{
    if (printer_)
        return printer_;
    if (!ownPrinter_)
        ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return ownPrinter_.get();
}

namespace {

struct Layout
{
    double scale = 1;            // device units per screen pixel
    QRect body;                  // the page's printable area for the table
    int rowHeight = 0, titleHeight = 0;
    int lowerTitleHeight = 0; // the columns' own titles, wrapped over as many lines as they need
    bool twoLevel = false;
    std::vector<std::pair<int, int>> columnGroups; // first, last column of each page width
    int rowsPerPage = 1;
};

QFont cellFontOfPrintout()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}

// The columns as wide as their texts need: never wider than on screen (a wide column of short
// names would waste the page), never narrower than the longest word of their title. Screen
// pixels, as the sheet's widths are.
GridSheet narrowedToTexts(const GridSheet &sheet)
{
    const QFont cell = cellFontOfPrintout();
    QFont title = cell;
    title.setBold(true);
    const QFontMetrics cellMetrics(cell), titleMetrics(title);
    constexpr int kPadding = 10;
    constexpr size_t kRowsMeasured = 5000; // enough to know a column; long tables stay quick
    GridSheet out = sheet;
    const size_t rows = std::min(sheet.rows.size(), kRowsMeasured);
    for (size_t c = 0; c < out.columns.size(); ++c) {
        SheetColumn &col = out.columns[c];
        int need = 0;
        for (const QString &word : col.lower.split(u' ', Qt::SkipEmptyParts))
            need = std::max(need, titleMetrics.horizontalAdvance(word) + kPadding);
        for (size_t r = 0; r < rows && need < col.width; ++r)
            need = std::max(need, cellMetrics.horizontalAdvance(GridSheet::text(sheet.rows[r][c])) + kPadding);
        col.width = std::max(8, std::min(col.width, need));
    }
    return out;
}

// Below this the printout would be too small to read: columns go on to further pages instead.
constexpr double kSmallestFit = 0.45;

double sheetWidth(const GridSheet &sheet, double scale)
{
    double w = 0;
    for (const SheetColumn &c : sheet.columns)
        w += std::max(1, int(c.width * scale));
    return w;
}

// How much the printout is shrunk so that all its columns fit across the page (1: no need).
double fitFactor(QPrinter &printer, const GridSheet &sheet)
{
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double total = sheetWidth(sheet, printer.resolution() / 96.0);
    if (total <= page.width() || total <= 0)
        return 1;
    return std::max(kSmallestFit, page.width() / total);
}

Layout layOut(QPrinter &printer, const GridSheet &sheet, const QFont &headerFont, const QFont &footerFont,
              const QFont &cellFont, double fit)
{
    Layout l;
    l.scale = printer.resolution() / 96.0;
    // Painted under a painter scaled by fit: the page is that much larger in the sheet's units.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    l.body = QRect(0, 0, int(page.width() / fit), int(page.height() / fit));
    // Room for the page header and footer lines (empty by default, but their space is kept).
    const int headerLine = QFontMetrics(headerFont, &printer).height();
    const int footerLine = QFontMetrics(footerFont, &printer).height();
    l.body.adjust(0, headerLine, 0, -footerLine);
    l.rowHeight = int(QFontMetrics(cellFont, &printer).height() * 1.3) + 1;
    l.twoLevel = sheet.twoLevel();
    QFont titleFont = cellFont;
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont, &printer);
    const int pad = int(2 * l.scale);
    l.lowerTitleHeight = l.rowHeight;
    for (const SheetColumn &c : sheet.columns) {
        const int w = std::max(1, int(c.width * l.scale) - 2 * pad);
        const int h = titleMetrics.boundingRect(QRect(0, 0, w, 100000), Qt::AlignCenter | Qt::TextWordWrap, c.lower).height();
        l.lowerTitleHeight = std::max(l.lowerTitleHeight, h + 2 * pad);
    }
    l.lowerTitleHeight = std::min(l.lowerTitleHeight, l.body.height() / 4);
    l.titleHeight = (l.twoLevel ? l.rowHeight : 0) + l.lowerTitleHeight;
    int first = 0, x = 0;
    for (int c = 0; c < int(sheet.columns.size()); ++c) {
        const int w = std::max(1, int(sheet.columns[size_t(c)].width * l.scale));
        if (c > first && x + w > l.body.width()) {
            l.columnGroups.emplace_back(first, c - 1);
            first = c;
            x = 0;
        }
        x += w;
    }
    if (!sheet.columns.empty())
        l.columnGroups.emplace_back(first, int(sheet.columns.size()) - 1);
    l.rowsPerPage = std::max(1, (l.body.height() - l.titleHeight) / std::max(1, l.rowHeight));
    return l;
}

// A sheet much wider than an upright page prints across the sheet; the printer's own page is put
// back afterwards, so that the user's choice stays for other printouts.
class OrientationForSheet
{
public:
    OrientationForSheet(QPrinter &printer, const GridSheet &sheet) : printer_(printer), kept_(printer.pageLayout())
    {
        if (kept_.orientation() == QPageLayout::Portrait && fitFactor(printer, sheet) < 0.8)
            printer.setPageOrientation(QPageLayout::Landscape);
    }
    ~OrientationForSheet() { printer_.setPageLayout(kept_); }

private:
    QPrinter &printer_;
    QPageLayout kept_;
};

} // namespace

double GridPrinter::fit(QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    const OrientationForSheet orientation(printer, sheet);
    return fitFactor(printer, sheet);
}

int GridPrinter::columnStrips(QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    const OrientationForSheet orientation(printer, sheet);
    QFont cell(QStringLiteral("Arial"));
    cell.setPointSize(8);
    return std::max<int>(1, int(layOut(printer, sheet, pageHeaderFont, pageFooterFont, cell, fitFactor(printer, sheet))
                                    .columnGroups.size()));
}

int GridPrinter::pageCount(QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    QFont cell(QStringLiteral("Arial"));
    cell.setPointSize(8);
    const Layout l = layOut(printer, sheet, pageHeaderFont, pageFooterFont, cell, fitFactor(printer, sheet));
    const int rowPages = std::max<int>(1, (int(sheet.rows.size()) + l.rowsPerPage - 1) / l.rowsPerPage);
    return rowPages * std::max<int>(1, int(l.columnGroups.size()));
}

int GridPrinter::paint(QPainter &painter, QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    QFont cellFont(QStringLiteral("Arial"));
    cellFont.setPointSize(8);
    QFont titleFont = cellFont;
    titleFont.setBold(true);
    const double fit = fitFactor(printer, sheet);
    const Layout l = layOut(printer, sheet, pageHeaderFont, pageFooterFont, cellFont, fit);
    painter.save();
    painter.scale(fit, fit);
    const int rowPages = std::max<int>(1, (int(sheet.rows.size()) + l.rowsPerPage - 1) / l.rowsPerPage);
    const std::vector<SheetBand> bands = sheet.bands();
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, l.scale * 0.75));
    int pages = 0;
    for (const auto &[firstCol, lastCol] : l.columnGroups) {
        std::vector<int> left;
        int x = l.body.left();
        for (int c = firstCol; c <= lastCol + 1; ++c) {
            left.push_back(x);
            if (c <= lastCol)
                x += std::max(1, int(sheet.columns[size_t(c)].width * l.scale));
        }
        for (int rp = 0; rp < rowPages; ++rp) {
            if (pages > 0)
                printer.newPage();
            ++pages;
            painter.setPen(pen);
            if (!pageHeaderText.isEmpty()) {
                painter.setFont(pageHeaderFont);
                painter.drawText(QRect(l.body.left(), 0, l.body.width(), l.body.top()), Qt::AlignLeft | Qt::AlignVCenter,
                                 pageHeaderText);
            }
            if (!pageFooterText.isEmpty()) {
                painter.setFont(pageFooterFont);
                painter.drawText(QRect(l.body.left(), l.body.bottom(), l.body.width(), l.body.top()),
                                 Qt::AlignLeft | Qt::AlignVCenter, pageFooterText);
            }
            const int pad = int(2 * l.scale);
            // Titles: upper bands over their columns of this page, one-level titles over both lines.
            painter.setFont(titleFont);
            int y = l.body.top();
            for (int c = firstCol; c <= lastCol; ++c) {
                const SheetColumn &col = sheet.columns[size_t(c)];
                const int cx = left[size_t(c - firstCol)], cw = left[size_t(c - firstCol + 1)] - cx;
                QRect r;
                if (l.twoLevel && !col.upper.isEmpty())
                    r = QRect(cx, y + l.rowHeight, cw, l.lowerTitleHeight);
                else
                    r = QRect(cx, y, cw, l.titleHeight);
                painter.drawRect(r);
                painter.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignCenter | Qt::TextWordWrap, col.lower);
            }
            for (const SheetBand &b : bands) {
                const int f = std::max(b.first, firstCol), t = std::min(b.last, lastCol);
                if (f > t)
                    continue;
                const QRect r(left[size_t(f - firstCol)], y, left[size_t(t - firstCol + 1)] - left[size_t(f - firstCol)],
                              l.rowHeight);
                painter.drawRect(r);
                painter.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, b.title);
            }
            y += l.titleHeight;
            painter.setFont(cellFont);
            const int firstRow = rp * l.rowsPerPage;
            const int lastRow = std::min<int>(int(sheet.rows.size()), firstRow + l.rowsPerPage);
            for (int r = firstRow; r < lastRow; ++r, y += l.rowHeight) {
                for (int c = firstCol; c <= lastCol; ++c) {
                    const int cx = left[size_t(c - firstCol)], cw = left[size_t(c - firstCol + 1)] - cx;
                    const QRect cellRect(cx, y, cw, l.rowHeight);
                    painter.drawRect(cellRect);
                    const Qt::Alignment a = (sheet.columns[size_t(c)].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                    const QRect textRect = cellRect.adjusted(pad, 0, -pad, 0);
                    painter.drawText(textRect, a,
                                     painter.fontMetrics().elidedText(GridSheet::text(sheet.rows[size_t(r)][size_t(c)]),
                                                                      Qt::ElideRight, textRect.width()));
                }
            }
        }
    }
    painter.restore();
    return pages;
}

bool GridPrinter::Print()
{
    if (!grid_)
        return false;
    QPrinter &p = *printer();
    const GridSheet sheet = narrowedToTexts(sheetFromGrid(*grid_));
    const OrientationForSheet orientation(p, sheet);
    QPainter painter;
    if (!painter.begin(&p))
        return false;
    paint(painter, p, sheet);
    return painter.end();
}

void GridPrinter::Preview(QWidget *parent)
{
    if (!grid_)
        return;
    const GridSheet sheet = narrowedToTexts(sheetFromGrid(*grid_));
    const OrientationForSheet orientation(*printer(), sheet);
    QPrintPreviewDialog dialog(printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        QPainter painter;
        if (!painter.begin(p)) {
            if (printFailed)
                printFailed();
            return;
        }
        paint(painter, *p, sheet);
    });
    dialog.exec();
}

} // namespace grid
