#pragma once
// Character columns of the plain-text export. Every left and right edge of a text box is a
// boundary; the gap between two boundaries gets as many characters as its width in mm asks, and
// more where a box's text would otherwise be cut: a number, a date or a word of a title then
// widens its column instead of losing characters or running into its neighbour.
#include "textgrid.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tabulon::report {

class TextColumns
{
public:
    // mmPerChar: the width of one character column on the page.
    TextColumns(const PreparedReport &report, double mmPerChar);

    struct Span
    {
        int at = 0;    // first character column
        int width = 1; // characters the text may use; one more is kept blank before the next box
    };
    Span span(const GridCell &cell) const;

    // The longest part of a box's text that must stay on one line.
    static int unbreakableWidth(const QString &text);
    // The text as lines of at most width characters, broken between words; only a word longer
    // than kLongestWord may be broken inside.
    static QStringList wrap(const QString &text, int width);

    // Words up to this length widen their column rather than being broken.
    static constexpr int kLongestWord = 20;

private:
    int boundary(double x) const;
    std::pair<int, int> boundaries(double left, double right) const;

    std::vector<double> edges_; // mm, ascending
    std::vector<int> chars_;    // the character column of each edge
};

} // namespace tabulon::report
