// The label model: construction and destruction, the object list with its
// selection and drawing order, clearing for a stock, format lookup, the
// drawing origin of each scale and the rectangle test.
#include "designer/model/document/TLabel.h"

#include "tests/designer/NeighbourTestSupport.h"

#include "designer/model/objects/TObject.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"

#include <set>

namespace t_label_model_test {

namespace {

using neighbourtest::InstallPrinter;
using neighbourtest::TRunLogCapture;

// An object that counts its destructions by id.
class TCountedObject : public TObject {
public:
    TCountedObject(TLabel* label, int32_t id, int32_t w, int32_t h, std::multiset<int32_t>& deleted)
        : TObject(label, id, 0, 0, w, h), deleted_(deleted)
    {
        // The name is "O" plus the id, such as "O4", and the lookups by name further down rely on
        // it.
        Name = std::to_string(id);
        Name.insert(Name.begin(), 'O');
    }
    // The set is held by reference and has to outlive every object, so the tests declare it before
    // the label. Being a multiset, it would show an id entered twice. Id belongs to the base class
    // and is still valid while this destructor runs.
    ~TCountedObject() override { deleted_.insert(Id); }

private:
    std::multiset<int32_t>& deleted_;
};

std::vector<int32_t> Ids(const std::vector<TObject*>& objects)
{
    std::vector<int32_t> ids;
    for (const TObject* o : objects)
        ids.push_back(o->Id);
    return ids;
}

TEST(TLabelModel, ConstructionAndDestructionWriteTheRunLog)
{
    TRunLogCapture log;
    {
        TLabel label;
        EXPECT_TRUE(log.Has("TLabel Constructor \r\n"));
        EXPECT_FALSE(log.Has("TLabel Destructor"));
    }
    EXPECT_TRUE(log.Has("TLabel Destructor \r\n"));
}

TEST(TLabelModel, ANewLabelStartsWithItsDefaults)
{
    // The null barcode engine expected further down depends on this global being unset, so the
    // test stops here if something left it set.
    ASSERT_EQ(BarServer, nullptr);
    TLabel label;
    EXPECT_EQ(label.GetFileVersion(), 29);
    EXPECT_EQ(label.GetZoom(), 100);
    EXPECT_EQ(label.FitMode, 0);
    EXPECT_EQ(label.GetObjectCounter(), 1);
    EXPECT_EQ(label.Orientation, 0);
    EXPECT_EQ(label.LabelSetupPending, 1);
    EXPECT_EQ(label.NewLabel, 1);
    EXPECT_EQ(label.DataMode, -1);
    EXPECT_EQ(label.GetUndoCount(), 0);
    EXPECT_EQ(label.GetUndoneCount(), 0);
    EXPECT_EQ(label.GetUndoCurrent(), 0);
    EXPECT_EQ(label.CurrentScale, &label.ScreenScale);
    EXPECT_EQ(label.GetKind(), LabelKindLabel);
    // Without the barcode engine and without a default printer.
    EXPECT_EQ(label.GetBarServer(), nullptr);
    EXPECT_FALSE(label.GetPrinter().IsBound());
    EXPECT_EQ(label.Settings.LabelCount, (TSizePair{1, 1}));

    TLabel stock(LabelKindStock);
    EXPECT_TRUE(stock.IsStock());
    EXPECT_EQ(stock.Settings.LabelCount, (TSizePair{-1, -1}));
    EXPECT_NE(stock.Orientation, 0);
}

TEST(TLabelModel, ANewLabelBindsTheDefaultPrinterWhenThereIsOne)
{
    InstallPrinter("Kavex Virtual Printer", true);
    TLabel label;
    EXPECT_TRUE(label.GetPrinter().IsBound());
    EXPECT_EQ(label.GetPrinter().DeviceName, "Kavex Virtual Printer");
    TLabel stock(LabelKindStock);
    // Having a default printer leaves the label count of a stock at -1, -1, the same as without
    // one.
    EXPECT_EQ(stock.Settings.LabelCount, (TSizePair{-1, -1}));
}

TEST(TLabelModel, AddObjectKeepsAreaOrderSelectionAndDrawingOrder)
{
    // The set lives outside the inner block, so the label's destructor has deleted the remaining
    // objects before the final comparison. Object 2 is already gone by then through RemoveObject
    // and must not appear a second time.
    std::multiset<int32_t> deleted;
    {
        TLabel label;
        // Areas 400, 100, 100, 900: the list runs by area, ties by id.
        auto* a = new TCountedObject(&label, 4, 20, 20, deleted);
        auto* b = new TCountedObject(&label, 7, 10, 10, deleted);
        auto* c = new TCountedObject(&label, 2, 10, 10, deleted);
        auto* d = new TCountedObject(&label, 3, 30, 30, deleted);
        // Selected and moving objects both belong in the selection; a and c are left as
        // constructed and stay out of it.
        b->EditState = EditSelected;
        d->EditState = EditMoving;
        for (TObject* o : {static_cast<TObject*>(a), static_cast<TObject*>(b), static_cast<TObject*>(c),
                           static_cast<TObject*>(d)})
            label.AddObject(o, false);
        EXPECT_EQ(Ids(label.GetObjects()), (std::vector<int32_t>{2, 7, 4, 3}));
        EXPECT_EQ(Ids(label.GetSelection()), (std::vector<int32_t>{7, 3}));
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{4, 7, 2, 3}));
        EXPECT_EQ(a->ZOrder, 0);
        EXPECT_EQ(d->ZOrder, 3);
        // The counter stands one past the highest id added: 7 + 1 = 8.
        EXPECT_EQ(label.GetObjectCounter(), 8);
        // Adding an object twice changes nothing.
        label.AddObject(a, false);
        EXPECT_EQ(label.GetObjects().size(), 4u);

        // Out and back in at its remembered place.
        label.RemoveObject(b, false);
        // Removing without deletion leaves the object alive with its place still in ZOrder, here
        // 1. The next AddObject uses that place to put it back between 4 and 2.
        EXPECT_EQ(b->ZOrder, 1);
        EXPECT_EQ(Ids(label.GetObjects()), (std::vector<int32_t>{2, 4, 3}));
        EXPECT_EQ(Ids(label.GetSelection()), (std::vector<int32_t>{3}));
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{4, 2, 3}));
        label.AddObject(b, false);
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{4, 7, 2, 3}));
        // Object 7 stands before 3 although it was added again later, so a returning object is not
        // simply appended to the selection.
        EXPECT_EQ(Ids(label.GetSelection()), (std::vector<int32_t>{7, 3}));

        // A remembered place past the end, or none, appends.
        label.RemoveObject(c, false);
        // Only three objects are left, so place 17 lies past the end and c goes last.
        c->ZOrder = 17;
        label.AddObject(c, false);
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{4, 7, 3, 2}));
        label.RemoveObject(a, false);
        a->ZOrder = -1;
        label.AddObject(a, false);
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{7, 3, 2, 4}));
        for (size_t i = 0; i < label.GetZOrder().size(); ++i)
            EXPECT_EQ(label.GetZOrder()[i]->ZOrder, int32_t(i));

        // Keeping the z-order: before the first object whose place is not
        // smaller.
        label.RemoveObject(d, false);
        EXPECT_EQ(d->ZOrder, 1);
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{7, 2, 4}));
        label.AddObject(d, true); // places 0, 2, 3 stand: d goes before 2
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{7, 3, 2, 4}));

        // Removing with deletion renumbers the rest.
        label.RemoveObject(c, true);
        EXPECT_EQ(deleted.count(2), 1u);
        EXPECT_EQ(Ids(label.GetZOrder()), (std::vector<int32_t>{7, 3, 4}));
        // The place of a drops from 3 to 2, because removal with deletion closes the gap that c
        // leaves.
        EXPECT_EQ(a->ZOrder, 2);
        EXPECT_EQ(label.FindObjectByName("O4"), a);
        EXPECT_EQ(label.FindObjectByName("O2"), nullptr);
        // Removing an object the label does not hold is harmless.
        label.RemoveObject(nullptr, true);
    }
    // Every object once, the selected ones included.
    EXPECT_EQ(deleted, (std::multiset<int32_t>{2, 3, 4, 7}));
}

TEST(TLabelModel, DependentNamesAreListedOnce)
{
    TLabel label;
    label.AddDependentName("A");
    label.AddDependentName("B");
    label.AddDependentName("A");
    EXPECT_EQ(label.GetDependentNames(), (std::vector<std::string>{"A", "B"}));
}

class FormatsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global list is shared by all tests in the process, so it is emptied before loading
        // and again after each test.
        GlobalFormats.clear();
        // A failed load ends the test before its body runs, which matters because the bodies take
        // front() of this list.
        ASSERT_GT(LoadFormatsDef(KAVEX_SOURCE_DIR "/resources/FORMATS.DEF", GlobalFormats), 0);
    }
    void TearDown() override { GlobalFormats.clear(); }
};

TEST_F(FormatsFixture, ClearForStockEmptiesTheLabelAndLeavesTheGlobalFormats)
{
    std::multiset<int32_t> deleted;
    const size_t globals = GlobalFormats.size();
    TLabel label;
    // The label gets its own copy of a global format under the same id. Clearing must destroy the
    // copy only, and the lookup at the end must then find the global entry again.
    label.GetFormats().push_back(std::make_unique<TFormat>(*GlobalFormats.front()));
    label.GetFormats().push_back(std::make_unique<TFormat>(900, TLumoContents("Own")));
    for (int32_t id = 1; id <= 3; ++id) {
        auto* o = new TCountedObject(&label, id, 10 * id, 10, deleted);
        o->EditState = id == 2 ? EditSelected : EditIdle;
        label.AddObject(o, false);
    }
    label.GetVariables().Add(new TVar(&label, 10001));
    label.GetOperators().push_back(new TOperator(label, 1));

    label.ClearForStock();
    EXPECT_TRUE(label.IsStock());
    EXPECT_TRUE(label.GetObjects().empty());
    EXPECT_TRUE(label.GetSelection().empty());
    EXPECT_TRUE(label.GetZOrder().empty());
    EXPECT_TRUE(label.GetVariables().empty());
    EXPECT_TRUE(label.GetOperators().empty());
    EXPECT_TRUE(label.GetFormats().empty());
    // This is checked while the label still exists, so the deletions come from ClearForStock and
    // not from the destructor.
    EXPECT_EQ(deleted, (std::multiset<int32_t>{1, 2, 3}));
    EXPECT_EQ(GlobalFormats.size(), globals);
    // The global formats still answer the lookup.
    EXPECT_EQ(label.FindFormat(GlobalFormats.front()->ID), GlobalFormats.front().get());
}

TEST_F(FormatsFixture, FindFormatPrefersTheLabelsOwnFormats)
{
    TLabel label;
    // The id leads to the global entry until the label holds its own copy, which then wins.
    // Addresses are compared because the two are copies of each other. An id found in neither list
    // gives null.
    const int32_t id = GlobalFormats.front()->ID;
    EXPECT_EQ(label.FindFormat(id), GlobalFormats.front().get());
    label.GetFormats().push_back(std::make_unique<TFormat>(*GlobalFormats.front()));
    EXPECT_EQ(label.FindFormat(id), label.GetFormats().front().get());
    EXPECT_EQ(label.FindFormat(12345), nullptr);
    // A new object takes the format of id 0.
    TObject o(&label, 1);
    // The object is on the stack and is never added to the label, so the label does not delete it.
    EXPECT_EQ(o.Format, label.FindFormat(0));
}

// The expected origins follow from three rules. Screen is scroll minus margin: 30 - 100 = -70 and
// 40 - 120 = -80. Printer is the negated sum of drawing origin and print offset: -(5 + 7) = -12
// and -(6 + 8) = -14. Memory is the negated margin alone, without the scroll.
TEST(TLabelModel, DrawOriginOfEachScale)
{
    TLabel label;
    label.ViewMargin = POINT{100, 120};
    label.ViewScroll = POINT{30, 40};
    label.DrawingOrigin = POINT{5, 6};
    label.PrintOffset = POINT{7, 8};
    label.ScreenScale.SetFromResolution(96, 96);
    label.PrinterScale.SetFromResolution(203, 203);
    // The resolution equals that of the screen scale, yet the expected origin differs, so the
    // resolution alone cannot decide which rule applies.
    label.MemoryScale.SetFromResolution(96, 96);
    TXY oneDot;
    oneDot.dotsPerMmX = 1.0;
    oneDot.dotsPerMmY = 1.0;
    TXY oneDotX = oneDot;
    // One dot per millimetre on both axes gives the same origin as the memory scale, although this
    // object is not one of the label's own. With 2 along y the screen rule applies instead.
    oneDotX.dotsPerMmY = 2.0;
    const struct {
        const char* what;
        TXY* scale;
        POINT expected;
    } cases[] = {
        {"screen", &label.ScreenScale, {-70, -80}},
        {"printer", &label.PrinterScale, {-12, -14}},
        {"memory", &label.MemoryScale, {-100, -120}},
        {"one dot per millimetre", &oneDot, {-100, -120}},
        {"one dot along x only", &oneDotX, {-70, -80}},
    };
    for (const auto& c : cases) {
        label.CurrentScale = c.scale;
        const POINT origin = label.GetDrawOrigin();
        EXPECT_EQ(origin.x, c.expected.x) << c.what;
        EXPECT_EQ(origin.y, c.expected.y) << c.what;
    }
    // The two local scales are destroyed before the label, so the pointer is set back to a member
    // that lives as long as the label does.
    label.CurrentScale = &label.ScreenScale;
}

// Without touch, the second rectangle must lie wholly inside the frame, shared edges allowed, so
// the frame itself passes and 90 to 110 fails. With touch, an overlap with some area is enough: 90
// to 110 passes, while a rectangle starting at x = 100 shares only an edge and fails. Containment
// works one way, so a rectangle around the frame fails without touch.
TEST(TLabelModel, RectMeetsByTouchOrByContainment)
{
    const RECT frame{0, 0, 100, 100};
    const struct {
        RECT second;
        bool touch, expected;
    } cases[] = {
        {{10, 10, 20, 20}, false, true},    {{10, 10, 20, 20}, true, true},
        {{0, 0, 100, 100}, false, true},    {{90, 90, 110, 110}, false, false},
        {{90, 90, 110, 110}, true, true},   {{100, 0, 120, 10}, true, false}, // edges only touch
        {{-20, -20, 0, 0}, true, false},    {{200, 200, 300, 300}, true, false},
        {{-10, -10, 110, 110}, false, false}, {{-10, -10, 110, 110}, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLabel::RectMeets(frame, c.second, c.touch), c.expected)
            << c.second.left << "," << c.second.top << "," << c.second.right << "," << c.second.bottom << " touch "
            << c.touch;
}

} // namespace

}  // namespace t_label_model_test
