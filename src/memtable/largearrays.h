#pragma once
// The large arrays of a table (its cells, its texts, its hash slots and index rows) are filled
// once and then reached at random. Where the system allows, they are backed by huge pages: a
// big folder's arrays are then touched in a few hundred faults instead of tens of thousands, and
// a random probe rarely misses the address cache. Elsewhere, and for small arrays, nothing
// changes.
#include <cstddef>
#include <vector>

namespace memtable {

// Asks for huge pages for the whole 2 MB pages inside [data, data + bytes) that were not
// touched yet.
void adviseHugePages(const void *data, size_t bytes);

// Room for n elements in v, taken in huge pages when it is large.
template<typename T>
void reserveLarge(std::vector<T> &v, size_t n)
{
    if (n <= v.capacity())
        return;
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// Room for n more elements, doubling as push_back would.
template<typename T>
void growLarge(std::vector<T> &v, size_t more)
{
    if (v.size() + more > v.capacity())
        reserveLarge(v, std::max(v.size() + more, 2 * v.capacity()));
}

} // namespace memtable
