#pragma once
// A schedule row's due date and state, and its plan for next year, from the verification records
// of its units (UnitVerifications). A unit's due date is the valid-until date of its newest
// record, or else that record's date plus the instrument's interval; a unit found unfit is due
// from the day it was; a withdrawn one is due never. The row is as its worst unit is (the one
// falling due first), and the row's own last date stands for the units without records. A record
// counts when its serial number is there and it is not older than the row's own last date (a
// later date typed into the row overtakes it).
#include "duedate.h"
#include "memtable/types.h"
#include "nextyearplan.h"
#include "unitverifications.h"

#include <QString>
#include <vector>

namespace memtable {
class Field;
class Table;
} // namespace memtable

namespace tabulon {

class TableSet;

class UnitDue
{
public:
    explicit UnitDue(TableSet &tables);

    // The check of the row held in cells of the schedule, given the check of its own last date:
    // the same when no unit of it has a record that counts.
    DueCheck check(const DueCheck &own, const memtable::Table &schedule, const memtable::Cell *cells) const;

    // The newest record of each unit of the row that counts (see above), by serial number.
    std::vector<VerificationRecord> countedUnits(const memtable::Table &schedule, const memtable::Cell *cells) const;

    // The plan of a row of this year from its units: each counted unit planned as a row with its
    // record's date as the last date and its valid-until date as the due date; the row's own plan
    // (own) stands for the units without records; the unit falling due first decides. A plan the
    // same as the row's own names no unit.
    struct Plan
    {
        RowPlan plan;
        QString unit;       // the unit that decided (its name as describe() gives it), or empty
        QString vendorNumber;
    };
    Plan plan(const RowPlan &own, int thisYear, const memtable::Table &schedule, const memtable::Cell *cells) const;

    // A unit's due date from its newest record (empty: no interval and no valid-until date).
    static QDate dueOf(const VerificationRecord &record, int intervalMonths);
    // «заводской № 0245157, свидетельство № С-1 действительно до 14.03.2026».
    static QString describe(const VerificationRecord &record);

private:
    UnitVerifications units_;
    const memtable::Table &records_;
    int dateAt_, untilAt_, resultAt_; // columns of the records' store
    memtable::Table &schedule_;
    const memtable::Field &last_, &interval_, &year_, &month_, &perfect_;
};

} // namespace tabulon
