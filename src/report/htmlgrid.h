#pragma once
// A page's table (pagetable.h) on the grid HTML lays a table out on: columns between the
// distinct edges of the page's cells, each cell over a run of columns and of rows, as colspan and
// rowspan give them.
#include "pagetable.h"

#include <QPointF>
#include <vector>

namespace tabulon::report {

class HtmlGrid
{
public:
    struct Cell
    {
        int row = 0, from = 0, to = 1, rows = 1; // columns [from, to), rows [row, row + rows)
        const PreparedItem *item = nullptr;      // none: an empty cell
        FrameSpec frame;                         // the sides it draws
    };

    // Space between rows becomes a row of empty cells (a narrow one goes to the row above), unless
    // keepEmptyLines is false; heights grow by scaleY.
    HtmlGrid(const std::vector<TableRow> &rows, const PreparedReport &report, const TableSheet &sheet, double scaleY,
             bool keepEmptyLines);

    // Where the table's top left corner stands on the sheet, mm.
    QPointF origin() const { return origin_; }
    int columns() const { return int(edges_.size()) - 1; }
    double edge(int i) const { return edges_[size_t(i)]; } // mm on the sheet
    int rows() const { return int(heights_.size()); }
    double top(int row) const { return tops_[size_t(row)]; } // mm below the table's top; top(rows()) is its bottom
    const std::vector<Cell> &cells() const { return cells_; } // row by row, left to right

private:
    void addEmpty(int row, int from, int to, int rows, const FrameSpec &frame);
    int edgeIndex(double x) const;
    void dropSharedSides();

    QPointF origin_;
    std::vector<double> edges_;   // ascending
    std::vector<double> heights_; // of each row
    std::vector<double> tops_;    // of each row and of the table's bottom
    std::vector<Cell> cells_;
};

} // namespace tabulon::report
