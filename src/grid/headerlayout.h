#pragma once
// Geometry of the grid header: one or two title levels, then the filter row. A title
// "Upper|Lower" puts Upper on the first level, spanning the adjacent columns that share it, and
// Lower under it; a title without a bar fills both levels.
#include <QRect>
#include <QString>
#include <vector>

namespace grid {

struct TitleParts
{
    QString upper; // empty for a one-level title
    QString lower;
};

TitleParts splitTitle(const QString &title);

struct HeaderMetrics
{
    int lineHeight = 18;
    int filterHeight = 20;
    int levels = 1; // 1 or 2
    bool filterRow = false; // a grid shows it only when its window asks for it

    int titleHeight() const { return levels * lineHeight; }
    int height() const { return titleHeight() + (filterRow ? filterHeight : 0); }
    // Where a column's own title goes, given its left edge and width.
    QRect titleRect(int x, int width, bool hasUpper) const;
    QRect upperRect(int x, int width) const { return {x, 0, width, lineHeight}; }
    QRect filterRect(int x, int width) const { return {x, titleHeight(), width, filterHeight}; }
};

enum class HeaderZone { None, Upper, Title, Filter };

// Which part of the header a point at height y hits, for a column with or without an upper title.
HeaderZone zoneAt(const HeaderMetrics &m, int y, bool hasUpper);

// A visible column as the header lays it out, in visual order.
struct BandInput
{
    int logical = 0;
    int x = 0;
    int width = 0;
    QString upper;
};

// An upper title spanning adjacent columns.
struct HeaderBand
{
    QString title;
    int x = 0;
    int width = 0;
    int firstLogical = 0;
    int lastLogical = 0;
};

std::vector<HeaderBand> headerBands(const std::vector<BandInput> &columns);

} // namespace grid
