/*
 * Exposes a memtable::Table as a Qt table model. Rows are the table's records, plus one extra row
 * at insertPosition while the table is in Insert state, and tablePosition and modelRow convert
 * between the two numberings. Columns come from setColumns or, when none are given, from the
 * table's visible fields; resolveFields caches a Field pointer per column. Table signals become
 * row inserts, removals and repaint notifications, and footers are recomputed lazily. Selection is
 * held as row ids rather than model rows and is pruned by followRows. Edits go through setData
 * inside guarded.
 */
#include "gridmodel.h"

#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QtGlobal>

namespace grid {

using memtable::Field;
using memtable::Table;
using memtable::TableState;

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setTable(Table *table)
{
    // Drops every connection from the old table to this model, so its signals no longer reach the
    // new setup.
    if (table_)
        disconnect(table_, nullptr, this, nullptr);
    beginResetModel();
    table_ = table;
    selection_.clear();
    // Generated columns are cleared so resolveFields rebuilds them from the new table's fields;
    // columns passed in are kept and only re-resolved.
    if (defaultColumns_)
        columns_.clear();
    resolveFields();
    footersDirty_ = true;
    endResetModel();
    // Set after the reset as the baseline that tableRowsChanged compares row counts against.
    cachedRows_ = rowCount();
    if (!table)
        return;
    connect(table, &Table::activeChanged, this, [this] {
        // Another folder, or the same read again: no row is the one selected before.
        clearSelection();
        tableRowsChanged();
    });
    connect(table, &Table::rowsChanged, this, &GridModel::tableRowsChanged);
    connect(table, &Table::stateChanged, this, &GridModel::tableStateChanged);
    connect(table, &Table::recordChanged, this, &GridModel::tableRecordChanged);
    connect(table, &Table::currentChanged, this, [this] {
        // The current row marker lives in the vertical header, so every row's header repaints when
        // the current record moves.
        if (rowCount() > 0)
            Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        Q_EMIT tableCurrentChanged();
    });
}

void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    // An empty list means the columns are generated from the table's visible fields.
    defaultColumns_ = columns.empty();
    columns_ = std::move(columns);
    resolveFields();
    footersDirty_ = true;
    endResetModel();
}

// For in-place changes to columns_ without a model reset: pointers are re-resolved and headers and
// footers repaint.
void GridModel::columnsChanged()
{
    resolveFields();
    footersDirty_ = true;
    if (!columns_.empty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
    Q_EMIT footersChanged();
}

void GridModel::resolveFields()
{
    // Fields are added only while the list is empty, so repeated calls do not duplicate generated
    // columns.
    if (defaultColumns_ && columns_.empty() && table_) {
        for (int i = 0; i < table_->fieldCount(); ++i) {
            const Field &f = table_->field(i);
            if (f.visible())
                columns_.push_back(GridColumn::forField(f.name(), f.displayName()));
        }
    }
    // fields_ runs parallel to columns_. An entry is null when there is no table or the name is
    // unknown.
    fields_.clear();
    for (GridColumn &c : columns_) {
        Field *f = table_ ? table_->findField(c.fieldName) : nullptr;
        fields_.push_back(f);
        // An empty title is filled with the field's display name and stays in the column from then
        // on.
        if (c.title.isEmpty() && f)
            c.title = f->displayName();
    }
}

Field *GridModel::field(int col) const
{
    return col >= 0 && col < int(fields_.size()) ? fields_[size_t(col)] : nullptr;
}

Field *GridModel::editField(int col) const
{
    Field *f = field(col);
    // Calculated fields cannot be edited. A lookup field edits its key field when it has exactly
    // one: "CustId" resolves, "A;B" gives null.
    if (f && f->isCalculated())
        return nullptr; // shown only
    if (!f || !f->isLookup())
        return f;
    const QStringList keys = f->keyFields().split(u';', Qt::SkipEmptyParts);
    return keys.size() == 1 ? table_->findField(keys.first()) : nullptr;
}

bool GridModel::guarded(const std::function<void()> &work) const
{
    // A guard_ hook, when set, runs the work and decides the result. Otherwise std::exception
    // failures are logged and reported as false; other exception types propagate.
    if (guard_)
        return guard_(work);
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        return false;
    }
}

int GridModel::insertRow() const
{
    if (!table_ || table_->state() != TableState::Insert)
        return -1;
    return table_->insertPosition();
}

// For example, with an insert at 2: rows 0 and 1 map to positions 0 and 1, row 2 is the insert
// buffer (-1), and row 3 maps to position 2.
int GridModel::tablePosition(int row) const
{
    const int ins = insertRow();
    if (ins < 0 || row < ins)
        return row;
    return row == ins ? -1 : row - 1;
}

int GridModel::modelRow(int pos) const
{
    // Inverse of tablePosition: with an insert at 2, position 2 is model row 3 and position 1
    // stays 1.
    const int ins = insertRow();
    return ins >= 0 && pos >= ins ? pos + 1 : pos;
}

int GridModel::currentRow() const
{
    if (!table_ || !table_->isActive())
        return -1;
    const int ins = insertRow();
    // While inserting, the new row is current, not the table's position.
    if (ins >= 0)
        return ins;
    return table_->position();
}

QVariant GridModel::value(int row, int col) const
{
    Field *f = field(col);
    if (!f || !table_ || !table_->isActive())
        return {};
    const int pos = tablePosition(row);
    if (pos < 0)
        return f->value(); // the row being inserted: its buffer
    return table_->valueAt(pos, *f);
}

void GridModel::setRowMarker(RowMarker marker, const QString &iconField)
{
    marker_ = std::move(marker);
    markIconField_ = iconField;
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::optional<RowMark> GridModel::rowMark(int row) const
{
    // The marker callback sees the raw cells of the row, not formatted values.
    if (!marker_ || !table_ || !table_->isActive())
        return std::nullopt;
    const int pos = tablePosition(row);
    const memtable::Cell *cells = nullptr;
    // The row being inserted or edited shows its buffer; every other row its own cells (during an
    // insert the table's position is the row after the new one, not a row being edited).
    if (pos < 0 || (table_->state() == TableState::Edit && pos == table_->position()))
        cells = table_->currentCells();
    else if (const memtable::RowId id = table_->rowIdAt(pos); id != memtable::kNoRow)
        cells = table_->store().row(id);
    return cells ? marker_(*table_, cells) : std::nullopt;
}

// ------------------------------------------------------------------ selected rows

memtable::RowId GridModel::rowId(int row) const
{
    // Out of range, an inactive table and the row being inserted all give kNoRow.
    if (!table_ || !table_->isActive() || row < 0 || row >= rowCount())
        return memtable::kNoRow;
    const int pos = tablePosition(row);
    return pos < 0 ? memtable::kNoRow : table_->rowIdAt(pos);
}

bool GridModel::isRowSelected(int row) const
{
    if (selection_.isEmpty())
        return false;
    const memtable::RowId id = rowId(row);
    return id != memtable::kNoRow && selection_.contains(id);
}

namespace {
QString filterState(Table *t) { return t && t->filtered() ? t->filterText() : QString(); }
} // namespace

void GridModel::selectRows(int from, int to, bool add)
{
    // Without add, the set is emptied with retain rather than clear.
    if (!add)
        selection_.retain([](memtable::RowId) { return false; });
    // The range is swapped and clamped: selectRows(5, 2) on 4 rows selects rows 2 and 3. The
    // insert row is skipped.
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, rowCount() - 1);
    for (int row = from; row <= to; ++row)
        if (const memtable::RowId id = rowId(row); id != memtable::kNoRow)
            selection_.add(id);
    // Records the filter the selection was made under, so followRows drops the selection once the
    // filter changes.
    selectionFilter_ = filterState(table_);
    Q_EMIT selectionChanged();
}

void GridModel::toggleRowSelected(int row)
{
    const memtable::RowId id = rowId(row);
    if (id == memtable::kNoRow)
        return;
    selection_.toggle(id);
    selectionFilter_ = filterState(table_);
    Q_EMIT selectionChanged();
}

void GridModel::selectAllRows()
{
    // With no rows the range is empty, yet selectionChanged is still emitted.
    selectRows(0, rowCount() - 1, false);
}

void GridModel::clearSelection()
{
    // Emits only if there was something to clear: selected ids or an anchor.
    const bool had = !selection_.isEmpty() || selection_.anchor() != memtable::kNoRow;
    selection_.clear();
    if (had)
        Q_EMIT selectionChanged();
}

int GridModel::selectionAnchor() const
{
    const memtable::RowId anchor = selection_.anchor();
    if (anchor == memtable::kNoRow)
        return -1;
    // Scans the model rows. -1 when the anchor's row is no longer shown.
    for (int row = 0, n = rowCount(); row < n; ++row)
        if (rowId(row) == anchor)
            return row;
    return -1;
}

void GridModel::setSelectionAnchor(int row) { selection_.setAnchor(rowId(row)); }

std::vector<int> GridModel::selectedRows() const
{
    std::vector<int> out;
    if (selection_.isEmpty())
        return out;
    out.reserve(size_t(selection_.count()));
    // Rows come out in ascending model order, whatever order they were selected in.
    for (int row = 0, n = rowCount(); row < n; ++row)
        if (isRowSelected(row))
            out.push_back(row);
    return out;
}

std::vector<memtable::RowId> GridModel::selectedRowIds() const
{
    std::vector<memtable::RowId> out;
    for (int row : selectedRows())
        out.push_back(rowId(row));
    return out;
}

void GridModel::followRows()
{
    if (selection_.isEmpty())
        return;
    bool changed = false;
    // An inactive table or changed filter text discards the whole selection. Otherwise only ids
    // whose bookmark is no longer valid are dropped.
    if (!table_ || !table_->isActive() || filterState(table_) != selectionFilter_) {
        selection_.clear();
        changed = true;
    } else {
        Table *t = table_;
        changed = selection_.retain([t](memtable::RowId id) { return t->bookmarkValid(id); });
    }
    if (changed)
        Q_EMIT selectionChanged();
}

QString GridModel::formatValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A QDate is shown as day.month.four-digit year. Other values use QVariant's string
    // conversion.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

QString GridModel::displayText(int row, int col) const { return formatValue(value(row, col)); }

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !table_ || !table_->isActive())
        return 0;
    // One more row than the table has records while in Insert state.
    return table_->recordCount() + (table_->state() == TableState::Insert ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), col);
    case Qt::EditRole: {
        Field *f = field(col);
        // A lookup column with a single key gives the editor the key value rather than the shown
        // text; the insert row reads the field buffer.
        if (f && f->isLookup() && editField(col)) {
            const int pos = tablePosition(index.row());
            return pos < 0 ? editField(col)->value() : table_->valueAt(pos, *editField(col));
        }
        return value(index.row(), col);
    }
    case Qt::TextAlignmentRole: {
        Field *f = field(col);
        // Word and Smallint fields are right-aligned; everything else is left-aligned.
        const bool number = f && (f->type() == memtable::FieldType::Word || f->type() == memtable::FieldType::Smallint);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // The highlight for an empty required cell takes precedence over the row mark's
        // background.
        if (highlightRequired_ && field(col) && field(col)->required() && value(index.row(), col).isNull())
            return QBrush(QColor(255, 250, 205));
        if (const auto mark = rowMark(index.row()); mark && mark->background.isValid())
            return QBrush(mark->background);
        return {};
    case Qt::DecorationRole:
        // The mark's icon appears only in the column whose field name matches markIconField_,
        // ignoring case.
        if (marker_ && columns_[size_t(col)].fieldName.compare(markIconField_, Qt::CaseInsensitive) == 0)
            if (const auto mark = rowMark(index.row()))
                return mark->icon;
        return {};
    case Qt::ToolTipRole: {
        QStringList tip;
        if (const auto mark = rowMark(index.row()); mark && !mark->toolTip.isEmpty())
            tip << mark->toolTip;
        const EditorKind kind = editorKind(*this, col);
        // The drop-down hint is added only for list editors on cells that are editable.
        if ((kind == EditorKind::LookupDropDown || kind == EditorKind::PickList) && (flags(index) & Qt::ItemIsEditable))
            tip << dropDownCellHint();
        return tip.isEmpty() ? QVariant() : QVariant(tip.join(u'\n'));
    }
    case RequiredRole:
        return field(col) && field(col)->required();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical)
        return {};
    if (section < 0 || section >= int(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return columns_[size_t(section)].title;
    if (role == FooterRole)
        return footerText(section);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!index.isValid() || !table_)
        return fl;
    const GridColumn &c = columns_[size_t(index.column())];
    // A read-only table or column, or a column without a resolved field, stays read-only.
    if (table_->readOnly() || c.readOnly || !field(index.column()))
        return fl;
    // An Ellipsis column is editable even when editField gives null, for example on a calculated
    // field.
    if (editField(index.column()) || c.editor == EditorKind::Ellipsis)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &v, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !table_)
        return false;
    Field *target = editField(index.column());
    if (!target)
        return false;
    return guarded([&] {
        const int pos = tablePosition(index.row());
        // When the table is already editing, its position is left alone and the value goes into
        // the current buffer.
        if (pos >= 0 && !table_->isEditing() && table_->position() != pos)
            table_->setPosition(pos);
        if (!table_->isEditing())
            table_->edit();
        // Strings go through setAsString so the field parses them; other values are set directly.
        // The result is guarded's.
        if (v.typeId() == QMetaType::QString)
            target->setAsString(v.toString());
        else
            target->setValue(v);
    });
}

void GridModel::tableRowsChanged()
{
    // The selection is pruned before views react to the row changes.
    followRows();
    // Rows come and go at the end and the rest repaint: a reset would also reset the columns.
    footersDirty_ = true;
    updating_ = true;
    const int now = rowCount();
    // For example, going from 10 to 12 rows inserts rows 10 and 11 at the end, then all 12 rows
    // repaint.
    if (now > cachedRows_) {
        beginInsertRows({}, cachedRows_, now - 1);
        cachedRows_ = now;
        endInsertRows();
    } else if (now < cachedRows_) {
        beginRemoveRows({}, now, cachedRows_ - 1);
        cachedRows_ = now;
        endRemoveRows();
    }
    if (now > 0 && !columns_.empty()) {
        Q_EMIT dataChanged(index(0, 0), index(now - 1, int(columns_.size()) - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, now - 1);
    }
    updating_ = false;
    Q_EMIT footersChanged();
    Q_EMIT tableCurrentChanged();
}

void GridModel::tableStateChanged()
{
    footersDirty_ = true;
    // Entering or leaving Insert adds or removes the buffer row, so that case is handled as a row
    // change.
    if (rowCount() != cachedRows_) {
        tableRowsChanged();
        return;
    }
    // Otherwise only the current row's cells and the vertical headers repaint.
    const int r = currentRow();
    if (r >= 0 && !columns_.empty())
        Q_EMIT dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
    if (cachedRows_ > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, cachedRows_ - 1);
    Q_EMIT footersChanged();
}

void GridModel::tableRecordChanged()
{
    footersDirty_ = true;
    const int r = currentRow();
    if (r >= 0 && !columns_.empty())
        Q_EMIT dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
    Q_EMIT footersChanged();
}

// Count uses recordCount, so the insert buffer is not counted. Sum adds non-null record values as
// integers and adds the buffer's value while inserting. For example, records 3, null and 5 plus a
// buffer of 2 give 10.
void GridModel::computeFooters() const
{
    footersDirty_ = false;
    footers_.assign(columns_.size(), QString());
    if (!table_ || !table_->isActive())
        return;
    const int rows = rowCount();
    for (size_t c = 0; c < columns_.size(); ++c) {
        const GridColumn &col = columns_[c];
        switch (col.footer) {
        case FooterKind::None:
            break;
        case FooterKind::Text:
            footers_[c] = col.footerText;
            break;
        case FooterKind::Count:
            footers_[c] = QString::number(table_->recordCount());
            break;
        case FooterKind::Sum: {
            Field *f = fields_[c];
            if (!f)
                break;
            qint64 sum = 0;
            const int n = table_->recordCount();
            for (int pos = 0; pos < n; ++pos) {
                const QVariant v = table_->valueAt(pos, *f);
                if (!v.isNull())
                    sum += v.toLongLong();
            }
            if (rows > n)
                sum += f->asInteger();
            footers_[c] = QString::number(sum);
            break;
        }
        }
    }
}

QString GridModel::footerText(int col) const
{
    // Footers are recomputed only on first read after any change marked them dirty.
    if (footersDirty_)
        computeFooters();
    return col >= 0 && col < int(footers_.size()) ? footers_[size_t(col)] : QString();
}

EditorKind editorKind(const GridModel &model, int col)
{
    // col is used unchecked, so it must be a valid column.
    const EditorKind k = model.columns()[size_t(col)].editor;
    if (k != EditorKind::Auto)
        return k;
    const memtable::Field *f = model.field(col);
    // Auto resolves to a lookup drop-down for lookup fields and to plain text otherwise.
    return f && f->isLookup() ? EditorKind::LookupDropDown : EditorKind::Text;
}

// Every kind except Auto and Text gets a button in the cell.
bool hasCellButton(EditorKind kind) { return kind != EditorKind::Auto && kind != EditorKind::Text; }

QString dropDownCellHint()
{
    return QStringLiteral("Список: Alt+↓ или кнопка в ячейке; открывается на значении ячейки, а в пустой "
                          "ячейке — на первой строке");
}

} // namespace grid
