// Which code page the barcode engine reads narrow barcode data in, per
// language of the program, and which ECI (Extended Channel Interpretation)
// a two-dimensional symbol announces for text of that code page.
//
// The engine starts with the built-in table below and replaces entries with
// those of "codepages.ini" in the shared folder (ReadCodepages). The file:
//
//   [General]
//   DefaultCodepage=1252      code page of a language the file does not name
//
//   [Languages]
//   ; language identifier (as in the LANGUAGE settings) = Windows code page
//   1=1252
//   15=1251
//   ...
//
//   [ECI]
//   ; Windows code page = ECI designator (0: none, the symbology's default)
//   1252=23
//   65001=26
//   ...
//
// Keys and values are decimal numbers. A code page the program cannot
// convert, a language identifier outside 0..65535 or an ECI outside
// 0..999999 is ignored, and so is a line that is not a number: the entry
// keeps its built-in value. A missing file leaves the table as built in.
//
// Built in: languages 2, 3, 12, 13, 14, 20 use 1250; 15 and 27 1251; 16 1253;
// 17 and 30 1254; 19 1255; 21 and 28 1257; 22 950; 23 936; 24 874; 25 949;
// 26 932; all others 1252. ECIs: 874 13, 932 20, 936 29, 949 30, 950 28,
// 1250 21, 1251 22, 1252 23, 1253 9, 1254 11, 1255 10, 1256 24, 1257 15,
// 1258 0, 65001 26.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <map>

class TCodepageTable {
public:
    TCodepageTable();

    // Reads the file (a path in Windows or native form) over the table.
    // False when the file cannot be read; the table then stays as it was.
    bool Read(const char* path);

    UINT GetDefaultCodePage() const { return defaultCodePage_; }
    // The code page of a language identifier (the default when not listed).
    UINT GetCodePage(int languageId) const;
    // The ECI of a code page; 0 (no designator) when not listed.
    int GetEci(UINT codePage) const;

private:
    UINT defaultCodePage_ = 1252;
    std::map<int, UINT> languages_;
    std::map<UINT, int> ecis_;
};
