/*
 * Paints the designer's items in millimetre coordinates. An object item shows a text box or line
 * at its place in its band, with selection marks and a live resize delta. A band item paints its
 * caption strip, a white area and the optional grid. The text editor edits one box in place.
 * Object and band items take no mouse buttons: the scene hit-tests them through hits, box and
 * ends. The editor hands Ctrl+Enter and Esc back to the scene.
 */
#include "designeritems.h"

#include "designerscene.h"
#include "report/pagepainter.h"
#include "report/prepared.h"
#include "report/textmeasure.h"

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

// Projects p onto the line through a and b and clamps the parameter to 0..1, so past an end the
// distance is measured to that end. A zero-length segment measures to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

QFont sceneFont(const FontSpec &spec, const QPaintDevice *device)
{
    // 25.4 / dpi is the size of one device pixel in millimetres, for example about 0.2646 at 96
    // dpi. Without a device, 96 dpi is assumed.
    const double dpi = device ? device->logicalDpiY() : 96;
    return qtFont(spec, 25.4 / dpi);
}

// ------------------------------------------------------------------ an object

DesignerObjectItem::DesignerObjectItem(ObjectRef ref, const ReportObject &object) : ref_(ref), object_(object)
{
    // The item sits at the object's top-left inside its band item; box, hits and painting are all
    // relative to that point.
    setPos(objectBox(object).topLeft());
    // The item takes no mouse buttons, so presses are left to the scene's own handlers, which
    // start the gestures.
    setAcceptedMouseButtons(Qt::NoButton);
}

void DesignerObjectItem::setMarked(bool selected, bool primary)
{
    marked_ = selected;
    primary_ = primary;
    update();
}

void DesignerObjectItem::setSizeDelta(QSizeF d)
{
    prepareGeometryChange();
    sizeDelta_ = d;
    update();
}

QRectF DesignerObjectItem::box() const
{
    // Text boxes take the resize delta but never shrink below kMinSize on either side.
    QRectF r(QPointF(0, 0), objectBox(object_).size());
    if (object_.kind == ObjectKind::Text) {
        r.setWidth(std::max(DesignerModel::kMinSize, r.width() + sizeDelta_.width()));
        r.setHeight(std::max(DesignerModel::kMinSize, r.height() + sizeDelta_.height()));
    } else {
        // A line keeps zero on its flat axis. A horizontal line (height 0) only changes width, a
        // vertical one only height, and a line of zero size takes only the width change.
        r.setWidth(std::max(0.0, r.width() + (r.width() != 0 || r.height() == 0 ? sizeDelta_.width() : 0)));
        r.setHeight(std::max(0.0, r.height() + (r.height() != 0 ? sizeDelta_.height() : 0)));
    }
    return r;
}

bool DesignerObjectItem::hits(QPointF p, double tolerance) const
{
    // A text box is hit anywhere inside it, widened by half the tolerance on each side. A line is
    // hit within the tolerance of its segment.
    if (object_.kind == ObjectKind::Text)
        return box().adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2).contains(p);
    const auto [a, b] = ends();
    return distanceToSegment(p, a, b) <= tolerance;
}

std::pair<QPointF, QPointF> DesignerObjectItem::ends() const
{
    // A line's rect runs from its start to its end; drawn inside its normalised box.
    const QRectF r = box();
    // The sign of the stored rect tells which way the line runs. For example, a width of -5 gives
    // a start at the right edge of the positive box and an end at x 0.
    const bool flipX = object_.rect.width() < 0, flipY = object_.rect.height() < 0;
    const QPointF a(flipX ? r.width() : 0, flipY ? r.height() : 0);
    const QPointF b(flipX ? 0 : r.width(), flipY ? 0 : r.height());
    return {a, b};
}

void DesignerObjectItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = box();
    if (object_.kind == ObjectKind::Line) {
        // Pen widths below 0.1 mm are raised so that very thin lines still show.
        p->setPen(QPen(Qt::black, std::max(0.1, object_.lineWidth)));
        const auto [a, b] = ends();
        p->drawLine(a, b);
    } else {
        p->setFont(sceneFont(object_.font, p->device()));
        p->setPen(Qt::black);
        // The text is inset by the padding on every side before it is laid out.
        p->drawText(r.adjusted(kTextPaddingX, kTextPaddingY, -kTextPaddingX, -kTextPaddingY), textLayoutFlags(object_.align, object_.valign, object_.wordWrap), object_.text);
        const FrameSpec &f = object_.frame;
        p->setPen(QPen(Qt::black, std::max(0.1, f.width)));
        if (f.left) p->drawLine(r.topLeft(), r.bottomLeft());
        if (f.top) p->drawLine(r.topLeft(), r.topRight());
        if (f.right) p->drawLine(r.topRight(), r.bottomRight());
        if (f.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
        // A box with no frame side at all gets a light dotted outline, so its extent can still be
        // seen.
        if (!f.any()) {
            p->setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
            p->drawRect(r);
        }
    }
    // A selected object gets a dashed outline and a resize handle centred on its bottom-right
    // corner. The handle is filled for the lead object (the first selected) and white for the
    // others.
    if (marked_) {
        p->setPen(QPen(kSelectionColor, 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->setPen(QPen(kSelectionColor, 0));
        p->setBrush(primary_ ? kSelectionColor : QColor(Qt::white));
        p->drawRect(QRectF(r.bottomRight() - QPointF(kResizeHandle / 2, kResizeHandle / 2), QSizeF(kResizeHandle, kResizeHandle)));
    }
}

// ------------------------------------------------------------------ a band

DesignerBandItem::DesignerBandItem(const DesignerScene &scene, int index, const QString &caption, double height, double width)
    : scene_(scene), index_(index), caption_(caption), height_(height), width_(width)
{
    // This keeps band items below the rubber band and the editor, which have higher z values.
    setZValue(-1);
    setAcceptedMouseButtons(Qt::NoButton);
}

void DesignerBandItem::setChosen(bool on)
{
    chosen_ = on;
    update();
}

void DesignerBandItem::setHeight(double h)
{
    prepareGeometryChange();
    height_ = h;
    update();
}

QRectF DesignerBandItem::boundingRect() const
{
    // Covers the caption strip above y 0 as well as the area, with one unit of margin for the
    // outline's pen.
    return QRectF(-1, -DesignerScene::kCaption, width_ + 2, DesignerScene::kCaption + height_ + 1);
}

void DesignerBandItem::paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // The caption strip takes kCaption above the band's origin, less half a unit, so its fill
    // stops short of the area.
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
    p->setPen(QPen(chosen_ ? kSelectionColor : QColor(150, 150, 150), 0, Qt::DashLine));
    p->drawRect(area);
}

void DesignerBandItem::paintGrid(QPainter *p, const QRectF &area, const QStyleOptionGraphicsItem *option)
{
    // Lines closer than a few pixels would grey the band: every n-th step is drawn then.
    const double scale = option ? option->levelOfDetailFromTransform(p->worldTransform()) : 1;
    double step = scene_.gridStep();
    // Doubling keeps grid lines at least six device pixels apart. For example, a 1 mm step at 2.5
    // pixels per mm becomes 2 mm (5 px) and then 4 mm (10 px).
    while (step * scale < 6)
        step *= 2;
    p->setPen(QPen(QColor(228, 234, 244), 0));
    // Lines start one step in, leaving the band's edges to the dashed outline.
    for (double x = step; x < area.width(); x += step)
        p->drawLine(QPointF(x, 0), QPointF(x, area.height()));
    for (double y = step; y < area.height(); y += step)
        p->drawLine(QPointF(0, y), QPointF(area.width(), y));
}

// ------------------------------------------------------------------ the in-place editor

DesignerTextEditor::DesignerTextEditor(DesignerScene &scene, const ReportObject &o, QPointF topLeft)
    : scene_(scene), box_(QPointF(0, 0), o.rect.size())
{
    // The editor sits above bands and objects but below the rubber band.
    setZValue(10);
    setPos(topLeft);
    // With no document margin, and the scene placing the editor inset by the text padding, typed
    // text lines up with the painted text.
    document()->setDocumentMargin(0);
    setPlainText(o.text);
    // The wrap width is the box width minus both paddings, kept at least 1.
    setTextWidth(std::max(1.0, o.rect.width() - 2 * kTextPaddingX));
    setTextInteractionFlags(Qt::TextEditorInteraction);
    const QGraphicsView *view = scene.views().isEmpty() ? nullptr : scene.views().front();
    // The font is sized for the first view, as object items are sized for their painter's device;
    // with no view, sceneFont assumes 96 dpi.
    setFont(sceneFont(o.font, view));
    // Typed as it will print: aligned and wrapped like the box.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(o.align == HAlign::Center ? Qt::AlignHCenter : o.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(o.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    // All of the text is selected at the start, so typing replaces it.
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    setTextCursor(c);
}

QRectF DesignerTextEditor::boundingRect() const
{
    // Grows to cover the whole box as well as the text. box_ starts at the box's corner, so it is
    // shifted back by the padding the item was placed with.
    return QGraphicsTextItem::boundingRect().united(box_.translated(-kTextPaddingX, -kTextPaddingY));
}

void DesignerTextEditor::paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *w)
{
    const QRectF r = boundingRect();
    // The opaque pale fill covers the object item beneath before the text is drawn over it.
    p->fillRect(r, QColor(255, 255, 235));
    p->setPen(QPen(kSelectionColor, 0));
    p->drawRect(r);
    QGraphicsTextItem::paint(p, option, w);
}

void DesignerTextEditor::keyPressEvent(QKeyEvent *e)
{
    // commitEdit and cancelEdit remove this item from the scene and schedule its deletion, so the
    // handler returns at once without touching the item again.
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

} // namespace tabulon::report
