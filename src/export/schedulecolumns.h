#pragma once
// The columns of the main window's schedule grid, left to right, with their titles, widths,
// editors, footers and filter-row lookups. The main window shows them; the command-line export
// writes the same columns (those not hidden by default), the serial numbers included.
#include "grid/gridcolumn.h"

#include <vector>

namespace tabulon {

class TableSet;

// With tables, the filter-row lookups name their list tables and an export writes each row's
// serial numbers into «Заводские номера» («0012345; 0012346»); without, they are left unset.
std::vector<grid::GridColumn> scheduleGridColumns(TableSet *tables = nullptr);

// The serial numbers under a schedule row, joined by «; », in the order they were entered; read
// from the tables as they are now.
std::function<QVariant(memtable::RowId)> scheduleRowSerials(TableSet &tables);

} // namespace tabulon
