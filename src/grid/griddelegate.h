#pragma once
// Cell painting and in-place editors of a DataGrid: line editors, lookup drop-downs (with an
// optional first row that clears the value), pick lists, spin boxes and the ellipsis button.
#include "gridcolumn.h"
#include "gridmodel.h"

#include <QStyledItemDelegate>
#include <optional>

namespace grid {

class DropDownBox;

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(GridModel *model, QAbstractItemView *view);

    // The button area of a cell that shows one.
    static QRect buttonRect(const QRect &cell);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether the editor holds a value other than the cell's, which closing it would write.
    bool hasChange(QWidget *editor, const QModelIndex &index) const;
    // Whether the last write of an editor into the row was refused (the reason has been shown).
    bool writeFailed() const { return writeFailed_; }
    void resetWriteFailure() const { writeFailed_ = false; }

Q_SIGNALS:
    void editButtonClicked(int col);

protected:
    // A selected row is filled with a light shade of the selection colour; the current cell
    // keeps the full colour, so that the cursor shows inside a selection.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void keepListSize(DropDownBox *box, int col) const;
    std::optional<QVariant> pendingValue(QWidget *editor, const QModelIndex &index) const;
    bool write(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const;

    GridModel *model_;
    QAbstractItemView *view_;
    mutable bool writeFailed_ = false;
};

} // namespace grid
