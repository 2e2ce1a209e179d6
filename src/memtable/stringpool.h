#pragma once
// Interned Windows-1251 text of one row store. Every distinct value is held once; a cell holds
// its id. Id 0 is the empty value (text fields treat an empty string as null).
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

class QCollatorSortKey;

namespace memtable {

// Whether two short texts hold the same bytes, compared a word at a time in place: the pool and
// the file reader compare a GUID or a code for every cell they meet, and a call to memcmp costs
// more than the comparison.
inline bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    if (n < 8 || n > 64)
        return a == b;
    const char *p = a.data(), *q = b.data();
    quint64 diff = 0;
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        diff |= x ^ y;
    }
    quint64 x, y; // the last eight bytes, overlapping the words before
    std::memcpy(&x, p + n - 8, 8);
    std::memcpy(&y, q + n - 8, 8);
    return (diff | (x ^ y)) == 0;
}

class StringPool
{
public:
    using Id = qint32;
    static constexpr Id kEmpty = 0;
    static constexpr Id kAbsent = -1;

    StringPool();
    ~StringPool();
    StringPool(const StringPool &) = delete;
    StringPool &operator=(const StringPool &) = delete;

    // The id of bytes, adding them when new. Empty bytes give kEmpty.
    Id intern(QByteArrayView bytes);
    // The id of bytes without adding them: kEmpty for empty bytes, kAbsent when not held.
    Id find(QByteArrayView bytes) const;

    QByteArrayView bytes(Id id) const
    {
        return QByteArrayView(arena_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]);
    }
    QString string(Id id) const;
    // Whether the text is a GUID in braces with capital hexadecimal digits.
    bool holdsGuid(Id id) const;

    // Russian collation, case-sensitive; texts that collate alike are ordered by their bytes, so
    // the order is total and two ids compare equal only when they are the same id.
    int compare(Id a, Id b) const;

    void clear();
    // Exchanges the texts of two pools (a table handing its rows to a step of the change history).
    void swap(StringPool &other) noexcept;
    // Changes whenever the ids may name other texts (clear, swap); an id remembered together with
    // the generation it came from is only trusted while the generation stays.
    quint64 generation() const { return generation_; }
    qsizetype size() const { return qsizetype(offsets_.size()) - 1; }
    size_t memoryBytes() const;

private:
    void rehash(size_t slots);
    static size_t hashOf(QByteArrayView bytes);
    const QCollatorSortKey &sortKey(Id id) const;

    std::vector<char> arena_;
    std::vector<quint32> offsets_;   // text of id i is [offsets_[i], offsets_[i+1])
    std::vector<quint8> shape_;      // texts whose collation order is their byte order
    std::vector<Id> slots_;          // open addressing, 0 = free
    mutable std::vector<std::unique_ptr<QCollatorSortKey>> keys_;
    quint64 generation_ = 0;
};

} // namespace memtable
