// A folder whose path is exactly as long as a test needs, for names near the
// system's path limit of 4,095 bytes.
#pragma once

#include "tests/support/TestHome.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

// A folder inside the test's home whose path is exactly length bytes long,
// made with its parents of names of up to 200 bytes.
inline std::string DeepFolder(const std::string& relative, size_t length)
{
    std::string folder = HomePath(relative + "/x");
    folder.resize(folder.size() - 2);
    if (folder.size() + 2 > length)
        throw std::runtime_error("the home folder is too deep for a folder of " + std::to_string(length) + " bytes");
    char letter = 'a';
    while (folder.size() < length) {
        // Each name at least one byte: a rest of 202 bytes goes as 100 + 101.
        const size_t rest = length - folder.size();
        const size_t name = rest <= 201 ? rest - 1 : rest == 202 ? 100 : 200;
        folder += "/" + std::string(name, letter);
        letter = letter == 'z' ? 'a' : char(letter + 1);
    }
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace testsupport
