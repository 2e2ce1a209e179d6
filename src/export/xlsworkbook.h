#pragma once
// An Excel 97-2003 workbook (.xls): BIFF8 records in the "Workbook" stream of a compound file.
// Text cells are stored as UTF-16, numbers as numbers, dates as dates; a sheet holds at most 65,536 rows, so
// larger tables go on to further sheets.
#include "data/filesystem.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <variant>
#include <vector>

namespace tabulon {

class XlsWorkbook
{
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxText = 255; // characters a text cell keeps

    // Starts a new sheet; cells written go to the last sheet started.
    void addSheet(const QString &name);
    int sheetCount() const { return int(sheets_.size()); }
    // Width in characters.
    void setColumnWidth(int column, int characters);
    void setText(int row, int column, const QString &text, bool bold = false);
    void setNumber(int row, int column, double value, bool bold = false);
    // A date: the day's serial number (days since 30.12.1899) shown as dd.mm.yyyy.
    void setDate(int row, int column, const QDate &date);
    static double dateSerial(const QDate &date);
    // Joins a block of cells into one (two-level column titles).
    void merge(int firstRow, int lastRow, int firstColumn, int lastColumn);

    // The whole file.
    QByteArray toBytes() const;
    // Replaces the file whole or not at all; false with the system's text in error.
    bool save(const QString &path, QString *error, FileSystem &fs = FileSystem::native()) const;

private:
    struct Cell
    {
        std::variant<QString, double> value;
        bool bold = false;
        bool date = false;
    };
    struct Range
    {
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    struct Sheet
    {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // (row, column), in row order
        std::map<int, int> widths;
        std::vector<Range> merges;
        int rows = 0, columns = 0;
    };
    Sheet &current();
    QByteArray sheetStream(const Sheet &sheet) const;
    QByteArray workbookStream() const;
    std::vector<Sheet> sheets_;
};

// Wraps a stream into a compound file (the container of .xls files) under the given name.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace tabulon
