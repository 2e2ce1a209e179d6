// Browsing a loaded schedule: locate by key, moving the current row with its serial numbers
// following, lookup fields, a two-column sort and a filter. Each case works on the shared
// document of its size and leaves the schedule as loading left it.
#include "benchfolders.h"

#include "data/tableset.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

using namespace bench;
using memtable::Field;
using memtable::Table;

namespace {

constexpr size_t kSamples = 4096; // a power of two: picked with i & (kSamples - 1)
const QString kLoadedIndex = QStringLiteral("tScheduleIndex1");

// The shared document of the case's size, or null after reporting why it cannot be used.
tabulon::TableSet *tablesFor(benchmark::State &state)
{
    Loaded &l = sharedDocument(int(state.range(0)));
    if (!l.problem.isEmpty()) {
        state.SkipWithError(qPrintable(l.problem));
        return nullptr;
    }
    return &l.doc->tables();
}

std::vector<int> randomPositions(Table &t, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, t.recordCount() - 1);
    std::vector<int> out(kSamples);
    for (int &p : out)
        p = pick(rng);
    return out;
}

// Puts the schedule back in the order and filter loading leaves it in.
void restoreSchedule(Table &s)
{
    s.setIndexName(kLoadedIndex);
    s.setFilterText(QString());
    s.setFiltered(true);
    s.first();
}

// locate() by the seven key fields with the values of random existing rows.
void BM_LocateByKey(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    const QStringList &keys = tabulon::TableSet::scheduleKeyFields();
    std::vector<QVariantList> values;
    std::vector<memtable::RowId> expected;
    for (int p : randomPositions(s, 1)) {
        QVariantList v;
        for (const QString &k : keys)
            v << s.valueAt(p, s.fieldByName(k));
        values.push_back(v);
        expected.push_back(s.rowIdAt(p));
    }
    // The sampled keys must lead back to their rows, or the figure would time failed searches.
    for (size_t i = 0; i < kSamples; ++i)
        if (!s.locate(keys, values[i]) || s.bookmark() != expected[i]) {
            state.SkipWithError("locate did not find a row by its own key");
            return;
        }

    size_t i = 0;
    for (auto _ : state) {
        const bool found = s.locate(keys, values[i++ & (kSamples - 1)]);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
    s.first();
}

// setPosition() on the schedule, then what a serial-number grid reads at once: how many serial
// numbers the row has and the first one's vendor_number.
void BM_MoveCurrentRow(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    Table &vn = t->tVendorNumbers;
    const Field &vendor = vn.fieldByName(u"vendor_number");
    const std::vector<int> positions = randomPositions(s, 2);

    size_t i = 0;
    std::int64_t serials = 0;
    for (auto _ : state) {
        s.setPosition(positions[i++ & (kSamples - 1)]);
        const int n = vn.recordCount();
        QVariant first;
        if (n > 0)
            first = vn.valueAt(0, vendor);
        benchmark::DoNotOptimize(first);
        serials += n;
    }
    if (state.iterations() > 0 && serials == 0)
        state.SkipWithError("no schedule row showed a serial number: the link is broken");
    state.SetItemsProcessed(state.iterations());
    state.counters["serials_per_row"] = state.iterations() ? double(serials) / double(state.iterations()) : 0.0;
    s.first();
}

// Three lookup fields of random schedule rows, read by position as a grid paints them.
void BM_LookupFields(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    const Field *fields[] = {&s.fieldByName(u"InstrumentName"), &s.fieldByName(u"MeasureTypeName"),
                             &s.fieldByName(u"ClientBranchName")};
    const std::vector<int> positions = randomPositions(s, 3);
    // The lookup hashes are built on first use; that belongs to loading, not to each read.
    for (const Field *f : fields)
        if (s.valueAt(positions[0], *f).isNull() && f->name() != u"ClientBranchName") {
            state.SkipWithError(qPrintable(QStringLiteral("lookup field %1 is empty").arg(f->name())));
            return;
        }

    size_t i = 0;
    for (auto _ : state) {
        const int p = positions[i++ & (kSamples - 1)];
        for (const Field *f : fields) {
            QVariant v = s.valueAt(p, *f);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(std::size(fields)));
}

const QStringList &twoColumnSort()
{
    static const QStringList fields{QStringLiteral("schedule_month"), QStringLiteral("notes")};
    return fields;
}

// setSortOrder on month and notes, until the sorted rows are counted. The first sort of a
// document also makes the collation keys of the notes; that one is reported as first_sort_ms.
void BM_SortTwoColumns(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    static std::map<std::int64_t, double> firstSortMs;
    if (!firstSortMs.count(state.range(0))) {
        const auto start = std::chrono::steady_clock::now();
        s.setSortOrder(twoColumnSort());
        s.recordCount();
        firstSortMs[state.range(0)] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const Field &month = s.fieldByName(u"schedule_month");
        if (s.valueAt(0, month).toInt() > s.valueAt(s.recordCount() - 1, month).toInt()) {
            state.SkipWithError("the sorted schedule is not in month order");
            return;
        }
        restoreSchedule(s);
    }

    for (auto _ : state) {
        s.setSortOrder(twoColumnSort());
        benchmark::DoNotOptimize(s.recordCount());

        state.PauseTiming();
        s.setIndexName(kLoadedIndex);
        s.recordCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * s.recordCount());
    state.counters["first_sort_ms"] = firstSortMs[state.range(0)];
    restoreSchedule(s);
}

// Clearing that sort (setSortOrder with no fields), until the rows are counted again.
void BM_ClearSort(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    for (auto _ : state) {
        state.PauseTiming();
        s.setSortOrder(twoColumnSort());
        s.recordCount();
        state.ResumeTiming();

        s.setSortOrder({});
        benchmark::DoNotOptimize(s.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * s.recordCount());
    restoreSchedule(s);
}

// A filter on the month, switched on and counted; the rows it keeps are reported as matched.
void BM_FilterMonth(benchmark::State &state)
{
    tabulon::TableSet *t = tablesFor(state);
    if (!t)
        return;
    Table &s = t->tSchedule;
    const int total = s.recordCount();
    int matched = 0;
    for (auto _ : state) {
        s.setFilterText(QStringLiteral("schedule_month = 3"));
        s.setFiltered(true);
        matched = s.recordCount();

        state.PauseTiming();
        s.setFilterText(QString());
        s.recordCount();
        state.ResumeTiming();
    }
    if (state.iterations() > 0 && (matched <= 0 || matched >= total))
        state.SkipWithError(qPrintable(QStringLiteral("the filter kept %1 of %2 rows").arg(matched).arg(total)));
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["matched"] = matched;
    restoreSchedule(s);
}

} // namespace

BENCHMARK(BM_LocateByKey)->Apply(atBothSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveCurrentRow)->Apply(atBothSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupFields)->Apply(atBothSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortTwoColumns)->Apply(atBothSizes)->Unit(benchmark::kMillisecond);
// Each iteration sorts first, untimed; a fixed count keeps that from running for minutes.
BENCHMARK(BM_ClearSort)->Apply(atBothSizes)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FilterMonth)->Apply(atBothSizes)->Unit(benchmark::kMillisecond);
