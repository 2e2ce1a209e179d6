#pragma once
// The designer's view of its scene: zoom (50-400 %, fit width, Ctrl+wheel), the keys that move,
// resize, delete and edit the selection, and rulers in millimetres along the top and left: the
// top one from the left margin, the left one from each band's top.
#include <QGraphicsView>
#include <QWidget>

namespace tabulon::report {

class DesignerScene;

class DesignerView : public QGraphicsView
{
    Q_OBJECT
public:
    DesignerView(DesignerScene *scene, QWidget *parent = nullptr);
    DesignerScene *designerScene() const { return scene_; }
    void setZoom(double zoom); // 1 = millimetres as on paper
    double zoom() const { return zoom_; }
    void zoomIn();
    void zoomOut();
    void fitWidth();
    // Scene millimetres per screen pixel at zoom 1.
    double pixelsPerMm() const;

    static constexpr double kMinZoom = 0.5, kMaxZoom = 4.0;

Q_SIGNALS:
    void zoomChanged(double zoom);
    void viewMoved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DesignerScene *scene_;
    double zoom_ = 1;
};

class DesignerRuler : public QWidget
{
    Q_OBJECT
public:
    DesignerRuler(Qt::Orientation orientation, DesignerView *view, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Orientation orientation_;
    DesignerView *view_;
};

// The view with its two rulers.
class DesignerCanvas : public QWidget
{
    Q_OBJECT
public:
    DesignerCanvas(DesignerScene *scene, QWidget *parent = nullptr);
    DesignerView *view() const { return view_; }

private:
    DesignerView *view_;
};

} // namespace tabulon::report
