/*
 * Shows the designer scene with the scene's millimetres scaled to screen pixels by the view
 * transform, and passes editing keys and Ctrl+wheel zoom to the scene and to the zoom steps. The
 * view emits viewMoved whenever zoom, scrolling, its size or the scene rectangle changes. Each
 * ruler repaints on that signal and on scene changes, and reads the same transform so its ticks
 * line up with the drawing. The top ruler counts across the page's content width, while the left
 * ruler starts again at 0 at each band's top. DesignerCanvas puts the view at row 1, column 1 of a
 * grid, with the rulers above it and to its left.
 */
#include "designerview.h"

#include "designerscene.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace tabulon::report {

DesignerView::DesignerView(DesignerScene *scene, QWidget *parent) : QGraphicsView(scene, parent), scene_(scene)
{
    setBackgroundBrush(QColor(200, 200, 200));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setDragMode(NoDrag); // the scene selects with its own rubber band
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true); // the cursor tells what a press would do
    setZoom(1.0);
    // A new scene rectangle shifts the drawing within the view, so the rulers must repaint as they
    // do after a scroll.
    connect(scene, &QGraphicsScene::sceneRectChanged, this, &DesignerView::viewMoved);
}

// logicalDpiX is pixels per inch and an inch is 25.4 mm, so at 96 dpi this gives about 3.78 pixels
// per millimetre.
double DesignerView::pixelsPerMm() const { return logicalDpiX() / 25.4; }

void DesignerView::setZoom(double zoom)
{
    // Rounds to whole percent, then clamps to 50-400 %: 1.234 becomes 1.23 and 5 becomes 4. The
    // transform is always rebuilt and viewMoved always sent, even when zoomChanged is not.
    zoom = std::clamp(std::round(zoom * 100) / 100, kMinZoom, kMaxZoom);
    const bool changed = zoom != zoom_;
    zoom_ = zoom;
    const double perMm = pixelsPerMm() * zoom_;
    setTransform(QTransform::fromScale(perMm, perMm));
    if (changed)
        Q_EMIT zoomChanged(zoom_);
    Q_EMIT viewMoved();
}

void DesignerView::zoomIn()
{
    // Takes the first step above the current zoom, so 1.1 goes to 1.25 and 1.25 goes to 1.5. The
    // 0.001 margin keeps a rounded zoom equal to a step from choosing that same step. At 4 nothing
    // is larger and the call does nothing.
    static const double steps[] = {0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
    for (double s : steps)
        if (s > zoom_ + 0.001) {
            setZoom(s);
            return;
        }
}

void DesignerView::zoomOut()
{
    // Mirror of zoomIn: 1.1 goes to 1 and 1 goes to 0.75, and at 0.5 nothing happens.
    static const double steps[] = {4, 3, 2, 1.5, 1.25, 1, 0.75, 0.5};
    for (double s : steps)
        if (s < zoom_ - 0.001) {
            setZoom(s);
            return;
        }
}

void DesignerView::fitWidth()
{
    // Width at zoom 1 in pixels. The zoom is the viewport width less 4 pixels divided by it: an
    // 800 px viewport and a 210 mm page at 3.78 px/mm give 796 / 793.7, which setZoom rounds to
    // 1.0.
    const double wanted = scene()->sceneRect().width() * pixelsPerMm();
    const int available = viewport()->width() - 4;
    if (wanted > 0 && available > 0)
        setZoom(available / wanted);
}

void DesignerView::keyPressEvent(QKeyEvent *event)
{
    // While a text is being edited in place, every key goes to the editor, arrows and Delete
    // included.
    if (scene_->isEditing()) {
        QGraphicsView::keyPressEvent(event); // to the editor
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        // A key counts as used only when the scene acted on it. Otherwise it falls through to the
        // base view, which may scroll with it.
        if (scene_->nudge(event->key(), event->modifiers()))
            return;
        break;
    case Qt::Key_Delete:
        if (scene_->deleteSelection())
            return;
        break;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_F2:
        if (scene_->beginEdit())
            return;
        break;
    case Qt::Key_Escape:
        // Escape first drops a drawing tool, and clears the selection only when the Select tool is
        // already active. Either way the key is used up here.
        if (scene_->tool() != DesignerTool::Select)
            scene_->setTool(DesignerTool::Select);
        else
            scene_->selectNothing();
        return;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One zoom step per wheel event, whatever the size of the delta. The event is accepted so
        // that the base view does not scroll as well.
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignerView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Emitted after the base class has scrolled, so the rulers read the new position.
    Q_EMIT viewMoved();
}

void DesignerView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    Q_EMIT viewMoved();
}

DesignerRuler::DesignerRuler(Qt::Orientation orientation, DesignerView *view, QWidget *parent)
    : QWidget(parent), orientation_(orientation), view_(view)
{
    // The ruler is redrawn when the view moves or zooms and when the scene changes, for example
    // when a band's height changes.
    connect(view, &DesignerView::viewMoved, this, qOverload<>(&QWidget::update));
    connect(view->designerScene(), &DesignerScene::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize DesignerRuler::sizeHint() const
{
    // Thick enough for one line of text in the widget font plus 6 pixels. The vertical ruler is 4
    // pixels wider still.
    const int thick = fontMetrics().height() + 6;
    return orientation_ == Qt::Horizontal ? QSize(100, thick) : QSize(thick + 4, 100);
}

void DesignerRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(QColor(150, 150, 150));
    if (orientation_ == Qt::Horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
    QFont f = font();
    // Labels use 80 % of the widget's font size, but never less than 6 points.
    f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.8));
    p.setFont(f);
    // m11 is the horizontal scale of the view transform, which is pixels per millimetre at the
    // current zoom. setZoom scales both axes alike, so the left ruler uses it too.
    const double perMm = view_->transform().m11();
    // Labels no closer than about 40 pixels: every 5, 10, 20 or 50 mm.
    double label = 5;
    // Takes the first spacing that is at least 40 px wide, or 50 mm if none is. At 3.78 px/mm, 10
    // mm is only 37.8 px, so labels fall every 20 mm. At 200 % (7.56 px/mm) they fall every 10 mm.
    for (double s : {5.0, 10.0, 20.0, 50.0}) {
        label = s;
        if (s * perMm >= 40)
            break;
    }
    // A tick every millimetre once a millimetre is at least 4 px wide, otherwise every 5 mm. At
    // 100 % (3.78 px/mm) the ticks are 5 mm apart.
    const double tick = perMm >= 4 ? 1 : 5;
    // The viewport's top-left corner in ruler coordinates. Adding it turns viewport positions into
    // ruler positions, because the ruler lies outside the viewport.
    const QPoint origin = mapFromGlobal(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    auto tickAt = [&](double pos, double mm, int extent) {
        // Compared in rounded tenths of a millimetre, so small float errors do not matter. With 20
        // mm labels, 20 mm gives 200 mod 200 = 0 and gets a label with a full tick. 15 mm gives
        // 150 mod 50 = 0 and a half tick. 13 mm gets a quarter tick.
        const bool labelled = std::fmod(std::round(mm * 10), std::round(label * 10)) == 0;
        const bool half = std::fmod(std::round(mm * 10), 50) == 0;
        const int len = labelled ? extent : half ? extent / 2 : extent / 4;
        if (orientation_ == Qt::Horizontal) {
            p.drawLine(QPointF(pos, height() - 1), QPointF(pos, height() - 1 - len));
            if (labelled)
                p.drawText(QPointF(pos + 2, f.pointSizeF() + 2), QString::number(int(std::round(mm))));
        } else {
            p.drawLine(QPointF(width() - 1, pos), QPointF(width() - 1 - len, pos));
            if (labelled)
                p.drawText(QRectF(0, pos + 1, width() - 3, f.pointSizeF() * 2), Qt::AlignRight | Qt::AlignTop,
                           QString::number(int(std::round(mm))));
        }
    };
    const DesignerScene *scene = view_->designerScene();
    const DesignerModel &model = scene->model();
    p.setPen(QColor(80, 80, 80));
    if (orientation_ == Qt::Horizontal) {
        const double width = model.reportTemplate().page.contentWidth();
        const int extent = height() - 4;
        // The 0.001 margin keeps the tick at the right edge of the content width despite the error
        // that adds up in mm.
        for (double mm = 0; mm <= width + 0.001; mm += tick)
            tickAt(view_->mapFromScene(QPointF(mm, 0)).x() + origin.x(), mm, extent);
        return;
    }
    // Down the side every band counts from its own top: positions in a template are band-relative.
    const int extent = width() - 4;
    for (int b = 0; b < model.bandCount(); ++b) {
        const double top = scene->bandTop(b);
        const double bandHeight = model.band(b)->height;
        const double first = view_->mapFromScene(QPointF(0, top)).y() + origin.y();
        const double last = view_->mapFromScene(QPointF(0, top + bandHeight)).y() + origin.y();
        // Bands wholly above or below the visible part of the ruler draw nothing.
        if (last < 0 || first > height())
            continue;
        // Each band's span is painted white on the grey ruler, so the captions and gaps between
        // bands stay grey.
        p.fillRect(QRectF(0, first, width() - 1, last - first), Qt::white);
        for (double mm = 0; mm <= bandHeight + 0.001; mm += tick)
            tickAt(view_->mapFromScene(QPointF(0, top + mm)).y() + origin.y(), mm, extent);
    }
}

// Cell 0,0 stays empty as the corner where the two rulers meet.
DesignerCanvas::DesignerCanvas(DesignerScene *scene, QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    view_ = new DesignerView(scene, this);
    auto *top = new DesignerRuler(Qt::Horizontal, view_, this);
    auto *left = new DesignerRuler(Qt::Vertical, view_, this);
    grid->addWidget(top, 0, 1);
    grid->addWidget(left, 1, 0);
    grid->addWidget(view_, 1, 1);
}

} // namespace tabulon::report
