// The table of special characters of the shared units: control characters
// and the barcode function codes, with their abbreviations and names.
#pragma once

#include <cstdint>

struct recSpecChar {
    uint8_t Code;
    // Up to four characters, padded with blanks to four; no terminating zero.
    char Abbreviation[4];
    const char* Name;
};

constexpr int SpecialCharCount = 35;
extern const recSpecChar SpecialChars[SpecialCharCount];
