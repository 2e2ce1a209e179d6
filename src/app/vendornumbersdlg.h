#pragma once
// TdlgVendorNumbers, "Заводские номера": the serial numbers of the current schedule row in a
// small tool window that stays above the main window without blocking it (and below the program's
// dialogs). A fresh window is made for each opening, and takes the focus; closing it frees it.
// Each serial number shows its last verification; below, the verifications of the current one,
// newest first, with the commands that add, correct and delete a record (UnitVerifications).
#include "schedule/unitverifications.h"

#include <QTimer>
#include <QWidget>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace grid {
class DataGrid;
}
namespace memtable {
class Table;
}

namespace tabulon {

class Desktop;
class TableSet;
class TdlgVerification;
class TfmStorage;

class TdlgVendorNumbers : public QWidget
{
    Q_OBJECT
public:
    // owner: the main window, whose record commands the toolbar runs.
    TdlgVendorNumbers(TfmStorage &owner, TableSet &tables, Desktop &desktop);

    static const QRect &designBounds();

    QToolBar *TBToolbar1;
    grid::DataGrid *DBGridEh1;
    // The current serial number's verifications, newest first, and their commands.
    QLabel *lHistory;
    QTreeWidget *twHistory;
    QPushButton *bAddVerification;
    QPushButton *bEditVerification;
    QPushButton *bDeleteVerification;

    // Open the record dialog (window-modal; OK stores the record) for a new record of the
    // current serial number, or for the record selected in the history.
    void bAddVerificationClick();
    void bEditVerificationClick();
    void bDeleteVerificationClick();
    // The dialog open, if any.
    TdlgVerification *verificationDialog() const { return dialog_; }
    // The records the history lists, in its order.
    const std::vector<VerificationRecord> &history() const { return records_; }

    // Ctrl+Insert starts an insert (the serial-number limit applies). True when consumed.
    bool DBGridEh1KeyDown(QKeyEvent *e);
    // Enables the toolbar's buttons from the serial numbers' state.
    void updateButtons();

protected:
    // What the grid's cell editor holds goes into the row first; a value the row refuses keeps
    // the window open.
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void refreshHistory();
    void updateRecordButtons();
    memtable::RowId selectedRecord() const;
    void openDialog(memtable::RowId record);

    struct Button
    {
        QAction *shown;  // the button in this window
        QAction *action; // the main window's record command it stands for
    };
    std::vector<Button> buttons_;
    TfmStorage &owner_;
    TableSet &tables_;
    memtable::Table &table_;
    Desktop &desktop_;
    UnitVerifications units_;
    std::vector<VerificationRecord> records_;
    TdlgVerification *dialog_ = nullptr;
    memtable::RowId selectAfter_ = memtable::kNoRow; // the record the dialog stored
    QTimer pending_;
};

} // namespace tabulon
