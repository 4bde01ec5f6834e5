// The picture helpers over the picture library: the BMP file image handed to
// it, turning with whole degrees, mirroring, brightening, saving, the PNG
// road of embedded pictures, enhanced-metafile header and bits, and damaged
// bitmaps.
#include "designer/model/services/ReadPictureFile.h"

#include "components/ldibl/LDibl.h"
#include "platform/win/gdi/Dib.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace picture_helpers_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Hands the caller a new movable global block holding a copy of the bytes. An empty vector skips
// the copy, because its data() may be null and must not reach memcpy; Damaged(0) takes this path.
HGLOBAL Block(const Bytes& bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies a block out without freeing it, so the caller still owns the handle. The size comes from
// GlobalSize, and the exact comparisons below hold only if that answers the requested size with no
// rounding up.
Bytes BlockBytes(HGLOBAL block)
{
    Bytes bytes(GlobalSize(block));
    if (!bytes.empty())
        std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
}

// The block is handed on to the TDib and not kept here, so no test that uses this frees it.
std::unique_ptr<TDib> DibOf(const Bytes& packed)
{
    return std::make_unique<TDib>(Block(packed), true);
}

// A 3 x 2 picture, every pixel its own colour.
QImage Colours()
{
    QImage image(3, 2, QImage::Format_RGB32);
    // Six different colours in row order, so a pixel that lands in the wrong place changes the
    // picture: (1, 1) takes index 1 * 3 + 1 = 4, cyan.
    const QRgb colours[6] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                             qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, colours[y * 3 + x]);
    return image;
}

// A 1-bit picture of 5 x 3: a diagonal of black on white.
QImage Mono()
{
    // Five pixels do not fill a byte, so the 1-bit rows carry padding. There are exactly two
    // colours, which the short colour table case below relies on.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < 3; ++i)
        image.setPixel(i, i, qRgb(0, 0, 0));
    return image;
}

// An 8-bit picture with a full table of 256 greys.
QImage Greys()
{
    QImage image(16, 16, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(qRgb(i, i, i));
    // The table must be set before the pixels: in an indexed image setPixel takes a table index
    // and refuses one beyond the table.
    image.setColorTable(table);
    // The indexes run from 0 to 15 * 16 + 15 = 255, so every table entry is used once and a lost
    // or shifted entry shows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, uint(y * 16 + x));
    return image;
}

// Decodes through the packed bytes, so the header and colour table are checked along with the
// bits. The result is converted to one format because QImage comparison also looks at the format,
// and the bitmaps compared here differ in depth.
QImage PictureOf(const TDib& dib)
{
    std::string error;
    const Bytes bytes = dib.Bytes();
    QImage image = PackedDibToQImage(bytes.data(), bytes.size(), &error);
    EXPECT_FALSE(image.isNull()) << error;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Reads byte by byte, as fields of a BMP file image do not sit on their natural alignment. The
// bytes 0x42 0x4D give 0x4D42.
uint16_t Le16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The bytes are widened to unsigned before shifting; shifting a promoted int by 24 would run into
// the sign bit for values from 0x80 up.
uint32_t Le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Packed DIBs that no helper may take: short, lying about their sizes,
// impossible dimensions.
Bytes Damaged(int which)
{
    // Starts from a good 24-bit DIB and spoils one thing per case, so a refusal points at that one
    // check. The good block is 64 bytes: a 40-byte header and two rows of 9 bytes padded to 12.
    // Case 2 therefore leaves 59. Case 5 sets a height of -2147483648, which has no positive
    // counterpart in 32 bits.
    Bytes good = QImageToPackedDib(Colours(), 24);
    Bytes b = good;
    switch (which) {
    case 0: return {};
    case 1: return Bytes(good.begin(), good.begin() + 10); // cut inside the header
    case 2: b.resize(good.size() - 5); return b;           // bits cut short
    case 3: b[0] = 0xFF; b[1] = 0xFF; b[2] = 0xFF; b[3] = 0x7F; return b; // header size beyond the block
    case 4: b[4] = 0xFF; b[5] = 0xFF; b[6] = 0xFF; b[7] = 0x7F; return b; // absurd width
    case 5: b[8] = 0; b[9] = 0; b[10] = 0; b[11] = 0x80; return b;       // most negative height
    case 6: b[14] = 7; return b;                                         // no such bit count
    case 7: {                                                            // colour table beyond the block
        // An 8-bit DIB is used because it has a colour table. At 4 bytes an entry, 65535 entries
        // would need 262140 bytes, far more than the block holds.
        Bytes m = QImageToPackedDib(Mono(), 8);
        m[32] = 0xFF; m[33] = 0xFF; // biClrUsed 65535
        return m;
    }
    default: return b;
    }
}

} // namespace

// ------------------------------------------------------------------ file image

struct FileImageCase {
    // Becomes part of the test name through the generator at the end of the suite, so it must be
    // unique and hold only letters, digits or underscores.
    const char* name;
    // A function and not the bytes themselves, so the DIB is built while the test runs and not
    // when the suite is registered.
    std::function<Bytes()> packed;
    uint32_t headerToBits; // bytes from the info header to the bits
};

class BmpFileImage : public ::testing::TestWithParam<FileImageCase> {};

// The expected image is a 14-byte file header followed by the packed DIB, byte for byte. The size
// is asserted before the slice at 14, since a shorter image would put that iterator past the end.
TEST_P(BmpFileImage, HasTheFileHeaderBeforeTheUnchangedDib)
{
    const auto& c = GetParam();
    const Bytes packed = c.packed();
    TDib dib(Block(packed), true);
    HGLOBAL bmp = DibToGlobalBmp(&dib);
    ASSERT_NE(bmp, nullptr);
    const Bytes file = BlockBytes(bmp);
    GlobalFree(bmp);
    ASSERT_EQ(file.size(), packed.size() + 14);
    EXPECT_EQ(Le16(file, 0), 0x4D42);               // "BM"
    EXPECT_EQ(Le32(file, 2), packed.size() + 14);   // bfSize
    EXPECT_EQ(Le16(file, 6), 0);
    EXPECT_EQ(Le16(file, 8), 0);
    // The offset counts from the start of the file: the 1-bit picture has 40 + 2 * 4 = 48 bytes
    // before its bits, so 62 is expected.
    EXPECT_EQ(Le32(file, 10), 14 + c.headerToBits); // bfOffBits
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()), packed);
}

INSTANTIATE_TEST_SUITE_P(
    BitCounts, BmpFileImage,
    ::testing::Values(
        FileImageCase{"OneBit", [] { return QImageToPackedDib(Mono(), 1); }, 40 + 2 * 4},
        FileImageCase{"EightBitFullTable", [] { return IndexedImageToPackedDib(Greys(), 8); }, 40 + 256 * 4},
        FileImageCase{"EightBitShortTable",
                      [] {
                          // The picture's two colours only: biClrUsed 2.
                          Bytes b = QImageToPackedDib(Mono(), 8);
                          // Makes sure the case tests what it claims. With a count of 0 here an
                          // 8-bit DIB would mean 256 entries, and the bits would start at 1064
                          // instead of 48.
                          EXPECT_EQ(Le32(b, 32), 2u);
                          return b;
                      },
                      40 + 2 * 4},
        FileImageCase{"TwentyFourBit", [] { return QImageToPackedDib(Colours(), 24); }, 40},
        FileImageCase{"TrailingBytesInTheBlock",
                      [] {
                          Bytes b = QImageToPackedDib(Colours(), 24);
                          // Extra bytes behind the bits must lengthen the file, 64 + 6 + 14 = 84,
                          // but not move the bits, which still start at 54.
                          b.insert(b.end(), 6, 0);
                          return b;
                      },
                      40}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ turning

struct TurnCase {
    double angle;
    int passed;        // the whole degrees the library must be given
    int width, height; // of the result for the 3 x 2 picture
};

class TurnAngle : public ::testing::TestWithParam<TurnCase> {};

// Checks the result twice: its size against the table, then its bytes against a direct library
// call with the whole degrees. The second check catches an angle that was rounded but happens to
// give the same box.
TEST_P(TurnAngle, IsCutToWholeDegreesTowardsZero)
{
    const auto& c = GetParam();
    auto source = DibOf(QImageToPackedDib(Colours(), 24));
    std::unique_ptr<TDib> turned(TransformDib(source.get(), c.angle, 0, 0));
    ASSERT_NE(turned, nullptr);
    const QImage picture = PictureOf(*turned);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);

    // Exactly what the library makes of the whole degrees.
    HGLOBAL bmp = DibToGlobalBmp(source.get());
    HGLOBAL expected = nullptr;
    ASSERT_EQ(ldibl4Transform(bmp, &expected, c.passed, 0, 0), LDIBL_OK);
    EXPECT_EQ(turned->Bytes(), BlockBytes(expected));
    // The direct call leaves two blocks with the test, the file image that went in and the result
    // that came out.
    GlobalFree(expected);
    GlobalFree(bmp);
}

// -90.5 must become -90, where rounding down would give -91, and 0.99 must leave the picture
// unturned. At 45 degrees the box side is (3 + 2) * 0.707 = 3.54, which becomes 4.
INSTANTIATE_TEST_SUITE_P(Angles, TurnAngle,
                         ::testing::Values(TurnCase{90.0, 90, 2, 3}, TurnCase{90.9, 90, 2, 3},
                                           TurnCase{-90.5, -90, 2, 3}, TurnCase{0.99, 0, 3, 2},
                                           TurnCase{180.7, 180, 3, 2}, TurnCase{45.7, 45, 4, 4}));

// At 45 degrees both sides of the box are about 43 * 0.707 = 30.4. At 46 they are about 29.9 and
// 30.9, so the two results cannot have equal bytes by chance.
TEST(TransformDib, FortyFiveAndAFractionTurnsAsFortyFiveNotFortySix)
{
    // A longer picture, so that 45 and 46 degrees give different boxes.
    QImage long_(40, 3, QImage::Format_RGB32);
    long_.fill(Qt::red);
    auto source = DibOf(QImageToPackedDib(long_, 24));
    std::unique_ptr<TDib> at457(TransformDib(source.get(), 45.7, 0, 0));
    std::unique_ptr<TDib> at45(TransformDib(source.get(), 45.0, 0, 0));
    std::unique_ptr<TDib> at46(TransformDib(source.get(), 46.0, 0, 0));
    ASSERT_TRUE(at457 && at45 && at46);
    EXPECT_EQ(at457->Bytes(), at45->Bytes());
    EXPECT_NE(at457->Bytes(), at46->Bytes());
}

// These angles do not fit an int, and converting such a double is undefined in C++. The range
// therefore has to be checked before the cut to whole degrees.
TEST(TransformDib, AnglesNoWholeDegreeHoldsGiveNoPicture)
{
    auto source = DibOf(QImageToPackedDib(Colours(), 24));
    for (double angle : {1e12, -1e12, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(TransformDib(source.get(), angle, 0, 0), nullptr) << angle;
}

// ------------------------------------------------------------------ mirroring

struct MirrorCase {
    // Bit 1 swaps left and right, bit 2 top and bottom. The last case, 4 | 1, shows that a further
    // bit is ignored and not refused.
    int flags;
    bool leftRight, topBottom;
};

class Mirror : public ::testing::TestWithParam<MirrorCase> {};

// Besides the pixels this pins down ownership: the result has a block of its own and the source
// keeps its bytes, so both can be released separately.
TEST_P(Mirror, FlipsByFlagBitsIntoANewBitmap)
{
    const auto& c = GetParam();
    auto source = DibOf(QImageToPackedDib(Colours(), 24));
    const Bytes before = source->Bytes();
    std::unique_ptr<TDib> mirrored(MirrorDib(source.get(), c.flags));
    ASSERT_NE(mirrored, nullptr);
    EXPECT_NE(mirrored->GetHandle(), source->GetHandle());
    EXPECT_EQ(source->Bytes(), before);
    const QImage from = Colours(), to = PictureOf(*mirrored);
    // Must hold before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(to.size(), from.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(to.pixel(x, y), from.pixel(c.leftRight ? 2 - x : x, c.topBottom ? 1 - y : y))
                << "flags " << c.flags << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Flags, Mirror,
                         ::testing::Values(MirrorCase{0, false, false}, MirrorCase{1, true, false},
                                           MirrorCase{2, false, true}, MirrorCase{3, true, true},
                                           MirrorCase{4 | 1, true, false}));

// With no flag set the caller still gets a separate object. Returning the source itself would make
// the two unique_ptrs delete it twice.
TEST(MirrorDib, NoFlagGivesAnEqualCopyTheCallerOwns)
{
    const Bytes packed = QImageToPackedDib(Mono(), 1);
    auto source = DibOf(packed);
    std::unique_ptr<TDib> copy(MirrorDib(source.get(), 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Bytes(), packed);
    source.reset(); // the copy lives on its own
    EXPECT_EQ(copy->Bytes(), packed);
}

// ------------------------------------------------------------------ brightness

TEST(AdjustDibBrightness, RaisesEveryColourAndLeavesTheSourceAlone)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(200, 10, 255));
    // At 8 bits the colours sit in the table, at 24 bits in the pixels themselves, so the two
    // depths cover both places where brightening must act.
    for (int bits : {8, 24}) {
        auto source = DibOf(QImageToPackedDib(image, bits));
        const Bytes before = source->Bytes();
        std::unique_ptr<TDib> bright(AdjustDibBrightness(source.get(), 100));
        ASSERT_NE(bright, nullptr) << bits;
        const QImage out = PictureOf(*bright);
        EXPECT_EQ(out.pixel(0, 0), qRgb(100, 100, 100)) << bits;
        // Each channel is raised by 100 and stops at 255: 200 would be 300 and becomes 255, 10
        // becomes 110, and 255 stays instead of wrapping round.
        EXPECT_EQ(out.pixel(1, 0), qRgb(255, 110, 255)) << bits;
        EXPECT_EQ(source->Bytes(), before);
    }
}

// ------------------------------------------------------------------ PNG road

TEST(EmbeddedPng, GivesBackTheSamePixels)
{
    for (const Bytes& packed : {QImageToPackedDib(Mono(), 1), IndexedImageToPackedDib(Greys(), 8),
                                QImageToPackedDib(Colours(), 24)}) {
        TDib dib(Block(packed), true);
        HGLOBAL bmp = DibToGlobalBmp(&dib);
        ASSERT_NE(bmp, nullptr);
        HGLOBAL png = nullptr;
        ASSERT_EQ(ldibl4Dib2PNG(bmp, &png), LDIBL_OK);
        GlobalFree(bmp);
        const Bytes pngBytes = BlockBytes(png);
        // The PNG signature alone takes 8 bytes, and its letters start at index 1.
        ASSERT_GT(pngBytes.size(), 8u);
        EXPECT_EQ(pngBytes[1], 'P');

        HGLOBAL back = nullptr;
        ASSERT_EQ(ldibl4PNG2Dib(png, &back), LDIBL_OK);
        GlobalFree(png);
        TDib read(back, true);
        EXPECT_EQ(PictureOf(read), PictureOf(dib));
        // Stricter than the pixel comparison: the bit count, the colour table and the row padding
        // must also survive the way through PNG.
        EXPECT_EQ(read.Bytes(), packed); // the plain DIB comes back as it was
    }
}

// ------------------------------------------------------------------ saving

TEST(SaveDibToFile, WritesByExtensionOrByExplicitFormat)
{
    auto dib = DibOf(QImageToPackedDib(Colours(), 24));
    const QImage expected = PictureOf(*dib);

    const std::string png = testsupport::HomePath("preview.png");
    ASSERT_TRUE(SaveDibToFile(dib.get(), png));
    std::unique_ptr<TDib> fromPng(ReadPictureFile(png));
    ASSERT_NE(fromPng, nullptr);
    EXPECT_EQ(PictureOf(*fromPng), expected);

    // The explicit format wins over a name that tells none.
    const std::string bmp = testsupport::HomePath("preview.dat");
    ASSERT_TRUE(SaveDibToFile(dib.get(), bmp, true, LDIBL_FORMAT_BMP, 0));
    std::ifstream in(bmp, std::ios::binary);
    // The parentheses round the first iterator keep this from being read as a function
    // declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(Le16(file, 0), 0x4D42);
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()), dib->Bytes());
}

// Covers three refusals: damaged bits, an unknown format number, and a name without an extension
// when no format is given. The first two aim at an existing file, so a save that opened its target
// before checking would empty it.
TEST(SaveDibToFile, FailsWithoutTouchingAnOldFile)
{
    auto dib = DibOf(QImageToPackedDib(Colours(), 24));
    const std::string old = testsupport::HomePath("old.png");
    {
        // The inner block closes the stream, so the old contents are on disk before the first save
        // is tried.
        std::ofstream out(old, std::ios::binary);
        out << "old contents";
    }
    auto damaged = DibOf(Damaged(2));
    EXPECT_FALSE(SaveDibToFile(damaged.get(), old));
    EXPECT_FALSE(SaveDibToFile(dib.get(), old, true, 77, 0)); // no such format
    EXPECT_FALSE(SaveDibToFile(dib.get(), testsupport::HomePath("noformat")));
    EXPECT_FALSE(std::filesystem::exists(testsupport::HomePath("noformat")));
    std::ifstream in(old, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old contents");
}

// ------------------------------------------------------------------ damaged bitmaps

class DamagedDib : public ::testing::TestWithParam<int> {};

TEST_P(DamagedDib, GivesNothingAndNeverCrashes)
{
    auto dib = DibOf(Damaged(GetParam()));
    EXPECT_EQ(DibToGlobalBmp(dib.get()), nullptr);
    EXPECT_EQ(TransformDib(dib.get(), 90.0, 0, 0), nullptr);
    EXPECT_EQ(MirrorDib(dib.get(), 3), nullptr);
    EXPECT_EQ(AdjustDibBrightness(dib.get(), 100), nullptr);
    // The extension is a valid one, so the refusal must come from the bitmap and not from the
    // name.
    const std::string path = testsupport::HomePath("damaged.png");
    EXPECT_FALSE(SaveDibToFile(dib.get(), path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The upper end is exclusive, giving 0 to 7. A new case in Damaged needs a higher end here; a
// number without a case returns the good DIB, and the test would fail.
INSTANTIATE_TEST_SUITE_P(Blocks, DamagedDib, ::testing::Range(0, 8));

// Runs the same calls for a null pointer and for a TDib without a block. An angle of 0 and no
// mirror flags must not count as nothing to do and hand back an object.
TEST(PictureHelpers, NoBitmapGivesNothing)
{
    TDib empty(nullptr, true);
    for (const TDib* dib : {static_cast<const TDib*>(nullptr), static_cast<const TDib*>(&empty)}) {
        EXPECT_EQ(DibToGlobalBmp(dib), nullptr);
        EXPECT_EQ(TransformDib(dib, 0.0, 1, 1), nullptr);
        EXPECT_EQ(MirrorDib(dib, 0), nullptr);
        EXPECT_EQ(AdjustDibBrightness(dib, 100), nullptr);
        EXPECT_FALSE(SaveDibToFile(dib, testsupport::HomePath("none.bmp")));
    }
}

// ------------------------------------------------------------------ enhanced metafiles

namespace {

// The smallest enhanced metafile: its header and the end record.
Bytes SmallestEmf()
{
    // 108 bytes of header record and 20 of end record, 128 in all. The vector starts zeroed, so
    // fields that are not set below stay 0.
    Bytes b(108 + 20, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0, 1);              // header record
    put(4, 108);
    put(8, 0), put(12, 0), put(16, 99), put(20, 49);         // bounds
    put(24, 0), put(28, 0), put(32, 2645), put(36, 1322);    // frame, 0.01 mm
    put(40, ENHMETA_SIGNATURE);
    put(44, 0x10000);
    put(48, uint32_t(b.size()));
    put(52, 2);             // records
    // The handle count has 16 bits, so its low byte is set alone; put would write over the two
    // bytes after it as well.
    b[56] = 1;              // handles
    put(72, 1024), put(76, 768), put(80, 270), put(84, 203); // device, millimetres
    // The device size again in micrometres, 270 mm * 1000. It starts at byte 100, just behind what
    // the test below asks for.
    put(100, 270000), put(104, 203000);
    put(108, 14);           // end record
    put(112, 20);
    put(120, 16);
    // The end record repeats its own size as its last field, matching the 20 at its start.
    put(124, 20);
    return b;
}

} // namespace

TEST(EnhMetaHelpers, AnswerTheHeaderAndTheBitsOfTheMetafile)
{
    const Bytes bits = SmallestEmf();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bits.size()), bits.data());
    ASSERT_NE(emf, nullptr);

    // With no buffer the call answers the size needed, the full 108 bytes.
    EXPECT_EQ(GetEnhMetaHeader(emf, 0, nullptr), 108u);
    // The picture object reads the first 100 bytes for the frame.
    ENHMETAHEADER header{};
    EXPECT_EQ(GetEnhMetaHeader(emf, 100, &header), 100u);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(header.rclFrame.right, 2645);
    EXPECT_EQ(header.rclFrame.bottom, 1322);
    // The header was zeroed, and the file holds 270000 here, so a 0 proves that nothing was
    // written past the requested 100 bytes.
    EXPECT_EQ(header.szlMicrometers.cx, 0); // beyond the 100 bytes asked

    const UINT size = GetEnhMetaBits(emf, 0, nullptr);
    ASSERT_EQ(size, bits.size());
    Bytes copy(size);
    EXPECT_EQ(GetEnhMetaBits(emf, size, copy.data()), size);
    EXPECT_EQ(copy, bits);
    // A buffer one byte short must give 0 and not a partial copy.
    EXPECT_EQ(GetEnhMetaBits(emf, size - 1, copy.data()), 0u); // too small a buffer

    // Copied through its bits, the metafile is the same again.
    HENHMETAFILE again = SetEnhMetaFileBits(UINT(copy.size()), copy.data());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetEnhMetaBits(again, 0, nullptr), size);
    DeleteEnhMetaFile(again);
    DeleteEnhMetaFile(emf);

    EXPECT_EQ(GetEnhMetaHeader(nullptr, 100, &header), 0u);
    EXPECT_EQ(GetEnhMetaBits(nullptr, size, copy.data()), 0u);
    // The handle was deleted above, so a stale handle has to be recognised and answered with 0,
    // just like a null one.
    EXPECT_EQ(GetEnhMetaBits(emf, size, copy.data()), 0u); // deleted
}

}  // namespace picture_helpers_test
