// The font and size boxes of the text bar: which fonts of the label's
// printer are listed and how each entry is named and flagged, how an entry
// is found again for a LOGFONT, and which sizes are offered for a font.
//
// A font entry of the tool-bar library carries a display name and a flags
// word: bits 0-7 the character set, bits 8-15 the length of the face at the
// start of the display name (0: the whole name), bits 16-23 the font type
// (1 raster, 2 printer-resident, 4 TrueType).
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class TLabelContext;
class TSVisor;
class TText;

// Parts of an entry's flags word.
inline int FontEntryCharset(DWORD flags) { return int(flags & 0xFF); }
inline int FontEntryFaceLength(DWORD flags) { return int((flags >> 8) & 0xFF); }
inline int FontEntryType(DWORD flags) { return int((flags >> 16) & 0xFF); }
inline DWORD MakeFontEntryFlags(int faceLength, int charset, int type)
{
    return DWORD(faceLength & 0xFF) * 256 + DWORD(charset & 0xFF) + DWORD(type & 0xFF) * 65536;
}

// The data of one font enumeration.
struct TFontEnumer {
    // Probe mode: the first font found is copied and the enumeration stops.
    bool Probe = false;
    LOGFONT ProbedFont{};
    // Probe mode: the probed font's type. Collect mode: set to 1 when the
    // driver classed a printer-resident font as fixed-size.
    int ProbedType = 0;
    // The collected entries, parallel.
    std::vector<std::string> Names;
    std::vector<DWORD> Flags;
    std::vector<int> PitchAndFamily;
    // Per-script mode: the font seen last.
    std::string LastFace, LastName, LastScript;
    int LastCharset = 0;
    int LastPitch = 0;
    // The label's driver supervisor and the printer context; both may be null.
    TSVisor* SVisor = nullptr;
    HDC DC = nullptr;
    // Per-script mode: every character set of a face is an entry of its own,
    // named with its script when the face has several.
    bool PerScript = false;

    TFontEnumer() { Names.reserve(100), Flags.reserve(100), PitchAndFamily.reserve(100); }
    // Appends an entry (false when its display name is already listed).
    bool Add(const std::string& name, DWORD flags, int pitch);

private:
    std::unordered_set<std::string> known_;
};

// The enumeration callbacks (data: a TFontEnumer): the family enumeration
// with extended font data, and the plain enumeration. 0 stops, 1 goes on.
int FontFamilyEnumProc(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data);
int FontEnumer(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data);

// Asks the label printer's driver about a printer-resident face (driver
// command 7). Answers false when the driver did not answer; otherwise
// usable (the driver's value is not negative) and scalable.
bool QueryPrinterFont(TSVisor& svisor, HDC dc, const char* face, bool& usable, bool& scalable);

// Whether a collected font stays in the font box under the two filters;
// only fixed-pitch fonts when the selection holds a text of type 311.
bool KeepFontEntry(DWORD flags, int pitchAndFamily, bool trueTypeFilter, bool printerFilter, bool selection311);

// Collects the fonts of the printer context (family enumeration, every
// face and character set).
void CollectPrinterFonts(TFontEnumer& enumer);

// Fills the font box from the collected fonts, keeping those that pass the
// text bar's TrueType-font and printer-font filters, and keeps the default
// printer font of the preferences up to date. Answers the number of entries
// listed.
int ListCollectedFonts(const TFontEnumer& enumer, bool selection311, bool trueTypeFilter, bool printerFilter);

// The first entry of the font box that names the LOGFONT's face (and, for
// a box of per-script entries, its character set); -1 when none.
int FindFontEntryIndex(const LOGFONT& font, bool perScript = false);
// The face and character set of the selected entry (a TrueType face's set
// only from a box of per-script entries); answers the selected index
// (negative when none, the LOGFONT then untouched).
int ReadSelectedFontEntry(LOGFONT& font, bool perScript = false);

// The face of an entry: the first n characters of its display name.
std::string FontEntryFace(const std::string& displayName, DWORD flags);

// ---------------------------------------------------------------- sizes
// Tenths of a point as the size box shows them: one decimal with the
// decimal separator of the regional settings.
std::string FormatTenthsOfPoint(int32_t tenths, char decimalSeparator);
// The decimal separator of the user's regional settings.
char RegionalDecimalSeparator();
// The available height nearest to wanted (both in tenths of a point):
// at equal distance the larger one. wanted itself when heights is empty.
int32_t NearestAvailableHeight(const std::vector<int32_t>& heights, int32_t wanted);
// The sizes of the size box: the standard list for scalable fonts (kind 2
// or 3) and for no face, else each available height; wanted becomes the
// size shown (for a fixed-size font the nearest height).
std::vector<std::string> BuildSizeList(int fontKind, bool hasFace, const std::vector<int32_t>& heights,
                                       int32_t& wanted, char decimalSeparator);
// Fills the size box for a face of the label's printer (or none) and
// selects or types the wanted size (tenths of a point). text, when given,
// is the object whose font it is.
void FillTextBarSizeList(TLabelContext* label, const char* face, int32_t wanted, TText* text);
