// Due dates and next year's schedule over whole folders: the rows not in order, the plan, and
// the plan written as a folder.
#include "benchfolders.h"
#include "schedule/nextyearplan.h"
#include "schedule/nextyearwriter.h"
#include "schedule/scheduledue.h"

#include "memtable/rowstore.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace bench;

namespace {

// Every row's due date and state, and the list of those not in order (the check list, `due`).
void listRowsNotInOrder(benchmark::State &state, Loaded &l)
{
    const tabulon::ScheduleDue due(l.doc->tables());
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto rows = due.rowsNotInOrder();
        listed = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["listed"] = double(listed);
}

void BM_RowsNotInOrder(benchmark::State &state) { listRowsNotInOrder(state, sharedDocument(int(state.range(0)))); }

// A document of that size whose every serial number has a verification record, valid until a
// year after its row's last date, a few found unfit: the due dates then come from the units.
Loaded &documentWithRecords(int scheduleRows)
{
    static std::map<int, std::unique_ptr<Loaded>> docs;
    auto &slot = docs[scheduleRows];
    if (slot)
        return *slot;
    slot = loadFolder(folder(scheduleRows));
    tabulon::TableSet &t = slot->doc->tables();
    memtable::Table &v = t.tVendorNumbers, &r = t.tVerifications;
    slot->doc->setLoading(true);
    const QDate day(2026, 3, 15);
    int n = 0;
    for (memtable::RowId id : std::vector<memtable::RowId>(v.store().naturalOrder())) {
        r.insertFromFile();
        for (const QString &name : tabulon::TableSet::unitKeyFields())
            r.fieldByName(name).setValue(v.valueOf(id, v.fieldByName(name)));
        r.fieldByName(u"verification_date").setAsDate(day.addDays(n % 200));
        r.fieldByName(u"certificate_number").setAsString(QStringLiteral("С-ВЯ/%1").arg(n));
        const bool unfit = n % 97 == 0;
        if (!unfit)
            r.fieldByName(u"valid_until").setAsDate(day.addDays(n % 200 + 364));
        r.fieldByName(u"result").setAsString(unfit ? QStringLiteral("не годен") : QStringLiteral("годен"));
        r.post();
        ++n;
    }
    slot->doc->setLoading(false);
    return *slot;
}

// The same with a record for every unit: each row's state is its worst unit's.
void BM_RowsNotInOrderWithRecords(benchmark::State &state)
{
    Loaded &l = documentWithRecords(int(state.range(0)));
    listRowsNotInOrder(state, l);
    state.counters["records"] = double(l.doc->tables().tVerifications.totalRowCount());
}

// planNextYear(): every row planned, merged rows found, every serial number re-keyed.
void BM_PlanNextYear(benchmark::State &state)
{
    Loaded &l = sharedDocument(int(state.range(0)));
    for (auto _ : state) {
        const tabulon::NextYearPlan plan = tabulon::planNextYear(l.doc->tables());
        benchmark::DoNotOptimize(plan.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (1 + kSerialsPerRow));
}

// writeNextYear(): the planned folder built in a second document and written through Save As.
void BM_WriteNextYear(benchmark::State &state)
{
    Loaded &l = sharedDocument(int(state.range(0)));
    const tabulon::NextYearPlan plan = tabulon::planNextYear(l.doc->tables());
    const QString out = scratchFolder(QStringLiteral("nextyear-%1").arg(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        if (!tabulon::writeNextYear(l.doc->tables(), plan, out, l.desktop)) {
            state.SkipWithError("writing next year failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (1 + kSerialsPerRow));
}

} // namespace

BENCHMARK(BM_RowsNotInOrder)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowsNotInOrderWithRecords)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlanNextYear)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteNextYear)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
