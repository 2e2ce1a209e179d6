#pragma once
// What a grid shows, taken as a table for printing and exporting: its visible columns in the
// order they are shown, with their titles on one or two levels, and every row of the grid's
// table (all rows its filter and link let through, not only those on screen).
#include <QString>
#include <QVariant>
#include <vector>

namespace grid {

class GridModel;

struct SheetColumn
{
    QString upper; // the first title level; empty for a one-level title
    QString lower; // the column's own title
    int width = 64; // pixels on screen
    bool numeric = false; // integer values: written as numbers, aligned right
};

// An upper title over adjacent columns.
struct SheetBand
{
    QString title;
    int first = 0; // sheet column indexes
    int last = 0;
};

struct GridSheet
{
    std::vector<SheetColumn> columns;
    // Cell values: null, qint64 for integer fields, QDate for dates, or the text the grid shows.
    std::vector<std::vector<QVariant>> rows;

    bool twoLevel() const;
    // The upper titles, each over the run of adjacent columns that share it.
    std::vector<SheetBand> bands() const;
    static QString text(const QVariant &value);
};

// What the sheet is for: printed as the grid shows it, or exported, where a column may write
// what its cells stand for (GridColumn::exportValues).
enum class SheetUse { Print, Export };

// The model's columns in the given logical order (hidden columns left out by the caller).
GridSheet sheetFromModel(const GridModel &model, const std::vector<int> &logicalOrder,
                         const std::vector<int> &widths = {}, SheetUse use = SheetUse::Print);

} // namespace grid
