// The command line: option tokens, their texts and file arguments.
#include "designer/ui/shell/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::vector<std::string> arguments = fuzz::SplitAtNul(data, size);
    for (const std::string& a : arguments) {
        OptionText(a);
        HasExtension(a, "lbl");
        OptionBeginsWith(a, "LANG=");
    }
    OptionTexts(arguments);
    return 0;
}
