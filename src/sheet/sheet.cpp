/*
 * Stores a sheet as a list of rows of different lengths. A row or column grows only when a
 * non-empty cell is written past its end, so any read outside the stored area gets back one shared
 * empty cell. setCell keeps a running count of non-empty cells and the widest column seen. Hidden
 * rows and hidden columns are flag vectors filled by one helper. The two free functions convert
 * between A1-style references and 0-based indices.
 */
#include "sheet.h"

namespace tabulon::sheet {

namespace {

// cell() returns this by reference for any position outside the stored area, so it has static
// storage and lives as long as the program.
const SheetCell kEmpty;

// Sets count flags starting at first and grows the vector with false entries as needed. A negative
// first or a count of zero or less changes nothing.
void setFlags(std::vector<bool> &flags, int first, int count)
{
    if (first < 0 || count <= 0)
        return;
    if (flags.size() < size_t(first + count))
        flags.resize(size_t(first + count));
    std::fill(flags.begin() + first, flags.begin() + first + count, true);
}

} // namespace

int Sheet::rowLength(int row) const
{
    return row >= 0 && row < rowCount() ? int(rows_[size_t(row)].size()) : 0;
}

const SheetCell &Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return kEmpty;
    const auto &r = rows_[size_t(row)];
    return size_t(column) < r.size() ? r[size_t(column)] : kEmpty;
}

void Sheet::setCell(int row, int column, SheetCell cell)
{
    if (row < 0 || column < 0)
        return;
    if (size_t(row) >= rows_.size()) {
        // Writing an empty cell past the stored rows is a no-op, so clearing a cell never
        // allocates.
        if (cell.isEmpty())
            return;
        rows_.resize(size_t(row) + 1);
    }
    auto &r = rows_[size_t(row)];
    if (size_t(column) >= r.size()) {
        if (cell.isEmpty())
            return;
        r.resize(size_t(column) + 1);
    }
    SheetCell &target = r[size_t(column)];
    // Adjusts the count by the change in emptiness: filling an empty cell adds 1, clearing a
    // filled cell subtracts 1, and replacing one value with another leaves the count as it was.
    cells_ += int(!cell.isEmpty()) - int(!target.isEmpty());
    target = std::move(cell);
    columns_ = std::max(columns_, column + 1);
}

const CellRange *Sheet::mergeAt(int row, int column) const
{
    for (const CellRange &m : merges)
        if (m.contains(row, column))
            return &m;
    return nullptr;
}

bool Sheet::isRowHidden(int row) const
{
    return row >= 0 && size_t(row) < hiddenRows_.size() && hiddenRows_[size_t(row)];
}

bool Sheet::isColumnHidden(int column) const
{
    return column >= 0 && size_t(column) < hiddenColumns_.size() && hiddenColumns_[size_t(column)];
}

void Sheet::hideRows(int first, int count)
{
    setFlags(hiddenRows_, first, count);
}

void Sheet::hideColumns(int first, int count)
{
    setFlags(hiddenColumns_, first, count);
}

void Sheet::trim()
{
    // Only rows with no stored cells at all are dropped. A row that holds only cleared cells keeps
    // its length, and columns_ is left as it is.
    while (!rows_.empty() && rows_.back().empty())
        rows_.pop_back();
}

bool parseCellReference(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i] == u'$')
        ++i;
    const qsizetype lettersFrom = i;
    // Reads at most four letters, in either case. For "$AB$12" the letters A and B give c = 1*26 +
    // 2 = 28 and the digits give r = 12, so the result is row 11, column 27. A fifth letter
    // reaches the digit loop and fails there.
    for (; i < ref.size() && i - lettersFrom < 4; ++i) {
        const char16_t ch = QChar::toUpper(ref[i].unicode());
        if (ch < u'A' || ch > u'Z')
            break;
        c = c * 26 + (ch - u'A' + 1);
    }
    if (i == lettersFrom)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const qsizetype digitsFrom = i;
    qint64 r = 0;
    // Reads up to eight digits. A ninth character leaves i short of the end, so the reference is
    // refused.
    for (; i < ref.size() && i - digitsFrom < 8; ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
    }
    // Refuses trailing text, a missing row number and row 0.
    if (i != ref.size() || i == digitsFrom || r < 1)
        return false;
    row = int(r - 1);
    column = int(c - 1);
    return true;
}

QString columnName(int column)
{
    QString name;
    // Counts in bijective base 26. For column 27, c = 28 gives (28-1)%26 = 1, which is 'B'. Then c
    // = 27/26 = 1 gives 'A', so the name is "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

} // namespace tabulon::sheet
