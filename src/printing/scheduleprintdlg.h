#pragma once
// TdlgPrintSchedule: the print dialog of the main window. Its templates read the schedule grouped
// by measurement kind: the main window's report source (ScheduleReportSource) links the reports'
// own cursors so; the dialog links nothing, and the grid keeps its rows, current row, filter and
// order whatever is printed.
#include "printdlg.h"

namespace tabulon {

class TdlgPrintSchedule : public TdlgPrint
{
    Q_OBJECT
public:
    explicit TdlgPrintSchedule(PrintOwner &owner);
    ~TdlgPrintSchedule() override;
};

} // namespace tabulon
