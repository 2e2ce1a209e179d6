#pragma once
// «Проверка графика»: the schedule rows that are not in order, or, as of today, fall due within
// the next days or have passed their due date — the user chooses which, and how many days ahead
// (kept in the settings) — beside the main window without blocking it. The list follows the
// schedule and the day; a click on a column title sorts by it (the due date and the days by
// date); a double click moves the main grid to the row; «Копировать» copies the list as the
// command line prints it; «Печать...» previews the report of the rows falling due.
#include "printing/reportfolder.h"
#include "schedule/duelist.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <vector>

class QLabel;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace grid {
class DataGrid;
}

namespace tabulon {

class Desktop;
class DueWindow;
class Registry;
class TableSet;

namespace report {
class Report;
class ReportDataSource;
}

class TdlgDueList : public QDialog
{
    Q_OBJECT
public:
    // The report of the rows falling due, as shipped.
    static const QString kReportName; // "Приборы со сроком поверки в ближайшие N дней"

    // grid: the main window's grid over the schedule of tables; window: today and the days
    // ahead, shared with the grid's marks; source: what the main window's reports read.
    TdlgDueList(TableSet &tables, grid::DataGrid &grid, Desktop &desktop, DueWindow &window, Registry &registry,
                report::ReportDataSource *source, QWidget *owner);

    DueListKind kind() const { return kind_; }
    void setKind(DueListKind kind);
    void refresh();
    void copyAll();
    // Loads the report of the rows falling due from the report folder (else as shipped) and
    // previews it; false, with the user told, when the template is not found.
    bool printDueReport();
    // Makes the row of the list's i-th entry the grid's current row, clearing the grid's filter
    // when it hides the row. False when the row is gone or could not be reached.
    bool goToEntry(int i);
    // Moves this window off the grid's current row (below it, else above), so that the row the
    // user went to is seen.
    void keepRowInSight();

    const std::vector<DueEntry> &entries() const { return list_.entries; }
    const DueList &dueList() const { return list_; }
    QTreeWidget *list;
    QRadioButton *rbNotInOrder, *rbSoon, *rbExpired;
    QSpinBox *seDays;
    // Where the report's template is looked for (tests put other places here).
    ReportPlaces reportPlaces = ReportFolder::standard();
    // Shows the prepared report; the program's preview unless replaced (tests look at it).
    std::function<void(report::Report &)> preview;

private:
    void fillHeader();
    void updateHeading();

    ScheduleDue due_;
    memtable::Table &schedule_;
    grid::DataGrid &grid_;
    Desktop &desktop_;
    DueWindow &window_;
    Registry &registry_;
    report::ReportDataSource *source_;
    DueListKind kind_ = DueListKind::NotInOrder;
    DueList list_;
    QLabel *heading_;
    QTimer pending_; // changes of the schedule come in bursts: the list follows once
};

} // namespace tabulon
