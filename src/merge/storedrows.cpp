/*
 * Lets rows of the same table in two folders, each store with its own string pool, be hashed,
 * compared and found against each other. StoredRows hashes a row over a chosen column list,
 * caching one hash per pool text, so equal texts hash alike in both pools whatever their ids. It
 * also translates its text ids into another StoredRows' pool, keeping one cached translation per
 * partner. same() compares two rows column by column. RowIndex puts one side's rows in an
 * open-addressing table by hash, and find() probes it with a row of the other side, confirming
 * each hash match with same().
 */
#include "storedrows.h"

#include "memtable/stringpool.h"

#include <QHashFunctions>
#include <algorithm>

namespace tabulon::merge {

using memtable::FieldType;

namespace {

// Scrambles all 64 bits by alternating xor-shifts and multiplications, so inputs that differ in a
// few low bits (small numbers, nearby ids) spread over the whole word, including the low bits
// RowIndex masks.
quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

StoredRows::StoredRows(const memtable::Table &table) : table_(table), store_(table.store()) {}

// Takes the highest live id, not the row count, because ids may have gaps: live ids {0, 4, 7} give
// 8, not 3. An empty store gives 0.
size_t StoredRows::idLimit() const
{
    const auto &live = store_.naturalOrder();
    return live.empty() ? 0 : size_t(*std::max_element(live.begin(), live.end())) + 1;
}

// Keeps the order of names, which is the order hash() and same() walk, so two sides built from one
// name list line up column for column.
Columns StoredRows::columns(const QStringList &names) const
{
    Columns cols;
    for (const QString &name : names)
        cols.push_back(table_.fieldByName(name).dataIndex());
    return cols;
}

// Walks fields in table order, takes only stored ones, and matches the excluded names without
// letter case.
Columns StoredRows::columnsExcept(const QStringList &names) const
{
    Columns cols;
    for (int i = 0; i < table_.fieldCount(); ++i) {
        const memtable::Field &f = table_.field(i);
        if (f.isStored() && !names.contains(f.name(), Qt::CaseInsensitive))
            cols.push_back(f.dataIndex());
    }
    return cols;
}

// Non-text cells hash their 32-bit value. Text cells hash the bytes of their pooled text, so one
// text in two pools hashes alike even when its ids differ.
quint64 StoredRows::cellHash(int col, Cell cell) const
{
    if (!memtable::isText(store_.type(col)))
        return mix(quint64(quint32(cell)) + 0x51ED27u);
    // Id 0 gets a fixed hash of its own, with no pool look-up.
    if (cell == 0)
        return 0x2545F4914F6CDD1Dull;
    // The pool may have grown since the cache was sized, so the cache is widened to the current
    // pool size plus one; new slots are 0, meaning not hashed yet.
    if (textHashes_.size() < size_t(store_.pool().size()) + 1)
        textHashes_.resize(size_t(store_.pool().size()) + 1, 0);
    quint64 &h = textHashes_[size_t(cell)];
    if (h == 0) {
        const QByteArrayView b = text(cell);
        // The trailing |1 keeps every computed hash nonzero, so 0 can go on meaning "not taken"
        // and each text's bytes are hashed at most once.
        h = mix(quint64(qHashBits(b.data(), size_t(b.size()), 0x9E3779B9u)) + quint64(b.size())) | 1;
    }
    return h;
}

quint64 StoredRows::hash(RowId row, const Columns &cols) const
{
    const Cell *cells = store_.row(row);
    // Each step multiplies the running value before xoring in the next cell and remixing, so the
    // same values in another column order give another hash.
    quint64 h = 0x6A09E667F3BCC908ull;
    for (int col : cols)
        h = mix(h * 0x9E3779B97F4A7C15ull ^ cellHash(col, cells[col]));
    return h;
}

QByteArray StoredRows::bytes(RowId row, const Columns &cols) const
{
    const Cell *cells = store_.row(row);
    QByteArray out;
    for (int col : cols) {
        const Cell c = cells[col];
        if (memtable::isText(store_.type(col)))
            out += text(c);
        else if (!memtable::isNullCell(store_.type(col), c))
            out += QByteArray::number(c);
        out += '|'; // no stored value holds one
    }
    return out;
}

Cell StoredRows::textIn(const StoredRows &b, Cell id) const
{
    // Id 0, and any id asked of this same store, needs no translation and comes back unchanged.
    if (id == 0 || &b == this)
        return id;
    std::vector<Cell> *map = nullptr;
    // The cache for b is found by b's address, so each partner gets its own vector; the first
    // comparison with b adds it.
    for (auto &[other, ids] : bridges_)
        if (other == &b)
            map = &ids;
    if (!map)
        map = &bridges_.emplace_back(&b, std::vector<Cell>{}).second;
    // Grows the vector to the whole pool at once, not just to id, so later ids of this pool need
    // no resize; new entries are kUnknown.
    if (map->size() <= size_t(id))
        map->resize(size_t(store_.pool().size()) + 1, kUnknown);
    Cell &to = (*map)[size_t(id)];
    // Whatever find answers is cached, including a text b lacks, so each id is looked up in b at
    // most once.
    if (to == kUnknown)
        to = b.store_.pool().find(text(id));
    return to;
}

bool StoredRows::same(const StoredRows &a, RowId ra, const Columns &colsA, const StoredRows &b, RowId rb,
                      const Columns &colsB)
{
    const Cell *ca = a.store_.row(ra);
    const Cell *cb = b.store_.row(rb);
    // colsA and colsB are walked in step. The type of column i on side a decides how both cells
    // are compared.
    for (size_t i = 0; i < colsA.size(); ++i) {
        const Cell x = ca[colsA[i]], y = cb[colsB[i]];
        switch (a.store_.type(colsA[i])) {
        case FieldType::Guid: // a few ids repeated by every row: each looked up once
            if (a.textIn(b, x) != y)
                return false;
            break;
        case FieldType::String: // mostly a text of its own (a serial number, notes)
            // Id 0 matches only another 0. Other strings compare by bytes across the two pools,
            // without the translation cache.
            if ((x == 0) != (y == 0) || (x != 0 && !memtable::sameBytes(a.text(x), b.text(y))))
                return false;
            break;
        default:
            // Plain cells hold their value rather than a pool id, so they compare directly.
            if (x != y)
                return false;
        }
    }
    return true;
}

bool StoredRows::sameOrBothMissing(const StoredRows &a, RowId ra, const StoredRows &b, RowId rb, const Columns &cols)
{
    // kNoRow on either side is equal only to kNoRow on the other; a present row against a missing
    // one is a difference.
    if (ra == kNoRow || rb == kNoRow)
        return ra == rb;
    return same(a, ra, cols, b, rb, cols);
}

RowIndex::RowIndex(const StoredRows &rows, Columns cols) : rows_(rows), cols_(std::move(cols))
{
    // The slot count is a power of two, at least 16 and at least twice the rows, so the table is
    // at most half full and mask_ replaces a modulo: 20 rows give 16 → 32 → 64 slots, mask 63.
    size_t slots = 16;
    while (slots < size_t(rows.rows().size()) * 2)
        slots *= 2;
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
    for (RowId id : rows.rows()) {
        const quint64 h = rows.hash(id, cols_);
        // Linear probing: start at the hash's low bits, then try the next slot, wrapping through
        // the mask.
        size_t i = size_t(h) & mask_;
        bool taken = false;
        while (slots_[i].row != kNoRow) {
            // A repeated key (a table without a unique index) keeps its first row.
            if (slots_[i].hash == h && StoredRows::same(rows, slots_[i].row, cols_, rows, id, cols_)) {
                taken = true;
                break;
            }
            i = (i + 1) & mask_;
        }
        if (!taken)
            slots_[i] = Slot{h, id};
    }
}

RowId RowIndex::find(const StoredRows &other, RowId row, const Columns &otherCols) const
{
    // The other row is hashed with its own columns; equal values hash alike across pools. The
    // probe stops at the first empty slot. Insertion stops at the first equal row, so the row
    // found is the earliest in natural order.
    const quint64 h = other.hash(row, otherCols);
    for (size_t i = size_t(h) & mask_; slots_[i].row != kNoRow; i = (i + 1) & mask_)
        if (slots_[i].hash == h && StoredRows::same(rows_, slots_[i].row, cols_, other, row, otherCols))
            return slots_[i].row;
    return kNoRow;
}

} // namespace tabulon::merge
