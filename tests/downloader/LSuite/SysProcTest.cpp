/*
 * Checks the downloader's small helper functions and constant tables: text replacement,
 * fixed-width fields, narrow text, byte sizes, font styles, plug-in values in the registry and
 * path splitting. Most tests are tables of cases, where one body runs the function on each row and
 * compares the result. The registry test is the exception: it writes its own keys first and then
 * reads them back in a fixed order, because its first check needs the key to be absent.
 */
#include "LSuite/Common/PluginCategory.h"
#include "LSuite/Common/SpecialChars.h"
#include "LSuite/Common/SysProc.h"
#include "LSuite/Common/TRVFile.h"
#include "platform/win/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace sys_proc_test {

// ---------------------------------------------------------------- ReplaceAllOccurrences

struct ReplaceCase {
    // The new text comes before the old one, in the order of the function's arguments.
    const char* newText;
    const char* oldText;
    const char* text;
    // False both when nothing was found and when the replacement was refused; the text is
    // unchanged in either case.
    bool answer;
    const char* expected;
};
class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

// The text is changed in place, so the answer and the text after the call are both checked.
TEST_P(ReplaceAll, ReplacesUntilNoneIsLeftOrRefuses)
{
    const auto& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(ReplaceAllOccurrences(QString::fromUtf8(c.newText), QString::fromUtf8(c.oldText), text), c.answer);
    EXPECT_EQ(text, QString::fromUtf8(c.expected));
}

// With "ab" to "a", "aabb" becomes "aab" and then "aa"; a single pass from left to right would
// stop at "aab". Since the search repeats until nothing is found, a new text that contains the old
// one has to be refused before the first replacement.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    ::testing::Values(
        // The callers' use: semicolons become commas.
        ReplaceCase{",", ";", "a;b;;c", true, "a,b,,c"}, ReplaceCase{",", ";", "abc", false, "abc"},
        ReplaceCase{",", ";", "", false, ""},
        // Searching again from the start catches occurrences a replacement makes.
        ReplaceCase{"b", "aa", "aaaa", true, "bb"}, ReplaceCase{"a", "ab", "aabb", true, "aa"},
        // A new text holding the old one would never end: refused, text unchanged.
        ReplaceCase{"x;y", ";", "a;b", false, "a;b"}, ReplaceCase{";", ";", "a;b", false, "a;b"},
        ReplaceCase{"abab", "ab", "ab", false, "ab"},
        // An empty old text occurs everywhere: refused as well.
        ReplaceCase{"x", "", "abc", false, "abc"},
        // Removing is fine.
        ReplaceCase{"", ";", ";a;", true, "a"}));

// ---------------------------------------------------------------- WriteFixedText

struct FixedCase {
    const char* text;
    size_t width;
    const char* expected; // the field's bytes
    // Given separately because the expected bytes contain zeros, at which a plain C string would
    // end.
    size_t expectedSize;
};
class FixedText : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedText, FillsWithZeroThenCopiesAtMostWidthBytes)
{
    const auto& c = GetParam();
    char field[16];
    // A filler other than zero shows which bytes were written: the zeros of the padding as well as
    // any byte written too far.
    std::memset(field, 'x', sizeof field);
    WriteFixedText(c.text, field, c.width);
    EXPECT_EQ(std::string(field, c.width), std::string(c.expected, c.expectedSize));
    // Bytes past the width stay as they were.
    EXPECT_EQ(field[c.width], 'x');
}

// A text as long as the field or longer fills it completely and leaves no closing zero, so readers
// must go by the width. Width 0 writes nothing at all.
INSTANTIATE_TEST_SUITE_P(Cases, FixedText,
                         ::testing::Values(FixedCase{"0123456789", 8, "01234567", 8},
                                           FixedCase{"abc", 8, "abc\0\0\0\0\0", 8},
                                           FixedCase{"abcdefgh", 8, "abcdefgh", 8}, FixedCase{"", 4, "\0\0\0\0", 4},
                                           FixedCase{"abc", 0, "", 0}));

// ---------------------------------------------------------------- TextFromNarrow, Utf8Fitting

struct NarrowCase {
    std::string bytes;
    const char* expected;   // UTF-8
};
class NarrowText : public ::testing::TestWithParam<NarrowCase> {};

// The bytes are taken as UTF-8 only if the whole text is valid; otherwise the whole text is read
// in the code page, never a mixture of both.
TEST_P(NarrowText, ReadsUtf8OrElseTheAnsiCodePage)
{
    EXPECT_EQ(TextFromNarrow(GetParam().bytes), QString::fromUtf8(GetParam().expected));
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\xDF" and
// "e" written together would be read as one number that is too large for a char.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowText,
    ::testing::Values(NarrowCase{"", ""}, NarrowCase{"Flash", "Flash"},
                      // Windows-1252: umlauts, the euro sign and quotation marks of 0x80 to 0x9F.
                      NarrowCase{"Gr\xF6\xDF" "e \x80 \x84" "a\x93", "Größe € „a“"},
                      NarrowCase{"Gr\xC3\xB6\xC3\x9F" "e", "Größe"}, NarrowCase{"\xE3\x83\xA9", "ラ"},
                      // Half a UTF-8 character is no UTF-8: each byte in the code page.
                      NarrowCase{"\xE3\x83", "ãƒ"}));

struct FittingCase {
    const char* text;   // UTF-8
    size_t width;
    const char* expected;
};
class Utf8Cut : public ::testing::TestWithParam<FittingCase> {};

// The width counts bytes, not characters. A character that does not fit completely is left out, so
// the result is always valid UTF-8 and may be shorter than the width.
TEST_P(Utf8Cut, CutsWhereACharacterBegins)
{
    EXPECT_EQ(Utf8Fitting(QString::fromUtf8(GetParam().text), GetParam().width), std::string(GetParam().expected));
}

// Each of the three katakana takes three bytes: width 8 has room for two of them (6 bytes), width
// 5 for one (3 bytes). The umlaut takes two, so width 1 gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Cut,
                         ::testing::Values(FittingCase{"abc", 8, "abc"}, FittingCase{"abc", 3, "abc"},
                                           FittingCase{"abc", 2, "ab"}, FittingCase{"abc", 0, ""},
                                           FittingCase{"Öl", 1, ""}, FittingCase{"Öl", 2, "Ö"},
                                           FittingCase{"ラベル", 8, "ラベ"}, FittingCase{"ラベル", 5, "ラ"},
                                           // A character outside the BMP takes four bytes.
                                           FittingCase{"a\xF0\x9F\x98\x80", 4, "a"},
                                           FittingCase{"a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"}));

// ---------------------------------------------------------------- FormatByteSize

struct ByteSizeCase {
    int64_t n;
    const char* expected;
};
class ByteSize : public ::testing::TestWithParam<ByteSizeCase> {};

// Below 100000 the exact number of bytes is shown; from there on it is divided by 1000 and the
// rest is dropped.
TEST_P(ByteSize, ThousandsFromOneHundredThousand)
{
    EXPECT_EQ(FormatByteSize(GetParam().n), QString::fromLatin1(GetParam().expected));
}

// 100999 gives 100 and not 101, so nothing is rounded up. 1024000 gives 1024 KB, which shows the
// divisor is 1000 and not 1024. The last size is larger than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(Cases, ByteSize,
                         ::testing::Values(ByteSizeCase{0, "0 B"}, ByteSizeCase{99999, "99999 B"},
                                           ByteSizeCase{100000, "100 KB"}, ByteSizeCase{100999, "100 KB"},
                                           ByteSizeCase{1024000, "1024 KB"},
                                           ByteSizeCase{5000000000LL, "5000000 KB"}));

// ---------------------------------------------------------------- FontStylesFromText

struct StyleCase {
    const char* text;
    vcl::TFontStyles expected;
};
class FontStyles : public ::testing::TestWithParam<StyleCase> {};

// The words are searched for anywhere in the text, and the flags of those found are combined.
// Brackets and commas play no part, as "xfsItalicx" shows.
TEST_P(FontStyles, FindsEachWordWithCase)
{
    EXPECT_EQ(FontStylesFromText(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontStyles,
    ::testing::Values(StyleCase{"", 0}, StyleCase{"[fsBold]", vcl::fsBold},
                      StyleCase{"[fsBold,fsItalic,fsUnderline,fsStrikeout]",
                                vcl::fsBold | vcl::fsItalic | vcl::fsUnderline | vcl::fsStrikeOut},
                      StyleCase{"xfsItalicx", vcl::fsItalic},
                      // Case matters: the capital O of the library's own name does not count.
                      StyleCase{"[fsStrikeOut]", 0}, StyleCase{"FSBOLD fsbold", 0}));

// ---------------------------------------------------------------- ReadPluginValue

TEST(ReadPluginValue, ReadsTheMachinesPluginsKeyOnly)
{
    const std::string base = "Software\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0";
    // The key does not exist yet: a missing key gives an empty text and no error.
    EXPECT_EQ(ReadPluginValue("Flash", base), "");
    {
        TRegistryKey key(HKEY_LOCAL_MACHINE, (base + "\\PLUGINS").c_str(), KEY_ALL_ACCESS, true);
        ASSERT_TRUE(key.IsOpen());
        key.SetString("Flash", "{11111111-2222-3333-4444-555555555555}");
        // A value of another type must read as empty and not as a number turned into text.
        key.SetDword("Number", 7);
        // The same path in the user's hive holds a value the machine's hive lacks, so finding it
        // would show that the wrong hive was read.
        TRegistryKey user(HKEY_CURRENT_USER, (base + "\\PLUGINS").c_str(), KEY_ALL_ACCESS, true);
        user.SetString("UserOnly", "x");
    }
    EXPECT_EQ(ReadPluginValue("Flash", base), "{11111111-2222-3333-4444-555555555555}");
    // Value names in the registry ignore case.
    EXPECT_EQ(ReadPluginValue("flash", base), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(ReadPluginValue("Missing", base), "");
    EXPECT_EQ(ReadPluginValue("Number", base), "");
    EXPECT_EQ(ReadPluginValue("UserOnly", base), "");
    EXPECT_EQ(ReadPluginValue("Flash", "Software\\Nobody"), "");
    // A read-only machine hive is still read.
    ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    EXPECT_EQ(ReadPluginValue("Flash", base), "{11111111-2222-3333-4444-555555555555}");
    // The setting reaches beyond this test, so it is switched off again for tests that write to
    // the machine's hive.
    RegSetMachineHiveReadOnly(false);
}

// ---------------------------------------------------------------- TRVFile

struct PathCase {
    const char* path;
    const char* extracted;
    const char* delimited;
};
class RVFile : public ::testing::TestWithParam<PathCase> {};

// Both functions get the same path: one cuts off the file name, the other treats the whole text as
// a folder.
TEST_P(RVFile, ExtractsAndDelimits)
{
    const auto& c = GetParam();
    EXPECT_EQ(TRVFile::ExtractPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.extracted));
    EXPECT_EQ(TRVFile::IncludeTrailingDelimiter(QString::fromUtf8(c.path)), QString::fromUtf8(c.delimited));
}

// The extracted part ends with the last backslash, slash or colon: "a/b\\c:d" is cut after the
// colon. Only a backslash counts as a closing delimiter, so "dir/" still gets one, while "C:\\"
// stays as it is. An empty path stays empty, since a lone backslash would mean the root.
INSTANTIATE_TEST_SUITE_P(Cases, RVFile,
                         ::testing::Values(PathCase{"C:\\cards\\a.mmf", "C:\\cards\\", "C:\\cards\\a.mmf\\"},
                                           PathCase{"C:file", "C:", "C:file\\"},
                                           PathCase{"file.mmf", "", "file.mmf\\"}, PathCase{"", "", ""},
                                           PathCase{"dir/", "dir/", "dir/\\"},
                                           PathCase{"C:\\", "C:\\", "C:\\"},
                                           PathCase{"a/b\\c:d", "a/b\\c:", "a/b\\c:d\\"},
                                           PathCase{"Dokumente\\Übersicht", "Dokumente\\", "Dokumente\\Übersicht\\"}));

// ---------------------------------------------------------------- tables and constants

TEST(SpecialChars, ThirtyFiveEntriesPaddedToFour)
{
    EXPECT_EQ(SpecialChars[0].Code, 1);
    // The abbreviation is read with a fixed length of four, filled up with blanks, and not up to a
    // closing zero.
    EXPECT_EQ(std::string(SpecialChars[0].Abbreviation, 4), "SOH ");
    EXPECT_STREQ(SpecialChars[0].Name, "Start of Heading");
    EXPECT_EQ(SpecialChars[4].Code, 23);
    EXPECT_EQ(std::string(SpecialChars[5].Abbreviation, 4), "EM  ");
    EXPECT_STREQ(SpecialChars[18].Name, "XON - Device Control 1");
    EXPECT_EQ(SpecialChars[34].Code, 191);
    EXPECT_EQ(std::string(SpecialChars[34].Abbreviation, 4), "FNC4");
    std::set<int> codes;
    for (const recSpecChar& c : SpecialChars) {
        codes.insert(c.Code);
        for (char a : c.Abbreviation)
            EXPECT_TRUE(a == ' ' || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9'));
    }
    // A set keeps equal codes only once, so a code entered twice would bring the count below 35.
    EXPECT_EQ(codes.size(), 35u);
}

TEST(PluginCategory, IdentifierLocaleAndDescription)
{
    // The text form has 38 characters with its braces, so 40 leaves room for the closing zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", CATID_TarnwickPlugins.Data1,
                  CATID_TarnwickPlugins.Data2, CATID_TarnwickPlugins.Data3, CATID_TarnwickPlugins.Data4[0],
                  CATID_TarnwickPlugins.Data4[1], CATID_TarnwickPlugins.Data4[2], CATID_TarnwickPlugins.Data4[3],
                  CATID_TarnwickPlugins.Data4[4], CATID_TarnwickPlugins.Data4[5], CATID_TarnwickPlugins.Data4[6],
                  CATID_TarnwickPlugins.Data4[7]);
    // The identifier exists as a structure and as text; building the text from the structure shows
    // that the two agree.
    EXPECT_STREQ(text, CATID_TarnwickPluginsText);
    EXPECT_STREQ(text, "{1D93F0A3-DD14-4C59-9344-6D885BF0CA69}");
    EXPECT_EQ(CATID_TarnwickPluginsLocale, 2048u);
    EXPECT_EQ(std::u16string(CATID_TarnwickPluginsDescription), u"Tarnwick plug-ins");
}

}  // namespace sys_proc_test
