#pragma once
// «Файл» → «Импорт из таблицы...»: the window over one ImportSession. The sheet and its header
// row, a field of the schedule for each column of the list, the values for lines that lack them,
// a preview of the list's first lines with what each becomes, the summary, the instruments to
// choose by hand, and «Импортировать». Every change is planned again after a short pause (quick
// changes are gathered into one plan of the whole sheet).
#include "import/importapply.h"
#include "importinstrumentsdlg.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabulon::import {
class ImportSession;
}

namespace tabulon {

class Desktop;
class Registry;
class ScheduleDocument;

class TdlgImport : public QDialog
{
    Q_OBJECT
public:
    TdlgImport(import::ImportSession &session, ScheduleDocument &document, Desktop &desktop, InstrumentPicker picker,
               QWidget *owner);

    static constexpr int kPreviewLines = 50;

    QComboBox *cbSheet;
    QSpinBox *seHeaderRow;
    QLabel *lbHeader;
    QTableWidget *tvMapping;
    QComboBox *cbMonth, *cbDepartment, *cbWork, *cbMaintenance, *cbPlace, *cbCategory;
    QTableWidget *tvPreview;
    QLabel *lbSummary;
    QPushButton *bInstruments, *bImport, *bCancel;

    // The field combo of a column of the list.
    QComboBox *fieldBox(int column) const;
    // Plans now instead of after the pause; whether a plan is waiting.
    void refreshNow();
    bool refreshPending() const { return pending_.isActive(); }
    // «Выбрать приборы...» and «Импортировать».
    void chooseInstruments();
    void importRows();
    // What the import did once the window was accepted.
    const import::ApplyResult &result() const { return result_; }

private:
    void sheetChanged();
    void headerChanged();
    void mappingChanged();
    void fillMapping();
    void fillPreview();
    void showPreviewTitles();
    void fitPreviewColumns();
    void planLater() { pending_.start(); }
    int firstPreviewRow() const;

    import::ImportSession &session_;
    ScheduleDocument &document_;
    Desktop &desktop_;
    InstrumentPicker picker_;
    QTimer pending_;
    import::ApplyResult result_;
};

// The whole command: the file asked for and read (a problem is said and nothing changes), the
// window, and after rows went in the report beside the main window. True when rows went in.
bool importFromSheet(ScheduleDocument &document, Desktop &desktop, Registry &registry,
                     const InstrumentPicker &picker, QWidget *owner);

} // namespace tabulon
