// tabulon-cli merge over copies of the demo folder: a conflict listed and nothing written, the
// same merge with a side preferred written and read back, a merge without conflicts, and the
// refusals (arguments, a target that is not empty or is one of the folders, a folder that lost
// rows loading).
#include "clirun.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace tabulon::test {
namespace {

const QString kSchedule = QStringLiteral("schedule.txt");

// A copy of the demo folder with fields of schedule rows set: (row, 1 the first; column; value).
std::unique_ptr<TestFolder> demoWith(std::vector<std::tuple<int, int, QString>> changes)
{
    // Each change indexes the split lines and fields directly with no bounds check, so the row and
    // column must exist in schedule.txt; the file is split on '\n' alone and joined the same way,
    // so every untouched line keeps its exact bytes.
    auto f = std::make_unique<TestFolder>();
    f->copyFrom(demoFolder());
    QList<QByteArray> lines = f->readBytes(kSchedule).split('\n');
    for (const auto &[line, column, value] : changes) {
        QList<QByteArray> fields = lines[line].split('|');
        // The value is encoded to cp1251 so that only the chosen field's bytes change and the rest
        // of the file keeps its encoding.
        fields[column] = TestFolder::cp1251(value);
        lines[line] = fields.join('|');
    }
    f->writeBytes(kSchedule, lines.join('\n'));
    return f;
}

// Indexes into the '|'-separated fields of a schedule line: the count and the notes columns that
// the merge tests change.
constexpr int kCount = 6, kNotes = 12;

// Sets up a three-way merge: mine sets row 1's count to 7 and theirs sets it to 9, which gives the
// single conflict; mine's notes on row 2 and theirs' notes on row 3 touch different rows and merge
// without a choice.
struct MergeFolders
{
    std::unique_ptr<TestFolder> mine = demoWith({{1, kCount, "7"}, {2, kNotes, "моё"}});
    std::unique_ptr<TestFolder> theirs = demoWith({{1, kCount, "9"}, {3, kNotes, "их"}});
    // out is a fresh folder, and target names a path inside it that does not exist yet, so each
    // test can check whether merge created it.
    TestFolder out;
    QString target = out.filePath(QStringLiteral("merged"));
    // Builds merge BASE MINE THEIRS --to target with the demo folder as the base; extra options
    // are appended after --to.
    QStringList args(const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("merge"), demoFolder(), mine->path(), theirs->path(), QStringLiteral("--to"), target}
            + more;
    }
};

TEST(CliMerge, AConflictIsListedAndNothingIsWritten)
{
    MergeFolders f;
    const CliRun r = cli(f.args());
    // Without --prefer the one conflict makes merge exit 1; the conflict goes to stdout, and the
    // count with the hint goes to stderr.
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral("Строка графика «Угломер с нониусом УН 0-320», подразделение «Цех № 1 (прокатный)», месяц 1: у "
                             "меня — изменена (К-во | Рабочих: 3 → 7); у них — изменена (К-во | Рабочих: 3 → 9)\n"));
    EXPECT_EQ(r.err, QStringLiteral("tabulon-cli: конфликтов: 1; ничего не записано. Чтобы решить все в пользу одной стороны, "
                                    "добавьте --prefer mine или --prefer theirs\n"));
    // Nothing is created, not even an empty target folder.
    EXPECT_FALSE(QFileInfo::exists(f.target));
}

TEST(CliMerge, ASidePreferredDecidesEveryConflictAndTheFolderIsWritten)
{
    MergeFolders f;
    // --prefer theirs settles the count conflict as 9, while each side's own notes change is still
    // taken.
    const CliRun r = cli(f.args({QStringLiteral("--prefer"), QStringLiteral("theirs")}));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(К-во | Рабочих: 3 → 9) — взято их")));
    // Mine changed rows 1 and 2 and theirs changed rows 1 and 3; row 1 is the conflict, so each
    // side has one row of its own, and 420 - 3 = 417 rows are unchanged.
    EXPECT_EQ(lines[1], QStringLiteral("Строки графика: изменено только у меня — 1, только у них — 1, одинаково у обоих — 0, "
                                       "без изменений — 417, в конфликтах — 1"));
    EXPECT_EQ(lines[3], QStringLiteral("Объединённый график: ") + QDir::toNativeSeparators(f.target));

    // Every row of both sides, theirs where both changed one; the folder loads whole.
    const CliRun check = cli({QStringLiteral("check"), f.target});
    // check exits 0 only when the merged folder loads with nothing skipped, and its totals are the
    // same as the demo folder's.
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.endsWith(QStringLiteral("Строк графика: 420, заводских номеров: 1134, записей о поверке: 217, пропущено: 0\n")))
        << check.out.toStdString();
    QFile file(QDir(f.target).filePath(kSchedule));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray schedule = file.readAll();
    // The needles are the winning count and the two sides' notes, encoded as cp1251 like the file,
    // so each side's change is in the written schedule.
    for (const QString &value : {QStringLiteral("|9|"), QStringLiteral("|моё|"), QStringLiteral("|их|")})
        EXPECT_TRUE(schedule.contains(TestFolder::cp1251(value))) << value.toStdString();
    // The lock taken for the write is removed once the write is done.
    EXPECT_FALSE(QFileInfo::exists(QDir(f.target).filePath(QStringLiteral(".tabulon.lock"))));
}

TEST(CliMerge, ChangesToDifferentRowsNeedNoChoice)
{
    MergeFolders f;
    // theirs now changes only row 3, so no row is changed by both sides: only-mine counts rows 1
    // and 2, and merge succeeds without --prefer.
    f.theirs = demoWith({{3, kNotes, "их"}});
    const CliRun r = cli(f.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Строки графика: изменено только у меня — 2, только у них — 1")))
        << r.out.toStdString();
}

TEST(CliMerge, Refusals)
{
    MergeFolders f;
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        QString says;
    };
    // full holds one file, which makes it a non-empty target; its snapshot size at the end shows
    // merge did not touch it.
    TestFolder full;
    full.write("x.txt", "x");
    // --prefer mine is added so the conflict cannot cause the failure; only the target differs
    // between these cases.
    auto withTarget = [&](const QString &target) {
        return QStringList{QStringLiteral("merge"), demoFolder(), f.mine->path(), f.theirs->path(), QStringLiteral("--to"),
                           target, QStringLiteral("--prefer"), QStringLiteral("mine")};
    };
    // Argument errors exit 2, and problems with the folders themselves exit 1.
    const Case cases[] = {
        {"no target", {QStringLiteral("merge"), demoFolder(), f.mine->path(), f.theirs->path()}, 2,
         QStringLiteral("merge ожидает три папки (BASE MINE THEIRS) и --to OUT")},
        {"two folders", {QStringLiteral("merge"), demoFolder(), f.mine->path(), QStringLiteral("--to"), f.target}, 2,
         QStringLiteral("merge ожидает три папки")},
        {"a side nobody knows", f.args({QStringLiteral("--prefer"), QStringLiteral("both")}), 2,
         QStringLiteral("--prefer ожидает mine или theirs, а не «both»")},
        {"a target that is not empty", withTarget(full.path()), 1, QStringLiteral("не пуста")},
        {"a target that is a folder merged", withTarget(f.mine->path()), 1, QStringLiteral("одна из объединяемых папок")},
        {"a folder that does not exist",
         {QStringLiteral("merge"), demoFolder(), f.mine->path(), f.out.filePath(QStringLiteral("nowhere")),
          QStringLiteral("--to"), f.target},
         1, QStringLiteral("не найдена")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // No case, whatever its exit code, leaves f.target behind.
        EXPECT_FALSE(QFileInfo::exists(f.target));
    }
    EXPECT_EQ(full.snapshot().size(), 1u) << "the full folder is left as it was";
}

// A row loading skipped would look deleted by that side: the merge refuses unless told.
TEST(CliMerge, AFolderThatLostRowsLoadingIsMergedOnlyWhenAccepted)
{
    MergeFolders f;
    // The loss on theirs' side is refused even though --prefer would settle the conflict, because
    // a skipped row would look deleted.
    f.theirs = demoWith({{3, 4, "13"}}); // a month that cannot be
    const CliRun refused = cli(f.args({QStringLiteral("--prefer"), QStringLiteral("mine")}));
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("пропущено: 1; ничего не записано"))) << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.target));
    // Adding --accept-loss to the same arguments lets the merge go ahead and create the target.
    const CliRun accepted = cli(f.args({QStringLiteral("--prefer"), QStringLiteral("mine"), QStringLiteral("--accept-loss")}));
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(f.target));
}

} // namespace
} // namespace tabulon::test
