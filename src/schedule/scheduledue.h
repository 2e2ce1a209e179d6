#pragma once
// The due date and state of the schedule's rows: the calculated fields "DueDate" and "DueState"
// of tSchedule, and the rows that are not in order, as the check list and the command line show
// them.
#include "duedate.h"
#include "memtable/types.h"

#include <QString>
#include <memory>
#include <vector>

namespace memtable {
class Table;
}

namespace tabulon {

class TableSet;
class UnitDue;

// A row that is not in order.
struct DueEntry
{
    memtable::RowId row = memtable::kNoRow;
    DueCheck check;
    QString measure;
    QString instrument;
    QString branch;
};

class ScheduleDue
{
public:
    explicit ScheduleDue(TableSet &tables);
    // Gives the calculated fields "DueDate" and "DueState" of the schedule their values (the
    // schedule rules do it for every document they are bound to).
    static void bindFields(TableSet &tables);

    // The state of a row held in the cells (a stored row or the row being edited).
    DueCheck check(const memtable::Cell *cells) const;
    DueCheck checkRow(memtable::RowId row) const;

    // Every row of the schedule that is not in order, whatever filter the grid has: overdue
    // first, then another month, not this year, no data; within a state by kind of measurement,
    // branch, instrument and month.
    std::vector<DueEntry> rowsNotInOrder() const;
    // One line per row: state, instrument, branch, month, due date and why, tab-separated.
    static QString lineOf(const DueEntry &entry);
    static QString listText(const std::vector<DueEntry> &entries);

private:
    memtable::Table &schedule_;
    std::shared_ptr<const UnitDue> units_;
};

} // namespace tabulon
