/*
 * Gives each test a fresh temporary folder and helpers to put bytes into it and read them back.
 * Text is encoded to Windows-1251 before it is written, and files can be copied in from another
 * folder. snapshot records every entry's name and contents so that a test can compare the folder
 * before and after an operation. Failures go through gtest checks, except readBytes, which returns
 * empty bytes for a file it cannot open.
 */
#include "testfolder.h"

#include "memtable/cp1251.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tabulon::test {

TestFolder::TestFolder() { EXPECT_TRUE(dir_.isValid()); }

QByteArray TestFolder::cp1251(const QString &text)
{
    QByteArray out;
    // A return of anything but -1 fails the test with this message, but out is still returned with
    // whatever the encoder put in it.
    EXPECT_EQ(memtable::cp1251::encode(text, out), -1) << "text not representable in Windows-1251";
    return out;
}

void TestFolder::write(const QString &name, const QString &text) const { writeBytes(name, cp1251(text)); }

void TestFolder::writeBytes(const QString &name, const QByteArray &bytes) const
{
    QFile f(dir_.filePath(name));
    // ASSERT_* returns only from writeBytes, not from the calling test, so the caller goes on
    // after a failed write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray TestFolder::readBytes(const QString &name) const
{
    QFile f(dir_.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestFolder::copyFrom(const QString &folder) const
{
    const QDir from(folder);
    for (const QString &name : from.entryList(QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(dir_.filePath(name));
        ASSERT_TRUE(QFile::copy(from.filePath(name), dir_.filePath(name))) << name.toStdString();
        // Owner read and write only, whatever the source's mode, so that a test can later
        // overwrite or replace the copy.
        QFile::setPermissions(dir_.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
}

std::map<QString, QByteArray> TestFolder::snapshot() const
{
    std::map<QString, QByteArray> out;
    const QDir dir(dir_.path());
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QByteArray bytes;
        // Folders, symlinks and files that cannot be opened all get empty bytes, so an unreadable
        // file compares equal to an empty one.
        if (info.isFile() && !info.isSymLink()) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
        // Keyed by name in a sorted map, so two snapshots compare with == regardless of the order
        // entryInfoList returns.
        out[info.fileName()] = bytes;
    }
    return out;
}

QString demoFolder()
{
    return QDir(QStringLiteral(TABULON_SOURCE_DIR)).filePath(QStringLiteral("examples/demo"));
}

} // namespace tabulon::test
