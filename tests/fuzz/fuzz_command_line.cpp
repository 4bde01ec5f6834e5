// The command line: option tokens, their texts and file arguments.
#include "designer/shell/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    // Arguments are separated by NUL bytes, as the program receives them.
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    arguments.push_back(current);
    for (const std::string& a : arguments) {
        OptionText(a);
        HasExtension(a, "lbl");
        OptionBeginsWith(a, "LANG=");
    }
    OptionTexts(arguments);
    return 0;
}
