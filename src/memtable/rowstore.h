#pragma once
// The rows of one table and of the tables attached to it: cells, natural order, string pool,
// the indexes kept over them and hashes for lookups.
#include "index.h" // DerivedColumn, complete for the default argument of addIndex
#include "stringpool.h"
#include "types.h"

#include <QString>
#include <memory>
#include <vector>

namespace memtable {

class Index;
class RowHashSet;

// A value as some store holds it: lookups pass values between stores whose pools differ.
struct ValueRef
{
    const class RowStore *store = nullptr;
    FieldType type = FieldType::String;
    Cell cell = 0;
    bool isNull() const { return store == nullptr || isNullCell(type, cell); }
};

class RowStore
{
public:
    explicit RowStore(std::vector<FieldType> types);
    ~RowStore();

    int columnCount() const { return int(types_.size()); }
    FieldType type(int col) const { return types_[size_t(col)]; }
    const std::vector<FieldType> &types() const { return types_; }

    const Cell *row(RowId id) const { return cells_.data() + size_t(id) * types_.size(); }
    bool isLive(RowId id) const { return id < alive_.size() && alive_[id]; }
    bool isDeleted(RowId id) const { return id < alive_.size() && !alive_[id]; }
    // Live rows in the order they were stored (the natural order).
    const std::vector<RowId> &naturalOrder() const { return live_; }
    qsizetype rowCount() const { return qsizetype(live_.size()); }

    StringPool &pool() { return pool_; }
    const StringPool &pool() const { return pool_; }

    // Cells of a column compared in index order (text by collation, empty first).
    int compareCells(int col, Cell a, Cell b) const;
    // The cell this store would hold for a value of another store; false when no row of this
    // store can hold it (text this pool has never seen).
    bool translate(const ValueRef &v, FieldType asType, Cell &out) const;

    // Room for rows in all (a file about to be read), so that reading does not copy the rows
    // and rehash the indexes as they grow.
    void reserve(size_t rows);

    // Row changes; every index of the store follows. Uniqueness is checked by the caller first.
    RowId append(const Cell *cells);
    void update(RowId id, const Cell *cells);
    void remove(RowId id);
    // Stores cells as a deleted row again, in its place of the natural order.
    void revive(RowId id, const Cell *cells);
    void clear();
    // Moves every row (cells and texts) into a store of the same columns and leaves this one
    // empty; the indexes stay, emptied. The rows come back with restoreRows, each index rebuilt.
    std::unique_ptr<RowStore> takeRows();
    // Takes back rows that takeRows handed out; this store must be empty.
    void restoreRows(RowStore &from);

    // Indexes. The store owns them; tables refer to them.
    Index &addIndex(const QString &name, const std::vector<int> &cols, const std::vector<bool> &desc,
                    bool unique, const void *owner, std::vector<DerivedColumn> derived = {});
    void dropIndex(Index *index);
    const std::vector<std::unique_ptr<Index>> &indexes() const { return indexes_; }
    // The first unique index that a post of cells would violate, or null.
    const Index *duplicateIndex(const Cell *cells, RowId self) const;

    // The first row in natural order whose columns equal the keys, or kNoRow. Keys may come
    // from other stores. Hashes are built on first use and rebuilt after the store changed.
    RowId findByKey(const std::vector<int> &cols, const ValueRef *keys) const;

    quint64 version() const { return version_; }
    size_t memoryBytes() const;

private:
    struct KeyHash;
    std::vector<FieldType> types_;
    std::vector<Cell> cells_;
    std::vector<bool> alive_;
    std::vector<RowId> live_;
    StringPool pool_;
    std::vector<std::unique_ptr<Index>> indexes_;
    std::vector<Index::Entries> takenIndexes_; // of the rows this store holds for another
    mutable std::vector<std::unique_ptr<KeyHash>> keyHashes_;
    quint64 version_ = 0;
};

} // namespace memtable
