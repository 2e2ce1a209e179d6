/*
 * Edits a report template for the designer, with undo. Each edit copies the current template,
 * changes the copy and hands it to push(). push moves objects off negative coordinates, rounds
 * their rectangles, grows bands to fit and records a command whose redo applies the result; apply
 * and reset emit changed(). Objects are named by ObjectRef, a band index plus an index within that
 * band. A ref holds only for the template it was taken from, because removing or moving objects
 * renumbers the later ones in their band.
 */
#include "designermodel.h"

#include "fieldcaptions.h"
#include "templatefile.h"

#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <map>

namespace tabulon::report {

// Keeps two whole templates, so undo and redo of any edit just put one of them back through apply.
class TemplateCommand : public QUndoCommand
{
public:
    TemplateCommand(DesignerModel &model, ReportTemplate before, ReportTemplate after, const QString &what)
        : QUndoCommand(what), model_(model), before_(std::move(before)), after_(std::move(after))
    {}
    void undo() override { model_.apply(before_); }
    void redo() override { model_.apply(after_); }

private:
    DesignerModel &model_;
    ReportTemplate before_, after_;
};

// A line's rect may run in any direction, with negative width or height; normalized gives the area
// it covers, e.g. x 10 with width -4 gives a box from 6 to 10.
QRectF objectBox(const ReportObject &o)
{
    return o.kind == ObjectKind::Line ? o.rect.normalized() : o.rect;
}

// The lowest box bottom among a band's objects, or 0 for an empty band; push raises the band's
// height to it.
double contentBottom(const Band &band)
{
    double bottom = 0;
    for (const ReportObject &o : band.objects)
        bottom = std::max(bottom, objectBox(o).bottom());
    return bottom;
}

namespace {

// Millimetres are kept to a hundredth: sums of grid steps stay exact in the file.
double tidy(double v) { return std::round(v * 100) / 100; }

// Rounds each value to two decimals, e.g. 3.14159 to 3.14.
QRectF tidy(const QRectF &r) { return QRectF(tidy(r.x()), tidy(r.y()), tidy(r.width()), tidy(r.height())); }

// Moves an object so that its box's top left corner lands at p (lines keep their direction).
void moveBoxTo(ReportObject &o, QPointF p)
{
    // Translating the whole rect moves both ends of a line alike, so a rect with negative width
    // keeps it.
    o.rect.translate(p - objectBox(o).topLeft());
}

} // namespace

DesignerModel::DesignerModel(QObject *parent) : QObject(parent) {}

// Drops the history, then marks the stack clean, so the template as given counts as unchanged.
void DesignerModel::reset(const ReportTemplate &t)
{
    undo_.clear();
    template_ = t;
    undo_.setClean();
    Q_EMIT changed();
}

// Replaces the template without touching the history; undo and redo of TemplateCommand come
// through here.
void DesignerModel::apply(const ReportTemplate &t)
{
    template_ = t;
    Q_EMIT changed();
}

// Normalises the edited copy before comparing it. E.g. an object box at (-3, 4) moves to (0, 4),
// and a band 10 high with text reaching 12.5 becomes 12.5 high. Returns true whether or not
// anything changed.
bool DesignerModel::push(ReportTemplate after, const QString &what)
{
    // What the designer shows is what prints: nothing above or left of its band, and the band
    // tall enough for everything in it.
    for (Band &b : after.bands) {
        for (ReportObject &o : b.objects) {
            const QRectF box = objectBox(o);
            if (box.left() < 0 || box.top() < 0)
                moveBoxTo(o, QPointF(std::max(0.0, box.left()), std::max(0.0, box.top())));
            o.rect = tidy(o.rect);
        }
        b.height = tidy(std::max(b.height, contentBottom(b)));
    }
    after.sortBands(); // a group moved to another list moves with it
    // An edit that ends where it started, once normalised, leaves no undo step.
    if (after == template_)
        return true;
    undo_.push(new TemplateCommand(*this, template_, std::move(after), what)); // redo() applies it
    return true;
}

bool DesignerModel::valid(const QList<ObjectRef> &refs) const
{
    // An empty list, or any ref that no longer names an object, makes the whole list invalid, so
    // the edits that check it change nothing rather than part of the selection.
    return !refs.isEmpty() && std::all_of(refs.begin(), refs.end(), [this](ObjectRef r) { return object(r); });
}

const Band *DesignerModel::band(int index) const
{
    return index >= 0 && index < bandCount() ? &template_.bands[size_t(index)] : nullptr;
}

const ReportObject *DesignerModel::object(ObjectRef ref) const
{
    const Band *b = band(ref.band);
    if (!b || ref.object < 0 || ref.object >= int(b->objects.size()))
        return nullptr;
    return &b->objects[size_t(ref.object)];
}

// A negative bandIndex lists every band's objects, band by band.
QList<ObjectRef> DesignerModel::objectsOf(int bandIndex) const
{
    QList<ObjectRef> refs;
    for (int b = 0; b < bandCount(); ++b)
        if (bandIndex < 0 || b == bandIndex)
            for (int i = 0; i < int(template_.bands[size_t(b)].objects.size()); ++i)
                refs.append({b, i});
    return refs;
}

// Builds the kind's title; a group band adds its group numbered from 1, and a header also adds its
// condition. With a source, conditions and data sets are shown by their readable names.
QString DesignerModel::bandCaption(int index, ReportDataSource *source) const
{
    const Band *b = band(index);
    if (!b)
        return {};
    QString text = bandKindTitle(b->kind);
    if (isGroupBand(b->kind)) {
        text += QStringLiteral(" %1").arg(b->group + 1);
        if (b->kind == BandKind::GroupHeader)
            text += b->condition.isEmpty() ? QStringLiteral(": (без условия)")
                                           : QStringLiteral(": ") + (source ? readableReferences(source, b->condition) : b->condition);
    }
    if (isDataBand(b->kind))
        text += b->dataSet.isEmpty() ? QStringLiteral(": (без набора данных)")
                                     : QStringLiteral(": ") + (source ? dataSetCaption(source, b->dataSet) : b->dataSet);
    return text;
}

// The template's addBand returns -1 for a band it does not take; then nothing is pushed.
int DesignerModel::addBand(BandKind kind)
{
    ReportTemplate t = template_;
    const int index = t.addBand(kind);
    if (index < 0)
        return -1;
    push(t, QStringLiteral("Добавить полосу «%1»").arg(bandKindTitle(kind)));
    return index;
}

// Adds a header with its condition and a footer in one undo step, 8 and 6 millimetres high; the
// footer and the returned header are found by group number.
int DesignerModel::addGroup(const QString &condition)
{
    ReportTemplate t = template_;
    const int header = t.addBand(BandKind::GroupHeader);
    if (header < 0)
        return -1;
    const int group = t.bands[size_t(header)].group;
    t.bands[size_t(header)].condition = condition;
    t.bands[size_t(header)].height = 8;
    t.addBand(BandKind::GroupFooter);
    if (const int footer = t.groupFooterIndex(group); footer >= 0)
        t.bands[size_t(footer)].height = 6;
    push(t, QStringLiteral("Добавить группу"));
    return t.groupHeaderIndex(group);
}

bool DesignerModel::removeBand(int index)
{
    const Band *b = band(index);
    if (!b)
        return false;
    ReportTemplate t = template_;
    // The label is made from the band still in template_.
    const QString what = QStringLiteral("Удалить полосу «%1»").arg(bandKindTitle(b->kind));
    t.removeBand(index);
    return push(t, what);
}

// edit works on the band in a copy; push then tidies it and grows it to fit its content.
bool DesignerModel::changeBand(int index, const std::function<void(Band &)> &edit, const QString &what)
{
    if (!band(index))
        return false;
    ReportTemplate t = template_;
    edit(t.bands[size_t(index)]);
    return push(t, what);
}

bool DesignerModel::setBandDataSet(int index, const QString &dataSet)
{
    const Band *b = band(index);
    // Only data bands read a data set; any other kind returns false and adds no undo step.
    if (!b || !isDataBand(b->kind))
        return false;
    return changeBand(index, [&](Band &band) { band.dataSet = dataSet; }, QStringLiteral("Набор данных полосы"));
}

bool DesignerModel::setBandHeight(int index, double height)
{
    // A negative height becomes 0, and push then raises it to the content's bottom, e.g. 0 with
    // text reaching 7.5 gives 7.5.
    return changeBand(index, [&](Band &b) { b.height = std::max(0.0, height); }, QStringLiteral("Высота полосы"));
}

bool DesignerModel::setBandOptions(int index, bool stretch, bool repeatOnNewPage)
{
    return changeBand(index, [&](Band &b) {
        b.stretch = stretch;
        b.repeatOnNewPage = repeatOnNewPage;
    }, QStringLiteral("Свойства полосы"));
}

int DesignerModel::addObject(int bandIndex, const ReportObject &object, const QString &what)
{
    if (!band(bandIndex))
        return -1;
    ReportTemplate t = template_;
    Band &b = t.bands[size_t(bandIndex)];
    b.objects.push_back(object);
    // The new object is appended, so its index is the band's last.
    const int index = int(b.objects.size()) - 1;
    push(t, !what.isEmpty() ? what : object.kind == ObjectKind::Line ? QStringLiteral("Добавить линию") : QStringLiteral("Добавить текст"));
    return index;
}

namespace {

// Removes the objects refs names (each once) from t, the last first so the indexes hold; returns
// how many.
qsizetype eraseObjects(ReportTemplate &t, const QList<ObjectRef> &refs)
{
    QList<ObjectRef> sorted = refs;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        auto &objects = t.bands[size_t(it->band)].objects;
        objects.erase(objects.begin() + it->object);
    }
    return sorted.size();
}

} // namespace

// Needs valid refs. E.g. a delta x of -5, with boxes at left 3 and 10, becomes -3, so the group
// stops when the first box reaches 0; positive deltas pass unchanged.
QPointF DesignerModel::keptInside(const QList<ObjectRef> &refs, QPointF delta) const
{
    // The whole selection stops where its first object meets an edge: they keep their places
    // among each other.
    for (ObjectRef r : refs) {
        const QRectF box = objectBox(*object(r));
        delta.setX(std::max(delta.x(), -box.left()));
        delta.setY(std::max(delta.y(), -box.top()));
    }
    return delta;
}

bool DesignerModel::removeObjects(const QList<ObjectRef> &refs, const QString &what)
{
    if (!valid(refs))
        return false;
    ReportTemplate t = template_;
    const qsizetype removed = eraseObjects(t, refs);
    return push(t, !what.isEmpty() ? what : removed == 1 ? QStringLiteral("Удалить объект") : QStringLiteral("Удалить объекты"));
}

bool DesignerModel::changeObject(ObjectRef ref, const ReportObject &object, const QString &what)
{
    return changeObjects({ref}, [&](ReportObject &o) { o = object; }, what);
}

// Applies edit to each ref in the copy, so a ref listed twice is edited twice, then pushes once
// for a single undo step.
bool DesignerModel::changeObjects(const QList<ObjectRef> &refs, const std::function<void(ReportObject &)> &edit, const QString &what)
{
    if (!valid(refs))
        return false;
    ReportTemplate t = template_;
    for (ObjectRef r : refs)
        edit(t.bands[size_t(r.band)].objects[size_t(r.object)]);
    return push(t, what);
}

bool DesignerModel::moveObjects(const QList<ObjectRef> &refs, QPointF delta)
{
    if (!valid(refs))
        return false;
    // Clamped first; a move clamped to nothing returns true and adds no undo step.
    delta = keptInside(refs, delta);
    if (delta.isNull())
        return true;
    return changeObjects(refs, [&](ReportObject &o) { o.rect.translate(delta); },
                         refs.size() == 1 ? QStringLiteral("Переместить объект") : QStringLiteral("Переместить объекты"));
}

QList<ObjectRef> DesignerModel::moveObjectsToBand(const QList<ObjectRef> &refs, int bandIndex, QPointF delta)
{
    if (!valid(refs) || !band(bandIndex))
        return {};
    delta = keptInside(refs, delta);
    ReportTemplate t = template_;
    // Copies are taken before erasing, because erasing renumbers the band's later objects.
    std::vector<ReportObject> moving;
    for (ObjectRef r : refs) {
        moving.push_back(*object(r));
        moving.back().rect.translate(delta);
    }
    eraseObjects(t, refs);
    QList<ObjectRef> moved;
    auto &target = t.bands[size_t(bandIndex)].objects;
    // Appended at the end of the target band in selection order; the returned refs name them
    // there.
    for (ReportObject &o : moving) {
        target.push_back(std::move(o));
        moved.append({bandIndex, int(target.size()) - 1});
    }
    push(t, QStringLiteral("Перенести в полосу «%1»").arg(bandKindTitle(t.bands[size_t(bandIndex)].kind)));
    return moved;
}

bool DesignerModel::resizeObjects(const QList<ObjectRef> &refs, QSizeF delta)
{
    return changeObjects(refs, [&](ReportObject &o) {
        if (o.kind == ObjectKind::Line) {
            // A line lengthens along itself: a horizontal one stays horizontal.
            if (o.rect.width() != 0 || o.rect.height() == 0)
                o.rect.setWidth(o.rect.width() + delta.width());
            if (o.rect.height() != 0 || (o.rect.width() == 0 && delta.height() != 0))
                o.rect.setHeight(o.rect.height() + delta.height());
        } else {
            o.rect.setWidth(std::max(kMinSize, o.rect.width() + delta.width()));
            o.rect.setHeight(std::max(kMinSize, o.rect.height() + delta.height()));
        }
    }, refs.size() == 1 ? QStringLiteral("Изменить размер") : QStringLiteral("Изменить размеры"));
}

bool DesignerModel::align(const QList<ObjectRef> &refs, Alignment how)
{
    if (!valid(refs))
        return false;
    // The first ref is the anchor; e.g. Right, with the anchor's right edge at 50, moves a box 20
    // wide to left 30.
    const QRectF ref = objectBox(*object(refs.front()));
    return changeObjects(refs, [&](ReportObject &o) {
        const QRectF box = objectBox(o);
        QPointF to = box.topLeft();
        switch (how) {
        case Alignment::Left: to.setX(ref.left()); break;
        case Alignment::Right: to.setX(ref.right() - box.width()); break;
        case Alignment::Top: to.setY(ref.top()); break;
        case Alignment::Bottom: to.setY(ref.bottom() - box.height()); break;
        case Alignment::HCenter: to.setX(ref.center().x() - box.width() / 2); break;
        case Alignment::VCenter: to.setY(ref.center().y() - box.height() / 2); break;
        }
        moveBoxTo(o, to);
    }, QStringLiteral("Выровнять"));
}

bool DesignerModel::sameSize(const QList<ObjectRef> &refs, Qt::Orientations which)
{
    if (!valid(refs))
        return false;
    const QRectF ref = objectBox(*object(refs.front()));
    return changeObjects(refs, [&](ReportObject &o) {
        // Lines keep their direction: only their length along it changes.
        auto set = [](double current, double wanted) { return current < 0 ? -wanted : wanted; };
        // set keeps the sign, so a line -10 wide given an anchor width of 30 becomes -30 wide; a
        // line with no extent in that direction keeps none, so it stays horizontal or vertical.
        if (which & Qt::Horizontal && (o.kind == ObjectKind::Text || o.rect.width() != 0))
            o.rect.setWidth(set(o.rect.width(), ref.width()));
        if (which & Qt::Vertical && (o.kind == ObjectKind::Text || o.rect.height() != 0))
            o.rect.setHeight(set(o.rect.height(), ref.height()));
        if (o.kind == ObjectKind::Text)
            o.rect.setSize(o.rect.size().expandedTo(QSizeF(kMinSize, kMinSize)));
    }, which == (Qt::Horizontal | Qt::Vertical) ? QStringLiteral("Одинаковый размер")
       : which & Qt::Horizontal ? QStringLiteral("Одинаковая ширина") : QStringLiteral("Одинаковая высота"));
}

bool DesignerModel::distribute(const QList<ObjectRef> &refs, Qt::Orientation direction)
{
    // Needs three or more objects; the first start and the furthest end stay where they are, and
    // the other objects move between them.
    if (!valid(refs) || refs.size() < 3)
        return false;
    const bool across = direction == Qt::Horizontal;
    auto start = [&](ObjectRef r) { const QRectF b = objectBox(*object(r)); return across ? b.left() : b.top(); };
    auto length = [&](ObjectRef r) { const QRectF b = objectBox(*object(r)); return across ? b.width() : b.height(); };
    QList<ObjectRef> order = refs;
    // Stable, so objects with equal starts keep the order they were selected in.
    std::stable_sort(order.begin(), order.end(), [&](ObjectRef a, ObjectRef b) { return start(a) < start(b); });
    double end = 0, total = 0;
    for (ObjectRef r : order) {
        // end is the furthest end of any object, which need not be the last one's.
        end = std::max(end, start(r) + length(r));
        total += length(r);
    }
    const double first = start(order.front());
    // E.g. starts 0, 30 and 50 with lengths 10, 10 and 20 give end 70, total 40 and gap (70 - 0 -
    // 40) / 2 = 15, so the starts become 0, 25 and 50.
    const double gap = (end - first - total) / double(order.size() - 1);
    std::map<ObjectRef, double> place;
    double at = first;
    for (qsizetype k = 0; k < order.size(); ++k) {
        // Objects that overlap have no gaps to even out: their starts are spaced evenly instead.
        if (gap < 0)
            at = first + (start(order.back()) - first) * double(k) / double(order.size() - 1);
        place[order[k]] = at;
        at += length(order[k]) + gap;
    }
    ReportTemplate t = template_;
    for (ObjectRef r : order) {
        ReportObject &o = t.bands[size_t(r.band)].objects[size_t(r.object)];
        const QRectF box = objectBox(o);
        // Each object moves only along the chosen direction; its other coordinate stays.
        moveBoxTo(o, across ? QPointF(place[r], box.top()) : QPointF(box.left(), place[r]));
    }
    return push(t, QStringLiteral("Распределить"));
}

bool DesignerModel::setPage(const PageSetup &page)
{
    ReportTemplate t = template_;
    t.page = page;
    return push(t, QStringLiteral("Параметры страницы"));
}

QByteArray DesignerModel::objectsToXml(const QList<ObjectRef> &refs) const
{
    if (!valid(refs))
        return {};
    // The clipboard form is a template with the current page and one band holding copies at their
    // own positions; the band's kind only gives them a place.
    ReportTemplate t;
    t.page = template_.page;
    Band b;
    b.kind = BandKind::ReportTitle;
    for (ObjectRef r : refs)
        b.objects.push_back(*object(r));
    b.height = contentBottom(b);
    t.bands.push_back(std::move(b));
    return templateToXml(t);
}

namespace {

// Adds objects to a band of t, their top left corner at `at` when given; see paste().
QList<ObjectRef> place(ReportTemplate &t, std::vector<ReportObject> objects, int bandIndex, std::optional<QPointF> at)
{
    QRectF bounds;
    for (const ReportObject &o : objects)
        bounds = bounds.isNull() ? objectBox(o) : bounds.united(objectBox(o));
    const double width = t.page.contentWidth();
    // Without at, the objects keep their positions.
    QPointF shift = at ? *at - bounds.topLeft() : QPointF();
    // Kept on the page where it fits.
    if (bounds.right() + shift.x() > width)
        shift.setX(std::max(-bounds.left(), width - bounds.right()));
    Band &target = t.bands[size_t(bandIndex)];
    auto covers = [&](QPointF s) {
        for (const ReportObject &o : objects)
            for (const ReportObject &e : target.objects)
                if (e.kind == o.kind && e.rect == o.rect.translated(s))
                    return true;
        return false;
    };
    // A copy never hides exactly under what it copies: it goes beside it while the page has
    // room (the next column of a table), else under it.
    const double firstX = shift.x();
    // A group narrower or lower than kMinSize, such as a single line, steps by kPasteStep.
    const double stepX = bounds.width() >= DesignerModel::kMinSize ? bounds.width() : DesignerModel::kPasteStep;
    const double stepY = bounds.height() >= DesignerModel::kMinSize ? bounds.height() : DesignerModel::kPasteStep;
    // At most 200 steps; after that the objects go where the last step put them.
    for (int tries = 0; tries < 200 && covers(shift); ++tries) {
        // The 0.001 lets a copy that ends exactly at the page edge still fit despite rounding.
        if (bounds.right() + shift.x() + stepX <= width + 0.001)
            shift.rx() += stepX;
        else
            shift = QPointF(firstX, shift.y() + stepY);
    }
    QList<ObjectRef> added;
    for (ReportObject &o : objects) {
        o.rect.translate(shift);
        target.objects.push_back(std::move(o));
        added.append({bandIndex, int(target.objects.size()) - 1});
    }
    return added;
}

} // namespace

QList<ObjectRef> DesignerModel::paste(const QByteArray &xml, int bandIndex, std::optional<QPointF> at, const QString &what)
{
    // An unknown band or empty data pastes nothing and returns no refs.
    if (!band(bandIndex) || xml.isEmpty())
        return {};
    std::vector<ReportObject> objects;
    try {
        // Any exception while reading the XML pastes nothing; objects from every band in it go
        // into the one target band.
        const ReportTemplate pasted = templateFromXml(xml, QStringLiteral("clipboard"));
        for (const Band &b : pasted.bands)
            objects.insert(objects.end(), b.objects.begin(), b.objects.end());
    } catch (const std::exception &) {
        return {};
    }
    if (objects.empty())
        return {};
    ReportTemplate t = template_;
    const QList<ObjectRef> added = place(t, std::move(objects), bandIndex, at);
    push(t, what);
    return added;
}

QList<ObjectRef> DesignerModel::duplicate(const QList<ObjectRef> &refs)
{
    if (!valid(refs))
        return {};
    // Each band's objects are copied within that band.
    std::map<int, std::vector<ReportObject>> byBand;
    // Grouped by band so that each band's selection is placed as one block beside its originals.
    for (ObjectRef r : refs)
        byBand[r.band].push_back(*object(r));
    ReportTemplate t = template_;
    QList<ObjectRef> added;
    for (auto &[band, objects] : byBand)
        added += place(t, std::move(objects), band, std::nullopt);
    push(t, QStringLiteral("Дублировать"));
    return added;
}

QPointF DesignerModel::freeSpot(int bandIndex, QSizeF size, QPointF wanted) const
{
    const Band *b = band(bandIndex);
    if (!b)
        return wanted;
    // A line blocks only a spot whose corner falls within its box; a text blocks any overlap with
    // the new object's rectangle.
    auto free = [&](QPointF at) {
        const QRectF r(at, size.expandedTo(QSizeF(0.1, 0.1))); // a line takes a place too
        for (const ReportObject &o : b->objects) {
            const QRectF box = objectBox(o);
            // Lines along an edge do not take the place of a text.
            if (o.kind == ObjectKind::Line ? box.contains(at) : box.intersects(r))
                return false;
        }
        return true;
    };
    if (free(wanted))
        return wanted;
    // The candidates are the right edges of the band's objects, tried from the left on the wanted
    // row, from wanted.x on, wherever the new object still fits within the page width.
    std::vector<double> rights;
    for (const ReportObject &o : b->objects)
        rights.push_back(objectBox(o).right());
    std::sort(rights.begin(), rights.end());
    for (double x : rights)
        if (x >= wanted.x() && x + size.width() <= template_.page.contentWidth() + 0.001 && free(QPointF(x, wanted.y())))
            return QPointF(x, wanted.y());
    // When no spot on that row is free, the object goes under the band's lowest object; the band
    // grows when the object is added there.
    return QPointF(wanted.x(), contentBottom(*b));
}

} // namespace tabulon::report
