/*
 * Shows a report template as a graphics scene and turns mouse and keyboard actions into model
 * edits. Scene units are millimetres. Each band is a BandItem stacked down the page, and its
 * objects are ObjectItem children, so an object's position is relative to its band. Items only
 * show a drag while it happens; on release they report the new geometry to the scene. The scene
 * queues that change to the model, and the model's changed signal makes rebuild() throw away every
 * item and create them again. The selection is kept in the scene, not in the items, so it survives
 * those rebuilds.
 */
#include "designerscene.h"

#include "textmeasure.h"
#include "prepared.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace tabulon::report {

namespace {

// Side of the square resize handle drawn at an object's bottom right corner, and how close a press
// must be to that corner to start a resize.
constexpr double kHandle = 1.5; // mm: the corner that resizes
constexpr double kMinSize = 1.0;

// A text box or line of a band; moved by dragging, resized by its bottom right corner.
class ObjectItem : public QGraphicsItem
{
public:
    // The item is placed at the object's top left in its parent band's coordinates. It keeps its
    // own copy of the object, so it only changes after a rebuild.
    ObjectItem(DesignerScene &scene, BandKind band, int index, const ReportObject &object)
        : scene_(scene), band_(band), index_(index), object_(object)
    {
        setFlags(ItemIsSelectable | ItemIsFocusable);
        setPos(object.rect.topLeft());
        setAcceptHoverEvents(true);
    }
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    BandKind band() const { return band_; }
    int index() const { return index_; }

    // A line keeps its direction in a signed width and height. The box is normalized so that the
    // item bounds of a line drawn up or left are not inverted.
    QRectF box() const
    {
        QRectF r(QPointF(0, 0), object_.rect.size());
        return object_.kind == ObjectKind::Line ? r.normalized() : r;
    }
    // One millimetre of margin leaves room for the pen width and for the half of the handle that
    // sticks out past the corner.
    QRectF boundingRect() const override { return box().adjusted(-1, -1, 1, 1); }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // During a resize drag, current() gives the dragged size instead of the stored one, so the
        // preview and the final rect come from the same numbers.
        const QRectF r = current();
        if (object_.kind == ObjectKind::Line) {
            p->setPen(QPen(Qt::black, std::max(0.1, object_.lineWidth)));
            p->drawLine(QPointF(0, 0), QPointF(r.width(), r.height()));
        } else {
            // The font is scaled by millimetres per logical pixel of the paint device. Without a
            // device, 96 dpi is assumed.
            const double dpi = p->device() ? p->device()->logicalDpiY() : 96;
            p->setFont(qtFont(object_.font, 25.4 / dpi));
            p->setPen(Qt::black);
            int flags = object_.align == HAlign::Center ? Qt::AlignHCenter : object_.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
            flags |= object_.valign == VAlign::Center ? Qt::AlignVCenter : object_.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
            if (object_.wordWrap)
                flags |= Qt::TextWordWrap;
            p->drawText(r.adjusted(kTextPaddingX, kTextPaddingY, -kTextPaddingX, -kTextPaddingY), flags, object_.text);
            const FrameSpec &f = object_.frame;
            p->setPen(QPen(Qt::black, std::max(0.1, f.width)));
            if (f.left) p->drawLine(r.topLeft(), r.bottomLeft());
            if (f.top) p->drawLine(r.topLeft(), r.topRight());
            if (f.right) p->drawLine(r.topRight(), r.bottomRight());
            if (f.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
            // A text box with no frame sides still gets a dotted grey outline, so it can be seen
            // and grabbed in the designer.
            if (!f.any()) {
                p->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
                p->drawRect(r);
            }
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.normalized());
            p->setBrush(QColor(0, 90, 200));
            p->drawRect(QRectF(r.bottomRight() - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        scene_.select(Selection{band_, index_});
        const QPointF corner(object_.rect.width(), object_.rect.height());
        // The press is a resize only when it lands within kHandle mm of the bottom right corner.
        // Anywhere else the press starts a move.
        resizing_ = QLineF(e->pos(), corner).length() <= kHandle;
        pressScene_ = e->scenePos();
        dragged_ = false;
        e->accept();
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        const QPointF d = e->scenePos() - pressScene_;
        // Moves under 0.3 mm are ignored until a drag has started, so a plain click to select does
        // not nudge the object.
        if (!dragged_ && QLineF(QPointF(0, 0), d).length() < 0.3)
            return;
        dragged_ = true;
        // The bounding rect changes during a resize, so the scene must be told before the geometry
        // changes.
        prepareGeometryChange();
        // The offset is always measured from the press point and snapped as a whole. The position
        // is reset from the stored top left each time, so rounding errors do not build up over
        // many move events.
        delta_ = QPointF(DesignerScene::snap(d.x()), DesignerScene::snap(d.y()));
        if (!resizing_)
            setPos(object_.rect.topLeft() + delta_);
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        // A click without a drag leaves the model alone, which also avoids an empty undo step.
        if (!dragged_)
            return;
        QRectF r = object_.rect;
        if (resizing_) {
            r.setSize(current().size());
        } else {
            r.moveTopLeft(object_.rect.topLeft() + delta_);
        }
        scene_.objectDragged(band_, index_, r, resizing_); // the scene is rebuilt: this item goes
    }

    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *) override
    {
        if (object_.kind == ObjectKind::Text)
            Q_EMIT scene_.editTextRequested();
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        const QPointF corner(object_.rect.width(), object_.rect.height());
        setCursor(QLineF(e->pos(), corner).length() <= kHandle ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

private:
    QRectF current() const
    {
        QRectF r(QPointF(0, 0), object_.rect.size());
        if (resizing_ && dragged_) {
            // Lines may go negative, which flips their direction when dragged past their start.
            // Text boxes stop at kMinSize. Example: width 10 with delta x of -15 gives 1 for a
            // text box and -5 for a line.
            const double minW = object_.kind == ObjectKind::Line ? -1e6 : kMinSize;
            r.setWidth(std::max(minW, object_.rect.width() + delta_.x()));
            r.setHeight(std::max(minW, object_.rect.height() + delta_.y()));
        }
        return r;
    }

    DesignerScene &scene_;
    BandKind band_;
    int index_;
    ReportObject object_;
    bool resizing_ = false;
    bool dragged_ = false;
    QPointF pressScene_, delta_;
};

// A band's area with its caption above it; its bottom edge drags to change the height.
class BandItem : public QGraphicsItem
{
public:
    BandItem(DesignerScene &scene, const Band &band, double width, bool selected)
        : scene_(scene), band_(band), width_(width), selected_(selected)
    {
        setAcceptHoverEvents(true);
        // Lies beneath scene items that keep the default z value.
        setZValue(-1);
    }
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    BandKind kind() const { return band_.kind; }
    void setBandSelected(bool on)
    {
        selected_ = on;
        update();
    }
    QRectF boundingRect() const override
    {
        // Covers the caption strip above y = 0 and a margin of 1.5 below the bottom edge, so the
        // dragged edge is repainted.
        return QRectF(-1, -DesignerScene::kCaption, width_ + 2, DesignerScene::kCaption + height() + 1.5);
    }
    // While the bottom edge is dragged, the shown height is the stored height plus the snapped
    // drag, never below zero.
    double height() const { return std::max(0.0, band_.height + delta_); }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF caption(0, -DesignerScene::kCaption, width_, DesignerScene::kCaption - 0.5);
        p->fillRect(caption, selected_ ? QColor(190, 210, 240) : QColor(225, 225, 225));
        const double dpi = p->device() ? p->device()->logicalDpiY() : 96;
        FontSpec f;
        f.size = 8;
        p->setFont(qtFont(f, 25.4 / dpi));
        p->setPen(QColor(60, 60, 60));
        QString text = bandKindTitle(band_.kind);
        if (isDataBand(band_.kind))
            text += band_.dataSet.isEmpty() ? QStringLiteral(": (без набора данных)") : QStringLiteral(": ") + band_.dataSet;
        p->drawText(caption.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QRectF area(0, 0, width_, height());
        p->fillRect(area, Qt::white);
        p->setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
        p->drawRect(area);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        scene_.select(Selection{band_.kind, -1});
        // A resize starts only within 1 mm of the stored bottom edge. A press anywhere else on the
        // band just selects it.
        resizing_ = std::abs(e->pos().y() - band_.height) <= 1.0;
        press_ = e->scenePos().y();
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!resizing_)
            return;
        prepareGeometryChange();
        delta_ = DesignerScene::snap(e->scenePos().y() - press_);
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        // A release after a drag that came back to its start sends nothing.
        if (resizing_ && delta_ != 0)
            scene_.bandResized(band_.kind, height());
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override
    {
        // Double clicks on the caption (negative y) are ignored. Only the band's area adds an
        // object there.
        if (e->pos().y() >= 0)
            scene_.bandDoubleClicked(band_.kind, e->pos());
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        setCursor(std::abs(e->pos().y() - band_.height) <= 1.0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }

private:
    DesignerScene &scene_;
    Band band_;
    double width_;
    bool selected_;
    bool resizing_ = false;
    double press_ = 0, delta_ = 0;
};

} // namespace

DesignerScene::DesignerScene(DesignerModel &model, QObject *parent) : QGraphicsScene(parent), model_(model)
{
    // Every model change rebuilds the whole scene, which is how undo, redo and edits made
    // elsewhere become visible.
    connect(&model_, &DesignerModel::changed, this, &DesignerScene::rebuild);
    rebuild();
}

double DesignerScene::snap(double v) { return std::round(v / kGrid) * kGrid; }

// Walks the bands in template order. Each band takes its caption height, then its own height plus
// a 2 mm gap. Example: the third band starts at 3·kCaption + h0 + h1 + 4. If several bands share a
// kind, the first one's top is returned. An absent kind gives the position after all bands.
double DesignerScene::bandTop(BandKind kind) const
{
    double y = 0;
    for (const Band &b : model_.reportTemplate().bands) {
        y += kCaption;
        if (b.kind == kind)
            return y;
        y += b.height + 2;
    }
    return y;
}

void DesignerScene::rebuild()
{
    // While this is set, select() only records the new selection and does not walk items that
    // clear() is deleting.
    rebuilding_ = true;
    clear();
    const ReportTemplate &t = model_.reportTemplate();
    const double width = t.page.contentWidth();
    // The stored selection is pruned against the new template. If the band is gone, nothing is
    // selected. If the object index no longer exists, the selection falls back to the band itself.
    if (selection_) {
        const Band *b = t.band(selection_->band);
        if (!b)
            selection_.reset();
        else if (selection_->object >= int(b->objects.size()))
            selection_->object = -1;
    }
    for (const Band &b : t.bands) {
        const double top = bandTop(b.kind);
        auto *band = new BandItem(*this, b, width, selection_ && selection_->band == b.kind && selection_->object < 0);
        band->setPos(0, top);
        addItem(band);
        for (size_t i = 0; i < b.objects.size(); ++i) {
            auto *o = new ObjectItem(*this, b.kind, int(i), b.objects[i]);
            o->setParentItem(band);
            if (selection_ && selection_->band == b.kind && selection_->object == int(i))
                o->setSelected(true);
        }
    }
    // With no bands the scene is 20 mm tall. Margins of 5 mm on the left and top and 15 mm below
    // keep the page off the view's edges.
    const double bottom = t.bands.empty() ? 20 : bandTop(t.bands.back().kind) + t.bands.back().height;
    setSceneRect(QRectF(-5, -5, width + 10, bottom + 15));
    rebuilding_ = false;
    Q_EMIT selectionMoved();
}

void DesignerScene::select(const std::optional<Selection> &s)
{
    // Repeating the current selection does nothing, so it does not emit selectionMoved again.
    if (selection_ == s)
        return;
    selection_ = s;
    if (rebuilding_)
        return;
    for (QGraphicsItem *item : items()) {
        if (item->type() == BandItem::Type) {
            auto *b = static_cast<BandItem *>(item);
            b->setBandSelected(s && s->band == b->kind() && s->object < 0);
        } else if (item->type() == ObjectItem::Type) {
            auto *o = static_cast<ObjectItem *>(item);
            o->setSelected(s && s->band == o->band() && s->object == o->index());
        }
    }
    Q_EMIT selectionMoved();
}

void DesignerScene::objectDragged(BandKind band, int index, const QRectF &rect, bool resized)
{
    const ReportObject *o = model_.object(band, index);
    if (!o)
        return;
    ReportObject changed = *o;
    // All four edges are snapped, so a move or resize always ends on the grid even though drag
    // offsets were only snapped relative to the press point.
    changed.rect = QRectF(snap(rect.x()), snap(rect.y()), snap(rect.width()), snap(rect.height()));
    // Queued because changing the model triggers rebuild(), which deletes the item whose mouse
    // handler is still running. The lambda captures the object by value for the same reason.
    QMetaObject::invokeMethod(this, [this, band, index, changed, resized] {
        model_.changeObject(band, index, changed, resized ? QStringLiteral("Изменить размер") : QStringLiteral("Переместить"));
    }, Qt::QueuedConnection);
}

void DesignerScene::bandResized(BandKind band, double height)
{
    // Queued for the same reason as objectDragged: the BandItem calling this is destroyed by the
    // rebuild.
    QMetaObject::invokeMethod(this, [this, band, height] { model_.setBandHeight(band, snap(height)); }, Qt::QueuedConnection);
}

void DesignerScene::bandDoubleClicked(BandKind band, const QPointF &at)
{
    QMetaObject::invokeMethod(this, [this, band, at] {
        const Band *b = model_.band(band);
        if (!b)
            return;
        // The new box is as tall as the room left below the click, capped at 6 mm and never under
        // kMinSize. Example: a band 10 mm high clicked at y 7 gives 3 mm, and clicked at y 2 gives
        // 6 mm.
        const double h = std::min(6.0, std::max(kMinSize, b->height - snap(at.y())));
        const int i = model_.addObject(band, ReportObject::textBox(QRectF(snap(at.x()), snap(at.y()), 40, h), QStringLiteral("Текст")));
        // The new object is selected and text editing is requested at once, so typing replaces the
        // placeholder text.
        select(Selection{band, i});
        Q_EMIT editTextRequested();
    }, Qt::QueuedConnection);
}

DesignerView::DesignerView(DesignerScene *scene, QWidget *parent) : QGraphicsView(scene, parent), scene_(scene)
{
    setBackgroundBrush(QColor(200, 200, 200));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setZoom(1.0);
}

void DesignerView::setZoom(double zoom)
{
    // Zoom stays between a quarter and four times the actual size.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    // Pixels per millimetre, so scene coordinates stay in millimetres. Example: 96 dpi at zoom 1
    // gives about 3.78 pixels per mm.
    const double perMm = logicalDpiX() / 25.4 * zoom_;
    setTransform(QTransform::fromScale(perMm, perMm));
}

void DesignerView::keyPressEvent(QKeyEvent *event)
{
    const auto sel = scene_->selection();
    DesignerModel &model = scene_->model();
    // Keys act only when an object is selected. With a band or nothing selected, every key goes to
    // QGraphicsView.
    const ReportObject *o = sel && sel->object >= 0 ? model.object(sel->band, sel->object) : nullptr;
    if (o) {
        // Ctrl gives a fine step of 0.1 mm. Otherwise each press moves by one grid step.
        const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : DesignerScene::kGrid;
        QPointF d;
        switch (event->key()) {
        case Qt::Key_Left: d = QPointF(-step, 0); break;
        case Qt::Key_Right: d = QPointF(step, 0); break;
        case Qt::Key_Up: d = QPointF(0, -step); break;
        case Qt::Key_Down: d = QPointF(0, step); break;
        case Qt::Key_Delete:
            model.removeObject(sel->band, sel->object);
            // After deleting, the object's band stays selected, so further keys do not point at an
            // index that is gone.
            scene_->select(Selection{sel->band, -1});
            return;
        case Qt::Key_Return: case Qt::Key_Enter:
            Q_EMIT scene_->editTextRequested();
            return;
        default: break;
        }
        if (!d.isNull()) {
            ReportObject changed = *o;
            // With Shift held, the arrows resize from the bottom right corner, with the same
            // minimums as a mouse drag.
            if (event->modifiers() & Qt::ShiftModifier) {
                changed.rect.setWidth(std::max(o->kind == ObjectKind::Line ? -1e6 : kMinSize, o->rect.width() + d.x()));
                changed.rect.setHeight(std::max(o->kind == ObjectKind::Line ? -1e6 : kMinSize, o->rect.height() + d.y()));
                model.changeObject(sel->band, sel->object, changed, QStringLiteral("Изменить размер"));
            } else {
                changed.rect.translate(d);
                model.changeObject(sel->band, sel->object, changed, QStringLiteral("Переместить"));
            }
            return;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

} // namespace tabulon::report
