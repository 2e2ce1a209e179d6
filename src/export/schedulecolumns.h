#pragma once
// The columns of the main window's schedule grid, left to right, with their titles, widths,
// editors, footers and filter-row lookups. The main window shows them; the command-line export
// writes the same columns (those not hidden by default).
#include "grid/gridcolumn.h"

#include <vector>

namespace tabulon {

class TableSet;

// With tables, the filter-row lookups name their list tables; without, they are left unset.
std::vector<grid::GridColumn> scheduleGridColumns(TableSet *tables = nullptr);

} // namespace tabulon
