/*
 * Paints a horizontal header whose sections stack an optional upper band, a lower title with a
 * sort marker box, and an optional filter row, and keeps one filter editor widget per model column
 * on the header's viewport. setGridModel installs the model and calls columnsReset, which rebuilds
 * the editors and refreshes metrics_. Those metrics then drive painting, editor placement and the
 * hit test in mousePressEvent. Editors are repositioned whenever sections resize or move or the
 * geometry changes, and they emit filterEdited when confirmed. A press records its zone in
 * pressZone_, so only presses on the title part count as title clicks.
 */
#include "gridheader.h"

#include "dropdown.h"
#include "gridmodel.h"
#include "memtable/table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QTimer>

namespace grid {
namespace {

// A filter cell with the names of a list table, or with fixed values; the names are read each
// time the list drops down, so it follows the table's contents.
class LookupFilterBox : public DropDownBox
{
public:
    LookupFilterBox(const FilterLookup &lookup, QStringList fixed, QWidget *parent)
        : DropDownBox(parent), lookup_(lookup), fixed_(std::move(fixed))
    {
        // Editable so any text can be typed; NoInsert keeps typed text out of the list; no frame
        // so the box fits inside the filter cell.
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setFrame(false);
    }
    void showPopup() override
    {
        // Rebuilt before the base class shows the list, so the list reflects the table's records
        // at this moment.
        refill();
        DropDownBox::showPopup();
    }

protected:
    // Filled on entering too: the box completes a name as it is typed.
    void focusInEvent(QFocusEvent *e) override
    {
        refill();
        DropDownBox::focusInEvent(e);
    }

public:
    // The blank first item counts, so after any refill this is true even with no fixed values and
    // an empty table.
    bool filled() const { return count() > 0; }
    // Used while typing: completion gets items on the first keystroke without rebuilding the list
    // on every key.
    void fillOnce()
    {
        if (!filled())
            refill();
    }

private:
    // Rebuilds the items: a blank entry first, then the fixed values, then the formatted listField
    // value of every record, with duplicates removed among those names. clear() would replace the
    // edit text, so text and cursor are saved and restored. Signals are blocked so the box does
    // not report the index and text changes of the rebuild.
    void refill()
    {
        const QString text = currentText();
        const int cursor = lineEdit()->cursorPosition();
        blockSignals(true);
        clear();
        addItem(QString());
        addItems(fixed_);
        memtable::Table *t = lookup_.listTable;
        // With no table, an inactive table or an unknown field (f null stops the loop), only the
        // blank and fixed entries remain.
        if (t && t->isActive()) {
            const memtable::Field *f = t->findField(lookup_.listField);
            QStringList names;
            for (int pos = 0, n = t->recordCount(); f && pos < n; ++pos)
                names << GridModel::formatValue(t->valueAt(pos, *f));
            names.removeDuplicates();
            addItems(names);
        }
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
        blockSignals(false);
    }

    // The listTable pointer inside is dereferenced on every refill, so that table must outlive the
    // box.
    FilterLookup lookup_;
    QStringList fixed_;
};

} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setTextElideMode(Qt::ElideRight);
    setDefaultAlignment(Qt::AlignCenter);
    // sectionClicked fires after the base class handled press and release. Presses in the filter
    // or upper zones either never reach the base or are filtered here by pressZone_, so only
    // presses on the title part emit titleClicked.
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (pressZone_ == HeaderZone::Title)
            Q_EMIT titleClicked(logical);
    });
    // Editors are separate widgets, not painted content, so they must be moved whenever a
    // section's size, order or the header geometry changes.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeFilterEditors);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeFilterEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::placeFilterEditors);
    // Computed before any model is set, so the header has a one-level height from the start.
    updateMetrics();
}

void GridHeader::setGridModel(GridModel *model)
{
    model_ = model;
    setModel(model);
    // A reset with the same column count keeps the existing editors and the text typed in them,
    // and only moves them. A different count rebuilds them all.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (int(editors_.size()) != count())
            columnsReset();
        else
            placeFilterEditors();
    });
    // Builds the editors and metrics for the model's current columns.
    columnsReset();
}

bool GridHeader::hasUpper(int logical) const
{
    // Out of range, including the -1 that logicalIndexAt gives between sections, counts as having
    // no upper part.
    if (!model_ || logical < 0 || logical >= int(model_->columns().size()))
        return false;
    return !splitTitle(model_->columns()[size_t(logical)].title).upper.isEmpty();
}

void GridHeader::updateMetrics()
{
    // Heights follow the font. For example, a font 16 px high gives 20 px title lines and a 22 px
    // filter row.
    const QFontMetrics fm(font());
    metrics_.lineHeight = fm.height() + 4;
    metrics_.filterHeight = fm.height() + 6;
    int levels = 1;
    // Two levels as soon as any visible column has an upper title part; hidden columns never add
    // the band level.
    if (model_)
        for (const GridColumn &c : model_->columns())
            if (c.visible && !splitTitle(c.title).upper.isEmpty())
                levels = 2;
    metrics_.levels = levels;
}

QSize GridHeader::sizeHint() const
{
    // Keeps the base width and replaces only the height with the one from the metrics.
    QSize s = QHeaderView::sizeHint();
    s.setHeight(metrics_.height());
    return s;
}

void GridHeader::setFilterRowVisible(bool on)
{
    // No-op when unchanged. Otherwise updateGeometry makes the layout ask sizeHint for the new
    // height, and the editors are shown or hidden.
    if (metrics_.filterRow == on)
        return;
    metrics_.filterRow = on;
    updateGeometry();
    placeFilterEditors();
}

QWidget *GridHeader::filterEditor(int col) const
{
    // Indexes are the model's logical column indexes as of the last columnsReset; out of range
    // gives null.
    return col >= 0 && col < int(editors_.size()) ? editors_[size_t(col)] : nullptr;
}

void GridHeader::setFilterEditorText(int col, const QString &text)
{
    // Programmatic setText or setEditText emits neither textEdited nor editingFinished, so this
    // does not itself trigger filterEdited.
    if (auto *e = qobject_cast<QLineEdit *>(filterEditor(col)))
        e->setText(text);
    else if (auto *b = qobject_cast<QComboBox *>(filterEditor(col)))
        b->setEditText(text);
}

QString GridHeader::filterEditorText(int col) const
{
    if (auto *e = qobject_cast<QLineEdit *>(filterEditor(col)))
        return e->text();
    if (auto *b = qobject_cast<QComboBox *>(filterEditor(col)))
        return b->currentText();
    // An empty string when the column has no editor.
    return {};
}

void GridHeader::columnsReset()
{
    // Deleting a box also deletes its child pause timer and disconnects its lambdas.
    for (QWidget *w : editors_)
        delete w;
    editors_.clear();
    updateMetrics();
    if (!model_)
        return;
    // Each lambda captures col by value, so the editors stay tied to the column positions of this
    // build until the next columnsReset.
    for (int col = 0; col < int(model_->columns().size()); ++col) {
        const GridColumn &c = model_->columns()[size_t(col)];
        QWidget *editor = nullptr;
        // A lookup or a pick list gives a drop-down box; any other column gets a plain line edit.
        // Both start with the column's stored filterText.
        if (c.filterLookup.isSet() || !c.filterPickList.isEmpty()) {
            auto *box = new LookupFilterBox(c.filterLookup, c.filterPickList, viewport());
            box->setEditText(c.filterText);
            connect(box, &QComboBox::activated, this, [this, col, box] { Q_EMIT filterEdited(col, box->currentText()); });
            connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, col, box] { Q_EMIT filterEdited(col, box->currentText()); });
            // A name typed filters once the typing pauses, as completed by the box's list.
            auto *pause = new QTimer(box);
            pause->setSingleShot(true);
            pause->setInterval(kTypingPause);
            connect(box->lineEdit(), &QLineEdit::textEdited, pause, [box, pause] {
                box->fillOnce();
                pause->start();
            });
            connect(pause, &QTimer::timeout, this, [this, col, box] { Q_EMIT filterEdited(col, box->currentText()); });
            editor = box;
        } else {
            auto *line = new QLineEdit(c.filterText, viewport());
            line->setFrame(false);
            connect(line, &QLineEdit::editingFinished, this, [this, col, line] { Q_EMIT filterEdited(col, line->text()); });
            editor = line;
        }
        // The object name is built from the field name, so each editor can be found by its
        // column's field.
        editor->setObjectName(QStringLiteral("filter_") + c.fieldName);
        // The tooltip text depends on whether the editor is a combo box or a line edit.
        editor->setToolTip(qobject_cast<QComboBox *>(editor)
                               ? QStringLiteral("Отбор: значение из списка (Alt+↓) целиком — набранное дополняется "
                                                "по списку; или =, <>, NULL, NOT NULL, IN (…), AND, OR")
                               : QStringLiteral("Отбор: значение, =, <>, <, >, <=, >=, NULL, NOT NULL, IN (…), AND, OR"));
        editors_.push_back(editor);
    }
    // The number of levels may have changed, so the height hint is refreshed before placement.
    updateGeometry();
    placeFilterEditors();
}

void GridHeader::placeFilterEditors()
{
    for (int col = 0; col < int(editors_.size()); ++col) {
        QWidget *e = editors_[size_t(col)];
        // col < count() covers editors beyond the header's sections, for example after a reset and
        // before the rebuild.
        const bool shown = metrics_.filterRow && !isSectionHidden(col) && col < count();
        if (!shown) {
            e->hide();
            continue;
        }
        // sectionViewportPosition includes horizontal scrolling. The 1 px inset leaves the frame
        // that paintSection draws around the filter cell visible.
        const QRect r = metrics_.filterRect(sectionViewportPosition(col), sectionSize(col)).adjusted(1, 1, -1, -1);
        e->setGeometry(r);
        e->show();
    }
}

void GridHeader::drawBox(QPainter *p, const QRect &r, const QString &text, Qt::Alignment align) const
{
    // Draws a styled section face as a middle section, then text inset 3 px at each side, centred
    // vertically and elided on the right to fit.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    const QRect tr = r.adjusted(3, 0, -3, 0);
    p->setPen(palette().color(QPalette::ButtonText));
    p->drawText(tr, int(align | Qt::AlignVCenter), fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
}

void GridHeader::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    if (!model_ || logical >= int(model_->columns().size()))
        return;
    const GridColumn &c = model_->columns()[size_t(logical)];
    const TitleParts parts = splitTitle(c.title);
    // Only the lower part of the title is drawn here; the upper parts are drawn as bands in
    // paintEvent.
    const QRect title = metrics_.titleRect(rect.x(), rect.width(), !parts.upper.isEmpty());
    const bool marked = c.sortMarker != SortMarker::None;
    // A marked column gives up 16 px at the right of its title area to the marker box.
    const int markerSpace = marked ? 16 : 0;
    p->save();
    drawBox(p, title.adjusted(0, 0, -markerSpace, 0), parts.lower, Qt::AlignHCenter);
    if (marked) {
        // The marker box continues the title's face; a triangle points down for ascending,
        // up for descending, with the marking order above it when several columns are marked.
        const QRect m(title.right() - markerSpace + 1, title.y(), markerSpace, title.height());
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = m;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
        int marks = 0;
        // Counts markers on every column, hidden ones included, to decide whether the order number
        // is drawn.
        for (const GridColumn &o : model_->columns())
            if (o.sortMarker != SortMarker::None)
                ++marks;
        // With several marked columns the order number stands above the triangle.
        QPointF c0 = QRectF(m).center();
        // For example, in a marker box 20 px high at y 0 the triangle centre drops from 10 to
        // 14.4, and the number fills the top 11 px.
        if (marks > 1)
            c0.setY(m.y() + m.height() * 0.72);
        QPainterPath tri;
        // Down: the flat edge lies 2 px above the centre and the apex 3 px below, so the triangle
        // points down; the else branch mirrors it.
        if (c.sortMarker == SortMarker::Down) {
            tri.moveTo(c0.x() - 4, c0.y() - 2);
            tri.lineTo(c0.x() + 4, c0.y() - 2);
            tri.lineTo(c0.x(), c0.y() + 3);
        } else {
            tri.moveTo(c0.x() - 4, c0.y() + 3);
            tri.lineTo(c0.x() + 4, c0.y() + 3);
            tri.lineTo(c0.x(), c0.y() - 2);
        }
        tri.closeSubpath();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillPath(tri, palette().color(QPalette::ButtonText));
        if (marks > 1) {
            QFont small = font();
            // The number uses 75 % of the font's point size, but never less than 5 points.
            small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.75));
            p->setFont(small);
            p->drawText(QRect(m.x(), m.y(), m.width(), int(m.height() * 0.55)), Qt::AlignCenter,
                        QString::number(c.sortIndex));
        }
    }
    // Paints the empty cell behind the filter editor so a hidden or inset editor still shows a
    // framed cell.
    if (metrics_.filterRow) {
        const QRect f = metrics_.filterRect(rect.x(), rect.width());
        p->fillRect(f, palette().color(QPalette::Base));
        p->setPen(palette().color(QPalette::Mid));
        p->drawRect(f.adjusted(0, 0, -1, -1));
    }
    // Pen, font and render hint were changed above, so the painter is restored for the next
    // section.
    p->restore();
}

void GridHeader::paintEvent(QPaintEvent *e)
{
    // The base class has painted every section. With two levels the upper bands are drawn over
    // them afterwards.
    QHeaderView::paintEvent(e);
    if (!model_ || metrics_.levels < 2)
        return;
    std::vector<BandInput> cols;
    // Walks visual positions so the bands are built from columns in on-screen order, skipping
    // hidden columns and sections the model lacks.
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical) || logical >= int(model_->columns().size()))
            continue;
        cols.push_back({logical, sectionViewportPosition(logical), sectionSize(logical),
                        splitTitle(model_->columns()[size_t(logical)].title).upper});
    }
    // QHeaderView paints into its viewport, so the bands are drawn there too.
    QPainter p(viewport());
    for (const HeaderBand &b : headerBands(cols))
        drawBox(&p, metrics_.upperRect(b.x, b.width), b.title, Qt::AlignHCenter);
}

void GridHeader::mousePressEvent(QMouseEvent *e)
{
    // The zone depends on the press height and on whether the column under the cursor has an upper
    // title part.
    pressZone_ = zoneAt(metrics_, e->pos().y(), hasUpper(logicalIndexAt(e->pos())));
    // Presses in the filter row or in no zone never reach the base class, so they cannot start
    // section selection, moves or resizes.
    if (pressZone_ == HeaderZone::Filter || pressZone_ == HeaderZone::None)
        return;
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent *e)
{
    // A drag that began in the filter row is swallowed while a button is held. Moves without
    // buttons still reach the base class.
    if (pressZone_ == HeaderZone::Filter && e->buttons())
        return;
    QHeaderView::mouseMoveEvent(e);
}

} // namespace grid
