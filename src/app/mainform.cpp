/*
 * Builds and drives the main window: actions, menus and toolbars, the schedule grid, the status
 * panels, and the handlers that open, save, import and close a folder. Commands run inside
 * runGuarded with the desktop, and most are followed by updateMainActions, which also runs each
 * time the event loop is about to wait. Edit commands act on the focused line editor when there is
 * one; otherwise undo and redo step the document's change history. Every load path ends in
 * afterLoad, which refreshes the recent menu, the actions, the status panels and any load report.
 * The destructor deletes the windows over the tables before the grid lets go of its table.
 */
#include "mainform.h"

#include "data/changehistory.h"
#include "data/desktop.h"
#include "data/errorhandling.h"
#include "data/machine.h"
#include "data/recoverycopy.h"
#include "data/registry.h"
#include "duelistdlg.h"
#include "newscheduledlg.h"
#include "schedulepropertiesdlg.h"
#include "duemarks.h"
#include "helpcommands.h"
#include "historypanel.h"
#include "importdlg.h"
#include "icons/mainimages.h"
#include "instrumentsform.h"
#include "loadreportdlg.h"
#include "printing/printerchoice.h"
#include "export/schedulecolumns.h"
#include "printing/scheduleprintdlg.h"
#include "reportui/copyablelist.h"
#include "schedule/nextyearcommand.h"
#include "schedule/schedulereportsource.h"
#include "selectioncommands.h"
#include "vendornumbersdlg.h"

#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace tabulon {

using grid::FooterKind;
using grid::GridColumn;
using memtable::Table;
using memtable::TableState;

namespace {

// The text editor the edit commands act on: the focused line editor, also inside a spin box or
// an editable combo box (the grid's in-place editors).
QLineEdit *focusedLineEdit()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line;
    // A spin box's text editor is its child QLineEdit. An editable combo box returns its own
    // editor, and a non-editable one returns null.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->findChild<QLineEdit *>();
    if (auto *box = qobject_cast<QComboBox *>(w))
        return box->lineEdit();
    return nullptr;
}

} // namespace

const QRect &TfmMain::designBounds()
{
    // The window's placement until restoreLayout applies a saved one.
    static const QRect r(488, 100, 696, 480);
    return r;
}

TfmMain::TfmMain(Desktop &desktop, Registry &registry, const QString &programFolder)
    : TfmStorage(desktop, registry, nullptr, QStringLiteral("TfmMain"), false), doc_(desktop),
      commands_(doc_, *this, registry, programFolder), dueWindow_(Machine::native(), DueWindow::storedDays(registry))
{
    setGeometry(designBounds());
    setWindowIcon(applicationIcon());
    // The actions must exist before createMenusAndToolbars places them in menus and bars.
    createMainActions();
    createMenusAndToolbars();
    createGrid();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    // Panel 0 holds the year (50 wide, centred) and panel 1 the client's name (200 wide);
    // showFolderSettings fills them in that order.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(StatusBar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(i == 0 ? 50 : 200);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        StatusBar->addWidget(panels_[i]);
    }
    panels_[0]->setAlignment(Qt::AlignCenter);
    // Its own height is its least one: the main window gives a status bar no more than that.
    StatusBar->setMinimumHeight(StatusBar->sizeHint().height());
    setStatusBar(StatusBar);
    setEdgeAligned(StatusBar, Qt::BottomEdge);
    // createPropertiesCommand needs mnFile and both status panels, so it runs only after they
    // exist.
    createPropertiesCommand();

    // The grid area stays hidden until a folder has been read.
    place->hide();

    // 1. The saved layout; 2. no data folder yet; 3. Russian input: the platform has no
    // input-language switch of the application's own, the keyboard layout is the desktop's;
    // 4. the caption; 5. the recent folders; 6. the groups' lookup fields may be written
    // although their table is read-only (Document sets it up so).
    restoreLayout();
    doc_.setFolder(QString());
    setCaption(QStringLiteral("Графики"));
    commands_.readRecent();
    rebuildRecentMenu();
    tables().tInstrumentCategories.setIgnoreReadOnlyFieldWrites(true);
    commands_.watchReadOnlyEdits();

    // aboutToBlock fires whenever the event loop is about to wait, so the actions' enabled states
    // and captions are refreshed after every batch of events without wiring each source.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfmMain::updateMainActions);
    updateMainActions();
}

TfmMain::~TfmMain()
{
    // The windows over the tables go before the tables do.
    delete dlgDueList_.data();
    delete dlgVendorNumbers_.data();
    delete fmInstruments_;
    fmInstruments_ = nullptr;
    dbgData->gridModel()->setRowMarker({}, QString()); // it reads the due window, which goes first
    dbgData->setTable(nullptr);
}

// ------------------------------------------------------------------ actions

QAction *TfmMain::addMainAction(const QString &caption, const QString &hint, const QKeySequence &key, int image,
                                const QString &category)
{
    auto *a = new QAction(caption, this);
    // A hint holds the tooltip before a bar and a longer text after it; only the tooltip is shown,
    // the status bar keeps the year and the client.
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(u'&') : hint.section(u'|', 0, 0));
    if (!key.isEmpty())
        a->setShortcut(key);
    // In window context the shortcuts work while this window is active; the edit commands are
    // switched to application context below.
    a->setShortcutContext(Qt::WindowShortcut);
    if (image >= 0)
        a->setIcon(mainImage(image));
    a->setProperty("category", category);
    QMainWindow::addAction(a);
    return a;
}

void TfmMain::createMainActions()
{
    const QString edit = QStringLiteral("Edit");
    acEditCut = addMainAction(QStringLiteral("&Вырезать"), QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"),
                              QKeySequence(Qt::CTRL | Qt::Key_X), 12, edit);
    acEditCopy = addMainAction(QStringLiteral("&Копировать"), QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"),
                               QKeySequence(Qt::CTRL | Qt::Key_C), 13, edit);
    acEditPaste = addMainAction(QStringLiteral("В&ставить"), QStringLiteral("Paste|Inserts Clipboard contents"),
                                QKeySequence(Qt::CTRL | Qt::Key_V), 14, edit);
    acEditUndo = addMainAction(QStringLiteral("&Отменить"), QStringLiteral("Undo|Reverts the last action"),
                               QKeySequence(Qt::CTRL | Qt::Key_Z), 15, edit);
    acEditRedo = addMainAction(QStringLiteral("&Повторить"), QStringLiteral("Повторить"),
                               QKeySequence(Qt::CTRL | Qt::Key_Y), 20, edit);
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z; this replaces the single key that addMainAction
    // set.
    acEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    acEditDelete = addMainAction(QStringLiteral("&Удалить"), QStringLiteral("Delete|Erases the selection"),
                                 QKeySequence(Qt::Key_Delete), 16, edit);
    acFileOpen = addMainAction(QStringLiteral("&Открыть"), QStringLiteral("Открыть"), QKeySequence(Qt::CTRL | Qt::Key_O), 17, {});
    acFileSave = addMainAction(QStringLiteral("&Сохранить"), QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), 18, {});
    acFileSaveAs = addMainAction(QStringLiteral("Сохранить как..."), QStringLiteral("Сохранить как..."), {}, -1, {});
    acFilePrintSetup = addMainAction(QStringLiteral("Выбор принтера"), QString(), {}, -1, {});
    acDataSetDeleteAll = addMainAction(QStringLiteral("Удалисть все"), QStringLiteral("Удалисть все"),
                                       QKeySequence(Qt::CTRL | Qt::Key_F8), 19, QStringLiteral("Dataset"));
    // The edit commands act on the focused editor only; elsewhere the keys stay the grid's.
    for (QAction *a : {acEditCut, acEditCopy, acEditPaste, acEditUndo, acEditRedo, acEditDelete}) {
        // In application context the keys work in any of the program's windows; runEditCommand
        // then decides what they act on.
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, [this, a] { runEditCommand(a); });
    }
    // Insert answers both F3 and Ctrl+F3.
    acDataSetInsert->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F3)});

    connect(acFileOpen, &QAction::triggered, this, &TfmMain::acFileOpenExecute);
    connect(acFileSave, &QAction::triggered, this, &TfmMain::acFileSaveExecute);
    connect(acFileSaveAs, &QAction::triggered, this, &TfmMain::acFileSaveAsExecute);
    connect(acFilePrintSetup, &QAction::triggered, this, &TfmMain::acFilePrintSetupExecute);
    connect(acDataSetDeleteAll, &QAction::triggered, this, &TfmMain::acDataSetDeleteAllExecute);

    acFileNextYear = addMainAction(QStringLiteral("Создать график на следующий год..."),
                                   QStringLiteral("График на следующий год в пустой папке"), {}, -1, {});
    acViewDueList = addMainAction(QStringLiteral("Проверка графика"),
                                  QStringLiteral("Строки не по графику, со сроком поверки в ближайшие дни и с истёкшим сроком"), {}, -1, {});
    acFileNew = addMainAction(QStringLiteral("Новый график..."),
                              QStringLiteral("График нового заказчика в своей папке"), {}, -1, {});
    acFileNew->setObjectName(QStringLiteral("acFileNew"));
    connect(acFileNew, &QAction::triggered, this, &TfmMain::acFileNewExecute);
    acFileImport = addMainAction(QStringLiteral("Импорт из таблицы..."),
                                 QStringLiteral("Приборы из списка заказчика (.xlsx, .ods, .csv) в открытый график"), {}, -1, {});
    acFileImport->setObjectName(QStringLiteral("acFileImport"));
    connect(acFileImport, &QAction::triggered, this, &TfmMain::acFileImportExecute);
    connect(acFileNextYear, &QAction::triggered, this, &TfmMain::acFileNextYearExecute);
    connect(acViewDueList, &QAction::triggered, this, &TfmMain::acViewDueListExecute);
}

void TfmMain::runEditCommand(QAction *which)
{
    QLineEdit *line = focusedLineEdit();
    // With no text editor focused, undo and redo go to the document's history, but only when
    // historyCommandsApply allows it; the other edit commands then do nothing.
    if (!line && (which == acEditUndo || which == acEditRedo)) {
        if (historyCommandsApply())
            stepHistory(which == acEditRedo);
        return;
    }
    if (!line)
        return;
    if (which == acEditCut)
        line->cut();
    else if (which == acEditCopy)
        line->copy();
    else if (which == acEditPaste)
        line->paste();
    else if (which == acEditUndo)
        line->undo();
    else if (which == acEditRedo)
        line->redo();
    else if (which == acEditDelete)
        line->del();
}

void TfmMain::updateMainActions()
{
    QLineEdit *line = focusedLineEdit();
    // Cut, paste and delete need a writable editor. Cut and copy also require the Normal echo
    // mode, so text shown masked never reaches the clipboard.
    const bool writable = line && !line->isReadOnly();
    const bool selected = line && line->hasSelectedText();
    acEditCut->setEnabled(writable && selected && line->echoMode() == QLineEdit::Normal);
    acEditCopy->setEnabled(selected && line->echoMode() == QLineEdit::Normal);
    acEditPaste->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
    if (line) {
        acEditUndo->setText(QStringLiteral("&Отменить"));
        acEditRedo->setText(QStringLiteral("&Повторить"));
        acEditUndo->setEnabled(writable && line->isUndoAvailable());
        acEditRedo->setEnabled(writable && line->isRedoAvailable());
    } else {
        const ChangeHistory &history = doc_.history();
        const bool apply = historyCommandsApply();
        // A modified row still being edited counts as the latest change: undo is offered as
        // «правку строки», and redo stays disabled until the row is posted or cancelled.
        const bool pending = apply && pendingRow();
        acEditUndo->setText(pending ? QStringLiteral("&Отменить: правку строки") : u'&' + history.undoCaption());
        acEditRedo->setText(u'&' + history.redoCaption());
        acEditUndo->setEnabled(apply && (pending || history.canUndo()));
        acEditRedo->setEnabled(apply && !pending && history.canRedo());
    }
    acEditDelete->setEnabled(writable && selected);
    // Text typed into a cell and not written into its row yet is a change too.
    bool typing = false;
    // Any grid the commands reach that has an uncommitted editor change enables Save, even when
    // the document itself reports nothing to save.
    for (grid::DataGrid *g : findChildren<grid::DataGrid *>())
        typing = typing || (commandsReach(g) && g->editorHasChange());
    acFileSave->setEnabled(commands_.canSave() || (typing && doc_.isLoaded() && !doc_.isReadOnly()));
    acFileSaveAs->setEnabled(commands_.canSaveAs());
    acFileNextYear->setEnabled(doc_.isLoaded());
    // Import needs a writable schedule table as well as a loaded, writable folder.
    acFileImport->setEnabled(doc_.isLoaded() && !doc_.isReadOnly() && !tables().tSchedule.readOnly());
    acFileProperties->setEnabled(doc_.isLoaded());
    acViewDueList->setEnabled(doc_.isLoaded());
    Table &s = tables().tSchedule;
    acDataSetDeleteAll->setEnabled(s.isActive() && !s.readOnly() && !s.isEmpty());
    updateActions();
}

bool TfmMain::historyCommandsApply() const
{
    // History steps are refused while nothing is loaded or while a modal dialog is open.
    if (!doc_.isLoaded() || QApplication::activeModalWidget())
        return false;
    // Other windows (the picker, the print dialogs) have undo of their own or none.
    QWidget *active = QApplication::activeWindow();
    if (active != this && (!dlgVendorNumbers_ || active != dlgVendorNumbers_.data()))
        return false;
    // An editor open in a grid keeps the keys: they belong to the text being typed.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w != QApplication::focusWidget() && qobject_cast<QAbstractItemView *>(w))
            return false;
    // This is reached only when no ancestor of the focused widget is an item view. The focused
    // widget itself is skipped, so a focused grid does not block history steps.
    return true;
}

Table *TfmMain::pendingRow()
{
    // Vendor numbers are checked before the schedule, so an unposted edit there is the one found
    // first.
    for (Table *t : {&tables().tVendorNumbers, &tables().tSchedule})
        if (t->isActive() && t->isEditing() && t->isModified())
            return t;
    return nullptr;
}

void TfmMain::stepHistory(bool forward)
{
    runGuarded(desktop(), [&] {
        // With a row pending, redo does nothing, and undo cancels the row's edit without touching
        // the history.
        if (Table *pending = pendingRow()) {
            // What was typed into a row and not posted is the latest change: undo drops it.
            if (!forward)
                pending->cancel();
            return;
        }
        if (forward)
            doc_.history().redo();
        else
            doc_.history().undo();
    });
}

// ------------------------------------------------------------------ menus and toolbars

void TfmMain::createMenusAndToolbars()
{
    // The menu bar is a toolbar of its own (row 0) so that it can be moved like the others.
    TBToolbar3 = new QToolBar(QStringLiteral("Меню"), this);
    TBToolbar3->setObjectName(QStringLiteral("TBToolbar3"));
    // Its toggle is hidden so the menu bar is never offered for hiding among the toolbars.
    TBToolbar3->toggleViewAction()->setVisible(false);
    menuBar = new QMenuBar(TBToolbar3);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // A non-native menu bar stays inside the toolbar on every platform.
    menuBar->setNativeMenuBar(false);
    menuBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TBToolbar3->addWidget(menuBar);

    mnFile = menuBar->addMenu(QStringLiteral("Файл"));
    mnFile->addAction(acFileNew);
    mnFile->addAction(acFileImport);
    mnFile->addAction(acFileOpen);
    mnFile->addAction(acFileSave);
    mnFile->addAction(acFileSaveAs);
    mnFile->addAction(acFileNextYear);
    mnFile->addSeparator();
    mnFile->addAction(acFilePrintSetup);
    mnFile->addAction(acPrint);
    mnFile->addSeparator();
    // rebuildRecentMenu inserts the recent folders before mruSeparator_, between the two
    // separators and above Exit.
    mruSeparator_ = mnFile->addSeparator();
    TBItem22 = mnFile->addAction(QStringLiteral("Вы&xод"));
    TBItem22->setObjectName(QStringLiteral("TBItem22"));
    connect(TBItem22, &QAction::triggered, this, &QWidget::close);

    mnEdit = menuBar->addMenu(QStringLiteral("Правка"));
    mnEdit->addAction(acEditUndo);
    mnEdit->addAction(acEditRedo);
    mnEdit->addSeparator();
    for (QAction *a : {acEditCut, acEditCopy, acEditPaste, acEditDelete})
        mnEdit->addAction(a);
    // The rows selected in the schedule grid: one field on all of them, or copied as a table.
    selectionCommands_ = new ScheduleSelectionCommands(doc_, *dbgData, desktop(), this);
    mnEdit->addSeparator();
    mnEdit->addAction(selectionCommands_->acEditSelected);
    mnEdit->addAction(selectionCommands_->acCopyRows);

    TBToolbar4 = new QToolBar(QStringLiteral("Файл"), this);
    TBToolbar4->setObjectName(QStringLiteral("TBToolbar4"));
    for (QAction *a : {acFileOpen, acFileSave, acPrint})
        TBToolbar4->addAction(a);
    TBToolbar2 = new QToolBar(QStringLiteral("Правка"), this);
    TBToolbar2->setObjectName(QStringLiteral("TBToolbar2"));
    for (QAction *a : {acEditCut, acEditCopy, acEditPaste, acEditUndo, acEditRedo, acEditDelete})
        TBToolbar2->addAction(a);

    mnView = menuBar->addMenu(QStringLiteral("Вид"));
    mnToolbars = mnView->addMenu(QStringLiteral("Панель инструментов"));
    for (QToolBar *bar : {TBToolbar4, TBToolbar2, TBToolbar1})
        mnToolbars->addAction(bar->toggleViewAction());
    QMenu *columns = mnView->addMenu(QStringLiteral("Столбцы"));
    columns->setObjectName(QStringLiteral("mnColumns"));
    // The columns menu is rebuilt each time it opens, so it lists the grid's current columns.
    connect(columns, &QMenu::aboutToShow, this, [this, columns] {
        columns->clear();
        dbgData->fillColumnsMenu(columns);
    });
    mnView->addAction(acViewDueList);
    dkHistory = new HistoryPanel(doc_.history(), desktop(), this);
    addDockWidget(Qt::RightDockWidgetArea, dkHistory);
    // The history dock starts hidden, and its own toggle action becomes the View menu entry.
    dkHistory->hide();
    acViewHistory = dkHistory->toggleViewAction();
    acViewHistory->setObjectName(QStringLiteral("acViewHistory"));
    acViewHistory->setText(QStringLiteral("Журнал изменений"));
    mnView->addAction(acViewHistory);

    mnHelp = menuBar->addMenu(QStringLiteral("Помощь"));
    TBItem33 = mnHelp->addAction(QStringLiteral("Тех.поддержка"));
    TBItem33->setObjectName(QStringLiteral("TBItem33"));
    TBItem28 = mnHelp->addAction(QStringLiteral("О программе"));
    TBItem28->setObjectName(QStringLiteral("TBItem28"));
    connect(TBItem33, &QAction::triggered, this, &TfmMain::TBItem33Click);
    connect(TBItem28, &QAction::triggered, this, &TfmMain::TBItem28Click);

    // The records toolbar: a split button in place of the plain delete button, its drop-down
    // holding delete all.
    tbiDelete = new QToolButton(TBToolbar1);
    tbiDelete->setObjectName(QStringLiteral("tbiDelete"));
    tbiDelete->setDefaultAction(acDataSetDelete);
    tbiDelete->setPopupMode(QToolButton::MenuButtonPopup);
    auto *deleteMenu = new QMenu(tbiDelete);
    deleteMenu->addAction(acDataSetDeleteAll);
    tbiDelete->setMenu(deleteMenu);
    // The split button takes delete's place in the bar, and then the plain action is removed from
    // it.
    TBToolbar1->insertWidget(acDataSetDelete, tbiDelete);
    TBToolbar1->removeAction(acDataSetDelete);

    // Rows of the top dock: the menu bar, then Файл and Правка, then Записи.
    removeToolBar(TBToolbar1);
    for (QToolBar *bar : {TBToolbar3, TBToolbar4, TBToolbar2, TBToolbar1}) {
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(true);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
    }
    addToolBar(Qt::TopToolBarArea, TBToolbar3);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, TBToolbar4);
    addToolBar(Qt::TopToolBarArea, TBToolbar2);
    addToolBarBreak(Qt::TopToolBarArea);
    // TBToolbar1 was removed above, so it is added again here on its own third row after the
    // second break.
    addToolBar(Qt::TopToolBarArea, TBToolbar1);
    TBToolbar1->show();
}

void TfmMain::rebuildRecentMenu()
{
    // Old items are freed with deleteLater rather than delete, because this runs from an item's
    // own triggered handler when a recent folder is opened.
    for (QAction *a : mruItems_) {
        mnFile->removeAction(a);
        a->deleteLater();
    }
    mruItems_.clear();
    const QStringList &entries = commands_.recent().entries();
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = entries[i];
        // Items are numbered from 1 as accelerators, and each '&' in a path is doubled so it shows
        // literally: 'C:\A&B' becomes '&1 C:\A&&B'.
        auto *item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace(u'&', QStringLiteral("&&"))), mnFile);
        item->setObjectName(QStringLiteral("MRU%1").arg(i));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { mruListClick(path); });
        mnFile->insertAction(mruSeparator_, item);
        mruItems_ << item;
    }
}

// ------------------------------------------------------------------ the schedule grid

void TfmMain::createGrid()
{
    TableSet &t = tables();
    // The same columns the command-line export writes.
    std::vector<GridColumn> c = scheduleGridColumns(&t);

    grid::DataGridOptions o = dbgData->options();
    o.highlightRequired = true;
    o.footer = true;
    dbgData->setOptions(o);
    dbgData->setColumns(c);
    setDataSet(&t.tSchedule);
    // What templates read: every table by its component name and the report data sources.
    setReportSource(std::make_unique<ScheduleReportSource>(t, &dueWindow_));

    showDueMarks(*dbgData, t, dueWindow_);
    // A unit's record changes its row's mark.
    connect(&t.tVerifications, &memtable::Table::rowsChanged, dbgData->viewport(), qOverload<>(&QWidget::update));

    connect(dbgData, &grid::DataGrid::editButtonClicked, this, &TfmMain::runColumnButton);
    dbgData->onKeyDown = [this](QKeyEvent *e) { return dbgDataKeyDown(e); };
    connect(dbgData, &QAbstractItemView::doubleClicked, this, [this] { dbgDataDblClick(); });
}

void TfmMain::runColumnButton(int column)
{
    const auto &cols = dbgData->columns();
    // Out-of-range columns, such as -1 from an invalid current index, are ignored.
    if (column < 0 || column >= int(cols.size()))
        return;
    const QString &field = cols[size_t(column)].fieldName;
    // The button's action is chosen by the column's field name, not its position.
    if (field == QLatin1String("InstrumentName"))
        dbgDataColumns2EditButtonClick();
    else if (field == QLatin1String("vendor_numbers"))
        dbgDataColumns12EditButtonClick();
}

bool TfmMain::dbgDataKeyDown(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        runColumnButton(dbgData->currentIndex().column());
        return false; // the grid's own handling goes on
    }
    // Ctrl+Insert inserts a row. If the table is not in insert state afterwards, the grid is told
    // to hold typing. The key is consumed either way.
    if (e->key() == Qt::Key_Insert && e->modifiers().testFlag(Qt::ControlModifier)) {
        if (Table *t = dbgData->table(); t && t->isActive()) {
            runGuarded(desktop(), [&] { t->insert(); });
            if (t->state() != TableState::Insert)
                dbgData->holdTyping();
        }
        return true;
    }
    return false;
}

void TfmMain::dbgDataDblClick() { runColumnButton(dbgData->currentIndex().column()); }

// ------------------------------------------------------------------ the picker and serial numbers

void TfmMain::dbgDataColumns2EditButtonClick()
{
    TableSet &t = tables();
    // Pending editor text must be committed first; if that fails, the picker does not open.
    if (!t.tSchedule.isActive() || !commitEditors())
        return;
    // The picker is made once and kept; later openings reuse it.
    if (!fmInstruments_)
        fmInstruments_ = new TfmInstruments(desktop(), registry(), t, this);
    runGuarded(desktop(), [&] {
        // Before showing, the picker is placed on the current schedule row's group and instrument.
        // A row with no group, or a group that is not found, leaves the picker where it was.
        const QVariant group = t.tSchedule.fieldByName(u"instrument_category_id").value();
        if (!group.isNull() && t.tInstrumentCategories.locate({QStringLiteral("instrument_category_id")}, {group})) {
            t.tInstruments.first();
            t.tInstruments.locate({QStringLiteral("instrument_id")}, {t.tSchedule.fieldByName(u"instrument_id").value()});
        }
    });
    const TfmInstruments::ModalResult result = fmInstruments_->showModal();
    if (result == TfmInstruments::ModalResult::Ok) {
        runGuarded(desktop(), [&] {
            const QVariant id = fmInstruments_->chosenInstrumentId();
            // The row is put into edit state only if needed, and then its instrument_id is set. A
            // null choice from an empty group writes null.
            if (!t.tSchedule.isEditing())
                t.tSchedule.edit();
            t.tSchedule.fieldByName(u"instrument_id").setValue(id);
        });
    }
    // A group filter lasts only while the picker is open.
    runGuarded(desktop(), [&] {
        fmInstruments_->dbgData->clearFilters();
        t.tInstrumentCategories.setFilterText(QString());
    });
    activateWindow();
    dbgData->setFocus();
}

void TfmMain::dbgDataColumns12EditButtonClick()
{
    if (!commitEditors())
        return;
    // The button toggles: a vendor numbers window that is already open is closed instead.
    if (dlgVendorNumbers_) {
        delete dlgVendorNumbers_.data();
        return;
    }
    if (!tables().tVendorNumbers.isActive())
        return;
    dlgVendorNumbers_ = new TdlgVendorNumbers(*this, tables(), desktop());
    // Ctrl+S saves from there too.
    dlgVendorNumbers_->addAction(acFileSave);
    dlgVendorNumbers_->show();
}

TdlgVendorNumbers *TfmMain::dlgVendorNumbers() const { return dlgVendorNumbers_.data(); }

// ------------------------------------------------------------------ due dates and next year

TdlgDueList *TfmMain::dlgDueList() const { return dlgDueList_.data(); }

void TfmMain::acViewDueListExecute()
{
    // The due list is made on first use and kept; later calls only bring it forward.
    if (!dlgDueList_)
        dlgDueList_ = new TdlgDueList(tables(), *dbgData, desktop(), dueWindow_, registry(), printReport().dataSource(), this);
    dlgDueList_->show();
    dlgDueList_->raise();
    dlgDueList_->activateWindow();
}

void TfmMain::acFileNextYearExecute()
{
    if (!commitEditors())
        return;
    NextYearCommand command(doc_);
    bool written = false;
    // The report window and the question appear only after the command has written the next year's
    // folder.
    runGuarded(desktop(), [&] { written = command.run(); });
    updateMainActions();
    if (!written)
        return;
    // The report window is shown without blocking and stays open beside the question.
    auto *shown = new report::CopyableList(this, QStringLiteral("dlgNextYearReport"), QStringLiteral("Графики"), QSize(800, 460));
    shown->setList(QStringLiteral("График на %1 год записан в папку %2").arg(command.year()).arg(command.folder()),
                    command.report());
    shown->show();
    const Message open{QStringLiteral("График на %1 год записан в папку «%2». Открыть его?").arg(command.year()).arg(command.folder()),
                       QStringLiteral("Графики"), MessageButton::Yes | MessageButton::No, MessageButton::Yes,
                       MessageIcon::Question};
    // Yes opens the new folder through the same path as a recent folder.
    if (desktop().message(open) == MessageButton::Yes)
        mruListClick(command.folder());
}

void TfmMain::acFileNewExecute()
{
    if (!commitEditors())
        return;
    // The folder open now, if any, is passed to the dialog and the command; the dialog offers the
    // current year plus one.
    const QString loaded = doc_.isLoaded() ? doc_.folder() : QString();
    TdlgNewSchedule dialog(desktop(), loaded, TdlgNewSchedule::shippedCatalogues(), QDate::currentDate().year() + 1, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const NewSchedule request = dialog.request();
    NewScheduleCommand command(desktop(), &doc_.fileSystem());
    bool written = false;
    runGuarded(desktop(), [&] { written = command.run(request, doc_.isLoaded() ? &doc_.tables() : nullptr, loaded); });
    if (written)
        mruListClick(QDir::toNativeSeparators(QFileInfo(request.target).absoluteFilePath()));
}

void TfmMain::acFileImportExecute()
{
    // isEnabled carries the loaded, writable-folder and writable-schedule rule set in
    // updateMainActions.
    if (!commitEditors() || !acFileImport->isEnabled())
        return;
    // The lines' instruments the catalogue could not decide on are chosen in the picker.
    const InstrumentPicker pick = [this](const import::InstrumentQuestion &q, const QString &start) {
        if (!fmInstruments_)
            fmInstruments_ = new TfmInstruments(desktop(), registry(), tables(), this);
        const QString what = QStringList{q.instrument.name, q.instrument.model}.join(u' ').trimmed();
        // An empty start id opens the picker without a preselection. A cancelled pick returns a
        // null QVariant, which becomes an empty string.
        return fmInstruments_->pickOne(what, start.isEmpty() ? QVariant() : QVariant(start)).toString();
    };
    runGuarded(desktop(), [&] { importFromSheet(doc_, desktop(), registry(), pick, this); });
    updateMainActions();
    dbgData->setFocus();
}

// ------------------------------------------------------------------ the schedule's properties

namespace {
// Runs a function on a double click of the widgets it watches.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(std::function<void()> run, QObject *parent) : QObject(parent), run_(std::move(run)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes on unchanged; a double click is consumed after the function
        // runs.
        if (event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        run_();
        return true;
    }

private:
    std::function<void()> run_;
};
} // namespace

void TfmMain::createPropertiesCommand()
{
    acFileProperties = addMainAction(QStringLiteral("Свойства графика..."),
                                     QStringLiteral("Заказчик и год графика"), {}, -1, {});
    acFileProperties->setObjectName(QStringLiteral("acFileProperties"));
    connect(acFileProperties, &QAction::triggered, this, &TfmMain::acFilePropertiesExecute);
    mnFile->insertAction(acFileNextYear, acFileProperties);
    // One filter, owned by the window, is shared by both status panels.
    auto *filter = new DoubleClickFilter([this] { acFilePropertiesExecute(); }, this);
    for (QLabel *panel : panels_) {
        panel->installEventFilter(filter);
        panel->setToolTip(QStringLiteral("Двойной щелчок — свойства графика"));
    }
    // Every history change refreshes the panels, so an undone properties change shows there too.
    connect(&doc_.history(), &ChangeHistory::changed, this, &TfmMain::showFolderSettings);
}

void TfmMain::showFolderSettings()
{
    // While a folder is read the panels say so; the load sets them when done.
    if (!doc_.isLoaded() || doc_.isLoading())
        return;
    Table &setup = tables().tSetup;
    const QString texts[2] = {setup.fieldByName(u"year").asString(), setup.fieldByName(u"client_name").asString()};
    // Only panels whose text differs are rewritten, which avoids the immediate repaint that
    // setStatusText forces.
    for (int i = 0; i < 2; ++i)
        if (statusText(i) != texts[i])
            setStatusText(i, texts[i]);
    // The year column's down button stops at the folder's year.
    dbgData->gridModel()->column(dbgData->columnIndex(QStringLiteral("schedule_year"))).spinMin = doc_.rules().settingsYear();
}

void TfmMain::acFilePropertiesExecute()
{
    if (!doc_.isLoaded() || QApplication::activeModalWidget() || !commitEditors())
        return;
    // A folder open read-only asks first, as any edit of it does.
    if (!runGuarded(desktop(), [&] { commands_.beforeEdit(); }))
        return;
    SchedulePropertiesCommand command(doc_);
    TdlgScheduleProperties dialog(command, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    runGuarded(desktop(), [&] { command.run(dialog.properties()); });
    updateMainActions();
}

// ------------------------------------------------------------------ document commands

void TfmMain::afterLoad(bool loaded)
{
    rebuildRecentMenu();
    updateMainActions();
    if (!loaded)
        return;
    showFolderSettings();
    // The load report opens only when the folder was read and the report has entries.
    if (!doc_.loadReport().isEmpty())
        showLoadReport();
}

void TfmMain::showLoadReport()
{
    // The report window is parented to the main window and shown without blocking it.
    auto *dlg = new TdlgLoadReport(doc_.loadReport(), doc_.folder(), this);
    dlg->show();
}

void TfmMain::acFileOpenExecute()
{
    bool loaded = false;
    runGuarded(desktop(), [&] { loaded = commands_.open(); });
    afterLoad(loaded);
}

void TfmMain::offerRecovery(RecoveryCopies &copies)
{
    bool loaded = false;
    // A recovery copy goes through the same afterLoad path as opening a folder.
    runGuarded(desktop(), [&] { loaded = copies.offer(commands_, doc_); });
    afterLoad(loaded);
}

void TfmMain::mruListClick(const QString &folder)
{
    bool loaded = false;
    runGuarded(desktop(), [&] { loaded = commands_.openRecent(folder); });
    afterLoad(loaded);
}

void TfmMain::acFileSaveExecute()
{
    if (!commitEditors())
        return;
    runGuarded(desktop(), [&] { commands_.save(); });
    updateMainActions();
}

void TfmMain::acFileSaveAsExecute()
{
    if (!commitEditors())
        return;
    runGuarded(desktop(), [&] { commands_.saveAs(); });
    // Save As can change the folder, so the recent list is rebuilt afterwards.
    rebuildRecentMenu();
    updateMainActions();
}

void TfmMain::acDataSetDeleteAllExecute()
{
    // The rules decide whether delete-all is allowed; a refusal ends here without a message.
    if (!doc_.rules().canDeleteAll())
        return;
    runGuarded(desktop(), [&] { doc_.rules().acDataSetDeleteAllExecute(); });
    updateMainActions();
}

void TfmMain::acFilePrintSetupExecute() { showPageSetup(this); }

void TfmMain::acPrintExecute(QAction *)
{
    // The schedule's own print dialog: templates see the schedule grouped by kind of measurement.
    auto *dialog = new TdlgPrintSchedule(*this); // frees itself when closed
    dialog->exec();
}

// ------------------------------------------------------------------ help

void TfmMain::TBItem28Click() { makeAboutBox(this)->exec(); }

// The client's name from status panel 1 is passed along.
void TfmMain::TBItem33Click() { writeToSupport(desktop(), statusText(1)); }

// ------------------------------------------------------------------ view side

QString TfmMain::printTitle(const QWidget &grid) const
{
    if (&grid != dbgData)
        return TfmStorage::printTitle(grid);
    // Panel 0 holds the year. A client's name, when there is one, is added after ' — '.
    const QString title = QStringLiteral("График поверки (калибровки) средств измерений на %1 год").arg(statusText(0));
    const QString client = statusText(1);
    return client.isEmpty() ? title : title + QStringLiteral(" — ") + client;
}

// The schedule grid prints with 3 key columns; other grids use the base class's count.
int TfmMain::printKeyColumns(const QWidget &grid) const { return &grid == dbgData ? 3 : TfmStorage::printKeyColumns(grid); }

// Panels outside 0–1 read as empty.
QString TfmMain::statusText(int panel) const { return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString(); }

void TfmMain::setCaption(const QString &caption) { setWindowTitle(caption); }

void TfmMain::setStatusText(int panel, const QString &text)
{
    if (panel < 0 || panel >= 2)
        return;
    panels_[panel]->setText(text);
    // The panels keep their widths: a client's name longer than its panel is read in full here.
    const bool cut = panels_[panel]->fontMetrics().horizontalAdvance(text) > panels_[panel]->contentsRect().width();
    panels_[panel]->setToolTip(cut ? text : QString());
    // repaint draws at once rather than waiting for the event loop's next pass.
    StatusBar->repaint();
}

void TfmMain::setGridPanelVisible(bool visible) { place->setVisible(visible); }

bool TfmMain::event(QEvent *e)
{
    // The status bar has its two panels and no text of its own: a hint never covers them.
    if (e->type() == QEvent::StatusTip)
        return true;
    return TfmStorage::event(e);
}

// ------------------------------------------------------------------ closing

void TfmMain::FormClose(CloseAction &action)
{
    // Closing is refused with CloseAction::None when an editor cannot be committed or closeQuery
    // does not agree.
    if (!commitEditors()) {
        action = CloseAction::None;
        return;
    }
    bool goOn = false;
    runGuarded(desktop(), [&] { goOn = commands_.closeQuery(); });
    if (!goOn) {
        action = CloseAction::None;
        return;
    }
    // The vendor numbers window goes before the base close handling, and the settings are written
    // last.
    delete dlgVendorNumbers_.data();
    TfmStorage::FormClose(action);
    commands_.writeSettings();
}

} // namespace tabulon
