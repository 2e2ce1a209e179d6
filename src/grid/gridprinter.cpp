#include "gridprinter.h"

#include "datagrid.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPaintEngine>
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
    std::vector<std::vector<int>> columnGroups; // the columns of each page width, the key columns first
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

// Below this the printout would be too small to read (8 points shrunk to 6): columns go on to
// further pages across instead.
constexpr double kSmallestFit = 0.75;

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
              const QFont &cellFont, double fit, int keyColumns)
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
    const int columns = int(sheet.columns.size());
    auto widthOf = [&](int c) { return std::max(1, int(sheet.columns[size_t(c)].width * l.scale)); };
    // The key columns go on every page across, unless they would take half of it.
    int keys = std::clamp(keyColumns, 0, columns);
    int keysWidth = 0;
    for (int c = 0; c < keys; ++c)
        keysWidth += widthOf(c);
    if (keysWidth > l.body.width() / 2) {
        keys = 0;
        keysWidth = 0;
    }
    std::vector<int> group;
    int x = 0;
    for (int c = 0; c < columns; ++c) {
        const bool continued = !l.columnGroups.empty();
        const int already = continued ? keys : 0; // the group holds the key columns only
        if (int(group.size()) > already && x + widthOf(c) > l.body.width()) {
            l.columnGroups.push_back(group);
            group.clear();
            for (int k = 0; k < keys; ++k)
                group.push_back(k);
            x = keysWidth;
        }
        group.push_back(c);
        x += widthOf(c);
    }
    if (!group.empty())
        l.columnGroups.push_back(group);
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

// The print queue lists a job by the printer's document name: the list's, while it prints.
class JobName
{
public:
    JobName(QPrinter &printer, const QString &name) : printer_(printer), kept_(printer.docName())
    {
        printer.setDocName(name);
    }
    ~JobName() { printer_.setDocName(kept_); }

private:
    QPrinter &printer_;
    QString kept_;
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
    return std::max<int>(1, int(pageColumns(printer, given).size()));
}

std::vector<std::vector<int>> GridPrinter::pageColumns(QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    const OrientationForSheet orientation(printer, sheet);
    return layOut(printer, sheet, pageHeaderFont, pageFooterFont, cellFontOfPrintout(), fitFactor(printer, sheet), keyColumns)
        .columnGroups;
}

int GridPrinter::pageCount(QPrinter &printer, const GridSheet &given) const
{
    const GridSheet sheet = narrowedToTexts(given);
    QFont cell(QStringLiteral("Arial"));
    cell.setPointSize(8);
    const Layout l = layOut(printer, sheet, pageHeaderFont, pageFooterFont, cell, fitFactor(printer, sheet), keyColumns);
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
    const Layout l = layOut(printer, sheet, pageHeaderFont, pageFooterFont, cellFont, fit, keyColumns);
    painter.save();
    painter.scale(fit, fit);
    const int rowPages = std::max<int>(1, (int(sheet.rows.size()) + l.rowsPerPage - 1) / l.rowsPerPage);
    const std::vector<SheetBand> bands = sheet.bands();
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, l.scale * 0.75));
    const int pageTotal = rowPages * int(l.columnGroups.size());
    const QString header = pageHeaderText.isEmpty() ? title : pageHeaderText;
    int pages = 0;
    for (const std::vector<int> &group : l.columnGroups) {
        const int n = int(group.size());
        std::vector<int> left; // of each column of the group, and the right edge last
        int x = l.body.left();
        for (int i = 0; i <= n; ++i) {
            left.push_back(x);
            if (i < n)
                x += std::max(1, int(sheet.columns[size_t(group[size_t(i)])].width * l.scale));
        }
        for (int rp = 0; rp < rowPages; ++rp) {
            if (pages > 0)
                printer.newPage();
            ++pages;
            painter.setPen(pen);
            if (!header.isEmpty()) {
                painter.setFont(pageHeaderFont);
                painter.drawText(QRect(l.body.left(), 0, l.body.width(), l.body.top()), Qt::AlignLeft | Qt::AlignVCenter,
                                 header);
            }
            const QRect footer(l.body.left(), l.body.bottom(), l.body.width(), l.body.top());
            painter.setFont(pageFooterFont);
            if (!pageFooterText.isEmpty())
                painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, pageFooterText);
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, pageNumberText(pages, pageTotal));
            const int pad = int(2 * l.scale);
            // Titles: upper bands over their columns of this page, one-level titles over both lines.
            painter.setFont(titleFont);
            int y = l.body.top();
            for (int i = 0; i < n; ++i) {
                const SheetColumn &col = sheet.columns[size_t(group[size_t(i)])];
                const int cx = left[size_t(i)], cw = left[size_t(i + 1)] - cx;
                QRect r;
                if (l.twoLevel && !col.upper.isEmpty())
                    r = QRect(cx, y + l.rowHeight, cw, l.lowerTitleHeight);
                else
                    r = QRect(cx, y, cw, l.titleHeight);
                painter.drawRect(r);
                painter.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignCenter | Qt::TextWordWrap, col.lower);
            }
            // A band over each run of its columns on this page (the key columns are a run of their own).
            for (const SheetBand &b : bands) {
                for (int i = 0; i < n;) {
                    if (group[size_t(i)] < b.first || group[size_t(i)] > b.last) {
                        ++i;
                        continue;
                    }
                    int j = i + 1;
                    while (j < n && group[size_t(j)] == group[size_t(j - 1)] + 1 && group[size_t(j)] <= b.last)
                        ++j;
                    const QRect r(left[size_t(i)], y, left[size_t(j)] - left[size_t(i)], l.rowHeight);
                    painter.drawRect(r);
                    painter.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, b.title);
                    i = j;
                }
            }
            y += l.titleHeight;
            painter.setFont(cellFont);
            const int firstRow = rp * l.rowsPerPage;
            const int lastRow = std::min<int>(int(sheet.rows.size()), firstRow + l.rowsPerPage);
            for (int r = firstRow; r < lastRow; ++r, y += l.rowHeight) {
                for (int i = 0; i < n; ++i) {
                    const int c = group[size_t(i)];
                    const int cx = left[size_t(i)], cw = left[size_t(i + 1)] - cx;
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
    const JobName job(p, jobName());
    QPainter painter;
    if (!painter.begin(&p))
        return false;
    paint(painter, p, sheet);
    return painter.end();
}

QString GridPrinter::jobName() const { return title.isEmpty() ? QStringLiteral("Графики") : title; }

QString GridPrinter::pageNumberText(int page, int pageCount)
{
    return QStringLiteral("Лист %1 из %2").arg(page).arg(pageCount);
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
        const JobName job(*p, jobName());
        const auto paintAll = [&] {
            QPainter painter;
            if (!painter.begin(p))
                return false;
            paint(painter, *p, sheet);
            return painter.end();
        };
        // The preview itself paints into a picture; only a print on paper goes to a queue.
        const bool onPaper = p->paintEngine() && p->paintEngine()->type() != QPaintEngine::Picture;
        if (!(onPaper && printOnPaper ? printOnPaper(*p, paintAll) : paintAll()) && printFailed)
            printFailed();
    });
    dialog.exec();
}

} // namespace grid
