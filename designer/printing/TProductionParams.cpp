/*
 * Gives production parameters their starting values and converts them to and from lines of the
 * form key=value. Reading goes through ReadKeys into a map with lower-case keys, and a field
 * changes only when its key has a value, so the caller's earlier values serve as defaults.
 * PrintToFile and CloseAfterPrint are also shared with the desktop through bits 1 and 2 of
 * ExpressPrintSettings: InitProductionParams takes them from there and ProductionParamsFromText
 * puts them back.
 */
#include "designer/printing/TProductionParams.h"

#include "designer/shell/services/TDeskTop.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>

namespace {

// The longest value the reader takes of a line (the text reader's buffer).
constexpr size_t MaxValueLength = 4095;

std::string Lower(std::string text)
{
    // The cast matters for characters above 127: a negative char passed to tolower is undefined.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// Leading blanks, an optional "-", then the digits up to the first other
// character; no digits read as 0. Numbers beyond 32 bits stop at its limits.
int32_t ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping at every digit keeps value from overflowing however long the number is. The
        // stop lies one above INT_MAX so that -2147483648 can still be reached; the clamp at the
        // end brings a positive value down to 2147483647.
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        value = -value;
    return int32_t(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The keys of the first section of the text (the text is the body of one
// section: a section header line ends it), first occurrence kept, values
// without surrounding blanks.
std::map<std::string, std::string> ReadKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line break this goes past the end of the text, which ends the
        // loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[')
            break;
        // The first equals sign divides the line, so "a=b=c" gives key "a" and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        if (key.empty())
            continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() > MaxValueLength)
            value.resize(MaxValueLength);
        // An entry already there is left alone, even an empty one: after "Quantity=" a later
        // "quantity=9" has no effect.
        keys.emplace(key, value);
    }
    return keys;
}

// The print slot as it is written: up to its first line break, so that a
// slot name can never start a line of its own.
std::string SlotText(const TProductionParams& params)
{
    const char* slot = params.CurrentPrintSlot;
    // The bounded length keeps the read inside the array even if the slot has no terminator.
    const size_t length = strnlen(slot, ProductionPrintSlotSize - 1);
    std::string text(slot, length);
    const size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak != std::string::npos)
        text.resize(lineBreak);
    return text;
}

} // namespace

void InitProductionParams(TProductionParams& params)
{
    // The reset has to come first, as it would wipe the two flags taken from the desktop settings.
    params = TProductionParams();
    params.PrintToFile = (DeskTop.ExpressPrintSettings & 1) ? 1 : 0;
    params.CloseAfterPrint = (DeskTop.ExpressPrintSettings & 2) ? 1 : 0;
}

std::string ProductionParamsToText(const TProductionParams& p)
{
    std::string text;
    auto number = [&text](const char* key, int32_t value) {
        text += key;
        text += '=';
        text += std::to_string(value);
        // ReadKeys splits at the line feed and drops the carriage return again.
        text += "\r\n";
    };
    auto flag = [&text](const char* key, uint8_t value) {
        text += key;
        text += value ? "=1\r\n" : "=0\r\n";
    };
    number("SkipLabels", p.SkipLabels);
    number("NumberOfLabelSets", p.NumberOfLabelSets);
    number("ProdKind", p.ProdKind);
    number("Quantity", p.Quantity);
    number("nCopies", p.nCopies);
    number("SetupFlags", p.SetupFlags);
    flag("PrintToFile", p.PrintToFile);
    flag("CanSendRFIDDataToPrinter", p.CanSendRFIDDataToPrinter);
    flag("bUsesRFID", p.bUsesRFID);
    flag("UseCurrProdInfo", p.UseCurrProdInfo);
    flag("PagesSet", p.PagesSet);
    number("CurrentTab", p.CurrentTab);
    number("CurrentPrintType", p.CurrentPrintType);
    text += "CurrentPrintSlot=" + SlotText(p) + "\r\n";
    flag("bSavePrintMode", p.bSavePrintMode);
    flag("CloseAfterPrint", p.CloseAfterPrint);
    flag("ClearValuesAfterPrint", p.ClearValuesAfterPrint);
    return text;
}

void ProductionParamsFromText(TProductionParams& p, const std::string& text)
{
    const std::map<std::string, std::string> keys = ReadKeys(text);
    auto value = [&keys](const char* key) -> const std::string* {
        // A missing key and an empty value both answer null, so either one leaves the field as it
        // was. The pointer refers into keys and is good as long as that map lives.
        const auto found = keys.find(Lower(key));
        return found == keys.end() || found->second.empty() ? nullptr : &found->second;
    };
    auto number = [&value](const char* key, int32_t& field) {
        if (const std::string* v = value(key))
            field = ReadNumber(*v);
    };
    auto flag = [&value](const char* key, uint8_t& field) {
        // Whatever number is not 0 counts as set, so "2" stores 1, while a word such as "yes"
        // reads as 0 and clears the flag.
        if (const std::string* v = value(key))
            field = ReadNumber(*v) != 0 ? 1 : 0;
    };
    number("SkipLabels", p.SkipLabels);
    number("NumberOfLabelSets", p.NumberOfLabelSets);
    number("ProdKind", p.ProdKind);
    number("Quantity", p.Quantity);
    number("nCopies", p.nCopies);
    number("SetupFlags", p.SetupFlags);
    flag("PrintToFile", p.PrintToFile);
    flag("CanSendRFIDDataToPrinter", p.CanSendRFIDDataToPrinter);
    flag("bUsesRFID", p.bUsesRFID);
    flag("UseCurrProdInfo", p.UseCurrProdInfo);
    flag("PagesSet", p.PagesSet);
    number("CurrentTab", p.CurrentTab);
    number("CurrentPrintType", p.CurrentPrintType);
    if (const std::string* v = value("CurrentPrintSlot")) {
        // A name too long for the array is cut, leaving one byte for the terminator.
        const size_t n = std::min<size_t>(v->size(), ProductionPrintSlotSize - 1);
        std::memcpy(p.CurrentPrintSlot, v->data(), n);
        p.CurrentPrintSlot[n] = '\0';
    }
    flag("bSavePrintMode", p.bSavePrintMode);
    flag("CloseAfterPrint", p.CloseAfterPrint);
    flag("ClearValuesAfterPrint", p.ClearValuesAfterPrint);

    // UnlimitedQuantity has no line in the text, so it is derived from ProdKind once that has been
    // read.
    p.UnlimitedQuantity = p.ProdKind == 1 ? 1 : 0;
    int32_t& word = DeskTop.ExpressPrintSettings;
    // Only the two lowest bits are replaced: a word of 13 with PrintToFile off and CloseAfterPrint
    // on becomes 12 | 2 = 14. This happens even when the text names neither flag, with the values
    // p already had.
    word = (word & ~3) | (p.PrintToFile ? 1 : 0) | (p.CloseAfterPrint ? 2 : 0);
}
