#pragma once
// A schedule document: the data folder, its tables and their file bindings, the modified flag
// and loading mode (the time the grid panel is hidden while a folder is read).
#include "configini.h"
#include "filestamp.h"
#include "folderlock.h"
#include "loadreport.h"
#include "tableset.h"
#include "tfiler.h"

#include <QDir>
#include <memory>
#include <vector>

namespace tabulon {

class AtomicSave;
class ChangeHistory;
class Desktop;
class DocumentView;
class FileSystem;
class LoadRules;
struct RowSteps;

class Document
{
public:
    explicit Document(Desktop &desktop);
    virtual ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    TableSet &tables() { return tables_; }
    Desktop &desktop() { return desktop_; }

    const QString &folder() const { return folder_; }
    void setFolder(const QString &folder) { folder_ = folder; }
    // A folder is loaded once the schedule is open.
    bool isLoaded() const { return tables_.tSchedule.isActive(); }

    bool isModified() const { return modified_; }
    // A schedule row or serial number in edit or insert: not posted yet, but a change to save.
    bool hasPendingRow() const;
    void setModified(bool on) { modified_ = on; }

    // The changes posted since the folder was loaded, to undo and redo. The document is
    // unmodified again when the history is back at the state last loaded or saved.
    ChangeHistory &history() { return *history_; }

    // Loading mode: rows are read from files. The rules of a layer above (LoadRules) stand
    // aside meanwhile, and each row read takes their load steps instead.
    bool isLoading() const { return loading_; }
    void setLoading(bool on);
    // The load-time side of the rules the tables follow (nullptr: a document of bare tables).
    void setLoadRules(LoadRules *rules) { loadRules_ = rules; }

    // The file binding of the i-th stored table (TableSet::storedTables()), once loaded.
    Tfiler *filer(size_t i) const { return i < filers_.size() ? filers_[i].get() : nullptr; }
    // The file binding of a stored table, once loaded.
    Tfiler *filerOf(const Table &table);
    // The tables Save writes: the serial numbers, the schedule and the units' verification
    // records (the program changes no other).
    std::vector<Table *> savedTables()
    {
        return {&tables_.tVendorNumbers, &tables_.tSchedule, &tables_.tVerifications};
    }
    // Binds every stored table to its file in folder without reading anything (the tables were
    // filled otherwise, and the folder is new: no file there may be lost). saveAs then writes it.
    void bindNewFolder(const QString &folder);

    // The files are reached through fs (tests put one there that fails on purpose).
    void setFileSystem(FileSystem &fs);
    FileSystem &fileSystem() const { return *fs_; }
    // Who takes the folder's lock (tests play other computers and processes).
    void setMachine(Machine &machine);

    // The lock of the loaded folder, when this document holds it.
    FolderLock &lock() { return *lock_; }
    // Read-only: the folder is open elsewhere, or cannot be written; Save is not offered.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    // The files of the folder (the table files and config.ini) that differ from what was loaded
    // or last saved: changed, replaced, created or deleted by someone else meanwhile.
    QStringList changedOnDisk() const;
    // Takes the files as they are now for what the next save compares with (the user chose to
    // overwrite what someone else changed).
    void acceptDiskState();
    // Whether the folder's year was read from its config.ini (or set by the user since). When
    // not, the year is the clock's: no rule lifts a row's year to it, and Save As writes no
    // config.ini holding it.
    bool yearFromFile() const { return yearFromFile_; }

    // The folder's settings as the document holds them now: tSetup's year and client, and
    // whether the year is the folder's own.
    FolderSettings settings() const;
    // Sets them, as «Свойства графика» and its undo do (no step of its own: the caller's).
    void setSettings(const FolderSettings &settings);
    // Whether they differ from what config.ini held when the folder was loaded or last saved:
    // Save then writes config.ini, and only then.
    bool settingsChanged() const;
    // config.ini as it was read or last written, for the check of changes on disk.
    const FileStamp &settingsStamp() const { return settingsStamp_; }
    void setSettingsStamp(const FileStamp &stamp) { settingsStamp_ = stamp; }

    // What the last load skipped.
    const LoadReport &loadReport() const { return loadReport_; }
    LoadReport &loadReport() { return loadReport_; }

    // Reads the folder named by folder() into the tables (through FolderLoader), in loading mode.
    void load(DocumentView &view);

    // Writes the serial numbers, the schedule and the verification records into the data folder,
    // and config.ini when the settings changed, all or none (the records' file only once it holds
    // a record or is there already). Pending rows are posted first (a schedule row's serial
    // numbers then follow its new key); one that cannot be posted throws before anything is
    // written. A file that was not read whole when the folder was opened is never replaced: the
    // save is refused with a message. The modified flag is cleared only when every file was
    // written.
    bool save();
    // Writes all tables into folder, all or none: the eight catalogues (every instrument of
    // every group), the serial numbers, the schedule and the verification records (when there are
    // any, or the folder has their file). A folder without config.ini gets one with the document's
    // year and client when that year is the folder's own; an existing one is left as it is unless
    // the settings changed since they were loaded or saved (it then takes them, its other lines
    // kept). Only when every file was written does folder become the data folder.
    bool saveAs(const QString &folder);
    // Writes the tables Save writes into folder through save, asking nothing and leaving the
    // data folder as it is (a recovery copy). Rows being edited must be posted or cancelled first.
    bool writeCopyInto(AtomicSave &save, const QString &folder);
    // Whether the last save that failed still changed files (its message names them).
    bool lastSaveLeftChanges() const { return lastSaveLeftChanges_; }

private:
    void postPending();
    // False (after saying why) when writing table into folder would replace a file that was
    // not read whole.
    bool mayReplace(const std::vector<Table *> &tables, const QDir &folder);
    // evenEmpty: an optional table is written also when it is empty and folder lacks its file.
    bool writeTable(AtomicSave &save, Table &table, const QDir &folder, bool evenEmpty = false);
    void saved(const std::vector<Table *> &tables, const QDir &folder);
    // Adds config.ini of folder holding the settings to save, written over the file there (its
    // other lines kept). False after saying why (nothing is then committed).
    bool writeSettings(AtomicSave &save, const QDir &folder);

    Desktop &desktop_;
    FileSystem *fs_;
    Machine *machine_;
    std::unique_ptr<FolderLock> lock_;
    bool readOnly_ = false;
    FileStamp settingsStamp_;
    bool yearFromFile_ = true;
    FolderSettings savedSettings_;
    TableSet tables_;
    std::unique_ptr<ChangeHistory> history_;
    QString folder_;
    bool modified_ = false;
    bool lastSaveLeftChanges_ = false;
    bool loading_ = false;
    LoadRules *loadRules_ = nullptr;
    std::vector<std::unique_ptr<Tfiler>> filers_;
    LoadReport loadReport_;
};

} // namespace tabulon
