// The output helpers of the object base: colours, brushes and pens by state,
// the band check, variable-binding checks, pass selection, element counts
// and rectangles, masks, rendering into bitmaps, the design marks and the
// driver picture download (command 6116) byte for byte.
#include "designer/model/objects/TObject.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace t_object_output_test {

namespace {

using objtest::TDriverRecorder;

// Drops the top byte of the colour value. RGB() leaves that byte zero, so a flag held there would
// make an otherwise equal colour fail the comparison.
COLORREF Rgb(TColor c)
{
    return c.GetValue() & 0xFFFFFF;
}

// Gives each test its own label of 100 mm x 50 mm, measured in hundredths of a millimetre, with
// fixed scales for screen and printer. Tests build objects on the raw label pointer; those objects
// are locals of the test body, so they are gone before the fixture frees the label.
class ObjectOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        objtest::EnsureApplication();
        label = std::make_unique<TLabel>();
        // Fixed resolutions keep the expected numbers independent of the monitor. At 96 dpi, 5292
        // units are 5292 * 96 / 2540 = 200 pixels; at 203 dpi, 200 units are 16 dots.
        label->ScreenScale.SetFromResolution(96, 96);
        label->MemoryScale = label->ScreenScale;
        label->PrinterScale.SetFromResolution(203, 203);
        label->SetLabelSize(10000, 5000);
        // The error list is global and outlives the label, so entries left by an earlier test
        // would otherwise show up in Errors().
        ExtLumoError().Clear();
    }
    // These switches are globals too. Resetting them here rather than at the end of a test body
    // also covers a test that an ASSERT ends early.
    void TearDown() override
    {
        PrintVariableFileMode = ExportVariablesOnlyMode = PrintSampleMode = false;
        DeskTop.ViewLocked = DeskTop.ViewObjectNames = DeskTop.ViewVariableNames = false;
    }
    // Copies the global error list into code and text pairs so that a test can compare the whole
    // list at once. It does not clear the list: the binding test reads it after each call and
    // expects just that call's result.
    std::vector<std::pair<int32_t, std::string>> Errors() const
    {
        std::vector<std::pair<int32_t, std::string>> out;
        for (int i = 0; i < ExtLumoError().GetCodeCount(); ++i) {
            int32_t code = 0;
            TLumoContents text;
            ExtLumoError().GetEntry(code, text, i);
            out.emplace_back(code, text.narrow());
        }
        return out;
    }
    std::unique_ptr<TLabel> label;
};

// ---------------------------------------------------------------- colours

TEST_F(ObjectOutput, ShadesBrushesAndPens)
{
    TObject object(label.get(), 1);
    // The expected shades 1 to 3 equal each channel plus 191, 127 and 63, capped at 255: 10
    // becomes 201, 137 and 73, while 200 stays at 255 throughout. Shade 0 is white, and 7 gives
    // the colour back unchanged.
    const TColor c(BYTE(200), BYTE(10), BYTE(10));
    EXPECT_EQ(Rgb(object.GetShadeColor(c, 0)), RGB(255, 255, 255));
    EXPECT_EQ(Rgb(object.GetShadeColor(c, 1)), RGB(255, 201, 201));
    EXPECT_EQ(Rgb(object.GetShadeColor(c, 2)), RGB(255, 137, 137));
    EXPECT_EQ(Rgb(object.GetShadeColor(c, 3)), RGB(255, 73, 73));
    EXPECT_EQ(Rgb(object.GetShadeColor(c, 7)), Rgb(c));

    struct BrushCase {
        int pattern;
        UINT style;
        int hatch;
        COLORREF color;
    };
    // Patterns are single bits: 1 is white, 2 the plain colour, 4 to 128 the six GDI hatches, and
    // 256 to 1024 the shades 1 to 3 checked above. The value 3 combines two bits, matches no
    // pattern and yields the hollow brush.
    const BrushCase brushes[] = {
        {1, BS_SOLID, 0, RGB(255, 255, 255)}, {2, BS_SOLID, 0, RGB(200, 10, 10)},
        {4, BS_HATCHED, 3, RGB(200, 10, 10)}, {8, BS_HATCHED, 2, RGB(200, 10, 10)},
        {16, BS_HATCHED, 1, RGB(200, 10, 10)}, {32, BS_HATCHED, 0, RGB(200, 10, 10)},
        {64, BS_HATCHED, 4, RGB(200, 10, 10)}, {128, BS_HATCHED, 5, RGB(200, 10, 10)},
        {256, BS_SOLID, 0, RGB(255, 201, 201)}, {512, BS_SOLID, 0, RGB(255, 137, 137)},
        {1024, BS_SOLID, 0, RGB(255, 73, 73)}, {3, BS_HOLLOW, 0, 0},
    };
    for (const BrushCase& b : brushes) {
        HBRUSH brush = object.CreateFillBrush(c, b.pattern);
        LOGBRUSH lb{};
        ASSERT_TRUE(GetObject(brush, sizeof lb, &lb)) << b.pattern;
        EXPECT_EQ(lb.lbStyle, b.style) << b.pattern;
        // The hatch is compared for hatched brushes alone, and the colour is skipped for the
        // hollow brush, because GDI gives those fields no meaning for the other styles.
        if (b.style == BS_HATCHED) {
            EXPECT_EQ(int(lb.lbHatch), b.hatch) << b.pattern;
        }
        if (b.style != BS_HOLLOW) {
            EXPECT_EQ(lb.lbColor & 0xFFFFFF, b.color) << b.pattern;
        }
        // The hollow brush is a shared stock object that the caller does not own. The other
        // brushes belong to the caller and would leak without the delete.
        if (brush != GetStockObject(HOLLOW_BRUSH))
            DeleteObject(brush);
    }

    // Style 0 means no line and returns the stock null pen, so there is nothing to delete here,
    // unlike for the pens in the loop below.
    EXPECT_EQ(object.CreateLinePen(c, 3, 0), GetStockObject(NULL_PEN));
    // Style 32 draws in white; 1 and 7 use the object's colour. The inside-frame pen style keeps a
    // line three units wide from spilling over the bounds of the shape it outlines.
    for (const auto& [style, color] : {std::pair{1, RGB(200, 10, 10)}, std::pair{32, RGB(255, 255, 255)},
                                       std::pair{7, RGB(200, 10, 10)}}) {
        HPEN pen = object.CreateLinePen(c, 3, style);
        LOGPEN lp{};
        ASSERT_TRUE(GetObject(pen, sizeof lp, &lp));
        EXPECT_EQ(lp.lopnStyle, UINT(PS_INSIDEFRAME)) << style;
        EXPECT_EQ(lp.lopnWidth.x, 3) << style;
        EXPECT_EQ(lp.lopnColor & 0xFFFFFF, color) << style;
        DeleteObject(pen);
    }
}

TEST_F(ObjectOutput, ColourFollowsTheObjectsState)
{
    // The constructor takes left, top, width and height, whereas Rect holds edges: 100, 100, 1000,
    // 1000 is the same frame as {100, 100, 1100, 1100} in the table.
    TObject object(label.get(), 1, 100, 100, 1000, 1000);
    object.Color = TColor(BYTE(30), BYTE(90), BYTE(150));
    struct Case {
        int32_t state;
        int32_t edit;
        bool printer;
        RECT frame;
        COLORREF draw;
    };
    // State 1 is red on the screen but keeps its own colour at the printer scale. State 2 averages
    // each channel with 128, so 30 becomes (30 + 128) / 2 = 79. Moving and resizing give a third
    // of the channel plus 92: 30 / 3 + 92 = 102. During in-place editing, a frame that runs past
    // the label's right edge at 10000 turns red at either scale.
    const Case cases[] = {
        {0, EditIdle, false, {100, 100, 1100, 1100}, RGB(30, 90, 150)},
        {1, EditIdle, false, {100, 100, 1100, 1100}, RGB(255, 0, 0)},
        {2, EditIdle, false, {100, 100, 1100, 1100}, RGB(79, 109, 139)},
        {0, EditMoving, false, {100, 100, 1100, 1100}, RGB(102, 122, 142)},
        {0, EditResizing, false, {100, 100, 1100, 1100}, RGB(102, 122, 142)},
        {0, EditInPlace, false, {9500, 100, 10500, 1100}, RGB(255, 0, 0)},
        {0, EditInPlace, false, {100, 100, 1100, 1100}, RGB(30, 90, 150)},
        {1, EditIdle, true, {100, 100, 1100, 1100}, RGB(30, 90, 150)},
        {0, EditInPlace, true, {9500, 100, 10500, 1100}, RGB(255, 0, 0)},
    };
    for (const Case& k : cases) {
        object.State = k.state;
        object.EditState = k.edit;
        object.Rect = k.frame;
        // The colour depends on which of the label's own scales CurrentScale points to, so the
        // pointer has to address the member itself and not a copy of the scale.
        label->CurrentScale = k.printer ? &label->PrinterScale : &label->ScreenScale;
        EXPECT_EQ(Rgb(object.GetDrawColor()), k.draw) << k.state << " " << k.edit << " " << k.printer;
    }
}

// ---------------------------------------------------------------- checks

TEST_F(ObjectOutput, BandCheckFindsObjectsAcrossTwoBands)
{
    // Two bands over 100 mm with 10 mm overlap: 0-55 mm and 45-100 mm.
    label->Settings.MultibandPrinting = true;
    label->Settings.BandCount = 2;
    // Each band is (10000 + 1000) / 2 = 5500 wide, and the second starts at 5500 - 1000 = 4500. An
    // object fails when it touches both: 4000 to 6000 spans the two, while 6000 to 9000 lies
    // wholly in the second.
    label->Settings.BandOverlap = 1000;
    struct Case {
        uint32_t type;
        RECT frame;
        bool fails;
    };
    const Case cases[] = {
        {ObjectBox, {0, 0, 4000, 1000}, false},
        {ObjectBox, {4600, 0, 5400, 1000}, true},   // inside the overlap: both bands
        {ObjectBox, {6000, 0, 9000, 1000}, false},
        {ObjectBox, {4000, 0, 6000, 1000}, true},
        {ObjectPicture, {4000, 0, 6000, 1000}, false}, // pictures always go as pictures
    };
    for (const Case& k : cases) {
        // A new object for each case starts without an error text, so the text checked below can
        // come from this call alone.
        TObject object(label.get(), 1);
        object.Type = k.type;
        object.Rect = k.frame;
        EXPECT_EQ(object.CannotPrintCheck(), k.fails) << k.frame.left;
        EXPECT_EQ(object.ErrorText.empty(), !k.fails);
    }
    // With a single band there is no seam to cross, so the frame from 4000 to 6000 that failed
    // above now passes, although multiband printing is still switched on.
    label->Settings.BandCount = 1;
    TObject object(label.get(), 1, 4000, 0, 2000, 1000);
    EXPECT_FALSE(object.CannotPrintCheck());
}

TEST_F(ObjectOutput, BindingChecksReportTheirDetails)
{
    // Both formats start from nothing and admit one group of characters, so they share no
    // character and cannot pass as compatible. Variables and objects refer to them by pointer,
    // which is why they are declared first and destroyed last.
    TFormat digits(1, TLumoContents("Numeric"));
    digits.AllowNone();
    for (char c = '0'; c <= '9'; ++c)
        digits.Allow(uint8_t(c));
    TFormat letters(2, TLumoContents("Letters"));
    letters.AllowNone();
    for (char c = 'A'; c <= 'Z'; ++c)
        letters.Allow(uint8_t(c));

    TVar clock(label.get(), 1);
    clock.InputType = VarPrinterClock;
    TObject box(label.get(), 1);
    box.Type = ObjectBox;
    // A printer clock variable is refused by both objects, but with a code that depends on the
    // object type: 15038 for the box, 15021 for the text. The second list holds one entry, so a
    // new call does not add to the previous call's errors.
    EXPECT_FALSE(box.BindVariable(&clock, false));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{15038, ""}}));
    TObject text(label.get(), 2);
    text.Type = ObjectText;
    EXPECT_FALSE(text.BindVariable(&clock, false));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{15021, ""}}));

    TVar strict(label.get(), 2);
    strict.InputType = VarPrompted;
    strict.StrictChecking = true;
    strict.Format = &letters;
    text.Format = &digits;
    // In the message, FormatName is the variable's format and CorrectFormatName the one the object
    // asks for. Swapping the two would mislead the user.
    EXPECT_FALSE(text.BindVariable(&strict, false));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{
                            {15010, "FormatName=Letters\nCorrectFormatName=Numeric"}}));
    // Exporting variable values skips the format checks.
    ExportVariablesOnlyMode = true;
    EXPECT_TRUE(text.BindVariable(&strict, false));
    EXPECT_TRUE(Errors().empty());
    // The switch goes off again before the last check, so that the binding succeeds because the
    // formats agree and not because the check is skipped.
    ExportVariablesOnlyMode = false;
    strict.Format = &digits;
    EXPECT_TRUE(text.BindVariable(&strict, false));
}

TEST_F(ObjectOutput, PassesTakeObjectsByPrintTypeVariableSideAndState)
{
    TVar v(label.get(), 1);
    // The second number of an entry says which objects of that type the pass takes: 1 those with a
    // variable, 2 those without. With 3 a bound picture is taken as well. A type without an entry,
    // such as the ellipse, is left out.
    const TPassEntry table[] = {{int(ObjectBox), 1}, {int(ObjectText), 2}, {int(ObjectPicture), 3}};
    struct Case {
        uint32_t type;
        bool bound;
        int32_t state;
        int32_t side;
        int32_t pass;
        bool belongs;
    };
    // The first six rows vary type and variable while state, side and pass stay acceptable. Each
    // of the last three rows changes one value of the first, accepted row, so a failure points to
    // the single condition at fault.
    const Case cases[] = {
        {ObjectBox, true, 0, 1, 0, true},     {ObjectBox, false, 0, 1, 0, false},
        {ObjectText, false, 0, 1, 0, true},   {ObjectText, true, 0, 1, 0, false},
        {ObjectPicture, true, 0, 1, 0, true}, {ObjectEllipse, false, 0, 1, 0, false},
        {ObjectBox, true, 2, 1, 0, false},    {ObjectBox, true, 0, 2, 0, false},
        {ObjectBox, true, 0, 1, 1, false}, // pass 1 on a label not printed on both sides
    };
    for (const Case& k : cases) {
        TObject object(label.get(), 1, 0, 0, 100, 100);
        object.Type = k.type;
        object.Var = k.bound ? &v : nullptr;
        object.State = k.state;
        object.Side = k.side;
        object.Pass = k.pass;
        EXPECT_EQ(object.BelongsToPass(table, 3), k.belongs) << k.type << " " << k.bound;
    }
    // An empty frame goes only when the driver takes empty objects.
    TObject empty(label.get(), 1, 0, 0, 0, 100);
    // The object matches the table's box entry in type and variable, which leaves its zero width
    // as the sole reason for being refused before the driver flag is set.
    empty.Type = ObjectBox;
    empty.Var = &v;
    EXPECT_FALSE(empty.BelongsToPass(table, 3));
    label->GetSVisor().FeatureFlags.EmptyObjects = 1;
    EXPECT_TRUE(empty.BelongsToPass(table, 3));
    // Pictures stay out in print mode 3.
    label->GetSVisor().FeatureFlags.PrintMode = 3;
    TObject picture(label.get(), 1, 0, 0, 100, 100);
    picture.Type = ObjectPicture;
    EXPECT_FALSE(picture.BelongsToPass(table, 3));
}

TEST_F(ObjectOutput, MasksMergeValuesIntoPlaceholders)
{
    struct Case {
        const char* value;
        const char* mask;
        const char* result;
    };
    // Literal characters of the mask are copied and each placeholder takes the next character of
    // the value. Once the value runs out, placeholders vanish but literals stay: "12" in "(###)
    // ###" gives "(12) ". Characters left over are appended, so "1234567" in "##-##" ends as
    // "12-34567". An empty mask returns the value as it is.
    const Case cases[] = {
        {"123456", "(###) ###", "(123) 456"},
        {"12", "(###) ###", "(12) "},
        {"1234567", "##-##", "12-34567"},
        {"", "a#b", "ab"},
        {"XY", "", "XY"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TObject::ApplyMask(TLumoContents(k.value), k.mask, '#').narrow(), k.result) << k.value;
    // The accented letter makes the value wide. It must fill exactly one placeholder, so the merge
    // has to count characters rather than encoded bytes, and the result has to stay wide.
    const TLumoContents wide(u"\u00e912");
    const TLumoContents merged = TObject::ApplyMask(wide, "#-##", '#');
    EXPECT_TRUE(merged.is_wide());
    EXPECT_EQ(merged.wide(), u"\u00e9-12");
}

// ---------------------------------------------------------------- elements and pictures

TEST_F(ObjectOutput, ElementRectanglesCutTheFrameIntoEqualParts)
{
    TObject object(label.get(), 1, 100, 200, 1000, 300);
    label->GetSVisor().SetDriverValue(3);
    label->GetSVisor().SetObjectModeWord(3);
    // The frame is 300 high, so three elements of 100 are stacked from the top. With orientation 2
    // the cut runs across the width of 1000 instead: the inner edges round down to 433 and 766,
    // and the last element still ends at 1100, so rounding leaves no gap at the frame's edge.
    object.PrinterElementCount = 3;
    EXPECT_EQ(object.GetElementRect(0), (RECT{100, 200, 1100, 300}));
    EXPECT_EQ(object.GetElementRect(1), (RECT{100, 300, 1100, 400}));
    EXPECT_EQ(object.GetElementRect(2), (RECT{100, 400, 1100, 500}));
    label->Orientation = 2;
    EXPECT_EQ(object.GetElementRect(0), (RECT{100, 200, 433, 500}));
    EXPECT_EQ(object.GetElementRect(2), (RECT{766, 200, 1100, 500}));
    object.PrinterElementCount = 1;
    EXPECT_EQ(object.GetElementRect(0), object.Rect);
}

TEST_F(ObjectOutput, RawPartsFollowTheBitmapSize)
{
    // The recorder stands in for the printer driver at 203 dpi and one bit a pixel. The line
    // length in bytes, and with it the number of parts, follows from these two values.
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    label->GetSVisor().SetDriverValue(3);
    label->GetSVisor().SetObjectModeWord(3);
    label->GetSVisor().SetCapabilityWord(1);
    // 203 dpi: 1 mm = 7.99 dots; 250 mm x 500 mm: 1998 x 3996 dots, 1 bit:
    // 250 bytes a line, 8192 lines a part.
    TObject tall(label.get(), 1, 0, 0, 25000, 50000);
    EXPECT_EQ(tall.CountPrinterElements(printer, TDrawPass{TDrawTarget::Print}), 1);
    TObject taller(label.get(), 2, 0, 0, 25000, 150000);
    // 150000 units are about 11988 lines. That is more than one part of 8192 lines but less than
    // two, so the count rounds up to 2.
    EXPECT_EQ(taller.CountPrinterElements(printer, TDrawPass{TDrawTarget::Print}), 2);
    DeleteDC(dc);
    // Outside object mode an object is one element.
    label->GetSVisor().SetObjectModeWord(0);
    EXPECT_EQ(taller.CountPrinterElements(printer, TDrawPass{TDrawTarget::Print}), 1);
}

TEST_F(ObjectOutput, PictureDownloadsAreExact)
{
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    TSVisor& svisor = label->GetSVisor();
    // The driver value alone does not switch on object mode. The steps below build on each other:
    // object mode and the picture capability are set midway and stay on until the capability is
    // taken away near the end.
    svisor.SetDriverValue(3);
    label->CurrentScale = &label->PrinterScale;

    // Raw bits outside object mode: 16 x 8 dots, 1 bit a pixel, white.
    TObject object(label.get(), 1, 0, 0, 200, 100);
    object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    // This refers into the recorder's own list, so it must not be used after the list is cleared
    // for the next step.
    const auto& raw = driver->Commands[0];
    EXPECT_EQ(raw.Command, 6116);
    // The numbers are little-endian words: width 16 at byte 2, height 8 at byte 4, the form of the
    // data at byte 8 and a four-byte length at byte 10. Here the form is 0 for raw bits, and 8
    // lines of 2 bytes give the length 16.
    const std::vector<uint8_t> header{15, 0, 16, 0, 8, 0, 2, 0, 0, 0, 16, 0, 0, 0};
    ASSERT_GE(raw.Payload.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(raw.Payload.begin(), raw.Payload.begin() + 14), header);
    EXPECT_EQ(raw.Payload.size(), 14u + 16u);
    EXPECT_EQ(std::vector<uint8_t>(raw.Payload.begin() + 14, raw.Payload.end()), std::vector<uint8_t>(16, 0xFF));

    // An empty element: one white pixel, as PCX, or as bits with the
    // picture capability.
    driver->Commands.clear();
    object.SendAsPicture(printer, RECT{0, 0, 0, 100}, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    const auto& pcx = driver->Commands[0].Payload;
    // 137 is the 128-byte PCX header plus 9 bytes of data, and the form word is 2. In the PCX
    // header, byte 0 is the 0x0A mark, byte 1 the version and byte 65 the number of colour planes.
    ASSERT_EQ(pcx.size(), 14u + 137u);
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin(), pcx.begin() + 14),
              (std::vector<uint8_t>{15, 0, 1, 0, 1, 0, 4, 0, 2, 0, 137, 0, 0, 0}));
    EXPECT_EQ(pcx[14], 0x0A);
    EXPECT_EQ(pcx[15], 5);
    EXPECT_EQ(pcx[14 + 65], 3);
    // Each of the three planes holds one line of two bytes. PCX can store a value of 0xC0 or more
    // only behind a run count, so 0xFF becomes 0xC1 0xFF, a run of one; 0x6B is below that limit
    // and goes as it is.
    EXPECT_EQ(std::vector<uint8_t>(pcx.end() - 9, pcx.end()),
              (std::vector<uint8_t>{0xC1, 0xFF, 0x6B, 0xC1, 0xFF, 0x6B, 0xC1, 0xFF, 0x6B}));
    svisor.SetObjectModeWord(3);
    svisor.SetCapabilityWord(1);
    driver->Commands.clear();
    // This time the height is zero instead of the width, and one pixel still comes out. With the
    // capability it travels as four plain bytes under form 4, without a PCX header.
    object.SendAsPicture(printer, RECT{0, 0, 100, 0}, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(driver->Commands[0].Payload,
              (std::vector<uint8_t>{15, 0, 1, 0, 1, 0, 4, 0, 4, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00}));

    // With the picture capability the bits go as form 4.
    driver->Commands.clear();
    object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(driver->Commands[0].Payload.begin(), driver->Commands[0].Payload.begin() + 14),
              (std::vector<uint8_t>{15, 0, 16, 0, 8, 0, 2, 0, 4, 0, 16, 0, 0, 0}));

    // While a print run keeps the object's picture, only the repeat packet.
    TProduction run(label.get(), 0, nullptr);
    // The short packet needs unchanged contents, a known element count and a pass that carries the
    // print run. It keeps the size of 16 x 8 but has length 0, and one zero byte follows the
    // header in place of the bits.
    object.ContentsChanged = 0;
    object.PrinterElementCount = 1;
    driver->Commands.clear();
    object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print, &run});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(driver->Commands[0].Payload,
              (std::vector<uint8_t>{15, 0, 16, 0, 8, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}));

    // Object mode without the capability: a 24-bit PCX picture.
    svisor.SetCapabilityWord(0);
    // Marking the contents as changed, together with a pass that names no print run, makes the
    // full picture go out again instead of the repeat packet.
    object.ContentsChanged = 1;
    driver->Commands.clear();
    object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    const auto& picture = driver->Commands[0].Payload;
    ASSERT_GT(picture.size(), 14u + 128u);
    EXPECT_EQ(picture[8], 2);
    // Two of the four length bytes are enough, because a picture of 16 x 8 dots stays far below
    // 65536 bytes.
    EXPECT_EQ(size_t(picture[10] | (picture[11] << 8)), picture.size() - 14);
    EXPECT_EQ(picture[14], 0x0A);
    // Sending must not leave its temporary bitmap on the object, unlike RenderToBitmap, whose
    // result stays in this field.
    EXPECT_EQ(object.Bitmap, nullptr);
    DeleteDC(dc);
}

TEST_F(ObjectOutput, PcxPicturesAreTurnedAsThePrinterFeedsTheLabel)
{
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    TSVisor& svisor = label->GetSVisor();
    svisor.SetDriverValue(3);
    // Object mode is on and the picture capability is not set, which is the combination that sends
    // PCX.
    svisor.SetObjectModeWord(3);
    label->CurrentScale = &label->PrinterScale;
    TObject object(label.get(), 1, 0, 0, 200, 100); // 16 x 8 dots
    // The PCX window (bytes 8-11 of its header: last column, last row) shows
    // the turn; the 6116 header keeps the size as rendered.
    struct Case {
        int orientation;
        int rotate180;
        int lastColumn;
        int lastRow;
    };
    // Orientation 2 swaps the sides, so the 16 x 8 picture ends at column 7 and row 15. A half
    // turn keeps the size, so the flag must not alter the window in either orientation.
    for (const Case& k : {Case{1, 0, 15, 7}, Case{1, 1, 15, 7}, Case{2, 0, 7, 15}, Case{2, 1, 7, 15}}) {
        label->Orientation = k.orientation;
        svisor.SetParameter304(k.rotate180);
        driver->Commands.clear();
        object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
        ASSERT_EQ(driver->Commands.size(), 1u);
        const auto& p = driver->Commands[0].Payload;
        // The checks read up to byte 14 + 11, so a shorter payload has to stop the test before
        // they run.
        ASSERT_GT(p.size(), 14u + 12u);
        EXPECT_EQ(p[2] | (p[3] << 8), 16);
        EXPECT_EQ(p[4] | (p[5] << 8), 8);
        EXPECT_EQ(p[14 + 8] | (p[14 + 9] << 8), k.lastColumn) << k.orientation << k.rotate180;
        EXPECT_EQ(p[14 + 10] | (p[14 + 11] << 8), k.lastRow) << k.orientation << k.rotate180;
    }
    DeleteDC(dc);
}

TEST_F(ObjectOutput, RecordedPathsReplayWithExactlyTheirPoints)
{
    // The display context serves just to create the memory context and its bitmap. The bitmap is
    // made from the display and not from the memory context, which starts with a monochrome bitmap
    // and would pass that format on.
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = CreateCompatibleDC(display);
    HBITMAP target = CreateCompatibleBitmap(display, 100, 100);
    DeleteDC(display);
    HGDIOBJ old = SelectObject(screen, target);
    BeginPath(screen);
    MoveToEx(screen, 10, 10, nullptr);
    LineTo(screen, 60, 10);
    const POINT curve[3] = {{70, 20}, {70, 40}, {60, 50}};
    PolyBezierTo(screen, curve, 3);
    LineTo(screen, 10, 50);
    CloseFigure(screen);
    MoveToEx(screen, 80, 80, nullptr);
    LineTo(screen, 90, 90);
    EndPath(screen);
    // Asking with a size of 0 returns the number of points, which sizes the two arrays for the
    // second call.
    const int count = GetPath(screen, nullptr, nullptr, 0);
    ASSERT_GT(count, 0);
    std::vector<POINT> points(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    GetPath(screen, points.data(), types.data(), count);

    TObject object(label.get(), 1);
    TDC dc(screen);
    // Starting a new path discards the one recorded before, so the points had to be copied out
    // first. Between BeginPath and EndPath the drawing calls are collected instead of painted,
    // which lets the replay be read back in the same way.
    BeginPath(screen);
    object.DrawCodes(dc, points.data(), types.data(), count);
    EndPath(screen);
    // The replay draws through the recorded points only: each figure's
    // segments and curves as recorded, a closed figure closed by a line back
    // to its start.
    const int replayed = GetPath(screen, nullptr, nullptr, 0);
    std::vector<POINT> again(static_cast<size_t>(replayed));
    std::vector<BYTE> againTypes(static_cast<size_t>(replayed));
    GetPath(screen, again.data(), againTypes.data(), replayed);
    std::vector<POINT> drawn;
    for (int i = 0; i < replayed; ++i)
        drawn.push_back(again[size_t(i)]);
    // The two loops compare the paths as sets, in both directions. Order and repeats do not
    // matter, so the line that closes a figure may visit its start point a second time.
    for (const POINT& p : drawn)
        EXPECT_NE(std::find(points.begin(), points.end(), p), points.end()) << p.x << "," << p.y;
    for (const POINT& p : points)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), p), drawn.end()) << p.x << "," << p.y;
    // One curve gives three points. The comparison is exact, so a curve point that also carried
    // the close-figure flag would not be counted.
    EXPECT_EQ(std::count(againTypes.begin(), againTypes.end(), PT_BEZIERTO), 3);
    SelectObject(screen, old);
    DeleteObject(target);
    DeleteDC(screen);
}

TEST_F(ObjectOutput, LargeRawBitsAreCompressedWhenTheDriverAllows)
{
    auto driver = std::make_shared<TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    label->GetSVisor().SetDriverValue(3);
    // Object mode stays off here, so the picture takes the raw form, and this flag lets the driver
    // receive it compressed.
    label->GetSVisor().FeatureFlags.CompressedBits = 2;
    label->CurrentScale = &label->PrinterScale;
    // 4800 x 3600 dots, 1 bit: 600 bytes a line, 2160000 bytes.
    TObject object(label.get(), 1);
    // The frame is worked out backwards from dots, so that the rendering comes to 4800 x 3600 dots
    // without a rounding difference.
    const RECT frame = DeviceToLogicalRect(label->PrinterScale, 0, 0, 4800, 3600);
    object.Rect = frame;
    object.SendAsPicture(printer, object.Rect, TColor(COLORREF(0xFFFFFFFF)), TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    const auto& p = driver->Commands[0].Payload;
    // Form 1 marks compressed bits, where form 0 in the download test meant plain ones.
    EXPECT_EQ(p[8], 1);
    // All four length bytes are needed for a picture of this size. The top byte is widened before
    // the shift, so it cannot run into the sign bit of an int.
    const size_t length = size_t(p[10] | (p[11] << 8) | (p[12] << 16) | (size_t(p[13]) << 24));
    EXPECT_EQ(length, p.size() - 14);
    EXPECT_LT(length, 10000u);
    DeleteDC(dc);
}

// ---------------------------------------------------------------- rendering and marks

TEST_F(ObjectOutput, LargeScreenRenderingsAreMadeAtMostAThousandPixels)
{
    TObject object(label.get(), 1, 0, 0, 5292, 39688);
    // The object covers 200 x 1500 pixels. The longer side is brought down to 1000 and the other
    // follows in proportion: 200 * 1000 / 1500 = 133.
    object.RenderToBitmap(nullptr, RECT{0, 0, 200, 1500}, false, false, TColor(COLORREF(0)), TDrawPass{});
    ASSERT_NE(object.Bitmap, nullptr);
    BITMAP info{};
    GetObject(object.Bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 133);
    EXPECT_EQ(info.bmHeight, 1000);
    // The label is shared by its objects, so after rendering it has to be back at the screen scale
    // and margin, or later drawing would land in the wrong place.
    EXPECT_EQ(label->CurrentScale, &label->ScreenScale);
    EXPECT_EQ(label->ViewMargin.x, 100);
}

TEST_F(ObjectOutput, LockedObjectsShowTheirMarkAtTheCorner)
{
    DeskTop.ViewLocked = true;
    // Without a margin, label position 0, 0 falls on pixel 0, 0, which makes the pixel positions
    // below easy to work out.
    label->ViewMargin = POINT{0, 0};
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = CreateCompatibleDC(display);
    HBITMAP target = CreateCompatibleBitmap(display, 200, 100);
    DeleteDC(display);
    HGDIOBJ old = SelectObject(screen, target);
    PatBlt(screen, 0, 0, 200, 100, WHITENESS);
    // 52.9 mm x 13.2 mm at 96 dpi: 200 x 50 pixels.
    TObject object(label.get(), 1, 0, 0, 5292, 1323);
    object.Locked = true;
    TDC dc(screen);
    object.Draw(dc, object.Rect, TDrawPass{});
    // One mark has been placed, 16 pixels wide, and the offset has moved on by that width.
    EXPECT_EQ(object.IndicatorOffset, 16);
    // The cell of the strip sits at the bottom-right corner.
    HDC cells = CreateCompatibleDC(nullptr);
    // The cell starts 16 pixels before the object's right and bottom edges: 200 - 16 = 184 and 50
    // - 16 = 34. In the strip the locked mark is the ninth cell, at 8 * 16 = 128.
    HGDIOBJ oldCells = SelectObject(cells, GetMarkerBitmap(MarkerStrip));
    // (The frame drawn after it covers its last column and row.)
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(GetPixel(screen, 184 + x, 34 + y) & 0xFFFFFF, GetPixel(cells, 8 * 16 + x, y) & 0xFFFFFF)
                << x << "," << y;
    SelectObject(cells, oldCells);
    DeleteDC(cells);
    // An idle locked object also gets a dashed black frame.
    EXPECT_EQ(GetPixel(screen, 0, 0) & 0xFFFFFF, RGB(0, 0, 0));
    // At the printer scale nothing is drawn.
    PatBlt(screen, 0, 0, 200, 100, WHITENESS);
    // The target was wiped to white just before, so a black corner after this draw could come from
    // this draw alone.
    label->CurrentScale = &label->PrinterScale;
    object.Draw(dc, object.Rect, TDrawPass{});
    EXPECT_EQ(GetPixel(screen, 0, 0) & 0xFFFFFF, RGB(255, 255, 255));
    SelectObject(screen, old);
    DeleteObject(target);
    DeleteDC(screen);
}

TEST_F(ObjectOutput, SelectedObjectsShowTheirHandlesAndGroupedOnesNone)
{
    label->ViewMargin = POINT{0, 0};
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = CreateCompatibleDC(display);
    HBITMAP target = CreateCompatibleBitmap(display, 300, 200);
    DeleteDC(display);
    HGDIOBJ old = SelectObject(screen, target);
    TDC dc(screen);
    // Any pixel that is not white counts as marked, so the test depends on where the handles are
    // and not on their colour.
    const auto marked = [&](int x, int y) { return (GetPixel(screen, x, y) & 0xFFFFFF) != RGB(255, 255, 255); };
    // 40 .. 240 x 40 .. 140 pixels at 96 dpi.
    TObject object(label.get(), 1, 1058, 1058, 5292, 2646);
    // The first round has no group and expects handles; the second differs in the group alone and
    // expects none.
    for (const bool grouped : {false, true}) {
        PatBlt(screen, 0, 0, 300, 200, WHITENESS);
        object.EditState = EditSelected;
        TGroup group(label.get(), 9);
        object.Group = grouped ? &group : nullptr;
        object.DrawOverlay(dc);
        // The group ends with this round of the loop, so the object must let go of its pointer
        // before then.
        object.Group = nullptr;
        // The handles sit outside the frame grown by a pixel.
        EXPECT_EQ(marked(34, 34), !grouped);   // top-left handle
        // The frame ends at 240, 140, so this probe lies five pixels outside its corner, as the
        // top-left one lies six pixels outside 40, 40.
        EXPECT_EQ(marked(245, 145), !grouped); // bottom-right handle
        EXPECT_EQ(marked(140, 34), !grouped);  // top-centre handle
        EXPECT_FALSE(marked(140, 90));         // nothing inside
    }
    // An object that is not selected shows none.
    PatBlt(screen, 0, 0, 300, 200, WHITENESS);
    object.EditState = EditIdle;
    object.DrawOverlay(dc);
    EXPECT_FALSE(marked(34, 34));
    SelectObject(screen, old);
    DeleteObject(target);
    DeleteDC(screen);
}

TEST_F(ObjectOutput, NameTagsShrinkToFitAndDisappearWhenNothingFits)
{
    DeskTop.ViewObjectNames = true;
    DeskTop.ViewVariableNames = true;
    label->ViewMargin = POINT{0, 0};
    TVar price(label.get(), 1);
    price.LongName = "Price";
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = CreateCompatibleDC(display);
    HBITMAP target = CreateCompatibleBitmap(display, 400, 100);
    DeleteDC(display);
    HGDIOBJ old = SelectObject(screen, target);
    TDC dc(screen);
    // Tags are recognised by their pure yellow. Counting over the whole target finds them wherever
    // they are placed and whatever size they shrink to.
    const auto yellowPixels = [&] {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
                count += (GetPixel(screen, x, y) & 0xFFFFFF) == RGB(255, 255, 0);
        return count;
    };
    PatBlt(screen, 0, 0, 400, 100, WHITENESS);
    TObject wide(label.get(), 1, 0, 0, 10583, 2646); // 400 x 100 pixels
    wide.Name = "Text1";
    wide.Var = &price;
    wide.Draw(dc, wide.Rect, TDrawPass{});
    // The limit is deliberately loose, since the area of a tag depends on the font in use.
    EXPECT_GT(yellowPixels(), 100);
    PatBlt(screen, 0, 0, 400, 100, WHITENESS);
    TObject tiny(label.get(), 2, 0, 0, 265, 132); // 10 x 5 pixels: no tag fits
    tiny.Name = "Text1";
    tiny.Var = &price;
    tiny.Draw(dc, tiny.Rect, TDrawPass{});
    // The target was cleared after the wide object, so even one yellow pixel would mean that a tag
    // was forced into the 10 x 5 frame or drawn outside it.
    EXPECT_EQ(yellowPixels(), 0);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(screen, old);
    DeleteObject(target);
    DeleteDC(screen);
}

} // namespace

}  // namespace t_object_output_test
