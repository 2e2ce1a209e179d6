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
    if (sheet.width() > sheet.height())
        r += "\\landscape";
    r += "\n";

    for (size_t p = 0; p < report.pages.size(); ++p) {
        double y = top;
        bool first = true;
        for (const GridRow &row : gridRows(report.pages[p])) {
            const double gap = (row.top - y) * scaleY;
            if (!first && gap > 0.5 && keepEmptyLines)
                r += "\\pard\\plain\\sl-" + QByteArray::number(twips(gap)) + "\\slmult0\\fs2\\par\n";
            first = false;
            y = row.top + row.height;
            r += "\\trowd\\trgaph" + QByteArray::number(twips(kTextPaddingX)) + "\\trleft0\\trrh"
                 + QByteArray::number(twips(row.height * scaleY));
            QByteArray defs, cells;
            double x = left;
            auto cellEdge = [&](double at) { return QByteArray::number(twips((at - left) * scale)); };
            for (const GridCell &c : row.cells) {
                const double cx = std::max(c.x, x);
                const double cr = std::max(cx + 0.5, c.x + c.width);
                if (cx - x > 0.5) { // an empty cell fills the gap
                    defs += "\\cellx" + cellEdge(cx);
                    cells += "\\pard\\intbl\\cell ";
                }
                const PreparedStyle &s = report.style(*c.item);
                defs += s.valign == VAlign::Center ? "\\clvertalc" : s.valign == VAlign::Bottom ? "\\clvertalb" : "\\clvertalt";
                defs += borders(s.frame) + "\\cellx" + cellEdge(cr);
                QByteArray para = "\\pard\\intbl\\plain";
                para += s.align == HAlign::Center ? "\\qc" : s.align == HAlign::Right ? "\\qr" : "\\ql";
                para += "\\f" + QByteArray::number(std::max<qsizetype>(0, fonts.indexOf(s.font.family)));
                para += "\\fs" + QByteArray::number(int(std::lround(s.font.size * 2)));
                if (s.font.bold) para += "\\b";
                if (s.font.italic) para += "\\i";
                if (s.font.underline) para += "\\ul";
                cells += para + " " + rtfText(c.item->text) + "\\cell ";
                x = cr;
            }
            r += defs + "\n" + cells + "\\row\n";
        }
        if (p + 1 < report.pages.size())
            r += "\\pard\\plain\\page\n";
        writeAll(out, r); // page by page: a long report is never held twice in memory
        r.clear();
    }
    r += "\\pard\\plain\\fs2\\par\n}\n";
    writeAll(out, r);
}

} // namespace tabulon::report
