// Device contexts: saving and restoring state, mapping modes, world
// transforms, capabilities, handle safety, printer, picture and window
// contexts.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <QPicture>

#include <memory>

namespace device_context_test {

using gditest::Canvas;

namespace {

// ---------------------------------------------------------------- state
TEST(GdiDeviceContext, SaveAndRestoreByDepthAndByRelativeLevel)
{
    // Each SaveDC answers the new depth of the context's stack of saved states. The settings made
    // between two saves show which level brings them back: the XOR mode, background colour and red
    // pen are part of state 2, while the text colour and MM_LOMETRIC first appear in state 3.
    Canvas c(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    EXPECT_EQ(SaveDC(c.dc), 1);
    SetROP2(c.dc, R2_XORPEN);
    SetBkColor(c.dc, RGB(1, 2, 3));
    SelectObject(c.dc, red);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetTextColor(c.dc, RGB(9, 9, 9));
    SetMapMode(c.dc, MM_LOMETRIC);
    EXPECT_EQ(SaveDC(c.dc), 3);
    SetTextAlign(c.dc, TA_BASELINE | TA_CENTER);

    // -1 is the newest saved state.
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    // The alignment was set after the third save, so it is back at its default of 0. The mapping
    // mode was set before that save and stays MM_LOMETRIC.
    EXPECT_EQ(GetTextAlign(c.dc), 0u);
    EXPECT_EQ(GetMapMode(c.dc), MM_LOMETRIC);
    // Depth 2 drops everything saved after it.
    ASSERT_TRUE(RestoreDC(c.dc, 2));
    EXPECT_EQ(GetTextColor(c.dc), 0u);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetROP2(c.dc), R2_XORPEN);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), red);
    // Restoring depth 2 also used that state up, which leaves one on the stack. Depth 2 and the
    // relative level -2 both ask for a second one, and 0 names no state at all.
    EXPECT_FALSE(RestoreDC(c.dc, 2));
    EXPECT_FALSE(RestoreDC(c.dc, -2));
    EXPECT_FALSE(RestoreDC(c.dc, 0));
    // The last state was saved before anything was changed, so it brings back the defaults. It
    // also deselects the red pen, so that the DeleteObject at the end can really free it.
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_FALSE(RestoreDC(c.dc, -1));
    DeleteObject(red);
}

TEST(GdiDeviceContext, SettersAnswerThePreviousValueAndRefuseBadOnes)
{
    // A setter answers the value it replaces, so the first call on a fresh context shows the
    // default. A refused value answers 0, which is no valid background mode, raster operation,
    // mapping mode or graphics mode.
    Canvas c(2, 2);
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, 5), 0);
    // The raster operations run from 1 to 16, so 0 and 17 are the nearest values outside the
    // range.
    EXPECT_EQ(SetROP2(c.dc, 0), 0);
    EXPECT_EQ(SetROP2(c.dc, 17), 0);
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetPolyFillMode(c.dc, WINDING), ALTERNATE);
    // Here 0 is not a refusal but the previous spacing, so the getter has to confirm that 3 was
    // taken.
    EXPECT_EQ(SetTextCharacterExtra(c.dc, 3), 0);
    EXPECT_EQ(GetTextCharacterExtra(c.dc), 3);
    EXPECT_TRUE(SetTextJustification(c.dc, 10, 2));
    EXPECT_EQ(SetMapMode(c.dc, 42), 0);
    EXPECT_EQ(SetGraphicsMode(c.dc, 3), 0);
}

// ---------------------------------------------------------------- mapping
TEST(GdiDeviceContext, AnisotropicMappingScalesAndMovesLogicalUnits)
{
    Canvas c(40, 40, 1);
    // The mapping mode has to come first, because MM_TEXT would ignore the extents set below.
    ASSERT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowOrgEx(c.dc, 100, 100, nullptr);
    SetWindowExtEx(c.dc, 1000, 1000, nullptr);
    SetViewportOrgEx(c.dc, 5, 30, nullptr);
    SetViewportExtEx(c.dc, 20, -20, nullptr);  // y grows upwards
    // A thousand logical units span 20 device units, so 50 units make one pixel. For the second
    // point, x is (600 - 100) / 50 + 5 = 15 and y is 30 - (350 - 100) / 50 = 25.
    POINT p[2] = {{100, 100}, {600, 350}};
    ASSERT_TRUE(LPtoDP(c.dc, p, 2));
    EXPECT_EQ(p[0], (POINT{5, 30}));
    EXPECT_EQ(p[1], (POINT{15, 25}));
    ASSERT_TRUE(DPtoLP(c.dc, p, 2));
    EXPECT_EQ(p[1], (POINT{600, 350}));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // The negative y extent puts the rectangle's logical top at device y 30, below its other edge
    // at 25. The ink box has to come out with its edges in order again.
    Rectangle(c.dc, 100, 100, 600, 350);
    EXPECT_EQ(c.InkBox(), (RECT{5, 25, 15, 30}));
    // A zero extent is refused.
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
}

TEST(GdiDeviceContext, IsotropicMappingKeepsUnitsSquareAndFixedModesFollowTheResolution)
{
    // The arguments are the dots per inch in both directions, then the page size in inches. With
    // 254 dots per inch a millimetre is exactly 10 dots, which keeps the metric results below
    // whole.
    auto printer = TMemoryPrinterDevice::Make(254, 254, 4, 4, 1);
    HDC dc = CreatePrinterDC(printer);
    SetMapMode(dc, MM_ISOTROPIC);
    // The window extent is set before the viewport extent because the isotropic fit is worked out
    // against it. A window of 100 x 100 in a viewport of 400 x 200 would scale x by 4 and y by 2;
    // the smaller factor wins, so the viewport shrinks to 200 x 200.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 400, 200, nullptr);
    SIZE vp;
    GetViewportExtEx(dc, &vp);
    EXPECT_EQ(vp.cx, 200);
    EXPECT_EQ(vp.cy, 200);
    // At 254 dots per inch a tenth of a millimetre is one dot; y grows upwards.
    SetMapMode(dc, MM_LOMETRIC);
    POINT p{100, 50};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (POINT{100, -50}));
    SetMapMode(dc, MM_HIMETRIC);
    // A unit is now a hundredth of a millimetre, so 1000 units are 10 mm or 100 dots.
    p = {1000, 1000};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (POINT{100, -100}));
    // In MM_TEXT the extents are fixed.
    SetMapMode(dc, MM_TEXT);
    // The call succeeds but changes nothing. Had the extent of 7 been taken, the point (3, 4)
    // below would not map to itself.
    EXPECT_TRUE(SetWindowExtEx(dc, 7, 7, nullptr));
    p = {3, 4};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (POINT{3, 4}));
    DeleteDC(dc);
}

TEST(GdiDeviceContext, WorldTransformsCombineAndNeedTheAdvancedMode)
{
    Canvas c(4, 4);
    // The fields are eM11, eM12, eM21, eM22, eDx and eDy, with x' = x * eM11 + y * eM21 + eDx and
    // y' = x * eM12 + y * eM22 + eDy. This one therefore takes (1, 0) to (0, 1).
    XFORM turn{0, 1, -1, 0, 0, 0};
    EXPECT_FALSE(SetWorldTransform(c.dc, &turn));
    ASSERT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(c.dc, &turn));
    XFORM shift{1, 0, 0, 1, 10, 0};
    // Right multiplication applies the shift after the turn already set. The other order would
    // move (1, 0) to (11, 0) first and then turn it to (0, 11).
    ASSERT_TRUE(ModifyWorldTransform(c.dc, &shift, MWT_RIGHTMULTIPLY));
    POINT p{1, 0};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p, (POINT{10, 1}));  // turned to (0, 1), then moved
    // Back to compatible mode only with the identity.
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);
    ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
    // The determinant is 1 * 0 - 0 * 2 = 0: every point lands on one line, so there is no way back
    // from device to logical units and the transform is refused.
    XFORM flat{1, 0, 2, 0, 0, 0};
    SetGraphicsMode(c.dc, GM_ADVANCED);
    EXPECT_FALSE(SetWorldTransform(c.dc, &flat));
    // The combined transform applies a first and then b: x becomes 2x + 1 and then 2x + 6, hence
    // eDx 6. In the reverse order eDx would be 11.
    XFORM a{2, 0, 0, 2, 1, 1}, b{1, 0, 0, 1, 5, 0}, r{};
    ASSERT_TRUE(CombineTransform(&r, &a, &b));
    EXPECT_FLOAT_EQ(r.eDx, 6);
    EXPECT_FLOAT_EQ(r.eM11, 2);
}

// ---------------------------------------------------------------- capabilities
TEST(GdiDeviceContext, PrinterCapabilitiesAndCompatibleMemoryContexts)
{
    // The physical page is 4 x 6 inches at 203 dots per inch. The printable area is smaller and
    // offset, so a mix-up between the two sets of figures shows in the values read back.
    TGdiDeviceInfo info;
    info.DpiX = info.DpiY = 203;
    info.PhysicalWidth = 812;
    info.PhysicalHeight = 1218;
    info.OffsetX = 12;
    info.OffsetY = 8;
    info.PrintableWidth = 790;
    info.PrintableHeight = 1200;
    info.BitsPixel = 1;
    HDC printer = CreatePrinterDC(std::make_shared<TMemoryPrinterDevice>(info));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 203);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 203);
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 790);
    EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 1200);
    // The width in millimetres comes from the printable area and is rounded: 790 / 203 * 25.4 is
    // about 98.8, which gives 99.
    EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), 99);
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALWIDTH), 812);
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALHEIGHT), 1218);
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETX), 12);
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETY), 8);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(printer, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(printer, PLANES), 1);
    int caps = GetDeviceCaps(printer, RASTERCAPS);
    EXPECT_TRUE(caps & RC_BITBLT);
    EXPECT_TRUE(caps & RC_STRETCHBLT);
    EXPECT_TRUE(caps & RC_DI_BITMAP);
    EXPECT_FALSE(caps & RC_PALETTE);

    // A memory context reports its device's capabilities and starts with a
    // 1 x 1 monochrome bitmap; a bitmap compatible with the printer is
    // monochrome too.
    HDC memory = CreateCompatibleDC(printer);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 203);
    EXPECT_EQ(GetObjectType(memory), OBJ_MEMDC);
    BITMAP bm{};
    GetObject(GetCurrentObject(memory, OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP band = CreateCompatibleBitmap(printer, 64, 16);
    EXPECT_EQ(GetBitmapBitsPixel(band), 1);
    // Without a reference context the memory context follows the screen. It has no sheet of paper,
    // so its physical width is 0.
    HDC screenMemory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screenMemory, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screenMemory, PHYSICALWIDTH), 0);
    // Compatible with a memory context: its current (1-bit) bitmap decides.
    HBITMAP classic = CreateCompatibleBitmap(screenMemory, 8, 8);
    EXPECT_EQ(GetBitmapBitsPixel(classic), 1);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The screen context itself gives a 32-bit bitmap, unlike the memory context made for the same
    // screen.
    HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
    EXPECT_EQ(GetBitmapBitsPixel(colour), 32);
    for (HBITMAP b : {band, classic, colour})
        DeleteObject(b);
    for (HDC dc : {memory, screenMemory, screen, printer})
        DeleteDC(dc);
}

TEST(GdiDeviceContext, UnknownPrintersNeedTheFactory)
{
    // The factory of the printing stand-in, when an earlier test installed
    // it, is given back at the end.
    const TGdiPrinterFactory before = GetGdiPrinterFactory();
    EXPECT_EQ(CreateDC("WINSPOOL", "No Such Printer", nullptr, nullptr), nullptr);
    // CreateDC asks this factory for the device, and a null answer makes CreateDC fail, as the
    // name "Other" shows below. The device name may be null, so it is replaced before a
    // std::string is built from it.
    SetGdiPrinterFactory([](const char*, const char* device, const char*, const DEVMODE*) {
        return std::string(device ? device : "") == "Virtual" ? TMemoryPrinterDevice::Make(300, 300, 2, 1, 1)
                                                              : nullptr;
    });
    HDC dc = CreateDC("WINSPOOL", "Virtual", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Two inches at 300 dots per inch, which shows that the context really uses the factory's
    // device.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 600);
    EXPECT_EQ(CreateDC("WINSPOOL", "Other", nullptr, nullptr), nullptr);
    DeleteDC(dc);
    SetGdiPrinterFactory(before);
}

// ---------------------------------------------------------------- handles
TEST(GdiDeviceContext, HandlesAreCheckedAndDeletionWaitsForDeselection)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    Canvas c(4, 1);
    SelectObject(c.dc, pen);
    // Deleting a selected pen is deferred: it still draws.
    EXPECT_TRUE(DeleteObject(pen));
    MoveToEx(c.dc, 0, 0, nullptr);
    // LineTo leaves out its end point, so ending at x = 4 covers the whole width, pixels 0 to 3.
    LineTo(c.dc, 4, 0);
    EXPECT_EQ(c.Pixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    // Once deselected it is gone and its handle is refused.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(c.dc, pen), nullptr);
    EXPECT_FALSE(DeleteObject(pen));
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    // A bitmap goes into one context at a time.
    HBITMAP bmp = CreateBitmap(2, 2, 1, 24, nullptr);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    // The context's own default bitmap is kept, because selecting it again is what frees bmp for
    // the other context.
    HGDIOBJ oldA = SelectObject(a, bmp);
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    DeleteDC(b);  // deleting the context lets the bitmap go
    EXPECT_NE(SelectObject(a, bmp), nullptr);
    DeleteDC(a);
    // Both contexts that held the bitmap are gone, so nothing defers this deletion.
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(GetObjectType(nullptr), 0u);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiDeviceContext, ObjectsDescribeThemselves)
{
    HPEN pen = CreatePen(PS_DASH, 0, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    LOGBRUSH lb{BS_SOLID, RGB(4, 5, 6), 0};
    DWORD dashes[] = {4, 2};
    lb.lbColor = RGB(7, 8, 9);
    HPEN geometric = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE, 5, &lb, 2, dashes);
    ASSERT_NE(geometric, nullptr);
    EXPECT_EQ(GetObjectType(geometric), DWORD(OBJ_EXTPEN));
    // With a null buffer GetObject answers the size it needs: the fixed part of EXTLOGPEN up to
    // the style entries plus one DWORD for each of the two dash lengths.
    EXPECT_EQ(GetObject(geometric, 0, nullptr), int(offsetof(EXTLOGPEN, elpStyleEntry) + 2 * sizeof(DWORD)));
    // A cosmetic pen is always one pixel wide, so a width of 3 is refused.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(9, 9, 9));
    LOGBRUSH out{};
    GetObject(hatch, sizeof out, &out);
    EXPECT_EQ(out.lbStyle, BS_HATCHED);
    EXPECT_EQ(out.lbHatch, uintptr_t(HS_CROSS));
    EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
    LOGFONT lf = MakeLogFont("Arial", -20, FW_BOLD);
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back{};
    ASSERT_EQ(GetObject(font, sizeof back, &back), int(sizeof back));
    EXPECT_EQ(back.lfHeight, -20);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_STREQ(back.lfFaceName, "Arial");
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(geometric), HGDIOBJ(hatch), HGDIOBJ(font)})
        DeleteObject(o);
}

// ---------------------------------------------------------------- printer, picture and window contexts
TEST(GdiDeviceContext, PrinterPagesReachTheDeviceInBlackAndWhite)
{
    // Half an inch at 203 dots per inch is 101.5 dots, which is rounded up to the page height of
    // 102 checked below.
    auto device = TMemoryPrinterDevice::Make(203, 203, 1, 0.5, 1);
    HDC dc = CreatePrinterDC(device);
    DOCINFO doc{sizeof(DOCINFO), "Labels", nullptr, nullptr, 0};
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
    ASSERT_GT(StartDoc(dc, &doc), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        // A mid grey has no exact match on a 1-bit device, so the fill must be turned into black
        // and white dots.
        HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
        SelectObject(dc, grey);
        // The left edge moves by one dot on the second page, so the two recorded pages have to
        // differ.
        Rectangle(dc, 10 + page, 10, 60, 40);
        // The grey brush is deselected first, otherwise its deletion would only be deferred.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(grey);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_EQ(device->Pages.size(), 2u);
    EXPECT_EQ(device->DocName, "Labels");
    EXPECT_TRUE(device->Finished);
    const QImage& page = device->Pages[0];
    EXPECT_EQ(page.size(), QSize(203, 102));
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // The alpha byte is masked off, so the comparison is on colour alone.
            QRgb c = page.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF);
        }
    EXPECT_EQ(page.pixel(10, 10) & 0xFFFFFF, 0u);  // the black outline
    EXPECT_NE(device->Pages[0], device->Pages[1]);
    DeleteDC(dc);
}

TEST(GdiDeviceContext, DeletingAPrinterContextInADocumentAbortsIt)
{
    auto device = TMemoryPrinterDevice::Make(100, 100, 1, 1, 1);
    HDC dc = CreatePrinterDC(device);
    DOCINFO doc{sizeof(DOCINFO), "Aborted", nullptr, nullptr, 0};
    // Neither EndPage nor EndDoc follows. DeleteDC has to end the document itself, without marking
    // it finished and without delivering the open page.
    StartDoc(dc, &doc);
    StartPage(dc);
    DeleteDC(dc);
    EXPECT_FALSE(device->InDoc);
    EXPECT_FALSE(device->Finished);
    EXPECT_TRUE(device->Pages.empty());
}

TEST(GdiDeviceContext, PictureRecordsAndPlaysScaledIntoAnotherContext)
{
    HDC picture = CreatePictureDC(nullptr, 100, 50);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetDeviceCaps(picture, TECHNOLOGY), DT_METAFILE);
    SelectObject(picture, GetStockObject(BLACK_BRUSH));
    SelectObject(picture, GetStockObject(NULL_PEN));
    // Without a pen the fill stops one unit short at the right and bottom, so it covers 20 to 40
    // and 10 to 30. Doubled and moved by 10, that gives 50 to 90 and 30 to 70.
    Rectangle(picture, 20, 10, 41, 31);
    // Closing ends the recording and hands it over, so there is no DeleteDC for this context.
    std::shared_ptr<QPicture> recorded = ClosePictureDC(picture);
    ASSERT_TRUE(recorded);
    // Played twice as large at an offset.
    Canvas c(220, 120);
    RECT target{10, 10, 210, 110};
    ASSERT_TRUE(PlayPicture(c.dc, *recorded, 100, 50, &target));
    RECT ink = c.InkBox();
    EXPECT_NEAR(ink.left, 50, 1);
    EXPECT_NEAR(ink.top, 30, 1);
    EXPECT_NEAR(ink.right, 90, 1);
    EXPECT_NEAR(ink.bottom, 70, 1);
}

TEST(GdiDeviceContext, WindowContextFlushesItsRasterOntoTheDevice)
{
    // The window starts green and the context gets a white background, so a white corner after the
    // flush proves that untouched parts of the raster are copied too.
    QImage window(30, 20, QImage::Format_RGB32);
    window.fill(Qt::green);
    HDC dc = CreatePaintDeviceDC(&window, 96, qRgb(255, 255, 255));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 5, 5, 10, 10);
    // XOR drawing works on the window raster too.
    SetROP2(dc, R2_NOT);
    // R2_NOT inverts whatever is there, so the second call undoes the first and the square is
    // black again when it is flushed.
    Rectangle(dc, 5, 5, 10, 10);
    Rectangle(dc, 5, 5, 10, 10);
    ASSERT_TRUE(FlushPaintDeviceDC(dc));
    EXPECT_EQ(window.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(window.pixel(7, 7), qRgb(0, 0, 0));
    DeleteDC(dc);
}

} // namespace

}  // namespace device_context_test
