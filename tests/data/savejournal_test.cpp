// A save of several files is one transaction: a process that dies anywhere in it leaves a folder
// that the next open makes all old or all new and says so; a save that fails and cannot put an
// old file back keeps that file's old version, says where it is, and the next open puts it back;
// a damaged record of a save does nothing on its word and is reported.
#include "data/document.h"
#include "data/documentview.h"
#include "data/savejournal.h"
#include "support/changeddemo.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using Op = FaultyFileSystem::Op;

const QStringList kTables{"measure_types.txt", "instrument_categories.txt", "instruments.txt", "maintenance_types.txt",
                          "service_places.txt", "si_categories.txt", "clients_branchs.txt", "services.txt",
                          "schedule.txt", "vendor_numbers.txt"};

// The demo folder loaded and changed, saved with Save As over a folder that holds an older,
// different version of every table (OLD: no rows yet) and, once, as it is after a whole save (NEW).
struct SaveJournalTest : ::testing::Test
{
    TestFolder data, target;
    ScriptedDesktop desktop;
    FaultyFileSystem fs;
    Document doc{desktop};
    std::map<QString, QByteArray> oldFiles, newFiles;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadChangedDemo(data, doc, fs, desktop, QStringLiteral("изменено")));
        // The older version: every table with its header and no rows, the same config.ini.
        for (const QString &name : QDir(demoFolder()).entryList(QDir::Files)) {
            QFile file(QDir(demoFolder()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            target.writeBytes(name, name.endsWith(QStringLiteral(".txt")) ? file.readLine() : file.readAll());
        }
        oldFiles = target.snapshot();
        fs.reset();
        ASSERT_TRUE(doc.saveAs(target.path()));
        newFiles = target.snapshot();
        ASSERT_EQ(newFiles.size(), oldFiles.size()) << "a whole save leaves nothing beside the files";
        restore();
    }

    void restore()
    {
        for (const auto &[name, bytes] : target.snapshot())
            QFile::remove(target.filePath(name));
        for (const auto &[name, bytes] : oldFiles)
            target.writeBytes(name, bytes);
        doc.setFolder(data.path());
        doc.setModified(true);
        fs.reset();
    }

    // How many tables of the folder are the old and the new version; a file that is neither fails.
    std::pair<int, int> oldAndNew(const std::string &where)
    {
        auto now = target.snapshot();
        int olds = 0, news = 0;
        for (const QString &t : kTables) {
            const QByteArray &bytes = now[t];
            if (bytes == oldFiles.at(t))
                ++olds;
            else if (bytes == newFiles.at(t))
                ++news;
            else
                ADD_FAILURE() << where << ": " << t.toStdString() << " is neither old nor new";
        }
        return {olds, news};
    }

    // Opens the folder as the program does the next time.
    QString reopen()
    {
        ScriptedDesktop d;
        d.allowSystemErrors(true);
        Document next(d);
        SilentDocumentView view;
        next.setFolder(target.path());
        next.load(view);
        return next.loadReport().text();
    }

    QStringList hiddenFiles() const
    {
        QStringList out;
        for (const auto &[name, bytes] : target.snapshot())
            if (name.startsWith(u'.') && name != QStringLiteral(".tabulon.lock"))
                out << name;
        return out;
    }
};

TEST_F(SaveJournalTest, AProcessKilledAtAnyCallOfTheSaveLeavesAFolderTheNextOpenMakesWhole)
{
    fs.reset();
    ASSERT_TRUE(doc.saveAs(target.path()));
    std::map<Op, int> calls;
    for (Op op : {Op::Create, Op::Write, Op::Sync, Op::Close, Op::Link, Op::Rename, Op::SyncFolder, Op::Remove})
        calls[op] = fs.calls(op);
    EXPECT_EQ(calls[Op::Rename], 12) << "the record, then the eleven tables";
    int mixed = 0, finished = 0;
    for (const auto &[op, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            restore();
            const std::string where = std::string(FaultyFileSystem::name(op)) + " #" + std::to_string(n);
            fs.crashAt(op, n);
            doc.saveAs(target.path());
            ASSERT_TRUE(fs.crashed()) << where;
            const auto [olds, news] = oldAndNew(where + ", killed");
            const bool wasMixed = olds > 0 && news > 0;
            mixed += wasMixed;
            const QString report = reopen();
            const auto [oldsAfter, newsAfter] = oldAndNew(where + ", opened");
            EXPECT_TRUE(oldsAfter == int(kTables.size()) || newsAfter == int(kTables.size()))
                << where << ": " << oldsAfter << " old and " << newsAfter << " new tables after the next open";
            // Once the record is in place every new file is there to finish the save with.
            const bool told = report.contains(QStringLiteral("сохранение было прервано"))
                           && report.contains(QStringLiteral("теперь завершено"));
            finished += told;
            if (wasMixed) {
                EXPECT_TRUE(told) << where << ": " << report.toStdString();
            }
            if (told)
                EXPECT_EQ(newsAfter, int(kTables.size())) << where;
            else
                EXPECT_TRUE(report.isEmpty()) << where << ": " << report.toStdString();
            EXPECT_FALSE(target.snapshot().count(QStringLiteral(".tabulon.save"))) << where;
            for (const QString &name : hiddenFiles())
                EXPECT_TRUE(name.contains(QStringLiteral(".new-"))) << where << ": " << name.toStdString()
                                                                     << " (only a killed save's own temporary files "
                                                                        "may wait for the ten-minute rule)";
        }
    }
    EXPECT_EQ(mixed, 9) << "kills between the first and the last table's rename";
    EXPECT_GE(finished, mixed);
}

TEST_F(SaveJournalTest, AFailedRollBackKeepsTheOldVersionsSaysWhereAndTheNextOpenPutsThemBack)
{
    // t tables renamed, the next rename fails; then the renames that put the old versions back
    // fail: always (a dying disk: no record can be written either), or only those (the record
    // that undoes them at the next open is written).
    struct Case
    {
        int renamed;
        bool dyingDisk;
        bool firstLinkFails; // the first table then has no old version anywhere
    };
    for (const Case c : {Case{1, true, false}, Case{4, true, false}, Case{4, false, false}, Case{9, false, false},
                         Case{3, false, true}, Case{3, true, true}}) {
        restore();
        const std::string where = std::to_string(c.renamed) + " renamed" + (c.dyingDisk ? ", dying disk" : "")
                                + (c.firstLinkFails ? ", no first link" : "");
        // Renames: 1 is the record, 2..t+1 the tables, t+2 fails, t+3..2t+2 put back.
        fs.failAt(Op::Rename, c.renamed + 2, EIO);
        if (c.dyingDisk)
            fs.failFrom(Op::Rename, c.renamed + 3, EIO);
        else // the record's own rename after them works
            fs.failFrom(Op::Rename, c.renamed + 3, EIO, c.renamed - (c.firstLinkFails ? 1 : 0));
        if (c.firstLinkFails)
            fs.failFrom(Op::Link, 1, EPERM, 1);
        const size_t shown = desktop.messages().size();
        ASSERT_FALSE(doc.saveAs(target.path())) << where;
        EXPECT_TRUE(doc.lastSaveLeftChanges()) << where;
        ASSERT_EQ(desktop.messages().size(), shown + 1) << where;
        const QString text = desktop.messages().back().text;

        const auto [olds, news] = oldAndNew(where);
        EXPECT_EQ(news, c.renamed) << where;
        // Every table that stayed new is named, and its old version is where the message says.
        static const QRegularExpression copy(QStringLiteral("([a-z_]+\\.txt) — в (\\S+?\\.old-[0-9a-f]{8})"));
        int copies = 0;
        for (auto m = copy.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            ++copies;
            const QString file = QFileInfo(match.captured(2)).fileName();
            EXPECT_EQ(target.readBytes(file), oldFiles.at(match.captured(1))) << where << ": " << file.toStdString();
        }
        EXPECT_EQ(copies, c.renamed - (c.firstLinkFails ? 1 : 0)) << where << ": " << text.toStdString();
        if (c.firstLinkFails) {
            EXPECT_TRUE(text.contains(QStringLiteral("measure_types.txt — прежней версии нет"))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("Новые версии остались в файлах"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Следующее открытие папки")), !c.dyingDisk) << text.toStdString();

        const QString report = reopen();
        const auto [oldsAfter, newsAfter] = oldAndNew(where + ", opened");
        if (!c.dyingDisk) {
            EXPECT_EQ(oldsAfter, int(kTables.size()) - (c.firstLinkFails ? 1 : 0)) << where;
            EXPECT_TRUE(report.contains(QStringLiteral("было отменено"))) << where << ": " << report.toStdString();
            EXPECT_TRUE(hiddenFiles().isEmpty()) << where << ": " << hiddenFiles().join(u' ').toStdString();
        }
    }
}

TEST_F(SaveJournalTest, ARecordThatDoesNotReadChangesNothingAndIsReported)
{
    // A real record, from a save killed in its renames.
    fs.crashAt(Op::Rename, 4);
    doc.saveAs(target.path());
    const QByteArray record = target.readBytes(QStringLiteral(".tabulon.save"));
    ASSERT_FALSE(record.isEmpty());
    const auto killed = target.snapshot();
    QByteArray flipped = record;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
    for (const auto &[what, bytes] : std::vector<std::pair<std::string, QByteArray>>{
             {"empty", QByteArray()},
             {"cut", record.left(record.size() / 2)},
             {"cut before its last line end", record.chopped(1)},
             {"one character changed", flipped},
             {"NUL bytes", QByteArray(record.size(), '\0')}}) {
        target.writeBytes(QStringLiteral(".tabulon.save"), bytes);
        const QString report = reopen();
        EXPECT_TRUE(report.contains(QStringLiteral("запись прерванного сохранения не читается"))
                    && report.contains(QStringLiteral(".schedule.txt.new-")))
            << what << ": " << report.toStdString();
        auto now = target.snapshot();
        now[QStringLiteral(".tabulon.save")] = record;
        EXPECT_TRUE(now == killed) << what << ": nothing may change on the word of a damaged record";
    }
    // The intact record finishes the save.
    target.writeBytes(QStringLiteral(".tabulon.save"), record);
    EXPECT_TRUE(reopen().contains(QStringLiteral("теперь завершено")));
    EXPECT_EQ(oldAndNew("finished").second, int(kTables.size()));
}

TEST_F(SaveJournalTest, ASaveWhoseLeftoversCannotBeRemovedSucceedsAndTheNextOpenRemovesThem)
{
    fs.reset();
    ASSERT_TRUE(doc.saveAs(target.path()));
    const int removes = fs.calls(Op::Remove);
    ASSERT_GE(removes, 12) << "eleven old versions and the record";
    for (int n = 1; n <= removes; ++n) {
        restore();
        const std::string where = "remove #" + std::to_string(n);
        fs.failAt(Op::Remove, n, EIO);
        const size_t shown = desktop.messages().size();
        EXPECT_TRUE(doc.saveAs(target.path())) << where;
        EXPECT_EQ(desktop.messages().size(), shown) << where << ": the save succeeded";
        EXPECT_EQ(oldAndNew(where).second, int(kTables.size())) << where;
        const QString report = reopen();
        EXPECT_TRUE(report.isEmpty()) << where << ": " << report.toStdString();
        EXPECT_TRUE(hiddenFiles().isEmpty()) << where << ": " << hiddenFiles().join(u' ').toStdString();
    }
}

TEST_F(SaveJournalTest, ASaveFinishesACutSaveBeforeItWrites)
{
    fs.crashAt(Op::Rename, 5);
    doc.saveAs(target.path());
    ASSERT_TRUE(target.snapshot().count(QStringLiteral(".tabulon.save")));
    // The program saves the same folder again without opening it: the cut save's temporary files
    // and old versions do not wait for the ten-minute rule.
    fs.reset();
    ASSERT_TRUE(doc.saveAs(target.path()));
    EXPECT_EQ(oldAndNew("saved").second, int(kTables.size()));
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(u' ').toStdString();
}

} // namespace
} // namespace tabulon::test
