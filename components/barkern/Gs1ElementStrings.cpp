/*
 * Splits GS1 data in one pass from left to right. The first two digits at each position pick both
 * the identifier's length and, through a second table, whether its value has a set length or runs
 * to the next FNC1. The two tables are keyed alike and must agree on a prefix. No state outlives a
 * call, and the first fault ends the pass.
 */
#include "components/barkern/Gs1ElementStrings.h"
#include "platform/util/TextUtil.h"

namespace {

constexpr char kFnc1Byte = char(0xBC);

using textutil::IsDigit;

} // namespace

int Gs1IdentifierLength(int p)
{
    if (p < 0 || p > 99)
        return 0;
    if ((p >= 0 && p <= 4) || (p >= 10 && p <= 22) || p == 30 || p == 37 || p >= 90)
        return 2;
    if ((p >= 23 && p <= 25) || (p >= 40 && p <= 42) || p == 71)
        return 3;
    if ((p >= 31 && p <= 36) || p == 39 || p == 43 || p == 70 || p == 72 || (p >= 80 && p <= 82))
        return 4;
    return 0;
}

// The count leaves out the identifier's own digits: prefix 41 has a 3-digit identifier and then 13
// characters, 16 in all. 0 sends the caller to look for an FNC1 instead.
int Gs1PredefinedValueLength(int p)
{
    switch (p) {
    case 0: return 18;
    case 1:
    case 2:
    case 3: return 14;
    case 4: return 16;
    case 20: return 2;
    case 41: return 13;
    default: break;
    }
    if ((p >= 11 && p <= 19) || (p >= 31 && p <= 36))
        return 6;
    return 0;
}

bool Gs1Fnc1ToBracketed(std::string_view data, std::string& out, std::string& error)
{
    // After a failure out may still hold the element strings converted before the fault, so it is
    // only usable when true is returned.
    out.clear();
    size_t i = 0;
    if (data.empty()) {
        error = "no element strings after FNC1";
        return false;
    }
    while (i < data.size()) {
        if (data[i] == kFnc1Byte) { // an FNC1 after a fixed-length value is allowed
            ++i;
            continue;
        }
        // The length test comes first so that a lone last character is refused before data[i + 1]
        // is read.
        if (i + 2 > data.size() || !IsDigit(data[i]) || !IsDigit(data[i + 1])) {
            error = "an application identifier must start with two digits at position " + std::to_string(i + 1);
            return false;
        }
        int prefix = (data[i] - '0') * 10 + (data[i + 1] - '0');
        int aiLength = Gs1IdentifierLength(prefix);
        if (aiLength == 0) {
            error = "no application identifier starts with " + std::string(data.substr(i, 2));
            return false;
        }
        if (i + size_t(aiLength) > data.size()) {
            error = "application identifier cut short at the end of the data";
            return false;
        }
        for (int k = 0; k < aiLength; ++k)
            if (!IsDigit(data[i + size_t(k)])) {
                error = "application identifier " + std::string(data.substr(i, size_t(aiLength))) +
                        " is not all digits";
                return false;
            }
        std::string_view ai = data.substr(i, size_t(aiLength));
        i += size_t(aiLength);
        size_t end;
        // For 3103001250, prefix 31 gives the identifier 3103 and a value of 6, written as
        // [3103]001250.
        if (int fixed = Gs1PredefinedValueLength(prefix)) {
            end = i + size_t(fixed);
            if (end > data.size()) {
                error = "the value of (" + std::string(ai) + ") needs " + std::to_string(fixed) + " characters";
                return false;
            }
            // An FNC1 inside the span means the value ended early; without this check the
            // separator and part of the next identifier would be taken as its characters.
            for (size_t k = i; k < end; ++k)
                if (data[k] == kFnc1Byte) {
                    error = "the value of (" + std::string(ai) + ") needs " + std::to_string(fixed) + " characters";
                    return false;
                }
        } else {
            end = data.find(kFnc1Byte, i);
            if (end == std::string_view::npos)
                end = data.size();
        }
        // Reached when a variable-length identifier ends the data or is directly followed by FNC1.
        if (end == i) {
            error = "application identifier (" + std::string(ai) + ") has no value";
            return false;
        }
        std::string_view value = data.substr(i, end - i);
        // Brackets in a value would be taken for identifiers by the encoder.
        if (value.find_first_of("[]") != std::string_view::npos) {
            error = "the value of (" + std::string(ai) + ") holds a bracket";
            return false;
        }
        out += '[';
        out += ai;
        out += ']';
        out += value;
        // A separator at end is left for the next turn of the loop to skip.
        i = end;
    }
    // Data made up of FNC1 characters alone pass through the loop without writing anything.
    if (out.empty()) {
        error = "no element strings after FNC1";
        return false;
    }
    return true;
}
