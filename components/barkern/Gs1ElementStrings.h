// GS1 element strings as the designer hands them to the engine: an FNC1 at
// the start, then application identifiers and their values one after the
// other, an FNC1 (code 188) after every value whose length the identifier
// does not fix. The encoder takes them written with the identifiers in
// brackets ("[01]09501101530003[10]ABC"); this turns the one form into the
// other. Whether the identifiers and values are valid is the encoder's
// check (done strictly), not this one's.
#pragma once

#include <string>
#include <string_view>

// data: the element strings after the leading FNC1, as bytes in which 0xBC
// is FNC1. Writes the bracketed form into out; false with a reason in error
// when the data cannot be split (an identifier that is not digits, one of
// an unknown length class, a value cut short or empty).
bool Gs1Fnc1ToBracketed(std::string_view data, std::string& out, std::string& error);

// How many digits the application identifier starting with these two
// digits has (2, 3 or 4), or 0 when GS1 defines no identifier starting so.
int Gs1IdentifierLength(int firstTwoDigits);
// The fixed length of the value of an identifier starting with these two
// digits when GS1 predefines it (no FNC1 follows it), else 0.
int Gs1PredefinedValueLength(int firstTwoDigits);
