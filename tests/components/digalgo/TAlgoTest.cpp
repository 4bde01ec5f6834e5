#include "components/digalgo/TAlgo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Vector {
    const char* algorithm;
    const char* data;
    const char* check;
};

// Published examples: product and book numbers printed on real items, the
// standards' own worked examples, and IBANs from the banking registers.
const Vector kVectors[] = {
    {"GS1 Mod 10", "400638133393", "1"},          // EAN-13 4006381333931
    {"GS1 Mod 10", "9638507", "4"},               // EAN-8 96385074
    {"GS1 Mod 10", "03600029145", "2"},           // UPC-A 036000291452
    {"GS1 Mod 10", "0950110153000", "3"},         // GTIN 09501101530003 (GS1's example item)
    {"GS1 Mod 10", "10614141234567890", "8"},     // SSCC 106141412345678908
    {"Luhn Mod 10", "7992739871", "3"},           // 79927398713
    {"Luhn Mod 10", "411111111111111", "1"},      // 4111 1111 1111 1111 (test card)
    {"ISBN-10", "030640615", "2"},                // 0-306-40615-2
    {"ISBN-10", "080442957", "X"},                // 0-8044-2957-X
    {"ISBN-13", "978030640615", "7"},             // 978-0-306-40615-7
    {"ISSN", "0378595", "5"},                     // 0378-5955
    {"ISSN", "2434561", "X"},                     // 2434-561X
    {"Mod 43", "CODE39", "W"},
    {"Mod 43", "CODE 39", "R"},
    {"Mod 47", "TEST93", "+6"},                   // Code 93 TEST93+6
    {"Mod 47", "CODE 93", "E0"},
    {"Mod 47", "A29", "aD"},                      // C is the shift character ($)
    {"Mod 7", "1234567", "5"},                    // 1234567 = 7 * 176366 + 5
    {"Mod 7", "98765432109876543210", "3"},       // longer than any machine integer
    {"Mod 9", "1234567", "1"},                    // digit sum 28
    {"Mod 97", "WEST12345698765432GB", "82"},     // IBAN GB82 WEST 1234 5698 7654 32
    {"Mod 97", "370400440532013000DE", "89"},     // IBAN DE89 3704 0044 0532 0130 00
    {"UPU S10", "47312482", "9"},                 // AA 47312482 9 GB
    {"UPU S10", "AA47312482", "9"},               // the same with its service letters
    {"UPU S10", "00000000", "5"},                 // 11 - 0 gives 11, written 5
    {"Deutsche Post Mod 10", "21802580906", "6"}, // Identcode 21.802 580.906 6
    {"Deutsche Post Mod 10", "2134807501640", "1"}, // Leitcode 21348075016401
};

class TAlgoVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(TAlgoVectors, GivesThePublishedCheckCharacters)
{
    const Vector& v = GetParam();
    TAlgo algo;
    int id = algo.GetID(v.algorithm);
    ASSERT_GT(id, 0) << v.algorithm;
    EXPECT_EQ(algo.GetCDLen(id), int(std::strlen(v.check)));

    // As the check-digit function calls it: data with room behind, out zeroed.
    std::vector<char> data(std::strlen(v.data) + 10, '\0');
    std::memcpy(data.data(), v.data, std::strlen(v.data));
    unsigned char out[10] = {};
    ASSERT_EQ(algo.Calc(id, data.data(), out, 10), TAlgo::Ok) << v.algorithm << " " << v.data;
    EXPECT_STREQ(reinterpret_cast<char*>(out), v.check) << v.algorithm << " " << v.data;
    EXPECT_STREQ(data.data(), v.data); // the data is not changed
}

INSTANTIATE_TEST_SUITE_P(Published, TAlgoVectors, ::testing::ValuesIn(kVectors));

TEST(TAlgo, NamesAndNumbersAreStable)
{
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "GS1 Mod 10"}, {2, "Luhn Mod 10"}, {3, "ISBN-10"}, {4, "ISBN-13"},
        {5, "ISSN"}, {6, "Mod 43"}, {7, "Mod 47"}, {8, "Mod 7"},
        {9, "Mod 9"}, {10, "Mod 97"}, {11, "UPU S10"}, {12, "Deutsche Post Mod 10"},
    };
    TAlgo algo;
    ASSERT_EQ(algo.GetCount(), int(expected.size()));
    for (int i = 0; i < algo.GetCount(); ++i) {
        EXPECT_EQ(algo.GetIDAt(i), expected[i].first);
        EXPECT_EQ(algo.GetNameAt(i), expected[i].second);
        EXPECT_EQ(algo.GetName(expected[i].first), expected[i].second);
        EXPECT_EQ(algo.GetID(expected[i].second.c_str()), expected[i].first);
    }
    EXPECT_EQ(algo.GetNameAt(-1), nullptr);
    EXPECT_EQ(algo.GetNameAt(algo.GetCount()), nullptr);
    EXPECT_EQ(algo.GetIDAt(algo.GetCount()), -1);
    EXPECT_EQ(algo.GetName(0), nullptr);
}

TEST(TAlgo, NameLookupIgnoresCaseAndRefusesUnknownNames)
{
    TAlgo algo;
    EXPECT_EQ(algo.GetID("gs1 mod 10"), TAlgo::Gs1Mod10);
    EXPECT_EQ(algo.GetID("MOD 97"), TAlgo::Mod97);
    EXPECT_EQ(algo.GetID(""), -1);
    EXPECT_EQ(algo.GetID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(algo.GetID("GS1 Mod 10 "), -1);
    EXPECT_EQ(algo.GetID("Mod 11"), -1);
    EXPECT_EQ(algo.GetCDLen(-1), 0);
    EXPECT_EQ(algo.GetCDLen(13), 0);
}

struct BadCase {
    int id;
    const char* data;
    int outSize;
    int result;
};

class TAlgoBadData : public ::testing::TestWithParam<BadCase> {};

TEST_P(TAlgoBadData, LeavesTheOutAreaEmptyAndWritesNothingBeyondIt)
{
    const BadCase& c = GetParam();
    TAlgo algo;
    std::string data = c.data;
    unsigned char out[16];
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(algo.Calc(c.id, data.data(), out, c.outSize), c.result);
    if (c.outSize > 0) {
        EXPECT_EQ(out[0], 0);
    }
    for (int i = c.outSize > 0 ? 1 : 0; i < int(sizeof out); ++i)
        EXPECT_EQ(out[i], 0x55) << "byte " << i;
    EXPECT_EQ(data, c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, TAlgoBadData, ::testing::Values(
    BadCase{TAlgo::Gs1Mod10, "", 10, TAlgo::EmptyData},
    BadCase{TAlgo::Gs1Mod10, "12A4", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Gs1Mod10, "12 4", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::LuhnMod10, "-1", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Isbn10, "03064061", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Isbn10, "03064061X", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Isbn13, "97803064061", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Issn, "03785955", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Mod43, "code39", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Mod47, "A*B", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Mod97, "de89", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::UpuS10, "4731248", 10, TAlgo::WrongLength},
    BadCase{TAlgo::UpuS10, "a147312482", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::DeutschePostMod10, "2180.2580", 10, TAlgo::InvalidCharacter},
    BadCase{0, "123", 10, TAlgo::UnknownAlgorithm},
    BadCase{99, "123", 10, TAlgo::UnknownAlgorithm},
    // Out areas too small for the check characters and their NUL.
    BadCase{TAlgo::Gs1Mod10, "123", 1, TAlgo::BadArguments},
    BadCase{TAlgo::Mod47, "TEST93", 2, TAlgo::BadArguments},
    BadCase{TAlgo::Mod97, "123", 0, TAlgo::BadArguments}));

TEST(TAlgo, NullBuffersAreRefused)
{
    TAlgo algo;
    unsigned char out[10] = {1};
    EXPECT_EQ(algo.Calc(TAlgo::Gs1Mod10, nullptr, out, 10), TAlgo::BadArguments);
    EXPECT_EQ(out[0], 0);
    char data[] = "123";
    EXPECT_EQ(algo.Calc(TAlgo::Gs1Mod10, data, nullptr, 10), TAlgo::BadArguments);
}

TEST(TAlgo, ExactOutSizeIsEnough)
{
    TAlgo algo;
    char data[] = "TEST93";
    unsigned char out[3] = {9, 9, 9};
    ASSERT_EQ(algo.Calc(TAlgo::Mod47, data, out, 3), TAlgo::Ok);
    EXPECT_EQ(out[0], '+');
    EXPECT_EQ(out[1], '6');
    EXPECT_EQ(out[2], 0);
}

TEST(TAlgo, SetupKeepsItsArgumentsAndTheEditorDoesNothing)
{
    TAlgo algo;
    int module = 0;
    EXPECT_TRUE(algo.Setup("C:\\shared", &module));
    EXPECT_EQ(algo.GetSharedFolder(), "C:\\shared");
    EXPECT_EQ(algo.GetResourceModule(), &module);
    EXPECT_EQ(algo.Manipulate(nullptr, -1), 0);
    EXPECT_EQ(algo.GetCount(), 12);
}

} // namespace
