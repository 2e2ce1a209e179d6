/*
 * Writes a prepared report as plain text. TextColumns fixes one character layout for the whole
 * report, and gridRows turns each page into rows of text boxes. Each box's text is wrapped to its
 * span and placed into the row's lines by its alignment. A page's lines are joined with CRLF,
 * encoded as UTF-8 and written before the next page is built.
 */
#include "exporters.h"
#include "textcolumns.h"

#include <cmath>

namespace tabulon::report {

namespace {

// Overwrites text into line at column at, first padding the line with spaces when it is too short;
// a later box in the same row replaces what lies under it.
void put(QString &line, int at, const QString &text)
{
    if (line.size() < at + text.size())
        line.resize(at + text.size(), u' ');
    line.replace(at, text.size(), text);
}

} // namespace

void TextExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    constexpr double kLineMm = 5.0;
    const TextColumns columns(report, charWidth / scaleX);
    // Written page by page: a long report is never held twice in memory.
    writeAll(out, QByteArrayLiteral("\xEF\xBB\xBF"));
    QStringList lines;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage &page = report.pages[p];
        double bottom = -1;
        for (const GridRow &row : gridRows(page)) {
            if (bottom >= 0 && keepEmptyLines) {
                // Vertical space between rows becomes blank lines, one per 5 mm after scaling, at
                // most two. A 12 mm gap at scaleY 1 gives floor(2.4) = 2 lines, a 4 mm gap none,
                // and overlapping rows a negative count and none.
                const int gap = std::min(2, int(std::floor((row.top - bottom) * scaleY / kLineMm)));
                for (int i = 0; i < gap; ++i)
                    lines << QString();
            }
            bottom = row.top + row.height;
            std::vector<QString> rowLines;
            for (const GridCell &c : row.cells) {
                const TextColumns::Span span = columns.span(c);
                const PreparedStyle &s = report.style(*c.item);
                const QStringList parts = TextColumns::wrap(c.item->text, span.width);
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    if (size_t(i) >= rowLines.size())
                        rowLines.resize(size_t(i) + 1);
                    const QString &t = parts[i];
                    int at = span.at;
                    // With span width 10, four characters centred start 3 columns in; the max
                    // below keeps text from starting left of its span.
                    if (s.align == HAlign::Right)
                        at = span.at + span.width - int(t.size());
                    else if (s.align == HAlign::Center)
                        at = span.at + (span.width - int(t.size())) / 2;
                    put(rowLines[size_t(i)], std::max(at, span.at), t);
                }
            }
            // Trailing blanks left by padding are dropped, and a line left empty is kept only with
            // keepEmptyLines.
            for (QString &l : rowLines) {
                while (l.endsWith(u' '))
                    l.chop(1);
                if (!l.isEmpty() || keepEmptyLines)
                    lines << l;
            }
        }
        // A form feed starts each page after the first, so a printer ejects the sheet and a
        // single page has none.
        QByteArray text = p > 0 ? QByteArrayLiteral("\f") : QByteArray();
        for (const QString &l : lines)
            text += (l + QStringLiteral("\r\n")).toUtf8();
        writeAll(out, text);
        lines.clear();
    }
    if (report.pages.empty())
        writeAll(out, QByteArrayLiteral("\r\n"));
}

} // namespace tabulon::report
