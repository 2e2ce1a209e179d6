#pragma once
// The rows a user marked in a grid besides its current row (Shift or Ctrl with a click or an
// arrow key, Ctrl+A), for commands on many rows at once. Kept by row id, so that a mark stays
// on its row while the rows are sorted or edited; the model drops the rows it no longer shows.
#include "memtable/types.h"

#include <functional>
#include <unordered_set>

namespace grid {

class RowSelection
{
public:
    bool isEmpty() const { return rows_.empty(); }
    int count() const { return int(rows_.size()); }
    bool contains(memtable::RowId row) const { return rows_.count(row) != 0; }

    void clear();
    void add(memtable::RowId row) { rows_.insert(row); }
    void remove(memtable::RowId row) { rows_.erase(row); }
    void toggle(memtable::RowId row);
    // Keeps the rows keep says yes to; true when any went.
    bool retain(const std::function<bool(memtable::RowId)> &keep);

    // Where a Shift range starts: the row clicked or reached last without Shift.
    memtable::RowId anchor() const { return anchor_; }
    void setAnchor(memtable::RowId row) { anchor_ = row; }

private:
    std::unordered_set<memtable::RowId> rows_;
    memtable::RowId anchor_ = memtable::kNoRow;
};

} // namespace grid
