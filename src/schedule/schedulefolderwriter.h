#pragma once
// Writes a complete data folder for a schedule that does not exist yet (next year's plan, a new
// client's schedule): the catalogues of another folder as they are, config.ini with the year and
// the client, and the rows the caller puts into the new tables. It goes through the document's
// Save As, so the folder is written all or nothing, and a folder made for it does not stay
// behind when the write fails. The folder the catalogues come from is never touched.
#include <QString>
#include <functional>

namespace tabulon {

class Desktop;
class FileSystem;
class TableSet;

// Whether a and b name one folder (a link to it included).
bool sameFolder(const QString &a, const QString &b);

// Why target cannot take a new schedule, or an empty text when it can: it must be an empty
// folder (or not exist yet) and not the loaded folder. what names the schedule in the messages
// («График на следующий год»). With lockTaken the folder's lock, which the caller took for the
// write, does not count.
QString newFolderProblem(const QString &target, const QString &loadedFolder, const QString &what, bool lockTaken = false);

// Writes catalogues' catalogue tables, year and client, and what fill adds to the new tables,
// into target (created when missing). False when something failed; the desktop has shown why,
// and target holds none of the files.
// The folder a writer puts a new folder's files into: made when missing (false after a message
// when it cannot be), and removed again unless kept, so a write that fails leaves no empty folder.
class MadeFolder
{
public:
    explicit MadeFolder(const QString &target);
    ~MadeFolder();
    MadeFolder(const MadeFolder &) = delete;
    MadeFolder &operator=(const MadeFolder &) = delete;

    bool make(Desktop &desktop);
    const QString &path() const { return folder_; }
    void keep() { keep_ = true; }

private:
    QString folder_;
    bool created_ = false;
    bool keep_ = false;
};

bool writeScheduleFolder(TableSet &catalogues, int year, const QString &client, const QString &target, Desktop &desktop,
                         FileSystem *fs, const std::function<void(TableSet &)> &fill = {});

} // namespace tabulon
