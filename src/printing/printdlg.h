#pragma once
// TdlgPrint, "Печать": where every printout starts. "Внешние отчеты" fills a report template of
// the report folder (or one added from elsewhere) from the owner window's tables and prints,
// previews or exports it; "Активный список" prints, previews or exports the owner's grid on
// screen. The dialog also manages the report folder: list, add, design, change folder, delete.
// It frees itself when closed; nothing of it is stored.
#include "desktopreporthost.h"
#include "reportfolder.h"
#include "standartdlg.h"

#include <QPointer>
#include <QStringList>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace grid {
class DataGrid;
class GridPrinter;
}

namespace tabulon {

class PrintOwner;

// The recent templates: newest first, at most eight, each as stored (full path, no extension).
class MruList
{
public:
    explicit MruList(int capacity = 8) : capacity_(capacity) {}
    const QStringList &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    bool contains(const QString &text) const { return entries_.contains(text, Qt::CaseInsensitive); }
    // On top; the list is cut to its capacity. Returns whether it changed.
    bool add(const QString &text);
    bool moveToTop(const QString &text);
    bool remove(const QString &text);

private:
    int capacity_;
    QStringList entries_;
};

class TdlgPrint : public TdlgStandart
{
    Q_OBJECT
public:
    static const QString kNewReport; // " (Новый)"
    static const QString kExtension; // "frf"

    explicit TdlgPrint(PrintOwner &owner);
    ~TdlgPrint() override;

    // ---- Design
    QRadioButton *rbExtReports;
    QGroupBox *gbReports;
    QToolBar *tbReports;
    QToolButton *tsiAddReport;
    QToolButton *tbiDesignReport;
    QToolButton *tbiChangeDir;
    QListWidget *lbReportsList;
    QRadioButton *rgCurrentGrid;
    QToolButton *tbiPreview;
    QToolButton *tbiExport;
    QAction *acAccept, *acPreview, *acExport, *acReportAdd, *acReportDesign, *acChangeReportsPlace;
    QMenu *mruMenu;
    grid::GridPrinter *pdbgPrint;

    // ---- State
    QString ReportsFolder;
    // Where the report folder is looked for when the dialog opens (tests put other places here).
    ReportPlaces reportPlaces_ = ReportFolder::standard();
    MruList mruReports;

    // ---- Operations
    // Rebuilds list from folder: the new-report entry, then the ordinary, non-hidden ".frf" files.
    static void FillReportsList(QListWidget *list, const QString &folder);
    // The path of the selected entry: a folder entry lies in ReportsFolder, an added entry where it is.
    QString GetReportFileName() const;
    // Loads the selected template into the owner's report engine unless it holds that path
    // already. A template file that is gone is reported by name and false is returned.
    bool LoadFile();
    // Adds text in its sorted place (index 0 stays the new-report entry); returns the row.
    int addEntry(const QString &text);
    // The row of the entry with that text, letter case ignored; -1 when there is none.
    int findEntry(const QString &text) const;
    int selectedIndex() const;
    void selectIndex(int row);
    QString selectedText() const;
    // Enables and checks the commands; runs whenever the dialog becomes idle.
    void updateActions();
    // The owner's grid found on show, or nullptr.
    grid::DataGrid *activeGrid() const;
    // The owner's grid by the rule of the print dialog: the focused grid, else the first visible
    // grid in tab order.
    static grid::DataGrid *findActiveGrid(PrintOwner &owner);
    PrintOwner &owner() const { return owner_; }

    // ---- Handlers
    virtual void FormShow();
    virtual void FormClose();
    virtual void rbExtReportsClick(QObject *sender);
    void acAcceptUpdate();
    void acReportAddUpdate();
    void acReportDesignUpdate();
    void acAcceptExecute();
    void acPreviewExecute();
    void acExportExecute();
    void acReportAddExecute();
    void acReportDesignExecute();
    void acChangeReportsPlaceExecute();
    void mruReportsClick(const QString &text);
    void mruReportsChange();
    void lbReportsListDblClick();
    void lbReportsListKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void lbReportsListKeyPress(QChar ch);

    // Chooses a recent entry as its menu item does: on top, then mruReportsClick.
    void chooseRecent(const QString &text);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runGuarded(const std::function<void()> &work);
    QAction *makeAction(const QString &caption, const QString &hint, int image);
    void printGrid();
    void previewGrid();

    PrintOwner &owner_;
    DesktopReportHost host_;
    QPointer<grid::DataGrid> grid_;
    bool closed_ = false;
    bool shown_ = false;
};

} // namespace tabulon
