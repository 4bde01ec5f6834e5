/*
 * Builds the three zeroed arrays as locals and swaps them into the caller's only when all exist,
 * so a failed allocation leaves the old contents.
 */
#include "designer/model/variables/PageCache.h"

#include "platform/framework/TXOwl.h"

#include <new>

void AllocPageArrays(int n, std::vector<int32_t>& a, std::vector<int32_t>& b, std::vector<int32_t>& c)
{
    // Widened before adding 1, so that the largest int cannot overflow.
    const int64_t count = n < 0 ? 0 : int64_t(n) + 1;
    if (count > MaxPageCacheSlots)
        throw TXOutOfMemory();
    try {
        std::vector<int32_t> na(size_t(count), 0);
        std::vector<int32_t> nb(size_t(count), 0);
        std::vector<int32_t> nc(size_t(count), 0);
        a.swap(na);
        b.swap(nb);
        c.swap(nc);
    } catch (const std::bad_alloc&) {
        throw TXOutOfMemory();
    }
}
