#pragma once
// The lock of a loaded data folder: a small hidden file beside the tables (".tabulon.lock")
// naming the user, the computer, the process and the time it was taken. It tells a second user
// (or a second copy of the program) that the folder is open; it is removed when the folder is
// closed. The table files and config.ini are never touched by it.
#include "filesystem.h"
#include "machine.h"

#include <QDateTime>
#include <QString>

namespace tabulon {

struct LockInfo
{
    enum class State {
        Free,      // no lock file
        Ours,      // taken by this process
        Held,      // taken by a program that runs (or may run) elsewhere, or by someone unknown
        Stale,     // left by a program that no longer runs, or too old, or garbled
    };
    State state = State::Free;
    LockOwner owner;
    QDateTime since; // UTC
    // Why nobody can tell who holds the folder: the lock cannot be read, or what stands at its
    // name is no file of ours (a symbolic link, a folder). Such a lock is held: it is neither
    // taken over nor written through nor removed.
    QString unknownOwner;
};

class FolderLock
{
public:
    explicit FolderLock(FileSystem &fs = FileSystem::native(), Machine &machine = Machine::native());
    // Gives the lock up.
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    static QString fileName() { return QStringLiteral(".tabulon.lock"); }
    // A lock from another computer older than this is stale.
    static constexpr qint64 kStaleAfterSeconds = 24 * 3600;
    // How far another computer's clock may run ahead of ours before its time is not believed.
    static constexpr qint64 kClockSkewSeconds = 5 * 60;

    // What lock folder has now.
    LockInfo inspect(const QString &folder);
    // Takes folder's lock, replacing a stale one when takeOver is set; gives up any lock held
    // before. False, with the system's reason in error(), when the lock cannot be written (a
    // read-only medium) or another program took it meanwhile.
    bool acquire(const QString &folder, bool takeOver);
    // Removes the lock file if it is still ours.
    void release();

    // The lock keeps what it holds when the files or the machine are swapped (tests).
    void setFileSystem(FileSystem &fs) { fs_ = &fs; }
    void setMachine(Machine &machine) { machine_ = &machine; }

    bool held() const { return !folder_.isEmpty(); }
    const QString &folder() const { return folder_; }
    const QString &error() const { return error_; }

    // "пользователем X на компьютере Y с DD.MM.YYYY HH:MM" in local time, or "неизвестным
    // пользователем (why)".
    static QString describe(const LockInfo &info);

private:
    LockInfo inspect(const QString &folder, QByteArray &found);
    QByteArray content() const;
    bool readEntry(const QString &path, QByteArray &bytes, QDateTime *modified = nullptr);
    bool writeNew(const QString &path, const QByteArray &bytes);
    bool create(const QString &folder);
    bool replace(const QString &folder, const QByteArray &found);

    FileSystem *fs_;
    Machine *machine_;
    QString folder_;
    QString token_; // tells our lock file from one written later by someone else
    QString error_;
};

} // namespace tabulon
