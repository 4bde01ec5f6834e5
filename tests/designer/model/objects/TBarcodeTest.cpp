// The barcode object on the barcode engine: processing and its errors, the
// batch cache, binding rules, fitting with its overshoot rule, the record in
// every form and version, printer elements, and every kind drawn into 1-bit
// bitmaps in all four quarter turns, read back by a barcode reader where it
// knows the symbology.
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"

#include "components/barkern/BarcodeKinds.h"
#include "components/barkern/TBarServerBase.h"
#include "components/barkern/TLabelBarServer.h"
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "tests/designer/BarcodeRender.h"
#include "tests/designer/model/objects/ObjectTestSupport.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace t_barcode_test {

namespace {

// Runs the barcode object against a real engine. One engine serves the whole suite and is reached
// through the global BarServer, while each test gets a fresh label and an empty error list. Tests
// build barcodes with Make, feed them through SetContents and read the outcome from the object,
// from Errors or from what a recording driver received. Barcodes hold a plain pointer to the
// label, so they must go before it does.
class Barcodes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        objtest::EnsureApplication();
        engine = new TBarServerBase(1, "", false, nullptr, false, 12);
        BarServer = engine;
    }
    static void TearDownTestSuite()
    {
        // The global is cleared before the engine is deleted, so nothing can reach the engine
        // through it afterwards.
        BarServer = nullptr;
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(203, 203);
        label->ScreenScale.SetFromResolution(96, 96);
        // The error list is shared by the whole program. Entries left by an earlier test would
        // shift the indexes that the checks here rely on.
        ExtLumoError().Clear();
    }
    // A barcode of kind on the label (owned by the caller).
    std::unique_ptr<TBarcode> Make(int kind)
    {
        auto barcode = std::make_unique<TBarcode>(label.get(), label->NextObjectId());
        barcode->Data.Kind = kind;
        barcode->Data.FormatId = 0;
        return barcode;
    }
    // Copies the list as pairs of code and text, in the order the entries were added, so a test
    // can compare it whole. The list itself is left as it is; tests that go on must clear it
    // themselves.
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

    // Created and deleted once for the suite, not per test, so settings changed on the engine
    // would carry over to later tests.
    static TBarServerBase* engine;
    // Replaced before each test, which resets the file version, capability blocks and scales that
    // tests change on it.
    std::unique_ptr<TLabel> label;
};

TBarServerBase* Barcodes::engine = nullptr;

TEST_F(Barcodes, NewBarcodesTakeTheEnginesDefaultsAndAName)
{
    // The label must find the engine that was set in the global; without it the contents could not
    // be processed.
    ASSERT_NE(label->GetBarServer(), nullptr);
    auto barcode = Make(24);
    EXPECT_EQ(barcode->Type, ObjectBarcode);
    EXPECT_FALSE(barcode->Name.empty());
    EXPECT_TRUE(barcode->IsEmpty());
    EXPECT_FALSE(barcode->HasLastProcessedRect());
    EXPECT_EQ(barcode->GetDefaultsName(), "DB.DOB");
    // Empty contents: processing changes nothing.
    const RECT before = barcode->Rect;
    // With empty contents there is nothing to measure, so the frame must stay as it was and not
    // shrink to zero.
    barcode->RecalcSize();
    EXPECT_EQ(barcode->Rect, before);
}

TEST_F(Barcodes, ContentsAreProcessedIntoTheEnginesSize)
{
    auto barcode = Make(24);
    ASSERT_TRUE(barcode->SetContents(TLumoContents("ABC-123"), -1, 0));
    EXPECT_GT(barcode->GetWidth(), 0);
    EXPECT_GT(barcode->GetHeight(), 0);
    EXPECT_TRUE(barcode->HasLastProcessedRect());
    EXPECT_EQ(barcode->LastProcessed, barcode->Rect);
    EXPECT_EQ(barcode->ResizeData.UnitKind, ResizeUnitDots);
    EXPECT_TRUE(barcode->ContentsChanged);
    // The reference point stays where it was.
    barcode->RefPoint = 4;
    const POINT centre = barcode->GetRefPointPosition();
    ASSERT_TRUE(barcode->SetContents(TLumoContents("ABC-1234567890"), -1, 0));
    const POINT after = barcode->GetRefPointPosition();
    // The longer data widens the barcode, and the frame has to be laid out around the reference
    // point again. One dot of difference is allowed for rounding.
    EXPECT_LE(std::abs(after.x - centre.x), 1);
    EXPECT_LE(std::abs(after.y - centre.y), 1);
}

// The widths a drag of a handle steps through are those of the data the
// barcode holds now, also when new data came without a size recalculation
// (a variable's value, the sample shown for a bound variable): its own
// width is one of them, and a resize to the next one makes it that wide.
TEST_F(Barcodes, TheAllowedWidthsFollowTheData)
{
    auto barcode = Make(24);
    ASSERT_TRUE(barcode->SetContents(TLumoContents("AB"), -1, 0));
    barcode->RecalcSize();
    // No RecalcSize follows on purpose: the list of widths must already belong to the long data,
    // not to the two characters before it.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("ABCDEFGHIJKLMNOP-0123456789"), -1, 0));
    const TWAxisData& widths = barcode->ResizeData.HorizontalSizes;
    ASSERT_GT(widths.Count, 2);
    ASSERT_GE(widths.Index, 0);
    // The test steps to the width after the current one, so the current one must not be the last
    // in the list.
    ASSERT_LT(size_t(widths.Index + 1), widths.Sizes.size());
    EXPECT_NEAR(widths.Sizes[size_t(widths.Index)], barcode->GetWidth(), 1);
    const int32_t next = widths.Sizes[size_t(widths.Index + 1)];
    barcode->ActiveHandle = 5;
    // The frame must be saved before the drag, as the movement given to DragResize is measured
    // from it.
    barcode->SaveRectForResize();
    // The movement is exactly the gap to the next width, with no change in height.
    POINT delta{next - barcode->GetWidth(), 0};
    barcode->DragResize(delta);
    EXPECT_EQ(barcode->GetWidth(), next);
    // The drag changed the frame, so the engine is now asked for the same size. RecalcSize then
    // takes the frame from the engine's data, and the width must not jump back.
    ASSERT_EQ(label->GetBarServer()->ResizeBarcode(label->PrinterScale, barcode->Data,
                                                   TLSize{barcode->GetWidth(), barcode->GetHeight()}),
              0);
    barcode->RecalcSize();
    EXPECT_NEAR(barcode->GetWidth(), next, 1) << "the width the drag showed";
}

// A refused value must leave both contents and frame alone. The error list then starts with 1097,
// followed by 15016 with the refused text, so the user sees which value failed.
TEST_F(Barcodes, RefusedContentsKeepTheOldOnesAndExplainWhy)
{
    auto barcode = Make(18); // EAN-13: digits only
    ASSERT_TRUE(barcode->SetContents(TLumoContents("400638133393"), -1, 0));
    const RECT frame = barcode->Rect;
    EXPECT_FALSE(barcode->SetContents(TLumoContents("40063813339X"), -1, 0));
    EXPECT_EQ(barcode->Contents.narrow(), "400638133393");
    EXPECT_EQ(barcode->Rect, frame);
    const auto errors = Errors();
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0].first, 1097);
    EXPECT_EQ(errors[1], (std::pair<int32_t, std::string>{15016, "Contents=40063813339X"}));
    // The engine's own explanation comes under its module name.
    TLumoContents text;
    TLumoContents source;
    // Entry 0 is read again through GetTextEntry, which also gives the module the explanation
    // comes from.
    ASSERT_EQ(ExtLumoError().GetTextEntry(0, text, source), 0);
    EXPECT_EQ(source.narrow(), "Barcode Module");
    EXPECT_FALSE(text.empty());
}

TEST_F(Barcodes, InvalidGs1DataIsRefused)
{
    // A wrong check digit of the SSCC and an impossible date.
    for (const char* data : {"[00]106141412345678909", "[17]251332"}) {
        // The check digit works out to 8: the 17 digits before it, weighted 3 and 1 in turn, sum
        // to 132, and 8 more make 140. The second value has month 13 and day 32.
        auto barcode = Make(26);
        EXPECT_FALSE(barcode->SetContents(TLumoContents(data), -1, 0)) << data;
        EXPECT_TRUE(barcode->Contents.empty()) << data;
    }
    // The same number with its right check digit passes, so the refusal above was about that digit
    // and not the bracket notation.
    auto barcode = Make(26);
    EXPECT_TRUE(barcode->SetContents(TLumoContents("[00]106141412345678908"), -1, 0));
}

TEST_F(Barcodes, Fnc1DataOfFormattedBarcodesIsCodePage1252Text)
{
    auto barcode = Make(24);
    barcode->Data.FormatId = 0;
    // The literal is split because a hex escape takes every hex digit that follows; in one piece,
    // the zeros and digits after BC would become part of the escape.
    const std::string gs1 = "\xBC" "00106141412345678908"; // FNC1 (188), then an SSCC
    EXPECT_TRUE(barcode->SetContents(TLumoContents(gs1), -1, 0));
    ASSERT_FALSE(barcode->Contents.empty());
    EXPECT_TRUE(barcode->Contents.is_wide());
    // The narrow byte 0xBC must arrive as the one wide character U+00BC, so FNC1 is still
    // recognisable after the conversion.
    EXPECT_EQ(barcode->Contents.wide()[0], u'\u00bc');
}

// The second argument of SetContents acts as the record number. A repeat under the same record and
// a new record with the value already shown both leave ContentsChanged at 0; only a different
// value sets it.
TEST_F(Barcodes, TheBatchCacheSkipsRepeatsAndMarksNewValues)
{
    auto barcode = Make(24);
    TVar v(label.get(), 1);
    barcode->Var = &v;
    barcode->AllocValueCache(2);
    TProduction run(label.get(), 0, nullptr);
    label->SetProduction(&run);
    ASSERT_TRUE(barcode->SetContents(TLumoContents("A1"), 7, 0));
    // Reset by hand, as nothing between the calls does it. The next check can then tell whether
    // the call itself set the mark.
    barcode->ContentsChanged = 0;
    // The same value under the same record: nothing to do.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("A1"), 7, 0));
    EXPECT_EQ(barcode->ContentsChanged, 0);
    // A new value under the same record reaches the printer again.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("B2"), 7, 0));
    EXPECT_EQ(barcode->ContentsChanged, 1);
    EXPECT_EQ(barcode->Contents.narrow(), "B2");
    barcode->ContentsChanged = 0;
    // A new record with the value already shown.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("B2"), 8, 0));
    EXPECT_EQ(barcode->ContentsChanged, 0);
    // The run is a local of this test while the label lives on until the next SetUp, so the label
    // must let go of it first.
    label->SetProduction(nullptr);
}

TEST_F(Barcodes, BindingRulesOfLengthAndKind)
{
    struct Case {
        int kind;
        bool fixed;
        int length;
        int varLength;
        bool strict;
        bool padded;
        bool allowed;
        // 0 means that no error entry is expected, whether binding is allowed or not.
        int32_t detail;
        const char* text;
    };
    // A fixed length of 12 refuses 11 characters with both lengths in the text, and refuses 13
    // silently when the variable is strict. Without a fixed length 13 is fine unless the variable
    // is strict. Kind 9 refuses the odd length 5 and takes 6.
    const Case cases[] = {
        {24, true, 12, 11, false, false, false, 15015, "Length=12\r\nFullLength=11"},
        {24, true, 12, 13, true, true, false, 0, ""},
        {24, true, 12, 12, true, true, true, 0, ""},
        {24, false, 12, 13, false, false, true, 0, ""},
        {24, false, 12, 13, true, false, false, 0, ""},
        {9, false, 0, 5, false, false, false, 15020, ""},
        {9, false, 0, 6, false, false, true, 0, ""},
        {26, false, 0, 6, false, false, false, 15024, ""},
    };
    for (const Case& k : cases) {
        // The list is cleared per row because the check below expects exactly one entry, or none.
        ExtLumoError().Clear();
        auto barcode = Make(k.kind);
        barcode->Format = nullptr;
        barcode->Data.FixedLength = k.fixed;
        barcode->Data.Length = k.length;
        TVar v(label.get(), 1);
        v.Length = k.varLength;
        v.StrictChecking = k.strict;
        v.FixedLength = k.padded;
        EXPECT_EQ(barcode->BindVariable(&v, false), k.allowed) << k.kind << " " << k.varLength;
        const auto errors = Errors();
        if (k.detail) {
            ASSERT_EQ(errors.size(), 1u) << k.kind;
            EXPECT_EQ(errors[0], (std::pair<int32_t, std::string>{k.detail, k.text}));
        } else {
            EXPECT_TRUE(errors.empty()) << k.kind << " " << k.varLength;
        }
    }
}

// The wanted widths lie between multiples of the natural one, so the engine has to round. For a
// natural width of 100 they are 233, 299 and 250, and the limits come out as 240, 308 and 258
// dots, one dot being added for the integer division.
TEST_F(Barcodes, FittingSteppsDownWhenTheEngineOvershootsByMoreThanThreePercent)
{
    auto barcode = Make(24);
    ASSERT_TRUE(barcode->SetContents(TLumoContents("FITTING"), -1, 0));
    const int natural = barcode->GetWidth();
    // Asking for 2.4 module widths' worth lets the engine round; the
    // barcode never ends more than 3 % wider than asked.
    for (const int wanted : {natural * 2 + natural / 3, natural * 3 - 1, natural * 5 / 2}) {
        // RestoreAdjust takes the wanted width from the frame, so the frame is widened first.
        barcode->Rect.right = barcode->Rect.left + wanted;
        barcode->RestoreAdjust();
        EXPECT_LE(barcode->GetWidth(), wanted * 103 / 100 + 1) << wanted;
        EXPECT_GT(barcode->GetWidth(), 0);
    }
}

TEST_F(Barcodes, RecordsRoundTripInEveryForm)
{
    auto barcode = Make(75);
    // The accented letter makes the test cover wide text, which must come back unchanged from both
    // file versions.
    ASSERT_TRUE(barcode->SetContents(TLumoContents(u"QR \u00e9 data"), -1, 0));
    barcode->Data.SeparateText = 1;
    // The turn is set on the object but checked in the copy's Data, so saving and loading have to
    // carry it from one to the other.
    barcode->Rotation = 1;
    for (const int version : {29, 9}) {
        label->SetFileVersion(version);
        // The block starts empty and is read back through this same handle, so saving must grow it
        // without replacing the handle.
        HGLOBAL block = GlobalAlloc(GHND, 0);
        {
            TIO io;
            io.AttachBuffer2(block);
            io.Open();
            barcode->Save(io, false);
            // The writer is closed and gone before the reader opens the block.
            io.Close();
        }
        TBarcode copy(label.get(), 99);
        {
            TIO io;
            io.AttachBuffer2(block);
            io.Open();
            copy.Load(io, false, false);
        }
        GlobalFree(block);
        EXPECT_EQ(copy.Contents.wide(), barcode->Contents.wide()) << version;
        EXPECT_EQ(copy.Data.Kind, 75);
        EXPECT_EQ(copy.Data.Rotation, 1);
        EXPECT_EQ(copy.Rect, barcode->Rect);
        // The last processed frame describes a run of the engine, not the record, so a freshly
        // loaded barcode must not claim to have one.
        EXPECT_FALSE(copy.HasLastProcessedRect());
        // This setting is checked for version 29 only; the version 9 record is not expected to
        // keep it.
        if (version > 9) {
            EXPECT_EQ(copy.Data.SeparateText, 1);
        }
    }
    // The text form.
    label->SetFileVersion(29);
    // Switches the label to the text form for saving as well as loading. Both must use the same
    // form and section, and the switch is undone at the end.
    label->SetProfileForm(true);
    const std::string path = testsupport::Home() + "/barcode.lbt";
    {
        TProfileIO io(path);
        io.SetSection("OBJECT1", "object");
        barcode->Save(io, false);
        io.Close();
    }
    TBarcode copy(label.get(), 98);
    {
        TProfileIO io(path);
        io.SetSection("OBJECT1", "object");
        copy.Load(io, false, false);
    }
    EXPECT_EQ(copy.Contents.wide(), barcode->Contents.wide());
    EXPECT_EQ(copy.Data.Kind, 75);
    label->SetProfileForm(false);
}

// Walks one barcode through the conditions in turn. The printer-variable option without the
// capability gives 1348 and is switched off; with the capability, an engine answer of 0 gives 1343
// and an answer of 1 passes. Then both ways of printing are compared by the command the driver
// records.
TEST_F(Barcodes, PrinterElementsSendTheirDefinitionOrGoAsPictures)
{
    auto driver = std::make_shared<objtest::TDriverRecorder>(203, 1);
    HDC dc = CreatePrinterDC(driver);
    TDC printer(dc);
    label->GetSVisor().SetDriverValue(3);
    auto barcode = Make(24);
    ASSERT_TRUE(barcode->SetContents(TLumoContents("ELEMENT"), -1, 0));
    EXPECT_EQ(barcode->GetPrintType(), int(ObjectPicture));
    // Without the barcode capability the printer does not draw it.
    barcode->Data.PrinterElement = 1;
    EXPECT_EQ(barcode->GetPrintType(), int(ObjectBarcode));
    barcode->Data.OptionBits = BarOptionPrinterVariable;
    EXPECT_FALSE(barcode->CheckPrinterElement(true));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{1348, ""}}));
    EXPECT_EQ(barcode->Data.OptionBits, 0u);
    ExtLumoError().Clear();
    label->GetSVisor().BarcodeCaps[1] = 1;
    barcode->Data.EngineAnswer = 0;
    EXPECT_FALSE(barcode->CheckPrinterElement(true));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{1343, ""}}));
    barcode->Data.EngineAnswer = 1;
    EXPECT_TRUE(barcode->CheckPrinterElement(false));
    // A printer element sends its definition with 6097.
    HGLOBAL definition = GlobalAlloc(GHND, 5);
    // The length is given explicitly because the definition ends in zeros. Those two bytes belong
    // to the data and must reach the driver too.
    std::memcpy(GlobalLock(definition), "DEF\0\0", 5);
    GlobalUnlock(definition);
    // The barcode may already hold a definition from processing, which would leak if the handle
    // were simply overwritten.
    if (barcode->Data.DriverDefinition)
        GlobalFree(barcode->Data.DriverDefinition);
    barcode->Data.DriverDefinition = definition;
    barcode->PrepareForPrinter(printer, barcode->Rect, TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(driver->Commands[0].Command, 6097);
    EXPECT_EQ(driver->Commands[0].Payload, (std::vector<uint8_t>{'D', 'E', 'F', 0, 0}));
    // Any other barcode goes as a picture.
    barcode->Data.PrinterElement = 0;
    // Without this the command of the first run would still be counted below.
    driver->Commands.clear();
    barcode->PrepareForPrinter(printer, barcode->Rect, TDrawPass{TDrawTarget::Print});
    ASSERT_EQ(driver->Commands.size(), 1u);
    EXPECT_EQ(driver->Commands[0].Command, 6116);
    DeleteDC(dc);
}

TEST_F(Barcodes, SeparateTextsSitBesideTheBarsAtEveryRotation)
{
    TVar v(label.get(), 1);
    v.UseCount = 1;
    for (const int position : {1, 4}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            auto barcode = Make(24);
            ASSERT_TRUE(barcode->SetContents(TLumoContents("SEPARATE"), -1, 0));
            // A frame of 4000 by 1000 dots with its centre at (4000, 3500), so the expected points
            // below can be worked out by hand.
            barcode->Rect = RECT{2000, 3000, 6000, 4000};
            barcode->Rotation = rotation;
            barcode->Data.PrinterElement = 1;
            barcode->Data.SeparateText = 1;
            barcode->Data.TextPosition = position;
            barcode->Var = &v;
            std::vector<TObject*> texts;
            barcode->AddSeparateText(texts);
            ASSERT_EQ(texts.size(), 1u);
            // The texts arrive as plain pointers and belong to the caller.
            std::unique_ptr<TObject> text(texts[0]);
            auto* t = dynamic_cast<TText*>(text.get());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->Contents.narrow(), "SEPARATE");
            EXPECT_EQ(t->Var, &v);
            EXPECT_EQ(t->PrintHelper, 1);
            const int32_t w = t->GetWidth();
            const int32_t h = t->GetHeight();
            // Position 1 puts the text inside the frame along the edge under the bars, position 4
            // outside along the opposite edge, both turning with the barcode. Upright, position 1
            // gives y = 4000 - h and position 4 gives 3000 - h. Turned by two quarters, they
            // become 3000 + h and 4000 + h.
            const bool other = position == 4;
            POINT expected{};
            switch (rotation) {
            case 0: expected = other ? POINT{4000, 3000 - h} : POINT{4000, 4000 - h}; break;
            case 1: expected = other ? POINT{2000 - w, 3500} : POINT{6000 - w, 3500}; break;
            case 2: expected = other ? POINT{4000, 4000 + h} : POINT{4000, 3000 + h}; break;
            default: expected = other ? POINT{6000 + w, 3500} : POINT{2000 + w, 3500}; break;
            }
            EXPECT_EQ(t->GetRefPointPosition(), expected) << "rotation " << rotation << " position " << position;
        }
    }
    // Two positions by four rotations make 8 texts, and each adds one use of the variable. The
    // count stays after the texts are deleted.
    EXPECT_EQ(v.UseCount, 1 + 8);
    // A barcode drawn as a picture carries its text in the picture.
    auto picture = Make(24);
    picture->Data.SeparateText = 1;
    std::vector<TObject*> none;
    picture->AddSeparateText(none);
    EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------- every kind, drawn and read back

// What zbarimg prints for the sample of a kind it reads, or null for kinds
// it does not read. It reports UPC and ISBN as EAN-13 and adds the check
// digits the sample leaves to the engine.
const char* ReaderOutput(int kind)
{
    // The part before the colon is the reader's name for the symbology. Kind 19 shows the EAN-13
    // form, a UPC number with a 0 put in front.
    switch (kind) {
    case 4: return "CODE-39:CODE 39";
    case 6: return "CODE-39:LOGMARS";
    case 7: return "CODE-93:CODE 93";
    case 8: return "Codabar:A123456B";
    case 9: return "I2/5:123456";
    case 17: return "EAN-8:96385074";
    case 18: return "EAN-13:4006381333931";
    case 19: return "EAN-13:0036000291452";
    case 20: return "EAN-13:0012345000065";
    case 21: return "EAN-13:9780306406157";
    case 24: return "CODE-128:Code 128";
    case 75: return "QR-Code:QR Code";
    default: return nullptr;
    }
}

// Every kind must draw at both resolutions and in all four turns; reading back is an extra check
// for the kinds in ReaderOutput. A kind added to the engine is therefore drawn here without any
// change to the test.
TEST_F(Barcodes, EveryKindDrawsInEveryQuarterTurnAndReadsBack)
{
    const std::string folder = testsupport::Home() + "/kinds";
    std::filesystem::create_directories(folder);
    int read = 0;
    for (int i = 0; i < BarcodeKindCount(); ++i) {
        const TBarcodeKindInfo& info = *BarcodeKindAt(i);
        for (const int dpi : {203, 300}) {
            label->PrinterScale.SetFromResolution(dpi, dpi);
            for (int turn = 0; turn < 4; ++turn) {
                auto barcode = Make(info.Kind);
                barcode->Data.FormatId = info.FormatID;
                barcode->Rotation = turn;
                // The turn is set on the object and in the engine's data, so that both agree when
                // the contents are processed.
                barcode->Data.Rotation = BYTE(turn);
                ASSERT_TRUE(barcode->SetContents(TLumoContents(info.SampleData), -1, 0))
                    << info.Name << " " << dpi << " " << turn;
                const QImage image = testsupport::RenderBarcode(*label, *barcode);
                // Something black was drawn, and only black and white.
                int black = 0;
                // A single grey or coloured pixel clears this, so smoothed edges, which a 1-bit
                // printer could not show, are caught.
                bool pure = true;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        // The alpha byte is masked off, or opaque black would not compare equal to
                        // 0.
                        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                        black += p == 0;
                        pure = pure && (p == 0 || p == 0xFFFFFF);
                    }
                EXPECT_GT(black, 0) << info.Name << " " << dpi << " " << turn;
                EXPECT_TRUE(pure) << info.Name;
                // The reader scans along the rows: the upright and the
                // upside-down barcodes.
                const char* expected = ReaderOutput(info.Kind);
                // At odd turns the bars run along the rows, so those pictures are drawn and
                // checked but not read.
                if (!expected || turn % 2 == 1)
                    continue;
                // Kind, resolution and turn make the name unique, as in 24-203-0.png, so the
                // pictures of a failed run can be told apart.
                const std::string png = folder + "/" + std::to_string(info.Kind) + "-" + std::to_string(dpi) + "-" +
                                        std::to_string(turn) + ".png";
                ASSERT_TRUE(image.save(QString::fromStdString(png)));
                QProcess reader;
                // Needs zbarimg on the search path. If it cannot be started, the wait below fails
                // and ends the test.
                reader.start("zbarimg", {"--quiet", QString::fromStdString(png)});
                ASSERT_TRUE(reader.waitForFinished(20000));
                const std::string out = reader.readAllStandardOutput().trimmed().toStdString();
                EXPECT_EQ(out, expected) << info.Name << " " << dpi << " " << turn;
                ++read;
            }
        }
    }
    // Guards against a run that passes without reading anything, for instance if the kind numbers
    // no longer matched ReaderOutput. A kind that is read adds 4: two resolutions by two turns.
    EXPECT_GT(read, 0);
}

} // namespace

}  // namespace t_barcode_test
