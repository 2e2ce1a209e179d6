#pragma once
// A page's table (pagetable.h) on the grid HTML lays a table out on: columns between the
// distinct edges of the page's cells, each cell over a run of columns and of rows, as colspan and
// rowspan give them.
#include "pagetable.h"

#include <QLineF>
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

    // A straight line of the page, mm on the sheet.
    struct Line
    {
        QLineF at;
        double width = 0.2;
    };

    // Space between rows becomes a row of empty cells (a narrow one goes to the row above), unless
    // keepEmptyLines is false; heights grow by scaleY. The page's lines and the frames of its empty
    // boxes are drawn as the sides of the cells they run along.
    HtmlGrid(const PreparedPage &page, const std::vector<TableRow> &rows, const PreparedReport &report, const TableSheet &sheet,
             double scaleY, bool keepEmptyLines);

    // Where the table's top left corner stands on the sheet, mm.
    QPointF origin() const { return origin_; }
    int columns() const { return int(edges_.size()) - 1; }
    double edge(int i) const { return edges_[size_t(i)]; } // mm on the sheet
    int rows() const { return int(heights_.size()); }
    double top(int row) const { return tops_[size_t(row)]; } // mm below the table's top; top(rows()) is its bottom
    const std::vector<Cell> &cells() const { return cells_; } // row by row, left to right
    // The lines that run along no cell's side: over a cell, slanting.
    const std::vector<Line> &looseLines() const { return loose_; }

private:
    void addEmpty(int row, int from, int to, int rows, const FrameSpec &frame);
    int edgeIndex(double x) const;
    std::vector<int> owners() const; // the cell over each row and column, -1 for none
    Cell *cellAt(int row, int column);  // while lines are drawn
    bool draw(const Line &line);
    bool drawAcross(double y, double from, double to, double width);
    bool drawDown(double x, double from, double to, double width);
    Cell *fillTo(int row, int column); // empty cells up to the column; the one at it
    void dropSharedSides();

    QPointF origin_;
    double scaleY_ = 1;
    std::vector<double> edges_;   // ascending
    std::vector<double> heights_; // of each row
    std::vector<double> tops_;    // of each row and of the table's bottom
    std::vector<Cell> cells_;
    std::vector<int> owner_; // while lines are drawn
    std::vector<Line> loose_;
};

} // namespace tabulon::report
