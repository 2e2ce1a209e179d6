/*
 * Rounds the range inward to whole 2 MB pages and, on Linux with MADV_HUGEPAGE, asks the kernel to
 * back those pages with huge pages. On other systems it does nothing.
 */
#include "largearrays.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace memtable {

void adviseHugePages(const void *data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure changes nothing
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace memtable
