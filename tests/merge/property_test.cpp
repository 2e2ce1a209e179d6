// Two simulated users edit a generated folder at random (values, deletes, moves that take the
// serial numbers along, new rows, serial numbers changed, deleted and added), each in a copy of
// their own. Merged, written and read back, the folder must be what one user makes by doing
// both lists of edits; where both edited the same rows, exactly those rows are reported, and
// each choice gives the folder of the chosen side's edits over the other's. Where the users
// crowd rows onto the same few keys, no choice of resolutions may ever put one key twice.
// The edits of one user touch a row once (its serial numbers first, then its values or key).
#include "mergefixture.h"
#include "merge/mergetext.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace tabulon::test {
namespace {

using merge::ConflictKind;
using merge::Pick;

const QString kMonth = QStringLiteral("schedule_month");

// A folder of 300 schedule rows and 900 serial numbers written by tabulon-gen.
const QString &generatedFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = dir.filePath(QStringLiteral("generated"));
        QProcess gen;
        gen.start(QStringLiteral(TABULON_GEN), {out, QStringLiteral("--schedule"), QStringLiteral("300"),
                                                QStringLiteral("--serials"), QStringLiteral("900"),
                                                QStringLiteral("--instruments"), QStringLiteral("120"),
                                                QStringLiteral("--groups"), QStringLiteral("20"),
                                                QStringLiteral("--kinds"), QStringLiteral("8"),
                                                QStringLiteral("--seed"), QStringLiteral("32")});
        EXPECT_TRUE(gen.waitForFinished(60000));
        EXPECT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        return out;
    }();
    return path;
}

QString joined(const RowKey &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << v.toString();
    return parts.join(u'|');
}

// What the planner knows of the base folder's rows.
struct BaseRow
{
    RowKey key;
    QStringList serials;
    int count = 0;
};

struct Base
{
    std::vector<BaseRow> rows;
    QSet<QString> keys;
};

const Base &base()
{
    static const Base b = [] {
        Base out;
        FolderEditor e(generatedFolder());
        for (const RowKey &k : e.keys()) {
            out.rows.push_back(BaseRow{k, e.serialNumbers(k), e.value(k, QStringLiteral("count_perfect")).toInt()});
            out.keys.insert(joined(k));
        }
        return out;
    }();
    return b;
}

// One edit of one user, on a base row (by its key, which the user's earlier edits of that row
// leave as it is) or under a new key.
struct Edit
{
    enum Kind { Notes, Count, Delete, Move, MoveAndNotes, Add, SerialNotes, SerialDelete, SerialAdd } kind;
    RowKey row = {};
    RowKey target = {}; // Move, Add
    QString number = {}, text = {};
    int value = 0;
};

void apply(FolderEditor &e, const Edit &x)
{
    switch (x.kind) {
    case Edit::Notes: e.edit(x.row, QStringLiteral("notes"), x.text); break;
    case Edit::Count: e.edit(x.row, QStringLiteral("count_perfect"), x.value); break;
    case Edit::Delete: e.remove(x.row); break;
    case Edit::Move: e.edit(x.row, kMonth, x.target[TableSet::scheduleKeyFields().indexOf(kMonth)]); break;
    // Only the serial numbers that went along tell this move.
    case Edit::MoveAndNotes:
        e.edit(x.row, kMonth, x.target[TableSet::scheduleKeyFields().indexOf(kMonth)]);
        e.edit(x.target, QStringLiteral("notes"), x.text);
        break;
    // Notes of its own, so that a new row never looks like a deleted one moved.
    case Edit::Add: e.add(x.target, {{QStringLiteral("count_perfect"), 7}, {QStringLiteral("notes"), x.text}}); break;
    case Edit::SerialNotes: e.editSerial(x.row, x.number, x.text); break;
    case Edit::SerialDelete: e.removeSerial(x.row, x.number); break;
    case Edit::SerialAdd: e.addSerial(x.row, x.number, x.text); break;
    }
}

using EditList = std::vector<Edit>;

std::function<void(FolderEditor &)> applying(std::vector<const EditList *> lists)
{
    return [lists](FolderEditor &e) {
        for (const EditList *list : lists)
            for (const Edit &x : *list)
                apply(e, x);
    };
}

class Planner
{
public:
    explicit Planner(unsigned seed) : rng_(seed), taken_(base().keys) {}

    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }

    // A key no base row and no planned edit has: the row's key in another month.
    std::optional<RowKey> freeKey(const RowKey &row)
    {
        for (int tries = 0; tries < 13; ++tries) {
            const RowKey k = withField(row, kMonth, below(13));
            if (!taken_.contains(joined(k))) {
                taken_.insert(joined(k));
                return k;
            }
        }
        return std::nullopt;
    }

    // The edits of one user on one row: maybe some of its serial numbers, then maybe the row.
    void editRow(const BaseRow &r, const QString &who, EditList &out, bool rowEdit)
    {
        const QString tag = who + QString::number(++made_);
        if (!r.serials.isEmpty() && below(2) == 0) {
            const QString number = r.serials[below(int(r.serials.size()))];
            out.push_back(Edit{below(2) ? Edit::SerialNotes : Edit::SerialDelete, r.key, {}, number, tag});
        }
        if (r.count > r.serials.size() && below(3) == 0)
            out.push_back(Edit{Edit::SerialAdd, r.key, {}, QStringLiteral("№") + tag, tag});
        if (rowEdit || out.empty() || below(2) == 0)
            out.push_back(rowEditOf(r, tag));
    }

    Edit rowEditOf(const BaseRow &r, const QString &tag)
    {
        switch (below(6)) {
        case 0: return Edit{Edit::Notes, r.key, {}, {}, tag};
        case 5:
            if (!r.serials.isEmpty())
                if (const auto k = freeKey(r.key))
                    return Edit{Edit::MoveAndNotes, r.key, *k, {}, tag};
            return Edit{Edit::Notes, r.key, {}, {}, tag};
        case 1: return Edit{Edit::Count, r.key, {}, {}, {}, r.count + 1 + below(3)};
        case 2: return Edit{Edit::Delete, r.key};
        case 3:
            if (const auto k = freeKey(r.key))
                return Edit{Edit::Move, r.key, *k};
            [[fallthrough]];
        default:
            if (const auto k = freeKey(r.key))
                return Edit{Edit::Add, r.key, *k, {}, tag};
            return Edit{Edit::Notes, r.key, {}, {}, tag};
        }
    }

    // Base rows in a random order.
    std::vector<size_t> shuffledRows()
    {
        std::vector<size_t> order(base().rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng_);
        return order;
    }

private:
    std::mt19937 rng_;
    QSet<QString> taken_;
    int made_ = 0;
};

// Two edits of one row that leave it different: the pairs the users make of a row both change.
std::pair<Edit, Edit> differentEdits(Planner &p, const BaseRow &r, int n)
{
    const QString m = QStringLiteral("М%1").arg(n), t = QStringLiteral("Т%1").arg(n);
    const Edit notesM{Edit::Notes, r.key, {}, {}, m}, notesT{Edit::Notes, r.key, {}, {}, t};
    const Edit countT{Edit::Count, r.key, {}, {}, {}, r.count + 5}, remove{Edit::Delete, r.key};
    switch (n % 5) {
    case 0: return {notesM, notesT};
    case 1: return {notesM, remove};
    case 2: return {remove, countT};
    case 3:
        if (const auto k = p.freeKey(r.key))
            return {Edit{Edit::Move, r.key, *k}, notesT};
        return {notesM, countT};
    default:
        if (const auto k = p.freeKey(r.key))
            if (const auto k2 = p.freeKey(r.key))
                return {Edit{Edit::Move, r.key, *k}, Edit{Edit::Move, r.key, *k2}};
        return {notesM, countT};
    }
}

class TwoUsers : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(TwoUsers, EditingDifferentRowsMergeIntoBothEditLists)
{
    Planner p(GetParam());
    EditList mine, theirs;
    const std::vector<size_t> order = p.shuffledRows();
    for (size_t i = 0; i < 24; ++i)
        p.editRow(base().rows[order[i]], i % 2 ? QStringLiteral("Т") : QStringLiteral("М"), i % 2 ? theirs : mine, false);

    const QString b = generatedFolder();
    const auto mineFolder = editedCopy(b, applying({&mine}));
    const auto theirsFolder = editedCopy(b, applying({&theirs}));
    LoadedMerge m(b, mineFolder->path(), theirsFolder->path());
    ASSERT_TRUE(m.conflicts().empty()) << merge::conflictsText(m.merge()).toStdString();
    EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(b, applying({&mine, &theirs}))->path())));
}

TEST_P(TwoUsers, EditingTheSameRowsReportsExactlyThoseRows)
{
    Planner p(GetParam());
    EditList mine, theirs, mineShared, theirsShared;
    const std::vector<size_t> order = p.shuffledRows();
    QSet<QString> shared;
    for (size_t i = 0; i < 5; ++i) {
        const BaseRow &r = base().rows[order[i]];
        const auto [em, et] = differentEdits(p, r, int(GetParam() + i));
        mineShared.push_back(em);
        theirsShared.push_back(et);
        shared.insert(joined(r.key));
    }
    for (size_t i = 5; i < 25; ++i)
        p.editRow(base().rows[order[i]], i % 2 ? QStringLiteral("Т") : QStringLiteral("М"), i % 2 ? theirs : mine, false);

    const QString b = generatedFolder();
    const auto mineFolder = editedCopy(b, applying({&mine, &mineShared}));
    const auto theirsFolder = editedCopy(b, applying({&theirs, &theirsShared}));
    LoadedMerge m(b, mineFolder->path(), theirsFolder->path());

    QSet<QString> reported;
    const memtable::Table &rows = m.merge().tables(merge::Base).tSchedule;
    for (const merge::MergeConflict &c : m.conflicts()) {
        EXPECT_EQ(c.kind, ConflictKind::Row);
        ASSERT_EQ(c.rows.size(), 1u);
        ASSERT_TRUE(c.rows[0].has(merge::Base));
        RowKey key;
        for (const QString &f : TableSet::scheduleKeyFields())
            key << rows.valueOf(c.rows[0][merge::Base], rows.fieldByName(f));
        reported.insert(joined(key));
    }
    EXPECT_EQ(reported, shared);

    m.merge().resolveAll(Pick::Mine);
    EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(b, applying({&theirs, &mine, &mineShared}))->path())))
        << "resolved as mine";
    for (size_t i = 0; i < m.conflicts().size(); ++i)
        m.merge().resolve(i, Pick::Theirs);
    EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(b, applying({&mine, &theirs, &theirsShared}))->path())))
        << "resolved as theirs";
}

// Both users move rows and add rows onto the same few keys (each row's first free month), so
// that rows of one side land where the other side put one. Whatever is chosen, the merged folder
// writes (every row posted under the unique key index) and reads back without losing a row.
TEST(CrowdedKeys, NoChoiceOfResolutionsPutsAKeyTwice)
{
    const std::vector<BaseRow> &rows = base().rows;
    auto firstFree = [&](const RowKey &k) -> std::optional<RowKey> {
        for (int month = 0; month <= 12; ++month)
            if (!base().keys.contains(joined(withField(k, kMonth, month))))
                return withField(k, kMonth, month);
        return std::nullopt;
    };
    int groups = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto below = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        auto plan = [&](const QString &who) {
            EditList out;
            QSet<QString> touched, targets;
            for (int i = 0; i < 12; ++i) {
                const BaseRow &r = rows[size_t(below(8))]; // eight rows: the users meet
                const auto k = firstFree(r.key);
                if (!k || touched.contains(joined(r.key)))
                    continue;
                touched.insert(joined(r.key));
                const QString tag = who + QString::number(i);
                const int kind = below(4);
                // One user cannot put two rows under one key: the rules refuse the second.
                if (kind < 2 && targets.contains(joined(*k)))
                    continue;
                if (kind < 2)
                    targets.insert(joined(*k));
                if (kind == 0)
                    out.push_back(Edit{Edit::Move, r.key, *k});
                else if (kind == 1)
                    out.push_back(Edit{Edit::Add, r.key, *k, {}, tag});
                else if (kind == 2)
                    out.push_back(Edit{Edit::Notes, r.key, {}, {}, tag});
                else if (!r.serials.isEmpty())
                    out.push_back(Edit{Edit::SerialNotes, r.key, {}, r.serials.front(), tag});
            }
            return out;
        };
        const EditList mine = plan(QStringLiteral("М")), theirs = plan(QStringLiteral("Т"));
        const QString b = generatedFolder();
        const auto mineFolder = editedCopy(b, applying({&mine}));
        const auto theirsFolder = editedCopy(b, applying({&theirs}));
        LoadedMerge m(b, mineFolder->path(), theirsFolder->path());
        for (const merge::MergeConflict &c : m.conflicts())
            groups += c.kind == ConflictKind::RowGroup;
        for (int round = 0; round < 4; ++round) {
            for (size_t i = 0; i < m.conflicts().size(); ++i)
                m.merge().resolve(i, below(2) ? Pick::Mine : Pick::Theirs);
            const FolderContent merged = m.written(); // reading it back reports any row skipped
            EXPECT_FALSE(merged.schedule.empty()) << "seed " << seed;
        }
    }
    EXPECT_GT(groups, 0) << "the users never met on a key";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoUsers, ::testing::Range(1u, 11u));

} // namespace
} // namespace tabulon::test
