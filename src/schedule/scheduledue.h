#pragma once
// The due date and state of the schedule's rows: the calculated fields "DueDate" and "DueState"
// of tSchedule, and the rows that are not in order or fall due soon, as the check list, the
// command line and the report of rows falling due read them.
#include "duedate.h"
#include "duetoday.h"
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

// A row of a list.
struct DueEntry
{
    memtable::RowId row = memtable::kNoRow;
    DueCheck check;
    DueNearCheck near; // as of the list's day (None in a list made without one)
    QString measure;
    QString instrument;
    QString model;
    QString branch;
};

// Which rows a list holds.
enum class DueListKind {
    NotInOrder,    // against the schedule year and the row's month
    Soon,          // «Скоро срок» as of today
    Expired,       // «Срок истёк» as of today
    SoonOrExpired, // both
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
    // The rows of kind as of today, «Скоро срок» looking withinDays ahead. Rows not in order come
    // as rowsNotInOrder has them; the rows falling due by due date, the earliest first, then
    // by kind of measurement, branch, instrument and month.
    std::vector<DueEntry> rows(DueListKind kind, const QDate &today, int withinDays) const;
    // One line per row: state, instrument, branch, month, due date and why, tab-separated.
    static QString lineOf(const DueEntry &entry);
    static QString listText(const std::vector<DueEntry> &entries);

private:
    memtable::Table &schedule_;
    std::shared_ptr<const UnitDue> units_;
};

} // namespace tabulon
