/*
 * Builds a sheet from the grid's model with only its shown columns, in visual order and at their
 * current widths.
 */
#include "datagridsheet.h"

#include "datagrid.h"

namespace grid {

GridSheet sheetFromGrid(const DataGrid &grid, SheetUse use)
{
    std::vector<int> order, widths;
    for (int logical : grid.visualOrder()) {
        // Skips indexes outside the column list and columns hidden in the view or by their own
        // visible flag.
        if (logical < 0 || logical >= int(grid.columns().size()) || grid.isColumnHidden(logical)
            || !grid.columns()[size_t(logical)].visible)
            continue;
        order.push_back(logical);
        widths.push_back(grid.columnWidth(logical));
    }
    return sheetFromModel(*grid.gridModel(), order, widths, use);
}

} // namespace grid
