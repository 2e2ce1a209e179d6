#pragma once
// TfmStorage, the record grid window: the base of every window that edits or browses a table in
// a grid. It holds the dock areas with the records toolbar, the panel `place` with the grid
// `dbgData`, the records commands, find (the grid's filter row), title-click sorting, the delete
// confirmation and the print command, and keeps the window's layout under its class's key.
// A derived window replaces a handler by overriding it.
#include "grid/datagrid.h"
#include "printing/printowner.h"
#include "report/report.h"

#include <QMainWindow>
#include <memory>
#include <vector>

class QAction;
class QToolBar;

namespace memtable {
class Table;
}

namespace tabulon {

class Desktop;
class Registry;

namespace report {
class TableDataSource;
}

class TfmStorage : public QMainWindow, public PrintOwner
{
    Q_OBJECT
public:
    enum class CloseAction { None, Hide, Free, Minimize };

    // Builds the window's design. With restoreNow the layout saved for windowClass is restored at
    // once; a derived window that adds controls passes false and calls restoreLayout() at the end
    // of its own constructor. A stored value of the wrong type throws RegistryError.
    TfmStorage(Desktop &desktop, Registry &registry, QWidget *owner = nullptr,
               const QString &windowClass = QStringLiteral("TfmStorage"), bool restoreNow = true);
    ~TfmStorage() override;

    const QString &windowClass() const { return windowClass_; }
    static const QRect &designBounds();

    // ---- Design
    QToolBar *TBToolbar1;
    QWidget *place;
    grid::DataGrid *dbgData;
    QAction *acDataSetFirst, *acDataSetPrior, *acDataSetNext, *acDataSetLast, *acDataSetInsert,
        *acDataSetDelete, *acDataSetEdit, *acDataSetPost, *acDataSetCancel, *acDataSetRefresh, *acDataSetFind,
        *acPrint;
    const std::vector<QAction *> &alWindow() const { return actions_; }

    // The dataset of `dsData` (the grid's table) and of the report data source `Data`.
    void setDataSet(memtable::Table *table);
    memtable::Table *dataSet() const;
    void setReportDataSet(memtable::Table *table);
    memtable::Table *reportDataSet() const { return reportData_; }

    // ---- Report objects: the engine `frReport`, which keeps the template loaded last between
    // openings of the print dialog, and the names under which templates read the window's tables
    // ("Data" is the report data source of the window's main table).
    report::Report frReport;
    // Makes table readable by templates under name (a component name such as "tSchedule", or a
    // report data source such as "Measure") and by the print dialogs under that name.
    void addReportTable(const QString &name, memtable::Table *table);
    // A whole source of the window's data sets (the schedule's: ScheduleReportSource) in place of
    // those setReportDataSet and addReportTable name.
    void setReportSource(std::unique_ptr<report::TableDataSource> source);

    // ---- PrintOwner
    QWidget *printOwnerWindow() override { return this; }
    report::Report &printReport() override { return frReport; }
    memtable::Table *printTable(QStringView componentName) override;
    std::vector<QWidget *> printControls() const override { return windowedControls(); }
    Desktop &printDesktop() override { return desktop_; }

    // ---- Handlers
    virtual void FormClose(CloseAction &action);
    virtual void acDataSetFindExecute(QAction *sender);
    virtual void acDataSetFindUpdate(QAction *sender);
    virtual void dbgDataTitleBtnClick(grid::DataGrid *sender, int column);
    virtual void DataSetBeforeDelete(memtable::Table &table);
    virtual void acPrintExecute(QAction *sender);
    virtual void acPrintUpdate(QAction *sender);

    // ---- Layout
    void restoreLayout();
    void saveLayout();
    // Marks a control as aligned to an edge of its parent: its size is kept in "<name>Size".
    static void setEdgeAligned(QWidget *control, Qt::Edge edge);
    static bool isEdgeAligned(const QWidget *control);
    // The window's controls in tab order, depth first (a container followed by its controls).
    std::vector<QWidget *> windowedControls() const;

    // The grid whose table the records commands act on: the focused grid, else the grid that had
    // the focus last, else dbgData. A grid counts when this is the first record grid window above
    // it, also across a window's border: a tool window of this window (the serial numbers) has no
    // record commands of its own and uses these.
    grid::DataGrid *activeGrid() const;
    bool commandsReach(const QWidget *grid) const;
    // Runs one of the ten dataset commands (first to refresh) on grid's table. What the cell
    // editors hold is written into their rows first (cancel drops the grid's own); when a row
    // refuses it, the reason is shown and the command does not run.
    void runRecordCommand(QAction *command, grid::DataGrid *grid);
    // Whether one of the ten dataset commands can act on grid's table now.
    bool recordCommandEnabled(QAction *command, const grid::DataGrid *grid) const;
    // The ten dataset commands, in toolbar order.
    std::vector<QAction *> recordCommands() const;
    // Writes the open cell editor of every grid the commands reach into its row, before a command
    // that leaves the rows (saving, printing, closing, another window). False when a row refused
    // an editor's value: the reason has been shown, the editor keeps it, and the command stops.
    bool commitEditors();
    // Enables and checks the commands; runs whenever the program becomes idle.
    void updateActions();

protected:
    void closeEvent(QCloseEvent *e) override;
    Desktop &desktop() const { return desktop_; }
    Registry &registry() const { return registry_; }

private:
    QAction *addAction(const QString &caption, const QString &hint, const QKeySequence &key, int image,
                       const QString &category);
    void createActions();
    void collectControls(QWidget *w, std::vector<QWidget *> &out) const;
    void rebuildReportSource();

    Desktop &desktop_;
    Registry &registry_;
    QString windowClass_;
    memtable::Table *reportData_ = nullptr;
    std::vector<std::pair<QString, memtable::Table *>> reportTables_;
    std::unique_ptr<report::TableDataSource> reportSource_;
    std::vector<QAction *> actions_;
    std::vector<std::pair<QAction *, std::function<void(memtable::Table &)>>> recordOps_;
    QPointer<grid::DataGrid> lastGrid_;
};

} // namespace tabulon
