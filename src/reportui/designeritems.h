#pragma once
// What the designer's scene is drawn with: a band's area under its caption, a text box or line
// of a band as it prints, and the in-place editor of a text box. The items only paint; the scene
// turns the mouse into commands.
#include "report/designermodel.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsTextItem>

class QPaintDevice;

namespace tabulon::report {

class DesignerScene;

// The colour of what is selected.
inline const QColor kSelectionColor(0, 90, 200);
// mm: the corner of a selected object that resizes it.
constexpr double kResizeHandle = 1.5;

// Screen-independent font: a point of the template is drawn as a point on paper in millimetres.
QFont sceneFont(const FontSpec &spec, const QPaintDevice *device);

// A text box or line of a band, drawn as it prints, with a dotted outline where it has no frame.
class DesignerObjectItem : public QGraphicsItem
{
public:
    DesignerObjectItem(ObjectRef ref, const ReportObject &object);
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    ObjectRef ref() const { return ref_; }
    const ReportObject &object() const { return object_; }
    void setMarked(bool selected, bool primary);
    bool marked() const { return marked_; }
    // While the mouse resizes it.
    void setSizeDelta(QSizeF d);
    QRectF box() const;
    QRectF boundingRect() const override { return box().adjusted(-1, -1, 1, 1); }
    // Whether a point (item coordinates) is on it, tolerance in mm.
    bool hits(QPointF p, double tolerance) const;
    // A line's start and end in item coordinates.
    std::pair<QPointF, QPointF> ends() const;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    ObjectRef ref_;
    ReportObject object_;
    bool marked_ = false, primary_ = false;
    QSizeF sizeDelta_{0, 0}; // a default QSizeF is -1 by -1
};

// A band's area with its caption above it and the grid inside it.
class DesignerBandItem : public QGraphicsItem
{
public:
    DesignerBandItem(const DesignerScene &scene, int index, const QString &caption, double height, double width);
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    int index() const { return index_; }
    void setChosen(bool on);
    void setHeight(double h);
    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *) override;

private:
    void paintGrid(QPainter *p, const QRectF &area, const QStyleOptionGraphicsItem *option);

    const DesignerScene &scene_;
    int index_;
    QString caption_;
    double height_, width_;
    bool chosen_ = false;
};

// The in-place editor of a text box: Enter starts a new line, Ctrl+Enter keeps the text, Esc
// drops it.
class DesignerTextEditor : public QGraphicsTextItem
{
public:
    DesignerTextEditor(DesignerScene &scene, const ReportObject &o, QPointF topLeft);
    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *w) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    DesignerScene &scene_;
    QRectF box_;
};

} // namespace tabulon::report
