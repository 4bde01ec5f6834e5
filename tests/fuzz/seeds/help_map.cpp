#include "tests/fuzz/FuzzSeeds.h"

// The topic maps of the designer's and the downloader's help, as the build
// makes them from their topic tables.
KAVEX_FUZZ_SEEDS(help_map)
{
    fuzz::WriteSeed(folder, "designer.map", fuzz::ReadWholeFile(KAVEX_HELP_MAP));
    fuzz::WriteSeed(folder, "downloader.map", fuzz::ReadWholeFile(KAVEX_DOWNLOADER_HELP_MAP));
}
