// Drawing texts onto 1-bit printer pages at 203 and 300 dpi, checked by
// structural facts of the raster: pure black and white, the black pixels
// inside the frame, quarter turns exchanging the extents, mirrored text
// equal to the flipped plain text, inverse text the complement of plain
// text inside its frame, and the cases that draw nothing.
#include "designer/model/objects/TText.h"

#include "platform/framework/TDC.h"
#include "tests/designer/TextTestSupport.h"

#include <QImage>

#include <cstring>

namespace t_text_draw_test {

namespace {

struct TRaster {
    QImage Page;
    RECT Frame{}; // the object's frame in page pixels
};

struct TBox {
    int Left = 0, Top = 0, Right = -1, Bottom = -1; // inclusive; empty when Right < Left
    bool Empty() const { return Right < Left; }
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
};

TBox BlackBox(const QImage& image)
{
    TBox b{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128) {
                b.Left = std::min(b.Left, x);
                b.Right = std::max(b.Right, x);
                b.Top = std::min(b.Top, y);
                b.Bottom = std::max(b.Bottom, y);
            }
    }
    return b;
}

bool PureBlackAndWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x] & 0xFFFFFF;
            if (p != 0 && p != 0xFFFFFF)
                return false;
        }
    }
    return true;
}

class TextDraw : public texttest::TextTest {
protected:
    // Draws the text onto a fresh page of the printer and answers the page.
    TRaster Render(TText& t)
    {
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = "text";
        StartDoc(dc, &info);
        StartPage(dc);
        label->CurrentScale = &label->PrinterScale;
        TDC printerDC(dc);
        t.Draw(printerDC, t.Rect, TDrawPass{TDrawTarget::Print});
        TRaster r;
        r.Page = GetDCImage(dc)->copy();
        r.Frame = LogicalToDeviceRect(label->PrinterScale, t.Rect.left, t.Rect.top, t.Rect.right, t.Rect.bottom);
        EndPage(dc);
        EndDoc(dc);
        label->CurrentScale = &label->ScreenScale;
        return r;
    }
    std::unique_ptr<TText> Text(const TLumoContents& contents, int rotation = 0, int points = 14)
    {
        auto t = std::make_unique<TText>(label.get(), 1, 1500, 1500);
        SetLogFontFace(&t->Font, "Liberation Sans");
        t->FontHeight = points * 10;
        t->UpdatePrinterMetrics();
        t->Rotation = rotation;
        t->Contents = contents;
        t->RecalcSize();
        return t;
    }
};

bool Inside(const TBox& b, const RECT& frame)
{
    return !b.Empty() && b.Left >= frame.left && b.Top >= frame.top && b.Right < frame.right &&
           b.Bottom < frame.bottom;
}

TEST_F(TextDraw, TextIsCrispAndInsideItsFrameAtBothResolutions)
{
    for (int dpi : {203, 300}) {
        UsePrinter(dpi, {});
        auto t = Text("Crisp HgQ");
        const TRaster r = Render(*t);
        EXPECT_TRUE(PureBlackAndWhite(r.Page)) << dpi;
        const TBox b = BlackBox(r.Page);
        EXPECT_TRUE(Inside(b, r.Frame)) << dpi;
        // 14 points: the capitals and descenders span about the em.
        const int em = dpi * 14 / 72;
        EXPECT_GT(b.Height(), em * 7 / 10) << dpi;
        EXPECT_LE(b.Height(), em + 2) << dpi;
        EXPECT_GT(b.Width(), (r.Frame.right - r.Frame.left) * 8 / 10) << dpi;
    }
}

TEST_F(TextDraw, QuarterTurnsExchangeTheInk)
{
    auto flat = Text("Turning");
    const TBox b0 = BlackBox(Render(*flat).Page);
    // Turned glyphs round to pixels on their own: a few pixels either way.
    constexpr int slack = 4;
    for (int rotation : {90, 180, 270}) {
        auto t = Text("Turning", rotation);
        const TRaster r = Render(*t);
        const TBox b = BlackBox(r.Page);
        EXPECT_TRUE(Inside(b, r.Frame)) << rotation;
        if (rotation == 180) {
            EXPECT_NEAR(b.Width(), b0.Width(), slack);
            EXPECT_NEAR(b.Height(), b0.Height(), slack);
        } else {
            EXPECT_NEAR(b.Width(), b0.Height(), slack) << rotation;
            EXPECT_NEAR(b.Height(), b0.Width(), slack) << rotation;
        }
    }
    // A free angle: the ink leans inside the frame and fills it diagonally.
    auto leaning = Text("Leaning", 45);
    const TRaster r = Render(*leaning);
    const TBox b = BlackBox(r.Page);
    EXPECT_TRUE(Inside(b, r.Frame));
    EXPECT_GT(b.Width(), b0.Width() / 2);
    EXPECT_GT(b.Height(), b0.Width() / 2);
}

TEST_F(TextDraw, MirroredTextIsThePlainTextFlipped)
{
    auto plain = Text("Mirror R");
    const TRaster a = Render(*plain);
    plain->Mirror = true;
    const TRaster m = Render(*plain);
    const QRect frame(int(a.Frame.left), int(a.Frame.top), int(a.Frame.right - a.Frame.left),
                      int(a.Frame.bottom - a.Frame.top));
    const QImage flipped = a.Page.copy(frame).mirrored(true, false);
    const QImage mirrored = m.Page.copy(frame);
    int differ = 0;
    for (int y = 0; y < flipped.height(); ++y)
        for (int x = 0; x < flipped.width(); ++x)
            differ += (flipped.pixel(x, y) & 0xFFFFFF) != (mirrored.pixel(x, y) & 0xFFFFFF);
    EXPECT_LE(differ, flipped.width() * flipped.height() / 100);
    EXPECT_FALSE(BlackBox(mirrored).Empty());
}

TEST_F(TextDraw, InverseTextIsTheComplementInsideItsFrame)
{
    for (const char* contents : {"Inverse", "Two\r\nlines"}) {
        auto t = Text(contents);
        const TRaster plain = Render(*t);
        t->Inverse = true;
        const TRaster inverse = Render(*t);
        EXPECT_TRUE(PureBlackAndWhite(inverse.Page));
        int same = 0, total = 0;
        const RECT f = plain.Frame;
        for (int y = int(f.top) + 1; y < int(f.bottom) - 1; ++y)
            for (int x = int(f.left) + 1; x < int(f.right) - 1; ++x, ++total)
                same += (plain.Page.pixel(x, y) & 0xFFFFFF) == (inverse.Page.pixel(x, y) & 0xFFFFFF);
        EXPECT_LE(same, total / 50) << contents;
        // Nothing outside the frame.
        EXPECT_TRUE(Inside(BlackBox(inverse.Page), RECT{f.left, f.top, f.right + 1, f.bottom + 1})) << contents;
    }
}

TEST_F(TextDraw, RightToLeftTextStaysInItsFrame)
{
    auto t = Text(TLumoContents(u"\u05e9\u05dc\u05d5\u05dd abc"));
    t->RightToLeft = true;
    t->RecalcSize();
    const TRaster r = Render(*t);
    EXPECT_TRUE(Inside(BlackBox(r.Page), r.Frame));
    EXPECT_TRUE(PureBlackAndWhite(r.Page));
}

TEST_F(TextDraw, CasesThatDrawNothing)
{
    auto t = Text("Nothing");
    // Moving and resizing leave the text to the base's marks.
    for (int state : {EditMoving, EditResizing}) {
        t->EditState = state;
        EXPECT_TRUE(BlackBox(Render(*t).Page).Empty()) << state;
    }
    t->EditState = EditIdle;
    // While the label is rendered into a driver picture a printer font is
    // left to the printer; a TrueType text is drawn.
    DriverPictureRendering = true;
    EXPECT_FALSE(BlackBox(Render(*t).Page).Empty());
    t->PrinterFont = true;
    EXPECT_TRUE(BlackBox(Render(*t).Page).Empty());
    DriverPictureRendering = false;
    // A line without characters draws nothing but keeps its place.
    auto gap = Text("\r\nSecond");
    const TRaster r = Render(*gap);
    const TBox b = BlackBox(r.Page);
    EXPECT_GT(b.Top, r.Frame.top + (r.Frame.bottom - r.Frame.top) / 2 - 4);
}

} // namespace

namespace {

class TextOnScreen : public TextDraw {
protected:
    // Draws the text at the screen scale onto a white 32-bit bitmap.
    QImage RenderOnScreen(TText& t)
    {
        HDC memory = CreateCompatibleDC(nullptr);
        QImage white(800, 600, QImage::Format_RGB32);
        white.fill(Qt::white);
        HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
        HGDIOBJ old = SelectObject(memory, bitmap);
        label->CurrentScale = &label->ScreenScale;
        TDC screen(memory);
        t.Draw(screen, t.Rect, TDrawPass{});
        QImage out = GetDCImage(memory)->copy();
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return out;
    }
    static int Dark(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }
    static int Count(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
};

TEST_F(TextOnScreen, PrinterFontsShowInTheirScreenFaceWithTheElementMark)
{
    UsePrinter(203, texttest::ResidentFonts());
    TText t(label.get(), 1, 500, 500);
    SetLogFontFace(&t.Font, "KAVEX 0");
    t.UpdatePrinterMetrics();
    t.SyncFontSize(false);
    t.Contents = "Resident";
    t.RecalcSize();
    ASSERT_EQ(t.FontKind, FontKindPrinterList);
    std::strcpy(t.ScreenFace, "Liberation Mono");
    const QImage shown = RenderOnScreen(t);
    EXPECT_GT(Dark(shown), 20); // smoothed on the screen
    // The dotted green frame of a printer element around an idle text.
    EXPECT_GT(Count(shown, qRgb(0, 255, 0)), 20);
    // Selected texts keep the mark but lose the frame.
    t.EditState = EditSelected;
    EXPECT_EQ(Count(RenderOnScreen(t), qRgb(0, 255, 0)), 0);
    // TrueType texts carry no mark.
    auto trueType = Text("Outline");
    trueType->EditState = EditIdle;
    EXPECT_EQ(Count(RenderOnScreen(*trueType), qRgb(0, 255, 0)), 0);
}

} // namespace

}  // namespace t_text_draw_test
