// The font a PDF carries for its texts: a subset of a TrueType font of the
// system (DejaVu Sans, else Liberation Sans), holding the glyphs of the
// characters the document uses, so that the file shows and searches the same
// on every machine. Glyph ids are those of the whole font (the glyphs left
// out are empty), so a character's glyph is the same in the subset.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

struct TPdfFontSubset {
    std::string Program;                 // the TrueType font program
    std::string Name;                    // its PostScript name, without a subset tag
    std::map<char32_t, uint16_t> Glyphs; // character to glyph id (0 for none)
    // In thousandths of an em, as a PDF font descriptor gives them.
    int Ascent = 900, Descent = -200, CapHeight = 700;
    int BoundingBox[4] = {0, -200, 1000, 900};
};

// Makes the subset for chars; false when no TrueType font can be found or
// read (the caller then writes its texts in a font it does not embed).
bool MakePdfFontSubset(const std::set<char32_t>& chars, TPdfFontSubset& subset);
