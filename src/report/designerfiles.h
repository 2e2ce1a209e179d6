#pragma once
// The designer's file commands on the report it works on: New, Open, Save, Save As and the
// question about unsaved changes. Every question and file choice goes through the report's host,
// so that the program (and a test) answers them; the designer's window only wires them.
#include "designermodel.h"

#include <functional>
#include <optional>

namespace tabulon::report {

class Report;

class DesignerFiles
{
public:
    // finishEditing runs before the model is read (the text being edited in place is kept);
    // saved runs after every save.
    DesignerFiles(Report &report, DesignerModel &model, std::function<void()> finishEditing = {},
                  std::function<void()> saved = {});

    // Not saved yet: FileName is empty, relative or "Untitled".
    bool isUntitled() const;
    // The file's name, or the name a new report is offered under.
    QString displayName() const;
    // Where Open and Save As start: the template's own folder, else the one the program lists.
    QString startFolder() const;

    // Asks about unsaved changes: Yes saves, No drops them. False on Cancel or a failed save.
    bool confirmDiscard();
    // The template to start over with; none when the user kept the changes or chose no file.
    std::optional<ReportTemplate> newReport();
    std::optional<ReportTemplate> open();
    // The model holds what the report holds now (after New or Open).
    void startedOver();
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);
    // Hands the template to the report engine on closing: the one saved last when the changes
    // were not saved, so that they are not printed either.
    void handBack();

private:
    Report &report_;
    DesignerModel &model_;
    // The template as last opened or saved.
    ReportTemplate savedTemplate_;
    std::function<void()> finishEditing_, saved_;
};

} // namespace tabulon::report
