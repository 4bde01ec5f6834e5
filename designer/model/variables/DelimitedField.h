// Fields of a delimited line, such as "a,'b,c',d": fields are separated by
// the separator character, or by a CR outside quotes; the quote character
// switches between outside and inside quotes, inside which the separator is
// part of the field; two quote characters in a row, once the field holds
// characters, stand for one quote character. A NUL ends the line.
#pragma once

#include "components/lgood/TLumoContents.h"

#include <string>

// Field n (from 1) of line, with its quotes removed. start and end, when
// given, receive where the field's text is found in the line, searching from
// the field's first character (both 0 when it is not found). When the line
// has fewer than n fields the result is empty and start and end are left
// alone.
std::string GetDelimitedField(const std::string& line, int n, char quote, char separator, int* start = nullptr,
                              int* end = nullptr);

// The same on the wide form of a text; the result is wide text.
TLumoContents GetDelimitedFieldW(const TLumoContents& line, int n, char16_t quote, char16_t separator,
                                 int* start = nullptr, int* end = nullptr);
