// Reading and writing whole folders: Document::load, save and saveAs.
#include "benchfolders.h"

#include <benchmark/benchmark.h>

using namespace bench;

namespace {

// Load a folder into a new document. Rows/s counts schedule rows and serial numbers; the memory
// counters are taken after the last load: what the tables say they hold, how much the process
// grew, and both against the folder's size on disk.
void BM_LoadFolder(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    std::unique_ptr<Loaded> loaded;
    std::int64_t growth = 0;
    std::size_t tables = 0;
    for (auto _ : state) {
        state.PauseTiming();
        loaded.reset();
        trimHeap();
        const std::int64_t before = residentBytes();
        state.ResumeTiming();

        loaded = loadFolder(f);

        state.PauseTiming();
        growth = residentBytes() - before;
        tables = tableBytes(loaded->doc->tables());
        if (!loaded->problem.isEmpty()) {
            state.SkipWithError(qPrintable(loaded->problem));
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (f.scheduleRows + f.serials));
    state.SetBytesProcessed(state.iterations() * f.diskBytes);
    const double disk = double(f.diskBytes);
    state.counters["disk_MB"] = disk / kMB;
    state.counters["tables_MB"] = double(tables) / kMB;
    state.counters["rss_growth_MB"] = double(growth) / kMB;
    state.counters["tables_per_disk"] = double(tables) / disk;
    state.counters["rss_per_disk"] = double(growth) / disk;
}

// save(): the serial numbers and the schedule, into a scratch folder.
void BM_Save(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    Loaded &l = sharedDocument(f.scheduleRows);
    if (!l.problem.isEmpty()) {
        state.SkipWithError(qPrintable(l.problem));
        return;
    }
    const QString out = scratchFolder(QStringLiteral("save-%1").arg(f.scheduleRows));
    l.doc->setFolder(out);
    for (auto _ : state) {
        if (!l.doc->save()) {
            state.SkipWithError(qPrintable(QStringLiteral("save failed: ") + l.desktop.shown.value(l.desktop.shown.size() - 1)));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (f.scheduleRows + f.serials));
    state.SetBytesProcessed(state.iterations() * filesBytes(out));
}

// saveAs(): all ten tables into a scratch folder.
void BM_SaveAs(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    Loaded &l = sharedDocument(f.scheduleRows);
    if (!l.problem.isEmpty()) {
        state.SkipWithError(qPrintable(l.problem));
        return;
    }
    const QString out = scratchFolder(QStringLiteral("saveas-%1").arg(f.scheduleRows));
    for (auto _ : state) {
        if (!l.doc->saveAs(out)) {
            state.SkipWithError(qPrintable(QStringLiteral("saveAs failed: ") + l.desktop.shown.value(l.desktop.shown.size() - 1)));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (f.scheduleRows + f.serials));
    state.SetBytesProcessed(state.iterations() * filesBytes(out));
}

} // namespace

BENCHMARK(BM_LoadFolder)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveAs)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
