// A save that fails at any point changes no file: a full disk at every byte of the save, and each
// call to the system (create, write, sync, close, link, rename, folder sync) failing in turn.
// After each failure the call says so with the system's text and the path, every file of the
// folder is as it was, no temporary file is left, and the document is still modified.
#include "data/document.h"
#include "data/documentview.h"
#include "data/systemerror.h"
#include "support/changeddemo.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using Op = FaultyFileSystem::Op;

enum class Mode { Save, SaveWithSettings, SaveAs, SaveAsWithoutSettings };

const char *modeName(Mode m)
{
    switch (m) {
    case Mode::Save:
        return "Save";
    case Mode::SaveWithSettings:
        return "SaveWithSettings";
    case Mode::SaveAs:
        return "SaveAs";
    case Mode::SaveAsWithoutSettings:
        return "SaveAsWithoutSettings";
    }
    return "";
}

// The demo folder loaded from a copy of its own, with one schedule row and one serial number
// changed (and, saving with settings, the year and the client, so that config.ini is one more
// file of the same save); a second folder holding other versions of every file for Save As.
struct SaveFaults : ::testing::TestWithParam<Mode>
{
    TestFolder data, target;
    ScriptedDesktop desktop;
    FaultyFileSystem fs;
    Document doc{desktop};
    std::map<QString, QByteArray> before;

    bool inPlace() const { return GetParam() == Mode::Save || GetParam() == Mode::SaveWithSettings; }

    // The changes the save writes besides the schedule row's note.
    void changeMore()
    {
        Table &v = doc.tables().tVendorNumbers;
        v.first();
        v.edit();
        v.fieldByName(u"notes").setAsString(QStringLiteral("тоже изменено"));
        v.post();
        // And a verification record: the save has three files (any record, whatever serial number
        // is current).
        Table &r = doc.tables().tVerifications;
        r.setIndexName(QString());
        r.first();
        r.edit();
        r.fieldByName(u"notes").setAsString(QStringLiteral("и запись о поверке"));
        r.post();
        r.setIndexName(r.indexDefs().front().name);
        // The year and the client too: config.ini is then one more file of the same save.
        if (GetParam() == Mode::SaveWithSettings)
            doc.setSettings(FolderSettings{2031, QStringLiteral("АО «Сбой»"), true});
        doc.setModified(true);
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadChangedDemo(data, doc, fs, desktop, QStringLiteral("изменено перед сохранением")));
        changeMore();

        if (!inPlace()) {
            for (const QString &name : QDir(demoFolder()).entryList(QDir::Files))
                if (GetParam() == Mode::SaveAs || name != QStringLiteral("config.ini"))
                    target.writeBytes(name, "older version of " + name.toUtf8() + "\n");
        }
        before = folder().snapshot();
    }

    const TestFolder &folder() const { return inPlace() ? data : target; }

    // Back to the files and the document as they were before a save that succeeded.
    void restore()
    {
        for (const auto &[name, bytes] : folder().snapshot())
            if (!before.count(name))
                QFile::remove(folder().filePath(name));
        for (const auto &[name, bytes] : before)
            folder().writeBytes(name, bytes);
        doc.setFolder(data.path());
        doc.setModified(true);
        if (GetParam() == Mode::SaveWithSettings && !doc.settingsChanged()) {
            // The settings saved are the folder's now: read it as it was again, and change it.
            SilentDocumentView view;
            fs.reset();
            doc.load(view);
            Table &s = doc.tables().tSchedule;
            s.first();
            s.edit();
            s.fieldByName(u"notes").setAsString(QStringLiteral("изменено перед сохранением"));
            s.post();
            changeMore();
        }
    }

    bool save()
    {
        fs.reset();
        return inPlace() ? doc.save() : doc.saveAs(target.path());
    }

    // The state after a save that failed.
    void expectNothingChanged(const std::string &where)
    {
        SCOPED_TRACE(where);
        const auto after = folder().snapshot();
        EXPECT_EQ(after.size(), before.size()) << "a temporary file was left behind";
        for (const auto &[name, bytes] : before) {
            const auto it = after.find(name);
            ASSERT_NE(it, after.end()) << name.toStdString() << " is gone";
            EXPECT_TRUE(it->second == bytes) << name.toStdString() << " changed";
        }
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(doc.folder(), data.path()) << "a failed Save As must not move the data folder";
    }

    // The message of the failure: the system's text and the file's path.
    void expectMessage(int code, const std::string &where)
    {
        SCOPED_TRACE(where);
        ASSERT_FALSE(desktop.messages().empty());
        const QString text = desktop.messages().back().text;
        EXPECT_TRUE(text.contains(systemErrorText(code))) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder().path()))) << text.toStdString();
        EXPECT_FALSE(desktop.messages().back().owned) << "a failure of the system has no owner window";
    }
};

TEST_P(SaveFaults, AFullDiskAtAnyByteChangesNoFile)
{
    // How much a whole save writes; the demo's serial numbers alone cross the writer's buffer.
    ASSERT_TRUE(save());
    const qint64 total = fs.bytesWritten();
    ASSERT_GT(total, 256 * 1024);
    restore();

    std::vector<qint64> spaces{0, 1, 17, 4095, 4096, 256 * 1024 - 1, 256 * 1024, 256 * 1024 + 1, total - 1};
    for (qint64 n = 0; n < total; n += 7919)
        spaces.push_back(n);
    for (qint64 space : spaces) {
        const size_t shown = desktop.messages().size();
        fs.reset();
        fs.setSpace(space);
        const bool ok = inPlace() ? doc.save() : doc.saveAs(target.path());
        const std::string where = "disk full after " + std::to_string(space) + " bytes";
        ASSERT_FALSE(ok) << where;
        EXPECT_EQ(desktop.messages().size(), shown + 1) << where;
        expectMessage(ENOSPC, where);
        expectNothingChanged(where);
    }
}

TEST_P(SaveFaults, EveryFailingCallChangesNoFile)
{
    // Count the calls of a save that succeeds, then make each of them fail in turn.
    ASSERT_TRUE(save());
    std::map<Op, int> calls;
    const auto saved = folder().snapshot();
    for (Op op : FaultyFileSystem::kWriteOps)
        calls[op] = fs.calls(op);
    EXPECT_GE(calls[Op::Rename], 3) << "the serial numbers, the schedule and the records, then the record of the save";
    EXPECT_GE(calls[Op::Link], 2) << "every old file gets a second name before the renames";
    if (GetParam() == Mode::SaveWithSettings) {
        EXPECT_EQ(calls[Op::Create], 5) << "the three tables, config.ini and the save's record";
        EXPECT_NE(saved.at(QStringLiteral("config.ini")), before.at(QStringLiteral("config.ini")));
    }

    for (Op op : FaultyFileSystem::kWriteOps) {
        for (int n = 1; n <= calls[op]; ++n) {
            restore();
            const std::string where = std::string(FaultyFileSystem::name(op)) + " #" + std::to_string(n);
            fs.reset();
            fs.failAt(op, n, EIO);
            const size_t shown = desktop.messages().size();
            const bool ok = inPlace() ? doc.save() : doc.saveAs(target.path());
            ASSERT_TRUE(fs.fired()) << where;
            if (op == Op::Link) {
                // Without a second name the old file has no way back; the save goes on.
                EXPECT_TRUE(ok) << where;
                EXPECT_TRUE(folder().snapshot() == saved) << where;
                continue;
            }
            ASSERT_FALSE(ok) << where;
            EXPECT_EQ(desktop.messages().size(), shown + 1) << where << ": said once";
            expectMessage(EIO, where);
            expectNothingChanged(where);
        }
    }
}

TEST_P(SaveFaults, ASaveThatSucceedsReplacesTheFilesAndLeavesNothingElse)
{
    ASSERT_TRUE(save());
    EXPECT_FALSE(doc.isModified());
    const auto after = folder().snapshot();
    size_t expected = before.size();
    if (GetParam() == Mode::SaveAsWithoutSettings)
        ++expected; // config.ini written
    EXPECT_EQ(after.size(), expected);
    for (const auto &[name, bytes] : after)
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    EXPECT_TRUE(after.at(QStringLiteral("schedule.txt")).contains(TestFolder::cp1251(QStringLiteral("изменено перед сохранением"))));
    EXPECT_TRUE(after.at(QStringLiteral("vendor_numbers.txt")).contains(TestFolder::cp1251(QStringLiteral("тоже изменено"))));
    EXPECT_TRUE(after.at(QStringLiteral("verifications.txt")).contains(TestFolder::cp1251(QStringLiteral("и запись о поверке"))));
    if (!inPlace()) {
        EXPECT_EQ(doc.folder(), target.path());
    }
    const QByteArray ini = TestFolder::cp1251(QStringLiteral("[info]\r\nyear=2031\r\nclient=АО «Сбой»\r\n"));
    EXPECT_EQ(after.at(QStringLiteral("config.ini")) == ini, GetParam() == Mode::SaveWithSettings);
}

TEST(SaveLeftovers, ASaveRemovesWhatAKilledSaveLeftBehindButNotWhatAnotherSaveIsWriting)
{
    TestFolder data;
    data.copyFrom(demoFolder());
    ScriptedDesktop desktop;
    Document doc(desktop);
    SilentDocumentView view;
    doc.setFolder(data.path());
    doc.load(view);
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *name : {".schedule.txt.new-0123abcd", ".vendor_numbers.txt.old-89abcdef", ".schedule.txt.new-fresh000",
                             ".schedule.txt.new-00000001", "schedule.txt.new-0123abcd", ".services.txt.new-0123abcd"}) {
        data.writeBytes(name, "left behind");
        if (QByteArray(name) != ".schedule.txt.new-00000001") {
            QFile f(data.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }
    ASSERT_TRUE(doc.save());
    const auto after = data.snapshot();
    EXPECT_FALSE(after.count(".schedule.txt.new-0123abcd"));
    EXPECT_FALSE(after.count(".vendor_numbers.txt.old-89abcdef"));
    EXPECT_TRUE(after.count(".schedule.txt.new-00000001")) << "written a moment ago: another save's";
    EXPECT_TRUE(after.count(".schedule.txt.new-fresh000")) << "not a name of ours";
    EXPECT_TRUE(after.count("schedule.txt.new-0123abcd")) << "not hidden: not ours";
    EXPECT_TRUE(after.count(".services.txt.new-0123abcd")) << "not a file this save wrote";
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveFaults,
                         ::testing::Values(Mode::Save, Mode::SaveWithSettings, Mode::SaveAs, Mode::SaveAsWithoutSettings),
                         [](const auto &info) { return std::string(modeName(info.param)); });

} // namespace
} // namespace tabulon::test
