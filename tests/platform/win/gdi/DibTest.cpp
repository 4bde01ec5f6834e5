/*
 * Checks the conversion between QImage and device-independent bitmaps, in the packed form (header,
 * colour table or masks, then bits), in a BMP file and in a global memory block. Small helpers
 * build packed DIBs byte by byte, so the decoder is also tested on input that the encoder does not
 * write, such as run-length codes, bit masks and top-down rows. Round trips compare pixels, while
 * other tests compare exact bytes at computed offsets. Two tables of damaged input then require a
 * refusal with a reason, and a separate test accepts the undamaged fixtures, so that a refusal can
 * be put down to the damage.
 */
#include "platform/win/gdi/Dib.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace dib_test {

namespace {

// A header with the fields that matter; the rest zero.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB, DWORD colorsUsed = 0,
                        DWORD sizeImage = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biSizeImage = sizeImage;
    h.biClrUsed = colorsUsed;
    return h;
}

// A packed DIB from a header, 32-bit words after it (colours as 0x00RRGGBB,
// which is the RGBQUAD byte order, or masks) and the bits.
std::vector<uint8_t> Packed(const BITMAPINFOHEADER& h, const std::vector<uint32_t>& words,
                            const std::vector<uint8_t>& bits)
{
    // The result has no gaps: a 40-byte header, four bytes per word and then the bits. Nothing is
    // checked against the header, which lets the damage table build DIBs that contradict
    // themselves.
    std::vector<uint8_t> out(sizeof h + 4 * words.size());
    std::memcpy(out.data(), &h, sizeof h);
    for (size_t i = 0; i < words.size(); ++i)
        WriteLE32(out.data() + sizeof h + 4 * i, words[i]);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& packed)
{
    BITMAPINFOHEADER h;
    // The bytes are copied out instead of being read through a cast pointer, since a byte buffer
    // need not be aligned for the header type.
    std::memcpy(&h, packed.data(), sizeof h);
    return h;
}

// The same DIB with its rows stored top row first (negative height).
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& packed)
{
    BITMAPINFOHEADER h = HeaderOf(packed);
    // The header size counts the colour table as well, so hs is where the bits begin. The height
    // must be positive here, as the loop below starts from it.
    const size_t hs = DibHeaderSize(h), row = DibRowBytes(h.biWidth, h.biBitCount);
    std::vector<uint8_t> out(packed.begin(), packed.begin() + long(hs));
    // A bottom-up DIB stores its top row last. With five rows, stored row 4 is copied first and
    // row 0 last, and padding moves along with its row.
    for (LONG y = h.biHeight - 1; y >= 0; --y)
        out.insert(out.end(), packed.begin() + long(hs + size_t(y) * row), packed.begin() + long(hs + size_t(y + 1) * row));
    // The height is the 32-bit field at byte 8 of the header; 5 becomes -5, which marks the rows
    // as top-down.
    WriteLE32(out.data() + 8, DWORD(-h.biHeight));
    return out;
}

QImage Decode(const std::vector<uint8_t>& packed, std::string* error = nullptr)
{
    // Callers that do not care about the reason still need somewhere for it to go.
    std::string local;
    return PackedDibToQImage(packed.data(), packed.size(), error ? error : &local);
}

// A 13 x 5 picture (odd width: every row needs padding) whose colours suit
// the bit count: black and white for 1 bit, VGA colours for 4, up to 256
// colours for 8, any colour for 24 and 32.
QImage Pattern(int bitCount)
{
    // These are eight of the sixteen VGA colours, so a 4-bit DIB can hold them exactly and a round
    // trip loses nothing.
    static const QRgb vga[] = {qRgb(0, 0, 0),     qRgb(128, 0, 0),     qRgb(0, 128, 128), qRgb(192, 192, 192),
                               qRgb(255, 0, 0),   qRgb(255, 255, 0),   qRgb(0, 0, 255),   qRgb(255, 255, 255)};
    QImage image(13, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c;
            switch (bitCount) {
            case 1: c = ((x + 2 * y) % 3 == 0) ? qRgb(0, 0, 0) : qRgb(255, 255, 255); break;
            case 4: c = vga[(x * 3 + y) % 8]; break;
            // The picture has 13 * 5 = 65 pixels, so it can never have more than 256 colours and
            // the encoder can keep them exactly.
            case 8: c = qRgb(x * 19, y * 50, (x * y) % 256); break;
            default: c = qRgb((x * 37 + y) % 256, (y * 91) % 256, (x * y * 7) % 256); break;
            }
            image.setPixel(x, y, c);
        }
    return image;
}

// The alpha byte is forced to opaque on both sides, so images of different formats compare by
// colour alone. A failed ASSERT leaves this helper but not the test that called it.
void ExpectSamePixels(const QImage& expected, const QImage& actual)
{
    ASSERT_FALSE(actual.isNull());
    ASSERT_EQ(expected.size(), actual.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(expected.pixel(x, y) | 0xFF000000u, actual.pixel(x, y) | 0xFF000000u) << "at " << x << "," << y;
}

// One bit depth paired with one row order. The encoder writes bottom-up rows, so topDown makes the
// test reorder them before decoding.
struct RoundTripCase {
    int bitCount;
    bool topDown;
};

class DibRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DibRoundTrip, KeepsEveryPixelInBothRowOrders)
{
    const auto& c = GetParam();
    QImage source = Pattern(c.bitCount);
    // The resolutions differ on purpose, so that swapped axes would show. In dots per metre, 300 /
    // 0.0254 is 11811 and 150 / 0.0254 is 5905.5, rounded to 5906.
    std::vector<uint8_t> packed = QImageToPackedDib(source, c.bitCount, 300, 150);
    ASSERT_FALSE(packed.empty());
    BITMAPINFOHEADER h = HeaderOf(packed);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biHeight, 5);
    // Header with table plus image bits must account for the whole buffer, with nothing left over.
    EXPECT_EQ(packed.size(), DibHeaderSize(h) + DibImageSize(h));
    if (c.topDown)
        packed = TopDown(packed);
    std::string error;
    EXPECT_TRUE(ValidatePackedDib(packed.data(), packed.size(), &error)) << error;
    QImage back = Decode(packed, &error);
    ExpectSamePixels(source, back);
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(back.dotsPerMeterY(), 5906);
    // The decoder keeps palette images as palette images: 1 bit gives Format_Mono, 4 and 8 bits
    // give Format_Indexed8, and 24 and 32 bits give Format_RGB32.
    EXPECT_EQ(back.format(), c.bitCount == 1   ? QImage::Format_Mono
                             : c.bitCount <= 8 ? QImage::Format_Indexed8
                                               : QImage::Format_RGB32);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, DibRoundTrip,
                         ::testing::Values(RoundTripCase{1, false}, RoundTripCase{1, true}, RoundTripCase{4, false},
                                           RoundTripCase{4, true}, RoundTripCase{8, false}, RoundTripCase{8, true},
                                           RoundTripCase{24, false}, RoundTripCase{24, true},
                                           RoundTripCase{32, false}, RoundTripCase{32, true}));

TEST(Dib, OneBitDibHasTheExactHeaderTableAndBits)
{
    // Top row: white at even x; bottom row: all black.
    QImage image(10, 2, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the picture is filled before single pixels are set.
    image.fill(qRgb(0, 0, 0));
    // The light pixels are not quite white, so the encoder has to choose the nearer of its two
    // colours.
    for (int x = 0; x < 10; x += 2)
        image.setPixel(x, 0, qRgb(250, 250, 250));
    std::vector<uint8_t> packed = QImageToPackedDib(image, 1, 300, 300);
    const std::vector<uint8_t> expected = {
        40, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0,  // size, width, height, planes, bits
        0, 0, 0, 0, 8, 0, 0, 0,                            // BI_RGB, 8 bytes of bits
        0x23, 0x2E, 0, 0, 0x23, 0x2E, 0, 0,                // 11811 pixels per metre (300 dpi)
        0, 0, 0, 0, 0, 0, 0, 0,                            // all colours used, all important
        0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                   // black, white
        0, 0, 0, 0,                                        // bottom row first: black
        0xAA, 0x80, 0, 0};                                 // top row: 1010101010 and padding
    EXPECT_EQ(packed, expected);
}

TEST(Dib, FourBitDibUsesTheSixteenVgaColours)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(250, 5, 5));    // nearest red (9)
    image.setPixel(1, 0, qRgb(0, 0, 120));    // nearest dark blue (4)
    image.setPixel(2, 0, qRgb(255, 255, 255)); // white (15)
    std::vector<uint8_t> packed = QImageToPackedDib(image, 4);
    // The 40-byte header, sixteen table entries of four bytes and one row: three pixels take two
    // bytes, padded to four.
    ASSERT_EQ(packed.size(), 40u + 64u + 4u);
    BITMAPINFOHEADER h = HeaderOf(packed);
    EXPECT_EQ(h.biBitCount, 4);
    // A count of 0 stands for the full table of the bit depth, here 16 entries. The resolution is
    // 0 as well because none was passed.
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, 4u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                              0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ReadLE32(packed.data() + 40 + 4 * i), vga[i]) << "entry " << i;
    const std::vector<uint8_t> bits(packed.begin() + 104, packed.end());
    // Two pixels share a byte, the left one in the high half: 9 and 4 make 0x94, and 15 with an
    // unused half makes 0xF0.
    EXPECT_EQ(bits, (std::vector<uint8_t>{0x94, 0xF0, 0, 0}));
}

TEST(Dib, EightBitsKeepTheImageColoursOrFallBackToTheColourCube)
{
    QImage few(3, 1, QImage::Format_RGB32);
    few.setPixel(0, 0, qRgb(10, 20, 30));
    few.setPixel(1, 0, qRgb(200, 100, 0));
    few.setPixel(2, 0, qRgb(10, 20, 30));
    std::vector<uint8_t> packed = QImageToPackedDib(few, 8);
    // The table holds the distinct colours in order of first appearance. The third pixel repeats
    // the first one's colour, so two entries are enough and the bits start at 40 + 2 * 4 = 48.
    EXPECT_EQ(HeaderOf(packed).biClrUsed, 2u);
    EXPECT_EQ(ReadLE32(packed.data() + 40), 0x0A141Eu);
    EXPECT_EQ(ReadLE32(packed.data() + 44), 0xC86400u);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 48, packed.begin() + 51), (std::vector<uint8_t>{0, 1, 0}));

    QImage many(300, 1, QImage::Format_RGB32);
    // All 300 colours differ: x and x + 256 share their red value but not x / 2. That is more than
    // 256 entries can hold, so the encoder has to use its fixed colour cube.
    for (int x = 0; x < 300; ++x)
        many.setPixel(x, 0, qRgb(x % 256, x / 2, 7));
    many.setPixel(0, 0, qRgb(255, 255, 255));
    many.setPixel(1, 0, qRgb(250, 0, 0));
    packed = QImageToPackedDib(many, 8);
    BITMAPINFOHEADER h = HeaderOf(packed);
    EXPECT_EQ(h.biClrUsed, 0u);
    const uint8_t* bits = packed.data() + DibHeaderSize(h);
    EXPECT_EQ(bits[0], 0xFF); // white is the last cube entry
    // The cube index packs three bits of red, three of green and two of blue, so full red alone is
    // 111 000 00, or 0xE0. The table entry at that index must be pure red.
    EXPECT_EQ(bits[1], 0xE0); // red: r3 = 7, g3 = 0, b2 = 0
    EXPECT_EQ(ReadLE32(packed.data() + 40 + 4 * 0xE0), 0xFF0000u);
}

TEST(Dib, TransparentPixelsAreLaidOverWhite)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    // This pixel is black but fully transparent. If its alpha were ignored it would come out black
    // like its neighbour.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    QImage back = Decode(QImageToPackedDib(image, 24));
    EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 0));
    std::vector<uint8_t> mono = QImageToPackedDib(image, 1);
    // The bits follow the 40-byte header and two table entries; 0x80 sets the first pixel alone.
    EXPECT_EQ(mono[48 + 0], 0x80); // white, black
}

TEST(Dib, IndexedImagesKeepTheirOwnTable)
{
    QImage image(5, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)});
    image.fill(1);
    // One pixel in the last column of the bottom row differs, so a mistake in row order or nibble
    // order would move it.
    image.setPixel(4, 1, 2);
    // A depth of 0 leaves the choice to the function. Three colours do not fit 1 bit, so it takes
    // 4 and keeps the three entries in their own order.
    std::vector<uint8_t> packed = IndexedImageToPackedDib(image, 0);
    BITMAPINFOHEADER h = HeaderOf(packed);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biClrUsed, 3u);
    EXPECT_EQ(ReadLE32(packed.data() + 40), 0xFF0000u);
    ExpectSamePixels(image, Decode(packed));
    // Asking for 1 bit with three colours gives an empty result instead of dropping a colour, and
    // so does an image that has no colour table.
    EXPECT_TRUE(IndexedImageToPackedDib(image, 1).empty());
    EXPECT_TRUE(IndexedImageToPackedDib(QImage(2, 2, QImage::Format_RGB32), 8).empty());
}

TEST(Dib, SixteenAndThirtyTwoBitMasksAreDecoded)
{
    // 5-5-5 without masks, 5-6-5 and 10-10-10 through BI_BITFIELDS; 2 x 1 pixels.
    std::vector<uint8_t> rgb555 = Packed(Header(2, 1, 16), {}, {0x00, 0x7C, 0xFF, 0x7F});
    QImage a = Decode(rgb555);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(a.pixel(1, 0), qRgb(255, 255, 255));

    // The three words after the header are the red, green and blue masks. The pixels 0x07E0 and
    // 0x001F fill the green and the blue mask completely, so each gives a channel of 255.
    std::vector<uint8_t> rgb565 = Packed(Header(2, 1, 16, BI_BITFIELDS), {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x1F, 0x00});
    QImage b = Decode(rgb565);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(b.pixel(1, 0), qRgb(0, 0, 255));

    // The bytes form 0x3FF003FF, which sets all ten bits of red and blue and none of green. The
    // full value 1023 has to be scaled down to 255.
    std::vector<uint8_t> wide = Packed(Header(1, 1, 32, BI_BITFIELDS), {0x3FF00000, 0x000FFC00, 0x000003FF},
                                       {0xFF, 0x03, 0xF0, 0x3F});
    QImage c = Decode(wide);
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(c.pixel(0, 0), qRgb(255, 0, 255));
}

TEST(Dib, RunLengthEncodedEightBitsAreDecoded)
{
    // 4 x 3 pixels, bottom row first:
    //   row 0: three pixels of 5, then end of line
    //   row 1: absolute 1 2 3 (padded to a word), end of line
    //   row 2: delta right by 1, two pixels of 7, end of bitmap
    const std::vector<uint8_t> rle = {3, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 2, 7, 0, 1};
    std::vector<uint32_t> colors;
    // Entry i is the grey i * 0x10 in every channel, so a decoded colour tells which index it came
    // from; index 2 gives 0x20.
    for (uint32_t i = 0; i < 8; ++i)
        colors.push_back(i * 0x101010);
    std::vector<uint8_t> packed = Packed(Header(4, 3, 8, BI_RLE8, 8, DWORD(rle.size())), colors, rle);
    std::string error;
    ASSERT_TRUE(ValidatePackedDib(packed.data(), packed.size(), &error)) << error;
    QImage image = Decode(packed);
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    // Pixels that no code reaches keep index 0: the end of a short line and the one skipped by the
    // delta.
    const int expected[3][4] = {{0, 7, 7, 0}, {1, 2, 3, 0}, {5, 5, 5, 0}}; // top row first
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(image.pixel(1, 1), qRgb(0x20, 0x20, 0x20));
}

TEST(Dib, RunLengthEncodedFourBitsAreDecoded)
{
    // 5 x 2: row 0 a run of alternating 1 and 2; row 1 absolute 3 4 5.
    const std::vector<uint8_t> rle = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    std::vector<uint32_t> colors(16, 0);
    // The image size is left at 0, so the decoder has to read the codes from whatever follows the
    // table. A colour count of 0 means that all sixteen entries are present.
    std::vector<uint8_t> packed = Packed(Header(5, 2, 4, BI_RLE4, 0, 0), colors, rle);
    QImage image = Decode(packed);
    ASSERT_FALSE(image.isNull());
    // A run repeats its two nibbles in turn, so 5 and 0x12 give 1 2 1 2 1. The absolute 3 4 5
    // takes one and a half bytes, filled up to a word.
    const int expected[2][5] = {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]) << x << "," << y;
}

TEST(Dib, IndexesBeyondAShortTableShowBlack)
{
    // The table has a single white entry, while the second pixel asks for entry 9. Such an index
    // is not treated as damage; the pixel is shown black.
    std::vector<uint8_t> packed = Packed(Header(2, 1, 8, BI_RGB, 1), {0xFFFFFF}, {0, 9, 0, 0});
    QImage image = Decode(packed);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Dib, SeparateBitsAreReadAsStretchDIBitsPassesThem)
{
    std::vector<uint8_t> packed = QImageToPackedDib(Pattern(24), 24);
    BITMAPINFOHEADER h = HeaderOf(packed);
    std::vector<uint8_t> bits(packed.begin() + long(DibHeaderSize(h)), packed.end());
    std::string error;
    QImage separate = DibToQImage(reinterpret_cast<const BITMAPINFO*>(packed.data()), bits.data(), bits.size(), &error);
    ExpectSamePixels(Pattern(24), separate);
    // With a null bits pointer the bits are taken from right behind the header and its table; the
    // size still describes the bits alone.
    QImage following = DibToQImage(reinterpret_cast<const BITMAPINFO*>(packed.data()), nullptr, bits.size(), &error);
    ExpectSamePixels(Pattern(24), following);
    // One byte less than the header calls for is refused with a reason, not decoded in part.
    EXPECT_TRUE(DibToQImage(reinterpret_cast<const BITMAPINFO*>(packed.data()), bits.data(), bits.size() - 1, &error)
                    .isNull());
    EXPECT_NE(error.find("cut short"), std::string::npos);
}

TEST(Dib, SizesFollowTheHeader)
{
    // Rows are padded to four bytes: 33 one-bit pixels need a second group of four, and three
    // 24-bit pixels take 9 bytes, padded to 12.
    EXPECT_EQ(DibRowBytes(1, 1), 4u);
    EXPECT_EQ(DibRowBytes(33, 1), 8u);
    EXPECT_EQ(DibRowBytes(3, 24), 12u);
    EXPECT_EQ(DibRowBytes(0, 24), 0u);
    EXPECT_EQ(DibColorCount(Header(1, 1, 4)), 16u);
    EXPECT_EQ(DibColorCount(Header(1, 1, 8, BI_RGB, 3)), 3u);
    EXPECT_EQ(DibColorCount(Header(1, 1, 24)), 0u);
    // The three masks of BI_BITFIELDS stand where a colour table would, so they count as three
    // entries.
    EXPECT_EQ(DibColorCount(Header(1, 1, 16, BI_BITFIELDS)), 3u);
    EXPECT_EQ(DibHeaderSize(Header(1, 1, 1)), 48u);
    // A negative height counts by its absolute value: four rows of 12 bytes.
    EXPECT_EQ(DibImageSize(Header(3, -4, 24)), 48u);
    // Run-length data cannot be sized from width and height, so the header's own figure is taken.
    EXPECT_EQ(DibImageSize(Header(3, 4, 8, BI_RLE8, 0, 77)), 77u);
}

TEST(Dib, BmpFileImageWrapsThePackedDib)
{
    std::vector<uint8_t> packed = QImageToPackedDib(Pattern(4), 4);
    std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    ASSERT_EQ(file.size(), packed.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // In the 14-byte file header, the file size is at byte 2, the reserved fields at 6 and the
    // offset of the bits at 10. That offset counts the file header, the info header and the
    // sixteen table entries.
    EXPECT_EQ(ReadLE32(file.data() + 2), packed.size() + 14);
    EXPECT_EQ(ReadLE32(file.data() + 6), 0u);
    EXPECT_EQ(ReadLE32(file.data() + 10), 14u + 40u + 64u);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file.begin() + 14));

    std::vector<uint8_t> back;
    std::string error;
    ASSERT_TRUE(BmpFileToPackedDib(file.data(), file.size(), &back, &error)) << error;
    EXPECT_EQ(back, packed);

    // A gap before the bits is dropped; a wrong bfSize does not matter.
    std::vector<uint8_t> gapped(file.begin(), file.begin() + 14 + 40 + 64);
    gapped.insert(gapped.end(), 6, 0xEE);
    gapped.insert(gapped.end(), packed.begin() + 104, packed.end());
    WriteLE32(gapped.data() + 10, 14 + 104 + 6);
    WriteLE32(gapped.data() + 2, 12345678);
    ASSERT_TRUE(BmpFileToPackedDib(gapped.data(), gapped.size(), &back, &error)) << error;
    EXPECT_EQ(back, packed);

    // Thirty bytes do not even hold the info header, so no file is made.
    EXPECT_TRUE(PackedDibToBmpFile(packed.data(), 30).empty());
}

TEST(Dib, RunLengthBitsWithoutSizeTakeTheRestOfTheFile)
{
    // A run of two pixels with index 1, then the end of the bitmap.
    const std::vector<uint8_t> rle = {2, 1, 0, 1};
    std::vector<uint8_t> packed = Packed(Header(2, 1, 8, BI_RLE8, 2), {0, 0xFFFFFF}, rle);
    std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    std::vector<uint8_t> back;
    std::string error;
    ASSERT_TRUE(BmpFileToPackedDib(file.data(), file.size(), &back, &error)) << error;
    // The header was built with an image size of 0. The reader fills in the four bytes that it
    // found, so the packed DIB states its own size from then on.
    EXPECT_EQ(HeaderOf(back).biSizeImage, 4u);
    EXPECT_EQ(Decode(back).pixel(1, 0), qRgb(255, 255, 255));
}

TEST(Dib, GlobalBlocksCarryPackedDibs)
{
    HGLOBAL block = QImageToGlobalDib(Pattern(8), 8);
    ASSERT_NE(block, nullptr);
    std::string error;
    ExpectSamePixels(Pattern(8), GlobalDibToQImage(block, &error));
    // The caller owns the block and frees it; the decoded image was compared before that.
    GlobalFree(block);
    EXPECT_TRUE(GlobalDibToQImage(nullptr, &error).isNull());
    EXPECT_FALSE(error.empty());
    // A null image and an unsupported depth give no block at all, so there is nothing to free.
    EXPECT_EQ(QImageToGlobalDib(QImage(), 24), nullptr);
    EXPECT_EQ(QImageToGlobalDib(Pattern(8), 16), nullptr);
}

// ---------------------------------------------------------------- damage

struct DamageCase {
    // The name also becomes part of the test's name, so names must still differ after the clean-up
    // in the instantiation below.
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing. The data
    // is built when the test runs.
    std::vector<uint8_t> (*make)();
};

std::vector<uint8_t> Good8()
{
    // Two rows of two pixels, each padded to four bytes, give exactly 8 bytes of bits, so removing
    // a single byte is already damage.
    return Packed(Header(2, 2, 8, BI_RGB, 2), {0, 0xFFFFFF}, std::vector<uint8_t>(8, 1));
}
// The bits and the table are zeros whose amount does not depend on the header. The default of 64
// bytes is ample for a 2 x 2 picture, so a refusal is due to the header and not to missing bits.
std::vector<uint8_t> WithHeader(BITMAPINFOHEADER h, size_t bitsSize = 64, size_t colors = 0)
{
    return Packed(h, std::vector<uint32_t>(colors, 0), std::vector<uint8_t>(bitsSize, 0));
}
std::vector<uint8_t> Rle8(const std::vector<uint8_t>& data, LONG width = 4, LONG height = 2)
{
    // The image size follows the data, so a truncated code is found by reading the codes and not
    // by a size check.
    return Packed(Header(width, height, 8, BI_RLE8, 2, DWORD(data.size())), {0, 0xFFFFFF}, data);
}

// The table goes from the header through the colour table and masks to the run-length codes. Some
// cases sit close to valid input: 200000 is possible as a side but not as both sides, and three
// coded lines are one too many for a height of 2.
const DamageCase kDamaged[] = {
    {"empty", [] { return std::vector<uint8_t>(); }},
    {"three bytes", [] { return std::vector<uint8_t>{40, 0, 0}; }},
    {"header cut short", [] { auto d = Good8(); d.resize(30); return d; }},
    {"core header", [] { auto h = Header(2, 2, 8); h.biSize = 12; return WithHeader(h); }},
    {"header size beyond the data", [] { auto h = Header(2, 2, 24); h.biSize = 500; return WithHeader(h, 8); }},
    {"absurd header size", [] { auto h = Header(2, 2, 24); h.biSize = 0x7FFFFFFF; return WithHeader(h); }},
    {"zero width", [] { return WithHeader(Header(0, 2, 24)); }},
    {"negative width", [] { return WithHeader(Header(-3, 2, 24)); }},
    {"zero height", [] { return WithHeader(Header(2, 0, 24)); }},
    {"absurd width", [] { return WithHeader(Header(0x7FFFFFFF, 1, 1)); }},
    {"absurd area", [] { return WithHeader(Header(200000, 200000, 1)); }},
    {"two planes", [] { auto h = Header(2, 2, 24); h.biPlanes = 2; return WithHeader(h); }},
    {"seven bits", [] { return WithHeader(Header(2, 2, 7)); }},
    {"unknown compression", [] { return WithHeader(Header(2, 2, 24, 9)); }},
    {"RLE8 with four bits", [] { return WithHeader(Header(2, 2, 4, BI_RLE8), 8, 16); }},
    {"top-down RLE", [] { return WithHeader(Header(2, -2, 8, BI_RLE8, 2), 8, 2); }},
    {"masks with 24 bits", [] { return WithHeader(Header(2, 2, 24, BI_BITFIELDS), 64, 3); }},
    {"absurd colour count", [] { return WithHeader(Header(2, 2, 8, BI_RGB, 0xFFFFFFF0u)); }},
    {"colour table past the end", [] { return WithHeader(Header(2, 2, 8, BI_RGB, 256), 8, 10); }},
    {"bits cut short", [] { auto d = Good8(); d.pop_back(); return d; }},
    {"masks not contiguous",
     [] { return Packed(Header(1, 1, 16, BI_BITFIELDS), {0xF00F, 0x0F00, 0x00F0}, {0, 0, 0, 0}); }},
    {"16-bit mask wider than 16 bits",
     [] { return Packed(Header(1, 1, 16, BI_BITFIELDS), {0x1F0000, 0x07E0, 0x001F}, {0, 0, 0, 0}); }},
    {"RLE size beyond the data", [] { auto d = Rle8({2, 1, 0, 1}); WriteLE32(d.data() + 20, 400); return d; }},
    {"RLE code cut short", [] { return Rle8({2, 1, 0}); }},
    {"RLE absolute run past the end", [] { return Rle8({0, 4, 1, 1}); }},
    {"RLE run past the last row", [] { return Rle8({2, 1, 0, 0, 2, 1, 0, 0, 2, 1, 0, 1}); }},
    {"RLE delta past the last row", [] { return Rle8({0, 2, 0, 5, 0, 1}); }},
    {"RLE delta cut short", [] { return Rle8({0, 2, 1}); }},
};

class DamagedDib : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDib, IsRefusedWithAReason)
{
    std::vector<uint8_t> data = GetParam().make();
    std::string error;
    EXPECT_FALSE(ValidatePackedDib(data.data(), data.size(), &error));
    EXPECT_FALSE(error.empty());
    // The reason is cleared in between, so the decoder has to give its own and cannot pass on the
    // validator's.
    error.clear();
    EXPECT_TRUE(PackedDibToQImage(data.data(), data.size(), &error).isNull());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(PackedDibToBmpFile(data.data(), data.size()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedDib, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             // Test names may hold letters, digits and underscores, so anything
                             // else is replaced: "two planes" becomes "two_planes".
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can have.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Dib, GoodFixtureOfTheDamageTableIsAccepted)
{
    // If a fixture were itself faulty, the damaged cases built from it would be refused for the
    // wrong reason and still pass.
    std::vector<uint8_t> good = Good8();
    std::string error;
    EXPECT_TRUE(ValidatePackedDib(good.data(), good.size(), &error)) << error;
    // Two coded lines fill the height of 2 exactly. The table's case with a third line differs
    // from this one by that line alone.
    std::vector<uint8_t> rle = Rle8({2, 1, 0, 0, 2, 1, 0, 1});
    EXPECT_TRUE(ValidatePackedDib(rle.data(), rle.size(), &error)) << error;
}

// One way to damage a good BMP file: cut it, overwrite a 32-bit field or change the signature. A
// zero switches a step off, which is why the signature at offset 0 has a field of its own.
struct BmpDamageCase {
    const char* name;
    size_t keep;        // bytes of the good file kept (0: all)
    size_t offset;      // where to write value (0: nothing)
    uint32_t value;     // 32-bit value written
    uint16_t signature; // 0: keep
};

class DamagedBmpFile : public ::testing::TestWithParam<BmpDamageCase> {};

TEST_P(DamagedBmpFile, IsRefusedWithAReason)
{
    const auto& c = GetParam();
    std::vector<uint8_t> packed = Good8();
    std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    // The good file is 14 + 40 + 8 + 8 = 70 bytes long, so keeping 14 + 48 + 7 = 69 loses the last
    // byte of the bits.
    if (c.keep)
        file.resize(c.keep);
    if (c.offset)
        WriteLE32(file.data() + c.offset, c.value);
    if (c.signature)
        WriteLE16(file.data(), c.signature);
    // The output starts with known bytes, so the check at the end proves that a refused file
    // leaves the caller's buffer alone.
    std::vector<uint8_t> out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(BmpFileToPackedDib(file.data(), file.size(), &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

// Offset 10 is the field that locates the bits: 20 would put them inside the info header, and the
// huge value lies far beyond the file. Offset 14 is the first field of the info header, its size.
INSTANTIATE_TEST_SUITE_P(Table, DamagedBmpFile,
                         ::testing::Values(BmpDamageCase{"short", 10, 0, 0, 0},
                                           BmpDamageCase{"signature", 0, 0, 0, 0x4D5A},
                                           BmpDamageCase{"no info header", 16, 0, 0, 0},
                                           BmpDamageCase{"offset inside headers", 0, 10, 20, 0},
                                           BmpDamageCase{"offset past the end", 0, 10, 0xFFFFFF00u, 0},
                                           BmpDamageCase{"bits cut short", 14 + 48 + 7, 0, 0, 0},
                                           BmpDamageCase{"absurd header size", 0, 14, 0x10000, 0}));

} // namespace

}  // namespace dib_test
