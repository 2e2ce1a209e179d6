// What a merge does with whole files and says of conflicts, over a small folder: catalogues and
// config.ini changed on one side or on both, the lines a conflict is listed with, and a merged
// folder that cannot be written whole leaving nothing behind.
#include "merge/mergedfolderwriter.h"
#include "merge/mergetext.h"
#include "mergefixture.h"
#include "support/faultyfilesystem.h"

#include <QDir>
#include <cerrno>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using merge::ConflictKind;
using merge::Pick;

// Builds a brace-wrapped id from n, zero-padded to eight decimal digits in the first group: g(61)
// gives {00000061-0000-0000-0000-000000000000}. Distinct n give distinct ids, so the catalogues
// and the schedule can point at each other by small numbers.
QString g(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// Two instruments, two departments, two schedule rows, the first with two serial numbers.
void writeFolder(const TestFolder &f)
{
    // config.ini is written with CRLF line ends. The config tests below compare the merged file's
    // bytes with TestFolder::cp1251 of the text, so line ends and the non-ASCII client name have
    // to survive byte for byte.
    f.write("config.ini", "[info]\r\nyear=2027\r\nclient=ООО «Тест»\r\n");
    f.write("measure_types.txt", QStringLiteral("measure_type_id|measure_number|measure_type_name|\n%1|1|Давление|\n").arg(g(1)));
    f.write("instrument_categories.txt",
            QStringLiteral("measure_type_id|instrument_category_id|instrument_category_name|\n%1|%2|Манометры|\n").arg(g(1), g(11)));
    f.write("instruments.txt",
            QStringLiteral("instrument_category_id|instrument_id|instrument_name|instrument_model|check_period|"
                           "precision_class|low_range|high_range|unit|\n"
                           "%1|%2|Манометр|МП-100|12|1,5|0|1,6|МПа|\n%1|%3|Термометр||24|B|-50|200|°C|\n")
                .arg(g(11), g(21), g(22)));
    f.write("maintenance_types.txt", QStringLiteral("maintenance_type_id|maintenance_type_name|\n%1|Охрана труда|\n").arg(g(31)));
    f.write("service_places.txt", QStringLiteral("service_place_id|service_place_name|\n%1|Лаборатория|\n").arg(g(41)));
    f.write("si_categories.txt", QStringLiteral("si_category_id|si_category_name|\n%1|Рабочее СИ|\n").arg(g(51)));
    f.write("clients_branchs.txt", QStringLiteral("client_branch_id|client_branch_name|\n%1|Цех 1|\n%2|Цех 2|\n").arg(g(61), g(62)));
    f.write("services.txt", QStringLiteral("service_name|service_id|\nПоверка|%1|\n").arg(g(71)));
    // Two schedule rows. The first is department g(61), manometer g(21), month 3, count 3. The
    // second is department g(62), thermometer g(22), month 5, count 2.
    f.write("schedule.txt",
            QStringLiteral("maintenance_type_id|service_place_id|client_branch_id|instrument_id|schedule_month|schedule_year|"
                           "count_perfect|si_category_id|service_id|notes|\n"
                           "%1|%2|%3|%4|3|2027|3|%5|%6||\n%1|%2|%7|%8|5|2027|2|%5|%6||\n")
                .arg(g(31), g(41), g(61), g(21), g(51), g(71), g(62), g(22)));
    // The columns here come in a different order from schedule.txt, so the args are placed to
    // match. %3 is department g(61), %4 is instrument g(21) and the month is 3. Both A1 and A2
    // therefore belong to the manometer row, and the thermometer has no serial numbers.
    f.write("vendor_numbers.txt",
            QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|service_id|"
                           "si_category_id|vendor_number|notes|\n"
                           "%3|%1|%2|%4|3|%6|%5|A1||\n%3|%1|%2|%4|3|%6|%5|A2||\n")
                .arg(g(31), g(41), g(61), g(21), g(51), g(71)));
}

// Three temporary folders. Mine and theirs start as byte copies of base, so each test changes only
// what its case needs.
struct Folders
{
    Folders()
    {
        writeFolder(base);
        mine.copyFrom(base.path());
        theirs.copyFrom(base.path());
    }
    TestFolder base, mine, theirs;
    // The rows: the manometer in department 1 in March, the thermometer in department 2 in May.
    const RowKey manometer{g(61), g(21), 3, g(31), g(51), g(71), g(41)};
    const RowKey thermometer{g(62), g(22), 5, g(31), g(51), g(71), g(41)};
};

// Opens the folder in a FolderEditor, applies the edits and saves. save asserts success, so a
// failed save stops the test.
void edit(const TestFolder &f, const std::function<void(FolderEditor &)> &edits)
{
    FolderEditor e(f.path());
    edits(e);
    e.save();
}

const QString kServices = QStringLiteral("services.txt");
// Holds the header plus base's only row. Appending one row to it gives a catalogue with exactly
// one row added and none removed.
const QString kServicesHeader = QStringLiteral("service_name|service_id|\nПоверка|%1|\n").arg(g(71));

TEST(MergeFiles, ACatalogueChangedOnOneSideIsTakenFromIt)
{
    Folders f;
    f.mine.write(kServices, kServicesHeader + QStringLiteral("Калибровка|%1|\n").arg(g(72)));
    edit(f.theirs, [&](FolderEditor &e) { e.edit(f.manometer, QStringLiteral("notes"), QStringLiteral("их")); });
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    EXPECT_TRUE(m.conflicts().empty());
    // Called for its side effect of writing the merged folder into writtenFolder(). The returned
    // content is dropped and the file's raw bytes are read below.
    m.written();
    EXPECT_EQ(TestFolder::cp1251(kServicesHeader + QStringLiteral("Калибровка|%1|\n").arg(g(72))),
              [&] {
                  QFile file(QDir(m.writtenFolder()).filePath(kServices));
                  // An unopenable file yields empty bytes, so a missing catalogue fails the
                  // comparison instead of throwing.
                  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
              }());
}

TEST(MergeFiles, ACatalogueChangedAlikeOnBothSidesIsNoConflict)
{
    Folders f;
    for (const TestFolder *side : {&f.mine, &f.theirs})
        side->write(kServices, QStringLiteral("service_name|service_id|\nКалибровка|%1|\nПоверка|%2|\n").arg(g(72), g(71)));
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    EXPECT_TRUE(m.conflicts().empty()) << "the same rows in another order are the same catalogue";
}

TEST(MergeFiles, ACatalogueChangedDifferentlyIsTakenWholeFromTheSideChosen)
{
    Folders f;
    f.mine.write(kServices, kServicesHeader + QStringLiteral("Калибровка|%1|\n").arg(g(72)));
    f.theirs.write(kServices, QStringLiteral("service_name|service_id|\nПоверка (первичная)|%1|\n").arg(g(71)));
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    // Theirs renamed the row that keeps id g(71). The text expected below counts that as one row
    // added and one removed, so rows are compared whole rather than field by field.
    ASSERT_EQ(m.conflicts().size(), 1u);
    const merge::MergeConflict &c = m.conflicts()[0];
    EXPECT_EQ(c.kind, ConflictKind::Catalogue);
    EXPECT_EQ(merge::conflictText(m.merge(), c),
              QStringLiteral("Справочник «services.txt» изменён у обоих (файл берётся целиком с одной стороны): у меня — "
                             "добавлено строк 1, удалено 0; у них — добавлено строк 1, удалено 1"));
    // The same conflict is resolved twice in turn. After each pick the written catalogues must
    // equal that side's, so resolve can change an earlier pick.
    for (const auto &[pick, side] : {std::pair{Pick::Mine, &f.mine}, std::pair{Pick::Theirs, &f.theirs}}) {
        m.merge().resolve(0, pick);
        EXPECT_EQ(m.written().catalogues, contentOf(side->path()).catalogues);
    }
}

TEST(MergeFiles, ConfigIniChangedOnOneSideIsTakenAsItsBytes)
{
    Folders f;
    const QString changed = QStringLiteral("[info]\r\nyear=2027\r\nclient=ООО «Тест-2»\r\n; заметка\r\n");
    f.theirs.write("config.ini", changed);
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    EXPECT_TRUE(m.conflicts().empty());
    // Settings are held as bytes. The expected value is the cp1251 encoding of the changed text,
    // comment line and CRLFs included.
    EXPECT_EQ(m.written().settings, TestFolder::cp1251(changed).toStdString());
}

TEST(MergeFiles, ConfigIniChangedDifferentlyIsAConflictListedWithEveryVersion)
{
    Folders f;
    f.mine.write("config.ini", "[info]\r\nyear=2027\r\nclient=ООО «Моё»\r\n");
    // Theirs deletes config.ini while mine changes it. A deletion against a change is one Settings
    // conflict, listed as "у них нет файла".
    QFile::remove(f.theirs.filePath(QStringLiteral("config.ini")));
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    ASSERT_EQ(m.conflicts().size(), 1u);
    EXPECT_EQ(m.conflicts()[0].kind, ConflictKind::Settings);
    EXPECT_EQ(merge::conflictText(m.merge(), m.conflicts()[0]),
              QStringLiteral("Файл config.ini изменён у обоих (берётся целиком с одной стороны): было «[info]; year=2027; "
                             "client=ООО «Тест»»; у меня «[info]; year=2027; client=ООО «Моё»»; у них нет файла"));
    m.merge().resolve(0, Pick::Theirs);
    // "-" is what contentOf records for a folder with no config.ini. Picking theirs must therefore
    // write no file at all, which the next line checks on disk.
    EXPECT_EQ(m.written().settings, "-") << "a folder without config.ini stays without one";
    EXPECT_FALSE(QFileInfo::exists(QDir(m.writtenFolder()).filePath(QStringLiteral("config.ini"))));
}

// The lines a conflict is listed with: which row, and what each side made of it next to what it
// was.
TEST(MergeTexts, EachConflictIsOneLineNamingTheRowAndBothVersions)
{
    // Three conflicts are expected. The manometer row is edited in different fields on each side.
    // A1 is edited on one side and deleted on the other. The thermometer is deleted on one side
    // and edited on the other.
    Folders f;
    edit(f.mine, [&](FolderEditor &e) {
        e.edit(f.manometer, QStringLiteral("count_perfect"), 5);
        e.editSerial(f.manometer, QStringLiteral("A1"), QStringLiteral("в ремонте"));
        e.remove(f.thermometer);
    });
    edit(f.theirs, [&](FolderEditor &e) {
        e.edit(f.manometer, QStringLiteral("notes"), QStringLiteral("срочно"));
        e.removeSerial(f.manometer, QStringLiteral("A1"));
        // client_branch_id is a key field, yet this change is listed against mine's deletion as an
        // edit of the thermometer row ("Цех 2" → "Цех 1").
        e.edit(f.thermometer, QStringLiteral("client_branch_id"), g(61));
    });
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    EXPECT_EQ(merge::conflictsText(m.merge()),
              QStringLiteral("Строка графика «Манометр МП-100», подразделение «Цех 1», месяц 3: у меня — изменена "
                             "(К-во | Рабочих: 3 → 5); у них — изменена (Примечание: — → «срочно»)\n"
                             "Заводской номер «A1» строки «Манометр МП-100», подразделение «Цех 1», месяц 3: у меня — "
                             "изменён (Примечание: — → «в ремонте»); у них — удалён\n"
                             "Строка графика «Термометр», подразделение «Цех 2», месяц 5: у меня — удалена; у них — "
                             "изменена (Подразделение: «Цех 2» → «Цех 1»)\n"));
    // Resolving conflict 1 (the A1 serial number) as theirs appends "— взято их" to its line and
    // leaves two unresolved.
    EXPECT_EQ(m.merge().unresolvedCount(), 3);
    m.merge().resolve(1, Pick::Theirs);
    EXPECT_TRUE(merge::conflictText(m.merge(), m.conflicts()[1]).endsWith(QStringLiteral("у них — удалён — взято их")));
    EXPECT_EQ(m.merge().unresolvedCount(), 2);
    // fill must refuse to run while any conflict is unresolved.
    EXPECT_THROW(m.merge().fill(*std::make_unique<TableSet>()), std::logic_error) << "not complete yet";

    // Both schedule rows are counted as in conflicts. Of the serial numbers, A2 is unchanged and
    // A1 is in conflict.
    EXPECT_EQ(merge::mergeSummaryText(m.merge()),
              QStringLiteral("Строки графика: изменено только у меня — 0, только у них — 0, одинаково у обоих — 0, без "
                             "изменений — 0, в конфликтах — 2\n"
                             "Заводские номера: изменено только у меня — 0, только у них — 0, одинаково у обоих — 0, без "
                             "изменений — 1, в конфликтах — 1\n"));
}

TEST(MergeTexts, RowsAddedOnBothSidesShowWhatSetsThemApart)
{
    Folders f;
    // A manometer in department 2 in month 7, a key no base row has. Each side adds it with a
    // different count, which must be a Row conflict showing both counts.
    const RowKey added{g(62), g(21), 7, g(31), g(51), g(71), g(41)};
    edit(f.mine, [&](FolderEditor &e) { e.add(added, {{QStringLiteral("count_perfect"), 2}}); });
    edit(f.theirs, [&](FolderEditor &e) { e.add(added, {{QStringLiteral("count_perfect"), 4}}); });
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    ASSERT_EQ(m.conflicts().size(), 1u);
    EXPECT_EQ(merge::conflictText(m.merge(), m.conflicts()[0]),
              QStringLiteral("Строка графика «Манометр МП-100», подразделение «Цех 2», месяц 7: у меня — добавлена "
                             "(К-во | Рабочих 2); у них — добавлена (К-во | Рабочих 4)"));
}

// A merged folder the disk cannot take whole leaves nothing: no file, and no folder made for it.
TEST(MergedFolderWriter, AFailedWriteLeavesNothingBehind)
{
    Folders f;
    edit(f.mine, [&](FolderEditor &e) { e.edit(f.manometer, QStringLiteral("notes"), QStringLiteral("моё")); });
    LoadedMerge m(f.base.path(), f.mine.path(), f.theirs.path());
    // The target "merged" inside out does not exist yet. A successful pass removes it again so the
    // next pass starts from nothing.
    TestFolder out;
    const QString target = out.filePath(QStringLiteral("merged"));
    int failures = 0;
    // For each kind of write call, the nth call fails with ENOSPC, for n from 1 to 12. If the
    // fault never fires, the write made fewer than n such calls; it must then succeed, and the
    // loop moves on to the next kind.
    for (const auto op : FaultyFileSystem::kWriteOps)
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(std::string(FaultyFileSystem::name(op)) + " #" + std::to_string(n));
            FaultyFileSystem fs;
            fs.failAt(op, n, ENOSPC);
            AgreeingDesktop desktop;
            // Passing &fs routes the writer's file operations through the fault injector.
            const bool written = merge::writeMergedFolder(m.merge(), target, desktop, &fs);
            if (!fs.fired()) { // the write makes fewer calls of op
                EXPECT_TRUE(written);
                QDir(target).removeRecursively();
                break;
            }
            ++failures;
            EXPECT_FALSE(written);
            EXPECT_FALSE(QFileInfo::exists(target));
            // Each failure shows exactly one message, holding the system's error text and the path
            // on separate lines.
            ASSERT_EQ(desktop.shown.size(), 1);
            EXPECT_TRUE(desktop.shown[0].contains(u'\n')) << "the system's text and the path";
        }
    // Requires that more than 40 injected faults actually fired, so the test cannot pass without
    // ever reaching a write call.
    EXPECT_GT(failures, 40);
}

TEST(MergedFolderWriter, TheTargetMustBeNewOrEmptyAndNoneOfTheFoldersMerged)
{
    Folders f;
    TestFolder out;
    const QStringList merged{f.base.path(), f.mine.path(), f.theirs.path()};
    // An empty string means no problem. A path that does not exist and an existing empty folder
    // are both accepted; a folder with a file in it, or one of the merged folders, is refused with
    // its own message.
    EXPECT_EQ(merge::mergeTargetProblem(out.filePath(QStringLiteral("new")), merged), QString());
    EXPECT_EQ(merge::mergeTargetProblem(out.path(), merged), QString());
    out.write("note.txt", "x");
    EXPECT_TRUE(merge::mergeTargetProblem(out.path(), merged).startsWith(QStringLiteral("Папка «")));
    EXPECT_TRUE(merge::mergeTargetProblem(f.mine.path(), merged).contains(QStringLiteral("одна из объединяемых папок")));
}

} // namespace
} // namespace tabulon::test
