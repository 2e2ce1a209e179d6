#pragma once
// The report of a next-year plan: how many rows were carried, to which months, which were not
// due, merged or overdue, by kind of measurement, and every serial number left out. The program's
// window and `tabulon-cli next-year` show the same text.
#include <QString>

namespace tabulon {

class TableSet;
struct NextYearPlan;

// tables: the loaded schedule the plan was made from (for the names of its rows).
QString planReportText(const NextYearPlan &plan, TableSet &tables);

} // namespace tabulon
