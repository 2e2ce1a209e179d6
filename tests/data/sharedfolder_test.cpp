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

// A computer the test controls: who is signed in, which process ids run and what the clock says
// come from its fields.
struct FakeMachine : Machine
{
    LockOwner me;
    // Process ids reported as running; the constructor adds the user's own id, so its own lock
    // counts as live while any other id, such as 4242, does not.
    std::set<qint64> running;
    // Fixed in UTC; tests move it when a case needs a different moment.
    QDateTime clock = QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC);

    FakeMachine(QString user, QString computer, qint64 process) : me{std::move(user), std::move(computer), process}
    {
        running.insert(process);
    }
    LockOwner self() override { return me; }
    bool processRunning(qint64 p) override { return running.count(p) > 0; }
    QDateTime now() override { return clock; }
};

// Keeps only the caption, where read-only mode shows; status text and the grid panel are ignored.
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
        // Set before any open, so the lock's owner and time and every file operation go through
        // this user's machine and faulty file system.
        doc.setMachine(machine);
        doc.setFileSystem(fs);
    }
    // Puts the user's name into the first schedule row's notes, so each user's save leaves
    // different bytes in schedule.txt.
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

// Full path of the lock file in the given folder.
QString lockFile(const TestFolder &f) { return f.filePath(FolderLock::fileName()); }

// Builds a lock's text as key=value lines; e.g. lockOf("petrov", "PC-B", 4242, t) gives
// user=petrov, computer=PC-B, process=4242, t in ISO form and token=1, one per line.
QByteArray lockOf(const char *user, const char *computer, qint64 process, const QDateTime &since)
{
    return QByteArray("user=") + user + "\ncomputer=" + computer + "\nprocess=" + QByteArray::number(process)
        + "\ntime=" + since.toString(Qt::ISODate).toUtf8() + "\ntoken=1\n";
}

// Two users on separate fake computers, process ids 100 and 200, share one copy of the demo
// folder.
struct SharedFolder : ::testing::Test
{
    TestFolder folder;
    User ivanov{"ivanov", "PC-A", 100};
    User petrov{"petrov", "PC-B", 200};

    void SetUp() override { folder.copyFrom(demoFolder()); }
};

TEST_F(SharedFolder, TheSecondUserIsToldWhoHasTheFolderAndMayOpenItReadOnly)
{
    // Ivanov opens first and takes the lock, which records his user, computer and process in that
    // order.
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    EXPECT_FALSE(ivanov.doc.isReadOnly());
    const QByteArray lock = folder.readBytes(FolderLock::fileName());
    EXPECT_TRUE(lock.contains("user=ivanov\ncomputer=PC-A\nprocess=100\n")) << lock.toStdString();

    // The scripted answer to the lock question; Yes is "open read-only".
    petrov.desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(petrov.commands.openRecent(folder.path()));
    const Message &asked = petrov.desktop.messages().back();
    // The message shows ivanov's lock time converted to local time.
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
    // Save is neither offered nor performed, while Save As stays available.
    EXPECT_FALSE(petrov.commands.canSave());
    EXPECT_FALSE(petrov.commands.save());
    EXPECT_TRUE(petrov.commands.canSaveAs());
    // A read-only opening never writes the lock, so ivanov's bytes stay exactly as they were.
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock);

    // The close question offers saving elsewhere; Save As makes the copy the loaded, locked folder.
    TestFolder copy;
    // Yes to the close question leads to Save As, whose folder dialog returns the copy.
    petrov.desktop.expectMessage(MessageButton::Yes);
    petrov.desktop.expectFolder(copy.path());
    EXPECT_TRUE(petrov.commands.closeQuery());
    EXPECT_TRUE(petrov.desktop.messages().back().text.contains(QStringLiteral("только для чтения")));
    // After Save As the document is writable and loaded from the copy, which now holds petrov's
    // lock.
    EXPECT_FALSE(petrov.doc.isReadOnly());
    EXPECT_EQ(petrov.doc.folder(), copy.path());
    EXPECT_FALSE(petrov.view.caption.contains(QStringLiteral("только чтение")));
    EXPECT_TRUE(copy.readBytes(FolderLock::fileName()).contains("user=petrov"));
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock) << "ivanov's lock stays";
    // Every scripted answer must have been used up.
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
    // Cancel does not load, No loads read-write and Yes loads read-only; a fresh third user takes
    // each case.
    for (const Case &c : {Case{MessageButton::Cancel, false, false}, Case{MessageButton::No, true, false},
                          Case{MessageButton::Yes, true, true}}) {
        User other("sidorov", "PC-C", 300);
        other.desktop.expectMessage(c.answer);
        EXPECT_EQ(other.commands.openRecent(folder.path()), c.loaded);
        EXPECT_EQ(other.doc.isLoaded(), c.loaded);
        EXPECT_EQ(other.doc.isReadOnly(), c.readOnly);
        // No answer, not even a save after "open anyway", replaces ivanov's lock.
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
    // All cases are judged at petrov's clock; the lock of the second case is two days older than
    // it.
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
        // A fresh petrov whose machine runs only process 200, so the lock's process 4242 is not
        // running.
        User user("petrov", "PC-B", 200);
        user.machine.clock = now;
        user.desktop.expectMessage(MessageButton::Yes);
        ASSERT_TRUE(user.commands.openRecent(folder.path()));
        EXPECT_TRUE(user.desktop.messages().back().text.contains(QStringLiteral("уже не работает")));
        EXPECT_EQ(user.desktop.messages().back().buttonTexts.at(MessageButton::Yes), QStringLiteral("Снять блокировку"));
        EXPECT_FALSE(user.doc.isReadOnly());
        // Taking over rewrites the lock with this computer and process 200.
        EXPECT_TRUE(folder.readBytes(FolderLock::fileName()).contains("computer=PC-B\nprocess=200")) << "taken over";
        user.desktop.verifyDone();
    }
    // A day-old lock of a computer that is still within the day is not stale.
    folder.writeBytes(FolderLock::fileName(), lockOf("ivanov", "PC-A", 100, now.addSecs(-23 * 3600)));
    // Another computer's process cannot be checked from here, so only age could make this lock
    // stale, and 23 hours is under a day.
    EXPECT_EQ(petrov.doc.lock().inspect(folder.path()).state, LockInfo::State::Held);
}

TEST_F(SharedFolder, AKilledProgramLeavesALockThatIsFoundStale)
{
    // A real process of this computer takes the lock and is killed.
    QProcess sleeper;
    // A real process of this computer whose id goes into the lock.
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    // The real machine's user and computer name, so the lock reads as one written on this
    // computer.
    const LockOwner me = Machine::native().self();
    folder.writeBytes(FolderLock::fileName(), lockOf(me.user.toUtf8().constData(), me.computer.toUtf8().constData(),
                                                     sleeper.processId(), QDateTime::currentDateTimeUtc()));
    FolderLock lock;
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Held);
    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    // The same lock turns stale once its process has stopped.
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Stale);
    ASSERT_TRUE(lock.acquire(folder.path(), true));
    EXPECT_EQ(lock.inspect(folder.path()).state, LockInfo::State::Ours);
    lock.release();
    // Releasing a lock of one's own removes its file.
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
        // Opening another folder releases the first folder's lock before taking the new one.
        EXPECT_FALSE(QFile::exists(lockFile(folder))) << "opening another folder gives the first one up";
        EXPECT_TRUE(QFile::exists(lockFile(second)));
        ASSERT_TRUE(user.commands.openRecent(second.path()));
        EXPECT_TRUE(QFile::exists(lockFile(second))) << "opening the same folder again keeps it";
        user.desktop.expectFolder(copy.path());
        ASSERT_TRUE(user.commands.saveAs());
        EXPECT_FALSE(QFile::exists(lockFile(second)));
        EXPECT_TRUE(QFile::exists(lockFile(copy)));
        // After Save As the copy holds the eleven tables, config.ini and the lock, and nothing
        // else.
        EXPECT_EQ(copy.snapshot().size(), 13u) << "eleven tables, config.ini and the lock";
        user.desktop.verifyDone();
    }
    // Leaving the block destroys the User, and with it the document that held the copy's lock.
    EXPECT_FALSE(QFile::exists(lockFile(copy))) << "closing the document gives the lock up";
}

TEST_F(SharedFolder, AFolderWhereNoLockCanBeWrittenOpensReadOnlyWithANote)
{
    // The first file creation is the lock's, and it fails as on a read-only disk; the folder still
    // opens, read-only.
    ivanov.fs.failAt(FaultyFileSystem::Op::Create, 1, EROFS);
    ivanov.desktop.expectMessage(MessageButton::Ok);
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    EXPECT_TRUE(ivanov.doc.isReadOnly());
    EXPECT_TRUE(ivanov.desktop.messages().back().text.contains(QStringLiteral("только для чтения")));
    // The note carries the system's error in Russian words.
    EXPECT_TRUE(ivanov.desktop.messages().back().text.contains(QStringLiteral("Диск доступен только для чтения"))) << "the system's words in Russian";
    ivanov.desktop.verifyDone();
}

// Anyone who may write the folder may put something else at the lock's name. Nothing is taken
// over, written through, or removed on closing: whoever put it there is an unknown user.
TEST_F(SharedFolder, ALockThatIsALinkOrNoFileIsHeldByAnUnknownUserAndNeverWrittenThrough)
{
    // Lies outside the shared folder, so anything written through a link would land among the
    // user's own files.
    TestFolder mine; // the user's own files, which a link in the shared folder points at
    const QByteArray precious = "my own file\n";
    const QByteArray staleLock = lockOf("ivanov", "PC-A", 100, petrov.machine.clock.addDays(-2));
    struct Case
    {
        const char *name;
        std::function<void()> plant;
        const char *why;
    };
    const QString lock = lockFile(folder), target = mine.filePath("victim.txt");
    // The link cases: to a real file, to a file whose content reads as a stale lock, and to a
    // missing target, where writing through it would create that file; last, a folder at the
    // lock's name.
    const std::vector<Case> cases{
        {"a link to a file of the user",
         [&] {
             mine.writeBytes("victim.txt", precious);
             ASSERT_TRUE(QFile::link(target, lock));
         },
         "Это символическая ссылка, а не файл"},
        {"a link to a file that reads as a stale lock",
         [&] {
             mine.writeBytes("victim.txt", staleLock);
             ASSERT_TRUE(QFile::link(target, lock));
         },
         "Это символическая ссылка, а не файл"},
        {"a link to nothing yet",
         [&] {
             QFile::remove(target);
             ASSERT_TRUE(QFile::link(target, lock));
         },
         "Это символическая ссылка, а не файл"},
        {"a folder", [&] { ASSERT_TRUE(QDir(folder.path()).mkdir(FolderLock::fileName())); }, "Это папка, а не файл"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        // What the link points at before the open, or empty when nothing is there.
        const QByteArray before = QFile::exists(target) ? mine.readBytes("victim.txt") : QByteArray();
        const QString said = QStringLiteral("Папка открыта неизвестным пользователем (файл блокировки .tabulon.lock не "
                                            "прочитан: %1).")
                                 .arg(QString::fromUtf8(c.why));
        {
            User user("petrov", "PC-B", 200);
            // Whatever stands at the lock's name is held by someone unknown, never stale, and
            // cannot be taken over.
            EXPECT_EQ(user.doc.lock().inspect(folder.path()).state, LockInfo::State::Held);
            EXPECT_FALSE(user.doc.lock().acquire(folder.path(), true));
            // Opened anyway: read-write, with nothing put at the lock's name.
            user.desktop.expectMessage(MessageButton::No);
            ASSERT_TRUE(user.commands.openRecent(folder.path()));
            ASSERT_FALSE(user.desktop.messages().empty());
            EXPECT_EQ(user.desktop.messages().back().text, said);
            EXPECT_FALSE(user.doc.isReadOnly());
            user.edit();
            EXPECT_TRUE(user.commands.save());
            user.desktop.verifyDone();
        }
        // The document is gone; what stands at the lock's name stays, and so does what it points at.
        const QFileInfo after(lock);
        EXPECT_TRUE(after.isSymLink() || after.isDir());
        EXPECT_EQ(QFile::exists(target) ? mine.readBytes("victim.txt") : QByteArray(), before);
        // No file has appeared in the user's folder through the link.
        EXPECT_EQ(QDir(mine.path()).entryList(QDir::Files | QDir::Hidden).size(), QFile::exists(target) ? 1 : 0);
        // QFile::remove removes a link itself, not its target; rmdir handles the folder case.
        QFile::remove(lock);
        QDir(folder.path()).rmdir(FolderLock::fileName());
    }

    // Our own lock swapped for a link to a copy of it: releasing removes neither.
    FolderLock ours(FileSystem::native(), petrov.machine);
    ASSERT_TRUE(ours.acquire(folder.path(), false));
    QFile::remove(target);
    ASSERT_TRUE(QFile::rename(lock, target));
    ASSERT_TRUE(QFile::link(target, lock));
    ours.release();
    // Release removed neither the link nor the file it points at, though that file was this lock.
    EXPECT_TRUE(QFileInfo(lock).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

// A lock this user may not read (another user's private file) may belong to someone at work.
TEST_F(SharedFolder, AnUnreadableLockIsHeldByAnUnknownUser)
{
    // Two days old, so it would be stale if it could be read.
    folder.writeBytes(FolderLock::fileName(), lockOf("ivanov", "PC-A", 100, petrov.machine.clock.addDays(-2)));
    const QByteArray lock = folder.readBytes(FolderLock::fileName());
    // Only the next read-open fails, as for another user's private file.
    petrov.fs.failAt(FaultyFileSystem::Op::OpenRead, 1, EACCES);
    petrov.desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(petrov.commands.openRecent(folder.path()));
    const Message &asked = petrov.desktop.messages().back();
    EXPECT_EQ(asked.text, QStringLiteral("Папка открыта неизвестным пользователем (файл блокировки .tabulon.lock не "
                                         "прочитан: Доступ запрещён)."));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::No), QStringLiteral("Открыть всё равно"));
    // Yes opens read-only, and the lock stays as it was.
    EXPECT_TRUE(petrov.doc.isReadOnly());
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock);
    petrov.desktop.verifyDone();

    // Nor is it written over when the user chooses to save into the folder from elsewhere.
    petrov.fs.failAt(FaultyFileSystem::Op::OpenRead, 1, EACCES);
    FolderLock other(petrov.fs, petrov.machine);
    // Even with the same flag that took over the stale locks, an unreadable lock is not replaced,
    // and the error names an unknown user.
    EXPECT_FALSE(other.acquire(folder.path(), true));
    EXPECT_TRUE(other.error().contains(QStringLiteral("неизвестным пользователем"))) << other.error().toStdString();
    EXPECT_EQ(folder.readBytes(FolderLock::fileName()), lock);
}

// The time in a lock is the clock of the computer that wrote it. One far ahead of ours does not keep
// the folder locked until a day after it: the file's own time tells the age instead.
TEST_F(SharedFolder, ALockFromTheFutureIsJudgedByTheFileTime)
{
    const QDateTime now = petrov.machine.clock;
    struct Case
    {
        const char *name;
        QDateTime time, written;
        LockInfo::State state;
    };
    // When the lock's time is ahead of the clock, the file's modification time judges the age:
    // e.g. a lock time three days ahead with the file written two days ago gives two days, more
    // than a day, so Stale; with both ahead nothing gives an age and the lock is Stale.
    const std::vector<Case> cases{
        {"a clock minutes ahead, just written", now.addSecs(180), now, LockInfo::State::Held},
        {"a clock days ahead, written an hour ago", now.addDays(3), now.addSecs(-3600), LockInfo::State::Held},
        {"a clock days ahead, written two days ago", now.addDays(3), now.addDays(-2), LockInfo::State::Stale},
        {"a clock a year ahead, written two days ago", now.addYears(1), now.addDays(-2), LockInfo::State::Stale},
        {"one fast clock for both, minutes ahead", now.addSecs(900), now.addSecs(900), LockInfo::State::Held},
        {"both days ahead: nothing tells the age", now.addDays(3), now.addDays(3), LockInfo::State::Stale},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeBytes(FolderLock::fileName(), lockOf("ivanov", "PC-A", 100, c.time));
        // The modification time is set after writing, since the write itself sets it to now.
        QFile file(lockFile(folder));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(c.written, QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(petrov.doc.lock().inspect(folder.path()).state, c.state);
    }
}

// The first edit of a folder open read-only says so and offers to go on in a folder of one's own.
TEST_F(SharedFolder, TheFirstEditOfAReadOnlyFolderOffersSaveAs)
{
    ASSERT_TRUE(ivanov.commands.openRecent(folder.path()));
    const auto before = folder.snapshot();
    // Asks for the question on the first edit of a read-only folder; set before the open it
    // applies to.
    petrov.commands.watchReadOnlyEdits();
    petrov.desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(petrov.commands.openRecent(folder.path()));
    ASSERT_TRUE(petrov.doc.isReadOnly());
    Table &s = petrov.doc.tables().tSchedule;
    Table &v = petrov.doc.tables().tVendorNumbers;
    s.first();

    // Cancel, and Save As given up in its folder dialog: no edit, and the next one asks again.
    for (const bool dialogCancelled : {false, true}) {
        // The first pass answers Cancel, the second Yes with the folder dialog cancelled, which
        // the empty path stands for.
        petrov.desktop.expectMessage(dialogCancelled ? MessageButton::Yes : MessageButton::Cancel);
        if (dialogCancelled)
            petrov.desktop.expectFolder(QString());
        // A refused edit aborts with memtable::Abort and leaves the table out of edit mode, still
        // read-only.
        EXPECT_THROW(s.edit(), memtable::Abort);
        EXPECT_FALSE(s.isEditing());
        EXPECT_TRUE(petrov.doc.isReadOnly());
    }
    const Message &asked = petrov.desktop.messages().back();
    EXPECT_EQ(asked.text, QStringLiteral("Папка %1 открыта только для чтения: изменения в неё не сохранятся. "
                                         "Сохранить график в другую папку и изменять его там?")
                              .arg(QDir::toNativeSeparators(folder.path())));
    EXPECT_EQ(asked.defaultButton, MessageButton::Yes);
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Yes), QStringLiteral("Сохранить как..."));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::No), QStringLiteral("Изменять без сохранения"));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Cancel), QStringLiteral("Отмена"));
    // A serial number inserted is an edit too.
    petrov.desktop.expectMessage(MessageButton::Cancel);
    EXPECT_THROW(v.insert(), memtable::Abort);
    EXPECT_FALSE(v.isEditing());

    // Save As: the edit goes on in the copy, which saves.
    TestFolder copy;
    petrov.desktop.expectMessage(MessageButton::Yes);
    petrov.desktop.expectFolder(copy.path());
    // Yes plus a chosen folder saves into the copy first; the edit then proceeds there, writable.
    s.edit();
    ASSERT_TRUE(s.isEditing());
    EXPECT_FALSE(petrov.doc.isReadOnly());
    s.fieldByName(u"notes").setAsString(QStringLiteral("правка petrov"));
    s.post();
    petrov.doc.setModified(true);
    ASSERT_TRUE(petrov.commands.save());
    EXPECT_TRUE(copy.readBytes("schedule.txt").contains(TestFolder::cp1251(QStringLiteral("правка petrov"))));
    EXPECT_TRUE(folder.snapshot() == before) << "ivanov's folder is untouched";

    // Going on without saving is asked once per opening.
    petrov.desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(petrov.commands.openRecent(folder.path()));
    petrov.desktop.expectMessage(MessageButton::No);
    s.first();
    s.edit();
    s.cancel();
    s.edit();
    EXPECT_TRUE(s.isEditing());
    s.cancel();
    petrov.desktop.verifyDone();
}

// ------------------------------------------------------------------------ changes since loading

struct Change
{
    // Used as the test's name.
    const char *name;
    // Changes the folder after the user has loaded it and edited.
    std::function<void(TestFolder &)> make;
    // The file the question should name.
    const char *file;
};

class ChangesOnDisk : public SharedFolder, public ::testing::WithParamInterface<Change>
{
};

TEST_P(ChangesOnDisk, AreAskedAboutBeforeSaveAndEachAnswerDoesWhatItSays)
{
    // Each answer gets its own copy of the folder and its own user, so no answer sees another's
    // save.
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
        // No means Save As, which asks for a folder; only that answer needs one.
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
            // Saving elsewhere leaves the changed schedule.txt of the first folder as the other
            // writer left it.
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
        // As a command-line resave leaves it: every file written anew, one of them with other bytes.
        Change{"EveryFileRewrittenOneChanged",
               [](TestFolder &f) {
                   // Every table and config.ini is written again with a time a minute ahead; only
                   // schedule.txt gains bytes, so only it is named: equal bytes under a new time
                   // do not count as a change.
                   for (const auto &[name, bytes] : f.snapshot()) {
                       if (!name.endsWith(QLatin1String(".txt")) && name != QLatin1String("config.ini"))
                           continue;
                       QByteArray now = bytes;
                       if (name == QLatin1String("schedule.txt"))
                           now.append("\r\n");
                       f.writeBytes(name, now);
                       QFile file(f.filePath(name));
                       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                       ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
                   }
               },
               "schedule.txt"},
        Change{"RewrittenWithTheSameSizeAndTime",
               [](TestFolder &f) {
                   const QString path = f.filePath("vendor_numbers.txt");
                   const QDateTime time = QFileInfo(path).lastModified();
                   QByteArray bytes = f.readBytes("vendor_numbers.txt");
                   // One byte near the end flips between x and y, keeping the size; the old time
                   // is put back, so only the content can show the change.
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
    // Two edit-and-save rounds: a save's own writes must not count as changes on disk for the next
    // save.
    for (int i = 0; i < 2; ++i) {
        ivanov.edit();
        EXPECT_TRUE(ivanov.commands.save());
    }
    ivanov.desktop.verifyDone();
    EXPECT_TRUE(ivanov.desktop.messages().empty());
}

} // namespace
} // namespace tabulon::test
