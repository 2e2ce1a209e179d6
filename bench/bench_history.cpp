// The change history on big folders: delete all, its undo and redo, and what the step holds;
// «Свойства графика» moving the year up over every row, its undo and redo.
#include "benchfolders.h"

#include "data/changehistory.h"
#include "schedule/scheduleproperties.h"

#include <benchmark/benchmark.h>

using namespace bench;

namespace {

// What the user waits for after undo or redo of delete all: the tables changed and the grid's
// first screen (the views and their indexes) ready.
void touchViews(tabulon::TableSet &t)
{
    t.tSchedule.first();
    benchmark::DoNotOptimize(t.tSchedule.recordCount());
    benchmark::DoNotOptimize(t.tVendorNumbers.recordCount());
}

// One timed phase per run: 0 delete all, 1 its undo, 2 its redo. step_MB is what the history
// holds after the delete; rows_MB what the tables held before it.
void BM_DeleteAllHistory(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    const int phase = int(state.range(1));
    std::unique_ptr<Loaded> l = loadFolder(f);
    if (!l->problem.isEmpty()) {
        state.SkipWithError(qPrintable(l->problem));
        return;
    }
    tabulon::TableSet &t = l->doc->tables();
    tabulon::ChangeHistory &history = l->doc->history();
    const std::size_t rows = tableBytes(t);
    std::size_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (phase == 1 || phase == 2)
            history.deleteAll();
        if (phase == 2)
            history.undo();
        touchViews(t);
        state.ResumeTiming();

        if (phase == 0)
            history.deleteAll();
        else if (phase == 1)
            history.undo();
        else
            history.redo();
        touchViews(t);

        state.PauseTiming();
        step = std::max(step, history.memoryBytes());
        if (t.tSchedule.totalRowCount() != (phase == 1 ? f.scheduleRows : 0)) {
            state.SkipWithError("the rows did not come back or go");
            break;
        }
        if (phase != 1)
            history.undo();
        history.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (f.scheduleRows + f.serials));
    state.counters["rows_MB"] = double(rows) / kMB;
    state.counters["step_MB"] = double(step) / kMB;
}

// One schedule row changed, undone and redone on a big folder: a step is the size of its rows.
void BM_EditUndoRedo(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    Loaded &l = sharedDocument(f.scheduleRows);
    if (!l.problem.isEmpty()) {
        state.SkipWithError(qPrintable(l.problem));
        return;
    }
    memtable::Table &s = l.doc->tables().tSchedule;
    tabulon::ChangeHistory &history = l.doc->history();
    s.setPosition(s.recordCount() / 2);
    int n = 0;
    for (auto _ : state) {
        s.edit();
        s.fieldByName(u"notes").setAsString(QStringLiteral("шаг %1").arg(++n));
        s.post();
        history.undo();
        history.redo();
    }
    state.counters["bytes_per_step"] = double(history.memoryBytes()) / double(std::max(history.count(), 1));
    history.clear();
}

// One timed phase per run: 0 the year one up (every row lifted), 1 its undo, 2 its redo. step_MB
// is what the step holds.
void BM_PropertiesYearHistory(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    const int phase = int(state.range(1));
    std::unique_ptr<Loaded> l = loadFolder(f);
    if (!l->problem.isEmpty()) {
        state.SkipWithError(qPrintable(l->problem));
        return;
    }
    tabulon::ChangeHistory &history = l->doc->history();
    tabulon::SchedulePropertiesCommand command(*l->doc);
    const tabulon::ScheduleProperties was = command.current();
    // Every row at or above the folder's year, so one year up lifts those at it.
    const int lifted = command.rowsLifted(was.year + 1);
    const tabulon::ScheduleProperties next{QStringLiteral("ООО «Замер»"), was.year + 1};
    std::size_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (phase == 1 || phase == 2)
            command.run(next);
        if (phase == 2)
            history.undo();
        touchViews(l->doc->tables());
        state.ResumeTiming();

        bool ok;
        if (phase == 0)
            ok = command.run(next);
        else if (phase == 1)
            ok = history.undo();
        else
            ok = history.redo();
        touchViews(l->doc->tables());

        state.PauseTiming();
        step = std::max(step, history.memoryBytes());
        if (!ok) {
            state.SkipWithError("the step was not made or replayed");
            break;
        }
        if (phase != 1)
            history.undo();
        history.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lifted);
    state.counters["rows_lifted"] = lifted;
    state.counters["step_MB"] = double(step) / kMB;
}

} // namespace

BENCHMARK(BM_PropertiesYearHistory)
    ->ArgNames({"rows", "phase"})
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DeleteAllHistory)
    ->ArgNames({"rows", "phase"})
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EditUndoRedo)->Apply(atBothSizes)->Unit(benchmark::kMicrosecond);
