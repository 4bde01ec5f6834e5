#include "designer/model/services/SpecialCharacters.h"
#include "platform/util/TextUtil.h"

#include "platform/win/codepage/CodePage.h"

#include <cstring>
#include <string>
#include <type_traits>

const TSpecialCharacter SpecialCharacterTable[SpecialCharacterCount + 1] = {
    {1, "SOH", "Start of Heading"},
    {2, "STX", "Start of Text"},
    {3, "ETX", "End of Text"},
    {4, "EOT", "End of Transmission"},
    {23, "ETB", "End Transmission Block"},
    {25, "EM", "End of Medium"},
    {5, "ENQ", "Enquiry"},
    {6, "ACK", "Acknowledgement"},
    {7, "BEL", "Bell"},
    {8, "BS", "Back Space"},
    {9, "HT", "Horizontal Tab"},
    {11, "VT", "Vertical Tab"},
    {13, "CR", "Carriage Return"},
    {10, "LF", "Line Feed"},
    {12, "FF", "Form Feed"},
    {14, "SO", "Shift Out"},
    {15, "SI", "Shift In"},
    {16, "DLE", "Data Link Escape"},
    {17, "DC1", "XON - Device Control 1"},
    {18, "DC2", "Device Control 2"},
    {19, "DC3", "XOFF - Device Control 3"},
    {20, "DC4", "Device Control 4"},
    {28, "FS", "File Separator"},
    {29, "GS", "Group Separator"},
    {30, "RS", "Record Separator"},
    {31, "US", "Unit Separator"},
    {21, "NAK", "Negative Acknowledgement"},
    {22, "SYN", "Synchronous Idle"},
    {24, "CAN", "Cancel"},
    {26, "SUB", "Substitute"},
    {27, "ESC", "Escape"},
    {188, "FNC1", "Function Code 1"},
    {189, "FNC2", "Function Code 2"},
    {190, "FNC3", "Function Code 3"},
    {191, "FNC4", "Function Code 4"},
    {0, "", ""},
};

namespace {

constexpr unsigned CR = 13;
constexpr unsigned LF = 10;

template <class Char>
unsigned Unit(Char c)
{
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c));
}

// The value of a hexadecimal digit of a narrow or wide text, or -1.
int HexDigit(unsigned c)
{
    return c < 128 ? textutil::HexDigit(char(c)) : -1;
}

const TSpecialCharacter* FindByCode(unsigned code)
{
    for (const TSpecialCharacter* r = SpecialCharacterTable; r->code != 0; ++r)
        if (r->code == code)
            return r;
    return nullptr;
}

// The record whose name follows the "<" at pos and is closed by ">".
template <class String>
const TSpecialCharacter* FindNameAt(const String& s, size_t pos)
{
    for (const TSpecialCharacter* r = SpecialCharacterTable; r->code != 0; ++r) {
        size_t len = std::strlen(r->name);
        if (pos + 1 + len >= s.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < len && same; ++i)
            same = Unit(s[pos + 1 + i]) == static_cast<unsigned char>(r->name[i]);
        if (same && s[pos + 1 + len] == '>')
            return r;
    }
    return nullptr;
}

template <class String>
String Expand(const String& s)
{
    using Char = typename String::value_type;
    String out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            out.push_back(s[i++]);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '#') {
            // A hex token: "<#", two hexadecimal digits, ">". Code 0 and
            // anything malformed stay as written.
            if (i + 5 <= s.size() && s[i + 4] == '>') {
                int hi = HexDigit(Unit(s[i + 2]));
                int lo = HexDigit(Unit(s[i + 3]));
                if (hi >= 0 && lo >= 0 && (hi * 16 + lo) != 0) {
                    out.push_back(static_cast<Char>(hi * 16 + lo));
                    i += 5;
                    continue;
                }
            }
            out.push_back(s[i++]);
            continue;
        }
        if (const TSpecialCharacter* r = FindNameAt(s, i)) {
            out.push_back(static_cast<Char>(r->code));
            i += std::strlen(r->name) + 2;
            continue;
        }
        out.push_back(s[i++]);
    }
    return out;
}

// Length of the character at pos: 2 for a double-byte character of the ANSI
// code page (a lead byte followed by a byte that can trail it), else 1. A
// trail byte belongs to its character, never a character of its own, so it
// is never turned into a token.
size_t CharLength(const std::string& s, size_t pos)
{
    if (pos + 1 < s.size() && IsDBCSLeadByte(BYTE(s[pos])) && BYTE(s[pos + 1]) >= 0x40)
        return 2;
    return 1;
}
size_t CharLength(const std::u16string&, size_t)
{
    return 1;
}

template <class String>
String Encode(const String& s, bool encodeLineBreaks)
{
    String out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t len = CharLength(s, i);
        if (len > 1) {
            out.append(s, i, len);
            i += len;
            continue;
        }
        unsigned c = Unit(s[i]);
        // Only control characters become tokens. The function codes share
        // their values with ordinary characters (one quarter to the inverted
        // question mark in Windows-1252, U+00BC to U+00BF): a text that holds
        // them is shown as the user typed it, and tokens typed for them are
        // still expanded.
        const TSpecialCharacter* r = c < 32 ? FindByCode(c) : nullptr;
        bool keepLineBreak = !encodeLineBreaks &&
                             ((c == CR && i + 1 < s.size() && Unit(s[i + 1]) == LF) ||
                              (c == LF && i > 0 && Unit(s[i - 1]) == CR));
        if (!r || keepLineBreak) {
            out.push_back(s[i++]);
            continue;
        }
        out.push_back('<');
        for (const char* p = r->name; *p; ++p)
            out.push_back(static_cast<typename String::value_type>(*p));
        out.push_back('>');
        ++i;
    }
    return out;
}

// Gives the result the width of the input.
TLumoContents WithWidthOf(const TLumoContents& input, TLumoContents result)
{
    if (input.is_wide())
        result.make_wide();
    else
        result.make_narrow();
    return result;
}

} // namespace

TLumoContents ExpandSpecialCharacters(const TLumoContents& text, bool narrow)
{
    if (narrow)
        return WithWidthOf(text, TLumoContents(Expand(text.is_wide() ? text.narrow() : text.str())));
    return WithWidthOf(text, TLumoContents(Expand(text.is_wide() ? text.wstr() : text.wide())));
}

TLumoContents EncodeSpecialCharacters(const TLumoContents& text, bool encodeLineBreaks, bool narrow)
{
    if (narrow)
        return WithWidthOf(text, TLumoContents(Encode(text.is_wide() ? text.narrow() : text.str(), encodeLineBreaks)));
    return WithWidthOf(text, TLumoContents(Encode(text.is_wide() ? text.wstr() : text.wide(), encodeLineBreaks)));
}
