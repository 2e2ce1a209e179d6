#pragma once
// Writing a data grid to a file as it presents itself: its visible columns in their order and
// widths, the grid's title, every row of its table (not only the rows on screen).
#include "export/gridexport.h"

namespace grid {
class DataGrid;
}

namespace tabulon {

bool exportGrid(const grid::DataGrid &grid, GridExportFormat format, const QString &path, QString *error);

} // namespace tabulon
