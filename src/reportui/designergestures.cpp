/*
 * Carries out the scene's mouse gestures. Each gesture keeps its press point, previews on the
 * scene's items while the mouse moves, and on release sends one model command, after which the
 * model rebuilds the scene. Move and resize apply a snapped delta taken from the lead object (the
 * first selected) to every marked item. The band-height gesture resizes one band item. The rubber
 * band rewrites the scene's selection as the mouse moves. Drawing adds a text box or a straight
 * line and then returns to the select tool. Gestures read and write the scene's private state
 * directly.
 */
#include "designergestures.h"

#include "designeritems.h"

#include <QGraphicsRectItem>
#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {

// How far the mouse goes before a press becomes a drag: a few pixels, at least 0.3 mm.
bool beyondClick(QPointF d, double pixel) { return QLineF(QPointF(), d).length() >= std::max(0.3, 3 * pixel); }

} // namespace

// ------------------------------------------------------------------ move

void DesignerScene::MoveGesture::move(QPointF p)
{
    const QList<ObjectRef> &selected = scene_.selected_;
    const QPointF d = p - press_;
    // The drag starts only past the click threshold, so a plain click on an object just selects it
    // and finish does nothing.
    if (!moving_) {
        if (!beyondClick(d, scene_.pixel()) || selected.isEmpty())
            return;
        moving_ = true;
    }
    DesignerModel &model = scene_.model_;
    const int from = selected.front().band;
    // raw is where the lead object's top-left would land unsnapped, in its own band's coordinates.
    const QRectF lead = objectBox(*model.object(selected.front()));
    const QPointF raw = lead.topLeft() + d;
    // The objects of one band dropped into another band's area go over to it.
    const bool oneBand = std::all_of(selected.begin(), selected.end(), [from](ObjectRef r) { return r.band == from; });
    // The lead's top-left is turned into scene y by adding its band's top, and the band under it
    // (captions excluded) becomes the target. A selection spread over several bands never changes
    // band.
    const int to = oneBand ? scene_.bandAt(QPointF(raw.x(), scene_.bandTop(from) + raw.y()), false) : -1;
    band_ = to >= 0 ? to : from;
    // Snapping happens in the target band's coordinates, while the delta stays in the source
    // band's. For example, with source top 10 and target top 60 the offset is -50: a raw y of 55
    // becomes 5, snaps to 5, and is put back as 55.
    const double offset = scene_.bandTop(from) - scene_.bandTop(band_); // from this band's coordinates to the target's
    QPointF delta(scene_.snap(raw.x()) - lead.left(), scene_.snap(raw.y() + offset) - offset - lead.top());
    // Clamps the delta so that no selected object's left edge goes below zero, and no top edge
    // goes below zero in the target band.
    for (ObjectRef r : selected) {
        const QRectF box = objectBox(*model.object(r));
        delta.setX(std::max(delta.x(), -box.left()));
        delta.setY(std::max(delta.y(), -box.top() - offset));
    }
    delta_ = delta;
    // Only marked items are previewed, each at its model position plus the delta. The model stays
    // unchanged until release.
    for (QGraphicsItem *item : scene_.items())
        if (item->type() == DesignerObjectItem::Type) {
            auto *o = static_cast<DesignerObjectItem *>(item);
            if (o->marked())
                o->setPos(objectBox(o->object()).topLeft() + delta);
        }
}

void DesignerScene::MoveGesture::finish(QPointF)
{
    if (!moving_)
        return;
    // A copy is passed because the model command rebuilds the scene, and the rebuild rewrites
    // selected_.
    const QList<ObjectRef> selected = scene_.selected_;
    // When the objects move to another band, the delta is moved into the target band's coordinates
    // by the difference of the band tops. The moved objects then become the selection.
    if (band_ >= 0 && band_ != selected.front().band) {
        const QPointF delta = delta_ + QPointF(0, scene_.bandTop(selected.front().band) - scene_.bandTop(band_));
        const QList<ObjectRef> moved = scene_.model_.moveObjectsToBand(selected, band_, delta);
        scene_.setCurrent(band_, moved);
    } else if (!delta_.isNull()) {
        scene_.model_.moveObjects(selected, delta_); // rebuilds the scene
    }
}

// ------------------------------------------------------------------ resize

void DesignerScene::ResizeGesture::move(QPointF p)
{
    if (scene_.selected_.isEmpty())
        return;
    const QPointF d = p - press_;
    const QRectF lead = objectBox(*scene_.model_.object(scene_.selected_.front()));
    // The lead object's bottom-right corner is snapped to the grid. The same width and height
    // change is shown on every marked item, and each item's box() applies its own minimums.
    delta_ = QSizeF(scene_.snap(lead.right() + d.x()) - lead.right(), scene_.snap(lead.bottom() + d.y()) - lead.bottom());
    for (QGraphicsItem *item : scene_.items())
        if (item->type() == DesignerObjectItem::Type && static_cast<DesignerObjectItem *>(item)->marked())
            static_cast<DesignerObjectItem *>(item)->setSizeDelta(delta_);
}

void DesignerScene::ResizeGesture::finish(QPointF)
{
    // A resize that never changed the size sends no command.
    if (!delta_.isNull())
        scene_.model_.resizeObjects(scene_.selected_, delta_);
}

// ------------------------------------------------------------------ a band's height

DesignerScene::BandHeightGesture::BandHeightGesture(DesignerScene &scene, QPointF press, int band)
    : Gesture(scene, press), band_(band), origin_(scene.model_.band(band)->height)
{
}

double DesignerScene::BandHeightGesture::height(QPointF p) const
{
    // The new height follows the vertical drag from the height at the press, snapped, and never
    // goes below the band's content bottom.
    return std::max(contentBottom(*scene_.model_.band(band_)), scene_.snap(origin_ + p.y() - press_.y()));
}

void DesignerScene::BandHeightGesture::move(QPointF p)
{
    const double h = height(p);
    // Only the dragged band's item changes during the drag; the model changes once, on release.
    for (QGraphicsItem *item : scene_.items())
        if (item->type() == DesignerBandItem::Type && static_cast<DesignerBandItem *>(item)->index() == band_)
            static_cast<DesignerBandItem *>(item)->setHeight(h);
}

void DesignerScene::BandHeightGesture::finish(QPointF p) { scene_.model_.setBandHeight(band_, height(p)); }

// ------------------------------------------------------------------ the rubber band

void DesignerScene::RubberBandGesture::move(QPointF p)
{
    // The rectangle is created only once the drag passes the click threshold, so a click on empty
    // space shows no rubber band.
    if (!scene_.rubber_) {
        if (!beyondClick(p - press_, scene_.pixel()))
            return;
        scene_.rubber_ = scene_.addRect(QRectF(), QPen(kSelectionColor, 0, Qt::DashLine), QColor(0, 90, 200, 30));
        scene_.rubber_->setZValue(20);
    }
    const QRectF area = QRectF(press_, p).normalized();
    scene_.rubber_->setRect(area);
    // Starts from the selection kept at the press (with Ctrl or Shift held) and adds each object
    // whose whole box lies in the rectangle, skipping any already there.
    QList<ObjectRef> s = base_;
    for (QGraphicsItem *item : scene_.items(area))
        if (item->type() == DesignerObjectItem::Type) {
            auto *o = static_cast<DesignerObjectItem *>(item);
            if (area.contains(o->mapRectToScene(o->box())) && !s.contains(o->ref()))
                s.append(o->ref());
        }
    // Only the newly caught objects are sorted, so the earlier selection, with its lead at the
    // front, keeps its order.
    std::sort(s.begin() + base_.size(), s.end());
    scene_.selected_ = s;
    // The lead's band becomes the chosen band. With nothing selected, band_ stays as it was.
    if (!s.isEmpty())
        scene_.band_ = s.front().band;
    scene_.showSelection();
}

// ------------------------------------------------------------------ drawing

void DesignerScene::DrawGesture::move(QPointF p)
{
    const double top = scene_.bandTop(band_);
    // Both corners are snapped in band coordinates and then put back in scene coordinates. The
    // moving corner is held at the band's left and top edges.
    const QPointF a(scene_.snap(press_.x()), scene_.snap(press_.y() - top) + top);
    const QPointF b(scene_.snap(std::max(0.0, p.x())), scene_.snap(std::max(0.0, p.y() - top)) + top);
    scene_.rubber_->setRect(QRectF(a, b).normalized());
}

void DesignerScene::DrawGesture::finish(QPointF to)
{
    DesignerModel &model = scene_.model_;
    const int band = band_;
    // Nothing is added when the index no longer names a band.
    if (!model.band(band))
        return;
    const double top = scene_.bandTop(band);
    const QPointF a(scene_.snap(std::max(0.0, press_.x())), scene_.snap(std::max(0.0, press_.y() - top)));
    const QPointF b(scene_.snap(std::max(0.0, to.x())), scene_.snap(std::max(0.0, to.y() - top)));
    // A press and release closer than four pixels, or 0.5 mm if that is more, count as a click.
    const bool clicked = QLineF(press_, to).length() < std::max(0.5, 4 * scene_.pixel());
    const bool text = scene_.tool_ == DesignerTool::Text;
    int index = -1;
    if (text) {
        QRectF r = QRectF(a, b).normalized();
        // A click, or a box narrower or lower than kMinSize, gives a default-size text box at the
        // press corner.
        if (clicked || r.width() < DesignerModel::kMinSize || r.height() < DesignerModel::kMinSize)
            r = QRectF(a, QSizeF(kDefaultTextWidth, kDefaultTextHeight));
        index = model.addObject(band, ReportObject::textBox(r, QStringLiteral("Текст")));
    } else {
        QPointF end = b;
        // A clicked line gets the default text width and runs to the right from the press.
        if (clicked)
            end = a + QPointF(kDefaultTextWidth, 0);
        // Lines are drawn straight: along the longer of the two directions.
        else if (std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y()))
            end.setY(a.y());
        else
            end.setX(a.x());
        // Start and end are ordered so the line's rect never gets a negative width or height.
        const QPointF start(std::min(a.x(), end.x()), std::min(a.y(), end.y()));
        end = QPointF(std::max(a.x(), end.x()), std::max(a.y(), end.y()));
        index = model.addObject(band, ReportObject::line(start, end));
    }
    // Switching back to the select tool commits any open edit. The new object is then selected,
    // and a new text box opens straight into the editor.
    scene_.setTool(DesignerTool::Select);
    scene_.setCurrent(band, {ObjectRef{band, index}});
    if (text)
        scene_.beginEdit();
}

} // namespace tabulon::report
