#pragma once
// The template being designed and the commands that change it. Bands are addressed by their index
// in ReportTemplate::bands (a report may hold several group bands of one kind), objects by their
// band's index and their own. Every command is one undo step holding the whole template before
// and after it (templates are small), so a move of ten objects undoes at once.
//
// Objects never lie above their band's top or left of the band: moves are stopped there. An
// object that reaches below its band's bottom makes the band grow in the same step, so the
// designer never shows less than what prints.
#include "reporttemplate.h"

#include <QObject>
#include <QUndoStack>
#include <functional>

namespace tabulon::report {

class ReportDataSource;

struct ObjectRef
{
    int band = -1;
    int object = -1;
    bool operator==(const ObjectRef &) const = default;
    auto operator<=>(const ObjectRef &) const = default;
};

enum class Alignment { Left, Right, Top, Bottom, HCenter, VCenter };

// The MIME type of report objects on the clipboard: a template of our file format with one band.
inline constexpr char kObjectsMimeType[] = "application/x-tabulon-report-objects";

class DesignerModel : public QObject
{
    Q_OBJECT
public:
    explicit DesignerModel(QObject *parent = nullptr);

    const ReportTemplate &reportTemplate() const { return template_; }
    // Starts over with t: no undo history, unmodified.
    void reset(const ReportTemplate &t);
    QUndoStack *undoStack() { return &undo_; }
    bool isModified() const { return !undo_.isClean(); }
    void setSaved() { undo_.setClean(); }

    int bandCount() const { return int(template_.bands.size()); }
    const Band *band(int index) const;
    const ReportObject *object(ObjectRef ref) const;
    // Every object of a band (or of all bands for -1).
    QList<ObjectRef> objectsOf(int band = -1) const;
    // How a band is named in the designer: its kind, a group's number and condition, a data set;
    // with a source, data sets and fields by their captions («График», [График: М-ц]).
    QString bandCaption(int index, ReportDataSource *source = nullptr) const;

    // Each returns false (and changes nothing) when the band or object is missing.
    // Returns the new band's index, -1 when refused (a second band of a single kind).
    int addBand(BandKind kind);
    // A group header with its footer, innermost; returns the header's index.
    int addGroup(const QString &condition);
    // Removing a group header removes its footer too.
    bool removeBand(int index);
    // Replaces a band's properties (not its objects); what names the step.
    bool changeBand(int index, const std::function<void(Band &)> &edit, const QString &what);
    bool setBandDataSet(int index, const QString &dataSet);
    // Never less than the bottom of the band's lowest object.
    bool setBandHeight(int index, double height);
    bool setBandOptions(int index, bool stretch, bool repeatOnNewPage);

    // Returns the new object's index, -1 when the band is missing.
    int addObject(int band, const ReportObject &object, const QString &what = {});
    bool removeObjects(const QList<ObjectRef> &refs, const QString &what = {});
    bool removeObject(ObjectRef ref) { return removeObjects({ref}); }
    // Replaces an object (moved, resized, new text, font, frame...). what names the step.
    bool changeObject(ObjectRef ref, const ReportObject &object, const QString &what);
    // Applies edit to each object, all in one step.
    bool changeObjects(const QList<ObjectRef> &refs, const std::function<void(ReportObject &)> &edit, const QString &what);
    // Moves the objects by delta, stopped at their band's top and left edge.
    bool moveObjects(const QList<ObjectRef> &refs, QPointF delta);
    // Moves objects of one band into another, by delta in the other band's coordinates (stopped
    // at its top and left edge); returns where they are now.
    QList<ObjectRef> moveObjectsToBand(const QList<ObjectRef> &refs, int band, QPointF delta);
    // Widens and heightens each by delta (text boxes keep a minimum size).
    bool resizeObjects(const QList<ObjectRef> &refs, QSizeF delta);
    // Lines the objects up with the first one's edge or centre.
    bool align(const QList<ObjectRef> &refs, Alignment how);
    // Gives every object the first one's width or height.
    bool sameSize(const QList<ObjectRef> &refs, Qt::Orientations which);
    // Spaces three or more objects evenly between the outermost ones.
    bool distribute(const QList<ObjectRef> &refs, Qt::Orientation direction);
    bool setPage(const PageSetup &page);

    // The clipboard's form of objects (from any bands, each keeping its place in its band).
    QByteArray objectsToXml(const QList<ObjectRef> &refs) const;
    // Adds the objects of objectsToXml() to a band, their top left corner at `at` when given,
    // else where they were; beside (or under) them when they would lie exactly over objects
    // there.
    // Returns the new objects, empty when the band is missing or the data is not ours.
    QList<ObjectRef> paste(const QByteArray &xml, int band, std::optional<QPointF> at = std::nullopt,
                           const QString &what = QStringLiteral("Вставить"));
    QList<ObjectRef> duplicate(const QList<ObjectRef> &refs);
    // Where an object of this size goes in a band without covering another: wanted when free,
    // else right after the objects of that row while the page has room, else under them all.
    QPointF freeSpot(int band, QSizeF size, QPointF wanted = {}) const;

    static constexpr double kMinSize = 1.0; // mm, the least a text box shrinks to
    static constexpr double kPasteStep = 5.0; // mm, how far a copy of a line moves off the line

Q_SIGNALS:
    void changed();

private:
    friend class TemplateCommand;
    void apply(const ReportTemplate &t);
    bool push(ReportTemplate after, const QString &what);
    bool valid(const QList<ObjectRef> &refs) const;
    // delta cut so that no object of refs goes above or left of its band.
    QPointF keptInside(const QList<ObjectRef> &refs, QPointF delta) const;

    ReportTemplate template_;
    QUndoStack undo_;
};

// The bottom of a band's lowest object (0 for an empty band).
double contentBottom(const Band &band);
// Lines keep their direction in rect (a negative width or height): this is the box they cover.
QRectF objectBox(const ReportObject &o);

} // namespace tabulon::report
