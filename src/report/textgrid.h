#pragma once
// The text boxes of a prepared page as rows of cells: boxes whose tops are level form a row,
// cells ordered left to right. The flowing formats (RTF, delimited and plain text) are built
// from these rows.
#include "prepared.h"

#include <vector>

namespace tabulon::report {

struct GridCell
{
    double x = 0, width = 0;
    const PreparedItem *item = nullptr;
};

struct GridRow
{
    double top = 0, height = 0;
    std::vector<GridCell> cells;
};

std::vector<GridRow> gridRows(const PreparedPage &page);

// The distinct left edges of all text boxes of the report, for a common column numbering;
// without those of the page footers when a format writes them elsewhere.
std::vector<double> gridColumns(const PreparedReport &report, bool withPageFooters = true);
int columnOf(const std::vector<double> &columns, double x);

} // namespace tabulon::report
