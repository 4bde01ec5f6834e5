// Fuzzes the reader of the user check-digit algorithm file ("algo.ini"):
// any bytes must be read without a crash or an out-of-bounds access, every
// algorithm taken must be valid, and what is taken must be written and read
// back unchanged. Each algorithm taken also computes a check digit.
#include "components/digalgo/TAlgo.h"
#include "components/digalgo/TAlgoDefinition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> reserved{"GS1 Mod 10", "Luhn Mod 10", "Mod 43"};
    std::vector<TAlgoDefinition> read;
    std::vector<std::string> errors;
    const bool clean = ParseAlgoFile(text, reserved, read, errors);
    if (clean != errors.empty() || read.size() > MaxUserAlgorithms || errors.size() > 21)
        std::abort();

    for (const TAlgoDefinition& d : read) {
        if (!CheckAlgoDefinition(d).empty())
            std::abort();
        std::string check;
        const std::string sample = d.UseValueTable ? d.ValueTable + d.ValueTable : "0123456789";
        if (CalcAlgoDefinition(d, sample, check) == TAlgo::Ok && check.size() != size_t(d.CheckLength))
            std::abort();
    }

    std::vector<TAlgoDefinition> again;
    errors.clear();
    if (!ParseAlgoFile(FormatAlgoFile(read), reserved, again, errors) || again != read)
        std::abort();
    return 0;
}
