// The Windows private-profile functions on ".ini" files.
//
// A file is made of section headers "[name]" and "key=value" lines. Section
// and key names compare without regard to (ASCII) case; blanks (spaces and
// tabs) around names and values are dropped when reading; a value enclosed
// in a pair of double (or single) quotes loses them. Lines starting with ';'
// are comments. Of two sections or keys with the same name, the first wins.
//
// A file name without a folder ("RestartManager.ini") lives in the Windows
// folder; other names are converted with ToNativePath. A null file name means
// "win.ini".
//
// Writes keep every other line of the file as it was (comments, unknown
// lines, order, line ends; a new file gets CR LF) and replace the file
// atomically: the new text is written to a temporary file in the same folder
// and renamed over the old one, so a failed write leaves the old file.
//
// A file holding zero bytes is not a profile: reads give the defaults and
// writes fail, leaving it untouched. Failures are explained by
// ProfileLastErrorText.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>

// The path a profile file name stands for.
std::string ProfileFilePath(const char* file);

// Copies the value of key in section into buffer (size characters with the
// terminating zero), or default (null: "", trailing blanks removed) when the
// file, the section or the key is missing. With section null: the names of
// all sections; with key null: the keys of the section; each list is a run of
// zero-terminated names ending with one more zero.
// Answers the characters copied without the final zero; a value cut to fit
// answers size - 1, a cut list size - 2 (and ends with two zeros).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* file);

// The value of key read as a decimal integer: leading blanks, an optional
// sign, then the digits up to the first other character (none: 0). default
// when the key is missing or its value empty. A negative number comes back
// in two's complement, as its Windows namesake answers it.
UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* file);

// Sets key in section to value, creating the file, the section or the key as
// needed. value null deletes the key; key null deletes the whole section
// (header and lines). Keys must not hold '=', line breaks or start with '['
// or ';'; section names no ']' or line breaks; values no line breaks.
// Answers FALSE when the file cannot be written or is not a profile.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// The "key=value" lines of section (names and values trimmed, quotes kept)
// as a zero-separated list ending with one more zero; counts as for lists of
// GetPrivateProfileString.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* file);

// Replaces the lines of section with the entries of text, a zero-separated
// list of "key=value" strings ending with an empty string; the section is
// created when missing. text null deletes the section.
BOOL WritePrivateProfileSection(const char* section, const char* text, const char* file);

// The names of all sections, as a list (see GetPrivateProfileString).
DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* file);

// Why the last call of this thread failed or fell back to defaults; empty
// when it found what it looked for.
const char* ProfileLastErrorText();
