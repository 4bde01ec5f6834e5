// The page cache of the pictures that keep a parsed value in their own
// fields (date and time): three arrays of one entry per label of a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Labels per page a cache is made for at most; a larger request is treated
// as an allocation that failed.
constexpr int64_t MaxPageCacheSlots = int64_t(1) << 20;

// Gives a, b and c n + 1 entries each (none for a negative n), all 0. When
// the arrays cannot be made, the framework's out-of-memory exception
// (TXOutOfMemory, string 32761) is raised and the arrays are left as they
// were.
void AllocPageArrays(int n, std::vector<int32_t>& a, std::vector<int32_t>& b, std::vector<int32_t>& c);

// Whether slot is an entry of arrays that hold count entries each.
inline bool IsPageSlot(int slot, size_t count)
{
    return slot >= 0 && size_t(slot) < count;
}
