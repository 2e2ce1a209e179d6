#pragma once
// The row indicator at the left of a DataGrid and the footer row under its cells.
#include <QHeaderView>
#include <QWidget>

namespace grid {

class GridModel;

// Marks the current row: a triangle while browsing, an I-beam while it is edited, an asterisk
// while it is being inserted; selected rows are filled. A press on a row, and a drag over rows,
// are the grid's to act on.
class RowIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit RowIndicator(QWidget *parent = nullptr);
    void setGridModel(GridModel *model) { model_ = model; }

Q_SIGNALS:
    void rowPressed(int row, Qt::KeyboardModifiers modifiers);
    void rowDragged(int row);

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    GridModel *model_ = nullptr;
};

// Footer cells aligned under the columns, showing sums, counts or fixed texts.
class FooterBar : public QWidget
{
    Q_OBJECT
public:
    FooterBar(QHeaderView *header, int indicatorWidth, QWidget *parent);
    void setGridModel(GridModel *model) { model_ = model; }
    void setIndicatorWidth(int w) { indicatorWidth_ = w; }
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QHeaderView *header_;
    GridModel *model_ = nullptr;
    int indicatorWidth_;
};

} // namespace grid
