// Merging two users' changes to the 100k folder (100,000 schedule rows, 500,000 serial numbers):
// 500 changes on each side (values, deletes, moves with their serial numbers, new rows, serial
// numbers' notes), 20 of the rows changed by both. The merge itself (rows matched, moves found,
// every row and number decided, conflicts listed) and the merged tables built; loading and
// writing are measured elsewhere.
#include "benchfolders.h"
#include "data/documentview.h"
#include "memtable/rowstore.h"
#include "merge/foldermerge.h"
#include "merge/mergedfolderwriter.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace bench;
using memtable::RowId;
using memtable::Table;

namespace {

constexpr int kChangesPerSide = 500;
constexpr int kShared = 20; // rows both sides change: the conflicts

std::unique_ptr<Loaded> loadCopy(const Folder &f)
{
    auto l = std::make_unique<Loaded>();
    l->doc = std::make_unique<tabulon::ScheduleDocument>(l->desktop);
    l->doc->setFolder(f.path);
    tabulon::SilentDocumentView view;
    l->doc->load(view);
    return l;
}

// A user's changes made straight on the tables (the rules stand aside, as while loading), so
// that a move does not cost the rule's walk over every serial number: its numbers are moved here.
// Setting up, not measured.
class Changes
{
public:
    Changes(tabulon::TableSet &t, unsigned seed) : s_(t.tSchedule), v_(t.tVendorNumbers), rng_(seed) {}

    void notes(RowId row, const QString &text) { set(row, u"notes", text); }
    void count(RowId row) { set(row, u"count_perfect", int(s_.valueOf(row, s_.fieldByName(u"count_perfect")).toInt() + 1)); }
    void remove(RowId row)
    {
        s_.gotoBookmark(row);
        s_.remove();
    }
    void move(RowId row)
    {
        const int month = freeMonth(row);
        if (month < 0)
            return notes(row, QStringLiteral("перенос"));
        s_.gotoBookmark(row); // the detail shows the row's serial numbers
        std::vector<RowId> serials;
        for (int i = 0; i < v_.recordCount(); ++i)
            serials.push_back(v_.rowIdAt(i));
        set(row, u"schedule_month", month);
        // Its serial numbers follow, as the rule moves them; with no index every one is visible.
        const QString index = v_.indexName();
        v_.setIndexName(QString());
        for (RowId id : serials) {
            v_.gotoBookmark(id);
            v_.edit();
            v_.fieldByName(u"schedule_month").setAsInteger(month);
            v_.post();
        }
        v_.setIndexName(index);
    }
    void add(RowId like, const QString &text)
    {
        const int month = freeMonth(like);
        if (month < 0)
            return;
        const QVariantList k = key(like);
        s_.insert();
        const QStringList &fields = tabulon::TableSet::scheduleKeyFields();
        for (qsizetype i = 0; i < fields.size(); ++i)
            s_.fieldByName(fields[i]).setValue(k[i]);
        s_.fieldByName(u"schedule_month").setAsInteger(month);
        s_.fieldByName(u"schedule_year").setAsInteger(2027);
        s_.fieldByName(u"count_perfect").setAsInteger(1);
        s_.fieldByName(u"notes").setAsString(text);
        s_.post();
    }
    void serialNotes(RowId row, const QString &text)
    {
        s_.gotoBookmark(row);
        if (v_.recordCount() == 0)
            return notes(row, text);
        v_.first();
        v_.edit();
        v_.fieldByName(u"notes").setAsString(text);
        v_.post();
    }

private:
    void set(RowId row, QStringView field, const QVariant &value)
    {
        s_.gotoBookmark(row);
        s_.edit();
        s_.fieldByName(field).setValue(value);
        s_.post();
    }
    QVariantList key(RowId row) const
    {
        QVariantList k;
        for (const QString &f : tabulon::TableSet::scheduleKeyFields())
            k << s_.valueOf(row, s_.fieldByName(f));
        return k;
    }
    int freeMonth(RowId row)
    {
        QVariantList k = key(row);
        const qsizetype m = tabulon::TableSet::scheduleKeyFields().indexOf(QStringLiteral("schedule_month"));
        for (int tries = 0; tries < 13; ++tries) {
            k[m] = int(rng_() % 13);
            if (!s_.locate(tabulon::TableSet::scheduleKeyFields(), k) && !taken_.contains(k))
                return taken_.append(k), k[m].toInt();
        }
        return -1;
    }

    Table &s_, &v_;
    std::mt19937 rng_;
    QList<QVariantList> taken_;
};

// Rows 2i go to mine, 2i+1 to theirs; the first kShared rows of a third stretch to both.
void change(tabulon::ScheduleDocument &doc, bool mine)
{
    tabulon::TableSet &t = doc.tables();
    const std::vector<RowId> rows = t.tSchedule.store().naturalOrder();
    Changes c(t, mine ? 1 : 2);
    doc.setLoading(true);
    const QString who = mine ? QStringLiteral("моё ") : QStringLiteral("их ");
    for (int i = 0; i < kChangesPerSide - kShared; ++i) {
        const RowId row = rows[size_t(2 * i + (mine ? 0 : 1))];
        const QString text = who + QString::number(i);
        switch (i % 10) {
        case 0: case 1: case 2: c.notes(row, text); break;
        case 3: c.count(row); break;
        case 4: c.remove(row); break;
        case 5: c.move(row); break;
        case 6: c.add(row, text); break;
        default: c.serialNotes(row, text);
        }
    }
    for (int i = 0; i < kShared; ++i)
        c.notes(rows[size_t(50000 + i)], who + QStringLiteral("общее"));
    doc.setLoading(false);
}

struct ThreeSides
{
    std::unique_ptr<Loaded> base, mine, theirs;
    tabulon::merge::FolderVersion version(Loaded &l, const Folder &f)
    {
        return {&l.doc->tables(), tabulon::merge::readSettingsFile(f.path)};
    }
};

ThreeSides &sides()
{
    static ThreeSides s = [] {
        const Folder &f = folder(100000);
        ThreeSides t{loadCopy(f), loadCopy(f), loadCopy(f)};
        change(*t.mine->doc, true);
        change(*t.theirs->doc, false);
        return t;
    }();
    return s;
}

void BM_Merge1000Changes(benchmark::State &state)
{
    ThreeSides &s = sides();
    const Folder &f = folder(100000);
    std::size_t conflicts = 0, changed = 0;
    for (auto _ : state) {
        tabulon::merge::FolderMerge merge(s.version(*s.base, f), s.version(*s.mine, f), s.version(*s.theirs, f));
        conflicts = merge.conflicts().size();
        const auto &c = merge.rowCounts();
        changed = std::size_t(c.mine + c.theirs + c.both + c.conflicts);
        benchmark::DoNotOptimize(conflicts);
    }
    state.counters["conflicts"] = double(conflicts);
    state.counters["rows_changed"] = double(changed);
}

// The merged tables built from the merge (what the write then saves).
void BM_MergeFill(benchmark::State &state)
{
    ThreeSides &s = sides();
    const Folder &f = folder(100000);
    tabulon::merge::FolderMerge merge(s.version(*s.base, f), s.version(*s.mine, f), s.version(*s.theirs, f));
    merge.resolveAll(tabulon::merge::Pick::Mine);
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<tabulon::TableSet>();
        out->tSchedule.open();
        out->tVendorNumbers.open();
        state.ResumeTiming();
        merge.fill(*out);
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Merge1000Changes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeFill)->Unit(benchmark::kMillisecond)->UseRealTime();
