#include "datagridexport.h"

#include "grid/datagrid.h"
#include "grid/datagridsheet.h"

namespace tabulon {

// Turns the grid into an export sheet first and writes that, titled with the grid's window title.
bool exportGrid(const grid::DataGrid &grid, GridExportFormat format, const QString &path, QString *error)
{
    return exportGridSheet(grid::sheetFromGrid(grid, grid::SheetUse::Export), format, path, error, grid.windowTitle());
}

} // namespace tabulon
