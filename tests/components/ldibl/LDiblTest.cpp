/*
 * Checks the picture library by sending small pictures through its calls and comparing pixels, DIB
 * header fields and error codes. Most tests follow one path: a QImage is packed as a DIB, wrapped
 * as a BMP file image in a global memory block, given to the library, and the resulting block is
 * unpacked and compared. Each block has one owner, the test, which frees both the input it made
 * and the output it received. The dialog tests replace the chooser, the clip-art button and the
 * message box with functions of their own, which have to be removed again at the end.
 */
#include "components/ldibl/LDibl.h"

#include "components/ldibl/Pcx.h"
#include "components/ldibl/PictureOps.h"
#include "platform/win/gdi/Dib.h"
#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QImageWriter>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace l_dibl_test {

namespace {

// A smooth 24-bit picture (JPEG keeps it close) with a few sharp details.
QImage Photo()
{
    // The factors keep the channels within a byte: the largest red is 39 * 6 = 234 and the largest
    // green 23 * 10 = 230.
    QImage image(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 10, 128));
    return image;
}

QImage TwoColours()
{
    // A width of 9 does not fill whole bytes at one bit per pixel, so the row's second byte and
    // its padding are tested too.
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int x = 0; x < 9; x += 3)
        image.setPixel(x, 1, qRgb(0, 0, 0));
    return image;
}

// Copies the bytes into a new movable block that the caller must free. Empty input skips the copy,
// since there is nothing to copy and the lock may give no address.
HGLOBAL Block(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies the whole block, as long as GlobalSize says it is. The comparisons with packed DIBs
// therefore also check the exact size of a block. The block stays with the caller.
std::vector<uint8_t> Bytes(HGLOBAL block)
{
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// The packed BMP file image of a picture at a bit count, as DibToGlobalBmp makes it.
HGLOBAL BmpImage(const QImage& image, int bitCount)
{
    std::vector<uint8_t> packed = QImageToPackedDib(image, bitCount);
    return Block(PackedDibToBmpFile(packed.data(), packed.size()));
}

int BitCountOf(HGLOBAL dib)
{
    // The bit count is at offset 14 of the DIB header, after three 4-byte fields and the 2-byte
    // plane count.
    return ReadLE16(Bytes(dib).data() + 14);
}

// A block that cannot be decoded marks the test as failed with the reason and gives a null image,
// so the caller carries on.
QImage PictureOf(HGLOBAL dib)
{
    std::string error;
    QImage image = GlobalDibToQImage(dib, &error);
    EXPECT_FALSE(image.isNull()) << error;
    return image;
}

// The largest difference of any red, green or blue value over all pixels; 0 means the colours are
// equal. Alpha is not compared.
int MaxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

struct FileCase {
    const char* extension;
    int bitCount;        // of the DIB saved
    int tolerance;       // largest channel difference after reading back
    int bitCountBack;    // of the DIB read back
};

class SaveAndRead : public ::testing::TestWithParam<FileCase> {};

TEST_P(SaveAndRead, GivesThePictureBack)
{
    const auto& c = GetParam();
    // One-bit cases need a picture of two colours, or the packing itself would lose colours and
    // the comparison would fail before the library had done anything.
    QImage source = c.bitCount == 1 ? TwoColours() : Photo();
    HGLOBAL bmp = BmpImage(source, c.bitCount);
    const std::string path = testsupport::HomePath(std::string("pictures/saved.") + c.extension);
    ASSERT_EQ(ldibl4Save(bmp, path.c_str()), LDIBL_OK) << ldibl::LastErrorText();
    // Freed before the file is read, so what comes back can come from the file alone.
    GlobalFree(bmp);

    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(path.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(BitCountOf(dib), c.bitCountBack);
    EXPECT_LE(MaxDifference(source, PictureOf(dib)), c.tolerance);
    GlobalFree(dib);
}

// JPEG loses detail, so a channel may differ by up to 16; the other formats must match exactly. A
// 1-bit picture comes back with 1 bit from BMP and PNG, but with 24 from PCX.
INSTANTIATE_TEST_SUITE_P(Formats, SaveAndRead,
                         ::testing::Values(FileCase{"bmp", 24, 0, 24}, FileCase{"bmp", 1, 0, 1},
                                           FileCase{"png", 24, 0, 24}, FileCase{"png", 1, 0, 1},
                                           FileCase{"jpg", 24, 16, 24}, FileCase{"pcx", 24, 0, 24},
                                           FileCase{"pcx", 1, 0, 24}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // The format and bit count together name the case, such as bmp24 or
                             // pcx1. Test names must be unique, so a new row needs its own pair.
                             return std::string(info.param.extension) + std::to_string(info.param.bitCount);
                         });

TEST(LDibl, PlainBmpFilesAreReadByteForByte)
{
    std::vector<uint8_t> packed = QImageToPackedDib(Photo(), 4);
    std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    const std::string path = testsupport::HomePath("plain.bmp");
    testsupport::WriteFile(path, std::string(file.begin(), file.end()));
    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(path.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    // Equal bytes mean that the header, the colour table and the rows were all taken over: a plain
    // BMP is not decoded and packed again.
    EXPECT_EQ(Bytes(dib), packed);
    GlobalFree(dib);
}

TEST(LDibl, OtherBmpFormsBecomePlainDibs)
{
    // A run-length encoded 8-bit file: 3 x 1 pixels 0 1 1.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RLE8;
    // Two colours of four bytes each, which is why eight bytes of table are added below. Without
    // this field an 8-bit DIB is taken to have 256 entries, and the pixels would be looked for too
    // far on.
    h.biClrUsed = 2;
    const std::vector<uint8_t> rle = {1, 0, 2, 1, 0, 1};
    h.biSizeImage = DWORD(rle.size());
    std::vector<uint8_t> packed(sizeof h);
    std::memcpy(packed.data(), &h, sizeof h);
    // A table entry is stored as blue, green, red and a zero, so the second colour is red, which
    // the pixel check below expects.
    const uint8_t table[] = {0, 0, 0, 0, 0, 0, 0xFF, 0};
    packed.insert(packed.end(), table, table + 8);
    packed.insert(packed.end(), rle.begin(), rle.end());
    std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    const std::string path = testsupport::HomePath("rle.bmp");
    testsupport::WriteFile(path, std::string(file.begin(), file.end()));

    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(path.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    std::vector<uint8_t> out = Bytes(dib);
    // Offset 16 is the compression field: the run-length coding must be gone from the result,
    // while the depth stays at 8 bits.
    EXPECT_EQ(ReadLE32(out.data() + 16), BI_RGB);
    EXPECT_EQ(ReadLE16(out.data() + 14), 8);
    QImage image = PictureOf(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 0, 0));
    GlobalFree(dib);
}

TEST(LDibl, GifPicturesKeepTheirPalette)
{
    // 2 x 1 pixels, colours red and white, LZW codes clear 0 1 end.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF,
                                 0xFF, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, ';'};
    const std::string path = testsupport::HomePath("two.gif");
    testsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(gif), sizeof gif));
    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(path.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    // Two colours need one bit per pixel, so the DIB is not widened to 8 or 24 bits.
    EXPECT_EQ(BitCountOf(dib), 1);
    QImage image = PictureOf(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    GlobalFree(dib);
}

TEST(LDibl, WindowsAndCodePagePathsAreFound)
{
    const std::string path = testsupport::HomePath("Gr\xC3\xBCn.png");
    HGLOBAL bmp = BmpImage(Photo(), 24);
    ASSERT_EQ(ldibl4Save(bmp, path.c_str()), LDIBL_OK) << ldibl::LastErrorText();
    GlobalFree(bmp);
    // Turns the path into the form a Windows program would pass: a drive letter in front and
    // backslashes between the folders. The library must drop the first and turn round the second
    // to find the file.
    std::string windows = "C:" + path;
    for (char& ch : windows)
        if (ch == '/')
            ch = '\\';
    // The two UTF-8 bytes of the letter become the single byte it has in Windows-1252, which is
    // not valid UTF-8. The path then matches the file on disk only after conversion.
    windows.replace(windows.find("\xC3\xBC"), 2, "\xFC"); // the same name in Windows-1252
    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(windows.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    GlobalFree(dib);
}

struct ReadFailure {
    const char* name;
    const char* content; // null: no file at all
    // The length is given separately because the contents hold zero bytes, at which a plain C
    // string would end.
    size_t size;
    int code;
};

class UnreadablePicture : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(UnreadablePicture, GivesNoPictureAndAReason)
{
    const auto& c = GetParam();
    const std::string path = testsupport::HomePath(std::string("bad/") + c.name);
    if (c.content)
        testsupport::WriteFile(path, std::string(c.content, c.size));
    // Starts with a value that is not null, so the check below shows that a failed read clears the
    // result itself.
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(0x1);
    EXPECT_EQ(ldibl4Read(path.c_str(), &dib), c.code);
    EXPECT_EQ(dib, nullptr);
    EXPECT_FALSE(ldibl::LastErrorText().empty());
}

// A missing and an empty file count as file errors, contents that cannot be decoded as format
// errors. The cut files begin with the right signature but end inside the header: cut.bmp has 20
// bytes, the 14 of the file header and 6 of the next.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadablePicture,
    ::testing::Values(ReadFailure{"missing.bmp", nullptr, 0, LDIBL_ERR_FILE},
                      ReadFailure{"empty.bmp", "", 0, LDIBL_ERR_FILE},
                      ReadFailure{"text.png", "just some text, no picture", 26, LDIBL_ERR_FORMAT},
                      ReadFailure{"cut.bmp", "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x04\0", 20, LDIBL_ERR_FORMAT},
                      ReadFailure{"cut.png", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18, LDIBL_ERR_FORMAT},
                      ReadFailure{"cut.pcx", "\x0a\x05\x01\x08", 4, LDIBL_ERR_FORMAT}),
    [](const ::testing::TestParamInfo<ReadFailure>& info) {
        // Test names may hold just letters, digits and underscores, so cut.bmp becomes cut_bmp.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(LDibl, NullArgumentsAreRefused)
{
    HGLOBAL out = nullptr;
    EXPECT_EQ(ldibl4Read(nullptr, &out), LDIBL_ERR_ARGUMENT);
    // An empty path is refused as an argument error, like a null one, before any file is looked
    // for.
    EXPECT_EQ(ldibl4Read("", &out), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4Read("x.bmp", nullptr), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4PNG2Dib(nullptr, &out), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4Dib2PNG(nullptr, &out), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4Transform(nullptr, &out, 90, 0, 0), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4AdjustBrightness(nullptr, &out, 100), LDIBL_ERR_ARGUMENT);
    EXPECT_EQ(ldibl4Save(nullptr, "x.bmp"), LDIBL_ERR_ARGUMENT);
    // None of the refused calls has written to the result.
    EXPECT_EQ(out, nullptr);
}

class PngRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(PngRoundTrip, GivesTheVeryDibBack)
{
    const int bits = GetParam();
    QImage source = bits == 1 ? TwoColours() : Photo();
    // With 300 the picture gets 300 dpi across and 150 down. The two differ, so resolution fields
    // that were swapped or lost on the way through PNG would show in the byte comparison.
    for (int dpi : {0, 300}) {
        std::vector<uint8_t> packed = QImageToPackedDib(source, bits, dpi, dpi / 2);
        HGLOBAL bmp = Block(PackedDibToBmpFile(packed.data(), packed.size()));
        HGLOBAL png = nullptr;
        ASSERT_EQ(ldibl4Dib2PNG(bmp, &png), LDIBL_OK) << ldibl::LastErrorText();
        GlobalFree(bmp);
        // The block holds the PNG file exactly: signature first, IEND chunk last.
        std::vector<uint8_t> bytes = Bytes(png);
        // The check of the end below counts back from the size, so a short block must stop the
        // test first.
        ASSERT_GT(bytes.size(), 20u);
        EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0);
        // The last chunk ends with its type and a 4-byte checksum, so the type begins 8 bytes
        // before the end. Padding after the file would move it and fail here.
        EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 8, "IEND", 4), 0);

        HGLOBAL dib = nullptr;
        ASSERT_EQ(ldibl4PNG2Dib(png, &dib), LDIBL_OK) << ldibl::LastErrorText();
        GlobalFree(png);
        EXPECT_EQ(Bytes(dib), packed) << bits << " bits, " << dpi << " dpi";
        GlobalFree(dib);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PngRoundTrip, ::testing::Values(1, 4, 8, 24, 32));

TEST(LDibl, Png2DibRefusesOtherData)
{
    HGLOBAL dib = nullptr;
    HGLOBAL notPng = Block({'B', 'M', 0, 0});
    EXPECT_EQ(ldibl4PNG2Dib(notPng, &dib), LDIBL_ERR_FORMAT);
    GlobalFree(notPng);
    HGLOBAL bmp = BmpImage(Photo(), 24);
    HGLOBAL png = nullptr;
    ASSERT_EQ(ldibl4Dib2PNG(bmp, &png), LDIBL_OK);
    std::vector<uint8_t> bytes = Bytes(png);
    // Half the file still has the right signature and header, so the reader has to notice the
    // missing rest itself.
    bytes.resize(bytes.size() / 2);
    HGLOBAL cut = Block(bytes);
    EXPECT_EQ(ldibl4PNG2Dib(cut, &dib), LDIBL_ERR_FORMAT);
    EXPECT_EQ(dib, nullptr);
    GlobalFree(cut);

    // A chunk after the header that claims 2 GB in a few dozen bytes is
    // refused before the PNG reader allocates it.
    std::vector<uint8_t> whole = Bytes(png);
    // The first 33 bytes are the 8-byte signature and the whole header chunk: 4 bytes of length, 4
    // of type, 13 of data and 4 of checksum.
    std::vector<uint8_t> huge(whole.begin(), whole.begin() + 33);
    // The length comes first, highest byte first: 0x7FFFFFF0 is just under 2 GB, while 8 bytes
    // follow the chunk's type.
    const uint8_t chunk[] = {0x7F, 0xFF, 0xFF, 0xF0, 'z', 'T', 'X', 't', 'a', 0, 0, 0, 0, 0, 0, 0};
    huge.insert(huge.end(), std::begin(chunk), std::end(chunk));
    HGLOBAL claims = Block(huge);
    EXPECT_EQ(ldibl4PNG2Dib(claims, &dib), LDIBL_ERR_FORMAT);
    EXPECT_EQ(dib, nullptr);
    GlobalFree(claims);
    // The untouched file must pass the same check, or it would refuse good pictures as well.
    EXPECT_TRUE(ldibl::PngChunksFit(whole.data(), whole.size()));
    EXPECT_FALSE(ldibl::PngChunksFit(huge.data(), huge.size()));
    GlobalFree(png);
    GlobalFree(bmp);
}

TEST(LDibl, TransformTurnsMirrorsAndKeepsTheBitCount)
{
    // Top-left black pixel of a white 1-bit picture 9 x 4.
    QImage source(9, 4, QImage::Format_RGB32);
    source.fill(qRgb(255, 255, 255));
    source.setPixel(0, 0, qRgb(0, 0, 0));
    HGLOBAL bmp = BmpImage(source, 1);
    // Angles turn counter-clockwise: at 90 the top-left pixel goes to the bottom left, (0, 8). The
    // first mirror swaps left and right, the second top and bottom, and both come before the turn.
    // In the last case the pixel first moves to (8, 0) and the turn then takes it to (0, 0);
    // turning first would have ended at (3, 8).
    struct Case {
        int angle, mirror1, mirror2;
        QSize size;
        QPoint black;
    } cases[] = {
        {0, 0, 0, {9, 4}, {0, 0}},  {90, 0, 0, {4, 9}, {0, 8}},  {180, 0, 0, {9, 4}, {8, 3}},
        {270, 0, 0, {4, 9}, {3, 0}}, {0, 1, 0, {9, 4}, {8, 0}},  {0, 0, 1, {9, 4}, {0, 3}},
        {0, 1, 1, {9, 4}, {8, 3}},  {90, 1, 0, {4, 9}, {0, 0}},
    };
    for (const auto& c : cases) {
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ldibl4Transform(bmp, &dib, c.angle, c.mirror1, c.mirror2), LDIBL_OK) << ldibl::LastErrorText();
        EXPECT_EQ(BitCountOf(dib), 1) << c.angle;
        QImage out = PictureOf(dib);
        EXPECT_EQ(out.size(), c.size) << c.angle << " " << c.mirror1 << c.mirror2;
        // Looks at each pixel, not just the black one, so a turn that smooths or leaves stray dots
        // also fails.
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                EXPECT_EQ(out.pixel(x, y), QPoint(x, y) == c.black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                    << "angle " << c.angle << " mirrors " << c.mirror1 << c.mirror2 << " at " << x << "," << y;
        GlobalFree(dib);
    }
    // The caller's image is untouched and still theirs.
    EXPECT_EQ(GlobalSize(bmp), 14u + 40u + 8u + 16u);
    GlobalFree(bmp);
}

TEST(LDibl, TransformKeepsTheResolutionFields)
{
    std::vector<uint8_t> packed = QImageToPackedDib(Photo(), 24, 300, 150);
    HGLOBAL withResolution = Block(PackedDibToBmpFile(packed.data(), packed.size()));
    HGLOBAL without = BmpImage(Photo(), 24);
    struct Case {
        HGLOBAL bmp;
        int angle;
        uint32_t x, y;
    } cases[] = {{withResolution, 0, 11811, 5906}, {withResolution, 90, 5906, 11811},
                 {withResolution, -270, 5906, 11811}, {withResolution, 30, 11811, 5906}, {without, 90, 0, 0}};
    for (const auto& c : cases) {
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ldibl4Transform(c.bmp, &dib, c.angle, 0, 0), LDIBL_OK);
        std::vector<uint8_t> out = Bytes(dib);
        // Offsets 24 and 28 hold the horizontal and the vertical resolution in the DIB header.
        EXPECT_EQ(ReadLE32(out.data() + 24), c.x) << c.angle;
        EXPECT_EQ(ReadLE32(out.data() + 28), c.y) << c.angle;
        GlobalFree(dib);
    }
    GlobalFree(withResolution);
    GlobalFree(without);
}

TEST(LDibl, TransformByAFreeAngleKeepsTwoColourPicturesAtOneBit)
{
    HGLOBAL bmp = BmpImage(TwoColours(), 1);
    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Transform(bmp, &dib, 45, 0, 0), LDIBL_OK);
    // A free angle puts pixels between the old ones, but mixing colours there would need more than
    // one bit, so the result must still have two colours.
    EXPECT_EQ(BitCountOf(dib), 1);
    QImage out = PictureOf(dib);
    EXPECT_EQ(out.size(), QSize(10, 10)); // (9 + 4) * cos 45 = 9.19
    GlobalFree(dib);
    GlobalFree(bmp);
}

TEST(LDibl, BrightnessLightensEveryColour)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(200, 10, 250));
    for (int bits : {8, 24}) {
        HGLOBAL bmp = BmpImage(source, bits);
        HGLOBAL dib = nullptr;
        ASSERT_EQ(ldibl4AdjustBrightness(bmp, &dib, 100), LDIBL_OK);
        EXPECT_EQ(BitCountOf(dib), bits);
        QImage out = PictureOf(dib);
        EXPECT_EQ(out.pixel(0, 0), qRgb(100, 100, 100)) << bits;
        // The amount is added to each channel and stops at 255: 200 and 250 both end at 255
        // instead of wrapping round, and 10 becomes 110.
        EXPECT_EQ(out.pixel(1, 0), qRgb(255, 110, 255)) << bits;
        GlobalFree(dib);
        GlobalFree(bmp);
    }
}

TEST(LDibl, PcxBlockHoldsTheWholeFile)
{
    HGLOBAL bmp = BmpImage(Photo(), 24);
    HGLOBAL pcx = nullptr;
    ASSERT_EQ(ldibl4BmpTo24BitPCX(bmp, &pcx), LDIBL_OK);
    std::vector<uint8_t> bytes = Bytes(pcx);
    std::string error;
    // The block is decoded directly in memory, with its full size, so bytes missing at the end
    // would show as an error or a difference.
    QImage back = ldibl::DecodePcx(bytes.data(), bytes.size(), &error);
    ASSERT_FALSE(back.isNull()) << error;
    EXPECT_EQ(MaxDifference(Photo(), back), 0);
    GlobalFree(pcx);
    GlobalFree(bmp);
}

TEST(LDibl, FailedPcxConversionLeavesAValidEmptyBlock)
{
    HGLOBAL damaged = Block({'B', 'M', 1, 2, 3});
    // Both kinds of bad input must behave alike. The cast gives the two list elements the same
    // type, which the loop needs.
    for (HGLOBAL input : {damaged, static_cast<HGLOBAL>(nullptr)}) {
        HGLOBAL pcx = nullptr;
        EXPECT_NE(ldibl4BmpTo24BitPCX(input, &pcx), LDIBL_OK);
        ASSERT_NE(pcx, nullptr);
        // The failure is told by the return code, yet the caller still gets a block of size 0 that
        // can be locked and must be freed, so code that locks the result without asking first does
        // not meet a null handle.
        EXPECT_EQ(GlobalSize(pcx), 0u);
        EXPECT_NE(GlobalLock(pcx), nullptr);
        GlobalUnlock(pcx);
        GlobalFree(pcx);
    }
    GlobalFree(damaged);
}

TEST(LDibl, SaveRefusesWhatItCannotWriteAndKeepsTheOldFile)
{
    HGLOBAL bmp = BmpImage(Photo(), 24);
    EXPECT_EQ(ldibl4Save(bmp, testsupport::HomePath("x.gif").c_str()), LDIBL_ERR_UNSUPPORTED);
    EXPECT_EQ(ldibl4Save(bmp, testsupport::HomePath("x").c_str()), LDIBL_ERR_UNSUPPORTED);
    // Format 77 is unknown, and the valid extension of the path does not stand in for it.
    EXPECT_EQ(ldibl4SaveEx(bmp, 77, testsupport::HomePath("x.bmp").c_str(), 0), LDIBL_ERR_UNSUPPORTED);
    // Whether TIFF can be written depends on the image plugins that Qt finds, so the refusal is
    // expected just where the writer is missing.
    if (!QImageWriter::supportedImageFormats().contains("tiff")) {
        EXPECT_EQ(ldibl4Save(bmp, testsupport::HomePath("x.tif").c_str()), LDIBL_ERR_UNSUPPORTED);
    }
    EXPECT_EQ(ldibl4Save(bmp, (testsupport::Home() + "/no/such/folder/x.png").c_str()), LDIBL_ERR_WRITE);

    const std::string path = testsupport::HomePath("keep.png");
    testsupport::WriteFile(path, "old contents");
    HGLOBAL damaged = Block({'B', 'M', 1, 2, 3});
    EXPECT_EQ(ldibl4Save(damaged, path.c_str()), LDIBL_ERR_FORMAT);
    // A damaged picture must be found out before the target is opened for writing, or the old file
    // would be lost to a failed save.
    EXPECT_EQ(testsupport::ReadFile(path), "old contents");
    GlobalFree(damaged);

    // An explicit format wins over the extension; JPEG takes its quality.
    const std::string jpeg = testsupport::HomePath("photo.pic");
    ASSERT_EQ(ldibl4SaveEx(bmp, LDIBL_FORMAT_JPEG, jpeg.c_str(), 100), LDIBL_OK);
    // A JPEG file begins with these two bytes, so the format given in the call was used and not
    // the unknown extension.
    EXPECT_EQ(testsupport::ReadFile(jpeg).substr(0, 2), "\xFF\xD8");
    GlobalFree(bmp);
}

TEST(LDibl, OpenDialogsHandTheChosenPathBack)
{
    std::vector<ldibl::OpenRequest> requests;
    // Stands in for the dialog: it keeps what the library asked for and answers with a fixed path.
    ldibl::SetPictureChooser([&](const ldibl::OpenRequest& r, std::string* chosen) {
        requests.push_back(r);
        *chosen = "/pictures/Gr\xC3\xBCn.png";
        return true;
    });
    std::string path = "C:\\old\\logo.bmp";
    EXPECT_NE(ldibl4Open(nullptr, path, "C:\\start", LDIBL_INTERFACE_LEVEL, 7, 0), 0);
    EXPECT_EQ(path, "/pictures/Gr\xC3\xBCn.png"); // as the file system has it
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].clipart);
    // The paths reach the chooser already in the form of the file system: without the drive letter
    // and with forward slashes.
    EXPECT_EQ(requests[0].currentFile, "/old/logo.bmp");
    EXPECT_EQ(requests[0].startFolder, "/start");
    EXPECT_EQ(requests[0].languageId, 7);

    std::string clip;
    EXPECT_NE(ldibl4OpenClipart(nullptr, clip, LDIBL_INTERFACE_LEVEL, 7), 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].clipart);
    EXPECT_EQ(requests[1].startFolder, ldibl::ClipartFolder());

    // Cancelled: 0 and the path unchanged.
    ldibl::SetPictureChooser([](const ldibl::OpenRequest&, std::string*) { return false; });
    std::string kept = "kept";
    // A null start folder is allowed.
    EXPECT_EQ(ldibl4Open(nullptr, kept, nullptr, LDIBL_INTERFACE_LEVEL, 0, 0), 0);
    EXPECT_EQ(kept, "kept");
    // A name in any script, however long, comes back whole.
    std::string greek;
    // Two bytes a letter make 200 bytes for each name, which still fits a file system's limit of
    // 255. The whole path has 1 + 200 + 1 + 200 + 4 = 406 bytes, more than the 260 of a classic
    // Windows path buffer.
    for (int i = 0; i < 100; ++i)
        greek += "\xCE\xB1";
    ldibl::SetPictureChooser([&](const ldibl::OpenRequest&, std::string* chosen) {
        *chosen = "/" + greek + "/" + greek + ".png";
        return true;
    });
    std::string chosen;
    EXPECT_NE(ldibl4Open(nullptr, chosen, nullptr, LDIBL_INTERFACE_LEVEL, 0, 0), 0);
    EXPECT_EQ(chosen, "/" + greek + "/" + greek + ".png");

    // Without a display no dialog is shown.
    ldibl::SetPictureChooser({});
    EXPECT_EQ(ldibl4OpenClipart(nullptr, kept, LDIBL_INTERFACE_LEVEL, 0), 0);
}

// Beside the preview the file list is narrower than Qt's own dialog has it:
// its size and type columns still show their texts whole ("879 bytes",
// "PNG image"), the name column taking the room that is left.
TEST(LDibl, TheOpenDialogsFileColumnsShowSizeAndTypeWhole)
{
    testsupport::WidgetApplication();
    // Qt's dialog keeps its columns in the user's settings: the test's own,
    // empty ones, so that the dialog starts from Qt's column widths.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(testsupport::HomePath("config")));
    const std::string folder = testsupport::HomePath("pictures");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Photo().save(QString::fromStdString(folder + "/a-rather-long-name-of-a-picture.png")));
    ldibl::OpenRequest request;
    request.startFolder = folder;
    std::unique_ptr<QFileDialog> dialog = ldibl::MakeOpenDialog(request);
    dialog->show();
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    QAbstractItemModel* model = files->model();
    QModelIndex row;
    // The folder is listed in the background, so the test waits in steps of 20 ms, up to 200 times
    // or about 4 seconds, until the first row exists and its size column has a text.
    for (int tries = 0; tries < 200 && !row.isValid(); ++tries) {
        QTest::qWait(20);
        const QModelIndex root = files->rootIndex();
        if (model->rowCount(root) > 0 && !model->index(0, 1, root).data().toString().isEmpty())
            row = model->index(0, 0, root);
    }
    ASSERT_TRUE(row.isValid()) << "the folder was listed";
    QApplication::processEvents();
    // An item view's cell shows its text between margins of the style's
    // focus frame and one pixel.
    const int margin = files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1;
    for (int column : {1, 2}) {
        const QString text = model->index(row.row(), column, row.parent()).data().toString();
        ASSERT_FALSE(text.isEmpty()) << column;
        // The cell needs the width of the text plus the margin on both sides; anything less would
        // cut the text short.
        EXPECT_GE(files->header()->sectionSize(column), files->fontMetrics().horizontalAdvance(text) + 2 * margin)
            << text.toStdString();
        EXPECT_FALSE(files->isColumnHidden(column));
    }
    EXPECT_GT(files->header()->sectionSize(0), 0);
    dialog->hide();
    // The dialog goes before the settings path is put back, so that what it saves while closing
    // still lands in the test's own folder.
    dialog.reset();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// The open dialog's preview: a picture larger than the box is made smaller
// in its own proportions, a smaller one keeps its size, and a file that is
// no picture (or is missing) shows nothing.
TEST(LDibl, ThePreviewShowsThePictureInItsProportions)
{
    const auto picture = [](const char* name, int w, int h) {
        const std::string path = testsupport::HomePath(std::string("preview/") + name);
        testsupport::WriteFile(path, "");
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        // The format is named, so the picture is written as PNG whatever the file's name says.
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    };
    struct Case {
        std::string path;
        QSize pixels;
        QSize shown;
    };
    const std::string text = testsupport::HomePath("preview/notes.png");
    testsupport::WriteFile(text, "not a picture at all");
    // The box is 180 pixels. 400 x 200 is scaled by 0.45 to 180 x 90, and 90 x 360 by 0.5 to 45 x
    // 180, so the longer side decides. Without a picture the pixel size is an invalid QSize, while
    // a null image reports 0 x 0.
    const Case cases[] = {
        {picture("wide.png", 400, 200), QSize(400, 200), QSize(180, 90)},
        {picture("high.png", 90, 360), QSize(90, 360), QSize(45, 180)},
        {picture("small.png", 50, 30), QSize(50, 30), QSize(50, 30)},
        {text, QSize(), QSize(0, 0)},
        {testsupport::HomePath("preview/missing.png"), QSize(), QSize(0, 0)},
        {std::string(), QSize(), QSize(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with a valid size, so the failing cases show that the function resets it.
        QSize pixels(1, 1);
        const QImage shown = ldibl::PreviewPicture(c.path, 180, &pixels);
        EXPECT_EQ(pixels, c.pixels);
        EXPECT_EQ(shown.size(), c.shown);
        // The mask leaves alpha out and compares the colour alone; the middle pixel lies well away
        // from edges that scaling could blend.
        if (!shown.isNull())
            EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, 0xFF0000u);
    }
}

TEST(LDibl, TheClipArtButtonHandsThePictureOnAndReportsAFailure)
{
    std::vector<std::u16string> boxes;
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    std::string chosen = "kept";
    EXPECT_FALSE(ldibl::HasClipArtButton());
    // Without a button set, pressing does nothing and answers false, even with a null owner.
    EXPECT_FALSE(ldibl::PressClipArtButton(nullptr, &chosen));

    // A chosen picture comes back as a native path for the file-name edit.
    HWND seen = nullptr;
    ldibl::SetClipArtButton([&](HWND owner, std::string* picture) {
        seen = owner;
        *picture = "C:\\ClipArt\\bird.bmp";
        return true;
    });
    // The handle is a made-up number: it is compared below but belongs to no window.
    EXPECT_TRUE(ldibl::PressClipArtButton(LongToHwnd(12), &chosen));
    EXPECT_EQ(chosen, "/ClipArt/bird.bmp");
    EXPECT_EQ(seen, LongToHwnd(12));

    // Nothing chosen, or a failing browser: nothing is taken; the failure is
    // shown with its text and the dialog stays.
    chosen = "kept";
    ldibl::SetClipArtButton([](HWND, std::string*) { return false; });
    EXPECT_FALSE(ldibl::PressClipArtButton(nullptr, &chosen));
    // The exception must not leave PressClipArtButton; its text goes to the message box instead.
    ldibl::SetClipArtButton([](HWND, std::string*) -> bool { throw std::runtime_error("no clip-art browser"); });
    EXPECT_FALSE(ldibl::PressClipArtButton(nullptr, &chosen));
    EXPECT_EQ(chosen, "kept");
    // Exactly one box: the browser that chose nothing reported no failure.
    EXPECT_EQ(boxes, std::vector<std::u16string>{u"no clip-art browser"});

    // Both functions set here refer to local variables, so they are removed before the test ends.
    ldibl::SetClipArtButton({});
    SetMessageBoxHook(nullptr);
}

} // namespace

// A long thin picture turned by a free angle has a bounding box far larger
// than itself: a JPEG of 719 bytes (64781 x 6 pixels) turned by 33 degrees
// once asked for 7.67 GB. Such results are refused before they are made.
TEST(LDibl, AFreeTurnThatWouldMakeAHugePictureIsRefused)
{
    const std::string jpeg = std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/picture-turn-huge.jpg";
    HGLOBAL dib = nullptr;
    ASSERT_EQ(ldibl4Read(jpeg.c_str(), &dib), LDIBL_OK) << ldibl::LastErrorText();
    const std::vector<uint8_t> packed = Bytes(dib);
    GlobalFree(dib);
    HGLOBAL bmp = Block(PackedDibToBmpFile(packed.data(), packed.size()));

    // At 33 degrees the box is about 54330 x 35290, some 1.9 billion pixels, which at four bytes
    // each is the 7.67 GB named above. Quarter and half turns only swap or keep the sides, so
    // those results stay at 64781 * 6 = 388686 pixels and are made.
    struct Case {
        int angle;
        int result;
    } cases[] = {{33, LDIBL_ERR_MEMORY}, {-45, LDIBL_ERR_MEMORY}, {90, LDIBL_OK}, {180, LDIBL_OK}};
    for (const Case& c : cases) {
        // Not null at first, so the refused cases prove that the result is cleared.
        HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(ldibl4Transform(bmp, &out, c.angle, 0, 0), c.result) << c.angle;
        if (c.result == LDIBL_OK) {
            ASSERT_NE(out, nullptr);
            GlobalFree(out);
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_NE(ldibl::LastErrorText().find("too large"), std::string::npos) << ldibl::LastErrorText();
        }
    }
    GlobalFree(bmp);
}

TEST(LDibl, FreeTurnsUpToTheLimitAreMade)
{
    // 12000 x 1 turned by 45 degrees: a box of 8487 x 8487, 72 million
    // pixels, is within the limit of 100 million; 15000 x 1 gives 112
    // million and is refused.
    EXPECT_FALSE(ldibl::TransformImage(QImage(12000, 1, QImage::Format_Mono), 45, false, false).isNull());
    EXPECT_TRUE(ldibl::TransformImage(QImage(15000, 1, QImage::Format_Mono), 45, false, false).isNull());
}

}  // namespace l_dibl_test
