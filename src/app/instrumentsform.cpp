/*
 * Builds the instrument picker window and runs it as a modal dialog of its own. The constructor
 * moves the inherited groups grid into a vertical splitter above a second grid of instruments,
 * then puts an OK/Отмена bar under the inherited panel. showModal runs a local event loop until
 * closeWith or the close box ends it. FormClose records Cancel if no result was set, hides the
 * window rather than destroying it, and quits that loop. pickOne ties the cursor methods together:
 * it positions on a start instrument, runs modally, reads the choice and then clears the group
 * filters.
 */
#include "instrumentsform.h"

#include "data/errorhandling.h"
#include "data/registry.h"
#include "data/tableset.h"
#include "memtable/rowstore.h"

#include <QAction>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtEndian>
#include <algorithm>

namespace tabulon {

using grid::GridColumn;

TfmInstruments::TfmInstruments(Desktop &desktop, Registry &registry, TableSet &tables, QWidget *owner)
    : TfmStorage(desktop, registry, owner, QStringLiteral("TfmInstruments"), false), tables_(tables)
{
    // A window of its own that its owner keeps.
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Приборы"));
    setWindowModality(Qt::ApplicationModal);

    // The inherited `place` panel must have a vertical box layout. The groups grid is taken out of
    // it so the splitter can hold both grids in its stead.
    auto *layout = static_cast<QVBoxLayout *>(place->layout());
    layout->removeWidget(dbgData);
    Splitter1 = new QSplitter(Qt::Vertical, place);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    // Groups: the record grid with its filter row.
    dbgData->setParent(Splitter1);
    Splitter1->addWidget(dbgData);
    setEdgeAligned(dbgData, Qt::TopEdge);
    std::vector<GridColumn> groups{GridColumn::forField(QStringLiteral("instrument_category_name"), QStringLiteral("Группа")),
                                   GridColumn::forField(QStringLiteral("MeasureName"), QStringLiteral("Вид измерения|Наименоване")),
                                   GridColumn::forField(QStringLiteral("MeasureNumber"), QStringLiteral("Вид измерения|Номер"))};
    // Both measure-kind columns take their filter values from the measure types table, keyed by
    // measure_type_id: one shows the type's name, the other its number.
    groups[1].filterLookup = grid::FilterLookup{QStringLiteral("measure_type_id"), &tables.tMeasureTypes,
                                                QStringLiteral("measure_type_id"), QStringLiteral("measure_type_name")};
    groups[2].filterLookup = grid::FilterLookup{QStringLiteral("measure_type_id"), &tables.tMeasureTypes,
                                                QStringLiteral("measure_type_id"), QStringLiteral("measure_number")};
    dbgData->setColumns(groups);
    setDataSet(&tables.tInstrumentCategories);
    // Group and kind names are read whole; a width the user gives them is restored below.
    dbgData->fitColumnToContents(0, 300);
    dbgData->fitColumnToContents(1, 260);
    setReportDataSet(&tables.tInstruments);

    dbgInstruments = new grid::DataGrid(Splitter1);
    dbgInstruments->setObjectName(QStringLiteral("dbgInstruments"));
    grid::DataGridOptions o;
    o.autoSortMarking = true;
    o.incrementalSearch = true;
    o.findDialog = true;
    o.enterMovesToNextCell = true;
    dbgInstruments->setOptions(o);
    dbgInstruments->setFilterRowVisible(false);
    // Errors in the instruments grid go through runGuarded with the desktop, like every other
    // table action in this window.
    dbgInstruments->setErrorHandler([this](const std::function<void()> &work) { return runGuarded(this->desktop(), work); });
    connect(dbgInstruments, &grid::DataGrid::titleBtnClick, this,
            [this](int col) { dbgDataTitleBtnClick(dbgInstruments, col); });
    dbgInstruments->setColumns({GridColumn::forField(QStringLiteral("instrument_name"), QStringLiteral("Прибор|Наименование"), 400),
                                GridColumn::forField(QStringLiteral("instrument_model"), QStringLiteral("Прибор|Модель"), 200),
                                GridColumn::forField(QStringLiteral("check_period"), QStringLiteral("Межпов-й интервал")),
                                GridColumn::forField(QStringLiteral("precision_class"), QStringLiteral("Класс точности")),
                                GridColumn::forField(QStringLiteral("low_range"), QStringLiteral("Диапазон измерений|Нижний")),
                                GridColumn::forField(QStringLiteral("high_range"), QStringLiteral("Диапазон измерений|Верхний")),
                                GridColumn::forField(QStringLiteral("unit"), QStringLiteral("Диапазон измерений|Ед. изм."))});
    dbgInstruments->setTable(&tables.tInstruments);
    Splitter1->addWidget(dbgInstruments);
    // When the window is resized, only the instruments grid grows; the groups grid keeps its
    // height.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // The bottom bar with the two buttons; neither is a default button.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    setEdgeAligned(Panel1, Qt::BottomEdge);
    bOk = new QPushButton(QStringLiteral("OK"), Panel1);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setGeometry(24, 8, 75, 25);
    bCancel = new QPushButton(QStringLiteral("Отмена"), Panel1);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(104, 8, 75, 25);
    // Neither button is default or auto-default, so Enter stays with the grids (the instruments
    // grid moves to the next cell on it) instead of clicking OK.
    for (QPushButton *b : {bOk, bCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(bOk, &QPushButton::clicked, this, [this] { closeWith(ModalResult::Ok); });
    connect(bCancel, &QPushButton::clicked, this, [this] { closeWith(ModalResult::Cancel); });

    // The panel `place` above the bottom bar inside the central area.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // takeCentralWidget detaches the old central widget without deleting it, so `place` survives
    // being moved into the new central panel.
    takeCentralWidget();
    place->setParent(central);
    outer->addWidget(place);
    outer->addWidget(Panel1);
    setCentralWidget(central);

    restoreLayout();
    // The splitter places the groups grid: at its saved height, else at its design height.
    int groupsHeight = 201;
    // The stored value must be exactly 8 bytes. The groups height is the little-endian 32-bit
    // integer at bytes 4–7, kept at 10 or more. A value whose second half is 150 gives sizes {150,
    // height()−150}; a missing or different-sized value keeps 201.
    if (const auto size = registry.readBinary(Registry::formsKey(windowClass()), QStringLiteral("dbgDataSize"), 8);
        size && size->size() == 8)
        groupsHeight = std::max(10, int(qFromLittleEndian<qint32>(size->constData() + 4)));
    // The lower grid gets the rest of the window's height, also no less than 10.
    Splitter1->setSizes({groupsHeight, std::max(10, height() - groupsHeight)});
}

TfmInstruments::ModalResult TfmInstruments::showModal()
{
    // The result is reset first so that a result left from an earlier showing is never returned.
    modalResult_ = ModalResult::None;
    show();
    raise();
    activateWindow();
    dbgInstruments->setFocus();
    QEventLoop loop;
    loop_ = &loop;
    // If show() left the window hidden, the loop is not entered, since nothing would end it; the
    // result then falls back to Cancel.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    // loop_ is cleared before returning so that FormClose never quits a loop that has gone out of
    // scope.
    loop_ = nullptr;
    if (modalResult_ == ModalResult::None)
        modalResult_ = ModalResult::Cancel;
    return modalResult_;
}

void TfmInstruments::closeWith(ModalResult result)
{
    // The result is set before closing because the close handling only replaces None with Cancel.
    modalResult_ = result;
    close();
}

QVariant TfmInstruments::chosenInstrumentId()
{
    Table &t = tables_.tInstruments;
    // An inactive or empty instruments table gives a null QVariant, meaning nothing was chosen.
    if (!t.isActive() || t.isEmpty())
        return QVariant();
    // The row the list shows as current is the one chosen: after the group changed, the cursor
    // may be left on no row of the new group while the list marks one.
    const QModelIndex shown = dbgInstruments->currentIndex();
    // The grid row is mapped to a table record position. An invalid index or an out-of-range
    // position falls back to the table's own cursor, and to 0 when that is negative.
    int pos = shown.isValid() ? dbgInstruments->gridModel()->tablePosition(shown.row()) : -1;
    if (pos < 0 || pos >= t.recordCount())
        pos = std::max(0, t.position());
    // The table's cursor is moved to the row that was read, so its current record matches the
    // returned id.
    runGuarded(desktop(), [&] { t.setPosition(pos); });
    return t.valueAt(pos, t.fieldByName(u"instrument_id"));
}

void TfmInstruments::showInstrument(const QVariant &id)
{
    if (id.isNull())
        return;
    // The lower list holds one group's instruments: the group is found among all of them.
    Table &t = tables_.tInstruments;
    const memtable::Field &idField = t.fieldByName(u"instrument_id");
    const memtable::Field &groupField = t.fieldByName(u"instrument_category_id");
    QVariant group;
    // The search runs over the store's natural order rather than the current group's rows, because
    // the instrument may belong to another group; the first row with that id gives the group.
    for (const memtable::RowId row : t.store().naturalOrder())
        if (t.valueOf(row, idField) == id) {
            group = t.valueOf(row, groupField);
            break;
        }
    runGuarded(desktop(), [&] {
        // Nothing moves if the id was not found or its group cannot be located. Otherwise the
        // instruments table is rewound before the id is located within the newly current group.
        if (group.isNull() || !tables_.tInstrumentCategories.locate({QStringLiteral("instrument_category_id")}, {group}))
            return;
        t.first();
        t.locate({QStringLiteral("instrument_id")}, {id});
    });
}

QVariant TfmInstruments::pickOne(const QString &what, const QVariant &start)
{
    // The caption is saved here and put back after the picker closes, whatever the result.
    const QString title = windowTitle();
    setWindowTitle(QStringLiteral("Приборы — выберите прибор для «%1»").arg(what));
    showInstrument(start);
    QVariant chosen;
    // Only OK reads a choice; Cancel, Esc and the close box leave the result null.
    if (showModal() == ModalResult::Ok)
        chosen = chosenInstrumentId();
    setWindowTitle(title);
    // The filters are cleared on every exit so the next opening starts with all groups.
    runGuarded(desktop(), [&] {
        dbgData->clearFilters();
        tables_.tInstrumentCategories.setFilterText(QString());
    });
    return chosen;
}

void TfmInstruments::FormClose(CloseAction &action)
{
    if (modalResult_ == ModalResult::None)
        modalResult_ = ModalResult::Cancel;
    TfmStorage::FormClose(action);
    // Hide is set after the base handling, overriding whatever action it chose, so the window and
    // its grids survive for the next showModal.
    action = CloseAction::Hide;
    // loop_ is null when the window is closed outside showModal, and then there is no loop to
    // quit.
    if (loop_)
        loop_->quit();
}

void TfmInstruments::acPrintUpdate(QAction *sender)
{
    // The print action is disabled whenever this window updates it.
    if (sender)
        sender->setEnabled(false);
}

void TfmInstruments::keyPressEvent(QKeyEvent *e)
{
    // Only a bare Esc cancels; Esc with any modifier goes to the base handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        closeWith(ModalResult::Cancel);
        return;
    }
    TfmStorage::keyPressEvent(e);
}

} // namespace tabulon
