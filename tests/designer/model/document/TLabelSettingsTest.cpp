// The label settings: unit values, mirrored offsets, the order labels are
// filled in, paper extents, copying, and the parts of the settings block
// that the stream tests do not reach.
#include "tests/designer/LabelStreamTestSupport.h"

#include "designer/model/document/TLabelSettingsBlock.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/Utilities.h"

namespace t_label_settings_test {

namespace {

using namespace streamtest;

TEST(TLabelSettingsModel, RightSpaceAndMirroredOffset)
{
    // Three labels of 5000 with two gaps of 200 need 15400 of the 16000 paper width, which leaves
    // 600. An offset of 300 leaves 300 on the right, and 500 leaves 100. Labels of 6000 need
    // 18400, more than the paper has, and the right space stops at 0 instead of going negative.
    struct Case {
        int32_t offset;
        int32_t labelWidth;
        int32_t rightSpace;     // SetupUnits, hundredths
        int32_t mirrored;       // MirrorHorizontalOffset
    } cases[] = {{300, 5000, 300, 300}, {500, 5000, 100, 100}, {300, 6000, 0, 0}};
    for (const Case& c : cases) {
        TLabelSettings s;
        s.PaperSize = {16000, 10000};
        s.LabelCount = {3, 1};
        s.LabelSize = {c.labelWidth, 1000};
        s.Gap = {200, 0};
        s.LabelOffset = {c.offset, 0};
        s.SetupUnits(TUnit::Millimetres);
        EXPECT_EQ(s.ULabelOffsetR.GetIntValue(), c.rightSpace) << c.offset;
        // Mirroring overwrites the offset with the right space, so the original has to be saved
        // before it.
        s.SaveOffsets();
        s.MirrorHorizontalOffset();
        EXPECT_EQ(s.LabelOffset.X, c.mirrored);
        s.RestoreOffsets();
        EXPECT_EQ(s.LabelOffset.X, c.offset);
        // A second restore changes nothing.
        s.LabelOffset.X = 1;
        s.RestoreOffsets();
        EXPECT_EQ(s.LabelOffset.X, 1);
    }
}

TEST(TLabelSettingsModel, CornerRadiusIsHalfTheCornerAndComesBackDoubled)
{
    TLabelSettings s;
    // Halving 201 drops the remainder and gives 100, which doubles back to 200. An odd corner
    // therefore loses one unit on the round trip, and an even one such as 400 comes back
    // unchanged.
    s.Corner = {201, 400};
    s.SetupUnits(TUnit::Millimetres);
    EXPECT_EQ(s.RadiusUnits.X.GetIntValue(), 100);
    s.ReadUnits();
    EXPECT_EQ(s.Corner, (TSizePair{200, 400}));
}

// A radius whose doubled length passes the 32-bit range (above about 10.7
// km, from a stock or a label's unit values) gives the largest corner, not a
// negative one.
TEST(TLabelSettingsModel, ARadiusBeyondHalfTheRangeGivesTheLargestCorner)
{
    TLabelSettings s;
    // The radius is turned into hundredths and doubled: 10 mm gives 1000 and then 2000.
    // 10737418.23 mm gives 1073741823, which doubles to 2147483646 and just fits; one hundredth
    // more would give 2147483648, so the corner stops at INT32_MAX.
    const struct {
        double mm;
        int32_t corner;
    } cases[] = {{10.0, 2000}, {10737418.23, 2147483646}, {10737418.24, INT32_MAX}, {3e7, INT32_MAX},
                 {1e300, INT32_MAX}, {-3e7, INT32_MIN}};
    for (const auto& c : cases) {
        s.RadiusUnits.X.Setup(TUnit::Millimetres, 0, 300);
        s.RadiusUnits.X.Value = c.mm;
        s.RadiusUnits.Y = s.RadiusUnits.X;
        s.ReadUnits();
        EXPECT_EQ(s.Corner.X, c.corner) << c.mm;
        EXPECT_EQ(s.Corner.Y, c.corner) << c.mm;
    }
}

// A length that saturated when converted to device dots (a huge label at a
// large zoom) and is moved by the drawing origin stays within what a device
// context takes, in order, instead of wrapping around.
TEST(TLabelSettingsModel, OutputRectanglesOfSaturatedLengthsStayInOrder)
{
    TLabel label(0);
    TXY scale;
    scale.zoom = 800000;
    scale.dotsPerMmX = scale.dotsPerMmY = 1.0;
    label.MemoryScale = scale;
    label.CurrentScale = &label.MemoryScale;
    // The limit for device coordinates, 134217727. It is also used as a margin below, to push
    // results as far as possible either way.
    constexpr int32_t most = (1 << 27) - 1;
    for (const POINT margin : {POINT{80, 60}, POINT{most, most}, POINT{-most, -most}}) {
        label.ViewMargin = margin;
        const RECT r = label.ToOutputRect(scale, RECT{-5, -5, INT32_MAX, 300000000});
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
        for (const int32_t v : {r.left, r.top, r.right, r.bottom}) {
            EXPECT_LE(v, most);
            EXPECT_GE(v, -most);
        }
        // This holds even for a margin of -most, so the limit has to be applied after the margin
        // is added. Limiting the length first would give most - most = 0.
        EXPECT_EQ(r.right, most);
        const POINT p = label.ToOutputPoint(scale, INT32_MIN, INT32_MAX);
        EXPECT_EQ(p.x, -most);
        EXPECT_EQ(p.y, most);
    }
    label.ViewMargin = POINT{80, 60};
    // At this scale one unit is 80 dots, so 100 units become 8000. The margin is added after
    // scaling and is not scaled itself.
    const RECT small = label.ToOutputRect(scale, RECT{0, 0, 100, 50});
    EXPECT_EQ(small.left, 80);
    EXPECT_EQ(small.top, 60);
    EXPECT_EQ(small.right, 80 + 8000);
    EXPECT_EQ(small.bottom, 60 + 4000);
}

struct OrderCase {
    int order;
    bool reversed;
    // End is exclusive in the direction of Step: counting up over three columns ends at 3,
    // counting down ends at -1.
    TLabelOrder expected;
};

class LabelOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LabelOrder, LoopsOverAPageOfThreeColumnsAndTwoRows)
{
    const OrderCase& c = GetParam();
    TLabelSettings s;
    s.LabelCount = {3, 2};
    s.LabelProcessingOrder = c.order;
    if (c.reversed) {
        s.SideCount = 2;
        s.CurrentSide = 2;
    }
    // The nines show whether anything was written: order 8 is outside 0 to 7 and must leave all of
    // them as they are.
    TLabelOrder order{{9, 9}, {9, 9}, {9, 9}};
    s.GetLabelOrder(order);
    EXPECT_EQ(order.Start, c.expected.Start);
    EXPECT_EQ(order.End, c.expected.End);
    EXPECT_EQ(order.Step, c.expected.Step);
}

// Even orders run X over the 3 columns and Y over the 2 rows; odd orders swap the two, so order 1
// ends at {2, 3}. On the second side only the column direction turns, which makes order 0 equal to
// 2 and order 7 equal to 5.
INSTANTIATE_TEST_SUITE_P(
    Orders, LabelOrder,
    ::testing::Values(OrderCase{0, false, {{0, 0}, {3, 2}, {1, 1}}}, OrderCase{1, false, {{0, 0}, {2, 3}, {1, 1}}},
                      OrderCase{2, false, {{2, 0}, {-1, 2}, {-1, 1}}}, OrderCase{3, false, {{0, 2}, {2, -1}, {1, -1}}},
                      OrderCase{4, false, {{0, 1}, {3, -1}, {1, -1}}}, OrderCase{5, false, {{1, 0}, {-1, 3}, {-1, 1}}},
                      OrderCase{6, false, {{2, 1}, {-1, -1}, {-1, -1}}},
                      OrderCase{7, false, {{1, 2}, {-1, -1}, {-1, -1}}},
                      // The second side fills the columns the other way.
                      OrderCase{0, true, {{2, 0}, {-1, 2}, {-1, 1}}}, OrderCase{7, true, {{1, 0}, {-1, 3}, {-1, 1}}},
                      OrderCase{8, false, {{9, 9}, {9, 9}, {9, 9}}}));

TEST(TLabelSettingsModel, PaperExtentsFallBackAndSpanPages)
{
    TLabel label;
    TLabelSettings& s = label.Settings;
    ReadPaperExtents(s, label);
    EXPECT_EQ(s.MinPaperX, 1000);
    EXPECT_EQ(s.MaxPaperY, 141400);

    // The query is a global hook, so it is put back right after the read and before the checks.
    const TPaperExtentQuery saved = PaperExtentQuery;
    PaperExtentQuery = [](const TLabel&, bool maximum) -> long {
        // Both extents travel in one value, X in the low 16 bits and Y above them. They are
        // multiplied by 10 on reading, so 1000 becomes 10000.
        return maximum ? (1000L | (3000L << 16)) : (100L | (200L << 16));
    };
    s.MultibandPrinting = true;
    s.BandCount = 3;
    s.BandOverlap = 500;
    ReadPaperExtents(s, label);
    PaperExtentQuery = saved;
    // Three bands of 10000 overlap twice by 500: 30000 - 1000 = 29000. The minimum is 3 x 1000
    // with no overlap taken off, and Y does not grow with the bands.
    EXPECT_EQ(s.MaxPaperX, 29000);
    EXPECT_EQ(s.MinPaperX, 3000);
    EXPECT_EQ(s.MaxPaperY, 30000);
}

TEST(TLabelSettingsModel, CopyingKeepsTheDestinationsOwnParts)
{
    // The source is on the heap so that it can be destroyed before the checks; the copied lists
    // must not depend on it.
    auto source = std::make_unique<TLabel>();
    TLabel destination;
    source->Settings.LabelSize = {1234, 567};
    source->Settings.RevisionList = {"1,1,a,b,c"};
    source->Settings.SaveHistory.resize(1);
    TGuideLine line;
    line.Y = 50;
    destination.Settings.GuideLines = {line};
    destination.Settings.PrintedInJob = 9;
    destination.Settings = source->Settings;
    source.reset();
    EXPECT_EQ(destination.Settings.LabelSize, (TSizePair{1234, 567}));
    // The owner, the guide lines and the job counter belong to the destination and must survive
    // the assignment, or the settings would point at the destroyed source label.
    EXPECT_EQ(destination.Settings.Owner, &destination);
    ASSERT_EQ(destination.Settings.GuideLines.size(), 1u);
    EXPECT_EQ(destination.Settings.PrintedInJob, 9);
    EXPECT_EQ(destination.Settings.RevisionList, std::vector<std::string>{"1,1,a,b,c"});
    EXPECT_EQ(destination.Settings.SaveHistory.size(), 1u);
}

// A password whose scrambled form would hold a zero byte is kept whole.
TEST_F(StreamFixture, PasswordsSurviveTheirScrambledForm)
{
    // The byte that scrambles to 0 at the first position of key "vorn".
    const char zeroByte = char(256 - 17 - ('v' & 0x0F));
    for (const std::string& password : {std::string("secret"), std::string(1, zeroByte) + "abc",
                                        std::string("x") + zeroByte + zeroByte}) {
        TLabel label;
        label.Settings.PasswordSet = 1;
        label.Settings.Password = password;
        TStore store;
        ASSERT_TRUE(Write(label, Form::Slots, store));
        TLabel back;
        ASSERT_TRUE(Read(back, Form::Slots, store));
        EXPECT_EQ(back.Settings.Password, password);
    }
}

TEST_F(StreamFixture, ReadSettingsKeepTheirChecks)
{
    DeskTop.EnableCopies = false;
    TLabel label;
    // Writing stores these values as they are and reading corrects them: negative offsets become
    // 0, no side becomes one, and order 8, past the last valid 7, becomes 0. The leading side
    // makes reading start on side 2.
    label.Settings.LabelOffset = {-40, -1};
    label.Settings.SideCount = 0;
    label.Settings.LabelProcessingOrder = 8;
    label.Settings.LeadingSide = true;
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    const int savedMode = DeskTop.LabelViewMode;
    DeskTop.LabelViewMode = 1;
    DeskTop.UseFormOnLabelCreate = "Roll 4";
    TLabel back;
    ASSERT_TRUE(Read(back, Form::Slots, store));
    // The desktop settings are shared by all tests, so these two are put back before any check.
    DeskTop.LabelViewMode = savedMode;
    DeskTop.UseFormOnLabelCreate.clear();
    EXPECT_EQ(back.Settings.LabelOffset, (TSizePair{0, 0}));
    EXPECT_EQ(back.Settings.SideCount, 1);
    EXPECT_EQ(back.Settings.LabelProcessingOrder, 0);
    EXPECT_EQ(back.Settings.CurrentSide, 2);
    EXPECT_EQ(back.Settings.FormName, "Roll 4");
    // Every change note of the table is newer than the base version.
    EXPECT_NE(back.Settings.ChangeNotes.find("Epson support implemented."), std::string::npos);
    EXPECT_EQ(std::count(back.Settings.ChangeNotes.begin(), back.Settings.ChangeNotes.end(), '\n'), 35);
}

TEST_F(StreamFixture, ALabelReadAgainHasItsGuideLinesAndObjectsOnce)
{
    TLabel label;
    Fill(label);
    label.Settings.GuideLines.resize(2);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    TLabel back;
    ASSERT_TRUE(Read(back, Form::Slots, store));
    // The second read goes into a label that is already filled. It has to replace the lists and
    // not append to them, or there would be 4 guide lines instead of 2.
    ASSERT_TRUE(Read(back, Form::Slots, store));
    EXPECT_EQ(back.Settings.GuideLines.size(), 2u);
    EXPECT_EQ(back.Settings.SaveHistory.size(), 1u);
    EXPECT_EQ(back.GetObjects().size(), label.GetObjects().size());
    EXPECT_EQ(back.GetVariables().size(), label.GetVariables().size());
}

TEST_F(StreamFixture, SavingAfterAnotherProgramAddsOneHistoryEntry)
{
    TLabel label;
    TSaveHistoryEntry other;
    other.ProductCode = 5;
    std::strcpy(other.ProductName, "Other");
    std::strcpy(other.Version, "1.0");
    other.Time = 1234;
    label.Settings.SaveHistory = {other};
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    // The first write adds an entry because the last one belongs to another program. The second
    // finds its own entry last and adds none, so the history holds 2 and not 3.
    ASSERT_TRUE(Write(label, Form::Slots, store));
    TLabel back;
    ASSERT_TRUE(Read(back, Form::Slots, store));
    ASSERT_EQ(back.Settings.SaveHistory.size(), 2u);
    EXPECT_EQ(back.Settings.SaveHistory[0].Time, 1234u);
    EXPECT_STREQ(back.Settings.SaveHistory[1].ProductName, "KavexDesigner");
    EXPECT_STREQ(back.Settings.SaveHistory[1].Version, "2.5.0");
    EXPECT_EQ(back.Settings.SaveHistory[1].ProductCode, 6);
}

} // namespace

}  // namespace t_label_settings_test
