/*
 * Writes model rows as tab-separated lines after one title line, and flattens tabs and line breaks
 * inside each value so that one value stays one cell.
 */
#include "rowstext.h"

#include "gridmodel.h"
#include "headerlayout.h"

namespace grid {

namespace {

QString cell(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

QString rowsAsTabText(const GridModel &model, const std::vector<int> &columns, const std::vector<int> &rows)
{
    QStringList line;
    for (int col : columns) {
        const TitleParts parts = splitTitle(model.columns()[size_t(col)].title);
        // A two-level title is joined with ": ", e.g. "A|B" gives "A: B"; a one-level title is
        // used as it is.
        line << cell(parts.upper.isEmpty() ? parts.lower : parts.upper + QStringLiteral(": ") + parts.lower);
    }
    QString out = line.join(u'\t') + u'\n';
    for (int row : rows) {
        line.clear();
        for (int col : columns)
            line << cell(model.displayText(row, col));
        out += line.join(u'\t') + u'\n';
    }
    return out;
}

} // namespace grid
