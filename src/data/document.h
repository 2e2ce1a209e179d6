#pragma once
// A schedule document: the data folder, its tables and their file bindings, the modified flag
// and loading mode (the time the grid panel is hidden while a folder is read).
#include "loadreport.h"
#include "tableset.h"
#include "tfiler.h"

#include <memory>
#include <vector>

namespace tabulon {

class Desktop;
class DocumentView;

class Document
{
public:
    explicit Document(Desktop &desktop);
    ~Document();

    TableSet &tables() { return tables_; }
    Desktop &desktop() { return desktop_; }

    const QString &folder() const { return folder_; }
    void setFolder(const QString &folder) { folder_ = folder; }
    // A folder is loaded once the schedule is open.
    bool isLoaded() const { return tables_.tSchedule.isActive(); }

    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

    // Loading mode: the rules of the schedule act differently while a folder is read.
    bool isLoading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }

    // The file binding of the i-th stored table (TableSet::storedTables()), once loaded.
    Tfiler *filer(size_t i) const { return i < filers_.size() ? filers_[i].get() : nullptr; }
    std::vector<std::unique_ptr<Tfiler>> &filers() { return filers_; }

    // What the last load skipped.
    const LoadReport &loadReport() const { return loadReport_; }
    LoadReport &loadReport() { return loadReport_; }

    // Reads the folder named by folder() into the tables.
    void load(DocumentView &view);

    // Writes the serial numbers and the schedule into the data folder. The modified flag is
    // cleared only when every file was written. A pending row that cannot be posted throws
    // before anything is written.
    bool save();
    // Makes folder the data folder and writes all ten tables into it: the eight catalogues
    // (every instrument of every group), then as save() does. A folder without config.ini gets
    // one with the document's year and client; an existing one is never touched.
    bool saveAs(const QString &folder);

private:
    Desktop &desktop_;
    TableSet tables_;
    QString folder_;
    bool modified_ = false;
    bool loading_ = false;
    std::vector<std::unique_ptr<Tfiler>> filers_;
    LoadReport loadReport_;
};

} // namespace tabulon
