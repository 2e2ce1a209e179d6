#pragma once
// A column of a data grid: which field it shows and how its title, editor, footer and filter
// cell behave. A grid keeps its columns in logical order; the header keeps the visual order.
#include "memtable/types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace memtable {
class Table;
}

namespace grid {

// The sort marker of a title: "down" sorts ascending, "up" descending.
enum class SortMarker { None, Down, Up };

enum class FooterKind { None, Count, Sum, Text };

// The in-place editor of a cell. Auto gives a drop-down for a lookup field and a line editor
// for any other.
enum class EditorKind { Auto, Text, LookupDropDown, PickList, Spin, Ellipsis };

// A filter cell that offers the names of a list table and filters the grid's table on a key:
// "[dataField] = <key of the chosen name>".
struct FilterLookup
{
    QString dataField;
    memtable::Table *listTable = nullptr;
    QString keyField;
    QString listField;
    bool isSet() const { return listTable != nullptr; }
};

struct GridColumn
{
    QString fieldName;
    // "Upper|Lower" for a two-level title; empty takes the field's display name.
    QString title;
    int width = 0; // 0: a width from the field's size
    bool visible = true;
    bool readOnly = false;
    bool titleButton = true;

    SortMarker sortMarker = SortMarker::None;
    int sortIndex = 0; // 1-based place in the marking order, 0 without a marker

    EditorKind editor = EditorKind::Auto;
    QStringList pickList;
    std::optional<int> spinMin, spinMax;
    // A lookup drop-down starts with an empty row that clears the value.
    bool dropDownSpecRow = false;
    int dropDownRows = 7;
    int dropDownWidth = 0; // 0: as wide as the cell

    FooterKind footer = FooterKind::None;
    QString footerText;

    // An exported sheet's cells of the column, where the grid's own cell holds nothing of what the
    // column stands for (the serial numbers under a schedule row, kept in a window of their own).
    // Called once per export; what it gives is then asked for every row.
    std::function<std::function<QVariant(memtable::RowId)>()> exportValues;

    FilterLookup filterLookup;
    // The values a filter cell offers in its list (a column of a few fixed values).
    QStringList filterPickList;
    QString filterText; // what the filter cell holds

    static GridColumn forField(const QString &fieldName, const QString &title = {}, int width = 0)
    {
        GridColumn c;
        c.fieldName = fieldName;
        c.title = title;
        c.width = width;
        return c;
    }
};

} // namespace grid
