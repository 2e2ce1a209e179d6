/*
 * Keeps a table's rows in index order and finds them by key. Index holds a sorted vector of row
 * ids plus a pending list of rows added since; settle() merges the pending rows in before any
 * read, search or removal. A unique index also keeps a RowHashSet, an open-addressing table with
 * linear probing whose keys are read from the row store; it is updated at once on each add and
 * remove. Computed columns keep their values per row id inside the index, and many unchanged
 * lookups build a hashed table of prefix runs that changed() drops again.
 */
#include "index.h"

#include "rowstore.h"
#include "stringpool.h"
#include "largearrays.h"

#include <algorithm>
#include <bit>
#include <atomic>

namespace memtable {

// ---------------------------------------------------------------- RowHashSet

RowHashSet::RowHashSet(const RowStore &store, std::vector<int> cols)
    : store_(store), cols_(std::move(cols)), slots_(64, kFree)
{
}

namespace {
// A hash of n key cells, for the hashes of keys and of link prefixes.
quint64 hashCells(const Cell *cells, size_t n)
{
    // Only the low 32 bits of each cell enter the hash. The final shift folds high bits into the
    // low ones that the tables mask with.
    quint64 h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= quint64(quint32(cells[i])) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return h ^ (h >> 31);
}
} // namespace

// keyCells must hold one cell per key column, in key-column order.
size_t RowHashSet::hashOf(const Cell *keyCells) const { return size_t(hashCells(keyCells, cols_.size())); }

// Equality is by raw cell, not by collation.
bool RowHashSet::rowHasKey(RowId id, const Cell *keyCells) const
{
    const Cell *row = store_.row(id);
    for (size_t i = 0; i < cols_.size(); ++i)
        if (row[cols_[i]] != keyCells[i])
            return false;
    return true;
}

// The table size is a power of two, so masking wraps the probe. A free slot ends the search,
// because an insert would have stopped there. A gone slot is passed over, because the key may lie
// further on. The loop ends because at most half the slots are ever used.
RowId RowHashSet::find(const Cell *keyCells) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(keyCells) & mask;; i = (i + 1) & mask) {
        const RowId id = slots_[i];
        if (id == kFree)
            return kNoRow;
        if (id != kGone && rowHasKey(id, keyCells))
            return id;
    }
}

// Grows before the used count, removed slots included, would pass half: with 64 slots, the 33rd
// use triggers growth. The key is copied from the row's current cells into a fixed array, so at
// most kMaxKeyFields key columns fit.
void RowHashSet::insert(RowId id)
{
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    Cell key[kMaxKeyFields];
    const Cell *row = store_.row(id);
    for (size_t i = 0; i < cols_.size(); ++i)
        key[i] = row[cols_[i]];
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(key) & mask;
    // The first free or removed slot on the probe path is reused. Only taking a free slot raises
    // used_.
    while (slots_[i] != kFree && slots_[i] != kGone)
        i = (i + 1) & mask;
    if (slots_[i] == kFree)
        ++used_;
    slots_[i] = id;
    ++live_;
}

// Finds the slot from the row's current cells, so it must run before those cells change. If the id
// is not on its probe path, nothing happens.
void RowHashSet::erase(RowId id)
{
    Cell key[kMaxKeyFields];
    const Cell *row = store_.row(id);
    for (size_t i = 0; i < cols_.size(); ++i)
        key[i] = row[cols_[i]];
    const size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == kFree)
            return;
        if (slots_[i] == id) {
            // Marked gone rather than freed, so that finds of keys further along the path still
            // reach them. used_ stays as it is, so removed slots count toward the load until the
            // next rehash.
            slots_[i] = kGone;
            --live_;
            return;
        }
    }
}

// Sizes by live rows alone, dropping removed slots, to at least four times live+1. For example, 20
// live rows need 84 slots, giving 128, so the table is about a sixth full after growing.
void RowHashSet::grow()
{
    size_t size = 64;
    while (size < (live_ + 1) * 4)
        size *= 2;
    rehash(size);
}

// Sized for rows at half load: 1000 rows need 2002 slots, giving 2048. It never shrinks the table.
void RowHashSet::reserve(size_t rows)
{
    size_t size = 64;
    while (size < (rows + 1) * 2)
        size *= 2;
    if (size > slots_.size())
        rehash(size);
}

// Reinserts each live id through insert(), which reads its key from the store again; used_ and
// live_ are recounted from zero.
void RowHashSet::rehash(size_t size)
{
    std::vector<RowId> old;
    old.swap(slots_);
    reserveLarge(slots_, size);
    slots_.assign(size, kFree);
    used_ = live_ = 0;
    for (RowId id : old)
        if (id != kFree && id != kGone)
            insert(id);
}

// Back to the initial 64 slots, all free.
void RowHashSet::clear()
{
    slots_.assign(64, kFree);
    used_ = live_ = 0;
}

// ---------------------------------------------------------------- Index

namespace {
// Shared by all indexes in the process and atomic. The first serial is 1, so an Entries left at
// serial 0 matches no index.
quint64 nextSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}
} // namespace

Index::Index(RowStore &store, QString name, std::vector<int> cols, std::vector<bool> desc,
             bool unique, const void *owner, std::vector<DerivedColumn> derived)
    : store_(store), serial_(nextSerial()), name_(std::move(name)), cols_(std::move(cols)), desc_(std::move(desc)),
      owner_(owner)
{
    // Columns without a flag sort ascending.
    desc_.resize(cols_.size(), false);
    for (DerivedColumn &d : derived)
        derived_.push_back(Derived{std::move(d), nullptr, FieldType::String, {}, false});
    if (unique)
        unique_ = std::make_unique<RowHashSet>(store_, cols_);
}

// Stores each computed column's value for the row at index id, growing the vector with zeros as
// needed.
void Index::derive(RowId id)
{
    const Cell *row = store_.row(id);
    for (Derived &d : derived_) {
        if (d.values.size() <= id)
            d.values.resize(size_t(id) + 1, 0);
        const ValueRef v = d.column.compute(row);
        // A null seen before the type is known is stored as 0; after that, it is stored as the
        // type's null cell.
        if (v.isNull()) {
            d.values[id] = d.known ? nullCell(d.type) : 0;
            continue;
        }
        if (!d.known) {
            // Values seen before the first one that was not empty were stored as empty text.
            if (!isText(v.type))
                for (Cell &c : d.values)
                    if (c == 0)
                        c = kNullNumber;
            d.source = v.store;
            d.type = v.type;
            d.known = true;
        }
        // A value from a different store than the first one cannot be compared through source's
        // pool, so it is kept as null.
        d.values[id] = v.store == d.source ? v.cell : nullCell(d.type);
    }
}

// A row past the end of values counts as null. Until the type is known, every pair compares equal;
// text is ordered through the source pool, and numbers as integers.
int Index::compareDerived(const Derived &d, RowId a, RowId b) const
{
    const Cell ca = a < d.values.size() ? d.values[a] : nullCell(d.type);
    const Cell cb = b < d.values.size() ? d.values[b] : nullCell(d.type);
    if (ca == cb || !d.known)
        return 0;
    if (isText(d.type))
        return d.source->pool().compare(ca, cb);
    return ca < cb ? -1 : 1;
}

Index::~Index() = default;

// from skips leading columns already known to be equal, as sortByPackedKeys does. A negative
// column c stands for derived[-1 - c], so -2 gives derived[1]. The final tie by row id makes the
// order total, so no two rows compare equal.
int Index::compare(const Cell *a, RowId ida, const Cell *b, RowId idb, size_t from) const
{
    for (size_t i = from; i < cols_.size(); ++i) {
        const int col = cols_[i];
        const int c = col < 0 ? compareDerived(derived_[size_t(-1 - col)], ida, idb)
                              : store_.compareCells(col, a[col], b[col]);
        if (c)
            return desc_[i] ? -c : c;
    }
    return ida < idb ? -1 : (ida > idb ? 1 : 0);
}

// Unlike compare(), there is no row-id tie, so all rows sharing the prefix compare 0 and form one
// range for the binary searches. key[i] belongs to the i-th index column, not to a row column.
int Index::comparePrefix(const Cell *row, const Cell *key, int n) const
{
    for (int i = 0; i < n; ++i) {
        const int col = cols_[size_t(i)];
        const int c = store_.compareCells(col, row[col], key[i]);
        if (c)
            return desc_[size_t(i)] ? -c : c;
    }
    return 0;
}

// Declared const because reads trigger it; rows_ and pending_ are mutable. changed() comes first
// so that prefix runs built over the old rows_ are dropped.
void Index::settle() const
{
    if (pending_.empty())
        return;
    changed();
    auto less = [this](RowId a, RowId b) {
        return compare(store_.row(a), a, store_.row(b), b) < 0;
    };
    // Up to four rows each go in by binary search. More are sorted among themselves (packed keys
    // are tried once there are kManyRows) and then merged with the sorted rows_ in one pass.
    if (pending_.size() <= 4) {
        for (RowId id : pending_)
            rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), id, less), id);
    } else {
        if (pending_.size() < kManyRows || !sortByPackedKeys())
            std::sort(pending_.begin(), pending_.end(), less);
        const size_t mid = rows_.size();
        growLarge(rows_, pending_.size());
        rows_.insert(rows_.end(), pending_.begin(), pending_.end());
        // Works because both halves are sorted by the same total order; mid marks where the
        // appended block starts.
        std::inplace_merge(rows_.begin(), rows_.begin() + std::ptrdiff_t(mid), rows_.end(), less);
    }
    pending_.clear();
}

// Returns false, leaving pending_ as it was, when not even the first column can be packed;
// settle() then sorts with compare().
bool Index::sortByPackedKeys() const
{
    // Computed values are not among the row's cells, which the packing reads.
    if (!derived_.empty())
        return false;
    // Comparing rows column by column costs a collation or a cache miss per column. Instead the
    // leading columns are packed into one integer per row: a text column by the rank of its
    // value among the column's distinct values (sorted once; catalogue ids repeat over many
    // rows), a number by its offset from the column's least value. The rows then sort by that
    // integer; rows it does not tell apart are ordered by the remaining columns.
    const StringPool &pool = store_.pool();
    const size_t n = pending_.size();
    // A text column is packed only while its distinct values stay few: at most max(64, n/4), which
    // is 2500 for 10000 rows.
    const size_t limit = std::max<size_t>(64, n / 4);
    std::vector<std::pair<quint64, RowId>> keyed;
    reserveLarge(keyed, n);
    for (size_t r = 0; r < n; ++r)
        keyed.emplace_back(0, pending_[r]);
    std::vector<qint32> rank;
    reserveLarge(rank, size_t(pool.size()));
    // rank is indexed directly by text cells, so each of them must be below pool.size(). The value
    // -1 marks a value not yet seen, and every path resets the entries it set back to -1.
    rank.assign(size_t(pool.size()), -1);
    std::vector<Cell> values;
    int usedBits = 0;
    size_t packed = 0;
    for (; packed < cols_.size(); ++packed) {
        const int col = cols_[packed];
        const bool text = isText(store_.type(col));
        quint64 span = 0;
        Cell least = 0;
        bool hasNull = false;
        if (text) {
            values.clear();
            for (const auto &k : keyed) {
                const Cell c = store_.row(k.second)[col];
                if (rank[size_t(c)] < 0) {
                    rank[size_t(c)] = 0;
                    values.push_back(c);
                }
            }
            // Too many distinct values: this column and the ones after it are left to compare().
            if (values.size() > limit) {
                for (Cell c : values)
                    rank[size_t(c)] = -1;
                break;
            }
            std::sort(values.begin(), values.end(), [&pool](Cell a, Cell b) { return pool.compare(a, b) < 0; });
            for (size_t r = 0; r < values.size(); ++r)
                rank[size_t(values[r])] = qint32(r);
            span = values.size();
        } else {
            Cell most = 0;
            bool any = false;
            for (const auto &k : keyed) {
                const Cell c = store_.row(k.second)[col];
                if (c == kNullNumber) {
                    hasNull = true;
                } else if (!any) {
                    least = most = c;
                    any = true;
                } else {
                    least = std::min(least, c);
                    most = std::max(most, c);
                }
            }
            // Values 10 to 13 with some nulls give a span of 5: null packs to 0, 10 to 1 and 13 to
            // 4, taking bit_width(4) = 3 bits.
            span = (any ? quint64(qint64(most) - qint64(least)) + 1 : 0) + (hasNull ? 1 : 0);
        }
        // A span of 0 or 1 means a constant column, which takes no bits and adds nothing to the
        // key.
        const int bits = span <= 1 ? 0 : int(std::bit_width(span - 1));
        // The column does not fit in the bits left, so it and the later columns fall to compare().
        if (usedBits + bits > 64) {
            if (text)
                for (Cell c : values)
                    rank[size_t(c)] = -1;
            break;
        }
        for (auto &k : keyed) {
            const Cell c = store_.row(k.second)[col];
            quint64 v = text ? quint64(rank[size_t(c)])
                             : (c == kNullNumber ? 0 : quint64(qint64(c) - qint64(least)) + (hasNull ? 1 : 0));
            // Descending columns are packed mirrored, so 0 becomes span - 1 and the ascending
            // integer sort yields descending order.
            if (desc_[packed])
                v = span - 1 - v;
            // Earlier columns move into the high bits, so comparing the integers compares the
            // columns left to right.
            k.first = bits ? (k.first << bits) | v : k.first;
        }
        usedBits += bits;
        if (text)
            for (Cell c : values)
                rank[size_t(c)] = -1;
    }
    if (packed == 0)
        return false;
    // A file this program wrote holds its rows in index order already: looking costs one pass,
    // sorting them again many.
    if (!std::is_sorted(keyed.begin(), keyed.end()))
        std::sort(keyed.begin(), keyed.end());
    // Pairs with equal keys have sorted by row id, matching the tie compare() ends on. When
    // columns remain unpacked, each run of equal keys is ordered by compare() from the first
    // unpacked column on, and is sorted only if it is not already in order.
    if (packed < cols_.size()) {
        const auto byRest = [&](const auto &x, const auto &y) {
            return compare(store_.row(x.second), x.second, store_.row(y.second), y.second, packed) < 0;
        };
        for (size_t from = 0; from < n;) {
            size_t to = from + 1;
            while (to < n && keyed[to].first == keyed[from].first)
                ++to;
            const auto first = keyed.begin() + std::ptrdiff_t(from);
            const auto last = keyed.begin() + std::ptrdiff_t(to);
            if (to - from > 1 && !std::is_sorted(first, last, byRest))
                std::sort(first, last, byRest);
            from = to;
        }
    }
    // Writes the order back into pending_ for settle() to merge.
    for (size_t r = 0; r < n; ++r)
        pending_[r] = keyed[r].second;
    return true;
}

// The reference reflects the index only until its next change, since settle() and removal alter
// rows_.
const std::vector<RowId> &Index::rows() const
{
    settle();
    return rows_;
}

std::pair<size_t, size_t> Index::equalRange(const Cell *key, int n) const
{
    settle();
    // Runs are worth their hash once the rows are many and asked for again and again unchanged.
    constexpr int kAskedBeforeRuns = 64;
    // The count is kept only for large indexes without computed columns. It restarts whenever
    // changes_ has moved since the last counted lookup, and the 64th unchanged lookup builds runs
    // for this n.
    if (!runs_ && derived_.empty() && rows_.size() >= kManyRows) {
        if (askedAt_ != changes_) {
            askedAt_ = changes_;
            asked_ = 0;
        }
        if (++asked_ >= kAskedBeforeRuns)
            buildRuns(n);
    }
    // Runs answer only lookups with the prefix length they were built for; other lengths take the
    // binary searches below.
    if (runs_ && runs_->n == n) {
        const size_t mask = runs_->slots.size() - 1;
        for (size_t i = size_t(hashCells(key, size_t(n))) & mask;; i = (i + 1) & mask) {
            const quint32 slot = runs_->slots[i];
            // A free slot means no run holds this key, so the empty range is returned.
            if (slot == 0)
                return {0, 0};
            const auto range = runs_->ranges[slot - 1];
            // Checking the run's first row tells a real hit apart from another run with a
            // colliding hash.
            if (prefixHolds(store_.row(rows_[range.first]), key, n))
                return range;
        }
    }
    // lower_bound finds the first row whose prefix is not below key; upper_bound then finds, from
    // there, the first row above it.
    auto lo = std::lower_bound(rows_.begin(), rows_.end(), key, [&](RowId id, const Cell *k) {
        return comparePrefix(store_.row(id), k, n) < 0;
    });
    auto hi = std::upper_bound(lo, rows_.end(), key, [&](const Cell *k, RowId id) {
        return comparePrefix(store_.row(id), k, n) > 0;
    });
    return {size_t(lo - rows_.begin()), size_t(hi - rows_.begin())};
}

// Raw cell equality, as buildRuns and the run lookup in equalRange use.
bool Index::prefixHolds(const Cell *row, const Cell *key, int n) const
{
    for (int k = 0; k < n; ++k)
        if (row[cols_[size_t(k)]] != key[k])
            return false;
    return true;
}

// Rows whose first n columns compare equal hold equal cells (a text compares equal only to
// itself), so runs are told apart by their cells.
void Index::buildRuns(int n) const
{
    auto runs = std::make_unique<PrefixRuns>();
    runs->n = n;
    std::vector<quint64> hashes;
    Cell key[kMaxKeyFields];
    for (size_t i = 0; i < rows_.size();) {
        const Cell *first = store_.row(rows_[i]);
        for (int k = 0; k < n; ++k)
            key[k] = first[cols_[size_t(k)]];
        size_t end = i + 1;
        while (end < rows_.size() && prefixHolds(store_.row(rows_[end]), key, n))
            ++end;
        runs->ranges.emplace_back(quint32(i), quint32(end));
        hashes.push_back(hashCells(key, size_t(n)));
        i = end;
    }
    size_t size = 64;
    // Gives at least twice as many slots as runs, and at least 64: 100 runs give 256 slots.
    while (size < runs->ranges.size() * 2)
        size *= 2;
    runs->slots.assign(size, 0);
    for (size_t r = 0; r < runs->ranges.size(); ++r) {
        size_t i = size_t(hashes[r]) & (size - 1);
        while (runs->slots[i] != 0)
            i = (i + 1) & (size - 1);
        // Stored as r + 1 so that 0 can mark a free slot.
        runs->slots[i] = quint32(r + 1);
    }
    runs_ = std::move(runs);
}

// The comparator ignores its second argument and uses the captured cells and id, so the position
// found is the row's exact place in the total order.
size_t Index::lowerBound(const Cell *cells, RowId id) const
{
    settle();
    auto it = std::lower_bound(rows_.begin(), rows_.end(), id, [&](RowId x, RowId) {
        return compare(store_.row(x), x, cells, id) < 0;
    });
    return size_t(it - rows_.begin());
}

// Without a unique hash, duplicates are allowed. cells is a whole row, and its key cells are
// picked out by the index columns. A match on self is the row being checked, not a duplicate.
RowId Index::findDuplicate(const Cell *cells, RowId self) const
{
    if (!unique_)
        return kNoRow;
    Cell key[kMaxKeyFields];
    for (size_t i = 0; i < cols_.size(); ++i)
        key[i] = cells[cols_[i]];
    const RowId found = unique_->find(key);
    return found == self ? kNoRow : found;
}

bool Index::keyDiffers(const Cell *a, const Cell *b) const
{
    // A derived value may change with any column: such an index always takes the row anew.
    if (!derived_.empty())
        return true;
    // Raw cells are compared, so only a change to an index column counts.
    for (int col : cols_)
        if (a[col] != b[col])
            return true;
    return false;
}

// Computed values are stored before the row is queued, because settle() compares pending rows by
// them. The unique hash takes the row at once, so findDuplicate sees it without a settle.
void Index::added(RowId id)
{
    if (!derived_.empty())
        derive(id);
    pending_.push_back(id);
    if (unique_)
        unique_->insert(id);
}

void Index::removing(RowId id)
{
    // The hash entry goes first, while the row's cells still match those it was inserted with.
    if (unique_)
        unique_->erase(id);
    // A row that is still pending leaves by a linear search, without settling rows_.
    auto p = std::find(pending_.begin(), pending_.end(), id);
    if (p != pending_.end()) {
        pending_.erase(p);
        return;
    }
    settle();
    // Found by binary search on the row's current cells, which is why this must run before they
    // change.
    const size_t at = lowerBound(store_.row(id), id);
    if (at < rows_.size() && rows_[at] == id) {
        rows_.erase(rows_.begin() + std::ptrdiff_t(at));
        changed();
    }
}

void Index::clear()
{
    // Computed columns forget their type as well, so the next row fixes it again.
    for (Derived &d : derived_) {
        d.values.clear();
        d.known = false;
        d.source = nullptr;
    }
    rows_.clear();
    // shrink_to_fit releases the memory of a large index instead of keeping its capacity.
    rows_.shrink_to_fit();
    pending_.clear();
    changed();
    if (unique_)
        unique_->clear();
}

void Index::reserve(size_t rows)
{
    // Rows appended in bulk land in pending_, so that is where the room goes.
    reserveLarge(pending_, rows);
    if (unique_)
        unique_->reserve(rows);
}

Index::Entries Index::takeEntries()
{
    Entries out;
    // Computed values do not travel with the rows, so nothing is handed and the index is only
    // emptied; the entries keep serial 0.
    if (!derived_.empty()) {
        clear();
        return out;
    }
    // settle() first, so that pending rows also go out in order.
    settle();
    out.serial = serial_;
    out.rows.swap(rows_);
    changed();
    if (unique_) {
        out.unique = std::move(unique_);
        // A fresh empty hash replaces the one handed out, so the index stays unique afterwards.
        unique_ = std::make_unique<RowHashSet>(store_, cols_);
    }
    clear();
    return out;
}

bool Index::restoreEntries(Entries &entries)
{
    // Entries of another index, or an index with computed columns, are refused, and this index is
    // left as it was.
    if (entries.serial != serial_ || !derived_.empty())
        return false;
    clear();
    // rows_ was just cleared, so entries.rows comes back empty.
    rows_.swap(entries.rows);
    changed();
    // When no hash entries were handed over, the fresh empty hash is kept.
    if (unique_ && entries.unique)
        unique_ = std::move(entries.unique);
    return true;
}

void Index::rebuild()
{
    clear();
    // All rows go to pending_ in the store's natural order and are sorted at the next read;
    // computed values and the unique hash are filled at once.
    pending_ = store_.naturalOrder();
    if (!derived_.empty())
        for (RowId id : pending_)
            derive(id);
    if (unique_)
        for (RowId id : pending_)
            unique_->insert(id);
}

size_t Index::memoryBytes() const
{
    // Counts the row-id vectors and the unique hash by capacity; computed values and prefix runs
    // are not counted.
    return (rows_.capacity() + pending_.capacity()) * sizeof(RowId)
        + (unique_ ? unique_->memoryBytes() : 0);
}

} // namespace memtable
