// Helpers shared by the parts of the label-file library.
#pragma once

#include "platform/win/codepage/CodePage.h"

#include <cstddef>
#include <string>
#include <vector>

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

struct FileDialogBlock;
// Writes the paths a dialog chose into the block's result: one full path, or
// (several paths of one folder) the folder and the names, each followed by a
// NUL, and a closing empty name. False, and the result left alone, when
// there are none or they do not fit.
bool WriteDialogResult(FileDialogBlock& block, const std::vector<std::string>& paths);

// Drops the record of the files held open.
void ForgetHeldFiles();

} // namespace lopen
