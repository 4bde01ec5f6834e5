/*
 * Exercises a label printer that exists only in software, from its settings to the files a print
 * job leaves on disk. Table-driven cases feed settings maps to the profile parser and incoming
 * device modes to the merge. The fixture tests install a printer called Shelf, open a device
 * context by that name, run a document through its pages to EndDoc or AbortDoc, and read back the
 * print file and page pictures. The printer's settings lie in the registry between installation
 * and use, so a test can damage them there. Output takes its final names when a job ends, so some
 * tests look at the folder both before and after that moment.
 */
#include "drivers/VirtualLabelPrinter.h"

#include "drivers/DriverInterface.h"
#include "drivers/Drivers.h"
#include "platform/win/registry/Registry.h"
#include "tests/support/TestHome.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace virtual_label_printer_test {

namespace {

// One map of settings as text, as the registry would supply them, and whether the parser must
// accept it. Keys left out of the map keep their defaults, so each refused case needs to name only
// the values that break a rule.
struct ProfileCase {
    const char* what;
    std::map<std::string, std::string> values;
    bool ok;
};

class Profile : public ::testing::TestWithParam<ProfileCase> {};

// Acceptance and an empty error text must go together: a refusal without a reason fails here, and
// so does a success that leaves a message behind.
TEST_P(Profile, IsTakenWholeOrRefusedWithAReason)
{
    const ProfileCase& c = GetParam();
    TVirtualPrinterProfile profile;
    // This marker shows whether a refused parse wrote to the caller's profile; a parser that
    // filled the profile before checking everything could replace it.
    profile.Model = "unchanged";
    std::string error;
    EXPECT_EQ(ParseVirtualPrinterProfile(c.values, profile, &error), c.ok) << c.what;
    EXPECT_EQ(error.empty(), c.ok) << c.what;
    if (!c.ok) {
        EXPECT_EQ(profile.Model, "unchanged") << c.what;
    }
}

// Several refusals depend on defaults. MinWidth 2000 collides with a largest width that was never
// set, 1080 according to the merge cases below. The page that is too large changes only the
// resolution and the extents: 30000 tenths of a millimetre at 1200 dpi is about 141732 dots a
// side, so the largest page is what counts, not the paper chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, Profile,
    ::testing::Values(
        ProfileCase{"no values: the defaults", {}, true},
        ProfileCase{"a 300 dpi model", {{"Resolution", "300"}, {"Model", "KX-300"}, {"MaxWidth", "1100"}}, true},
        ProfileCase{"resolution below the range", {{"Resolution", "99"}}, false},
        ProfileCase{"not a number", {{"Resolution", "203dpi"}}, false},
        ProfileCase{"negative", {{"MinWidth", "-5"}}, false},
        ProfileCase{"a huge number", {{"MaxLength", "99999999999999"}}, false},
        ProfileCase{"smallest above largest", {{"MinWidth", "2000"}, {"PaperWidth", "2000"}}, false},
        ProfileCase{"paper outside the extents", {{"PaperLength", "20000"}}, false},
        ProfileCase{"a page too large to render", {{"Resolution", "1200"}, {"MaxWidth", "30000"},
                                                   {"MaxLength", "30000"}}, false},
        ProfileCase{"model name too long", {{"Model", std::string(32, 'm')}}, false},
        ProfileCase{"a value of another type", {{"PagePictures", "?"}}, false},
        ProfileCase{"a full driver profile",
                    {{"DriverValue", "507"}, {"Fonts", "Kavex 4|1|1|15|0;Kavex Hlv (4-0)|2|0|11|24"},
                     {"Formats", "1000|Upper;1001|Digits"}, {"Options", "Cutter|1|306|1|0"},
                     {"Parameters", "251=7;304=0;308=1|1|On|0|Off"}, {"ExportTargets", "Host|3"},
                     {"Colors", "0x0000FF;0x00FF00"}, {"Fail", "6117;2"}, {"Clock", "0x1B|2|2"}},
                    true},
        ProfileCase{"driver value out of range", {{"DriverValue", "0"}}, false},
        ProfileCase{"a font without its fields", {{"Fonts", "Kavex 4|1"}}, false},
        ProfileCase{"a format id outside 1000-1999", {{"Formats", "999|Digits"}}, false},
        ProfileCase{"a counter of four fields", {{"Counter", "2|100|100|4"}}, false},
        ProfileCase{"nine export targets", {{"ExportTargets", "A|1;B|1;C|1;D|1;E|1;F|1;G|1;H|1;I|1"}}, false},
        ProfileCase{"a colour above 24 bits", {{"Colors", "0x1000000"}}, false},
        ProfileCase{"a parameter without a value", {{"Parameters", "251"}}, false},
        ProfileCase{"a command to fail that is no number", {{"Fail", "six"}}, false}));

// Input fields of a device mode, then the values expected after merging it into the printer's own.
// Sizes are in tenths of a millimetre, as DEVMODE has them.
struct MergeCase {
    const char* what;
    DWORD fields;
    short orientation, paper, width, length, copies;
    // Selects whether the incoming private area was made by this driver; otherwise it is a plain
    // area of the same 64 bytes, so its size alone cannot identify it.
    bool ownPrivateArea;
    short expectOrientation, expectPaper, expectWidth, expectLength, expectCopies;
    int expectDarkness;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

// The input is named Other and the output Shelf, so the name check also proves that a merge keeps
// the identity of the printer merged into.
TEST_P(Merge, TakesOnlyWhatThePrinterCanHonour)
{
    const MergeCase& c = GetParam();
    TVirtualPrinterProfile profile;
    TDevModeBuffer in = c.ownPrivateArea ? MakeVirtualDevMode("Other", profile) : TDevModeBuffer("Other", 64);
    DEVMODE* src = in.Get();
    src->dmFields = c.fields;
    src->dmOrientation = c.orientation;
    src->dmPaperSize = c.paper;
    src->dmPaperWidth = c.width;
    src->dmPaperLength = c.length;
    src->dmCopies = c.copies;
    // The same 28 goes into both kinds of private area. Getting 28 back means the area was read;
    // getting the default 15 means it was ignored.
    WriteLE16(in.DriverExtra() + 6, 28);   // darkness, or junk in another driver's area
    TDevModeBuffer out = MakeVirtualDevMode("Shelf", profile);
    MergeVirtualDevMode(profile, in, out);
    const DEVMODE* dm = out.Get();
    EXPECT_EQ(dm->dmOrientation, c.expectOrientation) << c.what;
    EXPECT_EQ(dm->dmPaperSize, c.expectPaper) << c.what;
    EXPECT_EQ(dm->dmPaperWidth, c.expectWidth) << c.what;
    EXPECT_EQ(dm->dmPaperLength, c.expectLength) << c.what;
    EXPECT_EQ(dm->dmCopies, c.expectCopies) << c.what;
    EXPECT_EQ(ReadLE16(out.DriverExtra() + 6), c.expectDarkness) << c.what;
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Shelf");
    EXPECT_TRUE(IsLumoDriverDevMode(dm, out.Size())) << c.what;
}

constexpr DWORD All = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES;

// With the default profile, width 32000 comes down to 1080 and length 20 goes up to 50. Paper 9 is
// A4, 2100 wide, which exceeds 1080, so paper and size both return to the default 256 at 1000 by
// 1500 instead of being clamped. Orientation 7 and copies -4 each become 1. With no fields marked
// the public values stay at their defaults, yet darkness is still taken, because dmFields does not
// govern the private area.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"a label of this printer", All, 2, 256, 600, 400, 3, true, 2, 256, 600, 400, 3, 28},
        MergeCase{"fields not marked are ignored", 0, 2, 9, 600, 400, 3, true, 1, 256, 1000, 1500, 1, 28},
        MergeCase{"sizes clamped to the extents", All, 1, 256, 32000, 20, 1, true, 1, 256, 1080, 50, 1, 28},
        MergeCase{"a standard paper wider than the printer", All, 1, 9, 0, 0, 1, true, 1, 256, 1000, 1500, 1, 28},
        MergeCase{"a bad orientation and copies", All, 7, 256, 500, 500, -4, true, 1, 256, 500, 500, 1, 28},
        MergeCase{"another driver's private area", All, 1, 256, 500, 500, 1, false, 1, 256, 500, 500, 1, 15}));

class VirtualPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Text needs the fonts of a GUI application.
        testsupport::GuiApplication();
        // Runs before each fixture test, so a process running the whole suite calls it repeatedly.
        RegisterKavexDrivers();
    }
};

// Installation succeeds and the damage comes afterwards, so the profile has to be checked when the
// printer is used. The printer must still be listed, but with an empty device mode, so that
// callers can tell it has no usable settings.
TEST_F(VirtualPrinter, ABrokenProfileMakesThePrinterUnusable)
{
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    TRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, (std::string(PrintersKeyPath) + "\\Shelf\\" + PrinterDriverDataKey).c_str(),
                       KEY_READ | KEY_WRITE),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Resolution", "fast"), ERROR_SUCCESS);
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, "Shelf", nullptr, nullptr, 0), -1);
    EXPECT_EQ(CreateDC("winspool", "Shelf", nullptr, nullptr), nullptr);
    const std::vector<TSpoolerPrinter> printers = EnumPrinters();
    // Exactly one printer is expected, so this test depends on no other printer being installed
    // when it starts.
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_TRUE(printers[0].DevMode.Empty());
}

TEST_F(VirtualPrinter, StoredDeviceModesOfAnySizeAreMergedSafely)
{
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    // With mode 0 the call only reports the bytes needed: 156 for the public structure plus 64 for
    // the private area.
    const LONG size = DocumentProperties(nullptr, nullptr, "Shelf", nullptr, nullptr, 0);
    ASSERT_EQ(size, 156 + 64);
    TDevModeBuffer good = MakeVirtualDevMode("Shelf", {});
    good.Get()->dmOrientation = DMORIENT_LANDSCAPE;
    // The cuts end inside the device name (20), just before dmOrientation (44), after the public
    // part (156), inside the private area (200) and at the full 220. Even at 156, where the
    // orientation itself is complete, the result must stay portrait: a partial device mode is
    // dropped whole, not used as far as it goes.
    for (size_t cut : {size_t(1), size_t(20), size_t(44), size_t(156), size_t(200), size_t(220)}) {
        // The 0xCC filling makes output bytes that the call fails to write differ from zeros, so
        // the checks below cannot pass on an untouched buffer.
        std::vector<BYTE> out(size_t(size), 0xCC);
        // The last argument limits how many bytes of the input count as present, although the
        // buffer behind it is complete.
        const LONG answer = DocumentProperties(nullptr, nullptr, "Shelf", reinterpret_cast<DEVMODE*>(out.data()),
                                               good.Get(), DM_IN_BUFFER | DM_OUT_BUFFER, cut);
        EXPECT_EQ(answer, DOCPROP_OK) << cut;
        const DEVMODE* dm = reinterpret_cast<const DEVMODE*>(out.data());
        EXPECT_EQ(dm->dmSize, 156) << cut;
        EXPECT_TRUE(IsLumoDriverDevMode(dm, out.size())) << cut;
        // Only a whole device mode carries its settings over.
        EXPECT_EQ(dm->dmOrientation, cut == 220 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT) << cut;
    }
}

TEST_F(VirtualPrinter, PrintFileAndPicturesOfAJob)
{
    TVirtualPrinterProfile profile;
    profile.PaperWidth = 254;    // 1 inch: 203 dots
    // Half an inch is 101.5 dots at 203 dpi; the page height is rounded down to 101.
    profile.PaperLength = 127;
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile, testsupport::HomePath("jobs/shelf.txt")));
    HDC dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 203);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 101);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 203);
    BYTE copies[4];
    WriteLE32(copies, 2);
    BYTE query[4];
    // QUERYESCSUPPORT takes the number of the escape asked about as its input, here as four
    // little-endian bytes.
    WriteLE32(query, PASSTHROUGH);
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<const char*>(query), nullptr), 1);
    DOCINFOA info{20, "Job \"A\"", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &info), 0);
    // The copy count is set after StartDoc and before the first page, and must still reach the
    // job's COPIES line.
    Escape(dc, SETCOPYCOUNT, 4, reinterpret_cast<const char*>(copies), nullptr);
    ASSERT_GT(StartPage(dc), 0);
    // FillRect leaves out the right and bottom edges, so this square is 8 by 8, or 64 black dots.
    // A raster of exactly 64 would mean that the text was recorded as a TEXT line but never drawn.
    RECT r{0, 0, 8, 8};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 20, 30, "Lot \"7\"", 7);
    // The first two bytes are a little-endian count of the data after them, 4, which makes 6 bytes
    // in all. The print file keeps the count too: 04005a170000.
    char record[] = {4, 0, 0x5A, 0x17, 0, 0};
    EXPECT_EQ(Escape(dc, PASSTHROUGH, 6, record, nullptr), 6);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string text = testsupport::ReadFile(testsupport::HomePath("jobs/shelf.txt"));
    EXPECT_NE(text.find("\"Job \\\"A\\\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("PRINTER \"Shelf\" MODEL \"KX-203\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("COPIES 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PAGE 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASSTHROUGH 6 04005a170000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TEXT 20 30 "), std::string::npos) << text;
    EXPECT_NE(text.find(" \"Lot \\\"7\\\"\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("RASTER 203 101 BLACK 64 HASH "), std::string::npos) << text;   // the text is black too
    EXPECT_NE(text.find("RASTER 203 101 BLACK "), std::string::npos) << text;
    EXPECT_NE(text.find("ENDJOB"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(testsupport::HomePath("jobs/shelf-1.png")));
}

// The printed raster is the page turned black where its grey is below the
// middle (as a threshold conversion to one bit does): the RASTER line's
// count and hash and the page picture follow it, to the last dot of a row
// that does not fill its last byte.
TEST_F(VirtualPrinter, TheRasterIsThePageThresholdedDotByDot)
{
    TVirtualPrinterProfile profile;
    profile.PaperWidth = 254;    // 203 dots
    profile.PaperLength = 127;
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile, testsupport::HomePath("jobs/grey.txt")));
    HDC dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{20, "Greys", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Writing into the page's own image gives exact colours that no drawing call can smooth or
    // round. It has to happen between StartPage and EndPage, while the page is being built.
    QImage* page = GetDCImage(dc);
    ASSERT_TRUE(page && page->width() == 203);
    // The greys by qGray are 127, 128, 87, 127, 39, 0, 123 and 255, so only the second and the
    // last stay white. The pair 127 and 128 pins the threshold to a single step.
    const QRgb dots[] = {qRgb(127, 127, 127), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),
                         qRgb(0, 0, 255), qRgb(0, 0, 0), qRgb(200, 90, 60), qRgb(255, 255, 255)};
    for (int y = 0; y < page->height(); ++y)
        for (int x = (y * 7) % 5; x < page->width(); x += 1 + (x + y) % 4)
            page->setPixel(x, y, dots[(x * 3 + y) % 8]);
    // Dot 202 is the last of its row and falls in byte 25 as bit 0x20, so a raster that loses the
    // partly filled byte gives a different count and hash.
    page->setPixel(202, 0, qRgb(0, 0, 0));
    // Taken before EndPage and held as a separate image, so it remains valid after the device
    // context is deleted.
    const QImage expected = page->convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // A one-bit image may use either bit value for black, so the colour table decides whether the
    // bytes need inverting before they are counted.
    const bool oneIsBlack = qGray(expected.color(1)) < qGray(expected.color(0));
    int black = 0;
    // The start value and the multiplier below are those of 32-bit FNV-1a, applied to the rows
    // from the top, 26 bytes each.
    uint32_t hash = 2166136261u;
    for (int y = 0; y < expected.height(); ++y)
        for (int i = 0; i < (expected.width() + 7) / 8; ++i) {
            uchar bits = oneIsBlack ? expected.constScanLine(y)[i] : uchar(~expected.constScanLine(y)[i]);
            // For 203 dots this is byte 25, where 3 dots remain and the mask is 0xE0. Without it,
            // inverted padding bits would count as black. A width divisible by 8 never reaches
            // this branch.
            if (i == expected.width() / 8)
                bits &= uchar(0xFF << (8 - expected.width() % 8));
            black += __builtin_popcount(bits);
            hash = (hash ^ bits) * 16777619u;
        }
    char line[96];
    std::snprintf(line, sizeof line, "RASTER 203 101 BLACK %d HASH %08x\n", black, hash);
    const std::string text = testsupport::ReadFile(testsupport::HomePath("jobs/grey.txt"));
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
    QImage picture(QString::fromStdString(testsupport::HomePath("jobs/grey-1.png")));
    ASSERT_FALSE(picture.isNull());
    // Both sides become RGB32 first, so a different bit depth or colour table in the PNG does not
    // matter, only the colours seen.
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32));
}

// A job of many pages (more lines than are kept in memory) reaches its
// print file whole, and only when it ends: a good print file stays as it was
// until then, and nothing else is left in its folder.
TEST_F(VirtualPrinter, ALongJobReplacesItsPrintFileWholeAtItsEnd)
{
    TVirtualPrinterProfile profile;
    profile.PaperWidth = 254;
    profile.PaperLength = 127;
    // Without pictures the print file is the only thing the job may leave, which the folder count
    // at the end relies on.
    profile.PagePictures = false;
    const std::string file = testsupport::HomePath("long/shelf.prn");
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile, file));
    std::filesystem::create_directories(testsupport::HomePath("long"));
    {
        // The inner block closes the stream, so the old text is on disk before the job starts.
        std::ofstream old(file);
        old << "an earlier job\n";
    }
    HDC dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{20, "Long", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &info), 0);
    constexpr int pages = 1500;
    for (int page = 1; page <= pages; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        const std::string serial = "Serial " + std::to_string(page);
        TextOutA(dc, 10, 10, serial.c_str(), int(serial.size()));
        ASSERT_GT(EndPage(dc), 0);
    }
    // All pages have ended but the document has not, so the earlier content must still be there.
    EXPECT_EQ(testsupport::ReadFile(file), "an earlier job\n");
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string text = testsupport::ReadFile(file);
    EXPECT_GT(text.size(), size_t(64 * 1024));
    EXPECT_EQ(text.rfind("; Kavex virtual label printer print file\n", 0), 0u);
    // The closing quote in the search text matters: without it, Serial 1 would also be found in
    // Serial 1500.
    for (const int page : {1, 700, pages})
        EXPECT_NE(text.find("\"Serial " + std::to_string(page) + "\"\n"), std::string::npos) << page;
    EXPECT_NE(text.find("ENDJOB "), std::string::npos);
    EXPECT_NE(text.find(" PAGES " + std::to_string(pages) + "\n"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(testsupport::HomePath("long")),
                            std::filesystem::directory_iterator()),
              1);
}

// Page pictures are written as their pages end, under temporary names, and
// take their own names when the job ends: a job's memory does not hold
// them, and a job aborted after many pages leaves no file in the folder.
TEST_F(VirtualPrinter, PagePicturesAreWrittenAsTheirPagesEnd)
{
    TVirtualPrinterProfile profile;
    profile.PaperWidth = 254;
    profile.PaperLength = 127;
    const std::string folder = testsupport::HomePath("pictures/");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile, folder + "shelf.prn"));
    // Lists the folder afresh at each call, so the same helper serves during a job and after it.
    const auto files = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    constexpr int pages = 120;
    // The aborted round goes first because it expects an empty folder; the ended round leaves its
    // files there.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "ended");
        HDC dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA info{20, "Pictures", nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &info), 0);
        for (int page = 1; page <= pages; ++page) {
            ASSERT_GT(StartPage(dc), 0);
            // Position and width vary with the page so that swapped pictures are noticed. Page 77
            // gives left 37 and right 41, so columns 37 to 40 are black.
            RECT bar{10 + page % 50, 20, 12 + page % 50 + page % 3, 90};
            FillRect(dc, &bar, HBRUSH(GetStockObject(BLACK_BRUSH)));
            ASSERT_GT(EndPage(dc), 0);
        }
        // Wait for the pictures on their way: a file listing shows them all
        // under temporary names, none under its own.
        std::vector<std::string> during;
        // Pictures may reach the folder after EndPage has returned, so this polls for up to about
        // two seconds. The 121 entries it waits for are the 120 pictures and one more file of the
        // open job.
        for (int tries = 0; tries < 200; ++tries) {
            during = files();
            if (during.size() >= size_t(pages) + 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(std::count_if(during.begin(), during.end(),
                                [](const std::string& n) { return n.find(".png.part-") != std::string::npos; }),
                  pages);
        EXPECT_EQ(std::count(during.begin(), during.end(), "shelf-1.png"), 0);
        if (abort)
            AbortDoc(dc);
        else
            ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::vector<std::string> after = files();
        if (abort) {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(after.empty()) << after.front();
            continue;
        }
        ASSERT_EQ(after.size(), size_t(pages) + 1) << "the pictures and the print file, nothing else";
        for (const int page : {1, 77, pages}) {
            QImage picture(QString::fromStdString(folder + "shelf-" + std::to_string(page) + ".png"));
            ASSERT_FALSE(picture.isNull()) << page;
            // For page 77 this reads column 36 as white, 37 as black and 41 as white, which fixes
            // both edges of the bar.
            const int x = 10 + page % 50;
            EXPECT_LT(qGray(picture.pixel(x, 50)), 128) << page;
            EXPECT_GT(qGray(picture.pixel(x - 1, 50)), 128) << page;
            EXPECT_GT(qGray(picture.pixel(x + 2 + page % 3, 50)), 128) << page;
        }
    }
}

// The default profile is used here, and the names checked are the final ones; the folder listing
// in the test above covers temporary files.
TEST_F(VirtualPrinter, AnAbortedJobLeavesNothingBehind)
{
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", {}, testsupport::HomePath("jobs/shelf.prn")));
    HDC dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
    DOCINFOA info{20, "Job", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &info), 0);
    StartPage(dc);
    EndPage(dc);
    AbortDoc(dc);
    DeleteDC(dc);
    EXPECT_FALSE(std::filesystem::exists(testsupport::HomePath("jobs/shelf.prn")));
    EXPECT_FALSE(std::filesystem::exists(testsupport::HomePath("jobs/shelf-1.png")));
}

// The arguments after the profile are the printer's output and then the job's. A port name such as
// FILE: or LPT1: is not a file and passes the choice on: with LPT1: for the job, the printer's
// /p/out.prn is used, and with FILE: for the printer and none for the job, the profile's file is.
TEST(VirtualPrintFile, FollowsJobThenPrinterOutputThenProfile)
{
    TVirtualPrinterProfile profile;
    EXPECT_EQ(VirtualPrintFile("P", profile, "FILE:", "/j/job.prn"), "/j/job.prn");
    EXPECT_EQ(VirtualPrintFile("P", profile, "/p/out.prn", ""), "/p/out.prn");
    EXPECT_EQ(VirtualPrintFile("P", profile, "/p/out.prn", "LPT1:"), "/p/out.prn");
    profile.PrintFile = "/q/profile.prn";
    EXPECT_EQ(VirtualPrintFile("P", profile, "FILE:", ""), "/q/profile.prn");
    // The page number replaces the extension of the file name only. In /a.b/job the dot belongs to
    // the folder, so nothing is cut off and the result is /a.b/job-1.png.
    EXPECT_EQ(VirtualPagePicture("/a.b/job.prn", 3), "/a.b/job-3.png");
    EXPECT_EQ(VirtualPagePicture("/a.b/job", 1), "/a.b/job-1.png");
}

} // namespace

}  // namespace virtual_label_printer_test
