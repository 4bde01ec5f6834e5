// Command files (.job): read in each of their encodings, split into lines,
// and every line parsed by the command language's parser.
#include "designer/model/automation/CommandFile.h"
#include "designer/model/automation/CommandLanguage.h"

#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TCommandFileReader reader(in);
    std::u16string line;
    int number = 0;
    int previous = 0;
    while (reader.Next(line, number)) {
        if (line.size() > size_t(CommandFileLineLimit) || number < previous)
            std::abort();
        previous = number;
        if (!IsCommandFileLineRun(line))
            continue;
        const CommandRecord record = ParseCommand(line);
        if (record.Kind < 1 || record.Kind > 31)
            std::abort();
        // A refused line keeps what was read up to the refusal (the executor
        // reports the line itself); a taken one holds its fields' limits.
        const bool refused = record.Kind == CommandSyntaxError || record.Kind == CommandBadValue ||
                             record.Kind == CommandBadDatabaseValue;
        if (!refused && (record.Text1.size() > 259 || record.Text2.size() > 254 || record.Value.size() > 4095))
            std::abort();
    }
    // The parser's state goes back to its start for the next input.
    TextQualifierChar = '"';
    return 0;
}
