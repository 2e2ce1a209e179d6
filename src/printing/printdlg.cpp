/*
 * The print dialog lists report templates (.frf files) from a folder and offers to print, preview
 * or export either the selected template or the active data grid. The constructor builds the
 * controls and routes each action through runGuarded, which also refreshes enabling. FormShow runs
 * on the first show: it fills the list and finds the grid. Commands load the selected template
 * into the owner's shared Report, prepare it, and print through printChecked, which reports an
 * unavailable printer. A recent list feeds the add button's menu. The report list also takes
 * Delete and first-letter keys.
 */
#include "printdlg.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "grid/datagrid.h"
#include "grid/gridprinter.h"
#include "datagridexport.h"
#include "printerchoice.h"
#include "printowner.h"
#include "export/reportworkbook.h"
#include "report/exportfilters.h"
#include "report/report.h"
#include "reportui/checkedprint.h"
#include "reportui/reportui.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabulon {

// This is the first row of the list, and its leading space is part of the text. Selecting it means
// "a new template" in the designer; it is never a printable report.
const QString TdlgPrint::kNewReport = QStringLiteral(" (Новый)");
const QString TdlgPrint::kExtension = QStringLiteral("frf");

namespace {
const QString kGridNotPrinted = QStringLiteral("Список не напечатан: принтер недоступен");
const QString kReportNotPrinted = QStringLiteral("Отчет не напечатан: принтер недоступен");
} // namespace

// ------------------------------------------------------------------ recent list

bool MruList::add(const QString &text)
{
    // Matching ignores case. An entry already listed moves to the top instead of being added
    // again, so add returns false only when that entry is already first.
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].compare(text, Qt::CaseInsensitive) == 0)
            return moveToTop(entries_[i]);
    // A new entry goes first, and the oldest entries beyond capacity_ drop off the end.
    entries_.prepend(text);
    while (entries_.size() > capacity_)
        entries_.removeLast();
    return true;
}

bool MruList::moveToTop(const QString &text)
{
    // indexOf is case-sensitive. -1 (absent) and 0 (already first) both return false, meaning
    // nothing changed.
    const qsizetype i = entries_.indexOf(text);
    if (i <= 0)
        return false;
    entries_.move(i, 0);
    return true;
}

bool MruList::remove(const QString &text) { return entries_.removeOne(text); }

// ------------------------------------------------------------------ design

namespace {

// The dialog's five toolbar pictures, drawn: folder, add, preview, design, export.
QIcon dialogIcon(int image)
{
    // Draws on a transparent 16 × 16 pixmap, matching the toolbar icon size set in the
    // constructor. Any number from 4 up draws the export picture.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case 0: // folder
        p.setBrush(QColor(0xE8, 0xC0, 0x50));
        p.setPen(QColor(0x90, 0x70, 0x20));
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 3);
        break;
    case 1: // add: a page with a plus
        p.setBrush(Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(2, 1, 10, 13);
        p.setPen(QPen(QColor(0x20, 0x90, 0x20), 2));
        p.drawLine(11, 8, 11, 14);
        p.drawLine(8, 11, 14, 11);
        break;
    case 2: // preview: a magnifier
        p.setPen(QPen(Qt::darkBlue, 2));
        p.drawEllipse(2, 2, 8, 8);
        p.drawLine(9, 9, 14, 14);
        break;
    case 3: // design: a pencil over a page
        p.setBrush(Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(1, 1, 10, 13);
        p.setPen(QPen(QColor(0xC0, 0x40, 0x20), 2));
        p.drawLine(6, 13, 14, 5);
        break;
    default: // export: an arrow out of a page
        p.setBrush(Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(1, 1, 9, 13);
        p.setPen(QPen(QColor(0x20, 0x60, 0xB0), 2));
        p.drawLine(6, 8, 14, 8);
        p.drawLine(11, 5, 14, 8);
        p.drawLine(11, 11, 14, 8);
        break;
    }
    return QIcon(pm);
}

QCollator &collator()
{
    // One collator for the system locale, built on first use and ignoring case. It both sorts the
    // list and decides where addEntry inserts, so the two orders agree.
    static QCollator c = [] {
        QCollator col(QLocale::system());
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}

} // namespace

QAction *TdlgPrint::makeAction(const QString &caption, const QString &hint, int image)
{
    auto *a = new QAction(caption, this);
    // An empty hint makes the caption the tooltip and leaves the status tip empty.
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    // A negative image, as for OK, leaves the action without an icon.
    if (image >= 0)
        a->setIcon(dialogIcon(image));
    return a;
}

TdlgPrint::TdlgPrint(PrintOwner &owner)
    : TdlgStandart(owner.printOwnerWindow()), owner_(owner), host_(owner.printDesktop())
{
    setObjectName(QStringLiteral("dlgPrint"));
    // The dialog is deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Печать"));

    acAccept = makeAction(QStringLiteral("OK"), QString(), -1);
    acPreview = makeAction(QStringLiteral("Предварительный просмотр"), QStringLiteral("Предварительный просмотр"), 2);
    acExport = makeAction(QStringLiteral("Экспорт"), QStringLiteral("Экспорт"), 4);
    acReportAdd = makeAction(QStringLiteral("Добавить отчет"), QStringLiteral("Добавить отчет"), 1);
    acReportDesign = makeAction(QStringLiteral("Дизайнер отчетов"), QStringLiteral("Дизайнер отчетов"), 3);
    acChangeReportsPlace = makeAction(QStringLiteral("Изменить каталог хранения отчетов"),
                                      QStringLiteral("Изменить каталог хранения отчетов"), 0);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 4);
    rbExtReports = new QRadioButton(QStringLiteral("Внешние отчеты"), clientArea());
    rbExtReports->setObjectName(QStringLiteral("rbExtReports"));
    rbExtReports->setChecked(true);
    layout->addWidget(rbExtReports);

    gbReports = new QGroupBox(QStringLiteral("Список"), clientArea());
    gbReports->setObjectName(QStringLiteral("gbReports"));
    auto *gl = new QVBoxLayout(gbReports);
    gl->setContentsMargins(4, 4, 4, 4);
    tbReports = new QToolBar(gbReports);
    tbReports->setObjectName(QStringLiteral("tbReports"));
    tbReports->setIconSize(QSize(16, 16));
    tsiAddReport = new QToolButton(tbReports);
    tsiAddReport->setObjectName(QStringLiteral("tsiAddReport"));
    tsiAddReport->setDefaultAction(acReportAdd);
    mruMenu = new QMenu(tsiAddReport);
    tbReports->addWidget(tsiAddReport);
    tbiDesignReport = new QToolButton(tbReports);
    tbiDesignReport->setObjectName(QStringLiteral("tbiDesignReport"));
    tbiDesignReport->setDefaultAction(acReportDesign);
    tbReports->addWidget(tbiDesignReport);
    tbiChangeDir = new QToolButton(tbReports);
    tbiChangeDir->setObjectName(QStringLiteral("tbiChangeDir"));
    tbiChangeDir->setDefaultAction(acChangeReportsPlace);
    tbReports->addWidget(tbiChangeDir);
    gl->addWidget(tbReports);
    lbReportsList = new QListWidget(gbReports);
    lbReportsList->setObjectName(QStringLiteral("lbReportsList"));
    lbReportsList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter passes Delete and letter keys on to lbReportsListKeyUp and lbReportsListKeyPress.
    lbReportsList->installEventFilter(this);
    gl->addWidget(lbReportsList, 1);
    layout->addWidget(gbReports, 1);

    rgCurrentGrid = new QRadioButton(QStringLiteral("Активный список"), clientArea());
    rgCurrentGrid->setObjectName(QStringLiteral("rgCurrentGrid"));
    layout->addWidget(rgCurrentGrid);
    clientArea()->setFixedSize(313, 241 - 40);

    tbiPreview = new QToolButton(pnBottom);
    tbiPreview->setObjectName(QStringLiteral("tbiPreview"));
    tbiPreview->setDefaultAction(acPreview);
    tbiPreview->setAutoRaise(true);
    tbiExport = new QToolButton(pnBottom);
    tbiExport->setObjectName(QStringLiteral("tbiExport"));
    tbiExport->setDefaultAction(acExport);
    tbiExport->setAutoRaise(true);
    pnBottomLayout->insertWidget(0, tbiPreview);
    pnBottomLayout->insertWidget(1, tbiExport);

    bOk->setText(acAccept->text());
    // The base class's click handler for bOk is dropped. OK now triggers acAccept when it is
    // enabled and only then closes, so printing runs before the dialog goes.
    disconnect(bOk, &QPushButton::clicked, this, nullptr);
    connect(bOk, &QPushButton::clicked, this, [this] {
        if (acAccept->isEnabled())
            acAccept->trigger();
        accept();
    });

    pdbgPrint = new grid::GridPrinter(this);
    // The grid printer's own failure and paper printing use the same message and printChecked call
    // as printGrid.
    pdbgPrint->printFailed = [this] { showApplicationError(owner_.printDesktop(), kGridNotPrinted); };
    pdbgPrint->printOnPaper = [this](QPrinter &printer, const std::function<bool()> &print) {
        return reportui::printChecked(printer, host_, pdbgPrint->jobName(), print) != reportui::PrintOutcome::Failed;
    };

    connect(rbExtReports, &QRadioButton::clicked, this, [this] { rbExtReportsClick(rbExtReports); });
    connect(rgCurrentGrid, &QRadioButton::clicked, this, [this] { rbExtReportsClick(rgCurrentGrid); });
    // Each command runs through runGuarded, which hands it to the program's guard with the Desktop
    // and then refreshes enabling.
    connect(acAccept, &QAction::triggered, this, [this] { runGuarded([this] { acAcceptExecute(); }); });
    connect(acPreview, &QAction::triggered, this, [this] { runGuarded([this] { acPreviewExecute(); }); });
    connect(acExport, &QAction::triggered, this, [this] { runGuarded([this] { acExportExecute(); }); });
    connect(acReportAdd, &QAction::triggered, this, [this] { runGuarded([this] { acReportAddExecute(); }); });
    connect(acReportDesign, &QAction::triggered, this, [this] { runGuarded([this] { acReportDesignExecute(); }); });
    connect(acChangeReportsPlace, &QAction::triggered, this,
            [this] { runGuarded([this] { acChangeReportsPlaceExecute(); }); });
    connect(mruMenu, &QMenu::triggered, this, [this](QAction *a) { chooseRecent(a->text()); });
    connect(lbReportsList, &QListWidget::itemDoubleClicked, this, [this] { lbReportsListDblClick(); });
    connect(lbReportsList, &QListWidget::itemSelectionChanged, this, [this] { updateActions(); });
    // Refreshing just before the event loop sleeps keeps enabling current after any change,
    // whatever caused it.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { updateActions(); });

    // The recent menu is built first, then the mode is applied, then enabling. The list itself is
    // filled by FormShow on the first show.
    mruReportsChange();
    rbExtReportsClick(rbExtReports);
    lbReportsList->setFocus();
    updateActions();
}

TdlgPrint::~TdlgPrint() = default;

void TdlgPrint::runGuarded(const std::function<void()> &work)
{
    tabulon::runGuarded(owner_.printDesktop(), work);
    updateActions();
}

// ------------------------------------------------------------------ the list

void TdlgPrint::FillReportsList(QListWidget *list, const QString &folder)
{
    // Row 0 is always the new-report entry. Template base names follow, so a row's text plus
    // «.frf» in the folder is the file: «plan.2.FRF» is listed as «plan.2».
    list->clear();
    list->addItem(kNewReport);
    QStringList names;
    const QDir dir(folder);
    // Without QDir::Hidden and QDir::System: hidden and system files are skipped, and with
    // QDir::Files folders are too.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        // The suffix check ignores case. Hidden files are skipped here as well.
        if (!fi.isFile() || fi.isHidden() || fi.suffix().compare(kExtension, Qt::CaseInsensitive) != 0)
            continue;
        names << fi.completeBaseName();
    }
    // stable_sort keeps names the collator finds equal (for instance, differing only in case) in
    // directory order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return collator().compare(a, b) < 0; });
    list->addItems(names);
}

int TdlgPrint::addEntry(const QString &text)
{
    // The search starts at row 1, so the new-report row stays first, and the text goes after any
    // equal one: into [new, «a», «c»], «b» goes to row 2. The row is returned for selection.
    int row = 1;
    while (row < lbReportsList->count() && collator().compare(lbReportsList->item(row)->text(), text) <= 0)
        ++row;
    lbReportsList->insertItem(row, text);
    return row;
}

int TdlgPrint::findEntry(const QString &text) const
{
    // The first row whose text matches without case, row 0 included; -1 when there is none.
    for (int i = 0; i < lbReportsList->count(); ++i)
        if (lbReportsList->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TdlgPrint::selectedIndex() const
{
    const QList<QListWidgetItem *> sel = lbReportsList->selectedItems();
    return sel.isEmpty() ? -1 : lbReportsList->row(sel.first());
}

void TdlgPrint::selectIndex(int row)
{
    // An out-of-range row, -1 included, clears both the selection and the current row. Every call
    // refreshes enabling.
    if (row < 0 || row >= lbReportsList->count()) {
        lbReportsList->clearSelection();
        lbReportsList->setCurrentRow(-1);
    } else {
        lbReportsList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    updateActions();
}

QString TdlgPrint::selectedText() const
{
    const int i = selectedIndex();
    return i < 0 ? QString() : lbReportsList->item(i)->text();
}

QString TdlgPrint::GetReportFileName() const
{
    // A bare name lies in ReportsFolder. An entry added from elsewhere already holds its path
    // without an extension and is used as is: «Plan» with folder /r gives /r/Plan.frf.
    QString entry = selectedText();
    if (QFileInfo(entry).fileName() == entry)
        entry = ReportsFolder + u'/' + entry;
    QString path = entry + u'.' + kExtension;
    if (!QFileInfo::exists(path)) {
        // On a file system that tells letter case apart, "report.frf" finds "report.FRF" too.
        const QFileInfo fi(path);
        const QString wanted = fi.fileName();
        // Hidden and system files are searched too, so a file named outright is still found.
        for (const QString &name : fi.dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return fi.dir().filePath(name);
    }
    // With no match the exact path is returned, and LoadFile reports it missing.
    return path;
}

bool TdlgPrint::LoadFile()
{
    const QString path = GetReportFileName();
    if (!QFileInfo(path).isFile()) {
        // Printing whatever the engine held before would print the wrong report.
        showApplicationError(owner_.printDesktop(), QStringLiteral("Файл отчета «%1» не найден").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    report::Report &r = owner_.printReport();
    // The shared report is reloaded only for a different path. For the same path it keeps whatever
    // the last load or design left in it.
    if (path != r.FileName())
        r.LoadFromFile(path);
    return true;
}

// ------------------------------------------------------------------ show and close

void TdlgPrint::showEvent(QShowEvent *e)
{
    TdlgStandart::showEvent(e);
    // FormShow runs on the first show only; later shows keep the list as it is.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TdlgPrint::FormShow()
{
    // A folder that is unset or no longer a directory is replaced by one that ReportFolder
    // resolves from reportPlaces_.
    if (ReportsFolder.isEmpty() || !QFileInfo(ReportsFolder).isDir())
        ReportsFolder = ReportFolder::resolve(reportPlaces_);
    // The selection is remembered by text and found again after the refill, since rows may move.
    // An entry that vanished leaves nothing selected.
    const QString remembered = selectedText();
    const bool had = selectedIndex() >= 0;
    FillReportsList(lbReportsList, ReportsFolder);
    selectIndex(had ? findEntry(remembered) : -1);

    // The grid is found once, at first show; with no grid, grid mode is disabled.
    grid_ = findActiveGrid(owner_);
    pdbgPrint->setGrid(grid_);
    if (grid_) {
        pdbgPrint->title = owner_.printTitle(*grid_);
        pdbgPrint->keyColumns = owner_.printKeyColumns(*grid_);
    }
    rgCurrentGrid->setEnabled(grid_ != nullptr);
    lbReportsList->setFocus();
    updateActions();
}

grid::DataGrid *TdlgPrint::findActiveGrid(PrintOwner &owner)
{
    QWidget *window = owner.printOwnerWindow();
    // The focus in the owner window: the widget that has it, or had it last.
    QWidget *focus = window ? window->focusWidget() : nullptr;
    for (QWidget *w = focus; w && w != window; w = w->parentWidget())
        if (auto *g = qobject_cast<grid::DataGrid *>(w))
            return g;
    for (QWidget *c : owner.printControls())
        if (auto *g = qobject_cast<grid::DataGrid *>(c); g && g->isVisible())
            return g;
    return nullptr;
}

grid::DataGrid *TdlgPrint::activeGrid() const { return grid_; }

void TdlgPrint::FormClose() {}

void TdlgPrint::closeEvent(QCloseEvent *e) { TdlgStandart::closeEvent(e); }

void TdlgPrint::done(int result)
{
    // done may be reached more than once, through OK, Cancel or closing; FormClose runs only the
    // first time.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    TdlgStandart::done(result);
}

// ------------------------------------------------------------------ modes and enabling

void TdlgPrint::rbExtReportsClick(QObject *)
{
    const bool templates = rbExtReports->isChecked();
    // The group and each of its direct child widgets are enabled only in template mode.
    gbReports->setEnabled(templates);
    for (QObject *o : gbReports->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(templates);
    updateActions();
}

void TdlgPrint::acAcceptUpdate()
{
    // OK, preview and export need either a real template (row above 0) or grid mode with a grid
    // found.
    const bool on = (rbExtReports->isChecked() && selectedIndex() > 0)
        || (rgCurrentGrid->isEnabled() && rgCurrentGrid->isChecked());
    acAccept->setEnabled(on);
    acPreview->setEnabled(on);
    acExport->setEnabled(on);
    bOk->setEnabled(on);
}

void TdlgPrint::acReportAddUpdate()
{
    acReportAdd->setEnabled(rbExtReports->isChecked());
    acChangeReportsPlace->setEnabled(rbExtReports->isChecked());
}

void TdlgPrint::acReportDesignUpdate()
{
    // Design works on row 0 too: it opens an empty report.
    acReportDesign->setEnabled(selectedIndex() >= 0);
}

void TdlgPrint::updateActions()
{
    acAcceptUpdate();
    acReportAddUpdate();
    acReportDesignUpdate();
}

// ------------------------------------------------------------------ commands

void TdlgPrint::printGrid()
{
    if (!pdbgPrint->grid())
        return;
    // currentPrinter() is handed to the grid printer before each print and preview.
    pdbgPrint->setPrinter(&currentPrinter());
    // Only a Failed outcome shows the message; other outcomes are left to printChecked.
    if (reportui::printChecked(currentPrinter(), host_, pdbgPrint->jobName(), [this] { return pdbgPrint->Print(); })
        == reportui::PrintOutcome::Failed)
        showApplicationError(owner_.printDesktop(), kGridNotPrinted);
}

void TdlgPrint::previewGrid()
{
    if (!pdbgPrint->grid())
        return;
    pdbgPrint->setPrinter(&currentPrinter());
    pdbgPrint->Preview(this);
}

void TdlgPrint::acAcceptExecute()
{
    if (rgCurrentGrid->isChecked()) {
        printGrid();
        return;
    }
    // Row 0, or no row, prints nothing. A file that fails to load has already been reported by
    // LoadFile.
    if (selectedIndex() <= 0 || !LoadFile())
        return;
    report::Report &r = owner_.printReport();
    const ReportHostScope scope(r, host_);
    if (r.PrepareReport()) {
        // The entry's text becomes the title, which is also the job name passed to printChecked.
        r.SetTitle(selectedText());
        // Beside the owner: OK closes this dialog, and the list should stay to be read.
        r.showWarnings(owner_.printOwnerWindow());
        const auto print = [&r] {
            // One copy of all pages on currentPrinter().
            return reportui::printPreparedReport(r, &currentPrinter(), QString(), 1, false, report::PrintRange::AllPages);
        };
        if (reportui::printChecked(currentPrinter(), host_, r.Title(), print) == reportui::PrintOutcome::Failed)
            showApplicationError(owner_.printDesktop(), kReportNotPrinted);
    }
}

void TdlgPrint::acPreviewExecute()
{
    if (rbExtReports->isChecked()) {
        if (selectedIndex() <= 0 || !LoadFile())
            return;
        report::Report &r = owner_.printReport();
        const ReportHostScope scope(r, host_);
        reportui::showReport(r, this, &currentPrinter());
    } else if (rgCurrentGrid->isChecked() && rgCurrentGrid->isEnabled()) {
        previewGrid();
    }
}

void TdlgPrint::acExportExecute()
{
    // filters and extensions are matched by index, and the same index picks the export format
    // below.
    static const QStringList filters{QStringLiteral("Документ RTF (*.rtf)"), QStringLiteral("Книга MS Excel (*.xls)"),
                                     QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("Страница HTML (*.htm)"),
                                     QStringLiteral("Текстовый файл (*.txt)")};
    static const QStringList extensions{QStringLiteral("rtf"), QStringLiteral("xls"), QStringLiteral("xlsx"),
                                        QStringLiteral("htm"), QStringLiteral("txt")};
    int filter = 0;
    QString file = owner_.printDesktop().chooseSaveFile(QStringLiteral("Экспорт"), QString(), filters, &filter);
    if (file.isEmpty())
        return;
    // An index outside the list falls back to the first filter, RTF.
    if (filter < 0 || filter >= filters.size())
        filter = 0;
    // The filter chosen, not the extension typed, picks the format; a name typed without an
    // extension takes the filter's.
    if (QFileInfo(file).suffix().isEmpty())
        file += u'.' + extensions[filter];

    if (rgCurrentGrid->isChecked()) {
        if (!pdbgPrint->grid())
            return;
        QString error;
        // gridExportFormatForFilter maps the same index to a grid format; a failure shows the
        // error it wrote.
        if (!exportGrid(*pdbgPrint->grid(), gridExportFormatForFilter(filter), file, &error))
            showApplicationError(owner_.printDesktop(), error);
        return;
    }
    if (!rbExtReports->isChecked() || selectedIndex() <= 0 || !LoadFile())
        return;
    // "MS Excel" and "Excel (.xlsx)" write a workbook of the cells the ";" text would hold; the
    // engine's filters follow in the dialog's order.
    std::vector<std::unique_ptr<report::ExportFilter>> all = report::ExportFilters::all();
    all[1] = std::make_unique<ReportWorkbookFilter>();
    // Replacing entry 1 and inserting at 2 shifts the engine's later filters by one, so the index
    // matches the dialog's list: filter 3 (HTML) takes the engine's entry 2.
    all.insert(all.begin() + 2, std::make_unique<ReportXlsxFilter>());
    report::ExportFilter &f = *all[size_t(filter)];
    // Only RTF is stretched, by 1.3 horizontally; every format keeps empty lines.
    f.scaleX = filter == 0 ? 1.3 : 1.0;
    f.scaleY = 1.0;
    f.keepEmptyLines = true;
    report::Report &r = owner_.printReport();
    const ReportHostScope scope(r, host_);
    r.PrepareReport();
    r.showWarnings(this);
    r.ExportTo(f, file);
}

void TdlgPrint::acReportAddExecute()
{
    int filter = 0;
    const QString path = owner_.printDesktop().chooseOpenFile(QStringLiteral("Добавить отчет"), QString(),
                                                              {QStringLiteral("Файлы отчетов (*.frf)")}, &filter);
    if (path.isEmpty())
        return;
    const QFileInfo fi(path);
    // An entry is the full path without its extension, e.g. /data/Plan.frf becomes /data/Plan, so
    // GetReportFileName uses it as it stands.
    const QString entry = fi.suffix().isEmpty() ? path : fi.path() + u'/' + fi.completeBaseName();
    selectIndex(addEntry(entry));
    // The entry joins the recent list only if that exact text is not there yet. The menu is
    // rebuilt only when the list changed.
    if (!mruReports.contains(entry) && mruReports.add(entry))
        mruReportsChange();
}

void TdlgPrint::chooseRecent(const QString &text)
{
    // The chosen entry moves to the top and is then selected.
    if (mruReports.moveToTop(text))
        mruReportsChange();
    mruReportsClick(text);
}

void TdlgPrint::mruReportsClick(const QString &text)
{
    // A recent entry whose file is gone is dropped from the list rather than shown.
    if (QFileInfo(text + u'.' + kExtension).isFile()) {
        int row = findEntry(text);
        if (row < 0)
            row = addEntry(text);
        selectIndex(row);
    } else if (mruReports.remove(text)) {
        mruReportsChange();
    }
}

void TdlgPrint::mruReportsChange()
{
    mruMenu->clear();
    for (const QString &e : mruReports.entries())
        mruMenu->addAction(e);
    // With no entries the add button has no menu. With entries, its arrow opens the recent list
    // while a plain click still adds.
    if (mruReports.isEmpty()) {
        tsiAddReport->setMenu(nullptr);
        tsiAddReport->setPopupMode(QToolButton::DelayedPopup);
    } else {
        tsiAddReport->setMenu(mruMenu);
        tsiAddReport->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void TdlgPrint::acReportDesignExecute()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    report::Report &r = owner_.printReport();
    // Row 0 starts from a cleared report named «Untitled»; any other row loads its file first.
    if (index != 0) {
        if (!LoadFile())
            return;
    } else {
        r.Clear();
        r.SetFileName(QStringLiteral("Untitled"));
    }
    {
        host_.setTemplateFolder(ReportsFolder); // a new template is saved where the list is read
        const ReportHostScope scope(r, host_);
        reportui::designReport(r, this, &currentPrinter());
    }
    const QString name = QFileInfo(r.FileName()).completeBaseName();
    // If the designer left another file name, the list is re-read and that name selected. A name
    // not found, or found only at row 0, leaves nothing selected.
    if (name != selectedText()) {
        FillReportsList(lbReportsList, ReportsFolder);
        selectIndex(findEntry(name) > 0 ? findEntry(name) : -1);
    }
}

void TdlgPrint::acChangeReportsPlaceExecute()
{
    const QString folder = owner_.printDesktop().chooseFolder(QStringLiteral("Укажите папку"), ReportsFolder);
    // A cancelled or non-folder choice changes nothing. Otherwise the selection is cleared, since
    // the old entries are gone.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    ReportsFolder = folder;
    FillReportsList(lbReportsList, ReportsFolder);
    selectIndex(-1);
}

void TdlgPrint::lbReportsListDblClick()
{
    // Enabling is refreshed first, so the choice below follows the current selection: a template
    // or the grid prints, and row 0 opens the designer.
    updateActions();
    if (acAccept->isEnabled())
        runGuarded([this] { acAcceptExecute(); });
    else if (acReportDesign->isEnabled())
        runGuarded([this] { acReportDesignExecute(); });
}

void TdlgPrint::lbReportsListKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl, Alt and Meta count, so flags such as the keypad one do not block the key.
    // Plain Delete moves the file to the trash, and Shift+Delete deletes it for good. Row 0, or no
    // selection, does nothing.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key != Qt::Key_Delete || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) || selectedIndex() <= 0)
        return;
    const bool permanently = modifiers == Qt::ShiftModifier;
    const QString path = GetReportFileName();
    Desktop &d = owner_.printDesktop();
    // The question the shell would ask before it deletes.
    const QString question = permanently
        ? QStringLiteral("Вы действительно хотите безвозвратно удалить файл «%1»?").arg(QFileInfo(path).fileName())
        : QStringLiteral("Вы действительно хотите переместить файл «%1» в корзину?").arg(QFileInfo(path).fileName());
    if (d.message(Message{question, QStringLiteral("Удаление файла"), MessageButton::Yes | MessageButton::No,
                          MessageButton::No, MessageIcon::Question, true})
        != MessageButton::Yes)
        return;
    // The list is re-read only when the Desktop reports the file deleted.
    if (d.deleteFile(path, permanently))
        FillReportsList(lbReportsList, ReportsFolder);
    updateActions();
}

void TdlgPrint::lbReportsListKeyPress(QChar ch)
{
    // Jumps to the next row after the selection whose first letter matches, comparing upper case
    // in the system locale, then wraps round from row 1. Row 0 is never a target.
    const QString key = QLocale::system().toUpper(QString(ch));
    const int count = lbReportsList->count();
    const int selected = selectedIndex();
    auto matches = [&](int row) {
        const QString t = lbReportsList->item(row)->text();
        return !t.isEmpty() && QLocale::system().toUpper(t.left(1)) == key;
    };
    for (int row = selected + 1; row < count; ++row)
        if (matches(row)) {
            selectIndex(row);
            return;
        }
    // The wrap stops before the selected row, so a single match that is already selected stays
    // put.
    for (int row = 1; row < selected; ++row)
        if (matches(row)) {
            selectIndex(row);
            return;
        }
}

bool TdlgPrint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbReportsList) {
        if (event->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Auto-repeat releases are ignored, so holding Delete asks only once.
            if (!k->isAutoRepeat())
                lbReportsListKeyUp(k->key(), k->modifiers());
        } else if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const QString text = k->text();
            // Only one printable, non-space character typed without Ctrl or Alt counts as a letter
            // jump.
            if (text.size() == 1 && text[0].isPrint() && !text[0].isSpace()
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                lbReportsListKeyPress(text[0]);
            // Not consumed: the list's own keyboard search acts on it afterwards.
        }
    }
    return TdlgStandart::eventFilter(watched, event);
}

} // namespace tabulon
