#pragma once
// What every benchmark shares: the generated data folders (made once per run), one loaded
// document per folder size, a desktop that says nothing, and the process's memory figures.
#include "data/headlessdesktop.h"
#include "data/document.h"
#include "schedule/scheduledocument.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace bench {

// A folder written by tabulon-gen: `schedule` schedule rows and five serial numbers per row.
struct Folder
{
    QString path;
    int scheduleRows = 0;
    int serials = 0;
    std::int64_t diskBytes = 0;     // the ten table files and config.ini
    std::int64_t scheduleBytes = 0; // schedule.txt and vendor_numbers.txt, what save() writes
};

constexpr int kSerialsPerRow = 5;

// Generates the folder on first use; aborts the run when tabulon-gen fails.
const Folder &folder(int scheduleRows);

// A scratch folder of the run, made empty on first use; removed with the run's temp dir.
QString scratchFolder(const QString &name);


// A schedule document (the rules with it, as in the program) with its folder loaded; empty
// `problem` when every row was read.
struct Loaded
{
    tabulon::HeadlessDesktop desktop;
    std::unique_ptr<tabulon::ScheduleDocument> doc;
    QString problem;
};

// Loads folder(scheduleRows) into a new document and checks the row counts.
std::unique_ptr<Loaded> loadFolder(const Folder &f);
// The document of that size shared by the browsing benchmarks, loaded on first use.
Loaded &sharedDocument(int scheduleRows);

// Bytes of the files directly in a folder.
std::int64_t filesBytes(const QString &path);
// Table::memoryBytes() summed over the tables that own their rows.
std::size_t tableBytes(tabulon::TableSet &tables);
// Resident set size of this process (/proc/self/statm).
std::int64_t residentBytes();
// Gives freed heap back to the system so that a following residentBytes() is a fair baseline.
void trimHeap();

constexpr double kMB = 1024.0 * 1024.0;

// The two folder sizes every case runs at, as its argument (schedule rows), to show growth.
inline void atBothSizes(benchmark::internal::Benchmark *b)
{
    b->ArgName("rows")->Arg(10000)->Arg(100000);
}

} // namespace bench
