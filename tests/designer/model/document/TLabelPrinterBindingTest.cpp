#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include "tests/designer/BindingTestSupport.h"
#include "tests/designer/NeighbourTestSupport.h"

#include "designer/model/document/PaperList.h"
#include "designer/model/document/TLabelDriverParameter.h"
#include "designer/model/document/TLabelSettingsBlock.h"
#include "designer/model/objects/ObjectNotMade.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TXOwl.h"

namespace t_label_printer_binding_test {

namespace {

using bindingtest::BindingTest;
using bindingtest::TParam;

// ---------------------------------------------------------------- page geometry

struct GeometryCase {
    const char* what;
    short orientation;
    short paperId;
    short width, length;   // device mode, 0.1 mm
    int physW, physH;      // dots of 0.1 mm
    TSizePair paper;       // expected PaperSize
    TSizePair physical;    // expected PhysicalSize
    bool rotated;
};

class Geometry : public BindingTest, public ::testing::WithParamInterface<GeometryCase> {};

// SetPage gets the page, the unprintable offset and the printable area, here with margins of 20
// dots left and right and 30 above and below. At 254 dots per inch a dot is 0.1 mm, so the offset
// of 20 by 30 dots becomes 200 by 300 in label units.
TEST_P(Geometry, TakesThePageAndTheDevModePaperFromThePrinter)
{
    const GeometryCase& c = GetParam();
    driver->Orientation = c.orientation;
    driver->PaperId = c.paperId;
    driver->PaperWidth = c.width;
    driver->PaperLength = c.length;
    driver->SetPage(c.physW, c.physH, 20, 30, c.physW - 40, c.physH - 60);
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    // The third argument is the quiet switch: with true, no message box is shown for objects that
    // fail on the printer.
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    EXPECT_EQ(label.Settings.PaperSize, c.paper) << c.what;
    EXPECT_EQ(label.Settings.PhysicalSize, c.physical) << c.what;
    EXPECT_EQ(label.Settings.PrintingOffset, (TSizePair{200, 300})) << c.what;
    EXPECT_EQ(label.GetPrinter().IsPaperRotated(), c.rotated) << c.what;
    EXPECT_EQ(label.GetResolutionX(), 254);
}

// PhysicalSize is the larger of page and paper, taken side by side: paper 12000 over a page of
// 10000 gives 12000, and the near square, with paper 10500 x 10000 on a page of 10000 x 10500,
// gives 10500 both ways. Paper counts as turned when the orientation is 2 (landscape) but the page
// still has the upright shape of the device mode, as in the first case. With id 9 the device
// mode's 500 x 500 is ignored in favour of the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, Geometry,
    ::testing::Values(
        GeometryCase{"landscape already turned by the driver", 2, 256, 1000, 1500, 1000, 1500, {10000, 15000},
                     {10000, 15000}, true},
        GeometryCase{"landscape as the page lies", 2, 256, 1000, 1500, 1500, 1000, {15000, 10000}, {15000, 10000},
                     false},
        GeometryCase{"portrait", 1, 256, 1000, 1500, 1000, 1500, {10000, 15000}, {10000, 15000}, false},
        GeometryCase{"nearly square paper never counts as turned", 2, 256, 1000, 1050, 1000, 1050, {10500, 10000},
                     {10500, 10500}, false},
        GeometryCase{"a standard paper id takes the physical page", 1, 9, 500, 500, 2100, 2970, {21000, 29700},
                     {21000, 29700}, false},
        GeometryCase{"a larger device mode paper widens the physical page", 1, 256, 1200, 1500, 1000, 1500,
                     {12000, 15000}, {12000, 15000}, false}));

TEST_F(BindingTest, ANewLabelTakesThePageAndCountsItsColumnsEvenWithoutWidth)
{
    InstallTest({"Shelf"}, "Shelf");
    TLabel fresh;
    Bind(fresh, "Shelf");
    // Marks the label as new, which makes the binding replace its size and offset by the page and
    // then reset the mark. The count of -1 shows that the columns and rows are really worked out:
    // a label as large as the page fits once.
    fresh.NewLabel = 1;
    fresh.Settings.LabelCount = TSizePair{-1, -1};
    TLabelPrinterBinder(fresh).ChangePrinter(true, false, true);
    EXPECT_EQ(fresh.Settings.LabelSize, (TSizePair{10000, 15000}));
    EXPECT_EQ(fresh.Settings.LabelOffset, (TSizePair{}));
    EXPECT_EQ(fresh.Settings.LabelCount, (TSizePair{1, 1}));
    EXPECT_EQ(fresh.NewLabel, 0);

    // A label of no width without a gap must not bring the count down.
    TLabel thin;
    Bind(thin, "Shelf");
    thin.Settings.LabelSize = TSizePair{0, 0};
    // Width plus gap, the distance from column to column, is 0 here, and dividing the page by it
    // has no answer. The count must still come out as 1 by 1.
    thin.Settings.Gap = TSizePair{0, 0};
    thin.Settings.LabelCount = TSizePair{-1, -1};
    TLabelPrinterBinder(thin).ChangePrinter(true, false, true);
    EXPECT_EQ(thin.Settings.LabelCount, (TSizePair{1, 1}));

    // A printer that reports no page leaves the layout as it was.
    driver->SetPage(0, 0, 0, 0, 0, 0);
    TLabel blank;
    Bind(blank, "Shelf");
    // A size unlike the default page of 10000 x 15000, so that an unwanted takeover would show.
    blank.Settings.LabelSize = TSizePair{3000, 2000};
    TLabelPrinterBinder(blank).ChangePrinter(true, false, true);
    EXPECT_EQ(blank.Settings.LabelSize, (TSizePair{3000, 2000}));
}

// Widths and gap are in hundredths of a millimetre. expectedWidth and expectedColumns are the
// values after the binding.
struct FitCase {
    const char* what;
    int32_t labelWidth;
    int32_t columns;
    int32_t gap;
    int32_t expectedWidth;
    int32_t expectedColumns;
};

class Fitting : public BindingTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Fitting, CutsWhatOverflowsThePageBeyondItsTolerance)
{
    const FitCase& c = GetParam();
    InstallTest({"Shelf"}, "Shelf");   // a page of 10000 x 15000
    TLabel label;
    Bind(label, "Shelf");
    label.Settings.LabelSize = TSizePair{c.labelWidth, 2000};
    // Without an offset, columns times width plus the gaps between them is the whole span compared
    // with the page width.
    label.Settings.LabelOffset = TSizePair{};
    label.Settings.Gap = TSizePair{c.gap, 0};
    label.Settings.LabelCount = TSizePair{c.columns, 1};
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    EXPECT_EQ(label.Settings.LabelSize.X, c.expectedWidth) << c.what;
    EXPECT_EQ(label.Settings.LabelCount.X, c.expectedColumns) << c.what;
}

// Two tolerances apply on a page 10000 wide. A single label may stick out by 10 units; at 10011 it
// is cut back to exactly 10000, not to 10010. Two columns of 5000 may stick out by 15 through
// their gap; at 10016 a column is dropped and the label width stays 5000.
INSTANTIATE_TEST_SUITE_P(Cases, Fitting,
                         ::testing::Values(FitCase{"10 units wider stays", 10010, 1, 0, 10010, 1},
                                           FitCase{"11 units wider is cut", 10011, 1, 0, 10000, 1},
                                           FitCase{"columns over by 15 stay", 5000, 2, 15, 5000, 2},
                                           FitCase{"columns over by 16 lose one", 5000, 2, 16, 5000, 1}));

// Two bands of a page 10000 wide share one overlap of 500, so the page counts as 2 * 10000 - 500 =
// 19500.
TEST_F(BindingTest, ASpanOverPagesWidensThePage)
{
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    label.Settings.MultibandPrinting = true;
    label.Settings.BandCount = 2;
    label.Settings.BandOverlap = 500;
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    EXPECT_EQ(label.Settings.PhysicalSize.X, 19500);
}

// answers291 tells whether the driver reports setting 291 at all; if not, setting291 is not handed
// over. The last four fields are the expected rectangle.
struct MarkerCase {
    bool landscape;
    bool answers291;
    int setting291;
    int rotate;
    int x, y, w, h;
};

class MarkerLine : public ::testing::TestWithParam<MarkerCase> {};

// The line is 300 thick and lies 1200 from an edge of a 10000 x 5000 label. Upright it runs across
// the full width, in landscape along the full height.
TEST_P(MarkerLine, LiesAtTheNearOrFarEdgeByTheDriverSettings)
{
    const MarkerCase& c = GetParam();
    TLabel label;
    label.Settings.LabelSize = TSizePair{10000, 5000};
    if (c.answers291)
        label.GetSVisor().SetSetting291(c.setting291);
    label.GetSVisor().SetParameter304(c.rotate);
    // Starting at -1, an output that is left unset cannot pass for an expected 0.
    int x = -1, y = -1, w = -1, h = -1;
    label.GetMarkerLineRect(c.landscape, x, y, w, h);
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{c.x, c.y, c.w, c.h}));
}

// The far edge gives 5000 - 1200 - 300 = 3500 upright and 10000 - 1500 = 8500 in landscape; the
// near edge gives 1200. The last two cases differ only in whether setting 291 is answered: its
// value 1 moves the line to the near edge, and without an answer the line stays at the far one.
INSTANTIATE_TEST_SUITE_P(Cases, MarkerLine,
                         ::testing::Values(MarkerCase{false, true, 0, 0, 0, 5000 - 1200 - 300, 10000, 300},
                                           MarkerCase{false, true, 0, 1, 0, 1200, 10000, 300},
                                           MarkerCase{true, true, 1, 0, 1200, 0, 300, 5000},
                                           MarkerCase{true, false, 1, 0, 10000 - 1500, 0, 300, 5000}));

// ---------------------------------------------------------------- cutter exchange

struct ReadCutterCase {
    const char* what;
    // kind is the driver's answer to parameter 219 and selects which of the other parameters
    // count.
    int kind, i306, i307, i382;   // -1: not reported
    uint8_t cutterOn;
    int cutMode, interval;
    uint8_t aux24;
};

class ReadCutter : public BindingTest, public ::testing::WithParamInterface<ReadCutterCase> {};

TEST_P(ReadCutter, TakesTheDriversChoiceUnlessItOverridesIt)
{
    const ReadCutterCase& c = GetParam();
    // A negative value leaves the parameter out, so the driver does not know it, which differs
    // from knowing it with the value 0. In TParam the 1 marks a list parameter, followed by its
    // value, its position counted back from the end of the device mode and its choices.
    const auto put = [&](int id, int value) {
        if (value >= 0)
            driver->Params[id] = TParam{1, value, 0, ""};
    };
    put(219, c.kind);
    put(306, c.i306);
    put(307, c.i307);
    put(382, c.i382);
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    // The odd values 7 and 9 are not used by the cases' driver data, so finding them afterwards
    // proves that a setting was left alone.
    label.Settings.CutterOn = 1;
    label.Settings.CutMode = 7;
    label.Settings.CutInterval = 9;
    label.Settings.Aux24Flag = 1;
    label.Settings.LabelCount = TSizePair{2, 1};
    label.ReadCutterSettings(label.GetPrinter());
    EXPECT_EQ(label.Settings.CutterOn, c.cutterOn) << c.what;
    EXPECT_EQ(label.Settings.CutMode, c.cutMode) << c.what;
    EXPECT_EQ(label.Settings.CutInterval, c.interval) << c.what;
    EXPECT_EQ(label.Settings.Aux24Flag, c.aux24) << c.what;
    // With two columns set above, CutterMultiLabel has to come out the same as CutterOn.
    EXPECT_EQ(label.Settings.CutterMultiLabel, c.cutterOn) << c.what;
}

// Kind 3, or no kind, switches the cutter off and leaves the rest alone. For kind 2, 307 = 1 gives
// mode 0 and clears Aux24Flag. For kind 1, 306 = 5 gives mode 1 with interval 5, while 306 = 0
// switches the cutter off. In the last case 382 = 1 makes the label's 7, 9 and 1 survive although
// 306 and 307 report something else.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCutter,
    ::testing::Values(ReadCutterCase{"no cutter", 3, 5, -1, 0, 0, 7, 9, 1},
                      ReadCutterCase{"not reported", -1, 5, -1, 0, 0, 7, 9, 1},
                      ReadCutterCase{"second cut", 2, 0, 1, 0, 1, 0, 9, 0},
                      ReadCutterCase{"interval cut", 1, 5, -1, -1, 1, 1, 5, 1},
                      ReadCutterCase{"neither cut, no override", 1, 0, -1, -1, 0, 0, 9, 0},
                      ReadCutterCase{"override keeps the label's", 2, 5, 1, 1, 1, 7, 9, 1}));

// v306, v307 and v382 are the numbers expected in the device mode at the places of these three
// parameters.
struct WriteCutterCase {
    const char* what;
    bool report382;
    int kind;
    uint8_t cutterOn;
    int cutMode;
    uint8_t aux24;
    int32_t v306, v307, v382;   // -9: untouched
};

class WriteCutter : public BindingTest, public ::testing::WithParamInterface<WriteCutterCase> {};

TEST_P(WriteCutter, WritesWhatTheDriverCanExpress)
{
    const WriteCutterCase& c = GetParam();
    // Offsets counted back from the end of a 220-byte device mode, all in
    // the private area before the trailer.
    driver->Params[219] = TParam{1, c.kind, 0, ""};
    // The third value is the position: 306 sits 40 bytes before the end, 307 at 36 and 382 at 32,
    // four bytes apart so that the 32-bit values do not overlap.
    driver->Params[306] = TParam{1, 0, 40, ""};
    driver->Params[307] = TParam{1, 0, 36, ""};
    if (c.report382)
        driver->Params[382] = TParam{1, 0, 32, ""};
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    // Fills the three places with -9 first, because 0 is a value the cutter code writes itself.
    // The buffer is a copy, so it has to be handed back with SetDevMode before it counts.
    TDevModeBuffer start = label.GetPrinter().CopyDevMode();
    for (int back : {40, 36, 32})
        WriteLE32(start.Bytes() + start.Size() - size_t(back), uint32_t(-9));
    label.GetPrinter().SetDevMode(start);
    label.Settings.CutterOn = c.cutterOn;
    label.Settings.CutMode = c.cutMode;
    label.Settings.CutInterval = 5;
    label.Settings.Aux24Flag = c.aux24;
    label.WriteCutterSettings(label.GetPrinter(), nullptr);
    const TDevModeBuffer dm = label.GetPrinter().CopyDevMode();
    const auto at = [&](int back) { return int32_t(ReadLE32(dm.Bytes() + dm.Size() - size_t(back))); };
    EXPECT_EQ(at(40), c.v306) << c.what;
    EXPECT_EQ(at(36), c.v307) << c.what;
    EXPECT_EQ(at(32), c.v382) << c.what;
}

// Mode 1 writes the interval 5 to 306, and mode 0 on kind 2 writes 1 to 307; the other places get
// 0. Kind 1 has no second cut to write: if the driver reports 382, that gets 1, the value that
// makes ReadCutterSettings keep the label's own choice, and 306 is left alone. Without 382, 306
// gets 0. Switching the cutter off on kind 2 clears all three places.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCutter,
    ::testing::Values(WriteCutterCase{"no cutter writes nothing", true, 3, 1, 1, 0, -9, -9, -9},
                      WriteCutterCase{"kind 1, mode 0, no override: only 306", false, 1, 1, 0, 0, 0, -9, -9},
                      WriteCutterCase{"kind 1, mode 0, override reported", true, 1, 1, 0, 0, -9, -9, 1},
                      WriteCutterCase{"kind 2, interval", true, 2, 1, 1, 0, 5, 0, 0},
                      WriteCutterCase{"kind 2, second cut", true, 2, 1, 0, 0, 0, 1, 0},
                      WriteCutterCase{"cutter off", true, 2, 0, 1, 0, 0, 0, 0}));

TEST_F(BindingTest, DriverValuesNeverLandOutsideThePrivateAreaOrOnTheTrailer)
{
    TDevModeBuffer dm("P", 64);
    auto* trailer = reinterpret_cast<LumoDriverTrailer*>(dm.Bytes() + dm.Size() - DEVMODE_TRAILER_SIZE);
    WriteLumoDriverTrailer(*trailer, 3, 6, 0);
    // A full copy, so that a refused write is shown to have changed not a single byte, the trailer
    // included.
    const TDevModeBuffer before = dm;
    // Into the trailer, over its start, past the private area, nowhere.
    for (int back : {15, 17, 14, int(dm.Size()), int(dm.Size()) + 4, 0, -4}) {
        EXPECT_FALSE(WriteDevModeValue(dm, back, 0x7777, 4)) << back;
        EXPECT_TRUE(std::equal(dm.Bytes(), dm.Bytes() + dm.Size(), before.Bytes())) << back;
    }
    // Four bytes from 19 back cover the places 19 to 16 before the end and stay clear of the
    // trailer. From 17 back they would cover 17 to 14 and run into it, which is why 17 is refused
    // above.
    EXPECT_TRUE(WriteDevModeValue(dm, 19, 0x01020304, 4));
    EXPECT_EQ(ReadLE32(dm.Bytes() + dm.Size() - 19), 0x01020304u);
    // The private area is 64 bytes long, so 64 back is its very first byte and the lowest position
    // allowed.
    EXPECT_TRUE(WriteDevModeValue(dm, 64, 7, 2));   // the first private bytes
    // The trailer must still be recognised after the accepted writes.
    EXPECT_TRUE(IsLumoDriverDevMode(dm.Get(), dm.Size()));
}

// ---------------------------------------------------------------- print parameters

struct ParameterCase {
    const char* what;
    const char* keyword;
    const char* value;
    int code;
};

class PrintParameter : public BindingTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(PrintParameter, SetsByKeywordOrAnswersWhyNot)
{
    const ParameterCase& c = GetParam();
    driver->Bins = {{1, "Upper"}, {15, "Roll Feed"}};
    // Choices are pairs of number and name parted by bars. PRINTDARKNESS looks its value up here,
    // so Medium stands for the number 2.
    driver->Params[308] = TParam{1, 0, 40, "1|Low|2|Medium|3|High"};
    driver->Params[309] = TParam{1, 0, 40, ""};        // no choices
    driver->Params[370] = TParam{1, 0, 10, "1|Low"};   // a position in the trailer
    driver->Params[371] = TParam{0, 0, 40, "1|Low"};   // not a list
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    const TDevModeBuffer before = label.GetPrinter().CopyDevMode();
    EXPECT_EQ(label.SetPrintParameter(c.keyword, c.value), c.code) << c.what;
    const TDevModeBuffer after = label.GetPrinter().CopyDevMode();
    // A refused parameter must leave the device mode as it was, byte for byte. Where an accepted
    // one lands is checked in PrintParametersLandWhereTheyBelong.
    if (c.code != 0) {
        EXPECT_TRUE(std::equal(after.Bytes(), after.Bytes() + after.Size(), before.Bytes())) << c.what;
    }
}

// Keywords, choices and bin names match in any case. 1359 means the parameter exists but offers no
// such choice, also when it has no choices or is not a list. 1358 means it cannot be written,
// because the driver does not report it or its position lies in the trailer. 1356 stands for an
// unknown bin and 1357 for an unknown keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintParameter,
    ::testing::Values(ParameterCase{"a choice in another case", "printdarkness", "medium", 0},
                      ParameterCase{"no such choice", "PRINTDARKNESS", "Darkest", 1359},
                      ParameterCase{"a parameter without choices", "PRINTSPEED", "Fast", 1359},
                      ParameterCase{"a parameter the driver does not know", "PRINTDARKNESS5", "Low", 1358},
                      ParameterCase{"a position inside the trailer", "PRINTDARKNESS1", "Low", 1358},
                      ParameterCase{"not a list of choices", "PRINTDARKNESS2", "Low", 1359},
                      ParameterCase{"a bin by name", "PaperBin", "roll feed", 0},
                      ParameterCase{"an unknown bin", "PAPERBIN", "Lower", 1356},
                      ParameterCase{"an unknown keyword", "PRINTCOLOR", "Red", 1357}));

TEST_F(BindingTest, PrintParametersLandWhereTheyBelong)
{
    driver->Bins = {{1, "Upper"}, {15, "Roll Feed"}};
    driver->Params[308] = TParam{1, 0, 40, "1|Low|2|Medium|3|High"};
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    ASSERT_EQ(label.SetPrintParameter("PRINTDARKNESS", "Medium"), 0);
    ASSERT_EQ(label.SetPrintParameter("PAPERBIN", "Roll Feed"), 0);
    const TDevModeBuffer dm = label.GetPrinter().CopyDevMode();
    // The number of the choice is stored, not its place in the list or its name, and the bin
    // likewise by its id 15.
    EXPECT_EQ(ReadLE32(dm.Bytes() + dm.Size() - 40), 2u);
    EXPECT_EQ(dm.Get()->dmDefaultSource, 15);
    // Offsets are kept in the label's PrintOffset. The leading digits count and the unit behind
    // them is dropped, so "12mm" gives 12; text without digits gives 0 and is still accepted.
    EXPECT_EQ(label.SetPrintParameter("PRINTOFFSETX", "12mm"), 0);
    EXPECT_EQ(label.SetPrintParameter("printoffsety", "mm"), 0);
    EXPECT_EQ(label.PrintOffset.x, 12);
    EXPECT_EQ(label.PrintOffset.y, 0);
}

// ---------------------------------------------------------------- store locations

TFunctionCapsRecord Targets(int count, std::vector<std::pair<const char*, BYTE>> targets)
{
    // Builds the driver's record of store targets: a 16-bit count, names in slots of 64 bytes and
    // one flag byte per target, where 1 marks a store location. At most 63 characters are copied,
    // which leaves the slot's last byte for the zero. The count is passed apart from the list, so
    // the two have to be kept in step by the caller.
    TFunctionCapsRecord caps;
    WriteLE16(caps.Bytes + TFunctionCapsRecord::TargetCountOffset, uint16_t(count));
    for (size_t i = 0; i < targets.size(); ++i) {
        std::strncpy(reinterpret_cast<char*>(caps.Bytes + TFunctionCapsRecord::TargetNamesOffset + 64 * i),
                     targets[i].first, 63);
        caps.Bytes[TFunctionCapsRecord::TargetFlagsOffset + i] = targets[i].second;
    }
    return caps;
}

TEST(StoreLocation, FindsStoreLocationsByExactNameWithinTheRecord)
{
    TLabel label;
    label.GetSVisor().SetFunctionCaps(Targets(3, {{"Flash", 0}, {"Card", 1}, {"Flash", 1}}));
    EXPECT_EQ(label.FindStoreLocation("Flash"), 2);   // the first is no store location
    EXPECT_EQ(label.FindStoreLocation("Card"), 1);
    EXPECT_EQ(label.FindStoreLocation("card"), -1);
    // A count beyond the record's eight names reads no further than the record.
    TFunctionCapsRecord full = Targets(8, {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}, {"G", 1},
                                           {"H", 1}});
    // Overwrites the count of 8 after the record is built. H in the last slot must still be found
    // at index 7.
    WriteLE16(full.Bytes + TFunctionCapsRecord::TargetCountOffset, 30000);
    label.GetSVisor().SetFunctionCaps(full);
    EXPECT_EQ(label.FindStoreLocation("H"), 7);
    EXPECT_EQ(label.FindStoreLocation(""), -1);
}

// saved is the name the label brings along. index, name and mode are what must be left after the
// binding; index counts every target, also those that are no store location.
struct RebindStoreCase {
    const char* what;
    int recall;
    const char* saved;
    std::vector<std::pair<const char*, BYTE>> targets;
    int index;
    const char* name;
    int mode;
};

class StoreOnBinding : public BindingTest, public ::testing::WithParamInterface<RebindStoreCase> {};

TEST_P(StoreOnBinding, LooksTheSavedStoreLocationUpAgain)
{
    const RebindStoreCase& c = GetParam();
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    label.SetStoreRecallMode(unsigned(c.recall));
    label.SetStoreLocationName(c.saved);
    const TFunctionCapsRecord caps = Targets(int(c.targets.size()), c.targets);
    // The record has to be there before ChangePrinter, which looks the saved name up in it.
    driver->Records[DriverCmd::ExportTargets].assign(caps.Bytes, caps.Bytes + TFunctionCapsRecord::Size);
    TLabelPrinterBinder(label).ChangePrinter(true, false, true);
    EXPECT_EQ(label.GetStoreLocation(), c.index) << c.what;
    // The binding sets the saved index and the current one together, so they must agree.
    EXPECT_EQ(label.GetCurrentStoreLocation(), c.index) << c.what;
    EXPECT_EQ(label.GetStoreLocationName(), c.name) << c.what;
    EXPECT_EQ(label.GetStoreRecallMode(), c.mode) << c.what;
}

// A lost name is replaced by the first target with flag 1, here Flash at index 1 because X is
// skipped. If no target qualifies, recall is switched off and the name cleared. A label that does
// not recall loses its location even though the printer offers Card.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreOnBinding,
    ::testing::Values(RebindStoreCase{"found", 1, "Card", {{"Flash", 1}, {"Card", 1}}, 1, "Card", 1},
                      RebindStoreCase{"replaced by the first", 1, "Gone", {{"X", 0}, {"Flash", 1}}, 1, "Flash", 1},
                      RebindStoreCase{"none: recall off", 1, "Card", {{"X", 0}}, -1, "", 0},
                      RebindStoreCase{"not recalling", 0, "Card", {{"Card", 1}}, -1, "", 0}));

// ---------------------------------------------------------------- paper extents

TEST_F(BindingTest, PaperExtentsComeFromThePrinter)
{
    // Width is packed in the low 16 bits and length in the high 16 bits, in tenths of a
    // millimetre, so 200 and 300 become 2000 and 3000 in the settings.
    driver->MinExtent = 200 | (300L << 16);
    driver->MaxExtent = 1000 | (2000L << 16);
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    ReadPaperExtents(label.Settings, label);
    EXPECT_EQ((std::array<int32_t, 4>{label.Settings.MinPaperX, label.Settings.MinPaperY, label.Settings.MaxPaperX,
                                      label.Settings.MaxPaperY}),
              (std::array<int32_t, 4>{2000, 3000, 10000, 20000}));
    // -1 is the driver's way of saying that it cannot answer; fixed limits then replace the
    // earlier values instead of a -1 taken apart as two lengths.
    driver->MinExtent = -1;
    driver->MaxExtent = -1;
    ReadPaperExtents(label.Settings, label);
    EXPECT_EQ(label.Settings.MinPaperX, 1000);
    EXPECT_EQ(label.Settings.MaxPaperY, 141400);
}

// ---------------------------------------------------------------- sides, faces and failed objects

TEST_F(BindingTest, LosingTwoFacesKeepsTheSecondFaceReachable)
{
    InstallTest({"Shelf"}, "Shelf");
    // LeadingSide is tried both ways, since the object must end up on the same side in either
    // case.
    for (bool leading : {false, true}) {
        TLabel label;
        Bind(label, "Shelf");
        label.Settings.TwoFaceMode = true;
        label.Settings.LeadingSide = leading;
        auto* back = new TObject(&label, label.NextObjectId());
        // Pass 1 puts the object on the second face. When the binding takes TwoFaceMode away it is
        // moved to side 2, pass 0, and SideCount must be at least 2 or that side could not be
        // reached.
        back->Pass = 1;
        label.AddObject(back, false);
        TLabelPrinterBinder(label).ChangePrinter(true, false, true);
        EXPECT_FALSE(label.Settings.TwoFaceMode);
        EXPECT_EQ(back->Side, 2) << leading;
        EXPECT_EQ(back->Pass, 0) << leading;
        EXPECT_GE(label.Settings.SideCount, 2) << leading;
    }
}

// ---------------------------------------------------------------- printer by name

TEST_F(BindingTest, SetPrinterByNameRefusesWithTheRightMessage)
{
    InstallTest({"Shelf", "Desk"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    // A name that is not installed shows a box and leaves the label on Shelf. The lookup ignores
    // case, and DeviceName then holds the installed spelling, Desk and not desk.
    EXPECT_FALSE(TLabelPrinterBinder(label).SetPrinterByName("Nowhere"));
    EXPECT_TRUE(HasBox("PrinterName=Nowhere"));
    EXPECT_EQ(label.GetPrinter().DeviceName, "Shelf");
    EXPECT_TRUE(TLabelPrinterBinder(label).SetPrinterByName("desk"));
    EXPECT_EQ(label.GetPrinter().DeviceName, "Desk");
    EXPECT_NE(label.GetPrnDC(), nullptr);
}

// keep goes into KeepPrinterSettings, driverTakesOrientation tells whether the new driver accepts
// the orientation merged into its device mode, and orientation is the one expected in the end.
struct ByNameCase {
    const char* what;
    bool keep;
    bool driverTakesOrientation;
    short orientation;
    int fitMode;   // the view is fitted again after a turn
};

class ByName : public BindingTest, public ::testing::WithParamInterface<ByNameCase> {};

TEST_P(ByName, CarriesTheOrientationOverAndRefitsOnATurn)
{
    const ByNameCase& c = GetParam();
    InstallTest({"Shelf", "Desk"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    label.Settings.KeepPrinterSettings = c.keep;
    TDevModeBuffer dm = label.GetPrinter().CopyDevMode();
    // Turns the old printer to landscape (2), so that the new printer's own portrait (1) can be
    // told from an orientation carried over.
    dm.Get()->dmOrientation = 2;
    label.GetPrinter().SetDevMode(dm);
    driver->MergeOrientation = c.driverTakesOrientation;
    // Starting from 0, a FitMode of 1 afterwards shows that the view was fitted again.
    label.FitMode = 0;
    ASSERT_TRUE(TLabelPrinterBinder(label).SetPrinterByName("Desk"));
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation, c.orientation) << c.what;
    EXPECT_EQ(label.FitMode, c.fitMode) << c.what;
}

// Without keep the landscape comes over although the driver does not merge it. With keep it
// depends on the driver: if it refuses, the label goes from 2 to 1, and this turn is the one case
// that sets FitMode.
INSTANTIATE_TEST_SUITE_P(Cases, ByName,
                         ::testing::Values(ByNameCase{"the noted paper", false, false, 2, 0},
                                           ByNameCase{"merged by the driver", true, true, 2, 0},
                                           ByNameCase{"the driver keeps its own", true, false, 1, 1}));

TEST_F(BindingTest, CheckPrinterChangeFollowsTheDefaultOrAGonePrinter)
{
    InstallTest({"Shelf", "Desk"}, "Shelf");
    TLabel follows;
    Bind(follows, "Shelf");
    follows.Settings.UseDefaultPrinter = 1;
    TLabel stays;
    Bind(stays, "Shelf");
    ASSERT_TRUE(SetDefaultPrinter("Desk"));
    // Refreshes the list of printers after the default was changed, before the labels are checked
    // against it. The same is done after Shelf is deleted.
    VerifyPrinters(nullptr, false);
    TLabelPrinterBinder(follows).CheckPrinterChange();
    TLabelPrinterBinder(stays).CheckPrinterChange();
    EXPECT_EQ(follows.GetPrinter().DeviceName, "Desk");
    EXPECT_EQ(stays.GetPrinter().DeviceName, "Shelf");

    ASSERT_TRUE(DeletePrinterEntry("Shelf"));
    VerifyPrinters(nullptr, false);
    // This label does not follow the default as long as its own printer exists. With Shelf gone it
    // moves to Desk, the default by now.
    TLabelPrinterBinder(stays).CheckPrinterChange();
    EXPECT_EQ(stays.GetPrinter().DeviceName, "Desk");
}

} // namespace

namespace {

// The right space is what the page leaves after three labels of 5000, two gaps of 200 and the left
// offset of 300: 4300 on a page of 20000 and 300 on one of 16000. Mirroring makes this right space
// the new left offset.
TEST(PhysicalPage, RightSpaceAndMirrorFollowTheBoundPrintersPage)
{
    TLabelSettings s;
    s.PaperSize = {16000, 10000};
    s.LabelCount = {3, 1};
    s.LabelSize = {5000, 1000};
    s.Gap = {200, 0};
    s.LabelOffset = {300, 0};
    for (const TSizePair physical : {TSizePair{}, TSizePair{20000, 10000}}) {
        s.PhysicalSize = physical;
        const int32_t page = physical.X ? 20000 : 16000;   // the paper stands in until bound
        // MirrorHorizontalOffset writes LabelOffset, so each pass sets it back to 300, and
        // SetupUnits runs again to work out the right space from the new page.
        s.LabelOffset.X = 300;
        s.SetupUnits(TUnit::Millimetres);
        EXPECT_EQ(s.ULabelOffsetR.GetIntValue(), page - 15000 - 400 - 300);
        s.MirrorHorizontalOffset();
        EXPECT_EQ(s.LabelOffset.X, page - 15000 - 400 - 300);
    }
}

} // namespace

namespace {

using bindingtest::TPaper;

// found is the id expected from the search by size and form name. name is the expected paper name,
// which goes by paperId instead, so the two may point to different papers.
struct PaperCase {
    const char* what;
    short width, length;
    const char* form;
    short paperId;
    int found;
    const char* name;
};

class PaperLookUp : public BindingTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperLookUp, FindsThePaperBySizeAndFormName)
{
    const PaperCase& c = GetParam();
    // Four papers share the size 1000 x 1500, with ids on both sides of 256 and in mixed order, so
    // that the choice among equal sizes can be seen.
    driver->Papers = {{9, 2100, 2970, "A4"}, {300, 1000, 1500, "Roll"}, {5, 1000, 1500, "Small"},
                      {301, 1000, 1500, "Label"}, {6, 1000, 1500, "Small too"}};
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    TDevModeBuffer dm("Shelf");
    dm.Get()->dmPaperWidth = c.width;
    dm.Get()->dmPaperLength = c.length;
    dm.Get()->dmPaperSize = c.paperId;
    std::strncpy(reinterpret_cast<char*>(dm.Get()->dmFormName), c.form, CCHFORMNAME - 1);
    EXPECT_EQ(FindPaperId(label.GetPrinter(), dm.Get()), c.found) << c.what;
    EXPECT_EQ(GetPaperName(label.GetPrinter(), dm.Get()).narrow(), c.name) << c.what;
}

// With form Label, 301 wins over 300 and 5, which fit the size and come earlier. Without a form
// name, 5 and 6 are the matches below 256 and the later one, 6, is taken, while the name still
// follows id 5. At width 1234 the form name A4 does not help, as no size fits, and the id is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperLookUp,
    ::testing::Values(PaperCase{"the form name wins over size matches before it", 1000, 1500, "Label", 301, 301, "Label"},
                      PaperCase{"the last size match below 256", 1000, 1500, "", 5, 6, "Small"},
                      PaperCase{"no size match", 1234, 1500, "A4", 9, 0, "A4"},
                      PaperCase{"an id not listed has no name", 1000, 1500, "", 77, 6, ""}));

TEST_F(BindingTest, AnEmptyPaperListGivesNoNameAndNoId)
{
    InstallTest({"Shelf"}, "Shelf");
    TLabel label;
    Bind(label, "Shelf");
    EXPECT_EQ(FindPaperId(label.GetPrinter(), &label.GetPrinter().GetDevMode()), 0);
    EXPECT_TRUE(GetPaperName(label.GetPrinter(), &label.GetPrinter().GetDevMode()).empty());
}

} // namespace

namespace {

// An object whose measuring on the printer fails.
class TFailingObject : public TObject {
public:
    using TObject::TObject;
    // The exception stands for an object the printer cannot measure; the binder has to catch it
    // and go on with the next object.
    void UpdatePrinterMetrics() override { throw TXOwl(1179); }
};

TEST_F(BindingTest, ObjectsThatFailOnThePrinterStayMarkedAndNamedEvenQuietly)
{
    InstallTest({"Shelf"}, "Shelf");
    for (bool quiet : {true, false}) {
        TLabel label;
        Bind(label, "Shelf");
        auto* broken = new TFailingObject(&label, label.NextObjectId());
        broken->SetName("Broken", false);
        auto* fine = new TObject(&label, label.NextObjectId());
        fine->SetName("Fine", false);
        label.AddObject(broken, false);
        label.AddObject(fine, false);
        // The boxes belong to the fixture and would otherwise carry over from the quiet pass to
        // the next one.
        boxes.clear();
        // Has to exist before ChangePrinter to catch what that call logs.
        neighbourtest::TRunLogCapture log;
        TLabelPrinterBinder(label).ChangePrinter(true, false, quiet);
        // Nothing is taken out of the label: the failed object stays,
        // marked with why, so that no label is printed without it.
        ASSERT_EQ(label.GetObjects().size(), 2u) << quiet;
        EXPECT_EQ(label.NotMadeObjectNames, std::vector<std::string>{"Broken"}) << quiet;
        EXPECT_TRUE(IsNotMade(*broken)) << quiet;
        EXPECT_EQ(broken->State, ObjectStateError) << quiet;
        EXPECT_FALSE(broken->ErrorText.empty()) << quiet;
        EXPECT_FALSE(IsNotMade(*fine)) << quiet;
        EXPECT_TRUE(log.Has("Broken")) << quiet;
        // Quiet suppresses the box alone: the log entry, the mark and the error text are expected
        // in both passes.
        EXPECT_EQ(boxes.empty(), quiet) << quiet;
    }
}

} // namespace

}  // namespace t_label_printer_binding_test
