/*
 * Builds the plain-text report of a next-year plan, reading the loaded schedule and serial-number
 * tables only to name rows and serials. One pass over the planned rows fills the per-outcome
 * counts, the per-month and per-kind tallies and the detail lists. The summary lines come first,
 * then the tallies, then the detail sections that have entries. Counts by outcome and by kind add
 * up source rows, so a planned row merged from three rows counts three, while the month tally
 * counts planned rows.
 */
#include "planreport.h"

#include "data/tableset.h"
#include "duedate.h"
#include "memtable/collation.h"
#include "memtable/table.h"
#include "nextyearplan.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace tabulon {

using memtable::RowId;
using memtable::Table;

namespace {

// What a row of this year is called in the report: instrument, its model, branch.
class RowNames
{
public:
    // Looks the four fields up once by name, so each name() or measure() call reads cells without
    // a name lookup; the fields must exist in s.
    explicit RowNames(Table &s)
        : s_(s), instrument_(s.fieldByName(u"InstrumentName")), model_(s.fieldByName(u"CustomInstrumentModel")),
          branch_(s.fieldByName(u"ClientBranchName")), measure_(s.fieldByName(u"MeasureTypeName"))
    {
    }
    // Gives the instrument, then the model after a space when there is one, then " — " and the
    // branch or «без подразделения». Instrument X, model Y and an empty branch give "X Y — без
    // подразделения".
    QString name(RowId id) const
    {
        QString n = s_.valueOf(id, instrument_).toString();
        if (const QString model = s_.valueOf(id, model_).toString(); !model.isEmpty())
            n += u' ' + model;
        const QString branch = s_.valueOf(id, branch_).toString();
        return n + QStringLiteral(" — ") + (branch.isEmpty() ? QStringLiteral("без подразделения") : branch);
    }
    QString measure(RowId id) const
    {
        const QString m = s_.valueOf(id, measure_).toString();
        // Rows without a kind of measurement are grouped under this one label in the per-kind
        // tally.
        return m.isEmpty() ? QStringLiteral("Без вида измерений") : m;
    }

private:
    Table &s_;
    const memtable::Field &instrument_, &model_, &branch_, &measure_;
};

// Month 0 marks a row not planned within the year, so it is spelled out here rather than passed to
// monthName.
QString monthText(int month) { return month == 0 ? QStringLiteral("месяц 0") : monthName(month); }

// Tallies of one kind of measurement, all counted in source rows. merged is the number of rows
// folded into another row, that is the sources minus one for each planned row.
struct KindCounts
{
    int rows = 0, due = 0, notDue = 0, overdue = 0, noData = 0, later = 0, merged = 0;
};

} // namespace

QString planReportText(const NextYearPlan &plan, TableSet &tables)
{
    QStringList out;
    // With a problem the plan has no rows to report, so only the problem is returned, ending in a
    // newline like the full report.
    if (!plan.problem.isEmpty())
        return plan.problem + u'\n';
    Table &s = tables.tSchedule;
    Table &v = tables.tVendorNumbers;
    const RowNames names(s);
    const int n = plan.toYear;

    // Indexed by the int value of PlanOutcome, with six slots for the six outcomes the switch
    // below handles.
    int count[6] = {};
    int movedCount = 0;
    std::map<int, int> byMonth;
    // Orders kinds by the table collation rather than by QString's code-unit order, so the
    // per-kind lines follow the order the tables sort text in.
    std::map<QString, KindCounts, bool (*)(const QString &, const QString &)> byKind(
        [](const QString &a, const QString &b) { return memtable::Collation::compare(a, b) < 0; });
    QStringList moved, overdue, noInterval, noDate, byUnits;
    int unitsPlanned = 0;
    for (const PlannedRow &r : plan.rows) {
        // The first source row stands for a merged row in every name, so a planned row is expected
        // to have at least one source.
        const RowId first = r.sources.front();
        unitsPlanned += r.unit.isEmpty() ? 0 : 1;
        // Named when the unit gave another month than the row's own date would have.
        if (!r.unit.isEmpty() && r.month != r.ownMonth)
            byUnits << QStringLiteral("  %1: %2 → %3%4, по дате строки — %5")
                           .arg(names.name(first), r.unit, monthText(r.month),
                                r.due.isValid() ? QStringLiteral(" (срок %1)").arg(r.due.toString(QStringLiteral("dd.MM.yyyy")))
                                                : QString(),
                                monthText(r.ownMonth));
        // A row made of three source rows with outcome Due adds 3 to count[Due], 3 to k.rows and
        // k.due, and 2 to k.merged. It adds only 1 to its month in byMonth.
        count[int(r.outcome)] += int(r.sources.size());
        ++byMonth[r.month];
        KindCounts &k = byKind[names.measure(first)];
        k.rows += int(r.sources.size());
        k.merged += int(r.sources.size()) - 1;
        const QString what = names.name(first);
        switch (r.outcome) {
        case PlanOutcome::Due:
            k.due += int(r.sources.size());
            // A due row is listed as moved only when its new month differs from its month this
            // year; movedCount keeps the same tally as the list.
            if (r.month != r.fromMonth) {
                ++movedCount;
                moved << QStringLiteral("  %1: %2 → %3 (срок %4)")
                             .arg(what, monthText(r.fromMonth), monthText(r.month), r.due.toString(QStringLiteral("dd.MM.yyyy")));
            }
            break;
        case PlanOutcome::NotDue: k.notDue += int(r.sources.size()); break;
        case PlanOutcome::Overdue:
            k.overdue += int(r.sources.size());
            overdue << QStringLiteral("  %1: срок %2, поставлено на январь").arg(what, r.due.toString(QStringLiteral("dd.MM.yyyy")));
            break;
        case PlanOutcome::NoInterval:
            k.noData += int(r.sources.size());
            noInterval << QStringLiteral("  %1: %2").arg(what, monthText(r.month));
            break;
        case PlanOutcome::NoDate:
            k.noData += int(r.sources.size());
            noDate << QStringLiteral("  %1").arg(what);
            break;
        case PlanOutcome::Later: k.later += int(r.sources.size()); break;
        }
    }

    out << QStringLiteral("График на %1 год по графику на %2 год%3").arg(n).arg(plan.fromYear)
               .arg(plan.client.isEmpty() ? QString() : QStringLiteral(" (") + plan.client + u')');
    out << QStringLiteral("Строк графика: %1, в новом графике: %2 (объединено: %3)")
               .arg(plan.sourceRows).arg(plan.rows.size()).arg(plan.merges.size());
    out << QStringLiteral("Заводских номеров: %1, в новом графике: %2 (не перенесено: %3)")
               .arg(plan.sourceSerials).arg(plan.serials.size()).arg(plan.droppedSerials.size());
    // Only plans whose source held verification records of units get this line.
    if (plan.sourceRecords > 0)
        out << QStringLiteral("Записей о поверке экземпляров: %1, в новом графике: %2 (не перенесено: %3)")
                   .arg(plan.sourceRecords).arg(plan.records.size()).arg(plan.droppedRecords);
    if (unitsPlanned > 0)
        out << QStringLiteral("Спланировано по датам поверки экземпляров (свидетельствам): %1, из них в другой месяц, "
                              "чем по дате строки: %2").arg(unitsPlanned).arg(byUnits.size());
    out << QStringLiteral("По сроку поверки в %1 году: %2, из них в другой месяц: %3")
               .arg(n).arg(count[int(PlanOutcome::Due)]).arg(movedCount);
    out << QStringLiteral("Не в %1 году (месяц 0): %2").arg(n).arg(count[int(PlanOutcome::NotDue)]);
    out << QStringLiteral("Просрочены и не стояли в графике, поставлены на январь: %1").arg(count[int(PlanOutcome::Overdue)]);
    out << QStringLiteral("Без межповерочного интервала, месяц оставлен: %1").arg(count[int(PlanOutcome::NoInterval)]);
    out << QStringLiteral("Без даты последней поверки и без месяца, месяц 0: %1").arg(count[int(PlanOutcome::NoDate)]);
    // Unlike the other outcome lines, which show zeros, the Later line is left out when no row is
    // already on the year or later.
    if (count[int(PlanOutcome::Later)])
        out << QStringLiteral("Уже на %1 год или позже, без изменений: %2").arg(n).arg(count[int(PlanOutcome::Later)]);

    out << QString() << QStringLiteral("По месяцам нового графика:");
    for (const auto &[month, rows] : byMonth)
        out << QStringLiteral("  %1: %2").arg(monthText(month)).arg(rows);

    out << QString() << QStringLiteral("По видам измерений (строк: в график / не в году / просрочено / без данных / объединено):");
    for (const auto &[kind, c] : byKind)
        out << QStringLiteral("  %1: %2 (%3 / %4 / %5 / %6 / %7)")
                   .arg(kind).arg(c.rows).arg(c.due + c.later).arg(c.notDue).arg(c.overdue).arg(c.noData).arg(c.merged);

    // Adds a blank line, the title and the lines. An empty list adds nothing, so sections without
    // entries leave no header.
    auto section = [&](const QString &title, const QStringList &lines) {
        if (lines.isEmpty())
            return;
        out << QString() << title;
        out << lines;
    };
    section(QStringLiteral("Месяц по свидетельству экземпляра, срок которого раньше, а не по дате строки:"), byUnits);
    section(QStringLiteral("Перенесены в другой месяц:"), moved);
    section(QStringLiteral("Просрочены, поставлены на январь:"), overdue);
    section(QStringLiteral("Без межповерочного интервала, месяц оставлен:"), noInterval);
    section(QStringLiteral("Без даты последней поверки и без месяца, месяц 0:"), noDate);

    QStringList merges;
    for (const RowMerge &m : plan.merges) {
        // m.row indexes plan.rows. The merged-in row's month is read back from the schedule
        // through m.merged and shown beside r.fromMonth.
        const PlannedRow &r = plan.rows[size_t(m.row)];
        merges << QStringLiteral("  %1, %2: строка месяца %3 объединена со строкой месяца %4, количество %5, "
                                 "дата последней поверки %6 (более ранняя)")
                      .arg(names.name(r.sources.front()), monthText(r.month))
                      .arg(s.valueOf(m.merged, s.fieldByName(u"schedule_month")).toInt())
                      .arg(r.fromMonth)
                      .arg(r.countPerfect)
                      .arg(r.lastDate.isValid() ? r.lastDate.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—"));
    }
    section(QStringLiteral("Объединены (совпал ключ строки):"), merges);

    const memtable::Field &number = v.fieldByName(u"vendor_number");
    const memtable::Field &serialMonth = v.fieldByName(u"schedule_month");
    QStringList dropped, orphans;
    // When the repeated number belongs to no planned row, the line reads «без строки графика»
    // instead of indexing plan.rows with a negative row.
    for (const DroppedSerial &d : plan.droppedSerials)
        dropped << QStringLiteral("  %1 (месяц %2): номер уже есть у строки %3")
                       .arg(v.valueOf(d.source, number).toString())
                       .arg(v.valueOf(d.source, serialMonth).toInt())
                       .arg(d.row >= 0 ? names.name(plan.rows[size_t(d.row)].sources.front()) : QStringLiteral("без строки графика"));
    // Serials with no planned row are carried unchanged and listed apart, with the month the plan
    // gave them.
    for (const PlannedSerial &p : plan.serials)
        if (p.row < 0)
            orphans << QStringLiteral("  %1 (месяц %2)").arg(v.valueOf(p.source, number).toString()).arg(p.month);
    section(QStringLiteral("Заводские номера, не перенесённые (повтор номера у объединённых строк):"), dropped);
    section(QStringLiteral("Заводские номера без строки графика, перенесены без изменений:"), orphans);
    // Joining and then adding one newline gives text that ends in exactly one line break.
    return out.join(u'\n') + u'\n';
}

} // namespace tabulon
