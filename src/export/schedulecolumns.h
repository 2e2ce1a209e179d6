#pragma once
// The columns of the main window's schedule grid, left to right, with their titles, widths,
// editors, footers and filter-row lookups. The main window shows them; the command-line export
// writes the same columns (those not hidden by default), the serial numbers included.
#include "grid/gridcolumn.h"
#include "grid/gridsheet.h"

#include <vector>

namespace tabulon {

class TableSet;

// With tables, the filter-row lookups name their list tables and an export writes each row's
// serial numbers into «Заводские номера» («0012345; 0012346»); without, they are left unset.
std::vector<grid::GridColumn> scheduleGridColumns(TableSet *tables = nullptr);

// The schedule grid as the command line exports it: the columns not hidden by default, every row
// of the schedule in the grid's order, the serial numbers in theirs.
grid::GridSheet scheduleExportSheet(TableSet &tables);

// The serial numbers under a schedule row, joined by «; », in the order they were entered; read
// from the tables as they are now.
std::function<QVariant(memtable::RowId)> scheduleRowSerials(TableSet &tables);

} // namespace tabulon
