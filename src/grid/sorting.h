#pragma once
// Sorting by title clicks: the marker cycle of one column with the marking order of all, and
// the engine's sort index built from the marked columns.
#include "gridcolumn.h"

#include <vector>

namespace memtable {
class Table;
}

namespace grid {

// Advances column `col` none → down (ascending) → up (descending) → none. A newly marked
// column goes last in the marking order; a column losing its marker leaves it and the columns
// after it move up; down → up keeps the place.
void cycleSortMarker(std::vector<GridColumn> &columns, int col);

// The marked columns in marking order.
std::vector<int> markedColumns(const std::vector<GridColumn> &columns);

struct SortSpec
{
    QStringList fields;     // in marking order
    QStringList descFields; // the fields marked "up"
    bool isEmpty() const { return fields.isEmpty(); }
};

// The fields to sort by, in marking order; a computed column sorts by the value it shows.
SortSpec sortSpec(const std::vector<GridColumn> &columns, const memtable::Table &table);

// Applies spec to the table: nothing marked returns it to its natural order; otherwise, if it
// is open, a pending edit is posted (or cancelled when unchanged) and the table switches to a
// sort index of its own. The current row stays current while it is visible.
void applySorting(memtable::Table &table, const SortSpec &spec);

} // namespace grid
