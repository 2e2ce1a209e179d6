#include "nextyearplan.h"

#include "data/tableset.h"
#include "memtable/rowstore.h"
#include "memtable/table.h"
#include "unitdue.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace tabulon {

using memtable::Cell;
using memtable::Field;
using memtable::RowId;
using memtable::Table;

RowPlan planRow(int thisYear, int rowYear, int month, const QDate &last, int intervalMonths, const QDate &validUntil)
{
    const int nextYear = thisYear + 1;
    RowPlan p;
    p.year = nextYear;
    p.month = month;
    p.lastDate = last;
    if (rowYear > thisYear) {
        p.outcome = PlanOutcome::Later;
        p.year = rowYear;
        return p;
    }
    if (intervalMonths <= 0) {
        p.outcome = PlanOutcome::NoInterval;
        return p;
    }
    QDate verified; // this year's verification, as the plan takes it
    if (last.isValid() && last.year() >= thisYear) {
        verified = last;
    } else if (month >= 1 && month <= 12) {
        const QDate first(thisYear, month, 1);
        verified = QDate(thisYear, month, std::min(last.isValid() ? last.day() : 1, first.daysInMonth()));
    } else if (!last.isValid()) {
        p.outcome = PlanOutcome::NoDate;
        return p;
    } else {
        // Not in this year's schedule and not verified this year: due from the last date.
        p.due = validUntil.isValid() ? validUntil : last.addMonths(intervalMonths);
        if (p.due.year() < nextYear) {
            p.outcome = PlanOutcome::Overdue;
            p.month = 1;
        } else {
            p.outcome = p.due.year() == nextYear ? PlanOutcome::Due : PlanOutcome::NotDue;
            p.month = p.due.year() == nextYear ? p.due.month() : 0;
        }
        return p;
    }
    p.lastDate = verified;
    // Counted from the verification each time, so a short month never shortens the next one; a
    // certificate of that verification says when it falls due first.
    const QDate first = verified == last && validUntil.isValid() ? validUntil : QDate();
    for (int k = 1; (p.due = first.isValid() ? first.addMonths((k - 1) * intervalMonths)
                                              : verified.addMonths(k * intervalMonths)).year() < nextYear; ++k) {
    }
    p.outcome = p.due.year() == nextYear ? PlanOutcome::Due : PlanOutcome::NotDue;
    p.month = p.outcome == PlanOutcome::Due ? p.due.month() : 0;
    return p;
}

namespace {

// A schedule key as cells of the schedule's store (the month as its number), and a serial
// number's full key with its number as the eighth cell. Cells, not texts: half a million serial
// numbers cost a few megabytes.
using CellKey = std::array<Cell, 8>;
// A record's key: its unit's eight cells, its date and its certificate.
using RecordKey = std::array<Cell, 10>;

struct CellKeyHash
{
    size_t operator()(const CellKey &k) const noexcept { return qHashRange(k.begin(), k.end()); }
    size_t operator()(const RecordKey &k) const noexcept { return qHashRange(k.begin(), k.end()); }
};

// The seven key fields of a schedule row, with the month standing apart.
struct KeyFields
{
    std::vector<const Field *> fields; // in the order of TableSet::scheduleKeyFields()
    int monthAt = -1;

    explicit KeyFields(const Table &t)
    {
        for (const QString &name : TableSet::scheduleKeyFields()) {
            if (name == QLatin1String("schedule_month"))
                monthAt = int(fields.size());
            fields.push_back(&t.fieldByName(name));
        }
    }
    // The key of a row of t with month in place of its own, in the cells of the store `in`
    // (another table's store: the serial numbers looked up among the schedule's rows). False when
    // a value of the row is one that store has never held, so no row of it has the key.
    bool key(const Table &t, const Cell *cells, int month, const memtable::RowStore &in, CellKey &out) const
    {
        out.fill(0);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (int(i) == monthAt) {
                out[i] = Cell(month);
                continue;
            }
            if (!in.translate(t.fieldRef(*fields[i], cells), fields[i]->type(), out[i]))
                return false;
        }
        return true;
    }
};

QString joinNotes(const QString &a, const QString &b, int size)
{
    if (b.isEmpty() || a == b)
        return a;
    if (a.isEmpty())
        return b;
    return QString(a + QStringLiteral("; ") + b).left(size);
}

} // namespace

NextYearPlan planNextYear(TableSet &tables)
{
    NextYearPlan plan;
    Table &s = tables.tSchedule;
    Table &v = tables.tVendorNumbers;
    plan.fromYear = int(tables.tSetup.fieldByName(u"year").asInteger());
    plan.toYear = plan.fromYear + 1;
    plan.client = tables.tSetup.fieldByName(u"client_name").asString();
    const Field &yearField = s.fieldByName(u"schedule_year");
    if (plan.toYear > yearField.maxValue()) {
        plan.problem = QStringLiteral("Год графика %1 — последний, который можно записать.").arg(plan.fromYear);
        return plan;
    }
    if (!s.isActive() || !v.isActive()) {
        plan.problem = QStringLiteral("Папка графика не открыта.");
        return plan;
    }

    const Field &month = s.fieldByName(u"schedule_month");
    const Field &last = s.fieldByName(u"verification_last_date");
    const Field &interval = s.fieldByName(u"CheckPeriod");
    const Field &perfect = s.fieldByName(u"count_perfect");
    const Field &defective = s.fieldByName(u"count_defective");
    const Field &notes = s.fieldByName(u"notes");
    const KeyFields scheduleKey(s);
    const memtable::RowStore &rows = s.store();
    const UnitDue units(tables);

    std::unordered_map<CellKey, int, CellKeyHash> byNewKey;    // new key -> planned row
    std::unordered_map<CellKey, int, CellKeyHash> bySourceKey; // this year's key -> planned row
    CellKey newKey, sourceKey;
    for (RowId id : rows.naturalOrder()) {
        const Cell *cells = rows.row(id);
        ++plan.sourceRows;
        const int fromMonth = s.valueIn(month, cells).toInt();
        const RowPlan own = planRow(plan.fromYear, s.valueIn(yearField, cells).toInt(), fromMonth,
                                    s.valueIn(last, cells).toDate(), s.valueIn(interval, cells).toInt());
        const UnitDue::Plan byUnits = units.plan(own, plan.fromYear, s, cells);
        const RowPlan &p = byUnits.plan;
        scheduleKey.key(s, cells, p.month, rows, newKey);
        int at;
        if (const auto found = byNewKey.find(newKey); found != byNewKey.end()) {
            // Two rows meet on one key (the year is no part of it): one row with both counts and
            // every serial number.
            at = found->second;
            PlannedRow &r = plan.rows[size_t(at)];
            r.sources.push_back(id);
            r.countPerfect = std::min(r.countPerfect + s.valueIn(perfect, cells).toInt(), perfect.maxValue());
            const QVariant d = s.valueIn(defective, cells);
            if (!d.isNull())
                r.countDefective = std::min(r.countDefective.toInt() + d.toInt(), defective.maxValue());
            r.notes = joinNotes(r.notes, s.valueIn(notes, cells).toString(), notes.size());
            // The earlier date: the merged row falls due when the first of its instruments does,
            // so none slips past its date.
            if (p.lastDate.isValid() && (!r.lastDate.isValid() || p.lastDate < r.lastDate))
                r.lastDate = p.lastDate;
            plan.merges.push_back(RowMerge{at, id});
        } else {
            at = int(plan.rows.size());
            PlannedRow r;
            r.sources = {id};
            r.outcome = p.outcome;
            r.fromMonth = fromMonth;
            r.month = p.month;
            r.year = p.year;
            r.lastDate = p.lastDate;
            r.due = p.due;
            r.countPerfect = s.valueIn(perfect, cells).toInt();
            r.countDefective = s.valueIn(defective, cells);
            r.notes = s.valueIn(notes, cells).toString();
            r.unit = byUnits.unit;
            r.ownMonth = own.month;
            plan.rows.push_back(std::move(r));
            byNewKey.emplace(newKey, at);
        }
        scheduleKey.key(s, cells, fromMonth, rows, sourceKey);
        bySourceKey.emplace(sourceKey, at);
    }

    // Serial numbers follow their rows; those of no row stay as they are.
    const KeyFields serialKey(v);
    const Field &serialMonth = v.fieldByName(u"schedule_month");
    const Field &number = v.fieldByName(u"vendor_number");
    const memtable::RowStore &serials = v.store();
    std::unordered_set<CellKey, CellKeyHash> taken;
    // Each serial number's own key (in its cells) -> the month it goes to.
    std::unordered_map<CellKey, int, CellKeyHash> serialMonths;
    CellKey key;
    for (RowId id : serials.naturalOrder()) {
        const Cell *cells = serials.row(id);
        ++plan.sourceSerials;
        const int fromMonth = v.valueIn(serialMonth, cells).toInt();
        int at = -1;
        if (serialKey.key(v, cells, fromMonth, rows, key))
            if (const auto row = bySourceKey.find(key); row != bySourceKey.end())
                at = row->second;
        const int toMonth = at < 0 ? fromMonth : plan.rows[size_t(at)].month;
        serialKey.key(v, cells, fromMonth, serials, key);
        key[7] = cells[number.dataIndex()];
        serialMonths.emplace(key, toMonth);
        serialKey.key(v, cells, toMonth, serials, key); // in the serial numbers' own cells
        key[7] = cells[number.dataIndex()];
        if (!taken.insert(key).second) {
            plan.droppedSerials.push_back(DroppedSerial{id, at});
            continue;
        }
        plan.serials.push_back(PlannedSerial{id, at, toMonth});
    }

    // The records follow their serial numbers, those of a number left out too: its other copy
    // takes them, and a record both copies had goes once. Records of no serial number stay as
    // they are.
    Table &r = tables.tVerifications;
    if (!r.isActive())
        return plan;
    const KeyFields recordKey(r);
    const Field &recordMonth = r.fieldByName(u"schedule_month");
    const Field &recordNumber = r.fieldByName(u"vendor_number");
    const int dateAt = r.fieldByName(u"verification_date").dataIndex();
    const int certificateAt = r.fieldByName(u"certificate_number").dataIndex();
    const memtable::RowStore &records = r.store();
    std::unordered_set<RecordKey, CellKeyHash> recorded;
    for (RowId id : records.naturalOrder()) {
        const Cell *cells = records.row(id);
        ++plan.sourceRecords;
        const int fromMonth = r.valueIn(recordMonth, cells).toInt();
        int toMonth = fromMonth;
        if (recordKey.key(r, cells, fromMonth, serials, key)
            && serials.translate(r.fieldRef(recordNumber, cells), recordNumber.type(), key[7]))
            if (const auto found = serialMonths.find(key); found != serialMonths.end())
                toMonth = found->second;
        RecordKey next{};
        recordKey.key(r, cells, toMonth, records, key);
        std::copy(key.begin(), key.begin() + 7, next.begin());
        next[7] = cells[recordNumber.dataIndex()];
        next[8] = cells[dateAt];
        next[9] = cells[certificateAt];
        if (!recorded.insert(next).second) {
            ++plan.droppedRecords;
            continue;
        }
        plan.records.push_back(PlannedRecord{id, toMonth});
    }
    return plan;
}

} // namespace tabulon
