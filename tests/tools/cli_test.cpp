// tabulon-cli as a script would use it: exit codes, the load report and a resave.
#include "clirun.h"
#include "support/testfolder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStringDecoder>
#include <functional>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

TEST(Cli, CheckTheDemoFolder)
{
    // check exits 0 on the demo folder, and its summary gives the demo's totals with nothing
    // skipped.
    const CliRun r = cli({QStringLiteral("check"), demoFolder()});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Строк графика: 420, заводских номеров: 1134, записей о поверке: 217, "
                                              "пропущено: 0")))
        << r.out.toStdString();
}

TEST(Cli, CheckListsTheBrokenRowsOfADamagedFolder)
{
    TestFolder folder;
    const QDir demo(demoFolder());
    // Only the demo's plain files are copied, one at a time.
    for (const QString &f : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(f), folder.filePath(f));
    QByteArray serials = folder.readBytes(QStringLiteral("vendor_numbers.txt"));
    serials.append(serials.mid(serials.indexOf('\n') + 1, 120)); // a row cut short: no line end
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), serials);
    QByteArray measures = folder.readBytes(QStringLiteral("measure_types.txt"));
    measures.replace("|1|", TestFolder::cp1251(QStringLiteral("|один|")));
    folder.writeBytes(QStringLiteral("measure_types.txt"), measures);
    const CliRun r = cli({QStringLiteral("check"), folder.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("measure_types.txt, строка 2: столбец measure_number: 'один'"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("vendor_numbers.txt, строка 1136: последняя строка не завершена"))) << r.out.toStdString();

    // A verification record with a word no one knows, and one whose term ends before it began.
    QByteArray records = folder.readBytes(QStringLiteral("verifications.txt"));
    // first is the first data row together with its '\n': it starts after the first newline, and
    // its length, second newline minus first, reaches that second newline.
    const QByteArray first = records.mid(records.indexOf('\n') + 1, records.indexOf('\n', records.indexOf('\n') + 1) - records.indexOf('\n'));
    QByteArray unknown = first, backwards = first;
    unknown.replace(TestFolder::cp1251(QStringLiteral("|годен|")), TestFolder::cp1251(QStringLiteral("|сомнительно|")));
    // Each "|20" becomes "|19", which moves that record's dates back a century.
    unknown.replace("|20", "|19"); // another date: not a repeat of the first
    // These replacements only work if the first record carries exactly these dates; afterwards the
    // term ends on 07.01.2020, before the verification date of 09.01.2025.
    backwards.replace("|07.01.2026|", "|07.01.2020|");
    backwards.replace("|08.01.2025|", "|09.01.2025|");
    folder.writeBytes(QStringLiteral("verifications.txt"), records + unknown + backwards);
    // If the file ends with a line end, lines equals its line count, so the two appended records
    // are lines + 1 and lines + 2.
    const int lines = int(records.count('\n'));
    const CliRun again = cli({QStringLiteral("check"), folder.path()});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.out.contains(QStringLiteral("verifications.txt, строка %1: Результат поверки «сомнительно» не распознан")
                                       .arg(lines + 1)))
        << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("verifications.txt, строка %1: Срок действия свидетельства (07.01.2020) "
                                                  "раньше даты поверки (09.01.2025)").arg(lines + 2)))
        << again.out.toStdString();
}

TEST(Cli, ResaveReproducesTheDemoFolder)
{
    TestFolder out;
    // The copy target does not exist beforehand, and resave creates it.
    const CliRun r = cli({QStringLiteral("resave"), demoFolder(), QStringLiteral("--to"), out.filePath(QStringLiteral("copy"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QDir demo(demoFolder());
    // Only the *.txt tables are compared, byte for byte.
    for (const QString &f : demo.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile a(demo.filePath(f));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == out.readBytes(QStringLiteral("copy/") + f)) << f.toStdString();
    }
}

TEST(Cli, UsageErrorsExitWithTwoAndOneLineErrorsWithOne)
{
    // No command, an unknown command, check without a folder, and resave without --to are all
    // usage errors.
    for (const QStringList &args : {QStringList{}, QStringList{"frobnicate"}, QStringList{"check"},
                                    QStringList{"resave", "x"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Использование:")));
    }
    const CliRun missing = cli({QStringLiteral("check"), QStringLiteral("/nonexistent/folder")});
    // A folder that does not exist is a run error, not a usage error: exit 1 and a single line on
    // stderr.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.count(u'\n'), 1) << missing.err.toStdString();
}

// A run that would lose what loading skipped, or could not read, does not report success.
TEST(Cli, LossesGiveExitOneAndResaveWritesNothingUnlessTheLossIsAccepted)
{
    struct Case
    {
        const char *name;
        std::function<void(TestFolder &)> spoil;
        const char *report; // a piece of what check prints
    };
    // Each case spoils a fresh copy of the demo folder. check must report it with exit 1, resave
    // without --accept-loss must leave the target empty, and resave with --accept-loss must
    // succeed.
    const std::vector<Case> cases{
        {"a skipped row",
         [](TestFolder &f) {
             QByteArray b = f.readBytes("measure_types.txt");
             f.writeBytes("measure_types.txt", b.replace("|1|", "|x|"));
         },
         "measure_types.txt, строка 2"},
        {"a folder named like a table",
         [](TestFolder &f) {
             QFile::remove(f.filePath("schedule.txt"));
             QDir(f.path()).mkdir("schedule.txt");
         },
         "schedule.txt: файл не прочитан"},
        {"a FIFO named like a table (must not hang)",
         [](TestFolder &f) {
             QFile::remove(f.filePath("vendor_numbers.txt"));
             // mkfifo makes a named pipe, which would block a reader that opens it while waiting
             // for a writer.
             QProcess::execute("mkfifo", {f.filePath("vendor_numbers.txt")});
         },
         "vendor_numbers.txt: файл не прочитан"},
        {"a dangling link",
         [](TestFolder &f) {
             QFile::remove(f.filePath("services.txt"));
             QFile::link(f.filePath("nowhere.txt"), f.filePath("services.txt"));
         },
         "services.txt: файл не прочитан"},
        {"a column matching no field",
         [](TestFolder &f) {
             QByteArray b = f.readBytes("services.txt");
             // A "code" column is added to the header, and a value 7 to each line ending in "}|",
             // so rows keep matching the header but one column maps to no field.
             f.writeBytes("services.txt", b.replace("service_id|", "service_id|code|").replace("}|\n", "}|7|\n"));
         },
         "столбец «code»"},
        {"an empty table file", [](TestFolder &f) { f.writeBytes("services.txt", QByteArray()); },
         "services.txt: файл не прочитан (В файле нет строки с названиями столбцов"},
        {"a table file of NUL bytes", [](TestFolder &f) { f.writeBytes("schedule.txt", QByteArray(100000, '\0')); },
         "schedule.txt: файл не прочитан"},
        {"config.ini a folder",
         [](TestFolder &f) {
             QFile::remove(f.filePath("config.ini"));
             QDir(f.path()).mkdir("config.ini");
         },
         "config.ini: файл не прочитан (Это папка"},
        {"config.ini a FIFO (must not hang)",
         [](TestFolder &f) {
             QFile::remove(f.filePath("config.ini"));
             QProcess::execute("mkfifo", {f.filePath("config.ini")});
         },
         "config.ini: файл не прочитан"},
        {"an empty config.ini", [](TestFolder &f) { f.writeBytes("config.ini", QByteArray()); },
         "config.ini: в файле нет года"},
        {"a config.ini of junk", [](TestFolder &f) { f.writeBytes("config.ini", QByteArray(300, '\x01')); },
         "config.ini: в файле нет года"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        folder.copyFrom(demoFolder());
        c.spoil(folder);
        const CliRun check = cli({QStringLiteral("check"), folder.path()});
        EXPECT_EQ(check.code, 1);
        EXPECT_TRUE(check.out.contains(QString::fromUtf8(c.report))) << check.out.toStdString();

        TestFolder out;
        const CliRun refused = cli({QStringLiteral("resave"), folder.path(), QStringLiteral("--to"), out.path()});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--accept-loss"))) << refused.err.toStdString();
        // The refused run must not even create files in the existing empty target.
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << "nothing written";

        const CliRun accepted = cli({QStringLiteral("resave"), folder.path(), QStringLiteral("--to"), out.path(),
                                     QStringLiteral("--accept-loss")});
        EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
        EXPECT_TRUE(QFile::exists(out.filePath("schedule.txt")));
    }
}

// A config.ini that gave no year: the current year stands in, and no row's year is changed by it,
// neither in place nor in a copy, which gets no config.ini of that year either.
TEST(Cli, AYearNotReadChangesNoRowOnResave)
{
    TestFolder folder;
    folder.copyFrom(demoFolder());
    // All 420 schedule rows get the year 2001, far from both the demo's year and the current one,
    // so any row rewritten to the fallback year would show.
    folder.writeBytes("schedule.txt", folder.readBytes("schedule.txt").replace("|2027|", "|2001|"));
    folder.writeBytes("config.ini", QByteArray());
    const QByteArray schedule = folder.readBytes("schedule.txt");
    ASSERT_EQ(schedule.count("|2001|"), 420);

    const CliRun check = cli({QStringLiteral("check"), folder.path()});
    EXPECT_EQ(check.code, 1);
    // An empty config.ini is reported as a loss, and the current year is named as the fallback.
    EXPECT_TRUE(check.out.contains(QStringLiteral("взят текущий год %1").arg(QDate::currentDate().year())))
        << check.out.toStdString();

    const CliRun inPlace = cli({QStringLiteral("resave"), folder.path(), QStringLiteral("--to"), folder.path(),
                                QStringLiteral("--accept-loss")});
    EXPECT_EQ(inPlace.code, 0) << inPlace.err.toStdString();
    // Resaving in place with --accept-loss leaves the rows byte for byte and does not fill in
    // config.ini.
    EXPECT_TRUE(folder.readBytes("schedule.txt") == schedule);
    EXPECT_TRUE(folder.readBytes("config.ini").isEmpty());

    TestFolder out;
    const CliRun copy = cli({QStringLiteral("resave"), folder.path(), QStringLiteral("--to"), out.path(),
                             QStringLiteral("--accept-loss")});
    EXPECT_EQ(copy.code, 0) << copy.err.toStdString();
    EXPECT_TRUE(out.readBytes("schedule.txt") == schedule);
    // A copy gets no config.ini at all, rather than one with the fallback year.
    EXPECT_FALSE(QFile::exists(out.filePath("config.ini")));
}

TEST(Cli, AFileInAnotherEncodingIsANoteNotALoss)
{
    TestFolder folder;
    folder.copyFrom(demoFolder());
    const QByteArray original = folder.readBytes("instruments.txt");
    QStringDecoder fromCp1251("windows-1251");
    const QString text = fromCp1251.decode(original);
    // The table is decoded from windows-1251 and rewritten as UTF-8 behind the byte order mark EF
    // BB BF.
    folder.writeBytes("instruments.txt", "\xEF\xBB\xBF" + text.toUtf8());
    const CliRun check = cli({QStringLiteral("check"), folder.path()});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("instruments.txt: файл в кодировке UTF-8"))) << check.out.toStdString();
    // The other encoding counts as one note, not a skipped row, so check still exits 0.
    EXPECT_TRUE(check.out.contains(QStringLiteral("пропущено: 0, замечаний: 1"))) << check.out.toStdString();
    TestFolder out;
    ASSERT_EQ(cli({QStringLiteral("resave"), folder.path(), QStringLiteral("--to"), out.path()}).code, 0);
    // Resave writes the table back in windows-1251, matching the original bytes exactly.
    EXPECT_TRUE(out.readBytes("instruments.txt") == original);
}

// A folder open in the program elsewhere: check reads it, resave does not write into it unless told.
TEST(Cli, ResaveRefusesAFolderOpenElsewhereUnlessTheLockIsIgnored)
{
    TestFolder target;
    target.copyFrom(demoFolder());
    // The lock is dated now, so it is not taken for stale and blocks the write.
    const QByteArray lock = "user=ivanov\ncomputer=another-computer\nprocess=1\ntime="
        + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "\ntoken=1\n";
    target.writeBytes(".tabulon.lock", lock);
    const auto before = target.snapshot();
    // check only reads, so it exits 0 despite the lock.
    EXPECT_EQ(cli({QStringLiteral("check"), target.path()}).code, 0);

    const CliRun refused = cli({QStringLiteral("resave"), demoFolder(), QStringLiteral("--to"), target.path()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("пользователем ivanov на компьютере another-computer"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--ignore-lock")));
    // The refused resave changed nothing in the target, the lock file included.
    EXPECT_TRUE(target.snapshot() == before);

    const CliRun forced = cli({QStringLiteral("resave"), demoFolder(), QStringLiteral("--to"), target.path(),
                               QStringLiteral("--ignore-lock")});
    EXPECT_EQ(forced.code, 0) << forced.err.toStdString();
    // Even a forced write leaves the other user's lock file byte for byte.
    EXPECT_EQ(target.readBytes(".tabulon.lock"), lock) << "the other user's lock stays";
}

} // namespace
} // namespace tabulon::test
