// The folder lock on the command line: every command that writes a data folder holds its lock for
// the whole write, refuses a folder someone else holds (or nobody can tell who), and never writes
// through what stands at the lock's name.
#include "clirun.h"
#include "support/testfolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace tabulon::test {
namespace {

const QString kLock = QStringLiteral(".tabulon.lock");

QByteArray lockText(const char *computer, qint64 process, const QDateTime &since)
{
    return QByteArray("user=ivanov\ncomputer=") + computer + "\nprocess=" + QByteArray::number(process)
        + "\ntime=" + since.toString(Qt::ISODate).toUtf8() + "\ntoken=1\n";
}

QStringList resaveInto(const QString &target) { return {"resave", demoFolder(), "--to", target}; }

// Every entry of folder with its bytes.
std::map<QString, QByteArray> snapshotOf(const QString &folder)
{
    std::map<QString, QByteArray> entries;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        entries[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return entries;
}

TEST(CliLock, ALockThatCannotBeReadRefusesTheWriteAndIsNeverWrittenThrough)
{
    TestFolder mine;
    const QByteArray precious = lockText("another-computer", 1, QDateTime::currentDateTimeUtc().addDays(-3));
    mine.writeBytes("victim.txt", precious);
    struct Case
    {
        const char *name;
        std::function<void(TestFolder &)> plant;
        const char *why;
        bool link;
    };
    const Case cases[] = {
        {"a link to a file of the user",
         [&](TestFolder &f) { ASSERT_TRUE(QFile::link(mine.filePath("victim.txt"), f.filePath(kLock))); },
         "символическая ссылка", true},
        {"another user's private lock",
         [](TestFolder &f) {
             f.writeBytes(kLock, lockText("another-computer", 1, QDateTime::currentDateTimeUtc()));
             QFile(f.filePath(kLock)).setPermissions({});
         },
         "Доступ запрещён", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.link && ::geteuid() == 0)
            continue; // the superuser reads every file; the seam's test covers this one
        TestFolder target;
        target.copyFrom(demoFolder());
        c.plant(target);
        const auto before = target.snapshot();
        const CliRun refused = cli(resaveInto(target.path()));
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("открыта неизвестным пользователем (файл блокировки .tabulon.lock "
                                                        "не прочитан: ")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.why))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--ignore-lock")));
        EXPECT_TRUE(target.snapshot() == before);

        const CliRun forced = cli(resaveInto(target.path()) << QStringLiteral("--ignore-lock"));
        EXPECT_EQ(forced.code, 0) << forced.err.toStdString();
        EXPECT_EQ(QFileInfo(target.filePath(kLock)).isSymLink(), c.link);
        EXPECT_TRUE(QFileInfo::exists(target.filePath(kLock))) << "left where it was";
        EXPECT_EQ(mine.readBytes("victim.txt"), precious);
    }
}

TEST(CliLock, AStaleLockIsTakenOverWithANoteAndGoesAfterTheWrite)
{
    TestFolder target;
    target.copyFrom(demoFolder());
    target.writeBytes(kLock, lockText("another-computer", 1, QDateTime::currentDateTimeUtc().addDays(-3)));
    const CliRun r = cli(resaveInto(target.path()));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("снята устаревшая блокировка папки"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("пользователем ivanov на компьютере another-computer")));
    EXPECT_FALSE(QFileInfo::exists(target.filePath(kLock)));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 12) << "the tables and config.ini";
}

// Two writers of one folder at once: the first is stopped while it holds the lock, so the second
// meets it for certain; it writes nothing and fails. The first then finishes as usual.
TEST(CliLock, ASecondWriterOfAFolderBeingWrittenFailsAndWritesNothing)
{
    struct Case
    {
        const char *name;
        std::function<QStringList(const QString &target)> args;
        const char *secondSays;
    };
    const Case cases[] = {
        {"resave", resaveInto, "открыта пользователем"},
        {"next-year", [](const QString &t) { return QStringList{"next-year", demoFolder(), "--to", t}; }, "не пуста"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder out;
        bool caught = false;
        // The first writer holds the lock for a few milliseconds: catch it there, trying again
        // when it was too quick.
        for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
            const QString target = out.filePath(QStringLiteral("f%1").arg(attempt));
            QProcess first;
            first.start(QStringLiteral(TABULON_CLI), c.args(target));
            ASSERT_TRUE(first.waitForStarted());
            const qint64 pid = first.processId();
            QElapsedTimer bound;
            bound.start();
            bool finished = false;
            while (!QFileInfo::exists(target + u'/' + kLock) && !finished && bound.elapsed() < 30000)
                finished = first.waitForFinished(0);
            // Until it is reaped below, the process keeps its id, even when it has just ended.
            if (!finished)
                ::kill(pid_t(pid), SIGSTOP);
            QFile lock(target + u'/' + kLock);
            caught = !finished && lock.open(QIODevice::ReadOnly)
                && lock.readAll().contains(QByteArray("\nprocess=" + QByteArray::number(pid) + "\n"));
            lock.close();
            if (caught) {
                const auto before = snapshotOf(target);
                const CliRun second = cli(c.args(target));
                EXPECT_EQ(second.code, 1);
                EXPECT_TRUE(second.err.contains(QString::fromUtf8(c.secondSays))) << second.err.toStdString();
                EXPECT_TRUE(second.err.contains(QStringLiteral("ничего не записано"), Qt::CaseInsensitive))
                    << second.err.toStdString();
                EXPECT_TRUE(snapshotOf(target) == before) << "the second wrote nothing";
            }
            if (!finished) {
                ::kill(pid_t(pid), SIGCONT);
                ASSERT_TRUE(first.waitForFinished(60000));
            }
            EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/schedule.txt")));
            EXPECT_FALSE(QFileInfo::exists(target + u'/' + kLock)) << "given up after the write";
        }
        EXPECT_TRUE(caught) << "the first writer never held the folder's lock";
    }
}

} // namespace
} // namespace tabulon::test
