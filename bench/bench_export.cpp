// Writing a grid of 100,000 rows as a workbook: the older .xls (split over two sheets) against the
// .xlsx (one sheet, every text a shared string).
#include "export/gridexport.h"
#include "grid/gridsheet.h"

#include <QDate>
#include <benchmark/benchmark.h>

namespace {

using grid::GridSheet;
using grid::SheetColumn;

// Builds one six-column grid of 100,000 rows, shared by both benchmarks so that the export calls
// alone are compared.
const GridSheet &scheduleLikeGrid()
{
    // A static initialised by a lambda is built only on the first call, which falls inside the
    // first timed iteration of whichever benchmark runs first.
    static const GridSheet sheet = [] {
        GridSheet s;
        s.columns = {SheetColumn{"", "Вид измерений", 80, false}, SheetColumn{"Прибор", "Наименование", 160, false},
                     SheetColumn{"Прибор", "Тип", 60, false},        SheetColumn{"", "Год", 40, true},
                     SheetColumn{"", "Поверка", 70, false},          SheetColumn{"", "Заводские номера", 120, false}};
        // Names repeat every 300 rows while serials stay distinct; row 305, for example, gives
        // "Манометр МП-5", date 2026-06-26 and serial 2020000305.
        for (int i = 0; i < 100000; ++i)
            s.rows.push_back({QStringLiteral("Давление"), QStringLiteral("Манометр МП-%1").arg(i % 300),
                              QStringLiteral("МП-100"), qint64(2026), QDate(2026, 1 + i % 12, 1 + i % 28),
                              QStringLiteral("%1").arg(2020000000 + i)});
        return s;
    }();
    return sheet;
}

void BM_GridToXls(benchmark::State &state)
{
    // DoNotOptimize keeps the returned workbook from being discarded unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(tabulon::gridToXls(scheduleLikeGrid()));
}

void BM_GridToXlsx(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tabulon::gridToXlsx(scheduleLikeGrid()));
}

} // namespace

BENCHMARK(BM_GridToXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridToXlsx)->Unit(benchmark::kMillisecond);
