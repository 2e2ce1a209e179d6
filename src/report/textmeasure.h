#pragma once
// Measures texts in mm the way the painter lays them out, for bands that grow with their texts.
#include "reporttemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <vector>

namespace tabulon::report {

// The Qt font of a font spec at a resolution; the point size is scaled by zoom.
QFont qtFont(const FontSpec &spec, double zoom = 1.0);

class TextMeasure
{
public:
    TextMeasure();
    ~TextMeasure();
    // The height a text needs in a box of the given width, padding included; 0 when it fits on
    // one line (the box keeps the height it was given).
    double height(int style, const FontSpec &font, bool wordWrap, const QString &text, double width);
    // The width in mm of a text on one line, padding not included.
    double lineWidth(const FontSpec &font, const QString &text);
    // The largest size, in steps of 0.1 pt and not below minSize, at which the text fits on one
    // line in innerWidth mm; nullopt when it fits at its own size.
    std::optional<double> fittingSize(const FontSpec &font, const QString &text, double innerWidth, double minSize);

private:
    struct Entry
    {
        int style;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    QFontMetricsF &metrics(int style, const FontSpec &font);
    double measure(int style, const FontSpec &font, bool wordWrap, const QString &text, double width);
    QImage device_;
    std::unique_ptr<QPainter> painter_; // lays wrapped texts out as the page painter does
    int painterStyle_ = -1;
    std::vector<Entry> cache_;
    std::vector<std::pair<FontSpec, std::unique_ptr<QFontMetricsF>>> byFont_;
    // Heights already measured: a schedule repeats its names and models row after row.
    struct Key
    {
        int style;
        qint64 width; // 0.001 mm
        bool wordWrap;
        QString text;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.style, k.width, k.wordWrap, k.text); }
    };
    QHash<Key, double> known_;
};

} // namespace tabulon::report
