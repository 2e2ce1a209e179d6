/*
 * Paints a prepared page's text boxes and lines on any QPainter device, turning mm into device
 * pixels by dotsPerMm. paint walks the page's items in order: a line item is one stroke from its
 * rect's top left to its bottom right, and a text item draws its text inside the padded rect and
 * then its frame sides over it. Fonts are built on first use, one per report style, and kept until
 * the zoom changes. The wrap decision asks a TextMeasure, created on first need, so a text breaks
 * where the preparer measured it.
 */
#include "pagepainter.h"

#include "textmeasure.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace tabulon::report {

namespace {

QPen penOf(double widthMm, double dotsPerMm)
{
    QPen pen(Qt::black);
    // Device pixels, raised to at least one: a 0.2 mm line at 96 dpi (about 3.78 dots per mm)
    // comes to 0.76 and is drawn 1 pixel wide, so it stays visible.
    pen.setWidthF(std::max(1.0, widthMm * dotsPerMm));
    // Square caps reach half the pen width past each end, so separately drawn frame sides meet at
    // the corners without a notch.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

} // namespace

int textLayoutFlags(HAlign align, VAlign valign, bool wordWrap)
{
    // Any value other than Center or Right falls back to left, as any other vertical value falls
    // back to top.
    int f = align == HAlign::Center ? Qt::AlignHCenter : align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
    f |= valign == VAlign::Center ? Qt::AlignVCenter : valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
    if (wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}

QTextOption textLayoutOption(HAlign align, VAlign valign, bool wordWrap, QStringView text)
{
    // Wrapping is left out of the alignment here; setWrapMode below decides it instead.
    QTextOption o(Qt::Alignment(textLayoutFlags(align, valign, false)));
    const bool words = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    o.setWrapMode(!wordWrap ? QTextOption::NoWrap
                  : words   ? QTextOption::WrapAtWordBoundaryOrAnywhere
                            : QTextOption::WordWrap);
    return o;
}

const QFont &PagePainter::font(int style, double zoom)
{
    // Cached fonts are scaled by the zoom they were made for, so a new zoom drops them all;
    // fontZoom_ starts at -1, so the first call with a real zoom builds them.
    if (zoom != fontZoom_) {
        fonts_.clear();
        fontZoom_ = zoom;
    }
    // Built in style order, so the index an item carries is also its font's index.
    if (fonts_.empty())
        for (const PreparedStyle &s : report_.styles)
            fonts_.push_back(qtFont(s.font, zoom));
    return fonts_[size_t(style)];
}

bool PagePainter::wraps(const PreparedStyle &style, const PreparedItem &item)
{
    // Only a wrapping style with a single-line text gets measured; a text with its own line breaks
    // follows the style directly.
    if (!style.wordWrap || item.text.contains(u'\n'))
        return style.wordWrap;
    // The preparer's own answer (0: one line), kept per text and width as the preparer keeps it.
    if (!measure_)
        measure_ = std::make_unique<TextMeasure>();
    // Measured at the box's width in mm, not in device pixels, so the answer is the same on every
    // device; a height above 0 means the text needed more than one line.
    return measure_->height(item.style, style.font, true, item.text, item.rect.width()) > 0;
}

void PagePainter::paintSheet(QPainter &painter, const QSizeF &sizeMm, double dotsPerMm)
{
    const QRectF r(0, 0, sizeMm.width() * dotsPerMm, sizeMm.height() * dotsPerMm);
    painter.fillRect(r, Qt::white);
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(r);
}

void PagePainter::paint(QPainter &painter, const PreparedPage &page, double dotsPerMm)
{
    const QPaintDevice *device = painter.device();
    const double dpi = device ? device->logicalDpiY() : 96;
    // The font zoom: printing at 600 dots per inch to a 600 dpi device gives 23.62 × 25.4 / 600 =
    // 1, and a preview at twice 96 dpi gives 2.
    const double zoom = dotsPerMm * 25.4 / dpi;
    // Saved and restored so the pen, font, brush and hints set here do not reach the caller's
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double px = kTextPaddingX * dotsPerMm, py = kTextPaddingY * dotsPerMm;
    for (const PreparedItem &item : page.items) {
        const PreparedStyle &s = report_.style(item);
        const QRectF r(item.rect.x() * dotsPerMm, item.rect.y() * dotsPerMm, item.rect.width() * dotsPerMm,
                       item.rect.height() * dotsPerMm);
        if (item.kind == ObjectKind::Line) {
            painter.setPen(penOf(s.lineWidth, dotsPerMm));
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        // An item without text still draws its frame below.
        if (!item.text.isEmpty()) {
            painter.setPen(Qt::black);
            painter.setFont(font(item.style, zoom));
            painter.drawText(r.adjusted(px, py, -px, -py), item.text,
                             textLayoutOption(s.align, s.valign, wraps(s, item), item.text));
        }
        if (s.frame.any()) {
            painter.setPen(penOf(s.frame.width, dotsPerMm));
            if (s.frame.left && s.frame.top && s.frame.right && s.frame.bottom) {
                // Without NoBrush, drawRect would fill the box with whatever brush the painter
                // holds and hide the text drawn before it.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r); // one path instead of four lines: a table cell's usual frame
                continue;
            }
            if (s.frame.left) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (s.frame.top) painter.drawLine(r.topLeft(), r.topRight());
            if (s.frame.right) painter.drawLine(r.topRight(), r.bottomRight());
            if (s.frame.bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    painter.restore();
}

} // namespace tabulon::report
