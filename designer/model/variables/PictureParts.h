// What the pictures that keep a value in three fields of their own (the date
// picture: day, month, year; the time picture: hour, minute, second) share:
// the page cache of one such value per label of a page, comparing two values
// read through the picture, and carrying between the parts when a value
// steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

// Labels per page a cache is made for at most; a larger request is treated
// as an allocation that failed.
constexpr int64_t MaxPageCacheSlots = int64_t(1) << 20;

// One three-part value per label of a page.
class TPageParts {
public:
    // n + 1 slots (none for a negative n), all 0. When they cannot be made,
    // the framework's out-of-memory exception (TXOutOfMemory, string 32761)
    // is raised and the cache is left as it was.
    void Alloc(int n);
    // Keeps the value in the slot; a slot the cache lacks keeps nothing.
    void Store(int slot, int32_t first, int32_t second, int32_t third);
    // The value of the slot; nothing changes for a slot the cache lacks.
    void Restore(int slot, int32_t& first, int32_t& second, int32_t& third) const;
    // How many slots the cache has.
    size_t Size() const { return first_.size(); }

private:
    bool Holds(int slot) const { return slot >= 0 && size_t(slot) < first_.size(); }
    std::vector<int32_t> first_, second_, third_;
};

// Compares two values as the picture reads them into its fields high, mid
// and low (the most significant first): 1, 0 or -1. The fields and the
// picture's Parsed are put back as they were.
template <class Picture, class Value>
int CompareReadParts(Picture& picture, int32_t& high, int32_t& mid, int32_t& low, const Value& a, const Value& b)
{
    const auto kept = std::make_tuple(high, mid, low);
    const bool parsed = picture.Parsed;
    picture.ReadValue(a);
    const auto first = std::make_tuple(high, mid, low);
    picture.ReadValue(b);
    const auto second = std::make_tuple(high, mid, low);
    std::tie(high, mid, low) = kept;
    picture.Parsed = parsed;
    if (first > second)
        return 1;
    if (first < second)
        return -1;
    return 0;
}

// Brings part into low .. low + count - 1 and carries the whole rounds it
// went beyond into the next part (months into years, seconds into minutes).
void CarryOver(int64_t& part, int64_t& next, int64_t low, int64_t count);
