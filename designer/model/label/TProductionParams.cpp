#include "designer/model/label/TProductionParams.h"

#include "designer/model/services/TDeskTop.h"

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
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[')
            break;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        if (key.empty())
            continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() > MaxValueLength)
            value.resize(MaxValueLength);
        keys.emplace(key, value);
    }
    return keys;
}

// The print slot as it is written: up to its first line break, so that a
// slot name can never start a line of its own.
std::string SlotText(const TProductionParams& params)
{
    const char* slot = params.CurrentPrintSlot;
    const size_t length = strnlen(slot, ProductionPrintSlotSize - 1);
    std::string text(slot, length);
    const size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak != std::string::npos)
        text.resize(lineBreak);
    return text;
}

// The keyed fields in the order of the text form: a number or a switch;
// the print slot is the one text and has a line of its own.
struct TKeyedField {
    const char* key;
    int32_t TProductionParams::*number;
    uint8_t TProductionParams::*flag;
};
constexpr const char* PrintSlotKey = "CurrentPrintSlot";
constexpr TKeyedField KeyedFields[] = {
    {"SkipLabels", &TProductionParams::SkipLabels, nullptr},
    {"NumberOfLabelSets", &TProductionParams::NumberOfLabelSets, nullptr},
    {"ProdKind", &TProductionParams::ProdKind, nullptr},
    {"Quantity", &TProductionParams::Quantity, nullptr},
    {"nCopies", &TProductionParams::nCopies, nullptr},
    {"SetupFlags", &TProductionParams::SetupFlags, nullptr},
    {"PrintToFile", nullptr, &TProductionParams::PrintToFile},
    {"CanSendRFIDDataToPrinter", nullptr, &TProductionParams::CanSendRFIDDataToPrinter},
    {"bUsesRFID", nullptr, &TProductionParams::bUsesRFID},
    {"UseCurrProdInfo", nullptr, &TProductionParams::UseCurrProdInfo},
    {"PagesSet", nullptr, &TProductionParams::PagesSet},
    {"CurrentTab", &TProductionParams::CurrentTab, nullptr},
    {"CurrentPrintType", &TProductionParams::CurrentPrintType, nullptr},
    {PrintSlotKey, nullptr, nullptr},
    {"bSavePrintMode", nullptr, &TProductionParams::bSavePrintMode},
    {"CloseAfterPrint", nullptr, &TProductionParams::CloseAfterPrint},
    {"ClearValuesAfterPrint", nullptr, &TProductionParams::ClearValuesAfterPrint},
};

} // namespace

void InitProductionParams(TProductionParams& params)
{
    params = TProductionParams();
    params.PrintToFile = (DeskTop.ExpressPrintSettings & 1) ? 1 : 0;
    params.CloseAfterPrint = (DeskTop.ExpressPrintSettings & 2) ? 1 : 0;
}

std::string ProductionParamsToText(const TProductionParams& p)
{
    std::string text;
    for (const TKeyedField& field : KeyedFields) {
        text += field.key;
        text += '=';
        if (field.number)
            text += std::to_string(p.*field.number);
        else if (field.flag)
            text += p.*field.flag ? '1' : '0';
        else
            text += SlotText(p);
        text += "\r\n";
    }
    return text;
}

void ProductionParamsFromText(TProductionParams& p, const std::string& text)
{
    const std::map<std::string, std::string> keys = ReadKeys(text);
    for (const TKeyedField& field : KeyedFields) {
        const auto found = keys.find(Lower(field.key));
        if (found == keys.end() || found->second.empty())
            continue; // a missing key or an empty value keeps the field
        const std::string& value = found->second;
        if (field.number) {
            p.*field.number = ReadNumber(value);
        } else if (field.flag) {
            p.*field.flag = ReadNumber(value) != 0 ? 1 : 0;
        } else {
            const size_t n = std::min<size_t>(value.size(), ProductionPrintSlotSize - 1);
            std::memcpy(p.CurrentPrintSlot, value.data(), n);
            p.CurrentPrintSlot[n] = '\0';
        }
    }

    p.UnlimitedQuantity = p.ProdKind == 1 ? 1 : 0;
    int32_t& word = DeskTop.ExpressPrintSettings;
    word = (word & ~3) | (p.PrintToFile ? 1 : 0) | (p.CloseAfterPrint ? 2 : 0);
}
