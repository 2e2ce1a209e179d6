#pragma once
// Writing a grid's rows to a file as a table: RTF, an Excel 97-2003 workbook (.xls), an Excel
// workbook (.xlsx), HTML or plain text, with the columns and titles (one or two levels) the grid shows.
#include "data/filesystem.h"
#include "grid/gridsheet.h"

#include <QByteArray>
#include <QString>

namespace tabulon {

// In the order of the print dialog's save filters: RTF, MS Excel, Excel (.xlsx), HTML, text.
enum class GridExportFormat { Rtf, Xls, Xlsx, Html, Text };

// The format a save-dialog filter (0-based, in the dialog's order) stands for.
GridExportFormat gridExportFormatForFilter(int filterIndex);
// rtf, xls, xlsx, html (or htm), txt; false for anything else.
bool gridExportFormatFromKey(QStringView key, GridExportFormat *format);

QByteArray gridToRtf(const grid::GridSheet &sheet);
QByteArray gridToXls(const grid::GridSheet &sheet, const QString &sheetName = QStringLiteral("Лист1"));
// No row limit: a sheet holds the whole grid up to Excel's 1,048,576 rows.
QByteArray gridToXlsx(const grid::GridSheet &sheet, const QString &sheetName = QStringLiteral("Лист1"));
QByteArray gridToHtml(const grid::GridSheet &sheet, const QString &title = {});
QByteArray gridToText(const grid::GridSheet &sheet);
QByteArray gridToBytes(const grid::GridSheet &sheet, GridExportFormat format, const QString &title = {});

// Replaces the file whole or not at all: an existing file is replaced only when the whole export
// was written. False with the reason in error.
bool exportGridSheet(const grid::GridSheet &sheet, GridExportFormat format, const QString &path, QString *error,
                     const QString &title = {}, FileSystem &fs = FileSystem::native());

} // namespace tabulon
