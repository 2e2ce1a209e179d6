// The recovery copy: what a signal to end keeps of unsaved changes, and how the next start
// offers them back.
#include "data/changehistory.h"
#include "data/document.h"
#include "data/filesystem.h"
#include "data/documentcommands.h"
#include "data/documentview.h"
#include "data/folderlock.h"
#include "data/recoverycopy.h"
#include "data/registry.h"
#include "memtable/cp1251.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

const QDateTime kEnded(QDate(2026, 11, 3), QTime(17, 45), Qt::UTC);

// One run of the program: its document and commands over the same settings and recovery root.
struct Session
{
    explicit Session(const QString &settings) : registry(settings) {}
    ScriptedDesktop desktop;
    // Members are built in declaration order, so desktop, doc, view and registry all exist before
    // commands is given references to them; reordering these fields would hand commands unbuilt
    // objects.
    Document doc{desktop};
    SilentDocumentView view;
    Registry registry;
    DocumentCommands commands{doc, view, registry, QStringLiteral("/opt/tabulon")};
};

struct Recovery : ::testing::Test
{
    // Three separate folders: the settings file, the data folder that gets locked, and the root
    // that holds the recovery copies, so a copy never lands inside the data folder.
    TestFolder settings, data, root;
    // The copies belong to the fixture, not to a Session, so they outlive endAndRestart and the
    // next run lists what the previous one kept.
    RecoveryCopies copies{root.filePath(QStringLiteral("recovery"))};
    // Every Session is built over the same settings path, and run can be replaced whole; assigning
    // a new Session destroys the old one.
    std::unique_ptr<Session> run = std::make_unique<Session>(settings.filePath(QStringLiteral("s.ini")));

    void SetUp() override
    {
        data.copyFrom(demoFolder());
        // Opening takes the folder's lock, which is why locked() is already true before the first
        // end.
        ASSERT_TRUE(run->commands.openRecent(data.path()));
    }
    // The check runs on whichever session is current at the end, so answers queued after a restart
    // are verified there.
    void TearDown() override { run->desktop.verifyDone(); }

    // A posted change (the fixture has no rules, which would mark the document themselves).
    void change(const QString &notes, bool post = true)
    {
        Table &s = run->doc.tables().tSchedule;
        // With post false the row stays in edit and the document is not marked modified, which
        // stands for a row still being typed.
        s.first();
        s.edit();
        s.fieldByName(u"notes").setAsString(notes);
        if (post) {
            s.post();
            run->doc.setModified(true);
        }
    }
    QString firstNotes() { return run->doc.tables().tSchedule.fieldByName(u"notes").asString(); }
    // The lock is judged only by the lock file existing in the data folder.
    bool locked() const { return QFile::exists(data.filePath(FolderLock::fileName())); }
    // The program ended by a signal and started again.
    void endAndRestart()
    {
        // The old session's document and commands are handed over, and its desktop is verified
        // before that Session is destroyed, so its expectations are not lost with it.
        copies.keepAndRelease(run->doc, run->commands, kEnded);
        run->desktop.verifyDone();
        run = std::make_unique<Session>(settings.filePath(QStringLiteral("s.ini")));
    }
};

TEST_F(Recovery, UnsavedChangesAreKeptOutsideTheFolderAndOfferedBack)
{
    change(QStringLiteral("НЕСОХРАНЁННОЕ"));
    const auto before = data.snapshot();
    ASSERT_TRUE(locked());
    endAndRestart();
    EXPECT_FALSE(locked()) << "the lock is given up";
    auto after = data.snapshot();
    EXPECT_EQ(after, [&] { auto b = before; b.erase(FolderLock::fileName()); return b; }()) << "the data folder is not written";
    ASSERT_EQ(copies.list().size(), 1u);
    EXPECT_EQ(copies.list().front().folder, data.path());
    // The next start is another process, whose hashes of the same bytes differ: the record
    // holds nothing of this one's that the next could not compare.
    QFile record(QDir(copies.list().front().path).filePath(RecoveryCopies::recordFileName()));
    ASSERT_TRUE(record.open(QIODevice::ReadWrite));
    QByteArray json = record.readAll();
    json.replace("\"exists\": true", "\"exists\": true, \"hash\": \"123456789abcdef\"");
    // The file was read to its end, so without truncating first the write would append after the
    // old JSON.
    record.resize(0);
    record.write(json);
    record.close();

    // The answer is queued before offer asks; the message at the front is the first one this
    // session shows.
    run->desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(copies.offer(run->commands, run->doc));
    const Message &m = run->desktop.messages().front();
    const QString when = kEnded.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // startsWith leaves room for more text after the question.
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Восстановить несохранённые изменения папки «%1» от %2?")
                                      .arg(QDir::toNativeSeparators(data.path()), when)))
        << m.text.toStdString();
    EXPECT_EQ(m.buttons, MessageButton::Yes | MessageButton::No);
    EXPECT_EQ(m.defaultButton, MessageButton::Yes);
    EXPECT_EQ(m.buttonTexts.at(MessageButton::Yes), QStringLiteral("Восстановить"));
    EXPECT_EQ(m.buttonTexts.at(MessageButton::No), QStringLiteral("Не восстанавливать"));

    EXPECT_EQ(run->doc.folder(), data.path());
    EXPECT_TRUE(locked()) << "opened as any folder is";
    run->doc.tables().tSchedule.first();
    EXPECT_EQ(firstNotes(), QStringLiteral("НЕСОХРАНЁННОЕ"));
    EXPECT_TRUE(run->doc.isModified());
    // The restored state is modified, and undo must not be able to mark it clean.
    EXPECT_FALSE(run->doc.history().isClean()) << "undo never reaches a state that counts as saved";
    EXPECT_TRUE(copies.list().empty()) << "an applied copy is deleted";
    // The tables are stored in CP1251, so the text is looked for as its CP1251 bytes, first
    // unsaved and then after the save.
    EXPECT_FALSE(data.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("НЕСОХРАНЁННОЕ"))));
    ASSERT_TRUE(run->commands.save());
    EXPECT_TRUE(data.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("НЕСОХРАНЁННОЕ"))));
}

TEST_F(Recovery, NothingUnsavedLeavesNoCopyAndARowBeingTypedIsDropped)
{
    change(QStringLiteral("НЕ ЗАПИСАНО"), false);
    endAndRestart();
    EXPECT_FALSE(locked());
    EXPECT_TRUE(copies.list().empty());
    // No answer is queued here, so the call must return without asking anything.
    EXPECT_FALSE(copies.offer(run->commands, run->doc)) << "no question";
    EXPECT_FALSE(run->doc.isLoaded());
}

TEST_F(Recovery, DecliningDeletesTheCopy)
{
    change(QStringLiteral("ОТКАЗ"));
    endAndRestart();
    run->desktop.expectMessage(MessageButton::No);
    EXPECT_FALSE(copies.offer(run->commands, run->doc));
    EXPECT_FALSE(run->doc.isLoaded());
    EXPECT_TRUE(copies.list().empty());
    // Declining removes the copy's folder as well as its listing, leaving the root with no
    // subfolders.
    EXPECT_TRUE(QDir(copies.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Recovery, ASaveBySomeoneElseMeanwhileIsNotOverwrittenWithoutAQuestion)
{
    change(QStringLiteral("МОЁ"));
    endAndRestart();
    // Another user saves the folder before the program is started again.
    QByteArray theirs = data.readBytes(QStringLiteral("schedule.txt"));
    // Appends a copy of the second line: for "H\nA\nB" the first '\n' is at 1 and the second at 3,
    // so mid(2, 2) is "A\n".
    theirs.append(theirs.mid(theirs.indexOf('\n') + 1, theirs.indexOf('\n', theirs.indexOf('\n') + 1) - theirs.indexOf('\n')));
    data.writeBytes(QStringLiteral("schedule.txt"), theirs);
    run->desktop.expectMessage(MessageButton::Yes);
    // The restore itself still succeeds; the conflict only shows when saving.
    ASSERT_TRUE(copies.offer(run->commands, run->doc));
    run->desktop.expectMessage(MessageButton::Cancel);
    EXPECT_FALSE(run->commands.save());
    EXPECT_TRUE(run->desktop.messages().back().text.startsWith(QStringLiteral("Файлы папки изменены после открытия: schedule.txt")))
        << run->desktop.messages().back().text.toStdString();
    // After Cancel the other user's bytes are left exactly as written.
    EXPECT_EQ(data.readBytes(QStringLiteral("schedule.txt")), theirs);
}

TEST_F(Recovery, ChangedYearAndClientComeBackAndTheirSaveAsksWhenConfigIniChangedMeanwhile)
{
    // Only the settings change here, so the document must be marked modified by hand.
    run->doc.setSettings(FolderSettings{2030, QStringLiteral("АО «Восстановленный»"), true});
    run->doc.setModified(true);
    const QByteArray ini = data.readBytes(QStringLiteral("config.ini"));
    endAndRestart();
    EXPECT_EQ(data.readBytes(QStringLiteral("config.ini")), ini) << "the data folder is not written";
    // Someone else writes config.ini before the program starts again.
    data.writeBytes(QStringLiteral("config.ini"), ini + TestFolder::cp1251(QStringLiteral("; чужая правка\r\n")));
    run->desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(copies.offer(run->commands, run->doc));
    const FolderSettings back = run->doc.settings();
    EXPECT_EQ(back.year, 2030);
    EXPECT_EQ(back.client, QStringLiteral("АО «Восстановленный»"));
    EXPECT_TRUE(run->doc.settingsChanged());
    // The outside edit is detected, so the save asks before writing config.ini.
    EXPECT_EQ(run->doc.changedOnDisk(), QStringList{QStringLiteral("config.ini")});
    run->desktop.expectMessage(MessageButton::Yes); // «Перезаписать»
    ASSERT_TRUE(run->commands.save());
    const QString written = memtable::cp1251::decode(data.readBytes(QStringLiteral("config.ini")));
    EXPECT_TRUE(written.contains(QStringLiteral("year=2030\r\nclient=АО «Восстановленный»\r\n"))) << written.toStdString();
    // The save writes the new year and client but keeps the line added by the other user.
    EXPECT_TRUE(written.contains(QStringLiteral("; чужая правка"))) << "their line is kept";
}

TEST_F(Recovery, ACopyThatCannotBeWrittenStillGivesUpTheLock)
{
    change(QStringLiteral("НЕКУДА"));
    const QString blocked = root.filePath(QStringLiteral("file"));
    root.writeBytes(QStringLiteral("file"), "not a folder");
    // blocked is a regular file, so no folder can be created beneath it.
    RecoveryCopies nowhere(QDir(blocked).filePath(QStringLiteral("recovery")));
    QString error;
    EXPECT_FALSE(nowhere.write(run->doc, kEnded, &error));
    EXPECT_FALSE(error.isEmpty());
    // Even when the copy fails, the lock is still given up and nothing is listed.
    nowhere.keepAndRelease(run->doc, run->commands, kEnded);
    EXPECT_FALSE(locked());
    EXPECT_TRUE(nowhere.list().empty());
}

// Another computer's program, holding the folder now.
struct OtherComputer : Machine
{
    LockOwner self() override { return {QStringLiteral("petrov"), QStringLiteral("PC-B"), 7}; }
    // Any process id counts as running, so the lock is taken as held.
    bool processRunning(qint64) override { return true; }
};

TEST_F(Recovery, AFolderThatIsNotOpenedKeepsTheCopyForTheNextStart)
{
    change(QStringLiteral("ПОЗЖЕ"));
    endAndRestart();
    OtherComputer pcB;
    FolderLock theirs(FileSystem::native(), pcB);
    ASSERT_TRUE(theirs.acquire(data.path(), false));
    // The three answers are consumed in order: restore, refuse to open the folder that is held
    // elsewhere, then acknowledge the notice.
    run->desktop.expectMessage(MessageButton::Yes);    // restore
    run->desktop.expectMessage(MessageButton::Cancel); // the folder is open elsewhere: do not open it
    run->desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(copies.offer(run->commands, run->doc));
    // The final notice says the changes stay in the backup copy, and the copy is still listed.
    EXPECT_TRUE(run->desktop.messages().back().text.contains(QStringLiteral("остаются в резервной копии")));
    ASSERT_EQ(copies.list().size(), 1u);
    // Releasing the lock lets the next session open the folder.
    theirs.release();

    // A later start over the same settings and copies is offered the same copy again, and this
    // time it opens.
    run = std::make_unique<Session>(settings.filePath(QStringLiteral("s.ini")));
    run->desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(copies.offer(run->commands, run->doc));
    run->doc.tables().tSchedule.first();
    EXPECT_EQ(firstNotes(), QStringLiteral("ПОЗЖЕ"));
}

} // namespace
} // namespace tabulon::test
