#pragma once
// The stored values of one table's rows read as bytes, so that rows of the same table in two
// folders (each store with a string pool of its own) can be compared, hashed and found. The
// hash of a text is taken once per text of the pool: the ids that every row repeats cost one
// look-up each.
#include "memtable/rowstore.h"
#include "memtable/table.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace tabulon::merge {

using memtable::Cell;
using memtable::RowId;
using memtable::kNoRow;

// Columns of a row store (Field::dataIndex), in the order they are compared.
using Columns = std::vector<int>;

class StoredRows
{
public:
    explicit StoredRows(const memtable::Table &table);

    const memtable::Table &table() const { return table_; }
    const memtable::RowStore &store() const { return store_; }
    const std::vector<RowId> &rows() const { return store_.naturalOrder(); }
    // One past the highest row id, for vectors indexed by row.
    size_t idLimit() const;

    // The store columns of the named fields, in the order named.
    Columns columns(const QStringList &names) const;
    // Every stored column except the named ones.
    Columns columnsExcept(const QStringList &names) const;

    quint64 hash(RowId row, const Columns &cols) const;
    // The values of the columns as one byte string (a key in a map of few entries).
    QByteArray bytes(RowId row, const Columns &cols) const;
    QByteArrayView text(Cell id) const { return store_.pool().bytes(id); }

    // The id b's pool has for text id of this pool, or StringPool::kAbsent. Each text is looked
    // up once: rows compared across folders then compare the ids of their GUIDs.
    Cell textIn(const StoredRows &b, Cell id) const;

    // Whether row ra of a holds in colsA what row rb of b holds in colsB (the tables have one
    // definition, so the types match column by column).
    static bool same(const StoredRows &a, RowId ra, const Columns &colsA, const StoredRows &b, RowId rb,
                     const Columns &colsB);
    // The same for rows that may be missing (kNoRow): two missing rows are the same.
    static bool sameOrBothMissing(const StoredRows &a, RowId ra, const StoredRows &b, RowId rb, const Columns &cols);

private:
    quint64 cellHash(int col, Cell cell) const;

    const memtable::Table &table_;
    const memtable::RowStore &store_;
    mutable std::vector<quint64> textHashes_; // by pool id; 0: not taken yet
    // By the other rows: the id there of each text id here, kUnknown until looked up.
    static constexpr Cell kUnknown = -2;
    mutable std::vector<std::pair<const StoredRows *, std::vector<Cell>>> bridges_;
};

// The rows of one table found by the values of some of its columns. Open addressing over the
// hashes; a hit is checked value by value, so two keys that hash alike never meet.
class RowIndex
{
public:
    RowIndex(const StoredRows &rows, Columns cols);

    // The first row (in natural order) whose columns hold what row of other holds in otherCols,
    // or kNoRow.
    RowId find(const StoredRows &other, RowId row, const Columns &otherCols) const;

private:
    struct Slot
    {
        quint64 hash = 0;
        RowId row = kNoRow;
    };
    const StoredRows &rows_;
    Columns cols_;
    std::vector<Slot> slots_; // the hash beside its row: one cache line per probe
    size_t mask_ = 0;
};

} // namespace tabulon::merge
