/*
 * Holds a table's rows as one flat array of cells, where row id times the column count gives a
 * row's first cell. Beside it are a liveness bit per id and an ascending list of live ids that
 * serves as the natural order. Each row change goes through append, update, remove or revive.
 * These keep every owned index in step and bump version_, the counter that tells the lazily built
 * key hashes of findByKey to rebuild. takeRows and restoreRows move cells, flags, order and pool
 * to another store and back, carrying the indexes' settled entries so they need not be sorted
 * again.
 */
#include "rowstore.h"

#include "index.h"
#include "largearrays.h"

#include <algorithm>

namespace memtable {

// A hash over the live rows for one exact column list. It is valid only while version equals the
// store's version_.
struct RowStore::KeyHash
{
    std::vector<int> cols;
    RowHashSet set;
    quint64 version;
};

RowStore::RowStore(std::vector<FieldType> types) : types_(std::move(types)) {}
RowStore::~RowStore() = default;

int RowStore::compareCells(int col, Cell a, Cell b) const
{
    // The same cell is equal for every type, text included, because the pool holds each distinct
    // text under one id.
    if (a == b)
        return 0;
    if (isText(types_[size_t(col)]))
        return pool_.compare(a, b);
    return a < b ? -1 : 1;
}

bool RowStore::translate(const ValueRef &v, FieldType asType, Cell &out) const
{
    if (v.isNull()) {
        out = nullCell(asType);
        return true;
    }
    // A text value can never stand for a number or the other way round, so the translation fails
    // and no row matches.
    if (isText(v.type) != isText(asType))
        return false;
    // Numbers, and texts already from this store, are the very cells it holds; only text from
    // another pool needs its bytes looked up.
    if (!isText(asType) || v.store == this) {
        out = v.cell;
        return true;
    }
    // find never adds to the pool. A text this pool lacks means no row here holds it, so the
    // lookup fails instead of growing the pool.
    const StringPool::Id id = pool_.find(v.store->pool().bytes(v.cell));
    if (id == StringPool::kAbsent)
        return false;
    out = id;
    return true;
}

void RowStore::reserve(size_t rows)
{
    if (rows <= live_.size())
        return;
    // Cells grow by whole rows; for example, 1000 rows of 5 columns reserve 5000 cells.
    reserveLarge(cells_, rows * types_.size());
    alive_.reserve(rows);
    reserveLarge(live_, rows);
    for (auto &index : indexes_)
        index->reserve(rows);
}

RowId RowStore::append(const Cell *cells)
{
    const RowId id = RowId(alive_.size());
    // Growth by doubling keeps appends amortised while each new block is still advised for huge
    // pages.
    growLarge(cells_, types_.size());
    cells_.insert(cells_.end(), cells, cells + types_.size());
    alive_.push_back(true);
    live_.push_back(id);
    for (auto &index : indexes_)
        index->added(id);
    ++version_;
    return id;
}

void RowStore::update(RowId id, const Cell *cells)
{
    Cell *row = cells_.data() + size_t(id) * types_.size();
    // Only indexes whose key cells change take the row out and put it back. The removal must see
    // the old cells, so it runs before the copy and the re-add runs after it.
    std::vector<Index *> moved;
    for (auto &index : indexes_)
        if (index->keyDiffers(row, cells)) {
            index->removing(id);
            moved.push_back(index.get());
        }
    std::copy(cells, cells + types_.size(), row);
    for (Index *index : moved)
        index->added(id);
    ++version_;
}

void RowStore::remove(RowId id)
{
    for (auto &index : indexes_)
        index->removing(id);
    // The cells stay in place so revive can bring the row back under the same id; only the flag
    // and the natural order drop it.
    alive_[id] = false;
    // live_ is ascending, so a binary search finds the id; an id already absent is left alone.
    auto it = std::lower_bound(live_.begin(), live_.end(), id);
    if (it != live_.end() && *it == id)
        live_.erase(it);
    ++version_;
}

void RowStore::revive(RowId id, const Cell *cells)
{
    Q_ASSERT(isDeleted(id));
    std::copy(cells, cells + types_.size(), cells_.data() + size_t(id) * types_.size());
    alive_[id] = true;
    // Inserting at lower_bound keeps live_ ascending, so the revived row takes its old place in
    // the natural order.
    live_.insert(std::lower_bound(live_.begin(), live_.end(), id), id);
    for (auto &index : indexes_)
        index->added(id);
    ++version_;
}

void RowStore::clear()
{
    cells_.clear();
    // shrink_to_fit hands the memory back rather than keeping the capacity for the next fill.
    cells_.shrink_to_fit();
    alive_.clear();
    alive_.shrink_to_fit();
    live_.clear();
    live_.shrink_to_fit();
    for (auto &index : indexes_)
        index->clear();
    keyHashes_.clear();
    pool_.clear();
    ++version_;
}

std::unique_ptr<RowStore> RowStore::takeRows()
{
    // The new store has the same column types and no indexes of its own.
    auto taken = std::make_unique<RowStore>(types_);
    // The indexes settle over the rows before the rows go.
    for (auto &index : indexes_)
        taken->takenIndexes_.push_back(index->takeEntries());
    // Swapping leaves this store with the new store's empty vectors, so no cell is copied.
    taken->cells_.swap(cells_);
    taken->alive_.swap(alive_);
    taken->live_.swap(live_);
    taken->pool_.swap(pool_);
    taken->version_ = version_;
    pool_.clear();
    keyHashes_.clear();
    ++version_;
    return taken;
}

void RowStore::restoreRows(RowStore &from)
{
    // Precondition: same column types, and this store holds no live rows.
    Q_ASSERT(from.types_ == types_ && live_.empty());
    cells_.swap(from.cells_);
    alive_.swap(from.alive_);
    live_.swap(from.live_);
    pool_.swap(from.pool_);
    for (auto &index : indexes_) {
        bool restored = false;
        // Each index is offered the taken entry lists in turn; the || stops offering once one list
        // was taken back.
        for (Index::Entries &entries : from.takenIndexes_)
            restored = restored || index->restoreEntries(entries);
        // An index made while the rows were away (another sort order) sorts them now.
        if (!restored)
            index->rebuild();
    }
    from.takenIndexes_.clear();
    // from was left with this store's empty vectors by the swaps; clearing it also drops its
    // pool's generation.
    from.clear();
    // Hashes built while the store was empty would name no rows, so they are dropped.
    keyHashes_.clear();
    ++version_;
}

Index &RowStore::addIndex(const QString &name, const std::vector<int> &cols,
                          const std::vector<bool> &desc, bool unique, const void *owner,
                          std::vector<DerivedColumn> derived)
{
    indexes_.push_back(std::make_unique<Index>(*this, name, cols, desc, unique, owner, std::move(derived)));
    Index &index = *indexes_.back();
    // A new index is sorted over the rows already held before it is returned.
    index.rebuild();
    return index;
}

void RowStore::dropIndex(Index *index)
{
    auto it = std::find_if(indexes_.begin(), indexes_.end(),
                           [index](const auto &p) { return p.get() == index; });
    if (it != indexes_.end())
        indexes_.erase(it);
}

const Index *RowStore::duplicateIndex(const Cell *cells, RowId self) const
{
    // Only unique indexes are checked, in the order they were added. self keeps an updated row
    // from clashing with its own old entry.
    for (const auto &index : indexes_)
        if (index->isUnique() && index->findDuplicate(cells, self) != kNoRow)
            return index.get();
    return nullptr;
}

RowId RowStore::findByKey(const std::vector<int> &cols, const ValueRef *keys) const
{
    // One key cell per column in cols; cols must not have more than kMaxKeyFields entries.
    Cell key[kMaxKeyFields];
    // A key this store cannot express, such as a text its pool never saw, matches no row.
    for (size_t i = 0; i < cols.size(); ++i)
        if (!translate(keys[i], types_[size_t(cols[i])], key[i]))
            return kNoRow;
    KeyHash *hash = nullptr;
    for (auto &h : keyHashes_)
        if (h->cols == cols)
            hash = h.get();
    if (!hash) {
        // ~0 never equals a version the store has reached, so the new hash is filled just below.
        keyHashes_.push_back(std::make_unique<KeyHash>(KeyHash{cols, RowHashSet(*this, cols), ~0ull}));
        hash = keyHashes_.back().get();
    }
    if (hash->version != version_) {
        hash->set.clear();
        Cell rowKey[kMaxKeyFields];
        // Walking live_ in natural order and inserting only keys not yet present makes each key
        // map to its first row in natural order.
        for (RowId id : live_) {
            const Cell *r = row(id);
            for (size_t i = 0; i < cols.size(); ++i)
                rowKey[i] = r[cols[i]];
            if (hash->set.find(rowKey) == kNoRow)
                hash->set.insert(id);
        }
        hash->version = version_;
    }
    return hash->set.find(key);
}

size_t RowStore::memoryBytes() const
{
    // vector<bool> packs bits, so its capacity over 8 gives its bytes.
    size_t n = cells_.capacity() * sizeof(Cell) + alive_.capacity() / 8
        + live_.capacity() * sizeof(RowId) + pool_.memoryBytes();
    for (const auto &index : indexes_)
        n += index->memoryBytes();
    for (const auto &h : keyHashes_)
        n += h->set.memoryBytes();
    // Index entries held for another store's rows count here, where they are kept.
    for (const Index::Entries &e : takenIndexes_)
        n += e.rows.capacity() * sizeof(RowId) + (e.unique ? e.unique->memoryBytes() : 0);
    return n;
}

} // namespace memtable
