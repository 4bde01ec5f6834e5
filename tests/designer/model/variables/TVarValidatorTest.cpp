/*
 * Checks how a typed text is broken into lines or refused. A validator is built with a number of
 * lines, a line length, a word wrap flag and a character set; a text that can be made to fit is
 * written back with CR LF breaks, and one that can't is left as typed. Text goes in through a
 * character buffer, a std::string or an edit control. What goes back into the buffer is cut to a
 * size limit, while GetAcceptedText keeps the whole text. The SplitTextLines test covers the line
 * counting itself, where a token such as <GS> is one character.
 */
#include "designer/model/variables/TVarValidator.h"

#include "platform/framework/TEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace t_var_validator_test {

namespace {

TCharSet AllCodes()
{
    TCharSet chars;
    // Code 0 stays out, since it ends the C strings that are checked.
    chars.EnableRange(1, 255);
    return chars;
}

struct WrapCase {
    const char* what;
    int maxLines;
    int lineLength;
    bool wordWrap;
    std::string typed;
    bool valid;
    std::string result; // the buffer afterwards (the typed text when refused)
};

// GoogleTest finds this overload by argument lookup and names the case in a failure; without it
// the bytes of the struct would be dumped.
void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.what;
}

class Rewrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Rewrapping, BreaksOverlongLinesOrRefuses)
{
    const WrapCase& c = GetParam();
    TVarValidator v(nullptr, c.maxLines, c.lineLength, c.wordWrap, AllCodes(), false);
    // The 64 spare bytes take the line breaks that wrapping adds. The '#' fill makes a missing
    // terminator show up as extra characters in the comparison.
    std::vector<char> buffer(c.typed.size() + 64, '#');
    std::memcpy(buffer.data(), c.typed.c_str(), c.typed.size() + 1);
    EXPECT_EQ(v.IsValidInput(buffer.data(), false), c.valid) << c.what;
    EXPECT_EQ(std::string(buffer.data()), c.result) << c.what;
    if (c.valid) {
        EXPECT_EQ(v.GetAcceptedText(), c.result) << c.what;
    }
}

// What is cut off a line joins the next typed line before breaking goes on: at length 5 "abcdefg"
// leaves "fg", which becomes "fgxyzuv" with the next line and breaks into "fgxyz" and "uv". That
// makes three lines, so a limit of 2 refuses the text.
INSTANTIATE_TEST_SUITE_P(
    TVarValidator, Rewrapping,
    ::testing::Values(
        WrapCase{"word wrap keeps the blank", 2, 5, true, "abc defgh", true, "abc \r\ndefgh"},
        WrapCase{"without word wrap", 2, 5, false, "abc defgh", true, "abc d\r\nefgh"},
        WrapCase{"one line too few", 1, 5, false, "abcdefg", false, "abcdefg"},
        WrapCase{"rest joins the next line", 3, 5, false, "abcdefg\r\nxy", true, "abcde\r\nfgxy"},
        WrapCase{"joined line is broken again", 3, 5, false, "abcdefg\r\nxyzuv", true, "abcde\r\nfgxyz\r\nuv"},
        WrapCase{"and refused when that needs a line too many", 2, 5, false, "abcdefg\r\nxyzuv", false,
                 "abcdefg\r\nxyzuv"},
        WrapCase{"tokens count as one character", 1, 5, false, "<GS>abc", true, "<GS>abc"},
        WrapCase{"a fitting text stays", 2, 5, true, "abc\r\nde", true, "abc\r\nde"},
        WrapCase{"too many lines as typed", 2, 5, true, "a\r\nb\r\nc", false, "a\r\nb\r\nc"},
        WrapCase{"no blank: a hard break", 2, 5, true, "abcdefgh", true, "abcde\r\nfgh"},
        WrapCase{"a blank at the start is no break", 2, 5, true, " bcdefgh", true, " bcde\r\nfgh"},
        WrapCase{"the last blank within the line", 3, 6, true, "ab cd efgh ij", true, "ab cd \r\nefgh \r\nij"},
        WrapCase{"long words over several lines", 4, 3, false, "abcdefghij", true, "abc\r\ndef\r\nghi\r\nj"},
        WrapCase{"empty text", 1, 5, true, "", true, ""},
        WrapCase{"line length 0 holds nothing", 3, 0, false, "a", false, "a"},
        WrapCase{"no lines allowed", 0, 5, false, "", false, ""}));

TEST(TVarValidator, RefusesCharactersOutsideItsSet)
{
    TCharSet chars;
    chars.EnableRange('a', 'z');
    TVarValidator v(nullptr, 2, 5, false, chars, false);
    char ok[32] = "abcdefg";
    EXPECT_TRUE(v.IsValidInput(ok, false));
    EXPECT_STREQ(ok, "abcde\r\nfg") << "the line breaks it adds need not be in the set";
    char bad[32] = "abc1";
    EXPECT_FALSE(v.IsValidInput(bad, false));
    EXPECT_STREQ(bad, "abc1");
}

TEST(TVarValidator, WritesAtMostAFullTextIntoTheBuffer)
{
    // Two lines of 5: at most 12 characters go back. The token keeps the
    // second line short enough in characters, but not in bytes.
    TVarValidator v(nullptr, 2, 5, false, AllCodes(), false);
    EXPECT_EQ(v.BufferCapacity(), 12);
    char buffer[64] = "abcdefg<GS>";
    EXPECT_TRUE(v.IsValidInput(buffer, false));
    // "abcde", CR LF and "fg<GS>" come to 13 characters, one over the capacity, so the buffer
    // loses the closing ">".
    EXPECT_STREQ(buffer, "abcde\r\nfg<GS");
    EXPECT_EQ(v.GetAcceptedText(), "abcde\r\nfg<GS>");

    std::string text = "abcdefg<GS>";
    // A std::string can grow, so CheckText hands back all 13 characters.
    EXPECT_TRUE(v.CheckText(text));
    EXPECT_EQ(text, "abcde\r\nfg<GS>");
}

TEST(TVarValidator, EditControlModeRewrapsTheEditsText)
{
    TEdit edit;
    edit.SetText("abc defgh");
    TVarValidator v(&edit, 2, 5, true, AllCodes(), true);
    // The buffer may be null here because the text is read from the edit and written back to it.
    EXPECT_TRUE(v.IsValidInput(nullptr, false));
    EXPECT_EQ(edit.GetText(), "abc \r\ndefgh");
    // Fourteen characters need three lines of 5, one more than allowed.
    edit.SetText("abcdefghijklmn");
    EXPECT_FALSE(v.IsValidInput(nullptr, false));
    EXPECT_EQ(edit.GetText(), "abcdefghijklmn");
}

TEST(SplitTextLines, CountsLinesWithTheirExpandedLengths)
{
    struct Case {
        std::string text;
        // Offsets count in the text as typed, break included: in "a\r\nbc" the second line starts
        // at 3.
        std::vector<int> starts;
        std::vector<int> lengths;
        // Lengths with a token counted once: "<#1D><FNC1>" has 11 characters but expands to 2. A
        // line break inside "<GS>" destroys the token, so its pieces count character by character.
        std::vector<int> expanded;
    };
    const Case cases[] = {
        {"", {0}, {0}, {0}},
        {"abc", {0}, {3}, {3}},
        {"a\r\nbc", {0, 3}, {1, 2}, {1, 2}},
        {"a\r\n", {0, 3}, {1, 0}, {1, 0}},
        {"a\rb\nc", {0}, {5}, {5}}, // only CR LF separates lines
        {"<GS>x\r\n<#1D><FNC1>", {0, 7}, {5, 11}, {2, 2}},
        {"<GS\r\n>", {0, 5}, {3, 1}, {3, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int> lengths, expanded, starts;
        int n = SplitTextLines(c.text, &lengths, &expanded, &starts);
        EXPECT_EQ(n, int(c.starts.size())) << c.text;
        EXPECT_EQ(starts, c.starts) << c.text;
        EXPECT_EQ(lengths, c.lengths) << c.text;
        EXPECT_EQ(expanded, c.expanded) << c.text;
    }
    // The output vectors are optional; null for all three leaves just the count.
    EXPECT_EQ(SplitTextLines("x\r\ny", nullptr, nullptr, nullptr), 2);
}

} // namespace

}  // namespace t_var_validator_test
