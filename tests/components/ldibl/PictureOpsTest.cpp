/*
 * Runs the picture operations on tiny images built in memory and compares the results with pixels,
 * sizes and bit depths worked out by hand. The turning tests share one six-colour picture, made by
 * Letters and read back by Pixels, so a misplaced pixel shows as a wrong letter in the grid.
 * Several tests repeat an operation on an indexed image, because there the result must stay
 * indexed. The last tests turn images into packed DIBs and back, and check how file names and
 * paths are interpreted.
 */
#include "components/ldibl/PictureOps.h"

#include "components/ldibl/LDibl.h"
#include "platform/win/gdi/Dib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace picture_ops_test {

namespace {

// Six colours named by letters: the picture
//   A B C
//   D E F
const QRgb A = qRgb(255, 0, 0), B = qRgb(0, 255, 0), C = qRgb(0, 0, 255), D = qRgb(255, 255, 0),
           E = qRgb(0, 255, 255), F = qRgb(255, 0, 255);

// The picture is drawn in RGB32 and then converted if Format_Indexed8 is asked for; another format
// value still gives RGB32.
QImage Letters(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb rows[2][3] = {{A, B, C}, {D, E, F}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, rows[y][x]);
    // The two resolutions differ so that a quarter turn that fails to swap them can be noticed.
    image.setDotsPerMeterX(4000);
    image.setDotsPerMeterY(8000);
    // The table is passed explicitly, so the indexes follow the letters: A is 0 and F is 5.
    if (format == QImage::Format_Indexed8)
        return image.convertToFormat(format, {A, B, C, D, E, F});
    return image;
}

// The alpha byte is forced to 255, so images compare by colour alone, whether or not their format
// stores alpha.
std::vector<std::vector<QRgb>> Pixels(const QImage& image)
{
    std::vector<std::vector<QRgb>> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            rows[size_t(y)].push_back(image.pixel(x, y) | 0xFF000000u);
    return rows;
}

using Grid = std::vector<std::vector<QRgb>>;

// mirror1 reverses the columns and mirror2 the rows. With angle 90 and mirror1, A B C / D E F
// first becomes C B A / F E D; the turn then makes the right column the top row, giving A D / B E
// / C F.
struct TurnCase {
    int angle;
    bool mirror1;
    bool mirror2;
    Grid expected;
};

class TurnAndMirror : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnAndMirror, MovesEveryPixelExactly)
{
    const auto& c = GetParam();
    for (auto format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
        QImage out = ldibl::TransformImage(Letters(format), c.angle, c.mirror1, c.mirror2);
        EXPECT_EQ(Pixels(out), c.expected) << "angle " << c.angle << " format " << format;
        EXPECT_EQ(out.format(), format);
    }
}

// Positive angles turn counter-clockwise as seen; mirroring comes first.
INSTANTIATE_TEST_SUITE_P(
    Quarters, TurnAndMirror,
    ::testing::Values(TurnCase{0, false, false, {{A, B, C}, {D, E, F}}},
                      TurnCase{90, false, false, {{C, F}, {B, E}, {A, D}}},
                      TurnCase{180, false, false, {{F, E, D}, {C, B, A}}},
                      TurnCase{270, false, false, {{D, A}, {E, B}, {F, C}}},
                      TurnCase{-90, false, false, {{D, A}, {E, B}, {F, C}}},
                      TurnCase{450, false, false, {{C, F}, {B, E}, {A, D}}},
                      TurnCase{0, true, false, {{C, B, A}, {F, E, D}}},
                      TurnCase{0, false, true, {{D, E, F}, {A, B, C}}},
                      TurnCase{0, true, true, {{F, E, D}, {C, B, A}}},
                      TurnCase{90, true, false, {{A, D}, {B, E}, {C, F}}}));

// The 3 by 2 picture becomes 2 by 3, so the 8000 dots per metre that ran down it now run across.
TEST(PictureOps, QuarterTurnsSwapTheResolution)
{
    QImage out = ldibl::TransformImage(Letters(), 90, false, false);
    EXPECT_EQ(out.dotsPerMeterX(), 8000);
    EXPECT_EQ(out.dotsPerMeterY(), 4000);
}

TEST(PictureOps, FreeAnglesGiveTheBoundingBoxFilledWhite)
{
    QImage square(10, 10, QImage::Format_RGB32);
    square.fill(qRgb(0, 0, 0));
    // The diagonal of a 10 by 10 square is 14.14, which takes 15 whole pixels.
    QImage out = ldibl::TransformImage(square, 45, false, false);
    EXPECT_EQ(out.size(), QSize(15, 15));
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(14, 14), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(7, 0), qRgb(0, 0, 0));  // a corner points straight up
    EXPECT_EQ(out.pixel(0, 7), qRgb(0, 0, 0));

    // A long bar turned by 30 degrees counter-clockwise rises to the right.
    QImage bar(40, 2, QImage::Format_RGB32);
    bar.fill(qRgb(0, 0, 0));
    QImage turned = ldibl::TransformImage(bar, 30, false, false);
    // The dark ends must lie top right and bottom left; a clockwise turn would put them in the
    // other two corners.
    EXPECT_EQ(turned.pixel(turned.width() - 3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(turned.pixel(2, turned.height() - 2), qRgb(0, 0, 0));
    EXPECT_EQ(turned.pixel(2, 1), qRgb(255, 255, 255));
}

// The uncovered corners need white, which the red and blue table lacks, so the table must grow
// from two colours to three.
TEST(PictureOps, FreeAnglesAddWhiteToATableWithoutIt)
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(1);
    QImage out = ldibl::TransformImage(indexed, 30, false, false);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_EQ(out.colorCount(), 3);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
}

// Sums are held within 0 to 255: 200 + 100 stops at 255, while 50 + 100 gives 150. A level of
// -1000 takes even white to black.
TEST(PictureOps, BrightnessAddsTheLevelToEveryChannel)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(200, 100, 50));
    image.setPixel(2, 0, qRgb(255, 255, 255));
    QImage brighter = ldibl::AdjustBrightness(image, 100);
    EXPECT_EQ(brighter.pixel(0, 0), qRgb(100, 100, 100));
    EXPECT_EQ(brighter.pixel(1, 0), qRgb(255, 200, 150));
    EXPECT_EQ(brighter.pixel(2, 0), qRgb(255, 255, 255));
    QImage darker = ldibl::AdjustBrightness(image, -1000);
    EXPECT_EQ(darker.pixel(2, 0), qRgb(0, 0, 0));

    QImage indexed = Letters(QImage::Format_Indexed8);
    QImage table = ldibl::AdjustBrightness(indexed, 100);
    ASSERT_EQ(table.format(), QImage::Format_Indexed8);
    // For an indexed image the table entries change and the pixel indexes stay, so red at index 0
    // reads as (255, 100, 100).
    EXPECT_EQ(table.pixelIndex(1, 1), indexed.pixelIndex(1, 1));
    EXPECT_EQ(table.pixel(0, 0), qRgb(255, 100, 100));
}

// minimumBits is the depth of the DIB the picture came from, or 0 for none. It raises the result
// but is not always a valid answer itself: true colour with 16 gives 24.
struct DibFormCase {
    const char* name;
    QImage image;
    int minimumBits;
    int expectedBits;
};

TEST(PictureOps, ImageToDibChoosesTheSmallestFormThatKeepsThePixels)
{
    QImage two(4, 1, QImage::Format_Indexed8);
    two.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    two.fill(1);
    QImage grey(4, 1, QImage::Format_Grayscale8);
    grey.fill(77);
    const DibFormCase cases[] = {
        {"two colours", two, 0, 1},
        {"two colours from a four-bit DIB", two, 4, 4},
        {"six colours", Letters(QImage::Format_Indexed8), 0, 4},
        {"indexed from a 24-bit DIB", two, 24, 24},
        {"grey levels", grey, 0, 8},
        {"true colour", Letters(), 0, 24},
        {"true colour from a 32-bit DIB", Letters(), 32, 32},
        {"true colour from a 16-bit DIB", Letters(), 16, 24},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> dib = ldibl::ImageToDib(c.image, c.minimumBits);
        // The DIB must hold at least the 40-byte info header before its bit count is read at
        // offset 14.
        ASSERT_GE(dib.size(), 40u) << c.name;
        EXPECT_EQ(ReadLE16(dib.data() + 14), c.expectedBits) << c.name;
        std::string error;
        QImage back = PackedDibToQImage(dib.data(), dib.size(), &error);
        EXPECT_EQ(Pixels(back), Pixels(c.image)) << c.name;
    }
}

// Case is ignored, and a dot counts only in the last path component, so "folder.png/file" has no
// extension. Unknown and absent extensions both give LDIBL_FORMAT_BY_EXTENSION.
TEST(PictureOps, FormatsFollowTheExtension)
{
    EXPECT_EQ(ldibl::FormatFromExtension("a/b/Label.BMP"), LDIBL_FORMAT_BMP);
    EXPECT_EQ(ldibl::FormatFromExtension("x.dib"), LDIBL_FORMAT_BMP);
    EXPECT_EQ(ldibl::FormatFromExtension("x.Png"), LDIBL_FORMAT_PNG);
    EXPECT_EQ(ldibl::FormatFromExtension("x.jpeg"), LDIBL_FORMAT_JPEG);
    EXPECT_EQ(ldibl::FormatFromExtension("x.jpe"), LDIBL_FORMAT_JPEG);
    EXPECT_EQ(ldibl::FormatFromExtension("x.pcx"), LDIBL_FORMAT_PCX);
    EXPECT_EQ(ldibl::FormatFromExtension("x.tiff"), LDIBL_FORMAT_TIFF);
    EXPECT_EQ(ldibl::FormatFromExtension("x.gif"), LDIBL_FORMAT_BY_EXTENSION);
    EXPECT_EQ(ldibl::FormatFromExtension("folder.png/file"), LDIBL_FORMAT_BY_EXTENSION);
    EXPECT_EQ(ldibl::FormatFromExtension("noextension"), LDIBL_FORMAT_BY_EXTENSION);
}

TEST(PictureOps, NarrowPathsBecomePathsOfThisSystem)
{
    EXPECT_EQ(ldibl::NativePicturePath("C:\\Pictures\\logo.bmp"), "/Pictures/logo.bmp");
    // "Grün" in UTF-8 stays; in Windows-1252 it is converted.
    EXPECT_EQ(ldibl::NativePicturePath("/p/Gr\xC3\xBCn.bmp"), "/p/Gr\xC3\xBCn.bmp");
    // A lone FC byte is not valid UTF-8, so it is read as Windows-1252 and becomes the two bytes
    // C3 BC.
    EXPECT_EQ(ldibl::NativePicturePath("/p/Gr\xFCn.bmp"), "/p/Gr\xC3\xBCn.bmp");
}

} // namespace

}  // namespace picture_ops_test
