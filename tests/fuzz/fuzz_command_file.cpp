// Command files (.job): read in each of their encodings, split into lines,
// and every line parsed by the command language's parser; the length of a
// SET value measured over the pieces of its line agrees with the parser.
#include "designer/model/automation/CommandFile.h"
#include "designer/model/automation/CommandLanguage.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TCommandFileReader reader(in);
    std::u16string line;
    int number = 0;
    int previous = 0;
    // A SET value that runs on over the pieces of a long line, measured as
    // the executor measures it for its message.
    std::unique_ptr<TSetValueLength> runsOn;
    int64_t firstPiece = 0;
    bool goesOn = false;
    while (reader.Next(line, number)) {
        if (line.size() > size_t(CommandFileLineLimit) || number < previous)
            std::abort();
        previous = number;
        if (goesOn && runsOn) {
            runsOn->Add(line);
            if (runsOn->Size() < firstPiece)
                std::abort();
        }
        const bool continued = goesOn;
        goesOn = reader.LineGoesOn();
        if (!goesOn)
            runsOn.reset();
        if (!IsCommandFileLineRun(line))
            continue;
        const CommandRecord record = ParseCommand(line);
        // The measure agrees with the parser on a whole line: a value taken
        // is as long as measured; one refused is missing or too long.
        if (!continued) {
            TSetValueLength value(line);
            if (record.Kind == CommandSet && (!value.Found() || value.Length() != int64_t(record.Value.size())))
                std::abort();
            if (record.Kind == CommandBadValue && value.Found() && !goesOn && value.Size() != 0 &&
                value.Size() < CommandValueCapacity)
                std::abort();
            if (goesOn && value.Found()) {
                firstPiece = value.Size();
                runsOn = std::make_unique<TSetValueLength>(line);
            }
        }
        if (record.Kind < 1 || record.Kind > CommandNulInName)
            std::abort();
        // A refused line keeps what was read up to the refusal (the executor
        // reports the line itself); a taken one holds its fields' limits.
        const bool refused = record.Kind == CommandSyntaxError || record.Kind == CommandBadValue ||
                             record.Kind == CommandBadDatabaseValue || record.Kind == CommandNulInName;
        // A NUL in a name never reaches a name of a taken line.
        if (!refused)
            for (const std::string* text : {&record.Text1, &record.Text2})
                if (text->find('\0') != std::string::npos && record.Kind != CommandSet)
                    std::abort();
        // File names are UTF-8 of at most 4,095 bytes (a port text quotes a
        // name holding '"', its quotes doubled, and may add a comma and a
        // second word); the other words are 8-bit.
        const bool names = record.Kind == CommandLabel || record.Kind == CommandPort ||
                           record.Kind == CommandDeleteFile || record.Kind == CommandCreateFile ||
                           record.Kind == CommandImportLabel;
        const size_t text1 = names ? (record.Kind == CommandPort ? 2 * 4095 + 2 + 1 + 255 : 4095) : 259;
        const size_t text2 = record.Kind == CommandImportLabel ? 4095 : 254;
        if (!refused && (record.Text1.size() > text1 || record.Text2.size() > text2 || record.Value.size() > 4095))
            std::abort();
    }
    // The parser's state goes back to its start for the next input.
    TextQualifierChar = '"';
    return 0;
}
