#include "exporters.h"

#include <algorithm>
#include <vector>

namespace tabulon::report {

namespace {

QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

QString border(bool on, double width)
{
    return on ? QStringLiteral("%1 solid #000").arg(mm(width)) : QStringLiteral("none");
}

// The sheet for printing: the prepared boxes stand from the sheet's corner, the template's
// margins are in their places already, so the printed page has none of its own. Sheets of
// another size than the first are named pages.
QString pageRules(const std::vector<QSizeF> &sizes)
{
    QString rules;
    for (size_t i = 0; i < sizes.size(); ++i)
        rules += QStringLiteral("@page%1 { size: %2 %3; margin: 0; }\n")
                     .arg(i == 0 ? QString() : QStringLiteral(" sheet%1").arg(i), mm(sizes[i].width()), mm(sizes[i].height()));
    return rules;
}

} // namespace

void HtmlExportFilter::write(const PreparedReport &report, QIODevice &out) const
{
    std::vector<QSizeF> sizes; // of the sheets as drawn, first one first
    auto sheet = [&](const PreparedPage &page) {
        const QSizeF size(page.size.width() * scaleX, page.size.height() * scaleY);
        const auto it = std::find(sizes.begin(), sizes.end(), size);
        if (it != sizes.end())
            return size_t(it - sizes.begin());
        sizes.push_back(size);
        return sizes.size() - 1;
    };
    for (const PreparedPage &page : report.pages)
        sheet(page);
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
         + report.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n"
         "body { background: #888; margin: 0; padding: 8mm 0; }\n"
         ".page { position: relative; background: #fff; margin: 0 auto 8mm auto; overflow: hidden; }\n"
         ".page div { position: absolute; box-sizing: border-box; overflow: hidden; }\n"
         ".page svg { position: absolute; left: 0; top: 0; }\n"
         ".page { break-after: page; page-break-after: always; }\n"
         ".page:last-child { break-after: auto; page-break-after: auto; }\n"
         "@media print { body { background: none; padding: 0; } .page { margin: 0; } }\n")
         + pageRules(sizes) + QStringLiteral("</style>\n</head>\n<body>\n");
    for (const PreparedPage &page : report.pages) {
        const double w = page.size.width() * scaleX, ht = page.size.height() * scaleY;
        const size_t named = sheet(page);
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2%3\">\n")
                 .arg(mm(w), mm(ht), named == 0 ? QString() : QStringLiteral(";page:sheet%1").arg(named));
        QString lines;
        for (const PreparedItem &i : page.items) {
            const PreparedStyle &s = report.style(i);
            const QRectF r(i.rect.x() * scaleX, i.rect.y() * scaleY, i.rect.width() * scaleX, i.rect.height() * scaleY);
            if (i.kind == ObjectKind::Line) {
                lines += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#000\" stroke-width=\"%5\"/>")
                             .arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()).arg(s.lineWidth);
                continue;
            }
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;padding:%5 %6;")
                                .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()), mm(kTextPaddingY), mm(kTextPaddingX));
            style += QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;").arg(s.font.family.toHtmlEscaped()).arg(s.font.size);
            if (s.font.bold) style += QStringLiteral("font-weight:bold;");
            if (s.font.italic) style += QStringLiteral("font-style:italic;");
            if (s.font.underline) style += QStringLiteral("text-decoration:underline;");
            if (s.align != HAlign::Left)
                style += s.align == HAlign::Center ? QStringLiteral("text-align:center;") : QStringLiteral("text-align:right;");
            if (s.valign != VAlign::Top)
                style += QStringLiteral("display:flex;flex-direction:column;justify-content:%1;")
                             .arg(s.valign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("flex-end"));
            style += s.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
            if (s.frame.any())
                style += QStringLiteral("border-left:%1;border-top:%2;border-right:%3;border-bottom:%4;")
                             .arg(border(s.frame.left, s.frame.width), border(s.frame.top, s.frame.width),
                                  border(s.frame.right, s.frame.width), border(s.frame.bottom, s.frame.width));
            QString text = i.text.toHtmlEscaped();
            if (s.valign != VAlign::Top)
                text = QStringLiteral("<span>") + text + QStringLiteral("</span>");
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, text);
        }
        if (!lines.isEmpty())
            h += QStringLiteral("<svg width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                     .arg(mm(w), mm(ht)).arg(w).arg(ht).arg(lines);
        h += QStringLiteral("</div>\n");
        writeAll(out, h.toUtf8()); // page by page: a long report is never held twice in memory
        h.clear();
    }
    h += QStringLiteral("</body>\n</html>\n");
    writeAll(out, h.toUtf8());
}

} // namespace tabulon::report
