// Two users of one data folder: the lock that tells the second one, read-only opening, stale locks,
// and the question before Save overwrites files someone else changed since they were loaded.
// Two documents in one process play two computers through a machine of the test's own.
#include "data/documentcommands.h"
#include "data/document.h"
#include "data/documentview.h"
#include "data/folderguard.h"
#include "data/registry.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QProcess>
#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace tabulon::test {
namespace {

struct FakeMachine : Machine
{
    LockOwner me;
    std::set<qint64> running;
    QDateTime clock = QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC);

    FakeMachine(QString user, QString computer, qint64 process) : me{std::move(user), std::move(computer), process}
    {
        running.insert(process);
    }
    LockOwner self() override { return me; }
    bool processRunning(qint64 p) override { return running.count(p) > 0; }
    QDateTime now() override { return clock; }
};

struct CaptionView : DocumentView
{
    QString caption;
    void setCaption(const QString &c) override { caption = c; }
    void setStatusText(int, const QString &) override {}
    void setGridPanelVisible(bool) override {}
};

// One user: a document with its commands on a machine of its own.
struct User
{
    FakeMachine machine;
    FaultyFileSystem fs;
    ScriptedDesktop desktop;
    Document doc{desktop};
    CaptionView view;
    TestFolder settings;
    Registry registry{settings.filePath("s.ini")};
    DocumentCommands commands{doc, view, registry, QStringLiteral("/opt/tabulon")};

    User(const char *user, const char *computer, qint64 process) : machine(user, computer, process)
    {
        doc.setMachine(machine);
        doc.setFileSystem(fs);
    }
    void edit()
    {
        Table &s = doc.tables().tSchedule;
        s.first();
        s.edit();
        s.fieldByName(u"notes").setAsString(QStringLiteral("правка ") + machine.me.user);
        s.post();
        doc.setModified(true);
    }
};

QString lockFile(const TestFolder &f) { return f.filePath(FolderLock::fileName()); }

QByteArray lockOf(const char *user, const char *computer, qint64 process, const QDateTime &since)
{
    return QByteArray("user=") + user + "\ncomputer=" + computer + "\nprocess=" + QByteArray::number(process)
        + "\ntime=" + since.toString(Qt::ISODate).toUtf8() + "\ntoken=1\n";
}

struct SharedFolder : ::testing::Test
{
    TestFolder folder;
    User ivanov{"ivanov", "PC-A", 100};
    User petrov{"petrov", "PC-B", 200};

    void SetUp() override { folder.copyFrom(demoFolder()); }
};

TEST_F(SharedFolder, TheSecondUserIsToldWhoHasTheFolderAndMayOpenItReadOnly)
{
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    EXPECT_FALSE(ivanov.doc.isReadOnly());
    const QByteArray lock = folder.readBytes(FolderLock::fileName());
    EXPECT_TRUE(lock.contains("user=ivanov\ncomputer=PC-A\nprocess=100\n")) << lock.toStdString();

    petrov.desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(petrov.commands.openRecent(folder.path()));
    const Message &asked = petrov.desktop.messages().back();
    const QString since = ivanov.machine.clock.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(asked.text, QStringLiteral("Папка открыта пользователем ivanov на компьютере PC-A с %1.").arg(since));
    EXPECT_EQ(asked.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Yes), QStringLiteral("Открыть только для чтения"));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::No), QStringLiteral("Открыть всё равно"));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Cancel), QStringLiteral("Отмена"));

    // Read-only: the caption says so, Save is not offered, the folder keeps ivanov's lock.
    EXPECT_TRUE(petrov.doc.isReadOnly());
    EXPECT_TRUE(petrov.view.caption.endsWith(QStringLiteral(" [только чтение]"))) << petrov.view.caption.toStdString();
    petrov.edit();
    EXPECT_FALSE(petrov.commands.canSave());
    EXPECT_FALSE(petrov.commands.save());
    EXPECT_TRUE(petrov.commands.canSaveAs());
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock);

    // The close question offers saving elsewhere; Save As makes the copy the loaded, locked folder.
    TestFolder copy;
    petrov.desktop.expectMessage(MessageButton::Yes);
    petrov.desktop.expectFolder(copy.path());
    EXPECT_TRUE(petrov.commands.closeQuery());
    EXPECT_TRUE(petrov.desktop.messages().back().text.contains(QStringLiteral("только для чтения")));
    EXPECT_FALSE(petrov.doc.isReadOnly());
    EXPECT_EQ(petrov.doc.folder(), copy.path());
    EXPECT_FALSE(petrov.view.caption.contains(QStringLiteral("только чтение")));
    EXPECT_TRUE(copy.readBytes(FolderLock::fileName()).contains("user=petrov"));
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock) << "ivanov's lock stays";
    ivanov.desktop.verifyDone();
    petrov.desktop.verifyDone();
}

TEST_F(SharedFolder, EachAnswerToTheLockQuestion)
{
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    const QByteArray lock = folder.readBytes(FolderLock::fileName());
    struct Case
    {
        MessageButton answer;
        bool loaded, readOnly;
    };
    for (const Case &c : {Case{MessageButton::Cancel, false, false}, Case{MessageButton::No, true, false},
                          Case{MessageButton::Yes, true, true}}) {
        User other("sidorov", "PC-C", 300);
        other.desktop.expectMessage(c.answer);
        EXPECT_EQ(other.commands.openRecent(folder.path()), c.loaded);
        EXPECT_EQ(other.doc.isLoaded(), c.loaded);
        EXPECT_EQ(other.doc.isReadOnly(), c.readOnly);
        EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock) << "opening anyway leaves the other user's lock";
        if (c.answer == MessageButton::No) {
            other.edit();
            EXPECT_TRUE(other.commands.save());
        }
        other.desktop.verifyDone();
    }
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock) << "nobody else removed it";
}

TEST_F(SharedFolder, AStaleLockIsReportedAndTakenOverWhenTheUserAgrees)
{
    const QDateTime now = petrov.machine.clock;
    struct Case
    {
        const char *name;
        QByteArray lock;
    };
    const std::vector<Case> cases{
        {"a process of this computer that no longer runs", lockOf("petrov", "PC-B", 4242, now.addSecs(-60))},
        {"another computer, more than a day ago", lockOf("ivanov", "PC-A", 100, now.addDays(-2))},
        {"unreadable", QByteArray("\x01\x02garbage")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeBytes(FolderLock::fileName(), c.lock);
        User user("petrov", "PC-B", 200);
        user.machine.clock = now;
        user.desktop.expectMessage(MessageButton::Yes);
        ASSERT_TRUE(user.commands.openRecent(folder.path()));
        EXPECT_TRUE(user.desktop.messages().back().text.contains(QStringLiteral("уже не работает")));
        EXPECT_EQ(user.desktop.messages().back().buttonTexts.at(MessageButton::Yes), QStringLiteral("Снять блокировку"));
        EXPECT_FALSE(user.doc.isReadOnly());
        EXPECT_TRUE(folder.readBytes(FolderLock::fileName()).contains("computer=PC-B\nprocess=200")) << "taken over";
        user.desktop.verifyDone();
    }
    // A day-old lock of a computer that is still within the day is not stale.
    folder.writeBytes(FolderLock::fileName(), lockOf("ivanov", "PC-A", 100, now.addSecs(-23 * 3600)));
    EXPECT_EQ(petrov.doc.lock().inspect(folder.path()).state, LockInfo::State::Held);
}

TEST_F(SharedFolder, AKilledProgramLeavesALockThatIsFoundStale)
{
    // A real process of this computer takes the lock and is killed.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const LockOwner me = Machine::native().self();
    folder.writeBytes(FolderLock::fileName(), lockOf(me.user.toUtf8().constData(), me.computer.toUtf8().constData(),
                                                     sleeper.processId(), QDateTime::currentDateTimeUtc()));
    FolderLock lock;
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Held);
    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Stale);
    ASSERT_TRUE(lock.acquire(folder.path(), true));
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Ours);
    lock.release();
    EXPECT_FALSE(QFile::exists(lockFile(folder)));
}

TEST_F(SharedFolder, TheLockFollowsTheFolderAndGoesAwayWithIt)
{
    TestFolder second, copy;
    second.copyFrom(demoFolder());
    {
        User user("ivanov", "PC-A", 100);
        ASSERT_TRUE(user.commands.openRecent(folder.path()));
        EXPECT_TRUE(QFile::exists(lockFile(folder)));
        ASSERT_TRUE(user.commands.openRecent(second.path()));
        EXPECT_FALSE(QFile::exists(lockFile(folder))) << "opening another folder gives the first one up";
        EXPECT_TRUE(QFile::exists(lockFile(second)));
        ASSERT_TRUE(user.commands.openRecent(second.path()));
        EXPECT_TRUE(QFile::exists(lockFile(second))) << "opening the same folder again keeps it";
        user.desktop.expectFolder(copy.path());
        ASSERT_TRUE(user.commands.saveAs());
        EXPECT_FALSE(QFile::exists(lockFile(second)));
        EXPECT_TRUE(QFile::exists(lockFile(copy)));
        EXPECT_EQ(copy.snapshot().size(), 12u) << "ten tables, config.ini and the lock";
        user.desktop.verifyDone();
    }
    EXPECT_FALSE(QFile::exists(lockFile(copy))) << "closing the document gives the lock up";
}

TEST_F(SharedFolder, AFolderWhereNoLockCanBeWrittenOpensReadOnlyWithANote)
{
    ivanov.fs.failAt(FaultyFileSystem::Op::Create, 1, EROFS);
    ivanov.desktop.expectMessage(MessageButton::Ok);
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    EXPECT_TRUE(ivanov.doc.isReadOnly());
    EXPECT_TRUE(ivanov.desktop.messages().back().text.contains(QStringLiteral("только для чтения")));
    EXPECT_TRUE(ivanov.desktop.messages().back().text.contains(QStringLiteral("Диск доступен только для чтения"))) << "the system's words in Russian";
    ivanov.desktop.verifyDone();
}

// ------------------------------------------------------------------------ changes since loading

struct Change
{
    const char *name;
    std::function<void(TestFolder &)> make;
    const char *file;
};

class ChangesOnDisk : public SharedFolder, public ::testing::WithParamInterface<Change>
{
};

TEST_P(ChangesOnDisk, AreAskedAboutBeforeSaveAndEachAnswerDoesWhatItSays)
{
    for (MessageButton answer : {MessageButton::Cancel, MessageButton::No, MessageButton::Yes}) {
        TestFolder f;
        f.copyFrom(demoFolder());
        User user("ivanov", "PC-A", 100);
        ASSERT_TRUE(user.commands.openRecent(f.path()));
        user.edit();
        GetParam().make(f);
        const auto changed = f.snapshot();
        user.desktop.expectMessage(answer);
        TestFolder elsewhere;
        if (answer == MessageButton::No)
            user.desktop.expectFolder(elsewhere.path());
        const bool saved = user.commands.save();
        const Message &asked = user.desktop.messages().back();
        EXPECT_EQ(asked.text, QStringLiteral("Файлы папки изменены после открытия: %1. Перезаписать их?")
                                  .arg(QString::fromUtf8(GetParam().file)));
        EXPECT_EQ(asked.defaultButton, MessageButton::Cancel);
        EXPECT_EQ(asked.buttonTexts.at(MessageButton::Yes), QStringLiteral("Перезаписать"));
        EXPECT_EQ(asked.buttonTexts.at(MessageButton::No), QStringLiteral("Сохранить как..."));
        switch (answer) {
        case MessageButton::Cancel:
            EXPECT_FALSE(saved);
            EXPECT_TRUE(user.doc.isModified());
            EXPECT_TRUE(f.snapshot() == changed) << "nothing written";
            break;
        case MessageButton::No:
            EXPECT_TRUE(saved);
            EXPECT_EQ(user.doc.folder(), elsewhere.path());
            EXPECT_TRUE(f.snapshot().at(QStringLiteral("schedule.txt")) == changed.at(QStringLiteral("schedule.txt")));
            break;
        default:
            EXPECT_TRUE(saved);
            EXPECT_FALSE(user.doc.isModified());
            EXPECT_TRUE(f.readBytes("schedule.txt").contains(TestFolder::cp1251(QStringLiteral("правка ivanov"))));
            // What was just saved is what the next save compares with.
            user.edit();
            EXPECT_TRUE(user.commands.save());
            break;
        }
        user.desktop.verifyDone();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangesOnDisk,
    ::testing::Values(
        Change{"Touched",
               [](TestFolder &f) {
                   QFile file(f.filePath("schedule.txt"));
                   ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                   ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
               },
               "schedule.txt"},
        Change{"RewrittenWithTheSameSizeAndTime",
               [](TestFolder &f) {
                   const QString path = f.filePath("vendor_numbers.txt");
                   const QDateTime time = QFileInfo(path).lastModified();
                   QByteArray bytes = f.readBytes("vendor_numbers.txt");
                   bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == 'x' ? 'y' : 'x';
                   f.writeBytes("vendor_numbers.txt", bytes);
                   QFile file(path);
                   ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                   ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
               },
               "vendor_numbers.txt"},
        Change{"Deleted", [](TestFolder &f) { QFile::remove(f.filePath("instruments.txt")); }, "instruments.txt"},
        Change{"SettingsChanged",
               [](TestFolder &f) { f.writeBytes("config.ini", "[info]\r\nyear=2030\r\nclient=другой\r\n"); },
               "config.ini"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedFolder, WithoutChangesSaveAsksNothing)
{
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    for (int i = 0; i < 2; ++i) {
        ivanov.edit();
        EXPECT_TRUE(ivanov.commands.save());
    }
    ivanov.desktop.verifyDone();
    EXPECT_TRUE(ivanov.desktop.messages().empty());
}

} // namespace
} // namespace tabulon::test
