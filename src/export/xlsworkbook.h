#pragma once
// An Excel 97-2003 workbook (.xls): BIFF8 records in the "Workbook" stream of a compound file.
// Text cells are stored as UTF-16, numbers as numbers, dates as dates; a sheet holds at most 65,536 rows, so
// larger tables go on to further sheets.
#include "data/filesystem.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tabulon {

// How a sheet prints. Lengths in mm; header and footer in the format's codes (&L, &C, &R for the
// sections, &P the page, &N the pages, && a plain ampersand).
struct XlsPageSetup
{
    enum class Paper { A4 = 9, A3 = 8, A5 = 11, Letter = 1 };
    Paper paper = Paper::A4;
    bool landscape = false;
    double left = 20, right = 10, top = 10, bottom = 10;
    double headerMargin = 5, footerMargin = 5; // from the sheet's edge to the header, the footer
    QString header, footer;
    bool fitToWidth = false; // shrinks the columns onto one page across
    int scale = 100;         // %, when not fitted: wider sheets go on over more pages across
};

// How a cell shows its value: the report's font, alignment and frame.
struct XlsCellStyle
{
    enum class Align { General, Left, Center, Right };
    enum class VAlign { Top, Center, Bottom };
    double points = 10;
    bool bold = false, italic = false;
    Align align = Align::General;
    VAlign valign = VAlign::Bottom;
    bool wrap = false;
    bool left = false, top = false, right = false, bottom = false; // thin borders
    bool date = false; // shown as dd.mm.yyyy
    auto operator<=>(const XlsCellStyle &) const = default;
};

class XlsWorkbook
{
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxText = 255; // characters a text cell keeps

    // Starts a new sheet; cells written go to the last sheet started.
    void addSheet(const QString &name);
    int sheetCount() const { return int(sheets_.size()); }
    // Width in characters (of the default font's digits).
    void setColumnWidth(int column, double characters);
    // A row's height, fixed (no growing with its text).
    void setRowHeight(int row, double mm);
    // Of the current sheet.
    void setPageSetup(const XlsPageSetup &setup);
    // The row starts a new printed page.
    void addPageBreak(int row);
    // Rows printed again at the top of every page.
    void setPrintTitleRows(int firstRow, int lastRow);
    static constexpr int kMaxPageBreaks = 1026; // what the format's readers accept
    void setText(int row, int column, const QString &text, bool bold = false);
    void setNumber(int row, int column, double value, bool bold = false);
    // A date: the day's serial number (days since 30.12.1899) shown as dd.mm.yyyy.
    void setDate(int row, int column, const QDate &date);
    void setText(int row, int column, const QString &text, const XlsCellStyle &style);
    void setNumber(int row, int column, double value, const XlsCellStyle &style);
    void setDate(int row, int column, const QDate &date, XlsCellStyle style);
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
        quint16 xf = 15;
    };
    struct Range
    {
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    struct Sheet
    {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // (row, column), in row order
        std::map<int, double> widths;
        std::map<int, double> heights; // mm
        std::vector<Range> merges;
        std::vector<int> pageBreaks;
        int titleFirst = -1, titleLast = -1;
        std::optional<XlsPageSetup> page;
        int rows = 0, columns = 0;
    };
    Sheet &current();
    void put(int row, int column, std::variant<QString, double> value, quint16 xf);
    quint16 xfOf(const XlsCellStyle &style);
    std::vector<XlsCellStyle> styles_;              // past the built-in formats, in XF order
    std::map<XlsCellStyle, quint16> styleXf_;
    QByteArray sheetStream(const Sheet &sheet) const;
    QByteArray workbookStream() const;
    std::vector<Sheet> sheets_;
};

// Wraps a stream into a compound file (the container of .xls files) under the given name.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace tabulon
