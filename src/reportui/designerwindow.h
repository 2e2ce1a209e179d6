#pragma once
// The report designer (modal): the template's bands with their text boxes and lines between
// rulers, the list of bands and the tree of fields on the left, the inspector on the right, and
// the commands: file (New, Open, Save, Save As), edit (undo, clipboard, duplicate, delete, select
// all), drawing tools, bands and groups, layout (align, same size, distribute, grid), zoom, page
// setup, preview and check. Closing hands the template to the report engine, saved or not;
// FileName names the file saved last. The window only wires widgets to the model and scene.
#include "designerscene.h"
#include "report/designerfiles.h"
#include "report/designermodel.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QMenu;
class QPrinter;
class QToolBar;

namespace tabulon::report {

class DesignerView;
class FieldTree;
class PropertyPanel;
class Report;

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    DesignerWindow(Report &report, QWidget *parent = nullptr);
    DesignerModel &model() { return model_; }
    DesignerScene *scene() const { return scene_; }
    DesignerView *view() const { return view_; }
    PropertyPanel *panel() const { return panel_; }
    QListWidget *bandList() const { return bandList_; }
    FieldTree *fieldTree() const { return fields_; }
    QList<QToolBar *> toolBars() const { return bars_; }
    // The printer of the run the preview prints on; none: the preview's own.
    void setPrinter(QPrinter *printer) { printer_ = printer; }

    void newReport();
    bool openReport();
    bool save();
    bool saveAs();

    // Bands: the new band is chosen.
    void addBand(BandKind kind);
    void addGroup();
    void removeSelectedBand();

    // Objects: a new one goes to the current band where there is room.
    void addText();
    void addLine();
    void deleteSelected();
    void cut();
    void copy();
    void paste();
    void duplicate();
    void selectAll();
    void align(Alignment how);
    void sameSize(Qt::Orientations which);
    void distribute(Qt::Orientation direction);
    // Into the text being edited in place, else into the inspector's text (at its cursor), else
    // as a new text box in the chosen band.
    bool insertField(const QString &reference);
    void chooseField();

    void setGridEnabled(bool on);
    void setGridStep(double mm);
    void pageSetup();
    void preview();
    // Prepares the report with the data and shows its warnings (or that there are none).
    QStringList check();

    // Asks about unsaved changes, then hands the template to the report engine and closes.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateTitle();
    void updateBandList();
    void updateCommands();
    int targetBand();
    bool confirmDiscard();
    void startOver(const ReportTemplate &t);

    Report &report_;
    QPrinter *printer_ = nullptr;
    DesignerModel model_;
    DesignerFiles files_;
    DesignerScene *scene_;
    DesignerView *view_;
    PropertyPanel *panel_;
    QListWidget *bandList_;
    FieldTree *fields_;
    QMenu *bandMenu_;
    QComboBox *zoomBox_;
    QComboBox *gridBox_;
    QAction *gridAction_;
    QList<QToolBar *> bars_;
    QList<QAction *> selectionActions_, multiActions_, distributeActions_;
    QAction *pasteAction_ = nullptr;
    bool updatingList_ = false;
    bool shown_ = false;
};

} // namespace tabulon::report
