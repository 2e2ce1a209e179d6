// Open, recent folders, save, save as and the unsaved-changes question, with the settings that
// remember the folders.
#include "support/faultyfilesystem.h"
#include "data/commatext.h"
#include "data/document.h"
#include "data/documentcommands.h"
#include "data/documentview.h"
#include "data/recentlist.h"
#include "data/registry.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

TEST(CommaText, WritesAndReadsLikeTheRegistryValue)
{
    // Each case is checked in both directions. toCommaText must give exactly the text, and
    // fromCommaText must give back the list. Items with a blank, comma or quote are quoted with
    // inner quotes doubled. One empty item writes as a pair of quotes, so it differs from the
    // empty list, which writes as nothing.
    const std::vector<std::pair<QStringList, QString>> cases{
        {{}, ""},
        {{""}, "\"\""},
        {{"C:\\data"}, "C:\\data"},
        {{"C:\\Мои данные", "D:\\x"}, "\"C:\\Мои данные\",D:\\x"},
        {{"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\""},
        {{"/home/user/графики 2027", "/srv/data"}, "\"/home/user/графики 2027\",/srv/data"},
    };
    for (const auto &[list, text] : cases) {
        EXPECT_EQ(toCommaText(list), text);
        EXPECT_EQ(fromCommaText(text), list) << text.toStdString();
    }
    // Reading is looser than writing. Unquoted blanks split items the way commas do, and blanks
    // around items are dropped.
    EXPECT_EQ(fromCommaText(QStringLiteral("a b,c")), (QStringList{"a", "b", "c"})) << "unquoted blanks separate";
    EXPECT_EQ(fromCommaText(QStringLiteral("  a ,  \"b c\"  ")), (QStringList{"a", "b c"}));
}

// add puts a folder in front and moves it there if it is already present. A fifth distinct folder
// drops the oldest: a to d gives d, c, b, a; adding b moves it first; adding e drops a. setEntries
// keeps the first of any repeats and only the first four.
TEST(RecentList, KeepsFourNewestFirstWithoutRepeats)
{
    RecentList recent;
    for (const char *f : {"a", "b", "c", "d"})
        recent.add(QString::fromLatin1(f));
    EXPECT_EQ(recent.entries(), (QStringList{"d", "c", "b", "a"}));
    recent.add(QStringLiteral("b"));
    EXPECT_EQ(recent.entries(), (QStringList{"b", "d", "c", "a"}));
    recent.add(QStringLiteral("e"));
    EXPECT_EQ(recent.entries(), (QStringList{"e", "b", "d", "c"}));
    recent.setEntries({"1", "2", "1", "3", "4", "5"});
    EXPECT_EQ(recent.entries(), (QStringList{"1", "2", "3", "4"}));
}

// Reading a missing value gives an empty string and creates no key. Written values are checked
// through a second Registry on the same file after flush.
TEST(Registry, ReadsTypedValuesWithoutCreatingKeys)
{
    TestFolder folder;
    const QString ini = folder.filePath(QStringLiteral("settings.ini"));
    Registry reg(ini);
    EXPECT_EQ(reg.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path")), QString());
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Forms/TfmMain")));
    reg.writeString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path"), QStringLiteral("/data/Графики"));
    reg.writeBinary(QStringLiteral("Forms/TfmMain"), QStringLiteral("Size"), QByteArray(16, '\1'));
    ASSERT_TRUE(reg.flush());
    Registry again(ini);
    EXPECT_TRUE(again.keyExists(QStringLiteral("Forms/TfmMain")));
    EXPECT_EQ(again.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path")), QStringLiteral("/data/Графики"));
    EXPECT_EQ(again.readBinary(QStringLiteral("Forms/TfmMain"), QStringLiteral("Size"), 16), QByteArray(16, '\1'));
    // Reading a binary value as a string throws RegistryError with a message that names the value.
    // readBinary throws when the size asked for differs from the one written, 8 against 16, and
    // when the value is a string.
    try {
        again.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Size"));
        FAIL();
    } catch (const RegistryError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Invalid data type for 'Size'"));
    }
    EXPECT_THROW(again.readBinary(QStringLiteral("Forms/TfmMain"), QStringLiteral("Size"), 8), RegistryError);
    EXPECT_THROW(again.readBinary(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path"), 16), RegistryError);
}

// settings holds s.ini, and first and second are two data folders that SetUp fills from the demo.
// ScriptedDesktop answers folder and message dialogs in the order they were queued, and TearDown's
// verifyDone checks that each queued answer was used. Members are built in declaration order, so
// doc, view and the registry exist before commands. The last argument to commands is the program
// folder.
struct Commands : ::testing::Test
{
    TestFolder settings;
    TestFolder first;
    TestFolder second;
    ScriptedDesktop desktop;
    Document doc{desktop};
    SilentDocumentView view;
    std::unique_ptr<Registry> registry = std::make_unique<Registry>(settings.filePath(QStringLiteral("s.ini")));
    DocumentCommands commands{doc, view, *registry, QStringLiteral("/opt/tabulon")};

    void SetUp() override
    {
        const QDir demo(demoFolder());
        for (const QString &f : demo.entryList(QDir::Files)) {
            QFile::copy(demo.filePath(f), first.filePath(f));
            QFile::copy(demo.filePath(f), second.filePath(f));
        }
    }
    void TearDown() override { desktop.verifyDone(); }

    // Leaves the schedule row in edit state without posting it, which is the pending case that
    // closeQuery and open must ask about.
    void editNotes(const QString &text)
    {
        Table &s = doc.tables().tSchedule;
        s.edit();
        s.fieldByName(u"notes").setAsString(text);
    }
};

// The first dialog starts at the Path setting. A cancelled dialog, answered with an empty folder,
// returns false and keeps the loaded folder, and later dialogs start at that loaded folder. Save
// is off while nothing has changed, and Save As is on once a folder is loaded. Each opened folder
// moves to the front of recent. writeSettings stores the list as comma text under MRUList and the
// current folder under Path.
TEST_F(Commands, FirstOpenStartsAtTheRememberedFolderLaterOnesAtTheLoadedOne)
{
    registry->writeString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path"), first.path());
    EXPECT_FALSE(commands.canSave());
    EXPECT_FALSE(commands.canSaveAs());
    desktop.expectFolder(first.path());
    ASSERT_TRUE(commands.open());
    EXPECT_EQ(desktop.folderDialogs().back(), std::make_pair(QStringLiteral("Укажите расположение файлов"), first.path()));
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_FALSE(commands.canSave());
    EXPECT_TRUE(commands.canSaveAs());
    desktop.expectFolder(QString()); // cancelled
    EXPECT_FALSE(commands.open());
    EXPECT_EQ(desktop.folderDialogs().back().second, first.path());
    EXPECT_EQ(doc.folder(), first.path());
    desktop.expectFolder(second.path());
    ASSERT_TRUE(commands.open());
    EXPECT_EQ(commands.recent().entries(), (QStringList{second.path(), first.path()}));
    ASSERT_TRUE(commands.openRecent(first.path()));
    EXPECT_EQ(commands.recent().entries(), (QStringList{first.path(), second.path()}));
    commands.writeSettings();
    Registry again(settings.filePath(QStringLiteral("s.ini")));
    EXPECT_EQ(again.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("MRUList")),
              toCommaText({first.path(), second.path()}));
    EXPECT_EQ(again.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("Path")), first.path());
}

// With no Path setting, the dialog starts at the program folder given to DocumentCommands, in
// native separators with a trailing separator.
TEST_F(Commands, WithNothingRememberedTheDialogStartsInTheProgramsFolder)
{
    desktop.expectFolder(QString());
    EXPECT_FALSE(commands.open());
    EXPECT_EQ(desktop.folderDialogs().back().second, QDir::toNativeSeparators(QStringLiteral("/opt/tabulon/")));
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_TRUE(commands.closeQuery()) << "nothing loaded: nothing asked";
}

// readRecent parses MRUList with fromCommaText, so a quoted path containing a blank stays one
// entry. An empty setting clears the list.
TEST_F(Commands, RecentFoldersAreReadFromTheirSetting)
{
    registry->writeString(QStringLiteral("Forms/TfmMain"), QStringLiteral("MRUList"),
                          QStringLiteral("\"/data/with space\",/data/b"));
    commands.readRecent();
    EXPECT_EQ(commands.recent().entries(), (QStringList{"/data/with space", "/data/b"}));
    registry->writeString(QStringLiteral("Forms/TfmMain"), QStringLiteral("MRUList"), QString());
    commands.readRecent();
    EXPECT_TRUE(commands.recent().entries().isEmpty());
    // A folder that no longer exists loads as empty tables and becomes the data folder.
    ASSERT_TRUE(commands.openRecent(QStringLiteral("/nonexistent/folder")));
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.folder(), QStringLiteral("/nonexistent/folder"));
}

// An unmodified document closes without a question. A pending edit brings one warning with Yes, No
// and Cancel, where Yes is the default. Cancel returns false and keeps the edit. No returns true,
// drops the edit and leaves the file untouched. Yes posts and saves, so the document is unmodified
// and the file holds the text in cp1251.
TEST_F(Commands, CloseAsksAboutChangesAndPendingRows)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    EXPECT_TRUE(commands.closeQuery());

    editNotes(QStringLiteral("правка"));
    desktop.expectMessage(MessageButton::Cancel);
    EXPECT_FALSE(commands.closeQuery());
    const Message &m = desktop.messages().back();
    EXPECT_EQ(m.text, QStringLiteral("Данные были изменены. Сохранить?"));
    EXPECT_EQ(m.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_EQ(m.defaultButton, MessageButton::Yes);
    EXPECT_EQ(m.buttons, MessageButton::Yes | MessageButton::No | MessageButton::Cancel);
    EXPECT_TRUE(doc.tables().tSchedule.isEditing()) << "Cancel keeps everything";

    desktop.expectMessage(MessageButton::No);
    EXPECT_TRUE(commands.closeQuery());
    EXPECT_FALSE(doc.tables().tSchedule.isEditing());
    EXPECT_FALSE(first.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("правка"))));

    editNotes(QStringLiteral("правка"));
    desktop.expectMessage(MessageButton::Yes);
    EXPECT_TRUE(commands.closeQuery());
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(first.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("правка"))));
}

// Yes first tries to post the pending row. This inserted row, holding only notes, fails to post,
// and its error is shown and answered Ok. closeQuery then returns false with the row still being
// edited.
TEST_F(Commands, YesWithARowThatCannotBePostedKeepsTheWindowOpen)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    Table &s = doc.tables().tSchedule;
    s.insert();
    s.fieldByName(u"notes").setAsString(QStringLiteral("неполная"));
    desktop.expectMessage(MessageButton::Yes);
    desktop.expectMessage(MessageButton::Ok); // the post's error
    EXPECT_FALSE(commands.closeQuery());
    EXPECT_EQ(desktop.messages().back().caption, QStringLiteral("Графики"));
    EXPECT_TRUE(s.isEditing());
}

// open asks the same question after the folder is chosen, and Cancel keeps the first folder and
// the pending edit. With openRecent, Yes saves the change into the first folder before loading the
// second.
TEST_F(Commands, OpeningAnotherFolderAsksBeforeDiscardingChanges)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    editNotes(QStringLiteral("несохранённое"));
    desktop.expectFolder(second.path());
    desktop.expectMessage(MessageButton::Cancel);
    EXPECT_FALSE(commands.open());
    EXPECT_EQ(doc.folder(), first.path()) << "Cancel opens nothing";
    EXPECT_TRUE(doc.tables().tSchedule.isEditing());

    desktop.expectMessage(MessageButton::Yes);
    ASSERT_TRUE(commands.openRecent(second.path()));
    EXPECT_EQ(doc.folder(), second.path());
    EXPECT_TRUE(first.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("несохранённое"))));
    EXPECT_FALSE(doc.isModified());
}

// Save As writes all twelve files, makes the target the data folder in native separators and puts
// it first in recent. A later save writes to the target and leaves first unchanged.
TEST_F(Commands, SaveAsWritesEverythingIntoTheChosenFolderWhichBecomesTheDataFolder)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    TestFolder target;
    desktop.expectFolder(target.path());
    ASSERT_TRUE(commands.saveAs());
    EXPECT_EQ(desktop.folderDialogs().back().first, QStringLiteral("Укажите папку для сохранения"));
    EXPECT_EQ(doc.folder(), QDir::toNativeSeparators(target.path()));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 12) << "eleven tables and config.ini";
    EXPECT_EQ(commands.recent().entries().front(), QDir::toNativeSeparators(target.path()));
    editNotes(QStringLiteral("ПОСЛЕ-SAVE-AS"));
    doc.tables().tSchedule.post();
    // The document is marked modified here, so canSave holds before save is called.
    doc.setModified(true);
    EXPECT_TRUE(commands.canSave());
    ASSERT_TRUE(commands.save());
    EXPECT_TRUE(target.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("ПОСЛЕ-SAVE-AS"))));
    EXPECT_FALSE(first.readBytes(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("ПОСЛЕ-SAVE-AS"))));
}

// The dialog starts at the parent of the open folder, and a typed path whose folders do not exist
// is created at every level.
TEST_F(Commands, SaveAsStartsBesideTheOpenFolderAndMakesANewOneTyped)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    TestFolder parent;
    const QString made = parent.filePath(QStringLiteral("Новый заказчик/2028"));
    desktop.expectFolder(made);
    ASSERT_TRUE(commands.saveAs());
    EXPECT_EQ(desktop.folderDialogs().back().second,
              QDir::toNativeSeparators(QFileInfo(first.path()).absolutePath() + u'/'))
        << "the dialog opens beside the open folder, not inside it";
    EXPECT_EQ(QDir(made).entryList(QDir::Files).size(), 12);
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(doc.folder())), QDir::cleanPath(made));

    // A save that fails leaves no folder it made behind.
    const QString failed = parent.filePath(QStringLiteral("не вышло"));
    // The first rename fails with ENOSPC. With system errors allowed, saveAs returns false and the
    // folder it created is gone.
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Op::Rename, 1, ENOSPC);
    doc.setFileSystem(fs);
    desktop.allowSystemErrors(true);
    desktop.expectFolder(failed);
    EXPECT_FALSE(commands.saveAs());
    EXPECT_FALSE(QFileInfo::exists(failed));
    // Switches doc back to the native file system before fs is destroyed at the end of the test.
    doc.setFileSystem(FileSystem::native());
}

// A target that holds another schedule brings a question describing it, with Cancel as the default
// and Yes relabelled. Cancel writes nothing, which the snapshot compare checks, and keeps the data
// folder.
TEST_F(Commands, SaveAsOverAnotherScheduleAsksFirstAndCancelWritesNothing)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    const QString text = QStringLiteral("В папке %1 уже есть график (строк: 420, год 2027, клиент «ПАО «Северный "
                                        "трубный завод»»). Сохранение заменит его таблицы. Заменить?")
                             .arg(QDir::toNativeSeparators(second.path()));
    const auto before = second.snapshot();
    desktop.expectFolder(second.path());
    desktop.expectMessage(MessageButton::Cancel);
    ASSERT_FALSE(commands.saveAs());
    ASSERT_FALSE(desktop.messages().empty());
    const Message &asked = desktop.messages().back();
    EXPECT_EQ(asked.text, text);
    EXPECT_EQ(asked.defaultButton, MessageButton::Cancel);
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Yes), QStringLiteral("Заменить"));
    EXPECT_EQ(asked.buttonTexts.at(MessageButton::Cancel), QStringLiteral("Отмена"));
    EXPECT_TRUE(second.snapshot() == before) << "nothing written";
    EXPECT_EQ(doc.folder(), first.path());

    // Only a table file is enough to ask; Yes replaces it.
    for (const QString &name : QDir(second.path()).entryList(QDir::Files))
        if (name != QLatin1String("instruments.txt"))
            QFile::remove(second.filePath(name));
    desktop.expectFolder(second.path());
    desktop.expectMessage(MessageButton::Yes);
    EXPECT_TRUE(commands.saveAs());
    EXPECT_EQ(desktop.messages().back().text,
              QStringLiteral("В папке %1 уже есть график (строк: 0). Сохранение заменит его таблицы. Заменить?")
                  .arg(QDir::toNativeSeparators(second.path())));
    EXPECT_EQ(doc.folder(), QDir::toNativeSeparators(second.path()));
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files).size(), 12) << "eleven tables and config.ini, as agreed";

    // Save As into its own folder is a save: nothing to ask.
    desktop.expectFolder(second.path());
    EXPECT_TRUE(commands.saveAs());
}

// The failed save shows one message naming the file. It leaves the data folder, the recent list,
// the modified flag and canSave as they were, and leaves no file, hidden ones included, in the
// target.
TEST_F(Commands, ASaveAsThatFailsLeavesTheDataFolderAndTheRecentListAlone)
{
    ASSERT_TRUE(commands.openRecent(first.path()));
    editNotes(QStringLiteral("НЕ ПОТЕРЯТЬ"));
    doc.setModified(true);
    TestFolder target;
    // A folder where the schedule must go: the rename over it fails after everything was written.
    ASSERT_TRUE(QDir(target.path()).mkdir(QStringLiteral("schedule.txt")));
    desktop.expectFolder(target.path());
    desktop.allowSystemErrors(true);
    EXPECT_FALSE(commands.saveAs());
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(desktop.messages().back().text.contains(QStringLiteral("schedule.txt")));
    EXPECT_EQ(doc.folder(), first.path());
    EXPECT_EQ(commands.recent().entries().front(), first.path());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no file of the failed save stays";
    EXPECT_TRUE(commands.canSave());
}

} // namespace
} // namespace tabulon::test
