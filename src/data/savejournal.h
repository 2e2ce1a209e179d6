#pragma once
// The record of a save of several files, kept in the folder while their temporary files are
// renamed over them (`.tabulon.save`). A process killed in the burst of renames leaves some files
// new and some old; the record names every file with its temporary file and the second name of
// its old version, so the next open or save can finish the save (every temporary file was
// complete and synced before the record was written) or undo it. A save that failed and could not
// put every old file back leaves a record that undoes it.
#include "filesystem.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tabulon {

class LoadReport;

class SaveJournal
{
public:
    struct Entry
    {
        QString target; // absolute paths
        QString temp;
        QString backup; // empty when the old file got no second name
        bool existed = false;
    };
    // Which way a record left behind is taken.
    enum class Direction { Forward, Back };

    struct Outcome
    {
        enum class Kind {
            None,     // no record
            Done,     // the save had replaced every file; only its leftovers were removed
            Finished, // the files the save had not yet replaced were put in place
            Undone,   // the files the save had replaced got their old versions back
            Failed,   // finishing or undoing failed: the folder may be part old, part new
            Damaged,  // the record cannot be read
            Busy,     // the save that wrote it may still be running
        };
        Kind kind = Kind::None;
        QString text; // for the load report or a message, in the user's words
        bool blocksSave() const { return kind == Kind::Failed || kind == Kind::Busy; }
    };

    static QString recordPath(const QString &folder);

    // Writes the record through a temporary file, syncs it, renames it into place and syncs the
    // folder. On failure nothing of it stays and error holds the system's text and the path.
    static bool write(FileSystem &fs, const QString &folder, Direction direction, const std::vector<Entry> &entries,
                      QString *error);
    static bool remove(FileSystem &fs, const QString &folder);

    // Finishes or undoes a save whose record was left in folder, and removes the record.
    static Outcome recover(FileSystem &fs, const QString &folder);
    // The same, with the outcome in the load report.
    static void recover(FileSystem &fs, const QString &folder, LoadReport &report);

    // Names of a folder's files for a message: "a, b".
    static QString names(const QStringList &paths);

private:
    struct Record;
    static bool parse(const QByteArray &bytes, const QString &folder, Record &record);
};

} // namespace tabulon
