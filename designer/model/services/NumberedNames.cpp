/*
 * Picks the first unused name of a stem plus number. It tries the starting name, then either asks
 * taken for each further number or, for pure ASCII names, sorts the numbers in use and walks to
 * the first gap.
 */
#include "designer/model/services/NumberedNames.h"

#include "platform/util/TextUtil.h"

#include <algorithm>
#include <string_view>

std::string FirstFreeNumberedName(const std::vector<const std::string*>& names, const std::string& stem,
                                  uint64_t start, const std::function<bool(const std::string&)>& taken)
{
    const auto candidate = [&](uint64_t n) { return n == 0 ? stem : stem + std::to_string(n); };
    // The first candidate is most often free (a loaded name of its own).
    if (!taken(candidate(start)))
        return candidate(start);
    bool allAscii = textutil::IsAscii(stem);
    for (const std::string* name : names)
        allAscii = allAscii && textutil::IsAscii(*name);
    if (!allAscii) {
        // Letter case beyond ASCII: each candidate is asked for in turn.
        for (uint64_t n = start + 1;; ++n)
            if (!taken(candidate(n)))
                return candidate(n);
    }
    std::vector<uint64_t> numbers;
    for (const std::string* name : names) {
        if (name->size() <= stem.size() || !textutil::StartsWithNoCase(*name, stem))
            continue;
        const std::string_view digits = std::string_view(*name).substr(stem.size());
        // Nineteen digits always fit in uint64_t, so stoull cannot overflow. "Text03" is passed
        // over because no candidate is spelled that way.
        if (digits.size() > 19 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(), textutil::IsDigit))
            continue;
        numbers.push_back(std::stoull(std::string(digits)));
    }
    std::sort(numbers.begin(), numbers.end());
    // The bare stem was already refused, so 0 moves on to 1. With 1, 2 and 4 in use, n steps to 3,
    // and 4 ends the walk.
    uint64_t n = std::max<uint64_t>(start, 1);
    for (uint64_t number : numbers) {
        if (number > n)
            break;
        if (number == n)
            ++n;
    }
    return candidate(n);
}
