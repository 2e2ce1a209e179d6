/*
 * Builds a GridSheet from a GridModel for printing or export. Each cell becomes null, a qint64, a
 * QDate or the grid's display text. Each column gets its split titles, a pixel width and a numeric
 * flag, judged from the kinds of values it held. twoLevel and bands read the columns' upper titles
 * afterwards, and bands merges adjacent equal titles into spans. In export use, a column's
 * exportValues function replaces the model's value, is called with table row ids, and widens the
 * column to fit what it writes.
 */
#include "gridsheet.h"

#include "gridmodel.h"
#include "headerlayout.h"
#include "memtable/field.h"

#include <algorithm>

namespace grid {

bool GridSheet::twoLevel() const
{
    // A single column with an upper title is enough to make the whole sheet two-level.
    for (const SheetColumn &c : columns)
        if (!c.upper.isEmpty())
            return true;
    return false;
}

std::vector<SheetBand> GridSheet::bands() const
{
    std::vector<SheetBand> out;
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString &u = columns[size_t(i)].upper;
        if (u.isEmpty())
            continue;
        // A band grows only while the same title sits on the column just before; e.g. upper titles
        // "A","A","","A" give bands A 0–1 and A 3–3, because the empty title breaks the run of
        // indexes.
        if (!out.empty() && out.back().last == i - 1 && out.back().title == u)
            out.back().last = i;
        else
            out.push_back(SheetBand{u, i, i});
    }
    return out;
}

// Formatting comes from the model, so sheet text matches what the grid shows.
QString GridSheet::text(const QVariant &value) { return GridModel::formatValue(value); }

namespace {

// Only these integer type ids count; doubles, bools and strings of digits fall through to the text
// branch in sheetFromModel.
bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The width a grid gives a column by default, for a font of about 7 pixels a character.
int estimatedWidth(const memtable::Field *f, const QString &title)
{
    // Ten characters when there is no field, or for field types not listed below.
    int chars = 10;
    if (f) {
        switch (f->type()) {
        case memtable::FieldType::Guid: chars = 38; break;
        case memtable::FieldType::Word:
        case memtable::FieldType::Smallint: chars = 6; break;
        case memtable::FieldType::Date: chars = 10; break;
        // A string column's width follows the field's declared size, kept between 4 and 24
        // characters.
        case memtable::FieldType::String: chars = std::clamp(f->size(), 4, 24); break;
        }
    }
    // Room for the values or for the title, whichever is wider; e.g. a Smallint column titled
    // "Quantity" gives max(6*7+8 = 50, 8*7+12 = 68) = 68 pixels.
    return std::max(chars * 7 + 8, int(title.size()) * 7 + 12);
}

} // namespace

GridSheet sheetFromModel(const GridModel &model, const std::vector<int> &logicalOrder, const std::vector<int> &widths,
                         SheetUse use)
{
    GridSheet sheet;
    const int rows = model.rowCount();
    // For each sheet column, whether any cell was an integer and whether any was something else;
    // together they decide the numeric flag.
    std::vector<bool> seenNumber(logicalOrder.size(), false), seenOther(logicalOrder.size(), false);
    std::vector<std::function<QVariant(memtable::RowId)>> exported(logicalOrder.size());
    std::vector<int> longestExported(logicalOrder.size(), 0);
    // Export functions are fetched once per column before the row loop, and only when the model
    // has a table, since they are called with that table's row ids.
    if (use == SheetUse::Export && model.table())
        for (size_t i = 0; i < logicalOrder.size(); ++i)
            if (const GridColumn &c = model.columns()[size_t(logicalOrder[i])]; c.exportValues)
                exported[i] = c.exportValues();
    sheet.rows.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> &row = sheet.rows[size_t(r)];
        row.reserve(logicalOrder.size());
        for (size_t i = 0; i < logicalOrder.size(); ++i) {
            QVariant v;
            if (exported[i]) {
                // The model row is mapped to a table position; a negative position gives a null
                // cell.
                const int pos = model.tablePosition(r);
                v = pos < 0 ? QVariant() : exported[i](model.table()->rowIdAt(pos));
                // The longest exported text is tracked so the column can be widened after all rows
                // are read.
                longestExported[i] = std::max(longestExported[i], int(v.toString().size()));
            } else {
                v = model.value(r, logicalOrder[i]);
            }
            // Invalid and null variants both become a default QVariant.
            if (!v.isValid() || v.isNull()) {
                row.emplace_back();
            } else if (isInteger(v)) {
                // Integers of every width are stored as qint64.
                row.emplace_back(v.toLongLong());
                seenNumber[i] = true;
            } else if (v.typeId() == QMetaType::QDate) {
                row.emplace_back(v); // kept a date, so that spreadsheets get date cells
                seenOther[i] = true;
            } else {
                // Anything else, e.g. a double or a bool, is stored as the grid's display text.
                row.emplace_back(GridModel::formatValue(v));
                seenOther[i] = true;
            }
        }
    }
    for (size_t i = 0; i < logicalOrder.size(); ++i) {
        const GridColumn &c = model.columns()[size_t(logicalOrder[i])];
        const TitleParts parts = splitTitle(c.title);
        SheetColumn col;
        col.upper = parts.upper;
        col.lower = parts.lower;
        // Width precedence: the caller's width for this sheet index, then the column's own width
        // when positive, then an estimate from the field and the lower title.
        if (i < widths.size())
            col.width = widths[i];
        else if (c.width > 0)
            col.width = c.width;
        else
            col.width = estimatedWidth(model.field(logicalOrder[i]), parts.lower);
        // What the screen does not show gets room of its own, up to about sixty characters.
        if (exported[i])
            col.width = std::max(col.width, std::min(longestExported[i], 60) * 7 + 8);
        // Numeric only when every non-null cell was an integer; a single text or date cell makes
        // the column text.
        col.numeric = seenNumber[i] && !seenOther[i];
        // Only Word and Smallint fields count as numeric here; without a field the flag stays
        // false.
        if (!seenNumber[i] && !seenOther[i]) {
            // An empty column takes its kind from the field.
            if (memtable::Field *f = model.field(logicalOrder[i]))
                col.numeric = f->type() == memtable::FieldType::Word || f->type() == memtable::FieldType::Smallint;
        }
        sheet.columns.push_back(col);
    }
    return sheet;
}

} // namespace grid
