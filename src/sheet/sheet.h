#pragma once
// A sheet of a client's workbook as typed cells: what the import into a schedule reads. Every
// cell keeps, besides its value, the text the spreadsheet shows for it, because that is what the
// client sees and what serial numbers are: the number 245157 formatted "0000000" shows 0245157.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace tabulon::sheet {

struct SheetCell
{
    enum class Kind : quint8 { Empty, Text, Number, Date, Bool };

    Kind kind = Kind::Empty;
    // Number: the value; Bool: 1 or 0; Date: the serial day counted as the 1900 date system counts
    // (the fraction: the time), whichever system the file used.
    double number = 0;
    // Date: the day (null for a time of day alone) and the time (null when it is midnight).
    QDate date;
    QTime time;
    // The text as the spreadsheet shows it; for a text cell the text itself. Numbers the file
    // does not format show as a Russian spreadsheet shows them: 12, 1,5, 0,333333333333333.
    QString shown;

    bool isEmpty() const { return kind == Kind::Empty; }
    bool operator==(const SheetCell &) const = default;
};

// Rows and columns count from 0 here; the spreadsheet's own "A1" is row 0, column 0.
struct CellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const CellRange &) const = default;
};

class Sheet
{
public:
    QString name;
    std::vector<CellRange> merges;
    // Said to the user along with the sheet: a text cut at the limit, and the like.
    QStringList warnings;

    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return columns_; }
    // The cells of a row end with its last cell that holds something.
    int rowLength(int row) const;
    // An empty cell outside the sheet.
    const SheetCell &cell(int row, int column) const;
    void setCell(int row, int column, SheetCell cell);
    // How many cells hold something.
    qint64 cellCount() const { return cells_; }

    // The merged range a cell lies in, or null.
    const CellRange *mergeAt(int row, int column) const;

    bool isRowHidden(int row) const;
    bool isColumnHidden(int column) const;
    void hideRows(int first, int count);
    void hideColumns(int first, int count);

    // Drops empty rows at the end.
    void trim();

private:
    std::vector<std::vector<SheetCell>> rows_;
    int columns_ = 0;
    qint64 cells_ = 0;
    std::vector<bool> hiddenRows_;
    std::vector<bool> hiddenColumns_;
};

// "AB12" → row 11, column 27; false for anything else.
bool parseCellReference(QStringView ref, int &row, int &column);
// Column 27 → "AB".
QString columnName(int column);

} // namespace tabulon::sheet
