/*
 * Paints the grid's row indicator and footer bar from a GridModel given through setGridModel;
 * without a model each paints only plain header sections or background. The indicator draws every
 * row as a header section, fills selected rows with the highlight colour, and draws on the model's
 * current row a glyph chosen by the table's state. Left-button presses and drags over a row are
 * sent out as signals before the header's own handling. The footer follows the column header's
 * visual order, scroll position and section widths, shifted right by the indicator width.
 */
#include "gridparts.h"

#include "gridmodel.h"
#include "memtable/table.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace grid {

RowIndicator::RowIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(14);
}

void RowIndicator::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    if (model_ && model_->isRowSelected(logical))
        p->fillRect(rect.adjusted(1, 1, -1, -1), palette().color(QPalette::Highlight));
    // Only the current row gets a glyph; currentRow() gives -1 when there is none, so no row
    // matches then.
    if (!model_ || !model_->table() || logical != model_->currentRow())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Selected rows are filled with the highlight colour, so the glyph takes the matching text
    // colour to stay visible.
    const QColor ink = palette().color(model_->isRowSelected(logical) ? QPalette::HighlightedText : QPalette::ButtonText);
    const QPointF c = QRectF(rect).center();
    switch (model_->table()->state()) {
    // An I-beam: a 10-pixel upright with 5-pixel bars at both ends.
    case memtable::TableState::Edit: {
        p->setPen(QPen(ink, 1.2));
        p->drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
        p->drawLine(QPointF(c.x() - 2.5, c.y() - 5), QPointF(c.x() + 2.5, c.y() - 5));
        p->drawLine(QPointF(c.x() - 2.5, c.y() + 5), QPointF(c.x() + 2.5, c.y() + 5));
        break;
    }
    case memtable::TableState::Insert:
        p->setPen(QPen(ink, 1.4));
        // Three 8-pixel strokes through the centre at 0°, 60° and 120° make a six-armed asterisk.
        for (int a = 0; a < 3; ++a) {
            const double rad = a * 3.14159265 / 3.0;
            const QPointF d(4 * std::cos(rad), 4 * std::sin(rad));
            p->drawLine(c - d, c + d);
        }
        break;
    default: {
        QPainterPath tri;
        tri.moveTo(c.x() - 2.5, c.y() - 4.5);
        tri.lineTo(c.x() + 3, c.y());
        tri.lineTo(c.x() - 2.5, c.y() + 4.5);
        tri.closeSubpath();
        p->fillPath(tri, ink);
        break;
    }
    }
    p->restore();
}

void RowIndicator::mousePressEvent(QMouseEvent *e)
{
    // logicalIndexAt gives -1 below the last row, and such presses emit nothing.
    const int row = logicalIndexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && row >= 0)
        Q_EMIT rowPressed(row, e->modifiers());
    QHeaderView::mousePressEvent(e);
}

void RowIndicator::mouseMoveEvent(QMouseEvent *e)
{
    const int row = logicalIndexAt(e->position().toPoint());
    // During a move button() is NoButton, so the held buttons are checked instead.
    if ((e->buttons() & Qt::LeftButton) && row >= 0)
        Q_EMIT rowDragged(row);
    QHeaderView::mouseMoveEvent(e);
}

FooterBar::FooterBar(QHeaderView *header, int indicatorWidth, QWidget *parent)
    : QWidget(parent), header_(header), indicatorWidth_(indicatorWidth)
{
}

int FooterBar::rowHeight() const { return fontMetrics().height() + 6; }

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!model_)
        return;
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = QRect(0, 0, indicatorWidth_, height());
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    // The clip keeps columns scrolled to the left from painting over the cell under the indicator.
    p.setClipRect(QRect(indicatorWidth_, 0, width() - indicatorWidth_, height()));
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (header_->isSectionHidden(logical))
            continue;
        // Example: indicator width 14 and a section at viewport x 0, 80 wide give a cell spanning
        // x 14 to 93.
        const QRect r(indicatorWidth_ + header_->sectionViewportPosition(logical), 0, header_->sectionSize(logical),
                      height());
        if (r.right() < indicatorWidth_ || r.left() > width())
            continue;
        opt.rect = r;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        const QString text = model_->footerText(logical);
        if (text.isEmpty())
            continue;
        const QRect tr = r.adjusted(3, 0, -4, 0);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(tr, Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
    }
}

} // namespace grid
