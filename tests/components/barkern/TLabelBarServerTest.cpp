// The per-label barcode server: result codes of processing (GS1 data
// checked strictly), sizes and allowed-size lists in printer dots, fitting,
// the standard check, painting turned and coloured, the printer answers,
// the specific-data query, the definition dialog and the layout record.
#include "components/barkern/TLabelBarServer.h"

#include "components/barkern/BarcodeLayout.h"
#include "components/barkern/Gs1ElementStrings.h"
#include "components/barkern/TBarcodeDefineDialog.h"
#include "components/lgood/TIO.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>

namespace t_label_bar_server_test {

namespace {

// Gives the coordinate scale of a device with the same resolution in both directions, so a quarter
// turn does not change lengths.
TXY Scale(int dpi)
{
    TXY xy;
    xy.SetFromResolution(dpi, dpi);
    return xy;
}

class BarServer : public ::testing::Test {
protected:
    // Text is painted with the fonts of the Qt application.
    BarServer() { fwtest::App(); }

    // The engine stands before the server, which keeps its address: members are built in this
    // order and destroyed in reverse.
    TBarServerBase engine{1, "", false, nullptr, false, 12};
    TLabelBarServer server{&engine};
    TXY xy = Scale(203);

    TBarcodeData Make(int kind)
    {
        // For a kind the engine does not have this call fails and the earlier default stays, so
        // the record then carries another kind than asked for. A test that wants an unknown kind
        // has to set it itself.
        server.SetDefaultBarcode(kind, 0);
        TBarcodeData d;
        server.SetDefaults(xy, d);
        return d;
    }
    int Process(TBarcodeData& d, const std::u16string& text, TLSize* out = nullptr)
    {
        TAxisData ax(true), ay(false);
        // An odd start value, handed to the caller even when processing fails, so a test can tell
        // a size left alone from one set to zero.
        TLSize size{-7, -7};
        int r = server.ProcessBarcode(xy, d, text.c_str(), int(text.size()), ax, ay, size);
        if (out)
            *out = size;
        return r;
    }
};

// ------------------------------------------------------------ result codes

struct CodeCase {
    int Kind;
    const char16_t* Text;
    // 0 is success. In the table below 20 answers data the kind cannot take as written, 21 a wrong
    // number of characters, 22 an unknown kind, 23 a wrong check digit, 24 a broken GS1 rule and
    // 25 empty data.
    int Expected;
    const char* Why;
};

class ProcessCodes : public BarServer, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ProcessCodes, AnswersTheEngineCode)
{
    const CodeCase& c = GetParam();
    TBarcodeData d = Make(c.Kind);
    d.Kind = c.Kind; // also kinds the engine does not have
    TLSize size;
    EXPECT_EQ(Process(d, c.Text, &size), c.Expected) << c.Why;
    // Each refusal must come with an explanation for the user, so every failing row is also put to
    // GetAdvancedError.
    if (c.Expected != 0) {
        EXPECT_EQ(size.cx, -7) << "a refused barcode leaves the size alone";
        char reason[512];
        EXPECT_GT(server.GetAdvancedError(d, c.Text, -1, reason, sizeof reason, 24), 0);
        EXPECT_GT(std::strlen(reason), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ProcessCodes,
    ::testing::Values(
        CodeCase{24, u"Code 128", 0, "plain Code 128"},
        CodeCase{24, u"", 25, "nothing to encode"},
        CodeCase{18, u"40063813339", 21, "EAN-13 of 11 digits: never padded with a zero"},
        CodeCase{18, u"12345", 21, "EAN-13 of 5 digits: never an add-on symbol"},
        CodeCase{17, u"12345", 21, "EAN-8 of 5 digits: never an add-on symbol"},
        CodeCase{17, u"96385075", 23, "EAN-8 with a wrong check digit"},
        CodeCase{19, u"01234567890128", 21, "UPC-A of 14 digits"},
        CodeCase{19, u"1234", 21, "UPC-A of 4 digits: never padded with zeros"},
        CodeCase{10, u"123", 21, "ITF-14 of 3 digits: never padded with zeros"},
        CodeCase{9, u"12345", 21, "Interleaved 2 of 5 of an odd number of digits: never a zero put first"},
        CodeCase{21, u"97831614841", 21, "ISBN of 11 digits"},
        CodeCase{21, u"3161484100", 23, "ISBN-10 whose check digit is X, given as 0"},
        CodeCase{21, u"977316148410", 20, "ISBN-13 without the 978 or 979 of a book"},
        CodeCase{18, u"4006381333932", 23, "EAN-13 with a wrong check digit"},
        CodeCase{18, u"40063813339311", 21, "EAN-13 with 14 digits"},
        CodeCase{18, u"4006A8133393", 20, "a letter in EAN-13"},
        CodeCase{4, u"code 39", 20, "lower case in Code 39"},
        CodeCase{24, u"Caf\u00e9", 20, "Code 128 takes ASCII only"},
        CodeCase{24, u"AB\u00bcCD", 20, "FNC1 inside Code 128 data"},
        CodeCase{75, u"\u65e5\u672c", 0, "QR Code takes any character"},
        CodeCase{23, u"123", 22, "no kind 23"},
        CodeCase{26, u"[01]09501101530004", 24, "GS1 check digit wrong: refused, never corrected"},
        CodeCase{26, u"[01]09501101530003[17]251301", 24, "GS1 date of month 13"},
        CodeCase{26, u"[99]A\u00bc", 20, "FNC1 inside bracketed data"},
        CodeCase{26, u"0109501101530003", 20, "GS1 data without FNC1 or brackets"},
        CodeCase{26, u"\u00bc0109501101530003", 0, "GS1 data in FNC1 form"},
        CodeCase{26, u"\u00bc0109501101530004", 24, "FNC1 form with a wrong check digit"},
        CodeCase{26, u"\u00bc01095011015300", 20, "FNC1 form cut short"},
        CodeCase{72, u"\u00bc0109501101530003\u00bc10ABC", 0, "GS1 Data Matrix in FNC1 form"},
        CodeCase{76, u"(01)09501101530003(10)ABC", 0, "GS1 QR Code with parentheses"},
        CodeCase{29, u"10614141234567890", 0, "an SSCC as its 17 digits"},
        CodeCase{71, u"\u00bc0109501101530003", 0, "Data Matrix with FNC1 first carries GS1"},
        CodeCase{71, u"\u00bc0109501101530009", 24, "... and is checked as GS1"}));

TEST_F(BarServer, FixedAndMaximumLengthsAreTheRecordsOwn)
{
    TBarcodeData d = Make(24);
    // With the flag set, Length is the exact number of characters: four are refused and five are
    // taken.
    d.FixedLength = 1;
    d.Length = 5;
    EXPECT_EQ(Process(d, u"1234"), BarcodeWrongLength);
    EXPECT_EQ(Process(d, u"12345"), 0);
    // With the flag cleared the same Length of 5 becomes an upper limit, so six characters are
    // still refused.
    d.FixedLength = 0;
    EXPECT_EQ(Process(d, u"123456"), BarcodeWrongLength);
    // A Length of 0 lifts the limit.
    d.Length = 0;
    EXPECT_EQ(Process(d, u"123456"), 0);
}

TEST_F(BarServer, ABarcodeBeyondWhatADeviceTakesIsTooLarge)
{
    xy = Scale(300);
    TBarcodeData d = Make(24);
    // At the widest module the text decides. Code 128 takes 11 modules per character, as many for
    // start and check, and 13 for the stop: "AB" makes 57 modules, the alphabet 321, which goes
    // beyond the limit.
    d.ModuleWidth = kBarMaxModuleWidth;
    EXPECT_EQ(Process(d, u"AB"), 0);
    EXPECT_EQ(Process(d, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), BarcodeTooLarge);
    char reason[512];
    EXPECT_GT(server.GetAdvancedError(d, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1, reason, sizeof reason, 0), 0);
}

TEST_F(BarServer, DesignToleranceShowsASampleForDataNotValidYet)
{
    TBarcodeData d = Make(18);
    // Without the tolerance the same data are refused, which shows that the flag alone makes the
    // difference below.
    EXPECT_EQ(Process(d, u"??????????"), BarcodeInvalidData);
    d.DesignTolerance = 1;
    TLSize size;
    EXPECT_EQ(Process(d, u"??????????", &size), 0);
    EXPECT_GT(size.cx, 0);
    d = Make(26);
    d.DesignTolerance = 1;
    EXPECT_EQ(Process(d, u"????"), 0);
    // The explanation is about the real data.
    char reason[512];
    EXPECT_GT(server.GetAdvancedError(d, u"????", -1, reason, sizeof reason, 24), 0);
}

TEST_F(BarServer, AdvancedErrorFitsItsBuffer)
{
    TBarcodeData d = Make(18);
    char reason[8];
    // The filling shows that the terminator is written by the call and was not there before.
    std::memset(reason, 'x', sizeof reason);
    int n = server.GetAdvancedError(d, u"40063813339A", -1, reason, sizeof reason, 0);
    // The answer counts the characters that went into the buffer, seven beside the terminator, and
    // not the length of the full explanation.
    EXPECT_EQ(n, 7);
    EXPECT_EQ(reason[7], '\0');
    // Valid data answer 0 and clear the buffer, so an old explanation cannot be shown for good
    // data. Twelve digits are valid for EAN-13 because the check digit may be left out.
    char ok[512] = "stale";
    EXPECT_EQ(server.GetAdvancedError(d, u"400638133393", -1, ok, sizeof ok, 0), 0);
    EXPECT_STREQ(ok, "");
}

// ------------------------------------------------------------ GS1 element strings

TEST(Gs1ElementStrings, SplitsFnc1DataAtIdentifiersAndSeparators)
{
    // Identifier 01 always takes 14 digits, so the separator behind it is optional, while 10 runs
    // up to the next separator or the end. The refused rows are a bracket inside the data, which
    // would be mistaken for the brackets of the output, an element cut short, an identifier cut
    // short, an unknown identifier, an element without data, and nothing at all. Literals are
    // split after \xBC so that digits and letters behind it are not read as part of the escape.
    struct Case {
        const char* In;
        const char* Out; // null: refused
    } cases[] = {
        {"0109501101530003\xBC" "10ABC", "[01]09501101530003[10]ABC"},
        {"0109501101530003" "10ABC", "[01]09501101530003[10]ABC"}, // 01 is of fixed length
        {"10ABC\xBC" "3103000150", "[10]ABC[3103]000150"},
        {"2401234\xBC" "7003250101", "[240]1234[7003]250101"},
        {"00106141412345678908", "[00]106141412345678908"},
        {"10AB[C", nullptr},
        {"0109501101", nullptr},
        {"1", nullptr},
        {"05123", nullptr},
        {"10\xBC", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string out, error;
        bool ok = Gs1Fnc1ToBracketed(c.In, out, error);
        if (c.Out) {
            EXPECT_TRUE(ok) << c.In << ": " << error;
            EXPECT_EQ(out, c.Out);
        } else {
            EXPECT_FALSE(ok) << c.In << " gave " << out;
            // A refusal has to say why.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(BarServer, Fnc1FormAndBracketsMakeTheSameSymbol)
{
    TBarcodeData d = Make(26);
    TLSize a, b, c;
    // The separator behind the fixed-length 01 carries nothing, so both notations must give the
    // same width. Were it encoded, the symbol would grow by a character.
    ASSERT_EQ(Process(d, u"[01]09501101530003[10]ABC", &a), 0);
    ASSERT_EQ(Process(d, u"\u00bc0109501101530003\u00bc10ABC", &b), 0);
    EXPECT_EQ(a.cx, b.cx);
    // Code 128 data starting with FNC1 are GS1-128 data.
    TBarcodeData code128 = Make(24);
    ASSERT_EQ(Process(code128, u"\u00bc0109501101530003\u00bc10ABC", &c), 0);
    EXPECT_EQ(c.cx, a.cx);
}

// ------------------------------------------------------------ sizes

TEST_F(BarServer, SizesAreWholeModulesInPrinterDots)
{
    for (int dpi : {203, 300}) {
        xy = Scale(dpi);
        TBarcodeData d = Make(24);
        d.ModuleWidth = 330;
        d.BarHeight = 10000;
        d.TextPosition = BarTextNone;
        TAxisData ax(true), ay(false);
        TLSize size;
        std::u16string text = u"Code 128";
        ASSERT_EQ(server.ProcessBarcode(xy, d, text.c_str(), -1, ax, ay, size), 0);
        // 330 microns are 2.64 dots at 203 dpi and 3.90 at 300, rounded to 3 and 4 whole dots. A
        // fraction of a dot cannot be printed, so the size of the symbol follows the rounded
        // module and not the wanted one.
        const int module = ModuleDots(330, dpi, 100);
        EXPECT_EQ(module, dpi == 203 ? 3 : 4);
        // Code 128 "Code 128": 123 modules without quiet zones.
        EXPECT_EQ(ax.Value1, 123);
        // The steps are the allowed module widths in dots, counting up from 1, so a designer can
        // snap a drag to them.
        ASSERT_EQ(ax.StepCount, kBarMaxModuleSteps);
        EXPECT_EQ(ax.Steps[0], 1);
        EXPECT_EQ(ax.Steps[kBarMaxModuleSteps - 1], kBarMaxModuleSteps);
        // 123 modules of 3 dots are 369 dots at 203 dpi. The expected value goes through the same
        // conversion as the server's, so rounding to logical units cannot make them differ.
        EXPECT_EQ(size.cx, DeviceToLogical(xy, 123 * module, true));
        EXPECT_EQ(size.cy, DeviceToLogical(xy, MicronsToDots(10000, dpi, 100), false));
        EXPECT_EQ(ay.StepCount, 0) << "linear kinds take any height";
        // All eight handles are offered, because width and height change independently.
        EXPECT_EQ(d.HandleMask, 0xFF);

        // Quarter turns exchange width and height.
        d.Rotation = 1;
        TLSize turned;
        ASSERT_EQ(server.ProcessBarcode(xy, d, text.c_str(), -1, ax, ay, turned), 0);
        EXPECT_EQ(turned.cx, size.cy);
        EXPECT_EQ(turned.cy, size.cx);
    }
}

TEST_F(BarServer, MatrixKindsOfferSquareSizesAndCornerHandles)
{
    TBarcodeData d = Make(75);
    TAxisData ax(true), ay(false);
    TLSize size;
    ASSERT_EQ(server.ProcessBarcode(xy, d, u"QR Code", -1, ax, ay, size), 0);
    // 21 modules is the smallest QR Code, and the seven characters fit into it.
    EXPECT_EQ(ax.Value1, 21);
    EXPECT_EQ(ay.Value1, 21);
    // Square modules tie the two directions together, so both axes offer the same choice, unlike a
    // linear kind, whose height has no steps.
    EXPECT_EQ(ay.StepCount, ax.StepCount);
    EXPECT_EQ(size.cx, size.cy);
    // 0x55 is every second of the eight handle bits: the corners stay and the sides go, since
    // pulling one side would distort the square.
    EXPECT_EQ(d.HandleMask, 0x55);
    TBarcodeData maxi = Make(49);
    ASSERT_EQ(server.ProcessBarcode(xy, maxi, u"MaxiCode", -1, ax, ay, size), 0);
    EXPECT_EQ(maxi.HandleMask, 0) << "MaxiCode has one size";
    EXPECT_EQ(ax.StepCount, 1);
}

TEST_F(BarServer, MaxiCodeHasItsStandardSizeAtEveryResolutionAndModule)
{
    for (int dpi : {96, 203, 300, 600})
        for (LONG module : {250L, 1000L}) {
            xy = Scale(dpi);
            TBarcodeData d = Make(49);
            // Two very different module widths must lead to the same size, so the setting in the
            // record has no effect on this kind.
            d.ModuleWidth = module;
            TAxisData ax(true), ay(false);
            TLSize size;
            ASSERT_EQ(server.ProcessBarcode(xy, d, u"MaxiCode", -1, ax, ay, size), 0);
            // 28.14 x 26.91 mm in hundredths of a millimetre, to a dot.
            const int dot = 2540 / dpi + 1;
            EXPECT_NEAR(size.cx, 2814, dot) << dpi << " dpi, module " << module;
            EXPECT_NEAR(size.cy, 2691, dot) << dpi << " dpi, module " << module;
        }
}

TEST_F(BarServer, ResizeTakesTheLargestModuleThatFits)
{
    // The rows sit around a step: with three dots to spare or an exact fit four dots per module
    // are taken, and with one dot missing only three. In the turned row 60 spare dots are still
    // too few for another dot per module. Five dots for the whole symbol end at the smallest
    // module of one dot and not at zero.
    struct Case {
        int Rotation;
        int Modules;  // wanted across the bars: the symbol at this module width
        int Extra;    // plus these dots
        int Module;
    } cases[] = {{0, 4, 3, 4}, {0, 4, 0, 4}, {0, 4, -1, 3}, {1, 2, 60, 2}, {0, 0, 5, 1}};
    // Not the kind's sample: the fit works from the data measured last.
    const std::u16string text = u"0123456789ABCDEFGHIJ";
    for (const Case& c : cases) {
        TBarcodeData d = Make(24);
        // Without a text line the height is all bars, so the 100 dots asked for below can be
        // compared directly.
        d.TextPosition = BarTextNone;
        d.Rotation = BYTE(c.Rotation);
        TLSize first;
        // This first processing is required: it measures the symbol and leaves its width in
        // modules in the record, where the fit below finds it.
        ASSERT_EQ(Process(d, text, &first), 0);
        const int modules = int(d.LayoutModulesWide);
        TLSize want;
        const LONG wanted = modules * c.Modules + c.Extra;
        LONG across = DeviceToLogical(xy, wanted, true);
        LONG along = DeviceToLogical(xy, 100, false);
        // For rotations 1 and 3 the bars run sideways, so the direction that counts modules is the
        // height of the rectangle.
        want = c.Rotation & 1 ? TLSize{along, across} : TLSize{across, along};
        ASSERT_EQ(server.ResizeBarcode(xy, d, want), 0);
        TLSize got;
        // Resizing changes only the module width and bar height in the record; the resulting size
        // is known after processing again.
        ASSERT_EQ(Process(d, text, &got), 0);
        EXPECT_EQ(ModuleDots(d.ModuleWidth, 203, 100), c.Module) << "wanted " << wanted;
        const LONG gotAcross = c.Rotation & 1 ? got.cy : got.cx;
        const LONG gotAlong = c.Rotation & 1 ? got.cx : got.cy;
        // Compared in dots, where sizes are whole numbers, so rounding to logical units does not
        // matter.
        EXPECT_EQ(LogicalToDevice(xy, gotAcross, true), modules * c.Module);
        EXPECT_EQ(LogicalToDevice(xy, gotAlong, false), 100) << "the bars take the wanted height";
    }
    TBarcodeData unknown;
    unknown.Kind = 23;
    EXPECT_EQ(server.ResizeBarcode(xy, unknown, TLSize{1000, 1000}), BarcodeInvalidOption);
}

// A barcode resized to the size it has keeps its module width and bar
// height: the guard bars of EAN and UPC below the bars and the text line
// are not taken for bars (a label read again would grow each time).
TEST_F(BarServer, ResizingToItsOwnSizeChangesNothing)
{
    const struct {
        int Kind;
        const char16_t* Text;
    } cases[] = {{18, u"400638133393"}, {24, u"KX-4711"}, {26, u"(21)100001"}};
    for (const auto& c : cases) {
        TBarcodeData d = Make(c.Kind);
        TLSize size;
        ASSERT_EQ(Process(d, c.Text, &size), 0) << c.Kind;
        // Kept in microns and not in dots: two dots at 203 dpi are 250.2 microns, so a module
        // width of 250 has to come back as 250 and not merely as the same number of dots.
        const LONG module = d.ModuleWidth, height = d.BarHeight;
        // The record changed by one round goes into the next, so a small error per round adds up
        // and shows by the third.
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(server.ResizeBarcode(xy, d, size), 0);
            TLSize again;
            ASSERT_EQ(Process(d, c.Text, &again), 0);
            EXPECT_EQ(d.ModuleWidth, module) << c.Kind;
            EXPECT_EQ(d.BarHeight, height) << c.Kind;
            EXPECT_EQ(again.cy, size.cy) << c.Kind;
        }
    }
}

// A drag of a barcode's side handle changes its width alone: the module
// width follows the wanted width and the height stays as it was, whatever
// module the new width takes (the text line grows with the module, so the
// bars give way to it).
TEST_F(BarServer, AWiderSizeKeepsTheHeight)
{
    const struct {
        int Kind;
        const char16_t* Text;
    } cases[] = {{18, u"400638133393"}, {24, u"KX-4711"}, {26, u"(01)09501101530003(10)ABC"}};
    for (const int dpi : {203, 300, 600})
    for (const auto& c : cases) {
        xy = Scale(dpi);
        for (const double wider : {1.2, 1.6, 2.4}) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.Kind << " x" << wider << " at " << dpi);
            TBarcodeData d = Make(c.Kind);
            TLSize size;
            ASSERT_EQ(Process(d, c.Text, &size), 0);
            // Only the width is enlarged; the height is passed exactly as it was measured.
            const TLSize wanted{LONG(size.cx * wider), size.cy};
            ASSERT_EQ(server.ResizeBarcode(xy, d, wanted), 0);
            TLSize got;
            ASSERT_EQ(Process(d, c.Text, &got), 0);
            // Heights are compared in dots, because the logical value may come out slightly
            // different when the bars are worked out again from another module width.
            EXPECT_EQ(LogicalToDevice(xy, got.cy, false), LogicalToDevice(xy, size.cy, false));
            EXPECT_LE(got.cx, wanted.cx);
            // A factor of 1.2 need not reach the next whole dot. With 250 microns at 203 dpi a
            // module has 2 dots, and 2 * 1.2 = 2.4 stays at 2, while 2 * 1.6 = 3.2 gives 3. At 300
            // dpi 3 dots become 4.8 and so 4.
            if (wider >= 1.6) {
                EXPECT_GT(got.cx, size.cx) << "a module more fits";
            }
        }
    }
}

TEST_F(BarServer, StandardCheckNamesTooSmallAndTooLarge)
{
    // Expected is 0 within the standard, 1 for too small and 2 for too large. A bar height alone
    // can make a barcode too small, as 2 mm do for Code 128 with a good module width. A Height of
    // 0 leaves the default of the record.
    struct Case {
        int Kind;
        LONG Module;
        LONG Height;
        int Expected;
    } cases[] = {{18, 330, 22000, 0}, {18, 130, 22000, 1}, {18, 2000, 22000, 2},
                 {24, 330, 2000, 1}, {24, 330, 15000, 0}, {75, 500, 0, 0}};
    for (const Case& c : cases) {
        TBarcodeData d = Make(c.Kind);
        d.ModuleWidth = c.Module;
        if (c.Height)
            d.BarHeight = c.Height;
        const char16_t* text = c.Kind == 18 ? u"400638133393" : c.Kind == 24 ? u"Code 128" : u"QR";
        TBarcodeStandard standard;
        EXPECT_EQ(server.BarcodeStandard(xy, d, text, -1, standard, &engine), c.Expected)
            << "kind " << c.Kind << " module " << c.Module;
        // The limits are filled in whatever the verdict is, so a caller can show them for a good
        // barcode too.
        EXPECT_GT(standard.Minimum.cx, 0);
        EXPECT_LT(standard.Minimum.cx, standard.Maximum.cx);
    }
}

// ------------------------------------------------------------ painting

struct Raster {
    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Old;
    Raster(int w, int h)
    {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        Old = SelectObject(Dc, Bitmap);
        // Starts all white, since InkBox counts everything that is not white as ink.
        PatBlt(Dc, 0, 0, w, h, WHITENESS);
    }
    ~Raster()
    {
        // The old bitmap goes back first, because a bitmap that is still selected into a device
        // context cannot be deleted.
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    QImage Image() const { return *GetDCImage(Dc); }
};

// Finds the smallest rectangle around all pixels that are not white, ignoring alpha. Right and
// bottom lie one past the last inked pixel, so they compare directly with a width or height. An
// image without ink keeps the start values, and right is then -1.
RECT InkBox(const QImage& image)
{
    RECT box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if ((p & 0xFFFFFF) != 0xFFFFFF) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    return box;
}

std::string Decode(const QImage& image, const std::string& name)
{
    // The scanner is a separate program, so the image goes through a PNG in the test home. It is
    // reduced to pure black and white by a threshold, without a dither pattern that could disturb
    // the bars. An empty answer means that nothing was read.
    std::string png = testsupport::HomePath(name + ".png");
    image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(QString::fromStdString(png));
    std::string out;
    testsupport::Run("zbarimg -q --nodbus --raw '" + png + "' 2>/dev/null", &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST_F(BarServer, PaintsEveryQuarterTurnReadably)
{
    // Reading back needs the zbarimg tool. Without it the test still checks the position of the
    // ink and leaves out only the decoding.
    const bool zbar = testsupport::Run("command -v zbarimg >/dev/null 2>&1") == 0;
    for (int kind : {24, 75}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            TBarcodeData d = Make(kind);
            d.ModuleWidth = 500;
            // Text could reach beyond the bars, and the ink would no longer have to match the
            // rectangle exactly.
            d.TextPosition = BarTextNone;
            d.Rotation = BYTE(rotation);
            TLSize size;
            ASSERT_EQ(Process(d, u"Turn me", &size), 0);
            RECT dev = LogicalToDeviceRect(xy, 0, 0, size.cx, size.cy);
            const int margin = 40;
            // The white margin gives the scanner its quiet zone and makes ink outside the
            // rectangle visible, which would otherwise be clipped at the edge of the bitmap.
            Raster r(dev.right + 2 * margin, dev.bottom + 2 * margin);
            RECT rect{0, 0, size.cx, size.cy};
            // The origin of -margin moves the painting right and down by the margin, while the
            // rectangle itself starts at 0.
            ASSERT_EQ(server.PaintBarcode(xy, r.Dc, rect, POINT{-margin, -margin}, d, u"Turn me", -1), 0);
            RECT ink = InkBox(r.Image());
            EXPECT_EQ(ink.left, margin) << "rotation " << rotation;
            EXPECT_EQ(ink.top, margin);
            EXPECT_EQ(ink.right, margin + dev.right);
            EXPECT_EQ(ink.bottom, margin + dev.bottom);
            if (zbar) {
                EXPECT_EQ(Decode(r.Image(), "turn" + std::to_string(rotation)), "Turn me")
                    << "kind " << kind << " rotation " << rotation;
            }
        }
    }
}

TEST_F(BarServer, PaintsInItsBarColourWithTheTextBelowOrAbove)
{
    TBarcodeData d = Make(18);
    d.BarColor = RGB(255, 0, 0);
    d.BarHeight = 10000;
    int barsBottom = 0, barsTop = 0;
    // BarTextNone has to come first: it records where the bars start and end without text, and the
    // other two positions are measured against that.
    for (int position : {BarTextNone, BarTextBelow, BarTextAbove}) {
        d.TextPosition = position;
        TLSize size;
        ASSERT_EQ(Process(d, u"400638133393", &size), 0);
        RECT dev = LogicalToDeviceRect(xy, 0, 0, size.cx, size.cy);
        Raster r(dev.right, dev.bottom);
        ASSERT_EQ(server.PaintBarcode(xy, r.Dc, RECT{0, 0, size.cx, size.cy}, POINT{0, 0}, d, u"400638133393", -1),
                  0);
        QImage image = r.Image();
        RECT ink = InkBox(image);
        // Where the first bar (a guard bar) is inked along its column.
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(ink.left, y) & 0xFFFFFF) != 0xFFFFFF) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        ASSERT_GE(top, 0);
        const QRgb colour = image.pixel(ink.left, top);
        EXPECT_EQ(qRed(colour), 255);
        EXPECT_EQ(qGreen(colour), 0);
        EXPECT_EQ(qBlue(colour), 0);
        if (position == BarTextNone) {
            barsTop = top;
            barsBottom = bottom;
            // Without text the bars reach the last row of the rectangle.
            EXPECT_EQ(dev.bottom, bottom + 1);
        } else if (position == BarTextBelow) {
            EXPECT_EQ(top, barsTop);
            EXPECT_GT(dev.bottom, bottom + 10) << "room for the text under the bars";
            EXPECT_GT(ink.bottom, bottom + 5) << "text painted under the bars";
        } else {
            EXPECT_GT(top, barsTop + 10) << "the bars moved down under the text";
            // The text moves the bars down but must not shorten them.
            EXPECT_EQ(bottom - top, barsBottom - barsTop);
            EXPECT_LT(ink.top, top - 5) << "text painted over the bars";
        }
    }
}

TEST_F(BarServer, TurnedTextStaysInsideTheRectangle)
{
    for (int rotation = 0; rotation < 4; ++rotation) {
        TBarcodeData d = Make(24);
        d.TextPosition = BarTextBelow;
        d.Rotation = BYTE(rotation);
        TLSize size;
        ASSERT_EQ(Process(d, u"ABC-123", &size), 0);
        RECT dev = LogicalToDeviceRect(xy, 0, 0, size.cx, size.cy);
        const int margin = 30;
        Raster r(dev.right + 2 * margin, dev.bottom + 2 * margin);
        ASSERT_EQ(server.PaintBarcode(xy, r.Dc, RECT{0, 0, size.cx, size.cy}, POINT{-margin, -margin}, d,
                                      u"ABC-123", -1),
                  0);
        RECT ink = InkBox(r.Image());
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        // Glyph edges may spill over by one pixel; anything more would be text outside the
        // rectangle.
        EXPECT_GE(ink.left, margin - 1);
        EXPECT_GE(ink.top, margin - 1);
        EXPECT_LE(ink.right, margin + dev.right + 1);
        EXPECT_LE(ink.bottom, margin + dev.bottom + 1);
        // The text lies on the side the bottom of the bars turned to.
        const QImage image = r.Image();
        auto inked = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
        // Scan a strip along each edge: the bars' side is inked nearly
        // everywhere, the text's side only where the glyphs are.
        const int depth = 4;
        // The order follows the turns: the bottom of the bars lies at the bottom for rotation 0,
        // at the right for 1, at the top for 2 and at the left for 3. The index of the text side
        // therefore has to equal the rotation.
        int counts[4] = {0, 0, 0, 0}; // bottom, right, top, left
        for (int x = margin; x < margin + dev.right; ++x)
            for (int k = 1; k <= depth; ++k) {
                counts[0] += inked(x, margin + dev.bottom - k);
                counts[2] += inked(x, margin + k - 1);
            }
        for (int y = margin; y < margin + dev.bottom; ++y)
            for (int k = 1; k <= depth; ++k) {
                counts[1] += inked(margin + dev.right - k, y);
                counts[3] += inked(margin + k - 1, y);
            }
        // The text side has the fewer inked pixels of the two sides along the bars.
        const int textSide = rotation & 1 ? (counts[1] < counts[3] ? 1 : 3) : (counts[0] < counts[2] ? 0 : 2);
        EXPECT_EQ(textSide, rotation) << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3];
    }
}

TEST_F(BarServer, PaintingScalesTheMeasuredBarcodeIntoTheRectangle)
{
    // Measured for the printer, painted on the screen at 50 % zoom.
    TBarcodeData d = Make(24);
    d.TextPosition = BarTextNone;
    TLSize size;
    ASSERT_EQ(Process(d, u"Code 128", &size), 0);
    // The record is not processed again for the screen, so the layout measured at 203 dpi has to
    // be scaled while painting.
    TXY screen = Scale(96);
    screen.zoom = 50;
    RECT dev = LogicalToDeviceRect(screen, 0, 0, size.cx, size.cy);
    Raster r(dev.right + 10, dev.bottom + 10);
    ASSERT_EQ(server.PaintBarcode(screen, r.Dc, RECT{0, 0, size.cx, size.cy}, POINT{0, 0}, d, u"Code 128", -1), 0);
    RECT ink = InkBox(r.Image());
    EXPECT_EQ(ink.left, 0);
    // Scaling down puts the edges between pixels, so one pixel either way is accepted.
    EXPECT_NEAR(ink.right, dev.right, 1);
    EXPECT_NEAR(ink.bottom, dev.bottom, 1);
    // Bad data paint nothing and say why.
    Raster empty(50, 50);
    EXPECT_EQ(server.PaintBarcode(xy, empty.Dc, RECT{0, 0, 500, 500}, POINT{0, 0}, d, u"", -1), BarcodeEmptyData);
    // InkBox leaves right at -1 when it finds no ink.
    EXPECT_EQ(InkBox(empty.Image()).right, -1);
}

// ------------------------------------------------------------ printer and queries

TEST_F(BarServer, PrinterElementsFollowThePrinterAndTheKind)
{
    // The printer prints the barcode itself only if a printer is named, its driver offers the
    // feature and the kind allows it. Each refused row takes away one of the three.
    struct Case {
        const char* Printer;
        bool DriverFeatures;
        int Kind;
        bool Answer;
    } cases[] = {{"LUMO 203", true, 24, true},  {"LUMO 203", false, 24, false}, {"", true, 24, false},
                 {"LUMO 203", true, 49, false}, {"LUMO 203", true, 75, true}};
    for (const Case& c : cases) {
        server.SetPrinter(c.Printer, c.DriverFeatures);
        TBarcodeData d = Make(c.Kind);
        d.PrinterElement = 1;
        ASSERT_EQ(Process(d, c.Kind == 49 ? u"MaxiCode" : u"ABC123"), 0);
        EXPECT_EQ(d.EngineAnswer, c.Answer ? 1 : 0) << c.Printer << " kind " << c.Kind;
        // The wish in PrinterElement is not overwritten by a refusal; that goes into a field of
        // its own, and a driver definition exists only when the answer was yes.
        EXPECT_EQ(d.PrinterElementRefused, c.Answer ? 0 : 1);
        EXPECT_EQ(d.DriverDefinition != nullptr, c.Answer);
        if (d.DriverDefinition) {
            std::string def(static_cast<const char*>(GlobalLock(d.DriverDefinition)));
            GlobalUnlock(d.DriverDefinition);
            EXPECT_NE(def.find("DATA=ABC123"), std::string::npos) << def;
        }
        int value = -1;
        EXPECT_EQ(server.GetSpecificData(nullptr, c.Kind, BarQueryPrinterData, nullptr, &value, 0, 0),
                  BarSpecificAnswered);
        // This question is about the kind alone. It is answered alike with and without a suitable
        // printer, so the rows refused above for the printer still report the capability.
        EXPECT_EQ((value & BarCapPrinterData) != 0, c.Kind != 49);
    }
    // Neither an unknown query nor an unknown kind may touch the value, so 77 has to survive both
    // calls.
    int value = 77;
    EXPECT_EQ(server.GetSpecificData(nullptr, 24, 9, nullptr, &value, 0, 0), 0);
    EXPECT_EQ(server.GetSpecificData(nullptr, 23, BarQueryPrinterData, nullptr, &value, 0, 0), 0);
    EXPECT_EQ(value, 77);
}

TEST_F(BarServer, DefaultsFollowTheChosenKindAndTheEngine)
{
    // The refusal of kind 23 is tested before a valid choice is made, and the defaults below must
    // follow the valid one.
    EXPECT_FALSE(server.SetDefaultBarcode(23, 0));
    EXPECT_TRUE(server.SetDefaultBarcode(75, 0));
    // The property is set on the engine after the server was made, so the server has to ask for it
    // when it fills in the defaults.
    engine.SetProperty("QuietZones", "true");
    TBarcodeData d;
    server.SetDefaults(Scale(300), d);
    EXPECT_EQ(d.Kind, 75);
    EXPECT_EQ(d.KindName, "QR Code");
    EXPECT_EQ(d.FormatId, int(BarFormatAny));
    EXPECT_EQ(d.QuietZones, 1);
    EXPECT_EQ(d.FontResolution, 300);
    // 8 * 300 / 72 = 33.3, rounded to 33. The negative sign asks for the height of the characters
    // and not of the whole cell.
    EXPECT_EQ(d.TextFont.lfHeight, -33) << "8 points at 300 dpi";
    std::string name;
    EXPECT_TRUE(server.GetBarcodeName(9, name));
    EXPECT_EQ(name, "Interleaved 2 of 5");
    char small[6];
    EXPECT_TRUE(server.GetBarcodeName(9, small, sizeof small));
    EXPECT_STREQ(small, "Inter");
}

// ------------------------------------------------------------ the layout record

TEST_F(BarServer, LayoutRecordRoundTripsAndRefusesDamage)
{
    TBarcodeData d = Make(24);
    d.ModuleWidth = 381;
    d.BarHeight = 12345;
    d.CheckDigit = 1;
    d.QuietZones = 1;
    d.Variant = 3;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        server.SaveBarcode(io, d);
        io.Close();
        io.Strip();
        // The handle is read back from the stream instead of reusing the one from before the
        // writing, so what follows works on the block as the stream left it.
        block = io.GetBuffer();
    }
    const size_t full = GlobalSize(block);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        // A fresh record has a module width of 250 and no check digit, so the values below can
        // only come from the stream.
        TBarcodeData back = Make(24);
        server.LoadBarcode(io, back);
        EXPECT_EQ(back.ModuleWidth, 381);
        EXPECT_EQ(back.BarHeight, 12345);
        EXPECT_EQ(back.CheckDigit, 1);
        EXPECT_EQ(back.QuietZones, 1);
        EXPECT_EQ(back.Variant, 3);
    }
    // Every truncation is an error and changes nothing.
    for (size_t cut = 0; cut < full; ++cut) {
        HGLOBAL part = GlobalAlloc(GMEM_MOVEABLE, cut);
        std::memcpy(GlobalLock(part), GlobalLock(block), cut);
        TIO io;
        io.AttachBuffer2(part);
        io.Open();
        TBarcodeData back = Make(24);
        EXPECT_THROW(server.LoadBarcode(io, back), TXIO) << "cut at " << cut;
        // Late cuts fail after the module width has already been read, yet the record keeps 250.
        // Loading therefore has to read everything first and only then take over the values.
        EXPECT_EQ(back.ModuleWidth, 250);
        EXPECT_EQ(back.CheckDigit, 0);
        GlobalFree(part);
    }
    GlobalFree(block);
}

// ------------------------------------------------------------ the definition dialog

class DefineDialog : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook is shared by all dialogs and would outlive the test, whose local variables the
        // lambdas refer to.
        TDialog::SetExecuteHook(nullptr);
        fwtest::FrameworkTest::TearDown();
    }
    TBarServerBase engine{1, "", false, nullptr, false, 12};
    TLabelBarServer server{&engine};
    TXY xy = Scale(203);
};

TEST_F(DefineDialog, AcceptedChoicesGoIntoTheRecord)
{
    TBarcodeData d;
    server.SetDefaults(xy, d);
    bool fontAsked = false;
    // Takes the place of the system's font dialog. Returning true means that the user accepted;
    // the size is in tenths of a point.
    server.SetFontCallback([&](HWND, TBarFontChoice& choice) {
        fontAsked = true;
        SetLogFontFace(&choice.Font, "DejaVu Sans");
        choice.PointSize = 120; // 12 points
        return true;
    });
    // The hook runs in place of the modal dialog and its result counts as the button pressed. The
    // cast relies on DefineBarcode opening this one dialog.
    TDialog::SetExecuteHook([](TDialog& dialog) {
        auto& dlg = static_cast<TBarcodeDefineDialog&>(dialog);
        EXPECT_EQ(dlg.ModuleEdit->GetText(), "0.25");
        dlg.KindBox->SetSelString("QR Code");
        // A comma is taken as the decimal sign as well as a point, so this is half a millimetre,
        // or 500 microns.
        dlg.ModuleEdit->SetText("0,5");
        dlg.HeightEdit->SetText("15");
        dlg.TextPosBox->SetSelIndex(2);
        dlg.CheckDlgButton(IDC_BAR_CHECKDIGIT, BF_CHECKED);
        dlg.CheckDlgButton(IDC_BAR_PREVIEW, BF_UNCHECKED);
        // Calls the handler of the font button directly, which leads to the font callback set
        // above.
        dlg.CmFont();
        return IDOK;
    });
    bool preview = true;
    EXPECT_EQ(server.DefineBarcode(xy, d, nullptr, 3 /* millimetres */, preview), 0);
    EXPECT_TRUE(fontAsked);
    EXPECT_EQ(d.Kind, 75);
    EXPECT_EQ(d.KindName, "QR Code");
    EXPECT_EQ(d.FormatId, int(BarFormatAny));
    EXPECT_EQ(d.ModuleWidth, 500);
    EXPECT_EQ(d.BarHeight, 15000);
    EXPECT_EQ(d.TextPosition, int(BarTextAbove));
    EXPECT_EQ(d.CheckDigit, 1);
    EXPECT_FALSE(preview);
    EXPECT_STREQ(d.TextFont.lfFaceName, "DejaVu Sans");
    // 12 * 203 / 72 = 33.8, rounded to 34. The resolution stored in the record decides, not that
    // of the screen.
    EXPECT_EQ(d.TextFont.lfHeight, -34) << "12 points at the record's 203 dpi";
}

TEST_F(DefineDialog, CancelAndRefusedNumbersLeaveTheRecordAlone)
{
    // Null stands for Cancel. The others are no number, 10 microns, which is too fine, and 25 mm,
    // which is too wide.
    for (const char* module : {(const char*)nullptr, "abc", "0.01", "25"}) {
        TBarcodeData d;
        server.SetDefaults(xy, d);
        int asked = 0;
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto& dlg = static_cast<TBarcodeDefineDialog&>(dialog);
            ++asked;
            // The kind is changed before the dialog ends, so a record written field by field would
            // show EAN-13 next to a refused module width.
            dlg.KindBox->SetSelString("EAN-13");
            if (!module)
                return IDCANCEL;
            dlg.ModuleEdit->SetText(module);
            return IDOK;
        });
        bool preview = true;
        EXPECT_EQ(server.DefineBarcode(xy, d, nullptr, 3, preview), 1) << (module ? module : "cancel");
        EXPECT_EQ(d.Kind, 24);
        EXPECT_EQ(d.ModuleWidth, 250);
        EXPECT_TRUE(preview);
        if (module) {
            // The hook answers OK each time, so only the limit of three attempts ends the loop.
            // After that the result is the same 1 as for Cancel.
            EXPECT_EQ(asked, 3) << "a refused OK asks again";
        }
    }
}

TEST_F(DefineDialog, SizesAreShownAndTakenInTheLabelsUnit)
{
    // Unit 0 is centimetres, 1 inches, 2 dots of the printer and 3 millimetres. The 250 microns
    // are 0.025 cm, 0.0098 inch or 2 dots at 203 dpi. Three typed dots are 3 * 25400 / 203 = 375
    // microns, and 0.02 inch is 508.
    struct Case {
        int Unit;
        const char* Shown;   // the default module width of 0.25 mm
        const char* Typed;   // a module width typed in that unit
        LONG Microns;
    } cases[] = {{0, "0.025", "0.05", 500}, {1, "0.0098", "0.02", 508}, {2, "2", "3", 375}, {3, "0.25", "0.4", 400}};
    for (const Case& c : cases) {
        TBarcodeData d;
        server.SetDefaults(xy, d);
        // A new hook for each row, since it refers to the row and the record of this round.
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto& dlg = static_cast<TBarcodeDefineDialog&>(dialog);
            EXPECT_EQ(dlg.ModuleEdit->GetText(), c.Shown) << "unit " << c.Unit;
            dlg.ModuleEdit->SetText(c.Typed);
            return IDOK;
        });
        bool preview = false;
        EXPECT_EQ(server.DefineBarcode(xy, d, nullptr, c.Unit, preview), 0);
        // Dots and inches do not convert to whole microns, hence the tolerance of one.
        EXPECT_NEAR(d.ModuleWidth, c.Microns, 1) << "unit " << c.Unit;
    }
}

} // namespace

}  // namespace t_label_bar_server_test
