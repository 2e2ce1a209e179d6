/*
 * Turns a report template plus a data source into a PreparedReport: pages of positioned text and
 * line items, with styles and warnings. run clears the output and calls compile, which parses
 * every band's conditions, sort keys and text expressions, binds fields to data sets, creates an
 * accumulator for each aggregate call, and builds the list levels and groups. It then begins
 * reading each used set, lays out pages by recursing through the levels with runLevel, and finally
 * writes the page count into the items that asked for it. The layout methods share the cursor
 * position y_, the current page, pageNo_, currentLevel_ and the stack of headers that repeat on
 * new pages.
 */
#include "preparer.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tabulon::report {

namespace {
// A private-use character written wherever the total page count is asked for. After the last page,
// run replaces it in every item recorded in totals_.
constexpr QChar kTotalMark(0xE000); // stands for the page count until it is known
// Tolerance in millimetres for position and height comparisons, so that rounding neither forces a
// page break nor grows a box.
constexpr double kEpsilon = 0.01;

// A text that is one number or one date, «340 167», «-1,5», «05.03.2027», «10:30»: one that
// must not lose a character to a narrow box. Words and lists («A1, A2») wrap or are cut as the
// author set the box.
bool isNumberOrDate(const QString &text)
{
    // Compiled once. The first branch allows an optional sign, including U+2212, and digits
    // grouped by three with a space, no-break space or thin space, or plain digits. Either form
    // may take a comma or dot fraction and a percent sign. The second branch allows 1–4 digit
    // groups joined by . / : or -. For example, «340 167» and «-1,5» match the first branch,
    // «05.03.2027» and «10:30» the second, and «A1, A2» neither.
    static const QRegularExpression number(QStringLiteral(
        "^\\s*(?:[-+\u2212]?(?:\\d{1,3}(?:[ \u00a0\u2009]\\d{3})+|\\d+)(?:[,.]\\d+)?%?|\\d{1,4}(?:[./:-]\\d{1,4})+)\\s*$"));
    return number.match(text).hasMatch();
}

// An expression as a warning quotes it: a very long one (a damaged template) by its start.
QString quotedExpression(const QString &text)
{
    // For example, a 200-character expression is quoted as its first 80 characters followed by an
    // ellipsis.
    constexpr qsizetype kShown = 80;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("…");
}
}

// The source may be null. findSet then finds no set and warns, and the levels get no set.
Preparer::Preparer(const ReportTemplate &templ, ReportDataSource *source, QDate today)
    : templ_(templ), source_(source), today_(today)
{
}

Preparer::~Preparer() = default;

// Returns the named set, or nullptr after a warning. Each distinct set found is remembered once in
// usedSets_, in the order first found. run begins reading and restores cursors in that order.
ReportDataSet *Preparer::findSet(const QString &name, const QString &where)
{
    ReportDataSet *set = source_ ? source_->dataSet(name) : nullptr;
    if (!set) {
        warn(QStringLiteral("%1: нет набора данных «%2»").arg(where, name));
        return nullptr;
    }
    if (std::find(usedSets_.begin(), usedSets_.end(), set) == usedSets_.end())
        usedSets_.push_back(set);
    return set;
}

// Returns the index of an equal style already in the output, or appends a new one. Styles are
// shared by every object with the same font, alignment, wrap, frame and line width.
int Preparer::styleFor(const ReportObject &o)
{
    PreparedStyle s;
    s.font = o.font;
    s.align = o.align;
    s.valign = o.valign;
    s.wordWrap = o.wordWrap;
    // Only text objects carry a frame, so a line shares its style with other lines whatever frame
    // it has.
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

// Picks the style for one printed text. A number or date too wide for its box gets a copy of its
// style with a smaller font. Every other text keeps the object's compiled style. This runs for
// each laid-out row.
int Preparer::fittedStyle(CompiledObject &o, const QString &text)
{
    // Smaller than this a number is not read on paper; it is left to the warning.
    constexpr double kLeastFontSize = 4;
    if (text.isEmpty())
        return o.style;
    const FontSpec font = out_->styles[size_t(o.style)].font;
    // Usable width is the box width minus the text padding on both sides.
    const double inner = o.object->rect.width() - 2 * kTextPaddingX;
    // Most cells are wide enough for any number of their length: no need to read or measure it.
    if (size_t(o.style) >= widestNumberChar_.size())
        widestNumberChar_.resize(size_t(o.style) + 1, -1);
    double &widest = widestNumberChar_[size_t(o.style)];
    if (widest < 0)
        for (const QChar c : QStringLiteral("0123456789%+-\u2212,.:/"))
            widest = std::max(widest, measure_.lineWidth(font, QString(c)));
    // This is a cheap bound that avoids the regex and exact measuring. For example, if the widest
    // character is 2 mm, a 4-character text needs at most 8 mm, which fits a 20 mm inner width, so
    // the style is kept.
    if (text.size() * widest <= inner || !isNumberOrDate(text))
        return o.style;
    // The lowest size asked for is 4 pt, or the font's own size if that is already smaller. With
    // no size returned, the style is kept.
    const std::optional<double> size = measure_.fittingSize(font, text.trimmed(), inner, std::min(kLeastFontSize, font.size));
    if (!size)
        return o.style;
    // Warned once per object, because this runs for every row the object prints on.
    if (!o.saidTooNarrow) {
        o.saidTooNarrow = true;
        warn(QStringLiteral("%1: «%2» шире ячейки (%3 мм), напечатано шрифтом %4 пт вместо %5 пт")
                 .arg(o.where, text.trimmed())
                 .arg(o.object->rect.width(), 0, 'f', 1)
                 .arg(*size, 0, 'f', 1)
                 .arg(font.size, 0, 'f', 1));
    }
    // A fitting size not below the current one needs no new style.
    if (*size >= font.size)
        return o.style;
    // The size is rounded to tenths of a point, so 8.26 becomes key 83 and prints at 8.3 pt. The
    // cache gives each base style and tenth-point size a single new style.
    const std::pair<int, int> key{o.style, int(std::lround(*size * 10))};
    if (const auto it = shrunkStyles_.constFind(key); it != shrunkStyles_.cend())
        return *it;
    PreparedStyle smaller = out_->styles[size_t(o.style)];
    smaller.font.size = key.second / 10.0;
    out_->styles.push_back(smaller);
    const int index = int(out_->styles.size() - 1);
    shrunkStyles_.insert(key, index);
    return index;
}

// Maps a template band index to its compiled band by pointer identity. A negative index, meaning
// no such band, gives nullptr.
Preparer::CompiledBand *Preparer::compiledAt(int bandIndex)
{
    if (bandIndex < 0)
        return nullptr;
    const Band *b = &templ_.bands[size_t(bandIndex)];
    for (auto &c : bands_)
        if (c->band == b)
            return c.get();
    return nullptr;
}

// The list level whose rows a band's aggregates sum by default. resolve replaces this with the
// deepest list its argument reads, when one is found.
int Preparer::bandScopeLevel(const Band &b) const
{
    // Footers and group bands sum their own list; the rest the master list.
    if (isGroupBand(b.kind)) {
        const int h = templ_.groupHeaderIndex(b.group);
        return h >= 0 ? templ_.bands[size_t(h)].list : 0;
    }
    switch (b.kind) {
    case BandKind::DetailHeader: case BandKind::DetailFooter: return 1;
    case BandKind::SubDetailHeader: case BandKind::SubDetailFooter: return 2;
    default: return 0;
    }
}

// Works in two passes. The first binds each field node to its set and field index. The second
// needs those bindings: for each aggregate call it creates an Aggregate and records its slot.
void Preparer::resolve(ExprNode &root, const QString &where, int band)
{
    const Band &b = templ_.bands[size_t(band)];
    forEachNode(root, [&](ExprNode &n) {
        if (n.kind == ExprNode::Kind::Field) {
            n.set = findSet(n.dataSet, where);
            if (n.set) {
                n.fieldIndex = n.set->fieldIndex(n.field);
                if (n.fieldIndex < 0)
                    warn(QStringLiteral("%1: в наборе данных «%2» нет поля «%3»").arg(where, n.dataSet, n.field));
            }
        }
    });
    forEachNode(root, [&](ExprNode &n) {
        if (n.kind != ExprNode::Kind::Call || !isAggregate(n.function))
            return;
        // The second argument sets the separator only when it is a constant. Otherwise ", " is
        // used.
        QString separator = QStringLiteral(", ");
        if (n.args.size() > 1 && n.args[1]->kind == ExprNode::Kind::Constant)
            separator = n.args[1]->value.toText();
        // The default scope, Report, is never reset, so the total runs over the whole report. The
        // switch narrows it by the kind of band the call sits in.
        Aggregate a{&n, Accumulator(n.function, separator), Scope::Report, 0, bandScopeLevel(b), false, nullptr};
        switch (b.kind) {
        // Group aggregates are reset when their group opens again, page aggregates at each
        // startPage, and list-footer aggregates when runLevel starts a list with that index.
        case BandKind::GroupHeader: case BandKind::GroupFooter: a.scope = Scope::Group; a.scopeIndex = b.group; break;
        case BandKind::PageHeader: case BandKind::PageFooter: a.scope = Scope::Page; break;
        case BandKind::MasterFooter: case BandKind::DetailFooter: case BandKind::SubDetailFooter:
            a.scope = Scope::List;
            a.scopeIndex = bandLevel(b.kind);
            break;
        default: break;
        }
        // The rows that feed it: the innermost list whose data set the argument reads.
        ReportDataSet *reads = nullptr;
        if (!n.args.empty()) {
            // If any field in the argument is unbound, the aggregate is marked broken and always
            // yields an empty value. deepest is the innermost data band level reading one of the
            // argument's sets. For example, a field of the detail set gives 1, so feed adds one
            // value per detail row.
            int deepest = -1;
            forEachNode(*n.args[0], [&](ExprNode &f) {
                if (f.kind == ExprNode::Kind::Field && (!f.set || f.fieldIndex < 0))
                    a.broken = true;
                if (f.kind == ExprNode::Kind::Field && f.set) {
                    reads = f.set;
                    for (const Band &d : templ_.bands)
                        if (isDataBand(d.kind) && source_ && source_->dataSet(d.dataSet) == f.set)
                            deepest = std::max(deepest, bandLevel(d.kind));
                }
            });
            // With no data band reading the argument's set, the level stays the band's scope
            // level. In the ahead case, aggregate() reads all rows of that set when evaluated, and
            // feed skips it.
            if (deepest >= 0)
                a.level = deepest;
            // A row band that adds up rows of its own details (the serial numbers of a schedule
            // row), printed as a list or not: they are read when the row prints.
            if (isDataBand(b.kind) && reads && (deepest > bandLevel(b.kind) || (deepest < 0 && source_ && source_->dataSet(b.dataSet) != reads)))
                a.ahead = reads;
        }
        // The slot links the call node to its accumulator. aggregate() looks it up there while
        // evaluating.
        n.slot = int(aggregates_.size());
        aggregates_.push_back(std::move(a));
    });
}

// An empty text and an unreadable one both give nullptr, which isTrue treats as always true. An
// unreadable condition therefore shows its band, after a warning.
std::unique_ptr<ExprNode> Preparer::compileCondition(const QString &text, const QString &where, int band)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    QString error;
    auto e = parseExpression(text, &error);
    if (!e) {
        warn(QStringLiteral("%1: условие «%2» не прочитано: %3").arg(where, quotedExpression(text), error));
        return nullptr;
    }
    resolve(*e, where, band);
    return e;
}

void Preparer::compileOrder(CompiledBand &b, int band)
{
    // Only bracketed segments become sort keys, kept in the written order. Loose text and
    // unreadable keys are warned about and skipped.
    for (const Segment &s : parseExpressionText(b.band->order)) {
        if (s.kind == Segment::Literal) {
            if (!s.text.trimmed().isEmpty())
                warn(QStringLiteral("%1: в порядке строк «%2» не в квадратных скобках; не учтено").arg(b.where, s.text.trimmed()));
            continue;
        }
        if (!s.expr) {
            warn(QStringLiteral("%1: порядок строк «%2» не прочитан: %3").arg(b.where, quotedExpression(s.text), s.error));
            continue;
        }
        resolve(*s.expr, b.where, band);
        b.order.push_back(s.expr);
    }
}

void Preparer::compile()
{
    // Data bands first, outer to inner, so that their sets are saved and restored in that order.
    std::vector<int> order;
    for (size_t i = 0; i < templ_.bands.size(); ++i)
        if (isDataBand(templ_.bands[i].kind))
            order.push_back(int(i));
    for (size_t i = 0; i < templ_.bands.size(); ++i)
        if (!isDataBand(templ_.bands[i].kind))
            order.push_back(int(i));
    // The band's "where" is its title plus a 1-based group number. Every warning about the band
    // and its objects starts with it.
    for (const int bi : order) {
        const Band *b = &templ_.bands[size_t(bi)];
        auto cb = std::make_unique<CompiledBand>();
        cb->band = b;
        cb->level = bandLevel(b->kind);
        cb->where = bandKindTitle(b->kind);
        if (isGroupBand(b->kind))
            cb->where += QStringLiteral(" %1").arg(b->group + 1);
        const QString &where = cb->where;
        // Looking up the band's set here puts it in usedSets_, even when no field reads it, in
        // outer-to-inner order.
        if (isDataBand(b->kind) && !b->dataSet.isEmpty())
            findSet(b->dataSet, where);
        cb->visibleIf = compileCondition(b->visibleIf, where, bi);
        if (isDataBand(b->kind) && !b->order.isEmpty())
            compileOrder(*cb, bi);
        if (b->kind == BandKind::GroupHeader) {
            cb->condition = compileCondition(b->condition, where, bi);
            if (!cb->condition)
                warn(QStringLiteral("%1: нет условия группы, все строки в одной группе").arg(where));
        }
        for (const ReportObject &o : b->objects) {
            // The style index is fixed at compile time, so base styles appear in template order.
            CompiledObject co{&o, styleFor(o), {}, nullptr, false, {}};
            co.where = o.kind == ObjectKind::Text ? QStringLiteral("%1, текст «%2»").arg(where, o.text.left(40))
                                                   : QStringLiteral("%1, линия").arg(where);
            co.visibleIf = compileCondition(o.visibleIf, co.where, bi);
            if (o.kind == ObjectKind::Text) {
                for (const Segment &s : parseExpressionText(o.text)) {
                    // An unreadable expression is dropped from the segments, so only that part
                    // prints empty.
                    if (s.kind == Segment::Expression && !s.expr) {
                        warn(QStringLiteral("%1: выражение «%2» не прочитано: %3").arg(co.where, quotedExpression(s.text), s.error));
                        continue; // prints empty
                    }
                    if (s.expr) {
                        resolve(*s.expr, co.where, bi);
                        // Objects that show the total page count are flagged. place then records
                        // their items for the replacement at the end of run.
                        forEachNode(*s.expr, [&](ExprNode &n) {
                            if (n.kind == ExprNode::Kind::Variable && n.variable == ExprVariable::TotalPages)
                                co.needsTotal = true;
                        });
                    }
                    co.segments.push_back(CompiledSegment{s.kind, s.text, s.expr});
                }
            }
            cb->objects.push_back(std::move(co));
        }
        bands_.push_back(std::move(cb));
    }
    // A list without a data band is skipped, so levels_ indices can differ from list levels. That
    // is why other code compares data->level instead of indices.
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
        // A data band without a set prints one row with its header and footer. A named set the
        // source lacks leaves set null, and runLevel then prints nothing for that list.
        if (l.data->band->dataSet.isEmpty())
            l.once = true;
        else
            l.set = source_ ? source_->dataSet(l.data->band->dataSet) : nullptr;
        // The level reads rows through SortedRows, which orders them by keys computed per row from
        // the order expressions, using the data band's "where" for errors.
        if (l.set && !l.data->order.empty()) {
            const CompiledBand *data = l.data;
            sortedRows_.push_back(std::make_unique<SortedRows>(*l.set, [this, data](std::vector<Value> &keys) {
                for (const auto &key : data->order)
                    keys.push_back(evaluateNode(*key, data->where));
            }));
            l.set = sortedRows_.back().get();
        }
        levels_.push_back(l);
    }
    // Each group attaches to the level whose list matches its header's list. groupsOf keeps this
    // order, which firstChangedGroup and openGroups treat as outermost first.
    for (int g = 0; g < templ_.groupCount(); ++g) {
        Group group{compiledAt(templ_.groupHeaderIndex(g)), compiledAt(templ_.groupFooterIndex(g)), 0, {}, 0};
        const int list = group.header->band->list;
        size_t level = 0;
        while (level < levels_.size() && levels_[level].data->level != list)
            ++level;
        if (level == levels_.size() || !levels_[level].set) {
            warn(QStringLiteral("%1: нет списка строк с набором данных, который она делит; группа не напечатана").arg(group.header->where));
            continue;
        }
        group.level = level;
        groups_.push_back(group);
    }
}

Preparer::CompiledBand *Preparer::compiled(BandKind kind)
{
    for (auto &b : bands_)
        if (b->band->kind == kind)
            return b.get();
    return nullptr;
}

// Line and Row use the current level, or the last level when currentLevel_ is out of range, and
// are 0 with no levels. Line restarts at 0 each time its list starts, while Row is never reset.
Value Preparer::variable(ExprVariable v)
{
    switch (v) {
    case ExprVariable::Page: return Value::number(pageNo_);
    case ExprVariable::TotalPages: return Value::text(QString(kTotalMark));
    case ExprVariable::Date: return Value::text(today_.toString(QStringLiteral("dd.MM.yyyy")));
    case ExprVariable::Line: {
        const int l = currentLevel_ >= 0 && size_t(currentLevel_) < levels_.size() ? currentLevel_ : int(levels_.size()) - 1;
        return Value::number(l >= 0 ? levels_[size_t(l)].line : 0);
    }
    case ExprVariable::Row: {
        const int l = currentLevel_ >= 0 && size_t(currentLevel_) < levels_.size() ? currentLevel_ : int(levels_.size()) - 1;
        return Value::number(l >= 0 ? levels_[size_t(l)].row : 0);
    }
    }
    return {};
}

// Evaluator callback for aggregate calls. An invalid slot or a broken aggregate yields an empty
// value.
Value Preparer::aggregate(const ExprNode &call)
{
    if (call.slot < 0 || size_t(call.slot) >= aggregates_.size())
        return {};
    Aggregate &a = aggregates_[size_t(call.slot)];
    if (a.broken)
        return {};
    if (a.ahead) {
        // The detail rows of the current row, read now and put back: the set follows its master.
        a.acc.reset();
        // All rows of the set the ahead aggregate reads are summed from its first row. The cursor
        // and currentLevel_ are put back so the band being printed keeps its row and level.
        ReportDataSet *set = a.ahead;
        const qint64 cursor = set->saveCursor();
        const int level = currentLevel_;
        for (set->first(); !set->eof(); set->next())
            a.acc.add(call.args.empty() ? Value::number(1) : report::evaluate(*call.args[0], *this));
        set->restoreCursor(cursor);
        currentLevel_ = level;
    }
    return a.acc.result();
}

// Evaluator callback for errors, prefixed with the "where" set by evaluateNode. Outside
// evaluateNode the prefix is empty.
void Preparer::error(const QString &text)
{
    warn(QStringLiteral("%1: %2").arg(where_ ? *where_ : QString(), text));
}

Value Preparer::evaluateNode(const ExprNode &e, const QString &where)
{
    where_ = &where;
    Value v = report::evaluate(e, *this);
    where_ = nullptr;
    return v;
}

// A missing condition counts as true.
bool Preparer::isTrue(const ExprNode *condition, const QString &where)
{
    return !condition || evaluateNode(*condition, where).toBool();
}

// Builds an object's text. A single literal is returned without evaluating anything. Number and
// date values use the object's display format when it has one; all other values use their plain
// text.
QString Preparer::evaluate(const CompiledObject &o, int level)
{
    if (o.segments.size() == 1 && o.segments[0].kind == Segment::Literal)
        return o.segments[0].text;
    currentLevel_ = level;
    const QString &format = o.object->displayFormat;
    QString out;
    for (const CompiledSegment &s : o.segments) {
        if (s.kind == Segment::Literal) {
            out += s.text;
            continue;
        }
        const Value v = evaluateNode(*s.expr, o.where);
        if (!format.isEmpty() && v.type() == Value::Type::Number)
            out += formatNumber(format, *v.toNumber());
        else if (!format.isEmpty() && v.type() == Value::Type::Date)
            out += formatDate(format, *v.toDate());
        else
            out += v.toText();
    }
    return out;
}

// The band's template height, or 0 for an absent band. It is used for the room reserved below a
// band.
double Preparer::nominalHeight(const CompiledBand *b) const { return b ? b->band->height : 0; }

// Evaluates every object and fills texts and heights in the order of b.objects, with -1 marking a
// hidden object. Only a stretch band grows, to fit its measured texts. For example, a 6 mm band
// with a text at y=1 that needs 9 mm becomes 10 mm.
double Preparer::bandHeight(const CompiledBand &b, std::vector<QString> &texts, std::vector<double> &heights)
{
    const Band &band = *b.band;
    texts.clear();
    heights.clear();
    const int level = levelIndexFor(b);
    double h = band.height;
    for (const CompiledObject &o : b.objects) {
        const ReportObject &obj = *o.object;
        currentLevel_ = level;
        bool shown = isTrue(o.visibleIf.get(), o.where);
        texts.push_back(shown && obj.kind == ObjectKind::Text ? evaluate(o, level) : QString());
        // A text that is empty or only spaces counts as empty here.
        if (shown && obj.hideIfEmpty && obj.kind == ObjectKind::Text && texts.back().trimmed().isEmpty())
            shown = false;
        if (!shown) {
            heights.push_back(-1); // left out
            continue;
        }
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

// Makes items for the visible objects, placed relative to the band's top and shifted by the left
// margin. grow is how far bandHeight stretched the band past its template height.
std::vector<Preparer::LaidItem> Preparer::layBand(CompiledBand &b, double height, const std::vector<QString> &texts,
                                                  const std::vector<double> &heights)
{
    const Band &band = *b.band;
    const double x0 = templ_.page.leftMargin;
    const double grow = height - band.height;
    std::vector<LaidItem> out;
    out.reserve(b.objects.size());
    for (size_t i = 0; i < b.objects.size(); ++i) {
        CompiledObject &o = b.objects[i];
        const ReportObject &obj = *o.object;
        if (heights[i] < 0)
            continue;
        PreparedItem item;
        item.kind = obj.kind;
        item.style = o.style;
        item.part = band.kind == BandKind::PageHeader ? PagePart::Header
                    : band.kind == BandKind::PageFooter ? PagePart::Footer
                                                        : PagePart::Body;
        QRectF r = obj.rect.translated(x0, 0);
        if (obj.kind == ObjectKind::Text) {
            double h = heights[i];
            // Boxes reaching the band's bottom grow with it, so that table cells stay aligned.
            if (grow > kEpsilon && obj.rect.bottom() >= band.height - kEpsilon)
                h = std::max(h, obj.rect.height() + grow);
            r.setHeight(h);
            item.text = texts[i];
            // The fitted style is chosen per row, once the printed text is known.
            item.style = fittedStyle(o, item.text);
        } else if (grow > kEpsilon && obj.rect.height() > kEpsilon && obj.rect.bottom() >= band.height - kEpsilon) {
            r.setHeight(obj.rect.height() + grow); // vertical lines down to the bottom
        }
        item.rect = r;
        out.push_back(LaidItem{std::move(item), o.needsTotal});
    }
    return out;
}

// Moves items down to y and appends them to the current page. An item needing the total is
// recorded as (page index, item index) before the push, so the index it records is the one the
// item gets. Indices stay valid as the vectors grow.
void Preparer::place(std::vector<LaidItem> &items, double y)
{
    for (LaidItem &l : items) {
        l.item.rect.translate(0, y);
        if (l.needsTotal)
            totals_.emplace_back(out_->pages.size() - 1, page_->items.size());
        page_->items.push_back(std::move(l.item));
    }
}

// At most 500 distinct warnings are kept. Repeats and anything after that are dropped.
void Preparer::warn(const QString &text)
{
    // A broken expression in a data band would say the same for every row.
    if (warned_.size() < 500 && !warned_.contains(text)) {
        warned_.insert(text);
        warnings_ << text;
    }
}

// Returns whether the band printed. reserve is the room that must remain below it, which keeps a
// header with its first row. mayBreak false places the band where it stands, which is how title,
// page and repeated header bands print. For example, with y_=250, h=10, reserve=8 and body bottom
// 265, the band needs 268, so a new page starts first.
bool Preparer::printBand(CompiledBand *b, double reserve, bool mayBreak)
{
    // A band of height 0 is hidden: it prints nothing, however long its texts.
    if (!b || b->band->height <= kEpsilon)
        return false;
    // The level is set before the condition, so Line and Row refer to this band's list.
    currentLevel_ = levelIndexFor(*b);
    if (!isTrue(b->visibleIf.get(), b->where))
        return false;
    std::vector<QString> texts;
    std::vector<double> heights;
    double h = bandHeight(*b, texts, heights);
    // A band taller than a whole page would not fit on the next one either: it starts here.
    const bool tallerThanPage = h > bodyBottom() - bodyTop_ + kEpsilon;
    // Only a page that already has body content is left. A band at the top of the body stays and
    // is continued instead.
    if (mayBreak && !tallerThanPage && y_ + h + reserve > bodyBottom() + kEpsilon && y_ > bodyTop_ + kEpsilon) {
        newPage();
        h = bandHeight(*b, texts, heights); // page numbers may have changed
    }
    std::vector<LaidItem> items = layBand(*b, h, texts, heights);
    // What still does not fit is either taller than a page or too tall for the room left at the
    // top of the body. Such a band goes to continueBand.
    if (!mayBreak || y_ + h <= bodyBottom() + kEpsilon) {
        place(items, y_);
        y_ += h;
        return true;
    }
    continueBand(*b, std::move(items), h);
    return true;
}

// Items are in band offsets from 0 to height. top is the band offset already placed, and cut is
// the band offset at the page's body bottom.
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
        // For example, with top 0, y_ 200 and body bottom 260, cut is 60 mm into the band.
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
                // The line is split where it crosses cut, in proportion. A line from (10,0) to
                // (30,40) with cut 30 gets dx 15: the upper part ends at (25,30) and the lower
                // part starts there.
                LaidItem lower = l;
                const double dx = r.width() * (cut - r.top()) / r.height();
                l.item.rect.setBottomRight(QPointF(r.left() + dx, cut));
                lower.item.rect.setTopLeft(QPointF(r.left() + dx, cut));
                here.push_back(std::move(l));
                rest.push_back(std::move(lower));
            } else if (t > top + kEpsilon && bottom - t <= bodyBottom() - bodyTop_ + kEpsilon) {
                // A text that begins below what was already placed and fits on an empty page moves
                // whole to the next page.
                rest.push_back(std::move(l));
            } else {
                warn(QStringLiteral("%1: текст выше страницы обрезан: «%2»").arg(name, l.item.text.left(40)));
                l.item.rect.setBottom(cut);
                here.push_back(std::move(l));
            }
        }
        // Band offset top is mapped to y_, so the continued part starts at the top of the new
        // body.
        place(here, y_ - top);
        if (rest.empty()) {
            // After the last piece, y_ moves to the band's bottom, but not past the body.
            y_ = std::min(bodyBottom(), y_ - top + height);
            return;
        }
        // The next page starts at the highest remaining item, so empty band space between pieces
        // is skipped.
        double next = cut;
        for (const LaidItem &l : rest)
            next = std::min(next, std::min(l.item.rect.top(), l.item.rect.bottom()));
        top = next;
        newPage();
        items = std::move(rest);
    }
}

// The page footer's height is subtracted whenever the template has one, including on a first page
// that does not print it.
double Preparer::bodyBottom() const
{
    const Band *footer = templ_.band(BandKind::PageFooter);
    return templ_.page.height() - templ_.page.bottomMargin - (footer ? footer->height : 0);
}

// Appends a page and prints the report title (page 1 only) and the page header. bodyTop_ then
// marks where the body starts. page_ is taken again after each push_back, because the vector may
// move.
void Preparer::startPage()
{
    const size_t lastPageItems = out_->pages.empty() ? 0 : out_->pages.back().items.size();
    out_->pages.push_back(PreparedPage{QSizeF(templ_.page.width(), templ_.page.height()), {}});
    page_ = &out_->pages.back();
    page_->items.reserve(lastPageItems); // pages of a list hold about as many items each
    ++pageNo_;
    y_ = templ_.page.topMargin;
    // Page-scope aggregates restart on every page.
    reset(Scope::Page, 0);
    if (pageNo_ == 1)
        printBand(compiled(BandKind::ReportTitle), 0, false);
    CompiledBand *header = compiled(BandKind::PageHeader);
    if (header && (pageNo_ > 1 || header->band->printOnFirstPage))
        printBand(header, 0, false);
    bodyTop_ = y_;
}

// The footer is placed at a fixed distance from the page bottom, not after the body.
void Preparer::endPage()
{
    CompiledBand *footer = compiled(BandKind::PageFooter);
    if (!footer || (pageNo_ == 1 && !footer->band->printOnFirstPage))
        return;
    y_ = templ_.page.height() - templ_.page.bottomMargin - footer->band->height;
    printBand(footer, 0, false);
}

// Repeated headers print in the order pushed: list headers and outer groups first. bodyTop_ moves
// below them, so the tests for an empty page count them as part of the page top.
void Preparer::newPage()
{
    endPage();
    startPage();
    for (CompiledBand *h : repeatHeaders_)
        printBand(h, 0, false);
    bodyTop_ = y_;
}

// Maps a band to its levels_ index by list level. Group bands use their group's list. Returns -1
// when no level has that list.
int Preparer::levelIndexFor(const CompiledBand &b) const
{
    const int level = isGroupBand(b.band->kind) ? bandScopeLevel(*b.band) : b.level;
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].data->level == level)
            return int(i);
    return -1;
}

// Adds the current row of this list to every aggregate fed by it, except ahead ones. A call
// without arguments counts 1 per row.
void Preparer::feed(int level)
{
    currentLevel_ = level;
    const int list = levels_[size_t(level)].data->level;
    for (Aggregate &a : aggregates_) {
        if (a.level != list || a.ahead)
            continue;
        const ExprNode &call = *a.call;
        a.acc.add(call.args.empty() ? Value::number(1) : evaluateNode(*call.args[0], QStringLiteral("Итог")));
    }
}

// Page scope resets every page aggregate. Group and list scopes reset only those with a matching
// index.
void Preparer::reset(Scope scope, int index)
{
    for (Aggregate &a : aggregates_)
        if (a.scope == scope && (scope == Scope::Page || a.scopeIndex == index))
            a.acc.reset();
}

// Groups on this level, in groups_ order.
std::vector<size_t> Preparer::groupsOf(size_t level) const
{
    std::vector<size_t> out;
    for (size_t g = 0; g < groups_.size(); ++g)
        if (groups_[g].level == level)
            out.push_back(g);
    return out;
}

size_t Preparer::firstChangedGroup(const std::vector<size_t> &groups, size_t upTo)
{
    // The outermost of the open groups up to upTo (inclusive) whose condition has another value
    // on the current row; groups.size() when none has. Each condition is evaluated once.
    for (size_t k = 0; k <= upTo && k < groups.size(); ++k) {
        const Group &g = groups_[groups[k]];
        // The value is compared with the one stored when the group opened. A group without a
        // condition never changes.
        if (g.header->condition && Value::compare(evaluateNode(*g.header->condition, g.header->where), g.value) != 0)
            return k;
    }
    return groups.size();
}

// Walks rows from the current cursor while group k and the groups outside it stay unchanged,
// adding header, footer and each row's computed height. The cursor is restored, so the walk leaves
// no trace.
double Preparer::groupHeight(const std::vector<size_t> &groups, size_t k)
{
    // The group from the current row on: its header, rows and footer, stopping once it is
    // taller than a page (it will be split anyway).
    const Group &g = groups_[groups[k]];
    Level &l = levels_[g.level];
    const double page = bodyBottom() - bodyTop_;
    double h = nominalHeight(g.header) + nominalHeight(g.footer);
    const qint64 start = l.set->saveCursor();
    std::vector<QString> texts;
    std::vector<double> heights;
    // The walk stops once the height passes a page, because such a group is split regardless.
    while (!l.set->eof() && h <= page && firstChangedGroup(groups, k) == groups.size()) {
        if (l.data->band->height > kEpsilon)
            h += bandHeight(*l.data, texts, heights);
        l.set->next();
    }
    l.set->restoreCursor(start);
    return h;
}

// Opens the groups from index from inward on the current row. Each stores its condition value and
// restarts its group totals. A group asking for a new page gets one, except the first time it
// opens and except on an empty body.
void Preparer::openGroups(const std::vector<size_t> &groups, size_t from)
{
    for (size_t k = from; k < groups.size(); ++k) {
        Group &group = groups_[groups[k]];
        CompiledBand *h = group.header;
        group.value = h->condition ? evaluateNode(*h->condition, h->where) : Value();
        reset(Scope::Group, int(h->band->group));
        if (h->band->startNewPage && group.count > 0 && y_ > bodyTop_ + kEpsilon) {
            newPage();
        } else if (h->band->keepTogether && y_ > bodyTop_ + kEpsilon) {
            // keepTogether moves the group to a new page only when it fits on an empty page but
            // not on what is left. For example, need 80 with y_ 200 and body bottom 260 gives 280,
            // so a new page starts.
            const double need = groupHeight(groups, k);
            if (need <= bodyBottom() - bodyTop_ + kEpsilon && y_ + need > bodyBottom() + kEpsilon)
                newPage();
        }
        ++group.count;
        // The header reserves one data row, so it never ends a page alone.
        printBand(h, nominalHeight(levels_[group.level].data));
        if (h->band->repeatOnNewPage)
            repeatHeaders_.push_back(h);
    }
}

void Preparer::closeGroups(const std::vector<size_t> &groups, size_t from)
{
    // Closes groups innermost first, down to index from. Each group drops its repeated header if
    // that header is the one on top, then prints its footer.
    for (size_t k = groups.size(); k-- > from;) {
        const Group &group = groups_[groups[k]];
        if (group.header->band->repeatOnNewPage && !repeatHeaders_.empty() && repeatHeaders_.back() == group.header)
            repeatHeaders_.pop_back();
        printBand(group.footer);
    }
}

// Prints one row of level i, then feeds its aggregates and runs the nested lists for this row.
// l.line and l.row count the row before its condition is evaluated, so the condition sees the
// row's own number.
void Preparer::printRow(size_t i)
{
    Level &l = levels_[i];
    ++l.line;
    ++l.row;
    const Level *next = i + 1 < levels_.size() ? &levels_[i + 1] : nullptr;
    const double nextReserve = next ? nominalHeight(next->header) + nominalHeight(next->data) : 0;
    // A row hidden by its condition is left out with its lists and from the totals; a band of
    // height 0 only hides itself.
    if (l.data->band->height > kEpsilon) {
        currentLevel_ = int(i);
        if (!isTrue(l.data->visibleIf.get(), l.data->where)) {
            --l.line;
            --l.row;
            return;
        }
        printBand(l.data, nextReserve);
    }
    // Feeding comes after printing, so a running total on the data band excludes the current row.
    feed(int(i));
    runLevel(i + 1);
}

// Prints one list: header, rows with their groups and nested lists, then footer. A list whose set
// is missing or has no rows prints nothing, not even its header or footer.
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
    // List-scope totals restart each time this list starts, for example for each master row of a
    // detail list.
    reset(Scope::List, int(i));
    const Level *next = i + 1 < levels_.size() ? &levels_[i + 1] : nullptr;
    // Keep a header with the first row, and a row with the header and first row of its list.
    const double nextReserve = next ? nominalHeight(next->header) + nominalHeight(next->data) : 0;
    printBand(l.header, nominalHeight(l.data) + nextReserve);
    const bool repeat = l.header && l.header->band->repeatOnNewPage;
    if (repeat)
        repeatHeaders_.push_back(l.header);
    l.line = 0;
    const std::vector<size_t> groups = l.set ? groupsOf(i) : std::vector<size_t>();
    const bool grouped = !groups.empty();
    if (grouped)
        openGroups(groups, 0);
    if (l.once) {
        printRow(i);
    } else {
        while (!l.set->eof()) {
            printRow(i);
            if (!grouped) {
                l.set->next();
                continue;
            }
            // Which groups end here: the footers still read the row that ends them.
            const qint64 last = l.set->saveCursor();
            // The next row is read to see which groups end. At the end of the data, the cursor
            // returns to the last row so the footers read it, and then moves past it again.
            l.set->next();
            if (l.set->eof()) {
                l.set->restoreCursor(last);
                closeGroups(groups, 0);
                l.set->next();
                break;
            }
            // The outermost changed group closes along with every group inside it, and all of them
            // reopen.
            const size_t changed = firstChangedGroup(groups, groups.size() - 1);
            if (changed == groups.size())
                continue;
            // Footers read the row that ends their group, and headers the row that starts the new
            // one.
            const qint64 following = l.set->saveCursor();
            l.set->restoreCursor(last);
            closeGroups(groups, changed);
            l.set->restoreCursor(following);
            openGroups(groups, changed);
        }
    }
    if (repeat)
        repeatHeaders_.pop_back();
    printBand(l.footer);
}

// Fills out from scratch. Warnings gathered on the way are kept by the preparer.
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
    // Restores every used set's cursor and ends reading in reverse order when run leaves,
    // including by an exception.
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

    // Order matters: the summary prints after all lists, and the last page gets its footer before
    // the page count is known.
    startPage();
    runLevel(0);
    printBand(compiled(BandKind::ReportSummary));
    endPage();

    // Only now is the page count known. Every recorded item has the mark replaced, so a text
    // showing page 3 of the mark becomes page 3 of 12.
    const QString total = QString::number(out.pages.size());
    for (const auto &[p, i] : totals_) {
        QString &t = out.pages[p].items[i].text;
        t.replace(kTotalMark, total);
    }
}

} // namespace tabulon::report
