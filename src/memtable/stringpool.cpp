/*
 * Interns Windows-1251 texts into one byte arena addressed through an offsets table. An
 * open-addressing table of ids serves lookups, and each id also has a shape tag and a collation
 * key made on demand. intern and find probe the same slots; intern appends new text and doubles
 * the slot table to keep it at most half full. compare uses plain byte order for two texts of the
 * same recognised shape and collation keys otherwise, breaking ties by bytes so the order is
 * total. A process-wide counter gives each cleared or swapped pool a fresh generation.
 */
#include "stringpool.h"

#include "collation.h"
#include "cp1251.h"
#include "largearrays.h"

#include <QCollatorSortKey>
#include <QHashFunctions>
#include <atomic>
#include <cstring>

namespace memtable {
namespace {

// Shapes of text for which Russian collation orders exactly as the bytes do, so that comparing
// two texts of the same shape needs no collation keys:
//  - codes: digits, capital Latin letters, space, '-', '.' and '/' only (serial numbers such as
//    "SN14-8790" or "12/345.6"). Each of these characters has its own primary weight, all of one
//    case, and collation orders them as their bytes do: space, then '-', '.', '/', then digits,
//    then letters;
//  - GUIDs in braces with capital hex digits: the punctuation stands at the same places in both.
enum Shape : quint8 { Other = 0, Code = 1, Guid = 2 };

bool isCodeCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == '/';
}
bool isCapitalHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// An empty text passes the loop and counts as a code.
quint8 shapeOf(QByteArrayView b)
{
    bool code = true;
    for (char c : b)
        if (!isCodeCharacter(c)) {
            code = false;
            break;
        }
    if (code)
        return Code;
    // Length 38 is a brace, 32 hex digits, 4 dashes and a brace; the dashes follow groups of 8, 4,
    // 4 and 4 digits.
    if (b.size() == 38 && b[0] == '{' && b[37] == '}') {
        for (int i = 1; i < 37; ++i) {
            const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
            if (dash ? b[i] != '-' : !isCapitalHex(b[i]))
                return Other;
        }
        return Guid;
    }
    return Other;
}

// Returns -1, 0 or 1: memcmp over the shared prefix, then the shorter text first, so "AB" sorts
// before "ABC". The n check keeps memcmp from being called on empty views.
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), size_t(n));
        if (c)
            return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

namespace {
std::atomic<quint64> generations{0};
// Relaxed order suffices because only the uniqueness of each number matters, and fetch_add gives
// every caller a different one.
quint64 nextGeneration() { return generations.fetch_add(1, std::memory_order_relaxed) + 1; }
} // namespace

StringPool::StringPool() { clear(); }
StringPool::~StringPool() = default;

void StringPool::clear()
{
    arena_.clear();
    arena_.shrink_to_fit();
    // Two zero offsets give id 0 an empty range, so size() is 1 and the empty text needs no arena
    // bytes.
    offsets_.assign(2, 0); // id 0: the empty text
    shape_.assign(1, Other);
    keys_.clear();
    keys_.resize(1);
    // The slot count stays a power of two so masking replaces modulo. 0 marks a free slot, which
    // id 0 never needs since empty text is never hashed.
    slots_.assign(64, 0);
    generation_ = nextGeneration();
}

void StringPool::swap(StringPool &other) noexcept
{
    arena_.swap(other.arena_);
    offsets_.swap(other.offsets_);
    shape_.swap(other.shape_);
    slots_.swap(other.slots_);
    keys_.swap(other.keys_);
    // Both pools get new generations, because ids of each now name the other's texts.
    generation_ = nextGeneration();
    other.generation_ = nextGeneration();
}

size_t StringPool::hashOf(QByteArrayView bytes) { return qHashBits(bytes.data(), size_t(bytes.size()), 0); }

StringPool::Id StringPool::find(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return kEmpty;
    const size_t mask = slots_.size() - 1;
    // Linear probing: a free slot ends the search, and one always exists because the table is kept
    // at most half full.
    for (size_t i = hashOf(bytes) & mask;; i = (i + 1) & mask) {
        const Id id = slots_[i];
        if (id == 0)
            return kAbsent;
        if (sameBytes(this->bytes(id), bytes))
            return id;
    }
}

StringPool::Id StringPool::intern(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return kEmpty;
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(bytes) & mask;
    for (;; i = (i + 1) & mask) {
        const Id id = slots_[i];
        if (id == 0)
            break;
        if (sameBytes(this->bytes(id), bytes))
            return id;
    }
    // The new id is the current count of texts, e.g. 1 in a fresh pool holding only the empty
    // text.
    const Id id = Id(offsets_.size() - 1);
    growLarge(arena_, size_t(bytes.size()));
    arena_.insert(arena_.end(), bytes.begin(), bytes.end());
    growLarge(offsets_, 1);
    offsets_.push_back(quint32(arena_.size()));
    growLarge(shape_, 1);
    shape_.push_back(shapeOf(bytes));
    growLarge(keys_, 1);
    keys_.emplace_back();
    slots_[i] = id;
    // Doubling happens once ids pass half the slots: with 64 slots, adding id 33 rehashes to 128.
    if (size_t(id) * 2 > slots_.size())
        rehash(slots_.size() * 2);
    return id;
}

void StringPool::rehash(size_t slots)
{
    // Clearing before the reserve keeps the reserve from copying the old slots.
    slots_.clear();
    reserveLarge(slots_, slots);
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    // Every text except the empty one is placed again under the new mask.
    for (Id id = 1; id < Id(offsets_.size() - 1); ++id) {
        size_t i = hashOf(bytes(id)) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = id;
    }
}

bool StringPool::holdsGuid(Id id) const { return id > 0 && id < size() && shape_[size_t(id)] == Guid; }

QString StringPool::string(Id id) const { return id <= 0 ? QString() : cp1251::decode(bytes(id)); }

const QCollatorSortKey &StringPool::sortKey(Id id) const
{
    auto &key = keys_[size_t(id)];
    // A sort key is made on the first collated comparison of that id and kept until clear, since
    // collation is the costly path.
    if (!key)
        key = std::make_unique<QCollatorSortKey>(Collation::sortKey(string(id)));
    return *key;
}

int StringPool::compare(Id a, Id b) const
{
    if (a == b)
        return 0;
    // The empty text sorts before every other text.
    if (a == kEmpty)
        return -1;
    if (b == kEmpty)
        return 1;
    const quint8 sa = shape_[size_t(a)];
    // Both texts share a shape other than Other, so their bytes already give the collation order
    // and no sort key is made.
    if (sa != Other && sa == shape_[size_t(b)])
        return compareBytes(bytes(a), bytes(b));
    const int c = sortKey(a).compare(sortKey(b));
    if (c)
        return c < 0 ? -1 : 1;
    // Texts that collate alike are ordered by their bytes, so two distinct ids never compare
    // equal.
    return compareBytes(bytes(a), bytes(b));
}

size_t StringPool::memoryBytes() const
{
    size_t keys = 0;
    for (const auto &k : keys_)
        if (k)
            keys += 64;
    return arena_.capacity() + offsets_.capacity() * sizeof(quint32) + shape_.capacity()
        + slots_.capacity() * sizeof(Id) + keys_.capacity() * sizeof(void *) + keys;
}

} // namespace memtable
