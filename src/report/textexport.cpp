#include "exporters.h"
#include "textgrid.h"

#include <cmath>

namespace tabulon::report {

namespace {

// Word-wraps text into lines of at most width characters; long words are cut.
QStringList wrapText(const QString &text, int width, bool wrap)
{
    QStringList out;
    for (const QString &para : text.split(u'\n')) {
        if (!wrap || para.size() <= width) {
            out << para.left(std::max(width, 0));
            continue;
        }
        QString line;
        for (QString word : para.split(u' ', Qt::SkipEmptyParts)) {
            while (word.size() > width) {
                if (!line.isEmpty()) {
                    out << line;
                    line.clear();
                }
                out << word.left(width);
                word = word.mid(width);
            }
            if (line.isEmpty())
                line = word;
            else if (line.size() + 1 + word.size() <= width)
                line += u' ' + word;
            else {
                out << line;
                line = word;
            }
        }
        out << line;
    }
    return out;
}

void put(QString &line, int at, const QString &text)
{
    if (line.size() < at + text.size())
        line.resize(at + text.size(), u' ');
    line.replace(at, text.size(), text);
}

} // namespace

void TextExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    const double cw = charWidth / scaleX;
    constexpr double kLineMm = 5.0;
    // Written page by page: a long report is never held twice in memory.
    writeAll(out, QByteArrayLiteral("\xEF\xBB\xBF"));
    QStringList lines;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            lines << QString();
        const PreparedPage &page = report.pages[p];
        double bottom = -1;
        for (const GridRow &row : gridRows(page)) {
            if (bottom >= 0 && keepEmptyLines) {
                const int gap = std::min(2, int(std::floor((row.top - bottom) * scaleY / kLineMm)));
                for (int i = 0; i < gap; ++i)
                    lines << QString();
            }
            bottom = row.top + row.height;
            std::vector<QString> rowLines;
            for (const GridCell &c : row.cells) {
                const int col = int(std::lround(c.x / cw));
                const int width = std::max(1, int(std::lround(c.width / cw)) - 1); // a blank between cells
                const PreparedStyle &s = report.style(*c.item);
                const QStringList parts = wrapText(c.item->text, width, s.wordWrap);
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    if (size_t(i) >= rowLines.size())
                        rowLines.resize(size_t(i) + 1);
                    const QString &t = parts[i];
                    int at = col;
                    if (s.align == HAlign::Right)
                        at = col + width - int(t.size());
                    else if (s.align == HAlign::Center)
                        at = col + (width - int(t.size())) / 2;
                    put(rowLines[size_t(i)], std::max(at, col), t);
                }
            }
            for (QString &l : rowLines) {
                while (l.endsWith(u' '))
                    l.chop(1);
                if (!l.isEmpty() || keepEmptyLines)
                    lines << l;
            }
        }
        for (const QString &l : lines)
            writeAll(out, (l + QStringLiteral("\r\n")).toUtf8());
        lines.clear();
    }
    if (report.pages.empty())
        writeAll(out, QByteArrayLiteral("\r\n"));
}

} // namespace tabulon::report
