#include "unitdue.h"

#include "data/tableset.h"
#include "memtable/cp1251.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"

namespace tabulon {

using memtable::Cell;
using memtable::FieldType;
using memtable::Table;

namespace {

QString day(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Whether a falls due before b; a date beats none.
bool earlier(const QDate &a, const QDate &b) { return a.isValid() && (!b.isValid() || a < b); }

// The cell a result's word has in the records' store (no record holds it: a cell none has).
Cell resultCell(const memtable::RowStore &store, VerificationResult result)
{
    QByteArray bytes;
    memtable::cp1251::encode(resultWord(result), bytes);
    const memtable::StringPool::Id id = store.pool().find(bytes);
    return id == memtable::StringPool::kAbsent ? Cell(-1) : Cell(id);
}

} // namespace

UnitDue::UnitDue(TableSet &tables)
    : units_(tables), records_(tables.tVerifications), dateAt_(records_.fieldByName(u"verification_date").dataIndex()),
      untilAt_(records_.fieldByName(u"valid_until").dataIndex()), resultAt_(records_.fieldByName(u"result").dataIndex()),
      schedule_(tables.tSchedule), last_(tables.tSchedule.fieldByName(u"verification_last_date")),
      interval_(tables.tSchedule.fieldByName(u"CheckPeriod")), year_(tables.tSchedule.fieldByName(u"schedule_year")),
      month_(tables.tSchedule.fieldByName(u"schedule_month")), perfect_(tables.tSchedule.fieldByName(u"count_perfect"))
{
}

QDate UnitDue::dueOf(const VerificationRecord &r, int intervalMonths)
{
    switch (r.result) {
    case VerificationResult::Withdrawn: return {};
    case VerificationResult::Unfit: return r.date;
    case VerificationResult::Fit: break;
    }
    return r.validUntil.isValid() ? r.validUntil : dueDate(r.date, intervalMonths);
}

QString UnitDue::describe(const VerificationRecord &r)
{
    QString text = QStringLiteral("заводской № ") + r.vendorNumber;
    switch (r.result) {
    case VerificationResult::Unfit: return text + QStringLiteral(" признан негодным ") + day(r.date);
    case VerificationResult::Withdrawn: return text + QStringLiteral(" изъят ") + day(r.date);
    case VerificationResult::Fit: break;
    }
    if (!r.certificate.isEmpty())
        text += QStringLiteral(", свидетельство № ") + r.certificate;
    return text + (r.validUntil.isValid() ? QStringLiteral(" действительно до ") + day(r.validUntil)
                                          : QStringLiteral(", поверен ") + day(r.date));
}

std::vector<VerificationRecord> UnitDue::countedUnits(const Table &s, const Cell *cells) const
{
    std::vector<VerificationRecord> out;
    if (!cells)
        return out;
    const QDate own = s.valueIn(last_, cells).toDate();
    for (VerificationRecord &r : units_.latestOfRow(s, cells))
        if ((!own.isValid() || r.date >= own) && units_.hasUnit(r.row))
            out.push_back(std::move(r));
    return out;
}

DueCheck UnitDue::check(const DueCheck &own, const Table &s, const Cell *cells) const
{
    // Every row of a big schedule is checked for a list or a sort: the records are read as cells,
    // and only the unit that decides is read whole.
    const std::vector<memtable::RowId> latest = units_.latestRowsOfRow(s, cells);
    if (latest.empty())
        return own;
    const Table &r = records_;
    const memtable::RowStore &store = r.store();
    const Cell ownLast = s.fieldRef(last_, cells).cell;
    const bool ownDated = !memtable::isNullCell(FieldType::Date, ownLast);
    const Cell unfit = resultCell(store, VerificationResult::Unfit);
    const Cell withdrawn = resultCell(store, VerificationResult::Withdrawn);
    const int interval = s.valueIn(interval_, cells).toInt();
    qint64 counted = 0;
    memtable::RowId worst = memtable::kNoRow;
    QDate worstDue;
    for (memtable::RowId id : latest) {
        const Cell *rc = store.row(id);
        // A record older than the row's own date is overtaken by it.
        if (ownDated && rc[dateAt_] < ownLast)
            continue;
        if (!units_.hasUnit(id))
            continue;
        ++counted;
        const Cell result = rc[resultAt_];
        if (result == withdrawn)
            continue;
        const QDate date = QDate::fromJulianDay(rc[dateAt_]);
        const QDate due = result == unfit ? date
                          : !memtable::isNullCell(FieldType::Date, rc[untilAt_]) ? QDate::fromJulianDay(rc[untilAt_])
                                                                                : dueDate(date, interval);
        if (worst == memtable::kNoRow || earlier(due, worstDue)) {
            worst = id;
            worstDue = due;
        }
    }
    if (counted == 0)
        return own;
    // The row's own date still speaks for the instruments that have no record; on an equal date
    // it keeps its word.
    const bool ownCounts = counted < s.valueIn(perfect_, cells).toLongLong();
    if (worst == memtable::kNoRow || (ownCounts && !earlier(worstDue, own.due)))
        return own;
    const VerificationRecord record = units_.record(worst);
    DueCheck c = checkDueDate(worstDue, own.year, own.month);
    c.noInterval = interval <= 0 && !record.validUntil.isValid() && record.result == VerificationResult::Fit;
    c.unit = describe(record);
    return c;
}

UnitDue::Plan UnitDue::plan(const RowPlan &own, int thisYear, const Table &s, const Cell *cells) const
{
    Plan best{own, {}, {}};
    // A row of a later year, or one without an interval, is carried as it is whatever its units say.
    if (own.outcome == PlanOutcome::Later || own.outcome == PlanOutcome::NoInterval)
        return best;
    const std::vector<VerificationRecord> units = countedUnits(s, cells);
    if (units.empty())
        return best;
    const int interval = s.valueIn(interval_, cells).toInt();
    const int rowYear = s.valueIn(year_, cells).toInt();
    const int month = s.valueIn(month_, cells).toInt();
    bool have = qint64(units.size()) < s.valueIn(perfect_, cells).toLongLong();
    for (const VerificationRecord &r : units) {
        RowPlan p;
        if (r.result == VerificationResult::Withdrawn)
            continue;
        if (r.result == VerificationResult::Unfit && r.date.year() >= thisYear) {
            // Found unfit this year: verified again once repaired, first thing next year.
            p.outcome = PlanOutcome::Overdue;
            p.year = thisYear + 1;
            p.month = 1;
            p.lastDate = r.date;
            p.due = r.date;
        } else {
            p = planRow(thisYear, rowYear, month, r.date, interval,
                        r.result == VerificationResult::Unfit ? r.date : r.validUntil);
        }
        if (!have || earlier(p.due, best.plan.due)) {
            best = Plan{p, describe(r), r.vendorNumber};
            have = true;
        }
    }
    // Units that plan the row as its own date does change nothing worth naming.
    if (best.plan.outcome == own.outcome && best.plan.month == own.month && best.plan.due == own.due
        && best.plan.lastDate == own.lastDate)
        return Plan{own, {}, {}};
    return best;
}

} // namespace tabulon
