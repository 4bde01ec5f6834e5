// The picture object: kinds by extension, the search for picture files,
// pictures of every format drawn in place, turned and mirrored, the record
// in every form, damaged input, missing files with the reader's answers,
// pictures stored in the printer and colour passes.
#include "designer/model/objects/TGraphics.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/shell/Clipboard.h"
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QImageWriter>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace t_graphics_test {

namespace {

using Bytes = std::vector<uint8_t>;
using objtest::TDriverRecorder;

// Replaces whatever stands at the path. Binary mode matters because these are picture bytes: in
// text mode a 0x0A could be written as two bytes and shift each offset after it.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the low 16 bits of v, low byte first, as the metafile and GIF headers want them: 0xCDD7
// goes out as D7 CD. Higher bits are dropped, so a 32-bit field takes two calls, low word first.
void Put16(Bytes& b, int v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// A Windows metafile of a 100 x 100 window whose left half is a black
// rectangle.
Bytes LeftHalfWmf()
{
    Bytes records;
    const auto record = [&records](int function, std::vector<int> params) {
        // A record's size counts words and includes its own header: two words for the size and one
        // for the function. RECTANGLE with four parameters therefore says 7.
        Put16(records, int(3 + params.size()));
        Put16(records, 0);
        Put16(records, function);
        for (int p : params)
            Put16(records, p);
    };
    record(0x020B, {0, 0});                 // SETWINDOWORG
    // Metafile parameters stand in the reverse of the GDI argument order, so this is height, then
    // width.
    record(0x020C, {100, 100});             // SETWINDOWEXT
    record(0x02FC, {0, 0, 0, 0});           // CREATEBRUSHINDIRECT: solid black
    // Objects are named by the slot they were created in. The brush above is the first one and has
    // slot 0.
    record(0x012D, {0});                    // SELECTOBJECT
    record(0x041B, {100, 50, 0, 0});        // RECTANGLE bottom, right, top, left
    record(0x0000, {});                     // end
    Bytes wmf;
    Put16(wmf, 1);
    Put16(wmf, 9);
    Put16(wmf, 0x0300);
    // The header needs the size of the whole file in words, so the records are built first. The
    // six records take 5 + 5 + 7 + 4 + 7 + 3 = 31 words, and with the 9 words of the header that
    // makes 40, or 80 bytes.
    const int words = int((18 + records.size()) / 2);
    Put16(wmf, words & 0xFFFF);
    Put16(wmf, words >> 16);
    // One object slot, for the brush. The next field is the longest record in words: 7, reached by
    // the brush and the rectangle.
    Put16(wmf, 1);
    Put16(wmf, 7);
    Put16(wmf, 0);
    Put16(wmf, 0);
    wmf.insert(wmf.end(), records.begin(), records.end());
    return wmf;
}

// Puts the 22-byte placeable header before a plain metafile: key, handle, bounding box from (0, 0)
// to (right, bottom), units per inch, a reserved field and a checksum. The metafile's own header
// then starts at byte 22, which the damage tests count from.
Bytes Placeable(const Bytes& wmf, int right, int bottom)
{
    Bytes b;
    Put16(b, 0xCDD7);
    Put16(b, 0x9AC6);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, right);
    Put16(b, bottom);
    // Units per inch. A box of 100 units is a tenth of an inch, or 254 hundredths of a millimetre,
    // the value the natural-size check expects.
    Put16(b, 1000);
    Put16(b, 0);
    Put16(b, 0);
    uint16_t sum = 0;
    // The checksum is the exclusive-or of the ten words before it, read low byte first. It has to
    // be taken after all of them are in place.
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(b[i] | (b[i + 1] << 8));
    Put16(b, sum);
    b.insert(b.end(), wmf.begin(), wmf.end());
    return b;
}

// An enhanced metafile of a frame of 10 x 10 mm whose left half is black,
// recorded with our recorder.
Bytes LeftHalfEmf()
{
    // Hundredths of a millimetre, so 1000 is 10 mm.
    const RECT frame{0, 0, 1000, 1000};
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    // Device pixels in 10 mm: resolution times 1000 over the device's size in hundredths of a
    // millimetre. A device of 1920 pixels and 480 mm gives 1920000 / 48000 = 40. The lower bound
    // of 1 prevents a division by zero when the device reports no size.
    const int w = GetDeviceCaps(dc, HORZRES) * 1000 / std::max(1, GetDeviceCaps(dc, HORZSIZE) * 100);
    const int h = GetDeviceCaps(dc, VERTRES) * 1000 / std::max(1, GetDeviceCaps(dc, VERTSIZE) * 100);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, w / 2, h);
    // The old brush goes back in before the recording is closed.
    SelectObject(dc, old);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    // The first call, with no buffer, only asks for the size; the second one fills the bytes. They
    // are a copy, so the metafile can be deleted before they are returned.
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    Bytes bytes(size);
    GetEnhMetaFileBits(emf, size, bytes.data());
    DeleteEnhMetaFile(emf);
    return bytes;
}

// A GIF of the image (two colours): every pixel coded on its own with a
// clear code after each pair, so that the codes stay 3 bits wide.
Bytes TwoColourGif(const QImage& image, QRgb c0, QRgb c1)
{
    const int w = image.width(), h = image.height();
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, w);
    Put16(b, h);
    // A global colour table of two entries follows, c0 as index 0 and c1 as index 1.
    b.insert(b.end(), {0x80, 0, 0});
    for (QRgb c : {c0, c1})
        b.insert(b.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, w);
    Put16(b, h);
    b.push_back(0);
    // The smallest code size is 2, which makes 4 the clear code and 5 the end code and starts the
    // codes at 3 bits.
    b.push_back(2);
    std::vector<int> codes;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // After a clear the next free table entry is 6. The first pixel adds none and the
            // second takes entry 6; going on would fill entry 7 and force 4-bit codes, so the
            // table is cleared before that.
            if (n % 2 == 0)
                codes.push_back(4);
            // Anything that is not exactly c1 becomes index 0, so an image with a third colour
            // would lose it without notice.
            codes.push_back(image.pixel(x, y) == c1 ? 1 : 0);
            ++n;
        }
    codes.push_back(5);
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // Codes are packed from the lowest bit up. Three codes make 9 bits: one byte goes out and
        // one bit stays for the next code.
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(uint8_t(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The remaining bits fill the low end of a last byte. For 8 x 4 pixels there are 16 clears, 32
    // pixels and one end code, 147 bits, so 3 bits are left after 18 full bytes.
    if (bits > 0)
        data.push_back(uint8_t(acc));
    // Image data is cut into blocks of at most 255 bytes, each behind its length byte. The 19
    // bytes of the 8 x 4 picture fit into one.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t part = std::min<size_t>(255, data.size() - at);
        b.push_back(uint8_t(part));
        b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + part));
    }
    // A block of length zero ends the image data, and the byte after it ends the file.
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// 8 x 4 pixels: the left half red, the right half blue.
QImage Halves()
{
    QImage image(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, x < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// Compares each channel on its own and ignores alpha. The wide tolerance leaves room for JPEG,
// which does not give back exact colours.
bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Base of the picture tests. It gives the label a screen scale of 96 dpi and a printer scale of
// 203 dpi, and points the global DeskTop at two folders under the test home. DeskTop,
// AutomationMode and the error list outlive a single test, so they are set to a known state around
// each one.
class Pictures : public objecttest::ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        objtest::EnsureApplication();
        label->ScreenScale.SetFromResolution(96, 96);
        label->MemoryScale = label->ScreenScale;
        label->PrinterScale.SetFromResolution(203, 203);
        label->OutputRendering = true;
        folder = testsupport::HomePath("pictures");
        std::filesystem::create_directories(folder);
        system = testsupport::HomePath("system");
        std::filesystem::create_directories(system);
        DeskTop.SystemDirectory = system;
        DeskTop.GraphicsDirectory = folder;
        DeskTop.EmbedGraphics = DeskTop.CompressGraphics = false;
        DeskTop.GraphicsCutFolder.clear();
        AutomationMode = false;
        // Tests read entry 0 of this list, so an entry left by an earlier test would be taken for
        // their own.
        ExtLumoError().Clear();
        // The placeholders of the system folder.
        const std::string shipped = std::string(KAVEX_SOURCE_DIR) + "/resources/";
        // Copied afresh for each test, overwriting, because some tests delete these files to see
        // what happens without them.
        for (const char* name : {"unknown.bmp", "download.bmp"})
            std::filesystem::copy_file(shipped + name, system + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Runs even when an ASSERT has left the test early, so a test may turn on embedding,
    // compression, cut folders or automation without undoing it itself.
    void TearDown() override
    {
        AutomationMode = false;
        DeskTop.EmbedGraphics = DeskTop.CompressGraphics = false;
        DeskTop.GraphicsCutFolder.clear();
        ObjectFixture::TearDown();
    }

    // Without a format Qt chooses one from the extension of the name. The name may contain a
    // subfolder, which must exist already. The path is returned even if saving failed, with the
    // failure recorded.
    std::string Save(const QImage& image, const char* name, const char* format = nullptr)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), format)) << path;
        return path;
    }

    // The object drawn at the printer scale into a white image of 200 x 200
    // dots, its frame at (20, 20).
    QImage Render(TGraphics& g)
    {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The resolution matches the printer scale set on the next line, so one dot of the frame
        // is one pixel of the image.
        HDC dc = CreatePaintDeviceDC(&image, 203);
        label->CurrentScale = &label->PrinterScale;
        {
            // The inner block ends the TDC before its device context is deleted below.
            TDC target(dc);
            g.Draw(target, g.Rect, TDrawPass{});
        }
        DeleteDC(dc);
        // Leaves the screen scale current, whatever it was before. A test that needs the printer
        // scale after a Render has to set it again.
        label->CurrentScale = &label->ScreenScale;
        return image;
    }

    // A picture object of the file, its frame 0.5 mm from the corner.
    std::unique_ptr<TGraphics> FromFile(const std::string& path)
    {
        // The caller owns the object. A file that does not load still gives an object here, one
        // without a name or a picture, whereas LoadPicture throws.
        std::unique_ptr<TGraphics> g(TGraphics::TGraphicsFromFile(label.get(), 7, 0, 0, path.c_str()));
        return g;
    }

    // Places the frame at (20, 20) dots with a size of w x h dots.
    void Place(TGraphics& g, int w, int h)
    {
        // Rect is in label units, so the dots are converted back with the printer scale: 20 dots
        // at 203 dpi are about 250 hundredths of a millimetre. Render then lands on the same dots.
        const int32_t x = DeviceToLogical(label->PrinterScale, 20, true);
        const int32_t y = DeviceToLogical(label->PrinterScale, 20, false);
        g.Rect = RECT{x, y, x + DeviceToLogical(label->PrinterScale, w, true),
                      y + DeviceToLogical(label->PrinterScale, h, false)};
        // Rect is written directly, so the object has to be told that the sizes derived from it
        // are out of date.
        g.NeedsRecalc = 1;
    }

    // Folder the tests save their pictures to. It is also DeskTop.GraphicsDirectory.
    std::string folder;
    // Stands in for the program's system directory, where the placeholder pictures are looked up.
    std::string system;
};

// ---------------------------------------------------------------- kinds and paths

TEST(PictureKinds, TheFirstListedExtensionAnywhereInTheNameDecides)
{
    struct Case {
        const char* name;
        int32_t kind;
    };
    // Case does not matter but the dot does: "Logo.Wmf" is a metafile, while "WMF" alone is
    // nothing. A name with two picture extensions still gets one kind: "x.wmf.bmp" is a bitmap and
    // "x.emf.wmf" a plain metafile.
    const Case cases[] = {
        {"logo.bmp", PictureDib},          {"Logo.Wmf", PictureMetafile},  {"a.EMF", PictureEnhMetafile},
        {"a.png", PictureDib},             {"a.gif", PictureDib},          {"a.jpeg", PictureDib},
        {"a.tif", PictureDib},             {"a.pcx", PictureDib},          {"a.psd", PictureDib},
        {"x.bmp.png", PictureDib},         {"x.png.wmf", PictureMetafile}, {"x.wmf.bmp", PictureDib},
        {"x.emf.wmf", PictureMetafile},    {"name?", PictureDib},          {"a.txt", PictureNone},
        {"", PictureNone},                 {"WMF", PictureNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureKindFromName(c.name), c.kind) << c.name;
}

TEST_F(Pictures, AnUnlistedExtensionIsRefusedWith1013)
{
    // The file is never written, so the refusal has to come from the name and not from a failed
    // search.
    TGraphics g(label.get(), 1);
    g.FileName = folder + "/notes.txt";
    try {
        g.LoadPicture(false);
        FAIL() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), UnknownExtensionString);
        // The refusal is a plain TXOwl. Code that catches TXGraphLoad, as the reader of a missing
        // file does, must not take it for a failed load.
        EXPECT_EQ(dynamic_cast<const TXGraphLoad*>(&e), nullptr);
    }
    EXPECT_EQ(g.Kind, PictureNone);
}

TEST_F(Pictures, FilesAreSearchedInThePictureFolderBeforeTheLabelFolder)
{
    // Data/Labels/x.lbl names Data/old/logo.bmp, which is gone.
    const std::string data = testsupport::HomePath("Data");
    // The folder "old" is deliberately not made, so the full name never resolves as it stands and
    // the search has to go by the file's own name.
    std::filesystem::create_directories(data + "/Labels");
    std::filesystem::create_directories(data + "/graphics");
    const std::string labelFile = data + "/Labels/x.lbl";
    const std::string name = data + "/old/logo.bmp";
    bool url = false;
    const auto resolve = [&](const std::string& n) {
        // Separators are brought to one form before comparing, so the test does not depend on
        // which slash the search puts in.
        std::string p = ResolveGraphicsFilePath(n, labelFile, "graphics", folder, "", url, true);
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    };

    // Only in Data/graphics: found there.
    Halves().save(QString::fromStdString(data + "/graphics/logo.bmp"));
    // The copies pile up from here on: each step adds the file in a place that ranks higher and
    // leaves the lower ones, so a change of the result shows the order of the search.
    EXPECT_EQ(resolve(name), data + "/graphics/logo.bmp");
    // Beside the label too: the label's folder comes first.
    Halves().save(QString::fromStdString(data + "/Labels/logo.bmp"));
    EXPECT_EQ(resolve(name), data + "/Labels/logo.bmp");
    // In the picture folder too: that comes before the label's folder, also
    // for a bare name.
    Halves().save(QString::fromStdString(folder + "/logo.bmp"));
    EXPECT_EQ(resolve(name), folder + "/logo.bmp");
    EXPECT_EQ(resolve("logo.bmp"), folder + "/logo.bmp");
    // The flag is an output of the search, and none of the local names above may have set it.
    EXPECT_FALSE(url);
    // A web-store name is marked.
    ResolveGraphicsFilePath("HTTP://store/a.bmp", labelFile, "graphics", folder, "", url, true);
    // The scheme is recognised in capitals too.
    EXPECT_TRUE(url);
}

// ---------------------------------------------------------------- pictures of each kind

TEST_F(Pictures, EveryFormatIsDrawnInPlace)
{
    const QImage halves = Halves();
    // The same 8 x 4 picture in each bitmap format, so one set of pixel checks serves them all.
    std::vector<std::string> bitmaps{Save(halves, "h.bmp"), Save(halves, "h.png"), Save(halves, "h.jpg", "JPEG")};
    // TIFF support is a Qt plug-in that may be absent, in which case the format is skipped.
    if (QImageWriter::supportedImageFormats().contains("tiff"))
        bitmaps.push_back(Save(halves, "h.tif", "TIFF"));
    {
        const std::string gif = folder + "/h.gif";
        WriteBytes(gif, TwoColourGif(halves, qRgb(255, 0, 0), qRgb(0, 0, 255)));
        bitmaps.push_back(gif);
    }
    {
        // PCX through the picture library's writer.
        const std::string pcx = folder + "/h.pcx";
        HGLOBAL dib = QImageToGlobalDib(halves, 24);
        TDib d(dib, true);
        ASSERT_TRUE(SaveDibToFile(&d, pcx));
        bitmaps.push_back(pcx);
    }
    for (const std::string& path : bitmaps) {
        SCOPED_TRACE(path);
        auto g = FromFile(path);
        ASSERT_EQ(g->Kind, PictureDib);
        EXPECT_EQ(g->NaturalWidth, 8);
        EXPECT_EQ(g->NaturalHeight, 4);
        // The full path exists, so the search gives back the name itself.
        EXPECT_EQ(g->FoundPath.narrow(), g->FileName.narrow());
        // The frame covers x from 20 to 100 and y from 20 to 60, with the seam between red and
        // blue at x = 60. The points checked below lie in the middle of each half, then outside
        // the frame at the top left, to the right and below.
        Place(*g, 80, 40);
        const QImage image = Render(*g);
        EXPECT_TRUE(Near(image.pixel(40, 40), qRgb(255, 0, 0))) << std::hex << image.pixel(40, 40);
        EXPECT_TRUE(Near(image.pixel(80, 40), qRgb(0, 0, 255))) << std::hex << image.pixel(80, 40);
        EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(110, 40), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(40, 70), qRgb(255, 255, 255));
    }

    // Metafiles: plain, placeable and enhanced.
    const Bytes wmf = LeftHalfWmf();
    WriteBytes(folder + "/h.wmf", wmf);
    WriteBytes(folder + "/p.wmf", Placeable(wmf, 100, 100));
    WriteBytes(folder + "/h.emf", LeftHalfEmf());
    for (const char* name : {"h.wmf", "p.wmf", "h.emf"}) {
        SCOPED_TRACE(name);
        auto g = FromFile(folder + "/" + name);
        ASSERT_EQ(g->Kind, PictureKindFromName(name));
        EXPECT_GT(g->NaturalWidth, 0);
        // A square frame from 20 to 100 in both directions puts the edge of the black half at x =
        // 60. The right half is not painted by the metafile, so the white ground of the image has
        // to show at x = 80.
        Place(*g, 80, 80);
        const QImage image = Render(*g);
        EXPECT_EQ(image.pixel(40, 60) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(80, 60), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(120, 60), qRgb(255, 255, 255));
    }
    // The natural sizes: a plain metafile has none and counts as 500 x 500
    // thousandths of an inch, a placeable one its bounding box.
    EXPECT_EQ(FromFile(folder + "/h.wmf")->NaturalWidth, LogicalToDevice(label->PrinterScale, 1270, true));
    // Half an inch is 1270 hundredths of a millimetre, about 101 dots at 203 dpi. The box of 100
    // units at 1000 per inch is 254 hundredths, about 20 dots.
    EXPECT_EQ(FromFile(folder + "/p.wmf")->NaturalWidth, LogicalToDevice(label->PrinterScale, 254, true));
    // An enhanced metafile's frame in hundredths of a millimetre counts as
    // printer dots.
    const auto emf = FromFile(folder + "/h.emf");
    // The recorded frame is 1000 x 1000 hundredths of a millimetre, and the numbers are taken over
    // without conversion.
    EXPECT_EQ(emf->NaturalWidth, 1000);
    EXPECT_EQ(emf->NaturalHeight, 1000);
}

TEST_F(Pictures, BitmapsAreTurnedAndMirroredAndMetafilesTurnByQuarters)
{
    struct Case {
        int rotation;
        uint8_t mirror1, mirror2;
        QPoint red, blue; // inside a frame of 80 x 80 at (20, 20)
    };
    // The frame spans 20 to 100 both ways with its centre at (60, 60), so each point lies 30 dots
    // from the centre in the middle of its colour. Turning by 90 puts red at the bottom, turning
    // by 270 at the top; Mirror1 swaps left and right.
    const Case cases[] = {
        {0, 0, 0, {30, 60}, {90, 60}},
        {0, 1, 0, {90, 60}, {30, 60}},
        {90, 0, 0, {60, 90}, {60, 30}},   // counter-clockwise: the left half goes down
        {180, 0, 0, {90, 60}, {30, 60}},
        {270, 0, 0, {60, 30}, {60, 90}},
    };
    const std::string path = Save(Halves(), "turn.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto g = FromFile(path);
        EXPECT_EQ(g->RotationMode, RotationFree);
        // In free mode the rotation is in degrees.
        g->Rotation = c.rotation;
        g->Mirror1 = c.mirror1;
        g->Mirror2 = c.mirror2;
        Place(*g, 80, 80);
        const QImage image = Render(*g);
        // A separate transformed bitmap is made only when there is a turn or a mirror to apply.
        // The upright case draws from the loaded bitmap and must leave this null.
        EXPECT_EQ(g->TransformedDib != nullptr, c.rotation != 0 || c.mirror1 || c.mirror2);
        EXPECT_TRUE(Near(image.pixel(c.red), qRgb(255, 0, 0))) << std::hex << image.pixel(c.red);
        EXPECT_TRUE(Near(image.pixel(c.blue), qRgb(0, 0, 255))) << std::hex << image.pixel(c.blue);
    }

    // A metafile turned by one quarter: its black left half goes down.
    WriteBytes(folder + "/t.wmf", Placeable(LeftHalfWmf(), 100, 100));
    auto g = FromFile(folder + "/t.wmf");
    EXPECT_EQ(g->RotationMode, RotationQuarterTurns);
    // In quarter-turn mode the rotation counts quarters, so this is 1 and not 90.
    g->Rotation = 1;
    Place(*g, 80, 80);
    const QImage image = Render(*g);
    // The black half now fills the frame from y = 60 down, and the upper half stays white.
    EXPECT_EQ(image.pixel(60, 90) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(60, 30), qRgb(255, 255, 255));
}

TEST_F(Pictures, DamagedFilesOfEveryKindLeaveNoPicture)
{
    const QImage halves = Halves();
    const std::string png = Save(halves, "good.png");
    const std::string bmp = Save(halves, "good.bmp");
    const Bytes wmf = LeftHalfWmf();
    const Bytes emf = LeftHalfEmf();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    const auto cut = [](Bytes b, size_t n) {
        // The smaller of the two sizes is taken because resize would otherwise lengthen a short
        // file with zeros.
        b.resize(std::min(n, b.size()));
        return b;
    };
    const auto read = [](const std::string& p) {
        const std::string s = testsupport::ReadFile(p);
        return Bytes(s.begin(), s.end());
    };
    // 40 bytes hold the PNG signature and its first chunk, 33 bytes together, and break off inside
    // the next one.
    cases.push_back({"cut.png", cut(read(png), 40)});
    // 60 bytes hold the headers of a bitmap file and a few bytes of its pixels.
    cases.push_back({"cut.bmp", cut(read(bmp), 60)});
    cases.push_back({"empty.jpg", {}});
    cases.push_back({"noise.gif", Bytes(100, 0x5A)});
    cases.push_back({"noise.tif", Bytes(100, 0x49)});
    cases.push_back({"noise.pcx", Bytes(200, 0x0A)});
    {
        // A metafile whose record claims more words than there are.
        Bytes b = wmf;
        // Byte 18 is the first byte after the metafile header, the size of the first record. It
        // now claims 0x7FFF words, 65534 bytes, in a file of 80.
        b[18] = 0xFF;
        b[19] = 0x7F;
        cases.push_back({"bad-record.wmf", b});
    }
    // 24 bytes are the 18 of the header plus the size and function of the first record, without
    // its parameters.
    cases.push_back({"cut.wmf", cut(wmf, 24)});
    {
        // A placeable file whose metafile claims far more than the file.
        Bytes b = Placeable(wmf, 100, 100);
        // The metafile header starts at byte 22 and its size field lies 6 bytes in. It now claims
        // 0x0FFFFFFF words.
        b[22 + 6] = 0xFF;
        b[22 + 7] = 0xFF;
        b[22 + 8] = 0xFF;
        b[22 + 9] = 0x0F;
        cases.push_back({"huge.wmf", b});
    }
    {
        Bytes b = emf;
        // Bytes 4 to 7 hold the size of the first record, the enhanced header. Filling the low two
        // makes it claim at least 65535 bytes.
        b[4] = 0xFF;
        b[5] = 0xFF;
        cases.push_back({"bad-record.emf", b});
    }
    // 50 bytes end in the middle of the enhanced header.
    cases.push_back({"cut.emf", cut(emf, 50)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        WriteBytes(path, c.bytes);
        auto g = FromFile(path);
        // Creating an object from a bad file must not throw. The emptied name is how the caller
        // learns that nothing was loaded.
        EXPECT_TRUE(g->FileName.empty());
        EXPECT_FALSE(g->Dib || g->MetaFile || g->EnhMetaFile);
        // Read from a label, every failure is a picture-load exception or a
        // refusal of the file.
        TGraphics r(label.get(), 2);
        // A second object takes the other road, since LoadPicture reports the failure by an
        // exception.
        r.FileName = path;
        EXPECT_THROW(r.LoadPicture(true), TXOwl);
        // Drawing an object whose load has failed must be harmless; no pixel is checked.
        Render(r);
    }
}

// A frame whose side does not fit an int (its left edge at the smallest
// int) gives that side no natural size, on the file road and the clipboard's.
TEST_F(Pictures, AnEnhancedMetafileFrameTooWideForAnIntHasNoWidth)
{
    // The left edge is overwritten low byte first with 0x80000000, which is -2147483648. With the
    // right edge at 1000 the width would be 2147484648, just beyond the largest int.
    Bytes emf = LeftHalfEmf();
    // The header's frame rectangle starts at byte 24: its left edge.
    emf[24] = 0x00;
    emf[25] = 0x00;
    emf[26] = 0x00;
    emf[27] = 0x80;
    const std::string path = folder + "/wide.emf";
    WriteBytes(path, emf);
    auto g = FromFile(path);
    ASSERT_TRUE(g->EnhMetaFile);
    EXPECT_EQ(g->NaturalWidth, 0);
    EXPECT_EQ(g->NaturalHeight, 1000);
    // The height is untouched and still counts, so one side that cannot be used does not discard
    // the other.
    const SIZE frame = g->EnhMetaFile->GetFrameSize();
    EXPECT_EQ(frame.cx, 0);
    EXPECT_EQ(frame.cy, 1000);
    // Nothing is compared here: drawing with a natural width of 0 only has to come through.
    Render(*g);
}

TEST(PlaceableMetafiles, TheHeadersSizeIsCheckedAgainstTheFile)
{
    const std::string folder = testsupport::HomePath("placeable");
    std::filesystem::create_directories(folder);
    const Bytes wmf = LeftHalfWmf();
    // Well formed, and larger than 64 KB: read whole.
    Bytes big = wmf;
    // Takes off the end record, 3 words, so that more records can follow. It is put back after the
    // loop.
    big.resize(big.size() - 6);
    // Each round adds one SELECTOBJECT record of 4 words, harmless to repeat. 20000 of them make
    // 160000 bytes.
    for (int i = 0; i < 20000; ++i) {
        for (int v : {4, 0, 0x012D, 0})
            Put16(big, v);
    }
    for (int v : {3, 0, 0})
        Put16(big, v);
    // 80040 words, or 0x138A8, which needs the high half of the size field too. A reader that took
    // only the low word would stop after 14504 words, and the length check below would show it.
    const uint32_t words = uint32_t(big.size() / 2);
    big[6] = uint8_t(words & 0xFF);
    big[7] = uint8_t((words >> 8) & 0xFF);
    big[8] = uint8_t((words >> 16) & 0xFF);
    big[9] = uint8_t(words >> 24);
    WriteBytes(folder + "/big.wmf", Placeable(big, 300, 200));
    TPlaceableWMF good((folder + "/big.wmf").c_str());
    ASSERT_NE(good.Handle, nullptr);
    EXPECT_EQ(good.Width, 300);
    EXPECT_EQ(good.Height, 200);
    EXPECT_EQ(GetMetaFileBitsEx(good.Handle, 0, nullptr), big.size());
    // The handle passes to the caller, who has to delete it, and the object lets go of it so that
    // it is not deleted twice.
    HMETAFILE taken = good.TakeHandle();
    EXPECT_EQ(good.Handle, nullptr);
    DeleteMetaFile(taken);

    // Sizes beyond the file, below a header, a wrong key, no file.
    Bytes claimsMore = Placeable(wmf, 10, 10);
    // The size field of the metafile header again, now with the largest value it can hold.
    claimsMore[22 + 6] = 0xFF;
    claimsMore[22 + 7] = 0xFF;
    claimsMore[22 + 8] = 0xFF;
    claimsMore[22 + 9] = 0xFF;
    Bytes tooSmall = Placeable(wmf, 10, 10);
    // Two words are less than the nine of the header itself, so this size cannot be true either.
    tooSmall[22 + 6] = 2;
    tooSmall[22 + 7] = tooSmall[22 + 8] = tooSmall[22 + 9] = 0;
    Bytes noKey = Placeable(wmf, 10, 10);
    // Changes the low byte of the key after the checksum was taken over the right one.
    noKey[0] = 0;
    for (const auto& [name, bytes] : {std::pair{"more.wmf", claimsMore}, std::pair{"small.wmf", tooSmall},
                                      std::pair{"nokey.wmf", noKey}}) {
        WriteBytes(folder + "/" + name, bytes);
        TPlaceableWMF bad((folder + "/" + name).c_str());
        EXPECT_EQ(bad.Handle, nullptr) << name;
    }
    // A file that does not exist is no exception either; the null handle is the only sign.
    TPlaceableWMF missing((folder + "/none.wmf").c_str());
    EXPECT_EQ(missing.Handle, nullptr);
}

// ---------------------------------------------------------------- the print picture

TEST(PrintPictureBands, BandsHoldAtMost512000PixelsAndAtLeastOneRow)
{
    // 512000 / 2000 = 256 rows. At 600000 the quotient is 0 and is raised to 1, so that the loop
    // over the bands moves on. A width of 0 counts as 1, which prevents a division by zero.
    const std::pair<int, int> cases[] = {{2000, 256}, {1, 512000}, {512000, 1}, {600000, 1}, {0, 512000}};
    for (const auto& [width, rows] : cases)
        EXPECT_EQ(TGraphics::BandRows(width), rows) << width;
}

TEST_F(Pictures, ThePrintPictureIsTheBitmapScaledToTheFrame)
{
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    // The print picture is made for the label's printer context, so one has to be open before the
    // sizes are worked out.
    label->PrinterDC = dc;
    label->GetSVisor().SetDriverValue(3);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 3, qRgb(0, 0, 0)); // the bottom row black
    auto g = FromFile(Save(image, "rows.bmp"));
    label->CurrentScale = &label->PrinterScale;
    // Four source rows on 40 dots give 10 dots each, so the black bottom row fills about the last
    // ten rows of the print picture.
    Place(*g, 40, 40);
    // Called directly, because no drawing takes place here that would bring the sizes up to date.
    g->RecalcSize();
    ASSERT_TRUE(g->PrintDib);
    const Bytes bytes = g->PrintDib->Bytes();
    const QImage print = PackedDibToQImage(bytes.data(), bytes.size(), nullptr);
    EXPECT_EQ(print.width(), g->DeviceWidth);
    EXPECT_EQ(print.height(), g->DeviceHeight);
    // A point 3 rows above the bottom and one 3 rows below the top. A print picture stored upside
    // down would fail both.
    EXPECT_EQ(print.pixel(5, print.height() - 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(print.pixel(5, 3) & 0xFFFFFF, 0xFFFFFFu);

    // A wide picture is scaled in bands of 256 rows (2000 dots across),
    // stacked from the bottom up: its black top half stays on top.
    // (Each band takes whole source rows: 120 rows keep the seam within a
    // few dots of its place.)
    QImage halves(8, 120, QImage::Format_RGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 8; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 0));
    auto wide = FromFile(Save(halves, "wide.bmp"));
    // 120 source rows on 600 dots are 5 dots a row. With 256 rows to a band this takes three
    // bands, the last one partly filled.
    Place(*wide, 2000, 600);
    wide->RecalcSize();
    ASSERT_TRUE(wide->PrintDib);
    const Bytes wideBytes = wide->PrintDib->Bytes();
    const QImage banded = PackedDibToQImage(wideBytes.data(), wideBytes.size(), nullptr);
    ASSERT_EQ(banded.height(), wide->DeviceHeight);
    // Guards the test itself: unless the picture is taller than two bands, the checks below would
    // not prove that bands are stacked in the right order.
    ASSERT_GT(banded.height(), 2 * TGraphics::BandRows(banded.width()));
    // For a height of 600 these are rows 5, 150 and 280, and the white ones below 320, 450 and
    // 595. The 20 rows left out on either side of the middle allow for the seam being slightly
    // off.
    for (int y : {5, banded.height() / 4, banded.height() / 2 - 20})
        EXPECT_EQ(banded.pixel(1000, y) & 0xFFFFFF, 0u) << y;
    for (int y : {banded.height() / 2 + 20, 3 * banded.height() / 4, banded.height() - 5})
        EXPECT_EQ(banded.pixel(1000, y) & 0xFFFFFF, 0xFFFFFFu) << y;

    // A frame of no width is widened by one unit on every side.
    g->Rect.right = g->Rect.left;
    g->RecalcSize();
    EXPECT_EQ(g->DeviceWidth, 2);
    // The label must let go of the context before it is deleted, or it would keep a dead handle.
    label->PrinterDC = nullptr;
    label->CurrentScale = &label->ScreenScale;
    DeleteDC(dc);
}

// A monochrome print picture turns each colour black or white by its
// brightness, whether the printer's context has one bit a pixel or colours
// (on a colour context every colour but white used to turn black). It is
// what the printer gets; the screen keeps the picture's colours.
TEST_F(Pictures, ColoursBecomeBlackOrWhiteByBrightnessOnAnyPrinterContext)
{
    // One colour for each column of the picture. Light yellow and the light grey must turn white,
    // the middle grey and the dark blue black, so the limit has to lie between the two greys of
    // 200 and 120.
    const QRgb columns[] = {qRgb(255, 255, 200), qRgb(200, 200, 200), qRgb(120, 120, 120), qRgb(30, 30, 120)};
    const QRgb expected[] = {0xFFFFFF, 0xFFFFFF, 0, 0};
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, columns[x]);
    const std::string path = Save(image, "colours.bmp");
    for (int bits : {1, 24}) {
        auto driver = std::make_shared<TDriverRecorder>(203, bits);
        HDC dc = CreatePrinterDC(driver);
        label->PrinterDC = dc;
        label->GetSVisor().SetDriverValue(3);
        label->CurrentScale = &label->PrinterScale;
        auto g = FromFile(path);
        Place(*g, 40, 40);
        g->RecalcSize();
        ASSERT_TRUE(g->PrintDib) << bits;
        const Bytes bytes = g->PrintDib->Bytes();
        const QImage print = PackedDibToQImage(bytes.data(), bytes.size(), nullptr);
        // Samples the middle of each column. With a print picture 40 dots wide, column 2 is read
        // at 2 * 40 / 4 + 40 / 8 = 25.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(print.pixel(x * print.width() / 4 + print.width() / 8, print.height() / 2) & 0xFFFFFF,
                      expected[x])
                << bits << " bits, column " << x;
        // The screen shows the picture's own colours while the context stays
        // open (as a cancelled label setup leaves it), the printer the print
        // picture.
        label->CurrentScale = &label->ScreenScale;
        // Painted twice, since the first paint could leave the print picture behind for the
        // second.
        for (int repaint = 0; repaint < 2; ++repaint) {
            QImage screen(200, 200, QImage::Format_RGB32);
            screen.fill(Qt::white);
            HDC screenDC = CreatePaintDeviceDC(&screen, 96);
            {
                TDC target(screenDC);
                g->Draw(target, g->Rect, TDrawPass{});
            }
            DeleteDC(screenDC);
            // At 96 dpi the 40 printer dots shrink to about 19 pixels, so the points are derived
            // from the frame as the screen scale places it and not written as numbers.
            const RECT r = label->ToOutputRect(label->ScreenScale, g->Rect);
            const int mid = (r.top + r.bottom) / 2;
            const int quarter = (r.right - r.left) / 4;
            EXPECT_TRUE(Near(screen.pixel(r.left + quarter / 2, mid), columns[0])) << bits << " bits, " << repaint;
            EXPECT_TRUE(Near(screen.pixel(r.left + 3 * quarter + quarter / 2, mid), columns[3]))
                << bits << " bits, " << repaint;
        }
        // The same object at the printer scale. The frame starts at x = 20, so 5 and 35 dots
        // further in are the middles of the first and last column.
        const QImage printed = Render(*g);
        EXPECT_EQ(printed.pixel(20 + 5, 40) & 0xFFFFFF, 0xFFFFFFu) << bits;
        EXPECT_EQ(printed.pixel(20 + 35, 40) & 0xFFFFFF, 0u) << bits;
        label->PrinterDC = nullptr;
        DeleteDC(dc);
    }
}

// ---------------------------------------------------------------- the record

class PictureRecords : public Pictures {
protected:
    // Saves src to a memory block and loads dst from it. The source is not left unchanged: with
    // embedding on, Save empties its file name, so tests that need src again pass a clone.
    void RoundTripBlock(TGraphics& src, TGraphics& dst)
    {
        HGLOBAL block = GlobalAlloc(GHND, 0);
        {
            TIO io;
            io.AttachBuffer2(block);
            io.Open();
            src.Save(io, false);
            io.Close();
            // The handle is read back after Close and replaces the one allocated above, as writing
            // needs more room than the empty block had.
            block = io.GetBuffer();
        }
        {
            TIO io;
            io.AttachBuffer2(block);
            io.Open();
            dst.Load(io, false, false);
        }
        // The block belongs to the test and is freed when both TIO objects are gone.
        GlobalFree(block);
    }
};

TEST_F(PictureRecords, AnEmbeddedBitmapKeepsItsPixelsRawAndAsPng)
{
    auto src = FromFile(Save(Halves(), "embed.bmp"));
    const Bytes pixels = src->Dib->Bytes();
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        DeskTop.EmbedGraphics = true;
        DeskTop.CompressGraphics = compress;
        // A clone is saved because saving empties its name. The original keeps its own for the
        // second round.
        auto copy = std::unique_ptr<TGraphics>(static_cast<TGraphics*>(src->Clone()));
        // Without a found path the reader cannot go back to the file, which still exists, and has
        // to use the embedded data.
        copy->FoundPath = TLumoContents();
        TGraphics dst(label.get(), 3);
        RoundTripBlock(*copy, dst);
        // Saving embeds: the object's own name is emptied.
        EXPECT_TRUE(copy->FileName.empty());
        ASSERT_TRUE(dst.Dib);
        // The packed bytes are compared whole, headers included, so the PNG form must not change
        // depth or size either.
        EXPECT_EQ(dst.Dib->Bytes(), pixels);
        EXPECT_EQ(dst.Kind, PictureDib);
        EXPECT_EQ(dst.NaturalWidth, 8);
    }
}

TEST_F(PictureRecords, AnEmbeddedPictureComesBackFromItsFileWhenThatExists)
{
    const std::string path = Save(Halves(), "back.bmp");
    auto src = FromFile(path);
    DeskTop.EmbedGraphics = true;
    TGraphics dst(label.get(), 3);
    // The found path is kept this time. Saving empties the name, so the path expected below can
    // only come from the found path in the record.
    RoundTripBlock(*src, dst);
    EXPECT_EQ(dst.FileName.narrow(), path);
    EXPECT_TRUE(dst.Dib);
}

// Picture files named in any script load, and their names come back from
// the record as they were: narrow where the code page holds the name (as
// labels always stored them), UTF-16 otherwise.
TEST_F(PictureRecords, PictureFilesNamedInAnyScriptLoadAndKeepTheirNames)
{
    // One literal below is split in two on purpose: the letter after the split is also a hex digit
    // and would otherwise be read as part of the escape before it.
    const struct {
        const char* folder;
        const char* file;
        bool narrow;
    } cases[] = {
        {"\xC3\x96l", "Gr\xC3\xB6\xC3\x9F" "e.bmp", true},
        {"\xCE\x95\xCF\x84\xCE\xB9", "\xCE\xBB\xCE\xBF\xCE\xB3\xCF\x8C.bmp", false},
        {"\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB", "\xE3\x83\xAD\xE3\x82\xB4.bmp", false},
        {"It's here", "Bob's logo.bmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::create_directories(folder + "/" + c.folder);
        const std::string path = Save(Halves(), (std::string(c.folder) + "/" + c.file).c_str(), "BMP");
        auto src = FromFile(path);
        ASSERT_TRUE(src->Dib);
        // Compared as UTF-8 so that one check fits names held narrow and wide; the next line tells
        // the two forms apart.
        EXPECT_EQ(src->FileName.utf8(), path);
        EXPECT_EQ(src->FileName.is_wide(), !c.narrow);
        TGraphics dst(label.get(), 3);
        RoundTripBlock(*src, dst);
        EXPECT_EQ(dst.FileName.utf8(), path);
        EXPECT_TRUE(dst.Dib);
    }
}

TEST_F(PictureRecords, MetafilesAndStoredPicturesRoundTripInEveryForm)
{
    WriteBytes(folder + "/m.wmf", Placeable(LeftHalfWmf(), 100, 100));
    WriteBytes(folder + "/m.emf", LeftHalfEmf());
    for (const char* name : {"m.wmf", "m.emf"}) {
        SCOPED_TRACE(name);
        auto src = FromFile(folder + "/" + name);
        // Embedding is switched off in this test. A picture with neither a name nor a found path
        // still travels inside the record, as there is no file to load it from.
        src->FileName = TLumoContents();
        src->FoundPath = TLumoContents();
        src->Mirror1 = 1;
        src->SizeMode = SizeModeStretched;
        TGraphics dst(label.get(), 3);
        RoundTripBlock(*src, dst);
        EXPECT_EQ(dst.Kind, src->Kind);
        EXPECT_EQ(dst.Mirror1, 1);
        EXPECT_EQ(dst.Mirror2, 0);
        EXPECT_EQ(dst.SizeMode, SizeModeStretched);
        EXPECT_TRUE(dst.MetaFile || dst.EnhMetaFile);
        Place(dst, 80, 80);
        // Mirror1 came back as 1, yet the black half is still expected on the left: the value is
        // kept for a metafile but does not change how it is drawn.
        EXPECT_EQ(Render(dst).pixel(40, 60) & 0xFFFFFF, 0u);
    }

    // A stored picture by file name, through the per-slot streams, the
    // text form and the XML form.
    TGraphics src(label.get(), 1);
    src.FileName = "LOGO1";
    src.FoundPath = "LOGO1";
    src.StoredInPrinter = 1;
    src.StoredEntry.Size = 264;
    src.StoredEntry.Number = 17;
    std::strcpy(src.StoredEntry.Name, "LOGO1");
    src.StoredEntry.Width = 120;
    src.StoredEntry.Height = 60;
    src.PrinterMirror2 = 1;
    // Set by hand, since no file has been loaded that would decide the kind.
    src.Kind = PictureDib;
    {
        // One string stream for each slot of a compound record. The same array is attached first
        // for writing and then for reading.
        std::array<std::stringstream, TIO::MaxStreams> slots;
        TIO out;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            out.AttachOutStream(i, &slots[size_t(i)]);
        out.Open();
        src.Save(out, false);
        out.Close();
        TIO in;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            in.AttachInStream(i, &slots[size_t(i)]);
        in.Open();
        TGraphics dst(label.get(), 2);
        dst.Load(in, false, false);
        EXPECT_EQ(dst.StoredInPrinter, 1);
        EXPECT_EQ(dst.StoredEntry.Number, 17);
        EXPECT_STREQ(dst.StoredEntry.Name, "LOGO1");
        EXPECT_EQ(dst.StoredEntry.Width, 120);
        EXPECT_EQ(dst.PrinterMirror2, 1);
        // The source never set this mode. A picture stored in the printer turns by quarters, and
        // loading sees to that.
        EXPECT_EQ(dst.RotationMode, RotationQuarterTurns);
        EXPECT_EQ(dst.GetPrintType(), int(ObjectStoredPicture));
        EXPECT_EQ(dst.FileName.narrow(), "LOGO1");
    }
    // The label decides which form objects write and read, so it has to be switched before both
    // and back again before the XML form is tried.
    label->SetProfileForm(true);
    const std::string text = testsupport::HomePath("picture.lbt");
    {
        TProfileIO out(text);
        out.SetSection("OBJECT1", "object");
        src.Save(out, false);
        out.Close();
    }
    {
        TProfileIO in(text);
        in.SetSection("OBJECT1", "object");
        TGraphics dst(label.get(), 2);
        dst.Load(in, false, false);
        EXPECT_EQ(dst.StoredEntry.Number, 17);
        EXPECT_EQ(dst.StoredEntry.Height, 60);
    }
    label->SetProfileForm(false);
    // The XML form is written but not loaded again. Its text is parsed only to show that it is
    // well formed and contains the name.
    TXmlIO xml(testsupport::HomePath("picture.xml"));
    xml.Open();
    src.Save(xml, false);
    QXmlStreamReader reader(QString::fromStdString(xml.Text()));
    QString characters;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            characters += reader.text();
    }
    EXPECT_FALSE(reader.hasError());
    EXPECT_TRUE(characters.contains("LOGO1"));
    // Closed last, as the text is read from the open writer above.
    xml.Close();
}

TEST_F(PictureRecords, MissingSubStreamsLeaveTheirDefaults)
{
    // A record of a compound file without the sub-streams of later
    // versions: the C string names the file, nothing is embedded, no found
    // path.
    const std::string path = Save(Halves(), "slots.bmp");
    auto src = FromFile(path);
    std::array<std::stringstream, TIO::MaxStreams> slots;
    {
        TIO out;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            out.AttachOutStream(i, &slots[size_t(i)]);
        out.Open();
        src->Save(out, false);
        out.Close();
    }
    TIO in;
    // A null stream plays the part of a sub-stream that is not there. Reading from it must give
    // the default and not an error.
    for (int i = 0; i < TIO::MaxStreams; ++i)
        in.AttachInStream(i, (i == 19 || i == 29 || i == 37 || i == 39) ? nullptr : &slots[size_t(i)]);
    in.Open();
    TGraphics dst(label.get(), 2);
    dst.Load(in, false, false);
    EXPECT_EQ(dst.FileName.narrow(), path);
    // The record brought no found path, so this one was set when the file was found again during
    // loading.
    EXPECT_EQ(dst.FoundPath.narrow(), path);
    EXPECT_TRUE(dst.Dib);

    // An embedded bitmap through the text form.
    DeskTop.EmbedGraphics = true;
    label->SetProfileForm(true);
    const std::string text = testsupport::HomePath("embedded.lbt");
    // Cloned and stripped of its found path for the same reason as above: the bytes compared at
    // the end must come from the text and not from the file.
    auto copy = std::unique_ptr<TGraphics>(static_cast<TGraphics*>(src->Clone()));
    copy->FoundPath = TLumoContents();
    {
        TProfileIO out(text);
        out.SetSection("OBJECT1", "object");
        copy->Save(out, false);
        out.Close();
    }
    TProfileIO textIn(text);
    textIn.SetSection("OBJECT1", "object");
    TGraphics fromText(label.get(), 3);
    fromText.Load(textIn, false, false);
    label->SetProfileForm(false);
    ASSERT_TRUE(fromText.Dib);
    EXPECT_EQ(fromText.Dib->Bytes(), src->Dib->Bytes());
}

TEST_F(PictureRecords, OlderVersionsLeaveTheLaterValuesAtTheirDefaults)
{
    struct Case {
        int version;
        uint8_t mirror;
        uint32_t sizeMode;
    };
    // The mirror is missing in version 8 and present in 12; the size mode is missing in 12 and
    // present in 24. Whatever is not in the record comes back as 0 or as the proportional mode.
    const Case cases[] = {{8, 0, SizeModeProportional}, {12, 1, SizeModeProportional}, {24, 1, SizeModeNatural}};
    const std::string path = Save(Halves(), "old.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The version set on the label governs both directions, so the round trip writes and reads
        // the old layout.
        label->SetFileVersion(c.version);
        auto src = FromFile(path);
        src->Mirror1 = 1;
        src->SizeMode = SizeModeNatural;
        src->StoredInPrinter = 1; // not written before version 25
        src->StoredEntry.Size = 264;
        TGraphics dst(label.get(), 3);
        RoundTripBlock(*src, dst);
        EXPECT_EQ(dst.Mirror1, c.mirror);
        EXPECT_EQ(dst.SizeMode, c.sizeMode);
        EXPECT_EQ(dst.StoredInPrinter, 0);
        EXPECT_EQ(dst.FileName.narrow(), path);
        EXPECT_TRUE(dst.Dib);
    }
}

TEST_F(PictureRecords, DamagedEmbeddedDataIsRefusedBeforeItIsUsed)
{
    // The record of an embedded bitmap, with its size word and bytes
    // replaced.
    const auto record = [&](int32_t kind, int16_t entrySize, uint32_t claimed, const Bytes& bytes) {
        // Serves only to write the part of the record common to all objects. Everything after it
        // is written by hand, in exactly the order in which Load reads it; one field too many or
        // too few shifts all that follow.
        TGraphics g(label.get(), 1);
        g.Kind = kind;
        HGLOBAL block = GlobalAlloc(GHND, 0);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        // Qualified on purpose, as the object's own Save would also write the picture part.
        g.TObject::Save(io, false);
        io.WriteCString(nullptr, "");
        io.WriteContents(nullptr, TLumoContents());
        io.WriteInt(nullptr, kind);
        io.WriteInt(nullptr, 8);
        io.WriteInt(nullptr, 4);
        io.WriteBool(nullptr, false);
        io.WriteBool(nullptr, false);
        io.WriteInt(nullptr, 1);
        // This flag says whether an entry of a stored picture follows. With a size of 0 the whole
        // group is left out.
        io.WriteBool(nullptr, entrySize != 0);
        if (entrySize != 0) {
            io.WriteShort(nullptr, entrySize);
            // The size is signed in the record. A negative one would become a huge length here, so
            // it writes no bytes at all.
            const Bytes entry(size_t(std::max<int16_t>(0, entrySize)), 0);
            io.WriteBlock(nullptr, entry.data(), entry.size());
            io.WriteBool(nullptr, false);
            io.WriteBool(nullptr, false);
        }
        io.WriteBool(nullptr, true);  // embedded
        io.WriteContents(nullptr, TLumoContents());
        // Only the bitmap form carries this flag before the size word, so the metafile kinds must
        // go without it.
        if (kind == PictureDib)
            io.WriteBool(nullptr, false);
        // The claimed size is written apart from the bytes, so that the two can disagree.
        io.WriteULong(nullptr, claimed);
        io.WriteBlock(nullptr, bytes.data(), bytes.size());
        io.Close();
        return io.GetBuffer();
    };
    const auto load = [&](HGLOBAL block) {
        auto g = std::make_unique<TGraphics>(label.get(), 2);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        g->Load(io, false, false);
        GlobalFree(block);
        return g;
    };
    const Bytes dib = QImageToPackedDib(Halves(), 24);

    // A size word that is not the bytes there: a stream error, nothing made.
    EXPECT_THROW(load(record(PictureDib, 0, 0x7FFFFFF0, dib)), TXIO);
    // One byte too many is already an error, so the size is checked exactly and not merely for
    // being absurd.
    EXPECT_THROW(load(record(PictureMetafile, 0, uint32_t(dib.size() + 1), dib)), TXIO);
    // An entry larger than its 264 bytes, or shorter than its words.
    EXPECT_THROW(load(record(PictureDib, 300, uint32_t(dib.size()), dib)), TXIO);
    EXPECT_THROW(load(record(PictureDib, 2, uint32_t(dib.size()), dib)), TXIO);
    // The counterpart to the two lines above: the full size of an entry passes, so the refusals
    // are not caused by something else in the record.
    EXPECT_NO_THROW(load(record(PictureDib, 264, uint32_t(dib.size()), dib)));
    // Bytes that are no bitmap: no picture.
    const Bytes noise(64, 0x33);
    // Noise whose size word is right passes the size check and fails later, when it is taken as a
    // bitmap. That is no exception, unlike with the metafile kinds below.
    EXPECT_FALSE(load(record(PictureDib, 0, uint32_t(noise.size()), noise))->Dib);
    EXPECT_TRUE(load(record(PictureDib, 0, uint32_t(dib.size()), dib))->Dib);
    // Metafile bits that do not build one: 1581 with the text of 7501.
    for (int32_t kind : {PictureMetafile, PictureEnhMetafile}) {
        try {
            load(record(kind, 0, uint32_t(noise.size()), noise));
            FAIL() << kind;
        } catch (const TXGraphLoad& e) {
            EXPECT_EQ(e.GetErrorCode(), GraphLoadEmbedded);
        }
    }
}

// ---------------------------------------------------------------- missing files

// The error handler's stand-in answering the missing-file message.
class TAnsweringHandler : public TAutoObject {
public:
    // Keeps a pointer to the list, which must outlive the handler.
    explicit TAnsweringHandler(int answer, std::vector<int>* shown) : Answer(answer), Shown(shown) {}
    // Notes the number of each message shown and writes the prepared answer into the last
    // argument, as a reader pressing a button would.
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        // Call 203 is the one that shows a message. The message number is argument 1 and the
        // answer goes out through argument 6, hence the check for at least seven arguments. Other
        // calls get 0 and leave no trace.
        if (dispid == 203 && args.size() >= 7) {
            Shown->push_back(args[1]->i4);
            if (args[6])
                args[6]->i4 = Answer;
        }
        return TAutoValue::FromI4(0);
    }
    int Answer;
    std::vector<int>* Shown;
};

TEST_F(PictureRecords, AMissingFileAsksAndTheReaderActsOnTheAnswer)
{
    const std::string path = Save(Halves(), "gone.bmp");
    auto src = FromFile(path);
    // Otherwise the record would offer a second path to the picture besides its name.
    src->FoundPath = TLumoContents();
    HGLOBAL block = GlobalAlloc(GHND, 0);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        src->Save(io, false);
        io.Close();
        block = io.GetBuffer();
    }
    // Removed only after saving, so that the record is sound and just the file is missing.
    std::filesystem::remove(path);
    // Loads the one saved record into a new object and returns a copy of the exception, or null if
    // there was none. The object is handed out through g in both cases, because the code that acts
    // on the answer needs the object whose loading failed. Exceptions of other types pass through.
    const auto read = [&](std::unique_ptr<TGraphics>& g) -> std::unique_ptr<TXGraphLoad> {
        g = std::make_unique<TGraphics>(label.get(), 9);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        try {
            g->Load(io, false, false);
        } catch (const TXGraphLoad& e) {
            return std::make_unique<TXGraphLoad>(e);
        }
        return nullptr;
    };

    struct Case {
        int answer;
        UINT number;
        const char* word;
        bool kept;
    };
    // The answer of the message box, the exception number and word the reader turns it into, and
    // whether the object stays in the label.
    const Case cases[] = {{64, GraphLoadIgnore, "IGNORE", true},
                          {128, GraphLoadDiscard, "DISCARD", false},
                          {256, GraphLoadBrowse, "BROWSE", false}};
    // Without a message server nobody answers: no picture, no exception.
    {
        // Drops a handler that may still be held, so that the next message has to look for one
        // anew and finds none.
        ReleaseErrorHandler();
        std::unique_ptr<TGraphics> g;
        EXPECT_EQ(read(g), nullptr);
        EXPECT_FALSE(g->Dib);
    }
    // Browsing opens the picture dialog of the label's windows; the user
    // picks another file.
    const std::string replacement = Save(Halves(), "found.bmp");
    int asked = 0;
    // Stands in for the dialog. The path goes out through chosen, and true means that the user
    // picked a file.
    windows.Picture = [&](TLabel&, bool clipart, const std::string&, std::string& chosen) {
        EXPECT_FALSE(clipart);
        ++asked;
        chosen = replacement;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<int> shown;
        // A handler already held would be used again and the newly registered class ignored.
        ReleaseErrorHandler();
        RegisterAutoClass("LLog5.ErrorHandler",
                          [&] { return std::make_shared<TAnsweringHandler>(c.answer, &shown); });
        std::unique_ptr<TGraphics> g;
        auto error = read(g);
        // The handler goes before its class, and both before this round ends: they refer to the
        // list and the case of this round.
        ReleaseErrorHandler();
        UnregisterAutoClass("LLog5.ErrorHandler");
        // Exactly one message, so the question is not asked again while the same record loads.
        EXPECT_EQ(shown, std::vector<int>{MissingPictureMessage});
        ASSERT_TRUE(error);
        EXPECT_EQ(error->GetErrorCode(), c.number);
        EXPECT_EQ(error->GetText(), c.word);
        const size_t before = label->GetObjects().size();
        // The object passes to the function below. The plain pointer may be used afterwards only
        // where the object was kept.
        TGraphics* object = g.release();
        EXPECT_EQ(HandleGraphLoadFailure(*label, object, *error), c.kept);
        if (c.kept) {
            // Kept with the placeholder and its red frame mark.
            EXPECT_EQ(label->GetObjects().size(), before + 1);
            EXPECT_EQ(object->State, PictureStatePlaceholder);
            EXPECT_EQ(object->UnknownPicture, 1);
            EXPECT_TRUE(object->Dib);
            // The name of the missing file survives, although the placeholder is what is shown.
            EXPECT_EQ(object->FileName.narrow(), path);
        } else if (c.number == GraphLoadBrowse) {
            // The chosen file is a new picture in the old one's place.
            EXPECT_EQ(asked, 1);
            // The function returned false because the old object is gone, yet the label has grown
            // by one: the new picture was added in its stead.
            ASSERT_EQ(label->GetObjects().size(), before + 1);
            auto* made = dynamic_cast<TGraphics*>(label->GetObjects().back());
            ASSERT_TRUE(made);
            EXPECT_EQ(made->FileName.narrow(), replacement);
            EXPECT_TRUE(made->Dib);
            // In the old picture's place.
            EXPECT_EQ(made->Rect.left, src->Rect.left);
            EXPECT_EQ(made->Rect.top, src->Rect.top);
        } else {
            EXPECT_EQ(label->GetObjects().size(), before);
        }
    }
    // The function refers to local variables of this test and must not stay behind.
    windows.Picture = nullptr;

    // Under automation nothing is asked: the object is discarded.
    AutomationMode = true;
    std::unique_ptr<TGraphics> g;
    // No handler is registered at this point. Outside automation that gave no exception at all;
    // under automation it must be the discard.
    auto error = read(g);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetErrorCode(), GraphLoadDiscard);

    // Without its placeholder a kept object goes too, with a message.
    testsupport::TMessageRecorder recorder;
    std::filesystem::remove(system + "/unknown.bmp");
    TXGraphLoad ignore(GraphLoadIgnore, "IGNORE");
    // The reader chose to keep the object, but there is nothing to show for it, so the answer
    // cannot be carried out. The function takes the object here too.
    EXPECT_FALSE(HandleGraphLoadFailure(*label, g.release(), ignore));
    EXPECT_EQ(recorder.Numbers(), std::vector<int>{1064});

    // Any other number reports 1064 with the file name under 15030.
    recorder.Shown.clear();
    TXGraphLoad other(GraphLoadEmpty, "x.bmp");
    EXPECT_FALSE(HandleGraphLoadFailure(*label, new TGraphics(label.get(), 11), other));
    EXPECT_EQ(recorder.Numbers(), std::vector<int>{1064});
    // The error list is empty again after the message, so the entry does not turn up in a later
    // one.
    EXPECT_EQ(ExtLumoError().GetCodeCount(), 0);
    // The block was read several times and can be freed only now.
    GlobalFree(block);
}

TEST_F(Pictures, BoundPicturesShowThePlaceholderAndStoredOnesTheDownloadPicture)
{
    // A bound picture whose file is missing, outside a production run.
    TVar var(label.get());
    TGraphics bound(label.get(), 1);
    // The variable is declared before the picture and so is destroyed after it.
    bound.Var = &var;
    bound.FileName = folder + "/none.bmp";
    EXPECT_NO_THROW(bound.LoadPicture(false));
    EXPECT_TRUE(bound.Dib);
    // The width of the placeholder bitmap, which shows that it was loaded in place of the missing
    // file.
    EXPECT_EQ(bound.NaturalWidth, 32);

    // A stored picture whose file is missing shows "download.bmp" at the
    // entry's size.
    TGraphics stored(label.get(), 2);
    stored.StoredInPrinter = 1;
    stored.StoredEntry.Width = 90;
    stored.StoredEntry.Height = 45;
    stored.FileName = folder + "/none.bmp";
    stored.LoadPicture(true);
    ASSERT_TRUE(stored.Dib);
    EXPECT_EQ(stored.NaturalWidth, 90);
    // The download picture is only shown. It must not be noted as the place where the picture's
    // own file was found.
    EXPECT_EQ(stored.FoundPath.narrow(), "");

    // A missing file of an unbound picture, and a missing placeholder.
    TGraphics plain(label.get(), 3);
    plain.FileName = folder + "/none.bmp";
    try {
        plain.LoadPicture(true);
        FAIL();
    } catch (const TXGraphLoad& e) {
        // The exception carries the name that was looked for, which the message to the reader can
        // show.
        EXPECT_EQ(e.GetErrorCode(), GraphLoadNotFound);
        EXPECT_EQ(e.GetText(), folder + "/none.bmp");
    }
    std::filesystem::remove(system + "/download.bmp");
    stored.FileName = folder + "/none.bmp";
    EXPECT_THROW(stored.LoadPicture(true), TXGraphLoad);

    // A bound picture without its placeholder stays empty, with a message.
    testsupport::TMessageRecorder recorder;
    std::filesystem::remove(system + "/unknown.bmp");
    bound.FileName = folder + "/none.bmp";
    EXPECT_NO_THROW(bound.LoadPicture(false));
    // The first load had left the placeholder in this object. The failed one must clear it and not
    // keep showing the old picture.
    EXPECT_FALSE(bound.Dib);
    EXPECT_EQ(recorder.Numbers(), std::vector<int>{1064});
}

TEST_F(Pictures, ValuesLoadTheNamedFileFittedBySizeMode)
{
    const std::string path = Save(Halves(), "value.bmp");
    // The size of 8 x 4 printer dots in label units, which the natural mode has to give whatever
    // the frame was.
    const SIZE natural = DeviceToLogicalSize(label->PrinterScale, 8, 4);
    struct Case {
        uint32_t mode;
        SIZE size;
    };
    // The frame is 2000 x 2000 and the picture twice as wide as it is high. Fitted in proportion
    // it becomes 2000 x 1000, and stretched it fills the square.
    const Case cases[] = {{SizeModeNatural, natural}, {SizeModeProportional, {2000, 1000}},
                          {SizeModeStretched, {2000, 2000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TGraphics g(label.get(), 1);
        g.SizeMode = c.mode;
        g.Rect = RECT{0, 0, 2000, 2000};
        g.SaveState();
        // Values may come with blanks around the name. They are cut off before the file is looked
        // up, as the next check shows.
        EXPECT_TRUE(g.SetContents(TLumoContents("  " + path + " "), 0, 0));
        EXPECT_EQ(g.FileName.narrow(), path);
        EXPECT_EQ(g.GetWidth(), c.size.cx);
        EXPECT_EQ(g.GetHeight(), c.size.cy);
    }
    // A name that does not load: 15030 and the old name back.
    TGraphics g(label.get(), 2);
    g.FileName = path;
    // A failed value is reported by the return value and the error list and not by an exception,
    // and the old name is put back.
    EXPECT_FALSE(g.SetContents(TLumoContents(folder + "/none.bmp"), 0, 0));
    EXPECT_EQ(g.FileName.narrow(), path);
    int32_t code = 0;
    TLumoContents text;
    ExtLumoError().GetEntry(code, text, 0);
    EXPECT_EQ(code, 15030);
    // Restoring the state reloads the saved name.
    g.SaveState();
    g.FileName = "other.bmp";
    // Restoring loads the file as well. Putting back the name alone would leave this object
    // without a bitmap, as it never had one.
    g.RestoreState();
    EXPECT_EQ(g.FileName.narrow(), path);
    EXPECT_TRUE(g.Dib);
}

TEST_F(Pictures, PrinterMetricsTurnDegreesIntoQuarterTurnsAndBack)
{
    struct Case {
        bool stored;
        uint8_t mode;
        int32_t rotation;
        uint8_t newMode;
        int32_t newRotation;
    };
    // Degrees are rounded to the nearest quarter: (45 + 45) / 90 = 1, but 44 gives 0. From 315 on
    // the result is 4 and wraps to 0, while 314 gives 3. The way back multiplies by 90, and a mode
    // that already fits is left alone.
    const Case cases[] = {
        {true, RotationFree, 45, RotationQuarterTurns, 1},  {true, RotationFree, 44, RotationQuarterTurns, 0},
        {true, RotationFree, 315, RotationQuarterTurns, 0}, {true, RotationFree, 314, RotationQuarterTurns, 3},
        {true, RotationFree, 135, RotationQuarterTurns, 2}, {true, RotationFree, 224, RotationQuarterTurns, 2},
        {false, RotationQuarterTurns, 1, RotationFree, 90}, {false, RotationQuarterTurns, 3, RotationFree, 270},
        {false, RotationFree, 45, RotationFree, 45},
    };
    TSVisor& svisor = label->GetSVisor();
    TPictureMemoryRecord record;
    record.Supported = 1;
    svisor.SetPictureMemoryRecord(record);
    // The entry is called "P" and the picture "p", so the lookup must not depend on case.
    TStoredPicture entry;
    std::strcpy(entry.Entry.Name, "P");
    svisor.SetStoredPictures({entry});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation);
        TGraphics g(label.get(), 1);
        g.Kind = PictureDib;
        g.StoredInPrinter = c.stored;
        g.FileName = "p";
        g.RotationMode = c.mode;
        g.Rotation = c.rotation;
        g.UpdatePrinterMetrics();
        EXPECT_EQ(g.RotationMode, c.newMode);
        EXPECT_EQ(g.Rotation, c.newRotation);
        // Holds in each case, whether the picture is stored in the printer or not.
        EXPECT_EQ(g.ResizeData.UnitKind, ResizeUnitDots);
    }
    // Metafiles always turn by quarters.
    TGraphics m(label.get(), 2);
    m.Kind = PictureMetafile;
    m.RotationMode = RotationFree;
    m.UpdatePrinterMetrics();
    EXPECT_EQ(m.RotationMode, RotationQuarterTurns);
}

// ---------------------------------------------------------------- stored pictures and colours

TEST_F(Pictures, StoredPicturesAreFoundAndPrintedFromThePrinter)
{
    TSVisor& svisor = label->GetSVisor();
    TPictureMemoryRecord record;
    record.Supported = 1;
    // One bit for each quarter turn; with all four set none is refused.
    record.RotationMask = 0x0F;
    // The magnifications the printer offers, which become the steps of the two axes. X and Y
    // differ so that a mix-up shows.
    record.XSteps = {1, 2, 3};
    record.YSteps = {1, 2, 4};
    record.Mirror1 = 1;
    svisor.SetPictureMemoryRecord(record);
    TStoredPicture logo;
    logo.Entry.Size = 264;
    // The two bytes differ, as do those of the further word below, so the payload shows in which
    // order they are sent.
    logo.Entry.Number = 0x0102;
    std::strcpy(logo.Entry.Name, "Logo");
    logo.Entry.Width = 100;
    logo.Entry.Height = 50;
    logo.Extra = 0x0304;
    svisor.SetStoredPictures({logo});

    TGraphics g(label.get(), 1);
    g.StoredInPrinter = 1;
    // Spelled unlike the entry "Logo" to show that case does not matter.
    g.FileName = "LOGO";
    g.Rotation = 45;
    g.RotationMode = RotationFree;
    g.UpdatePrinterMetrics();
    EXPECT_EQ(g.State, ObjectStateNormal);
    EXPECT_EQ(g.RotationMode, RotationQuarterTurns);
    EXPECT_EQ(g.Rotation, 1);
    // Taken from the printer's record.
    EXPECT_EQ(g.PrinterMirror1, 1);
    EXPECT_EQ(g.ResizeData.HorizontalAxis.Value1, 100);
    ASSERT_EQ(g.ResizeData.HorizontalAxis.StepCount, 3);

    // Driver command 6114: size, number, further word, quarter turn, both
    // mirrors, X and Y magnification.
    g.Mirror2 = 1;
    // These are indexes into the steps and not factors: index 2 of {1, 2, 3} sends 3, and index 1
    // of {1, 2, 4} sends 2.
    g.ResizeData.HorizontalSizes.Index = 2;
    g.ResizeData.VerticalSizes.Index = 1;
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    g.PrepareForPrinter(printer, RECT{}, TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(driver->Commands[0].Command, 6114);
    // Eight words, low byte first: the size of 16 bytes, 0x0102, 0x0304, one quarter turn, mirrors
    // 0 and 1, then X 3 and Y 2. The first mirror is 0 although PrinterMirror1 is 1, so it is the
    // object's own Mirror1 that is sent.
    EXPECT_EQ(driver->Commands[0].Payload,
              (Bytes{16, 0, 2, 1, 4, 3, 1, 0, 0, 0, 1, 0, 3, 0, 2, 0}));
    DeleteDC(dc);

    // Not in the printer: 15022 and state 3.
    TGraphics missing(label.get(), 2);
    missing.StoredInPrinter = 1;
    missing.FileName = "OTHER";
    missing.UpdatePrinterMetrics();
    EXPECT_EQ(missing.State, PictureStateNotStored);
    int32_t code = 0;
    TLumoContents text;
    ExtLumoError().GetEntry(code, text, 0);
    EXPECT_EQ(code, 15022);
    EXPECT_EQ(text.narrow(), "FileName=OTHER");
}

TEST_F(Pictures, PrinterMemoryChecksRotationsWithSetting291)
{
    struct Case {
        // Bit n of the low half allows n quarter turns: 0x01 allows only the upright picture, so
        // one quarter is refused. Where the setting applies, the low half is shifted before it is
        // tested: 0x1 becomes 0x4 and allows two quarters.
        WORD mask;
        bool has291;
        int setting;
        int quarter;
        bool refused;
        UINT error;
    };
    const Case cases[] = {
        {0x01, false, 0, 0, false, 0}, {0x01, false, 0, 1, true, 15028},
        {0x11, true, 1, 2, false, 0},  // low bits 1 move up by two: code 2 allowed
        {0x11, true, 1, 0, true, 15028},
        {0x18, true, 1, 1, false, 0},  // above 3: moved down by two, 0x8 -> 0x2
        {0x11, true, 0, 0, false, 0},  // setting 0 keeps the mask
        {0x1F, true, 1, 3, false, 0},  // all four set: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.quarter);
        TPictureMemoryRecord record;
        record.Supported = 1;
        record.RotationMask = c.mask;
        TSVisor& svisor = label->GetSVisor();
        svisor.SetPictureMemoryRecord(record);
        // Switched off for each case first, as the visor is shared and would still have the
        // setting of the case before.
        svisor.SetHasSetting291(false);
        if (c.has291)
            svisor.SetSetting291(c.setting);
        TGraphics g(label.get(), 1);
        g.StoredInPrinter = 1;
        g.RotationMode = RotationQuarterTurns;
        g.Rotation = c.quarter;
        // True means that the picture cannot be printed.
        EXPECT_EQ(g.CannotPrintCheck(), c.refused);
        EXPECT_EQ(g.State, c.refused ? ObjectStateError : ObjectStateNormal);
    }
    // No picture memory at all.
    label->GetSVisor().SetPictureMemoryRecord(TPictureMemoryRecord{});
    TGraphics g(label.get(), 1);
    g.StoredInPrinter = 1;
    EXPECT_TRUE(g.CannotPrintCheck());
    // A picture that is not stored passes.
    TGraphics plain(label.get(), 2);
    // Nothing in the picture memory concerns it, so it passes even though the printer has none.
    EXPECT_FALSE(plain.CannotPrintCheck());
}

TEST_F(Pictures, ColourPicturesPrintInOnePassPerDriverColour)
{
    // The length of this list is the number of passes a colour picture needs.
    label->GetSVisor().SetColorList(0, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)});
    auto colour = FromFile(Save(Halves(), "c.bmp"));
    // One bit a pixel, which is what makes it a black-and-white picture for the counting below.
    QImage mono(8, 8, QImage::Format_Mono);
    mono.fill(1);
    auto blackWhite = FromFile(Save(mono, "m.bmp"));
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    struct Case {
        TGraphics* picture;
        bool colourPrinting;
        int passes;
    };
    // One pass for each colour needs both a picture with colours and colour printing switched on.
    // If either is missing, one pass does.
    const Case cases[] = {{colour.get(), true, 3}, {colour.get(), false, 1}, {blackWhite.get(), true, 1}};
    for (const Case& c : cases) {
        label->ColorPrinting = c.colourPrinting;
        EXPECT_EQ(c.picture->CountPrinterElements(printer, TDrawPass{TDrawTarget::Print}), c.passes);
        EXPECT_EQ(c.picture->PrinterElementCount, c.passes);
    }
    label->ColorPrinting = true;
    // Element numbers count from 0 through the driver's colours, so 1 is red. The mask leaves out
    // the top byte of the value, which is no part of the colour.
    EXPECT_EQ(colour->GetColor(1).GetValue() & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(colour->GetColorIndex(2), 2);
    // A black-and-white picture keeps its own colour whatever element is asked for.
    EXPECT_EQ(blackWhite->GetColorIndex(2), blackWhite->ColorIndex);
    label->ColorPrinting = false;
    DeleteDC(dc);
}

// ---------------------------------------------------------------- clipboard and names

TEST_F(Pictures, PicturesTravelThroughTheClipboard)
{
    TClipboard clipboard;
    clipboard.EmptyClipboard();
    // With nothing on the clipboard no object is returned at all, in contrast to a bad file, which
    // gives an empty object.
    EXPECT_THROW(TGraphics::TGraphicsFromDib(label.get(), 1, 0, 0, clipboard, 0), TXOwl);

    auto src = FromFile(Save(Halves(), "clip.bmp"));
    src->CopyTextToClipboard();
    // The object is placed at (100, 200) and is the caller's to delete.
    std::unique_ptr<TGraphics> pasted(TGraphics::TGraphicsFromDib(label.get(), 2, 100, 200, clipboard, 0));
    ASSERT_TRUE(pasted->Dib);
    EXPECT_EQ(pasted->Dib->Bytes(), src->Dib->Bytes());
    EXPECT_EQ(pasted->Rect.left, 100);
    // The frame takes the natural size, 8 printer dots turned into label units.
    EXPECT_EQ(pasted->GetWidth(), DeviceToLogical(label->PrinterScale, 8, true));
    // Wanting metafiles only, a bitmap is not taken.
    EXPECT_THROW(TGraphics::TGraphicsFromDib(label.get(), 3, 0, 0, clipboard, PictureMetafile), TXOwl);

    // A metafile on the clipboard.
    WriteBytes(folder + "/clip.wmf", Placeable(LeftHalfWmf(), 100, 100));
    auto wmf = FromFile(folder + "/clip.wmf");
    // Clears the bitmap of the first part, which the paste without a wanted kind could otherwise
    // take.
    clipboard.EmptyClipboard();
    wmf->CopyTextToClipboard();
    std::unique_ptr<TGraphics> vector(TGraphics::TGraphicsFromDib(label.get(), 4, 0, 0, clipboard, 0));
    EXPECT_EQ(vector->Kind, PictureMetafile);
    Place(*vector, 80, 80);
    EXPECT_EQ(Render(*vector).pixel(40, 60) & 0xFFFFFF, 0u);

    // Data unlike their formats read as absent: the paste is refused.
    auto* data = new QMimeData;
    const QByteArray noise(40, '\x5A');
    // Each picture format gets 40 bytes of noise, and the palette only 3.
    for (const char* mime : {"application/x-kavex-cf-dib", "application/x-kavex-cf-metafilepict",
                             "application/x-kavex-cf-enhmetafile", "application/x-kavex-cf-palette"})
        data->setData(mime, noise.left(std::string(mime).find("palette") != std::string::npos ? 3 : 40));
    // The clipboard takes over the data object, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(clipboard.GetDib().empty());
    EXPECT_TRUE(clipboard.GetPalette().empty());
    try {
        std::unique_ptr<TGraphics> none(TGraphics::TGraphicsFromDib(label.get(), 5, 0, 0, clipboard, 0));
        FAIL() << "a picture was made";
    } catch (const TXOwl& e) {
        // The same refusal as for a clipboard without a picture: damaged data must not lead to a
        // half-made object.
        EXPECT_EQ(e.GetErrorCode(), NoClipboardPictureString);
    }
    clipboard.EmptyClipboard();
}

TEST_F(Pictures, CutFolderTokensGiveTheCutPrefix)
{
    // Several tokens separated by semicolons. The first matches nothing, so the test also shows
    // that the later ones are tried.
    DeskTop.GraphicsCutFolder = "nothing;cuts";
    const std::string cut = folder + "/cuts";
    // Made beforehand, since saving an image does not create folders.
    std::filesystem::create_directories(cut);
    auto g = FromFile(Save(Halves(), "cuts/a.bmp"));
    // rfind with position 0 looks only at the start of the string, so this is a test for the
    // prefix.
    EXPECT_EQ(g->GetName().rfind("CUT_", 0), 0u) << g->GetName();
    auto plain = FromFile(Save(Halves(), "b.bmp"));
    EXPECT_NE(plain->GetName().rfind("CUT_", 0), 0u) << plain->GetName();
}

} // namespace

}  // namespace t_graphics_test
