#pragma once
// «Проверка графика»: the schedule rows that are not in order (state, instrument, branch, month,
// due date, why), beside the main window without blocking it. The list follows the schedule; a
// double click moves the main grid to the row; a button copies the list as the command line
// prints it.
#include "schedule/scheduledue.h"

#include <QDialog>
#include <QTimer>
#include <vector>

class QLabel;
class QTreeWidget;

namespace grid {
class DataGrid;
}

namespace tabulon {

class Desktop;
class TableSet;

class TdlgDueList : public QDialog
{
    Q_OBJECT
public:
    // grid: the main window's grid over the schedule of tables.
    TdlgDueList(TableSet &tables, grid::DataGrid &grid, Desktop &desktop, QWidget *owner);

    void refresh();
    void copyAll();
    // Makes the row of the list's i-th entry the grid's current row, clearing the grid's filter
    // when it hides the row. False when the row is gone or could not be reached.
    bool goToEntry(int i);
    // Moves this window off the grid's current row (below it, else above), so that the row the
    // user went to is seen.
    void keepRowInSight();

    const std::vector<DueEntry> &entries() const { return entries_; }
    QTreeWidget *list;

private:
    ScheduleDue due_;
    memtable::Table &schedule_;
    grid::DataGrid &grid_;
    Desktop &desktop_;
    std::vector<DueEntry> entries_;
    QLabel *heading_;
    QTimer pending_; // changes of the schedule come in bursts: the list follows once
};

} // namespace tabulon
