#pragma once
// The model behind a DataGrid: the visible rows of one table, read in place (no copy), with the
// row being inserted shown where the table places it. Editing a cell puts the row into edit.
#include "gridcolumn.h"
#include "memtable/table.h"
#include "rowselection.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace grid {

// How a row is set apart: a background, an icon in one column, a tooltip over the whole row.
struct RowMark
{
    QColor background;
    QIcon icon;
    QString toolTip;
};
// The mark of the row held in cells (a stored row or the row being edited), or none.
using RowMarker = std::function<std::optional<RowMark>(const memtable::Table &table, const memtable::Cell *cells)>;

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        RequiredRole = Qt::UserRole + 1, // bool: the column's field must have a value
        FooterRole,                      // header role: the footer text of a section
    };
    // Runs work; errors reach the user, the result tells whether work ended normally.
    using Guard = std::function<bool(const std::function<void()> &work)>;

    explicit GridModel(QObject *parent = nullptr);

    void setTable(memtable::Table *table);
    memtable::Table *table() const { return table_; }
    // An empty list shows the table's visible fields.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const { return columns_; }
    // Changes of a column's title, sort marker, footer or filter; call columnsChanged() after.
    GridColumn &column(int col) { return columns_[size_t(col)]; }
    std::vector<GridColumn> &mutableColumns() { return columns_; }
    void columnsChanged();
    memtable::Field *field(int col) const;
    // The field a cell editor writes: the key field of a lookup column, the field itself else.
    memtable::Field *editField(int col) const;

    void setGuard(Guard guard) { guard_ = std::move(guard); }
    bool guarded(const std::function<void()> &work) const;
    void setHighlightRequired(bool on) { highlightRequired_ = on; }
    // Marks rows; the icon goes into the column of iconField. An empty marker marks none.
    void setRowMarker(RowMarker marker, const QString &iconField);
    std::optional<RowMark> rowMark(int row) const;

    // Rows of the model and positions of the table: the row being inserted has no position (-1).
    int insertRow() const;
    int tablePosition(int row) const;
    int modelRow(int tablePosition) const;
    // The model row of the table's current row, -1 when there is none.
    int currentRow() const;

    // True while the rows follow a change of the table (the view's current index then moves
    // by itself and must not move the table).
    bool isUpdating() const { return updating_; }

    // ---- Rows selected besides the current one (model rows; the row being inserted is never
    // one). Changing the filter or reloading the table clears them; rows the table no longer
    // shows drop out.
    const RowSelection &selection() const { return selection_; }
    bool isRowSelected(int row) const;
    int selectedCount() const { return selection_.count(); }
    // Selects the rows from one to the other, either way round; with add the others stay.
    void selectRows(int from, int to, bool add);
    void toggleRowSelected(int row);
    void selectAllRows();
    void clearSelection();
    // Where a Shift range starts, -1 when the anchor is not shown.
    int selectionAnchor() const;
    void setSelectionAnchor(int row);
    // The selected rows, top to bottom.
    std::vector<int> selectedRows() const;
    std::vector<memtable::RowId> selectedRowIds() const;

    QString displayText(int row, int col) const;
    QVariant value(int row, int col) const;
    QString footerText(int col) const;
    static QString formatValue(const QVariant &v);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    void tableCurrentChanged();
    void footersChanged();
    void selectionChanged();

private:
    void resolveFields();
    void tableRowsChanged();
    void tableStateChanged();
    void tableRecordChanged();
    void computeFooters() const;
    memtable::RowId rowId(int row) const;
    // Drops the rows no longer shown, or all of them when the filter changed.
    void followRows();

    QPointer<memtable::Table> table_;
    std::vector<GridColumn> columns_;
    bool defaultColumns_ = true;
    std::vector<memtable::Field *> fields_;
    Guard guard_;
    bool highlightRequired_ = false;
    RowMarker marker_;
    QString markIconField_;
    int cachedRows_ = 0;
    RowSelection selection_;
    QString selectionFilter_; // the filter the selected rows were chosen under
    bool updating_ = false;
    mutable bool footersDirty_ = true;
    mutable std::vector<QString> footers_;
};

// The editor a column gets, Auto resolved.
EditorKind editorKind(const GridModel &model, int col);
// Whether the current cell of such a column shows a button.
bool hasCellButton(EditorKind kind);
// The tooltip line of a cell that opens a list.
QString dropDownCellHint();

} // namespace grid
