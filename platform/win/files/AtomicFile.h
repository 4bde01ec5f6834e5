// Replacing a file safely: the new content goes to a temporary file beside
// the target, is flushed to disk and then renamed over the target, so the
// target is always either the old file or the complete new one.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path; false with a reason in *error when it fails, in which
// case the old file (if any) is untouched and no temporary file is left.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; false with a reason when it cannot be read, is not a
// regular file, or holds more than maxSize bytes (nothing is kept then).
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error = nullptr,
                   size_t maxSize = size_t(-1));
