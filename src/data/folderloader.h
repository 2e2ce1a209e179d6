#pragma once
// Reads the files of a data folder for Document::load, which owns what it makes and says when
// what is read: the settings from config.ini into tSetup, and each table file through a new
// binding (Tfiler). It knows the tables, the files and the load report, not the document.
#include "filestamp.h"

#include <QString>
#include <memory>

namespace tabulon {

class Desktop;
class FileSystem;
class LoadReport;
class TableSet;
class Tfiler;
struct RowSteps;
struct StoredTable;

class FolderLoader
{
public:
    FolderLoader(TableSet &tables, Desktop &desktop, FileSystem &fs, LoadReport &report, QString folder)
        : tables_(tables), desktop_(desktop), fs_(fs), report_(report), folder_(std::move(folder))
    {
    }

    // config.ini as it is now, and whether it gave the year: set before tSetup is written, which
    // may throw DbError (the row is then never left half made).
    struct Settings
    {
        FileStamp stamp;
        bool yearFromFile = true;
    };
    // Makes tSetup hold only this folder's settings (those of config.ini, or the defaults).
    void readSettings(Settings &read);
    // Binds the stored table to its file in the folder and reads the file, each row taking the
    // steps given. A file that cannot be read whole is in the report; the binding is made anyway.
    std::unique_ptr<Tfiler> readTable(const StoredTable &stored, const RowSteps &steps);

private:
    TableSet &tables_;
    Desktop &desktop_;
    FileSystem &fs_;
    LoadReport &report_;
    QString folder_;
};

} // namespace tabulon
