#include "tests/fuzz/FuzzSeeds.h"

// The shipped dictionary and a small one with every kind of line, each read
// from memory (selector 0) and through its file (selector 1).
KAVEX_FUZZ_SEEDS(dictionary)
{
    const std::string shipped = fuzz::ResourceBytes("downloader/Tarnwick.mld");
    const std::string small = "# comment\n@3 German\n> Cancel\n3 Abbrechen\n5 Отмена\n"
                              "> Two\\nlines %0:s\n3 Zwei\\nZeilen %0:s\\t\\\\\n> Can not download font: %s!\n"
                              "3 Schrift %s nicht geladen!\n";
    fuzz::WriteSeed(folder, "shipped-memory", std::string(1, '\x06') + shipped);
    fuzz::WriteSeed(folder, "shipped-file", std::string(1, '\x07') + shipped);
    fuzz::WriteSeed(folder, "small-memory", std::string(1, '\x06') + small);
    fuzz::WriteSeed(folder, "small-file", std::string(1, '\x07') + small);
}
