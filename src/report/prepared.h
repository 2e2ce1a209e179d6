#pragma once
// A prepared report: pages of positioned text boxes and lines, lengths in mm from the sheet's
// top left corner. Renderers and exporters work from this alone.
#include "reporttemplate.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace tabulon::report {

struct PreparedStyle
{
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    FrameSpec frame;
    double lineWidth = 0.3;
};

// Where on its page an item belongs: the page header and footer print on every page, so a
// format without pages (a workbook) writes them once or as its own running titles.
enum class PagePart { Body, Header, Footer };

struct PreparedItem
{
    ObjectKind kind = ObjectKind::Text;
    QRectF rect; // a line runs from topLeft to bottomRight
    int style = 0;
    QString text;
    PagePart part = PagePart::Body;
};

struct PreparedPage
{
    QSizeF size; // mm
    std::vector<PreparedItem> items;
};

struct PreparedReport
{
    QString title;
    std::vector<PreparedStyle> styles;
    std::vector<PreparedPage> pages;

    bool isEmpty() const { return pages.empty(); }
    const PreparedStyle &style(const PreparedItem &item) const { return styles[size_t(item.style)]; }
    void clear() { styles.clear(); pages.clear(); }
};

// Inner padding of a text box, mm.
constexpr double kTextPaddingX = 0.6;
constexpr double kTextPaddingY = 0.3;

} // namespace tabulon::report
