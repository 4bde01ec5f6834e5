#include "designer/model/services/NumberedNames.h"

#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <string_view>

namespace {

bool Ascii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string FirstFreeNumberedName(const std::vector<const std::string*>& names, const std::string& stem,
                                  uint64_t start, const std::function<bool(const std::string&)>& taken)
{
    const auto candidate = [&](uint64_t n) { return n == 0 ? stem : stem + std::to_string(n); };
    // The first candidate is most often free (a loaded name of its own).
    if (!taken(candidate(start)))
        return candidate(start);
    bool allAscii = Ascii(stem);
    for (const std::string* name : names)
        allAscii = allAscii && Ascii(*name);
    if (!allAscii) {
        // Letter case beyond ASCII: each candidate is asked for in turn.
        for (uint64_t n = start + 1;; ++n)
            if (!taken(candidate(n)))
                return candidate(n);
    }
    std::vector<uint64_t> numbers;
    for (const std::string* name : names) {
        if (name->size() <= stem.size() || CompareNoCase(std::string_view(*name).substr(0, stem.size()), stem) != 0)
            continue;
        const std::string_view digits = std::string_view(*name).substr(stem.size());
        if (digits.size() > 19 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.push_back(std::stoull(std::string(digits)));
    }
    std::sort(numbers.begin(), numbers.end());
    uint64_t n = std::max<uint64_t>(start, 1);
    for (uint64_t number : numbers) {
        if (number > n)
            break;
        if (number == n)
            ++n;
    }
    return candidate(n);
}
