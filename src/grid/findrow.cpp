/*
 * Matches a cell's text by mode and case, and walks rows from a start in either direction,
 * wrapping at the ends, until a given test holds.
 */
#include "findrow.h"

namespace grid {

bool textMatches(const QString &cell, const QString &what, const FindOptions &o)
{
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (o.mode) {
    case MatchMode::WholeField: return cell.compare(what, cs) == 0;
    case MatchMode::Prefix: return cell.startsWith(what, cs);
    case MatchMode::Anywhere: break;
    }
    return cell.contains(what, cs);
}

int findRow(int rowCount, int from, const FindOptions &o, const std::function<bool(int row)> &matches)
{
    if (rowCount <= 0)
        return -1;
    if (from < 0 || from >= rowCount)
        from = o.forward ? 0 : rowCount - 1;
    const int step = o.forward ? 1 : -1;
    int row = from;
    // tried caps the loop at rowCount, so each row is tested once even with wrap: three rows from
    // 1 forward try 1, 2, 0.
    for (int tried = 0; tried < rowCount; ++tried) {
        if (matches(row))
            return row;
        row += step;
        if (row < 0 || row >= rowCount) {
            if (!o.wrap)
                return -1;
            row = o.forward ? 0 : rowCount - 1;
        }
    }
    return -1;
}

} // namespace grid
