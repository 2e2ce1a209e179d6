/*
 * Creates each cell's in-place editor according to the column's editor kind and moves values
 * between the editor and the model. An editor gets its value from the edit role. pendingValue
 * decides whether closing it writes anything, and setModelData puts the typed value back into the
 * editor when the model refuses it. Painting shades selected rows with a blend of highlight and
 * base and draws a button on the current editable cell. keepListSize ties each drop-down list's
 * size to its column so the user's resizing is kept.
 */
#include "griddelegate.h"

#include "dropdown.h"
#include "gridmodel.h"
#include "memtable/table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>

namespace grid {

using memtable::Field;

namespace {

// A line editor with an ellipsis button; read-only where the cell shows a lookup value.
class EllipsisEditor : public QWidget
{
public:
    // The line takes the widget's focus, and the button never takes focus, so clicking it does not
    // end the edit.
    EllipsisEditor(QWidget *parent, bool readOnly) : QWidget(parent)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        line = new QLineEdit(this);
        line->setFrame(false);
        line->setReadOnly(readOnly);
        button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        button->setFocusPolicy(Qt::NoFocus);
        l->addWidget(line, 1);
        l->addWidget(button);
        setFocusProxy(line);
    }
    QLineEdit *line;
    QToolButton *button;
};

} // namespace

void GridDelegate::keepListSize(DropDownBox *box, int col) const
{
    const GridColumn &c = model_->columns()[size_t(col)];
    box->setMaxVisibleItems(std::max(1, c.dropDownRows));
    box->setMinimumListWidth(c.dropDownWidth);
    // A size the user gives the list is the column's from then on (and saved with its layout).
    QPointer<GridModel> model = model_;
    // The model is held through a QPointer and col is checked, because the list can still be
    // resized after the model or its columns have gone.
    box->onListResized = [model, box, col](QSize size) {
        if (!model || col >= int(model->columns().size()))
            return;
        GridColumn &column = model->column(col);
        column.dropDownWidth = size.width();
        const int row = std::max(1, box->view()->sizeHintForRow(0));
        // The row count is the viewport height over one row's height: 150 px over 20 px rows gives
        // 7. The floors of 1 keep the division and the stored count from reaching zero.
        column.dropDownRows = std::max(1, box->view()->viewport()->height() / row);
    };
}

GridDelegate::GridDelegate(GridModel *model, QAbstractItemView *view)
    : QStyledItemDelegate(view), model_(model), view_(view)
{
}

QRect GridDelegate::buttonRect(const QRect &cell)
{
    // The button is 16 px wide or half the cell, whichever is less: a cell 20 px wide gets 10 px.
    // QRect::right() is the last pixel, hence the +1.
    const int w = std::min(16, cell.width() / 2);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int col = index.column();
    const GridColumn &c = model_->columns()[size_t(col)];
    Field *f = model_->field(col);
    Field *target = model_->editField(col);
    switch (editorKind(*model_, col)) {
    case EditorKind::LookupDropDown: {
        auto *box = new DropDownBox(parent);
        box->setFrame(false);
        // The clearing row goes first with null data; setEditorData relies on it being at index 0.
        if (c.dropDownSpecRow)
            box->addItem(QString(), QVariant());
        // Each item shows the formatted result field and carries the key as its data. No items are
        // added when the lookup table is inactive or either field is not found.
        if (memtable::Table *lt = f && f->isLookup() ? f->lookupTable() : nullptr; lt && lt->isActive()) {
            const Field *key = lt->findField(f->lookupKeyFields());
            const Field *result = lt->findField(f->lookupResultField());
            for (int pos = 0, n = lt->recordCount(); key && result && pos < n; ++pos)
                box->addItem(GridModel::formatValue(lt->valueAt(pos, *result)), lt->valueAt(pos, *key));
        }
        keepListSize(box, col);
        // Choosing an item commits and closes at once. The casts are needed because createEditor
        // is const while emitting a signal is not.
        connect(box, &QComboBox::activated, this, [this, box] {
            auto *self = const_cast<GridDelegate *>(this);
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
        return box;
    }
    case EditorKind::PickList: {
        auto *box = new DropDownBox(parent);
        box->setEditable(true);
        box->setFrame(false);
        // Typed text is used as the value but is never added to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(c.pickList);
        keepListSize(box, col);
        return box;
    }
    case EditorKind::Spin: {
        auto *spin = new QSpinBox(parent);
        spin->setFrame(false);
        // The column's limits take precedence over the field's; with no field to edit, each
        // missing limit is 0.
        spin->setRange(c.spinMin.value_or(target ? target->minValue() : 0),
                       c.spinMax.value_or(target ? target->maxValue() : 0));
        // touched, with wasNull, lets pendingValue tell an untouched null cell, whose spin shows
        // its minimum, from a real change.
        connect(spin, &QSpinBox::valueChanged, spin, [spin] { spin->setProperty("touched", true); });
        return spin;
    }
    case EditorKind::Ellipsis: {
        // Read-only when no field can be edited or the shown field is a lookup; the button still
        // works.
        auto *e = new EllipsisEditor(parent, !target || (f && f->isLookup()));
        connect(e->button, &QToolButton::clicked, this, [this, col] {
            Q_EMIT const_cast<GridDelegate *>(this)->editButtonClicked(col);
        });
        return e;
    }
    case EditorKind::Auto:
    case EditorKind::Text:
        break;
    }
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    // Text fields with a size limit cap the typing length to that size.
    if (target && memtable::isText(target->type()) && target->size() > 0)
        line->setMaxLength(target->size());
    return line;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(v.isNull() ? spin->minimum() : v.toInt());
        spin->setProperty("touched", false);
        spin->setProperty("wasNull", v.isNull());
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable()) {
            box->setEditText(GridModel::formatValue(v));
            // Typing replaces the value, as in a text cell.
            box->lineEdit()->selectAll();
        } else {
            const int i = box->findData(v);
            // A null value selects the clearing row when there is one, otherwise nothing; any
            // other value selects its key's item.
            box->setCurrentIndex(v.isNull() ? (box->findData(QVariant()) >= 0 ? 0 : -1) : i);
        }
    } else if (auto *e = dynamic_cast<EllipsisEditor *>(editor)) {
        // Shows the display text, such as a lookup's result, not the edit value.
        e->line->setText(index.data(Qt::DisplayRole).toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(GridModel::formatValue(v));
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Writing puts the row into edit first, which refreshes the open editors from the row: what
    // was typed is taken now and given back to the editor when the row refuses it.
    QString typed;
    int chosen = -1;
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        chosen = spin->value();
    else if (auto *box = qobject_cast<QComboBox *>(editor))
        box->isEditable() ? void(typed = box->currentText()) : void(chosen = box->currentIndex());
    else if (auto *e = dynamic_cast<EllipsisEditor *>(editor))
        typed = e->line->text();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        typed = line->text();
    // writeFailed_ is mutable because this override is const.
    writeFailed_ = !write(editor, model, index);
    if (!writeFailed_)
        return;
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(chosen);
    else if (auto *box = qobject_cast<QComboBox *>(editor))
        box->isEditable() ? box->setEditText(typed) : box->setCurrentIndex(chosen);
    else if (auto *e = dynamic_cast<EllipsisEditor *>(editor))
        e->line->setText(typed);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(typed);
}

std::optional<QVariant> GridDelegate::pendingValue(QWidget *editor, const QModelIndex &index) const
{
    // An editor closed without a change writes nothing, so looking at a cell never edits a row.
    const QString before = GridModel::formatValue(index.data(Qt::EditRole));
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // A null cell whose spin was never moved stays null, even though the spin shows its
        // minimum.
        if (spin->property("wasNull").toBool() && !spin->property("touched").toBool())
            return std::nullopt;
        if (spin->text() != before)
            return spin->value();
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable()) {
            if (box->currentText() != before)
                return box->currentText();
        } else if (box->currentIndex() >= 0 && box->currentData() != index.data(Qt::EditRole)) {
            return box->currentData();
        }
    } else if (auto *e = dynamic_cast<EllipsisEditor *>(editor)) {
        // A read-only ellipsis line never writes.
        if (!e->line->isReadOnly() && e->line->text() != before)
            return e->line->text();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (line->text() != before)
            return line->text();
    }
    return std::nullopt;
}

bool GridDelegate::write(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const std::optional<QVariant> v = pendingValue(editor, index);
    // Nothing to write counts as success.
    return !v || model->setData(index, *v, Qt::EditRole);
}

bool GridDelegate::hasChange(QWidget *editor, const QModelIndex &index) const
{
    return editor && pendingValue(editor, index).has_value();
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Unselected rows, and cells Qt already paints as selected, keep their normal look.
    if (!model_->isRowSelected(index.row()) || (option->state & QStyle::State_Selected))
        return;
    const QColor mark = option->palette.color(QPalette::Highlight);
    const QColor base = option->palette.color(QPalette::Base);
    // 45% highlight over 55% base: a highlight red of 0.0 over a base red of 1.0 gives 0.55.
    const double a = 0.45;
    option->backgroundBrush = QColor::fromRgbF(float(mark.redF() * a + base.redF() * (1 - a)),
                                               float(mark.greenF() * a + base.greenF() * (1 - a)),
                                               float(mark.blueF() * a + base.blueF() * (1 - a)));
}

void GridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(p, option, index);
    // The button appears only on the current cell, and only when it is editable.
    if (index != view_->currentIndex() || !(index.flags() & Qt::ItemIsEditable))
        return;
    const EditorKind kind = editorKind(*model_, index.column());
    if (!hasCellButton(kind))
        return;
    const QRect r = buttonRect(option.rect);
    QStyleOptionButton b;
    b.rect = r;
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    view_->style()->drawControl(QStyle::CE_PushButtonBevel, &b, p, view_);
    p->save();
    p->setPen(option.palette.color(QPalette::ButtonText));
    // The arrow is the default, used for the drop-down kinds.
    QString glyph = QStringLiteral("▾");
    if (kind == EditorKind::Ellipsis)
        glyph = QStringLiteral("…");
    else if (kind == EditorKind::Spin)
        glyph = QStringLiteral("↕");
    p->drawText(r, Qt::AlignCenter, glyph);
    p->restore();
}

} // namespace grid
