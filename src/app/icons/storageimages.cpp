/*
 * Draws the record grid's navigation and editing pictures by index on a 16-unit grid, and wraps
 * any such drawing into an icon at 16 and 32 pixels. drawnIcon scales the painter, runs the
 * drawing, and gives the larger pixmap a device pixel ratio of 2, so both stand for 16 logical
 * pixels. storageImage joins the two by handing draw for one index to drawnIcon.
 */
#include "storageimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tabulon {
namespace {

const QColor kInk(40, 60, 110);
const QColor kGreen(30, 130, 50);
const QColor kRed(190, 40, 40);

// Filled in kInk; right puts the tip at x + w: triangle(p, 4, 3, 7, 10, true) gives (4,3), (11,8)
// and (4,13).
void triangle(QPainter &p, double x, double y, double w, double h, bool right)
{
    QPainterPath t;
    if (right) {
        t.moveTo(x, y);
        t.lineTo(x + w, y + h / 2);
        t.lineTo(x, y + h);
    } else {
        t.moveTo(x + w, y);
        t.lineTo(x, y + h / 2);
        t.lineTo(x + w, y + h);
    }
    t.closeSubpath();
    p.fillPath(t, kInk);
}

// Draws picture n on a 16 by 16 grid.
void draw(QPainter &p, int n)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (n) {
    case 0:
        p.fillRect(QRectF(3, 3, 2, 10), kInk);
        triangle(p, 6, 3, 7, 10, false);
        break;
    case 1: triangle(p, 5, 3, 7, 10, false); break;
    case 2: triangle(p, 4, 3, 7, 10, true); break;
    case 3:
        triangle(p, 3, 3, 7, 10, true);
        p.fillRect(QRectF(11, 3, 2, 10), kInk);
        break;
    case 4:
        p.fillRect(QRectF(7, 2, 2.4, 12), kGreen);
        p.fillRect(QRectF(2, 6.8, 12, 2.4), kGreen);
        break;
    case 5: p.fillRect(QRectF(2, 6.8, 12, 2.4), kRed); break;
    case 6: {
        // A pencil.
        p.translate(8, 8);
        p.rotate(45);
        p.fillRect(QRectF(-1.8, -7, 3.6, 10), QColor(220, 160, 40));
        p.fillRect(QRectF(-1.8, -7, 3.6, 2), kInk);
        QPainterPath tip;
        tip.moveTo(-1.8, 3);
        tip.lineTo(1.8, 3);
        tip.lineTo(0, 7);
        tip.closeSubpath();
        p.fillPath(tip, kInk);
        // Clears the 45° turn but also drawnIcon's scale, so it must stay the last drawing step of
        // this case.
        p.resetTransform();
        break;
    }
    case 7: {
        QPen pen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    }
    case 8: {
        p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    case 9: {
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
        // Starts at 60° and sweeps 280° counter-clockwise, leaving an 80° gap at the upper right
        // where the arrowhead sits.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(9.5, 1.5);
        head.lineTo(13.5, 3.8);
        head.lineTo(9.8, 6.5);
        head.closeSubpath();
        p.fillPath(head, kInk);
        break;
    }
    case 10: {
        // A funnel: the filter row.
        QPainterPath f;
        f.moveTo(2, 3);
        f.lineTo(14, 3);
        f.lineTo(9.3, 8.5);
        f.lineTo(9.3, 13.5);
        f.lineTo(6.7, 12);
        f.lineTo(6.7, 8.5);
        f.closeSubpath();
        p.fillPath(f, kInk);
        break;
    }
    case 11: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(180, 185, 195));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    }
    default: break;
    }
}

} // namespace

QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(scale, scale);
        draw(p);
        // Ends the painting before the pixmap's ratio is changed and the pixmap is added.
        p.end();
        // With ratio 2 the 32-pixel pixmap counts as 16 logical pixels, the high-density twin of
        // the first.
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon storageImage(int index)
{
    return drawnIcon([index](QPainter &p) { draw(p, index); });
}

} // namespace tabulon
