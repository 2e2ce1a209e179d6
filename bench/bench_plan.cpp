// Due dates and next year's schedule over whole folders: the rows not in order, the plan, and
// the plan written as a folder.
#include "benchfolders.h"
#include "schedule/nextyearplan.h"
#include "schedule/nextyearwriter.h"
#include "schedule/scheduledue.h"

#include <QDir>
#include <benchmark/benchmark.h>

using namespace bench;

namespace {

// Every row's due date and state, and the list of those not in order (the check list, `due`).
void BM_RowsNotInOrder(benchmark::State &state)
{
    Loaded &l = sharedDocument(int(state.range(0)));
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
BENCHMARK(BM_PlanNextYear)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteNextYear)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
