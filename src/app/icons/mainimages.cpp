/*
 * Supplies the main window's image list. Indexes below kStorageImageCount come from storageImage;
 * the rest are drawn here on the 16-unit grid through drawnIcon. draw chooses a picture by index,
 * page gives the copy and paste pictures their ruled sheets, and redo reuses undo mirrored. An
 * index with no case gives a blank picture.
 */
#include "mainimages.h"

#include "storageimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tabulon {
namespace {

const QColor kInk(40, 60, 110);
const QColor kRed(190, 40, 40);
const QColor kPaper(250, 250, 250);
const QColor kFolder(225, 180, 70);

void page(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 160, 180), 1));
    // Ruled lines every 2.5 units from 3 below the top, short of the bottom: a sheet from 1.5 to
    // 11.5 gets lines at 4.5, 7 and 9.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void draw(QPainter &p, int n)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (n) {
    case 12: { // cut: scissors
        p.setPen(QPen(kInk, 1.4));
        p.drawLine(QPointF(4, 1.5), QPointF(10.5, 10));
        p.drawLine(QPointF(12, 1.5), QPointF(5.5, 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.6, 2.6);
        p.drawEllipse(QPointF(11.5, 12), 2.6, 2.6);
        break;
    }
    case 13: // copy: two sheets
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case 14: // paste: a clipboard with a sheet
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(4, 1, 5, 3));
        page(p, QRectF(7.5, 6.5, 7, 8));
        break;
    case 15: { // undo: a curved arrow to the left
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(4, 7);
        arc.cubicTo(8, 3, 15, 5, 13, 12);
        p.drawPath(arc);
        QPainterPath head;
        head.moveTo(1.5, 7.5);
        head.lineTo(6.5, 3.5);
        head.lineTo(6.5, 10);
        head.closeSubpath();
        // fillPath paints the arrowhead solid with no outline, apart from the stroked curve.
        p.fillPath(head, kInk);
        break;
    }
    case 16: // delete the selection: a red cross
        p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 17: { // open: a folder
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFolder.darker(115));
        p.drawRect(QRectF(1.5, 3.5, 6, 3));
        p.drawRect(QRectF(1.5, 5.5, 12, 8.5));
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15, 7.5);
        flap.lineTo(13, 14);
        flap.lineTo(1.5, 14);
        flap.closeSubpath();
        p.setBrush(kFolder);
        p.drawPath(flap);
        break;
    }
    case 18: // save: a diskette
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(60, 90, 160));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4, 9.5, 8, 5));
        break;
    case 19: // delete all: three red bars
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(2, 3 + 4.2 * i, 12, 2.2), kRed);
        break;
    case 20: // redo: the undo arrow turned to the right
        // x maps to 16 − x, so the undo arrow drawn by case 15 lands mirrored within the same
        // 16-unit box.
        p.translate(16, 0);
        p.scale(-1, 1);
        draw(p, 15);
        break;
    default:
        break;
    }
}

} // namespace

QIcon mainImage(int index)
{
    // Any index below 12, negatives included, goes to storageImage.
    if (index < kStorageImageCount)
        return storageImage(index);
    // The lambda keeps index by value, so drawnIcon can call it once for each scale.
    return drawnIcon([index](QPainter &p) { draw(p, index); });
}

} // namespace tabulon
