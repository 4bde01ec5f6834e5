/*
 * Quotes a text in its own character width and expands a number list into a caller's array. The
 * parser walks one pointer through the list: helpers move it past digits and separators, and the
 * character after each number decides what is stored.
 */
#include "designer/model/variables/TextHelpers.h"
#include "platform/util/TextUtil.h"

#include <algorithm>
#include <limits>

TLumoContents QuoteWithApostrophes(const TLumoContents& text)
{
    TLumoContents quoted = text.is_wide() ? TLumoContents(u"'") : TLumoContents("'");
    quoted += text;
    quoted += text.is_wide() ? TLumoContents(u"'") : TLumoContents("'");
    return quoted;
}

namespace {

using textutil::IsDigit;
bool IsBlankChar(char c)
{
    return textutil::IsBlankOrTab(c);
}

// Reads up to 10 digits at p (none give 0), kept inside the 32-bit range.
int64_t ReadNumber(const char*& p)
{
    int64_t x = 0;
    // Ten digits cannot overflow 64 bits, so the clamp below sees the true value: 9999999999
    // becomes 2147483647.
    for (int digits = 0; digits < 10 && IsDigit(*p); ++digits, ++p)
        x = x * 10 + (*p - '0');
    return std::min<int64_t>(x, std::numeric_limits<int32_t>::max());
}

void SkipToDigit(const char*& p)
{
    while (*p && !IsDigit(*p))
        ++p;
}

} // namespace

int ParseNumberList(const char* text, int32_t* values, int count)
{
    if (!values || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        values[i] = 0;
    if (!text)
        return 0;

    int n = 0;
    const char* p = text;
    while (*p && n < count) {
        int64_t x = ReadNumber(p);
        while (IsBlankChar(*p))
            ++p;
        if (*p == '\0') {
            values[n++] = int32_t(x);
            break;
        }
        if (*p == ',') {
            values[n++] = int32_t(x);
            SkipToDigit(p);
            continue;
        }
        if (*p == '.') {
            SkipToDigit(p);
            int64_t y = ReadNumber(p);
            // "48..50" stores 48, 49 and 50; a descending range stores nothing. The 64-bit counter
            // lets a range ending at the largest 32-bit value finish.
            for (int64_t v = x; v <= y && n < count; ++v)
                values[n++] = int32_t(v);
            SkipToDigit(p);
            continue;
        }
        return -1;
    }
    return n;
}
