#pragma once
// The sheet of a data grid as it presents itself: its visible columns in their visual order and
// widths, every row of its table.
#include "gridsheet.h"

namespace grid {

class DataGrid;

GridSheet sheetFromGrid(const DataGrid &grid, SheetUse use = SheetUse::Print);

} // namespace grid
