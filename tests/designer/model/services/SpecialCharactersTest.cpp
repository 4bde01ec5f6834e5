#include "designer/model/services/SpecialCharacters.h"

#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace special_characters_test {

namespace {

std::u16string Wide(const std::string& bytes)
{
    // Code units of the same number as the bytes (Latin-1), for wide cases.
    std::u16string w;
    for (unsigned char c : bytes)
        w.push_back(char16_t(c));
    return w;
}

TEST(SpecialCharacterTable, NamesEveryControlCharacterAndTheFunctionCodes)
{
    std::set<int> codes;
    int count = 0;
    for (const TSpecialCharacter* r = SpecialCharacterTable; r->code != 0; ++r, ++count) {
        EXPECT_TRUE(codes.insert(r->code).second) << "duplicate " << int(r->code);
        EXPECT_GT(std::strlen(r->name), 0u);
        EXPECT_GT(std::strlen(r->description), 0u);
    }
    EXPECT_EQ(count, SpecialCharacterCount);
    for (int c = 1; c <= 31; ++c)
        EXPECT_TRUE(codes.count(c)) << c;
    for (int c = 188; c <= 191; ++c)
        EXPECT_TRUE(codes.count(c)) << c;
    // The menu shows the records in their fixed order.
    EXPECT_STREQ(SpecialCharacterTable[4].name, "ETB");
    EXPECT_STREQ(SpecialCharacterTable[12].name, "CR");
    EXPECT_STREQ(SpecialCharacterTable[13].name, "LF");
    EXPECT_STREQ(SpecialCharacterTable[31].name, "FNC1");
    EXPECT_EQ(SpecialCharacterTable[SpecialCharacterCount].code, 0);
}

// Every token expands in both widths; every control character encodes to its
// token, while the function codes (ordinary characters of the code page too)
// stay as they are.
TEST(SpecialCharacters, EveryTokenExpandsAndEveryControlCharacterEncodesBothWidths)
{
    for (const TSpecialCharacter* r = SpecialCharacterTable; r->code != 0; ++r) {
        std::string token = std::string("<") + r->name + ">";
        std::string ch(1, char(r->code));
        const std::string& encodedAs = r->code < 32 ? token : ch;

        EXPECT_EQ(ExpandSpecialCharacters(TLumoContents(token), true), TLumoContents(ch)) << token;
        EXPECT_EQ(EncodeSpecialCharacters(TLumoContents(ch), true, true), TLumoContents(encodedAs)) << token;

        TLumoContents wideToken(Wide(token)), wideChar(Wide(ch));
        TLumoContents expanded = ExpandSpecialCharacters(wideToken, false);
        EXPECT_TRUE(expanded.is_wide());
        EXPECT_EQ(expanded.wstr(), wideChar.wstr()) << token;
        TLumoContents encoded = EncodeSpecialCharacters(wideChar, true, false);
        EXPECT_TRUE(encoded.is_wide());
        EXPECT_EQ(encoded.wstr(), TLumoContents(Wide(encodedAs)).wstr()) << token;
    }
}

struct ExpandCase {
    const char* what;
    std::string input;
    std::string expected;
};

class ExpandCases : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandCases, NarrowAndWide)
{
    const auto& c = GetParam();
    EXPECT_EQ(ExpandSpecialCharacters(TLumoContents(c.input), true).str(), c.expected) << c.what;
    EXPECT_EQ(ExpandSpecialCharacters(TLumoContents(Wide(c.input)), false).wstr(), Wide(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ExpandCases,
    ::testing::Values(ExpandCase{"named", "a<GS>b", "a\x1D" "b"},
                      ExpandCase{"names are case-sensitive", "a<gs>b", "a<gs>b"},
                      ExpandCase{"cut off after the name's start", "x<G", "x<G"},
                      ExpandCase{"name without closing bracket", "<GS", "<GS"},
                      ExpandCase{"unknown name", "<XYZ>", "<XYZ>"},
                      ExpandCase{"empty name", "<>", "<>"},
                      ExpandCase{"lone bracket at the end", "abc<", "abc<"},
                      ExpandCase{"prefix names do not swallow longer ones", "<SO><SOH>", "\x0E\x01"},
                      ExpandCase{"brackets around a token", "<<GS>>", "<\x1D>"},
                      ExpandCase{"function code", "<FNC1>", "\xBC"},
                      ExpandCase{"hex token", "<#41>", "A"},
                      ExpandCase{"hex token, lower-case digits", "<#e9>", "\xE9"},
                      ExpandCase{"hex token, highest code", "<#FF>", "\xFF"},
                      ExpandCase{"hex token of zero stays", "<#00>", "<#00>"},
                      ExpandCase{"hex token cut off", "<#4", "<#4"},
                      ExpandCase{"hex token without closing bracket", "<#41", "<#41"},
                      ExpandCase{"hex token with a wrong closer", "<#41x", "<#41x"},
                      ExpandCase{"hex token without hex digits", "<#GZ>", "<#GZ>"},
                      ExpandCase{"hex token with one bad digit", "<#4G>", "<#4G>"},
                      ExpandCase{"scan goes on after a bad token", "<#4<GS>", "<#4\x1D"},
                      ExpandCase{"plain text", "no tokens here", "no tokens here"},
                      ExpandCase{"empty", "", ""}));

struct EncodeCase {
    const char* what;
    std::string input;
    bool encodeLineBreaks;
    std::string expected;
};

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, NarrowAndWide)
{
    const auto& c = GetParam();
    EXPECT_EQ(EncodeSpecialCharacters(TLumoContents(c.input), c.encodeLineBreaks, true).str(), c.expected) << c.what;
    EXPECT_EQ(EncodeSpecialCharacters(TLumoContents(Wide(c.input)), c.encodeLineBreaks, false).wstr(),
              Wide(c.expected))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, EncodeCases,
    ::testing::Values(EncodeCase{"line break kept", "a\r\nb", false, "a\r\nb"},
                      EncodeCase{"line break encoded", "a\r\nb", true, "a<CR><LF>b"},
                      EncodeCase{"lone LF", "a\nb", false, "a<LF>b"},
                      EncodeCase{"LF at the start", "\nb", false, "<LF>b"},
                      EncodeCase{"lone CR", "a\rb", false, "a<CR>b"},
                      EncodeCase{"CR at the end", "a\r", false, "a<CR>"},
                      EncodeCase{"CR CR LF", "\r\r\n", false, "<CR>\r\n"},
                      EncodeCase{"CR LF LF", "\r\n\n", false, "\r\n<LF>"},
                      EncodeCase{"LF CR", "\n\r", false, "<LF><CR>"},
                      EncodeCase{"function code stays a character", "\xBC", false, "\xBC"},
                      EncodeCase{"tab", "\t", false, "<HT>"},
                      EncodeCase{"group separator inside data", "01\x1D" "10", false, "01<GS>10"},
                      EncodeCase{"unnamed characters stay", "a\x7F\x80\xE9\xFF", true, "a\x7F\x80\xE9\xFF"},
                      EncodeCase{"brackets stay", "<GS>", true, "<GS>"}));

// Characters typed as tokens come back unchanged: every code of 1 to 255,
// in both widths.
TEST(SpecialCharacters, EncodeThenExpandGivesBackEveryCharacter)
{
    std::string all;
    for (int c = 1; c <= 255; ++c)
        if (c != '<') // a literal "<" followed by a name is a token by design
            all.push_back(char(c));
    TLumoContents narrow(all);
    EXPECT_EQ(ExpandSpecialCharacters(EncodeSpecialCharacters(narrow, true, true), true), narrow);
    TLumoContents wide(Wide(all));
    EXPECT_EQ(ExpandSpecialCharacters(EncodeSpecialCharacters(wide, true, false), false).wstr(), wide.wstr());
    // Line breaks kept as they are survive too.
    TLumoContents lines("a\r\nb\x1D\r\n");
    EXPECT_EQ(ExpandSpecialCharacters(EncodeSpecialCharacters(lines, false, true), true), lines);
}

// In Windows-1252 the function codes are also the characters one quarter to
// the inverted question mark: a text holding them is shown as typed (never
// rewritten as function-code tokens), and a function-code token typed by the
// user still gives the function code.
TEST(SpecialCharacters, FractionsStayAsTypedAndFunctionCodeTokensStillExpand)
{
    TLumoContents typed("\xBD kg \xBC\xBE\xBF");
    TLumoContents shown = EncodeSpecialCharacters(typed, true, true);
    EXPECT_EQ(shown.str(), "\xBD kg \xBC\xBE\xBF");
    EXPECT_EQ(ExpandSpecialCharacters(shown, true), typed);
    TLumoContents wide(u"\u00BD kg");
    EXPECT_EQ(EncodeSpecialCharacters(wide, true, false).wstr(), u"\u00BD kg");
    EXPECT_EQ(ExpandSpecialCharacters(TLumoContents("<FNC2> kg"), true).str(), "\xBD kg");
}

TEST(SpecialCharacters, WidthOfTheResultFollowsTheInput)
{
    // A narrow text scanned in its wide form gives a narrow result, and the
    // other way round.
    TLumoContents narrowIn("a<GS>");
    TLumoContents r1 = ExpandSpecialCharacters(narrowIn, false);
    EXPECT_FALSE(r1.is_wide());
    EXPECT_EQ(r1.str(), "a\x1D");
    TLumoContents wideIn(u"a\x1D");
    TLumoContents r2 = EncodeSpecialCharacters(wideIn, true, true);
    EXPECT_TRUE(r2.is_wide());
    EXPECT_EQ(r2.wstr(), u"a<GS>");
}

TEST(SpecialCharacters, WideTextKeepsCharactersBeyondTheCodePage)
{
    TLumoContents text(u"\u4E2D<GS>\u00BC");
    TLumoContents expanded = ExpandSpecialCharacters(text, false);
    EXPECT_EQ(expanded.wstr(), u"\u4E2D\x1D\u00BC");
    EXPECT_EQ(EncodeSpecialCharacters(expanded, true, false).wstr(), u"\u4E2D<GS>\u00BC");
}

// In a double-byte code page the trail byte of a character may have the value
// of a function code; it belongs to its character and is never a token.
TEST(SpecialCharacters, TrailBytesOfDoubleByteCharactersAreNotTokens)
{
    UINT saved = GetACP();
    ASSERT_TRUE(SetACP(936));
    std::string text = "\xB0\xBC\x1D\xBC"; // a GBK character, GS, and a lone 0xBC
    TLumoContents encoded = EncodeSpecialCharacters(TLumoContents(text), true, true);
    SetACP(saved);
    EXPECT_EQ(encoded.str(), "\xB0\xBC<GS>\xBC");
}

} // namespace

}  // namespace special_characters_test
