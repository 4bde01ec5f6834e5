// Integer division and remainder rounded towards minus infinity, as dates,
// times and counters need them for values before their origin.
#pragma once

#include <cstdint>

namespace intmath {

// a / b rounded down (b not 0).
inline int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The remainder that goes with FloorDiv: it has the sign of b.
inline int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

} // namespace intmath
