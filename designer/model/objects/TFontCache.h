// The global cache of character widths of the fonts that text layout
// measured on a printer: per printer, face, size, charset, bold and italic
// one table of ABC widths, asked from the printer once. It holds at most 32
// fonts in a ring (the 33rd replaces the oldest), is emptied by the Clear
// Caches command and at shut-down.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

// A width not known yet.
constexpr int32_t UnknownCharWidth = 9999;

// One cached font.
class TFCInfo {
public:
    explicit TFCInfo(const std::string& printerName);

    // True when width and height equal those given.
    bool SizeEquals(int32_t width, int32_t height) const { return Width == width && Height == height; }

    std::string PrinterName;
    std::string Face;
    int32_t Width = 0;  // FontWidth when measured (tenths of a point)
    int32_t Height = 0; // FontHeight when measured
    int32_t Charset = 0;
    bool Bold = false;
    bool Italic = false;
    // At 90 and 270 degrees the printer reports extents with width and
    // height exchanged.
    bool ExtentsRotated = false;
    // 0, or the character whose width "?" took over.
    uint8_t QuestionMarkSubstitute = 0;
    // Widths of the characters 0 to 255 in printer dots; 0..31 are 0, the
    // others start unknown (B = 9999).
    std::array<ABC, 256> Widths{};
    // The characters whose widths were asked of the printer: a text asks for
    // its own characters only (each costs the outline of its glyph), and a
    // later text of the same font adds those it lacks.
    std::bitset<256> Measured;
    // How the first text measured the font: whether the printer's dots are
    // square (two passes, a quarter turn apart) and the font of each pass.
    // Characters added later are measured the same way.
    bool EqualResolution = true;
    std::array<LOGFONT, 2> PassFonts{};
};

class TFontCache {
public:
    static constexpr int Capacity = 32;

    TFontCache() = default;
    ~TFontCache();
    TFontCache(const TFontCache&) = delete;
    TFontCache& operator=(const TFontCache&) = delete;

    // The first held entry of that printer, face (both case-sensitive), size,
    // charset, bold and italic; null when none.
    TFCInfo* Find(const std::string& printerName, const std::string& face, int32_t width, int32_t height,
                  int32_t charset, bool bold, bool italic) const;
    // Takes the entry over: with 32 held the oldest one is destroyed.
    TFCInfo* Add(std::unique_ptr<TFCInfo> entry);
    // Destroys every entry.
    void Clear();

    int GetCount() const { return count_; }
    int GetPosition() const { return position_; }

private:
    std::array<std::unique_ptr<TFCInfo>, Capacity> entries_;
    int count_ = 0;
    int position_ = 0;
};

extern TFontCache FontCache;
