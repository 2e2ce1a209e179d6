/*
 * Builds a sorted view over another data set. first() walks every row of the underlying set, saves
 * its cursor, asks keysOfRow_ for that row's keys and stable-sorts row indices by them. next() and
 * restoreCursor() then step through the sorted cursors, and land() moves the underlying set so
 * that field reads follow the sorted order.
 */
#include "sortedrows.h"

#include "memtable/collation.h"

#include <algorithm>
#include <numeric>

namespace tabulon::report {
namespace {

// Kinds of key in the order they sort among themselves, so that a column mixing numbers and
// texts still sorts the same way whatever the rows' order.
int rank(const Value &v)
{
    // This is checked before the switch, so an empty text ranks with Null, ahead of numbers.
    if (v.type() == Value::Type::Text && v.toText().isEmpty())
        return 0; // an empty field reads as an empty text
    switch (v.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Number: case Value::Type::Bool: return 1;
    case Value::Type::Date: return 2;
    case Value::Type::Text: return 3;
    }
    return 3;
}

} // namespace

SortedRows::SortedRows(ReportDataSet &rows, KeyReader keysOfRow) : rows_(rows), keysOfRow_(std::move(keysOfRow)) {}

int SortedRows::compare(const Key &a, const Key &b)
{
    const int ra = rank(a.value), rb = rank(b.value);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // first() gives a sort key only to Text values, so this branch compares two texts by
    // collation; other pairs, such as Null against an empty text, go to Value::compare.
    if (a.text && b.text)
        return a.text->compare(*b.text);
    return Value::compare(a.value, b.value);
}

void SortedRows::first()
{
    order_.clear();
    std::vector<std::vector<Key>> keys;
    std::vector<Value> values;
    for (rows_.first(); !rows_.eof(); rows_.next()) {
        // The cursor and the keys are pushed in the same iteration, so order_[i] and keys[i]
        // describe the same row.
        order_.push_back(rows_.saveCursor());
        values.clear();
        keysOfRow_(values);
        std::vector<Key> row;
        row.reserve(values.size());
        for (Value &v : values) {
            Key k{std::move(v), std::nullopt};
            if (k.value.type() == Value::Type::Text)
                k.text = sortKey(k.value.toText());
            row.push_back(std::move(k));
        }
        keys.push_back(std::move(row));
    }
    std::vector<size_t> index(order_.size());
    std::iota(index.begin(), index.end(), size_t(0));
    std::stable_sort(index.begin(), index.end(), [&](size_t x, size_t y) {
        const std::vector<Key> &a = keys[x], &b = keys[y];
        // Keys are compared only up to the shorter list; rows equal on that prefix compare equal,
        // and stable_sort keeps their read order.
        for (size_t k = 0; k < a.size() && k < b.size(); ++k)
            if (const int c = compare(a[k], b[k]); c != 0)
                return c < 0;
        return false;
    });
    std::vector<qint64> sorted;
    sorted.reserve(index.size());
    for (size_t i : index)
        sorted.push_back(order_[i]);
    order_ = std::move(sorted);
    pos_ = 0;
    land();
}

const QCollatorSortKey &SortedRows::sortKey(const QString &text)
{
    if (auto it = sortKeys_.find(text); it != sortKeys_.end())
        return *it;
    // The whole cache is dropped rather than trimmed; first() copies the returned key into
    // Key::text at once, before any later insert.
    if (sortKeys_.size() > 100000)
        sortKeys_.clear(); // a bound for lists of unique texts
    return *sortKeys_.insert(text, memtable::Collation::readersSortKey(text));
}

void SortedRows::next()
{
    if (pos_ < order_.size())
        ++pos_;
    land();
}

void SortedRows::restoreCursor(qint64 cursor)
{
    // A negative cursor or one past the end puts the view at eof; e.g. cursor 7 over 5 rows gives
    // pos_ 5.
    pos_ = cursor < 0 ? order_.size() : std::min(size_t(cursor), order_.size());
    land();
}

void SortedRows::land()
{
    // At eof the underlying set stays on the last row it was moved to.
    if (pos_ < order_.size())
        rows_.restoreCursor(order_[pos_]);
}

} // namespace tabulon::report
