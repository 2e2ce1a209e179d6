#pragma once
// TdlgPrintSchedule: the print dialog of the main window. While "Внешние отчеты" is selected the
// reports' schedule is a detail of the measurement kinds (mt_id against measure_type_id), so that
// a template prints the schedule grouped by kind; "Активный список" and every close remove the
// link. The link is the reports' own: the grid keeps its rows and its current row.
#include "printdlg.h"

namespace tabulon {

class TdlgPrintSchedule : public TdlgPrint
{
    Q_OBJECT
public:
    explicit TdlgPrintSchedule(PrintOwner &owner);
    ~TdlgPrintSchedule() override;

    void rbExtReportsClick(QObject *sender) override;
    void FormClose() override;

    // Links the reports' tSchedule to their tMeasureTypes, or removes the link.
    static void setMeasureLink(PrintOwner &owner, bool on);
};

} // namespace tabulon
