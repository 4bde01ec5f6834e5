// Printer pages cost what is drawn on them: the context takes the last
// page's raster again and makes white only what was drawn there (or puts
// back the page base beneath it), and tells the device where the page holds
// drawing and where it changed. Every page must still look exactly as if it
// had been drawn on a fresh white raster.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include "platform/win/gdi/PrinterPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace printer_page_test {

using gditest::Canvas;

namespace {

// Keeps a copy of each page (so that the context's raster serves again) and
// what the context told of it.
class TCopyingDevice : public TMemoryPrinterDevice, public TDrawnPageDevice {
public:
    using TMemoryPrinterDevice::TMemoryPrinterDevice;
    // Records the drawing before passing the page on, so that Drawings[i] describes Pages[i].
    bool EndDrawnPage(const QImage& page, const TPageDrawing& drawing) override
    {
        Drawings.push_back(drawing);
        // A plain QImage assignment would share the pixels with the context's raster; copy() gives
        // the stored page its own, so drawing the next page cannot alter it.
        return TMemoryPrinterDevice::EndPage(page.copy());
    }
    std::vector<TPageDrawing> Drawings;
};

using Draw = std::function<void(HDC dc, int page)>;

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The bits set the depth of the printer page, and draw gets the page number so that
// successive pages differ.
struct DrawCase {
    const char* name;
    int bits;
    Draw draw;
};

// Takes ownership of the object. The old one is selected again before the deletion, because an
// object should not be deleted while a context holds it.
void WithObject(HDC dc, HGDIOBJ object, const std::function<void()>& draw)
{
    HGDIOBJ old = SelectObject(dc, object);
    draw();
    SelectObject(dc, old);
    DeleteObject(object);
}

void Text(HDC dc, int page, int escapement)
{
    // The negative height asks for a character height of 24 units rather than a cell height. The
    // escapement counts tenths of a degree: TurnedTexts goes from 300 (30 degrees) on page 0 to
    // 600 (60 degrees) on page 3.
    HFONT font = CreateFontA(-24, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                             "Liberation Sans");
    WithObject(dc, font, [&] {
        const std::string text = "Label " + std::to_string(page * 37);
        TextOutA(dc, 20 + page * 9, 60 + page * 5, text.c_str(), int(text.size()));
    });
}

// The shapes move or change size with the page number, so ink left over from the page before would
// show. GreyRectangle starts at x = 10 on page 0 and at 17 on page 1: columns 10 to 16 must turn
// white again, or show the base.
const DrawCase kCases[] = {
    {"GreyRectangle", 24,
     [](HDC dc, int page) {
         WithObject(dc, CreateSolidBrush(RGB(160, 160, 160)),
                    [&] { Rectangle(dc, 10 + page * 7, 10, 60 + page * 11, 40 + page * 3); });
     }},
    {"DitheredEllipseInBlackAndWhite", 1,
     [](HDC dc, int page) {
         // The ellipse shrinks from page to page: its top goes from 20 to 38 and its right side
         // from 120 to 93, so the earlier outline lies partly outside the later one.
         WithObject(dc, CreateSolidBrush(RGB(120, 120, 120)),
                    [&] { Ellipse(dc, 30, 20 + page * 6, 120 - page * 9, 90); });
     }},
    {"WideLines", 24,
     [](HDC dc, int page) {
         WithObject(dc, CreatePen(PS_SOLID, 5 + page, RGB(0, 0, 0)), [&] {
             MoveToEx(dc, 5, 100 - page * 20, nullptr);
             LineTo(dc, 150, 10 + page * 15);
         });
     }},
    {"Texts", 1, [](HDC dc, int page) { Text(dc, page, 0); }},
    {"TurnedTexts", 24, [](HDC dc, int page) { Text(dc, page, 300 + page * 100); }},
    {"PixelsAndFills", 24,
     [](HDC dc, int page) {
         for (int i = 0; i < 20; ++i)
             SetPixel(dc, 100 + i * page, 5 + i, RGB(0, 0, 255));
         RECT r{40, 70 + page, 90 + page * 20, 95};
         FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
         RECT inverted{50 - page * 5, 30, 70, 110};
         // Inverting depends on what is already there. Where it crosses the black fill it gives
         // white, and a stale pixel beneath it would come out in the wrong colour.
         InvertRect(dc, &inverted);
     }},
    {"Blits", 24,
     [](HDC dc, int page) {
         Canvas source(30, 20);
         RECT r{5, 5, 25, 15};
         FillRect(source.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
         BitBlt(dc, 10 + page * 13, 15, 30, 20, source.dc, 0, 0, SRCCOPY);
         StretchBlt(dc, 100, 40 + page * 9, 60 + page * 10, 50, source.dc, 0, 0, 30, 20, SRCCOPY);
         PatBlt(dc, 60, 100 - page * 7, 25, 8, BLACKNESS);
     }},
    {"TurnedBlitAndPolygon", 24,
     [](HDC dc, int page) {
         Canvas source(30, 20);
         PatBlt(source.dc, 0, 0, 15, 20, BLACKNESS);
         // World transforms need the advanced mode.
         SetGraphicsMode(dc, GM_ADVANCED);
         const double a = 0.3 + page * 0.2;
         XFORM turn{float(std::cos(a)), float(std::sin(a)), float(-std::sin(a)), float(std::cos(a)), 90, 30};
         SetWorldTransform(dc, &turn);
         BitBlt(dc, 0, 0, 30, 20, source.dc, 0, 0, SRCCOPY);
         POINT points[] = {{0, 0}, {40 + page * 10, 10}, {10, 40}};
         Polygon(dc, points, 3);
         // The identity must be back before the mode is, since GM_COMPATIBLE is refused while
         // another transform is set.
         XFORM identity{1, 0, 0, 1, 0, 0};
         SetWorldTransform(dc, &identity);
         SetGraphicsMode(dc, GM_COMPATIBLE);
     }},
};

class PrinterPages : public ::testing::TestWithParam<DrawCase> {};

// Draws pages 0..3 on a printer context of the device; base (when given)
// is put on every page first.
template <class Device>
void PrintPages(const std::shared_ptr<Device>& device, const Draw& draw, const QImage* base)
{
    HDC dc = CreatePrinterDC(device);
    DOCINFO doc{sizeof(DOCINFO), "Pages", nullptr, nullptr, 0};
    // A failed ASSERT leaves this function but not the calling test, which therefore checks the
    // number of pages itself.
    ASSERT_GT(StartDoc(dc, &doc), 0);
    for (int page = 0; page < 4; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        if (base) {
            // The base goes on before the drawing, which then lies over it; its 80 rows take up
            // page rows 10 to 89.
            ASSERT_TRUE(PutPageBase(dc, *base, 10));
        }
        draw(dc, page);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

TEST_P(PrinterPages, LookAsIfDrawnOnAFreshPage)
{
    gditest::EnsureApplication();
    const DrawCase& c = GetParam();
    const TGdiDeviceInfo info = TMemoryPrinterDevice::Make(203, 203, 1, 0.6, c.bits)->GetDeviceInfo();
    // A base as wide as the page: a frame and a bar.
    QImage base(info.PrintableWidth, 80, QImage::Format_RGB32);
    base.fill(qRgb(255, 255, 255));
    // One black pixel per column, in row x modulo 80, makes a diagonal that starts again every 80
    // columns: column 85 has its pixel in row 5.
    for (int x = 0; x < base.width(); ++x)
        base.setPixel(x, x % 80, qRgb(0, 0, 0));
    for (const bool withBase : {false, true}) {
        // Both devices have the same measures and get the same calls; the pages of the plain one
        // are the reference for the one that copies.
        auto fresh = std::make_shared<TMemoryPrinterDevice>(info);
        auto reused = std::make_shared<TCopyingDevice>(info);
        PrintPages(fresh, c.draw, withBase ? &base : nullptr);
        PrintPages(reused, c.draw, withBase ? &base : nullptr);
        ASSERT_EQ(reused->Pages.size(), 4u);
        ASSERT_EQ(fresh->Pages.size(), 4u);
        for (size_t page = 0; page < 4; ++page) {
            const QImage& got = reused->Pages[page];
            SCOPED_TRACE(std::string(c.name) + (withBase ? " on a base" : "") + ", page " + std::to_string(page));
            ASSERT_TRUE(got == fresh->Pages[page]);
            const TPageDrawing& drawing = reused->Drawings[page];
            // The first page has no predecessor, so all of it counts as changed.
            if (page == 0) {
                EXPECT_EQ(drawing.Changed, got.rect());
            }
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    // The mask drops the top byte, which carries no colour.
                    const QRgb p = got.pixel(x, y) & 0xFFFFFF;
                    if (p != 0xFFFFFF) {
                        // Drawn may be larger than the ink but must not miss any of it, the base's
                        // pixels included.
                        ASSERT_TRUE(drawing.Drawn.contains(x, y)) << x << "," << y;
                    }
                    // A device may keep what it has outside Changed, so those pixels must equal
                    // the previous page's.
                    if (page > 0 && !drawing.Changed.contains(x, y)) {
                        ASSERT_EQ(p, reused->Pages[page - 1].pixel(x, y) & 0xFFFFFF) << x << "," << y;
                    }
                }
        }
        // Pages differ only near what was drawn on them.
        const TPageDrawing& last = reused->Drawings.back();
        // Without this check, a context that reported the whole page as drawn and changed every
        // time would pass all the tests above.
        EXPECT_LT(int64_t(last.Changed.width()) * last.Changed.height(),
                  int64_t(info.PrintableWidth) * info.PrintableHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawing, PrinterPages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterPageBase, RowsThatDoNotFitThePageAreRefused)
{
    auto device = TMemoryPrinterDevice::Make(100, 100, 1, 1, 24);
    HDC dc = CreatePrinterDC(device);
    QImage rows(100, 10, QImage::Format_RGB32);
    rows.fill(qRgb(0, 0, 0));
    EXPECT_FALSE(PutPageBase(dc, rows, 0));   // outside a page
    DOCINFO doc{sizeof(DOCINFO), "Base", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Ten rows from 95 would end at 105, past the 100 rows of the page; from 90, as below, they
    // just fit.
    EXPECT_FALSE(PutPageBase(dc, rows, 95));
    EXPECT_FALSE(PutPageBase(dc, rows, -1));
    // Rows must be as wide as the page, and 50 is not 100.
    EXPECT_FALSE(PutPageBase(dc, QImage(50, 10, QImage::Format_RGB32), 0));
    EXPECT_FALSE(PutPageBase(dc, rows.convertToFormat(QImage::Format_ARGB32), 0));
    EXPECT_TRUE(PutPageBase(dc, rows, 90));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_EQ(device->Pages.size(), 1u);
    EXPECT_EQ(device->Pages[0].pixel(5, 95) & 0xFFFFFF, 0u);
    // Row 89 lies just above the base and must have stayed white.
    EXPECT_EQ(device->Pages[0].pixel(5, 89) & 0xFFFFFF, 0xFFFFFFu);
    DeleteDC(dc);
}

// A page image, small (from the heap) or large (mapped at once), is laid out
// as QImage lays out its own, holds what is written to it, and a copy that
// is written to does not change it.
TEST(PrinterPageImage, IsLaidOutAndSharedAsAQImage)
{
    struct Case {
        int width, height;
        QImage::Format format;
    };
    for (const Case& c : {Case{10, 10, QImage::Format_RGB32}, Case{1203, 601, QImage::Format_RGB32},
                          Case{4801, 300, QImage::Format_Mono}, Case{999, 777, QImage::Format_Grayscale8}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QImage own(c.width, c.height, c.format);
        QImage image = NewPageImage(c.width, c.height, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), own.size());
        EXPECT_EQ(image.format(), own.format());
        // QImage pads lines to whole 4 bytes: 4801 one-bit pixels need 601 bytes and take 604, and
        // 999 grey bytes take 1000.
        EXPECT_EQ(image.bytesPerLine(), own.bytesPerLine());
        for (int y = 0; y < image.height(); ++y)
            std::memset(image.scanLine(y), y & 0xFF, size_t(image.bytesPerLine()));
        // The copy shares the pixels until scanLine, a writing access, gives it its own. Row 0 of
        // the image must therefore still hold 0 after the copy's row is set to 0xAB.
        QImage copy = image;
        std::memset(copy.scanLine(0), 0xAB, size_t(copy.bytesPerLine()));
        // Looks at the last byte of the rows, padding included, so a line length that is too short
        // or rows that overlap would show.
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(image.constScanLine(y)[image.bytesPerLine() - 1], uint8_t(y & 0xFF)) << "row " << y;
        EXPECT_EQ(copy.constScanLine(0)[0], 0xAB);
    }
    // An empty size gives a null image, as it does with QImage.
    EXPECT_TRUE(NewPageImage(0, 10, QImage::Format_RGB32).isNull());
}

} // namespace

}  // namespace printer_page_test
