#include "designer/ui/frame/PreviewControls.h"

#include "designer/model/document/TLabel.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/support/WidgetApplication.h"

#include <gtest/gtest.h>

namespace preview_controls_test {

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

// The paper's picture is the page in its own proportion, as large as the
// control allows and centred: a square page square, a page twice as wide
// as tall twice as wide; turned to landscape, width and height change
// places.
TEST(LabelPreview, ThePageIsDrawnInItsProportion)
{
    TLabelPreview preview(nullptr, 1379, nullptr);
    const auto page = [&](int w, int h) {
        const QImage picture = preview.Render(w, h);
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xffffff) != (PreviewPageColour().rgb() & 0xffffff))
                    drawn |= QRect(x, y, 1, 1);
        return drawn;
    };
    preview.SetPageSize(100, 100);
    EXPECT_EQ(page(120, 60), QRect(34, 4, 52, 52)) << "square, centred";
    EXPECT_EQ(WhiteIn(preview.Render(120, 60), 60, -1), 50) << "a white page inside its outline";
    preview.SetPageSize(2100, 1000);
    EXPECT_EQ(page(120, 60), QRect(6, 4, 109, 52)) << "wide, as large as the control allows";
    preview.SetLandscape(true);
    EXPECT_EQ(preview.GetPageWidth(), 1000) << "turned";
    EXPECT_EQ(page(120, 60), QRect(48, 4, 25, 52));
    preview.SetPageSize(0, 100);
    EXPECT_TRUE(page(120, 60).isEmpty()) << "no page without a width";
}

// The setup preview through the label's own painter: the paper fills the
// longer ratio of the picture, centred along the other axis; a red cross
// when the layout does not fit; the page colour alone without a paper.
struct SetupPreviewCase {
    const char* name;
    int32_t paperW, paperH;
    QRect paper;   // where the paper lies in a picture of 200 x 200
    QPoint outside; // a point beside it
};
class SetupPreview : public ::testing::TestWithParam<SetupPreviewCase> {};

TEST_P(SetupPreview, FitsThePaperAndLeavesTheLabelsScalesAsTheyWere)
{
    testsupport::WidgetApplication();
    const SetupPreviewCase& c = GetParam();
    TLabel label;
    label.Settings.PaperSize = label.Settings.PaperSize2 = label.Settings.PhysicalSize = {c.paperW, c.paperH};
    label.Settings.LabelSize = {c.paperW / 2, c.paperH / 2};
    label.Settings.LabelOffset = {c.paperW / 4, c.paperH / 4};
    const TXY screen = label.ScreenScale;
    TXY* current = label.CurrentScale;
    const QImage image = RenderSetupPreview(label, 200, 200, false);
    ASSERT_EQ(image.size(), QSize(200, 200));
    // Around the paper the picture has the colour of the page it stands on.
    const QRgb page = PreviewPageColour().rgb() & 0xffffff;
    const auto onPage = [&](int x, int y) { return (image.pixel(x, y) & 0xffffff) == page; };
    if (c.paper.isEmpty()) {
        EXPECT_TRUE(onPage(100, 100));
        EXPECT_TRUE(onPage(0, 0));
        return;
    }
    EXPECT_FALSE(onPage(c.paper.center().x(), c.paper.center().y())) << "the label in the middle";
    EXPECT_FALSE(onPage(c.paper.left() + 3, c.paper.top() + 3)) << "the paper's corner";
    EXPECT_TRUE(onPage(c.outside.x(), c.outside.y())) << "outside the paper";
    EXPECT_TRUE(onPage(0, 0)) << "the picture's corner";
    EXPECT_EQ(label.ScreenScale.zoom, screen.zoom);
    EXPECT_EQ(label.CurrentScale, current);
    const QImage crossed = RenderSetupPreview(label, 200, 200, true);
    EXPECT_EQ(crossed.pixel(100, 100) & 0xffffff, 0xff0000u);
    EXPECT_EQ(crossed.pixel(50, 150) & 0xffffff, 0xff0000u);
}
INSTANTIATE_TEST_SUITE_P(Papers, SetupPreview,
                         ::testing::Values(SetupPreviewCase{"wide", 10000, 5000, QRect(0, 50, 200, 100), QPoint(100, 46)},
                                           SetupPreviewCase{"tall", 5000, 10000, QRect(50, 0, 100, 200), QPoint(46, 100)},
                                           SetupPreviewCase{"noLength", 10000, 0, QRect(), QPoint()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewButtons, WithoutALabelNothingIsDrawnAndWithoutAnIconAQuestionMarkIs)
{
    TLabelPreviewButton button(nullptr, nullptr, 227);
    EXPECT_TRUE(button.Render(40, 30).isNull());
    TLabelIconButton icon(nullptr, 1);
    EXPECT_TRUE(icon.UsesFallbackIcon());
}

} // namespace

}  // namespace preview_controls_test
