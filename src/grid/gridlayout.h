#pragma once
// A grid's layout as a binary record: column order, widths, visibility, sort markers, row height
// and drop-down sizes. Columns are stored by field name, so a layout survives columns added,
// removed or reordered in a later version of a window; the record starts with a format version.
#include "gridcolumn.h"

#include <QByteArray>
#include <QFlags>
#include <optional>
#include <vector>

namespace grid {

// What a restore takes from a stored layout.
enum class LayoutPart {
    ColIndex = 1,
    ColWidths = 2,
    SortMarker = 4,
    ColVisible = 8,
    RowHeight = 16,
    DropDownRows = 32,
    DropDownWidth = 64,
};
Q_DECLARE_FLAGS(LayoutParts, LayoutPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(LayoutParts)
constexpr LayoutParts allLayoutParts() { return LayoutParts(0x7F); }

struct ColumnLayout
{
    QString fieldName;
    int width = 0;
    bool visible = true;
    SortMarker sortMarker = SortMarker::None;
    int sortIndex = 0;
    int dropDownRows = 0;
    int dropDownWidth = 0;
};

struct GridLayout
{
    int rowHeight = 0;
    std::vector<ColumnLayout> columns; // in visual order
};

// The layout of columns shown in visual order (logical indexes).
GridLayout captureLayout(const std::vector<GridColumn> &columns, const std::vector<int> &visualOrder,
                         int rowHeight);

QByteArray serializeLayout(const GridLayout &layout);
// Nothing for a record of another format or version, or a damaged one.
std::optional<GridLayout> parseLayout(const QByteArray &bytes);

// Applies the parts of a stored layout to the columns; returns the new visual order. Stored
// columns the grid does not have are ignored; the grid's columns the layout does not name keep
// their settings and follow the stored ones in their present order. Sort markers are renumbered
// to stay a gapless marking order. rowHeight is changed only with LayoutPart::RowHeight.
std::vector<int> applyLayout(std::vector<GridColumn> &columns, const std::vector<int> &visualOrder,
                             int &rowHeight, const GridLayout &layout, LayoutParts parts);

} // namespace grid
