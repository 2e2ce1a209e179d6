/*
 * Shows a memtable Table through a GridModel in a QTableView, and keeps the view's current cell
 * and the table's current row in step in both directions. A cell move in the view reaches the
 * table in viewCurrentChanged, and a table move reaches the view through tableCurrentChanged and
 * syncViewToTable. The syncing_ flag keeps each direction from echoing back into the other. The
 * grid also provides row selection (from the row indicator, Shift or Ctrl), header filter editors,
 * sort markers, typing search, a find dialog, a footer strip and saved layouts. keepEditor_ holds
 * an editor open after the delegate fails to write its value, and applyingWidths_ tells the grid's
 * own section resizes apart from the user's.
 */
#include "datagrid.h"

#include "filterrow.h"
#include "finddialog.h"
#include "findrow.h"
#include "griddelegate.h"
#include "gridheader.h"
#include "gridparts.h"
#include "headerlayout.h"
#include "rowstext.h"
#include "sorting.h"

#include "memtable/table.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QScrollBar>

namespace grid {

using memtable::Table;
using memtable::TableState;

// The header, indicator and footer each get the model after the view has installed them. The
// footer is built hidden and becomes visible only through setOptions when options_.footer is set.
DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    model_ = new GridModel(this);
    header_ = new GridHeader(this);
    indicator_ = new RowIndicator(this);
    setModel(model_);
    setHorizontalHeader(header_);
    header_->setGridModel(model_);
    setVerticalHeader(indicator_);
    indicator_->setGridModel(model_);
    delegate_ = new GridDelegate(model_, this);
    setItemDelegate(delegate_);
    // The footer is given the header and the indicator's current width. placeFooter resets that
    // width once the viewport's real position is known.
    footer_ = new FooterBar(header_, indicator_->width(), this);
    footer_->setGridModel(model_);
    footer_->hide();

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // Goes through the grid's own setRowHeight, so the height is at least 8 pixels and the
    // indicator's default section size follows it.
    setRowHeight(fontMetrics().height() + 4);

    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        fillColumnsMenu(&menu);
        menu.exec(header_->mapToGlobal(at));
    });

    // A model reset (new table or new columns) re-applies the widths and hidden states of every
    // section, then puts the cursor back on the table's row.
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::columnsApplied);
    // Moves the view cursor to a row the table reached by itself, for example after a filter, a
    // post or a move made in code.
    connect(model_, &GridModel::tableCurrentChanged, this, &DataGrid::syncViewToTable);
    connect(model_, &GridModel::footersChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
        if (o == Qt::Horizontal)
            header_->viewport()->update();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::viewCurrentChanged);
    connect(header_, &GridHeader::titleClicked, this, &DataGrid::clickTitle);
    connect(header_, &GridHeader::filterEdited, this, &DataGrid::filterEdited);
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Only a width the user gives is the column's own; a default one follows the field.
        if (!applyingWidths_ && size > 0 && logical < int(model_->columns().size()))
            model_->column(logical).width = size;
        footer_->update();
    });
    connect(header_, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    connect(delegate_, &GridDelegate::editButtonClicked, this, &DataGrid::editButtonClicked);
    connect(model_, &GridModel::selectionChanged, this, [this] {
        viewport()->update();
        indicator_->viewport()->update();
        Q_EMIT rowSelectionChanged();
    });
    // With row selection on, a press on the indicator selects that row as a plain indicator click,
    // honouring Shift and Ctrl. Without it, the press only moves the cursor there.
    connect(indicator_, &RowIndicator::rowPressed, this, [this](int row, Qt::KeyboardModifiers mods) {
        if (options_.rowSelection)
            selectByClick(row, -1, mods, true);
        else
            moveToRow(row);
    });
    // Dragging over the indicator extends the selection from the anchor. The selection is replaced
    // only after the move succeeds, so a refused editor value leaves it as it was.
    connect(indicator_, &RowIndicator::rowDragged, this, [this](int row) {
        if (!options_.rowSelection || row == model_->currentRow())
            return;
        const int anchor = model_->selectionAnchor();
        if (anchor >= 0 && moveToRow(row))
            model_->selectRows(anchor, row, false);
    });
}

DataGrid::~DataGrid() = default;

// Stops listening to the old table before the switch, so its state changes no longer reach this
// grid.
void DataGrid::setTable(Table *table)
{
    if (Table *old = model_->table())
        disconnect(old, &Table::stateChanged, this, &DataGrid::tableStateChanged);
    // Discarded before the model switches, so an open editor never writes its text into the new
    // table.
    discardEditor();
    model_->setTable(table);
    // Seeds the editing flag, so the first stateChanged from the new table is compared against its
    // real state.
    tableWasEditing_ = table && table->isActive() && table->isEditing();
    if (table)
        connect(table, &Table::stateChanged, this, &DataGrid::tableStateChanged);
    syncViewToTable();
}

// Acts only on the change from editing to not editing. An edit that merely starts leaves any
// editor alone.
void DataGrid::tableStateChanged()
{
    Table *t = table();
    const bool editing = t && t->isActive() && t->isEditing();
    // A row posted or cancelled from elsewhere leaves no editor standing over it.
    if (tableWasEditing_ && !editing)
        discardEditor();
    tableWasEditing_ = editing;
}

Table *DataGrid::table() const { return model_->table(); }

void DataGrid::setColumns(std::vector<GridColumn> columns) { model_->setColumns(std::move(columns)); }

const std::vector<GridColumn> &DataGrid::columns() const { return model_->columns(); }

// Case-insensitive match on the field name, returning the first match, or -1 when no column uses
// that field.
int DataGrid::columnIndex(const QString &fieldName) const
{
    for (int i = 0; i < int(columns().size()); ++i)
        if (columns()[size_t(i)].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The footer's visibility changes the viewport's bottom margin, which updateGeometries recomputes.
void DataGrid::setOptions(const DataGridOptions &o)
{
    options_ = o;
    model_->setHighlightRequired(o.highlightRequired);
    footer_->setVisible(o.footer);
    updateGeometries();
    viewport()->update();
}

void DataGrid::setErrorHandler(GridModel::Guard guard) { model_->setGuard(std::move(guard)); }

// Picks a character count from the field type and takes the larger of that text width and the
// title's width. Types outside the switch, and columns without a field, keep 10 characters.
// Example: a String field of size 50 clamps to 24 characters; with an average character width of 7
// this gives 24*7+8 = 176 pixels, unless the title needs more.
int DataGrid::defaultWidth(int col) const
{
    const QFontMetrics fm(font());
    const GridColumn &c = columns()[size_t(col)];
    int chars = 10;
    if (const memtable::Field *f = model_->field(col)) {
        switch (f->type()) {
        case memtable::FieldType::Guid: chars = 38; break;
        case memtable::FieldType::Word:
        case memtable::FieldType::Smallint: chars = 6; break;
        case memtable::FieldType::Date: chars = 10; break;
        case memtable::FieldType::String: chars = std::clamp(f->size(), 4, 24); break;
        }
    }
    const int text = chars * fm.averageCharWidth() + 8;
    const int title = fm.horizontalAdvance(splitTitle(c.title).lower) + 12;
    return std::max(text, title);
}

// A stored width of 0 or less means the column has no width of its own and gets defaultWidth.
// applyingWidths_ stops the sectionResized handler from recording these sizes as user widths.
void DataGrid::columnsApplied()
{
    applyingWidths_ = true;
    for (int i = 0; i < int(columns().size()); ++i) {
        const GridColumn &c = columns()[size_t(i)];
        header_->resizeSection(i, c.width > 0 ? c.width : defaultWidth(i));
        header_->setSectionHidden(i, !c.visible);
    }
    applyingWidths_ = false;
    header_->columnsReset();
    updateGeometries();
    syncViewToTable();
}

// Does nothing for an out-of-range column or an unchanged state. It refuses to hide the last
// visible column, so the grid always keeps at least one column shown.
void DataGrid::setColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= int(columns().size()) || columns()[size_t(col)].visible == visible)
        return;
    if (!visible) {
        int shown = 0;
        for (const GridColumn &c : columns())
            shown += c.visible ? 1 : 0;
        if (shown <= 1)
            return;
    }
    model_->column(col).visible = visible;
    applyingWidths_ = true;
    header_->setSectionHidden(col, !visible);
    // A column being shown again gets its stored width, or its default width, before the filter
    // editors are placed.
    if (visible)
        header_->resizeSection(col, columns()[size_t(col)].width > 0 ? columns()[size_t(col)].width : defaultWidth(col));
    applyingWidths_ = false;
    model_->columnsChanged();
    header_->placeFilterEditors();
    updateGeometries();
}

// Lists the columns in their visual order, so the menu reads like the header.
void DataGrid::fillColumnsMenu(QMenu *menu)
{
    for (int v = 0; v < header_->count(); ++v) {
        const int col = header_->logicalIndex(v);
        if (col < 0 || col >= int(columns().size()))
            continue;
        const GridColumn &c = columns()[size_t(col)];
        QString title = c.title.isEmpty() ? c.fieldName : c.title;
        // A '|' in a title is shown as ": ", and '&' is doubled so that QAction shows it instead
        // of taking it as a mnemonic.
        QAction *a = menu->addAction(title.replace(u'|', QStringLiteral(": ")).replace(u'&', QStringLiteral("&&")));
        a->setCheckable(true);
        a->setChecked(c.visible);
        connect(a, &QAction::toggled, this, [this, col](bool on) { setColumnVisible(col, on); });
    }
}

// Measures the title and every row's display text, so the cost grows with the row count. The
// result never narrows the column below its current width and is capped at maxWidth. Example:
// title 60, widest text 150+12 = 162, current width 100 and maxWidth 300 give 162. The width is
// stored as the column's own.
void DataGrid::fitColumnToContents(int col, int maxWidth)
{
    if (col < 0 || col >= int(columns().size()))
        return;
    const QFontMetrics fm(font());
    int text = fm.horizontalAdvance(splitTitle(columns()[size_t(col)].title).lower) + 12;
    for (int r = 0, n = model_->rowCount(); r < n; ++r)
        text = std::max(text, fm.horizontalAdvance(model_->displayText(r, col)) + 12);
    const int width = std::min(std::max(text, columnWidth(col)), maxWidth);
    model_->column(col).width = width;
    header_->resizeSection(col, width);
}

// The indicator's minimum section size is lowered first when needed, so that a default size below
// the old minimum takes effect.
void DataGrid::setRowHeight(int h)
{
    rowHeight_ = std::max(h, 8);
    indicator_->setMinimumSectionSize(std::min(rowHeight_, indicator_->minimumSectionSize()));
    indicator_->setDefaultSectionSize(rowHeight_);
    updateGeometries();
}

// ------------------------------------------------------------------ current row

void DataGrid::syncViewToTable()
{
    // Does nothing while the table's row lies outside the model's rows, such as during a reset.
    const int row = model_->currentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex cur = currentIndex();
    // The cursor is already on that row, so only a repaint is needed for the table's changed
    // values.
    if (cur.isValid() && cur.row() == row) {
        viewport()->update();
        return;
    }
    // Keeps the current column, or the last one used. If that column is gone or hidden, it falls
    // back to the first visible column in visual order; with none visible, the cursor is left as
    // it is.
    int col = cur.isValid() ? cur.column() : lastColumn_;
    if (col < 0 || col >= model_->columnCount() || header_->isSectionHidden(col)) {
        col = -1;
        for (int v = 0; v < header_->count() && col < 0; ++v)
            if (!header_->isSectionHidden(header_->logicalIndex(v)))
                col = header_->logicalIndex(v);
        if (col < 0)
            return;
    }
    // syncing_ makes viewCurrentChanged treat this as an echo and not move the table again.
    syncing_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    scrollTo(currentIndex());
}

void DataGrid::viewCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Leaving the row ends the hold that swallows typing after a refused insert.
    if (current.row() != previous.row())
        typingHeld_ = false;
    if (keepEditor_ && !syncing_ && previous.isValid() && current.row() != previous.row()) {
        // The row refused the editor's value: the cursor stays with the editor and its text.
        syncing_ = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
        if (QWidget *editor = openEditor())
            editor->setFocus();
        return;
    }
    // A move to another column restarts typing search, which works within one column.
    if (current.isValid()) {
        if (current.column() != lastColumn_)
            searchText_.clear();
        lastColumn_ = current.column();
    }
    viewport()->update();
    // Moves made by the grid itself, moves during a model update, and a cleared cursor never reach
    // the table.
    if (syncing_ || model_->isUpdating() || !current.isValid())
        return;
    // A move within the same row needs no table move.
    if (previous.isValid() && current.row() == previous.row())
        return;
    Table *t = table();
    if (!t || !t->isActive())
        return;
    const int target = current.row();
    syncing_ = true;
    // Runs through the model's guard, so a table error raised here goes to the grid's error
    // handler.
    model_->guarded([&] {
        const int pos = model_->tablePosition(target);
        if (pos < 0)
            return; // the row being inserted is the table's current row already
        // Uses the row's bookmark while it is still valid after checkBrowseMode, and otherwise
        // moves to the position.
        const memtable::RowId id = t->rowIdAt(pos);
        t->checkBrowseMode();
        if (t->bookmarkValid(id))
            t->gotoBookmark(id);
        else
            t->setPosition(pos);
    });
    syncing_ = false;
    // Re-syncs afterwards, so the view lands on whichever row the table actually reached, for
    // example the old row when the move was refused.
    syncViewToTable();
}

void DataGrid::deleteCurrent()
{
    Table *t = table();
    if (!t || !t->isActive())
        return;
    // A row being inserted is dropped first, whatever is selected.
    if (selectedRowCount() > 0 && deleteSelection && t->state() != TableState::Insert) {
        deleteSelection();
        return;
    }
    // Only a stored row is confirmed, and only when the option and a question callback are both
    // set. A false answer keeps the row.
    if (t->state() != TableState::Insert && options_.confirmDelete && deleteQuestion && !deleteQuestion())
        return;
    model_->guarded([&] { t->remove(); });
}

// ------------------------------------------------------------------ selected rows

bool DataGrid::moveToRow(int row, int col)
{
    // A col of -1 keeps the current column, or the last one used, and falls back to the first
    // visible column. An editor whose value is refused makes the move fail. The result is true
    // only when both the view and the table reached the row.
    if (row < 0 || row >= model_->rowCount())
        return false;
    if (col < 0)
        col = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
    if (col < 0 || col >= model_->columnCount() || header_->isSectionHidden(col)) {
        col = -1;
        for (int v = 0; v < header_->count() && col < 0; ++v)
            if (!header_->isSectionHidden(header_->logicalIndex(v)))
                col = header_->logicalIndex(v);
        if (col < 0)
            return false;
    }
    if (!commitEditor())
        return false;
    setCurrentIndex(model_->index(row, col));
    return currentIndex().row() == row && model_->currentRow() == row;
}

// Shift selects from the anchor (or the current row) to the clicked row, and with Ctrl it adds to
// the existing selection. Ctrl alone toggles the clicked row. A plain click selects only when it
// comes from the indicator. If moveToRow fails, the selection is left untouched. Example: the
// cursor is on row 3 with nothing selected, and a Ctrl+click on row 7 selects rows 3 and 7 with
// the anchor at 7.
void DataGrid::selectByClick(int row, int col, Qt::KeyboardModifiers mods, bool indicator)
{
    searchText_.clear();
    typingHeld_ = false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int from = model_->currentRow();
    const int anchor = model_->selectionAnchor() >= 0 ? model_->selectionAnchor() : from;
    // The current row counts as chosen by its own click: Ctrl with another row keeps it.
    const bool keepCurrent = ctrl && !shift && model_->selectedCount() == 0 && from >= 0 && from != row;
    if (!moveToRow(row, col))
        return;
    if (shift) {
        model_->selectRows(anchor < 0 ? row : anchor, row, ctrl);
        model_->setSelectionAnchor(anchor < 0 ? row : anchor);
    } else if (ctrl) {
        if (keepCurrent)
            model_->selectRows(from, from, true);
        model_->toggleRowSelected(row);
        model_->setSelectionAnchor(row);
    } else if (indicator) {
        model_->selectRows(row, row, false);
        model_->setSelectionAnchor(row);
    }
}

// Ctrl+A and Ctrl+C are always consumed here. Shift with Up, Down, Page keys, Home or End selects
// from the anchor to the new row, and Alt turns the handling off.
bool DataGrid::handleSelectionKey(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_A) {
        selectAllRows();
        return true;
    }
    if (mods == Qt::ControlModifier && e->key() == Qt::Key_C) {
        copyRows();
        return true;
    }
    if (!(mods & Qt::ShiftModifier) || (mods & Qt::AltModifier))
        return false;
    const int from = model_->currentRow();
    const int rows = model_->rowCount();
    if (from < 0 || rows == 0)
        return false;
    int to = from;
    switch (e->key()) {
    case Qt::Key_Up: to = from - 1; break;
    case Qt::Key_Down: to = from + 1; break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is one row fewer than fits in the viewport, and at least one row. Example: a
        // 400-pixel viewport with 20-pixel rows moves 19 rows.
        const int page = std::max(1, viewport()->height() / std::max(rowHeight_, 1) - 1);
        to = e->key() == Qt::Key_PageUp ? from - page : from + page;
        break;
    }
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = rows - 1; break;
    default: return false;
    }
    to = std::clamp(to, 0, rows - 1);
    const int anchor = model_->selectionAnchor() >= 0 ? model_->selectionAnchor() : from;
    // A refused move still consumes the key, but changes no selection.
    if (to != from && !moveToRow(to))
        return true;
    model_->selectRows(anchor, to, false);
    model_->setSelectionAnchor(anchor);
    return true;
}

// Does nothing without row selection. The anchor is placed on the current row, so a later Shift
// move selects from there.
void DataGrid::selectAllRows()
{
    if (!options_.rowSelection)
        return;
    model_->selectAllRows();
    model_->setSelectionAnchor(model_->currentRow());
}

void DataGrid::clearRowSelection() { model_->clearSelection(); }

// Copies only visible columns, in their visual order. With nothing selected it copies the current
// row, and with no current row either it copies no rows.
QString DataGrid::rowsText() const
{
    std::vector<int> columns;
    for (int col : visualOrder())
        if (col >= 0 && col < int(this->columns().size()) && !header_->isSectionHidden(col))
            columns.push_back(col);
    std::vector<int> rows = model_->selectedRows();
    if (rows.empty() && model_->currentRow() >= 0)
        rows.push_back(model_->currentRow());
    return rowsAsTabText(*model_, columns, rows);
}

void DataGrid::copyRows() { QApplication::clipboard()->setText(rowsText()); }

// ------------------------------------------------------------------ filter row

void DataGrid::setFilterRowVisible(bool on)
{
    header_->setFilterRowVisible(on);
    updateGeometries();
}

bool DataGrid::filterRowVisible() const { return header_->filterRowVisible(); }

// Text equal to the stored filter is ignored, so the table is not filtered again for nothing.
void DataGrid::filterEdited(int col, const QString &text)
{
    if (col < 0 || col >= int(columns().size()) || columns()[size_t(col)].filterText == text)
        return;
    model_->column(col).filterText = text;
    applyFilter();
}

// Unlike filterEdited, this always re-applies the filter and writes the text into the header
// editor as well.
void DataGrid::setColumnFilter(int col, const QString &text)
{
    if (col < 0 || col >= int(columns().size()))
        return;
    model_->column(col).filterText = text;
    header_->setFilterEditorText(col, text);
    applyFilter();
}

// All editors are cleared first, then the filter is applied once for all columns.
void DataGrid::clearFilters()
{
    for (int col = 0; col < int(columns().size()); ++col) {
        model_->column(col).filterText.clear();
        header_->setFilterEditorText(col, QString());
    }
    applyFilter();
}

// Skips blank or whitespace-only filters. A lookup column filters on its data field, and
// resolveKeys turns a shown name into the key values of every list row whose list field matches it
// case-insensitively. That search returns no keys when the list table is inactive or a named field
// is missing.
QString DataGrid::filterText() const
{
    Table *t = table();
    std::vector<FilterCell> cells;
    for (int col = 0; col < int(columns().size()); ++col) {
        const GridColumn &c = columns()[size_t(col)];
        if (c.filterText.trimmed().isEmpty())
            continue;
        FilterCell cell;
        cell.title = c.title;
        cell.title.replace(u'|', u' ');
        cell.text = c.filterText;
        cell.fieldName = c.filterLookup.isSet() ? c.filterLookup.dataField : c.fieldName;
        if (const memtable::Field *f = t ? t->findField(cell.fieldName) : nullptr)
            cell.type = f->type();
        if (c.filterLookup.isSet()) {
            // The lookup is copied into the lambda, so resolveKeys does not depend on the column
            // after this call.
            const FilterLookup lookup = c.filterLookup;
            cell.resolveKeys = [lookup](const QString &name) {
                QStringList keys;
                Table *lt = lookup.listTable;
                const memtable::Field *key = lt->findField(lookup.keyField);
                const memtable::Field *list = lt->findField(lookup.listField);
                if (!lt->isActive() || !key || !list)
                    return keys;
                for (int pos = 0, n = lt->recordCount(); pos < n; ++pos)
                    if (GridModel::formatValue(lt->valueAt(pos, *list)).compare(name, Qt::CaseInsensitive) == 0)
                        keys << GridModel::formatValue(lt->valueAt(pos, *key));
                return keys;
            };
        }
        cells.push_back(std::move(cell));
    }
    return buildFilterText(cells);
}

void DataGrid::applyFilter()
{
    Table *t = table();
    if (!t)
        return;
    model_->guarded([&] { t->setFilterText(filterText()); });
}

// ------------------------------------------------------------------ sorting

void DataGrid::clickTitle(int col)
{
    // Only columns with a title button react. The signal is emitted whether or not the sort marker
    // was cycled.
    if (col < 0 || col >= int(columns().size()) || !columns()[size_t(col)].titleButton)
        return;
    if (options_.autoSortMarking) {
        cycleSortMarker(model_->mutableColumns(), col);
        header_->viewport()->update();
    }
    Q_EMIT titleBtnClick(col);
}

void DataGrid::applySorting()
{
    Table *t = table();
    if (!t)
        return;
    // Builds the sort from the columns' current markers and applies it to the table through the
    // guard.
    model_->guarded([&] { grid::applySorting(*t, sortSpec(columns(), *t)); });
}

// ------------------------------------------------------------------ search

bool DataGrid::incrementalSearch(int col, const QString &text)
{
    // Prefix match on the display text in one column, starting from the current row, or from row 0
    // when there is none. On a match the cursor moves to that row and column.
    if (col < 0 || col >= model_->columnCount())
        return false;
    FindOptions o;
    o.mode = MatchMode::Prefix;
    const int from = std::max(currentIndex().row(), 0);
    const int row = findRow(model_->rowCount(), from, o, [&](int r) {
        return textMatches(model_->displayText(r, col), text, o);
    });
    if (row < 0)
        return false;
    setCurrentIndex(model_->index(row, col));
    return true;
}

bool DataGrid::event(QEvent *e)
{
    // Ctrl+A and Ctrl+C are the grid's while it has the keyboard, not the window's commands.
    if (e->type() == QEvent::ShortcutOverride && options_.rowSelection && state() != QAbstractItemView::EditingState) {
        // Accepting the override lets the key reach keyPressEvent, where handleSelectionKey acts
        // on it.
        auto *k = static_cast<QKeyEvent *>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_A || k->key() == Qt::Key_C)) {
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

// Ctrl, Alt or Meta pass the key on. Backspace removes one character without searching again, and
// with an empty buffer it passes on. A printable key that finds no row beeps but is still
// consumed, with the buffer left unchanged. Example: buffer "Sm" plus "i" searches "Smi" and keeps
// it only on a match.
bool DataGrid::handleSearchKey(QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int col = currentIndex().column();
    if (col < 0)
        return false;
    if (col != searchColumn_) {
        searchText_.clear();
        searchColumn_ = col;
    }
    if (e->key() == Qt::Key_Backspace) {
        if (searchText_.isEmpty())
            return false;
        searchText_.chop(1);
        return true;
    }
    const QString text = e->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QString wanted = searchText_ + text;
    if (incrementalSearch(col, wanted))
        searchText_ = wanted;
    else
        QApplication::beep();
    searchColumn_ = col;
    return true;
}

void DataGrid::openFindDialog()
{
    // The dialog is created once and deletes itself when closed.
    if (!findDialog_) {
        findDialog_ = new FindDialog(this);
        findDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // It takes the keyboard at once, so that its Esc closes it and nothing under it.
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
    findDialog_->textEdit()->setFocus();
}

void DataGrid::hideEvent(QHideEvent *e)
{
    QTableView::hideEvent(e);
    // A find dialog never outlives the grid's window on screen.
    if (findDialog_ && !e->spontaneous())
        findDialog_->close();
}

// ------------------------------------------------------------------ cell editor

QWidget *DataGrid::openEditor() const
{
    // An editor counts as open only in the editing state, and it is looked up at the current
    // index.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return indexWidget(currentIndex());
}

bool DataGrid::editorHasChange() const
{
    QWidget *editor = openEditor();
    return editor && delegate_->hasChange(editor, currentIndex());
}

// Returns true when there is no editor or its value was written and the editor closed. It returns
// false when the value was refused, and the editor then keeps the focus and its text.
bool DataGrid::commitEditor()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    commitData(editor);
    if (keepEditor_) {
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::discardEditor()
{
    // keepEditor_ is cleared first, so that closeEditor lets this close through.
    keepEditor_ = false;
    if (QWidget *editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DataGrid::commitData(QWidget *editor)
{
    // committing_ keeps a commit that starts while another is running from writing twice.
    if (committing_)
        return;
    committing_ = true;
    delegate_->resetWriteFailure();
    QTableView::commitData(editor);
    // A refused write keeps the editor open until the value is accepted or thrown away.
    keepEditor_ = delegate_->writeFailed();
    committing_ = false;
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // While a refused value stands, every close except a revert is turned back into focus on the
    // editor. Focus is taken only when the grid's window is active.
    if (keepEditor_ && hint != QAbstractItemDelegate::RevertModelCache) {
        if (editor && isActiveWindow())
            editor->setFocus();
        return;
    }
    keepEditor_ = false;
    QTableView::closeEditor(editor, hint);
}

// ------------------------------------------------------------------ keys and mouse

void DataGrid::keyPressEvent(QKeyEvent *e)
{
    // The onKeyDown hook sees each key first, and a true result consumes it.
    if (onKeyDown && onKeyDown(e))
        return;
    Table *t = table();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // After a refused insert, printable keys only beep, so typing cannot edit the row the cursor
    // stayed on.
    if (typingHeld_) {
        const QString text = e->text();
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !text.isEmpty() && text.at(0).isPrint()) {
            QApplication::beep();
            return;
        }
        // Shift, Ctrl and Alt alone are part of typing; any other key is the user's next step.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            typingHeld_ = false;
    }
    // Selection keys work only outside an open editor.
    if (state() != QAbstractItemView::EditingState && t && t->isActive() && options_.rowSelection
        && handleSelectionKey(e))
        return;
    if (state() != QAbstractItemView::EditingState && t && t->isActive()) {
        switch (e->key()) {
        case Qt::Key_Escape:
            if (t->isEditing()) {
                model_->guarded([&] { t->cancel(); });
                return;
            }
            break;
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier) {
                model_->guarded([&] { t->insert(); });
                if (t->state() != TableState::Insert)
                    holdTyping();
                return;
            }
            break;
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier) {
                deleteCurrent();
                return;
            }
            break;
        case Qt::Key_F:
            if (mods == Qt::ControlModifier && options_.findDialog) {
                openFindDialog();
                return;
            }
            break;
        case Qt::Key_Down:
            // Alt+Down opens a list cell's list, as in the open editor.
            if (mods == Qt::AltModifier && currentIndex().isValid() && (currentIndex().flags() & Qt::ItemIsEditable)) {
                const EditorKind kind = editorKind(*model_, currentIndex().column());
                if (kind == EditorKind::LookupDropDown || kind == EditorKind::PickList) {
                    edit(currentIndex());
                    if (auto *box = qobject_cast<QComboBox *>(indexWidget(currentIndex())))
                        box->showPopup();
                    return;
                }
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (options_.enterMovesToNextCell) {
                // Enter is replayed to the base class as a Tab press, moving the cursor to the
                // next cell.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QTableView::keyPressEvent(&tab);
                return;
            }
            if (currentIndex().isValid() && (currentIndex().flags() & Qt::ItemIsEditable)) {
                edit(currentIndex());
                return;
            }
            break;
        default:
            break;
        }
        // Typing searches only among stored rows; in a row being inserted or edited it edits.
        if (options_.incrementalSearch && t->state() == TableState::Browse && handleSearchKey(e))
            return;
    }
    // Keys that reach the default handling end typing search.
    searchText_.clear();
    const int rowBefore = model_->currentRow();
    QTableView::keyPressEvent(e);
    // Moving to another row without Shift ends the selection, as in any list.
    if (options_.rowSelection && model_->currentRow() != rowBefore && state() != QAbstractItemView::EditingState)
        model_->clearSelection();
}

void DataGrid::mousePressEvent(QMouseEvent *e)
{
    searchText_.clear();
    typingHeld_ = false;
    const QModelIndex idx = indexAt(e->pos());
    // A Shift or Ctrl left click is handled wholly by selectByClick, and the base class never sees
    // it. A plain left click on a cell clears the row selection.
    if (options_.rowSelection && idx.isValid() && e->button() == Qt::LeftButton) {
        if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            selectByClick(idx.row(), idx.column(), e->modifiers(), false);
            return;
        }
        model_->clearSelection();
    }
    // The cell button reacts only on the current, editable cell outside editing. An Ellipsis
    // button emits editButtonClicked, and other kinds open the editor and drop its list down.
    if (idx.isValid() && idx == currentIndex() && (idx.flags() & Qt::ItemIsEditable)
        && state() != QAbstractItemView::EditingState) {
        const EditorKind kind = editorKind(*model_, idx.column());
        if (hasCellButton(kind) && GridDelegate::buttonRect(visualRect(idx)).contains(e->pos())) {
            if (kind == EditorKind::Ellipsis) {
                Q_EMIT editButtonClicked(idx.column());
            } else {
                edit(idx);
                if (auto *box = qobject_cast<QComboBox *>(indexWidget(idx)))
                    box->showPopup();
            }
            return;
        }
    }
    QTableView::mousePressEvent(e);
}

void DataGrid::focusOutEvent(QFocusEvent *e)
{
    QTableView::focusOutEvent(e);
    Table *t = table();
    // Cancels only an inserted row the user has not changed, and only when the option is on.
    if (!options_.cancelUntouchedInsert || !t || t->state() != TableState::Insert || t->isModified())
        return;
    QWidget *f = QApplication::focusWidget();
    // Focus moving to the grid or one of its children, such as an editor or a filter editor, keeps
    // the row. Focus leaving to no widget at all cancels it.
    if (f && (f == this || isAncestorOf(f)))
        return;
    model_->guarded([&] { t->cancel(); });
}

// ------------------------------------------------------------------ geometry

void DataGrid::updateGeometries()
{
    // setViewportMargins causes a nested updateGeometries call, which inGeometry_ turns away.
    if (inGeometry_)
        return;
    inGeometry_ = true;
    QTableView::updateGeometries();
    // The footer takes a strip under the cells; with fixed row heights the scroll range is
    // recomputed for the smaller viewport.
    const int fh = options_.footer ? footer_->rowHeight() : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    if (fh > 0 && rowHeight_ > 0) {
        // Example: a 200-pixel viewport with 20-pixel rows fits 10 rows, so 25 rows give a scroll
        // range of 0 to 15 with a page step of 10.
        const int fit = std::max(1, viewport()->height() / rowHeight_);
        verticalScrollBar()->setRange(0, std::max(0, model_->rowCount() - fit));
        verticalScrollBar()->setPageStep(fit);
    }
    inGeometry_ = false;
    // The footer and the filter editors are placed after the flag is cleared, using the viewport's
    // final geometry.
    placeFooter();
    header_->placeFilterEditors();
}

void DataGrid::placeFooter()
{
    if (!options_.footer)
        return;
    // The footer starts at the frame's inner edge and sits just under the viewport. Its indicator
    // part is as wide as the space left of the viewport, which the vertical header occupies.
    const QRect vg = viewport()->geometry();
    const int left = frameWidth();
    footer_->setIndicatorWidth(vg.left() - left);
    footer_->setGeometry(left, vg.bottom() + 1, vg.right() + 1 - left, footer_->rowHeight());
    footer_->raise();
    footer_->update();
}

void DataGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    placeFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only a horizontal scroll moves columns sideways, so only then do the footer and the filter
    // editors follow.
    if (dx != 0) {
        footer_->update();
        header_->placeFilterEditors();
    }
}

// ------------------------------------------------------------------ layout

std::vector<int> DataGrid::visualOrder() const
{
    // Lists the logical column indices in the order they appear on screen.
    std::vector<int> order;
    for (int v = 0; v < header_->count(); ++v)
        order.push_back(header_->logicalIndex(v));
    return order;
}

QByteArray DataGrid::saveLayout() const
{
    return serializeLayout(captureLayout(columns(), visualOrder(), rowHeight_));
}

bool DataGrid::restoreLayout(const QByteArray &bytes, LayoutParts parts)
{
    // Bytes that cannot be parsed return false with the grid unchanged.
    const std::optional<GridLayout> layout = parseLayout(bytes);
    if (!layout)
        return false;
    int rowHeight = rowHeight_;
    // applyLayout updates the columns and may change rowHeight. It returns the logical indices in
    // their new visual order.
    const std::vector<int> order = applyLayout(model_->mutableColumns(), visualOrder(), rowHeight, *layout, parts);
    // Each column is moved to position v in turn, so earlier positions are final. Example: order
    // [2,0,1] moves column 2 to position 0, then column 0 to position 1.
    for (int v = 0; v < int(order.size()); ++v)
        header_->moveSection(header_->visualIndex(order[size_t(v)]), v);
    // Hidden columns are not resized. applyingWidths_ stops these resizes from being recorded
    // again as user widths.
    applyingWidths_ = true;
    for (int i = 0; i < int(columns().size()); ++i) {
        const GridColumn &c = columns()[size_t(i)];
        header_->setSectionHidden(i, !c.visible);
        if (c.visible)
            header_->resizeSection(i, c.width > 0 ? c.width : defaultWidth(i));
    }
    applyingWidths_ = false;
    setRowHeight(rowHeight);
    model_->columnsChanged();
    header_->placeFilterEditors();
    return true;
}

} // namespace grid
