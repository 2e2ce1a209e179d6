#include "exporters.h"
#include "textgrid.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {

constexpr double kTwipsPerMm = 1440 / 25.4;

int twips(double mm) { return int(std::lround(mm * kTwipsPerMm)); }

// RTF text: ASCII as it is (with its three specials escaped), everything else as \uN?.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

constexpr double kMergeTolerance = 0.5; // mm

enum class Merge { None, First, Rest };

// A cell of a table row: a box of the row, or the part of a box above that reaches into it.
struct Slot
{
    double x, width;
    const PreparedItem *item;
    Merge merge;
};

// Whether a box of the row already stands where the cell would reach down.
bool overlapsAny(const GridRow &row, const GridCell &cell)
{
    return std::any_of(row.cells.begin(), row.cells.end(), [&](const GridCell &o) {
        return o.x < cell.x + cell.width - kMergeTolerance && cell.x < o.x + o.width - kMergeTolerance;
    });
}

QByteArray borders(const FrameSpec &f)
{
    QByteArray b;
    const QByteArray w = "\\brdrs\\brdrw" + QByteArray::number(std::max(1, twips(f.width)));
    if (f.top) b += "\\clbrdrt" + w;
    if (f.left) b += "\\clbrdrl" + w;
    if (f.bottom) b += "\\clbrdrb" + w;
    if (f.right) b += "\\clbrdrr" + w;
    return b;
}

} // namespace

void RtfExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    // Fonts used, in a table of their own.
    QStringList fonts;
    for (const PreparedStyle &s : report.styles)
        if (!fonts.contains(s.font.family))
            fonts << s.font.family;
    if (fonts.isEmpty())
        fonts << QStringLiteral("Arial");

    QByteArray r = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        r += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + rtfText(fonts[i]) + ";}";
    r += "}\n";
    if (!report.title.isEmpty())
        r += "{\\info{\\title " + rtfText(report.title) + "}}\n";

    const QSizeF sheet = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().size;
    // The left edge of the leftmost box is the left margin; widths grow by scaleX.
    double left = sheet.width(), top = sheet.height();
    for (const PreparedPage &p : report.pages)
        for (const PreparedItem &i : p.items) {
            left = std::min(left, i.rect.x());
            top = std::min(top, i.rect.y());
        }
    left = std::max(0.0, std::min(left, 20.0));
    top = std::max(0.0, std::min(top, 20.0));
    double contentRight = 0;
    for (const PreparedPage &p : report.pages)
        for (const PreparedItem &i : p.items)
            contentRight = std::max(contentRight, i.rect.right());
    // The document keeps the template's sheet. Word processors set text wider than the report's
    // painter does, so cells are widened by scaleX, but only as far as the sheet's printable
    // width: a wider page would not print on the template's paper.
    const double right = std::clamp(sheet.width() - contentRight, 0.0, 10.0);
    const double content = std::max(1.0, contentRight - left);
    const double scale = std::max(0.1, std::min(scaleX, (sheet.width() - left - right) / content));
    r += "\\paperw" + QByteArray::number(twips(sheet.width())) + "\\paperh" + QByteArray::number(twips(sheet.height()))
         + "\\margl" + QByteArray::number(twips(left)) + "\\margr" + QByteArray::number(twips(right))
         + "\\margt" + QByteArray::number(twips(top)) + "\\margb" + QByteArray::number(twips(5));
    const bool landscape = sheet.width() > sheet.height();
    if (landscape)
        r += "\\landscape";
    r += "\n\\sectd\\sbknone" + QByteArray(landscape ? "\\lndscpsxn" : "")
         + "\\pgwsxn" + QByteArray::number(twips(sheet.width())) + "\\pghsxn" + QByteArray::number(twips(sheet.height()))
         + "\\marglsxn" + QByteArray::number(twips(left)) + "\\margrsxn" + QByteArray::number(twips(right))
         + "\\margtsxn" + QByteArray::number(twips(top)) + "\\margbsxn" + QByteArray::number(twips(5)) + "\n";

    auto cellEdge = [&](double at) { return QByteArray::number(twips((at - left) * scale)); };
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const std::vector<GridRow> rows = gridRows(report.pages[p]);
        // A box reaching over the rows below it (a column title over a second row of titles) is
        // one cell merged down; each row then is as tall as the layout's, not as its tallest box.
        std::vector<std::vector<Slot>> slots(rows.size());
        std::vector<double> heights(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            heights[i] = rows[i].height;
            if (i + 1 < rows.size() && rows[i + 1].top < rows[i].top + rows[i].height - kMergeTolerance)
                heights[i] = rows[i + 1].top - rows[i].top;
            for (const GridCell &c : rows[i].cells) {
                size_t last = i;
                while (last + 1 < rows.size() && rows[last + 1].top < c.item->rect.bottom() - kMergeTolerance
                       && !overlapsAny(rows[last + 1], c))
                    ++last;
                slots[i].push_back(Slot{c.x, c.width, c.item, last > i ? Merge::First : Merge::None});
                for (size_t k = i + 1; k <= last; ++k)
                    slots[k].push_back(Slot{c.x, c.width, c.item, Merge::Rest});
            }
        }
        double y = top;
        bool first = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            const GridRow &row = rows[i];
            const double gap = (row.top - y) * scaleY;
            if (!first && gap > 0.5 && keepEmptyLines)
                r += "\\pard\\plain\\sl-" + QByteArray::number(twips(gap)) + "\\slmult0\\fs2\\par\n";
            first = false;
            y = row.top + heights[i];
            // A negative height is an exact one: the row neither grows with its text nor pushes
            // the page's later rows down.
            r += "\\trowd\\trgaph" + QByteArray::number(twips(kTextPaddingX)) + "\\trleft0\\trrh-"
                 + QByteArray::number(std::max(1, twips(heights[i] * scaleY)));
            std::vector<Slot> &cells = slots[i];
            std::stable_sort(cells.begin(), cells.end(), [](const Slot &a, const Slot &b) { return a.x < b.x; });
            QByteArray defs, texts;
            double x = left;
            for (const Slot &c : cells) {
                const double cx = std::max(c.x, x);
                const double cr = std::max(cx + 0.5, c.x + c.width);
                if (cx - x > 0.5) { // an empty cell fills the gap
                    defs += "\\cellx" + cellEdge(cx);
                    texts += "\\pard\\intbl\\cell ";
                }
                const PreparedStyle &s = report.style(*c.item);
                if (c.merge == Merge::First)
                    defs += "\\clvmgf";
                else if (c.merge == Merge::Rest)
                    defs += "\\clvmrg";
                defs += s.valign == VAlign::Center ? "\\clvertalc" : s.valign == VAlign::Bottom ? "\\clvertalb" : "\\clvertalt";
                defs += borders(s.frame) + "\\cellx" + cellEdge(cr);
                if (c.merge == Merge::Rest) {
                    texts += "\\pard\\intbl\\cell ";
                } else {
                    QByteArray para = "\\pard\\intbl\\plain";
                    para += s.align == HAlign::Center ? "\\qc" : s.align == HAlign::Right ? "\\qr" : "\\ql";
                    para += "\\f" + QByteArray::number(std::max<qsizetype>(0, fonts.indexOf(s.font.family)));
                    para += "\\fs" + QByteArray::number(int(std::lround(s.font.size * 2)));
                    if (s.font.bold) para += "\\b";
                    if (s.font.italic) para += "\\i";
                    if (s.font.underline) para += "\\ul";
                    texts += para + " " + rtfText(c.item->text) + "\\cell ";
                }
                x = cr;
            }
            r += defs + "\n" + texts + "\\row\n";
        }
        // Each later page of the report starts with a paragraph a twentieth of a point high that
        // breaks the page before it. Not a section per page: a section that starts with a table
        // loses its break in some readers, which then run two pages of the report together.
        if (p + 1 < report.pages.size())
            r += "\\pard\\plain\\pagebb\\fs2\\sl-1\\slmult0\\par\n";
        writeAll(out, r); // page by page: a long report is never held twice in memory
        r.clear();
    }
    // A document cannot end with a table. The closing paragraph is as thin as the page breaks:
    // a full last page has no room for a line of text.
    r += "\\pard\\plain\\fs2\\sl-1\\slmult0\\par\n}\n";
    writeAll(out, r);
}

} // namespace tabulon::report
