/*
 * Checks character formats: sets of allowed codes with an ID, a name, a pad character and a
 * stepping flag. They are loaded from FORMATS.DEF sections, from 52-byte records or from the bar
 * code engine, or built in memory by FormatOf and Custom. The later tests use them to step
 * characters with a carry, check and compare values, make sample texts and filter typed input.
 * Settings files are cached by name, so the cache is dropped before a file is loaded afresh. The
 * sample tests also depend on a global language module and a global print flag, which their
 * fixture sets and resets.
 */
#include "designer/model/variables/TFormat.h"

#include "components/barkern/TBarServerBase.h"
#include "designer/model/devices/SamplePrint.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TBinaryPicture.h"
#include "designer/model/variables/TListPicture.h"
#include "designer/model/variables/TLumoFilterValidator.h"
#include "designer/model/variables/TPicture.h"
#include "platform/framework/TEdit.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace t_format_test {

namespace {

std::string FormatsDefPath()
{
    return std::string(KAVEX_SOURCE_DIR) + "/resources/FORMATS.DEF";
}

// A format of exactly the given codes.
TFormat FormatOf(int32_t id, const std::vector<int>& codes)
{
    TFormat f(id, TLumoContents("test"));
    // Clears the set first, so that it ends up with exactly the given codes whatever the
    // constructor allowed.
    f.AllowNone();
    for (int c : codes)
        f.Allow(uint8_t(c));
    return f;
}

// Both ends are included, and the result is empty when last is below first. The int counter
// matters: a byte could never exceed 255, so Range(1, 255) would not end.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int c = first; c <= last; ++c)
        v.push_back(c);
    return v;
}

// Asks for all 256 codes, so a test comparing this set also notices codes that are allowed by
// mistake.
std::set<int> AllowedSet(const TFormat& f)
{
    std::set<int> s;
    for (int c = 0; c < 256; ++c)
        if (f.Allows(uint8_t(c)))
            s.insert(c);
    return s;
}

// Writes a FORMATS.DEF of its own name (the settings reader caches by name).
std::string WriteDef(const std::string& name, const std::string& text)
{
    std::string path = testsupport::HomePath(name);
    testsupport::WriteFile(path, text);
    // Comes after the write, because names are reused: every FormatCodes row writes "codes.def",
    // and a cached copy would answer with the codes of an earlier row.
    DropProfileCache();
    return path;
}

// ---------------------------------------------------------------- FORMATS.DEF

struct CodesCase {
    const char* codes;
    // The complete expected set; any other allowed code fails the row.
    std::vector<int> allowed;
};

void PrintTo(const CodesCase& c, std::ostream* os)
{
    *os << "Codes=" << c.codes;
}

class FormatCodes : public ::testing::TestWithParam<CodesCase> {};

TEST_P(FormatCodes, GiveExactlyTheListedCodes)
{
    const CodesCase& c = GetParam();
    // The section number and the ID are separate: Load is given 0 for [FORMAT0], while the ID is
    // 3. The ID line is needed because Load refuses a section without one.
    std::string path = WriteDef("codes.def", std::string("[FORMAT0]\r\nID=3\r\nCodes=") + c.codes + "\r\n");
    TFormat f;
    ASSERT_TRUE(f.Load(path.c_str(), 0));
    std::set<int> expected(c.allowed.begin(), c.allowed.end());
    EXPECT_EQ(AllowedSet(f), expected) << "Codes=" << c.codes;
}

std::vector<int> Letters()
{
    std::vector<int> v = Range(65, 90);
    std::vector<int> lower = Range(97, 122);
    v.insert(v.end(), lower.begin(), lower.end());
    return v;
}

std::vector<int> DigitsAndBlank()
{
    std::vector<int> v = Range(48, 57);
    v.push_back(32);
    return v;
}

// One dot makes a range just as two do. In "65,66 x,67" the faulty number is 66, as more text
// follows it before the comma, so only 65 stays. A code above 255 is skipped without ending the
// list: "300,65,1000" still gives 65, and "250..260" is cut to 250..255.
INSTANTIATE_TEST_SUITE_P(
    TFormat, FormatCodes,
    ::testing::Values(CodesCase{"48..57", Range(48, 57)}, CodesCase{"65.90,97..122", Letters()},
                      CodesCase{"48..57,32", DigitsAndBlank()},
                      CodesCase{"0,48..57", {}},          // 0 ends the list
                      CodesCase{"65-90", {}},             // syntax error before anything was stored
                      CodesCase{"65,66 x,67", {65}},      // the codes before the faulty number stay
                      CodesCase{"", {}},                  // allows nothing
                      CodesCase{"300,65,1000", {65}},     // codes above 255 have no place in the set
                      CodesCase{"250..260", Range(250, 255)}, CodesCase{"1..255", Range(1, 255)},
                      CodesCase{"200,201..203", {200, 201, 202, 203}}));

TEST(TFormat, LoadReadsTheKeysAndRefusesSectionsWithoutAnId)
{
    // Each section tries one rule: 0 has all keys, 1 leaves out name, pad character and codes, 2
    // has no ID, 3 a negative one, and 4 shows that 0 is a valid ID while its 250-character name
    // is cut.
    std::string path = WriteDef("keys.def",
                                "[FORMAT0]\r\nID=12\r\nName=Twelve\r\nCan increment=TRUE\r\n"
                                "Default pad character=xyz\r\nCodes=65\r\n"
                                "[FORMAT1]\r\nID=13\r\nCan increment=yes\r\n"
                                "[FORMAT2]\r\nName=No id\r\n"
                                "[FORMAT3]\r\nID=-4\r\n"
                                "[FORMAT4]\r\nID=0\r\nName=" +
                                    std::string(250, 'n') + "\r\n");
    TFormat a;
    ASSERT_TRUE(a.Load(path.c_str(), 0));
    EXPECT_EQ(a.ID, 12);
    EXPECT_EQ(a.Name.str(), "Twelve");
    EXPECT_TRUE(a.CanIncrement);
    // Only the first character of the key's text "xyz" is used.
    EXPECT_EQ(a.PadCharacter, 'x');

    TFormat b;
    ASSERT_TRUE(b.Load(path.c_str(), 1));
    EXPECT_FALSE(b.CanIncrement) << "only \"true\" switches stepping on";
    EXPECT_EQ(b.PadCharacter, ' ');
    EXPECT_EQ(b.Name.str(), "");
    // A section without Codes allows nothing, although a default-constructed format allows all 256
    // codes, so Load has to clear the set.
    EXPECT_TRUE(AllowedSet(b).empty());

    TFormat c;
    EXPECT_FALSE(c.Load(path.c_str(), 2));
    // After a refused load the ID reads -1, so the object cannot be mistaken for format 0.
    EXPECT_EQ(c.ID, -1);
    TFormat d;
    EXPECT_FALSE(d.Load(path.c_str(), 3));
    TFormat e;
    ASSERT_TRUE(e.Load(path.c_str(), 4));
    EXPECT_EQ(e.Name.length(), TFormat::MaxNameLength);
    TFormat missing;
    EXPECT_FALSE(missing.Load(testsupport::HomePath("none.def").c_str(), 0));
}

TEST(TFormat, LoadFormatsDefStopsAtTheFirstMissingSection)
{
    // [FORMAT2] is missing, so loading ends there and [FORMAT3] is not reached. Section numbers
    // therefore have to run without a gap.
    std::string path = WriteDef("gap.def", "[FORMAT0]\r\nID=0\r\nCodes=1..255\r\n[FORMAT1]\r\nID=1\r\nCodes=48..57\r\n"
                                           "[FORMAT3]\r\nID=3\r\nCodes=65\r\n");
    TFormatList list;
    EXPECT_EQ(LoadFormatsDef(path.c_str(), list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(FindFormatById(list, 3), nullptr);

    // A refused section ends the loading just like a missing one: the good [FORMAT1] behind it is
    // not read and the list stays empty.
    std::string bad = WriteDef("bad.def", "[FORMAT0]\r\nID=-1\r\n[FORMAT1]\r\nID=1\r\n");
    TFormatList none;
    EXPECT_EQ(LoadFormatsDef(bad.c_str(), none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(TFormat, TheShippedFormatsDefLoadsEveryFormat)
{
    DropProfileCache();
    TFormatList list;
    // The shipped file has to hold eight sections with the IDs 0 to 7. Adding a format there means
    // changing this count, the loop below and the count in the stepping test.
    ASSERT_EQ(LoadFormatsDef(FormatsDefPath().c_str(), list), 8);
    for (int id = 0; id < 8; ++id) {
        const TFormat* f = FindFormatById(list, id);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_FALSE(f->Name.empty()) << id;
        EXPECT_TRUE(f->CanIncrement) << "date and time counters step through formats 6 and 7 too: " << id;
    }
    // These lookups are used without a null check, which relies on the loop above having stopped
    // the test if an ID from 0 to 7 was missing.
    EXPECT_TRUE(FindFormatById(list, 1)->IsDigitsOnly());
    EXPECT_EQ(FindFormatById(list, 1)->PadCharacter, '0');
    EXPECT_EQ(FindFormatById(list, 0)->PadCharacter, ' ');
    EXPECT_EQ(FindFormatById(list, 99), nullptr);
}

// ---------------------------------------------------------------- records

std::vector<uint8_t> Record(int16_t id, const char* name, const std::vector<int>& codes)
{
    // Builds the 52-byte layout: size in byte 0, name from byte 2, ID in bytes 18 and 19 with the
    // low byte first, then 32 bytes with one bit for each of the 256 codes.
    std::vector<uint8_t> r(52, 0);
    r[0] = 52;
    // A name of 16 or more characters fills the field without a terminator; a shorter one is ended
    // by the zeros already there.
    std::memcpy(&r[2], name, std::min<size_t>(16, std::strlen(name)));
    r[18] = uint8_t(uint16_t(id) & 0xFF);
    r[19] = uint8_t(uint16_t(id) >> 8);
    // Code 65 lands in byte 20 + 8 = 28 as 0x80 >> 1 = 0x40. Or-ing keeps the bits of other codes
    // in the same byte.
    for (int c : codes)
        r[20 + size_t(c / 8)] |= uint8_t(0x80 >> (c % 8));
    return r;
}

TEST(TFormat, RecordsSetTheirBitsMostSignificantFirst)
{
    // Byte 6 = 0x80 is code 48 alone; byte 7 = 0x01 is code 63.
    std::vector<uint8_t> r(52, 0);
    r[18] = 0xFE; // -2, sign-extended
    r[19] = 0xFF;
    std::memcpy(&r[2], "SIXTEEN-CHARS-XY", 16); // no terminator inside the name field
    r[20 + 6] = 0x80;
    r[20 + 7] = 0x01;
    TFormat f = TFormat::FromRecordBytes(r.data());
    EXPECT_EQ(f.ID, -2);
    EXPECT_EQ(f.Name.str(), "SIXTEEN-CHARS-XY");
    EXPECT_EQ(AllowedSet(f), (std::set<int>{48, 63}));
    EXPECT_TRUE(f.CanIncrement);
    EXPECT_EQ(f.PadCharacter, '?') << "no blank: the second allowed character";
    EXPECT_EQ(f.Flags, 0);
    EXPECT_EQ(f.Tag, 0);

    TBarFormatRecord rec;
    std::vector<uint8_t> digits = Record(1, "Digits", Range(48, 57));
    // Copies sizeof(rec) bytes out of a 52-byte vector, so the record type must not be larger than
    // that.
    std::memcpy(&rec, digits.data(), sizeof(rec));
    TFormat d(rec);
    EXPECT_TRUE(d.IsDigitsOnly());
    // The pad character is derived from the set: the blank if it is allowed, otherwise the second
    // allowed character, which for the digits is '1'.
    EXPECT_EQ(d.PadCharacter, '1');

    TFormat blank = TFormat::FromRecordBytes(Record(2001, "Code 39", {32, 48, 65}).data());
    EXPECT_EQ(blank.PadCharacter, ' ');
    EXPECT_EQ(blank.ID, 2001);
}

TEST(TFormat, EngineFormatsAreAppendedWithTheEnginesCharacterSets)
{
    TBarServerBase engine(1, testsupport::Home().c_str(), false, nullptr, false, 12);
    TFormatList list;
    int n = AppendEngineFormats(engine, list);
    // Without this check an engine that delivered no formats would let the loop below pass without
    // testing anything.
    ASSERT_GT(n, 0);
    ASSERT_EQ(int(list.size()), n);
    for (const auto& f : list) {
        EXPECT_TRUE(f->CanIncrement);
        // Runs over refused codes as well as allowed ones, so a set that is too wide fails just
        // like one that is too narrow.
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(f->Allows(uint8_t(c)), BarcodeFormatAllows(f->ID, uint8_t(c))) << f->ID << " code " << c;
    }
    EXPECT_NE(FindFormatById(list, 2006), nullptr);
    // A null record pointer appends nothing, even when the count says 3.
    EXPECT_EQ(AppendFormatRecords(nullptr, 3, list), 0);
}

// ---------------------------------------------------------------- start characters and stepping

TEST(TFormat, StartCharacters)
{
    // The digits give their first allowed character, and with the first argument true their
    // second. The general format answers '1' and '0' instead of its lowest codes; the second
    // argument true makes it give its first code, 1.
    TFormat general = FormatOf(0, Range(1, 255));
    EXPECT_EQ(general.GetStartChar(false, false), '1');
    EXPECT_EQ(general.GetStartChar(true, false), '0');
    EXPECT_EQ(general.GetStartChar(false, true), '\x01');
    TFormat digits = FormatOf(1, Range(48, 57));
    EXPECT_EQ(digits.GetStartChar(false, false), '0');
    EXPECT_EQ(digits.GetStartChar(true, false), '1');
    TFormat one = FormatOf(9, {200});
    EXPECT_EQ(uint8_t(one.GetStartChar(false, false)), 200);
    // There is no second allowed character here, so the answer is 0, as it is for an empty set.
    EXPECT_EQ(one.GetStartChar(true, false), 0);
    EXPECT_EQ(FormatOf(9, {}).GetStartChar(false, false), 0);
    // A custom format starts with the first character of its sequence even when the first argument
    // asks for the other one, and gives 0 once the sequence is empty.
    TFormat custom(600, TLumoContents("Custom"));
    custom.CustomSequence = "XYZ";
    EXPECT_EQ(custom.GetStartChar(true, false), 'X');
    custom.CustomSequence.clear();
    EXPECT_EQ(custom.GetStartChar(false, false), 0);
}

struct StepCase {
    const char* what;
    TFormat format;
    char c;
    // Signed: negative steps go down.
    int steps;
    char result;
    // How often the step passed the end of the set, negative on the way down. For a number this is
    // what the next place has to be stepped by.
    int carry;
};

// The ID makes the format custom: in the step table ID 999 still walks its sequence, while 1000
// uses its code set. The order of the characters in the sequence is the order of stepping.
TFormat Custom(const char* sequence, int32_t id = 500)
{
    TFormat f(id, TLumoContents("Custom"));
    f.CustomSequence = sequence;
    return f;
}

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.what;
}

class StepChars : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepChars, MoveThroughTheFormatWithCarries)
{
    const StepCase& c = GetParam();
    // Starts with a value no step produces, so a row shows whether StepChar sets the carry, adds
    // to it or, for an empty custom sequence, leaves it alone.
    int carry = 42;
    char r = c.format.StepChar(c.c, c.steps, carry);
    EXPECT_EQ(uint8_t(r), uint8_t(c.result)) << c.what;
    EXPECT_EQ(carry, c.carry) << c.what;
}

// Counting positions from 0: '5' up by 12 reaches 17, so '7' with carry 1; down by 25 reaches -20,
// so '0' with carry -2; 'Y' up by 7 in "XYZ" reaches 8, so 'Z' with carry 2. A character missing
// from a custom sequence counts as standing before its start, whatever its code: 'y' lies above
// 'Z' yet steps up to 'X' with carry 0, whereas 'A' above the digits has to wrap.
INSTANTIATE_TEST_SUITE_P(
    TFormat, StepChars,
    ::testing::Values(
        StepCase{"9 up", FormatOf(1, Range(48, 57)), '9', 1, '0', 1},
        StepCase{"0 down", FormatOf(1, Range(48, 57)), '0', -1, '9', -1},
        StepCase{"5 up by 12", FormatOf(1, Range(48, 57)), '5', 12, '7', 1},
        StepCase{"5 down by 25", FormatOf(1, Range(48, 57)), '5', -25, '0', -2},
        // A character the format does not allow: the first step takes it to
        // the next allowed one, passing 255 (or 0) when none lies that way.
        StepCase{"blank up lands on 0", FormatOf(1, Range(48, 57)), ' ', 1, '0', 0},
        StepCase{"blank up by 3", FormatOf(1, Range(48, 57)), ' ', 3, '2', 0},
        StepCase{"letter up wraps to 0", FormatOf(1, Range(48, 57)), 'A', 1, '0', 1},
        StepCase{"letter down lands on 9", FormatOf(1, Range(48, 57)), 'A', -1, '9', 0},
        StepCase{"blank down wraps to 9", FormatOf(1, Range(48, 57)), ' ', -1, '9', -1},
        StepCase{"blank down by 2", FormatOf(1, Range(48, 57)), ' ', -2, '8', -1},
        StepCase{"no step", FormatOf(1, Range(48, 57)), '4', 0, '4', 0},
        StepCase{"codes above 127 up", FormatOf(7, {65, 0xE9, 0xFF}), char(0xE9), 1, char(0xFF), 0},
        StepCase{"past 255", FormatOf(7, {65, 0xE9, 0xFF}), char(0xFF), 1, 'A', 1},
        StepCase{"down across 0", FormatOf(7, {65, 0xE9, 0xFF}), 'A', -1, char(0xFF), -1},
        StepCase{"empty format ends", FormatOf(7, {}), 'A', 5, 0, 0},
        StepCase{"empty format ends down", FormatOf(7, {}), 'A', -5, 0, 0},
        StepCase{"custom Z up", Custom("XYZ"), 'Z', 1, 'X', 1},
        StepCase{"custom absent up", Custom("XYZ"), 'Q', 1, 'X', 0},
        StepCase{"custom absent down", Custom("XYZ"), 'Q', -1, 'Z', -1},
        StepCase{"custom X down", Custom("XYZ"), 'X', -1, 'Z', -1},
        StepCase{"custom up by 7", Custom("XYZ"), 'Y', 7, 'Z', 2},
        StepCase{"custom letter case matters", Custom("XYZ"), 'y', 1, 'X', 0},
        StepCase{"custom at 999", Custom("AB", 999), 'B', 1, 'A', 1},
        StepCase{"empty custom keeps the carry", Custom(""), 'A', 1, 0, 42},
        StepCase{"1000 is no custom format", FormatOf(1000, Range(48, 57)), '9', 1, '0', 1}));

// Every format of FORMATS.DEF, every allowed character, both directions: a
// step of n in one call equals n single steps with their carries added up,
// and the way back undoes it.
TEST(TFormat, SteppingEveryShippedFormatAgreesWithSingleSteps)
{
    DropProfileCache();
    TFormatList list;
    ASSERT_EQ(LoadFormatsDef(FormatsDefPath().c_str(), list), 8);
    for (const auto& f : list) {
        std::vector<int> codes(0);
        for (int c = 0; c < 256; ++c)
            if (f->Allows(uint8_t(c)))
                codes.push_back(c);
        const int k = int(codes.size());
        // The loops below divide by k, so an empty format has to end the test here.
        ASSERT_GT(k, 0);
        for (int dir : {1, -1}) {
            // The step counts cover a short move, one less than a full round, exactly one round, a
            // little more, and several rounds.
            for (int n : {1, 2, k - 1, k, k + 3, 3 * k + 1}) {
                // Start positions are k / 7 apart, at least 1: a set of 10 is tried from all ten
                // positions, a set of 255 from 0, 36, 72 and so on up to 252.
                for (int i = 0; i < k; i += std::max(1, k / 7)) {
                    char start = char(codes[size_t(i)]);
                    int whole = 0;
                    char once = f->StepChar(start, dir * n, whole);
                    char single = start;
                    int sum = 0;
                    for (int s = 0; s < n; ++s) {
                        int carry = 0;
                        single = f->StepChar(single, dir, carry);
                        // A single step must not carry against its direction; the total alone
                        // could hide two such errors that cancel out.
                        EXPECT_EQ(carry * dir >= 0, true);
                        sum += carry;
                    }
                    ASSERT_EQ(uint8_t(once), uint8_t(single)) << f->ID << " from " << codes[size_t(i)] << " by " << dir * n;
                    ASSERT_EQ(whole, sum) << f->ID << " from " << codes[size_t(i)] << " by " << dir * n;
                    // Works out the carry without StepChar. With k = 10, going up 13 from position
                    // 5 gives (5 + 13) / 10 = 1. Going down 13 from position 2 gives (13 + 7) / 10
                    // = 2, so -2: once past 0 and once more a round later.
                    EXPECT_EQ(whole, dir * ((dir > 0 ? i + n : n + (k - 1 - i)) / k));
                    int back = 0;
                    // The same number of steps back has to return to the start and take back the
                    // whole carry, as '9' up gives '0' with 1 and '0' down gives '9' with -1.
                    EXPECT_EQ(uint8_t(f->StepChar(once, -dir * n, back)), uint8_t(start));
                    EXPECT_EQ(back, -whole);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- checking and comparing

TEST(TFormat, IsValidTextChecksThePictureThenTheCharacters)
{
    TFormat digits = FormatOf(1, Range(48, 57));
    // The set is empty on purpose: ID 0 alone makes IsValidText accept every character.
    TFormat general = FormatOf(0, {});
    TPicture base;
    TBinaryPicture binary;
    TListPicture list;
    // The list accepts "12" and "a" but not "b", so one list shows a value refused by the picture
    // and, with the digits format, one refused by the characters.
    list.Text = "12,a";

    EXPECT_TRUE(digits.IsValidText(TLumoContents("0123"), base));
    EXPECT_FALSE(digits.IsValidText(TLumoContents("12a"), base));
    EXPECT_TRUE(digits.IsValidText(TLumoContents(""), base));
    // The explicit length keeps the 0 and the letters behind it in the string; built from the
    // literal alone it would end at the 0 and prove nothing.
    EXPECT_TRUE(digits.IsValidText(TLumoContents(std::string("12\0ab", 5)), base)) << "the check ends at a 0";
    EXPECT_TRUE(general.IsValidText(TLumoContents("anything \x01\xff"), base)) << "format 0 takes every character";
    EXPECT_FALSE(general.IsValidText(TLumoContents("b"), list)) << "the picture refuses first";
    EXPECT_TRUE(digits.IsValidText(TLumoContents("12"), list));
    EXPECT_FALSE(digits.IsValidText(TLumoContents("a"), list));
    // A binary value is checked by its characters, not its codes.
    EXPECT_TRUE(digits.IsValidText(TLumoContents("49,50"), binary));
    // Decodes to "1A". The typed text holds only digits and a comma, so the refusal comes from the
    // decoded 'A'.
    EXPECT_FALSE(digits.IsValidText(TLumoContents("49,65"), binary));
    EXPECT_TRUE(digits.IsValidText(TLumoContents("49,0,65"), binary)) << "decoded text ends at its 0";
    EXPECT_FALSE(digits.IsValidText(TLumoContents("4a"), binary));
    TFormat custom = Custom("XYZ");
    EXPECT_TRUE(custom.IsValidText(TLumoContents("ABC"), base)) << "custom formats allow every character here";
    EXPECT_TRUE(digits.IsValidText(TLumoContents(u"12"), base)) << "wide text is checked by its narrow form";
}

TEST(TFormat, SubsetsAndDigitsOnly)
{
    TFormat digits = FormatOf(1, Range(48, 57));
    TFormat hex = FormatOf(5, {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 65, 66, 67, 68, 69, 70});
    EXPECT_TRUE(digits.IsSubsetOf(hex));
    EXPECT_FALSE(hex.IsSubsetOf(digits));
    // An empty set is a subset of any other.
    EXPECT_TRUE(FormatOf(3, {}).IsSubsetOf(digits));
    EXPECT_TRUE(digits.IsDigitsOnly());
    EXPECT_FALSE(hex.IsDigitsOnly());
    // Exactly the ten digits are needed: one missing is as wrong as the six letters too many in
    // hex.
    EXPECT_FALSE(FormatOf(1, Range(48, 56)).IsDigitsOnly());
    TFormat all;
    EXPECT_FALSE(all.IsDigitsOnly());
    EXPECT_EQ(AllowedSet(all).size(), 256u);
}

struct CompareCase {
    const char* what;
    TFormat format;
    std::string a;
    std::string b;
    // Only the sign is compared in this table, so rows do not depend on how large the difference
    // is.
    int sign;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.what;
}

class CompareValues : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareValues, SkipZerosThenCompareLengthAndBytes)
{
    const CompareCase& c = GetParam();
    TPicture base;
    int r = c.format.Compare(TLumoContents(c.a), TLumoContents(c.b), base);
    // Reduces the answer to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.what << " answered " << r;
}

// The start character plays the part of the zero and is skipped at the front: "007" becomes "7",
// and with A to Z "AAB" becomes "B". Then the longer rest wins, so "10" beats "9". Equal lengths
// are compared as unsigned bytes, or 0x80 would come out below 0x7F. "XXY" becomes "Y", which is
// less than "Z".
INSTANTIATE_TEST_SUITE_P(
    TFormat, CompareValues,
    ::testing::Values(CompareCase{"leading zeros", FormatOf(1, Range(48, 57)), "007", "7", 0},
                      CompareCase{"longer is greater", FormatOf(1, Range(48, 57)), "10", "9", 1},
                      CompareCase{"last character", FormatOf(1, Range(48, 57)), "12", "13", -1},
                      CompareCase{"all zeros", FormatOf(1, Range(48, 57)), "000", "", 0},
                      CompareCase{"bytes above 127 are greater", FormatOf(2, Range(1, 255)), "\xE9", "z", 1},
                      CompareCase{"and smaller the other way", FormatOf(2, Range(1, 255)), "a\x80", "a\x7F", 1},
                      CompareCase{"start character is the zero", FormatOf(4, Range(65, 90)), "AAB", "B", 0},
                      CompareCase{"custom start character", Custom("XYZ"), "XXY", "Z", -1}));

TEST(TFormat, ComparePrefersThePicturesOwnComparison)
{
    TFormat digits = FormatOf(1, Range(48, 57));
    TBinaryPicture binary;
    // As codes "9" > "10"; as characters "\x09" < "\x0A".
    EXPECT_EQ(digits.Compare(TLumoContents("9"), TLumoContents("10"), binary), -1);
    // With a plain picture the same two texts are compared as characters, and "10" is greater
    // because it is longer.
    TPicture base;
    EXPECT_GT(digits.Compare(TLumoContents("10"), TLumoContents("9"), base), 0);
}

// ---------------------------------------------------------------- sample texts

class SampleText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Supplies the placeholder word "Variable" through the global module pointer, so the texts
        // do not depend on an installed language.
        module_ = std::make_unique<TLanguageModule>("7852=Variable\n", "RESENG");
        CurrentLanguageModule = module_.get();
        SamplePrintActive = false;
    }
    void TearDown() override
    {
        // The global pointer is cleared while module_ still exists, as the fixture destroys it
        // only after TearDown. Later tests thus find no dangling pointer.
        CurrentLanguageModule = nullptr;
        // Needed although one test resets the flag itself: a failed ASSERT in between would leave
        // that test early with the flag still on.
        SamplePrintActive = false;
    }
    std::unique_ptr<TLanguageModule> module_;
};

TEST_F(SampleText, PlaceholderIsFittedToTheLength)
{
    // Below the eight letters of the word only a frame of the right width fits. Above that, blanks
    // go behind the first letter and in front of the last, half of them each with the odd one at
    // the back: length 13 has 5 to spare and gives 2 and 3. A length of 0 or less fails and also
    // clears the old text.
    struct Case {
        int length;
        bool ok;
        const char* text;
    };
    const Case cases[] = {{1, true, "*"},         {2, true, "<>"},           {5, true, "<   >"},
                          {7, true, "<     >"},   {8, true, "Variable"},     {12, true, "V  ariabl  e"},
                          {9, true, "Variabl e"}, {13, true, "V  ariabl   e"}, {0, false, ""},
                          {-3, false, ""}};
    TFormat general = FormatOf(0, Range(1, 255));
    for (const Case& c : cases) {
        TLumoContents out("stale");
        EXPECT_EQ(general.MakeSampleText(out, c.length, 1, false), c.ok) << c.length;
        EXPECT_EQ(out.str(), c.text) << c.length;
    }
    TLumoContents two;
    ASSERT_TRUE(general.MakeSampleText(two, 8, 2, false));
    // Lines are joined by CR LF, with none after the last.
    EXPECT_EQ(two.str(), "Variable\r\nVariable");
}

TEST_F(SampleText, FormatCharactersWhenThePlaceholderDoesNotFit)
{
    TFormat digits = FormatOf(1, Range(48, 57));
    TLumoContents out;
    // Starts at the second allowed character, so the digits begin with 1 and not 0.
    ASSERT_TRUE(digits.MakeSampleText(out, 4, 1, false));
    EXPECT_EQ(out.str(), "1234");
    ASSERT_TRUE(digits.MakeSampleText(out, 4, 2, false));
    // The second line goes on where the first ended instead of starting over.
    EXPECT_EQ(out.str(), "1234\r\n5678");
    // The length would hold the word, but a digits format does not allow its letters. After 9 the
    // sequence wraps to 0.
    ASSERT_TRUE(digits.MakeSampleText(out, 12, 1, false));
    EXPECT_EQ(out.str(), "123456789012");

    TFormat general = FormatOf(0, Range(1, 255));
    // The last argument suppresses the placeholder even where it would be allowed, and the general
    // format then starts at 'A'.
    ASSERT_TRUE(general.MakeSampleText(out, 4, 1, true)) << "characters only";
    EXPECT_EQ(out.str(), "ABCD");
    // The print flag has the same effect as that argument, which is false here.
    SamplePrintActive = true;
    ASSERT_TRUE(general.MakeSampleText(out, 3, 1, false));
    EXPECT_EQ(out.str(), "ABC");
    SamplePrintActive = false;

    // Control characters and codes above 126 are skipped.
    TFormat mixed = FormatOf(8, {9, 65, 0xE9, 66});
    ASSERT_TRUE(mixed.MakeSampleText(out, 5, 1, false));
    EXPECT_EQ(out.str(), "ABABA") << "starts at the second allowed character, then runs on";
    TFormat custom = Custom("XYZ");
    // A custom format starts with the first character of its sequence, not the second, and wraps
    // after the last.
    ASSERT_TRUE(custom.MakeSampleText(out, 4, 1, true));
    EXPECT_EQ(out.str(), "XYZX");
}

TEST_F(SampleText, FormatsWithoutPrintableCharactersEndWithoutSample)
{
    TLumoContents out("stale");
    EXPECT_FALSE(FormatOf(8, {}).MakeSampleText(out, 4, 1, false));
    EXPECT_TRUE(out.empty());
    // The set is not empty, but none of its codes can be shown. The search for a printable
    // character has to give up after a full round, or this call would not return.
    EXPECT_FALSE(FormatOf(8, {1, 2, 200}).MakeSampleText(out, 4, 1, false));
    // Custom sequences follow the same rule, whether they are empty or hold only control
    // characters.
    EXPECT_FALSE(Custom("").MakeSampleText(out, 4, 1, true));
    EXPECT_FALSE(Custom("\x01\x02").MakeSampleText(out, 4, 1, true));
}

// ---------------------------------------------------------------- edit filters

TEST(TFormat, AttachValidatorFiltersTheFormatsCharacters)
{
    TFormat digits = FormatOf(1, Range(48, 57));
    TEdit edit;
    digits.AttachValidator(edit, false, false, false);
    // The cast gives null for a missing validator or one of another class. Use v for checks only
    // up to the next AttachValidator; after that the tests fetch the current validator from the
    // edit again.
    auto* v = dynamic_cast<TLumoFilterValidator*>(edit.GetValidator());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsValid("0123"));
    EXPECT_FALSE(v->IsValid("12a"));
    EXPECT_FALSE(v->IsValid("1\r\n2"));

    digits.AttachValidator(edit, false, true, false);
    EXPECT_TRUE(edit.GetValidator()->IsValid("1\r\n2")) << "line breaks are added";
    EXPECT_NE(edit.GetValidator(), v) << "a new validator replaces the old one";

    // The empty set shows that the filter too goes by ID 0 and not by the listed codes.
    TFormat general = FormatOf(0, {});
    general.AttachValidator(edit, true, false, false);
    EXPECT_TRUE(edit.GetValidator()->IsValid("any\r\ntext\xff")) << "format 0: every code from 1";
    general.AttachValidator(edit, false, false, false);
    // With all three flags off even the general format refuses line breaks; the first or the third
    // flag lets them through.
    EXPECT_FALSE(edit.GetValidator()->IsValid("a\nb"));
    general.AttachValidator(edit, false, false, true);
    EXPECT_TRUE(edit.GetValidator()->IsValid("a\nb")) << "the third flag keeps them";

    TFormat custom = Custom("XYZ");
    // The filter is built from the characters of the sequence; their order does not matter, so
    // "ZYX" passes.
    custom.AttachValidator(edit, false, false, false);
    EXPECT_TRUE(edit.GetValidator()->IsValid("ZYX"));
    EXPECT_FALSE(edit.GetValidator()->IsValid("XA"));
}

TEST(TLumoFilterValidator, ChecksTheTextWithItsTokensExpanded)
{
    TCharSet chars;
    // The set holds neither '<' nor letters, so "12<GS>34" can only pass if the token is turned
    // into code 29 before the check.
    chars.EnableRange('0', '9');
    chars.Enable(29); // GS
    TLumoFilterValidator v(chars);
    EXPECT_TRUE(v.IsValid("12<GS>34"));
    // IsValidInput takes a writable buffer, hence an array and not a literal. The expansion must
    // stay internal: the typed text is compared afterwards and has to be unchanged.
    char typed[] = "1<GS>";
    EXPECT_TRUE(v.IsValidInput(typed, false));
    EXPECT_STREQ(typed, "1<GS>");
    // An unfinished token is not expanded, so '<' is checked as itself and refused.
    char lone[] = "1<";
    EXPECT_FALSE(v.IsValidInput(lone, false));
    EXPECT_FALSE(v.IsValid("<RS>")) << "a token of a character outside the set";
    EXPECT_FALSE(v.IsValid("<#00>"));
    EXPECT_TRUE(v.IsValid(""));
}

} // namespace

}  // namespace t_format_test
