#pragma once
// A data-aware grid over one table of the engine. The grid follows the table's current row and
// the table follows the grid; editing a cell puts the row into edit, leaving the row posts it,
// Esc cancels. Titles may take two levels, a filter row and a footer row; a title click marks
// columns for sorting, which the table then does.
#include "finddialog.h"
#include "gridcolumn.h"
#include "gridlayout.h"
#include "gridmodel.h"

#include <QPointer>
#include <QTableView>

class QMenu;
#include <functional>

namespace memtable {
class Table;
}

namespace grid {

class FooterBar;
class GridDelegate;
class GridHeader;
class RowIndicator;

struct DataGridOptions
{
    bool autoSortMarking = true;     // a title click advances the column's sort marker
    bool incrementalSearch = false;  // typing searches the column instead of starting an edit
    bool findDialog = true;          // Ctrl+F opens the find dialog
    bool confirmDelete = true;       // Ctrl+Delete asks the grid's own question first
    bool cancelUntouchedInsert = true; // a new row left unchanged is cancelled when focus leaves
    bool highlightRequired = false;
    bool enterMovesToNextCell = false;
    bool footer = false;
    // Rows can be selected besides the current one: Shift or Ctrl with a click (in a cell or on
    // the row indicator) or with the arrow, page and Home/End keys, Ctrl+A for every row shown;
    // Ctrl+C copies the selected rows (or the current one) as tab-separated text.
    bool rowSelection = false;
};

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setTable(memtable::Table *table);
    memtable::Table *table() const;
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const;
    int columnIndex(const QString &fieldName) const;
    GridModel *gridModel() const { return model_; }
    GridHeader *gridHeader() const { return header_; }

    void setOptions(const DataGridOptions &o);
    const DataGridOptions &options() const { return options_; }
    // Runs work and shows what fails; the window sets the application's default handling.
    void setErrorHandler(GridModel::Guard guard);
    // The grid's own delete question (answers true to go on).
    std::function<bool()> deleteQuestion;
    // The key-down handler of the window: returns true when it consumed the key.
    std::function<bool(QKeyEvent *)> onKeyDown;

    // ---- Filter row
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const;
    // Sets a column's filter cell and applies the row's filter to the table.
    void setColumnFilter(int col, const QString &text);
    void clearFilters();
    // The filter text the row's cells make (throws DbError on a bad cell).
    QString filterText() const;
    void applyFilter();

    // ---- Sorting
    // A title click: advances the marker (with autoSortMarking) and emits titleBtnClick.
    void clickTitle(int col);
    // Sorts the table by the marked columns.
    void applySorting();

    // Widens a column to show its title and the longest text of the rows shown whole, within
    // maxWidth; for a table of a few hundred rows (a catalogue), not a schedule.
    void fitColumnToContents(int col, int maxWidth);

    // ---- Rows
    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int h);
    void deleteCurrent();
    // Moves to the first row, from the current one on, whose text in column col starts with text.
    bool incrementalSearch(int col, const QString &text);
    const QString &searchText() const { return searchText_; }
    // Opens the find dialog, or brings back the one already open. It closes with the grid's window.
    void openFindDialog();
    FindDialog *findDialog() const { return findDialog_; }

    // ---- Rows selected besides the current one (with the rowSelection option)
    int selectedRowCount() const { return model_->selectedCount(); }
    // Top to bottom as the grid shows them.
    std::vector<memtable::RowId> selectedRowIds() const { return model_->selectedRowIds(); }
    void selectAllRows();
    void clearRowSelection();
    // The selected rows, or the current one when none is, as tab-separated text with a title
    // line: the columns shown, in the order shown, each value as the grid shows it.
    QString rowsText() const;
    // Puts rowsText() on the clipboard.
    void copyRows();
    // Runs instead of deleting the current row when rows are selected (Ctrl+Delete); the window
    // deletes them under its rules.
    std::function<void()> deleteSelection;

    // ---- Cell editor
    // The editor open in the current cell, or nullptr.
    QWidget *openEditor() const;
    // Whether the open editor holds a value the cell does not have yet.
    bool editorHasChange() const;
    // Writes what the open cell editor holds into the row and closes the editor, the focus going
    // back to the grid. When the row cannot take the value the reason has been shown, the editor
    // stays open with the text, and the result is false. True when no editor is open.
    bool commitEditor();
    // Closes the open cell editor without writing it.
    void discardEditor();
    // An insert was refused: what the user types next was meant for the new row and must not
    // edit the current one. Typing is refused (with a beep) until the user moves, clicks or asks
    // for an edit.
    void holdTyping() { typingHeld_ = true; }
    bool typingHeld() const { return typingHeld_; }

    // ---- Columns shown
    // Shows or hides a column; the layout keeps it. The last column shown stays.
    void setColumnVisible(int col, bool visible);
    // Fills menu with one checkable entry per column, in visual order, that shows or hides it
    // (the header's context menu; a window may offer the same list in its own menu).
    void fillColumnsMenu(QMenu *menu);

    // ---- Layout
    std::vector<int> visualOrder() const;
    QByteArray saveLayout() const;
    bool restoreLayout(const QByteArray &bytes, LayoutParts parts = allLayoutParts());

    FooterBar *footerBar() const { return footer_; }

Q_SIGNALS:
    void titleBtnClick(int col);
    void editButtonClicked(int col);
    void rowSelectionChanged();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void hideEvent(QHideEvent *e) override;
    // An editor whose value the row refused stays open instead of closing.
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void modelReset();
    void columnsApplied();
    int defaultWidth(int col) const;
    void syncViewToTable();
    void viewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void filterEdited(int col, const QString &text);
    bool handleSearchKey(QKeyEvent *e);
    void placeFooter();
    void tableStateChanged();
    // Makes row current (in column col, or the current column); false when the row the cursor
    // is on did not let it go.
    bool moveToRow(int row, int col = -1);
    // A click with Shift or Ctrl, or on the row indicator: moves there and selects.
    void selectByClick(int row, int col, Qt::KeyboardModifiers mods, bool indicator);
    // Shift with a key that moves between rows, and the selection's own keys.
    bool handleSelectionKey(QKeyEvent *e);

    GridModel *model_;
    GridHeader *header_;
    RowIndicator *indicator_;
    GridDelegate *delegate_;
    FooterBar *footer_;
    DataGridOptions options_;
    int rowHeight_ = 0;
    bool syncing_ = false;
    bool inGeometry_ = false;
    int lastColumn_ = 0;
    QString searchText_;
    int searchColumn_ = -1;
    bool applyingWidths_ = false; // the grid, not the user, sizes the columns
    bool committing_ = false;
    bool keepEditor_ = false;     // the last commit was refused: the editor stays
    bool tableWasEditing_ = false;
    bool typingHeld_ = false;
    QPointer<FindDialog> findDialog_;
};

} // namespace grid
