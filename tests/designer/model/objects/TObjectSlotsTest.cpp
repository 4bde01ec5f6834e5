// The base behaviour of the object's slots: copying, hit testing, the
// state description, the variable hooks without a variable, the data source
// check, the value cache and the colour, brush and pen helpers.
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/Gdi.h"

namespace t_object_slots_test {

namespace {

using objecttest::ObjectFixture;
using objecttest::SameRect;

// The source gets non-default values first, so each check shows whether Clone carried a field over
// or reset it. ErrorNumber survives while ErrorText, GroupId and the cache do not.
TEST_F(ObjectFixture, ACloneIsTheSameObjectWithoutItsRunTimeParts)
{
    TVar var(label.get(), 10001);
    TObject o(label.get(), 7, 10, 20, 30, 40);
    o.Name = "Seven";
    o.Var = &var;
    o.ErrorText = "broken";
    o.ErrorNumber = 1013;
    o.NoSizeLimits = 1;
    o.OldRecord = true;
    o.GroupId = 3;
    // Set to 0 here so that the 1 expected in the copy can only come from Clone: a copy starts out
    // stale whatever its source held.
    o.UnitsStale = 0;
    o.ResizeData.HorizontalSizes.Sizes = {100, 200};
    o.ResizeData.HorizontalSizes.Count = 2;
    o.AllocValueCache(3);
    std::unique_ptr<TObject> copy(o.Clone());
    EXPECT_EQ(copy->Id, 7);
    EXPECT_EQ(copy->GetName(), "Seven");
    EXPECT_TRUE(SameRect(copy->Rect, o.Rect));
    EXPECT_EQ(copy->Var, &var);
    EXPECT_EQ(copy->Format, o.Format);
    EXPECT_EQ(copy->ErrorNumber, 1013);
    EXPECT_EQ(copy->ErrorText, "");
    EXPECT_EQ(copy->NoSizeLimits, 0);
    EXPECT_FALSE(copy->OldRecord);
    EXPECT_EQ(copy->GroupId, 0);
    EXPECT_EQ(copy->Group, nullptr);
    EXPECT_EQ(copy->Bitmap, nullptr);
    EXPECT_TRUE(copy->ValueCache.empty());
    EXPECT_EQ(copy->UnitsStale, 1);
    // The allowed sizes are the copy's own, and so are those assigned.
    copy->ResizeData.HorizontalSizes.Sizes[0] = 5;
    // Writing 5 into the copy leaves 100 here, so the two size lists share no storage.
    EXPECT_EQ(o.ResizeData.HorizontalSizes.Sizes[0], 100);
    const int32_t steps[] = {2, 4};
    o.ResizeData.VerticalAxis.SetValues(steps, 2);
    // Built without a label on purpose: the assignment has to bring the label pointer along with
    // the sizes and steps.
    TResizeData assigned(nullptr);
    assigned = o.ResizeData;
    EXPECT_EQ(assigned.Label, label.get());
    EXPECT_EQ(assigned.VerticalAxis.Steps, (std::vector<int32_t>{2, 4}));
    EXPECT_FALSE(assigned.VerticalAxis.Horizontal);
    assigned.HorizontalSizes.Sizes[1] = 7;
    EXPECT_EQ(o.ResizeData.HorizontalSizes.Sizes[1], 200);
    // Both pointers lead to a local variable; they are dropped so that the destructors of the
    // object and its copy run without one.
    o.Var = nullptr;
    copy->Var = nullptr;
}

TEST_F(ObjectFixture, AGroupCopyKeepsTheNamesOfTheMembersOnly)
{
    // The id 1 is what gives the group its name "Group1", as nothing here assigns one.
    auto* group = new TGroup(label.get(), 1);
    label->AddObject(group, false);
    EXPECT_EQ(group->GetName(), "Group1");
    EXPECT_EQ(group->Type, ObjectGroup);
    EXPECT_EQ(group->ResizeData.TurnsWithObject, 0);
    TObject a(label.get(), 2);
    a.Name = "A";
    TObject b(label.get(), 3);
    b.Name = "B";
    // Clone turns these pointers into names: the copy has no members but lists "A" and "B" in the
    // same order.
    group->Members = {&a, &b};
    std::unique_ptr<TObject> copy(group->Clone());
    auto* copied = dynamic_cast<TGroup*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->Members.empty());
    EXPECT_EQ(copied->MemberNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(copied->GetName(), "Group1");
    // The members are locals that end with this test while the group stays in the label, so the
    // list must not keep their addresses.
    group->Members.clear();
}

TEST_F(ObjectFixture, HitTestTakesTheFrameSideAndPass)
{
    // The frame runs from 100 to 150 both ways, with the right and bottom edges outside: 149 hits,
    // 150 does not.
    TObject o(label.get(), 1, 100, 100, 50, 50);
    const struct {
        POINT p;
        bool hit;
    } points[] = {{{100, 100}, true}, {{149, 149}, true}, {{150, 120}, false}, {{120, 150}, false}, {{99, 120}, false}};
    for (const auto& c : points)
        EXPECT_EQ(o.HitTest(c.p), c.hit) << c.p.x << ", " << c.p.y;
    // Side, pass and group are spoiled one at a time, so each is shown to block the hit without
    // help from the others.
    o.Side = 2;
    EXPECT_FALSE(o.HitTest(POINT{120, 120}));
    o.Side = 1;
    o.Pass = 1;
    EXPECT_FALSE(o.HitTest(POINT{120, 120}));
    o.Pass = 0;
    TGroup group(label.get(), 2);
    // A member of a group cannot be picked by itself, not even by a rectangle that encloses it
    // completely.
    o.Group = &group;
    EXPECT_FALSE(o.HitTest(POINT{120, 120}));
    EXPECT_FALSE(o.MeetsRect(RECT{0, 0, 1000, 1000}));
    // The group is destroyed before the object, so the pointer has to go first; the last check
    // then shows that nothing else blocks the hit.
    o.Group = nullptr;
    EXPECT_TRUE(o.HitTest(POINT{120, 120}));
}

TEST_F(ObjectFixture, SlotsWithoutAVariableAnswerTheirDefaults)
{
    TObject o(label.get(), 1);
    // Starts non-empty to show that VarHook2 clears the string it is given, besides returning 0.
    std::string text = "stale";
    EXPECT_EQ(o.VarHook1(1), 0);
    EXPECT_EQ(o.VarHook2(1, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(o.VarHook3(true), 0);
    EXPECT_EQ(o.VarHook4(true, 1), 0);
    // The one hook in this list whose answer without a variable is 1.
    EXPECT_EQ(o.VarHook5(1, 2), 1);
    EXPECT_EQ(o.VarHook6(1), 0);
    EXPECT_EQ(o.VarHook7(1, 2), 0);
    EXPECT_EQ(o.VarHook8(1, 2), 0);
    EXPECT_EQ(o.VarHook9(1, 2), 0);
    EXPECT_EQ(o.CanUseDataSource(0), 0);
    EXPECT_EQ(o.GetMaxLength(), -1);
    // Points 0 to 8 lie in rows of three, so the column is the remainder plus one: 4 gives 2 and 8
    // gives 3. The loop runs one step past both ends, where the answer is -1.
    for (int i = -1; i <= 9; ++i)
        EXPECT_EQ(o.GetRefPointColumn(i), i < 0 || i > 8 ? -1 : i % 3 + 1) << i;
    // Without a variable the request for four entries is ignored.
    o.AllocValueCache(4);
    EXPECT_TRUE(o.ValueCache.empty());
    // Justification belongs to texts and barcodes with a variable.
    o.Type = ObjectText;
    o.SetJustification(true);
    EXPECT_FALSE(o.GetJustification());
}

TEST_F(ObjectFixture, TheDataSourceCheckByKind)
{
    TVar var(label.get(), 10001);
    struct Case {
        uint32_t type;
        int expected;
    };
    const Case cases[] = {{ObjectText, 0},   {ObjectBarcode, 0},     {ObjectParagraph, 0}, {ObjectRichText, 0},
                          {ObjectText320, 0}, {ObjectDataSource316, 0}, {ObjectBox, 1604},  {ObjectPicture, 1604},
                          {ObjectGroup, 1604}};
    // Each kind is asked twice. PrinterSideVariable lifts the refusal, so a box goes from 1604 to
    // 0 and the accepted kinds stay at 0.
    for (const Case& c : cases) {
        TObject o(label.get(), 1);
        o.Type = c.type;
        o.Var = &var;
        EXPECT_EQ(o.CanUseDataSource(0), c.expected) << c.type;
        o.PrinterSideVariable = true;
        EXPECT_EQ(o.CanUseDataSource(0), 0) << c.type;
        o.Var = nullptr;
    }
    // Overrides a single answer, so the paragraph that gave 0 in the table above gives 1616 here
    // for that reason alone. The same object as a text is accepted again.
    class TResident : public TObject {
    public:
        using TObject::TObject;
        bool UsesPrinterResident() override { return true; }
    };
    TResident paragraph(label.get(), 1);
    paragraph.Type = ObjectParagraph;
    paragraph.Var = &var;
    EXPECT_EQ(paragraph.CanUseDataSource(0), 1616);
    paragraph.Type = ObjectText;
    EXPECT_EQ(paragraph.CanUseDataSource(0), 0);
    paragraph.SetJustification(true);
    EXPECT_TRUE(paragraph.GetJustification());
    paragraph.AllocValueCache(3);
    EXPECT_EQ(paragraph.ValueCache.size(), 3u);
    // A new cache has a number for each entry, and each one starts at -1.
    EXPECT_EQ(paragraph.ValueCacheNumbers, (std::vector<int32_t>{-1, -1, -1}));
    paragraph.Var = nullptr;
}

TEST_F(ObjectFixture, DescribeNamesTheState)
{
    // The module holds just the two words that Describe needs here; it has to be current before
    // the first call.
    module = std::make_unique<TLanguageModule>("7576=Error\n7577=Not printed\n", "RESTST");
    CurrentLanguageModule = module.get();
    TObject o(label.get(), 1);
    std::string text = "Box";
    o.Describe(text);
    EXPECT_EQ(text, "Box");
    o.State = ObjectStateError;
    o.ErrorText = "outside the label";
    o.Describe(text);
    EXPECT_EQ(text, "Box / Error: outside the label");
    // Describe appends to the text it gets, so the text is put back first. ErrorText is still set
    // but is left out for an object that is not printed.
    text = "Box";
    o.State = ObjectStateNotPrinted;
    o.Describe(text);
    EXPECT_EQ(text, "Box / Not printed");
}

TEST_F(ObjectFixture, OutlineOutputWhilePrintingInMostModes)
{
    TObject o(label.get(), 1);
    EXPECT_FALSE(o.IsOutlineOutput(TDrawPass{TDrawTarget::Print}));
    // Without a production even a print pass gives no outline; with one, modes 0, 1 and 4 do.
    for (int mode : {0, 1, 2, 3, 4}) {
        TProduction production(label.get(), mode, nullptr);
        EXPECT_EQ(o.IsOutlineOutput(TDrawPass{TDrawTarget::Print, &production}), mode != 2 && mode != 3) << mode;
    }
}

TEST_F(ObjectFixture, ColoursFollowTheObjectsState)
{
    TObject o(label.get(), 1, 10, 10, 100, 100);
    const TColor c(BYTE(200), BYTE(10), BYTE(10));
    // The values fit adding 255 - 64 * level to each component, capped at 255: at level 1, 10
    // becomes 201 and 200 becomes 255. Level 4 and the out-of-range -1 leave the colour alone.
    const struct {
        int level;
        COLORREF expected;
    } shades[] = {{0, RGB(255, 255, 255)}, {1, RGB(255, 201, 201)}, {2, RGB(255, 137, 137)},
                  {3, RGB(255, 73, 73)},   {4, RGB(200, 10, 10)},   {-1, RGB(200, 10, 10)}};
    for (const auto& s : shades)
        EXPECT_EQ(o.GetShadeColor(c, s.level).GetValue(), s.expected) << s.level;

    o.Color = c;
    // The state goes before the editing: the not printed object is moving, yet gets 164 and 69,
    // halfway from 200 and 10 to 128. During in-place editing a frame starting at -10 turns red
    // although the state is normal.
    const struct {
        int32_t state, editState;
        RECT rect;
        COLORREF expected;
    } draws[] = {
        {ObjectStateNormal, EditIdle, {10, 10, 110, 110}, RGB(200, 10, 10)},
        {ObjectStateError, EditIdle, {10, 10, 110, 110}, RGB(255, 0, 0)},
        {ObjectStateNotPrinted, EditMoving, {10, 10, 110, 110}, RGB(164, 69, 69)},
        {ObjectStateNormal, EditMoving, {10, 10, 110, 110}, RGB(158, 95, 95)},
        {ObjectStateNormal, EditResizing, {10, 10, 110, 110}, RGB(158, 95, 95)},
        {ObjectStateNormal, EditInPlace, {-10, 10, 90, 110}, RGB(255, 0, 0)},
        {ObjectStateNormal, EditInPlace, {10, 10, 110, 110}, RGB(200, 10, 10)},
    };
    for (const auto& d : draws) {
        o.State = d.state;
        o.EditState = d.editState;
        o.Rect = d.rect;
        EXPECT_EQ(o.GetDrawColor().GetValue(), d.expected) << d.state << " " << d.editState;
    }
    // The printer gets the colour as it is.
    o.State = ObjectStateError;
    o.EditState = EditIdle;
    // The scale that CurrentScale points to is what tells printer from screen; on the screen this
    // error state gave red.
    label->CurrentScale = &label->PrinterScale;
    EXPECT_EQ(o.GetDrawColor().GetValue(), RGB(200, 10, 10));
    label->CurrentScale = &label->ScreenScale;

    // Codes that are no pattern give the stock hollow brush; no style, the
    // null pen.
    EXPECT_EQ(o.CreateFillBrush(c, 3), HBRUSH(GetStockObject(HOLLOW_BRUSH)));
    EXPECT_EQ(o.CreateFillBrush(c, 0), HBRUSH(GetStockObject(HOLLOW_BRUSH)));
    EXPECT_EQ(o.CreateLinePen(c, 2, 0), HPEN(GetStockObject(NULL_PEN)));
    // Unlike the stock brush, this one is newly created and belongs to the caller, who has to
    // delete it.
    HBRUSH solid = o.CreateFillBrush(c, 2);
    EXPECT_NE(solid, HBRUSH(GetStockObject(HOLLOW_BRUSH)));
    DeleteObject(solid);
}

} // namespace

}  // namespace t_object_slots_test
