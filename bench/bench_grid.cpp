// The schedule grid over 100k rows, offscreen: first paint, a two-column title sort and a filter
// keystroke, each until the grid and its footers are painted again.
#include "benchfolders.h"

#include "data/tableset.h"
#include "grid/datagrid.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

using namespace bench;
using memtable::Table;

namespace {

bool widgetsAvailable(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("the grid cases need a widget application");
    return false;
}

// The schedule grid as the main window shows it: two-level titles, lookups, footers, filter row.
std::vector<grid::GridColumn> scheduleColumns()
{
    using grid::GridColumn;
    std::vector<GridColumn> c{GridColumn::forField("MeasureTypeName", "Вид измерений"),
                              GridColumn::forField("ClientBranchName", "Подразделение", 400),
                              GridColumn::forField("InstrumentName", "Прибор|Наименование", 400),
                              GridColumn::forField("CustomInstrumentModel", "Прибор|Модель"),
                              GridColumn::forField("CustomPrecisionClass", "Прибор|Класс точн."),
                              GridColumn::forField("schedule_month", "М-ц"),
                              GridColumn::forField("schedule_year", "Год"),
                              GridColumn::forField("count_perfect", "К-во|Рабочих"),
                              GridColumn::forField("count_defective", "К-во|Неиспр."),
                              GridColumn::forField("notes", "Примечание")};
    c[2].footer = grid::FooterKind::Count;
    c[7].footer = grid::FooterKind::Sum;
    c[8].footer = grid::FooterKind::Sum;
    return c;
}

std::unique_ptr<grid::DataGrid> makeGrid(Table &s)
{
    auto g = std::make_unique<grid::DataGrid>();
    grid::DataGridOptions o;
    o.footer = true;
    o.incrementalSearch = true;
    g->setOptions(o);
    g->setColumns(scheduleColumns());
    g->setTable(&s);
    g->resize(1280, 800);
    return g;
}

Table *schedule(benchmark::State &state)
{
    if (!widgetsAvailable(state))
        return nullptr;
    Loaded &l = sharedDocument(int(state.range(0)));
    if (!l.problem.isEmpty()) {
        state.SkipWithError(qPrintable(l.problem));
        return nullptr;
    }
    Table &s = l.doc->tables().tSchedule;
    s.setIndexName(QStringLiteral("tScheduleIndex1"));
    s.setFilterText(QString());
    s.setFiltered(true);
    s.first();
    return &s;
}

// Creating the grid over the loaded schedule and painting it (cells, titles, filter row, footers).
void BM_GridFirstPaint(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    for (auto _ : state) {
        auto g = makeGrid(*s);
        QPixmap shot = g->grab();
        benchmark::DoNotOptimize(shot);
    }
}

// Two title clicks (month, then working count) and the repaint.
void BM_GridTwoColumnSort(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    auto g = makeGrid(*s);
    QObject::connect(g.get(), &grid::DataGrid::titleBtnClick, g.get(), &grid::DataGrid::applySorting);
    g->grab();
    for (auto _ : state) {
        g->clickTitle(5);
        g->clickTitle(7);
        QPixmap shot = g->grab();
        benchmark::DoNotOptimize(shot);
        state.PauseTiming();
        for (int col : {5, 7})
            while (g->columns()[size_t(col)].sortMarker != grid::SortMarker::None)
                g->clickTitle(col);
        state.ResumeTiming();
    }
    if (!s->sortFields().isEmpty())
        state.SkipWithError("the sort was not undone");
}

// One keystroke in the month's filter cell applied: the filter text, the table's rows, the
// footers' sums over the rows that pass, and the repaint.
void BM_GridFilterKeystroke(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    auto g = makeGrid(*s);
    g->grab();
    int i = 0;
    for (auto _ : state) {
        g->setColumnFilter(5, (i++ & 1) ? QStringLiteral("5") : QStringLiteral("1"));
        QPixmap shot = g->grab();
        benchmark::DoNotOptimize(shot);
    }
    state.counters["rows_shown"] = double(s->recordCount());
    g->clearFilters();
}

BENCHMARK(BM_GridFirstPaint)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridTwoColumnSort)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFilterKeystroke)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);


} // namespace
