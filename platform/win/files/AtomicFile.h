// Replacing a file safely: the new content goes to a temporary file beside
// the target, is flushed to disk and then renamed over the target, so the
// target is always either the old file or the complete new one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file that writing path changes: path itself, or, where path is a
// symbolic link, the file at the end of its chain of links (a relative link
// read against the folder the link is in). A link to a file that does not
// exist yet gives the name it points to, so the file is made there. A chain
// longer than 40 links (a loop) gives an empty string and ELOOP in *error.
// Savers write this file and rename their temporary over it, so that a link
// stays a link and its target takes the new content.
std::string WriteTargetOf(const std::string& path, int* error = nullptr);

// Writes bytes to path (through a symbolic link, to its target); false with
// a reason in *error when it fails, in which
// case the old file (if any) is untouched and no temporary file is left.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; false with a reason when it cannot be read, is not a
// regular file, or holds more than maxSize bytes (nothing is kept then).
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error = nullptr,
                   size_t maxSize = size_t(-1));
