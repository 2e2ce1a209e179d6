#pragma once
// A save of one or several files that lands whole or not at all. Each file is written to a
// temporary file beside it, every write and the final flush are checked, and each file is synced;
// only when all of them were written are they renamed over the old files, and the folders synced.
// If a rename or that sync fails, the files already renamed get their old content back (through a
// second name each old file was given before the renames). A save that fails leaves no temporary
// file and no changed file behind, and keeps the system's own description of the failure.
// A save of several files keeps a record of itself in the folder while it renames (SaveJournal):
// a save killed there is finished or undone by the next open or save. A save that failed and
// could not put an old file back keeps that file's old version and says where it is.
#include "filesystem.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tabulon {

class AtomicSave
{
public:
    explicit AtomicSave(FileSystem &fs = FileSystem::native(), qint64 bufferSize = 256 * 1024);
    // A save that was not committed removes its temporary files.
    ~AtomicSave();
    AtomicSave(const AtomicSave &) = delete;
    AtomicSave &operator=(const AtomicSave &) = delete;

    // Starts the file that will replace path (or be created there).
    bool begin(const QString &path);
    // Adds bytes to the file begun last.
    bool write(QByteArrayView bytes);
    // Flushes, syncs and closes the file begun last.
    bool end();
    // Puts every file that was ended in its place.
    bool commit();

    bool failed() const { return failed_; }
    // Whether a save that failed left files changed (some old versions could not be put back;
    // error() names them).
    bool leftChanges() const { return leftChanges_; }
    // The system's description of what failed, a line feed and the file's path.
    const QString &error() const { return error_; }

private:
    struct File
    {
        QString target; // where the file goes (a link's own target)
        QString temp;
        QString backup; // a second name of the old file while the renames run
        bool existed = false;
        bool renamed = false;
    };

    bool fail(const QString &path);
    bool flushBuffer();
    void discard();
    void rollBack(const QString &why);
    bool journaled() const { return files_.size() > 1; }
    QString siblingName(const QString &target, const char *purpose) const;
    void removeLeftovers(const QString &target);

    // Hidden files of a killed save older than this are removed by the next save.
    static constexpr int kLeftoverAgeSeconds = 600;

    FileSystem &fs_;
    qint64 bufferSize_;
    std::vector<File> files_;
    QString folder_; // where the first file goes: the record of the save is kept there
    FileSystem::Handle open_ = FileSystem::kNoHandle;
    QByteArray buffer_;
    bool failed_ = false;
    bool committed_ = false;
    bool leftChanges_ = false;
    QString error_;
};

} // namespace tabulon
