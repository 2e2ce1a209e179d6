// «Изменить выделенные...» on a generated folder: one field set on 500 and 5,000 selected rows as
// one step of the history, and that step undone. The last verification date changes no key; the
// department moves every row (and its serial numbers) to another key.
#include "benchfolders.h"

#include "data/changehistory.h"
#include "schedule/bulkedit.h"

#include <QDate>
#include <QSet>
#include <benchmark/benchmark.h>

using namespace bench;

namespace {

// The first rows of the grid's order that can take change without meeting another row's key:
// the rows a user would have selected (a campaign names rows that exist once).
std::vector<memtable::RowId> selectRows(tabulon::ScheduleDocument &doc, int count, const tabulon::BulkChange &change)
{
    memtable::Table &s = doc.tables().tSchedule;
    const QString changed = tabulon::bulkFieldName(change.field);
    std::vector<const memtable::Field *> key;
    for (const QString &name : tabulon::TableSet::scheduleKeyFields())
        key.push_back(&s.fieldByName(name));
    auto keyOf = [&](int pos, bool moved) {
        QString k;
        for (const memtable::Field *f : key)
            k += (moved && f->name() == changed ? change.value : s.valueAt(pos, *f)).toString() + u'|';
        return k;
    };
    const bool moves = std::any_of(key.begin(), key.end(), [&](const memtable::Field *f) { return f->name() == changed; });
    QSet<QString> taken;
    if (moves)
        for (int pos = 0; pos < s.recordCount(); ++pos)
            taken.insert(keyOf(pos, false));
    std::vector<memtable::RowId> rows;
    for (int pos = 0; pos < s.recordCount() && int(rows.size()) < count; ++pos) {
        if (moves) {
            const QString target = keyOf(pos, true);
            if (taken.contains(target))
                continue;
            taken.insert(target);
        }
        rows.push_back(s.rowIdAt(pos));
    }
    return rows;
}

// range(0): rows in the folder; range(1): rows selected; range(2): 0 the date, 1 the department;
// range(3): 0 the change is timed, 1 its undo.
void BM_BulkEdit(benchmark::State &state)
{
    const Folder &f = folder(int(state.range(0)));
    std::unique_ptr<Loaded> l = loadFolder(f);
    if (!l->problem.isEmpty()) {
        state.SkipWithError(qPrintable(l->problem));
        return;
    }
    tabulon::ScheduleDocument &doc = *l->doc;
    tabulon::ChangeHistory &history = doc.history();
    memtable::Table &s = doc.tables().tSchedule;
    tabulon::BulkChange change{tabulon::BulkField::LastVerificationDate, QDate(2027, 3, 12)};
    if (state.range(2) == 1) {
        doc.tables().tClientsBranchs.first();
        change = {tabulon::BulkField::Department, doc.tables().tClientsBranchs.fieldByName(u"client_branch_id").value()};
    }
    const bool timeUndo = state.range(3) == 1;
    std::vector<memtable::RowId> rows = selectRows(doc, int(state.range(1)), change);
    int changed = 0;
    for (auto _ : state) {
        if (timeUndo)
            state.PauseTiming();
        tabulon::BulkResult result = tabulon::BulkEdit(doc).setField(rows, change);
        if (!result.applied) {
            // A row meets the key of another; leave it out, as the user would after the list.
            state.SkipWithError(qPrintable(QStringLiteral("refused: ") + result.refusals.value(0)));
            break;
        }
        changed = result.rows;
        if (timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        history.undo();
        benchmark::DoNotOptimize(s.recordCount());
        if (timeUndo)
            state.PauseTiming();
        history.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * changed);
    state.counters["rows_changed"] = changed;
}

} // namespace

BENCHMARK(BM_BulkEdit)
    ->ArgNames({"rows", "selected", "field", "undo"})
    ->ArgsProduct({{10000, 100000}, {500, 5000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
