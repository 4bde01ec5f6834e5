// Enhanced metafiles: header, playing into a rectangle (plain and scaled),
// records played through the metafile's own mapping, recording through a
// metafile context, Windows metafiles converted, and damaged files.
#include "platform/win/metafile/Metafile.h"

#include "platform/win/gdi/GdiQt.h"
#include "platform/win/gdi/PrinterPage.h"

#include "tests/platform/win/gdi/GdiTestSupport.h"
#include "tests/platform/win/metafile/MetafileTestData.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace enh_metafile_test {

using gditest::Canvas;
using namespace metatest;

namespace {

// One point of the canvas, in device pixels, and the colour it must have.
struct Probe {
    int x, y;
    COLORREF color;
};

// Uses EXPECT, so one run reports each wrong pixel with its position instead of stopping at the
// first.
void ExpectPixels(const Canvas& canvas, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.color) << "at " << p.x << ", " << p.y;
}

// Gives null when the bits are refused, with the reason in GetMetafileError. The caller deletes
// the handle.
HENHMETAFILE Load(const std::vector<uint8_t>& bits)
{
    return SetEnhMetaFileBits(UINT(bits.size()), bits.data());
}

TEST(EnhMetafile, PlaysRectangleLineAndPolygonPixelExact)
{
    HENHMETAFILE emf = Load(MakeEmf());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(100, 100);
    RECT rect{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // Right and bottom edges are exclusive: the red border of the rectangle ends at 29 and 19,
    // with white from 30 and 20 on. The line likewise colours 79 but not its end point 80.
    ExpectPixels(canvas, {{10, 10, kRed}, {29, 10, kRed}, {29, 19, kRed}, {10, 19, kRed},
                          {15, 15, kBlue}, {28, 18, kBlue}, {30, 15, kWhite}, {15, 20, kWhite},
                          {40, 5, kGreen}, {79, 5, kGreen}, {80, 5, kWhite}, {60, 6, kWhite},
                          {41, 41, kGreen}, {45, 70, kGreen}, {70, 45, kGreen}, {75, 75, kWhite}});
    // The context keeps its own state.
    EXPECT_EQ(GetGraphicsMode(canvas.dc), GM_COMPATIBLE);
    EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
    // Objects the metafile selected must be out of the context again, or the caller would go on
    // drawing with a brush that goes away with the playback.
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    // The handle is dead after the first delete: deleting it again and playing it both fail
    // instead of touching freed data.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, emf, &rect));
}

TEST(EnhMetafile, FrameIsMappedOntoTheTargetRectangle)
{
    HENHMETAFILE emf = Load(MakeEmf());
    ASSERT_NE(emf, nullptr);
    // Twice the size, moved by (50, 20); the context's own window origin
    // (-10, 0) moves everything 10 pixels further right.
    Canvas canvas(260, 230);
    SetWindowOrgEx(canvas.dc, -10, 0, nullptr);
    // The rectangle is in the caller's logical units. Its left edge 40 lies at device pixel 40 +
    // 10 = 50, and 200 units for a picture 100 wide give the factor 2.
    RECT rect{40, 20, 240, 220};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // Turns a point of the picture into its device pixel: (15, 15) is looked up at (80, 50).
    auto at = [](int x, int y, COLORREF c) { return Probe{50 + 2 * x, 20 + 2 * y, c}; };
    ExpectPixels(canvas, {at(15, 15, kBlue), at(25, 15, kBlue), at(32, 22, kWhite), at(7, 7, kWhite),
                          at(50, 5, kGreen), at(75, 5, kGreen), at(50, 10, kWhite),
                          at(45, 45, kGreen), at(70, 45, kGreen), at(75, 75, kWhite)});
    EXPECT_EQ(canvas.Pixel(45, 15), kWhite);  // nothing left of or above the target
    DeleteEnhMetaFile(emf);
}

// The caller turns the picture a quarter (x' = 100 - y, y' = x), as label
// objects turned by 90 degrees do; both kinds of metafile follow.
TEST(EnhMetafile, BothKindsFollowTheCallersWorldTransform)
{
    // Each probe is a point of the upright picture after the turn. The point (20, 15) inside the
    // blue rectangle goes to (100 - 15, 20) = (85, 20), and (75, 75), which is white, goes to (25,
    // 75).
    const std::vector<Probe> turned = {{85, 20, kBlue}, {83, 26, kBlue}, {85, 35, kWhite}, {75, 20, kWhite},
                                       {55, 45, kGreen}, {30, 45, kGreen}, {25, 75, kWhite}};
    // The members are eM11, eM12, eM21, eM22, eDx and eDy, so x' = 0x - 1y + 100 and y' = 1x + 0y
    // + 0.
    XFORM quarter{0, 1, -1, 0, 100, 0};
    std::vector<uint8_t> wmfBits = MakeWmf();
    HMETAFILE wmf = SetMetaFileBitsEx(UINT(wmfBits.size()), wmfBits.data());
    HENHMETAFILE emf = Load(MakeEmf());
    ASSERT_NE(wmf, nullptr);
    ASSERT_NE(emf, nullptr);
    for (bool enhanced : {false, true}) {
        Canvas canvas(100, 100);
        // SetWorldTransform fails in the compatible graphics mode, so the mode has to be changed
        // first.
        SetGraphicsMode(canvas.dc, GM_ADVANCED);
        ASSERT_TRUE(SetWorldTransform(canvas.dc, &quarter));
        RECT rect{0, 0, 100, 100};
        // PlayMetaFile takes no target rectangle. The enhanced one gets a target in which it plays
        // at its own size, so the same probes fit both.
        ASSERT_TRUE(enhanced ? PlayEnhMetaFile(canvas.dc, emf, &rect) : PlayMetaFile(canvas.dc, wmf));
        SCOPED_TRACE(enhanced ? "enhanced" : "windows");
        ExpectPixels(canvas, turned);
        // Playing may combine its own transforms with the caller's, but must hand back the
        // caller's transform and mode unchanged.
        XFORM after{};
        GetWorldTransform(canvas.dc, &after);
        EXPECT_EQ(after.eDx, 100.0f);
        EXPECT_EQ(GetGraphicsMode(canvas.dc), GM_ADVANCED);
    }
    DeleteMetaFile(wmf);
    DeleteEnhMetaFile(emf);
}

TEST(EnhMetafile, OwnMappingAndWorldTransformArePlayed)
{
    // A metafile in MM_ANISOTROPIC with window (0,0)-(1000,1000) on viewport
    // 100 x 100, and a world transform moving by (100, 0): a rectangle
    // (0,0)-(200,200) lands at pixels (10,0)-(30,20).
    EmfWriter w(RECT{0, 0, 10000, 10000}, 2);
    // Object numbers start at 1 because entry 0 of the handle table belongs to the metafile
    // itself, and the high bit in a select record marks a stock object. The world transform works
    // before the window mapping: x = 0 becomes 100, then 100 * 100 / 1000 = 10 pixels. RESTOREDC
    // with -1 goes back to the latest save.
    w.Rec(U_EMR_SETMAPMODE, {MM_ANISOTROPIC})
        .Rec(U_EMR_SETWINDOWEXTEX, {1000, 1000})
        .Rec(U_EMR_SETVIEWPORTEXTEX, {100, 100})
        .Rec(U_EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kBlue, 0})
        .Rec(U_EMR_SELECTOBJECT, {1})
        .Rec(U_EMR_SELECTOBJECT, {0x80000000u | NULL_PEN})
        .Rec(U_EMR_SAVEDC, {})
        .Rec(U_EMR_SETWORLDTRANSFORM, {0x3F800000, 0, 0, 0x3F800000, 0x42C80000, 0})  // 1, 0, 0, 1, 100, 0
        .Rec(U_EMR_RECTANGLE, {0, 0, 200, 200})
        .Rec(U_EMR_RESTOREDC, {uint32_t(-1)})
        .Rec(U_EMR_RECTANGLE, {500, 500, 700, 700});  // after the restore: no world transform
    HENHMETAFILE emf = Load(w.Bytes());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(100, 100);
    RECT rect{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // The second rectangle must cover 50 to 70. Had the transform survived the restore, it would
    // cover 60 to 80 across, so (52, 52) would be white and (72, 60) blue.
    ExpectPixels(canvas, {{12, 2, kBlue}, {27, 17, kBlue}, {8, 10, kWhite}, {32, 10, kWhite},
                          {52, 52, kBlue}, {67, 67, kBlue}, {45, 60, kWhite}, {72, 60, kWhite}});
    DeleteEnhMetaFile(emf);
}

TEST(EnhMetafile, BeziersAndPathsArePlayed)
{
    // A curve from (10,50) over (10,10) and (90,10) to (90,50) passes
    // (50,20); a path of a square (60,60)-(90,90) is filled blue.
    EmfWriter w(RECT{0, 0, 10000, 10000}, 3);
    // The poly records hold four bounds, the number of points, then the points. Between BEGINPATH
    // and ENDPATH the polygon is only collected; FILLPATH then fills it with the selected brush.
    // At the middle of the curve x = (10 + 3 * 10 + 3 * 90 + 90) / 8 = 50 and y = (50 + 3 * 10 + 3
    // * 10 + 50) / 8 = 20.
    w.Rec(U_EMR_CREATEPEN, {1, PS_SOLID, 1, 0, kGreen})
        .Rec(U_EMR_SELECTOBJECT, {1})
        .Rec(U_EMR_POLYBEZIER, {10, 10, 90, 50, 4, 10, 50, 10, 10, 90, 10, 90, 50})
        .Rec(U_EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, kBlue, 0})
        .Rec(U_EMR_SELECTOBJECT, {2})
        .Rec(U_EMR_BEGINPATH, {})
        .Rec(U_EMR_POLYGON, {60, 60, 90, 90, 4, 60, 60, 90, 60, 90, 90, 60, 90})
        .Rec(U_EMR_ENDPATH, {})
        .Rec(U_EMR_FILLPATH, {60, 60, 90, 90});
    HENHMETAFILE emf = Load(w.Bytes());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(100, 100);
    RECT rect{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // The curve is drawn in small steps, so its top may miss row 20 slightly; one green pixel
    // within two rows of it is enough.
    int onCurve = 0;
    for (int y = 18; y <= 22; ++y)
        onCurve += canvas.Pixel(50, y) == kGreen;
    EXPECT_GE(onCurve, 1);
    EXPECT_EQ(canvas.Pixel(10, 50), kGreen);
    // White here shows that the curve is not filled, and white at (50, 10) that the line between
    // its control points is not drawn.
    EXPECT_EQ(canvas.Pixel(50, 30), kWhite);
    EXPECT_EQ(canvas.Pixel(50, 10), kWhite);
    ExpectPixels(canvas, {{65, 65, kBlue}, {85, 85, kBlue}, {55, 75, kWhite}, {95, 75, kWhite}});
    DeleteEnhMetaFile(emf);
}

TEST(EnhMetafile, HeaderAndBitsComeBack)
{
    std::vector<uint8_t> bits = MakeEmf();
    HENHMETAFILE emf = Load(bits);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    // Without a buffer the call only reports the size needed; the bits are fetched below in the
    // same two steps.
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(h), &h), sizeof(h));
    EXPECT_EQ(h.rclFrame.right, 10000);
    EXPECT_EQ(h.rclFrame.bottom, 10000);
    EXPECT_EQ(h.szlDevice.cx, 1000);
    EXPECT_EQ(h.nBytes, bits.size());
    EXPECT_EQ(h.nHandles, 5);
    std::vector<uint8_t> out(GetEnhMetaFileBits(emf, 0, nullptr));
    ASSERT_EQ(out.size(), bits.size());
    EXPECT_EQ(GetEnhMetaFileBits(emf, UINT(out.size()), out.data()), out.size());
    // Loading must keep the data byte for byte, since callers store the bits and load them again.
    EXPECT_EQ(out, bits);
    DeleteEnhMetaFile(emf);
}

TEST(EnhMetafile, RecordingPlaysBackIntoARectangle)
{
    gditest::EnsureApplication();
    Canvas reference(10, 10);
    // The frame is given in 0.01 mm while the drawing uses pixels, so the resolution has to be
    // known first. At 96 dpi, 100 pixels are 100 * 2540 / 96 = 2645 units, rounded down.
    int dpi = GetDeviceCaps(reference.dc, LOGPIXELSX);
    // A frame of 100 x 50 reference pixels in 0.01 mm.
    RECT frame{0, 0, LONG(100 * 2540 / dpi), LONG(50 * 2540 / dpi)};
    // The description is two texts, each ended by a zero, with one more zero after them; the
    // literal supplies the last one itself.
    HDC rec = CreateEnhMetaFile(reference.dc, nullptr, &frame, "LUMO Label\0RTF Image\0");
    ASSERT_NE(rec, nullptr);
    HBRUSH blue = CreateSolidBrush(kBlue);
    // Covers the left 50 of the frame's 100 pixels, which is what the probes at the end look for.
    RECT left{0, 0, 50, 50};
    FillRect(rec, &left, blue);
    // Closing ends the recording context and gives the metafile handle. The brush is deleted only
    // after that, so it lives as long as the recording may use it.
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    DeleteObject(blue);
    ASSERT_NE(emf, nullptr);

    ENHMETAHEADER h{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof(h), &h), 0u);
    EXPECT_EQ(h.rclFrame.right, frame.right);
    EXPECT_EQ(h.rclFrame.bottom, frame.bottom);
    // Filled with question marks so that a character left unwritten is seen. The length is 10 + 1
    // + 9 + 2 = 22, both closing zeros included.
    std::u16string desc(GetEnhMetaFileDescriptionW(emf, 0, nullptr), u'?');
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, UINT(desc.size()), desc.data()), 22u);
    // The length is passed explicitly, as the string would otherwise end at the first zero.
    EXPECT_EQ(desc, std::u16string(u"LUMO Label\0RTF Image\0\0", 22));
    std::vector<uint8_t> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());

    // The bits load again and play: the left half of the target is blue.
    HENHMETAFILE again = SetEnhMetaFileBits(UINT(bits.size()), bits.data());
    ASSERT_NE(again, nullptr) << GetMetafileError();
    Canvas canvas(200, 100);
    RECT target{0, 0, 200, 100};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, again, &target));
    // The target is twice the frame in both directions, so the edge of the blue half moves from 50
    // to 100.
    ExpectPixels(canvas, {{5, 5, kBlue}, {90, 90, kBlue}, {110, 10, kWhite}, {190, 90, kWhite}});
    // The loaded copy is a metafile of its own, so both handles have to be deleted.
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(again);
}

// Texts drawn into a recording reach the printer page it is played on as
// texts of the page, where drawing them there directly puts them: a PDF of
// the page can be searched for them. Elsewhere the recording only draws.
TEST(EnhMetafile, ARecordingPlayedOnAPrinterPageGivesThePageItsTexts)
{
    gditest::EnsureApplication();
    HDC printer = CreatePrinterDC(TMemoryPrinterDevice::Make(203, 203, 3, 2, 1));
    ASSERT_NE(printer, nullptr);
    // Used for the recording and for the direct drawing, so that both have the same font and text.
    // The old font is selected again before the new one is deleted, because a font must not be
    // deleted while a context uses it.
    const auto draw = [](HDC dc, int x, int y) {
        HFONT font = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
        HGDIOBJ old = SelectObject(dc, font);
        TextOutA(dc, x, y, "Recorded", 8);
        SelectObject(dc, old);
        DeleteObject(font);
    };
    // A frame of 300 x 100 printer dots in 0.01 mm, the text in it.
    const RECT frame{0, 0, LONG(300 * 2540 / 203), LONG(100 * 2540 / 203)};
    HDC rec = CreateEnhMetaFile(printer, nullptr, &frame, "LUMO Label\0RTF Image\0");
    ASSERT_NE(rec, nullptr);
    // The text is at (10, 20) within the frame. The target below starts at (100, 50) and has the
    // frame's size, so it must come out at (110, 70).
    draw(rec, 10, 20);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, nullptr);
    // Kept with the metafile's bits.
    std::vector<uint8_t> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    HENHMETAFILE again = SetEnhMetaFileBits(UINT(bits.size()), bits.data());
    ASSERT_NE(again, nullptr) << GetMetafileError();

    DOCINFO doc{sizeof(DOCINFO), "Texts", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(printer, &doc), 0);
    ASSERT_GT(StartPage(printer), 0);
    // The runs go to the vector named last: first those of the playback, then those of the direct
    // drawing. Capture is ended with null while both vectors still exist.
    std::vector<TPageTextRun> played, direct;
    SetPageTextCapture(printer, &played);
    const RECT target{100, 50, 400, 150};
    ASSERT_TRUE(PlayEnhMetaFile(printer, again, &target));
    SetPageTextCapture(printer, &direct);
    draw(printer, 110, 70);
    SetPageTextCapture(printer, nullptr);
    ASSERT_GT(EndPage(printer), 0);
    ASSERT_GT(EndDoc(printer), 0);
    // Checked before the elements are used, and also shows that the playback reports the text once
    // and not a second time.
    ASSERT_EQ(played.size(), 1u);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(played[0].Text, U"Recorded");
    // The positions may differ slightly because the frame was cut to whole 0.01 mm: 300 dots are
    // 3753.7 units, stored as 3753.
    EXPECT_NEAR(played[0].Cell.left(), direct[0].Cell.left(), 1.5);
    EXPECT_NEAR(played[0].Cell.top(), direct[0].Cell.top(), 1.5);
    EXPECT_NEAR(played[0].Cell.width(), direct[0].Cell.width(), 2);
    EXPECT_NEAR(played[0].Cell.height(), direct[0].Cell.height(), 2);
    EXPECT_DOUBLE_EQ(played[0].Dx, 1.0);
    EXPECT_DOUBLE_EQ(played[0].Dy, 0.0);

    // On a bitmap it draws, and has no page to give texts to.
    Canvas canvas(300, 100);
    const RECT all{0, 0, 300, 100};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, again, &all));
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(again);
    DeleteDC(printer);
}

TEST(EnhMetafile, ConvertedWindowsMetafilePlaysIntoTheRectangle)
{
    // The metafile sets a window of 100 x 100; the picture maps it onto the
    // frame and the frame onto the target of 200 x 200.
    std::vector<uint8_t> wmf = MakeWmf(true);
    // The size is in 0.01 mm, so 2540 is one inch, and it becomes the frame of the converted
    // metafile. The handle member stays null because the bits are passed separately.
    METAFILEPICT pict{MM_ANISOTROPIC, 2540, 2540, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &pict);
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    EXPECT_EQ(h.rclFrame.right, 2540);
    Canvas canvas(200, 200);
    RECT rect{0, 0, 200, 200};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // Window units are doubled on the way to the target: the blue point (15, 15) is looked up at
    // (30, 30), and (75, 75), which stays white, at (150, 150).
    ExpectPixels(canvas, {{30, 30, kBlue}, {50, 30, kBlue}, {65, 45, kWhite}, {100, 10, kGreen},
                          {90, 90, kGreen}, {150, 150, kWhite}});
    DeleteEnhMetaFile(emf);
    // Four bytes are too few even for a metafile header, so the conversion must give null.
    EXPECT_EQ(SetWinMetaFileBits(4, wmf.data(), nullptr, &pict), nullptr);
}

TEST(EnhMetafile, FilesLoadAndCopyAtomically)
{
    std::vector<uint8_t> bits = MakeEmf();
    std::string path = testsupport::HomePath("pictures/a.emf"), copy = testsupport::HomePath("pictures/b.emf");
    testsupport::WriteFile(path, std::string(bits.begin(), bits.end()));
    HENHMETAFILE emf = GetEnhMetaFile(path.c_str());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    // The copy comes with its own handle, to be deleted separately, and the file written must
    // equal the source byte for byte.
    HENHMETAFILE second = CopyEnhMetaFile(emf, copy.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(testsupport::ReadFile(copy), std::string(bits.begin(), bits.end()));
    // A missing file gives null and a reason that tells it from a damaged one.
    EXPECT_EQ(GetEnhMetaFile(testsupport::HomePath("pictures/none.emf").c_str()), nullptr);
    EXPECT_NE(GetMetafileError().find("cannot open"), std::string::npos);
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(second);
}

TEST(EnhMetafile, StretchDibitsDrawsTheBitmapScaled)
{
    std::vector<uint8_t> dib = TinyDib();
    // The offsets count from the start of the record: 8 bytes of type and size plus these 18
    // values of 4 bytes put the bitmap header at 80, and its 40 bytes put the pixels at 120.
    std::vector<uint32_t> r = {10, 10, 29, 29, 10, 10, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 20, 20};
    // Packs the bitmap into little-endian values, four bytes at a time, so its length must be a
    // multiple of four.
    for (size_t i = 0; i < dib.size(); i += 4)
        r.push_back(uint32_t(dib[i] | (dib[i + 1] << 8) | (dib[i + 2] << 16) | (dib[i + 3] << 24)));
    EmfWriter w(RECT{0, 0, 4000, 4000}, 1);
    w.Rec(U_EMR_STRETCHDIBITS, r);
    HENHMETAFILE emf = Load(w.Bytes());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(40, 40);
    RECT rect{0, 0, 40, 40};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // A bitmap of 2 x 2 is stretched to 20 x 20, so each source pixel fills a block of 10 x 10.
    // The probes take corners of each block, and (9, 9) and (30, 30) just outside the picture.
    ExpectPixels(canvas, {{10, 10, kBlue}, {19, 19, kBlue}, {20, 10, 0}, {29, 19, 0}, {10, 20, kRed},
                          {19, 29, kRed}, {20, 20, kGreen}, {29, 29, kGreen}, {9, 9, kWhite}, {30, 30, kWhite}});
    DeleteEnhMetaFile(emf);
}

TEST(EnhMetafile, WideTextIsDrawnWithTheMetafilesFont)
{
    gditest::EnsureApplication();
    // The object number comes first, then the wide LOGFONT: height -20, weight 400 and the face
    // name, two characters to a value with the first in the low half.
    std::vector<uint32_t> font = {1, uint32_t(-20), 0, 0, 0, 400, 0, 0, 'A' | ('r' << 16), 'i' | ('a' << 16), 'l'};
    // A wide LOGFONT has 92 bytes, which is 23 values. The added zeros also end the face name.
    font.resize(1 + 23, 0);
    EmfWriter w(RECT{0, 0, 10000, 5000}, 2);
    // The text starts at offset 76, which is 8 bytes of record head plus 17 values. No spacing
    // array is given, so the advance comes from the font.
    w.Rec(U_EMR_EXTCREATEFONTINDIRECTW, font)
        .Rec(U_EMR_SELECTOBJECT, {1})
        .Rec(U_EMR_SETTEXTCOLOR, {kBlue})
        .Rec(U_EMR_EXTTEXTOUTW, {0, 0, 0, 0, GM_COMPATIBLE, 0, 0, 20, 10, 2, 76, 0, 0, 0, 0, 0, 0,
                                 'H' | ('H' << 16)});
    HENHMETAFILE emf = Load(w.Bytes());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(100, 50);
    RECT rect{0, 0, 100, 50};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    // The exact glyphs depend on the font that is found, so only limits are checked: ink no
    // further left or higher than the reference point (20, 10), a plausible height for a 20 unit
    // font, and enough pixels in the text colour.
    RECT ink = canvas.InkBox();
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.bottom, 31);
    EXPECT_GT(ink.bottom - ink.top, 10);
    EXPECT_GT(canvas.Count(kBlue), 20);
    DeleteEnhMetaFile(emf);
}

// ---------------------------------------------------------------- damaged files
struct DamageCase {
    // Names the generated test; the reason is a part of the message expected from
    // GetMetafileError.
    const char* name;
    // A function rather than finished bytes, so the data is built only when its test runs.
    std::function<std::vector<uint8_t>()> make;
    const char* reason;
};

class DamagedEnhMetafile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedEnhMetafile, IsRefusedWithAReason)
{
    std::vector<uint8_t> bytes = GetParam().make();
    // The damage has to be found while loading: no handle may come out that could be played.
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()), nullptr);
    EXPECT_NE(GetMetafileError().find(GetParam().reason), std::string::npos) << GetMetafileError();
}

// The first record after the header (108 bytes).
std::vector<uint8_t> WithFirstRecordSize(uint32_t size)
{
    std::vector<uint8_t> v = MakeEmf();
    // A record starts with its type and then its size, each 4 bytes, so the size of this one is at
    // 108 + 4 = 112.
    Set32(v, 112, size);
    return v;
}

// Offset 4 is the header's own size, 40 its signature and 48 the byte count of the whole file. A
// record size must be a multiple of four, which 13 is not. The size 0xFFFFFFF0 is one, but added
// to offset 108 in 32 bits it would wrap round to 92 and look valid, so the comparison must not
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Emf, DamagedEnhMetafile,
    ::testing::Values(
        DamageCase{"Empty", [] { return std::vector<uint8_t>(); }, "truncated"},
        DamageCase{"TruncatedHeader", [] { auto v = MakeEmf(); v.resize(60); return v; }, "truncated"},
        DamageCase{"BadSignature", [] { auto v = MakeEmf(); v[40] = 'X'; return v; }, "not an enhanced"},
        DamageCase{"HeaderSizeBeyondTheFile", [] { auto v = MakeEmf(); Set32(v, 4, 0x10000); return v; },
                   "bad header record size"},
        DamageCase{"SizeBeyondTheData", [] { auto v = MakeEmf(); v.resize(v.size() - 8); return v; },
                   "does not fit"},
        DamageCase{"RecordSizeZero", [] { return WithFirstRecordSize(0); }, "record of size 0"},
        DamageCase{"RecordSizeOdd", [] { return WithFirstRecordSize(13); }, "record of size 13"},
        DamageCase{"RecordSizeBeyondTheEnd", [] { return WithFirstRecordSize(0xFFFFFFF0u); }, "beyond the end"},
        DamageCase{"NoEndRecord",
                   [] {
                       // The last 20 bytes are the end record. The byte count in the header is
                       // corrected afterwards, otherwise the file would be refused for its size
                       // before the missing record is noticed.
                       auto v = MakeEmf();
                       v.resize(v.size() - 20);
                       Set32(v, 48, uint32_t(v.size()));
                       return v;
                   },
                   "without an end record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnhMetafile, AbsurdCountsInsideRecordsDrawNothingAndDoNotCrash)
{
    EmfWriter w(RECT{0, 0, 2000, 2000}, 2);
    // The sizes of the records themselves are right, so the file loads and the bad values are met
    // only while playing. The blue brush is selected first so that a shape drawn by mistake would
    // be seen. In the third shape the counts 3 and 4 make 7 points where 6 are announced.
    w.Rec(U_EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kBlue, 0})
        .Rec(U_EMR_SELECTOBJECT, {1})
        .Rec(U_EMR_POLYGON, {0, 0, 5, 5, 0x40000000u, 1, 1, 5, 5})                   // 2^30 points
        .Rec(U_EMR_POLYPOLYGON16, {0, 0, 5, 5, 0xFFFFFFFFu, 3, 3, 0x00010001u})       // 2^32-1 polygons
        .Rec(U_EMR_POLYPOLYGON, {0, 0, 5, 5, 2, 6, 3, 4, 1, 1, 5, 5, 1, 5})           // counts do not add up
        .Rec(U_EMR_EXTTEXTOUTW, {0, 0, 5, 5, 1, 0, 0, 1, 1, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0})
        .Rec(U_EMR_STRETCHDIBITS, {0, 0, 5, 5, 0, 0, 0, 0, 1, 1, 0xFFFF0000u, 40, 80, 4, 0, 0xCC0020, 5, 5})
        .Rec(U_EMR_EXTCREATEFONTINDIRECTW, {1})                                       // too short
        .Rec(U_EMR_SELECTOBJECT, {70000})
        .Rec(U_EMR_DELETEOBJECT, {0x80000004u})
        .Rec(U_EMR_RESTOREDC, {uint32_t(-100)})
        .Rec(U_EMR_SETWORLDTRANSFORM, {0x7FC00000u, 0, 0, 0x3F800000, 0, 0})          // not a number
        .Rec(U_EMR_SETMAPMODE, {77})
        .Rec(U_EMR_CREATEPEN, {9000, 0, 1, 0, 0});                                    // handle beyond the table
    HENHMETAFILE emf = Load(w.Bytes());
    ASSERT_NE(emf, nullptr) << GetMetafileError();
    Canvas canvas(20, 20);
    RECT rect{0, 0, 20, 20};
    // A bad record is passed over and does not end the playback, so the call still succeeds.
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
    EXPECT_EQ(canvas.CountNotWhite(), 0);
    DeleteEnhMetaFile(emf);
}

// A line between the far corners of the integer range (as the fuzzer
// found it) and a clip box as wide: worked out without overflow, and the
// picture plays.
TEST(EnhMetafile, ShapesAtTheIntegerLimitsPlay)
{
    struct Input {
        const char* name;
        size_t skip;  // the fuzz harness's mode byte
    };
    for (const Input& input : {Input{"emf-polyline-int-extremes.emf", 1}, Input{"metafile-fuzz-line-overflow.bin", 1},
                               Input{"emf-clip-rect-int-extremes.emf", 0}}) {
        const char* name = input.name;
        SCOPED_TRACE(name);
        // Drops the leading byte where there is one, as the metafile starts after it. If the file
        // were shorter than that, substr would throw and the test would fail.
        const std::string bytes =
            testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/" + name).substr(input.skip);
        HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
        ASSERT_NE(emf, nullptr) << GetMetafileError();
        Canvas canvas(64, 64);
        RECT rect{0, 0, 64, 64};
        // Only the success of the call is checked; what such coordinates leave on the canvas is
        // left open.
        EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
        DeleteEnhMetaFile(emf);
    }
}

// Bytes changed at random places (a fixed sequence): each result is either
// refused or plays without reading outside its records.
TEST(EnhMetafile, RandomlyDamagedPicturesAreRefusedOrPlaySafely)
{
    gditest::EnsureApplication();
    // The fixed start makes each run change the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    // The multiplication wraps in 32 bits as intended. The low 8 bits are shifted out because they
    // repeat after short periods in this kind of generator.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // One canvas serves all rounds, so a playback must also leave the context usable for the next.
    Canvas canvas(64, 64);
    RECT rect{0, 0, 64, 64};
    int loaded = 0;
    for (bool enhanced : {false, true}) {
        const std::vector<uint8_t> good = enhanced ? MakeEmf() : MakeWmf(true);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = good;
            // One to four changes. Two may hit the same place or write the value already there, so
            // a round can also leave the picture intact.
            int changes = 1 + int(next() % 4);
            for (int i = 0; i < changes; ++i)
                bytes[next() % bytes.size()] = uint8_t(next());
            if (enhanced) {
                HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
                // Once accepted, a picture must also play to the end, whatever its parameters have
                // become; a refused one must leave a reason.
                if (emf) {
                    ++loaded;
                    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &rect));
                    DeleteEnhMetaFile(emf);
                } else {
                    EXPECT_FALSE(GetMetafileError().empty());
                }
            } else {
                HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
                if (mf) {
                    ++loaded;
                    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
                    DeleteMetaFile(mf);
                } else {
                    EXPECT_FALSE(GetMetafileError().empty());
                }
            }
        }
    }
    // Out of 800 rounds over both kinds. Without this limit a loader that refused everything would
    // pass, and the playback would never be tried.
    EXPECT_GT(loaded, 100);  // most changes hit parameters, not the structure
}

}  // namespace

}  // namespace enh_metafile_test
