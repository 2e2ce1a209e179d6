#pragma once
// Reads back what an .xls file holds, record by record: enough to check our own workbooks.
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tabulon::test {

struct XlsSheet
{
    QString name;
    std::map<std::pair<int, int>, std::variant<QString, double>> cells;
    std::map<std::pair<int, int>, int> xf;
    std::vector<std::array<int, 4>> merges;
    int dimensionRows = 0, dimensionColumns = 0;
    // How it prints.
    std::map<int, int> rowHeights; // twips
    std::vector<int> pageBreaks;   // rows that start a page
    QString footer;
    int paper = 0;
    bool landscape = false;
    int scale = 0; // %
    std::pair<int, int> titleRows{-1, -1}; // the rows repeated on every page
};

struct XlsContent
{
    std::vector<XlsSheet> sheets;
    int codepage = 0;
    std::map<int, QString> formats; // number formats of the workbook's own, by index
    std::vector<int> xfFormats;     // the number format of each XF, by XF index
    // The number format a cell shows with ("General" for the built-in 0).
    QString formatOf(const XlsSheet &sheet, std::pair<int, int> cell) const;
    QString error; // empty when the file was read
};

// The stream of the given name inside a compound file, or nothing.
std::optional<QByteArray> readCompoundStream(const QByteArray &file, const QString &name, QString *error);
XlsContent readXls(const QByteArray &file);

} // namespace tabulon::test
