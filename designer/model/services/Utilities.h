// Small services shared across the designer: searches that follow
// the program's case setting, quoting of values for key-and-value texts, hex
// and UTF-8 conversions, label file names, the keyed text scrambler of the
// label settings, a copy of a font description, the wait cursor, the gradient
// of the print progress window, the downloader probe and the binding of the
// outside stock manager.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---------------------------------------------------------------- case setting
// Whether the program's text comparisons and searches respect case. They do
// at program start; the main window's start-up switches them to ignore case
// for the whole run, and a few routines switch case back on for a moment.
bool IsStringCaseSensitive();
void SetStringCaseSensitive(bool caseSensitive);

// Compares two texts under the program's case setting (narrow text of the
// ANSI code page).
bool StringEquals(std::string_view a, std::string_view b);
bool StringStartsWith(std::string_view text, std::string_view prefix);

// ---------------------------------------------------------------- searches
// Positions from 0, or -1 when there is no match; all follow the case setting.
// An empty pattern is found at 0 (StringFind) and at the text's length
// (StringRFind); an empty set matches nothing.
int StringFind(std::string_view text, std::string_view pattern);
int StringRFind(std::string_view text, std::string_view pattern);
int StringFindLastOf(std::string_view text, std::string_view set);

// ---------------------------------------------------------------- texts
// Prepares a value for a key-and-value text in place: every double quote is
// doubled, and a text holding a blank, a comma or a double quote is enclosed in
// double quotes. Always 0.
int QuoteValue(std::string& text);
int QuoteValue(TLumoContents& text);

// Reads pairs of hexadecimal digits into buffer, at most count bytes, then a
// terminating zero byte (the buffer holds count + 1 bytes). True at the end of
// the text or after count bytes; false at the first pair that is not two
// hexadecimal digits (bytes stored before stay, and are terminated too).
bool HexToBytes(const char* hex, BYTE* buffer, int count);

// (value AND mask) = mask.
bool HasAllBits(DWORD value, DWORD mask);

// The text, up to its first zero character, as UTF-8 followed by a zero byte
// (the buffer holds size + 1 bytes). False, with the buffer untouched, when the
// UTF-8 form is longer than size bytes.
bool ContentsToUtf8(const TLumoContents& text, char* buffer, int size);
// Like ContentsToUtf8, dropping characters from the end until the rest fits;
// false (buffer untouched) when not even one character fits. A double-byte or
// surrogate-pair character is dropped whole.
bool ContentsToUtf8Truncated(const TLumoContents& text, char* buffer, int size);

// Converts UTF-8 text into a buffer of count UTF-16 units and fills the rest of
// the count with zeros. A text of count units or more is cut to count - 1 units
// (never inside a surrogate pair), so the buffer always ends with a zero.
void Utf8ToWide(const char* utf8, WCHAR* buffer, int count);

// Lower-cases name in place (the ANSI code page's case mapping); result is the
// name with ".lbl" appended unless it contains ".lbl" or ".lbt" anywhere.
void EnsureLabelExtension(std::string& name, std::string& result);

// Reads the answer of a multi-selection file dialog: a folder, a zero, the file
// names separated by zeros, an empty name at the end (the view covers the
// whole buffer; reading stops at its end too). With more than one string, path
// is the folder, a separator ('/' for a web address, else '\') unless it ends
// with one, and the n-th file name (from 0). With a single string, or n outside
// the names, path is the first string.
void GetMultiSelectFileName(std::string& path, std::string_view buffer, int n);

// ---------------------------------------------------------------- scrambler
// The keyed scrambler of one label-settings value. With a key of fewer than 2
// characters both answer 0 and write nothing. Otherwise each byte i of text
// becomes (key[i mod keyLength] AND 0x0F) + text[i] + 17, modulo 256 (the
// inverse subtracts); out (text length + 1 bytes) is terminated and the length
// returned.
//
// A plain byte whose sum wraps to 0 would end the scrambled text early. Such a
// byte is written as the value that a zero byte would scramble to at that
// position instead; plain texts never hold a zero byte, so that value is free
// there, and every other byte keeps its scrambled form: values stored before
// read back unchanged.
int ScrambleText(const char* key, const char* text, char* out);
int UnscrambleText(const char* key, const char* text, char* out);

// ---------------------------------------------------------------- fonts, cursor
// Copies a font description field by field; the face name stays terminated.
void CopyLogFont(LOGFONT* destination, const LOGFONT* source);

// Shows the wait cursor over the whole application, keeping the cursor shown
// before; RestoreCursor shows the kept cursor again. Without a running GUI
// application both do nothing.
void SetWaitCursor();
void RestoreCursor();

// ---------------------------------------------------------------- gradient
// The vertical two-colour gradient that fills a rectangle: two corner
// vertices, each with 16-bit colour channels (the 8-bit value times 256) and
// alpha 0, filled top to bottom.
struct TGradientVertex {
    LONG x = 0;
    LONG y = 0;
    USHORT Red = 0;
    USHORT Green = 0;
    USHORT Blue = 0;
    USHORT Alpha = 0;
};

struct TGradientFillData {
    // Vertex[0]: the top-left corner moved one unit up and left, in the top
    // colour; Vertex[1]: the bottom-right corner, in the bottom colour.
    TGradientVertex Vertex[2];
    // The gradient runs vertically, from Vertex[0] to Vertex[1].
    bool Vertical = true;
};

// The gradient that fills rect from top colour to bottom colour.
TGradientFillData MakeGradientFill(const RECT& rect, COLORREF topColour, COLORREF bottomColour);

// Fills rect (logical units of dc) with the vertical gradient of
// MakeGradientFill through "GradientFill" of "msimg32.dll". The module is
// loaded and its entry looked up on the first call and kept for the run;
// when either fails the gradient counts as unavailable and every call does
// nothing. An empty or inverted rectangle draws nothing (the gradient's first
// vertex lies one unit above and left of the rectangle, so it would otherwise
// leave a line beside an empty one). Reports nothing.
void FillGradientRect(HDC dc, const RECT& rect, COLORREF topColour, COLORREF bottomColour);

// Whether the gradient entry was bound (false before the first call and when
// it is unavailable).
bool IsGradientAvailable();
// Frees the bound module and forgets the outcome, so that the next call binds
// anew. The program keeps the binding for its whole run; tests use this.
void ForgetGradientLibrary();

// ---------------------------------------------------------------- outside components
// The outside stock manager's program identifier.
constexpr const char* StockManagerProgId = "REzidiRoziziv5.StockManager";

// The one proxy of the outside stock manager; null while none is bound.
// BindStockManager makes it; its users drop it again when the server refused
// to work, and the next use binds anew.
extern std::unique_ptr<TAutoProxy> StockManagerProxy;

// Binds the stock manager once: 0 when it is (or already was) bound and
// initialised; -666 when binding or initialising failed (the proxy is then
// dropped and the failure written to the run log); otherwise the value the
// server's initialisation answered (the proxy is kept). Never throws.
int BindStockManager();

// True when the downloader's automation class "KDDownloader2.App" is
// registered (its key exists under HKEY_CLASSES_ROOT).
bool IsDownloaderRegistered();
