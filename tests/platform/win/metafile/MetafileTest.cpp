// Windows metafiles: loading with and without the placeable header, bits in
// and out, playing into a memory context (plain and scaled) and damaged
// files.
#include "platform/win/metafile/Metafile.h"

#include "tests/platform/win/gdi/GdiTestSupport.h"
#include "tests/platform/win/metafile/MetafileTestData.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace metafile_test {

using gditest::Canvas;
using namespace metatest;

namespace {

// Holds one pixel position and the colour expected there. COLORREF keeps red in its low byte, so
// kRed is 0x0000FF and kBlue 0xFF0000.
struct Probe {
    int x, y;
    COLORREF color;
};

// The test picture drawn one metafile unit to one pixel.
const std::vector<Probe> kUnscaled = {
    {10, 10, kRed}, {29, 10, kRed}, {29, 19, kRed}, {10, 19, kRed},  // the frame's corners
    {15, 15, kBlue}, {28, 18, kBlue},                                // inside
    {30, 15, kWhite}, {15, 20, kWhite}, {9, 9, kWhite},              // just outside
    {40, 5, kGreen}, {79, 5, kGreen}, {80, 5, kWhite}, {60, 6, kWhite}, {39, 5, kWhite},
    {41, 41, kGreen}, {45, 70, kGreen}, {70, 45, kGreen}, {75, 75, kWhite}, {39, 50, kWhite},
};

// The same picture at twice the size: points well inside each shape.
const std::vector<Probe> kDoubled = {
    {30, 30, kBlue}, {50, 30, kBlue}, {65, 45, kWhite}, {15, 15, kWhite},
    {100, 10, kGreen}, {150, 10, kGreen}, {100, 20, kWhite},
    {90, 90, kGreen}, {140, 90, kGreen}, {150, 150, kWhite},
};

// Uses EXPECT rather than ASSERT, so one wrong pixel does not hide the others, and each mismatch
// is reported with its position.
void ExpectPixels(const Canvas& canvas, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.color) << "at " << p.x << ", " << p.y;
}

TEST(Metafile, PlaysRectangleLineAndPolygonPixelExact)
{
    // The bits are 208 bytes: an 18-byte header, fifteen drawing records of 184 bytes together and
    // a 6-byte end record. Other tests here lean on this layout when they patch or cut the same
    // bytes.
    std::vector<uint8_t> bits = MakeWmf();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(mf, nullptr) << GetMetafileError();
    Canvas canvas(100, 100);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    // GDI leaves out the right and bottom edges of a rectangle and the last point of a line.
    // Rectangle (10,10)-(30,20) therefore ends at pixel (29,19), and the line from x 40 to x 80
    // ends at 79, which is why (30,15) and (80,5) must stay white.
    ExpectPixels(canvas, kUnscaled);
    // The context's state comes back: its own pen and brush, its mapping.
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // The first delete ends the handle. From then on both a second delete and a play must fail
    // cleanly on the stale value.
    EXPECT_TRUE(DeleteMetaFile(mf));
    EXPECT_FALSE(DeleteMetaFile(mf));
    EXPECT_FALSE(PlayMetaFile(canvas.dc, mf));
}

TEST(Metafile, PlaysUnderTheContextsMappingScaled)
{
    // The caller's viewport of 200 x 200 against the metafile's window of
    // 100 x 100 doubles the picture.
    std::vector<uint8_t> bits = MakeWmf(true);
    // Passing true to MakeWmf put SetWindowOrg and SetWindowExt in front of the drawing records.
    // The metafile supplies the window and the caller the viewport, and neither alone gives a
    // scale.
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(mf, nullptr) << GetMetafileError();
    Canvas canvas(200, 200);
    // The mode has to be set before the extents: under the default MM_TEXT mapping
    // SetViewportExtEx has no effect and the picture would stay at its original size.
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    SetViewportExtEx(canvas.dc, 200, 200, nullptr);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    // With a factor of 200 / 100 = 2 the rectangle spans (20,20)-(60,40) and the line lies at y =
    // 10. The triangle has corners (80,80), (160,80) and (80,160), so (140,90) is inside it, as
    // 140 + 90 < 240, and (150,150) is not.
    ExpectPixels(canvas, kDoubled);
    DeleteMetaFile(mf);
}

TEST(Metafile, ClippingEndsWithTheRestoredState)
{
    // A clip to x < 20 between SaveDC and RestoreDC: the first bar is cut,
    // the second (after the restore) is whole.
    WmfWriter w(1);
    // Parameters stand in the file in the reverse order of the GDI call. The brush is selected
    // before the state is saved, so it is still current after the restore and the second bar is
    // blue too. The restore takes -1, the state saved last.
    w.Rec(0x02FC, {0, Lo(kBlue), Hi(kBlue), 0})
        .Rec(0x012D, {0})
        .Rec(0x001E, {})
        .Rec(0x0416, {100, 20, 0, 0})   // IntersectClipRect: bottom, right, top, left
        .Rec(0x041B, {30, 40, 10, 10})  // Rectangle (10,10)-(40,30)
        .Rec(0x0127, {uint16_t(-1)})
        .Rec(0x041B, {70, 40, 50, 10}); // Rectangle (10,50)-(40,70)
    std::vector<uint8_t> bits = w.Bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(50, 80);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    // The clip keeps x < 20, so 19 is the last blue column of the first bar and 20 the first white
    // one. The probes stay off the bars' edges, because the outline is drawn with the context's
    // own pen.
    ExpectPixels(canvas, {{15, 20, kBlue}, {19, 20, kBlue}, {20, 20, kWhite}, {35, 20, kWhite},
                          {15, 60, kBlue}, {35, 60, kBlue}});
    // No clipping is left on the context.
    HRGN clip = CreateRectRgn(0, 0, 1, 1);
    // GetClipRgn returns 0 when the context has no clip region and 1 when it has one. It needs an
    // existing region to copy into, so the shape of this one does not matter.
    EXPECT_EQ(GetClipRgn(canvas.dc, clip), 0);
    DeleteObject(clip);
    DeleteMetaFile(mf);
}

TEST(Metafile, PlaceableAndPlainHeadersGiveTheirInformation)
{
    std::vector<uint8_t> plain = MakeWmf();
    // The bounds are stored as 16-bit words, -5 as 0xFFFB, so the loader must read them back as
    // signed for the comparison with the RECT below to hold.
    std::vector<uint8_t> placeable = Placeable(plain, -5, 10, 995, 510, 1440);

    HMETAFILE a = LoadMetaFileBytes(plain.data(), plain.size());
    HMETAFILE b = LoadMetaFileBytes(placeable.data(), placeable.size());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    TMetaFileInfo ia, ib;
    ASSERT_TRUE(GetMetaFileInfo(a, &ia));
    ASSERT_TRUE(GetMetaFileInfo(b, &ib));
    EXPECT_FALSE(ia.Placeable);
    EXPECT_EQ(ia.Inch, 0);
    EXPECT_TRUE(ib.Placeable);
    EXPECT_EQ(ib.Bounds, (RECT{-5, 10, 995, 510}));
    EXPECT_EQ(ib.Inch, 1440);
    // mtSize counts 16-bit words, not bytes: 104 words for the 208 bytes of the picture.
    EXPECT_EQ(ia.Header.mtSize * 2, plain.size());
    EXPECT_EQ(ia.Header.mtNoObjects, 5);
    // The 22 bytes of the placeable header are not part of the kept metafile, so they are missing
    // from the byte count.
    EXPECT_EQ(ib.Bytes, plain.size());

    // The bits of both are the plain metafile.
    for (HMETAFILE mf : {a, b}) {
        // A null buffer asks for the size alone.
        UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
        ASSERT_EQ(size, plain.size());
        std::vector<uint8_t> out(size);
        // A buffer one byte short gets nothing, not a cut copy, and the call returns 0.
        EXPECT_EQ(GetMetaFileBitsEx(mf, size - 1, out.data()), 0u);
        EXPECT_EQ(GetMetaFileBitsEx(mf, size, out.data()), size);
        EXPECT_EQ(out, plain);
    }
    // The system calls take no placeable header.
    EXPECT_EQ(SetMetaFileBitsEx(UINT(placeable.size()), placeable.data()), nullptr);
    DeleteMetaFile(a);
    DeleteMetaFile(b);
}

// A placeable file whose metafile header counts the 22-byte placeable
// header in its size as well, as some writers make them.
std::vector<uint8_t> SelfCountingPlaceable(const std::vector<uint8_t>& plain)
{
    std::vector<uint8_t> v = Placeable(plain, 0, 0, 100, 100, 96);
    // The size field is at byte 6 of the metafile header, which starts after the 22 placeable
    // bytes. For this picture it becomes (208 + 22) / 2 = 115 words instead of 104. The placeable
    // checksum covers just the first 20 bytes of the file, so it still holds after the change.
    Set32(v, 22 + 6, uint32_t((plain.size() + 22) / 2));
    return v;
}

TEST(Metafile, SizeThatCountsThePlaceableHeaderToo)
{
    std::vector<uint8_t> plain = MakeWmf();
    std::vector<uint8_t> bytes = SelfCountingPlaceable(plain);
    std::string path = testsupport::HomePath("pictures/counted.wmf");
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    // The same bytes go in from memory and from disk, and both ways must give the same handle
    // contents and picture.
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        HMETAFILE mf = fromFile ? LoadMetaFile(path.c_str()) : LoadMetaFileBytes(bytes.data(), bytes.size());
        ASSERT_NE(mf, nullptr) << GetMetafileError();
        // Its records end where its end record is: the bits kept are the
        // plain metafile, its header telling their true size.
        TMetaFileInfo info;
        ASSERT_TRUE(GetMetaFileInfo(mf, &info));
        EXPECT_TRUE(info.Placeable);
        EXPECT_EQ(info.Bytes, plain.size());
        EXPECT_EQ(info.Header.mtSize * 2, plain.size());
        std::vector<uint8_t> out(GetMetaFileBitsEx(mf, 0, nullptr));
        EXPECT_EQ(GetMetaFileBitsEx(mf, UINT(out.size()), out.data()), plain.size());
        EXPECT_EQ(out, plain);
        Canvas canvas(100, 100);
        ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
        ExpectPixels(canvas, kUnscaled);
        DeleteMetaFile(mf);
    }
    // The system call takes the same oversized header on plain bits.
    std::vector<uint8_t> oversized(bytes.begin() + 22, bytes.end());
    // These are 208 bytes whose header claims 230. The call accepts them and keeps the 208 up to
    // the end record.
    HMETAFILE mf = SetMetaFileBitsEx(UINT(oversized.size()), oversized.data());
    ASSERT_NE(mf, nullptr) << GetMetafileError();
    EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), plain.size());
    DeleteMetaFile(mf);
}

TEST(Metafile, FilesLoadAndCopy)
{
    std::vector<uint8_t> plain = MakeWmf();
    std::string dir = testsupport::HomePath("pictures");
    std::string plainPath = dir + "/plain.wmf", placeablePath = dir + "/placed.wmf", copyPath = dir + "/copy.wmf";
    std::vector<uint8_t> placeable = Placeable(plain, 0, 0, 100, 100, 96);
    testsupport::WriteFile(plainPath, std::string(plain.begin(), plain.end()));
    testsupport::WriteFile(placeablePath, std::string(placeable.begin(), placeable.end()));

    HMETAFILE mf = GetMetaFile(plainPath.c_str());
    ASSERT_NE(mf, nullptr) << GetMetafileError();
    // GetMetaFile refuses the placeable file and its error text names the cause, while
    // LoadMetaFile below opens the same file.
    EXPECT_EQ(GetMetaFile(placeablePath.c_str()), nullptr);
    EXPECT_NE(GetMetafileError().find("placeable"), std::string::npos);
    HMETAFILE placed = LoadMetaFile(placeablePath.c_str());
    ASSERT_NE(placed, nullptr) << GetMetafileError();
    EXPECT_EQ(GetMetaFile((dir + "/missing.wmf").c_str()), nullptr);

    // The copy is a metafile with a handle of its own, apart from the source and from the one read
    // back from its file, so all four handles are deleted at the end.
    HMETAFILE copy = CopyMetaFile(mf, copyPath.c_str());
    ASSERT_NE(copy, nullptr);
    HMETAFILE reread = GetMetaFile(copyPath.c_str());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(GetMetaFileBitsEx(reread, 0, nullptr), plain.size());
    for (HMETAFILE h : {mf, placed, copy, reread})
        DeleteMetaFile(h);
}

TEST(Metafile, RecorderKeepsTheMetafilesPlayedIntoIt)
{
    // The picture twice: each play deletes its objects, so the second finds
    // the object table free again.
    std::vector<uint8_t> bits = MakeWmf();
    HMETAFILE source = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(source, nullptr);
    std::string path = testsupport::HomePath("recorded.wmf");
    HDC recorder = CreateMetaFile(path.c_str());
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(PlayMetaFile(recorder, source));
    EXPECT_TRUE(PlayMetaFile(recorder, source));
    // Closing turns the recording context into a metafile handle and ends the context, so a second
    // close of it returns null.
    HMETAFILE recorded = CloseMetaFile(recorder);
    ASSERT_NE(recorded, nullptr) << GetMetafileError();
    EXPECT_EQ(CloseMetaFile(recorder), nullptr);

    TMetaFileInfo info;
    ASSERT_TRUE(GetMetaFileInfo(recorded, &info));
    // Type 2 marks a metafile kept on disk, as opposed to type 1 in memory.
    EXPECT_EQ(info.Header.mtType, 2);
    // The picture creates five objects. If the first play left its objects in the table, the
    // second would need further slots and the count would pass 5.
    EXPECT_EQ(info.Header.mtNoObjects, 5);
    // Two plays bring 2 * 184 = 368 bytes of records, and one header and one end record make that
    // 392. The bound is 2 * 208 - 40 = 376, which a recording of a single play would not reach.
    EXPECT_GT(info.Bytes, 2 * bits.size() - 40);

    Canvas canvas(100, 100);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, recorded));
    // Both plays draw at the same place, so the result looks like a single one.
    ExpectPixels(canvas, kUnscaled);

    // The file holds the same metafile.
    HMETAFILE fromFile = GetMetaFile(path.c_str());
    ASSERT_NE(fromFile, nullptr) << GetMetafileError();
    EXPECT_EQ(GetMetaFileBitsEx(fromFile, 0, nullptr), info.Bytes);
    for (HMETAFILE h : {source, recorded, fromFile})
        DeleteMetaFile(h);
}

TEST(Metafile, StretchDibDrawsTheBitmapScaled)
{
    // The raster operation comes low word first, 0x0020 then 0x00CC for 0x00CC0020. After the
    // colour usage come source height, width, y and x, then target height, width, y and x: a 2 x 2
    // source stretched to 20 x 20 at (10,10).
    std::vector<int> words = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 10, 10};  // SRCCOPY, colours, sizes
    std::vector<int> dib = Words(TinyDib());
    words.insert(words.end(), dib.begin(), dib.end());
    WmfWriter w(0);
    w.Rec(0x0F43, words);
    std::vector<uint8_t> bits = w.Bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(40, 40);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    // Each source pixel becomes a block of 10 x 10, and the probes sit on opposite corners of the
    // blocks. The DIB stores its bottom row first, so blue and black on top and red and green
    // below also show that it is not drawn upside down.
    ExpectPixels(canvas, {{10, 10, kBlue}, {19, 19, kBlue}, {20, 10, 0}, {29, 19, 0}, {10, 20, kRed},
                          {19, 29, kRed}, {20, 20, kGreen}, {29, 29, kGreen}, {9, 9, kWhite}, {30, 30, kWhite}});
    DeleteMetaFile(mf);
}

TEST(Metafile, TextIsDrawnWithTheMetafilesFont)
{
    gditest::EnsureApplication();
    WmfWriter w(1);
    // The font record holds five words of measures (height to weight), four words of packed byte
    // fields and then the face name, two characters to a word with the first in the low byte. The
    // negative height asks for an em of 20 units rather than a cell of that height.
    w.Rec(0x02FB, {-20, 0, 0, 0, 400, 0, 0, 0, 0, 'A' | ('r' << 8), 'i' | ('a' << 8), 'l'})
        .Rec(0x012D, {0})
        .Rec(0x0209, {Lo(kBlue), Hi(kBlue)})
        .Rec(0x0521, {2, 'H' | ('H' << 8), 10, 20});  // TextOut "HH" at (20, 10)
    std::vector<uint8_t> bits = w.Bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(100, 50);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    // The limits are loose because the exact ink depends on the font that is found. They still
    // catch text that is misplaced, far too large or far too small.
    RECT ink = canvas.InkBox();
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.bottom, 31);
    EXPECT_GT(ink.bottom - ink.top, 10);  // capitals of a 20-pixel em
    EXPECT_GT(canvas.Count(kBlue), 20);
    DeleteMetaFile(mf);
}

// ---------------------------------------------------------------- damaged files
struct DamageCase {
    // Becomes part of the test's name, so it must be unique and hold letters, digits or
    // underscores alone.
    const char* name;
    // A function rather than the bytes themselves, so the data is built when the test runs and not
    // while the parameters are set up.
    std::function<std::vector<uint8_t>()> make;
    const char* reason;  // words the error text holds
};

class DamagedMetafile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMetafile, IsRefusedWithAReason)
{
    // In the Empty case the size is 0 and data() may be null, so the loader must check the size
    // before it reads.
    std::vector<uint8_t> bytes = GetParam().make();
    HMETAFILE mf = LoadMetaFileBytes(bytes.data(), bytes.size());
    EXPECT_EQ(mf, nullptr);
    // Checking the text as well shows that the file failed at the intended check and not at some
    // earlier one.
    EXPECT_NE(GetMetafileError().find(GetParam().reason), std::string::npos) << GetMetafileError();
}

std::vector<uint8_t> WithFirstRecordSize(uint32_t words)
{
    std::vector<uint8_t> v = MakeWmf();
    // The first record follows the 18-byte header, and its first four bytes are its size in words.
    // A size of 0 would never move a walk over the records forward. 0x7FFFFFFF words are
    // 0xFFFFFFFE bytes, which added to an offset wraps round in 32 bits.
    Set32(v, 18, words);
    return v;
}

// Cutting 10 bytes removes the 6-byte end record and the last 4 bytes of the record before it,
// while cutting 6 removes exactly the end record. The header's size field is left as it was in
// these cases, so the size no longer fits the data.
INSTANTIATE_TEST_SUITE_P(
    Wmf, DamagedMetafile,
    ::testing::Values(
        DamageCase{"Empty", [] { return std::vector<uint8_t>(); }, "truncated metafile header"},
        DamageCase{"TruncatedHeader", [] { auto v = MakeWmf(); v.resize(12); return v; }, "truncated metafile header"},
        DamageCase{"TruncatedPlaceableHeader",
                   [] { auto v = Placeable(MakeWmf(), 0, 0, 1, 1, 1); v.resize(15); return v; },
                   "truncated placeable"},
        DamageCase{"WrongType", [] { auto v = MakeWmf(); v[0] = 7; return v; }, "not a metafile"},
        DamageCase{"SizeBeyondTheData", [] { auto v = MakeWmf(); v.resize(v.size() - 10); return v; }, "does not fit"},
        DamageCase{"RecordSizeZero", [] { return WithFirstRecordSize(0); }, "record of size 0"},
        DamageCase{"RecordSizeBeyondTheEnd", [] { return WithFirstRecordSize(0x7FFFFFFF); }, "beyond the end"},
        // Headers that count the placeable header in their size, over
        // records that do run past the end.
        DamageCase{"SelfCountingSizeRecordsCut",
                   [] { auto v = SelfCountingPlaceable(MakeWmf()); v.resize(v.size() - 10); return v; },
                   "does not fit"},
        DamageCase{"SelfCountingSizeNoEndRecord",
                   [] { auto v = SelfCountingPlaceable(MakeWmf()); v.resize(v.size() - 6); return v; },
                   "does not fit"},
        DamageCase{"SelfCountingSizeRecordBeyondTheEnd",
                   [] {
                       auto v = SelfCountingPlaceable(MakeWmf());
                       // Byte 22 + 18 = 40 is the size of the first record behind both headers.
                       // The reason differs from the plain RecordSizeBeyondTheEnd case: here the
                       // header's own size already exceeds the data, and no end record can be
                       // reached to make up for it.
                       Set32(v, 22 + 18, 0x7FFFFFFF);
                       return v;
                   },
                   "does not fit"},
        DamageCase{"SelfCountingSizeRecordSizeZero",
                   [] {
                       auto v = SelfCountingPlaceable(MakeWmf());
                       Set32(v, 22 + 18, 0);
                       return v;
                   },
                   "record of size 0"},
        DamageCase{"NoEndRecord",
                   [] {
                       auto v = MakeWmf();
                       v.resize(v.size() - 6);
                       // The header is made to agree with the shortened data, 202 bytes or 101
                       // words. Otherwise the size check would refuse the file first and the
                       // missing end record would not be reached.
                       Set32(v, 6, uint32_t(v.size() / 2));
                       return v;
                   },
                   "without an end record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Metafile, AbsurdCountsInsideRecordsDrawNothingAndDoNotCrash)
{
    WmfWriter w(2);
    // Selecting a blue brush first means that a shape drawn by mistake would show on the white
    // canvas. The brush takes slot 0 of the two, the first pen at the end slot 1, and the second
    // pen finds no slot.
    w.Rec(0x02FC, {0, Lo(kBlue), Hi(kBlue), 0})
        .Rec(0x012D, {0})
        .Rec(0x0324, {30000, 1, 1, 5, 5})                // polygon claims 30000 points
        .Rec(0x0538, {0x7FFF, 3, 1, 1})                  // poly-polygon claims 32767 polygons
        .Rec(0x0521, {5000, 0x4141})                     // text claims 5000 bytes
        .Rec(0x0A32, {1, 1, 300, 0})                     // ExtTextOut claims 300 bytes
        .Rec(0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 10, 10, 0, 0, 40, 0})  // StretchDIB with a broken DIB
        .Rec(0x012D, {900})                              // object beyond the table
        .Rec(0x01F0, {900})
        .Rec(0x0127, {uint16_t(-50)})                    // restore of states never saved
        .Rec(0x02FA, {0, 1, 0, 0, 0})                    // three objects into a table of two
        .Rec(0x02FA, {0, 1, 0, 0, 0});
    std::vector<uint8_t> bits = w.Bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    // Loading succeeds because the size of each record is right. The false counts lie in the
    // parameters, so they have to be handled while playing.
    ASSERT_NE(mf, nullptr) << GetMetafileError();
    Canvas canvas(20, 20);
    // A record that cannot be carried out is skipped and does not make the whole play fail.
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    EXPECT_EQ(canvas.CountNotWhite(), 0);
    DeleteMetaFile(mf);
}

}  // namespace

}  // namespace metafile_test
