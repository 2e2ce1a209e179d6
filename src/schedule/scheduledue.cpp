/*
 * Works out each schedule row's due date and state from its last verification date, interval, year
 * and month, refined by its units' verification records, and lists the rows that need attention.
 * bindFields installs the two calculated fields for a table set. A ScheduleDue object answers for
 * single rows and builds sorted lists over every stored row. Both paths go through checkCells, so
 * the fields and the lists agree.
 */
#include "scheduledue.h"

#include "data/tableset.h"
#include "memtable/collation.h"
#include "unitdue.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <algorithm>

namespace tabulon {

using memtable::Cell;
using memtable::Field;
using memtable::Table;

namespace {

// Holds field pointers rather than names, so compute functions called for each row skip name
// lookups. The fields belong to the table the inputs were made from.
struct DueInputs
{
    const Field *last, *interval, *year, *month;
    // The row's units with verification records of their own (the worst of them decides).
    std::shared_ptr<const UnitDue> units;
};

DueInputs inputsOf(const Table &s, std::shared_ptr<const UnitDue> units)
{
    return {&s.fieldByName(u"verification_last_date"), &s.fieldByName(u"CheckPeriod"),
            &s.fieldByName(u"schedule_year"), &s.fieldByName(u"schedule_month"), std::move(units)};
}

// The row's own check comes from its cells. When units are known, UnitDue gets that check along
// with the cells and returns the check used.
DueCheck checkCells(const Table &t, const DueInputs &in, const Cell *cells)
{
    const DueCheck own = checkDue(t.valueIn(*in.last, cells).toDate(), t.valueIn(*in.interval, cells).toInt(),
                                  t.valueIn(*in.year, cells).toInt(), t.valueIn(*in.month, cells).toInt());
    return in.units ? in.units->check(own, t, cells) : own;
}

// The order of the list: what needs doing first.
int urgency(DueState s)
{
    // The lower value comes first, from overdue at 0 to in order at 4.
    switch (s) {
    case DueState::Overdue: return 0;
    case DueState::OtherMonth: return 1;
    case DueState::NotThisYear: return 2;
    case DueState::NoData: return 3;
    case DueState::InOrder: return 4;
    }
    // Reached only for a value outside the enumerators, which then sorts with rows in order.
    return 4;
}

} // namespace

ScheduleDue::ScheduleDue(TableSet &tables) : schedule_(tables.tSchedule), units_(std::make_shared<UnitDue>(tables)) {}

void ScheduleDue::bindFields(TableSet &tables)
{
    Table &schedule = tables.tSchedule;
    // The compute functions get a UnitDue of their own. Each lambda holds a copy of in, and with
    // it a share of that UnitDue, apart from any ScheduleDue.
    const DueInputs in = inputsOf(schedule, std::make_shared<UnitDue>(tables));
    schedule.fieldByName(u"DueDate").setCompute([in](const Table &t, const Cell *cells) -> QVariant {
        const QDate due = checkCells(t, in, cells).due;
        // A missing due date gives a null QVariant rather than an invalid QDate.
        return due.isValid() ? QVariant(due) : QVariant();
    });
    schedule.fieldByName(u"DueState").setCompute([in](const Table &t, const Cell *cells) -> QVariant {
        return dueStateName(checkCells(t, in, cells).state);
    });
}

DueCheck ScheduleDue::check(const Cell *cells) const
{
    // Null cells give a default DueCheck.
    return cells ? checkCells(schedule_, inputsOf(schedule_, units_), cells) : DueCheck{};
}

DueCheck ScheduleDue::checkRow(memtable::RowId row) const
{
    // A closed schedule, or a row id that is not live, gives the default check instead of reading
    // the row.
    if (!schedule_.isActive() || !schedule_.store().isLive(row))
        return {};
    return check(schedule_.store().row(row));
}

// This kind filters on the check alone, so the near check made with a null day and 0 days is never
// read.
std::vector<DueEntry> ScheduleDue::rowsNotInOrder() const { return rows(DueListKind::NotInOrder, QDate(), 0); }

std::vector<DueEntry> ScheduleDue::rows(DueListKind kind, const QDate &today, int withinDays) const
{
    std::vector<DueEntry> out;
    if (!schedule_.isActive())
        return out;
    const DueInputs in = inputsOf(schedule_, units_);
    const Field &measure = schedule_.fieldByName(u"MeasureTypeName");
    const Field &instrument = schedule_.fieldByName(u"InstrumentName");
    const Field &model = schedule_.fieldByName(u"CustomInstrumentModel");
    const Field &branch = schedule_.fieldByName(u"ClientBranchName");
    const auto wanted = [kind](const DueCheck &c, const DueNearCheck &n) {
        switch (kind) {
        case DueListKind::NotInOrder: return !c.inOrder();
        case DueListKind::Soon: return n.state == DueNear::Soon;
        case DueListKind::Expired: return n.state == DueNear::Expired;
        case DueListKind::SoonOrExpired: return n.any();
        }
        return false;
    };
    const memtable::RowStore &store = schedule_.store();
    // Walks the stored order, so the list covers every row whatever the grid shows. The stable
    // sort below keeps this order among full ties.
    for (memtable::RowId id : store.naturalOrder()) {
        const Cell *cells = store.row(id);
        const DueCheck c = checkCells(schedule_, in, cells);
        const DueNearCheck n = checkDueNear(c.due, today, withinDays);
        if (!wanted(c, n))
            continue;
        out.push_back(DueEntry{id, c, n, schedule_.valueIn(measure, cells).toString(),
                               schedule_.valueIn(instrument, cells).toString(),
                               schedule_.valueIn(model, cells).toString(), schedule_.valueIn(branch, cells).toString()});
    }
    const bool byUrgency = kind == DueListKind::NotInOrder;
    // Not-in-order lists sort by urgency and the others by due date. Ties then go by collated
    // measure, branch and instrument, then by month; the model takes no part.
    std::stable_sort(out.begin(), out.end(), [byUrgency](const DueEntry &a, const DueEntry &b) {
        if (byUrgency) {
            if (int d = urgency(a.check.state) - urgency(b.check.state))
                return d < 0;
        } else if (a.check.due != b.check.due) {
            return a.check.due < b.check.due;
        }
        if (int d = memtable::Collation::compare(a.measure, b.measure))
            return d < 0;
        if (int d = memtable::Collation::compare(a.branch, b.branch))
            return d < 0;
        if (int d = memtable::Collation::compare(a.instrument, b.instrument))
            return d < 0;
        return a.check.month < b.check.month;
    });
    return out;
}

QString ScheduleDue::lineOf(const DueEntry &e)
{
    // A missing due date and an empty branch show as "—", so no column of the tab-separated line
    // is blank.
    const QString due = e.check.due.isValid() ? e.check.due.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
    const QString branch = e.branch.isEmpty() ? QStringLiteral("—") : e.branch;
    return QStringList{dueStateName(e.check.state), e.instrument, branch, QString::number(e.check.month), due,
                       e.check.explanation()}
        .join(u'\t');
}

QString ScheduleDue::listText(const std::vector<DueEntry> &entries)
{
    QString out;
    for (const DueEntry &e : entries)
        out += lineOf(e) + u'\n';
    return out;
}

} // namespace tabulon
