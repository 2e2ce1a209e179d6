/*
 * Keeps a QGraphicsScene in step with a DesignerModel. Every model change rebuilds all band and
 * object items, stacking the bands downward with a caption strip above each, and reapplies the
 * selection. Mouse presses pick a handle, an object, a band edge or an empty place and start a
 * gesture; later moves and the release are passed to that gesture, which sends one model command.
 * The selection (selected_, lead first) and the chosen band (band_) belong to the scene and are
 * set through setCurrent and shown by showSelection. One in-place text editor can outlive
 * rebuilds; it is committed, cancelled, or dropped when its object disappears.
 */
#include "designerscene.h"

#include "designergestures.h"
#include "designeritems.h"
#include "report/pagepainter.h"
#include "report/textmeasure.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QGraphicsView>
#include <QTextCursor>
#include <cmath>

namespace tabulon::report {

DesignerScene::DesignerScene(DesignerModel &model, QObject *parent, ReportDataSource *source)
    : QGraphicsScene(parent), model_(model), source_(source)
{
    // A few dozen items, rebuilt after every change and moved while dragged: an index would only
    // lag behind them.
    setItemIndexMethod(NoIndex);
    // Each model change replaces every item, so positions and marks are always taken from the
    // model again.
    connect(&model_, &DesignerModel::changed, this, &DesignerScene::rebuild);
    rebuild();
}

DesignerScene::~DesignerScene()
{
    // The editor is taken out of the scene and deleted later, apart from the items the scene
    // itself deletes.
    detachEditor();
}

double DesignerScene::snap(double v) const
{
    // Snaps to the grid step, or to 0.1 mm with the grid off, then rounds to hundredths. For
    // example, with a step of 2.5, 6.3 gives 2.52, rounds to 3, and ends as 7.5.
    const double step = grid_ ? gridStep_ : 0.1;
    return std::round(std::round(v / step) * step * 100) / 100;
}

void DesignerScene::setGridEnabled(bool on)
{
    grid_ = on;
    update();
}

void DesignerScene::setGridStep(double mm)
{
    gridStep_ = std::clamp(mm, 0.1, 20.0);
    update();
}

void DesignerScene::setTool(DesignerTool tool)
{
    if (tool_ == tool)
        return;
    // An open edit is committed first, so switching to a drawing tool keeps the typed text.
    commitEdit();
    tool_ = tool;
    Q_EMIT toolChanged(tool);
}

double DesignerScene::bandTop(int index) const
{
    // Bands stack down from 0: each has kCaption above its area and kGap after it. With a caption
    // of 5, a gap of 3 and heights 20 and 30, band 0 starts at 5 and band 1 at 33. An index past
    // the last band returns the sum of all captions, heights and gaps.
    double y = 0;
    const auto &bands = model_.reportTemplate().bands;
    for (int i = 0; i < int(bands.size()); ++i) {
        y += kCaption;
        if (i == index)
            return y;
        y += bands[size_t(i)].height + kGap;
    }
    return y;
}

int DesignerScene::bandAt(QPointF p, bool withCaption) const
{
    const auto &bands = model_.reportTemplate().bands;
    const double width = model_.reportTemplate().page.contentWidth();
    // Nothing outside the content width is on a band.
    if (p.x() < 0 || p.x() > width)
        return -1;
    for (int i = 0; i < int(bands.size()); ++i) {
        const double top = bandTop(i);
        // withCaption stretches each band's range up over its caption strip. The area's bottom
        // edge counts as inside.
        if (p.y() >= top - (withCaption ? kCaption : 0) && p.y() <= top + bands[size_t(i)].height)
            return i;
    }
    return -1;
}

double DesignerScene::pixel() const
{
    // Gives one view pixel in millimetres from the first view's horizontal scale, for example 0.25
    // at 4 pixels per mm. The result is 0.25 when there is no view or the scale is not positive.
    if (views().isEmpty())
        return 0.25;
    const double scale = views().front()->transform().m11();
    return scale > 0 ? 1.0 / scale : 0.25;
}

QString DesignerScene::bandCaption(int index) const { return model_.bandCaption(index, source_); }

void DesignerScene::rebuild()
{
    // The editor survives: a change made elsewhere while a text is edited does not end it.
    DesignerTextEditor *editor = editor_;
    // The editor is taken out before clear(), so it is not deleted with the other items.
    if (editor)
        removeItem(editor);
    editor_ = nullptr;
    clear();
    rubber_ = nullptr;
    // clear() deleted the rubber rectangle, and a gesture in progress ends with the rebuild.
    gesture_.reset();
    const ReportTemplate &t = model_.reportTemplate();
    const double width = t.page.contentWidth();
    // Refs that no longer name an object are dropped, and the chosen band follows the lead of what
    // remains.
    if (band_ >= model_.bandCount())
        band_ = -1;
    selected_.removeIf([this](ObjectRef r) { return !model_.object(r); });
    if (!selected_.isEmpty())
        band_ = selected_.front().band;
    for (int b = 0; b < model_.bandCount(); ++b) {
        const Band &band = t.bands[size_t(b)];
        auto *item = new DesignerBandItem(*this, b, bandCaption(b), band.height, width);
        item->setPos(0, bandTop(b));
        addItem(item);
        for (int i = 0; i < int(band.objects.size()); ++i)
            (new DesignerObjectItem({b, i}, band.objects[size_t(i)]))->setParentItem(item);
    }
    const double bottom = bandTop(model_.bandCount()) - kCaption;
    setSceneRect(QRectF(-5, -5, width + 10, bottom + 15));
    // The kept editor comes back only if its object still exists, placed at the object's current
    // position inset by the text padding. Otherwise it is deleted and the end of editing is
    // signalled.
    if (editor && model_.object(editRef_)) {
        editor_ = editor;
        addItem(editor_);
        editor_->setPos(QPointF(0, bandTop(editRef_.band)) + objectBox(*model_.object(editRef_)).topLeft()
                        + QPointF(kTextPaddingX, kTextPaddingY));
    } else if (editor) {
        delete editor;
        Q_EMIT editingChanged(false);
    }
    showSelection();
}

void DesignerScene::showSelection()
{
    for (QGraphicsItem *item : items()) {
        if (item->type() == DesignerBandItem::Type) {
            auto *b = static_cast<DesignerBandItem *>(item);
            // A band shows as chosen only while no objects are selected.
            b->setChosen(b->index() == band_ && selected_.isEmpty());
        } else if (item->type() == DesignerObjectItem::Type) {
            auto *o = static_cast<DesignerObjectItem *>(item);
            const qsizetype at = selected_.indexOf(o->ref());
            // The first selected object is the lead and gets the filled handle.
            o->setMarked(at >= 0, at == 0);
        }
    }
    Q_EMIT currentChanged();
}

void DesignerScene::setCurrent(int band, QList<ObjectRef> objects)
{
    // Refs that name no object, and duplicates, are dropped. A non-empty selection moves the
    // chosen band to its lead's band.
    objects.removeIf([this](ObjectRef r) { return !model_.object(r); });
    QList<ObjectRef> unique;
    for (ObjectRef r : objects)
        if (!unique.contains(r))
            unique.append(r);
    if (!unique.isEmpty())
        band = unique.front().band;
    // lastClick_ is the point a paste goes to inside the chosen band, so it is forgotten when the
    // band changes.
    if (band != band_)
        lastClick_.reset();
    // An open edit survives only while its own object stays the single selection in the same band.
    if (editor_ && (band != band_ || unique != QList<ObjectRef>{editRef_}))
        commitEdit();
    // An index that names no band, -1 included, leaves no band chosen.
    band_ = model_.band(band) ? band : -1;
    selected_ = unique;
    showSelection();
}

void DesignerScene::selectBand(int index) { setCurrent(index, {}); }
void DesignerScene::selectObjects(const QList<ObjectRef> &refs) { setCurrent(band_, refs); }
void DesignerScene::selectNothing() { setCurrent(-1, {}); }

void DesignerScene::selectAll()
{
    // Selects every object of the chosen band; with no band chosen, setCurrent keeps only what the
    // model still resolves.
    setCurrent(band_, model_.objectsOf(band_));
}

DesignerObjectItem *DesignerScene::objectAt(QPointF scenePos) const
{
    // The tolerance is three pixels, or 0.4 mm if that is more, so thin lines stay pickable at any
    // zoom.
    const double tolerance = std::max(0.4, 3 * pixel());
    DesignerObjectItem *found = nullptr;
    // A line lying over a box wins the click: it could not be picked otherwise.
    for (QGraphicsItem *item : items(QRectF(scenePos - QPointF(tolerance, tolerance), QSizeF(2 * tolerance, 2 * tolerance)))) {
        if (item->type() != DesignerObjectItem::Type)
            continue;
        auto *o = static_cast<DesignerObjectItem *>(item);
        if (!o->hits(o->mapFromScene(scenePos), tolerance))
            continue;
        if (o->object().kind == ObjectKind::Line)
            return o;
        // Among boxes, the first one that items() returns wins; its default order is the topmost
        // first.
        if (!found)
            found = o;
    }
    return found;
}

bool DesignerScene::onHandle(QPointF scenePos) const
{
    // The handle is reached within half its size plus 0.2 mm, or four pixels if that is more. Only
    // marked objects have a handle.
    const double reach = std::max(kResizeHandle / 2 + 0.2, 4 * pixel());
    for (QGraphicsItem *item : items()) {
        if (item->type() != DesignerObjectItem::Type)
            continue;
        auto *o = static_cast<DesignerObjectItem *>(item);
        if (o->marked() && QLineF(o->mapToScene(o->box().bottomRight()), scenePos).length() <= reach)
            return true;
    }
    return false;
}

int DesignerScene::bandEdgeAt(QPointF p) const
{
    const double reach = std::max(0.5, 3 * pixel());
    const double width = model_.reportTemplate().page.contentWidth();
    if (p.x() < 0 || p.x() > width)
        return -1;
    // A hit counts within the reach above or below a band's bottom edge; the first band in order
    // wins.
    for (int i = 0; i < model_.bandCount(); ++i)
        if (std::abs(p.y() - (bandTop(i) + model_.band(i)->height)) <= reach)
            return i;
    return -1;
}

void DesignerScene::updateCursor(QPointF p)
{
    if (views().isEmpty())
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The cursor order follows mousePressEvent: drawing tool, handle, object, band edge.
    if (tool_ != DesignerTool::Select)
        shape = Qt::CrossCursor;
    else if (onHandle(p))
        shape = Qt::SizeFDiagCursor;
    else if (objectAt(p))
        shape = Qt::SizeAllCursor;
    else if (bandEdgeAt(p) >= 0)
        shape = Qt::SizeVerCursor;
    views().front()->viewport()->setCursor(shape);
}

void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent *e)
{
    const QPointF p = e->scenePos();
    // While editing, presses inside the editor go to it. A press elsewhere commits the edit and is
    // then handled as usual.
    if (editor_) {
        if (editor_->sceneBoundingRect().contains(p)) {
            QGraphicsScene::mousePressEvent(e); // the editor places its cursor
            return;
        }
        commitEdit(); // clicking elsewhere keeps the text
    }
    e->accept();
    if (e->button() == Qt::RightButton && tool_ == DesignerTool::Select) {
        // The context menu acts on what is under the mouse; paste goes where it was clicked.
        if (DesignerObjectItem *o = objectAt(p)) {
            // Right-clicking an object that is already selected keeps the whole selection, so the
            // menu acts on all of it.
            if (!selected_.contains(o->ref()))
                setCurrent(o->ref().band, {o->ref()});
        } else if (const int band = bandAt(p); band >= 0) {
            setCurrent(band, {});
            // A right-click on a caption strip chooses the band but sets no paste point.
            if (p.y() >= bandTop(band))
                lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(band)));
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Any gesture left over from a press that had no release is dropped.
    gesture_.reset();
    const int band = bandAt(p);
    if (tool_ != DesignerTool::Select) {
        // Drawing needs the band's area itself, not its caption.
        const int drawn = bandAt(p, false);
        if (drawn < 0)
            return;
        setCurrent(drawn, {});
        lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(drawn)));
        gesture_ = std::make_shared<DrawGesture>(*this, p, drawn);
        // This rectangle previews the new object: DrawGesture resizes it, and mouseReleaseEvent
        // deletes it.
        rubber_ = addRect(QRectF(p, QSizeF(0, 0)), QPen(kSelectionColor, 0, Qt::DashLine));
        rubber_->setZValue(20);
        return;
    }
    // Ctrl or Shift toggles single objects and extends the rubber band instead of replacing the
    // selection. They also turn off resizing by the handle and dragging a band edge.
    const bool toggle = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // The handle is tested first, so a handle lying over another object still resizes.
    if (!toggle && onHandle(p)) {
        gesture_ = std::make_shared<ResizeGesture>(*this, p);
        return;
    }
    if (DesignerObjectItem *o = objectAt(p)) {
        lastClick_.reset();
        if (toggle) {
            QList<ObjectRef> s = selected_;
            // A selected object is taken out of the selection; an unselected one is added.
            if (!s.removeOne(o->ref()))
                s.append(o->ref());
            setCurrent(o->ref().band, s);
            return;
        }
        // Pressing an unselected object selects it alone. Pressing one already selected keeps the
        // group so it can be moved together.
        if (!selected_.contains(o->ref()))
            setCurrent(o->ref().band, {o->ref()});
        else if (selected_.front() != o->ref()) {
            // The object grabbed leads: it lands on the grid, the others keep their distance.
            QList<ObjectRef> s = selected_;
            s.removeOne(o->ref());
            s.prepend(o->ref());
            setCurrent(o->ref().band, s);
        }
        gesture_ = std::make_shared<MoveGesture>(*this, p);
        return;
    }
    if (const int edge = bandEdgeAt(p); edge >= 0 && !toggle) {
        setCurrent(edge, {});
        gesture_ = std::make_shared<BandHeightGesture>(*this, p, edge);
        return;
    }
    // On an empty place without modifiers, the band is chosen, the selection cleared and the point
    // kept for paste. With modifiers, the rubber band adds to the current selection.
    QList<ObjectRef> base = toggle ? selected_ : QList<ObjectRef>();
    if (!toggle) {
        setCurrent(band, {});
        if (band >= 0 && p.y() >= bandTop(band))
            lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(band)));
    }
    gesture_ = std::make_shared<RubberBandGesture>(*this, p, std::move(base));
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent *e)
{
    const QPointF p = e->scenePos();
    // While editing, moves with no gesture go to the editor, so the mouse can select text.
    if (editor_ && !gesture_) {
        QGraphicsScene::mouseMoveEvent(e);
        return;
    }
    // With no button held, a move only updates the cursor.
    if (!(e->buttons() & Qt::LeftButton) || !gesture_) {
        updateCursor(p);
        return;
    }
    // The local shared pointer keeps the gesture alive for the whole call, even if gesture_ is
    // reset meanwhile.
    const std::shared_ptr<Gesture> gesture = gesture_;
    gesture->move(p);
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *e)
{
    if (editor_ && !gesture_) {
        QGraphicsScene::mouseReleaseEvent(e);
        return;
    }
    // gesture_ is emptied before finish, because finish changes the model and the rebuild resets
    // gesture_. The local pointer keeps the gesture alive through its command.
    const std::shared_ptr<Gesture> gesture = std::move(gesture_);
    // The preview rectangle of a draw or rubber-band gesture is removed on every release.
    if (rubber_) {
        delete rubber_;
        rubber_ = nullptr;
    }
    if (gesture)
        gesture->finish(e->scenePos());
    // The cursor is set again for whatever now lies under the mouse.
    updateCursor(e->scenePos());
}

void DesignerScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e)
{
    const QPointF p = e->scenePos();
    if (editor_) {
        if (editor_->sceneBoundingRect().contains(p)) {
            QGraphicsScene::mouseDoubleClickEvent(e);
            return;
        }
        commitEdit();
    }
    e->accept();
    // Double clicks act only with the select tool.
    if (e->button() != Qt::LeftButton || tool_ != DesignerTool::Select)
        return;
    // A double click on an object selects it alone and opens the editor; beginEdit refuses lines.
    if (DesignerObjectItem *o = objectAt(p)) {
        setCurrent(o->ref().band, {o->ref()});
        beginEdit();
        return;
    }
    // A double click on a band's empty place writes a new text there.
    const int band = bandAt(p, false);
    if (band < 0)
        return;
    const QPointF at(snap(p.x()), snap(p.y() - bandTop(band)));
    // The new box has the default size and placeholder text, with its top-left snapped to the
    // click. addObject returns its index, which is used to select it.
    const int index = model_.addObject(band, ReportObject::textBox(QRectF(at, QSizeF(kDefaultTextWidth, kDefaultTextHeight)), QStringLiteral("Текст")));
    setCurrent(band, {ObjectRef{band, index}});
    beginEdit();
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent *e)
{
    // Only plain text is taken. Data that carries the designer's own object format is refused.
    e->setAccepted(e->mimeData()->hasText() && !e->mimeData()->hasFormat(QLatin1String(kObjectsMimeType)));
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent *e)
{
    // The drag is accepted only over a band's area, so the cursor shows where a drop can land.
    const bool onBand = bandAt(e->scenePos(), false) >= 0 && e->mimeData()->hasText();
    e->setAccepted(onBand);
    if (onBand)
        e->acceptProposedAction();
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent *e)
{
    const int band = bandAt(e->scenePos(), false);
    // Blank or whitespace-only text is refused.
    const QString text = e->mimeData()->text().trimmed();
    if (band < 0 || text.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // An open edit is committed before the model changes and rebuilds the scene.
    commitEdit();
    const QPointF at(snap(e->scenePos().x()), snap(e->scenePos().y() - bandTop(band)));
    // The dropped text becomes a default-size text box at the snapped drop point.
    const int index = model_.addObject(band, ReportObject::textBox(QRectF(at, QSizeF(kDefaultTextWidth, kDefaultTextHeight)), text),
                                       QStringLiteral("Вставить поле"));
    setCurrent(band, {ObjectRef{band, index}});
}

bool DesignerScene::nudge(int key, Qt::KeyboardModifiers modifiers)
{
    if (selected_.isEmpty())
        return false;
    // Ctrl moves by 0.1 mm, otherwise by one grid step even while the grid is hidden. Shift
    // resizes instead of moving.
    const double step = modifiers & Qt::ControlModifier ? 0.1 : gridStep_;
    QPointF d;
    switch (key) {
    case Qt::Key_Left: d = QPointF(-step, 0); break;
    case Qt::Key_Right: d = QPointF(step, 0); break;
    case Qt::Key_Up: d = QPointF(0, -step); break;
    case Qt::Key_Down: d = QPointF(0, step); break;
    // Other keys return false and are left to the caller.
    default: return false;
    }
    if (modifiers & Qt::ShiftModifier)
        model_.resizeObjects(selected_, QSizeF(d.x(), d.y()));
    else
        model_.moveObjects(selected_, d);
    return true;
}

bool DesignerScene::deleteSelection()
{
    if (selected_.isEmpty())
        return false;
    // The band and refs are saved and the selection emptied before removal, so the rebuild caused
    // by removeObjects holds no old refs. The band stays chosen afterwards.
    const int band = band_;
    const QList<ObjectRef> gone = selected_;
    selected_.clear();
    model_.removeObjects(gone);
    setCurrent(band, {});
    return true;
}

bool DesignerScene::beginEdit()
{
    // An editor that is already open counts as success.
    if (editor_)
        return true;
    // Only a single selected text box can be edited.
    if (selected_.size() != 1)
        return false;
    const ReportObject *o = model_.object(selected_.front());
    if (!o || o->kind != ObjectKind::Text)
        return false;
    editRef_ = selected_.front();
    // The editor is placed at the object's scene position inset by the text padding, the same
    // place rebuild gives it.
    const QPointF at = QPointF(0, bandTop(editRef_.band)) + o->rect.topLeft() + QPointF(kTextPaddingX, kTextPaddingY);
    editor_ = new DesignerTextEditor(*this, *o, at);
    addItem(editor_);
    // Focus goes to the editor so that typing reaches it at once.
    setFocusItem(editor_);
    editor_->setFocus();
    Q_EMIT editingChanged(true);
    return true;
}

QGraphicsTextItem *DesignerScene::editor() const { return editor_; }

void DesignerScene::detachEditor()
{
    if (!editor_)
        return;
    // editor_ is cleared before removal, and deletion is deferred, because this can run from
    // inside the editor's own key handler.
    DesignerTextEditor *e = editor_;
    editor_ = nullptr;
    removeItem(e);
    e->deleteLater();
}

bool DesignerScene::commitEdit()
{
    if (!editor_)
        return false;
    // Text that is unchanged, or whose object no longer exists, sends no command.
    const QString text = editor_->toPlainText();
    const ObjectRef ref = editRef_;
    detachEditor();
    if (const ReportObject *o = model_.object(ref); o && o->text != text) {
        ReportObject changed = *o;
        changed.text = text;
        model_.changeObject(ref, changed, QStringLiteral("Изменить текст"));
    }
    // editingChanged(false) is emitted only after the model has changed.
    Q_EMIT editingChanged(false);
    return true;
}

void DesignerScene::cancelEdit()
{
    if (!editor_)
        return;
    detachEditor();
    Q_EMIT editingChanged(false);
}

bool DesignerScene::insertIntoEditor(const QString &text)
{
    if (!editor_)
        return false;
    // Inserts at the editor's cursor, replacing any selected text, and gives focus back to the
    // editor.
    QTextCursor c = editor_->textCursor();
    c.insertText(text);
    editor_->setTextCursor(c);
    setFocusItem(editor_);
    return true;
}

} // namespace tabulon::report
