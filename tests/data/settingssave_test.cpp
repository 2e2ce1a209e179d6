// The year and the client a user changed, saved: config.ini is written in the same save as the
// tables and only then, over what the file holds now; a process killed anywhere in that save
// leaves the three files all old or all new once the folder is opened again; a config.ini that
// cannot be read whole stops the save; Save As carries the values into a folder of its own.
#include "data/document.h"
#include "data/documentview.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using Op = FaultyFileSystem::Op;

// The values the tests save: year 2031 and a new client, both different from the year 2027 and the
// client SetUp writes into config.ini, so a save that carries them must rewrite config.ini.
const FolderSettings kChanged{2031, QStringLiteral("АО «Новый заказчик»"), true};
// The three files the edits in loadAndChange touch; the crash test counts old and new versions
// over exactly these, and each must differ after a whole save or the count could not tell them
// apart.
const QStringList kSaved{"schedule.txt", "vendor_numbers.txt", "config.ini"};

struct SettingsSave : ::testing::Test
{
    TestFolder data;
    ScriptedDesktop desktop;
    FaultyFileSystem fs;
    Document doc{desktop};
    // The folder as SetUp leaves it, with its own config.ini; putBack restores it and the crash
    // test's old count compares with it.
    std::map<QString, QByteArray> before;

    void SetUp() override
    {
        data.copyFrom(demoFolder());
        // CRLF line ends and a [print] section that the settings do not cover, so the tests can
        // see what a rewrite keeps.
        data.write(QStringLiteral("config.ini"), QStringLiteral("[info]\r\nyear=2027\r\nclient=ООО «Старый»\r\n[print]\r\ncopies=2\r\n"));
        before = data.snapshot();
        desktop.allowSystemErrors(true);
        ASSERT_NO_FATAL_FAILURE(loadAndChange());
    }

    // The folder read as it is (through the faulty system, reset), a row's and a serial
    // number's note and the settings changed: each of the three files differs after a save.
    void loadAndChange()
    {
        // Reset first, so no fault left by an earlier case disturbs the load and the save's call
        // counts start from zero.
        fs.reset();
        doc.setFileSystem(fs);
        SilentDocumentView view;
        doc.setFolder(data.path());
        doc.load(view);
        // An empty report proves the folder loaded cleanly; every later old-or-new comparison
        // rests on that.
        ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
        Table &s = doc.tables().tSchedule;
        s.first();
        s.edit();
        s.fieldByName(u"notes").setAsString(QStringLiteral("с новым годом"));
        s.post();
        Table &v = doc.tables().tVendorNumbers;
        v.first();
        v.edit();
        v.fieldByName(u"notes").setAsString(QStringLiteral("тоже"));
        v.post();
        doc.setSettings(kChanged);
        doc.setModified(true);
    }
    void putBack()
    {
        // Undoes the folder that one case puts at config.ini's name; rmdir only removes an empty
        // directory, so when config.ini is a file nothing happens and its bytes are rewritten
        // below.
        QDir(data.path()).rmdir(QStringLiteral("config.ini"));
        // Anything the save left that SetUp did not make, such as temporary files or the save's
        // record, is removed before the files are rewritten.
        for (const auto &[name, bytes] : data.snapshot())
            if (!before.count(name))
                QFile::remove(data.filePath(name));
        for (const auto &[name, bytes] : before)
            data.writeBytes(name, bytes);
    }

    // A fresh document and desktop open the folder as the program's next run would, so an
    // interrupted save is finished or undone here; the report is only copied out when asked for.
    FolderSettings reopened(QString *report = nullptr)
    {
        ScriptedDesktop d;
        d.allowSystemErrors(true);
        Document next(d);
        SilentDocumentView view;
        next.setFolder(data.path());
        next.load(view);
        if (report)
            *report = next.loadReport().text();
        return next.settings();
    }
};

TEST_F(SettingsSave, AProcessKilledAtAnyCallLeavesTablesAndConfigIniAllOldOrAllNew)
{
    fs.reset();
    // One whole save gives both the new version of each file and how often it calls each
    // operation.
    ASSERT_TRUE(doc.save());
    const auto after = data.snapshot();
    for (const QString &name : kSaved)
        ASSERT_NE(after.at(name), before.at(name)) << name.toStdString();
    std::map<Op, int> calls;
    for (Op op : {Op::Create, Op::Write, Op::Sync, Op::Close, Op::Link, Op::Rename, Op::SyncFolder, Op::Remove})
        calls[op] = fs.calls(op);
    // The verification records are renamed along with the files, but kSaved does not count them.
    EXPECT_EQ(calls[Op::Rename], 5) << "the record, then the four files (the verification records' too: the folder has them)";
    int mixed = 0;
    for (const auto &[op, count] : calls) {
        // Each call of each operation in turn is the one at which the process dies, n counting
        // from 1.
        for (int n = 1; n <= count; ++n) {
            const std::string where = std::string(FaultyFileSystem::name(op)) + " #" + std::to_string(n);
            // Folder and document go back to the same start every time, so each kill differs from
            // the others only in where it happens.
            putBack();
            ASSERT_NO_FATAL_FAILURE(loadAndChange());
            fs.crashAt(op, n);
            doc.save();
            ASSERT_TRUE(fs.crashed()) << where;
            auto count = [&] {
                const auto now = data.snapshot();
                std::pair<int, int> oldAndNew;
                for (const QString &name : kSaved) {
                    oldAndNew.first += now.at(name) == before.at(name);
                    oldAndNew.second += now.at(name) == after.at(name);
                }
                return oldAndNew;
            };
            const auto [oldsKilled, newsKilled] = count();
            // Counted only when the kill leaves some of the three files old and others new; after
            // the reopen those must all agree.
            mixed += oldsKilled > 0 && newsKilled > 0;
            // The settings are not needed; only what the reopen does to the files matters.
            reopened();
            const auto [olds, news] = count();
            EXPECT_TRUE(olds == 3 || news == 3) << where << ": " << olds << " old and " << news << " new files";
        }
    }
    // Only three kills fall between the renames of the saved files; a kill at any other call
    // leaves them all old or all new.
    EXPECT_EQ(mixed, 3) << "kills between the first and the last file's rename";
}

TEST_F(SettingsSave, AConfigIniThatCannotBeReadWholeStopsTheSave)
{
    struct Case
    {
        const char *what;
        // Puts config.ini into a state that cannot be read whole; "says" is the fragment the
        // message must contain, and an empty fragment always matches, so those cases check only
        // the common parts.
        std::function<void()> spoil;
        const char *says;
    };
    const Case cases[] = {
        {"a folder in its place",
         [&] {
             QFile::remove(data.filePath("config.ini"));
             QDir(data.path()).mkdir("config.ini");
         },
         "это папка"},
        {"a read that fails", [&] { fs.failAt(Op::Read, 1, EIO); }, ""},
        {"an open that fails", [&] { fs.failAt(Op::OpenRead, 1, EACCES); }, ""},
    };
    for (const Case &c : cases) {
        putBack();
        // Clears the fault set by the previous case before this one plants its own.
        fs.reset();
        c.spoil();
        // Taken after spoiling, so "nothing written" is judged against the spoiled folder, the
        // directory case included.
        const auto spoiled = data.snapshot();
        const size_t shown = desktop.messages().size();
        EXPECT_FALSE(doc.save()) << c.what;
        ASSERT_EQ(desktop.messages().size(), shown + 1) << c.what;
        const QString text = desktop.messages().back().text;
        EXPECT_TRUE(text.contains(QStringLiteral("данные не сохранены"))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(data.filePath("config.ini")))) << c.what;
        EXPECT_EQ(data.snapshot(), spoiled) << c.what << ": nothing written";
        // The document stays modified, so the user's changes remain to be saved later.
        EXPECT_TRUE(doc.isModified()) << c.what;
    }
}

TEST_F(SettingsSave, ConfigIniIsWrittenOnlyWhenTheSettingsChangedOverWhatItHoldsNow)
{
    // Someone adds a line meanwhile; the question about changed files is answered «Перезаписать».
    data.write(QStringLiteral("config.ini"),
               QStringLiteral("[info]\r\nyear=2027\r\nclient=ООО «Старый»\r\nmanager=Петров\r\n[print]\r\ncopies=2\r\n"));
    // The line added from outside is seen as a change on disk; acceptDiskState then plays the
    // answer that overwrites.
    EXPECT_EQ(doc.changedOnDisk(), QStringList{QStringLiteral("config.ini")});
    doc.acceptDiskState();
    ASSERT_TRUE(doc.save());
    // Only year and client are replaced: the added manager line, the [print] section and the CRLF
    // line ends stay, written in cp1251.
    EXPECT_EQ(data.readBytes("config.ini"),
              TestFolder::cp1251("[info]\r\nyear=2031\r\nclient=АО «Новый заказчик»\r\nmanager=Петров\r\n[print]\r\ncopies=2\r\n"));
    EXPECT_TRUE(doc.changedOnDisk().isEmpty());
    // Once saved, the settings count as unchanged, so the next save of rows alone must leave
    // config.ini untouched.
    EXPECT_FALSE(doc.settingsChanged());
    const FolderSettings read = reopened();
    EXPECT_EQ(read.year, 2031);
    EXPECT_EQ(read.client, kChanged.client);

    // A save of rows alone leaves config.ini as it lies, also one in another encoding.
    const QString text = QStringLiteral("[info]\nyear=2031\nclient=АО «Новый заказчик»\n");
    // UTF-16LE bytes with a byte-order mark, two bytes for each UTF-16 unit of the text.
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    data.writeBytes("config.ini", utf16);
    QFile ini(data.filePath("config.ini"));
    // Three days back, so a rewrite of config.ini, even with identical bytes, would show in its
    // modification time.
    const QDateTime long_ago = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(ini.open(QIODevice::ReadWrite) && ini.setFileTime(long_ago, QFileDevice::FileModificationTime));
    ini.close();
    // Accepts the outside change to config.ini, so the save below is not stopped by the
    // changed-files question.
    doc.acceptDiskState();
    doc.tables().tSchedule.edit();
    doc.tables().tSchedule.fieldByName(u"notes").setAsString(QStringLiteral("ещё правка"));
    doc.tables().tSchedule.post();
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(data.readBytes("config.ini"), utf16);
    // Same bytes and the same time prove config.ini was not written at all.
    EXPECT_EQ(QFileInfo(data.filePath("config.ini")).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());
}

TEST_F(SettingsSave, SaveAsCarriesChangedSettingsIntoTheOtherFoldersConfigIni)
{
    TestFolder other, plain;
    // Both folders start with a config.ini of their own, with a line the settings do not cover.
    for (const TestFolder *f : {&other, &plain})
        f->write(QStringLiteral("config.ini"), QStringLiteral("[info]\nyear=2019\nclient=Чужой\nmanager=Сидоров\n"));
    ASSERT_TRUE(doc.saveAs(other.path()));
    // The changed year and client replace the other folder's values; its manager line and LF line
    // ends stay.
    EXPECT_EQ(other.readBytes("config.ini"), TestFolder::cp1251("[info]\nyear=2031\nclient=АО «Новый заказчик»\nmanager=Сидоров\n"));
    EXPECT_EQ(data.snapshot(), before) << "the first folder is left as it was";
    // After Save As the settings count as saved, which is why the second Save As below leaves
    // plain's config.ini as it was.
    EXPECT_FALSE(doc.settingsChanged());
    // Settings as saved: another folder's own config.ini is left alone, as before.
    ASSERT_TRUE(doc.saveAs(plain.path()));
    EXPECT_EQ(plain.readBytes("config.ini"), TestFolder::cp1251("[info]\nyear=2019\nclient=Чужой\nmanager=Сидоров\n"));
}

} // namespace
} // namespace tabulon::test
