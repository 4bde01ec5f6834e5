/*
 * Checks PCX decoding and encoding from memory buffers, using hand-built byte streams and pictures
 * that go through the encoder and back. Streams start from a 128-byte header builder, get
 * run-length data appended and pass through one decode helper. One small valid stream also feeds a
 * table of damaged variants, each of which must give a null image and a non-empty error text. A
 * separate test decodes that stream undamaged, so a refusal can be put down to the damage rather
 * than to the fixture.
 */
#include "components/ldibl/Pcx.h"

#include "platform/win/types/WinTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace pcx_test {

namespace {

// A PCX header with the fields that matter.
std::vector<uint8_t> PcxHeader(int bits, int planes, int width, int height, int bytesPerLine, int version = 5)
{
    // Zero-filling leaves the window's left and top at 0 and the header palette all black, so
    // tests that need other values patch them afterwards.
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0A;
    h[1] = uint8_t(version);
    h[2] = 1;
    h[3] = uint8_t(bits);
    // The window corners are inclusive, so a width of 71 is stored as 70. A width of 0 would wrap
    // to 65535 instead of describing an empty picture.
    WriteLE16(&h[8], uint16_t(width - 1));
    WriteLE16(&h[10], uint16_t(height - 1));
    h[65] = uint8_t(planes);
    WriteLE16(&h[66], uint16_t(bytesPerLine));
    WriteLE16(&h[68], 1);
    return h;
}

// Callers that pass no error string still give the decoder a valid one, through a local that is
// dropped on return.
QImage Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr)
{
    std::string local;
    return ldibl::DecodePcx(bytes.data(), bytes.size(), error ? error : &local);
}

TEST(Pcx, TwentyFourBitPictureComesBackExactly)
{
    // Odd width (a padding byte per plane line), a run longer than 63 bytes
    // and values at and above 0xC0, which always need a count byte.
    QImage image(71, 3, QImage::Format_RGB32);
    // Row 0 is constant, so each plane holds a run of 71 equal bytes, more than one six-bit count
    // can express. The other rows vary red and green.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 71; ++x)
            image.setPixel(x, y, y == 0 ? qRgb(0xC0, 0xFF, 0x10) : qRgb((x * 13) % 256, (y * 200 + x) % 256, 0xC1));
    std::vector<uint8_t> pcx = ldibl::EncodePcx24(image, 203, 203);
    // Must stop the test here on a short result, because the next checks index into the header.
    ASSERT_GT(pcx.size(), 128u);
    EXPECT_EQ(ReadLE16(&pcx[66]), 72); // bytes per plane line, even
    EXPECT_EQ(pcx[65], 3);
    std::string error;
    QImage back = Decode(pcx, &error);
    ASSERT_FALSE(back.isNull()) << error;
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 71; ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
    // 203 / 0.0254 is about 7992.1, stored as a whole number.
    EXPECT_EQ(back.dotsPerMeterX(), 7992); // 203 dpi
}

TEST(Pcx, OneWhitePixelIsTheShortestPicture)
{
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(qRgb(255, 255, 255));
    std::vector<uint8_t> pcx = ldibl::EncodePcx24(white);
    // 128 header bytes plus three planes of three bytes: 0xC1 0xFF for the sample, then a literal
    // 0 that pads the line to two bytes.
    ASSERT_EQ(pcx.size(), 137u);
    EXPECT_EQ(pcx[0], 0x0A);
    EXPECT_EQ(pcx[1], 5);
    EXPECT_EQ(pcx[2], 1);
    EXPECT_EQ(pcx[3], 8);
    for (int offset : {4, 6, 8, 10})
        EXPECT_EQ(ReadLE16(&pcx[size_t(offset)]), 0) << offset;
    EXPECT_EQ(pcx[65], 3);
    EXPECT_EQ(ReadLE16(&pcx[66]), 2);
    EXPECT_EQ(ReadLE16(&pcx[68]), 1);
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 128, pcx.end()),
              (std::vector<uint8_t>{0xC1, 0xFF, 0x00, 0xC1, 0xFF, 0x00, 0xC1, 0xFF, 0x00}));
}

TEST(Pcx, TransparentPixelsAreWrittenWhite)
{
    // The hidden colour is black, so an encoder that merely dropped alpha would fail here.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    QImage back = Decode(ldibl::EncodePcx24(image));
    EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(Pcx, EightBitPictureUsesThePaletteAtTheEnd)
{
    // 3 x 2, one plane line of 4 bytes per row; runs cross no line.
    std::vector<uint8_t> pcx = PcxHeader(8, 1, 3, 2, 4);
    // 0xC3 7 expands to three sevens and the 0 pads the line to four bytes. Index 0xC5 needs the
    // count byte 0xC1, since alone it would read as a run of five.
    const std::vector<uint8_t> rows = {0xC3, 7, 0, /* row 2 */ 1, 2, 0xC1, 0xC5, 0};
    pcx.insert(pcx.end(), rows.begin(), rows.end());
    // The marker byte precedes the 768 palette bytes.
    pcx.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        pcx.push_back(uint8_t(i));
        pcx.push_back(uint8_t(255 - i));
        pcx.push_back(0x40);
    }
    std::string error;
    QImage image = Decode(pcx, &error);
    ASSERT_FALSE(image.isNull()) << error;
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    const int expected[2][3] = {{7, 7, 7}, {1, 2, 0xC5}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]);
    EXPECT_EQ(image.pixel(2, 1), qRgb(0xC5, 255 - 0xC5, 0x40));
}

TEST(Pcx, OneBitPictureIsBlackAndWhite)
{
    std::vector<uint8_t> pcx = PcxHeader(1, 1, 10, 1, 2);
    // Both bytes are below 0xC0 and so stand for themselves. 0xA5 gives pixels 1,0,1,0,0,1,0,1 and
    // the top two bits of 0x40 give 0,1. The header palette is all zero, so white cannot come from
    // it.
    pcx.push_back(0xA5);
    pcx.push_back(0x40);
    QImage image = Decode(pcx);
    ASSERT_FALSE(image.isNull());
    const int expected[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image.pixel(x, 0), expected[x] ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << x;
}

TEST(Pcx, FourPlanesOfOneBitIndexTheHeaderPalette)
{
    // 2 pixels: the first has bits in planes 0 and 2 (index 5), the second in plane 3 (index 8).
    std::vector<uint8_t> pcx = PcxHeader(1, 4, 2, 1, 2);
    for (int k = 0; k < 16; ++k) {
        pcx[size_t(16 + 3 * k)] = uint8_t(k * 16);
        pcx[size_t(17 + 3 * k)] = 0;
        pcx[size_t(18 + 3 * k)] = uint8_t(255 - k);
    }
    // Two bytes per plane, plane 0 first: 0x80 sets the left pixel in planes 0 and 2 (1 + 4 = 5),
    // 0x40 the right one in plane 3 (8).
    const std::vector<uint8_t> rows = {0x80, 0, 0, 0, 0x80, 0, 0x40, 0};
    pcx.insert(pcx.end(), rows.begin(), rows.end());
    QImage image = Decode(pcx);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelIndex(0, 0), 5);
    EXPECT_EQ(image.pixelIndex(1, 0), 8);
    EXPECT_EQ(image.pixel(1, 0), qRgb(128, 0, 247));
}

struct PcxDamage {
    const char* name;
    std::vector<uint8_t> (*make)();
};

// Each plane is a single run of two, so both pixels are (1, 2, 3). Dropping one byte leaves the
// last count without its value; dropping two removes the blue plane.
std::vector<uint8_t> GoodSmall()
{
    std::vector<uint8_t> pcx = PcxHeader(8, 3, 2, 1, 2);
    const std::vector<uint8_t> data = {0xC2, 1, 0xC2, 2, 0xC2, 3};
    pcx.insert(pcx.end(), data.begin(), data.end());
    return pcx;
}

// Every entry but the first alters a fresh copy of the good stream, so entries cannot affect each
// other.
const PcxDamage kPcxDamage[] = {
    {"shorter than the header", [] { return std::vector<uint8_t>(100, 0x0A); }},
    {"not PCX", [] { auto p = GoodSmall(); p[0] = 0x0B; return p; }},
    {"unknown version", [] { auto p = GoodSmall(); p[1] = 9; return p; }},
    {"empty window", [] { auto p = GoodSmall(); WriteLE16(&p[4], 5); WriteLE16(&p[8], 2); return p; }},
    {"eight bits in two planes", [] { auto p = GoodSmall(); p[65] = 2; return p; }},
    {"three bits", [] { auto p = GoodSmall(); p[3] = 3; return p; }},
    {"line too short", [] { auto p = GoodSmall(); WriteLE16(&p[66], 1); return p; }},
    {"data end early", [] { auto p = GoodSmall(); p.resize(p.size() - 2); return p; }},
    {"data end inside a run", [] { auto p = GoodSmall(); p.pop_back(); return p; }},
    {"absurd window", [] { auto p = GoodSmall(); WriteLE16(&p[8], 0xFFFF); WriteLE16(&p[10], 0xFFFF); WriteLE16(&p[66], 0xFFFF); return p; }},
};

class DamagedPcx : public ::testing::TestWithParam<PcxDamage> {};

TEST_P(DamagedPcx, IsRefusedWithAReason)
{
    std::string error;
    EXPECT_TRUE(Decode(GetParam().make(), &error).isNull());
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPcx, ::testing::ValuesIn(kPcxDamage),
                         [](const ::testing::TestParamInfo<PcxDamage>& info) {
                             // Test names allow only letters, digits and underscores, and must
                             // stay unique after the replacement: "not PCX" becomes "not_PCX".
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Pcx, GoodFixtureOfTheDamageTableIsAccepted)
{
    QImage image = Decode(GoodSmall());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(1, 0), qRgb(1, 2, 3));
}

TEST(Pcx, PicturesTooLargeForTheFormatAreNotWritten)
{
    EXPECT_TRUE(ldibl::EncodePcx24(QImage()).empty());
    // A width of 65535 rounds up to 65536 bytes per even plane line, one more than the 16-bit
    // header field holds.
    EXPECT_TRUE(ldibl::EncodePcx24(QImage(65535, 1, QImage::Format_Mono)).empty());
}

} // namespace

}  // namespace pcx_test
