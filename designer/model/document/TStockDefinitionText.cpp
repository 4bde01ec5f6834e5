/*
 * Turns the stock manager's text into typed values by way of a profile parsed once at
 * construction. An empty text bypasses the profile and yields the caller's defaults. Lengths pass
 * through the decimal reader, then a unit value, then the bounding step, so malformed or extreme
 * numbers end up within range. The name list functions work on separate texts and use no profile.
 */
#include "designer/model/document/TStockDefinitionText.h"

#include "designer/model/variables/DelimitedField.h"

#include <cctype>
#include <charconv>
#include <cmath>

TStockDefinitionText::TStockDefinitionText(const std::string& text)
    : Profile(TLumoProfile::TLumoProfileFromText(text)), Empty(text.empty())
{
}

int TStockDefinitionText::Int(const char* key, int def) const
{
    return Empty ? def : Profile.GetInt(key, def);
}

std::string TStockDefinitionText::Text(const char* key, const std::string& def) const
{
    return Empty ? def : Profile.GetStringValue(key, def.c_str());
}

// The conversion itself accepts neither leading blanks nor a plus sign, so both are skipped first.
// It ignores the locale and stops at the first unsuitable character: " +12.5mm" gives 12.5 and
// "abc" gives 0.
double ReadStockDecimal(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    if (i < value.size() && value[i] == '+')
        ++i;
    double number = 0.0;
    const char* first = value.data() + i;
    const auto [end, error] = std::from_chars(first, value.data() + value.size(), number);
    // A text that does not start with a number, and numbers beyond a
    // double's range or not finite, read as 0.
    if (error != std::errc() || end == first || !std::isfinite(number))
        return 0.0;
    return number;
}

double TStockDefinitionText::Decimal(const char* key, double def) const
{
    if (Empty)
        return def;
    // A sentinel that no written value can equal tells a missing key.
    constexpr const char* missing = "\x01missing";
    const std::string value = Profile.GetStringValue(key, missing);
    if (value == missing)
        return def;
    return ReadStockDecimal(value);
}

TUnit TStockDefinitionText::Unit(const char* key, int unitType, int resolution) const
{
    TUnit unit;
    unit.UnitType = unitType;
    unit.Resolution = resolution;
    unit.Value = Decimal(key, 0.0);
    return unit;
}

TUnit TStockDefinitionText::Length(const char* key, int unitType, int resolution) const
{
    TUnit unit = Unit(key, unitType, resolution);
    BoundStockLength(unit);
    return unit;
}

// Compares in hundredths of a millimetre but changes the value only when it is out of range, so an
// accepted length keeps its written precision. 400000 hundredths become 327670.
void BoundStockLength(TUnit& length)
{
    const int hundredths = length.GetIntValue();
    if (!std::isfinite(length.Value) || hundredths < 0)
        length.Value = 0.0;
    else if (hundredths > MaxStockLength)
        length.SetIntValue(MaxStockLength);
}

int TStockDefinitionText::UnitType(int def) const
{
    const int unit = Int("UnitType", def);
    // The default goes through the same rule as a written value, so the result is always below
    // UnitCount.
    return unit < 0 ? 0 : unit % TUnit::UnitCount;
}

std::vector<std::string> ReadStockNameList(const std::string& list)
{
    std::vector<std::string> names;
    int start = 0, end = 0;
    for (int n = 1;; ++n) {
        // The start and end positions are carried from one call to the next while the field number
        // rises with them.
        std::string field = GetDelimitedField(list, n, '"', ',', &start, &end);
        if (field.empty())
            break;
        names.push_back(std::move(field));
    }
    return names;
}

// The name a"b becomes "a""b", with its comma, so entries can be joined directly into a list.
std::string StockNameListEntry(const std::string& name)
{
    std::string entry = "\"";
    for (char c : name) {
        entry += c;
        if (c == '"')
            entry += '"';
    }
    return entry + "\",";
}
