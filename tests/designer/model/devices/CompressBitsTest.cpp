// The bitmap compressor: number form, the exact streams the driver expects,
// the escape choice, the match rules, the output bound and round trips
// through a decoder written here as the driver decodes.
#include "designer/model/devices/CompressBits.h"

#include "drivers/DriverInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace compress_bits_test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& input)
{
    Bytes out(CompressBitsBound(input.size()) + 16, 0xEE);
    const int length = CompressBits(input.data(), out.data(), unsigned(input.size()));
    EXPECT_GE(length, 0);
    // Nothing written past the bound.
    for (size_t i = CompressBitsBound(input.size()); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past the bound at " << i;
    out.resize(size_t(std::max(length, 0)));
    return out;
}

struct Token {
    bool match = false;
    uint8_t literal = 0;
    uint32_t length = 0, distance = 0;
};

// Reads a number; false when the stream ends inside it, when it has more
// than 5 groups or is not in its shortest form (a leading empty group).
bool ReadNumber(const Bytes& s, size_t* at, uint32_t* value)
{
    uint64_t v = 0;
    for (int groups = 1; groups <= 5; ++groups) {
        if (*at >= s.size())
            return false;
        const uint8_t b = s[(*at)++];
        if (groups == 1 && b == 0x80)
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            if (v > UINT32_MAX)
                return false;
            *value = uint32_t(v);
            return true;
        }
    }
    return false;
}

// Decodes as the driver does, and checks every rule of the form on the way:
// matches of 4 bytes or more, 4 <= distance <= 100000, length <= distance,
// only reaching bytes already decoded, and exactly size bytes in all.
std::optional<Bytes> Decode(const Bytes& s, size_t size, std::vector<Token>* tokens = nullptr)
{
    Bytes out;
    if (s.empty())
        return size == 0 ? std::optional<Bytes>(out) : std::nullopt;
    const uint8_t escape = s[0];
    size_t at = 1;
    while (at < s.size()) {
        const uint8_t b = s[at++];
        Token token;
        if (b != escape) {
            token.literal = b;
            out.push_back(b);
        } else if (at < s.size() && s[at] == 0) {
            ++at;
            token.literal = escape;
            out.push_back(escape);
        } else {
            token.match = true;
            if (!ReadNumber(s, &at, &token.length) || !ReadNumber(s, &at, &token.distance))
                return std::nullopt;
            if (token.length < 4 || token.distance < 4 || token.distance > 100000 || token.length > token.distance ||
                token.distance > out.size())
                return std::nullopt;
            const size_t from = out.size() - token.distance;
            for (uint32_t i = 0; i < token.length; ++i)
                out.push_back(out[from + i]);
        }
        if (tokens)
            tokens->push_back(token);
        if (out.size() > size)
            return std::nullopt;
    }
    if (out.size() != size)
        return std::nullopt;
    return out;
}

// The compressor's rules followed to the letter: every distance tried from
// the nearest, only a strictly longer repeat replaces the one found. Slow;
// the compressor must give the very same bytes.
Bytes ReferenceCompress(const Bytes& in)
{
    Bytes out;
    const size_t n = in.size();
    if (n == 0)
        return out;
    size_t counts[256] = {};
    for (uint8_t b : in)
        ++counts[b];
    const uint8_t escape = uint8_t(std::min_element(counts, counts + 256) - counts);
    out.push_back(escape);
    auto literal = [&](uint8_t b) {
        out.push_back(b);
        if (b == escape)
            out.push_back(0);
    };
    auto number = [&](uint32_t v) {
        uint8_t buffer[5];
        const int count = WriteVarNumber(v, buffer);
        out.insert(out.end(), buffer, buffer + count);
    };
    size_t pos = 0, rem = n;
    do {
        size_t best = 3, dist = 0;
        for (size_t d = 3; d <= std::min<size_t>(pos, 100000); ++d) {
            size_t length = 0;
            while (length < std::min(rem, d) && in[pos + length] == in[pos - d + length])
                ++length;
            if (length > best) {
                best = length;
                dist = d;
            }
        }
        if (best >= 8 || (best == 4 && dist < 128) || (best == 5 && dist < 16384) || (best == 6 && dist < 2097152) ||
            (best == 7 && dist < 268435456)) {
            out.push_back(escape);
            number(uint32_t(best));
            number(uint32_t(dist));
            pos += best;
            rem -= best;
        } else {
            literal(in[pos++]);
            --rem;
        }
    } while (rem > 3);
    while (rem > 0) {
        literal(in[pos++]);
        --rem;
    }
    return out;
}

Bytes Hex(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(uint8_t(v));
    return b;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Repeat(const Bytes& unit, size_t times)
{
    Bytes b;
    for (size_t i = 0; i < times; ++i)
        b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

Bytes Random(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    Bytes b(n);
    for (auto& v : b)
        v = uint8_t(byte(rng));
    return b;
}

// Every byte value equally often: shuffled blocks of all 256 values.
Bytes AllValuesEvenly(size_t blocks, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    for (size_t i = 0; i < blocks; ++i) {
        Bytes block(256);
        for (int v = 0; v < 256; ++v)
            block[size_t(v)] = uint8_t(v);
        std::shuffle(block.begin(), block.end(), rng);
        b.insert(b.end(), block.begin(), block.end());
    }
    return b;
}

// Rows of a 1-bit label bitmap: white (FF) with short black marks of
// varying width and place, some rows repeated as glyph strokes are.
Bytes LabelRows(size_t stride, size_t rows, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    Bytes row(stride, 0xFF);
    for (size_t y = 0; y < rows; ++y) {
        if (rng() % 3 != 0) {
            std::fill(row.begin(), row.end(), 0xFF);
            const size_t marks = rng() % 6;
            for (size_t m = 0; m < marks; ++m) {
                const size_t at = rng() % stride, width = 1 + rng() % 5;
                for (size_t x = at; x < std::min(stride, at + width); ++x)
                    row[x] = uint8_t(rng() % 3 == 0 ? 0x00 : (rng() & 0xFF));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

std::string Show(const Bytes& b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) {
        if (!s.empty())
            s += ' ';
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

} // namespace

// ------------------------------------------------------------------ numbers

struct NumberCase {
    uint32_t value;
    Bytes bytes;
};

class VarNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VarNumber, UsesTheFewestSevenBitGroupsMostSignificantFirst)
{
    const auto& c = GetParam();
    uint8_t out[8];
    std::fill(std::begin(out), std::end(out), uint8_t(0xEE));
    const int count = WriteVarNumber(c.value, out);
    EXPECT_EQ(Show(Bytes(out, out + count)), Show(c.bytes));
    EXPECT_EQ(out[count], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Values, VarNumber,
    ::testing::Values(NumberCase{0, Hex({0x00})}, NumberCase{4, Hex({0x04})}, NumberCase{127, Hex({0x7F})},
                      NumberCase{128, Hex({0x81, 0x00})}, NumberCase{16383, Hex({0xFF, 0x7F})},
                      NumberCase{16384, Hex({0x81, 0x80, 0x00})}, NumberCase{100000, Hex({0x86, 0x8D, 0x20})},
                      NumberCase{2097151, Hex({0xFF, 0xFF, 0x7F})},
                      NumberCase{2097152, Hex({0x81, 0x80, 0x80, 0x00})},
                      NumberCase{268435455, Hex({0xFF, 0xFF, 0xFF, 0x7F})},
                      NumberCase{268435456, Hex({0x81, 0x80, 0x80, 0x80, 0x00})},
                      NumberCase{UINT32_MAX, Hex({0x8F, 0xFF, 0xFF, 0xFF, 0x7F})}));

TEST(MatchLength, FindsTheFirstDifferenceFromStartBelowLimit)
{
    Bytes a = Random(100, 5), b = a;
    b[37] ^= 1;
    EXPECT_EQ(MatchLength(a.data(), b.data(), 0, 100), 37u);
    EXPECT_EQ(MatchLength(a.data(), b.data(), 30, 100), 37u);
    EXPECT_EQ(MatchLength(a.data(), b.data(), 0, 37), 37u);  // agrees up to the limit
    EXPECT_EQ(MatchLength(a.data(), b.data(), 37, 100), 37u); // differs at start
    EXPECT_EQ(MatchLength(a.data(), b.data(), 38, 100), 100u);
    EXPECT_EQ(MatchLength(a.data(), b.data(), 50, 50), 50u);
    for (unsigned at : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 99u}) {
        Bytes c = a;
        c[at] ^= 0x80;
        EXPECT_EQ(MatchLength(a.data(), c.data(), 0, 100), at);
    }
}

// ------------------------------------------------------------------ exact streams

struct StreamCase {
    const char* name;
    Bytes input;
    Bytes stream;
};

class ExactStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ExactStream, IsTheOneTheDriverExpects)
{
    const auto& c = GetParam();
    const Bytes out = Compress(c.input);
    EXPECT_EQ(Show(out), Show(c.stream));
    EXPECT_EQ(Decode(out, c.input.size()), c.input);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExactStream,
    ::testing::Values(
        StreamCase{"Empty", {}, {}},
        // E = 00, the lowest value that does not occur.
        StreamCase{"ThreeBytes", Text("abc"), Hex({0x00, 0x61, 0x62, 0x63})},
        // E = 01; a match of 4 at distance 4, then one of 8 at distance 8.
        StreamCase{"SixteenZeros", Bytes(16, 0x00), Hex({0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x04, 0x01, 0x08, 0x08})},
        StreamCase{"AbcdFiveTimes", Repeat(Text("ABCD"), 5),
                   Hex({0x00, 0x41, 0x42, 0x43, 0x44, 0x00, 0x04, 0x04, 0x00, 0x08, 0x08, 0x00, 0x04, 0x04})},
        // E = 0D because 00 occurs twice; one match of 12 at distance 12;
        // the last two bytes stay literals.
        StreamCase{"TwelveTwiceThenTwoZeros",
                   Hex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0}),
                   Hex({0x0D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x0D, 0x0C, 0x0C, 0x00, 0x00})},
        // 00 occurs, so the lowest absent value 01 is E.
        StreamCase{"OneByte", Hex({0x00}), Hex({0x01, 0x00})},
        // The last 3 bytes never start a match: of 7 equal bytes the first 4
        // are literals with no earlier repeat, and the 3 left stay literals ...
        StreamCase{"SevenEqual", Bytes(7, 0x41), Hex({0x00, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41})},
        // ... and 8 are the first run that a match shortens.
        StreamCase{"EightEqual", Bytes(8, 0x41), Hex({0x00, 0x41, 0x41, 0x41, 0x41, 0x00, 0x04, 0x04})}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ escape

TEST(CompressBits, EscapeIsTheLeastFrequentValueAndTheSmallestAmongEquals)
{
    // Every value twice but 0x90 and 0x37 once: the smallest of the rarest.
    Bytes twice = Repeat(AllValuesEvenly(1, 3), 2);
    twice.erase(std::find(twice.begin(), twice.end(), uint8_t(0x90)));
    twice.erase(std::find(twice.begin(), twice.end(), uint8_t(0x37)));
    EXPECT_EQ(Compress(twice)[0], 0x37);

    // Every value equally often: 00; each occurrence costs one more byte.
    const Bytes even = AllValuesEvenly(1, 9);
    const Bytes out = Compress(even);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out.size(), 1 + 256 + 1u);
    const auto zero = std::find(out.begin() + 1, out.end(), uint8_t(0x00));
    ASSERT_NE(zero, out.end());
    ASSERT_NE(zero + 1, out.end());
    EXPECT_EQ(*(zero + 1), 0x00) << "an input byte equal to E is written E 00";
}

// ------------------------------------------------------------------ matches

// X + filler + X + a breaking byte: whether the repeat of X becomes a match
// depends on how far back it lies.
std::vector<Token> TokensOfRepeatAt(size_t xLength, size_t distance, uint32_t seed)
{
    // The filler bytes avoid X's bytes so that X repeats only where put.
    Bytes x = Random(xLength, seed, 16);
    Bytes filler = Random(distance - xLength, seed + 1, 200);
    for (auto& b : filler)
        b = uint8_t(b + 40);
    Bytes input = x;
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), x.begin(), x.end());
    input.insert(input.end(), {0x20, 0x21, 0x22, 0x23});
    std::vector<Token> tokens;
    const Bytes out = Compress(input);
    EXPECT_EQ(Decode(out, input.size(), &tokens), input);
    return tokens;
}

bool HasMatch(const std::vector<Token>& tokens, uint32_t length, uint32_t distance)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const Token& t) { return t.match && t.length == length && t.distance == distance; });
}

struct DistanceCase {
    size_t length;
    size_t distance;
    bool used;
};

class MatchReach : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(MatchReach, IsUsedOnlyWhereItsTokenIsShorterAndWithinReach)
{
    const auto& c = GetParam();
    const auto tokens = TokensOfRepeatAt(c.length, c.distance, uint32_t(c.distance));
    EXPECT_EQ(HasMatch(tokens, uint32_t(c.length), uint32_t(c.distance)), c.used);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MatchReach,
    ::testing::Values(DistanceCase{4, 127, true}, DistanceCase{4, 128, false}, DistanceCase{5, 16383, true},
                      DistanceCase{5, 16384, false}, DistanceCase{6, 16384, true}, DistanceCase{16, 100000, true},
                      DistanceCase{16, 100001, false}));

TEST(CompressBits, NearestOfEquallyLongRepeatsWins)
{
    // "WXYZ" + 2 bytes + "WXYZ" + 2 bytes + "WXYZ": both earlier copies are
    // 4 long; the nearer (distance 6) is taken.
    const Bytes input = Text("WXYZabWXYZcdWXYZ!");
    std::vector<Token> tokens;
    ASSERT_EQ(Decode(Compress(input), input.size(), &tokens), input);
    EXPECT_TRUE(HasMatch(tokens, 4, 6));
    EXPECT_FALSE(HasMatch(tokens, 4, 12));
}

TEST(CompressBits, TooLargeAnInputIsRefusedWithoutTouchingIt)
{
    uint8_t byte = 0, out[4] = {};
    EXPECT_EQ(CompressBits(&byte, out, UINT_MAX), -1);
}

// ------------------------------------------------------------------ bound and round trips

struct InputCase {
    const char* name;
    std::function<Bytes()> make;
    bool checkReference; // small enough for the slow reference
};

class RoundTrip : public ::testing::TestWithParam<InputCase> {};

TEST_P(RoundTrip, DecodesBackWithinTheBoundAndAsTheRulesFixIt)
{
    const Bytes input = GetParam().make();
    const Bytes out = Compress(input);
    EXPECT_LE(out.size(), CompressBitsBound(input.size()));
    EXPECT_EQ(Decode(out, input.size()), input);
    // The virtual driver's decoder takes it back as well.
    Bytes decoded(input.size());
    EXPECT_TRUE(DecompressDriverBits(out.data(), out.size(), input.size(), decoded.data()));
    EXPECT_EQ(decoded, input);
    if (GetParam().checkReference) {
        EXPECT_EQ(out, ReferenceCompress(input));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RoundTrip,
    ::testing::Values(
        InputCase{"TwoBytes", [] { return Hex({0x00, 0x00}); }, true},
        InputCase{"FourEqual", [] { return Bytes(4, 7); }, true},
        InputCase{"Random1000", [] { return Random(1000, 1); }, true},
        InputCase{"Random4099", [] { return Random(4099, 2); }, true},
        InputCase{"TwoLetters", [] { return Random(5000, 3, 2); }, true},
        InputCase{"FourLetters", [] { return Random(5000, 4, 4); }, true},
        InputCase{"AllValuesEvenly", [] { return AllValuesEvenly(20, 5); }, true},
        InputCase{"LongRun", [] { return Bytes(6000, 0xFF); }, true},
        InputCase{"RunsOfManyLengths",
                  [] {
                      Bytes b;
                      std::mt19937 rng(6);
                      while (b.size() < 6000)
                          b.insert(b.end(), 1 + rng() % 40, uint8_t(rng() % 3));
                      return b;
                  },
                  true},
        InputCase{"HalftoneTwo", [] { return Repeat(Hex({0xAA, 0x55}), 2500); }, true},
        InputCase{"PeriodSeven", [] { return Repeat(Text("abcdefg"), 800); }, true},
        InputCase{"PeriodThreeWithFlips",
                  [] {
                      Bytes b = Repeat(Text("xyz"), 2000);
                      for (size_t i = 97; i < b.size(); i += 211)
                          b[i] = 'q';
                      return b;
                  },
                  true},
        InputCase{"LabelRows", [] { return LabelRows(52, 110, 7); }, true},
        InputCase{"RepeatedRowsOfRuns",
                  [] {
                      Bytes row = Bytes(30, 0xFF);
                      row.insert(row.end(), 9, 0x00);
                      row.insert(row.end(), 21, 0xFF);
                      return Repeat(row, 90);
                  },
                  true},
        InputCase{"RandomThenItsCopy",
                  [] {
                      Bytes b = Random(2500, 8);
                      Bytes copy = b;
                      b.insert(b.end(), copy.begin(), copy.end());
                      return b;
                  },
                  true},
        InputCase{"EscapeHeavy", [] { return Repeat(AllValuesEvenly(1, 10), 3); }, true},
        // Large inputs: the bound and the decoding, the searches at full reach.
        InputCase{"RandomLarge", [] { return Random(300000, 11); }, false},
        InputCase{"AllValuesEvenlyLarge", [] { return AllValuesEvenly(1200, 12); }, false},
        InputCase{"RunLarge", [] { return Bytes(700000, 0x00); }, false},
        InputCase{"HalftoneLarge", [] { return Repeat(Hex({0xAA, 0x55, 0x55, 0xAA}), 150000); }, false},
        InputCase{"LabelRowsLarge", [] { return LabelRows(152, 4000, 13); }, false},
        InputCase{"TwoLettersLarge", [] { return Random(400000, 14, 2); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompressBits, NoInputGivesNoOutput)
{
    uint8_t out[1] = {0xEE};
    EXPECT_EQ(CompressBits(nullptr, out, 0), 0);
    EXPECT_EQ(out[0], 0xEE);
}

}  // namespace compress_bits_test
