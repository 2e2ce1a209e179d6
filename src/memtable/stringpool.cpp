#include "stringpool.h"

#include "collation.h"
#include "cp1251.h"

#include <QCollatorSortKey>
#include <QHashFunctions>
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

StringPool::StringPool() { clear(); }
StringPool::~StringPool() = default;

void StringPool::clear()
{
    arena_.clear();
    arena_.shrink_to_fit();
    offsets_.assign(2, 0); // id 0: the empty text
    shape_.assign(1, Other);
    keys_.clear();
    keys_.resize(1);
    slots_.assign(64, 0);
}

void StringPool::swap(StringPool &other) noexcept
{
    arena_.swap(other.arena_);
    offsets_.swap(other.offsets_);
    shape_.swap(other.shape_);
    slots_.swap(other.slots_);
    keys_.swap(other.keys_);
}

quint64 StringPool::hashOf(QByteArrayView bytes)
{
    const quint64 h = qHashBits(bytes.data(), size_t(bytes.size()), 0);
    // Spread the bits so that both the slot (low bits) and the tag (high bits) vary, whatever
    // width size_t has.
    return (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
}

StringPool::Id StringPool::find(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return kEmpty;
    const quint64 h = hashOf(bytes);
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const quint64 slot = slots_[i];
        if (slot == 0)
            return kAbsent;
        if (tagMatches(slot, h) && this->bytes(idOf(slot)) == bytes)
            return idOf(slot);
    }
}

StringPool::Id StringPool::intern(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return kEmpty;
    const quint64 h = hashOf(bytes);
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(h) & mask;
    for (;; i = (i + 1) & mask) {
        const quint64 slot = slots_[i];
        if (slot == 0)
            break;
        if (tagMatches(slot, h) && this->bytes(idOf(slot)) == bytes)
            return idOf(slot);
    }
    const Id id = Id(offsets_.size() - 1);
    arena_.insert(arena_.end(), bytes.begin(), bytes.end());
    offsets_.push_back(quint32(arena_.size()));
    shape_.push_back(shapeOf(bytes));
    keys_.emplace_back();
    slots_[i] = slotOf(id, h);
    if (size_t(id) * 2 > slots_.size())
        rehash(slots_.size() * 2);
    return id;
}

void StringPool::rehash(size_t slots)
{
    std::vector<quint64> old(slots, 0);
    old.swap(slots_);
    const size_t mask = slots - 1;
    for (const quint64 slot : old) {
        if (slot == 0)
            continue;
        // The tag is the hash's upper half; the slot needs its lower bits, so hash again.
        const quint64 h = hashOf(bytes(idOf(slot)));
        size_t i = size_t(h) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

QString StringPool::string(Id id) const { return id <= 0 ? QString() : cp1251::decode(bytes(id)); }

const QCollatorSortKey &StringPool::sortKey(Id id) const
{
    auto &key = keys_[size_t(id)];
    if (!key)
        key = std::make_unique<QCollatorSortKey>(Collation::sortKey(string(id)));
    return *key;
}

int StringPool::compare(Id a, Id b) const
{
    if (a == b)
        return 0;
    if (a == kEmpty)
        return -1;
    if (b == kEmpty)
        return 1;
    const quint8 sa = shape_[size_t(a)];
    if (sa != Other && sa == shape_[size_t(b)])
        return compareBytes(bytes(a), bytes(b));
    const int c = sortKey(a).compare(sortKey(b));
    if (c)
        return c < 0 ? -1 : 1;
    return compareBytes(bytes(a), bytes(b));
}

size_t StringPool::memoryBytes() const
{
    size_t keys = 0;
    for (const auto &k : keys_)
        if (k)
            keys += 64;
    return arena_.capacity() + offsets_.capacity() * sizeof(quint32) + shape_.capacity()
        + slots_.capacity() * sizeof(quint64) + keys_.capacity() * sizeof(void *) + keys;
}

} // namespace memtable
