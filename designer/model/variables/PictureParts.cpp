/*
 * Keeps three parallel arrays of equal size, so one bounds check on the first covers all three,
 * and carries overflow between neighbouring parts of a value. Alloc sets the size that Store and
 * Restore check against.
 */
#include "designer/model/variables/PictureParts.h"

#include "platform/framework/TXOwl.h"

#include <new>

void TPageParts::Alloc(int n)
{
    const int64_t count = n < 0 ? 0 : int64_t(n) + 1;
    if (count > MaxPageCacheSlots)
        throw TXOutOfMemory();
    try {
        std::vector<int32_t> first(size_t(count), 0);
        std::vector<int32_t> second(size_t(count), 0);
        std::vector<int32_t> third(size_t(count), 0);
        first_.swap(first);
        second_.swap(second);
        third_.swap(third);
    } catch (const std::bad_alloc&) {
        throw TXOutOfMemory();
    }
}

void TPageParts::Store(int slot, int32_t first, int32_t second, int32_t third)
{
    if (!Holds(slot))
        return;
    first_[size_t(slot)] = first;
    second_[size_t(slot)] = second;
    third_[size_t(slot)] = third;
}

void TPageParts::Restore(int slot, int32_t& first, int32_t& second, int32_t& third) const
{
    if (!Holds(slot))
        return;
    first = first_[size_t(slot)];
    second = second_[size_t(slot)];
    third = third_[size_t(slot)];
}

void CarryOver(int64_t& part, int64_t& next, int64_t low, int64_t count)
{
    if (part > low + count - 1) {
        // Months with low 1 and count 12: part 25 gives carry (25 - 1 - 12) / 12 + 1 = 2, so part
        // becomes 1 and next grows by 2.
        const int64_t carry = (part - low - count) / count + 1;
        part -= count * carry;
        next += carry;
    } else if (part < low) {
        // Rounds up to whole rounds: month 0 borrows (12 - 0) / 12 = 1 and becomes 12; month -12
        // borrows 2 and also becomes 12.
        const int64_t borrow = (low + count - 1 - part) / count;
        part += count * borrow;
        next -= borrow;
    }
}
