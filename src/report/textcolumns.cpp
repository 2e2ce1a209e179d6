#include "textcolumns.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace tabulon::report {

namespace {

constexpr double kEdgeTolerance = 0.5; // mm: edges closer than this are the same boundary

// A number with its separators: a count, a date, a time, «1 355», «0,5 – 100». A list of numbers
// («0245154, 0245157») is not one: it may break between them.
bool isNumeric(const QString &text)
{
    static const QRegularExpression numeric(QStringLiteral(
        "^([-+−]?\\d[\\d.,:/%]*(?: \\d{3}(?!\\d))*)(?: [-−–—] (?1))?$"));
    return numeric.match(text).hasMatch();
}

} // namespace

int TextColumns::unbreakableWidth(const QString &text)
{
    int widest = 0;
    for (const QString &para : text.split(u'\n')) {
        const QString trimmed = para.trimmed();
        if (isNumeric(trimmed)) {
            widest = std::max(widest, int(trimmed.size()));
            continue;
        }
        for (const QString &word : trimmed.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, isNumeric(word) ? int(word.size()) : std::min(int(word.size()), kLongestWord));
    }
    return widest;
}

QStringList TextColumns::wrap(const QString &text, int width)
{
    width = std::max(width, 1);
    QStringList out;
    for (const QString &para : text.split(u'\n')) {
        if (para.size() <= width) {
            out << para;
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

TextColumns::TextColumns(const PreparedReport &report, double mmPerChar)
{
    // The widest text between each pair of edges; the pairs repeat on every row, so a long
    // report gives a short list.
    std::map<std::pair<double, double>, int> boxes;
    for (const PreparedPage &page : report.pages)
        for (const GridRow &row : gridRows(page))
            for (const GridCell &c : row.cells) {
                int &need = boxes[{c.x, c.x + c.width}];
                need = std::max(need, unbreakableWidth(c.item->text));
            }
    for (const auto &[box, need] : boxes) {
        edges_.push_back(box.first);
        edges_.push_back(box.second);
    }
    std::sort(edges_.begin(), edges_.end());
    std::vector<double> merged;
    for (double e : edges_)
        if (merged.empty() || e - merged.back() > kEdgeTolerance)
            merged.push_back(e);
    edges_ = std::move(merged);
    chars_.resize(edges_.size());
    for (size_t i = 0; i < edges_.size(); ++i)
        chars_[i] = int(std::lround(edges_[i] / mmPerChar));
    for (size_t i = 1; i < chars_.size(); ++i)
        chars_[i] = std::max(chars_[i], chars_[i - 1]);

    std::map<std::pair<int, int>, int> widest; // (left, right boundary) -> characters needed
    for (const auto &[box, need] : boxes) {
        const auto [l, r] = boundaries(box.first, box.second);
        int &w = widest[{l, r}];
        w = std::max(w, need + 1); // and a blank before the next box
    }
    // Narrow boxes first: a box across several columns then only widens what its own columns
    // do not already give it, and does so in its last column.
    std::vector<std::pair<std::pair<int, int>, int>> order(widest.begin(), widest.end());
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return a.first.second - a.first.first < b.first.second - b.first.first;
    });
    for (const auto &[span, need] : order) {
        const auto [l, r] = span;
        const int missing = need - (chars_[size_t(r)] - chars_[size_t(l)]);
        if (missing > 0)
            for (size_t k = size_t(r); k < chars_.size(); ++k)
                chars_[k] += missing;
    }
}

int TextColumns::boundary(double x) const
{
    const auto it = std::upper_bound(edges_.begin(), edges_.end(), x + kEdgeTolerance);
    return std::max(0, int(it - edges_.begin()) - 1);
}

// A box narrower than the tolerance still spans a column, unless it lies on the last edge.
std::pair<int, int> TextColumns::boundaries(double left, double right) const
{
    const int l = boundary(left);
    return {l, std::min(std::max(boundary(right), l + 1), int(edges_.size()) - 1)};
}

TextColumns::Span TextColumns::span(const GridCell &cell) const
{
    if (edges_.empty())
        return {};
    const auto [l, r] = boundaries(cell.x, cell.x + cell.width);
    const int at = chars_[size_t(l)];
    return {at, std::max(1, chars_[size_t(r)] - at - 1)};
}

} // namespace tabulon::report
