// The text bar's font and size boxes: which enumerated fonts become
// entries and how they are named and flagged, which entries pass the two
// filters, the entry found for a LOGFONT, and the size lists.
#include "designer/ui/shell/TextBarFonts.h"

#include "designer/ui/frame/TBarsLibrary.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace text_bar_fonts_test {

namespace {

// The Windows values are TrueType 4, device 2 and raster 1. The expected flags below write them as
// plain numbers, so 3 there means a raster font of the device.
constexpr DWORD TT = TRUETYPE_FONTTYPE;
constexpr DWORD DEV = DEVICE_FONTTYPE;
constexpr DWORD RAS = RASTER_FONTTYPE;

// One font as an enumeration hands it: face (as the LOGFONT holds it, cut
// to 31 characters), full name, character set, script and type.
struct TEnumerated {
    std::string Face;
    int Charset;
    const char* Script;
    DWORD Type;
    // The low bits of lfPitchAndFamily: 2 is variable pitch, 1 is fixed.
    int Pitch = 2;
};

// One collected font; pairs up the enumerator's parallel Names and Flags lists so that a test can
// compare them together.
struct TEntry {
    std::string Name;
    DWORD Flags;
};

// Calls the enumeration callback by hand, once per font in the given order, as GDI would. The
// tests therefore do not depend on the fonts installed. With plain set the FontEnumer callback is
// used in place of FontFamilyEnumProc.
std::vector<TEntry> Enumerate(const std::vector<TEnumerated>& fonts, bool perScript, bool plain = false)
{
    TFontEnumer e;
    e.PerScript = perScript;
    for (const TEnumerated& f : fonts) {
        // Zeroed first, so the copies below, which stop one short of the buffer, always end in a
        // zero.
        ENUMLOGFONTEXA elf{};
        SetLogFontFace(&elf.elfLogFont, f.Face.c_str());
        // The full name has room for 63 characters and the face for only 31. For LongFace the two
        // therefore differ, which marks a face that a LOGFONT cannot hold.
        std::strncpy(elf.elfFullName, f.Face.c_str(), LF_FULLFACESIZE - 1);
        std::strncpy(elf.elfScript, f.Script, LF_FACESIZE - 1);
        elf.elfLogFont.lfCharSet = BYTE(f.Charset);
        elf.elfLogFont.lfPitchAndFamily = BYTE(f.Pitch);
        (plain ? FontEnumer : FontFamilyEnumProc)(&elf.elfLogFont, nullptr, f.Type, LPARAM(&e));
    }
    std::vector<TEntry> out;
    for (size_t i = 0; i < e.Names.size(); ++i)
        out.push_back({e.Names[i], e.Flags[i]});
    return out;
}

const std::string LongFace = "Kavex Condensed Extra Wide Headline";  // 35 characters

struct EnumCase {
    const char* what;
    std::vector<TEnumerated> fonts;
    bool perScript;
    bool plain;
    std::vector<TEntry> expected;
};

class FontEntries : public ::testing::TestWithParam<EnumCase> {};

TEST_P(FontEntries, NamesAndFlagsOfTheCollectedFonts)
{
    const EnumCase& c = GetParam();
    const std::vector<TEntry> got = Enumerate(c.fonts, c.perScript, c.plain);
    // Stops here on a different count, since the loop indexes both lists by the same position.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Name, c.expected[i].Name) << c.what;
        EXPECT_EQ(got[i].Flags, c.expected[i].Flags) << c.what << " " << got[i].Name;
    }
}

// MakeFontEntryFlags takes the face length, the character set and the font type. The length lets
// the face be cut out of a longer entry name: 5 for "Arial (Cyrillic)" gives "Arial". Outside
// per-script mode the second Arial, with set 238, adds no entry, while per script 204 is kept.
// Courier occurs in one script only and so gets no script name. The last case asks for per-script
// entries as well, yet the plain callback ignores that.
INSTANTIATE_TEST_SUITE_P(
    Enumeration, FontEntries,
    ::testing::Values(
        EnumCase{"one entry per face; a TrueType font keeps no character set",
                 {{"Arial", 0, "Western", TT}, {"Arial", 238, "Central European", TT}, {"Courier", 0, "Western", TT}},
                 false, false,
                 {{"Arial", MakeFontEntryFlags(5, 0, 4)}, {"Courier", MakeFontEntryFlags(7, 0, 4)}}},
        EnumCase{"a printer font keeps a non-zero character set",
                 {{"KAVEX 0", 2, "Symbol", DEV | RAS}, {"Kavex Swiss", 0, "Western", DEV}}, false, false,
                 {{"KAVEX 0", MakeFontEntryFlags(7, 2, 3)}, {"Kavex Swiss", MakeFontEntryFlags(11, 0, 2)}}},
        EnumCase{"vertical faces, the Mac character set and faces too long for a LOGFONT are left out",
                 {{"@MS Gothic", 128, "Japanese", TT}, {"Geneva", 77, "Mac", TT}, {LongFace, 0, "Western", TT},
                  {"Arial", 0, "Western", TT}},
                 false, false, {{"Arial", MakeFontEntryFlags(5, 0, 4)}}},
        EnumCase{"per script: a face in two scripts names both, the face length marks the face",
                 {{"Arial", 0, "Western", TT}, {"Arial", 204, "Cyrillic", TT}, {"Courier", 0, "Western", TT}}, true,
                 false,
                 {{"Arial (Western)", MakeFontEntryFlags(5, 0, 4)},
                  {"Arial (Cyrillic)", MakeFontEntryFlags(5, 204, 4)},
                  {"Courier", MakeFontEntryFlags(7, 0, 4)}}},
        EnumCase{"plain enumeration: the character set is always kept, no script names",
                 {{"Arial", 0, "Western", TT}, {"Symbol", 2, "Symbol", TT}, {"@Mincho", 128, "", TT},
                  {LongFace, 0, "Western", TT}},
                 true, true,
                 {{"Arial", MakeFontEntryFlags(5, 0, 4)}, {"Symbol", MakeFontEntryFlags(6, 2, 4)}}}));

// ---------------------------------------------------------------- filters

struct FilterCase {
    DWORD type;
    int pitch;
    // Set when the selection holds a text of type 311, which narrows the choice beyond the two
    // filters.
    bool sel311;
    // Kept with the filters (TrueType, printer): off/off, off/on, on/off, on/on.
    bool kept[4];
};

class FontFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FontFilters, EveryCombinationOfTheTwoFilters)
{
    const FilterCase& c = GetParam();
    // Only the font type varies here; face length 5 and character set 0 are the same for every
    // case.
    const DWORD flags = MakeFontEntryFlags(5, 0, int(c.type));
    // Bit 1 of i is the TrueType filter and bit 0 the printer filter, which gives the order of the
    // kept array: i = 2 is TrueType on, printer off.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(KeepFontEntry(flags, c.pitch, (i & 2) != 0, (i & 1) != 0, c.sel311), c.kept[i])
            << "type " << c.type << " TrueType filter " << ((i & 2) != 0) << " printer filter " << ((i & 1) != 0);
}

// A device font needs the printer filter and a TrueType font the TrueType filter. A raster font
// that is not the device's drops out only when the printer filter is on alone.
INSTANTIATE_TEST_SUITE_P(
    Combinations, FontFilters,
    ::testing::Values(FilterCase{TT, 2, false, {false, false, true, true}},
                      FilterCase{DEV, 2, false, {false, true, false, true}},
                      FilterCase{DEV | RAS, 2, false, {false, true, false, true}},
                      FilterCase{RAS, 2, false, {true, false, true, true}},
                      // A text of type 311 in the selection: no TrueType, fixed pitch only.
                      FilterCase{TT, 1, true, {false, false, false, false}},
                      FilterCase{DEV, 1, true, {false, true, false, true}},
                      FilterCase{DEV, 2, true, {false, false, false, false}}));

// ---------------------------------------------------------------- the library's entries

class FontBox : public ::testing::Test {
protected:
    // The entries live in the global BarsLibrary, and the tests expect indices counted from 0.
    // Each test therefore opens the library for itself and closes it afterwards.
    void SetUp() override { BarsLibrary.Init(6, 1, "", 24, "Software\\KavexTechnologies\\KavexDesigner\\2.0", "K"); }
    void TearDown() override
    {
        BarsLibrary.CloseBars();
    }
    static LOGFONT Font(const char* face, int charset)
    {
        LOGFONT lf{};
        SetLogFontFace(&lf, face);
        lf.lfCharSet = BYTE(charset);
        return lf;
    }
};

TEST_F(FontBox, EntryFoundForALogFont)
{
    // Added first on purpose: a search that only compared the beginning of the name would return
    // this entry, 0, for "Arial" instead of 1.
    BarsLibrary.TextBarAddFont("Arial Narrow", MakeFontEntryFlags(12, 0, 4));
    BarsLibrary.TextBarAddFont("Arial (Western)", MakeFontEntryFlags(5, 0, 4));
    BarsLibrary.TextBarAddFont("Arial (Cyrillic)", MakeFontEntryFlags(5, 204, 4));
    BarsLibrary.TextBarAddFont("KAVEX 0", MakeFontEntryFlags(7, 2, 3));
    struct {
        const char* face;
        int charset;
        bool perScript;
        int expected;
    } cases[] = {
        {"Arial", 204, false, 1},   // the first entry of the face; the set does not matter
        {"Arial", 204, true, 2},    // per script: the entry of the set
        {"Arial", 1, true, 1},      // the default set finds the set 0 entry
        {"Arial", 161, true, -1},   // no entry of that set
        {"arial narrow", 0, false, 0},
        {"Arial Nar", 0, false, -1},  // a prefix of a face is not the face
        {"kavex 0", 0, false, 3},
        {"Times", 0, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindFontEntryIndex(Font(c.face, c.charset), c.perScript), c.expected) << c.face << " " << c.charset;
    }
}

TEST_F(FontBox, SelectedEntryGivesItsFaceAndCharacterSet)
{
    BarsLibrary.TextBarAddFont("Arial (Cyrillic)", MakeFontEntryFlags(5, 204, 4));
    BarsLibrary.TextBarAddFont("KAVEX 0", MakeFontEntryFlags(7, 2, 3));
    LOGFONT lf = Font("untouched", 9);
    // With nothing selected the result is negative and the LOGFONT keeps the caller's face.
    EXPECT_LT(ReadSelectedFontEntry(lf), 0);
    EXPECT_STREQ(lf.lfFaceName, "untouched");

    BarsLibrary.TextBarSetFontSelIndex(0);
    EXPECT_EQ(ReadSelectedFontEntry(lf), 0);
    // The entry is named "Arial (Cyrillic)"; the face length 5 in its flags cuts the script name
    // off.
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);  // TrueType outside per-script mode
    ReadSelectedFontEntry(lf, true);
    EXPECT_EQ(lf.lfCharSet, 204);
    BarsLibrary.TextBarSetFontSelIndex(1);
    ReadSelectedFontEntry(lf);
    EXPECT_STREQ(lf.lfFaceName, "KAVEX 0");
    EXPECT_EQ(lf.lfCharSet, 2);  // a printer font keeps its set
}

// ---------------------------------------------------------------- sizes

struct SizeCase {
    const char* what;
    // In the cases below 1 is a font with fixed sizes, 2 a scalable printer font and 3 a TrueType
    // font.
    int kind;
    bool face;
    // Heights are tenths of a point, so 105 is 10.5 points.
    std::vector<int32_t> heights;
    int32_t wanted;
    // The single text "standard" is a marker for the usual list of sizes and is not itself an
    // expected entry.
    std::vector<std::string> list;
    int32_t shown;
};

class SizeLists : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeLists, EntriesAndTheSizeShown)
{
    const SizeCase& c = GetParam();
    // A copy, because BuildSizeList replaces the wanted height with the one to show, and the case
    // must stay as it is.
    int32_t wanted = c.wanted;
    const std::vector<std::string> list = BuildSizeList(c.kind, c.face, c.heights, wanted, ',');
    if (c.list.size() == 1 && c.list[0] == "standard") {
        // The usual list is checked by its length, both ends and one entry in the middle.
        ASSERT_EQ(list.size(), 19u) << c.what;
        EXPECT_EQ(list.front(), "4");
        EXPECT_EQ(list[9], "14");
        EXPECT_EQ(list.back(), "72");
    } else {
        EXPECT_EQ(list, c.list) << c.what;
    }
    EXPECT_EQ(wanted, c.shown) << c.what;
}

const std::vector<int32_t> Fixed = {80, 100, 120};
const std::vector<std::string> FixedTexts = {"8,0", "10,0", "12,0"};

// Only a selected face of kind 1 uses the heights; without a face the same heights give the usual
// list. Of the fixed sizes the nearest wins: 104 is 4 from 100 and 16 from 120, so 100. At 110
// both are 10 away and the larger is taken. Wanted sizes outside the range go to the end of the
// list, 20 to 80 and 990 to 120. The other kinds leave the wanted size alone, even 105, which is
// in no list.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeLists,
    ::testing::Values(SizeCase{"scalable printer font", 2, true, {}, 100, {"standard"}, 100},
                      SizeCase{"TrueType keeps an odd size", 3, true, {}, 105, {"standard"}, 105},
                      SizeCase{"no face", 1, false, Fixed, 100, {"standard"}, 100},
                      SizeCase{"fixed sizes, equal distance: the larger", 1, true, Fixed, 110, FixedTexts, 120},
                      SizeCase{"fixed sizes: the nearest below", 1, true, Fixed, 104, FixedTexts, 100},
                      SizeCase{"fixed sizes: the nearest above", 1, true, Fixed, 116, FixedTexts, 120},
                      SizeCase{"fixed sizes: exact", 1, true, Fixed, 100, FixedTexts, 100},
                      SizeCase{"below every height: the smallest", 1, true, Fixed, 20, FixedTexts, 80},
                      SizeCase{"above every height: the largest", 1, true, Fixed, 990, FixedTexts, 120}));

// The decimal is kept when it is zero, and a size under one point keeps its leading zero: 5 gives
// "0.5".
TEST(SizeText, OneDecimalWithTheSeparator)
{
    EXPECT_EQ(FormatTenthsOfPoint(100, '.'), "10.0");
    EXPECT_EQ(FormatTenthsOfPoint(104, ','), "10,4");
    EXPECT_EQ(FormatTenthsOfPoint(5, '.'), "0.5");
}

} // namespace

}  // namespace text_bar_fonts_test
