// Code pages of narrow text and the conversions between narrow (ANSI code
// page), UTF-16 and UTF-8 text. Narrow text of the designer is in the ANSI
// code page, Windows-1252 unless the selected language chooses another.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <string_view>

class QString;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

// The process's ANSI code page (1252 at start-up).
UINT GetACP();
// Selects the ANSI code page; false (and no change) for a code page we do
// not support: 874, 932, 936, 949, 950, 1250-1258 and 65001 are supported.
bool SetACP(UINT codePage);
bool IsValidCodePage(UINT codePage);
// Makes the conversion tables of a code page now rather than at its first
// conversion. A single-byte page's tables are made through the C library's
// converters, which load a module of the C library: a program that loads
// libraries on other threads while it starts makes its ANSI page's tables
// before, so that its first conversion does not wait for them.
void PrepareCodePage(UINT codePage = CP_ACP);
// Double-byte code pages (932, 936, 949, 950).
bool IsDBCSCodePage(UINT codePage);

// Lead bytes of the double-byte code pages; false for every byte of a
// single-byte code page.
bool IsDBCSLeadByteEx(UINT codePage, BYTE b);
bool IsDBCSLeadByte(BYTE b);

// Whole-text conversions. Bytes that the code page does not define map to
// the character of the same number (as Windows does for 0x81 in 1252);
// characters the code page cannot hold become '?' and set *lossy.
std::u16string AnsiToWide(std::string_view text, UINT codePage = CP_ACP);
std::string WideToAnsi(std::u16string_view text, UINT codePage = CP_ACP, bool* lossy = nullptr);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::string AnsiToUtf8(std::string_view text, UINT codePage = CP_ACP);
std::string Utf8ToAnsi(std::string_view text, UINT codePage = CP_ACP, bool* lossy = nullptr);

// The Windows-style forms. srcLen -1 means a zero-terminated source (the
// terminator is converted too). dstLen 0 asks for the needed length. The
// result is the count of units written, 0 on failure (buffer too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);

// Case mapping of narrow text in a code page, character by character (the
// length never changes; double-byte characters are left alone).
std::string AnsiToLower(std::string_view text, UINT codePage = CP_ACP);
std::string AnsiToUpper(std::string_view text, UINT codePage = CP_ACP);
std::u16string WideToLower(std::u16string_view text);
std::u16string WideToUpper(std::u16string_view text);
// Comparison without regard to case, <0, 0 or >0 (lstrcmpi-like ordering).
int CompareNoCase(std::string_view a, std::string_view b, UINT codePage = CP_ACP);
int CompareNoCaseW(std::u16string_view a, std::u16string_view b);
// Whether CompareNoCase would answer 0; two names of ASCII characters part
// at their first differing letter without being read whole.
bool EqualNoCase(std::string_view a, std::string_view b, UINT codePage = CP_ACP);

// The user-interface boundary: Qt strings from and to narrow and wide text.
QString AnsiToQString(std::string_view text, UINT codePage = CP_ACP);
std::string QStringToAnsi(const QString& text, UINT codePage = CP_ACP, bool* lossy = nullptr);
QString WideToQString(std::u16string_view text);
std::u16string QStringToWide(const QString& text);
