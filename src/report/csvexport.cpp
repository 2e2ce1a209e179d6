/*
 * Writes a prepared report as CSV. Text items from every page fall into one column grid taken from
 * the whole report. Each row becomes a line ending in CRLF, and the text goes out in UTF-8 after a
 * byte-order mark.
 */
#include "exporters.h"
#include "textgrid.h"

namespace tabulon::report {

namespace {

QString quoted(const QString &text, QChar delimiter)
{
    // E.g. with delimiter ';', the text a"b;c becomes "a""b;c"; text without a delimiter, quote or
    // line break stays bare.
    if (!text.contains(delimiter) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

void CsvExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    const std::vector<double> columns = gridColumns(report);
    QString text = QStringLiteral("\uFEFF");
    for (const PreparedPage &page : report.pages) {
        for (const GridRow &row : gridRows(page)) {
            QStringList cells;
            for (const GridCell &c : row.cells) {
                // A cell takes its grid column, or the next free one when that column is already
                // filled; a first cell in column 2 is preceded by two empty cells.
                const int col = std::max(int(cells.size()), columnOf(columns, c.x));
                while (cells.size() < col)
                    cells << QString();
                cells << quoted(c.item->text, delimiter);
            }
            bool empty = true;
            for (const QString &c : cells)
                empty = empty && c.isEmpty();
            if (empty && !keepEmptyLines)
                continue;
            text += cells.join(delimiter) + QStringLiteral("\r\n");
        }
    }
    writeAll(out, text.toUtf8());
}

} // namespace tabulon::report
