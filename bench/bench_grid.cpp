// The schedule grid over 100k rows, offscreen: first paint (plain and with the due marks), a page
// down with the marks, a two-column title sort and a filter
// keystroke, each until the grid and its footers are painted again.
#include "benchfolders.h"

#include "app/duemarks.h"
#include "data/machine.h"
#include "data/tableset.h"
#include "schedule/duewindow.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"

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

// The first paint with the marks the main window gives the schedule's rows: each painted cell
// asks its row's mark (colour, icon, tooltip), computed from that row's values and today's date
// as it is painted.
void BM_GridFirstPaintDueMarks(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    tabulon::TableSet &tables = sharedDocument(int(state.range(0))).doc->tables();
    const tabulon::DueWindow window(tabulon::Machine::native());
    for (auto _ : state) {
        auto g = makeGrid(*s);
        tabulon::showDueMarks(*g, tables, window);
        QPixmap shot = g->grab();
        benchmark::DoNotOptimize(shot);
    }
}

// Scrolling the marked grid a page down and painting it again.
void BM_GridPageDownDueMarks(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    auto g = makeGrid(*s);
    const tabulon::DueWindow window(tabulon::Machine::native());
    tabulon::showDueMarks(*g, sharedDocument(int(state.range(0))).doc->tables(), window);
    g->grab();
    const int page = std::max(1, g->viewport()->height() / std::max(1, g->rowHeight()));
    int row = 0;
    for (auto _ : state) {
        row = (row + page) % (g->model()->rowCount() - page);
        g->scrollTo(g->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        QPixmap shot = g->grab();
        benchmark::DoNotOptimize(shot);
    }
}

// What painting asks of the marks, without the painting: the background of every cell and the
// icon of the instrument's, row after row, over the first 2 000 rows; reported per row.
void BM_GridDueMarksOfCells(benchmark::State &state)
{
    Table *s = schedule(state);
    if (!s)
        return;
    tabulon::TableSet &tables = sharedDocument(int(state.range(0))).doc->tables();
    const tabulon::DueWindow window(tabulon::Machine::native());
    grid::DataGrid g;
    g.setColumns(scheduleColumns());
    g.setTable(s);
    tabulon::showDueMarks(g, tables, window);
    grid::GridModel *model = g.gridModel();
    const int rows = std::min(2000, model->rowCount()), columns = model->columnCount();
    const int icon = g.columnIndex(QStringLiteral("InstrumentName"));
    int marked = 0;
    for (auto _ : state) {
        marked = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                marked += model->data(model->index(r, c), Qt::BackgroundRole).isValid();
            benchmark::DoNotOptimize(model->data(model->index(r, icon), Qt::DecorationRole));
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["marked_cells"] = marked;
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
BENCHMARK(BM_GridFirstPaintDueMarks)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDownDueMarks)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridDueMarksOfCells)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridTwoColumnSort)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFilterKeystroke)->ArgName("rows")->Arg(100000)->Unit(benchmark::kMillisecond);


} // namespace
