/*
 * Keeps the marked rows as a set of row ids together with a Shift anchor; clear resets both, and
 * retain drops rows a predicate rejects.
 */
#include "rowselection.h"

namespace grid {

void RowSelection::clear()
{
    rows_.clear();
    anchor_ = memtable::kNoRow;
}

void RowSelection::toggle(memtable::RowId row)
{
    // erase returns 0 when the row was not marked, so it is inserted instead.
    if (!rows_.erase(row))
        rows_.insert(row);
}

bool RowSelection::retain(const std::function<bool(memtable::RowId)> &keep)
{
    const size_t before = rows_.size();
    // erase returns the following iterator, which keeps the walk valid while removing.
    for (auto it = rows_.begin(); it != rows_.end();)
        it = keep(*it) ? std::next(it) : rows_.erase(it);
    return rows_.size() != before;
}

} // namespace grid
