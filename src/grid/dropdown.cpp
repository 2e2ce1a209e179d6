#include "dropdown.h"

#include "gridmodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionSizeGrip>

namespace grid {
namespace {

// Resizes the window it sits in (the list's popup) by dragging; the popup has no frame of the
// window manager to do it with.
class ListGrip : public QWidget
{
public:
    ListGrip(QWidget *parent, std::function<void(QSize)> done) : QWidget(parent), done_(std::move(done))
    {
        const int side = std::max(10, style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, this) * 2 / 3);
        setFixedSize(side, side);
        setCursor(Qt::SizeFDiagCursor);
    }
    ~ListGrip() override { qApp->removeEventFilter(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionSizeGrip o;
        o.initFrom(this);
        o.corner = Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &o, &p, this);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        start_ = e->globalPosition().toPoint();
        startSize_ = window()->size();
        // A popup hands the mouse to whatever lies under it: the drag follows every move until
        // the button goes up, wherever the pointer is.
        qApp->installEventFilter(this);
        e->accept();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseMove)
            drag(e->globalPosition().toPoint());
        else if (e->button() == Qt::LeftButton)
            finish();
        return true;
    }
    void mouseMoveEvent(QMouseEvent *e) override { drag(e->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            finish();
    }

private:
    void drag(QPoint global)
    {
        if (!startSize_.isValid())
            return;
        QWidget *w = window();
        QSize s = startSize_ + QSize(global.x() - start_.x(), global.y() - start_.y());
        s = s.expandedTo(w->minimumSizeHint()).expandedTo(QSize(40, 30));
        if (const QScreen *screen = w->screen()) {
            const QRect avail = screen->availableGeometry();
            s = s.boundedTo(QSize(avail.right() + 1 - w->x(), avail.bottom() + 1 - w->y()));
        }
        w->resize(s);
    }
    void finish()
    {
        qApp->removeEventFilter(this);
        if (startSize_.isValid() && window()->size() != startSize_ && done_)
            done_(window()->size());
        startSize_ = QSize();
    }

private:
    std::function<void(QSize)> done_;
    QPoint start_;
    QSize startSize_;
};

} // namespace

DropDownBox::DropDownBox(QWidget *parent) : QComboBox(parent) {}

int DropDownBox::listWidth() const
{
    const QAbstractItemView *v = view();
    const QFontMetrics fm(v->font());
    int text = 0;
    for (int i = 0; i < count(); ++i)
        text = std::max(text, fm.horizontalAdvance(itemText(i)));
    const QStyle *s = v->style();
    // The entry's margins, the list's frame and a scroll bar that may appear.
    const int chrome = 2 * v->frameWidth() + s->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v)
        + 2 * s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 12;
    int w = std::max({text + chrome, width(), minListWidth_});
    if (const QScreen *screen = this->screen())
        w = std::min(w, screen->availableGeometry().width());
    return w;
}

void DropDownBox::addGrip()
{
    QWidget *container = view()->parentWidget();
    auto *layout = container ? qobject_cast<QBoxLayout *>(container->layout()) : nullptr;
    if (!layout)
        return;
    grip_ = new ListGrip(container, [this](QSize s) { listResized(s); });
    grip_->setObjectName(QStringLiteral("dropDownGrip"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(grip_);
    layout->addLayout(row);
}

void DropDownBox::listResized(QSize size)
{
    userSize_ = size;
    if (onListResized)
        onListResized(size);
}

QString DropDownBox::cellHint() { return dropDownCellHint(); }

void DropDownBox::showPopup()
{
    view()->setMinimumWidth(listWidth());
    if (!grip_)
        addGrip();
    QComboBox::showPopup();
    // Left without a current entry, the list would take its first one unmarked on getting the
    // focus, and the first Down would land on the second.
    if (count() > 0 && view()->selectionModel()) {
        const int at = isEditable() ? findText(currentText()) : currentIndex();
        view()->selectionModel()->setCurrentIndex(model()->index(std::max(0, at), modelColumn(), rootModelIndex()),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    QWidget *container = view()->parentWidget();
    if (!container || !container->isVisible())
        return;
    // The box placed the list for its entries alone: the grip's row and a size the user gave
    // come on top, kept on the screen.
    QRect g = container->geometry();
    QSize want = userSize_.isValid() ? userSize_ : g.size() + QSize(0, grip_ ? grip_->height() : 0);
    if (const QScreen *screen = container->screen()) {
        const QRect avail = screen->availableGeometry();
        want = want.boundedTo(avail.size());
        g.setSize(want);
        if (g.bottom() > avail.bottom())
            g.moveBottom(avail.bottom());
        if (g.right() > avail.right())
            g.moveRight(avail.right());
    } else {
        g.setSize(want);
    }
    container->setGeometry(g);
}

} // namespace grid
