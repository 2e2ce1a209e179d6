/*
 * Header geometry for the grid. It splits "Upper|Lower" titles, places the title, upper and filter
 * rectangles from the metrics, tells which zone a height falls in, and merges adjacent columns
 * that share an upper title into bands spanning their pixels.
 */
#include "headerlayout.h"

namespace grid {

TitleParts splitTitle(const QString &title)
{
    // Only the first bar splits; "A|B|C" gives upper "A" and lower "B|C".
    const qsizetype bar = title.indexOf(u'|');
    if (bar < 0)
        return {QString(), title};
    return {title.left(bar), title.mid(bar + 1)};
}

QRect HeaderMetrics::titleRect(int x, int width, bool hasUpper) const
{
    // A column's own title moves below the upper line only when the header has two levels and the
    // column has an upper title; otherwise it fills all levels.
    if (hasUpper && levels > 1)
        return {x, lineHeight, width, titleHeight() - lineHeight};
    return {x, 0, width, titleHeight()};
}

HeaderZone zoneAt(const HeaderMetrics &m, int y, bool hasUpper)
{
    if (y < 0 || y >= m.height())
        return HeaderZone::None;
    if (y >= m.titleHeight())
        return HeaderZone::Filter;
    if (hasUpper && m.levels > 1 && y < m.lineHeight)
        return HeaderZone::Upper;
    return HeaderZone::Title;
}

std::vector<HeaderBand> headerBands(const std::vector<BandInput> &columns)
{
    std::vector<HeaderBand> bands;
    bool open = false;
    for (const BandInput &c : columns) {
        if (c.upper.isEmpty()) {
            // A column without an upper title closes the run, so the same title after it opens a
            // new band.
            open = false;
            continue;
        }
        // Joining needs both the same title and touching edges, the band's right edge equal to
        // this column's left.
        if (open && bands.back().title == c.upper && bands.back().x + bands.back().width == c.x) {
            bands.back().width += c.width;
            bands.back().lastLogical = c.logical;
            continue;
        }
        bands.push_back({c.upper, c.x, c.width, c.logical, c.logical});
        open = true;
    }
    return bands;
}

} // namespace grid
