// Helpers shared by the parts of the label-file library.
#pragma once

#include "platform/win/codepage/CodePage.h"

#include <cstddef>
#include <string>

namespace lopen {

// Empties the last error, or sets it and answers its code.
void ClearError();
int Fail(int code, const std::string& text);

// Length of a text that ends with a NUL within capacity characters;
// capacity when it has none there (null: 0).
size_t BoundedLength(const char16_t* text, size_t capacity);
// Reads a path argument of at most MaxName characters; false when it is
// longer (out is left alone).
bool ReadName(const char16_t* text, std::u16string& out);
// The name in quotes, for error texts.
std::string Quoted(const std::u16string& name);
// The path's lower-case form contains "http://".
bool IsStorePath(const std::u16string& path);

// Drops the record of the files held open.
void ForgetHeldFiles();

} // namespace lopen
