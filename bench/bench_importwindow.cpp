// Planning a client's list of 10,000 lines against the demo folder's catalogue, as the import
// window does after every change of the mapping or a default: the whole sheet planned again.
// The lines name catalogue instruments (some in several variants), instruments the catalogue
// lacks, and repeat rows with other serial numbers, so that lines are added, merged and left out.
#include "data/documentview.h"
#include "data/headlessdesktop.h"
#include "import/importsession.h"
#include "memtable/rowstore.h"
#include "schedule/scheduledocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10000;

struct ImportBench
{
    tabulon::HeadlessDesktop desktop;
    tabulon::ScheduleDocument doc{desktop};
    QTemporaryDir dir;
    QString list;

    ImportBench()
    {
        tabulon::SilentDocumentView view;
        doc.setFolder(QStringLiteral(TABULON_DEMO_FOLDER));
        doc.load(view);
        // The catalogue's names and types, and a few it lacks.
        QStringList names;
        memtable::Table &t = doc.tables().tInstruments;
        for (const memtable::RowId row : t.store().naturalOrder())
            names << t.valueOf(row, t.fieldByName(u"instrument_name")).toString() + u';'
                         + t.valueOf(row, t.fieldByName(u"instrument_model")).toString();
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("Прибор неизвестный;Н-%1").arg(i);
        QByteArray text = "Наименование;Тип;Заводской номер;Месяц;Дата поверки\n";
        for (int i = 0; i < kLines; ++i)
            text += (names[i % names.size()] + QStringLiteral(";%1;%2;%3.%4.2025\n")
                                                    .arg(100000 + i)
                                                    .arg(1 + i % 12)
                                                    .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                                    .arg(1 + i % 12, 2, 10, QChar(u'0')))
                        .toUtf8();
        list = dir.filePath(QStringLiteral("list.csv"));
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            std::abort();
    }
};

ImportBench &bench()
{
    static ImportBench b;
    return b;
}

void BM_ImportPlanWholeList(benchmark::State &state)
{
    ImportBench &b = bench();
    tabulon::import::ImportSession session(b.doc.tables(), nullptr);
    if (!session.open(b.list) || session.lineCount() != kLines) {
        state.SkipWithError("the list was not read");
        return;
    }
    int month = 1;
    for (auto _ : state) {
        // A changed default makes the session plan every line again.
        session.setDefaultMonth(month = month % 12 + 1);
        benchmark::DoNotOptimize(session.plan().rows.size());
        benchmark::DoNotOptimize(session.summary());
    }
    state.counters["lines"] = kLines;
    state.counters["rows"] = double(session.plan().rows.size());
    state.counters["left_out"] = session.leftOutCount();
}
BENCHMARK(BM_ImportPlanWholeList)->Unit(benchmark::kMillisecond);

// «Выбрать приборы...»: each text once, its candidates told apart, where the picker opens.
void BM_ImportInstrumentQuestions(benchmark::State &state)
{
    ImportBench &b = bench();
    tabulon::import::ImportSession session(b.doc.tables(), nullptr);
    if (!session.open(b.list)) {
        state.SkipWithError("the list was not read");
        return;
    }
    session.plan();
    size_t questions = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(questions = session.instrumentQuestions().size());
    state.counters["questions"] = double(questions);
}
BENCHMARK(BM_ImportInstrumentQuestions)->Unit(benchmark::kMillisecond);

void BM_ImportOpenList(benchmark::State &state)
{
    ImportBench &b = bench();
    for (auto _ : state) {
        tabulon::import::ImportSession session(b.doc.tables(), nullptr);
        if (!session.open(b.list)) {
            state.SkipWithError("the list was not read");
            return;
        }
        benchmark::DoNotOptimize(session.summary());
    }
}
BENCHMARK(BM_ImportOpenList)->Unit(benchmark::kMillisecond);

} // namespace
