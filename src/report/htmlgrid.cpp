#include "htmlgrid.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {
// Edges nearer than this are one: over a pixel apart, every column is a pixel wide at least.
constexpr double kSameEdge = 0.3; // mm
// A row of empty cells lower than this is higher in a word processor: its empty paragraph is.
constexpr double kLeastEmptyRow = 0.8; // mm
} // namespace

HtmlGrid::HtmlGrid(const PreparedPage &page, const std::vector<TableRow> &rows, const PreparedReport &report,
                   const TableSheet &sheet, double scaleY, bool keepEmptyLines)
    : origin_(sheet.left, rows.empty() ? sheet.top : rows.front().top), scaleY_(scaleY)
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
    std::vector<double> across; // where the page's lines run across, mm below the table's top
    for (const PreparedItem &i : page.items)
        if (i.kind == ObjectKind::Line && std::abs(i.rect.height()) < 0.01)
            across.push_back((i.rect.y() - origin_.y()) * scaleY);
    std::sort(across.begin(), across.end());

    double y = 0; // below the table's top
    for (const TableRow &r : rows) {
        // Space between rows is a row of empty cells, or, when narrower than a row need be,
        // the row above's: the rows keep their places on the page. A line across the space
        // splits it, so that the line can run along the cells.
        const double gap = keepEmptyLines ? r.gap * scaleY : 0;
        if (gap > 0.5) {
            double from = y;
            for (double at : across)
                if (at > from + kLeastEmptyRow && at < y + gap - kLeastEmptyRow) {
                    addEmpty(int(heights_.size()), 0, columns, 1, FrameSpec());
                    heights_.push_back(at - from);
                    from = at;
                }
            addEmpty(int(heights_.size()), 0, columns, 1, FrameSpec());
            heights_.push_back(y + gap - from);
        } else if (!heights_.empty()) {
            heights_.back() += gap;
        }
        y += gap + r.height * scaleY;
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

    // The frame of an empty box that only framed a row's texts (textgrid.h drops the box) and the
    // page's lines: the sides of the cells they run along where they can, else drawn over them.
    owner_ = owners();
    for (const PreparedItem &i : page.items) {
        const QRectF &r = i.rect;
        if (i.kind == ObjectKind::Line) {
            const Line line{QLineF(r.topLeft(), r.bottomRight()), report.style(i).lineWidth};
            if (!draw(line))
                loose_.push_back(line);
        } else if (i.text.trimmed().isEmpty()) {
            const FrameSpec &f = report.style(i).frame;
            const QLineF sides[] = {QLineF(r.topLeft(), r.bottomLeft()), QLineF(r.topLeft(), r.topRight()),
                                    QLineF(r.topRight(), r.bottomRight()), QLineF(r.bottomLeft(), r.bottomRight())};
            const bool drawn[] = {f.left, f.top, f.right, f.bottom};
            for (int k = 0; k < 4; ++k)
                if (drawn[k] && !draw(Line{sides[k], f.width}))
                    loose_.push_back(Line{sides[k], f.width});
        }
    }
    owner_.clear();
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const Cell &a, const Cell &b) { return std::pair(a.row, a.from) < std::pair(b.row, b.from); });
    dropSharedSides();
}

namespace {
// A line along a side of a cell: the cell's frame takes it, as wide as the widest line it has.
void addSide(HtmlGrid::Cell &cell, bool FrameSpec::*side, double width)
{
    cell.frame.width = cell.frame.any() ? std::max(cell.frame.width, width) : width;
    cell.frame.*side = true;
}
} // namespace

std::vector<int> HtmlGrid::owners() const
{
    const size_t columns = size_t(std::max(0, this->columns()));
    std::vector<int> owner(heights_.size() * columns, -1);
    for (size_t i = 0; i < cells_.size(); ++i)
        for (int r = cells_[i].row; r < std::min<int>(cells_[i].row + cells_[i].rows, int(heights_.size())); ++r)
            for (int c = cells_[i].from; c < std::min<int>(cells_[i].to, int(columns)); ++c)
                owner[size_t(r) * columns + size_t(c)] = int(i);
    return owner;
}

HtmlGrid::Cell *HtmlGrid::cellAt(int row, int column)
{
    const int i = owner_[size_t(row) * size_t(columns()) + size_t(column)];
    return i < 0 ? nullptr : &cells_[size_t(i)];
}

bool HtmlGrid::draw(const Line &line)
{
    const QLineF &l = line.at;
    if (std::abs(l.dy()) < 0.01)
        return drawAcross(l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2()), line.width);
    if (std::abs(l.dx()) < 0.01)
        return drawDown(l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2()), line.width);
    return false;
}

// Cells take a line along the columns it covers at least half of.
bool HtmlGrid::drawAcross(double y, double from, double to, double width)
{
    const double at = (y - origin_.y()) * scaleY_;
    const auto boundary = std::find_if(tops_.begin(), tops_.end(), [&](double t) { return std::abs(t - at) <= kSameEdge; });
    if (boundary == tops_.end() || heights_.empty())
        return false;
    const int r = int(boundary - tops_.begin()), rows = this->rows();
    const size_t columns = size_t(this->columns());
    bool all = true;
    for (int c = 0; c < int(columns); ++c) {
        const double l = edges_[size_t(c)], rt = edges_[size_t(c) + 1];
        if (std::min(rt, to) - std::max(l, from) < (rt - l) / 2)
            continue;
        Cell *below = r < rows ? cellAt(r, c) : nullptr;
        Cell *above = r > 0 ? cellAt(r - 1, c) : nullptr;
        if (below && below->row == r) {
            addSide(*below, &FrameSpec::top, width);
        } else if (above && above->row + above->rows == r) {
            addSide(*above, &FrameSpec::bottom, width);
        } else if (!below && r < rows) {
            Cell *cell = fillTo(r, c);
            addSide(*cell, &FrameSpec::top, width);
        } else if (!above && r == rows) {
            Cell *cell = fillTo(r - 1, c);
            addSide(*cell, &FrameSpec::bottom, width);
        } else {
            all = false; // through a cell two rows high
        }
    }
    return all;
}

// Rows take a line along the rows it covers at least half of.
bool HtmlGrid::drawDown(double x, double from, double to, double width)
{
    const auto edge = std::find_if(edges_.begin(), edges_.end(), [&](double e) { return std::abs(e - x) <= kSameEdge; });
    if (edge == edges_.end() || heights_.empty())
        return false;
    const int c = int(edge - edges_.begin()), columns = this->columns();
    const double top = (from - origin_.y()) * scaleY_, bottom = (to - origin_.y()) * scaleY_;
    bool all = true;
    for (int r = 0; r < rows(); ++r) {
        if (std::min(tops_[size_t(r) + 1], bottom) - std::max(tops_[size_t(r)], top) < heights_[size_t(r)] / 2)
            continue;
        Cell *right = c < columns ? cellAt(r, c) : nullptr;
        Cell *left = c > 0 ? cellAt(r, c - 1) : nullptr;
        if (right && right->from == c) {
            addSide(*right, &FrameSpec::left, width);
        } else if (left && left->to == c) {
            addSide(*left, &FrameSpec::right, width);
        } else if (!left && c > 0) {
            Cell *cell = fillTo(r, c - 1);
            addSide(*cell, &FrameSpec::right, width);
        } else {
            all = false; // through a cell two columns wide
        }
    }
    return all;
}

// A row that ends short of a line gets empty cells up to it, a column wide each, in every column
// no cell of the row takes.
HtmlGrid::Cell *HtmlGrid::fillTo(int row, int column)
{
    const size_t columns = size_t(this->columns());
    for (int c = 0; c <= column; ++c) {
        int &owner = owner_[size_t(row) * columns + size_t(c)];
        if (owner < 0) {
            cells_.push_back(Cell{row, c, c + 1, 1, nullptr, FrameSpec()});
            owner = int(cells_.size()) - 1;
        }
    }
    return &cells_[size_t(owner_[size_t(row) * columns + size_t(column)])];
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
    const std::vector<int> owner = owners();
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
