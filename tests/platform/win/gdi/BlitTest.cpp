// Blits: every ternary raster operation, mirroring, stretching, colour
// conversion between depths, DIBs in and out, DIB sections.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include "platform/win/gdi/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace blit_test {

using gditest::Canvas;
using gditest::Rows;

namespace {

// ---------------------------------------------------------------- raster operations
struct RopCase {
    const char* name;
    DWORD rop;
    // Works on whole colours, all three channels at once. It is a plain function pointer, so the
    // lambdas in the table cannot capture anything.
    uint32_t (*expected)(uint32_t p, uint32_t s, uint32_t d);
};

class BlitRops : public ::testing::TestWithParam<RopCase> {};

TEST_P(BlitRops, ComputeEveryPixelFromPatternSourceAndDestination)
{
    // The red bytes alone cover all eight combinations of pattern, source and destination bits:
    // 0xF0, 0xCC's neighbour in the first channel, meets 0x3C and 0x66, and no two bit positions
    // agree in all three.
    const RopCase& c = GetParam();
    // Colours whose bits differ in every combination.
    const COLORREF pattern = RGB(0xF0, 0xCC, 0xAA), source = RGB(0x3C, 0x5A, 0xFF), dest = RGB(0x66, 0x0F, 0x00);
    // Two pixels wide although only one is blitted: the second shows whether anything is written
    // outside the rectangle.
    Canvas src(2, 1), dst(2, 1);
    SetPixel(src.dc, 0, 0, source);
    SetPixel(src.dc, 1, 0, source);
    SetPixel(dst.dc, 0, 0, dest);
    SetPixel(dst.dc, 1, 0, dest);
    HBRUSH brush = CreateSolidBrush(pattern);
    SelectObject(dst.dc, brush);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    // Operations with a complement also set the unused high byte, hence the mask. For SRCERASE the
    // red channel is 0x3C & ~0x66 = 0x18.
    EXPECT_EQ(dst.Pixel(0, 0), c.expected(pattern, source, dest) & 0xFFFFFF) << c.name;
    EXPECT_EQ(dst.Pixel(1, 0), dest) << c.name;
    // The brush must leave the context before it is deleted, since a selected object is still in
    // use.
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Gdi, BlitRops,
    ::testing::Values(RopCase{"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
                      RopCase{"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
                      RopCase{"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
                      RopCase{"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
                      RopCase{"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
                      RopCase{"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
                      RopCase{"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
                      RopCase{"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
                      RopCase{"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
                      RopCase{"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
                      RopCase{"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
                      RopCase{"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
                      RopCase{"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
                      RopCase{"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
                      RopCase{"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiBlit, PatBltRefusesOperationsThatNeedASource)
{
    Canvas c(4, 4);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 2, BLACKNESS));
    // The canvas starts white, so the 2 x 2 square gives 4 black pixels out of 16. Inverting
    // everything then turns those white and the other 12 black.
    EXPECT_EQ(c.Count(0), 4);
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 4, 4, DSTINVERT));
    EXPECT_EQ(c.Count(0), 12);
}

// ---------------------------------------------------------------- geometry of blits
Canvas* Stripes(Canvas* c)
{
    // Column x of row y holds grey level 10 * x + y.
    for (int y = 0; y < c->Height(); ++y)
        for (int x = 0; x < c->Width(); ++x)
            SetPixel(c->dc, x, y, RGB(BYTE(10 * x + y), BYTE(10 * x + y), BYTE(10 * x + y)));
    return c;
}

TEST(GdiBlit, NegativeExtentsMirror)
{
    Canvas src(4, 3);
    // Gives each of the 12 pixels its own grey, from 0 to 32, so a single misplaced pixel is
    // noticed.
    Stripes(&src);
    Canvas mirrored(4, 3), flipped(4, 3), both(4, 3);
    // A negative destination width spans from x + width up to x.
    ASSERT_TRUE(StretchBlt(mirrored.dc, 4, 0, -4, 3, src.dc, 0, 0, 4, 3, SRCCOPY));
    // A source that starts at row 3 with height -3 covers rows 2 to 0, so the picture is turned
    // upside down.
    ASSERT_TRUE(StretchBlt(flipped.dc, 0, 0, 4, 3, src.dc, 0, 3, 4, -3, SRCCOPY));
    // With both destination extents negative the picture is mirrored on both axes: pixel (0, 0)
    // comes from (3, 2), grey 32.
    ASSERT_TRUE(StretchBlt(both.dc, 4, 3, -4, -3, src.dc, 0, 0, 4, 3, SRCCOPY));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(mirrored.Pixel(x, y), src.Pixel(3 - x, y));
            EXPECT_EQ(flipped.Pixel(x, y), src.Pixel(x, 2 - y));
            EXPECT_EQ(both.Pixel(x, y), src.Pixel(3 - x, 2 - y));
        }
    // Both extents negative: no mirror.
    Canvas same(4, 3);
    // The signs are compared per axis: two negative widths cancel out, and the copy equals the
    // source.
    ASSERT_TRUE(StretchBlt(same.dc, 4, 0, -4, 3, src.dc, 4, 0, -4, 3, SRCCOPY));
    EXPECT_EQ(same.Text(), src.Text());
    EXPECT_EQ(same.Checksum(), src.Checksum());
}

TEST(GdiBlit, StretchingRepeatsAndShrinkingCombinesBlackOnWhite)
{
    Canvas src(3, 2);
    Stripes(&src);
    Canvas big(6, 4);
    // Doubling both sides repeats each source pixel as a 2 x 2 block: pixel (5, 3) comes from (2,
    // 1), grey 21.
    ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 6, 4, src.dc, 0, 0, 3, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(big.Pixel(x, y), src.Pixel(x / 2, y / 2));
    // A one-pixel black line survives shrinking by 4 in the default mode,
    // and may vanish when scans are dropped.
    Canvas lines(16, 16, 1);
    MoveToEx(lines.dc, 0, 5, nullptr);
    // LineTo leaves out its end point, so the line must aim at 16 to cover columns 0 to 15.
    LineTo(lines.dc, 16, 5);
    Canvas small(4, 4, 1), dropped(4, 4, 1);
    // The next result depends on this default mode, so it is checked and not set.
    EXPECT_EQ(GetStretchBltMode(small.dc), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 4, 4, lines.dc, 0, 0, 16, 16, SRCCOPY));
    EXPECT_EQ(small.Text(), Rows({"....", "####", "....", "...."}));
    SetStretchBltMode(dropped.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dropped.dc, 0, 0, 4, 4, lines.dc, 0, 0, 16, 16, SRCCOPY));
    // This mode takes over only some of the source rows and drops the rest; row 5 is among the
    // dropped ones, so no black is left.
    EXPECT_EQ(dropped.Count(0), 0);
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapReadsTheOriginal)
{
    Canvas c(6, 1);
    Stripes(&c);
    // Read before the blit, which overwrites pixel 1.
    COLORREF first = c.Pixel(0, 0), second = c.Pixel(1, 0);
    // The greys 0, 10, 20, 30, 40, 50 must become 0, 0, 10, 20, 30, 40. Copying in place from left
    // to right would spread the first 0 along the row, and pixel 2 would be 0 instead of 10.
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.Pixel(1, 0), first);
    EXPECT_EQ(c.Pixel(2, 0), second);
}

TEST(GdiBlit, ColoursCrossDepthsAsWindowsDoes)
{
    // Monochrome to colour: black takes the text colour, white the
    // background colour of the destination.
    Canvas mono(2, 1, 1), colour(2, 1);
    // Only the left pixel is set; the right one keeps the white of a new canvas.
    SetPixel(mono.dc, 0, 0, 0);
    SetTextColor(colour.dc, RGB(255, 0, 0));
    SetBkColor(colour.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(colour.Pixel(1, 0), RGB(0, 0, 255));
    // Colour to monochrome: the source's background colour becomes white,
    // everything else black.
    Canvas picture(3, 1), mask(3, 1, 1);
    SetPixel(picture.dc, 0, 0, RGB(0, 255, 0));
    // Nearly white but not the background colour: it must turn black, which shows that the colours
    // are matched exactly and not judged by brightness.
    SetPixel(picture.dc, 1, 0, RGB(250, 250, 250));
    // The background colour that counts here is the one of the source context, whereas the blit
    // above used the destination's colours.
    SetBkColor(picture.dc, RGB(0, 255, 0));
    ASSERT_TRUE(BitBlt(mask.dc, 0, 0, 3, 1, picture.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(mask.Text(), ".##\n");
}

TEST(GdiBlit, TransparentBltLeavesOutTheKeyColour)
{
    Canvas src(3, 1), dst(3, 1);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 0, RGB(1, 2, 3));
    SetPixel(src.dc, 2, 0, RGB(255, 0, 255));
    // The destination is made black first, so a skipped pixel reads 0 and cannot be mistaken for a
    // copied one.
    PatBlt(dst.dc, 0, 0, 3, 1, BLACKNESS);
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.Pixel(0, 0), 0u);
    EXPECT_EQ(dst.Pixel(1, 0), RGB(1, 2, 3));
}

TEST(GdiBlit, BlitFromAContextWithoutPixelsFails)
{
    HDC picture = CreatePictureDC(nullptr, 10, 10);
    Canvas dst(4, 4);
    // A picture context and a null one are both refused as the source of an operation that reads
    // source pixels.
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, picture, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    DeleteDC(picture);
}

// ---------------------------------------------------------------- DIBs
std::vector<uint8_t> TestDib(int bits)
{
    // 4 x 3, rows from the bottom: bottom row red, middle green, top blue.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 1, qRgb(0, 255, 0));
        image.setPixel(x, 2, qRgb(255, 0, 0));
    }
    // One white corner makes a mirrored or flipped result visible, and gives the SRCAND check a
    // white part to work with.
    image.setPixel(0, 0, qRgb(255, 255, 255));
    return QImageToPackedDib(image, bits);
}

TEST(GdiBlit, StretchDIBitsCountsSourceRowsFromTheBottom)
{
    std::vector<uint8_t> dib = TestDib(24);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // The pixel data follows the header in the same block. Both pointers look into dib, which must
    // therefore stay alive and unchanged in size while they are used.
    const uint8_t* bits = dib.data() + DibHeaderSize(info->bmiHeader);
    Canvas whole(4, 3), band(4, 1);
    // The answer is the number of rows handled, not a plain success flag.
    EXPECT_EQ(StretchDIBits(whole.dc, 0, 0, 4, 3, 0, 0, 4, 3, bits, info, DIB_RGB_COLORS, SRCCOPY), 3);
    EXPECT_EQ(whole.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(whole.Pixel(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(whole.Pixel(1, 2), RGB(255, 0, 0));
    // Source row 0 of a bottom-up DIB is its bottom row.
    EXPECT_EQ(StretchDIBits(band.dc, 0, 0, 4, 1, 0, 0, 4, 1, bits, info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(band.Pixel(2, 0), RGB(255, 0, 0));
    // SRCAND leaves white parts of the picture transparent.
    Canvas under(4, 3);
    PatBlt(under.dc, 0, 0, 4, 3, BLACKNESS);
    StretchDIBits(under.dc, 0, 0, 4, 3, 0, 0, 4, 3, bits, info, DIB_RGB_COLORS, SRCAND);
    // Black combined by AND with any colour stays black, so all 12 pixels remain black, the one
    // under the white corner included.
    EXPECT_EQ(under.Count(0), 12);
    // A damaged header is refused.
    std::vector<uint8_t> bad = dib;
    // Only the depth is spoiled, in a copy; the bits passed below are still the good ones, so the
    // refusal comes from the header.
    reinterpret_cast<BITMAPINFOHEADER*>(bad.data())->biBitCount = 7;
    EXPECT_EQ(StretchDIBits(whole.dc, 0, 0, 4, 3, 0, 0, 4, 3, bits, reinterpret_cast<const BITMAPINFO*>(bad.data()),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
}

TEST(GdiBlit, ColourDibOnMonochromeIsThresholdedOrDithered)
{
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    std::vector<uint8_t> dib = QImageToPackedDib(grey, 24);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const uint8_t* bits = dib.data() + DibHeaderSize(info->bmiHeader);
    Canvas plain(8, 8, 1), halftone(8, 8, 1);
    StretchDIBits(plain.dc, 0, 0, 8, 8, 0, 0, 8, 8, bits, info, DIB_RGB_COLORS, SRCCOPY);
    // The mode belongs to the context and must be set before the blit that it is to affect.
    SetStretchBltMode(halftone.dc, HALFTONE);
    StretchDIBits(halftone.dc, 0, 0, 8, 8, 0, 0, 8, 8, bits, info, DIB_RGB_COLORS, SRCCOPY);
    // Grey 128 lies on the white side of the threshold, so without dithering all 64 pixels turn
    // white. Halftone keeps the brightness instead and makes half of them, 32, black.
    EXPECT_EQ(plain.Count(RGB(255, 255, 255)), 64);
    EXPECT_EQ(halftone.Count(0), 32);
}

TEST(GdiBlit, DibBitsRoundTripThroughABitmap)
{
    for (int bits : {1, 4, 8, 24, 32}) {
        // The bitmap has 24 bits at every depth under test, but holds only black and white, which
        // even a 1-bit DIB stores without loss.
        HBITMAP bmp = CreateBitmap(5, 3, 1, 24, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, 5, 3, WHITENESS);
        SetPixel(dc, 1, 0, 0);
        SetPixel(dc, 4, 2, 0);
        // The bitmap is taken out of the context first, as GetDIBits expects one that is not
        // selected.
        SelectObject(dc, old);

        // Room for the largest colour table, the 256 entries of an 8-bit DIB, because GetDIBits
        // writes the table behind the header.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biBitCount = WORD(bits);
        // Without a buffer the call only fills in the header for the depth asked for. The size it
        // reports is needed to allocate the data for the second call.
        ASSERT_EQ(GetDIBits(dc, bmp, 0, 3, nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS), 1);
        EXPECT_EQ(header->biWidth, 5);
        EXPECT_EQ(header->biHeight, 3);
        // DIB rows are padded to multiples of 4 bytes: 5 pixels take 15 bytes at 24 bits, padded
        // to 16, so three rows need 48; at 1 bit they need 3 x 4 = 12.
        EXPECT_EQ(header->biSizeImage, DibRowBytes(5, WORD(bits)) * 3);
        std::vector<uint8_t> data(header->biSizeImage);
        ASSERT_EQ(GetDIBits(dc, bmp, 0, 3, data.data(), reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  3);

        HBITMAP back = CreateBitmap(5, 3, 1, 24, nullptr);
        ASSERT_EQ(SetDIBits(dc, back, 0, 3, data.data(), reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS), 3);
        QImage a = BitmapToQImage(bmp), b = BitmapToQImage(back);
        // Comparing whole images also covers the white pixels, the size and the order of the rows.
        EXPECT_EQ(a, b) << bits << " bits";
        DeleteObject(back);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

TEST(GdiBlit, DeviceBitsHaveWordAlignedRowsTopFirst)
{
    // 10 x 2 monochrome: 2 bytes per row; a set bit is white.
    const BYTE bits[] = {0xFF, 0xC0, 0x00, 0x00};
    HBITMAP bmp = CreateBitmap(10, 2, 1, 1, bits);
    BITMAP info{};
    ASSERT_EQ(GetObject(bmp, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidthBytes, 2);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // A null buffer asks for the size: 2 rows of 2 bytes.
    EXPECT_EQ(GetBitmapBits(bmp, 0, nullptr), 4);
    BYTE out[4] = {};
    EXPECT_EQ(GetBitmapBits(bmp, 4, out), 4);
    EXPECT_EQ(std::memcmp(out, bits, 4), 0);
    QImage image = BitmapToQImage(bmp);
    // Pixel 9 is the second bit from the top of the second byte, 0xC0, and the last one used in
    // the row; the six bits after it are padding.
    EXPECT_EQ(image.pixel(9, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));
    DeleteObject(bmp);
    HBITMAP wide = CreateBitmap(3, 1, 1, 24, nullptr);
    EXPECT_EQ(GetBitmapBits(wide, 0, nullptr), 10);  // 9 bytes rounded up to 10
    DeleteObject(wide);
    // This would need 40,000,000,000 bytes, more than a 32-bit size can hold; the answer is a null
    // handle.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), nullptr);
}

TEST(GdiBlit, DibSectionBitsAndDrawingSeeEachOther)
{
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = 8;
    h->biHeight = -2;  // top-down
    h->biPlanes = 1;
    h->biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // The bitmap owns the memory that bits points to, so the pointer is good only until the
    // section is deleted.
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    // The caller writes a red pixel at (0, 0): B, G, R.
    auto* p = static_cast<uint8_t*>(bits);
    // Only the red byte is written; the expected pure red relies on a new section starting with
    // zero bytes.
    p[2] = 255;
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // Drawing lands in the caller's bits (row 1 starts at byte 24).
    SetPixel(dc, 1, 1, RGB(0, 0, 255));
    // Eight pixels of 3 bytes make 24, already a multiple of 4, so rows have no padding. Pixel (1,
    // 1) starts at 24 + 3 with its blue byte, and its red byte is at 24 + 5.
    EXPECT_EQ(p[24 + 3], 255);
    EXPECT_EQ(p[24 + 5], 0);
    BITMAP bm{};
    GetObject(section, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBits, bits);
    // The section leaves the context before it is deleted, and the context goes last.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}

} // namespace

}  // namespace blit_test
