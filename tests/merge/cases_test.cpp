// The merge case by case over the demo folder: each side adds, edits, deletes, moves a row (its
// serial numbers going along), deletes everything, changes serial numbers, on the same row or
// on different ones. Each merge is written into a new folder and read back, and compared with
// the folder the same edits give when made one after the other by one user.
#include "mergefixture.h"

#include <QSet>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using merge::ConflictKind;
using merge::Pick;

// Rows of the demo folder the cases work on, and keys no row has.
struct Rows
{
    RowKey a, b;      // rows with serial numbers and room for more
    RowKey c;         // a row without serial numbers
    RowKey aMoved, aMovedElsewhere, cMoved, fresh;
    QString a1, a2;   // serial numbers of a
    int aMonth = 0, aMovedMonth = 0, aElsewhereMonth = 0, cMovedMonth = 0;
};

QString joined(const RowKey &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << v.toString();
    return parts.join(u'|');
}

const Rows &demoRows()
{
    static const Rows rows = [] {
        Rows r;
        FolderEditor e(demoFolder());
        const std::vector<RowKey> keys = e.keys();
        QSet<QString> taken;
        for (const RowKey &k : keys)
            taken.insert(joined(k));
        auto freeMonths = [&](const RowKey &k) {
            std::vector<int> months;
            for (int m = 0; m <= 12; ++m)
                if (!taken.contains(joined(withField(k, QStringLiteral("schedule_month"), m))))
                    months.push_back(m);
            return months;
        };
        for (const RowKey &k : keys) {
            const qsizetype n = e.serialNumbers(k).size();
            const bool room = e.value(k, QStringLiteral("count_perfect")).toInt() > n + 1;
            if (n >= 2 && room && freeMonths(k).size() >= 3 && r.a.isEmpty())
                r.a = k;
            else if (n >= 1 && room && r.b.isEmpty())
                r.b = k;
            else if (n == 0 && freeMonths(k).size() >= 2 && r.c.isEmpty())
                r.c = k;
        }
        EXPECT_FALSE(r.a.isEmpty() || r.b.isEmpty() || r.c.isEmpty()) << "the demo folder has the rows the cases need";
        const QString month = QStringLiteral("schedule_month");
        const std::vector<int> aFree = freeMonths(r.a), cFree = freeMonths(r.c);
        r.aMonth = r.a[TableSet::scheduleKeyFields().indexOf(month)].toInt();
        r.aMovedMonth = aFree[0];
        r.aElsewhereMonth = aFree[1];
        r.aMoved = withField(r.a, month, aFree[0]);
        r.aMovedElsewhere = withField(r.a, month, aFree[1]);
        r.fresh = withField(r.a, month, aFree[2]);
        r.cMovedMonth = cFree[0];
        r.cMoved = withField(r.c, month, cFree[0]);
        const QStringList numbers = e.serialNumbers(r.a);
        r.a1 = numbers[0];
        r.a2 = numbers[1];
        return r;
    }();
    return rows;
}

using Edits = std::function<void(FolderEditor &, const Rows &)>;

struct Case
{
    const char *name;
    Edits mine, theirs;
    std::vector<ConflictKind> conflicts;
    // The folder the merge must give, made from the base by one user: without conflicts by
    // default mine's edits, then theirs'; with conflicts, every conflict resolved as mine and
    // as theirs (none: not compared).
    Edits asMine = {}, asTheirs = {};
};

const QString kNotes = QStringLiteral("notes");
const QString kCount = QStringLiteral("count_perfect");
const QString kMonth = QStringLiteral("schedule_month");

Edits nothing() { return [](FolderEditor &, const Rows &) {}; }
Edits both(Edits first, Edits second)
{
    return [=](FolderEditor &e, const Rows &r) {
        first(e, r);
        second(e, r);
    };
}
Edits editA(const QString &field, QVariant value)
{
    return [=](FolderEditor &e, const Rows &r) { e.edit(r.a, field, value); };
}
Edits moveA(int Rows::*month)
{
    return [=](FolderEditor &e, const Rows &r) { e.edit(r.a, kMonth, r.*month); };
}
Edits removeA() { return [](FolderEditor &e, const Rows &r) { e.remove(r.a); }; }
Edits addFresh(int count)
{
    return [=](FolderEditor &e, const Rows &r) { e.add(r.fresh, {{kCount, count}}); };
}
Edits serialA1(const QString &notes)
{
    return [=](FolderEditor &e, const Rows &r) { e.editSerial(r.a, r.a1, notes); };
}
Edits addSerialA(const QString &number, const QString &notes)
{
    return [=](FolderEditor &e, const Rows &r) { e.addSerial(r.a, number, notes); };
}

std::vector<Case> cases()
{
    const Edits countA = [](FolderEditor &e, const Rows &r) {
        e.edit(r.a, kCount, e.value(r.a, kCount).toInt() + 1);
    };
    return {
        {"MineAddsARow", addFresh(2), nothing(), {}},
        {"EachEditsAnotherRow", editA(kNotes, QStringLiteral("проверить в срок")),
         [](FolderEditor &e, const Rows &r) { e.edit(r.b, kCount, e.value(r.b, kCount).toInt() + 1); }, {}},
        {"BothEditARowAlike", editA(kNotes, QStringLiteral("одинаково")), editA(kNotes, QStringLiteral("одинаково")), {}},
        {"BothEditARowInDifferentFields", editA(kNotes, QStringLiteral("моё")), countA, {ConflictKind::Row},
         editA(kNotes, QStringLiteral("моё")), countA},
        {"MineDeletesARowTheirsEdited", removeA(), editA(kNotes, QStringLiteral("их")), {ConflictKind::Row}, removeA(),
         editA(kNotes, QStringLiteral("их"))},
        {"MineEditsARowTheirsDeleted", editA(kNotes, QStringLiteral("моё")), removeA(), {ConflictKind::Row},
         editA(kNotes, QStringLiteral("моё")), removeA()},
        {"BothDeleteARow", removeA(), removeA(), {}, removeA()},
        {"OneDeletesTheOtherEditsAnotherRow", removeA(),
         [](FolderEditor &e, const Rows &r) { e.edit(r.b, kNotes, QStringLiteral("их")); }, {}},
        {"BothAddAKeyAlike", addFresh(2), addFresh(2), {}, addFresh(2)},
        {"BothAddAKeyDifferently", addFresh(2), addFresh(3), {ConflictKind::Row}, addFresh(2), addFresh(3)},
        // The serial numbers theirs changed and added under the old key go to the new one.
        {"MineMovesARowTheirsChangesItsSerialNumbers", moveA(&Rows::aMovedMonth),
         both(serialA1(QStringLiteral("в ремонте")), addSerialA(QStringLiteral("НОВЫЙ-1"), {})), {},
         both(both(serialA1(QStringLiteral("в ремонте")), addSerialA(QStringLiteral("НОВЫЙ-1"), {})),
              moveA(&Rows::aMovedMonth))},
        {"TheirsMovesARowMineChangesItsSerialNumbers", serialA1(QStringLiteral("моё")), moveA(&Rows::aMovedMonth), {},
         both(serialA1(QStringLiteral("моё")), moveA(&Rows::aMovedMonth))},
        // Changed besides its key, the row is told moved by the serial numbers that went along.
        {"MineMovesAndEditsARowTheirsChangesItsSerialNumbers",
         both(moveA(&Rows::aMovedMonth), [](FolderEditor &e, const Rows &r) { e.edit(r.aMoved, kNotes, QStringLiteral("моё")); }),
         serialA1(QStringLiteral("их")), {},
         both(serialA1(QStringLiteral("их")), both(moveA(&Rows::aMovedMonth), [](FolderEditor &e, const Rows &r) {
                  e.edit(r.aMoved, kNotes, QStringLiteral("моё"));
              }))},
        // A row is the unit: a move and an edit of the row's values meet in one row.
        {"MineMovesARowTheirsEditsIt", moveA(&Rows::aMovedMonth), editA(kNotes, QStringLiteral("их")),
         {ConflictKind::Row}, moveA(&Rows::aMovedMonth), editA(kNotes, QStringLiteral("их"))},
        // Without serial numbers the move is told by the row's other values.
        {"MineMovesARowWithoutSerialNumbersTheirsAddsOne",
         [](FolderEditor &e, const Rows &r) { e.edit(r.c, kMonth, r.cMovedMonth); },
         [](FolderEditor &e, const Rows &r) { e.addSerial(r.c, QStringLiteral("НОВЫЙ-2")); }, {},
         [](FolderEditor &e, const Rows &r) {
             e.addSerial(r.c, QStringLiteral("НОВЫЙ-2"));
             e.edit(r.c, kMonth, r.cMovedMonth);
         }},
        {"MineMovesARowWhereTheirsAddsOne", moveA(&Rows::aMovedMonth),
         [](FolderEditor &e, const Rows &r) { e.add(r.aMoved, {{kCount, 4}}); }, {ConflictKind::RowGroup},
         moveA(&Rows::aMovedMonth), [](FolderEditor &e, const Rows &r) { e.add(r.aMoved, {{kCount, 4}}); }},
        {"BothMoveARowToOneKey", moveA(&Rows::aMovedMonth), moveA(&Rows::aMovedMonth), {}, moveA(&Rows::aMovedMonth)},
        {"BothMoveARowToDifferentKeys", moveA(&Rows::aMovedMonth), moveA(&Rows::aElsewhereMonth), {ConflictKind::Row},
         moveA(&Rows::aMovedMonth), moveA(&Rows::aElsewhereMonth)},
        {"MineDeletesEverything", [](FolderEditor &e, const Rows &) { e.removeAll(); }, nothing(), {}},
        {"MineDeletesEverythingTheirsEditsARow", [](FolderEditor &e, const Rows &) { e.removeAll(); },
         editA(kNotes, QStringLiteral("их")), {ConflictKind::Row}, [](FolderEditor &e, const Rows &) { e.removeAll(); }},
        {"BothEditASerialNumberDifferently", serialA1(QStringLiteral("моё")), serialA1(QStringLiteral("их")),
         {ConflictKind::SerialNumber}, serialA1(QStringLiteral("моё")), serialA1(QStringLiteral("их"))},
        {"MineDeletesASerialNumberTheirsEdited", [](FolderEditor &e, const Rows &r) { e.removeSerial(r.a, r.a1); },
         serialA1(QStringLiteral("их")), {ConflictKind::SerialNumber},
         [](FolderEditor &e, const Rows &r) { e.removeSerial(r.a, r.a1); }, serialA1(QStringLiteral("их"))},
        {"EachEditsAnotherSerialNumberOfARow", serialA1(QStringLiteral("моё")),
         [](FolderEditor &e, const Rows &r) { e.editSerial(r.a, r.a2, QStringLiteral("их")); }, {}},
        {"BothAddASerialNumberAlike", addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("п")),
         addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("п")), {}, addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("п"))},
        {"BothAddASerialNumberDifferently", addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("моё")),
         addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("их")), {ConflictKind::SerialNumber},
         addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("моё")), addSerialA(QStringLiteral("НОВЫЙ-3"), QStringLiteral("их"))},
        // A row deleted leaves its serial numbers under its key; what the other side changed
        // there stays.
        {"MineDeletesARowTheirsEditsOneOfItsSerialNumbers", removeA(), serialA1(QStringLiteral("их")), {},
         both(serialA1(QStringLiteral("их")), removeA())},
    };
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class MergeCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(MergeCase, WrittenAndReadBackAsOneUserWouldHaveMadeIt)
{
    const Case &c = GetParam();
    const Rows &r = demoRows();
    const QString base = demoFolder();
    auto edits = [&](const Edits &e) { return [&](FolderEditor &ed) { e(ed, r); }; };
    const auto mine = editedCopy(base, edits(c.mine));
    const auto theirs = editedCopy(base, edits(c.theirs));
    LoadedMerge m(base, mine->path(), theirs->path());

    std::vector<ConflictKind> kinds;
    for (const merge::MergeConflict &conflict : m.conflicts())
        kinds.push_back(conflict.kind);
    ASSERT_EQ(kinds, c.conflicts);

    if (c.conflicts.empty()) {
        const Edits expected = c.asMine ? c.asMine : both(c.mine, c.theirs);
        EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(base, edits(expected))->path())));
        return;
    }
    EXPECT_FALSE(m.merge().isComplete());
    m.merge().resolveAll(Pick::Mine);
    EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(base, edits(c.asMine))->path()))) << "resolved as mine";
    if (!c.asTheirs)
        return;
    for (size_t i = 0; i < m.conflicts().size(); ++i)
        m.merge().resolve(i, Pick::Theirs);
    EXPECT_TRUE(sameContent(m.written(), contentOf(editedCopy(base, edits(c.asTheirs))->path()))) << "resolved as theirs";
}

INSTANTIATE_TEST_SUITE_P(Table, MergeCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tabulon::test
