/*
 * Runs the schedule grid's commands on its selected rows and keeps their enabled state current.
 * The constructor turns on row selection, points the grid's deleteSelection hook at deleteSelected
 * and creates the two actions. Before editing or deleting, settleRow posts a pending cell edit or
 * stops the command. The work then goes through BulkEdit under runGuarded, and refusals are shown
 * as one error or in a CopyableList window that is reused while it stays open.
 */
#include "selectioncommands.h"

#include "bulkeditdlg.h"
#include "data/counttext.h"
#include "data/desktop.h"
#include "data/errorhandling.h"
#include "grid/datagrid.h"
#include "reportui/copyablelist.h"
#include "schedule/bulkedit.h"
#include "schedule/scheduledocument.h"

#include <QAbstractEventDispatcher>
#include <QAction>

namespace tabulon {

ScheduleSelectionCommands::ScheduleSelectionCommands(ScheduleDocument &document, grid::DataGrid &grid,
                                                     Desktop &desktop, QWidget *window)
    : QObject(window), doc_(document), grid_(grid), desktop_(desktop), window_(window)
{
    // Options are read, one is changed and they are set back, so the grid's other options stay as
    // they were.
    grid::DataGridOptions o = grid_.options();
    o.rowSelection = true;
    grid_.setOptions(o);
    // A caller that finds deleteSelection set, as TfmStorage::runRecordCommand does with rows
    // selected, hands its delete key to deleteSelected.
    grid_.deleteSelection = [this] { deleteSelected(); };

    acEditSelected = new QAction(QStringLiteral("Изменить выделенные..."), this);
    acEditSelected->setObjectName(QStringLiteral("acEditSelected"));
    acEditSelected->setToolTip(QStringLiteral("Одно поле всех выделенных строк: дата поверки, месяц, вид работ, подразделение"));
    // Ctrl+C is the grid's own key; the menu names it without taking it from the text editors.
    acCopyRows = new QAction(QStringLiteral("Копировать строки\tCtrl+C"), this);
    acCopyRows->setObjectName(QStringLiteral("acCopyRows"));
    acCopyRows->setToolTip(QStringLiteral("Выделенные строки (или текущая) как таблица для электронной таблицы"));
    connect(acEditSelected, &QAction::triggered, this, &ScheduleSelectionCommands::editSelected);
    connect(acCopyRows, &QAction::triggered, this, [this] { grid_.copyRows(); });
    connect(&grid_, &grid::DataGrid::rowSelectionChanged, this, &ScheduleSelectionCommands::updateActions);
    // aboutToBlock fires each time the event loop is about to wait, so the actions follow changes
    // that send no signal here, such as the table opening or turning read-only. Without a
    // dispatcher only the selection signal and direct calls update them.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ScheduleSelectionCommands::updateActions);
    updateActions();
}

void ScheduleSelectionCommands::updateActions()
{
    memtable::Table &s = doc_.tables().tSchedule;
    const bool open = s.isActive();
    // Editing needs an open, writable table, a writable document and at least one selected row;
    // copying only needs rows in the table, as the current row is copied when none is selected.
    acEditSelected->setEnabled(open && !s.readOnly() && !doc_.isReadOnly() && grid_.selectedRowCount() > 0);
    acCopyRows->setEnabled(open && s.recordCount() > 0);
}

bool ScheduleSelectionCommands::settleRow()
{
    memtable::Table &s = doc_.tables().tSchedule;
    // The cell editor's text is written first; if the grid refuses it, the command stops with the
    // row as it was.
    if (!grid_.commitEditor())
        return false;
    // A row still being edited or inserted is posted; an error from that is shown by runGuarded
    // and stops the command.
    if (s.isEditing() && !runGuarded(desktop_, [&] { s.checkBrowseMode(); }))
        return false;
    return !s.isEditing();
}

void ScheduleSelectionCommands::editSelected()
{
    // The selection is checked before settling, so a command with nothing selected leaves a
    // pending edit alone.
    if (grid_.selectedRowCount() == 0 || !settleRow())
        return;
    TdlgBulkEdit dialog(doc_.tables(), grid_.selectedRowCount(), window_);
    if (dialog.exec() == QDialog::Accepted)
        apply(dialog.change());
}

bool ScheduleSelectionCommands::apply(const BulkChange &change)
{
    if (!settleRow())
        return false;
    const std::vector<memtable::RowId> rows = grid_.selectedRowIds();
    BulkResult result;
    runGuarded(desktop_, [&] { result = BulkEdit(doc_).setField(rows, change); });
    if (!result.applied) {
        showRefusals(result, QStringLiteral("Изменение"), int(rows.size()));
        return false;
    }
    // The notice is owned, so QtDesktop::message shows it over the window the user is in; two
    // serials left behind end the text with "(2)".
    if (result.serialsLeftBehind > 0)
        desktop_.message(Message{QStringLiteral("Дублирование записей: заводские номера, которые уже стояли под новым "
                                                "ключом строки, остались под прежним (%1).")
                                     .arg(result.serialsLeftBehind),
                                 QString(), MessageButton::Ok, MessageButton::Ok, MessageIcon::None, true});
    updateActions();
    return true;
}

void ScheduleSelectionCommands::deleteSelected()
{
    if (grid_.selectedRowCount() == 0 || !settleRow())
        return;
    const std::vector<memtable::RowId> rows = grid_.selectedRowIds();
    BulkResult result;
    runGuarded(desktop_, [&] { result = BulkEdit(doc_).deleteRows(rows); });
    // A delete the user cancelled shows nothing more.
    if (!result.applied && !result.cancelled)
        showRefusals(result, QStringLiteral("Удаление"), int(rows.size()));
    updateActions();
}

void ScheduleSelectionCommands::showRefusals(const BulkResult &result, const QString &what, int rows)
{
    if (result.refusals.isEmpty())
        return;
    if (result.refusedRows == 0) {
        // Nothing started: one reason, said as any other.
        showApplicationError(desktop_, result.refusals.front());
        return;
    }
    // refusals_ is a QPointer: it turns null when the list window is destroyed, and a new one is
    // made on the next refusal.
    if (!refusals_)
        refusals_ = new report::CopyableList(window_, QStringLiteral("dlgBulkRefusals"), QStringLiteral("Графики"), QSize(1000, 380));
    // arg(what, …) fills %1 and %2 and the next arg fills %3 with the selected count, e.g.
    // "Удаление не принято для … из 10 — ничего не изменено."
    refusals_->setList(QStringLiteral("%1 не принято для %2 из %3 — ничего не изменено.")
                           .arg(what, rowCountGenitive(result.refusedRows))
                           .arg(rows),
                       result.refusals.join(u'\n'));
    // raise brings a reused list window back in front if it was behind.
    refusals_->show();
    refusals_->raise();
}

} // namespace tabulon
