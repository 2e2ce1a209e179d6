/*
 * Groups each page's text boxes into rows and gives the report one shared numbering of columns.
 * gridRows sorts boxes by top and starts a new row when a box lies more than 0.5 mm below the
 * row's first box, so that box's top is the row's top. gridColumns merges left edges within 1 mm,
 * and columnOf maps an x to one of them.
 */
#include "textgrid.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {
constexpr double kRowTolerance = 0.5; // mm
constexpr double kColumnTolerance = 1.0;
}

std::vector<GridRow> gridRows(const PreparedPage &page)
{
    std::vector<const PreparedItem *> texts;
    for (const PreparedItem &i : page.items)
        if (i.kind == ObjectKind::Text)
            texts.push_back(&i);
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem *a, const PreparedItem *b) {
        return a->rect.y() < b->rect.y();
    });
    std::vector<GridRow> rows;
    for (const PreparedItem *i : texts) {
        // Compared with the row's top, not with the previous box: tops 0, 0.4 and 0.8 give two
        // rows.
        if (rows.empty() || i->rect.y() - rows.back().top > kRowTolerance)
            rows.push_back(GridRow{i->rect.y(), 0, {}});
        GridRow &r = rows.back();
        r.height = std::max(r.height, i->rect.bottom() - r.top);
        r.cells.push_back(GridCell{i->rect.x(), i->rect.width(), i});
    }
    for (GridRow &r : rows) {
        // An empty box that lies under text of the same row only frames it (a row's border): as a
        // cell of its own it would push that text aside.
        std::erase_if(r.cells, [&r](const GridCell &c) {
            if (!c.item->text.trimmed().isEmpty())
                return false;
            return std::any_of(r.cells.begin(), r.cells.end(), [&c](const GridCell &o) {
                // Only horizontal overlap counts; boxes that merely touch at an edge do not.
                return &o != &c && !o.item->text.trimmed().isEmpty() && o.x < c.x + c.width && c.x < o.x + o.width;
            });
        });
        std::stable_sort(r.cells.begin(), r.cells.end(), [](const GridCell &a, const GridCell &b) { return a.x < b.x; });
    }
    return rows;
}

std::vector<double> gridColumns(const PreparedReport &report, bool withPageFooters)
{
    std::vector<double> xs;
    for (const PreparedPage &p : report.pages)
        for (const PreparedItem &i : p.items)
            if (i.kind == ObjectKind::Text && (withPageFooters || i.part != PagePart::Footer))
                xs.push_back(i.rect.x());
    std::sort(xs.begin(), xs.end());
    std::vector<double> cols;
    // Edges within 1 mm of the last kept one are dropped: 10, 10.8 and 11.5 keep 10 and 11.5.
    for (double x : xs)
        if (cols.empty() || x - cols.back() > kColumnTolerance)
            cols.push_back(x);
    return cols;
}

int columnOf(const std::vector<double> &columns, double x)
{
    // The last column starting at or before x plus the tolerance, or 0 left of all: with columns
    // 10 and 50, x = 49.5 gives 1.
    auto it = std::upper_bound(columns.begin(), columns.end(), x + kColumnTolerance);
    return std::max(0, int(it - columns.begin()) - 1);
}

} // namespace tabulon::report
