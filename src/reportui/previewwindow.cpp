/*
 * Shows a prepared report one page at a time in a modal dialog. PageView paints the current page
 * at a zoom, centred on a dark background, and can outline one text box. PreviewWindow builds the
 * toolbar and keys around it, and keeps the page spin box in step with the view. It searches text
 * page by page from the last match, and prints through the run's printer when one was set. It
 * saves through a filter list that puts the engine's own file first, and reloads that file in
 * place.
 */
#include "previewwindow.h"

#include "export/reportworkbook.h"
#include "report/exportfilters.h"
#include "report/preparedfile.h"
#include "report/report.h"
#include "report/reporterror.h"
#include "report/reporthost.h"
#include "checkedprint.h"
#include "reportui.h"

#include <QComboBox>
#include <algorithm>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabulon::report {

namespace {
// Used both when sizing and painting the sheet and when converting a found box's position into
// scroll coordinates.
constexpr int kSheetGap = 12; // pixels around the sheet
}

PageView::PageView(const PreparedReport &report, QWidget *parent) : QWidget(parent), report_(report), painter_(report)
{
    // With autofill, the area around the sheet shows the palette's dark colour.
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

// Millimetres to pixels: at 96 logical dpi and zoom 1, 96 / 25.4 ≈ 3.78 dots per mm.
double PageView::dotsPerMm() const { return logicalDpiX() / 25.4 * zoom_; }

QSize PageView::sizeHint() const
{
    if (report_.pages.empty())
        return QSize(200, 200);
    // Worked example: a 210 mm wide page at 3.78 dots/mm is about 793 px wide, plus 24 px of gap,
    // so the hint is 817 px.
    const QSizeF s = report_.pages[size_t(page_)].size * dotsPerMm();
    return QSize(int(s.width()) + 2 * kSheetGap, int(s.height()) + 2 * kSheetGap);
}

void PageView::setPage(int page)
{
    // The page is clamped to the valid range, with 0 when there are no pages. Asking for -1 or one
    // past the end just stays at the edge, which the toolbar's previous and next buttons rely on.
    page_ = std::clamp(page, 0, std::max(0, int(report_.pages.size()) - 1));
    // A new page drops the old find mark, so findNext must set the mark after changing pages.
    mark_ = QRectF();
    // Resizing to the hint lets the scroll area offer scroll bars for the new page size.
    resize(sizeHint());
    update();
}

void PageView::reload()
{
    painter_.reset();
    setPage(0);
}

void PageView::setZoom(double zoom)
{
    // 0.1 to 8.0 bounds repeated Ctrl+Plus and Ctrl+Minus. For example, 1.0 × 1.25 = 1.25, then
    // 1.5625, and so on until the bound holds.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    update();
}

void PageView::paintEvent(QPaintEvent *)
{
    if (report_.pages.empty())
        return;
    QPainter p(this);
    const PreparedPage &page = report_.pages[size_t(page_)];
    const double d = dotsPerMm();
    // This centres the sheet when the widget is wider than the page, and otherwise keeps the left
    // gap.
    const double x = std::max<double>(kSheetGap, (width() - page.size.width() * d) / 2);
    p.translate(x, kSheetGap);
    PagePainter::paintSheet(p, page.size, d);
    painter_.paint(p, page, d);
    if (!mark_.isNull()) {
        p.setPen(QPen(QColor(220, 60, 0), 2));
        p.setBrush(QColor(255, 200, 0, 60));
        // The mark is stored in millimetres, so both its corner and its size are scaled by the
        // same factor as the page.
        p.drawRect(QRectF(mark_.topLeft() * d, mark_.size() * d));
    }
}

PreviewWindow::PreviewWindow(Report &report, QWidget *parent) : QDialog(parent), report_(report)
{
    setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                            : QStringLiteral("Предварительный просмотр — %1").arg(report.Title()));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);

    zoomBox_ = new QComboBox(bar);
    // Item data is the zoom in percent. -1 and -2 select fit to width and fit to page in
    // zoomChosen.
    for (int z : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
    zoomBox_->addItem(QStringLiteral("По ширине"), -1);
    zoomBox_->addItem(QStringLiteral("Страница целиком"), -2);
    zoomBox_->setToolTip(QStringLiteral("Масштаб"));
    bar->addWidget(zoomBox_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Открыть..."), this, &PreviewWindow::load)->setToolTip(QStringLiteral("Открыть подготовленный отчет (Ctrl+O)"));
    bar->addAction(QStringLiteral("Сохранить..."), this, &PreviewWindow::save)->setToolTip(QStringLiteral("Сохранить отчет или экспортировать его (Ctrl+S)"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("«"), this, [this] { showPage(0); })->setToolTip(QStringLiteral("Первая страница"));
    bar->addAction(QStringLiteral("‹"), this, [this] { showPage(currentPage() - 1); })->setToolTip(QStringLiteral("Предыдущая страница"));
    pageBox_ = new QSpinBox(bar);
    // The range is at least 1..1, so an empty report still gives the spin box a valid value.
    pageBox_->setRange(1, std::max(1, pageCount()));
    pageBox_->setToolTip(QStringLiteral("Номер страницы"));
    bar->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(QStringLiteral(" из %1 ").arg(pageCount()), bar);
    bar->addWidget(pageCountLabel_);
    bar->addAction(QStringLiteral("›"), this, [this] { showPage(currentPage() + 1); })->setToolTip(QStringLiteral("Следующая страница"));
    bar->addAction(QStringLiteral("»"), this, [this] { showPage(pageCount() - 1); })->setToolTip(QStringLiteral("Последняя страница"));
    bar->addSeparator();
    findEdit_ = new QLineEdit(bar);
    findEdit_->setPlaceholderText(QStringLiteral("Найти текст"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setMaximumWidth(220);
    bar->addWidget(findEdit_);
    bar->addAction(QStringLiteral("Найти далее"), this, [this] { findNext(findEdit_->text()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Печать..."), this, &PreviewWindow::print)->setToolTip(QStringLiteral("Печать (Ctrl+P)"));
    bar->addAction(QStringLiteral("Справка"), this, &PreviewWindow::help)->setToolTip(QStringLiteral("Клавиши просмотра (F1)"));
    bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept)->setToolTip(QStringLiteral("Закрыть (Esc)"));

    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_ = new PageView(report.prepared(), scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    // The comparison skips the call when the view already shows that page. updateControls also
    // blocks this signal while it sets the value.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != currentPage())
            showPage(v - 1);
    });
    connect(zoomBox_, &QComboBox::activated, this, &PreviewWindow::zoomChosen);
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(findEdit_->text()); });
    // A changed search text forgets the last match, so the next search starts again at the top of
    // the current page.
    connect(findEdit_, &QLineEdit::textChanged, this, [this] { foundPage_ = foundItem_ = -1; });

    resize(900, 1000);
    // Index 2 is the 100% item. activated fires only on user choice, so the zoom itself is set by
    // the next line.
    zoomBox_->setCurrentIndex(2);
    setZoomPercent(100);
    showPage(0);
}

int PreviewWindow::currentPage() const { return view_->page(); }
int PreviewWindow::pageCount() const { return int(report_.prepared().pages.size()); }

void PreviewWindow::showPage(int page)
{
    view_->setPage(page);
    updateControls();
}

void PreviewWindow::updateControls()
{
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(currentPage() + 1);
}

void PreviewWindow::setZoomPercent(int percent) { view_->setZoom(percent / 100.0); }

void PreviewWindow::fitWidth()
{
    if (report_.prepared().pages.empty())
        return;
    const double w = report_.prepared().pages[size_t(currentPage())].size.width();
    // avail is the viewport width less the sheet gaps and a small border. The zoom is that width
    // divided by the page's width in pixels at zoom 1.
    const double avail = scroll_->viewport()->width() - 2 * kSheetGap - 4;
    view_->setZoom(avail / (w * view_->logicalDpiX() / 25.4));
}

void PreviewWindow::fitPage()
{
    if (report_.prepared().pages.empty())
        return;
    const QSizeF s = report_.prepared().pages[size_t(currentPage())].size;
    const double perMm = view_->logicalDpiX() / 25.4;
    const double zx = (scroll_->viewport()->width() - 2 * kSheetGap - 4) / (s.width() * perMm);
    const double zy = (scroll_->viewport()->height() - 2 * kSheetGap - 4) / (s.height() * perMm);
    // The smaller of the two ratios makes the whole sheet fit. For example, with zx 1.2 and zy
    // 0.8, zoom 0.8 fits the height and leaves room at the sides.
    view_->setZoom(std::min(zx, zy));
}

void PreviewWindow::zoomChosen(int index)
{
    const int z = zoomBox_->itemData(index).toInt();
    if (z == -1)
        fitWidth();
    else if (z == -2)
        fitPage();
    else
        setZoomPercent(z);
}

bool PreviewWindow::findNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    const auto &pages = report_.prepared().pages;
    // The search resumes one item after the last match. Without a match, it starts at item 0 of
    // the current page. It goes forward only and does not wrap to the first page.
    int page = foundPage_ >= 0 ? foundPage_ : currentPage();
    int item = foundPage_ >= 0 ? foundItem_ + 1 : 0;
    for (; page < int(pages.size()); ++page, item = 0) {
        const auto &items = pages[size_t(page)].items;
        for (; item < int(items.size()); ++item)
            if (items[size_t(item)].text.contains(text, Qt::CaseInsensitive)) {
                foundPage_ = page;
                foundItem_ = item;
                // The page is shown before the mark is set, because setPage clears the mark.
                showPage(page);
                const QRectF r = items[size_t(item)].rect;
                view_->setMark(r);
                // The box centre is converted from millimetres to view pixels. kSheetGap accounts
                // for the sheet's top offset.
                scroll_->ensureVisible(int(r.center().x() * view_->dotsPerMm()), int(r.center().y() * view_->dotsPerMm()) + kSheetGap);
                return true;
            }
    }
    // After the last page, the search state is reset, so the next call starts from the current
    // page again.
    foundPage_ = foundItem_ = -1;
    return false;
}

void PreviewWindow::print()
{
    // The printer of the run when the program gave one, so that its choice holds here too.
    QPrinter own(QPrinter::HighResolution);
    // own lives only for this call and is used only when no run printer was set.
    QPrinter &printer = printer_ ? *printer_ : own;
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString pages;
    // A range becomes "from-to", such as "3-5", and the current page becomes its 1-based number.
    // Any other choice leaves the string empty, which prints all pages.
    if (printer.printRange() == QPrinter::PageRange)
        pages = QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage());
    else if (printer.printRange() == QPrinter::CurrentPage)
        pages = QString::number(currentPage() + 1);
    printTo(printer, pages);
    // This puts the range back, so a shared printer does not carry this page choice into the next
    // print.
    printer.setPrintRange(QPrinter::AllPages);
}

bool PreviewWindow::printTo(QPrinter &printer, const QString &pages)
{
    const reportui::PrintOutcome outcome = reportui::printChecked(printer, report_.host(), report_.Title(), [&] {
        return reportui::printPreparedReport(report_, &printer, pages, printer.copyCount(), printer.collateCopies(),
                                             pages.isEmpty() ? PrintRange::AllPages : PrintRange::PageList);
    });
    if (outcome == reportui::PrintOutcome::Failed)
        report_.host().showError(QStringLiteral("Отчет не напечатан: принтер недоступен"));
    // Any outcome other than Printed gives false. Only Failed shows a message.
    return outcome == reportui::PrintOutcome::Printed;
}

namespace {

// The engine's own file first (what Load opens), then the export filters in their order.
std::vector<std::unique_ptr<ExportFilter>> saveFilterList()
{
    std::vector<std::unique_ptr<ExportFilter>> all = reportExportFilters();
    // stable_partition moves the "frp" filter to the front and keeps the others in their order.
    // saveFilters and saveTo both build the list this way, so their indexes match.
    std::stable_partition(all.begin(), all.end(), [](const auto &f) { return f->key() == u"frp"; });
    return all;
}

} // namespace

QStringList PreviewWindow::saveFilters()
{
    QStringList out;
    for (const auto &f : saveFilterList())
        out << QStringLiteral("%1 (*.%2)").arg(f->title(), f->extension());
    return out;
}

bool PreviewWindow::save()
{
    int filter = 0;
    const QString path = report_.host().chooseSaveFile(QStringLiteral("Сохранить отчет"), QString(), saveFilters(), &filter);
    if (path.isEmpty())
        return false;
    return saveTo(path, filter);
}

bool PreviewWindow::saveTo(const QString &path, int filter)
{
    std::vector<std::unique_ptr<ExportFilter>> filters = saveFilterList();
    // An index outside the list falls back to the first filter.
    if (filter < 0 || filter >= int(filters.size()))
        filter = 0;
    QString file = path;
    // The filter chosen, not the extension typed, picks the format; a bare name takes the filter's.
    if (QFileInfo(file).suffix().isEmpty())
        file += u'.' + filters[size_t(filter)]->extension();
    try {
        report_.ExportTo(*filters[size_t(filter)], file);
    } catch (const ReportError &e) {
        // Only ReportError is caught here. Its text is shown, and false means nothing was written.
        report_.host().showError(e.text());
        return false;
    }
    return true;
}

bool PreviewWindow::load()
{
    int filter = 0;
    const QString path = report_.host().chooseOpenFile(QStringLiteral("Открыть подготовленный отчет"), QString(),
                                                       {saveFilters().first()}, &filter);
    if (path.isEmpty())
        return false;
    return loadFrom(path);
}

bool PreviewWindow::loadFrom(const QString &path)
{
    try {
        report_.LoadPreparedReport(path);
    } catch (const ReportCancelled &) {
        // This handler comes before the ReportError one, so a stopped load returns quietly without
        // an error box.
        return false; // the user stopped it: the pages shown stay
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        return false;
    }
    // Refreshing runs only after a successful load, because a failed one leaves the old pages
    // showing.
    pagesChanged();
    return true;
}

void PreviewWindow::pagesChanged()
{
    setWindowTitle(report_.Title().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                             : QStringLiteral("Предварительный просмотр — %1").arg(report_.Title()));
    // Old match positions would point into the replaced pages.
    foundPage_ = foundItem_ = -1;
    // The range is set before updateControls writes the new value, so the value fits.
    pageBox_->setRange(1, std::max(1, pageCount()));
    pageCountLabel_->setText(QStringLiteral(" из %1 ").arg(pageCount()));
    // reload resets the painter and returns to page 0 before the spin box is synced to it.
    view_->reload();
    updateControls();
}

QString PreviewWindow::keysHelp()
{
    return QStringLiteral("Клавиши просмотра:\n"
                          "PageDown, PageUp — следующая, предыдущая страница\n"
                          "Ctrl+Home, Ctrl+End — первая, последняя страница\n"
                          "Ctrl+Плюс, Ctrl+Минус — крупнее, мельче\n"
                          "Ctrl+F — найти текст, F3 — найти далее\n"
                          "Ctrl+O — открыть подготовленный отчет\n"
                          "Ctrl+S — сохранить или экспортировать\n"
                          "Ctrl+P — печать\n"
                          "F1 — эта справка\n"
                          "Esc — закрыть просмотр");
}

void PreviewWindow::help() { report_.host().showInformation(QStringLiteral("Предварительный просмотр"), keysHelp()); }

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: showPage(currentPage() + 1); return;
    case Qt::Key_PageUp: showPage(currentPage() - 1); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) { showPage(0); return; }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) { showPage(pageCount() - 1); return; }
        break;
    case Qt::Key_F3: findNext(findEdit_->text()); return;
    case Qt::Key_F1: help(); return;
    case Qt::Key_F:
        if (event->modifiers() & Qt::ControlModifier) { findEdit_->setFocus(); findEdit_->selectAll(); return; }
        break;
    case Qt::Key_O:
        if (event->modifiers() & Qt::ControlModifier) { load(); return; }
        break;
    case Qt::Key_S:
        if (event->modifiers() & Qt::ControlModifier) { save(); return; }
        break;
    case Qt::Key_P:
        if (event->modifiers() & Qt::ControlModifier) { print(); return; }
        break;
    case Qt::Key_Plus:
    // Ctrl+= zooms in as well as Ctrl+Plus, because on many keyboards plus needs Shift on the =
    // key.
    case Qt::Key_Equal:
        if (event->modifiers() & Qt::ControlModifier) { view_->setZoom(view_->zoom() * 1.25); return; }
        break;
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::ControlModifier) { view_->setZoom(view_->zoom() / 1.25); return; }
        break;
    default: break;
    }
    // Keys not handled above, such as Home or End without Ctrl, go to QDialog. Esc closes the
    // dialog there.
    QDialog::keyPressEvent(event);
}

} // namespace tabulon::report
