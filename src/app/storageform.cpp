/*
 * Builds a record-browsing main window: a toolbar of table commands over a DataGrid, a report data
 * source for printing, and a layout kept in the Registry. Each record command is a QAction paired
 * in recordOps_ with a table operation. It acts on activeGrid(), the focused grid of this window
 * or else the last one that had focus. The actions' enabled state is recomputed on focus changes
 * and whenever the event loop is about to wait. Report tables are gathered into a TableDataSource
 * that is rebuilt on each change and handed to frReport. restoreLayout and saveLayout keep the
 * window state, geometry, toolbars, grid layouts and the sizes of edge-aligned controls under the
 * window class's key; saveLayout runs when the window closes.
 */
#include "storageform.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "data/registry.h"
#include "data/tablecaptions.h"
#include "icons/storageimages.h"
#include "memtable/table.h"
#include "printing/printdlg.h"
#include "report/tabledatasource.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <QtEndian>

namespace tabulon {

using memtable::Table;
using memtable::TableState;

namespace {

// Only the presence of this property is tested; the edge stored in it is not read back here.
const char *const kAlignProperty = "tabulonEdge";
// 1 << 20 is 1,048,576 bytes, the most readBinary is asked to return for a toolbar or grid layout
// record.
constexpr int kMaxRecord = 1 << 20; // toolbar and grid layout records

// Each value becomes 4 little-endian bytes: {1, 2} gives 8 bytes, 01 00 00 00 02 00 00 00.
QByteArray int32s(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        out.append(b, 4);
    }
    return out;
}

// Reads a record of n 32-bit little-endian integers over the values it starts from; a shorter
// stored value fills only the leading part.
void readInt32s(const QByteArray &bytes, int *values, int n)
{
    // The record starts as the current values, and the stored bytes overwrite only its start. With
    // n = 4 and 8 stored bytes, the first two values are replaced and the last two keep their
    // defaults.
    QByteArray record = int32s({});
    for (int i = 0; i < n; ++i)
        record += int32s({values[i]});
    record.replace(0, bytes.size(), bytes);
    for (int i = 0; i < n; ++i)
        values[i] = qFromLittleEndian<qint32>(record.constData() + 4 * i);
}

} // namespace

const QRect &TfmStorage::designBounds()
{
    // A function-local static, so the returned reference stays valid for the program's life.
    static const QRect r(192, 107, 696, 480);
    return r;
}

TfmStorage::TfmStorage(Desktop &desktop, Registry &registry, QWidget *owner, const QString &windowClass,
                       bool restoreNow)
    : QMainWindow(owner), desktop_(desktop), registry_(registry), windowClass_(windowClass)
{
    // The object name is the window class, which also names the registry key the layout lives
    // under.
    setObjectName(windowClass);
    setGeometry(designBounds());
    setDockNestingEnabled(true);

    TBToolbar1 = new QToolBar(QStringLiteral("Записи"), this);
    TBToolbar1->setObjectName(QStringLiteral("TBToolbar1"));
    TBToolbar1->setIconSize(QSize(16, 16));
    TBToolbar1->setMovable(true);
    TBToolbar1->setFloatable(true);
    TBToolbar1->setAllowedAreas(Qt::AllToolBarAreas);
    QMainWindow::addToolBar(Qt::TopToolBarArea, TBToolbar1);

    place = new QWidget(this);
    place->setObjectName(QStringLiteral("place"));
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dbgData = new grid::DataGrid(place);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    layout->addWidget(dbgData);
    setCentralWidget(place);

    grid::DataGridOptions o;
    o.autoSortMarking = true;
    o.incrementalSearch = true;
    o.findDialog = false;
    o.confirmDelete = false;
    o.cancelUntouchedInsert = false;
    dbgData->setOptions(o);
    dbgData->setFilterRowVisible(true);
    // Errors raised while the grid works on its table go through runGuarded, so the desktop shows
    // them instead of them escaping the grid.
    dbgData->setErrorHandler([this](const std::function<void()> &work) { return runGuarded(desktop_, work); });
    connect(dbgData, &grid::DataGrid::titleBtnClick, this, [this](int col) { dbgDataTitleBtnClick(dbgData, col); });

    createActions();
    // The walk from the newly focused widget up its parents finds the nearest grid of this window.
    // That grid becomes lastGrid_, so the commands keep acting on it once focus moves to the
    // toolbar or elsewhere. Focus that reaches no such grid leaves lastGrid_ as it was.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (QWidget *w = now; w; w = w->parentWidget())
            if (auto *g = qobject_cast<grid::DataGrid *>(w); g && commandsReach(g)) {
                lastGrid_ = g;
                updateActions();
                return;
            }
    });
    // aboutToBlock fires before each wait of the event loop, so button states follow table changes
    // that send no signal to this window.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfmStorage::updateActions);
    // With restoreNow false nothing is read here; controls are only found by restoreLayout if they
    // already exist when it runs.
    if (restoreNow)
        restoreLayout();
}

// ------------------------------------------------------------------ actions

QAction *TfmStorage::addAction(const QString &caption, const QString &hint, const QKeySequence &key, int image,
                               const QString &category)
{
    // Parented to the window, which owns the action and deletes it with itself.
    auto *a = new QAction(caption, this);
    // Hints are tooltips only: the status bar keeps what the window writes there.
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(u'&') : hint);
    // The key in the tooltip too, as the menus show it.
    if (!key.isEmpty())
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->toolTip(), key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty())
        a->setShortcut(key);
    // WindowShortcut: F2, F3 and the other keys work anywhere in this window, not only in the
    // toolbar.
    a->setShortcutContext(Qt::WindowShortcut);
    if (image >= 0)
        a->setIcon(storageImage(image));
    a->setProperty("category", category);
    // Added to the window itself, so its key works even when the action is on no toolbar, as with
    // acPrint.
    QMainWindow::addAction(a);
    actions_.push_back(a);
    return a;
}

void TfmStorage::runRecordCommand(QAction *command, grid::DataGrid *grid)
{
    Table *t = grid ? grid->table() : nullptr;
    // A command missing from recordOps_, or a grid without a table, does nothing.
    const auto op = std::find_if(recordOps_.begin(), recordOps_.end(), [&](const auto &o) { return o.first == command; });
    if (!t || op == recordOps_.end())
        return;
    // A move or a post may also end a detail's or master's edit: every editor is written first.
    if (command == acDataSetCancel)
        grid->discardEditor();
    else if (!grid->commitEditor() || !commitEditors())
        return;
    // With rows selected, delete is the window's command on them; a row being inserted is
    // dropped first, as without a selection.
    if (command == acDataSetDelete && grid->selectedRowCount() > 0 && grid->deleteSelection
        && t->state() != TableState::Insert) {
        // The selection handler does the delete itself; the table's own remove is not called.
        grid->deleteSelection();
        updateActions();
        return;
    }
    // The table operation runs guarded, so a refusal from the table is shown and the action states
    // are still updated below.
    runGuarded(desktop_, [&] { op->second(*t); });
    if (command == acDataSetInsert && t->state() != TableState::Insert)
        grid->holdTyping();
    if (command == acDataSetRefresh)
        grid->viewport()->update();
    updateActions();
}

// The order is that of recordOps_.
std::vector<QAction *> TfmStorage::recordCommands() const
{
    std::vector<QAction *> out;
    for (const auto &op : recordOps_)
        out.push_back(op.first);
    return out;
}

bool TfmStorage::recordCommandEnabled(QAction *command, const grid::DataGrid *grid) const
{
    // A null grid gives a null table, so every flag below is false and grid is never dereferenced;
    // editorHasChange is reached only when modifiable, which needs a grid.
    Table *t = grid ? grid->table() : nullptr;
    const bool open = t && t->isActive();
    const bool modifiable = open && !t->readOnly();
    const bool editing = open && t->isEditing();
    // Text typed into a cell editor is an edit under way: it can be posted or dropped.
    const bool pending = editing || (modifiable && grid->editorHasChange());
    const int pos = open ? t->position() : -1;
    const int count = open ? t->recordCount() : 0;
    // Example: position 0 of 5 rows gives atStart true (First and Prior off) and atEnd false (0 <
    // 4); one row at position 0 is both at start and at end.
    const bool atStart = !open || pos <= 0;
    const bool atEnd = !open || pos < 0 || pos >= count - 1;
    if (command == acDataSetFirst || command == acDataSetPrior)
        return open && !atStart;
    if (command == acDataSetNext || command == acDataSetLast)
        return open && !atEnd;
    if (command == acDataSetInsert || command == acDataSetRefresh)
        return modifiable;
    // On an empty table Delete is offered only while a new row is being inserted, so that row can
    // be dropped.
    if (command == acDataSetDelete)
        return modifiable && (count > 0 || t->state() == TableState::Insert);
    if (command == acDataSetEdit)
        return modifiable && !editing;
    if (command == acDataSetPost || command == acDataSetCancel)
        return modifiable && pending;
    // Any action not named above, such as Find or Print, is not a record command and reports
    // disabled.
    return false;
}

bool TfmStorage::commitEditors()
{
    // Stops at the first grid that refuses its editor's text; grids inside a nested TfmStorage are
    // left to that window.
    for (grid::DataGrid *g : findChildren<grid::DataGrid *>())
        if (commandsReach(g) && !g->commitEditor())
            return false;
    return true;
}

void TfmStorage::createActions()
{
    const QString ds = QStringLiteral("Dataset");
    // The numbers 0 to 11 are image indexes passed to storageImage.
    acDataSetFirst = addAction(QStringLiteral("&Первая"), QStringLiteral("Первая"), {}, 0, ds);
    acDataSetPrior = addAction(QStringLiteral("П&редыдущая"), QStringLiteral("Предыдущая"), {}, 1, ds);
    acDataSetNext = addAction(QStringLiteral("С&ледующая"), QStringLiteral("Следующая"), {}, 2, ds);
    acDataSetLast = addAction(QStringLiteral("Пос&ледняя"), QStringLiteral("Последняя"), {}, 3, ds);
    acDataSetInsert = addAction(QStringLiteral("&Добавить"), QStringLiteral("Добавить"), Qt::Key_F3, 4, ds);
    acDataSetDelete = addAction(QStringLiteral("&Удалить"), QStringLiteral("Удалить"), Qt::Key_F8, 5, ds);
    acDataSetEdit = addAction(QStringLiteral("&Изменить"), QStringLiteral("Изменить"), Qt::Key_F4, 6, ds);
    acDataSetPost = addAction(QStringLiteral("Со&хранить"), QStringLiteral("Сохранить"), Qt::Key_F2, 7, ds);
    acDataSetCancel = addAction(QStringLiteral("&Отменить"), QStringLiteral("Отменить"), Qt::Key_Escape, 8, ds);
    acDataSetRefresh = addAction(QStringLiteral("О&бновить"), QStringLiteral("Обновить"), {}, 9, ds);
    acDataSetFind = addAction(QStringLiteral("&Поиск"), QStringLiteral("Поиск"), Qt::Key_F7, 10, ds);
    acDataSetFind->setCheckable(true);
    // Print has no key or category and is not in recordOps_; acPrintUpdate sets its enabled state.
    acPrint = addAction(QStringLiteral("Печать"), QString(), {}, 11, QString());

    // Delete is not ordered first here; recordCommands lists the actions in exactly this order.
    recordOps_ = {
        {acDataSetFirst, [](Table &t) { t.first(); }},
        {acDataSetPrior, [](Table &t) { t.prior(); }},
        {acDataSetNext, [](Table &t) { t.next(); }},
        {acDataSetLast, [](Table &t) { t.last(); }},
        {acDataSetInsert, [](Table &t) { t.insert(); }},
        {acDataSetEdit, [](Table &t) { t.edit(); }},
        // An insert in progress is cancelled; a stored row goes through the before-delete event.
        {acDataSetDelete, [](Table &t) { t.remove(); }},
        {acDataSetPost, [](Table &t) { t.post(); }},
        {acDataSetCancel, [](Table &t) { t.cancel(); }},
        {acDataSetRefresh, [](Table &t) { t.checkBrowseMode(); }},
    };
    for (const auto &op : recordOps_) {
        QAction *a = op.first;
        // The grid is looked up when the action fires, not when it is connected, so it follows
        // focus.
        connect(a, &QAction::triggered, this, [this, a] { runRecordCommand(a, activeGrid()); });
    }
    connect(acDataSetFind, &QAction::triggered, this, [this] { acDataSetFindExecute(acDataSetFind); });
    connect(acPrint, &QAction::triggered, this, [this] {
        // Editors are written first, so a report does not miss text still in a cell editor.
        if (commitEditors())
            acPrintExecute(acPrint);
    });

    for (QAction *a : {acDataSetFirst, acDataSetPrior, acDataSetNext, acDataSetLast})
        TBToolbar1->QWidget::addAction(a);
    TBToolbar1->addSeparator();
    for (QAction *a : {acDataSetInsert, acDataSetEdit, acDataSetDelete})
        TBToolbar1->QWidget::addAction(a);
    TBToolbar1->addSeparator();
    for (QAction *a : {acDataSetPost, acDataSetCancel, acDataSetRefresh})
        TBToolbar1->QWidget::addAction(a);
    TBToolbar1->addSeparator();
    TBToolbar1->QWidget::addAction(acDataSetFind);
    updateActions();
}

bool TfmStorage::commandsReach(const QWidget *grid) const
{
    // The nearest TfmStorage above the grid decides: a grid in a nested storage window belongs to
    // that window, not to this one.
    for (const QWidget *w = grid; w; w = w->parentWidget())
        if (auto *storage = qobject_cast<const TfmStorage *>(w))
            return storage == this;
    return false;
}

grid::DataGrid *TfmStorage::activeGrid() const
{
    // The focused grid comes first, then the last focused one if it still exists (the QPointer
    // clears when it is deleted), and finally dbgData.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *g = qobject_cast<grid::DataGrid *>(w); g && commandsReach(g))
            return g;
    return lastGrid_ ? lastGrid_.data() : dbgData;
}

void TfmStorage::updateActions()
{
    grid::DataGrid *g = activeGrid();
    for (const auto &op : recordOps_)
        op.first->setEnabled(recordCommandEnabled(op.first, g));
    acDataSetFindUpdate(acDataSetFind);
    acPrintUpdate(acPrint);
}

void TfmStorage::setDataSet(Table *table)
{
    dbgData->setTable(table);
    // The buttons follow the new table at once instead of waiting for the next pass of the event
    // loop.
    updateActions();
}

Table *TfmStorage::dataSet() const { return dbgData->table(); }

TfmStorage::~TfmStorage() = default;

void TfmStorage::setReportDataSet(Table *table)
{
    reportData_ = table;
    rebuildReportSource();
}

void TfmStorage::addReportTable(const QString &name, Table *table)
{
    // Names are compared ignoring case, so "Devices" replaces a table added as "devices" instead
    // of adding a second entry.
    for (auto &entry : reportTables_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = table;
            rebuildReportSource();
            return;
        }
    reportTables_.emplace_back(name, table);
    rebuildReportSource();
}

Table *TfmStorage::printTable(QStringView componentName)
{
    // Returns null when no report source has been set or built.
    return reportSource_ ? reportSource_->cursor(componentName) : nullptr;
}

void TfmStorage::setReportSource(std::unique_ptr<report::TableDataSource> source)
{
    // Its "Data" is the window's report data set (printing waits for that table to open).
    const auto *data = static_cast<report::TableDataSet *>(source->dataSet(u"Data"));
    reportData_ = data ? &data->table() : nullptr;
    // The given source replaces the gathered tables; a later setReportDataSet or addReportTable
    // rebuilds from reportData_ and the new tables, dropping this source.
    reportTables_.clear();
    // The report gets the new source before the old one is destroyed by the move, so it never
    // holds a freed source.
    frReport.setDataSource(source.get());
    reportSource_ = std::move(source);
}

void TfmStorage::rebuildReportSource()
{
    auto source = std::make_unique<report::TableDataSource>();
    // "Data" is added first, then the other tables in the order they were added; null tables are
    // skipped.
    if (reportData_)
        source->addTable(QStringLiteral("Data"), reportData_, tableCaption(reportData_->name()));
    for (const auto &[name, table] : reportTables_)
        if (table)
            source->addTable(name, table, tableCaption(table->name()));
    frReport.setDataSource(source.get());
    reportSource_ = std::move(source);
}

// ------------------------------------------------------------------ handlers

void TfmStorage::acDataSetFindExecute(QAction *sender)
{
    // Find toggles the filter row, and the table's filtering follows whether that row is now
    // visible.
    dbgData->setFilterRowVisible(!dbgData->filterRowVisible());
    if (sender == acDataSetFind) {
        if (Table *t = dataSet())
            runGuarded(desktop_, [&] { t->setFiltered(dbgData->filterRowVisible()); });
    }
    acDataSetFindUpdate(sender);
}

void TfmStorage::acDataSetFindUpdate(QAction *sender)
{
    if (sender != acDataSetFind)
        return;
    // Without an open table there is no filter to show as on.
    const bool open = dataSet() && dataSet()->isActive();
    // Checked only while a table is open and the filter row shows.
    sender->setChecked(open && dbgData->filterRowVisible());
    sender->setEnabled(open);
}

void TfmStorage::dbgDataTitleBtnClick(grid::DataGrid *sender, int)
{
    if (sender)
        sender->applySorting();
}

void TfmStorage::DataSetBeforeDelete(Table &) { confirmDelete(desktop_); }

void TfmStorage::acPrintExecute(QAction *)
{
    // The dialog frees itself when it closes.
    auto *dialog = new TdlgPrint(*this);
    dialog->exec();
}

void TfmStorage::acPrintUpdate(QAction *sender)
{
    // Printing is offered only while the report's data set is open.
    if (sender)
        sender->setEnabled(reportData_ && reportData_->isActive());
}

// Saves the layout and leaves the action as it was, so the close goes ahead as a hide.
void TfmStorage::FormClose(CloseAction &) { saveLayout(); }

void TfmStorage::closeEvent(QCloseEvent *e)
{
    // Hide accepts the close and the window is only hidden; None keeps it open; Minimize keeps it
    // open but minimized; Free also schedules the window's deletion.
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    if (action == CloseAction::None) {
        e->ignore();
        return;
    }
    e->accept();
    if (action == CloseAction::Minimize) {
        e->ignore();
        showMinimized();
    } else if (action == CloseAction::Free) {
        deleteLater();
    }
}

// ------------------------------------------------------------------ layout

void TfmStorage::setEdgeAligned(QWidget *control, Qt::Edge edge) { control->setProperty(kAlignProperty, int(edge)); }

// True whenever setEdgeAligned was called on the control, whatever edge it was given.
bool TfmStorage::isEdgeAligned(const QWidget *control) { return control->property(kAlignProperty).isValid(); }

// Only named widgets that are not windows and not Qt's own "qt_" helpers are collected, since the
// layout keys are built from object names. The walk is depth-first in child order.
void TfmStorage::collectControls(QWidget *w, std::vector<QWidget *> &out) const
{
    for (QObject *o : w->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (!c || c->isWindow() || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out.push_back(c);
        // The insides of grids, toolbars and editors are theirs, not the window's.
        const bool leaf = qobject_cast<QAbstractScrollArea *>(c) || qobject_cast<QToolBar *>(c)
            || qobject_cast<QStatusBar *>(c) || qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c)
            || qobject_cast<QComboBox *>(c) || qobject_cast<QAbstractSpinBox *>(c);
        if (!leaf)
            collectControls(c, out);
    }
}

std::vector<QWidget *> TfmStorage::windowedControls() const
{
    std::vector<QWidget *> out;
    // children() is not const, so the walk needs a non-const window; nothing is changed.
    collectControls(const_cast<TfmStorage *>(this), out);
    return out;
}

void TfmStorage::restoreLayout()
{
    const QString key = Registry::formsKey(windowClass_);
    const bool exists = registry_.keyExists(key);
    Qt::WindowState state = Qt::WindowNoState;
    if (exists) {
        bool ok = false;
        // "1" stands for minimized and "2" for maximized; anything else, or text that is not a
        // number, leaves the normal state.
        const int n = registry_.readString(key, QStringLiteral("State")).toInt(&ok);
        if (ok && n == 1)
            state = Qt::WindowMinimized;
        else if (ok && n == 2)
            state = Qt::WindowMaximized;
        if (state == Qt::WindowNoState) {
            // Read only for a normal window. The record holds left, top, right and bottom, with
            // right = left + width: {100, 50, 800, 530} gives setGeometry(100, 50, 700, 480). A
            // shorter record keeps the current values for the rest.
            if (const auto size = registry_.readBinary(key, QStringLiteral("Size"), 16)) {
                const QRect g = geometry();
                int r[4] = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
                readInt32s(*size, r, 4);
                setGeometry(r[0], r[1], r[2] - r[0], r[3] - r[1]);
            }
        }
        if (const auto bars = registry_.readBinary(key, QStringLiteral("Toolbars"), kMaxRecord))
            restoreState(*bars);
    }
    for (QWidget *c : windowedControls()) {
        if (auto *g = qobject_cast<grid::DataGrid *>(c); g && exists) {
            // Each grid's layout has its own key: the form key, "/", the window class and the
            // grid's name.
            if (const auto l = registry_.readBinary(key + u'/' + windowClass_ + g->objectName(), QStringLiteral("Layout"),
                                                    kMaxRecord))
                g->restoreLayout(*l, grid::allLayoutParts());
        }
        // Controls without a minimum get 10 pixels each way, so none can be shrunk to nothing.
        if (c->minimumHeight() == 0)
            c->setMinimumHeight(10);
        if (c->minimumWidth() == 0)
            c->setMinimumWidth(10);
        // Sizes are read only for controls marked edge-aligned, from "<name>Size" records of two
        // values, width then height.
        if (exists && isEdgeAligned(c)) {
            if (const auto size = registry_.readBinary(key, c->objectName() + QStringLiteral("Size"), 8)) {
                int wh[2] = {c->width(), c->height()};
                readInt32s(*size, wh, 2);
                c->resize(wh[0], c->height());
                c->resize(c->width(), wh[1]);
            }
        }
    }
    // The state is applied last, after geometry and control sizes are in place.
    if (state != Qt::WindowNoState)
        setWindowState(state);
}

void TfmStorage::saveLayout()
{
    const QString key = Registry::formsKey(windowClass_);
    registry_.writeBinary(key, QStringLiteral("Toolbars"), saveState());
    const Qt::WindowStates ws = windowState();
    // Minimized is tested first, so a window both minimized and maximized is stored as 1, matching
    // the numbers restoreLayout reads.
    const int state = ws.testFlag(Qt::WindowMinimized) ? 1 : ws.testFlag(Qt::WindowMaximized) ? 2 : 0;
    registry_.writeString(key, QStringLiteral("State"), QString::number(state));
    // Geometry is stored only in the normal state, so maximized bounds never replace the normal
    // ones; restoreLayout reads Size only in that state too.
    if (state == 0) {
        const QRect g = geometry();
        registry_.writeBinary(key, QStringLiteral("Size"), int32s({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}));
    }
    for (QWidget *c : windowedControls()) {
        if (auto *g = qobject_cast<grid::DataGrid *>(c))
            registry_.writeBinary(key + u'/' + windowClass_ + g->objectName(), QStringLiteral("Layout"), g->saveLayout());
        if (isEdgeAligned(c))
            registry_.writeBinary(key, c->objectName() + QStringLiteral("Size"), int32s({c->width(), c->height()}));
    }
    // Flushed so the layout is written out at once.
    registry_.flush();
}

} // namespace tabulon
