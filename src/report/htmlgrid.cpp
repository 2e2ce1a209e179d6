#include "htmlgrid.h"

#include <algorithm>

namespace tabulon::report {

namespace {
// Edges nearer than this are one: over a pixel apart, every column is a pixel wide at least.
constexpr double kSameEdge = 0.3; // mm
} // namespace

HtmlGrid::HtmlGrid(const std::vector<TableRow> &rows, const PreparedReport &report, const TableSheet &sheet, double scaleY,
                   bool keepEmptyLines)
    : origin_(sheet.left, rows.empty() ? sheet.top : rows.front().top)
{
    std::vector<double> edges{sheet.left};
    for (const TableRow &r : rows)
        for (const TableCell &c : r.cells)
            edges.push_back(c.right);
    std::sort(edges.begin(), edges.end());
    for (double e : edges)
        if (edges_.empty() || e - edges_.back() > kSameEdge)
            edges_.push_back(e);
    const int columns = this->columns();

    for (const TableRow &r : rows) {
        // Space between rows is a row of empty cells, or, when narrower than a row need be,
        // the row above's: the rows keep their places on the page.
        const double gap = keepEmptyLines ? r.gap * scaleY : 0;
        if (gap > 0.5) {
            addEmpty(int(heights_.size()), 0, columns, 1, FrameSpec());
            heights_.push_back(gap);
        } else if (!heights_.empty()) {
            heights_.back() += gap;
        }
        const int row = int(heights_.size());
        heights_.push_back(r.height * scaleY);
        int next = 0; // the first column not yet taken in this row
        for (const TableCell &c : r.cells) {
            const int from = std::max(next, edgeIndex(c.left));
            const int to = std::max(from + 1, edgeIndex(c.right));
            next = to;
            if (c.rowSpan == 0)
                continue; // the cell above reaches over it
            if (!c.item || c.item->text.trimmed().isEmpty()) {
                addEmpty(row, from, to, c.rowSpan, c.item ? report.style(*c.item).frame : FrameSpec());
                continue;
            }
            cells_.push_back(Cell{row, from, to, c.rowSpan, c.item, report.style(*c.item).frame});
        }
    }
    tops_.push_back(0);
    for (double h : heights_)
        tops_.push_back(tops_.back() + h);
    dropSharedSides();
}

// An empty cell a column wide each: a word processor sizes an empty cell over several columns
// as if it had no width, and the other columns of the table then lose theirs. An empty box's
// frame goes round its cells.
void HtmlGrid::addEmpty(int row, int from, int to, int rows, const FrameSpec &frame)
{
    for (int c = from; c < to; ++c) {
        FrameSpec part = frame;
        part.left = frame.left && c == from;
        part.right = frame.right && c == to - 1;
        cells_.push_back(Cell{row, c, c + 1, rows, nullptr, part});
    }
}

int HtmlGrid::edgeIndex(double x) const
{
    const auto it = std::lower_bound(edges_.begin(), edges_.end(), x - kSameEdge);
    return int(std::min<std::ptrdiff_t>(it - edges_.begin(), std::ptrdiff_t(edges_.size()) - 1));
}

// Two boxes that touch draw their common side once: a word processor puts each cell's lines
// inside the cell, with room between line and text, and two lines where the page has one would
// make every row taller than the report's.
void HtmlGrid::dropSharedSides()
{
    const size_t columns = size_t(std::max(0, this->columns()));
    std::vector<int> owner(heights_.size() * columns, -1);
    for (size_t i = 0; i < cells_.size(); ++i)
        for (int r = cells_[i].row; r < std::min<int>(cells_[i].row + cells_[i].rows, int(heights_.size())); ++r)
            for (int c = cells_[i].from; c < std::min<int>(cells_[i].to, int(columns)); ++c)
                owner[size_t(r) * columns + size_t(c)] = int(i);
    auto at = [&](int r, int c) -> const Cell * {
        const int i = owner[size_t(r) * columns + size_t(c)];
        return i < 0 ? nullptr : &cells_[size_t(i)];
    };
    for (Cell &cell : cells_) {
        if (cell.frame.top && cell.row > 0) {
            bool drawn = true;
            for (int c = cell.from; c < std::min<int>(cell.to, int(columns)) && drawn; ++c) {
                const Cell *above = at(cell.row - 1, c);
                drawn = above && above->frame.bottom;
            }
            cell.frame.top = !drawn;
        }
        if (cell.frame.left && cell.from > 0) {
            bool drawn = true;
            for (int r = cell.row; r < std::min<int>(cell.row + cell.rows, int(heights_.size())) && drawn; ++r) {
                const Cell *before = at(r, cell.from - 1);
                drawn = before && before->frame.right;
            }
            cell.frame.left = !drawn;
        }
    }
}

} // namespace tabulon::report
