/*
 * Keeps each column's sort marker and its place in the marking order, then turns the marked
 * columns into a SortSpec of field names and applies it to a memtable Table. cycleSortMarker edits
 * the markers and indexes, and markedColumns orders the columns by sortIndex. sortSpec reads field
 * names in that order, and applySorting hands the result to the table.
 */
#include "sorting.h"

#include "memtable/table.h"

#include <algorithm>

namespace grid {

void cycleSortMarker(std::vector<GridColumn> &columns, int col)
{
    if (col < 0 || col >= int(columns.size()))
        return;
    GridColumn &c = columns[size_t(col)];
    switch (c.sortMarker) {
    case SortMarker::None: {
        // The new column's index follows the count of columns already marked; e.g. with two marked
        // it gets 3.
        int marked = 0;
        for (const GridColumn &o : columns)
            if (o.sortMarker != SortMarker::None)
                ++marked;
        c.sortMarker = SortMarker::Down;
        c.sortIndex = marked + 1;
        break;
    }
    case SortMarker::Down:
        c.sortMarker = SortMarker::Up;
        break;
    case SortMarker::Up: {
        const int gone = c.sortIndex;
        c.sortMarker = SortMarker::None;
        c.sortIndex = 0;
        // Closing the gap keeps the indexes at 1..n; e.g. removing 2 from 1, 2, 3 leaves 1, 2.
        for (GridColumn &o : columns)
            if (o.sortMarker != SortMarker::None && o.sortIndex > gone)
                --o.sortIndex;
        break;
    }
    }
}

std::vector<int> markedColumns(const std::vector<GridColumn> &columns)
{
    std::vector<int> out;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].sortMarker != SortMarker::None)
            out.push_back(i);
    // A stable sort keeps column order among columns with equal sortIndex.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        return columns[size_t(a)].sortIndex < columns[size_t(b)].sortIndex;
    });
    return out;
}

SortSpec sortSpec(const std::vector<GridColumn> &columns, const memtable::Table &table)
{
    SortSpec spec;
    for (int i : markedColumns(columns)) {
        const GridColumn &c = columns[size_t(i)];
        // Computed columns sort by the value they show; the engine orders by it.
        if (!table.findField(c.fieldName) || spec.fields.contains(c.fieldName, Qt::CaseInsensitive))
            continue;
        // A name the table lacks is skipped, and so is one already listed (compared
        // case-insensitively), so each field appears once.
        spec.fields << c.fieldName;
        if (c.sortMarker == SortMarker::Up)
            spec.descFields << c.fieldName;
    }
    return spec;
}

void applySorting(memtable::Table &table, const SortSpec &spec)
{
    // An empty spec clears the index name even when the table is not open.
    if (spec.isEmpty()) {
        table.setIndexName(QString());
        return;
    }
    if (!table.isActive())
        return;
    // The pending edit is settled before the sort order changes.
    table.checkBrowseMode();
    table.setSortOrder(spec.fields, spec.descFields);
}

} // namespace grid
