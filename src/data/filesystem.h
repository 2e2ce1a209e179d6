#pragma once
// The calls the program makes on the operating system's files, behind one small interface: the
// platform's own implementation (one source file per platform), and in tests one that fails a
// chosen call the way a full disk, a broken medium or a pulled network drive would.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace tabulon {

enum class FileKind {
    Missing,      // nothing at the path
    Regular,      // a file (also through a symbolic link)
    Directory,
    Special,      // a FIFO, a device or a socket: reading it could block or never end
    DanglingLink, // a symbolic link whose target does not exist
};

class FileSystem
{
public:
    using Handle = qintptr;
    static constexpr Handle kNoHandle = -1;

    virtual ~FileSystem() = default;

    // The operating system's files.
    static FileSystem &native();

    virtual FileKind kind(const QString &path) = 0;
    // Opens an existing regular file for reading; anything else is refused without waiting.
    virtual Handle openRead(const QString &path) = 0;
    // Opens the entry at path itself for reading: a symbolic link (any reparse point on Windows) is
    // refused, not followed, and so is anything but a regular file. For files that someone else may
    // have put there in place of ours (the folder's lock).
    virtual Handle openEntry(const QString &path) = 0;
    // Reads up to max bytes; 0 at the end of the file, -1 on failure.
    virtual qint64 read(Handle file, char *buffer, qint64 max) = 0;
    // Size of an open file, -1 when unknown.
    virtual qint64 size(Handle file) = 0;
    // When an open file was last written, by the clock of the system that keeps it (UTC); invalid
    // when unknown.
    virtual QDateTime modified(Handle file) = 0;
    // Creates a file that did not exist, for writing; it takes the permissions of likeFile when
    // that exists.
    virtual Handle createNew(const QString &path, const QString &likeFile) = 0;
    // Writes every byte or fails.
    virtual bool write(Handle file, const char *data, qint64 size) = 0;
    // Makes what was written durable on the medium.
    virtual bool sync(Handle file) = 0;
    virtual bool close(Handle file) = 0;
    // A second name for an existing file (a hard link); false where the medium has none.
    virtual bool link(const QString &existing, const QString &newName) = 0;
    // Renames from over to, replacing to.
    virtual bool rename(const QString &from, const QString &to) = 0;
    // Makes the names in a folder durable (renames, new files).
    virtual bool syncFolder(const QString &folder) = 0;
    virtual bool remove(const QString &path) = 0;
    // Hides a file from the usual listings where the name alone does not (a dot name does on
    // POSIX systems).
    virtual bool hide(const QString &path) = 0;

    // The system's description of the last call that failed.
    virtual QString lastError() const = 0;
};

} // namespace tabulon
