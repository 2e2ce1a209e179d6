/*
 * Implements a cursor table over a RowStore: it defines fields (stored, lookup and calculated),
 * owns a store or shares its owner's, and keeps a lazily built view of row ids. The view is the
 * store's natural order or an index's order, cut to the master's current key and to the filter.
 * Edits go through a buffer of cells: insert or edit fill it, setCell changes it, post checks
 * required fields and unique indexes and writes it to the store, and cancel drops it. Any change
 * marks the view dirty, and ensureView and resolveCurrent recompute the view and cursor position
 * on demand. Signals are held while controls are disabled, and details are told of every move of
 * their master.
 */
#include "table.h"

#include "cp1251.h"
#include "filter.h"
#include "index.h"
#include "rowstore.h"

#include <QDate>
#include <algorithm>

namespace memtable {

namespace {
// Splits on ';', dropping empty parts and trimming the rest, so "A; B;" gives A and B.
QStringList splitFieldList(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(u';', Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}
} // namespace

Table::Table(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

// Unlinks in both directions so no master, detail, owner or attached table keeps a pointer to this
// one.
Table::~Table()
{
    if (master_)
        std::erase(master_->details_, this);
    for (Table *d : details_)
        d->master_ = nullptr;
    if (owner_)
        std::erase(owner_->attached_, this);
    for (Table *a : attached_)
        a->owner_ = nullptr;
    // The sort index lives in the store, which attached tables may share, so it is dropped there.
    if (store_ && sortIndex_)
        store_->dropIndex(sortIndex_);
}

// ------------------------------------------------------------------ definition

Field &Table::addField(const QString &name, FieldType type, int size)
{
    auto field = std::make_unique<Field>(*this, name, type, size, FieldKind::Data);
    // index_ counts every field, while dataIndex_ counts only stored ones and is the field's
    // column in the store's rows.
    field->index_ = int(fields_.size());
    field->dataIndex_ = int(dataFields_.size());
    // Word and Smallint get their integer ranges; a Guid is always 38 characters, braces and
    // dashes included.
    if (type == FieldType::Word)
        field->setRange(0, 65535);
    else if (type == FieldType::Smallint)
        field->setRange(-32768, 32767);
    else if (type == FieldType::Guid)
        field->size_ = 38;
    dataFields_.push_back(field.get());
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field &Table::addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                             Table &lookupTable, const QString &lookupKeyFields,
                             const QString &resultField)
{
    // A lookup field has no column; its key lists stay as text until open resolves them.
    auto field = std::make_unique<Field>(*this, name, type, size, FieldKind::Lookup);
    field->index_ = int(fields_.size());
    field->keyFields_ = keyFields;
    field->lookupTable_ = &lookupTable;
    field->lookupKeyFields_ = lookupKeyFields;
    field->lookupResult_ = resultField;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field &Table::addCalculatedField(const QString &name, FieldType type, int size)
{
    auto field = std::make_unique<Field>(*this, name, type, size, FieldKind::Calculated);
    field->index_ = int(fields_.size());
    fields_.push_back(std::move(field));
    return *fields_.back();
}

// The store's columns are the data fields in the order they were added, so dataIndex matches the
// cell position. Indexes declared before the store existed are built now.
void Table::createStore()
{
    std::vector<FieldType> types;
    for (const Field *f : dataFields_)
        types.push_back(f->type());
    store_ = std::make_shared<RowStore>(std::move(types));
    for (const IndexDef &def : indexDefs_)
        addIndex(def);
}

void Table::addIndex(const IndexDef &def)
{
    // A definition is remembered once by name so createStore can build it later, and its field
    // count is checked even when there is no store yet.
    if (std::none_of(indexDefs_.begin(), indexDefs_.end(),
                     [&](const IndexDef &d) { return d.name == def.name; }))
        indexDefs_.push_back(def);
    if (def.fields.isEmpty() || def.fields.size() > kMaxKeyFields)
        throw DbError(ErrorCode::UnknownIndex,
                      QStringLiteral("Индекс '%1' должен включать от 1 до %2 полей").arg(def.name).arg(kMaxKeyFields));
    if (!store_)
        return;
    std::vector<int> cols;
    std::vector<bool> desc;
    for (const QString &name : def.fields) {
        Field &f = fieldByName(name);
        // Only stored fields can be indexed; lookup and calculated fields have no column.
        if (!f.isStored())
            throw DbError(ErrorCode::UnknownField,
                          QStringLiteral("Индекс '%1' не может включать вычисляемое поле '%2'")
                              .arg(def.name, name));
        cols.push_back(f.dataIndex());
        desc.push_back(def.descFields.contains(name, Qt::CaseInsensitive));
    }
    // A null owner marks a declared index. Sort indexes carry their table as owner, so lookups by
    // name skip them.
    store_->addIndex(def.name, cols, desc, def.unique, nullptr);
}

// The attached table shares the owner's store. With no fields of its own it copies the owner's
// data fields in order, so its columns match the store's.
void Table::attachTo(Table &owner)
{
    owner_ = &owner;
    owner.attached_.push_back(this);
    if (fields_.empty())
        for (const Field *f : owner.dataFields_) {
            Field &copy = addField(f->name(), f->type(), f->size());
            copy.setRequired(f->required()).setVisible(f->visible()).setRange(f->minValue(), f->maxValue());
        }
}

void Table::setMaster(Table *master, const QStringList &masterFields, const QStringList &detailFields)
{
    // The table leaves the old master's detail list before joining the new one, so it is never a
    // detail twice.
    if (master_)
        std::erase(master_->details_, this);
    master_ = master;
    masterFields_ = masterFields;
    detailFields_ = detailFields;
    if (master_)
        master_->details_.push_back(this);
    // The link changed, so the view is rebuilt and the cursor restarts at the first row.
    markViewDirty();
    current_ = kNoRow;
    pendingPos_ = 0;
    emitRows();
    emitCurrent();
}

Field *Table::findField(QStringView name) const
{
    // The rules name their fields exactly, row after row: that match is cheap, letter case is not.
    for (const auto &f : fields_)
        if (f->name() == name)
            return f.get();
    for (const auto &f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &Table::fieldByName(QStringView name) const
{
    if (Field *f = findField(name))
        return *f;
    throw DbError(ErrorCode::UnknownField,
                  QStringLiteral("%1: поле '%2' не найдено").arg(name_, name.toString()));
}

// ------------------------------------------------------------------ open and close

void Table::open()
{
    if (isActive())
        return;
    // An attached table uses its owner's store, which is created here if the owner was never
    // opened.
    if (owner_) {
        if (!owner_->store_)
            owner_->createStore();
        store_ = owner_->store_;
    } else if (!store_) {
        createStore();
    }
    for (const auto &f : fields_) {
        if (!f->isLookup())
            continue;
        // Key references are resolved anew at each open, since fields of either table may have
        // been added in between.
        f->keyFieldRefs_.clear();
        f->lookupKeyCols_.clear();
        for (const QString &k : splitFieldList(f->keyFields_))
            f->keyFieldRefs_.push_back(&fieldByName(k));
        for (const QString &k : splitFieldList(f->lookupKeyFields_))
            f->lookupKeyCols_.push_back(f->lookupTable_->fieldByName(k).dataIndex());
        // Both key lists must be non-empty, of equal length and no longer than kMaxKeyFields, the
        // size of the key arrays fieldRef builds.
        if (f->keyFieldRefs_.empty() || f->keyFieldRefs_.size() != f->lookupKeyCols_.size()
            || f->keyFieldRefs_.size() > size_t(kMaxKeyFields))
            throw DbError(ErrorCode::UnknownField,
                          QStringLiteral("%1: ключ поля '%2' задан неверно").arg(name_, f->name()));
        f->resultRef_ = &f->lookupTable_->fieldByName(f->lookupResult_);
    }
    index_ = nullptr;
    // Only a declared index (one with no owner) is found by name; a sort order set by setSortOrder
    // takes precedence over it.
    if (!indexName_.isEmpty())
        for (const auto &idx : store_->indexes())
            if (idx->name() == indexName_ && !idx->owner())
                index_ = idx.get();
    if (sortIndex_)
        index_ = sortIndex_;
    state_ = TableState::Browse;
    modified_ = false;
    markViewDirty();
    current_ = kNoRow;
    pendingPos_ = 0;
    // Lookup tables open after this one is set up; a table that looks up into itself is skipped.
    for (const auto &f : fields_)
        if (f->isLookup() && f->lookupTable_ != this)
            f->lookupTable_->open();
    Q_EMIT activeChanged();
    emitRows();
    emitState();
    notifyDetails();
}

void Table::close()
{
    if (!isActive())
        return;
    state_ = TableState::Inactive;
    buffer_.clear();
    modified_ = false;
    // Only the owner empties the shared store and closes its attached tables with it; closing an
    // attached table leaves the rows.
    if (!owner_) {
        store_->clear();
        for (Table *a : attached_)
            a->close();
    }
    view_.clear();
    viewDirty_ = true;
    current_ = kNoRow;
    Q_EMIT activeChanged();
    emitRows();
    emitState();
    notifyDetails();
}

// ------------------------------------------------------------------ rows in bulk

std::unique_ptr<RowStore> Table::takeRows()
{
    requireActive();
    // The rows belong to the owner, so an attached table cannot hand them out.
    if (owner_)
        throw DbError(ErrorCode::General, QStringLiteral("%1: строки принадлежат другой таблице").arg(name_));
    // Open edits in this table and its attached tables are dropped, since their buffers hold cells
    // of the rows that leave.
    cancel();
    for (Table *a : attached_)
        a->cancel();
    std::unique_ptr<RowStore> rows = store_->takeRows();
    rowsReplaced();
    return rows;
}

void Table::restoreRows(std::unique_ptr<RowStore> rows)
{
    requireActive();
    // Restoring needs an owner table whose store is empty and has the same column types.
    if (owner_ || store_->rowCount() != 0 || rows->types() != store_->types())
        throw DbError(ErrorCode::General, QStringLiteral("%1: строки нельзя вернуть").arg(name_));
    cancel();
    for (Table *a : attached_)
        a->cancel();
    store_->restoreRows(*rows);
    rowsReplaced();
}

void Table::rowsReplaced()
{
    // Row ids held by cursors mean nothing now: every cursor starts again at its first row.
    std::vector<Table *> cursors{this};
    // Attached tables share the store, so their cursors restart too.
    cursors.insert(cursors.end(), attached_.begin(), attached_.end());
    for (Table *t : cursors) {
        if (!t->isActive())
            continue;
        t->markViewDirty();
        t->current_ = kNoRow;
        t->pendingPos_ = 0;
        t->eof_ = t->bof_ = false;
        t->emitRows();
        t->emitCurrent();
        t->notifyDetails();
    }
}

void Table::reserveRows(qsizetype rows)
{
    // A zero or negative count, or a table without a store, reserves nothing.
    if (store_ && rows > 0)
        store_->reserve(size_t(rows));
}

void Table::refresh()
{
    if (!isActive())
        return;
    markViewDirty();
    emitRows();
    emitCurrent();
    notifyDetails();
}

// ------------------------------------------------------------------ checks

void Table::requireActive() const
{
    if (!isActive())
        throw DbError(ErrorCode::NotActive, QStringLiteral("Таблица '%1' закрыта").arg(name_));
}

void Table::requireWritable() const
{
    if (readOnly_)
        throw DbError(ErrorCode::ReadOnly,
                      QStringLiteral("Таблица '%1' доступна только для чтения").arg(name_));
}

void Table::checkRequired() const
{
    for (const Field *f : dataFields_)
        if (f->required() && isNullCell(f->type(), buffer_[size_t(f->dataIndex())]))
            throw DbError(ErrorCode::RequiredMissing,
                          QStringLiteral("Поле '%1' должно иметь значение").arg(f->displayName()),
                          f->name());
}

// ------------------------------------------------------------------ row operations

void Table::insert() { insertRow(true); }
void Table::insertFromFile() { insertRow(false); }

void Table::insertDeleted(RowId row)
{
    // insertRow clears reviving_, so the row to revive is set after it. If that row is not
    // deleted, post appends a new row instead.
    insertRow(false);
    reviving_ = store_->isDeleted(row) ? row : kNoRow;
}

void Table::insertRow(bool takeMasterValues)
{
    requireActive();
    requireWritable();
    checkDetailsBrowseMode();
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    // The row the insert stands before; finding it is cheap only while the view is current, and
    // reading a file must not rebuild the view for every row.
    if (!viewDirty_)
        resolveCurrent();
    // insertOrigin_ is the row a cancel returns to and the one insertPosition reports.
    insertOrigin_ = current_;
    reviving_ = kNoRow;
    buffer_.resize(dataFields_.size());
    for (size_t i = 0; i < dataFields_.size(); ++i)
        buffer_[i] = nullCell(dataFields_[i]->type());
    // The master's linked values fill the new row, so a detail inserted under a master belongs to
    // it. insertFromFile skips this.
    if (takeMasterValues && master_ && master_->isActive() && !linkSuspended()) {
        const std::vector<int> cols = linkColumns();
        const Cell *mcells = master_->currentCells();
        for (size_t i = 0; i < cols.size() && mcells && i < size_t(masterFields_.size()); ++i) {
            const ValueRef v = master_->fieldRef(master_->fieldByName(masterFields_[int(i)]), mcells);
            const FieldType t = store_->type(cols[i]);
            if (v.isNull())
                continue;
            // Text is interned into this store's pool, because the master's ids belong to its own.
            // A text value meeting a number column, or the other way round, is skipped.
            if (isText(t) && isText(v.type))
                buffer_[size_t(cols[i])] = store_->pool().intern(v.store->pool().bytes(v.cell));
            else if (!isText(t) && !isText(v.type))
                buffer_[size_t(cols[i])] = v.cell;
        }
    }
    state_ = TableState::Insert;
    modified_ = false;
    lastPostError_.reset();
    notifyDetails();
    emitState();
    emitRows();
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void Table::edit()
{
    requireActive();
    if (isEditing())
        return;
    requireWritable();
    resolveCurrent();
    // Editing an empty view becomes an insert.
    if (current_ == kNoRow) {
        insert();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    const Cell *row = store_->row(current_);
    // The buffer is a copy, so the stored row is unchanged until post.
    buffer_.assign(row, row + dataFields_.size());
    editRow_ = current_;
    state_ = TableState::Edit;
    modified_ = false;
    lastPostError_.reset();
    emitState();
    if (afterEdit)
        afterEdit(*this);
}

RowId Table::storeBuffer()
{
    if (state_ == TableState::Insert) {
        // A new row is checked against every unique index with no row excluded; an edited row
        // excludes itself.
        if (store_->duplicateIndex(buffer_.data(), kNoRow))
            throw DbError(ErrorCode::DuplicateKey, duplicateKeyText());
        // A row is revived under its old id only while that id is still deleted; otherwise the
        // buffer is appended as a new row.
        if (reviving_ != kNoRow && store_->isDeleted(reviving_)) {
            store_->revive(reviving_, buffer_.data());
            return reviving_;
        }
        return store_->append(buffer_.data());
    }
    if (store_->duplicateIndex(buffer_.data(), editRow_))
        throw DbError(ErrorCode::DuplicateKey, duplicateKeyText());
    store_->update(editRow_, buffer_.data());
    return editRow_;
}

void Table::post()
{
    requireActive();
    if (!isEditing())
        return;
    checkDetailsBrowseMode();
    lastPostError_.reset();
    if (beforePost)
        beforePost(*this);
    RowId stored = kNoRow;
    const bool update = state_ == TableState::Edit;
    // onPostError may change the buffer and ask for Retry, and the checks repeat while it does and
    // the table is still editing. Abort throws Abort, and any other action rethrows the error. In
    // both cases the table stays in its edit state with its buffer.
    for (;;) {
        try {
            checkRequired();
            stored = storeBuffer();
            break;
        } catch (const DbError &e) {
            lastPostError_ = e;
            DataAction action = DataAction::Fail;
            if (onPostError)
                onPostError(*this, e, action);
            if (action == DataAction::Retry && isEditing())
                continue;
            if (action == DataAction::Abort)
                throw Abort();
            throw;
        }
    }
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    // The cursor follows the stored row; its position is found at the next resolveCurrent.
    current_ = stored;
    storeChanged(update);
    notifyDetails();
    emitState();
    if (afterPost)
        afterPost(*this);
}

void Table::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool wasInsert = state_ == TableState::Insert;
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    if (wasInsert) {
        // A cancelled insert returns the cursor to the row the insert was started on.
        current_ = insertOrigin_;
        currentPos_ = kUnknown;
    }
    notifyDetails();
    emitState();
    emitRows();
    emitCurrent();
    if (afterCancel)
        afterCancel(*this);
}

void Table::remove()
{
    requireActive();
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    requireWritable();
    RowId victim = kNoRow;
    int pos = 0;
    // In edit, the victim is the edited row and its position is searched in the view; in browse,
    // it is the resolved current row.
    if (state_ == TableState::Edit) {
        victim = editRow_;
        bool exact = false;
        ensureView();
        pos = int(positionIn(victim, exact));
    } else {
        resolveCurrent();
        victim = current_;
        pos = currentPos_;
    }
    if (victim == kNoRow)
        throw DbError(ErrorCode::EmptyTable, QStringLiteral("Таблица '%1' не содержит записей").arg(name_));
    checkDetailsBrowseMode();
    if (beforeDelete)
        beforeDelete(*this);
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    store_->remove(victim);
    current_ = kNoRow;
    // The cursor falls to the same position. For example, deleting position 3 of 5 lands on the
    // row that moves up to 3, and deleting the last row lands on the new last row.
    pendingPos_ = std::max(pos, 0);
    storeChanged();
    notifyDetails();
    emitState();
    emitCurrent();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// Leaving an edit posts it when a field was written and drops it otherwise.
void Table::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (modified_)
        post();
    else
        cancel();
}

// Details still editing are posted or dropped before the master moves or changes.
void Table::checkDetailsBrowseMode()
{
    for (Table *d : details_)
        if (d->isActive() && d->isEditing())
            d->checkBrowseMode();
}

// ------------------------------------------------------------------ views

void Table::markViewDirty()
{
    viewDirty_ = true;
    currentPos_ = kUnknown;
}

void Table::storeChanged(bool updateOnly)
{
    // The change shows in the owner and in every table attached to it, since all of them share the
    // store.
    Table *root = owner_ ? owner_ : this;
    auto changed = [updateOnly](Table *t) {
        // A row changed in place keeps its place in the natural order; a view that is that order
        // whole (no index, filter or link) is then the same rows, and is not built again.
        const bool kept = updateOnly && !t->viewDirty_ && t->index_ == nullptr && !(t->filtered_ && t->filter_)
            && (!t->master_ || t->linkSuspended());
        if (kept)
            t->currentPos_ = kUnknown;
        else
            t->markViewDirty();
        t->emitRows();
    };
    changed(root);
    for (Table *a : root->attached_)
        changed(a);
}

// With no detail fields and no index, the master link does nothing and the view is not cut.
bool Table::linkSuspended() const { return detailFields_.isEmpty() && index_ == nullptr; }

// The link columns are the named detail fields if there are any. Otherwise they are the leading
// columns of the current index, one per master field, or else of the first declared index. With
// two master fields and an index on A, B, C, the link is A and B.
std::vector<int> Table::linkColumns() const
{
    std::vector<int> cols;
    const int n = int(masterFields_.size());
    if (!detailFields_.isEmpty()) {
        for (const QString &name : detailFields_)
            cols.push_back(fieldByName(name).dataIndex());
        return cols;
    }
    // The sort index is skipped because its columns may be derived, numbered below zero.
    if (index_ && index_ != sortIndex_) {
        for (int i = 0; i < n && i < int(index_->columns().size()); ++i)
            cols.push_back(index_->columns()[size_t(i)]);
    } else if (!indexDefs_.empty()) {
        const IndexDef &def = indexDefs_.front();
        for (int i = 0; i < n && i < def.fields.size(); ++i)
            cols.push_back(fieldByName(def.fields[i]).dataIndex());
    }
    return cols;
}

void Table::masterKey(std::vector<Cell> &key, bool &matchesNothing)
{
    const std::vector<int> cols = linkColumns();
    // With no master row, or fewer master fields than link columns, the rest of the key stays
    // null.
    key.assign(cols.size(), 0);
    matchesNothing = false;
    const Cell *mcells = master_->currentCells();
    for (size_t i = 0; i < cols.size(); ++i) {
        const FieldType t = store_->type(cols[i]);
        if (!mcells || i >= size_t(masterFields_.size())) {
            key[i] = nullCell(t);
            continue;
        }
        const ValueRef v = master_->fieldRef(master_->fieldByName(masterFields_[int(i)]), mcells);
        // A master value this store cannot express, such as a text its pool lacks, means no detail
        // row can match.
        if (!store_->translate(v, t, key[i])) {
            matchesNothing = true;
            break;
        }
    }
}

void Table::ensureView()
{
    if (!viewDirty_)
        return;
    // The flag is cleared first, so the early returns below still leave an empty view that counts
    // as current.
    viewDirty_ = false;
    currentPos_ = kUnknown;
    view_.clear();
    if (!isActive())
        return;
    // The base is in index order, or in ascending ids for the natural order.
    const std::vector<RowId> &base = index_ ? index_->rows() : store_->naturalOrder();
    size_t lo = 0, hi = base.size();
    std::vector<int> linkCols;
    std::vector<Cell> key;
    bool scanLink = false;
    if (master_ && master_->isActive() && !linkSuspended()) {
        bool nothing = false;
        masterKey(key, nothing);
        if (nothing)
            return;
        linkCols = linkColumns();
        const auto &icols = index_ ? index_->columns() : std::vector<int>();
        // When the link columns lead the index, the matching rows form one contiguous range found
        // by equalRange. Otherwise every row in the base is compared.
        const bool prefix = index_ && icols.size() >= linkCols.size()
            && std::equal(linkCols.begin(), linkCols.end(), icols.begin());
        if (prefix) {
            std::tie(lo, hi) = index_->equalRange(key.data(), int(linkCols.size()));
        } else {
            scanLink = true;
        }
    }
    const bool useFilter = filtered_ && filter_;
    // With no scan and no filter, the view is the range copied whole.
    if (!scanLink && !useFilter) {
        view_.assign(base.begin() + std::ptrdiff_t(lo), base.begin() + std::ptrdiff_t(hi));
        return;
    }
    for (size_t i = lo; i < hi; ++i) {
        const RowId id = base[i];
        const Cell *row = store_->row(id);
        if (scanLink) {
            bool match = true;
            for (size_t k = 0; k < linkCols.size() && match; ++k)
                match = row[linkCols[k]] == key[k];
            if (!match)
                continue;
        }
        if (useFilter && !filter_->matches(*this, row))
            continue;
        view_.push_back(id);
    }
}

size_t Table::positionIn(RowId row, bool &exact)
{
    ensureView();
    std::vector<RowId>::iterator it;
    // The view follows the index, so the binary search uses the index's comparison of cells and
    // ids. Without an index the view is ascending ids.
    if (index_) {
        const Cell *cells = store_->row(row);
        it = std::lower_bound(view_.begin(), view_.end(), row, [&](RowId x, RowId) {
            return index_->compare(store_->row(x), x, cells, row) < 0;
        });
    } else {
        it = std::lower_bound(view_.begin(), view_.end(), row);
    }
    exact = it != view_.end() && *it == row;
    // Returns where the row is, or where it would stand; exact tells whether the row itself is in
    // the view.
    return size_t(it - view_.begin());
}

void Table::resolveCurrent()
{
    ensureView();
    // A known position means current_ is already settled against this view.
    if (currentPos_ != kUnknown)
        return;
    if (view_.empty()) {
        current_ = kNoRow;
        currentPos_ = -1;
        return;
    }
    size_t p;
    // A remembered row keeps the cursor on it, or on the row after it in view order if it left the
    // view. Without a remembered row, the pending position is used. Either is clamped to the last
    // row.
    if (current_ != kNoRow) {
        bool exact = false;
        p = positionIn(current_, exact);
    } else {
        p = size_t(std::max(pendingPos_, 0));
    }
    p = std::min(p, view_.size() - 1);
    current_ = view_[p];
    currentPos_ = int(p);
}

const Cell *Table::currentCells()
{
    if (isEditing())
        return buffer_.data();
    if (!isActive())
        return nullptr;
    resolveCurrent();
    return current_ == kNoRow ? nullptr : store_->row(current_);
}

void Table::moveTo(int position, bool notify)
{
    ensureView();
    if (view_.empty()) {
        current_ = kNoRow;
        currentPos_ = -1;
    } else {
        // Positions outside the view are clamped; for example, 7 in a view of 5 rows goes to 4.
        const int p = std::clamp(position, 0, int(view_.size()) - 1);
        current_ = view_[size_t(p)];
        currentPos_ = p;
    }
    eof_ = bof_ = view_.empty();
    if (!notify)
        return;
    notifyDetails();
    if (afterScroll)
        afterScroll(*this);
    emitCurrent();
}

void Table::notifyDetails()
{
    for (Table *d : details_)
        if (d->isActive())
            d->masterChanged();
}

// A detail's view is rebuilt for the master's new row. A detail that is editing keeps its buffer;
// otherwise its cursor restarts at the first row and its own details follow.
void Table::masterChanged()
{
    markViewDirty();
    emitRows();
    if (isEditing())
        return;
    current_ = kNoRow;
    pendingPos_ = 0;
    eof_ = bof_ = false;
    emitCurrent();
    if (afterScroll)
        afterScroll(*this);
    notifyDetails();
}

// ------------------------------------------------------------------ navigation

void Table::first()
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    moveTo(0);
    // first sets bof; eof is set only when the view is empty.
    bof_ = true;
    eof_ = view_.empty();
}

void Table::last()
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    ensureView();
    moveTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void Table::next()
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    resolveCurrent();
    // Past the last row the cursor stays where it is and only eof is set.
    if (currentPos_ < 0 || currentPos_ + 1 >= int(view_.size())) {
        eof_ = true;
        return;
    }
    moveTo(currentPos_ + 1);
}

void Table::prior()
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    resolveCurrent();
    if (currentPos_ <= 0) {
        bof_ = true;
        return;
    }
    moveTo(currentPos_ - 1);
}

void Table::moveBy(int distance)
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    resolveCurrent();
    const int target = currentPos_ + distance;
    const int count = int(view_.size());
    moveTo(target);
    // The flags record whether the target ran past either end, even though moveTo clamped it.
    eof_ = count == 0 || target >= count;
    bof_ = count == 0 || target < 0;
}

void Table::setPosition(int position)
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    moveTo(position);
}

int Table::position()
{
    if (!isActive())
        return -1;
    resolveCurrent();
    return currentPos_;
}

bool Table::eof()
{
    // An empty view reports both eof and bof.
    if (recordCount() == 0)
        return true;
    return eof_;
}

bool Table::bof()
{
    if (recordCount() == 0)
        return true;
    return bof_;
}

int Table::recordCount()
{
    if (!isActive())
        return 0;
    ensureView();
    return int(view_.size());
}

int Table::totalRowCount() const { return isActive() ? int(store_->rowCount()) : 0; }

RowId Table::bookmark()
{
    if (!isActive())
        return kNoRow;
    resolveCurrent();
    return current_;
}

bool Table::bookmarkValid(RowId bookmark)
{
    // A bookmark is valid only for a live row that the current view holds.
    if (!isActive() || bookmark == kNoRow || !store_->isLive(bookmark))
        return false;
    bool exact = false;
    positionIn(bookmark, exact);
    return exact;
}

void Table::gotoBookmark(RowId bookmark)
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    bool exact = false;
    // kNoRow leaves exact false and so throws.
    const size_t p = bookmark == kNoRow ? 0 : positionIn(bookmark, exact);
    if (!exact)
        throw DbError(ErrorCode::General, QStringLiteral("Запись не найдена"));
    moveTo(int(p));
}

RowId Table::findVisible(const QStringList &fields, const QVariantList &values)
{
    if (fields.size() != values.size())
        throw DbError(ErrorCode::General, QStringLiteral("Число полей и значений поиска не совпадает"));
    std::vector<const Field *> fs;
    bool allData = true;
    for (const QString &name : fields) {
        fs.push_back(&fieldByName(name));
        allData = allData && fs.back()->isStored();
    }
    ensureView();
    // When all search fields are stored, the values become cells and rows are compared cell by
    // cell.
    if (allData) {
        std::vector<Cell> row(dataFields_.size(), 0);
        std::vector<int> cols;
        for (size_t i = 0; i < fs.size(); ++i) {
            const Field &f = *fs[i];
            Cell c;
            // A value no cell can hold, such as a text the pool lacks, matches no row.
            if (!keyCell(f, values[int(i)], c))
                return kNoRow;
            row[size_t(f.dataIndex())] = c;
            cols.push_back(f.dataIndex());
        }
        std::vector<int> sortedCols = cols;
        std::sort(sortedCols.begin(), sortedCols.end());
        // A unique index over exactly the searched columns, in any order, finds the row at once.
        // The first such index decides, and its row must still be in the view.
        for (const auto &idx : store_->indexes()) {
            if (!idx->isUnique())
                continue;
            std::vector<int> icols = idx->columns();
            std::sort(icols.begin(), icols.end());
            if (icols != sortedCols)
                continue;
            const RowId r = idx->findDuplicate(row.data(), kNoRow);
            bool exact = false;
            if (r != kNoRow)
                positionIn(r, exact);
            return exact ? r : kNoRow;
        }
        for (RowId id : view_) {
            const Cell *cells = store_->row(id);
            bool match = true;
            for (int col : cols)
                if (cells[col] != row[size_t(col)]) {
                    match = false;
                    break;
                }
            if (match)
                return id;
        }
        return kNoRow;
    }
    // With a lookup or calculated field, shown values are compared as QVariant, row by row in view
    // order.
    for (RowId id : view_) {
        bool match = true;
        for (size_t i = 0; i < fs.size() && match; ++i)
            match = valueOf(id, *fs[i]) == values[int(i)];
        if (match)
            return id;
    }
    return kNoRow;
}

// Unlike findVisible, this searches every live row of the store, ignoring view, link and filter.
std::vector<RowId> Table::rowsMatching(const QStringList &fields, const QVariantList &values)
{
    requireActive();
    if (fields.size() != values.size())
        throw DbError(ErrorCode::General, QStringLiteral("Число полей и значений поиска не совпадает"));
    std::vector<int> cols;
    std::vector<Cell> cells;
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fieldByName(fields[i]);
        if (!f.isStored())
            throw DbError(ErrorCode::General, QStringLiteral("Поле '%1' не хранится в таблице").arg(f.name()), f.name());
        Cell c;
        if (!keyCell(f, values[i], c))
            return {}; // a text no row holds
        cols.push_back(f.dataIndex());
        cells.push_back(c);
    }
    const int n = int(cols.size());
    // An index whose first n columns are the searched columns in any order yields the rows as one
    // contiguous range, with the key reordered to the index's columns. For example, searching B=2,
    // A=1 on an index over A, B, C uses the key (1, 2).
    for (const auto &idx : store_->indexes()) {
        const std::vector<int> &icols = idx->columns();
        if (int(icols.size()) < n)
            continue;
        std::vector<Cell> key(cols.size());
        bool covers = true;
        for (int k = 0; k < n && covers; ++k) {
            const auto at = std::find(cols.begin(), cols.end(), icols[size_t(k)]);
            covers = at != cols.end();
            if (covers)
                key[size_t(k)] = cells[size_t(at - cols.begin())];
        }
        if (!covers)
            continue;
        const auto [from, to] = idx->equalRange(key.data(), n);
        const std::vector<RowId> &rows = idx->rows();
        // Rows found through an index come in index order; the scan below returns them in natural
        // order.
        return std::vector<RowId>(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
    }
    std::vector<RowId> out;
    for (RowId id : store_->naturalOrder()) {
        const Cell *row = store_->row(id);
        bool match = true;
        for (int k = 0; k < n && match; ++k)
            match = row[cols[size_t(k)]] == cells[size_t(k)];
        if (match)
            out.push_back(id);
    }
    return out;
}

bool Table::keyCell(const Field &field, const QVariant &value, Cell &out) const
{
    // Invalid or null values become the null cell of the field's type.
    if (!value.isValid() || value.isNull()) {
        out = nullCell(field.type());
        return true;
    }
    if (isText(field.type())) {
        const QString text = value.toString();
        if (text.isEmpty()) {
            out = 0;
            return true;
        }
        QByteArray bytes;
        // encode returns the non-negative position of the first character without a byte; such a
        // text cannot be in the pool.
        if (cp1251::encode(text, bytes) >= 0)
            return false;
        const StringPool::Id id = store_->pool().find(bytes);
        if (id == StringPool::kAbsent)
            return false;
        out = id;
        return true;
    }
    if (field.type() == FieldType::Date) {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        out = Cell(d.toJulianDay());
        return true;
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // Only integers above INT_MIN and up to INT_MAX become cells.
    if (!ok || n < INT_MIN + 1LL || n > INT_MAX)
        return false;
    out = Cell(n);
    return true;
}

bool Table::locate(const QStringList &fields, const QVariantList &values)
{
    requireActive();
    checkDetailsBrowseMode();
    checkBrowseMode();
    const RowId r = findVisible(fields, values);
    if (r == kNoRow)
        return false;
    bool exact = false;
    moveTo(int(positionIn(r, exact)));
    return true;
}

QVariant Table::lookup(const QStringList &fields, const QVariantList &values, const QString &resultField)
{
    requireActive();
    const RowId r = findVisible(fields, values);
    return r == kNoRow ? QVariant() : valueOf(r, fieldByName(resultField));
}

// ------------------------------------------------------------------ ordering and filter

void Table::useIndex(Index *index)
{
    index_ = index;
    markViewDirty();
    emitRows();
    emitCurrent();
    notifyDetails();
}

void Table::setIndexName(const QString &name)
{
    if (isActive())
        checkBrowseMode();
    // A sort index from an earlier setSortOrder is dropped first, so the name replaces it.
    if (store_ && sortIndex_) {
        if (index_ == sortIndex_)
            index_ = nullptr;
        store_->dropIndex(sortIndex_);
        sortIndex_ = nullptr;
    }
    sortFields_.clear();
    sortDesc_.clear();
    Index *found = nullptr;
    if (!name.isEmpty()) {
        // A name is accepted if it was declared, even before the store exists, or if an unowned
        // index of the store bears it. found stays null for a declared index not yet built.
        const bool declared = std::any_of(indexDefs_.begin(), indexDefs_.end(),
                                          [&](const IndexDef &d) { return d.name == name; });
        if (store_)
            for (const auto &idx : store_->indexes())
                if (idx->name() == name && !idx->owner())
                    found = idx.get();
        if (!declared && !found)
            throw DbError(ErrorCode::UnknownIndex, QStringLiteral("Индекс '%1' не найден").arg(name));
    }
    indexName_ = name;
    if (isActive())
        useIndex(found);
}

// While a sort order is active, no index name is reported.
QString Table::indexName() const { return sortIndex_ ? QString() : indexName_; }

void Table::setSortOrder(const QStringList &fields, const QStringList &descFields)
{
    if (fields.isEmpty()) {
        setIndexName(QString());
        return;
    }
    requireActive();
    checkBrowseMode();
    std::vector<int> cols;
    std::vector<bool> desc;
    std::vector<DerivedColumn> derived;
    for (const QString &name : fields) {
        const Field &f = fieldByName(name);
        if (!f.isStored()) {
            // Ordered by the value the field shows, under the same collation as stored text.
            derived.push_back(DerivedColumn{[this, &f](const Cell *row) { return fieldRef(f, row); }});
            cols.push_back(-int(derived.size()));
        } else {
            cols.push_back(f.dataIndex());
        }
        desc.push_back(descFields.contains(name, Qt::CaseInsensitive));
    }
    if (cols.size() > size_t(kMaxKeyFields))
        throw DbError(ErrorCode::UnknownIndex, QStringLiteral("Слишком много полей сортировки"));
    // The old sort index is dropped before the new one is added, so the store holds one per table.
    if (sortIndex_)
        store_->dropIndex(sortIndex_);
    sortIndex_ = &store_->addIndex(QString(), cols, desc, false, this, std::move(derived));
    sortFields_ = fields;
    sortDesc_ = descFields;
    indexName_.clear();
    useIndex(sortIndex_);
}

void Table::setFilterText(const QString &text)
{
    // The text is parsed before anything changes, so a parse error leaves the old filter in place.
    std::unique_ptr<FilterExpression> parsed;
    if (!text.trimmed().isEmpty())
        parsed = FilterExpression::parse(text, *this);
    if (isActive())
        checkBrowseMode();
    filter_ = std::move(parsed);
    filterText_ = text;
    // While filtering is off, the new text only takes effect once setFiltered turns it on.
    if (filtered_ && isActive()) {
        markViewDirty();
        emitRows();
        emitCurrent();
        notifyDetails();
    }
}

void Table::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    if (isActive())
        checkBrowseMode();
    filtered_ = on;
    if (isActive()) {
        markViewDirty();
        emitRows();
        emitCurrent();
        notifyDetails();
    }
}

// ------------------------------------------------------------------ rows by position

RowId Table::rowIdAt(int position)
{
    ensureView();
    return position >= 0 && position < int(view_.size()) ? view_[size_t(position)] : kNoRow;
}

QVariant Table::valueAt(int position, const Field &field)
{
    const RowId id = rowIdAt(position);
    if (id == kNoRow)
        return {};
    // The row being edited shows the buffer's values rather than the stored ones.
    if (state_ == TableState::Edit && id == editRow_)
        return variantOf(field, fieldRef(field, buffer_.data()));
    return valueOf(id, field);
}

QVariant Table::valueOf(RowId row, const Field &field) const
{
    if (!isActive() || row == kNoRow)
        return {};
    return variantOf(field, fieldRef(field, store_->row(row)));
}

int Table::insertPosition()
{
    if (state_ != TableState::Insert)
        return -1;
    bool exact = false;
    // The insert stands before its origin row, or at 0 when it has none.
    return insertOrigin_ == kNoRow ? 0 : int(positionIn(insertOrigin_, exact));
}

QVariant Table::valueIn(const Field &field, const Cell *cells) const
{
    return cells ? variantOf(field, fieldRef(field, cells)) : QVariant();
}

ValueRef Table::computedRef(const Field &field, const Cell *cells) const
{
    if (!field.compute_)
        return {};
    const QVariant v = field.compute_(*this, cells);
    if (!v.isValid() || v.isNull())
        return {};
    // Calculated values are interned in a column-less store owned by the field, so they travel as
    // ValueRef like stored values; its pool keeps each distinct text computed.
    if (!field.computedValues_)
        field.computedValues_ = std::make_unique<RowStore>(std::vector<FieldType>{});
    RowStore &values = *field.computedValues_;
    if (isText(field.type())) {
        // A character without a byte becomes '?': a computed text is shown, never stored.
        const QString text = v.toString();
        QByteArray bytes;
        for (QStringView rest = text; !rest.isEmpty();) {
            const qsizetype bad = cp1251::encode(rest, bytes);
            if (bad < 0)
                break;
            bytes += '?';
            rest = rest.mid(bad + 1);
        }
        return ValueRef{&values, field.type(), values.pool().intern(bytes)};
    }
    if (field.type() == FieldType::Date) {
        const QDate d = v.toDate();
        return d.isValid() ? ValueRef{&values, field.type(), Cell(d.toJulianDay())} : ValueRef{};
    }
    // Any other type is taken as an int.
    return ValueRef{&values, field.type(), Cell(v.toInt())};
}

ValueRef Table::fieldRef(const Field &field, const Cell *cells) const
{
    if (field.isCalculated())
        return computedRef(field, cells);
    if (!field.isLookup())
        return ValueRef{store_.get(), field.type(), cells[field.dataIndex()]};
    Table *lt = field.lookupTable_;
    if (!lt->isActive() || !field.resultRef_)
        return {};
    // Each key field is evaluated on this row, and may itself be a lookup; a null key gives a null
    // result.
    ValueRef keys[kMaxKeyFields];
    const size_t n = field.keyFieldRefs_.size();
    for (size_t i = 0; i < n; ++i) {
        keys[i] = fieldRef(*field.keyFieldRefs_[i], cells);
        if (keys[i].isNull())
            return {};
    }
    // findByKey returns the first matching row in the lookup store's natural order.
    const RowId r = lt->store_->findByKey(field.lookupKeyCols_, keys);
    if (r == kNoRow)
        return {};
    return lt->fieldRef(*field.resultRef_, lt->store_->row(r));
}

QVariant Table::variantOf(const Field &field, const ValueRef &v) const
{
    if (v.isNull())
        return {};
    if (isText(v.type)) {
        QByteArrayView bytes = v.store->pool().bytes(v.cell);
        // Lookup and calculated texts are cut to the field's size, while stored texts are shown
        // whole.
        if (!field.isStored() && field.size() > 0 && bytes.size() > field.size())
            bytes = bytes.first(field.size());
        return cp1251::decode(bytes);
    }
    if (v.type == FieldType::Date)
        return QDate::fromJulianDay(v.cell);
    return int(v.cell);
}

// ------------------------------------------------------------------ field writes

void Table::setCell(Field &field, Cell cell)
{
    if (!isEditing())
        throw DbError(ErrorCode::NotEditing,
                      QStringLiteral("Таблица '%1' не в режиме редактирования").arg(name_));
    // ignoreReadOnlyFieldWrites_ lets field writes through on a read-only table.
    if (readOnly_ && !ignoreReadOnlyFieldWrites_)
        requireWritable();
    buffer_[size_t(field.dataIndex())] = cell;
    modified_ = true;
    // Details read the master's current cells, which are this buffer while editing, so they are
    // told of every write.
    if (!details_.empty())
        notifyDetails();
    if (controlsDisabled_)
        pendingRecord_ = true;
    else
        Q_EMIT recordChanged();
    if (field.onChange)
        field.onChange(field);
}

// ------------------------------------------------------------------ signals

void Table::emitRows()
{
    if (controlsDisabled_)
        pendingRows_ = true;
    else
        Q_EMIT rowsChanged();
}

void Table::emitCurrent()
{
    if (controlsDisabled_)
        pendingCurrent_ = true;
    else
        Q_EMIT currentChanged();
}

void Table::emitState()
{
    if (controlsDisabled_)
        pendingState_ = true;
    else
        Q_EMIT stateChanged();
}

void Table::enableControls()
{
    // controlsDisabled_ is a nesting count. Only the call that brings it to zero sends the held
    // signals, each once, and a call while it is zero does nothing.
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    if (std::exchange(pendingRows_, false))
        Q_EMIT rowsChanged();
    if (std::exchange(pendingCurrent_, false))
        Q_EMIT currentChanged();
    if (std::exchange(pendingState_, false))
        Q_EMIT stateChanged();
    if (std::exchange(pendingRecord_, false))
        Q_EMIT recordChanged();
}

size_t Table::memoryBytes() const
{
    size_t n = view_.capacity() * sizeof(RowId) + buffer_.capacity() * sizeof(Cell);
    // An attached table shares its owner's store, which is counted once, at the owner.
    if (store_ && !owner_)
        n += store_->memoryBytes();
    return n;
}

} // namespace memtable
