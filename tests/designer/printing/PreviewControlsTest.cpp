#include "designer/printing/PreviewControls.h"

#include "platform/win/gdi/GdiQt.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    int rotated;
    bool landscape;
    int feed;
    int index;
};
class LayoutPicture : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutPicture, IsChosenByRotationOrientationAndFeed)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(PrinterLayoutBitmapIndex(c.rotated, c.landscape, c.feed), c.index);
}
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutPicture,
    ::testing::Values(LayoutCase{1, true, 1, 1}, LayoutCase{1, true, 0, 3}, LayoutCase{1, false, 1, 0},
                      LayoutCase{1, false, 0, 2}, LayoutCase{0, true, 1, 3}, LayoutCase{0, true, 0, 1},
                      LayoutCase{0, false, 1, 2}, LayoutCase{0, false, 0, 0}, LayoutCase{1, true, -1, 1},
                      LayoutCase{1, false, -1, 0}, LayoutCase{5, false, 0, 2}));

// A memory context on a picture of the colours given.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    explicit Canvas(const std::vector<QRgb>& pixels)
    {
        QImage image(int(pixels.size()), 1, QImage::Format_RGB32);
        for (int i = 0; i < int(pixels.size()); ++i)
            image.setPixel(i, 0, pixels[size_t(i)]);
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmapFromQImage(image);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    QRgb At(int x) const { return GetDCImage(dc)->pixel(x, 0) & 0xffffff; }
};

TEST(TransparentBitmap, LeavesEveryPixelOfTheKeyColourOut)
{
    const QRgb key = 0xff00ff, red = 0xff0000, blue = 0x0000ff, green = 0x00ff00;
    Canvas source({key, red, key, blue});
    Canvas target({green, green, green, green});
    DrawTransparentBitmap(target.dc, 0, 0, 4, 1, source.dc, 0, 0, RGB(255, 0, 255));
    EXPECT_EQ(target.At(0), green);
    EXPECT_EQ(target.At(1), red);
    EXPECT_EQ(target.At(2), green) << "the key colour inside the picture is transparent too";
    EXPECT_EQ(target.At(3), blue);
}

// The white pixels of a column or a row of a picture.
int WhiteIn(const QImage& image, int column, int row)
{
    int n = 0;
    for (int i = 0; i < (column >= 0 ? image.height() : image.width()); ++i)
        n += (image.pixel(column >= 0 ? column : i, column >= 0 ? i : row) & 0xffffff) == 0xffffff;
    return n;
}

TEST(LabelPreview, ASquarePageHasTheTallOutline)
{
    TLabelPreview preview(nullptr, 1379, nullptr);
    preview.SetPageSize(100, 100);
    const QImage square = preview.Render(60, 60);
    EXPECT_GT(WhiteIn(square, 10, -1), 30) << "its left side at W / 6";
    EXPECT_LT(WhiteIn(square, -1, 10), 10) << "no top side at H / 6";
    preview.SetPageSize(200, 100);
    const QImage wide = preview.Render(60, 60);
    EXPECT_GT(WhiteIn(wide, -1, 10), 30) << "the wide outline's top side at H / 6";
    preview.SetLandscape(true);
    EXPECT_EQ(preview.GetPageWidth(), 100) << "turned";
}

TEST(PreviewButtons, WithoutALabelNothingIsDrawnAndWithoutAnIconAQuestionMarkIs)
{
    TLabelPreviewButton button(nullptr, nullptr, 227);
    EXPECT_TRUE(button.Render(40, 30).isNull());
    TLabelIconButton icon(nullptr, 1);
    EXPECT_TRUE(icon.UsesFallbackIcon());
}

} // namespace
