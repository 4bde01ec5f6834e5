// The separator texts of the concatenation, as the variables read them.
#include "designer/variables/TConcOperator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two lengths are kept apart because counting and decoding can differ: "#9-" counts as 1 but
// decodes to 2 characters.
struct SeparatorCase {
    const char* text;
    int length;
    const char* decoded;
    int decodedLength;
};

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, LengthAndDecodedCharacters)
{
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(SeparatorLength(c.text), c.length);
    // One byte more than the limit of 10 passed below, which leaves room for a terminator.
    char out[11] = {};
    EXPECT_EQ(DecodeSeparator(c.text, out, 10), c.decodedLength);
    EXPECT_EQ(std::string(out, size_t(c.decodedLength)), std::string(c.decoded, size_t(c.decodedLength)));
}

INSTANTIATE_TEST_SUITE_P(Escapes, Separator, ::testing::Values(
    SeparatorCase{"", 0, "", 0},
    SeparatorCase{", ", 2, ", ", 2},
    SeparatorCase{"#0D#0A", 2, "\r\n", 2},
    SeparatorCase{"#9", 1, "\t", 1},
    SeparatorCase{"##", 1, "#", 1},
    SeparatorCase{"a#", 2, "a#", 2},
    // After '#' and a character one more is passed over when counting.
    SeparatorCase{"#9-", 1, "\t-", 2},
    SeparatorCase{"##x", 1, "#x", 2}));

TEST(Separator, DecodingStopsAtTheLimit)
{
    // Filled with x so that only a terminator written by the decoder can end the string after
    // "abc": a limit of 3 therefore needs a buffer of four bytes.
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(DecodeSeparator("abcdef", out, 3), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(SeparatorLength(nullptr), 0);
}

} // namespace
