/*
 * Checks the conversion of text between code pages, UTF-8 and UTF-16, and the case mapping and
 * comparison built on it. A table drives one test that converts each sample both ways; the others
 * probe edge cases: undefined bytes, small buffers, lead bytes, malformed UTF-8 and unknown page
 * numbers. Several calls name no page and so use the ANSI code page of the process, which these
 * tests expect to be 1252. One test switches that page and has to put 1252 back for the tests that
 * follow.
 */
#include "platform/win/codepage/CodePage.h"

#include <QString>
#include <gtest/gtest.h>

namespace code_page_test {

namespace {

struct RoundTrip {
    UINT codePage;
    const char* narrow;
    std::u16string wide;
};

class CodePages : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePages, NarrowAndWideConvertBothWays)
{
    const RoundTrip& c = GetParam();
    EXPECT_EQ(AnsiToWide(c.narrow, c.codePage), c.wide);
    // Starts as true, so that the check below proves a clean conversion writes false and does not
    // merely leave the flag alone.
    bool lossy = true;
    EXPECT_EQ(WideToAnsi(c.wide, c.codePage, &lossy), c.narrow);
    EXPECT_FALSE(lossy);
}

// A hex escape takes in every hex digit that follows it, so the 932 sample is split before its
// "A". That row also mixes widths: two bytes give U+3042 and the third gives "A", so three bytes
// become two characters.
INSTANTIATE_TEST_SUITE_P(
    All, CodePages,
    ::testing::Values(RoundTrip{1252, "Caf\xE9 \x80 \x9F", u"Caf\u00E9 \u20AC \u0178"},
                      RoundTrip{1250, "\x8A\xE8", u"\u0160\u010D"},
                      RoundTrip{1251, "\xC4\xE0", u"\u0414\u0430"},
                      RoundTrip{1253, "\xC1", u"\u0391"},
                      RoundTrip{1254, "\xD0", u"\u011E"},
                      RoundTrip{1255, "\xF9", u"\u05E9"},
                      RoundTrip{1256, "\xC7", u"\u0627"},
                      RoundTrip{1257, "\xC0", u"\u0104"},
                      RoundTrip{874, "\xA1", u"\u0E01"},
                      RoundTrip{932, "\x82\xA0" "A", u"\u3042A"},
                      RoundTrip{936, "\xD6\xD0", u"\u4E2D"},
                      RoundTrip{949, "\xB0\xA1", u"\uAC00"},
                      RoundTrip{950, "\xA4\xA4", u"\u4E2D"},
                      RoundTrip{CP_UTF8, "\xE2\x82\xAC", u"\u20AC"}));

TEST(CodePage, UndefinedBytesKeepTheirNumberAndMissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(AnsiToWide("\x81\x8D", 1252), u"\u0081\u008D");
    bool lossy = false;
    EXPECT_EQ(WideToAnsi(u"a\u4E2Db", 1252, &lossy), "a?b");
    EXPECT_TRUE(lossy);
    char buf[8];
    BOOL used = FALSE;
    // The length 2 is passed explicitly, so no terminator is converted or counted: "x" and the
    // substitute "#" make 2. That is why the string below is built from a count and not read up to
    // a zero.
    int n = WideCharToMultiByte(1252, 0, u"x\u4E2D", 2, buf, sizeof buf, "#", &used);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::string(buf, 2), "x#");
    EXPECT_TRUE(used);
}

TEST(CodePage, WindowsStyleCallsReportNeededLengthsAndRefuseSmallBuffers)
{
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);  // with terminator
    WCHAR w[2];
    // Three characters do not fit in two places, and the answer is 0, not the number that would
    // have fitted.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, w, 2), 0);
    WCHAR ok[4];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, ok, 4), 3);
    // A length of -1 takes in the terminator in this direction too: "ab" and its zero make 3.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, LeadBytesOfDoubleByteCodePages)
{
    struct Case {
        UINT cp;
        BYTE b;
        bool lead;
    };
    // In 932 the lead bytes form two ranges, 0x81 to 0x9F and 0xE0 to 0xFC, so 0xA0 falls in the
    // gap between them.
    for (Case c : {Case{932, 0x81, true}, Case{932, 0xA0, false}, Case{932, 0xE0, true}, Case{936, 0x81, true},
                   Case{949, 0xFE, true}, Case{950, 0x7F, false}, Case{1252, 0x81, false}})
        EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);
    EXPECT_FALSE(IsDBCSLeadByte(0x81));  // the default ANSI code page is single-byte
}

TEST(CodePage, Utf8AndQtBoundary)
{
    // This character lies above U+FFFF, so its four UTF-8 bytes become a surrogate pair of two
    // 16-bit units.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");  // malformed input never fails as a whole
    EXPECT_EQ(AnsiToQString("Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\xE2\x82\xAC")), "\x80");
}

TEST(CodePage, CaseMappingKeepsLengthAndSelectingAnAnsiCodePage)
{
    EXPECT_EQ(AnsiToUpper("stra\xDF" "e \xE9", 1252), "STRA\xDF" "E \xC9");  // sharp s has no single upper form
    EXPECT_EQ(AnsiToLower("\x82\xA0" "AB", 932), "\x82\xA0" "ab");      // double-byte characters untouched
    EXPECT_EQ(CompareNoCase("\xC9t\xE9", "\xE9T\xC9"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    // Plain 7-bit names order as their lower-case forms, shorter first.
    EXPECT_GT(CompareNoCase("Z", "_"), 0);
    // The first four letters are equal without case, so the shorter name comes first.
    EXPECT_LT(CompareNoCase("Text", "TEXT1"), 0);
    EXPECT_EQ(CompareNoCase("Field12", "fIELD12"), 0);
    // Equality answers as the comparison does, ASCII or not.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"Field12", "fIELD12"}, {"Text", "TEXT1"}, {"Text1", "Text2"}, {"", ""}, {"a", ""},
             {"\xC9t\xE9", "\xE9T\xC9"}, {"x\xC9", "X\xE9"}, {"x\xC9", "X\xE8"}, {"ab\xC9", "ab"},
             {"Text", "Text\xC9"}, {"_", "Z"}, {"[", "{"}})
        EXPECT_EQ(EqualNoCase(a, b), CompareNoCase(a, b) == 0) << a << " / " << b;
    // A refused page must leave the current one in effect, which the next line checks.
    EXPECT_FALSE(SetACP(437));
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_TRUE(SetACP(932));
    // The same byte is no lead byte under 1252, so this shows that the switch took effect.
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    // The setting outlives this test, and other tests rely on 1252.
    EXPECT_TRUE(SetACP(1252));
}

TEST(CodePage, CaseOfACodePageWeDoNotKnowIsMappedAsWindows1252)
{
    // A code page number read from a file or a language setting may be one
    // that has no converter here: case mapping takes it as the conversions
    // do (Windows-1252) instead of asking for a converter without a name.
    for (UINT page : {437u, 0xFFFFu, 20127u}) {
        // The pair 0xC9 and 0xE9 lies outside ASCII, so a fallback that mapped only A to Z would
        // fail here.
        EXPECT_EQ(AnsiToLower("Stra\xDF" "E \xC9", page), "stra\xDF" "e \xE9") << page;
        EXPECT_EQ(AnsiToUpper("abc \xE9", page), "ABC \xC9") << page;
        EXPECT_EQ(CompareNoCase("\xC9t", "\xE9T", page), 0) << page;
    }
}

} // namespace

}  // namespace code_page_test
