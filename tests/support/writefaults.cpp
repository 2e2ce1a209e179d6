/*
 * Runs a file writer first without faults, over an existing file and then with none, and records
 * how often it called each write operation and how many bytes it wrote. From those counts it
 * builds one run per call of each operation, failing with EIO, and four runs where the disk fills
 * part way. After each failed run it requires the system's error text in a one-line message and a
 * folder equal to its snapshot from before. A failing link is the only fault after which the save
 * must still succeed.
 */
#include "writefaults.h"

#include "data/systemerror.h"
#include "testfolder.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

namespace tabulon::test {

namespace {

using Op = FaultyFileSystem::Op;

// All nine owner, group and other bits; masking with them drops the extra user flags
// QFile::permissions also reports, so the comparison sees only the file's mode.
constexpr QFileDevice::Permissions kModeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
// Not what a new file gets: a replaced file must keep it.
constexpr QFileDevice::Permissions kOldMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

// One way to make a save fail: name labels the trace, arm sets it on the file system, code is the
// errno whose text the message must contain.
struct Fault
{
    std::string name;
    std::function<void(FaultyFileSystem &)> arm;
    int code;
    bool saveGoesOn = false; // the save has another way and succeeds
};

} // namespace

void expectEveryWriteFaultKeepsTheOldFile(const FileWriter &write, const QString &fileName, bool messageNamesFile)
{
    const QByteArray old = "the file as it was before the save\n";
    // Every check runs twice: replacing an existing file and creating one where none was.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an old file" : "a new file");
        TestFolder folder;
        const QString path = folder.filePath(fileName);
        // Restores the starting state before each run and returns its snapshot; for a new file
        // that is just the file removed, which leaves the fresh folder empty.
        auto start = [&] {
            QFile::remove(path);
            if (existed) {
                folder.writeBytes(fileName, old);
                // A mode a new file would not get, so a writer that drops the old mode fails the
                // check below.
                QFile::setPermissions(path, kOldMode);
            }
            return folder.snapshot();
        };

        // A save that succeeds: what it calls and how much it writes.
        FaultyFileSystem fs;
        start();
        QString message;
        // This clean run must succeed, since its call counts and byte total size every fault
        // below.
        ASSERT_TRUE(write(fs, path, &message)) << message.toStdString();
        const auto saved = folder.snapshot();
        // Exactly one entry means only the target file; a leftover temporary file makes two.
        ASSERT_EQ(saved.size(), 1u) << "a temporary file was left behind";
        ASSERT_FALSE(saved.begin()->second.isEmpty());
        if (existed) {
            EXPECT_EQ(QFile::permissions(path) & kModeBits, kOldMode) << "the old file's permissions are lost";
        }
        std::map<Op, int> calls;
        // The counts come from the clean run, so a writer that calls write three times gets three
        // write faults.
        for (Op op : FaultyFileSystem::kWriteOps)
            calls[op] = fs.calls(op);
        const qint64 total = fs.bytesWritten();

        std::vector<Fault> faults;
        // One fault per call number n from 1 to calls[op], so each call in turn fails with EIO.
        for (Op op : FaultyFileSystem::kWriteOps)
            for (int n = 1; n <= calls[op]; ++n)
                faults.push_back({std::string(FaultyFileSystem::name(op)) + " #" + std::to_string(n),
                                  [op, n](FaultyFileSystem &f) { f.failAt(op, n, EIO); }, EIO,
                                  op == Op::Link}); // without a second name of the old file
        // Each limit is below the full total, e.g. total 1000 gives 0, 1, 500 and 999; for a total
        // of 1 the last three are all 0 and that run simply repeats.
        for (qint64 space : {qint64(0), qint64(1), total / 2, total - 1})
            faults.push_back({"disk full after " + std::to_string(space) + " bytes",
                              [space](FaultyFileSystem &f) { f.setSpace(space); }, ENOSPC});

        for (const Fault &fault : faults) {
            SCOPED_TRACE(fault.name);
            const auto before = start();
            // The same fs serves every run, so it is reset before the next fault is armed.
            fs.reset();
            fault.arm(fs);
            message.clear();
            const bool ok = write(fs, path, &message);
            // The fault must actually be hit; a fault never reached would make the run prove
            // nothing.
            ASSERT_TRUE(fs.fired());
            if (fault.saveGoesOn) {
                EXPECT_TRUE(ok) << message.toStdString();
                // The same file, whole: a PDF carries the time it was made, so not the same bytes.
                const auto now = folder.snapshot();
                ASSERT_EQ(now.size(), saved.size()) << "a temporary file was left behind";
                // Only the name and size of the single entry are compared, not its bytes.
                EXPECT_EQ(now.begin()->first, saved.begin()->first);
                EXPECT_EQ(now.begin()->second.size(), saved.begin()->second.size());
                continue;
            }
            EXPECT_FALSE(ok);
            EXPECT_TRUE(message.contains(systemErrorText(fault.code))) << message.toStdString();
            if (messageNamesFile) {
                EXPECT_TRUE(message.contains(fileName)) << message.toStdString();
            }
            EXPECT_FALSE(message.contains(u'\n')) << "one line, the file named once: " << message.toStdString();
            // Whole-folder equality covers both the old file's bytes and the absence of any extra
            // entry; for the new-file case before is empty.
            EXPECT_TRUE(folder.snapshot() == before) << "the old file changed or a temporary file was left";
        }
    }
}

} // namespace tabulon::test
