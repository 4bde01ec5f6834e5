// Every kind of the engine encodes its sample, paints it on a 1-bit raster
// at 203 and 300 dpi, and, where zbar knows the symbology, decodes again to
// the data it was made from.
#include "components/barkern/TLabelBarServer.h"

#include "platform/win/gdi/GdiQt.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <map>
#include <string>

namespace barcode_symbology_test {

namespace {

TXY Scale(int dpi)
{
    TXY xy;
    xy.SetFromResolution(dpi, dpi);
    return xy;
}

// Widens char by char without decoding, so it suits ASCII data only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The shell's exit status tells whether zbarimg is on the path; 0 means it was found.
bool HaveZbar() { return testsupport::Run("command -v zbarimg >/dev/null 2>&1") == 0; }

// What zbarimg reads from the sample of each kind it knows (UPC as EAN-13,
// GS1 data without their FNC1). Kinds not listed are beyond zbar.
const std::map<int, std::string>& Decodes()
{
    // Keyed by the Kind number, not by the index BarcodeKindAt takes.
    static const std::map<int, std::string> m = {
        {4, "CODE 39"},
        {6, "LOGMARS"},
        {7, "CODE 93"},
        {8, "A123456B"},
        {9, "123456"},
        {10, "12345678901231"},
        {17, "96385074"},
        {18, "4006381333931"},
        {19, "0036000291452"},
        {20, "0012345000065"},
        {21, "9780306406157"},
        {22, "0109501101530003"},
        {24, "Code 128"},
        {26, "010950110153000310ABC"},
        {29, "00106141412345678908"},
        {30, "0109501101530003"},
        {32, "010950110153000310ABC"},
        {75, "QR Code"},
        {76, "010950110153000310ABC"},
    };
    return m;
}

// The barcode painted on a white raster with a margin round it, as 1-bit.
struct TPainted {
    QImage Image;
    RECT Device{};  // where the barcode's rectangle lies on the raster
};

// Measures the barcode first, then paints it on a raster sized from that measurement. Failures are
// recorded with EXPECT because gtest's ASSERT macros need a function returning void, so painting
// goes on after one.
TPainted Paint(TLabelBarServer& server, const TXY& xy, TBarcodeData& data, const std::u16string& text, int margin)
{
    TAxisData ax(true), ay(false);
    TLSize size;
    EXPECT_EQ(server.ProcessBarcode(xy, data, text.c_str(), int(text.size()), ax, ay, size), 0);
    RECT label{0, 0, size.cx, size.cy};
    RECT dev = LogicalToDeviceRect(xy, 0, 0, size.cx, size.cy);
    // Room for the margin on both sides; the white border also gives the reader the quiet space it
    // needs to find the symbol.
    const int w = dev.right + 2 * margin, h = dev.bottom + 2 * margin;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    // The negative origin shifts the drawing right and down by the margin, and p.Device below is
    // shifted by the same amount.
    EXPECT_EQ(server.PaintBarcode(xy, dc, label, POINT{-margin, -margin}, data, text.c_str(), int(text.size())), 0);
    TPainted p;
    // The conversion makes a copy of the pixels, so it has to come before the bitmap and its DC
    // are deleted. A plain threshold turns each pixel black or white without scattering dots among
    // the bars.
    p.Image = GetDCImage(dc)->convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    p.Device = RECT{dev.left + margin, dev.top + margin, dev.right + margin, dev.bottom + margin};
    // GDI wants the bitmap selected out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return p;
}

// The box round the black pixels.
RECT InkBox(const QImage& image)
{
    // Starts inside out, so the first black pixel sets all four edges. A blank image keeps right
    // at -1, which the caller tests for.
    RECT box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // The + 1 makes the far edges exclusive, as in any RECT: a single black pixel at x
                // 40 gives left 40 and right 41.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

struct SymbologyCase {
    // Position in the engine's list, from 0 to BarcodeKindCount() - 1; the Kind number is looked
    // up from it.
    int Index;
    int Dpi;
};

class BarcodeSymbology : public ::testing::TestWithParam<SymbologyCase> {};

TEST_P(BarcodeSymbology, EncodesPaintsAndDecodes)
{
    const TBarcodeKindInfo* k = BarcodeKindAt(GetParam().Index);
    ASSERT_NE(k, nullptr);
    const int dpi = GetParam().Dpi;
    SCOPED_TRACE(std::string(k->Name) + " at " + std::to_string(dpi) + " dpi");

    // The engine is declared before the server that points to it, so it is destroyed after it.
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TLabelBarServer server(&engine);
    TXY xy = Scale(dpi);
    ASSERT_TRUE(server.SetDefaultBarcode(k->Kind, 0));
    TBarcodeData data;
    // Fills data from the default kind chosen just above; the test's own settings are written
    // afterwards.
    server.SetDefaults(xy, data);
    EXPECT_EQ(data.Kind, k->Kind);
    data.ModuleWidth = 330; // a module of 3 dots at 203 dpi, 4 at 300
    data.TextPosition = BarTextNone;

    std::u16string text = Wide(k->SampleData);
    TPainted p = Paint(server, xy, data, text, 40);
    RECT ink = InkBox(p.Image);
    ASSERT_GE(ink.right, 0) << "nothing painted";
    // Everything painted stays inside the barcode's rectangle.
    EXPECT_GE(ink.left, p.Device.left - 1);
    EXPECT_GE(ink.top, p.Device.top - 1);
    EXPECT_LE(ink.right, p.Device.right + 1);
    EXPECT_LE(ink.bottom, p.Device.bottom + 1);

    // Both calls return the same static map, so the iterators can be compared. A kind without an
    // entry passes on the painting checks alone.
    auto expected = Decodes().find(k->Kind);
    if (expected == Decodes().end())
        return;
    // Tested only now, so the painting checks above run even where zbarimg is missing.
    if (!HaveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    std::string png = testsupport::HomePath("barcode-" + std::to_string(k->Kind) + ".png");
    ASSERT_TRUE(p.Image.save(QString::fromStdString(png)));
    std::string out;
    testsupport::Run("zbarimg -q --nodbus --raw '" + png + "' 2>/dev/null", &out);
    // zbarimg ends what it prints with a newline, which is not part of the data.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    // Drops the group separators (0x1D) that may stand between GS1 fields, since the expected
    // strings hold none; the failure message still shows the raw reading.
    std::string plain;
    for (char c : out)
        if (c != '\x1d')
            plain += c;
    EXPECT_EQ(plain, expected->second) << "zbarimg read: " << out;
}

// Data of the kinds whose standards add or check a digit, or that take
// several forms, read back as the standard makes them: never padded, never
// another symbology.
struct DataCase {
    // The Kind number itself, unlike the Index of SymbologyCase.
    int Kind;
    const char* Data;
    bool CheckDigit;
    // The whole expected reading; only line ends are stripped before the comparison.
    const char* Read;
};

class BarcodeData : public ::testing::TestWithParam<DataCase> {};

// Without a reader there is nothing to compare, so the skip comes before any painting here.
TEST_P(BarcodeData, PrintsTheDataAsTheStandardMakesThem)
{
    const DataCase& c = GetParam();
    SCOPED_TRACE(std::to_string(c.Kind) + " " + c.Data);
    if (!HaveZbar())
        GTEST_SKIP() << "zbarimg is not installed";
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TLabelBarServer server(&engine);
    TXY xy = Scale(203);
    ASSERT_TRUE(server.SetDefaultBarcode(c.Kind, 0));
    TBarcodeData data;
    server.SetDefaults(xy, data);
    data.ModuleWidth = 330;
    data.CheckDigit = c.CheckDigit ? 1 : 0;
    TPainted p = Paint(server, xy, data, Wide(c.Data), 40);
    const std::string png = testsupport::HomePath("data-" + std::to_string(c.Kind) + ".png");
    ASSERT_TRUE(p.Image.save(QString::fromStdString(png)));
    std::string out;
    testsupport::Run("zbarimg -q --nodbus --raw '" + png + "' 2>/dev/null", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    EXPECT_EQ(out, c.Read);
}

// Kind 21 takes nine, ten, twelve or thirteen digits and should read back as thirteen: 0306406152
// loses its old check digit 2, gains 978 in front and gets the new check digit 7. For kind 9,
// 12345 with a check digit weighs 5, 3 and 1 threefold, giving 27 + 4 + 2 = 33, so 7 is added to
// reach 40.
INSTANTIATE_TEST_SUITE_P(
    Forms, BarcodeData,
    ::testing::Values(DataCase{21, "978316148410", false, "9783161484100"},
                      DataCase{21, "316148410", false, "9783161484100"},
                      DataCase{21, "0306406152", false, "9780306406157"},
                      DataCase{21, "9780306406157", false, "9780306406157"},
                      DataCase{17, "96385074", false, "96385074"},
                      DataCase{9, "12345", true, "123457"},
                      DataCase{9, "123456", false, "123456"}));

// Pairs each index with both resolutions, so a kind added to the engine is tested without a change
// here.
std::vector<SymbologyCase> AllCases()
{
    std::vector<SymbologyCase> cases;
    for (int dpi : {203, 300})
        for (int i = 0; i < BarcodeKindCount(); ++i)
            cases.push_back({i, dpi});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, BarcodeSymbology, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SymbologyCase>& info) {
                             // gtest needs unique names of letters, digits and underscores, so the
                             // resolution is appended to tell the two runs of a kind apart.
                             return std::string(BarcodeKindAt(info.param.Index)->Code) + "_" +
                                    std::to_string(info.param.Dpi);
                         });

} // namespace

}  // namespace barcode_symbology_test
