// Bringing a client's list of 10,000 lines (one a serial number, five to a schedule row) into the
// generated folder of 10,000 schedule rows: the .xlsx read, the header and columns found, every
// line planned against the catalogue and the schedule, the text of every line's fate, and the
// 2,000 rows and 10,000 serial numbers put in through the rules as one step of the history.
#include "benchfolders.h"
#include "export/gridexport.h"
#include "import/cataloguematch.h"
#include "import/importapply.h"
#include "import/importplan.h"
#include "import/importreport.h"
#include "memtable/field.h"
#include "memtable/rowstore.h"
#include "sheet/sheetfile.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace bench;
using namespace tabulon::import;
using memtable::Table;

namespace {

constexpr int kLines = 10000;
constexpr int kPerRow = 5;

struct ClientList
{
    QString path;
    PlanDefaults defaults;
    int rows = 0;
};

// The first id of a catalogue table.
QString firstId(Table &table, QStringView field)
{
    return table.valueOf(table.store().naturalOrder().front(), table.fieldByName(field)).toString();
}

// The list as the grid export writes a workbook: instruments the catalogue knows by name and
// type alone, in rows the schedule does not hold yet.
const ClientList &clientList()
{
    static const ClientList list = [] {
        ClientList out;
        std::unique_ptr<Loaded> l = loadFolder(folder(10000));
        tabulon::TableSet &t = l->doc->tables();
        out.defaults.siCategoryId = firstId(t.tSICategories, u"si_category_id");
        out.defaults.servicePlaceId = firstId(t.tServicePlaces, u"service_place_id");
        out.defaults.maintenanceTypeId = firstId(t.tMaintenanceTypes, u"maintenance_type_id");
        const CatalogueMatcher catalogue(t);

        grid::GridSheet sheet;
        for (const char *title : {"Наименование", "Тип", "Заводской номер", "Подразделение", "Месяц",
                                  "Дата последней поверки", "Вид работ"})
            sheet.columns.push_back(grid::SheetColumn{QString(), QString::fromUtf8(title), 100, false});
        const auto &instruments = t.tInstruments.store().naturalOrder();
        const auto &branches = t.tClientsBranchs.store().naturalOrder();
        const auto &services = t.tServices.store().naturalOrder();
        const memtable::Field &name = t.tInstruments.fieldByName(u"instrument_name");
        const memtable::Field &model = t.tInstruments.fieldByName(u"instrument_model");
        const memtable::Field &branchName = t.tClientsBranchs.fieldByName(u"client_branch_name");
        const memtable::Field &serviceName = t.tServices.fieldByName(u"service_name");
        for (size_t i = 0; out.rows * kPerRow < kLines && i < instruments.size(); ++i) {
            const QString n = t.tInstruments.valueOf(instruments[i], name).toString();
            const QString m = t.tInstruments.valueOf(instruments[i], model).toString();
            const CatalogueMatch found = catalogue.instrument(n, m);
            const QString branch = t.tClientsBranchs.valueOf(branches[i % branches.size()], branchName).toString();
            const QString service = t.tServices.valueOf(services[i % services.size()], serviceName).toString();
            const int month = 1 + int(i % 12);
            const ScheduleRowKey key{catalogue.department(branch).id(), found.id(), month, out.defaults.maintenanceTypeId,
                                     out.defaults.siCategoryId, catalogue.kindOfWork(service).id(),
                                     out.defaults.servicePlaceId};
            if (!found.found() || catalogue.scheduleHas(key))
                continue;
            for (int k = 0; k < kPerRow; ++k)
                sheet.rows.push_back({n, m, QStringLiteral("%1").arg(out.rows * kPerRow + k, 8, 10, QChar(u'0')), branch,
                                      qint64(month), QDate(2026, month, 1 + k), service});
            ++out.rows;
        }
        out.path = scratchFolder(QStringLiteral("import")) + QStringLiteral("/список.xlsx");
        QFile f(out.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(tabulon::gridToXlsx(sheet)) <= 0) {
            std::fprintf(stderr, "tabulon-bench: the client's list was not written\n");
            std::exit(2);
        }
        return out;
    }();
    return list;
}

// What the command line and the window do with a list, from the file to the rows in the schedule.
void BM_ImportClientList(benchmark::State &state)
{
    const ClientList &list = clientList();
    qint64 reportChars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Loaded> l = loadFolder(folder(10000));
        state.ResumeTiming();

        tabulon::sheet::SheetFile file = tabulon::sheet::readWorkbook(list.path);
        const std::optional<tabulon::sheet::Sheet> sheet = file.ok() ? file.readSheet(0) : std::nullopt;
        if (!sheet) {
            state.SkipWithError(qPrintable(file.error()));
            return;
        }
        const ListHeader header = findHeader(*sheet);
        const ImportPlan plan = planImport(*sheet, header, proposeMapping(header), CatalogueMatcher(l->doc->tables()),
                                           list.defaults);
        const QString report = importReportText(plan) + importSummaryText(plan);
        ApplyOptions options;
        options.fileName = QStringLiteral("список.xlsx");
        const ApplyResult applied = applyPlan(*l->doc, plan, options);
        if (!applied.applied || int(plan.rows.size()) != list.rows || plan.lostCount() > 0) {
            state.SkipWithError(qPrintable(applied.refusals.value(0, importSummaryText(plan))));
            return;
        }
        reportChars = report.size();

        state.PauseTiming();
        l.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
    state.counters["rows"] = list.rows;
    state.counters["report_chars"] = double(reportChars);
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ImportClientList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
