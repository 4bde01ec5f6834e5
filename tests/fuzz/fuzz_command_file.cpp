// Command files (.job): split into their command lines.
#include "designer/automation/CommandFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string path = fuzz::ScratchFile("commands.job", data, size);
    std::vector<std::string> lines;
    ReadCommandFileLines(path.c_str(), lines);
    return 0;
}
