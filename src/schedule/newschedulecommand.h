#pragma once
// «Файл» → «Новый график...» without its window: a new client's schedule in a folder of its own,
// with the year and the client's name in its config.ini, the catalogues of a chosen folder (the
// open one, another client's, or the ones shipped with the program) and no rows yet. The folder
// the catalogues come from is only read; the window then opens the new folder.
#include <QString>

namespace tabulon {

class Desktop;
class FileSystem;
class TableSet;

struct NewSchedule
{
    QString client;
    int year = 0;
    QString catalogueFolder; // the data folder whose catalogues the schedule takes
    QString target;          // an empty or new folder
};

class NewScheduleCommand
{
public:
    explicit NewScheduleCommand(Desktop &desktop, FileSystem *fs = nullptr) : desktop_(desktop), fs_(fs) {}

    // What stands in the way of the request, in the user's words; empty when nothing does.
    static QString problem(const NewSchedule &request, const QString &loadedFolder);

    // Writes the new folder. open, when given, holds the loaded folder's tables: their catalogues
    // are used when the request names that folder (as the user sees them now). False when the
    // request was refused or the write failed: the desktop has said why, and nothing was written.
    bool run(const NewSchedule &request, TableSet *open = nullptr, const QString &loadedFolder = {});

private:
    Desktop &desktop_;
    FileSystem *fs_;
};

} // namespace tabulon
