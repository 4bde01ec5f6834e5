// Small helpers for ASCII text handling, shared by the whole tree: use these
// instead of writing them again.
#pragma once

#include <string>
#include <string_view>

namespace textutil {

// The value of a hexadecimal digit, or -1.
inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal digit 0 to 9 (whatever the locale).
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A blank or a tab.
inline bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// White space as the C locale counts it: blank, tab, line feed, vertical
// tab, form feed, carriage return.
inline bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Text without blanks and tabs at both ends.
inline std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Text without any white space (blanks, tabs, line ends...) at both ends.
inline std::string_view TrimSpace(std::string_view s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// One ASCII letter in upper or lower case; other bytes unchanged.
inline char AsciiUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
inline char AsciiLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// ASCII letters in upper (lower) case; other bytes unchanged.
inline std::string AsciiUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = AsciiUpperChar(c);
    return r;
}
inline std::string AsciiLower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = AsciiLowerChar(c);
    return r;
}

// Whether every byte is a 7-bit (ASCII) character.
inline bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Equality ignoring the case of ASCII letters.
inline bool AsciiIEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i]))
            return false;
    return true;
}

// Whether text starts (ends) with part, or holds it, ignoring the case of
// ASCII letters.
inline bool StartsWithNoCase(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && AsciiIEquals(text.substr(0, part.size()), part);
}
inline bool EndsWithNoCase(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && AsciiIEquals(text.substr(text.size() - part.size()), part);
}
inline bool ContainsNoCase(std::string_view text, std::string_view part)
{
    return AsciiLower(text).find(AsciiLower(part)) != std::string::npos;
}

// A path without the slashes at its end ("/" itself stays).
inline std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace textutil
