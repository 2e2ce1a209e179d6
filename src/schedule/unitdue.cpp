#include "unitdue.h"

#include "data/tableset.h"
#include "memtable/table.h"

namespace tabulon {

using memtable::Cell;
using memtable::Table;

namespace {

QString day(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Whether a falls due before b; a date beats none.
bool earlier(const QDate &a, const QDate &b) { return a.isValid() && (!b.isValid() || a < b); }

} // namespace

UnitDue::UnitDue(TableSet &tables)
    : units_(tables), schedule_(tables.tSchedule), last_(tables.tSchedule.fieldByName(u"verification_last_date")),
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
    const std::vector<VerificationRecord> units = countedUnits(s, cells);
    if (units.empty())
        return own;
    const int interval = s.valueIn(interval_, cells).toInt();
    // The row's own date still speaks for the instruments that have no record.
    const bool ownCounts = qint64(units.size()) < s.valueIn(perfect_, cells).toLongLong();
    DueCheck worst = own;
    bool have = ownCounts;
    for (const VerificationRecord &r : units) {
        if (r.result == VerificationResult::Withdrawn)
            continue;
        DueCheck c = checkDueDate(dueOf(r, interval), own.year, own.month);
        c.noInterval = interval <= 0 && !r.validUntil.isValid() && r.result == VerificationResult::Fit;
        c.unit = describe(r);
        if (!have || earlier(c.due, worst.due)) {
            worst = c;
            have = true;
        }
    }
    return worst;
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
    return best;
}

} // namespace tabulon
