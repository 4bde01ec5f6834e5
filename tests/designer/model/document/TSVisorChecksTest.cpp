// The supervisor's check over a whole label, the driver's cutter defaults a
// new label takes, and the font match against the virtual printer's fonts.
#include "designer/model/devices/TSVisor.h"

#include "tests/designer/PrinterTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/support/WidgetApplication.h"
#include "designer/model/document/PrinterElementChecks.h"

#include <cstring>

namespace ts_visor_checks_test {

namespace {

// A device mode of the maker's family with a driver of interface 6.
TDevModeBuffer OwnDevMode()
{
    TDevModeBuffer dm("Shelf", 40);
    // The trailer is the last 15 of the 40 extra bytes and starts at 25. The interface number goes
    // to 27, and the nine letters fill 31 to 39 exactly, without a terminating zero.
    BYTE* t = dm.DriverExtra() + 40 - 15;
    WriteLE16(t + 2, 6);
    std::memcpy(t + 6, "LUMOLabel", 9);
    return dm;
}

// One object with one variable, the printer's abilities, and the state expected after the check.
struct ElementsCase {
    const char* what;
    bool recountOnly, production;
    // The object's own printer flag and its wish to have that flag set by default, both before the
    // check.
    bool printerVariable, byDefault;
    int increment;
    int counterKind;      // 0: the printer keeps no counters
    int fontFlags;
    bool barcode;
    // The expected return value; it can be true even though the object lost its flag.
    bool result;
    bool flagAfter;
    int message;          // shown (silent: the last error), 0 none
    int code;             // first error detail, 0 none
};

// Keeps messages silent, so that their number can be read from LastErrorNumber, and puts the
// shared error state back afterwards.
class Elements : public printertest::PrinterTest, public ::testing::WithParamInterface<ElementsCase> {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        // The mode is saved because it is global and other tests rely on their own setting.
        savedSilent = bool(SilentMode);
        SilentMode = true;
        LastErrorNumber = 0;
        ExtLumoError().Clear();
    }
    void TearDown() override
    {
        SilentMode = savedSilent;
        LastErrorNumber = 0;
        ExtLumoError().Clear();
        PrinterTest::TearDown();
    }
    bool savedSilent = false;
};

// Builds a label with one text or barcode tied to a variable, plants stale bookkeeping and lets
// the check correct it.
TEST_P(Elements, CheckTheLabelsPrinterVariables)
{
    const ElementsCase& c = GetParam();
    TLabel label;
    // The visor becomes active only for a device mode it recognises, so this comes before
    // attaching the printer.
    label.GetPrinter().SetDevMode(OwnDevMode());
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    ASSERT_TRUE(visor.IsActive());
    // The counter record is written straight into the visor, so each row chooses the printer's
    // counter kind without asking a driver.
    visor.SetCounterRecord(c.counterKind, 100, 100, 4, 10);
    // The same flags go to the barcode table and, further down, to the text's font, so a row means
    // the same for both kinds of object.
    visor.BarcodeCaps[1] = DWORD(c.fontFlags);
    TFormat digits(1, TLumoContents("Digits"));
    auto* var = new TVar(&label, 3);
    var->Length = 4;
    var->Format = &digits;
    var->StepInfo.StepInt = 1;
    var->Count = 1;
    var->IncrementType = c.increment;
    label.GetVariables().Add(var);
    TObject* object = nullptr;
    if (c.barcode) {
        auto* barcode = new TBarcode(&label, 10);
        // Bit 2 marks the barcode as printed by the printer; it has to follow the object's flag,
        // which is checked at the end.
        barcode->Data.OptionBits = 2;
        object = barcode;
    } else {
        auto* text = new TText(&label, 10, 0, 0);
        text->PrinterFont = true;
        text->PrinterElementFlags = 0x1;
        text->PrinterFontFlags = uint16_t(c.fontFlags);
        object = text;
    }
    object->Var = var;
    object->VarId = var->ID;
    object->PrinterSideVariable = c.printerVariable;
    object->PrinterVarDefault = c.byDefault;
    // A stale entry that the check has to reset to 0.
    object->PrinterVarBook[1] = 9;
    label.AddObject(object, false);
    // Set after the object was added, so that the 1 expected below can only come from a new count.
    // Even a pass that only recounts must do this.
    var->UseCount = 7;

    EXPECT_EQ(CheckPrinterElements(visor, c.recountOnly, c.production), c.result) << c.what;
    EXPECT_EQ(var->UseCount, 1) << c.what;
    EXPECT_EQ(object->PrinterVarBook[1], 0) << c.what;
    EXPECT_EQ(object->PrinterSideVariable, c.flagAfter) << c.what;
    EXPECT_EQ(LastErrorNumber, c.message) << c.what;
    int32_t code = 0;
    TLumoContents detail;
    // Only the first detail is compared; without any, the code stays 0.
    if (ExtLumoError().GetCodeCount() > 0)
        ExtLumoError().GetEntry(code, detail, 0);
    EXPECT_EQ(code, c.code) << c.what;
    if (c.barcode) {
        EXPECT_EQ(static_cast<TBarcode*>(object)->Data.OptionBits & 2, c.flagAfter ? 2u : 0u) << c.what;
    }
    // The object is taken off the label before it is deleted, so the label is not left with a
    // pointer to freed memory.
    label.RemoveObject(object, false);
    delete object;
}

// A lost counter makes the result false, while a fixed value (increment 0) only costs the object
// its flag and gives message 1335. A default that fails is turned down without a message. 0x2F is
// 0x0F with 0x20 added: in production this ends the check with detail 1531 and the flag still set,
// otherwise it has no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, Elements,
    ::testing::Values(
        // what                              recount prod  flag   deflt  incr kind flags bar  result flag  msg   code
        ElementsCase{"recount only changes no flag", true, false, true, false, 1, 0, 0x0F, false, true, true, 0, 0},
        ElementsCase{"a kept counter", false, false, true, false, 1, 2, 0x0F, false, true, true, 0, 0},
        ElementsCase{"a counter the printer cannot keep", false, false, true, false, 1, 0, 0x0F, false, false, false,
                     1335, 0},
        ElementsCase{"a failing default stays quiet", false, false, false, true, 1, 0, 0x0F, false, false, false, 0,
                     0},
        ElementsCase{"a default applied once", false, false, false, true, 1, 2, 0x0F, false, true, true, 0, 0},
        ElementsCase{"a fixed value that fails counts", false, false, true, false, 0, 0, 0x0F, false, true, false,
                     1335, 0},
        ElementsCase{"a counter the printer is not asked to keep", false, false, false, false, 1, 2, 0x0F, false,
                     false, false, 0, 0},
        ElementsCase{"a barcode loses its printer bit", false, false, true, false, 1, 0, 0x0F, true, false, false,
                     1335, 0},
        ElementsCase{"production stops at flag 0x20", false, true, true, false, 1, 2, 0x2F, false, false, true, 0,
                     1531},
        ElementsCase{"flag 0x20 outside production", false, false, true, false, 1, 2, 0x2F, false, true, true, 0,
                     0}));

TEST_F(Elements, ADefaultIsAppliedOnlyOnce)
{
    TLabel label;
    label.GetPrinter().SetDevMode(OwnDevMode());
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    visor.SetCounterRecord(2, 100, 100, 4, 10);
    auto* text = new TText(&label, 10, 0, 0);
    text->PrinterFont = true;
    text->PrinterElementFlags = 0x1;
    text->PrinterFontFlags = 0x0F;
    text->PrinterVarDefault = true;
    label.AddObject(text, false);
    CheckPrinterElements(visor, false, false);
    // This marker is what keeps a second check from applying the default again.
    EXPECT_TRUE(text->PrinterVarDefaultApplied);
    // The user switched it off: the default does not come back.
    text->PrinterSideVariable = false;
    CheckPrinterElements(visor, false, false);
    EXPECT_FALSE(text->PrinterSideVariable);
    label.RemoveObject(text, false);
    delete text;
}

// ---------------------------------------------------------------- the driver's cutter defaults

struct CutterCase {
    // A driver profile, the label's marker, and the cutter settings expected after the read.
    const char* what;
    std::map<std::string, std::string> profile;
    bool keepLabel;
    bool takesDefaults;   // the label's marker before the read
    int cutterOn, cutMode, cutInterval;
    bool markerAfter;
};

class CutterDefaults : public printertest::PrinterTest, public ::testing::WithParamInterface<CutterCase> {};

// Gives the virtual printer a profile, reads it into a label with settings of its own, and checks
// which side wins.
TEST_P(CutterDefaults, AreTakenOnceByALabelThatAsks)
{
    const CutterCase& c = GetParam();
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    // The profile has to be complete before the label binds the printer and reads it.
    for (const auto& [name, value] : c.profile)
        ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", name, value));
    TLabel label;
    ASSERT_TRUE(label.GetPrinter().Bind("Shelf"));
    label.Settings.DriverCutterDefaults = c.takesDefaults ? 1 : 0;
    // Off, 7 and 7 are the label's own values. No profile in the table yields a 7, so any later 7
    // was kept.
    label.Settings.CutterOn = 0;
    label.Settings.CutMode = 7;
    label.Settings.CutInterval = 7;
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    // With the last argument true the printer is read without touching the label, and the marker
    // stays for a later read.
    visor.ReadPrinterInfo(&label.GetPrinter(), nullptr, c.keepLabel);
    EXPECT_EQ(label.Settings.CutterOn, c.cutterOn) << c.what;
    EXPECT_EQ(label.Settings.CutMode, c.cutMode) << c.what;
    EXPECT_EQ(label.Settings.CutInterval, c.cutInterval) << c.what;
    EXPECT_EQ(label.Settings.DriverCutterDefaults != 0, c.markerAfter) << c.what;
}

// The entry 1|5|0 gives mode 1 and interval 5, while 307=3 alone switches the cutter on with mode
// 0 and interval 1. The marker is cleared even when the driver offers neither, so the label asks
// only once.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutterDefaults,
    ::testing::Values(
        CutterCase{"the option default's count", {{"OptionDefault", "1|5|0"}}, false, true, 1, 1, 5, false},
        CutterCase{"parameter 307 without a count", {{"Parameters", "304=0;307=3"}}, false, true, 1, 0, 1, false},
        CutterCase{"neither: the label keeps its own", {}, false, true, 0, 7, 7, false},
        CutterCase{"a label that took them before", {{"OptionDefault", "1|5|0"}}, false, false, 0, 7, 7, false},
        CutterCase{"a printer only shown", {{"OptionDefault", "1|5|0"}}, true, true, 0, 7, 7, true}));

// ---------------------------------------------------------------- printer fonts

struct FontCase {
    // A requested face under one printer language, and the font that has to come out of the match.
    const char* what;
    const char* language;
    const char* face;
    bool conversion;     // the FontConversion preference, with a substitute
    const char* expectFace;
    int kind;
    bool printerFont;
    int fontId;
    int flags;
    std::vector<int32_t> heights;
};

// The conversion preference is global, so it is switched off again after each case.
class PrinterFonts : public printertest::PrinterTest, public ::testing::WithParamInterface<FontCase> {
protected:
    void TearDown() override
    {
        DeskTop.FontConversion = false;
        PrinterTest::TearDown();
    }
};

// Sets up a printer with two fonts, asks for a face and compares both the corrected request and
// the resolved font.
TEST_P(PrinterFonts, MatchTheDriversAnswers)
{
    const FontCase& c = GetParam();
    // Qt needs an application object before fonts can be used, so this comes first.
    testsupport::WidgetApplication();
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    // Two fonts separated by a semicolon. The first number returns as the font id and the third as
    // the flags: 1 and 15 for the first font, 2 and 11 for the second.
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "Fonts", "Kavex 4|1|1|15|0;Kavex Hlv (4-0)|2|0|11|24"));
    ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", "LanguageId", c.language));
    TLabel label;
    ASSERT_TRUE(label.GetPrinter().Bind("Shelf"));
    TSVisor& visor = label.GetSVisor();
    visor.AttachPrinter(&label.GetPrinter());
    visor.ReadPrinterInfo(&label.GetPrinter(), nullptr, true);
    // Set only after the printer was read, since it matters for the match alone.
    DeskTop.FontConversion = c.conversion;
    LOGFONT font{};
    // A negative height asks for the character height, without the internal leading.
    font.lfHeight = -30;
    font.lfWeight = 400;
    SetLogFontFace(&font, c.face);
    LOGFONT substitute{};
    substitute.lfWeight = 400;
    // Pitch and weight are all the substitute offers, as it names no face; the last row expects
    // them to lead to Kavex 4.
    substitute.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    TAxisData widths(true), heights(false);
    TResolvedFont out;
    // The request is changed in place: when another font is chosen, its face replaces the one
    // asked for.
    visor.ResolvePrinterFont(nullptr, font, widths, heights, out, c.conversion ? &substitute : nullptr, 2, 10);
    EXPECT_STREQ(font.lfFaceName, c.expectFace) << c.what;
    EXPECT_EQ(out.FontKind, c.kind) << c.what;
    EXPECT_EQ(out.PrinterFont, c.printerFont) << c.what;
    EXPECT_EQ(out.PrinterFontId, c.fontId) << c.what;
    EXPECT_EQ(out.FontFlags, c.flags) << c.what;
    // Scalable fonts and Arial leave the list empty; the list font gives multiples of its base
    // height, 24, 48 and 72.
    EXPECT_EQ(heights.Steps, c.heights) << c.what;
    // A printer font is shown on the screen in the outline face the
    // printer draws it with.
    if (c.printerFont) {
        EXPECT_STREQ(out.ScreenFace, "Liberation Mono") << c.what;
    }
}

// A face the printer has is taken as it is. For a missing one the substitute decides if conversion
// is on; otherwise it is the language's resident font, present for 231 but not for 201, where
// Arial remains with kind 3 and no printer font id.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFonts,
    ::testing::Values(
        FontCase{"a scalable printer font", "203", "Kavex 4", false, "Kavex 4", 2, true, 1, 15, {}},
        FontCase{"a list font: the driver's factors", "203", "Kavex Hlv (4-0)", false, "Kavex Hlv (4-0)", 1, true, 2,
                 11, {24, 48, 72}},
        FontCase{"a missing face: the language's resident font", "231", "No Such Face", false, "Kavex Hlv (4-0)", 1,
                 true, 2, 11, {24, 48, 72}},
        FontCase{"a missing resident font: Arial", "201", "No Such Face", false, "Arial", 3, false, 0, 0, {}},
        FontCase{"a substitute by pitch and weight", "201", "No Such Face", true, "Kavex 4", 2, true, 1, 15, {}}));

// Each of the eight lowest bits maps to one character set, and a value without a known bit gives
// 1.
TEST(KeyboardCharset, FollowsTheCodePageBits)
{
    // 0x10008 carries two bits and gives the same 161 as 8 alone, so the low bit decides. 0 and
    // 0x20000 both end at 1.
    const std::pair<DWORD, int> cases[] = {{1, 0},     {2, 238},   {4, 204},   {8, 161}, {16, 162},
                                           {32, 177},  {64, 178},  {128, 186}, {0, 1},   {0x10008, 161},
                                           {0x20000, 1}};
    for (const auto& [bits, charset] : cases)
        EXPECT_EQ(CharsetFromCodePageBits(bits), charset) << bits;
}

} // namespace

}  // namespace ts_visor_checks_test
