#include "pagetable.h"
#include "textgrid.h"

#include <algorithm>
#include <map>

namespace tabulon::report {

namespace {

constexpr double kMergeTolerance = 0.5; // mm
constexpr double kSmallestGap = 0.5;    // mm; a narrower gap widens the cell beside it

// Whether a box of the row already stands where the cell would reach down.
bool overlapsAny(const GridRow &row, const GridCell &cell)
{
    return std::any_of(row.cells.begin(), row.cells.end(), [&](const GridCell &o) {
        return o.x < cell.x + cell.width - kMergeTolerance && cell.x < o.x + o.width - kMergeTolerance;
    });
}

// A box of the row, or the part of a box above that reaches into it.
struct Slot
{
    double x, width;
    const PreparedItem *item;
    int rowSpan;
};

} // namespace

TableSheet tableSheet(const PreparedReport &report, double scaleX)
{
    TableSheet s;
    s.size = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().size;
    double left = s.size.width(), top = s.size.height(), contentRight = 0;
    for (const PreparedPage &p : report.pages)
        for (const PreparedItem &i : p.items) {
            left = std::min(left, i.rect.x());
            top = std::min(top, i.rect.y());
            contentRight = std::max(contentRight, i.rect.right());
        }
    s.left = std::clamp(left, 0.0, 20.0);
    s.top = std::clamp(top, 0.0, 20.0);
    s.right = std::clamp(s.size.width() - contentRight, 0.0, 10.0);
    const double content = std::max(1.0, contentRight - s.left);
    s.scale = std::max(0.1, std::min(scaleX, (s.size.width() - s.left - s.right) / content));
    return s;
}

std::vector<TableRow> tableRows(const PreparedPage &page, const TableSheet &sheet)
{
    const std::vector<GridRow> grid = gridRows(page);
    std::vector<TableRow> rows(grid.size());
    std::vector<std::vector<Slot>> slots(grid.size());
    double y = sheet.top;
    for (size_t i = 0; i < grid.size(); ++i) {
        // A box reaching over the rows below it is one cell merged down; each row then is as tall
        // as the layout's, not as its tallest box, and a box reaching a little into the next row
        // (less than kMergeTolerance) loses that part rather than push the page's rows down.
        rows[i].top = grid[i].top;
        rows[i].height = grid[i].height;
        if (i + 1 < grid.size() && grid[i + 1].top < grid[i].top + grid[i].height)
            rows[i].height = grid[i + 1].top - grid[i].top;
        rows[i].gap = i == 0 ? 0.0 : std::max(0.0, grid[i].top - y);
        y = grid[i].top + rows[i].height;
        for (const GridCell &c : grid[i].cells) {
            size_t last = i;
            while (last + 1 < grid.size() && grid[last + 1].top < c.item->rect.bottom() - kMergeTolerance
                   && !overlapsAny(grid[last + 1], c))
                ++last;
            slots[i].push_back(Slot{c.x, c.width, c.item, int(last - i + 1)});
            for (size_t k = i + 1; k <= last; ++k)
                slots[k].push_back(Slot{c.x, c.width, c.item, 0});
        }
    }

    std::map<const PreparedItem *, std::pair<double, double>> merged; // edges of a merged box's first cell
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<Slot> &row = slots[i];
        std::stable_sort(row.begin(), row.end(), [](const Slot &a, const Slot &b) { return a.x < b.x; });
        std::vector<TableCell> &cells = rows[i].cells;
        double x = sheet.left;
        for (const Slot &s : row) {
            if (s.rowSpan == 0) {
                // Under the box's first cell, edge for edge: a cell before it that reaches into it
                // ends where it begins.
                const auto first = merged.find(s.item);
                if (first == merged.end())
                    continue; // its first cell had no room either
                const auto [l, r] = first->second;
                while (!cells.empty() && cells.back().right > l && cells.back().rowSpan != 0) {
                    if (cells.back().left < l) {
                        cells.back().right = l;
                        break;
                    }
                    merged.erase(cells.back().item);
                    cells.pop_back();
                }
                x = cells.empty() ? sheet.left : cells.back().right;
                if (l - x > kSmallestGap || (cells.empty() && l > x))
                    cells.push_back(TableCell{x, l, nullptr, 1});
                else if (!cells.empty())
                    cells.back().right = l;
                cells.push_back(TableCell{l, r, s.item, 0});
                x = r;
                continue;
            }
            const double cx = std::max(s.x, x);
            const double cr = std::max(cx + kSmallestGap, s.x + s.width);
            if (cx - x > kSmallestGap) { // an empty cell fills the gap
                cells.push_back(TableCell{x, cx, nullptr, 1});
                x = cx;
            }
            cells.push_back(TableCell{x, cr, s.item, s.rowSpan});
            if (s.rowSpan > 1)
                merged[s.item] = {x, cr};
            x = cr;
        }
    }
    return rows;
}

} // namespace tabulon::report
