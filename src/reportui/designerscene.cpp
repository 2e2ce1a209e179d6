#include "designerscene.h"

#include "report/pagepainter.h"

#include "report/prepared.h"
#include "report/textmeasure.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

namespace tabulon::report {

namespace {

const QColor kSelection(0, 90, 200);
constexpr double kHandle = 1.5; // mm: the corner of a selected object that resizes it

// Screen-independent font: a point of the template is drawn as a point on paper in millimetres.
QFont sceneFont(const FontSpec &spec, const QPaintDevice *device)
{
    const double dpi = device ? device->logicalDpiY() : 96;
    return qtFont(spec, 25.4 / dpi);
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

// A text box or line of a band, drawn as it prints, with a dotted outline where it has no frame.
class DesignerScene::ObjectItem : public QGraphicsItem
{
public:
    ObjectItem(ObjectRef ref, const ReportObject &object) : ref_(ref), object_(object)
    {
        setPos(objectBox(object).topLeft());
        setAcceptedMouseButtons(Qt::NoButton);
    }
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    ObjectRef ref() const { return ref_; }
    const ReportObject &object() const { return object_; }
    void setMarked(bool selected, bool primary)
    {
        marked_ = selected;
        primary_ = primary;
        update();
    }
    bool marked() const { return marked_; }
    // While the mouse resizes it.
    void setSizeDelta(QSizeF d)
    {
        prepareGeometryChange();
        sizeDelta_ = d;
        update();
    }
    QRectF box() const
    {
        QRectF r(QPointF(0, 0), objectBox(object_).size());
        if (object_.kind == ObjectKind::Text) {
            r.setWidth(std::max(DesignerModel::kMinSize, r.width() + sizeDelta_.width()));
            r.setHeight(std::max(DesignerModel::kMinSize, r.height() + sizeDelta_.height()));
        } else {
            r.setWidth(std::max(0.0, r.width() + (r.width() != 0 || r.height() == 0 ? sizeDelta_.width() : 0)));
            r.setHeight(std::max(0.0, r.height() + (r.height() != 0 ? sizeDelta_.height() : 0)));
        }
        return r;
    }
    QRectF boundingRect() const override { return box().adjusted(-1, -1, 1, 1); }
    // Whether a point (item coordinates) is on it, tolerance in mm.
    bool hits(QPointF p, double tolerance) const
    {
        if (object_.kind == ObjectKind::Text)
            return box().adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2).contains(p);
        const auto [a, b] = ends();
        return distanceToSegment(p, a, b) <= tolerance;
    }
    std::pair<QPointF, QPointF> ends() const
    {
        // A line's rect runs from its start to its end; drawn inside its normalised box.
        const QRectF r = box();
        const bool flipX = object_.rect.width() < 0, flipY = object_.rect.height() < 0;
        const QPointF a(flipX ? r.width() : 0, flipY ? r.height() : 0);
        const QPointF b(flipX ? 0 : r.width(), flipY ? 0 : r.height());
        return {a, b};
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r = box();
        if (object_.kind == ObjectKind::Line) {
            p->setPen(QPen(Qt::black, std::max(0.1, object_.lineWidth)));
            const auto [a, b] = ends();
            p->drawLine(a, b);
        } else {
            p->setFont(sceneFont(object_.font, p->device()));
            p->setPen(Qt::black);
            p->drawText(r.adjusted(kTextPaddingX, kTextPaddingY, -kTextPaddingX, -kTextPaddingY), textLayoutFlags(object_.align, object_.valign, object_.wordWrap), object_.text);
            const FrameSpec &f = object_.frame;
            p->setPen(QPen(Qt::black, std::max(0.1, f.width)));
            if (f.left) p->drawLine(r.topLeft(), r.bottomLeft());
            if (f.top) p->drawLine(r.topLeft(), r.topRight());
            if (f.right) p->drawLine(r.topRight(), r.bottomRight());
            if (f.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
            if (!f.any()) {
                p->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
                p->drawRect(r);
            }
        }
        if (marked_) {
            p->setPen(QPen(kSelection, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            p->setPen(QPen(kSelection, 0));
            p->setBrush(primary_ ? kSelection : QColor(Qt::white));
            p->drawRect(QRectF(r.bottomRight() - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
        }
    }

private:
    ObjectRef ref_;
    ReportObject object_;
    bool marked_ = false, primary_ = false;
    QSizeF sizeDelta_{0, 0}; // a default QSizeF is -1 by -1
};

// A band's area with its caption above it and the grid inside it.
class DesignerScene::BandItem : public QGraphicsItem
{
public:
    BandItem(const DesignerScene &scene, int index, const QString &caption, double height, double width)
        : scene_(scene), index_(index), caption_(caption), height_(height), width_(width)
    {
        setZValue(-1);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    int index() const { return index_; }
    void setChosen(bool on)
    {
        chosen_ = on;
        update();
    }
    void setHeight(double h)
    {
        prepareGeometryChange();
        height_ = h;
        update();
    }
    QRectF boundingRect() const override
    {
        return QRectF(-1, -DesignerScene::kCaption, width_ + 2, DesignerScene::kCaption + height_ + 1);
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        const QRectF caption(0, -DesignerScene::kCaption, width_, DesignerScene::kCaption - 0.5);
        p->fillRect(caption, chosen_ ? QColor(190, 210, 240) : QColor(225, 225, 225));
        FontSpec f;
        f.size = 8;
        f.bold = chosen_;
        p->setFont(sceneFont(f, p->device()));
        p->setPen(QColor(60, 60, 60));
        p->drawText(caption.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
        const QRectF area(0, 0, width_, height_);
        p->fillRect(area, Qt::white);
        if (scene_.gridEnabled())
            paintGrid(p, area, option);
        p->setPen(QPen(chosen_ ? kSelection : QColor(150, 150, 150), 0, Qt::DashLine));
        p->drawRect(area);
    }

private:
    void paintGrid(QPainter *p, const QRectF &area, const QStyleOptionGraphicsItem *option)
    {
        // Lines closer than a few pixels would grey the band: every n-th step is drawn then.
        const double scale = option ? option->levelOfDetailFromTransform(p->worldTransform()) : 1;
        double step = scene_.gridStep();
        while (step * scale < 6)
            step *= 2;
        p->setPen(QPen(QColor(228, 234, 244), 0));
        for (double x = step; x < area.width(); x += step)
            p->drawLine(QPointF(x, 0), QPointF(x, area.height()));
        for (double y = step; y < area.height(); y += step)
            p->drawLine(QPointF(0, y), QPointF(area.width(), y));
    }

    const DesignerScene &scene_;
    int index_;
    QString caption_;
    double height_, width_;
    bool chosen_ = false;
};

// The in-place editor of a text box: Enter starts a new line, Ctrl+Enter keeps the text, Esc
// drops it.
class DesignerScene::TextEditor : public QGraphicsTextItem
{
public:
    TextEditor(DesignerScene &scene, const ReportObject &o, QPointF topLeft) : scene_(scene), box_(QPointF(0, 0), o.rect.size())
    {
        setZValue(10);
        setPos(topLeft);
        document()->setDocumentMargin(0);
        setPlainText(o.text);
        setTextWidth(std::max(1.0, o.rect.width() - 2 * kTextPaddingX));
        setTextInteractionFlags(Qt::TextEditorInteraction);
        const QGraphicsView *view = scene.views().isEmpty() ? nullptr : scene.views().front();
        setFont(sceneFont(o.font, view));
        // Typed as it will print: aligned and wrapped like the box.
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(o.align == HAlign::Center ? Qt::AlignHCenter : o.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
        option.setWrapMode(o.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        document()->setDefaultTextOption(option);
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        setTextCursor(c);
    }

    QRectF boundingRect() const override
    {
        return QGraphicsTextItem::boundingRect().united(box_.translated(-kTextPaddingX, -kTextPaddingY));
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *w) override
    {
        const QRectF r = boundingRect();
        p->fillRect(r, QColor(255, 255, 235));
        p->setPen(QPen(kSelection, 0));
        p->drawRect(r);
        QGraphicsTextItem::paint(p, option, w);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() & Qt::ControlModifier) {
            scene_.commitEdit();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            scene_.cancelEdit();
            return;
        }
        QGraphicsTextItem::keyPressEvent(e);
    }

private:
    DesignerScene &scene_;
    QRectF box_;
};

DesignerScene::DesignerScene(DesignerModel &model, QObject *parent, ReportDataSource *source)
    : QGraphicsScene(parent), model_(model), source_(source)
{
    // A few dozen items, rebuilt after every change and moved while dragged: an index would only
    // lag behind them.
    setItemIndexMethod(NoIndex);
    connect(&model_, &DesignerModel::changed, this, &DesignerScene::rebuild);
    rebuild();
}

DesignerScene::~DesignerScene()
{
    detachEditor();
}

double DesignerScene::snap(double v) const
{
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
    commitEdit();
    tool_ = tool;
    Q_EMIT toolChanged(tool);
}

double DesignerScene::bandTop(int index) const
{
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
    if (p.x() < 0 || p.x() > width)
        return -1;
    for (int i = 0; i < int(bands.size()); ++i) {
        const double top = bandTop(i);
        if (p.y() >= top - (withCaption ? kCaption : 0) && p.y() <= top + bands[size_t(i)].height)
            return i;
    }
    return -1;
}

double DesignerScene::pixel() const
{
    if (views().isEmpty())
        return 0.25;
    const double scale = views().front()->transform().m11();
    return scale > 0 ? 1.0 / scale : 0.25;
}

QString DesignerScene::bandCaption(int index) const { return model_.bandCaption(index, source_); }

void DesignerScene::rebuild()
{
    // The editor survives: a change made elsewhere while a text is edited does not end it.
    TextEditor *editor = editor_;
    if (editor)
        removeItem(editor);
    editor_ = nullptr;
    clear();
    rubber_ = nullptr;
    drag_ = Drag::None;
    const ReportTemplate &t = model_.reportTemplate();
    const double width = t.page.contentWidth();
    if (band_ >= model_.bandCount())
        band_ = -1;
    selected_.removeIf([this](ObjectRef r) { return !model_.object(r); });
    if (!selected_.isEmpty())
        band_ = selected_.front().band;
    for (int b = 0; b < model_.bandCount(); ++b) {
        const Band &band = t.bands[size_t(b)];
        auto *item = new BandItem(*this, b, bandCaption(b), band.height, width);
        item->setPos(0, bandTop(b));
        addItem(item);
        for (int i = 0; i < int(band.objects.size()); ++i)
            (new ObjectItem({b, i}, band.objects[size_t(i)]))->setParentItem(item);
    }
    const double bottom = bandTop(model_.bandCount()) - kCaption;
    setSceneRect(QRectF(-5, -5, width + 10, bottom + 15));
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
        if (item->type() == BandItem::Type) {
            auto *b = static_cast<BandItem *>(item);
            b->setChosen(b->index() == band_ && selected_.isEmpty());
        } else if (item->type() == ObjectItem::Type) {
            auto *o = static_cast<ObjectItem *>(item);
            const qsizetype at = selected_.indexOf(o->ref());
            o->setMarked(at >= 0, at == 0);
        }
    }
    Q_EMIT currentChanged();
}

void DesignerScene::setCurrent(int band, QList<ObjectRef> objects)
{
    objects.removeIf([this](ObjectRef r) { return !model_.object(r); });
    QList<ObjectRef> unique;
    for (ObjectRef r : objects)
        if (!unique.contains(r))
            unique.append(r);
    if (!unique.isEmpty())
        band = unique.front().band;
    if (band != band_)
        lastClick_.reset();
    if (editor_ && (band != band_ || unique != QList<ObjectRef>{editRef_}))
        commitEdit();
    band_ = model_.band(band) ? band : -1;
    selected_ = unique;
    showSelection();
}

void DesignerScene::selectBand(int index) { setCurrent(index, {}); }
void DesignerScene::selectObjects(const QList<ObjectRef> &refs) { setCurrent(band_, refs); }
void DesignerScene::selectNothing() { setCurrent(-1, {}); }

void DesignerScene::selectAll()
{
    setCurrent(band_, model_.objectsOf(band_));
}

DesignerScene::ObjectItem *DesignerScene::objectAt(QPointF scenePos) const
{
    const double tolerance = std::max(0.4, 3 * pixel());
    ObjectItem *found = nullptr;
    // A line lying over a box wins the click: it could not be picked otherwise.
    for (QGraphicsItem *item : items(QRectF(scenePos - QPointF(tolerance, tolerance), QSizeF(2 * tolerance, 2 * tolerance)))) {
        if (item->type() != ObjectItem::Type)
            continue;
        auto *o = static_cast<ObjectItem *>(item);
        if (!o->hits(o->mapFromScene(scenePos), tolerance))
            continue;
        if (o->object().kind == ObjectKind::Line)
            return o;
        if (!found)
            found = o;
    }
    return found;
}

bool DesignerScene::onHandle(QPointF scenePos) const
{
    const double reach = std::max(kHandle / 2 + 0.2, 4 * pixel());
    for (QGraphicsItem *item : items()) {
        if (item->type() != ObjectItem::Type)
            continue;
        auto *o = static_cast<ObjectItem *>(item);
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
        if (ObjectItem *o = objectAt(p)) {
            if (!selected_.contains(o->ref()))
                setCurrent(o->ref().band, {o->ref()});
        } else if (const int band = bandAt(p); band >= 0) {
            setCurrent(band, {});
            if (p.y() >= bandTop(band))
                lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(band)));
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    press_ = p;
    drag_ = Drag::None;
    moveDelta_ = QPointF();
    moveBand_ = -1;
    sizeDelta_ = QSizeF(0, 0);
    const int band = bandAt(p);
    if (tool_ != DesignerTool::Select) {
        dragBand_ = bandAt(p, false);
        if (dragBand_ < 0)
            return;
        setCurrent(dragBand_, {});
        lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(dragBand_)));
        drag_ = Drag::Draw;
        rubber_ = addRect(QRectF(p, QSizeF(0, 0)), QPen(kSelection, 0, Qt::DashLine));
        rubber_->setZValue(20);
        return;
    }
    const bool toggle = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (!toggle && onHandle(p)) {
        drag_ = Drag::Resize;
        return;
    }
    if (ObjectItem *o = objectAt(p)) {
        lastClick_.reset();
        if (toggle) {
            QList<ObjectRef> s = selected_;
            if (!s.removeOne(o->ref()))
                s.append(o->ref());
            setCurrent(o->ref().band, s);
            return;
        }
        if (!selected_.contains(o->ref()))
            setCurrent(o->ref().band, {o->ref()});
        else if (selected_.front() != o->ref()) {
            // The object grabbed leads: it lands on the grid, the others keep their distance.
            QList<ObjectRef> s = selected_;
            s.removeOne(o->ref());
            s.prepend(o->ref());
            setCurrent(o->ref().band, s);
        }
        drag_ = Drag::Pending;
        return;
    }
    if (const int edge = bandEdgeAt(p); edge >= 0 && !toggle) {
        setCurrent(edge, {});
        drag_ = Drag::BandHeight;
        dragBand_ = edge;
        heightOrigin_ = model_.band(edge)->height;
        return;
    }
    additive_ = toggle;
    rubberBase_ = toggle ? selected_ : QList<ObjectRef>();
    if (!toggle) {
        setCurrent(band, {});
        if (band >= 0 && p.y() >= bandTop(band))
            lastClick_ = QPointF(snap(p.x()), snap(p.y() - bandTop(band)));
    }
    drag_ = Drag::Rubber;
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent *e)
{
    const QPointF p = e->scenePos();
    if (editor_ && drag_ == Drag::None) {
        QGraphicsScene::mouseMoveEvent(e);
        return;
    }
    if (!(e->buttons() & Qt::LeftButton) || drag_ == Drag::None) {
        updateCursor(p);
        return;
    }
    const QPointF d = p - press_;
    switch (drag_) {
    case Drag::None:
        break;
    case Drag::Pending: {
        if (QLineF(QPointF(), d).length() < std::max(0.3, 3 * pixel()) || selected_.isEmpty())
            return;
        drag_ = Drag::Move;
        [[fallthrough]];
    }
    case Drag::Move: {
        const int from = selected_.front().band;
        const QRectF lead = objectBox(*model_.object(selected_.front()));
        const QPointF raw = lead.topLeft() + d;
        // The objects of one band dropped into another band's area go over to it.
        const bool oneBand = std::all_of(selected_.begin(), selected_.end(), [from](ObjectRef r) { return r.band == from; });
        const int to = oneBand ? bandAt(QPointF(raw.x(), bandTop(from) + raw.y()), false) : -1;
        moveBand_ = to >= 0 ? to : from;
        const double offset = bandTop(from) - bandTop(moveBand_); // from this band's coordinates to the target's
        QPointF delta(snap(raw.x()) - lead.left(), snap(raw.y() + offset) - offset - lead.top());
        for (ObjectRef r : selected_) {
            const QRectF box = objectBox(*model_.object(r));
            delta.setX(std::max(delta.x(), -box.left()));
            delta.setY(std::max(delta.y(), -box.top() - offset));
        }
        moveDelta_ = delta;
        for (QGraphicsItem *item : items())
            if (item->type() == ObjectItem::Type) {
                auto *o = static_cast<ObjectItem *>(item);
                if (o->marked())
                    o->setPos(objectBox(o->object()).topLeft() + delta);
            }
        break;
    }
    case Drag::Resize: {
        if (selected_.isEmpty())
            return;
        const QRectF lead = objectBox(*model_.object(selected_.front()));
        sizeDelta_ = QSizeF(snap(lead.right() + d.x()) - lead.right(), snap(lead.bottom() + d.y()) - lead.bottom());
        for (QGraphicsItem *item : items())
            if (item->type() == ObjectItem::Type && static_cast<ObjectItem *>(item)->marked())
                static_cast<ObjectItem *>(item)->setSizeDelta(sizeDelta_);
        break;
    }
    case Drag::BandHeight: {
        const double h = std::max(contentBottom(*model_.band(dragBand_)), snap(heightOrigin_ + d.y()));
        for (QGraphicsItem *item : items())
            if (item->type() == BandItem::Type && static_cast<BandItem *>(item)->index() == dragBand_)
                static_cast<BandItem *>(item)->setHeight(h);
        break;
    }
    case Drag::Rubber: {
        if (!rubber_) {
            if (QLineF(QPointF(), d).length() < std::max(0.3, 3 * pixel()))
                return;
            rubber_ = addRect(QRectF(), QPen(kSelection, 0, Qt::DashLine), QColor(0, 90, 200, 30));
            rubber_->setZValue(20);
        }
        const QRectF area = QRectF(press_, p).normalized();
        rubber_->setRect(area);
        QList<ObjectRef> s = rubberBase_;
        for (QGraphicsItem *item : items(area))
            if (item->type() == ObjectItem::Type) {
                auto *o = static_cast<ObjectItem *>(item);
                if (area.contains(o->mapRectToScene(o->box())) && !s.contains(o->ref()))
                    s.append(o->ref());
            }
        std::sort(s.begin() + rubberBase_.size(), s.end());
        selected_ = s;
        if (!s.isEmpty())
            band_ = s.front().band;
        showSelection();
        break;
    }
    case Drag::Draw: {
        const double top = bandTop(dragBand_);
        const QPointF a(snap(press_.x()), snap(press_.y() - top) + top);
        const QPointF b(snap(std::max(0.0, p.x())), snap(std::max(0.0, p.y() - top)) + top);
        rubber_->setRect(QRectF(a, b).normalized());
        break;
    }
    }
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *e)
{
    if (editor_ && drag_ == Drag::None) {
        QGraphicsScene::mouseReleaseEvent(e);
        return;
    }
    const Drag drag = drag_;
    drag_ = Drag::None;
    if (rubber_) {
        delete rubber_;
        rubber_ = nullptr;
    }
    switch (drag) {
    case Drag::Move:
        if (moveBand_ >= 0 && moveBand_ != selected_.front().band) {
            const QPointF delta = moveDelta_ + QPointF(0, bandTop(selected_.front().band) - bandTop(moveBand_));
            const int band = moveBand_;
            const QList<ObjectRef> moved = model_.moveObjectsToBand(selected_, band, delta);
            setCurrent(band, moved);
        } else if (!moveDelta_.isNull()) {
            model_.moveObjects(selected_, moveDelta_); // rebuilds the scene
        }
        break;
    case Drag::Resize:
        if (!sizeDelta_.isNull())
            model_.resizeObjects(selected_, sizeDelta_);
        break;
    case Drag::BandHeight: {
        const double h = std::max(contentBottom(*model_.band(dragBand_)), snap(heightOrigin_ + e->scenePos().y() - press_.y()));
        model_.setBandHeight(dragBand_, h);
        break;
    }
    case Drag::Draw:
        createDrawn(press_, e->scenePos());
        break;
    default:
        break;
    }
    updateCursor(e->scenePos());
}

void DesignerScene::createDrawn(QPointF from, QPointF to)
{
    const int band = dragBand_;
    if (!model_.band(band))
        return;
    const double top = bandTop(band);
    const QPointF a(snap(std::max(0.0, from.x())), snap(std::max(0.0, from.y() - top)));
    const QPointF b(snap(std::max(0.0, to.x())), snap(std::max(0.0, to.y() - top)));
    const bool clicked = QLineF(from, to).length() < std::max(0.5, 4 * pixel());
    int index = -1;
    if (tool_ == DesignerTool::Text) {
        QRectF r = QRectF(a, b).normalized();
        if (clicked || r.width() < DesignerModel::kMinSize || r.height() < DesignerModel::kMinSize)
            r = QRectF(a, QSizeF(kDefaultTextWidth, kDefaultTextHeight));
        index = model_.addObject(band, ReportObject::textBox(r, QStringLiteral("Текст")));
    } else {
        QPointF end = b;
        if (clicked)
            end = a + QPointF(kDefaultTextWidth, 0);
        // Lines are drawn straight: along the longer of the two directions.
        else if (std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y()))
            end.setY(a.y());
        else
            end.setX(a.x());
        const QPointF start(std::min(a.x(), end.x()), std::min(a.y(), end.y()));
        end = QPointF(std::max(a.x(), end.x()), std::max(a.y(), end.y()));
        index = model_.addObject(band, ReportObject::line(start, end));
    }
    const bool text = tool_ == DesignerTool::Text;
    setTool(DesignerTool::Select);
    setCurrent(band, {ObjectRef{band, index}});
    if (text)
        beginEdit();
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
    if (e->button() != Qt::LeftButton || tool_ != DesignerTool::Select)
        return;
    if (ObjectItem *o = objectAt(p)) {
        setCurrent(o->ref().band, {o->ref()});
        beginEdit();
        return;
    }
    // A double click on a band's empty place writes a new text there.
    const int band = bandAt(p, false);
    if (band < 0)
        return;
    const QPointF at(snap(p.x()), snap(p.y() - bandTop(band)));
    const int index = model_.addObject(band, ReportObject::textBox(QRectF(at, QSizeF(kDefaultTextWidth, kDefaultTextHeight)), QStringLiteral("Текст")));
    setCurrent(band, {ObjectRef{band, index}});
    beginEdit();
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent *e)
{
    e->setAccepted(e->mimeData()->hasText() && !e->mimeData()->hasFormat(QLatin1String(kObjectsMimeType)));
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent *e)
{
    const bool onBand = bandAt(e->scenePos(), false) >= 0 && e->mimeData()->hasText();
    e->setAccepted(onBand);
    if (onBand)
        e->acceptProposedAction();
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent *e)
{
    const int band = bandAt(e->scenePos(), false);
    const QString text = e->mimeData()->text().trimmed();
    if (band < 0 || text.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    commitEdit();
    const QPointF at(snap(e->scenePos().x()), snap(e->scenePos().y() - bandTop(band)));
    const int index = model_.addObject(band, ReportObject::textBox(QRectF(at, QSizeF(kDefaultTextWidth, kDefaultTextHeight)), text),
                                       QStringLiteral("Вставить поле"));
    setCurrent(band, {ObjectRef{band, index}});
}

bool DesignerScene::nudge(int key, Qt::KeyboardModifiers modifiers)
{
    if (selected_.isEmpty())
        return false;
    const double step = modifiers & Qt::ControlModifier ? 0.1 : gridStep_;
    QPointF d;
    switch (key) {
    case Qt::Key_Left: d = QPointF(-step, 0); break;
    case Qt::Key_Right: d = QPointF(step, 0); break;
    case Qt::Key_Up: d = QPointF(0, -step); break;
    case Qt::Key_Down: d = QPointF(0, step); break;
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
    const int band = band_;
    const QList<ObjectRef> gone = selected_;
    selected_.clear();
    model_.removeObjects(gone);
    setCurrent(band, {});
    return true;
}

bool DesignerScene::beginEdit()
{
    if (editor_)
        return true;
    if (selected_.size() != 1)
        return false;
    const ReportObject *o = model_.object(selected_.front());
    if (!o || o->kind != ObjectKind::Text)
        return false;
    editRef_ = selected_.front();
    const QPointF at = QPointF(0, bandTop(editRef_.band)) + o->rect.topLeft() + QPointF(kTextPaddingX, kTextPaddingY);
    editor_ = new TextEditor(*this, *o, at);
    addItem(editor_);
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
    TextEditor *e = editor_;
    editor_ = nullptr;
    removeItem(e);
    e->deleteLater();
}

bool DesignerScene::commitEdit()
{
    if (!editor_)
        return false;
    const QString text = editor_->toPlainText();
    const ObjectRef ref = editRef_;
    detachEditor();
    if (const ReportObject *o = model_.object(ref); o && o->text != text) {
        ReportObject changed = *o;
        changed.text = text;
        model_.changeObject(ref, changed, QStringLiteral("Изменить текст"));
    }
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
    QTextCursor c = editor_->textCursor();
    c.insertText(text);
    editor_->setTextCursor(c);
    setFocusItem(editor_);
    return true;
}

} // namespace tabulon::report
