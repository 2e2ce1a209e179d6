#pragma once
// Draws prepared pages with a QPainter: used for printing, PDF and the preview.
#include "prepared.h"
#include "textmeasure.h"

#include <QFont>
#include <QTextOption>
#include <memory>
#include <vector>

class QPainter;

namespace tabulon::report {

// Qt's alignment and wrap flags for a text laid out as it prints (the designer draws with them too).
int textLayoutFlags(HAlign align, VAlign valign, bool wordWrap);
// The same as a text option for text: a word wider than its box breaks inside instead of being
// cut off (a long department name in a narrow column keeps all its letters). A text without
// letters (a number, a date, a row number) never breaks inside: the preparer fits it whole.
QTextOption textLayoutOption(HAlign align, VAlign valign, bool wordWrap, QStringView text);

class PagePainter
{
public:
    explicit PagePainter(const PreparedReport &report) : report_(report) {}
    // Paints a page with its top left corner at the painter's origin, at dotsPerMm device
    // pixels per mm (fonts follow the same scale whatever the device's resolution).
    void paint(QPainter &painter, const PreparedPage &page, double dotsPerMm);
    // Paints the sheet itself (white, with a thin edge) for on-screen use.
    static void paintSheet(QPainter &painter, const QSizeF &sizeMm, double dotsPerMm);
    // Forgets the fonts taken from the report's styles, after the report was replaced.
    void reset()
    {
        fonts_.clear();
        fontZoom_ = -1;
        measure_.reset();
    }

private:
    const QFont &font(int style, double zoom);
    bool wraps(const PreparedStyle &style, const PreparedItem &item);
    const PreparedReport &report_;
    // The preparer's measure: a text it found to fit on one line is painted on one line, whatever
    // the device. Type does not scale exactly with the resolution (at 600 dpi a name can be a few
    // hundredths of a mm wider than at 720), and a wrapped second line would be cut off by the
    // row the preparer gave one line's height.
    std::unique_ptr<TextMeasure> measure_;
    std::vector<QFont> fonts_;
    double fontZoom_ = -1;
};

} // namespace tabulon::report
