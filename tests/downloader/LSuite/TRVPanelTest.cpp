#include "LSuite/Common/TRVPanel.h"
#include "tests/downloader/DownloaderTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPushButton>

namespace trv_panel_test {

namespace {

const QColor Background(255, 255, 255);
const QColor Shadow(10, 20, 30);
const QColor Highlight(200, 210, 220);
const QColor TextColour(0, 0, 0);

QPixmap Solid(const QColor& colour, int size)
{
    QPixmap p(size, size);
    p.fill(colour);
    return p;
}

class PanelPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        QPalette pal = panel.palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Window, Background);
            pal.setColor(group, QPalette::Dark, Shadow);
            pal.setColor(group, QPalette::Light, Highlight);
            pal.setColor(group, QPalette::WindowText, TextColour);
        }
        panel.setPalette(pal);
        QFont font(QStringLiteral("DejaVu Sans"), 10);
        font.setStyleStrategy(QFont::NoAntialias);
        panel.setFont(font);
        panel.resize(320, 120);
        images.Add(Solid(Qt::red, 16));
        disabledImages.Add(Solid(Qt::blue, 16));
        th = QFontMetrics(font).height();
    }

    QImage Paint()
    {
        QImage image(panel.size(), QImage::Format_RGB32);
        image.fill(Qt::green);
        panel.render(&image);
        return image;
    }
    static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
    // The leftmost column in rows [top, bottom) holding a pixel of colour c;
    // -1 when there is none.
    static int LeftmostOf(const QImage& image, const QColor& c, int top, int bottom)
    {
        for (int x = 0; x < image.width(); ++x)
            for (int y = top; y < bottom && y < image.height(); ++y)
                if (At(image, x, y) == c)
                    return x;
        return -1;
    }
    static int CountOf(const QImage& image, const QColor& c, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += At(image, x, y) == c;
        return n;
    }

    // The application is made before the panel.
    QApplication* app = dltest::App();
    TRVPanel panel;
    vcl::TImageList images{16, 16};
    vcl::TImageList disabledImages{16, 16};
    int th = 0;
};

} // namespace

TEST_F(PanelPaint, ANewPanelHasNoOuterBevelAndNoImage)
{
    EXPECT_EQ(panel.BevelOuter(), vcl::bvNone);
    EXPECT_EQ(panel.ImageIndex(), -1);
    EXPECT_FALSE(panel.DisableAllControls());
    EXPECT_EQ(panel.Images(), nullptr);
    const QImage image = Paint();
    // No bevel: the border is background.
    EXPECT_EQ(At(image, 0, 60), Background);
    EXPECT_EQ(At(image, 319, 60), Background);
}

TEST_F(PanelPaint, TitleThenTheEtchedLine)
{
    panel.SetTitle(QStringLiteral("Folders"));
    const int tw = QFontMetrics(panel.font()).horizontalAdvance(QStringLiteral("Folders"));
    const QImage image = Paint();
    const int y = th / 2 + 8;
    // The line: shadow from x = TW + 16 to width - 8 (its end point left
    // out, as the platform draws lines), highlight one pixel lower.
    EXPECT_EQ(At(image, tw + 16, y), Shadow);
    EXPECT_EQ(At(image, 311, y), Shadow);
    EXPECT_EQ(At(image, tw + 16, y + 1), Highlight);
    EXPECT_EQ(At(image, 311, y + 1), Highlight);
    EXPECT_EQ(At(image, tw + 15, y), Background);
    EXPECT_EQ(At(image, 312, y), Background);
    EXPECT_EQ(At(image, 312, y + 1), Background);
    // The title's text lies from x = 8 in the rows 8 to TH + 8.
    const int left = LeftmostOf(image, TextColour, 8, th + 8);
    EXPECT_GE(left, 8);
    EXPECT_LE(left, 10);
    EXPECT_EQ(CountOf(image, TextColour, QRect(0, 0, 320, 8)), 0);
    EXPECT_EQ(CountOf(image, TextColour, QRect(tw + 9, 0, 320 - tw - 9, th + 8)), 0);
}

TEST_F(PanelPaint, WithoutTitleTheLineStartsAtTheCorner)
{
    const QImage image = Paint();
    EXPECT_EQ(At(image, 8, 8), Shadow);
    EXPECT_EQ(At(image, 311, 8), Shadow);
    EXPECT_EQ(At(image, 8, 9), Highlight);
    EXPECT_EQ(At(image, 7, 8), Background);
    EXPECT_EQ(At(image, 7, 9), Background);
    EXPECT_EQ(CountOf(image, TextColour, panel.rect()), 0);
}

TEST_F(PanelPaint, TheImageMovesTheDescriptionRight)
{
    panel.SetTitle(QStringLiteral("Folders"));
    panel.SetDescription(QStringLiteral("Define default folders for file storage."));
    panel.SetImages(&images);
    panel.SetDisabledImages(&disabledImages);

    // No image index: the description starts at x = 16.
    QImage image = Paint();
    int left = LeftmostOf(image, TextColour, th + 16, 112);
    EXPECT_GE(left, 16);
    EXPECT_LE(left, 18);
    EXPECT_EQ(CountOf(image, Qt::red, panel.rect()), 0);

    // Image 0: drawn at (12, TH + 16); the description moves right by its width + 12.
    panel.SetImageIndex(0);
    image = Paint();
    EXPECT_EQ(At(image, 12, th + 16), QColor(Qt::red));
    EXPECT_EQ(At(image, 27, th + 31), QColor(Qt::red));
    EXPECT_EQ(At(image, 11, th + 16), Background);
    EXPECT_EQ(CountOf(image, Qt::red, panel.rect()), 256);
    left = LeftmostOf(image, TextColour, th + 16, 112);
    EXPECT_GE(left, 44);
    EXPECT_LE(left, 46);

    // An index equal to the list's count draws nothing, and the description
    // stays at x = 16; so does a negative one.
    for (int index : {1, -1, 5}) {
        panel.SetImageIndex(index);
        image = Paint();
        EXPECT_EQ(CountOf(image, Qt::red, panel.rect()), 0) << index;
        left = LeftmostOf(image, TextColour, th + 16, 112);
        EXPECT_GE(left, 16) << index;
        EXPECT_LE(left, 18) << index;
    }
}

TEST_F(PanelPaint, DisabledLookIsEngravedWithTheDisabledImages)
{
    panel.SetTitle(QStringLiteral("Folders"));
    panel.SetDescription(QStringLiteral("Define default folders."));
    panel.SetImages(&images);
    panel.SetDisabledImages(&disabledImages);
    panel.SetImageIndex(0);
    panel.setEnabled(false);
    QImage image = Paint();
    EXPECT_EQ(At(image, 12, th + 16), QColor(Qt::blue));
    EXPECT_EQ(CountOf(image, Qt::red, panel.rect()), 0);
    // Texts in shadow with a highlight one pixel below right; no plain text colour.
    const QRect titleArea(0, 0, 100, th + 10);
    EXPECT_EQ(CountOf(image, TextColour, panel.rect()), 0);
    EXPECT_GT(CountOf(image, Shadow, titleArea), 10);
    EXPECT_GT(CountOf(image, Highlight, titleArea), 10);
    const int shadowLeft = LeftmostOf(image, Shadow, 8, th + 8);
    const int highlightLeft = LeftmostOf(image, Highlight, 8, th + 8);
    EXPECT_EQ(highlightLeft, shadowLeft + 1);

    // Without disabled images nothing is drawn while disabled.
    panel.SetDisabledImages(nullptr);
    image = Paint();
    EXPECT_EQ(CountOf(image, Qt::blue, panel.rect()), 0);
    EXPECT_EQ(CountOf(image, Qt::red, panel.rect()), 0);

    panel.setEnabled(true);
    image = Paint();
    EXPECT_EQ(At(image, 12, th + 16), QColor(Qt::red));
    EXPECT_GT(CountOf(image, TextColour, titleArea), 10);
}

TEST_F(PanelPaint, DisableAllControlsKeepsTheChildrenDisabled)
{
    auto* button = new QPushButton(QStringLiteral("x"), &panel);
    auto* inner = new QWidget(&panel);
    auto* grandChild = new QPushButton(inner);

    // Without the flag the children follow the panel.
    panel.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    panel.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(grandChild->isEnabled());

    // With it, the direct children are disabled themselves and stay so.
    panel.SetDisableAllControls(true);
    panel.setEnabled(false);
    panel.setEnabled(true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    // Only direct children are switched: the grandchild follows its parent.
    EXPECT_FALSE(grandChild->isEnabled());
    inner->setEnabled(true);
    EXPECT_TRUE(grandChild->isEnabled());
}

TEST_F(PanelPaint, ADisabledParentIsNotThePanelsOwnState)
{
    QWidget parent;
    auto* p = new TRVPanel(&parent);
    p->SetDisableAllControls(true);
    auto* button = new QPushButton(p);
    parent.setEnabled(false);
    EXPECT_TRUE(p->Enabled());
    parent.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

}  // namespace trv_panel_test
