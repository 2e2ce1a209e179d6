#include "exporters.h"
#include "pagetable.h"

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

    const TableSheet sheet = tableSheet(report, scaleX);
    const double left = sheet.left, right = sheet.right, top = sheet.top;
    r += "\\paperw" + QByteArray::number(twips(sheet.size.width())) + "\\paperh" + QByteArray::number(twips(sheet.size.height()))
         + "\\margl" + QByteArray::number(twips(left)) + "\\margr" + QByteArray::number(twips(right))
         + "\\margt" + QByteArray::number(twips(top)) + "\\margb" + QByteArray::number(twips(sheet.bottom));
    const bool landscape = sheet.size.width() > sheet.size.height();
    if (landscape)
        r += "\\landscape";
    r += "\n\\sectd\\sbknone" + QByteArray(landscape ? "\\lndscpsxn" : "")
         + "\\pgwsxn" + QByteArray::number(twips(sheet.size.width())) + "\\pghsxn" + QByteArray::number(twips(sheet.size.height()))
         + "\\marglsxn" + QByteArray::number(twips(left)) + "\\margrsxn" + QByteArray::number(twips(right))
         + "\\margtsxn" + QByteArray::number(twips(top)) + "\\margbsxn" + QByteArray::number(twips(sheet.bottom)) + "\n";

    auto cellEdge = [&](double at) { return QByteArray::number(twips(sheet.width(at - left))); };
    for (size_t p = 0; p < report.pages.size(); ++p) {
        for (const TableRow &row : tableRows(report.pages[p], sheet)) {
            const double gap = row.gap * scaleY;
            if (gap > 0.5 && keepEmptyLines)
                r += "\\pard\\plain\\sl-" + QByteArray::number(twips(gap)) + "\\slmult0\\fs2\\par\n";
            // A negative height is an exact one: the row neither grows with its text nor pushes
            // the page's later rows down.
            r += "\\trowd\\trgaph" + QByteArray::number(twips(kTextPaddingX)) + "\\trleft0\\trrh-"
                 + QByteArray::number(std::max(1, twips(row.height * scaleY)));
            QByteArray defs, texts;
            for (const TableCell &c : row.cells) {
                if (!c.item) { // an empty cell over a gap
                    defs += "\\cellx" + cellEdge(c.right);
                    texts += "\\pard\\intbl\\cell ";
                    continue;
                }
                const PreparedStyle &s = report.style(*c.item);
                if (c.rowSpan > 1)
                    defs += "\\clvmgf";
                else if (c.rowSpan == 0)
                    defs += "\\clvmrg";
                defs += s.valign == VAlign::Center ? "\\clvertalc" : s.valign == VAlign::Bottom ? "\\clvertalb" : "\\clvertalt";
                defs += borders(s.frame) + "\\cellx" + cellEdge(c.right);
                if (c.rowSpan == 0) {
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
