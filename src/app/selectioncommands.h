#pragma once
// The schedule grid's commands on the rows selected in it: «Изменить выделенные...» (one field,
// one value, all the rows: BulkEdit), «Копировать строки» (tab-separated text for a spreadsheet)
// and delete, which acts on the selection when there is one. What the rules refuse is listed in
// a window with «Копировать».
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace grid {
class DataGrid;
}

namespace tabulon {

class Desktop;
class ScheduleDocument;
struct BulkChange;
struct BulkResult;

namespace report {
class CopyableList;
}

class ScheduleSelectionCommands : public QObject
{
    Q_OBJECT
public:
    // Lets grid select rows; window owns the dialogs and lists.
    ScheduleSelectionCommands(ScheduleDocument &document, grid::DataGrid &grid, Desktop &desktop, QWidget *window);

    QAction *acEditSelected; // «Изменить выделенные...»
    QAction *acCopyRows;     // «Копировать строки»

    // Asks for the field and the value, then sets them.
    void editSelected();
    // Sets change on the selected rows; false when nothing was changed (the reason was shown).
    bool apply(const BulkChange &change);
    void deleteSelected();
    void updateActions();

    // The list of the rows refused last, while it is open.
    report::CopyableList *refusalList() const { return refusals_; }

private:
    // Posts or drops what is typed in the grid first, as leaving the row would.
    bool settleRow();
    void showRefusals(const BulkResult &result, const QString &what, int rows);

    ScheduleDocument &doc_;
    grid::DataGrid &grid_;
    Desktop &desktop_;
    QWidget *window_;
    QPointer<report::CopyableList> refusals_;
};

} // namespace tabulon
