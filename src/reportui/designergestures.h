#pragma once
// The gestures of the mouse on the designer's drawing, one object each from the press to the
// release: moving the selection, resizing it by its corner, dragging a band's bottom edge, the
// rubber band that selects, drawing a new text or line. The scene starts the one the press
// calls for and hands it the moves and the release; a gesture ends in at most one command.
#include "designerscene.h"

namespace tabulon::report {

class DesignerScene::Gesture
{
public:
    Gesture(DesignerScene &scene, QPointF press) : scene_(scene), press_(press) {}
    virtual ~Gesture() = default;
    // The mouse moved to p (scene coordinates) with the button held.
    virtual void move(QPointF p) = 0;
    // The button was let go at p.
    virtual void finish(QPointF p) {}

protected:
    DesignerScene &scene_;
    const QPointF press_;
};

// Moves the selection once the mouse has gone a few pixels, on the grid by the object grabbed;
// the objects of one band dropped into another band's area go over to it.
class DesignerScene::MoveGesture : public Gesture
{
public:
    using Gesture::Gesture;
    void move(QPointF p) override;
    void finish(QPointF p) override;

private:
    bool moving_ = false;
    QPointF delta_;
    int band_ = -1; // where the objects are dropped
};

// Resizes the selection by the corner of the object it follows.
class DesignerScene::ResizeGesture : public Gesture
{
public:
    using Gesture::Gesture;
    void move(QPointF p) override;
    void finish(QPointF p) override;

private:
    QSizeF delta_{0, 0};
};

// Drags a band's bottom edge; the band never gets lower than its objects.
class DesignerScene::BandHeightGesture : public Gesture
{
public:
    BandHeightGesture(DesignerScene &scene, QPointF press, int band);
    void move(QPointF p) override;
    void finish(QPointF p) override;

private:
    double height(QPointF p) const;

    int band_;
    double origin_;
};

// Selects the objects lying wholly in the rectangle, added to those chosen before when the press
// held Ctrl or Shift.
class DesignerScene::RubberBandGesture : public Gesture
{
public:
    RubberBandGesture(DesignerScene &scene, QPointF press, QList<ObjectRef> base)
        : Gesture(scene, press), base_(std::move(base))
    {
    }
    void move(QPointF p) override;

private:
    QList<ObjectRef> base_;
};

// Draws a new text box or line with the current tool; a click gives one of the default size.
class DesignerScene::DrawGesture : public Gesture
{
public:
    DrawGesture(DesignerScene &scene, QPointF press, int band) : Gesture(scene, press), band_(band) {}
    void move(QPointF p) override;
    void finish(QPointF p) override;

private:
    int band_;
};

} // namespace tabulon::report
