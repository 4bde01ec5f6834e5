// Replacing a file safely: the new content goes to a temporary file beside
// the target, is flushed to disk and then renamed over the target, so the
// target is always either the old file or the complete new one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest name (one path component) the file system takes, in bytes.
constexpr size_t FileNameLimit = 255;

// A temporary name beside path: path's folder, then path's own name followed
// by suffix. When the two together pass FileNameLimit, the name is shortened
// from its end, between two UTF-8 characters, so that a target whose name is
// as long as the file system allows still has a temporary beside it.
std::string TemporaryNameBeside(const std::string& path, const std::string& suffix);

// Writes bytes to path; false with a reason in *error when it fails, in which
// case the old file (if any) is untouched and no temporary file is left.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; false with a reason when it cannot be read, is not a
// regular file, or holds more than maxSize bytes (nothing is kept then).
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error = nullptr,
                   size_t maxSize = size_t(-1));
