#pragma once
// Next year's schedule planned from this year's: where each schedule row goes, which rows merge,
// and where each serial number follows its row. Headless; NextYearWriter writes the result and
// PlanReport describes it.
//
// The rule per row (this year Y, next year N = Y + 1, interval P months, last date L, month M):
// the verification of this year is taken to happen on L when L lies in Y (or later), else in the
// row's month M (on L's day, or the 1st); the next due date is that plus P (plus P again while it
// still lies in Y). Due in N: the row goes to that month. Due later: month 0, to be planned the
// year after. A row of month 0 whose last date lies before Y was not verified this year: its due
// date is L + P, and when that lies before N the row goes to January, overdue. Without P the row
// keeps its month; with month 0 and no L it keeps month 0. A row of a year after Y is carried as
// it is. Rows that meet on one key are merged (counts added, the earlier last date kept); serial
// numbers follow their rows, and the verification records follow their serial numbers. A row
// whose units carry records is planned from them (UnitDue): the unit falling due first decides.
#include "memtable/types.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

namespace tabulon {

class TableSet;

enum class PlanOutcome {
    Due,        // falls due next year: goes to that month
    NotDue,     // does not fall due next year: month 0
    Overdue,    // month 0, not verified this year and overdue: goes to January
    NoInterval, // no interval: keeps its month
    NoDate,     // month 0 and no last date: keeps month 0
    Later,      // a row of a later year: carried as it is
};

struct PlannedRow
{
    // The rows of this year that make it: the first gives its values, more when rows merged.
    std::vector<memtable::RowId> sources;
    PlanOutcome outcome = PlanOutcome::Due;
    int fromMonth = 0;
    int month = 0;
    int year = 0;
    QDate lastDate; // the last verification date the row gets
    QDate due;      // the due date the plan took, empty without one
    int countPerfect = 0;
    QVariant countDefective;
    QString notes;
    // The unit whose verification record planned the row, as UnitDue::describe names it (empty:
    // the row's own last date did), and the month the row's own date would have given.
    QString unit;
    int ownMonth = 0;
};

struct PlannedSerial
{
    memtable::RowId source = memtable::kNoRow;
    int row = -1;   // index into NextYearPlan::rows; -1 for a number whose row is not in the schedule
    int month = 0;  // the month it gets
};

// A serial number the new schedule does not take, with why.
struct DroppedSerial
{
    memtable::RowId source = memtable::kNoRow;
    int row = -1;
};

// A verification record carried into the new folder under its serial number's new month.
struct PlannedRecord
{
    memtable::RowId source = memtable::kNoRow;
    int month = 0;
};

struct RowMerge
{
    int row = -1;                 // the planned row
    memtable::RowId merged = memtable::kNoRow; // the row of this year merged into it
};

struct NextYearPlan
{
    int fromYear = 0;
    int toYear = 0;
    QString client;
    int sourceRows = 0;
    int sourceSerials = 0;
    std::vector<PlannedRow> rows;
    std::vector<PlannedSerial> serials;
    std::vector<RowMerge> merges;
    std::vector<DroppedSerial> droppedSerials;
    int sourceRecords = 0;
    std::vector<PlannedRecord> records;
    // Records left out: the same record under both copies of a serial number of merged rows.
    int droppedRecords = 0;
    // Why no plan could be made (empty when it was).
    QString problem;
};

// Plans the year after the folder's year from every row of the loaded schedule (whatever the
// grid's filter or link shows).
NextYearPlan planNextYear(TableSet &tables);

// The plan of one row, before merging: outcome, month, last date and due date.
struct RowPlan
{
    PlanOutcome outcome = PlanOutcome::Due;
    int month = 0;
    int year = 0;
    QDate lastDate;
    QDate due;
};
// validUntil, when given, is when the verification on last stops being valid (a unit's
// certificate): the next due date after a verification on last, instead of last + P.
RowPlan planRow(int thisYear, int rowYear, int month, const QDate &last, int intervalMonths,
                const QDate &validUntil = {});

} // namespace tabulon
