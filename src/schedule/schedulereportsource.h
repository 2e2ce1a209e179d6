#pragma once
// What the schedule's report templates read, the same for the program, its print dialog, the
// command line, the benchmarks and the tests: every table under its component name ("tSchedule",
// "tMeasureTypes"...) and the report data sets "Data" (the schedule), "Measure",
// "VendorNumbers" (whose fields verification_date, certificate_number, valid_until and result
// are the unit's newest record) and "Verifications" (every record of a serial number, a list
// under it), each with the caption the user knows it by; and the rows falling due as of today,
// "Due" and "DueWindow" (duereportdata.h). The data sets read cursors of their own over the
// tables' rows, and on those cursors the schedule is a detail of the measurement kinds (mt_id
// against measure_type_id), so that a template prints the schedule grouped by kind; the grids
// keep their rows, current row, filter and order.
#include "duereportdata.h"
#include "duewindow.h"
#include "report/tabledatasource.h"

#include <memory>

namespace tabulon {

class TableSet;

class ScheduleReportSource : public report::TableDataSource
{
public:
    // window: today and the days ahead that "Due" reads (the program's, shared with its marks);
    // without one, the machine's today and the default days.
    explicit ScheduleReportSource(TableSet &tables, const DueWindow *window = nullptr);
    ~ScheduleReportSource() override;

private:
    std::unique_ptr<DueWindow> ownWindow_;
    std::unique_ptr<DueRowsDataSet> dueRows_;
    std::unique_ptr<DueWindowDataSet> dueWindow_;
};

} // namespace tabulon
