// The main window's Save and Save As over a disk that fails: the window says why, no file of the
// folder changes, and Save stays enabled with the change still in memory.
#include "appfixture.h"
#include "data/systemerror.h"
#include "support/faultyfilesystem.h"

#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace tabulon::test {
namespace {

using Op = FaultyFileSystem::Op;
using memtable::TableState;

// Brings the enabled state of the actions up to date, the way the window does between events, so
// that the checks on acFileSave read a current value.
void idle(TfmMain &w) { w.updateMainActions(); }

// The fixture's document writes through fs, so each test can make chosen disk operations fail.
struct SaveCommand : AppTest
{
    FaultyFileSystem fs;
    // The window goes before the file system it was given.
    ~SaveCommand() override { main.reset(); }

    // Opens the demo, sends the document's file operations through fs and posts one change to the
    // first schedule row, so the document is modified and Save is enabled.
    TfmMain &openAndEdit()
    {
        TfmMain &w = openDemo();
        // This must happen before any save; otherwise the saves would go to the real disk and no
        // fault could take effect.
        w.document().setFileSystem(fs);
        desktop.allowSystemErrors(true);
        Table &s = schedule();
        s.first();
        s.edit();
        s.fieldByName(u"notes").setAsString(QStringLiteral("правка, которую нельзя потерять"));
        s.post();
        w.updateMainActions();
        EXPECT_TRUE(w.acFileSave->isEnabled());
        return w;
    }
};

TEST_F(SaveCommand, AFailingDiskChangesNoFileAndKeepsSaveEnabled)
{
    TfmMain &w = openAndEdit();
    const QDir data(dataDir.path());
    // A snapshot of every file in the data folder, hidden ones included, taken by name and
    // contents so that each failed save can be compared against it.
    std::map<QString, QByteArray> before;
    for (const QString &name : data.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(data.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        before[name] = f.readAll();
    }
    struct Fault
    {
        const char *name;
        std::function<void(FaultyFileSystem &)> arm;
        int code;
    };
    // Each case arms one failure at a different stage of the save and gives the error code whose
    // system text the message must contain.
    const std::vector<Fault> faults{
        {"disk full at once", [](FaultyFileSystem &f) { f.setSpace(0); }, ENOSPC},
        {"disk full past the buffer", [](FaultyFileSystem &f) { f.setSpace(300 * 1024); }, ENOSPC},
        {"sync", [](FaultyFileSystem &f) { f.failAt(Op::Sync, 2, EIO); }, EIO},
        {"second rename", [](FaultyFileSystem &f) { f.failAt(Op::Rename, 2, EIO); }, EIO},
        {"folder sync", [](FaultyFileSystem &f) { f.failAt(Op::SyncFolder, 1, EIO); }, EIO},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        // Clears the previous case's fault, so that only this case's fault is armed.
        fs.reset();
        fault.arm(fs);
        const size_t shown = desktop.messages().size();
        w.acFileSave->trigger();
        // Each failed save shows exactly one message.
        ASSERT_EQ(desktop.messages().size(), shown + 1);
        EXPECT_TRUE(desktop.messages().back().text.contains(systemErrorText(fault.code)))
            << desktop.messages().back().text.toStdString();
        EXPECT_TRUE(w.document().isModified());
        EXPECT_TRUE(w.acFileSave->isEnabled());
        const QStringList now = data.entryList(QDir::Files | QDir::Hidden);
        // The same number of files means that no temporary or partly written file was left behind.
        EXPECT_EQ(size_t(now.size()), before.size()) << now.join(u' ').toStdString();
        for (const auto &[name, bytes] : before) {
            QFile f(data.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_TRUE(f.readAll() == bytes) << name.toStdString();
        }
    }
    // With no fault armed, Save now succeeds, which shows that the change survived all five
    // failures in memory.
    fs.reset();
    w.acFileSave->trigger();
    EXPECT_FALSE(w.document().isModified());
    EXPECT_FALSE(w.acFileSave->isEnabled());
    QFile f(data.filePath("schedule.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The data file is compared in the cp1251 encoding.
    EXPECT_TRUE(f.readAll().contains(TestFolder::cp1251(QStringLiteral("правка, которую нельзя потерять"))));
    desktop.verifyDone();
}

TEST_F(SaveCommand, AFailedSaveAsKeepsTheCaptionAndTheDataFolder)
{
    TfmMain &w = openAndEdit();
    const QString caption = w.windowTitle();
    TestFolder target;
    // The scripted desktop answers the folder question with the empty target folder.
    desktop.expectFolder(target.path());
    // A rename fails with ENOSPC partway through Save As.
    fs.failAt(Op::Rename, 5, ENOSPC);
    w.acFileSaveAs->trigger();
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(w.document().folder(), dataDir.path());
    EXPECT_TRUE(w.document().isModified());
    // An empty target folder means that nothing of the failed copy stayed there.
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    desktop.verifyDone();
}

// A row being typed is a change: Save is offered and saves it, posted through the row rules first.
TEST_F(SaveCommand, ARowBeingTypedIsSavedByCtrlS)
{
    // The window must be shown and active for Ctrl+S to reach its shortcut.
    TfmMain &w = openDemo();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Table &s = schedule();
    const QString notes = dataDir.filePath("schedule.txt");
    // Reports whether the data file on disk contains the text, encoded in cp1251.
    auto saved = [&](const QString &text) {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(TestFolder::cp1251(text));
    };
    grid::DataGrid *g = w.dbgData;
    const int col = g->columnIndex("notes");
    struct Case
    {
        const char *name;
        std::function<void()> type;
    };
    // Two ways of typing without posting: a value set through the grid's model while the row is in
    // edit, and text left in an open cell editor.
    const Case cases[] = {
        {"the row in edit", [&] { g->gridModel()->setData(g->gridModel()->index(g->gridModel()->currentRow(), col),
                                                           QStringLiteral("набрано в строке"), Qt::EditRole); }},
        {"the cell editor open", [&] {
             g->setCurrentIndex(g->gridModel()->index(g->gridModel()->currentRow(), col));
             g->edit(g->currentIndex());
             auto *line = qobject_cast<QLineEdit *>(g->openEditor());
             ASSERT_TRUE(line);
             line->setText(QStringLiteral("набрано в редакторе"));
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case works on its own row, 0 and 1, so the second case does not overwrite the first
        // case's text; both texts are checked at the end.
        s.setPosition(int(i)); // a row of its own
        c.type();
        idle(w);
        // The typed value is not posted yet, but Save is already enabled: the row being typed
        // counts as a change.
        EXPECT_FALSE(w.document().isModified()) << "nothing posted yet";
        EXPECT_TRUE(w.acFileSave->isEnabled());
        // In the editor case the key goes to the focused editor, otherwise it goes to the grid.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_S, Qt::ControlModifier);
        // Saving first posted the row, so the table is back in Browse.
        EXPECT_EQ(s.state(), TableState::Browse);
        EXPECT_FALSE(w.document().isModified());
        idle(w);
        EXPECT_FALSE(w.acFileSave->isEnabled());
    }
    EXPECT_TRUE(saved(QStringLiteral("набрано в строке")));
    EXPECT_TRUE(saved(QStringLiteral("набрано в редакторе")));

    // A row the rules refuse: their message, and nothing written.
    const QByteArray before = [&] { QFile f(notes); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // A new row with only its notes filled in, which the row rules refuse.
    s.insert();
    s.fieldByName(u"notes").setAsString(QStringLiteral("неполная строка"));
    idle(w);
    EXPECT_TRUE(w.acFileSave->isEnabled());
    desktop.expectMessage(MessageButton::Ok);
    w.acFileSave->trigger();
    ASSERT_FALSE(desktop.messages().empty());
    EXPECT_TRUE(desktop.messages().back().text.contains(QStringLiteral("должно иметь значение")))
        << desktop.messages().back().text.toStdString();
    // The refused row stays in Insert, so the user can complete it.
    EXPECT_EQ(s.state(), TableState::Insert);
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);
    // Cancelled so that the test ends with no pending insert.
    s.cancel();
    w.hide();
    desktop.verifyDone();
}

// Ctrl+S pressed where the user works: in the schedule grid, and inside an open cell editor.
TEST_F(SaveCommand, CtrlSInTheGridSaves)
{
    // openAndEdit leaves a posted change, so a save is due.
    TfmMain &w = openAndEdit();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.dbgData->setFocus();
    QTest::keyClick(w.dbgData, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.document().isModified()) << "Ctrl+S in the grid did not save";
    w.hide();
    desktop.verifyDone();
}

} // namespace
} // namespace tabulon::test
