#pragma once
// An Excel workbook in the Office Open XML format (.xlsx): a ZIP package of XML parts. The same
// calls as XlsWorkbook, without its limits: a sheet holds up to 1,048,576 rows, a text cell up to
// 32,767 characters.
#include "xlsworkbook.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tabulon {

class XlsxWorkbook
{
public:
    static constexpr int kMaxRows = 1'048'576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxText = 32767;
    static constexpr int kMaxPageBreaks = 1026; // what Excel keeps of a sheet's manual breaks

    void addSheet(const QString &name);
    int sheetCount() const { return int(sheets_.size()); }
    // Width in characters (of the default font's digits).
    void setColumnWidth(int column, double characters);
    void setRowHeight(int row, double mm);
    void setPageSetup(const XlsPageSetup &setup);
    void addPageBreak(int row);
    void setPrintTitleRows(int firstRow, int lastRow);
    // The rows above row stay in view while the rest scrolls (the column titles).
    void freezeRows(int rows);
    void setText(int row, int column, const QString &text, bool bold = false);
    void setNumber(int row, int column, double value, bool bold = false);
    void setDate(int row, int column, const QDate &date);
    void setText(int row, int column, const QString &text, const XlsCellStyle &style);
    void setNumber(int row, int column, double value, const XlsCellStyle &style);
    void setDate(int row, int column, const QDate &date, XlsCellStyle style);
    void merge(int firstRow, int lastRow, int firstColumn, int lastColumn);

    QByteArray toBytes() const;
    bool save(const QString &path, QString *error, FileSystem &fs = FileSystem::native()) const;

private:
    struct Cell
    {
        std::variant<QString, double> value;
        int style = 0; // index into cellXfs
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
        int frozenRows = 0;
        std::optional<XlsPageSetup> page;
    };
    Sheet &current();
    void put(int row, int column, std::variant<QString, double> value, int style);
    int styleOf(const XlsCellStyle &style);
    struct SharedStrings;
    QByteArray sheetXml(const Sheet &sheet, int index, SharedStrings &strings) const;
    QByteArray stylesXml() const;
    QByteArray workbookXml(const std::vector<Sheet> &sheets) const;

    std::vector<XlsCellStyle> styles_{XlsCellStyle{}}; // cellXfs in order; 0 is the plain cell
    std::map<XlsCellStyle, int> styleIndex_{{XlsCellStyle{}, 0}};
    std::vector<Sheet> sheets_;
};

} // namespace tabulon
