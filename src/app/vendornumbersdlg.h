#pragma once
// TdlgVendorNumbers, "Заводские номера": the serial numbers of the current schedule row in a
// small tool window that stays above the main window without blocking it (and below the program's
// dialogs). A fresh window is made for each opening, and takes the focus; closing it frees it.
#include <QWidget>
#include <vector>

class QAction;
class QKeyEvent;
class QToolBar;

namespace grid {
class DataGrid;
}
namespace memtable {
class Table;
}

namespace tabulon {

class Desktop;
class TfmStorage;

class TdlgVendorNumbers : public QWidget
{
    Q_OBJECT
public:
    // owner: the main window, whose record commands the toolbar runs.
    TdlgVendorNumbers(TfmStorage &owner, memtable::Table &vendorNumbers, Desktop &desktop);

    static const QRect &designBounds();

    QToolBar *TBToolbar1;
    grid::DataGrid *DBGridEh1;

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
    struct Button
    {
        QAction *shown;  // the button in this window
        QAction *action; // the main window's record command it stands for
    };
    std::vector<Button> buttons_;
    TfmStorage &owner_;
    memtable::Table &table_;
    Desktop &desktop_;
};

} // namespace tabulon
