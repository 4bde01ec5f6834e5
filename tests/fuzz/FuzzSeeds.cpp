// fuzz_seeds <harness> <folder>: writes the seeds of one harness (named
// without its "fuzz_" prefix) into folder, with the product's own writers.
// Answers 0 also for a harness without seeds (it starts from nothing).
#include "tests/fuzz/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fuzz {

namespace {

std::map<std::string, SeedWriter>& Writers()
{
    static std::map<std::string, SeedWriter> writers;
    return writers;
}

} // namespace

SeedRegistration::SeedRegistration(const char* harness, SeedWriter writer)
{
    Writers()[harness] = writer;
}

void WriteSeed(const std::string& folder, const std::string& name, std::string_view bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace fuzz

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <harness> <folder>\n");
        return 2;
    }
    std::string harness = argv[1];
    if (harness.rfind("fuzz_", 0) == 0)
        harness = harness.substr(5);
    std::filesystem::create_directories(argv[2]);
    auto it = fuzz::Writers().find(harness);
    if (it == fuzz::Writers().end())
        return 0;
    fuzz::Start();
    it->second(argv[2]);
    return 0;
}
