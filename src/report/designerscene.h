#pragma once
// The designer's drawing of a template: bands stacked under each other with their captions, and
// their text boxes and lines, which the mouse moves and resizes. Scene units are millimetres.
// The scene is rebuilt from the model after every change; items only report what the user did.
#include "designermodel.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <optional>

namespace tabulon::report {

struct Selection
{
    BandKind band = BandKind::MasterData;
    int object = -1; // -1: the band itself
    bool operator==(const Selection &) const = default;
};

class DesignerScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit DesignerScene(DesignerModel &model, QObject *parent = nullptr);
    DesignerModel &model() const { return model_; }
    void rebuild();
    std::optional<Selection> selection() const { return selection_; }
    void select(const std::optional<Selection> &s);
    // Where a band's area starts in the scene (below its caption).
    double bandTop(BandKind kind) const;

    static constexpr double kCaption = 5.0; // mm above each band for its caption
    static constexpr double kGrid = 0.5;    // positions snap to it
    static double snap(double v);

    // Called by the items.
    void objectDragged(BandKind band, int index, const QRectF &rect, bool resized);
    void bandResized(BandKind band, double height);
    void bandDoubleClicked(BandKind band, const QPointF &at);

Q_SIGNALS:
    void selectionMoved();
    void editTextRequested();

private:
    DesignerModel &model_;
    std::optional<Selection> selection_;
    bool rebuilding_ = false;
};

class DesignerView : public QGraphicsView
{
    Q_OBJECT
public:
    DesignerView(DesignerScene *scene, QWidget *parent = nullptr);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    DesignerScene *scene_;
    double zoom_ = 1;
};

} // namespace tabulon::report
