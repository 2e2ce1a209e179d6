#pragma once
// A prepared page as one table, for the formats a word processor lays out itself (RTF, HTML):
// the rows of boxes (textgrid.h) with the exact heights of the layout, the cells of a row side by
// side from the left margin with empty cells over the gaps, and a box that reaches down over the
// rows below it (a column title over a second row of titles) one cell merged down. A reader then
// has nothing to flow: each report page fills one sheet as it does in our own PDF.
#include "prepared.h"

#include <vector>

namespace tabulon::report {

// The sheet the table prints on, one for the whole report.
struct TableSheet
{
    QSizeF size;                             // the first page's, mm
    double left = 0, top = 0, right = 0;     // margins, mm
    double bottom = 5;                       // room under the last row for the reader's rounding
    double scale = 1;                        // widths grow by this
    double width(double mm) const { return mm * scale; }
};

// The margins stand where the report's boxes begin (at most 20 mm). Cells widen by scaleX, but
// only as far as the printable width: a wider table would not print on the template's paper.
TableSheet tableSheet(const PreparedReport &report, double scaleX);

struct TableCell
{
    double left = 0, right = 0;         // mm on the sheet, before the sheet's scale
    const PreparedItem *item = nullptr; // none: an empty cell over a gap
    int rowSpan = 1;                    // rows the box covers from this one; 0: the box of a row above
};

struct TableRow
{
    double top = 0, height = 0;   // mm: up to the next row where a box of this one reaches down
    double gap = 0;               // mm of empty sheet above the row (none above the first)
    std::vector<TableCell> cells; // left to right, each from where the one before it ends
};

// A cell under a box of a row above has the edges of that box's first cell.
std::vector<TableRow> tableRows(const PreparedPage &page, const TableSheet &sheet);

} // namespace tabulon::report
