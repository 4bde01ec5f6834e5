/*
 * Checks the designer's helper functions mostly through tables of inputs and expected results,
 * with buffers filled beforehand so that a byte written too far, or not at all, shows up. The
 * scrambler is compared with a reference copy of its stored form, and the gradient is painted into
 * a memory bitmap whose pixels are read back. Several helpers depend on state of the whole
 * process: the case setting, the override cursor, the bound gradient entry and the registry. Tests
 * that change the first three put them back, and their steps depend on the order in which that
 * state changes.
 */
#include "designer/model/services/Utilities.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Modules.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace utilities_test {

namespace {

// Restores the program's case setting after a test that changes it.
class CaseSetting {
public:
    // The initializer reads the old setting before the body changes it. With the two swapped, the
    // destructor would restore the test's own value and the setting would leak into later tests.
    explicit CaseSetting(bool caseSensitive) : saved_(IsStringCaseSensitive()) { SetStringCaseSensitive(caseSensitive); }
    ~CaseSetting() { SetStringCaseSensitive(saved_); }

private:
    bool saved_;
};

// ---------------------------------------------------------------- searches
struct SearchCase {
    bool caseSensitive;
    const char* text;
    const char* pattern;
    // find and rfind give the index where the first and the last whole match begin. lastOf treats
    // the pattern as a set of characters and gives the last index holding one of them. All three
    // are -1 when nothing is found.
    int find, rfind, lastOf;
};

class Searches : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Searches, FollowTheCaseSetting)
{
    const auto& c = GetParam();
    // Must live until the end of the body, because the three searches read the setting when they
    // are called.
    CaseSetting setting(c.caseSensitive);
    EXPECT_EQ(StringFind(c.text, c.pattern), c.find);
    EXPECT_EQ(StringRFind(c.text, c.pattern), c.rfind);
    EXPECT_EQ(StringFindLastOf(c.text, c.pattern), c.lastOf);
}

// In "C:\Labels\a.LBL" the case-sensitive search finds no ".lbl", yet lastOf is 11, since the dot
// belongs to the set; ignoring case, the final L at 14 counts too. An empty pattern matches at 0
// and at the text's length, but as a set it holds nothing and gives -1. The last row shows that
// accented ANSI letters are folded as well. Its literal is split so that the e is not read as part
// of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, Searches,
    ::testing::Values(SearchCase{true, "abcABCabc", "ABC", 3, 3, 5},
                      SearchCase{false, "abcABCabc", "ABC", 0, 6, 8},
                      SearchCase{true, "C:\\Labels\\a.LBL", ".lbl", -1, -1, 11},
                      SearchCase{false, "C:\\Labels\\a.LBL", ".lbl", 11, 11, 14},
                      SearchCase{true, "abc", "xyz", -1, -1, -1},
                      SearchCase{true, "", "a", -1, -1, -1},
                      SearchCase{true, "abc", "", 0, 3, -1},
                      SearchCase{false, "Stra\xDF" "e \xC4pfel", "\xE4", 7, 7, 7}));

TEST(Utilities, StringComparisonsFollowTheCaseSetting)
{
    {
        // The inner block ends this setting before the next one is made, so the second object also
        // saves the program's own value.
        CaseSetting setting(true);
        EXPECT_FALSE(StringEquals("Stocks", "STOCKS"));
        EXPECT_FALSE(StringStartsWith("%mydocumentsdir%\\x", "%MyDocumentsDir%"));
        EXPECT_TRUE(StringStartsWith("%MyDocumentsDir%\\x", "%MyDocumentsDir%"));
    }
    CaseSetting setting(false);
    EXPECT_TRUE(StringEquals("Stocks", "STOCKS"));
    EXPECT_FALSE(StringEquals("Stock", "STOCKS"));
    EXPECT_TRUE(StringStartsWith("%mydocumentsdir%\\x", "%MyDocumentsDir%"));
    // A text shorter than the prefix is no match, even though all of its characters agree.
    EXPECT_FALSE(StringStartsWith("%My", "%MyDocumentsDir%"));
}

// ---------------------------------------------------------------- texts
struct QuoteCase {
    std::string input, expected;
};

class QuoteValues : public ::testing::TestWithParam<QuoteCase> {};

// The same row runs through three overloads, each changing its argument in place. Contents must
// keep their width: narrow text stays narrow and wide text stays wide.
TEST_P(QuoteValues, NarrowStringAndBothContentsWidths)
{
    const auto& c = GetParam();
    std::string s = c.input;
    EXPECT_EQ(QuoteValue(s), 0);
    EXPECT_EQ(s, c.expected);

    TLumoContents narrow(c.input);
    QuoteValue(narrow);
    EXPECT_FALSE(narrow.is_wide());
    EXPECT_EQ(narrow.str(), c.expected);

    TLumoContents wide(AnsiToWide(c.input));
    QuoteValue(wide);
    EXPECT_TRUE(wide.is_wide());
    EXPECT_EQ(wide.wstr(), AnsiToWide(c.expected));
}

// A comma, a space or a quote causes quoting, and inner quotes are doubled. A lone quote therefore
// becomes four: the outer pair around the doubled one. A tab does not cause quoting, and empty
// text stays empty instead of becoming a pair of quotes.
INSTANTIATE_TEST_SUITE_P(Values, QuoteValues,
                         ::testing::Values(QuoteCase{"a,b", "\"a,b\""}, QuoteCase{"a b", "\"a b\""},
                                           QuoteCase{"say \"hi", "\"say \"\"hi\""},
                                           QuoteCase{"x\"y", "\"x\"\"y\""}, QuoteCase{"\"", "\"\"\"\""},
                                           QuoteCase{"plain", "plain"}, QuoteCase{"", ""},
                                           QuoteCase{"tab\there", "tab\there"}));

struct HexCase {
    const char* hex;
    // The most bytes to store, not counting the terminating zero, so the buffer needs count + 1
    // bytes.
    int count;
    bool ok;
    // The bytes expected before the terminator. On failure these are the pairs converted before
    // the bad one.
    std::vector<BYTE> stored;
};

class HexToBytesCases : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToBytesCases, StoresPairsAndTerminates)
{
    const auto& c = GetParam();
    // The filler differs from the terminator and from the expected bytes, so an untouched byte can
    // be told from a written one. The largest count here is 5, which leaves ample room to look
    // past the end.
    std::vector<BYTE> buffer(20, 0xEE);
    EXPECT_EQ(HexToBytes(c.hex, buffer.data(), c.count), c.ok) << c.hex;
    for (size_t i = 0; i < c.stored.size(); ++i)
        EXPECT_EQ(buffer[i], c.stored[i]) << c.hex << " byte " << i;
    // The terminator follows the last stored byte even when the call fails.
    EXPECT_EQ(buffer[c.stored.size()], 0) << c.hex;
    EXPECT_EQ(buffer[c.stored.size() + 1], 0xEE) << c.hex; // nothing beyond
}

// With count 1, "0A1b" stores 0A and succeeds, since reaching the limit is no error. "0A1" stores
// 0A and then fails on the unpaired digit. "12 34" fails at the space after storing 12. Count 0
// stores only the terminator.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexToBytesCases,
    ::testing::Values(HexCase{"0A1b", 1, true, {0x0A}}, HexCase{"0A1", 5, false, {0x0A}},
                      HexCase{"0a1BfF", 5, true, {0x0A, 0x1B, 0xFF}}, HexCase{"", 3, true, {}},
                      HexCase{"zz", 3, false, {}}, HexCase{"0G", 3, false, {}}, HexCase{"12 34", 3, false, {0x12}},
                      HexCase{"0A", 0, true, {}}));

// A negative count or a missing buffer fails before anything is written. A null text is not an
// error: it acts as an empty one, so the call succeeds and writes the terminator.
TEST(Utilities, HexToBytesRefusesBadArguments)
{
    BYTE b[2] = {0xEE, 0xEE};
    EXPECT_FALSE(HexToBytes("0A", b, -1));
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_FALSE(HexToBytes("0A", nullptr, 1));
    EXPECT_TRUE(HexToBytes(nullptr, b, 1));
    EXPECT_EQ(b[0], 0);
}

// The first argument is the value, the second the mask. 0x0A and 0x05 share no bit, so that pair
// fails, while an empty mask is met even by 0. The last row includes the top bit, which a signed
// comparison could get wrong.
TEST(Utilities, HasAllBits)
{
    EXPECT_TRUE(HasAllBits(0x0F, 0x05));
    EXPECT_FALSE(HasAllBits(0x0A, 0x05));
    EXPECT_TRUE(HasAllBits(0, 0));
    EXPECT_TRUE(HasAllBits(0xFFFFFFFF, 0x80000001));
}

// The size is the number of UTF-8 bytes without the terminator. With size 31, 31 letters fill
// bytes 0 to 30, the zero goes to byte 31 and byte 32 stays untouched. The buffer must therefore
// hold size + 1 bytes.
TEST(Utilities, ContentsToUtf8FitsExactlyOrLeavesTheBufferAlone)
{
    char buffer[40];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_TRUE(ContentsToUtf8(TLumoContents(std::string(31, 'a')), buffer, 31));
    EXPECT_EQ(std::string(buffer), std::string(31, 'a'));
    EXPECT_EQ(buffer[32], 'X');

    std::memset(buffer, 'X', sizeof buffer);
    // One letter too many fails as a whole: not even the first byte is written, unlike the
    // truncating variant tested below.
    EXPECT_FALSE(ContentsToUtf8(TLumoContents(std::string(32, 'a')), buffer, 31));
    EXPECT_EQ(buffer[0], 'X');

    // Narrow text is of the ANSI code page: e-acute is two UTF-8 bytes.
    EXPECT_TRUE(ContentsToUtf8(TLumoContents("caf\xE9"), buffer, 31));
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
    // The conversion ends at the first zero character.
    EXPECT_TRUE(ContentsToUtf8(TLumoContents(std::u16string(u"ab\0cd", 5)), buffer, 31));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_TRUE(ContentsToUtf8(TLumoContents(std::string("xy\0z", 4)), buffer, 31));
    EXPECT_STREQ(buffer, "xy");
}

struct TruncatedCase {
    const char* what;
    TLumoContents text;
    // Limit in UTF-8 bytes, again without the terminator.
    int size;
    bool ok;
    std::string expected; // when ok
};

class ContentsToUtf8TruncatedCases : public ::testing::TestWithParam<TruncatedCase> {};

// Text that is too long loses whole characters from its end until it fits. The call fails, leaving
// the buffer alone, only when the text is not empty and not even its first character fits.
TEST_P(ContentsToUtf8TruncatedCases, DropsWholeCharactersFromTheEnd)
{
    const auto& c = GetParam();
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ContentsToUtf8Truncated(c.text, buffer, c.size), c.ok) << c.what;
    if (c.ok)
        EXPECT_EQ(std::string(buffer), c.expected) << c.what;
    else
        EXPECT_EQ(buffer[0], 'X') << c.what;
}

// The emoji takes four bytes, so "ab" plus it needs 6. With size 5 the whole character goes and
// "ab" remains, not "ab" and three stray bytes. Size 0 is enough for empty text but not for "abc",
// and a three-byte character fails with size 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, ContentsToUtf8TruncatedCases,
    ::testing::Values(
        TruncatedCase{"fits whole", TLumoContents("abc"), 31, true, "abc"},
        TruncatedCase{"cut to size", TLumoContents("abcdef"), 3, true, "abc"},
        TruncatedCase{"two-byte characters", TLumoContents(std::string(20, '\xE9')), 31, true,
                      [] {
                          // Twenty accented letters need 40 bytes. Fifteen take 30, and a
                          // sixteenth would end at 32, beyond the limit of 31, so one byte stays
                          // unused.
                          std::string s;
                          for (int i = 0; i < 15; ++i)
                              s += "\xC3\xA9";
                          return s;
                      }()},
        TruncatedCase{"a surrogate pair goes whole", TLumoContents(u"ab\U0001F600"), 5, true, "ab"},
        TruncatedCase{"a surrogate pair that fits", TLumoContents(u"ab\U0001F600"), 6, true, "ab\xF0\x9F\x98\x80"},
        TruncatedCase{"empty text fits", TLumoContents(""), 0, true, ""},
        TruncatedCase{"nothing fits", TLumoContents("abc"), 0, false, ""},
        TruncatedCase{"first character too long", TLumoContents(u"\u4E2D"), 2, false, ""}));

// Here the size counts UTF-16 units including the terminator, unlike the two conversions to UTF-8
// above. The rest of the given size is filled with zeros and nothing after it is touched.
TEST(Utilities, Utf8ToWideFillsAndAlwaysTerminates)
{
    WCHAR buffer[6];
    auto fill = [&] { std::fill(std::begin(buffer), std::end(buffer), u'X'); };

    fill();
    Utf8ToWide("abc", buffer, 5);
    // Compared with an explicit length, as a comparison up to the first zero would miss the zero
    // filling.
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"abc\0\0", 5));
    EXPECT_EQ(buffer[5], u'X');

    fill();
    Utf8ToWide("abcdef", buffer, 3); // too long: cut, still terminated
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"ab\0", 3));

    fill();
    // The letter, the pair and the terminator would need four units. With three, the pair is
    // dropped whole and both remaining units become zero.
    Utf8ToWide("a\xF0\x9F\x98\x80", buffer, 3); // never half a surrogate pair
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"a\0\0", 3));

    fill();
    Utf8ToWide("\xC3\xA9t\xC3\xA9", buffer, 6);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"\u00E9t\u00E9\0\0\0", 6));

    fill();
    // A null text acts as an empty one and still terminates the buffer.
    Utf8ToWide(nullptr, buffer, 2);
    EXPECT_EQ(buffer[0], 0);
    Utf8ToWide("abc", buffer, 0); // nothing to write into
}

struct ExtensionCase {
    const char* name;
    const char* lowered;
    const char* result;
};

class EnsureLabelExtensionCases : public ::testing::TestWithParam<ExtensionCase> {};

// The name is lower-cased in place, and the result is the lowered name with the extension added
// where it is needed. Callers see both changes.
TEST_P(EnsureLabelExtensionCases, LowerCasesAndAddsTheExtension)
{
    const auto& c = GetParam();
    std::string name = c.name, result;
    EnsureLabelExtension(name, result);
    EXPECT_EQ(name, c.lowered);
    EXPECT_EQ(result, c.result);
}

// "c:\old.lbl.bak" gets no extension, so a ".lbl" inside the name is enough. Another extension
// such as ".bmp" is kept and ".lbl" goes behind it. Lower-casing covers accented ANSI letters, and
// an empty name becomes the bare extension.
INSTANTIATE_TEST_SUITE_P(Names, EnsureLabelExtensionCases,
                         ::testing::Values(ExtensionCase{"Label.LBT", "label.lbt", "label.lbt"},
                                           ExtensionCase{"Box", "box", "box.lbl"},
                                           ExtensionCase{"A.LBL", "a.lbl", "a.lbl"},
                                           ExtensionCase{"C:\\Old.lbl.bak", "c:\\old.lbl.bak", "c:\\old.lbl.bak"},
                                           ExtensionCase{"Pic.BMP", "pic.bmp", "pic.bmp.lbl"},
                                           ExtensionCase{"\xC4RGER", "\xE4rger", "\xE4rger.lbl"},
                                           ExtensionCase{"", "", ".lbl"}));

struct MultiSelectCase {
    const char* what;
    // The folder, then the names, each ended by a zero, with one more zero at the end. A single
    // choice is one full path. It is a std::string because a plain C string would stop at the
    // first zero.
    std::string buffer;
    // Counts the names from 0, without the folder.
    int n;
    std::string expected;
};

class MultiSelectCases : public ::testing::TestWithParam<MultiSelectCase> {};

TEST_P(MultiSelectCases, BuildsThePathOfTheNthName)
{
    const auto& c = GetParam();
    // A value that matches no row, so a call that left the path alone would fail, even for the
    // empty buffer.
    std::string path = "unchanged?";
    GetMultiSelectFileName(path, c.buffer, c.n);
    EXPECT_EQ(path, c.expected) << c.what;
}

using namespace std::string_literals;
// An index that is negative or past the last name gives the folder alone, which is also how a
// single full path comes back unchanged. A separator is added only if the folder lacks one. It is
// a slash for a web folder, recognised in either case, and otherwise a backslash. The row without
// final zeros shows that the buffer's length also ends the last name.
INSTANTIATE_TEST_SUITE_P(
    Buffers, MultiSelectCases,
    ::testing::Values(
        MultiSelectCase{"second name", "C:\\Labels\0a.lbl\0b.lbl\0\0"s, 1, "C:\\Labels\\b.lbl"},
        MultiSelectCase{"first name", "C:\\Labels\0a.lbl\0b.lbl\0\0"s, 0, "C:\\Labels\\a.lbl"},
        MultiSelectCase{"beyond the names", "C:\\Labels\0a.lbl\0b.lbl\0\0"s, 5, "C:\\Labels"},
        MultiSelectCase{"beyond by one", "C:\\Labels\0a.lbl\0b.lbl\0\0"s, 2, "C:\\Labels"},
        MultiSelectCase{"negative index", "C:\\Labels\0a.lbl\0\0"s, -1, "C:\\Labels"},
        MultiSelectCase{"folder with separator", "C:\\\0a.lbl\0\0"s, 0, "C:\\a.lbl"},
        MultiSelectCase{"single path", "C:\\Labels\\x.lbl\0\0"s, 0, "C:\\Labels\\x.lbl"},
        MultiSelectCase{"web folder", "HTTP://store/labels\0a.lbl\0\0"s, 0, "HTTP://store/labels/a.lbl"},
        MultiSelectCase{"web folder with slash", "http://store/\0a.lbl\0\0"s, 0, "http://store/a.lbl"},
        MultiSelectCase{"buffer without the final zeros", "C:\\L\0a.lbl\0b"s, 1, "C:\\L\\b"},
        MultiSelectCase{"empty buffer", ""s, 0, ""}));

// ---------------------------------------------------------------- scrambler
// The scrambler as label files have always written it: a byte whose sum wraps
// to 0 ends the stored text there.
std::string OldScramble(const std::string& key, const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The key repeats along the text and only the low four bits of its characters count. The
        // sum is kept modulo 256: nibble 6 and byte 233 give 6 + 233 + 17 = 256, which is stored
        // as 0. The key must not be empty, because of the modulo by its size.
        char s = char(BYTE((BYTE(key[i % key.size()]) & 0x0F) + BYTE(text[i]) + 17));
        if (s == 0)
            break;
        out.push_back(s);
    }
    return out;
}

std::string Scramble(const std::string& key, const std::string& text, int* length = nullptr)
{
    // Scrambling keeps the length, so the text's size plus a terminator is enough.
    std::vector<char> out(text.size() + 1, 'X');
    int n = ScrambleText(key.c_str(), text.c_str(), out.data());
    if (length)
        *length = n;
    // Reads up to the first zero, so a zero within the scrambled text makes this string shorter
    // than the reported length. The round-trip test relies on that difference.
    return std::string(out.data());
}

std::string Unscramble(const std::string& key, const std::string& text, int* length = nullptr)
{
    std::vector<char> out(text.size() + 1, 'X');
    int n = UnscrambleText(key.c_str(), text.c_str(), out.data());
    if (length)
        *length = n;
    return std::string(out.data());
}

// A key needs at least two characters. With a shorter, empty or null key both directions return 0
// and leave the output as it was, without even a terminator.
TEST(Scrambler, ShortKeysWriteNothing)
{
    char out[8] = "XXXXXXX";
    EXPECT_EQ(ScrambleText("k", "secret", out), 0);
    EXPECT_EQ(UnscrambleText("k", "secret", out), 0);
    EXPECT_EQ(ScrambleText("", "secret", out), 0);
    EXPECT_EQ(ScrambleText(nullptr, "secret", out), 0);
    EXPECT_STREQ(out, "XXXXXXX");
}

// With a usable key, empty text also returns 0, but the terminator is written. The return value
// alone does not tell this from a refused key.
TEST(Scrambler, EmptyTextGivesEmptyText)
{
    char out[2] = "X";
    EXPECT_EQ(ScrambleText("vorn", "", out), 0);
    EXPECT_EQ(out[0], 0);
}

// Every byte value 1 to 255 (0 ends a text and never occurs inside one) meets
// every key nibble 0 to 15, and comes back whole.
TEST(Scrambler, EveryByteValueRoundTripsUnderEveryKeyNibble)
{
    std::string all;
    for (int b = 1; b <= 255; ++b)
        all.push_back(char(b));
    const std::string nibbles = "@ABCDEFGHIJKLMNO"; // low nibbles 0 to 15
    for (size_t shift = 0; shift < nibbles.size(); ++shift) {
        // Rotates the key by shift, so position i uses nibble (i + shift) mod 16. Over the sixteen
        // rotations each position, and with it each byte value, meets all sixteen nibbles.
        std::string key = nibbles.substr(shift) + nibbles.substr(0, shift);
        int length = 0;
        std::string scrambled = Scramble(key, all, &length);
        ASSERT_EQ(length, 255);
        ASSERT_EQ(scrambled.size(), 255u) << "a zero inside the scrambled text, key shift " << shift;
        int back = 0;
        ASSERT_EQ(Unscramble(key, scrambled, &back), all) << "key shift " << shift;
        ASSERT_EQ(back, 255);
    }
}

// Values stored before keep their form: every byte whose scrambled form was
// not 0 is scrambled exactly as before, and stored values read back.
TEST(Scrambler, ValuesStoredTheOldWayStillReadBack)
{
    for (const std::string key : {"vorn", "@ABCDEFGHIJKLMNO", "zz"}) {
        // The bytes 224 to 239 are left out because each of them wraps to 0 under one nibble: 239
        // + 0 + 17 and 224 + 15 + 17 are both 256. The old form would have ended the text there.
        std::string plain;
        for (int b = 1; b <= 255; ++b)
            if (b < 224 || b > 239)
                plain.push_back(char(b));
        std::string old = OldScramble(key, plain);
        ASSERT_EQ(old.size(), plain.size());
        EXPECT_EQ(Scramble(key, plain), old) << key;
        EXPECT_EQ(Unscramble(key, old), plain) << key;
    }
    // Byte by byte: the only change is for the one byte per key nibble that
    // used to vanish.
    for (int nibble = 0; nibble < 16; ++nibble) {
        // Two equal characters, as a one-character key would be refused. 0x40 has a low nibble of
        // 0, so adding the number sets exactly the nibble wanted.
        std::string key(2, char(0x40 + nibble));
        for (int b = 1; b <= 255; ++b) {
            std::string one(1, char(b));
            std::string old = OldScramble(key, one);
            // An empty old form means the byte wrapped to 0, which happens just for 239 - nibble,
            // for example 233 under nibble 6. Every other byte must scramble as before.
            if (!old.empty())
                ASSERT_EQ(Scramble(key, one), old) << nibble << " " << b;
            else
                ASSERT_EQ(b, 239 - nibble);
        }
    }
}

TEST(Scrambler, AccentedPasswordSurvives)
{
    // With the key "vorn" the first character's nibble is 6: e-acute (233)
    // used to scramble to 0 and vanish.
    std::string password = "\xE9t\xE9";
    std::string scrambled = Scramble("vorn", password);
    EXPECT_EQ(scrambled.size(), 3u);
    // A sum of 0 is replaced by nibble + 17, here 23. That is the form a zero byte would have, and
    // since no text contains one, the value is free and can be turned back without doubt.
    EXPECT_EQ(BYTE(scrambled[0]), 6 + 17);
    EXPECT_EQ(Unscramble("vorn", scrambled), password);
}

// ---------------------------------------------------------------- fonts, cursor
TEST(Utilities, CopyLogFontCopiesEveryField)
{
    LOGFONT source;
    // Clears the tail of the face name as well, so that the comparison of whole records below has
    // known bytes everywhere.
    std::memset(&source, 0, sizeof source);
    source.lfHeight = -13;
    source.lfWidth = 7;
    source.lfEscapement = 900;
    source.lfOrientation = 450;
    source.lfWeight = FW_BOLD;
    source.lfItalic = 1;
    source.lfUnderline = 1;
    source.lfStrikeOut = 1;
    source.lfCharSet = EASTEUROPE_CHARSET;
    source.lfOutPrecision = 3;
    source.lfClipPrecision = 2;
    source.lfQuality = 5;
    source.lfPitchAndFamily = 0x22;
    std::strcpy(source.lfFaceName, "Liberation Sans");

    LOGFONT target;
    // A filler unlike the source values, so a field that was not copied makes the comparison fail.
    std::memset(&target, 0x5A, sizeof target);
    CopyLogFont(&target, &source);
    // The face name's bytes after its end are copied too, so the records are
    // equal byte for byte.
    EXPECT_EQ(std::memcmp(&target, &source, sizeof source), 0);

    // A face name without terminator is cut, never read past.
    std::memset(source.lfFaceName, 'F', LF_FACESIZE);
    // The source name now fills its whole array without a zero. The copy must give up the last
    // character for the terminator, which leaves LF_FACESIZE - 1 characters.
    CopyLogFont(&target, &source);
    EXPECT_EQ(std::strlen(target.lfFaceName), size_t(LF_FACESIZE - 1));
}

TEST(Utilities, WaitCursorIsShownAndRestored)
{
    // Without an application nothing happens.
    if (!QCoreApplication::instance()) {
        SetWaitCursor();
        RestoreCursor();
    }
    // Set only if this test has to make the application itself. It then goes away when the test
    // ends, while an application made elsewhere is left running.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "designer_shell_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Qt stacks override cursors, so the checks below hold only if none is set at the start.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SetWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    RestoreCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    RestoreCursor(); // one restore too many changes nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---------------------------------------------------------------- gradient
TEST(Utilities, GradientStartsAboveLeftOfTheRectangle)
{
    // The first vertex is the top left corner moved by -1 in both directions: 10 and 20 become 9
    // and 19. The second is the bottom right corner unchanged. Each 8-bit colour channel moves
    // into the high byte of a 16-bit one, so 128 becomes 0x8000.
    TGradientFillData g = MakeGradientFill(RECT{10, 20, 110, 220}, RGB(255, 0, 128), RGB(1, 2, 3));
    EXPECT_EQ(g.Vertex[0].x, 9);
    EXPECT_EQ(g.Vertex[0].y, 19);
    EXPECT_EQ(g.Vertex[0].Red, 0xFF00);
    EXPECT_EQ(g.Vertex[0].Green, 0);
    EXPECT_EQ(g.Vertex[0].Blue, 0x8000);
    EXPECT_EQ(g.Vertex[0].Alpha, 0);
    EXPECT_EQ(g.Vertex[1].x, 110);
    EXPECT_EQ(g.Vertex[1].y, 220);
    EXPECT_EQ(g.Vertex[1].Red, 0x0100);
    EXPECT_EQ(g.Vertex[1].Green, 0x0200);
    EXPECT_EQ(g.Vertex[1].Blue, 0x0300);
    EXPECT_EQ(g.Vertex[1].Alpha, 0);
    EXPECT_TRUE(g.Vertical);

    // The progress window passes -1 as its top colour: white.
    TGradientFillData white = MakeGradientFill(RECT{0, 0, 1, 1}, COLORREF(-1), RGB(0, 0, 0));
    EXPECT_EQ(white.Vertex[0].Red, 0xFF00);
    EXPECT_EQ(white.Vertex[0].Green, 0xFF00);
    EXPECT_EQ(white.Vertex[0].Blue, 0xFF00);
}

// A white memory bitmap selected into a memory context.
class GradientCanvas {
public:
    GradientCanvas(int width, int height) : width_(width), height_(height)
    {
        QImage white(width, height, QImage::Format_RGB32);
        white.fill(Qt::white);
        dc = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmapFromQImage(white, 32);
        // The context's first bitmap is kept, since it has to be selected back before the new one
        // can be deleted.
        old_ = SelectObject(dc, bitmap_);
    }
    ~GradientCanvas()
    {
        // The order matters: GDI does not delete a bitmap properly while it is selected into a
        // context.
        SelectObject(dc, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc);
    }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc, x, y); }
    bool AllWhite() const
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (Pixel(x, y) != RGB(255, 255, 255))
                    return false;
        return true;
    }

    HDC dc = nullptr;

private:
    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Each test binds the gradient anew and leaves the system module as it was.
class GradientPainter : public ::testing::Test {
protected:
    // The entry is looked up at the first drawing and then remembered. Forgetting it here makes
    // each test do its own lookup.
    void SetUp() override { ForgetGradientLibrary(); }
    void TearDown() override { RestoreSystemModule(); }
    static void RestoreSystemModule()
    {
        RegisterBuiltinModule("msimg32.dll", {{"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)}});
        // Comes after the registration, so that the next drawing looks the entry up in the
        // restored module and not in one a test put there.
        ForgetGradientLibrary();
    }
};

TEST_F(GradientPainter, FillsTopToBottomFromAboveLeftOfTheRectangle)
{
    // Larger than the painted area on all sides, so there are white pixels left to check around
    // it.
    GradientCanvas canvas(20, 40);
    const RECT r{2, 4, 12, 24};
    FillGradientRect(canvas.dc, r, RGB(0, 40, 250), RGB(200, 240, 50));
    EXPECT_TRUE(IsGradientAvailable());
    // The first vertex lies one unit above and left: that row has the top colour.
    EXPECT_EQ(canvas.Pixel(5, 3), RGB(0, 40, 250));
    EXPECT_NE(canvas.Pixel(1, 10), RGB(255, 255, 255)) << "the column left of the rectangle is filled too";
    // Every row is one colour, each a step nearer the bottom colour.
    for (int y = 4; y < 24; ++y) {
        for (int x = 1; x < 12; ++x)
            ASSERT_EQ(canvas.Pixel(x, y), canvas.Pixel(1, y)) << x << "," << y;
        // Row 4 is compared with the extra row 3, so the climb is checked from the very first
        // colour on.
        EXPECT_GT(GetRValue(canvas.Pixel(5, y)), GetRValue(canvas.Pixel(5, y - 1))) << y;
        EXPECT_LT(GetBValue(canvas.Pixel(5, y)), GetBValue(canvas.Pixel(5, y - 1))) << y;
    }
    // The last row is within one step of the bottom colour.
    const COLORREF last = canvas.Pixel(5, 23);
    // The fill covers rows 3 to 23, which is 21 rows, and each channel changes by 200. Row 23 is
    // 20 steps down, about 190 of the 200, so it may differ by one step: 200 / 21 is 9, plus 1 for
    // rounding.
    EXPECT_NEAR(GetRValue(last), 200, 200 / 21 + 1);
    EXPECT_NEAR(GetGValue(last), 240, 200 / 21 + 1);
    EXPECT_NEAR(GetBValue(last), 50, 200 / 21 + 1);
    // Nothing right of or below the rectangle, nor above its extra row.
    EXPECT_EQ(canvas.Pixel(12, 10), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(5, 24), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(5, 2), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(0, 10), RGB(255, 255, 255));
}

TEST_F(GradientPainter, EmptyOrInvertedRectanglesDrawNothing)
{
    GradientCanvas canvas(20, 20);
    // No width, no height, both inverted, and only the width inverted. The check has to be made on
    // the rectangle itself: with the first vertex moved by one, a rectangle without width would
    // still cover one column.
    for (RECT r : {RECT{5, 5, 5, 15}, RECT{5, 5, 15, 5}, RECT{10, 10, 5, 5}, RECT{10, 5, 5, 15}})
        FillGradientRect(canvas.dc, r, RGB(0, 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(canvas.AllWhite());
    FillGradientRect(nullptr, RECT{0, 0, 5, 5}, RGB(0, 0, 0), RGB(0, 0, 0)); // no context: nothing
}

TEST_F(GradientPainter, WithoutTheGradientEntryNothingIsDrawnForTheWholeRun)
{
    GradientCanvas canvas(10, 10);
    RegisterBuiltinModule("msimg32.dll", {}); // the module without its entry
    // This first drawing does the lookup, finds no entry and fixes that outcome.
    FillGradientRect(canvas.dc, RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(0, 0, 0));
    EXPECT_FALSE(IsGradientAvailable());
    EXPECT_TRUE(canvas.AllWhite());
    // The outcome is kept: the entry coming back later changes nothing.
    RegisterBuiltinModule("msimg32.dll", {{"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)}});
    FillGradientRect(canvas.dc, RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(canvas.AllWhite());
    // Bound anew, it draws.
    ForgetGradientLibrary();
    FillGradientRect(canvas.dc, RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(0, 0, 0));
}

// ---------------------------------------------------------------- outside components
TEST(Utilities, DownloaderIsRegisteredWhenItsClassKeyExists)
{
    // Has to come before the key is created, as it needs a registry without it.
    EXPECT_FALSE(IsDownloaderRegistered());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "KDDownloader2.App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // Closing releases only the handle. The key remains and is found by the next call, although it
    // holds no values.
    RegCloseKey(key);
    EXPECT_TRUE(IsDownloaderRegistered());
}

} // namespace

}  // namespace utilities_test
