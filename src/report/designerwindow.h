#pragma once
// The report designer (modal): the template's bands with their text boxes and lines, the panel
// of the selected one, and the commands New, Open, Save, Save As, Undo, Redo, add and remove
// bands, add text and lines, delete, page setup and preview. Closing hands the template to the
// report engine, saved or not; FileName names the file saved last.
#include "designermodel.h"

#include <QDialog>

class QMenu;

namespace tabulon::report {

class DesignerScene;
class DesignerView;
class PropertyPanel;
class Report;

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    DesignerWindow(Report &report, QWidget *parent = nullptr);
    DesignerModel &model() { return model_; }
    DesignerScene *scene() const { return scene_; }

    void newReport();
    bool openReport();
    bool save();
    bool saveAs();
    void addBand(BandKind kind);
    void removeSelectedBand();
    void addText();
    void addLine();
    void deleteSelected();
    void pageSetup();
    void preview();
    // Prepares the report with the data and shows its warnings (or that there are none).
    QStringList check();

    // Asks about unsaved changes, then hands the template to the report engine and closes.
    void done(int result) override;

private:
    void updateTitle();
    bool saveTo(const QString &path);
    BandKind targetBand();
    bool confirmDiscard();

    Report &report_;
    DesignerModel model_;
    DesignerScene *scene_;
    DesignerView *view_;
    PropertyPanel *panel_;
    QMenu *bandMenu_;
};

} // namespace tabulon::report
