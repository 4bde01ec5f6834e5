// Two small conversions shared by variables, functions and character-set
// formats: naming a value inside a message, and reading the number lists of
// the format definitions.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <cstdint>

// The text between two apostrophes, in the width of the text.
TLumoContents QuoteWithApostrophes(const TLumoContents& text);

// Fills values[0..count-1] from a list such as "32,48..57,65" (single numbers
// separated by commas; a number, one or more dots and a second number stand
// for the range between them, both included) and returns how many values it
// stored, or -1 on a syntax error. The array is zeroed first. Blanks may follow
// a number but not precede the first one. A number has at most 10 digits;
// larger values than a 32-bit integer holds are kept at its largest value.
// Storing stops when the array is full: the rest of the text is ignored and
// count is returned.
int ParseNumberList(const char* text, int32_t* values, int count);
