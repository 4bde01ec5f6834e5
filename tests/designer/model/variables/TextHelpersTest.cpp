#include "designer/model/variables/TextHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace text_helpers_test {

namespace {

TEST(TextHelpers, QuoteWithApostrophesKeepsTheWidth)
{
    TLumoContents narrow = QuoteWithApostrophes(TLumoContents("01"));
    EXPECT_FALSE(narrow.is_wide());
    EXPECT_EQ(narrow.str(), "'01'");

    TLumoContents wide = QuoteWithApostrophes(TLumoContents(u"\u4E2D"));
    EXPECT_TRUE(wide.is_wide());
    EXPECT_EQ(wide.wstr(), u"'\u4E2D'");

    EXPECT_EQ(QuoteWithApostrophes(TLumoContents("")).str(), "''");
    EXPECT_EQ(QuoteWithApostrophes(TLumoContents("it's")).str(), "'it's'");
}

struct ListCase {
    const char* what;
    const char* text;
    int count;
    int result;
    std::vector<int32_t> values; // the stored values, when result >= 0
};

class ParseNumberListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ParseNumberListCases, StoresTheListOrRefusesIt)
{
    const auto& c = GetParam();
    std::vector<int32_t> a(size_t(c.count) + 1, 77); // one guard entry past the count
    EXPECT_EQ(ParseNumberList(c.text, a.data(), c.count), c.result) << c.what;
    if (c.result >= 0) {
        for (int i = 0; i < c.count; ++i) {
            int32_t expected = size_t(i) < c.values.size() ? c.values[size_t(i)] : 0;
            EXPECT_EQ(a[size_t(i)], expected) << c.what << " entry " << i;
        }
    }
    EXPECT_EQ(a[size_t(c.count)], 77) << c.what << ": wrote past the array";
}

std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t x = from; x <= to; ++x)
        v.push_back(x);
    return v;
}

std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ParseNumberListCases,
    ::testing::Values(
        ListCase{"empty text", "", 8, 0, {}},
        ListCase{"single number", "65", 8, 1, {65}},
        ListCase{"numbers and a range", "32,48..57,65", 256, 12, Concat(Concat({32}, Range(48, 57)), {65})},
        ListCase{"range with three dots", "1...3", 8, 3, {1, 2, 3}},
        ListCase{"range with one dot", "1.3", 8, 3, {1, 2, 3}},
        ListCase{"descending range stores nothing", "5..3", 8, 0, {}},
        ListCase{"descending range between numbers", "1,5..3,9", 8, 2, {1, 9}},
        ListCase{"blank after a number", "7 ,8", 8, 2, {7, 8}},
        ListCase{"blank after the comma", "7, 8", 8, 2, {7, 8}},
        ListCase{"blank at the end", "7 ", 8, 1, {7}},
        ListCase{"comma at the end", "7,", 8, 1, {7}},
        ListCase{"missing first number reads 0", ",5", 8, 2, {0, 5}},
        ListCase{"blank before the first number", " 7", 8, -1, {}},
        ListCase{"wrong separator", "7;8", 8, -1, {}},
        ListCase{"letter after a number", "7a", 8, -1, {}},
        ListCase{"more than ten digits", "12345678901", 8, -1, {}},
        ListCase{"ten digits beyond 32 bits", "9999999999", 8, 1, {std::numeric_limits<int32_t>::max()}},
        ListCase{"array full: the rest is ignored", "1,2,3,x", 2, 2, {1, 2}},
        ListCase{"range larger than the array", "10..1000", 4, 4, {10, 11, 12, 13}},
        ListCase{"range reaching the 32-bit end", "2147483646..9999999999", 8, 2,
                 {2147483646, 2147483647}}));

TEST(TextHelpers, ParseNumberListAcceptsNoRoomAndNoText)
{
    int32_t a[2] = {5, 5};
    EXPECT_EQ(ParseNumberList("1,2", a, 0), 0);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(ParseNumberList("1,2", nullptr, 2), 0);
    EXPECT_EQ(ParseNumberList(nullptr, a, 2), 0);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
}

} // namespace

}  // namespace text_helpers_test
