#include "textmeasure.h"

#include "prepared.h"
#include "reportfonts.h"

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
    const int dpm = int(std::lround(kDpi / 0.0254));
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

QFontMetricsF &TextMeasure::metrics(int style, const FontSpec &font)
{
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
    Key key{style, qint64(std::llround(width * 1000)), wordWrap, text};
    if (const auto it = known_.constFind(key); it != known_.cend())
        return *it;
    if (known_.size() > 100000)
        known_.clear(); // a bound for reports of long unique texts
    const double h = measure(style, font, wordWrap, text, width);
    known_.insert(std::move(key), h);
    return h;
}

double TextMeasure::measure(int style, const FontSpec &font, bool wordWrap, const QString &text, double width)
{
    QFontMetricsF &fm = metrics(style, font);
    const double inner = std::max(0.0, width - 2 * kTextPaddingX) * kDotsPerMm;
    if (text.isEmpty())
        return 0;
    const bool multiLine = text.contains(u'\n');
    if (!multiLine && (!wordWrap || fm.horizontalAdvance(text) <= inner))
        return 0;
    const int flags = wordWrap ? int(Qt::TextWordWrap) : 0;
    const QRectF r = fm.boundingRect(QRectF(0, 0, inner, 1e6), flags, text);
    return r.height() / kDotsPerMm + 2 * kTextPaddingY;
}

} // namespace tabulon::report
