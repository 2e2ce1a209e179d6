// The main window and the recovery copy: what a signal to end keeps, offered back at the next
// start, with the window showing the folder as changed and undo stopping short of "saved".
#include "appfixture.h"
#include "data/changehistory.h"
#include "data/folderlock.h"
#include "data/recoverycopy.h"

namespace tabulon::test {
namespace {

struct RecoveryWindow : AppTest
{
    QTemporaryDir recoveryDir;
    RecoveryCopies copies{recoveryDir.filePath(QStringLiteral("recovery"))};
};

TEST_F(RecoveryWindow, ChangesKeptOnASignalAreOfferedBackAtTheNextStart)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    s.first();
    s.edit();
    s.fieldByName(u"notes").setAsString(QStringLiteral("до сигнала"));
    s.post();
    ASSERT_TRUE(w.document().isModified());
    copies.keepAndRelease(w.document(), w.commands(), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(QFile::exists(QDir(dataDir.path()).filePath(FolderLock::fileName())));
    desktop.verifyDone();
    main.reset(); // the next start

    TfmMain &again = window();
    desktop.expectMessage(MessageButton::Yes);
    again.offerRecovery(copies);
    EXPECT_EQ(desktop.messages().back().caption, QStringLiteral("Восстановление"));
    EXPECT_FALSE(again.place->isHidden()) << "the grid panel is shown once loaded";
    schedule().first();
    EXPECT_EQ(schedule().fieldByName(u"notes").asString(), QStringLiteral("до сигнала"));
    again.updateMainActions();
    EXPECT_TRUE(again.acFileSave->isEnabled());
    // A change made and undone comes back to the restored state, which is still unsaved.
    schedule().edit();
    schedule().fieldByName(u"notes").setAsString(QStringLiteral("после"));
    schedule().post();
    ASSERT_TRUE(again.document().history().undo());
    EXPECT_TRUE(again.document().isModified());
    again.updateMainActions();
    EXPECT_TRUE(again.acFileSave->isEnabled());
    EXPECT_TRUE(copies.list().empty());
    desktop.verifyDone();
}

} // namespace
} // namespace tabulon::test
