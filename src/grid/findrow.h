#pragma once
// Finding a row by the text of its cells: the grid's find dialog and incremental search.
#include <QString>
#include <functional>

namespace grid {

enum class MatchMode { Anywhere, WholeField, Prefix };

struct FindOptions
{
    MatchMode mode = MatchMode::Anywhere;
    bool matchCase = false;
    bool forward = true;
    bool wrap = true; // go on from the other end after the last (or first) row
};

bool textMatches(const QString &cell, const QString &what, const FindOptions &o);

// The first row from `from` (inclusive) in the search direction for which matches() holds, or
// -1. Every row is tried at most once.
int findRow(int rowCount, int from, const FindOptions &o, const std::function<bool(int row)> &matches);

} // namespace grid
