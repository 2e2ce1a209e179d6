#pragma once
// Indexes over a row store: a sorted vector of row ids (ties broken by row id, so the order is
// total and a row's place can be found by binary search), plus a hash for unique indexes.
// Rows appended in bulk are sorted in once, when the index is next read.
#include "types.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace memtable {

class RowStore;
struct ValueRef;

// A column an index orders by that the row does not store: a lookup field, computed from the row
// when the row enters the index and kept with the index until the row leaves it.
struct DerivedColumn
{
    std::function<ValueRef(const Cell *row)> compute;
};

// An open-addressing hash set of row ids keyed by some of their columns.
class RowHashSet
{
public:
    RowHashSet(const RowStore &store, std::vector<int> cols);
    // A row whose key columns equal keyCells (one cell per key column), or kNoRow.
    RowId find(const Cell *keyCells) const;
    void insert(RowId id);
    void erase(RowId id);
    void clear();
    // Room for rows in all without growing.
    void reserve(size_t rows);
    size_t memoryBytes() const { return slots_.capacity() * sizeof(RowId); }

private:
    size_t hashOf(const Cell *keyCells) const;
    bool rowHasKey(RowId id, const Cell *keyCells) const;
    void grow();
    void rehash(size_t size);
    static constexpr RowId kFree = 0xFFFFFFFFu;
    static constexpr RowId kGone = 0xFFFFFFFEu;
    const RowStore &store_;
    std::vector<int> cols_;
    std::vector<RowId> slots_;
    size_t used_ = 0; // live + gone
    size_t live_ = 0;
};

class Index
{
public:
    // Columns below zero stand for derived columns: -1 is derived[0], -2 derived[1] and so on.
    Index(RowStore &store, QString name, std::vector<int> cols, std::vector<bool> desc, bool unique,
          const void *owner, std::vector<DerivedColumn> derived = {});
    ~Index();

    const QString &name() const { return name_; }
    const std::vector<int> &columns() const { return cols_; }
    bool isDescending(int i) const { return desc_[size_t(i)]; }
    bool isUnique() const { return unique_ != nullptr; }
    // The table that made the index (a sort index of a grid), or null for a declared one.
    const void *owner() const { return owner_; }

    // All live rows in index order.
    const std::vector<RowId> &rows() const;

    // Order of two rows by the index (its columns from the from-th on), then by row id.
    int compare(const Cell *a, RowId ida, const Cell *b, RowId idb, size_t from = 0) const;
    // Order of a row's first n index columns against n key cells.
    int comparePrefix(const Cell *row, const Cell *key, int n) const;
    // The range of rows whose first n index columns equal key (empty, at no particular place,
    // when there are none).
    std::pair<size_t, size_t> equalRange(const Cell *key, int n) const;
    // The place of a row in rows(), or the place it would take.
    size_t lowerBound(const Cell *cells, RowId id) const;

    // The row that holds the key of cells in this unique index, other than self.
    RowId findDuplicate(const Cell *cells, RowId self) const;
    bool keyDiffers(const Cell *a, const Cell *b) const;

    // What an index holds of its rows, handed over with them (delete all) and given back with
    // them (its undo), so that the undo does not sort them again.
    struct Entries
    {
        quint64 serial = 0; // the index they belong to
        std::vector<RowId> rows;
        std::unique_ptr<RowHashSet> unique;
    };
    // Leaves the index empty; an index over computed columns hands nothing (it is rebuilt).
    Entries takeEntries();
    // Takes back what takeEntries handed; false (nothing taken) when they are another index's.
    bool restoreEntries(Entries &entries);

    void added(RowId id);   // after the row was appended
    void removing(RowId id); // before the row's cells change or it goes
    void clear();
    void rebuild();
    // Room for rows in all (a file about to be read) without growing.
    void reserve(size_t rows);
    size_t memoryBytes() const;

private:
    struct Derived
    {
        DerivedColumn column;
        const RowStore *source = nullptr; // where the computed values live
        FieldType type = FieldType::String;
        std::vector<Cell> values;         // by row id
        bool known = false;
    };
    void settle() const;
    void changed() const
    {
        ++changes_;
        runs_.reset();
    }
    // Where each run of rows sharing their first n index columns starts and ends, found by a hash
    // of those cells: a detail table that moves from master row to master row (a report walks
    // them all) gets its rows in O(1) instead of two binary searches over random rows. Built once
    // the index was asked often enough without changing in between, dropped on any change.
    struct PrefixRuns
    {
        int n = 0;
        std::vector<std::pair<quint32, quint32>> ranges;
        std::vector<quint32> slots; // index into ranges + 1, 0 = free
    };
    void buildRuns(int n) const;
    // Whether the row's first n index columns hold the n key cells.
    bool prefixHolds(const Cell *row, const Cell *key, int n) const;
    mutable std::unique_ptr<PrefixRuns> runs_;
    mutable quint64 changes_ = 0;
    mutable quint64 askedAt_ = ~0ull; // the change count at which lookups were counted
    mutable int asked_ = 0;
    // Sorts pending_ as compare() orders rows, faster for many rows; false when it cannot.
    bool sortByPackedKeys() const;
    static constexpr size_t kManyRows = 4096;
    void derive(RowId id);
    int compareDerived(const Derived &d, RowId a, RowId b) const;
    RowStore &store_;
    quint64 serial_; // unique over the process: entries find their index by it
    QString name_;
    std::vector<int> cols_;
    std::vector<bool> desc_;
    const void *owner_;
    mutable std::vector<RowId> rows_;
    mutable std::vector<RowId> pending_;
    std::unique_ptr<RowHashSet> unique_;
    std::vector<Derived> derived_;
};

} // namespace memtable
