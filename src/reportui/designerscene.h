#pragma once
// The designer's drawing of a template: bands stacked under each other with their captions, and
// their text boxes and lines. Scene units are millimetres. The scene is rebuilt from the model
// after every change; the items only paint. The scene itself turns the mouse into commands:
// clicking and rubber-band selection, moving and resizing the selection, dragging a band's bottom
// edge, drawing new texts and lines, and editing a text in place.
#include "report/designermodel.h"

#include <QGraphicsScene>
#include <memory>
#include <optional>

class QGraphicsRectItem;
class QGraphicsTextItem;

namespace tabulon::report {

class DesignerObjectItem;
class DesignerTextEditor;
class ReportDataSource;

enum class DesignerTool { Select, Text, Line };

class DesignerScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // source, when given, names the bands' data sets as the user knows them.
    explicit DesignerScene(DesignerModel &model, QObject *parent = nullptr, ReportDataSource *source = nullptr);
    ~DesignerScene() override;
    DesignerModel &model() const { return model_; }
    // What the drawing writes above band index: its kind and its data set as the user knows it.
    QString bandCaption(int index) const;
    void rebuild();

    // The selected objects, the first one is the one alignment and same size follow.
    const QList<ObjectRef> &selectedObjects() const { return selected_; }
    // The band of the selection, or the band chosen by itself; -1 for none.
    int currentBand() const { return band_; }
    void selectBand(int index);
    void selectObjects(const QList<ObjectRef> &refs);
    // Every object of the current band, or of the report when no band is chosen.
    void selectAll();
    void selectNothing();
    // Where the user last clicked into the current band (band coordinates); paste goes there.
    std::optional<QPointF> lastClick() const { return lastClick_; }

    // Where a band's area starts in the scene (below its caption).
    double bandTop(int index) const;
    // The band whose area (or caption, too) holds a scene point; -1 for none.
    int bandAt(QPointF scenePos, bool withCaption = true) const;

    bool gridEnabled() const { return grid_; }
    void setGridEnabled(bool on);
    double gridStep() const { return gridStep_; }
    void setGridStep(double mm);
    // A length placed by the mouse: on the grid when it is on, else to a tenth of a millimetre.
    double snap(double v) const;

    DesignerTool tool() const { return tool_; }
    void setTool(DesignerTool tool);

    // Arrow keys: one grid step (Ctrl: 0.1 mm) moving the selection, or resizing it with Shift.
    bool nudge(int key, Qt::KeyboardModifiers modifiers);
    bool deleteSelection();

    // Editing the text of the one selected text box in place. Committing makes one undo step.
    bool beginEdit();
    bool isEditing() const { return editor_; }
    QGraphicsTextItem *editor() const;
    bool commitEdit();
    void cancelEdit();
    // Inserts at the editor's cursor; false when nothing is being edited.
    bool insertIntoEditor(const QString &text);

    static constexpr double kCaption = 5.0; // mm above each band for its caption
    static constexpr double kGap = 2.0;     // mm between a band and the next caption
    static constexpr double kDefaultTextWidth = 40.0;
    static constexpr double kDefaultTextHeight = 5.0;

Q_SIGNALS:
    void currentChanged();
    void toolChanged(DesignerTool tool);
    void editingChanged(bool editing);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override;
    // A field dragged from the field tree onto a band becomes a text box where it is dropped.
    void dragEnterEvent(QGraphicsSceneDragDropEvent *e) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *e) override;
    void dropEvent(QGraphicsSceneDragDropEvent *e) override;

private:
    // A gesture of the mouse from the press to the release, one class each (designergestures.h).
    class Gesture;
    class MoveGesture;
    class ResizeGesture;
    class BandHeightGesture;
    class RubberBandGesture;
    class DrawGesture;

    DesignerObjectItem *objectAt(QPointF scenePos) const;
    bool onHandle(QPointF scenePos) const;
    int bandEdgeAt(QPointF scenePos) const;
    double pixel() const; // one screen pixel in mm
    void showSelection();
    void updateCursor(QPointF scenePos);
    void detachEditor();
    void setCurrent(int band, QList<ObjectRef> objects);

    DesignerModel &model_;
    ReportDataSource *source_ = nullptr;
    QList<ObjectRef> selected_;
    int band_ = -1;
    std::optional<QPointF> lastClick_;
    bool grid_ = true;
    double gridStep_ = 1.0;
    DesignerTool tool_ = DesignerTool::Select;

    // Shared so that a gesture whose command rebuilds the scene (which ends the gesture) lives
    // until its own call returns.
    std::shared_ptr<Gesture> gesture_;
    QGraphicsRectItem *rubber_ = nullptr; // the rectangle a rubber band or a drawing shows

    DesignerTextEditor *editor_ = nullptr;
    ObjectRef editRef_;
};

} // namespace tabulon::report
