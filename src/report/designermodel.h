#pragma once
// The template being designed and the commands that change it. Every change is one undo step
// holding the template before and after it (templates are small).
#include "reporttemplate.h"

#include <QObject>
#include <QUndoStack>

namespace tabulon::report {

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

    const Band *band(BandKind kind) const { return template_.band(kind); }
    const ReportObject *object(BandKind kind, int index) const;

    // Each returns false (and changes nothing) when the band or object is missing.
    bool addBand(BandKind kind);
    bool removeBand(BandKind kind);
    bool setBandDataSet(BandKind kind, const QString &dataSet);
    bool setBandHeight(BandKind kind, double height);
    bool setBandOptions(BandKind kind, bool stretch, bool repeatOnNewPage);
    // Returns the new object's index, -1 when the band is missing.
    int addObject(BandKind kind, const ReportObject &object);
    bool removeObject(BandKind kind, int index);
    // Replaces an object (moved, resized, new text, font, frame...). what names the step.
    bool changeObject(BandKind kind, int index, const ReportObject &object, const QString &what);
    bool setPage(const PageSetup &page);

Q_SIGNALS:
    void changed();

private:
    friend class TemplateCommand;
    void apply(const ReportTemplate &t);
    bool push(const ReportTemplate &after, const QString &what);

    ReportTemplate template_;
    QUndoStack undo_;
};

} // namespace tabulon::report
