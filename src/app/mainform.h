#pragma once
// TfmMain, the main window: the document's owner, the schedule grid `dbgData`, the menu bar and
// toolbars, the status bar, the recent folders, the instrument picker and the serial-number
// window. Loading and saving show themselves through its DocumentView side.
#include "data/document.h"
#include "data/documentcommands.h"
#include "data/documentview.h"
#include "schedule/duewindow.h"
#include "schedule/scheduledocument.h"
#include "storageform.h"

#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

namespace tabulon {

class HistoryPanel;
class RecoveryCopies;
class ScheduleSelectionCommands;
class TdlgDueList;
class TdlgVendorNumbers;
class TfmInstruments;

class TfmMain : public TfmStorage, public DocumentView
{
    Q_OBJECT
public:
    // programFolder: where the folder dialog starts when nothing else is known (the program's
    // own folder). A stored value of the wrong type throws RegistryError.
    TfmMain(Desktop &desktop, Registry &registry, const QString &programFolder);
    ~TfmMain() override;

    static const QRect &designBounds();

    Document &document() { return doc_; }
    TableSet &tables() { return doc_.tables(); }
    DocumentCommands &commands() { return commands_; }
    ScheduleRules &rules() { return doc_.rules(); }

    // ---- Design
    QToolBar *TBToolbar2, *TBToolbar3, *TBToolbar4;
    QMenuBar *menuBar;
    QMenu *mnFile, *mnEdit, *mnView, *mnToolbars, *mnHelp;
    QAction *TBItem22;            // "Вы&xод"
    QAction *TBItem28, *TBItem33; // "О программе", "Тех.поддержка"
    QToolButton *tbiDelete;       // the split delete button of the records toolbar
    QStatusBar *StatusBar;
    QAction *acEditCut, *acEditCopy, *acEditPaste, *acEditUndo, *acEditDelete, *acFileOpen, *acFileSave,
        *acFileSaveAs, *acFilePrintSetup, *acDataSetDeleteAll;
    // Undo and redo: of the typing in the focused text editor, or else of the schedule's
    // posted changes (the change history); «Журнал изменений» shows that history beside the grid.
    QAction *acEditRedo, *acViewHistory;
    HistoryPanel *dkHistory;
    // «Создать график на следующий год…» (Файл) and «Проверка графика» (Вид).
    QAction *acFileNextYear, *acViewDueList, *acFileNew;
    // «Импорт из таблицы...»: a client's instrument list into the open schedule.
    QAction *acFileImport;
    // «Свойства графика...» (Файл, and a double click on either status panel).
    QAction *acFileProperties;
    // The menu items of the recent folders, "&1 path" to "&4 path".
    QList<QAction *> mruItems() const { return mruItems_; }
    QString statusText(int panel) const;
    // The schedule grid prints under the schedule's title, its kind, department and instrument
    // on every page across.
    QString printTitle(const QWidget &grid) const override;
    int printKeyColumns(const QWidget &grid) const override;

    // «Изменить выделенные...», «Копировать строки» and delete on the rows selected in the grid.
    ScheduleSelectionCommands *selectionCommands() const { return selectionCommands_; }

    TfmInstruments *fmInstruments() const { return fmInstruments_; }
    TdlgVendorNumbers *dlgVendorNumbers() const;
    TdlgDueList *dlgDueList() const;
    // Today and how many days ahead «Скоро срок» looks: the grid's marks, «Проверка графика» and
    // the reports' "Due" rows share it.
    DueWindow &dueWindow() { return dueWindow_; }

    // ---- DocumentView
    void setCaption(const QString &caption) override;
    void setStatusText(int panel, const QString &text) override;
    void setGridPanelVisible(bool visible) override;

    // ---- Handlers
    void acFileOpenExecute();
    void acFileSaveExecute();
    void acFileSaveAsExecute();
    void mruListClick(const QString &folder);
    void acDataSetDeleteAllExecute();
    void dbgDataColumns2EditButtonClick();  // the instrument picker
    void dbgDataColumns12EditButtonClick(); // the serial-number window, open or close
    // Runs the edit button of the grid's selected column, if it has one.
    void runColumnButton(int column);
    bool dbgDataKeyDown(QKeyEvent *e);
    void dbgDataDblClick();
    void TBItem28Click(); // About
    void TBItem33Click(); // support mail
    void FormClose(CloseAction &action) override;
    void acPrintExecute(QAction *sender) override;
    // Printer choice; nothing to do until printing is wired.
    virtual void acFilePrintSetupExecute();
    // The rows the last load skipped, shown in one window with a way to copy them.
    virtual void showLoadReport();
    // Next year's schedule into an empty folder, its report, and the offer to open it.
    void acFileNextYearExecute();
    void acFileNewExecute();
    void acFileImportExecute();
    // The client and the year in a small dialog, changed as one step of the history.
    void acFilePropertiesExecute();
    // The rows not in order, in a window beside this one (brought forward when open).
    void acViewDueListExecute();
    // At the start: the unsaved changes kept when the program was last ended from outside,
    // offered back.
    void offerRecovery(RecoveryCopies &copies);

    void updateMainActions();

protected:
    bool event(QEvent *e) override;

private:
    QAction *addMainAction(const QString &caption, const QString &hint, const QKeySequence &key, int image,
                           const QString &category);
    void createMainActions();
    void createMenusAndToolbars();
    void createGrid();
    void rebuildRecentMenu();
    void afterLoad(bool loaded);
    void runEditCommand(QAction *which);
    // Whether undo and redo act on the change history now: a folder is loaded, the main window
    // or the serial-number window is active, and no editor has the focus.
    bool historyCommandsApply() const;
    // A schedule row or serial number typed but not posted: the first thing undo drops.
    memtable::Table *pendingRow();
    void stepHistory(bool forward);
    // «Свойства графика...»: its action in the File menu, the status panels' double click, and
    // the panels following the year and the client through every move of the history.
    void createPropertiesCommand();
    void showFolderSettings();

    ScheduleDocument doc_;
    DocumentCommands commands_;
    DueWindow dueWindow_;
    QLabel *panels_[2];
    QList<QAction *> mruItems_;
    QAction *mruSeparator_ = nullptr;
    TfmInstruments *fmInstruments_ = nullptr;
    ScheduleSelectionCommands *selectionCommands_ = nullptr;
    QPointer<TdlgVendorNumbers> dlgVendorNumbers_;
    QPointer<TdlgDueList> dlgDueList_;
};

} // namespace tabulon
