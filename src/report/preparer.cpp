#include "preparer.h"

#include <algorithm>

namespace tabulon::report {

namespace {
constexpr QChar kTotalMark(0xE000); // stands for the page count until it is known
constexpr double kEpsilon = 0.01;
}

Preparer::Preparer(const ReportTemplate &templ, ReportDataSource *source, QDate today)
    : templ_(templ), source_(source), today_(today)
{
}

Preparer::~Preparer() = default;

ReportDataSet *Preparer::findSet(const QString &name, const QString &where)
{
    ReportDataSet *set = source_ ? source_->dataSet(name) : nullptr;
    if (!set) {
        const QString w = QStringLiteral("%1: нет набора данных «%2»").arg(where, name);
        if (!warnings_.contains(w))
            warnings_ << w;
        return nullptr;
    }
    if (std::find(usedSets_.begin(), usedSets_.end(), set) == usedSets_.end())
        usedSets_.push_back(set);
    return set;
}

int Preparer::styleFor(const ReportObject &o)
{
    PreparedStyle s;
    s.font = o.font;
    s.align = o.align;
    s.valign = o.valign;
    s.wordWrap = o.wordWrap;
    s.frame = o.kind == ObjectKind::Text ? o.frame : FrameSpec{};
    s.lineWidth = o.lineWidth;
    auto &styles = out_->styles;
    for (size_t i = 0; i < styles.size(); ++i) {
        const PreparedStyle &x = styles[i];
        if (x.font == s.font && x.align == s.align && x.valign == s.valign && x.wordWrap == s.wordWrap
            && x.frame == s.frame && x.lineWidth == s.lineWidth)
            return int(i);
    }
    styles.push_back(s);
    return int(styles.size() - 1);
}

void Preparer::compile()
{
    // Data bands first, outer to inner, so that their sets are saved and restored in that order.
    std::vector<const Band *> order;
    for (const Band &b : templ_.bands)
        if (isDataBand(b.kind))
            order.push_back(&b);
    for (const Band &b : templ_.bands)
        if (!isDataBand(b.kind))
            order.push_back(&b);
    for (const Band *b : order) {
        auto cb = std::make_unique<CompiledBand>();
        cb->band = b;
        cb->level = bandLevel(b->kind);
        const QString where = bandKindTitle(b->kind);
        if (isDataBand(b->kind) && !b->dataSet.isEmpty())
            findSet(b->dataSet, where);
        for (const ReportObject &o : b->objects) {
            CompiledObject co{&o, styleFor(o), {}, false};
            if (o.kind == ObjectKind::Text) {
                for (const Segment &s : parseExpressionText(o.text)) {
                    CompiledSegment cs{s.kind, s.text, nullptr, -1};
                    if (s.kind == Segment::Field) {
                        cs.set = findSet(s.dataSet, where);
                        if (cs.set) {
                            cs.field = cs.set->fieldIndex(s.field);
                            if (cs.field < 0) {
                                const QString w = QStringLiteral("%1: в наборе данных «%2» нет поля «%3»").arg(where, s.dataSet, s.field);
                                if (!warnings_.contains(w))
                                    warnings_ << w;
                            }
                        }
                    }
                    if (s.kind == Segment::TotalPages)
                        co.needsTotal = true;
                    co.segments.push_back(std::move(cs));
                }
            }
            cb->objects.push_back(std::move(co));
        }
        bands_.push_back(std::move(cb));
    }
    const BandKind kinds[3][3] = {{BandKind::MasterHeader, BandKind::MasterData, BandKind::MasterFooter},
                                  {BandKind::DetailHeader, BandKind::DetailData, BandKind::DetailFooter},
                                  {BandKind::SubDetailHeader, BandKind::SubDetailData, BandKind::SubDetailFooter}};
    for (const auto &k : kinds) {
        Level l;
        l.data = compiled(k[1]);
        if (!l.data)
            continue;
        l.header = compiled(k[0]);
        l.footer = compiled(k[2]);
        if (l.data->band->dataSet.isEmpty())
            l.once = true;
        else
            l.set = source_ ? source_->dataSet(l.data->band->dataSet) : nullptr;
        levels_.push_back(l);
    }
}

Preparer::CompiledBand *Preparer::compiled(BandKind kind)
{
    for (auto &b : bands_)
        if (b->band->kind == kind)
            return b.get();
    return nullptr;
}

QString Preparer::evaluate(const CompiledObject &o, int level)
{
    if (o.segments.size() == 1 && o.segments[0].kind == Segment::Literal)
        return o.segments[0].text;
    QString out;
    for (const CompiledSegment &s : o.segments) {
        switch (s.kind) {
        case Segment::Literal: out += s.text; break;
        case Segment::Field:
            if (s.set && s.field >= 0)
                out += s.set->text(s.field);
            break;
        case Segment::Page: out += QString::number(pageNo_); break;
        case Segment::TotalPages: out += kTotalMark; break;
        case Segment::Date: out += today_.toString(QStringLiteral("dd.MM.yyyy")); break;
        case Segment::Line: {
            const int l = level >= 0 && size_t(level) < levels_.size() ? level : int(levels_.size()) - 1;
            if (l >= 0)
                out += QString::number(levels_[size_t(l)].line);
            break;
        }
        }
    }
    return out;
}

double Preparer::nominalHeight(const CompiledBand *b) const { return b ? b->band->height : 0; }

double Preparer::bandHeight(const CompiledBand &b, std::vector<QString> &texts, std::vector<double> &heights)
{
    const Band &band = *b.band;
    texts.clear();
    heights.clear();
    double h = band.height;
    for (const CompiledObject &o : b.objects) {
        const ReportObject &obj = *o.object;
        texts.push_back(obj.kind == ObjectKind::Text ? evaluate(o, levelIndexFor(b)) : QString());
        double need = obj.rect.height();
        if (band.stretch && obj.kind == ObjectKind::Text) {
            const double m = measure_.height(o.style, obj.font, obj.wordWrap, texts.back(), obj.rect.width());
            need = std::max(need, m);
            h = std::max(h, obj.rect.y() + need);
        }
        heights.push_back(need);
    }
    return h;
}

std::vector<Preparer::LaidItem> Preparer::layBand(CompiledBand &b, double height, const std::vector<QString> &texts,
                                                  const std::vector<double> &heights)
{
    const Band &band = *b.band;
    const double x0 = templ_.page.leftMargin;
    const double grow = height - band.height;
    std::vector<LaidItem> out;
    out.reserve(b.objects.size());
    for (size_t i = 0; i < b.objects.size(); ++i) {
        const CompiledObject &o = b.objects[i];
        const ReportObject &obj = *o.object;
        PreparedItem item;
        item.kind = obj.kind;
        item.style = o.style;
        QRectF r = obj.rect.translated(x0, 0);
        if (obj.kind == ObjectKind::Text) {
            double h = heights[i];
            // Boxes reaching the band's bottom grow with it, so that table cells stay aligned.
            if (grow > kEpsilon && obj.rect.bottom() >= band.height - kEpsilon)
                h = std::max(h, obj.rect.height() + grow);
            r.setHeight(h);
            item.text = texts[i];
        } else if (grow > kEpsilon && obj.rect.height() > kEpsilon && obj.rect.bottom() >= band.height - kEpsilon) {
            r.setHeight(obj.rect.height() + grow); // vertical lines down to the bottom
        }
        item.rect = r;
        out.push_back(LaidItem{std::move(item), o.needsTotal});
    }
    return out;
}

void Preparer::place(std::vector<LaidItem> &items, double y)
{
    for (LaidItem &l : items) {
        l.item.rect.translate(0, y);
        if (l.needsTotal)
            totals_.emplace_back(out_->pages.size() - 1, page_->items.size());
        page_->items.push_back(std::move(l.item));
    }
}

void Preparer::warn(const QString &text)
{
    if (!warnings_.contains(text))
        warnings_ << text;
}

void Preparer::printBand(CompiledBand *b, double reserve, bool mayBreak)
{
    // A band of height 0 is hidden: it prints nothing, however long its texts.
    if (!b || b->band->height <= kEpsilon)
        return;
    std::vector<QString> texts;
    std::vector<double> heights;
    double h = bandHeight(*b, texts, heights);
    // A band taller than a whole page would not fit on the next one either: it starts here.
    const bool tallerThanPage = h > bodyBottom() - bodyTop_ + kEpsilon;
    if (mayBreak && !tallerThanPage && y_ + h + reserve > bodyBottom() + kEpsilon && y_ > bodyTop_ + kEpsilon) {
        newPage();
        h = bandHeight(*b, texts, heights); // page numbers may have changed
    }
    std::vector<LaidItem> items = layBand(*b, h, texts, heights);
    if (!mayBreak || y_ + h <= bodyBottom() + kEpsilon) {
        place(items, y_);
        y_ += h;
        return;
    }
    continueBand(*b, std::move(items), h);
}

void Preparer::continueBand(CompiledBand &b, std::vector<LaidItem> items, double height)
{
    // Taller than an empty page: the band goes on over as many pages as it needs. An object that
    // crosses a page's bottom moves whole to the next page when it fits on one; a line is split;
    // a text taller than the page is cut there, which is said.
    const QString name = bandKindTitle(b.band->kind);
    warn(QStringLiteral("%1: полоса выше страницы (%2 мм при %3 мм), продолжена на следующей странице")
             .arg(name)
             .arg(height, 0, 'f', 1)
             .arg(bodyBottom() - bodyTop_, 0, 'f', 1));
    double top = 0; // the band's own offset of what is still to place
    for (;;) {
        if (bodyBottom() - y_ <= kEpsilon && y_ > bodyTop_ + kEpsilon) { // this page is full
            newPage();
            continue;
        }
        if (bodyBottom() - y_ <= kEpsilon) { // the repeated headers leave no room: give up here
            warn(QStringLiteral("%1: на странице нет места для полосы, она не напечатана до конца").arg(name));
            return;
        }
        const double cut = top + (bodyBottom() - y_);
        std::vector<LaidItem> here, rest;
        for (LaidItem &l : items) {
            const QRectF r = l.item.rect;
            const double t = std::min(r.top(), r.bottom()), bottom = std::max(r.top(), r.bottom());
            if (bottom <= cut + kEpsilon) {
                here.push_back(std::move(l));
            } else if (t >= cut - kEpsilon) {
                rest.push_back(std::move(l));
            } else if (l.item.kind == ObjectKind::Line) {
                LaidItem lower = l;
                const double dx = r.width() * (cut - r.top()) / r.height();
                l.item.rect.setBottomRight(QPointF(r.left() + dx, cut));
                lower.item.rect.setTopLeft(QPointF(r.left() + dx, cut));
                here.push_back(std::move(l));
                rest.push_back(std::move(lower));
            } else if (t > top + kEpsilon && bottom - t <= bodyBottom() - bodyTop_ + kEpsilon) {
                rest.push_back(std::move(l));
            } else {
                warn(QStringLiteral("%1: текст выше страницы обрезан: «%2»").arg(name, l.item.text.left(40)));
                l.item.rect.setBottom(cut);
                here.push_back(std::move(l));
            }
        }
        place(here, y_ - top);
        if (rest.empty()) {
            y_ = std::min(bodyBottom(), y_ - top + height);
            return;
        }
        double next = cut;
        for (const LaidItem &l : rest)
            next = std::min(next, std::min(l.item.rect.top(), l.item.rect.bottom()));
        top = next;
        newPage();
        items = std::move(rest);
    }
}

double Preparer::bodyBottom() const
{
    const Band *footer = templ_.band(BandKind::PageFooter);
    return templ_.page.height() - templ_.page.bottomMargin - (footer ? footer->height : 0);
}

void Preparer::startPage()
{
    out_->pages.push_back(PreparedPage{QSizeF(templ_.page.width(), templ_.page.height()), {}});
    page_ = &out_->pages.back();
    ++pageNo_;
    y_ = templ_.page.topMargin;
    if (pageNo_ == 1)
        printBand(compiled(BandKind::ReportTitle), 0, false);
    CompiledBand *header = compiled(BandKind::PageHeader);
    if (header && (pageNo_ > 1 || header->band->printOnFirstPage))
        printBand(header, 0, false);
    bodyTop_ = y_;
}

void Preparer::endPage()
{
    CompiledBand *footer = compiled(BandKind::PageFooter);
    if (!footer || (pageNo_ == 1 && !footer->band->printOnFirstPage))
        return;
    y_ = templ_.page.height() - templ_.page.bottomMargin - footer->band->height;
    printBand(footer, 0, false);
}

void Preparer::newPage()
{
    endPage();
    startPage();
    for (CompiledBand *h : repeatHeaders_)
        printBand(h, 0, false);
    bodyTop_ = y_;
}

int Preparer::levelIndexFor(const CompiledBand &b) const
{
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].data->level == b.level)
            return int(i);
    return -1;
}

void Preparer::runLevel(size_t i)
{
    if (i >= levels_.size())
        return;
    Level &l = levels_[i];
    if (!l.once && !l.set)
        return;
    if (l.set)
        l.set->first();
    if (l.set && l.set->eof())
        return;
    const Level *next = i + 1 < levels_.size() ? &levels_[i + 1] : nullptr;
    // Keep a header with the first row, and a row with the header and first row of its list.
    const double nextReserve = next ? nominalHeight(next->header) + nominalHeight(next->data) : 0;
    printBand(l.header, nominalHeight(l.data) + nextReserve);
    const bool repeat = l.header && l.header->band->repeatOnNewPage;
    if (repeat)
        repeatHeaders_.push_back(l.header);
    l.line = 0;
    while (l.once ? l.line == 0 : !l.set->eof()) {
        ++l.line;
        printBand(l.data, nextReserve);
        runLevel(i + 1);
        if (l.once)
            break;
        l.set->next();
    }
    if (repeat)
        repeatHeaders_.pop_back();
    printBand(l.footer);
}

void Preparer::run(PreparedReport &out)
{
    out.clear();
    out_ = &out;
    compile();
    std::vector<qint64> cursors;
    for (ReportDataSet *s : usedSets_) {
        s->beginReading();
        cursors.push_back(s->saveCursor());
    }
    struct Restore
    {
        Preparer *p;
        std::vector<qint64> &cursors;
        ~Restore()
        {
            for (size_t i = 0; i < p->usedSets_.size(); ++i)
                p->usedSets_[i]->restoreCursor(cursors[i]);
            for (auto it = p->usedSets_.rbegin(); it != p->usedSets_.rend(); ++it)
                (*it)->endReading();
        }
    } restore{this, cursors};

    startPage();
    runLevel(0);
    printBand(compiled(BandKind::ReportSummary));
    endPage();

    const QString total = QString::number(out.pages.size());
    for (const auto &[p, i] : totals_) {
        QString &t = out.pages[p].items[i].text;
        t.replace(kTotalMark, total);
    }
}

} // namespace tabulon::report
