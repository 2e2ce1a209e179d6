/*
 * Measures text in mm on an offscreen 1×1 image set to 720 dots per inch. height caches results
 * per style, width, wrap flag and text. measure uses per-style font metrics for single lines and a
 * lazily created painter for wrapped layout. lineWidth keeps metrics per whole font spec, and
 * fittingSize uses it to step a font down until a line fits.
 */
#include "textmeasure.h"

#include "pagepainter.h"
#include "prepared.h"
#include "reportfonts.h"

#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {
constexpr double kDpi = 720; // texts are measured at 720 dots per inch
constexpr double kDotsPerMm = kDpi / 25.4;
}

QFont qtFont(const FontSpec &spec, double zoom)
{
    QFont f(resolvedFontFamily(spec.family));
    f.setPointSizeF(spec.size * zoom);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

TextMeasure::TextMeasure() : device_(1, 1, QImage::Format_RGB32)
{
    // 720 / 0.0254 ≈ 28346 dots per metre on both axes, so metrics on this device come out at 720
    // dpi.
    const int dpm = int(std::lround(kDpi / 0.0254));
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

TextMeasure::~TextMeasure()
{
    // Ends painting while device_ still exists; painter_ is destroyed before device_ because
    // members go in reverse order.
    if (painter_)
        painter_->end();
}

QFontMetricsF &TextMeasure::metrics(int style, const FontSpec &font)
{
    // Looked up by style alone: the first font seen for a style serves every later call with it.
    for (Entry &e : cache_)
        if (e.style == style)
            return *e.metrics;
    cache_.push_back({style, std::make_unique<QFontMetricsF>(qtFont(font), &device_)});
    return *cache_.back().metrics;
}

double TextMeasure::height(int style, const FontSpec &font, bool wordWrap, const QString &text, double width)
{
    if (text.isEmpty())
        return 0;
    // Width is keyed in thousandths of a mm, so widths closer than 0.0005 mm share an entry.
    Key key{style, qint64(std::llround(width * 1000)), wordWrap, text};
    if (const auto it = known_.constFind(key); it != known_.cend())
        return *it;
    if (known_.size() > 100000)
        known_.clear(); // a bound for reports of long unique texts
    const double h = measure(style, font, wordWrap, text, width);
    known_.insert(std::move(key), h);
    return h;
}

double TextMeasure::lineWidth(const FontSpec &font, const QString &text)
{
    auto it = std::find_if(byFont_.begin(), byFont_.end(), [&](const auto &e) { return e.first == font; });
    if (it == byFont_.end()) {
        if (byFont_.size() > 200)
            byFont_.clear();
        byFont_.emplace_back(font, std::make_unique<QFontMetricsF>(qtFont(font), &device_));
        it = byFont_.end() - 1;
    }
    return it->second->horizontalAdvance(text) / kDotsPerMm;
}

std::optional<double> TextMeasure::fittingSize(const FontSpec &font, const QString &text, double innerWidth, double minSize)
{
    const double width = lineWidth(font, text);
    if (width <= innerWidth || width <= 0)
        return std::nullopt;
    // Unhinted type grows with its size: start from the proportion, check, and step down.
    FontSpec smaller = font;
    // Example: size 10, a 120 mm line, 100 mm inner width: floor(83.3) = 83 tenths. The loop tries
    // 8.3, 8.2 and so on, capped one tenth below the own size, and stops at the first that fits;
    // if none fits, minSize is returned.
    double tenths = std::floor(font.size * std::max(0.0, innerWidth) / width * 10);
    const double least = std::ceil(minSize * 10);
    for (tenths = std::max(least, std::min(tenths, std::round(font.size * 10) - 1)); tenths > least; tenths -= 1) {
        smaller.size = tenths / 10;
        if (lineWidth(smaller, text) <= innerWidth)
            break;
    }
    return std::max(least, tenths) / 10;
}

double TextMeasure::measure(int style, const FontSpec &font, bool wordWrap, const QString &text, double width)
{
    QFontMetricsF &fm = metrics(style, font);
    const double inner = std::max(0.0, width - 2 * kTextPaddingX) * kDotsPerMm;
    if (text.isEmpty())
        return 0;
    const bool multiLine = text.contains(u'\n');
    // A single line with no wrapping, or one that fits, gives 0, so the box keeps its height.
    if (!multiLine && (!wordWrap || fm.horizontalAdvance(text) <= inner))
        return 0;
    if (!wordWrap) {
        const QRectF r = fm.boundingRect(QRectF(0, 0, inner, 1e6), 0, text);
        return r.height() / kDotsPerMm + 2 * kTextPaddingY;
    }
    if (!painter_)
        painter_ = std::make_unique<QPainter>(&device_);
    // The font is reset only when the style changes.
    if (painterStyle_ != style) {
        painter_->setFont(qtFont(font));
        painterStyle_ = style;
    }
    const QRectF r = painter_->boundingRect(QRectF(0, 0, inner, 1e6), text, textLayoutOption(HAlign::Left, VAlign::Top, true, text));
    return r.height() / kDotsPerMm + 2 * kTextPaddingY;
}

} // namespace tabulon::report
