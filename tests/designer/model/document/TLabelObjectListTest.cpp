// The label's object containers and the questions asked of them: list
// order by area, drawing order on adding and removing, moving the selection
// to the top, the stock check, look-up by name, the names that block a
// deletion and the preparation of a text-bar change.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TOleObject.h"

namespace t_label_object_list_test {

using namespace edittest;

namespace {

// Reduces a list of objects to their ids in the list's order, so one expectation compares a whole
// order and a mismatch prints ids instead of pointers.
std::vector<int32_t> Ids(const std::vector<TObject*>& objects)
{
    std::vector<int32_t> ids;
    for (const TObject* o : objects)
        ids.push_back(o->Id);
    return ids;
}

// Reads the position stored in each object, not its index in the list. The two differ after an
// insertion that does not renumber, and the tests rely on seeing that difference.
std::vector<int32_t> ZOrders(const std::vector<TObject*>& objects)
{
    std::vector<int32_t> z;
    for (const TObject* o : objects)
        z.push_back(o->ZOrder);
    return z;
}

class ObjectList : public EditFixture {
protected:
    // Five objects 1..5 stacked bottom to top, positions current.
    void Stack()
    {
        // Widths of 10 to 50 at height 10 give areas of 100 to 500, so the list by area and the
        // drawing order both start out as 1, 2, 3, 4, 5.
        for (int32_t id = 1; id <= 5; ++id)
            Add(id, ("O" + std::to_string(id)).c_str(), RECT{0, 0, 10 * id, 10});
    }
};

TEST_F(ObjectList, ObjectsLieByAreaThenById)
{
    Add(3, "Tall", RECT{0, 0, 5, 30});  // 150
    Add(2, "Square", RECT{0, 0, 10, 10}); // 100
    Add(5, "SameB", RECT{0, 0, 20, 10}); // 200
    Add(4, "SameA", RECT{0, 0, 10, 20}); // 200
    // Objects 4 and 5 share the area 200, and the smaller id comes first although 5 was added
    // earlier.
    EXPECT_EQ(Ids(label->GetObjects()), (std::vector<int32_t>{2, 3, 4, 5}));
    // The drawing order is the order of adding.
    EXPECT_EQ(Ids(label->GetZOrder()), (std::vector<int32_t>{3, 2, 5, 4}));
}

struct ZCase {
    const char* name;
    int32_t zOrder;
    // Passed on as the second argument of AddObject. When true, the object keeps zOrder as given
    // even where that is not its index, as in KeepTop.
    bool keep;
    std::vector<int32_t> order;   // ids, bottom first
    std::vector<int32_t> zOrders; // positions afterwards
    // The index at which the object went in, as AddObject returns it: 2 for AtTwo, and 5 where it
    // was appended.
    int answer;
};

class ZOrderAdd : public ObjectList, public ::testing::WithParamInterface<ZCase> {};

TEST_P(ZOrderAdd, PlacesAndRenumbersAsAsked)
{
    const ZCase& c = GetParam();
    Stack();
    auto* o = new TObject(label.get(), 9, 0, 0, 1, 1);
    o->ZOrder = c.zOrder;
    EXPECT_EQ(label->AddObject(o, c.keep), c.answer);
    EXPECT_EQ(Ids(label->GetZOrder()), c.order);
    EXPECT_EQ(ZOrders(label->GetZOrder()), c.zOrders);
}

// AtTwo traced: 9 goes in at index 2 while 3, 4 and 5 still hold 2, 3 and 4, which gives 0, 1, 2,
// 2, 3, 4. PastEnd's 6 is rewritten to 5, but KeepTop's 9 stays 9 at index 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZOrderAdd,
    ::testing::Values(
        // No place, or one past the end: appended and renumbered.
        ZCase{"None", -1, false, {1, 2, 3, 4, 5, 9}, {0, 1, 2, 3, 4, 5}, 5},
        ZCase{"PastEnd", 6, false, {1, 2, 3, 4, 5, 9}, {0, 1, 2, 3, 4, 5}, 5},
        // At its place: the later objects keep their stale positions until
        // the next renumbering.
        ZCase{"AtTwo", 2, false, {1, 2, 9, 3, 4, 5}, {0, 1, 2, 2, 3, 4}, 2},
        ZCase{"AtEnd", 5, false, {1, 2, 3, 4, 5, 9}, {0, 1, 2, 3, 4, 5}, 5},
        // Keeping its level: before the first object not below it.
        ZCase{"KeepTwo", 2, true, {1, 2, 9, 3, 4, 5}, {0, 1, 2, 2, 3, 4}, 2},
        ZCase{"KeepTop", 9, true, {1, 2, 3, 4, 5, 9}, {0, 1, 2, 3, 4, 9}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectList, RemovedObjectsComeBackToTheirLevel)
{
    Stack();
    TObject* second = ById(2);
    TObject* fourth = ById(4);
    // With false the object leaves the list but is not destroyed, so both pointers stay usable and
    // the objects still carry their old positions for the way back.
    label->RemoveObject(fourth, false);
    label->RemoveObject(second, false);
    EXPECT_EQ(second->ZOrder, 1);
    EXPECT_EQ(fourth->ZOrder, 3);
    // Back in either order among objects whose positions are current.
    label->AddObject(fourth, true);
    // The stack now holds the positions 0, 2, 3 and 4, so the object with 1 goes in before object
    // 3, whose 2 is the first position not below it.
    label->AddObject(second, true);
    EXPECT_EQ(Ids(label->GetZOrder()), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    label->RenumberZOrder();
    EXPECT_EQ(ZOrders(label->GetZOrder()), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // Destroying renumbers the rest; the marker line takes its flag along.
    label->MarkerLinePresent = true;
    ById(5)->MarkerLine = true;
    // Object 3 is not the marker line, so its removal leaves the flag set; removing object 5 below
    // clears it.
    label->RemoveObject(ById(3), true);
    EXPECT_TRUE(label->MarkerLinePresent);
    label->RemoveObject(ById(5), true);
    EXPECT_FALSE(label->MarkerLinePresent);
    EXPECT_EQ(Ids(label->GetZOrder()), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(ZOrders(label->GetZOrder()), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ObjectList, SelectionGoesToTheTopInItsOwnOrder)
{
    Stack();
    for (int32_t id : {2, 3, 4})
        label->SetObjectSelected(ById(id), true);
    // The unselected 1 and 5 close up below the selection, and the positions are already
    // renumbered when the call returns.
    label->MoveSelectionToTop();
    EXPECT_EQ(Ids(label->GetZOrder()), (std::vector<int32_t>{1, 5, 2, 3, 4}));
    EXPECT_EQ(ZOrders(label->GetZOrder()), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

struct StockCase {
    const char* name;
    const char* pictureFile; // null: no picture
    bool ole;
    bool background;
    bool backgroundEmbedded;
    bool allowed;
};

class SaveAsStock : public ObjectList, public ::testing::WithParamInterface<StockCase> {};

TEST_P(SaveAsStock, RefusesWhatAStockCannotKeep)
{
    const StockCase& c = GetParam();
    Add(1, "Box", RECT{0, 0, 10, 10});
    if (c.pictureFile) {
        auto* picture = new TGraphics(label.get(), 2);
        picture->FileName = TLumoContents(c.pictureFile);
        label->AddObject(picture, false);
    }
    if (c.ole)
        label->AddObject(new TOleObject(label.get(), 3), false);
    TGraphics background(label.get(), 4);
    if (c.background) {
        label->Background = &background;
        label->BackgroundPresent = true;
        label->BackgroundEmbedded = c.backgroundEmbedded;
    }
    EXPECT_EQ(label->CanSaveAsStock(), c.allowed);
    // The background is a local of this test while the label belongs to the fixture and lives
    // longer, so the pointer is cleared before the local goes away.
    label->Background = nullptr;
}

// The refused cases set one obstacle apiece, so a failure points at a single condition. The two
// background cases differ only in whether the background is embedded.
INSTANTIATE_TEST_SUITE_P(Cases, SaveAsStock,
                         ::testing::Values(StockCase{"Plain", nullptr, false, false, false, true},
                                           StockCase{"PictureFile", "/tmp/logo.bmp", false, false, false, true},
                                           StockCase{"EmbeddedPicture", "", false, false, false, false},
                                           StockCase{"Ole", nullptr, true, false, false, false},
                                           StockCase{"LinkedBackground", nullptr, false, true, false, true},
                                           StockCase{"EmbeddedBackground", nullptr, false, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectList, NamesAreFoundWithoutRegardToCase)
{
    TObject* price = Add(1, "Price", RECT{0, 0, 10, 10});
    EXPECT_EQ(label->FindObjectByName("PRICE"), price);
    EXPECT_EQ(label->FindObjectByName("price"), price);
    EXPECT_EQ(label->FindObjectByName("Pric"), nullptr);
    // The object of the in-place editor is not in the list but is found.
    TObject outside(label.get(), 7, 0, 0, 5, 5);
    outside.Name = "Edited";
    TEditedObjectLink link(&outside);
    label->OnScreenEdit = &link;
    EXPECT_EQ(label->FindObjectByName("EDITED"), &outside);
    EXPECT_EQ(label->FindObjectInList({}, "Price"), nullptr);
    // Clearing the link keeps the label from pointing at a local that is about to end, and shows
    // that the object was found through the link alone.
    label->OnScreenEdit = nullptr;
    EXPECT_EQ(label->FindObjectByName("Edited"), nullptr);
}

TEST_F(ObjectList, DependentNamesJoinOnceEach)
{
    EXPECT_EQ(label->JoinDependentNames(), "");
    label->AddDependentName("A");
    label->AddDependentName("B");
    label->AddDependentName("A");
    EXPECT_EQ(label->JoinDependentNames(), "A, B");
    label->ClearDependentNames();
    EXPECT_EQ(label->JoinDependentNames(), "");
}

TEST_F(ObjectList, TypesAndASelectionChange)
{
    TObject* a = Add(1, "A", RECT{0, 0, 10, 10});
    TObject* b = Add(2, "B", RECT{20, 5, 40, 30});
    TObject* locked = Add(3, "L", RECT{50, 0, 60, 8});
    locked->Locked = true;
    a->Type = ObjectText;
    EXPECT_TRUE(label->HasObjectOfType(ObjectText));
    EXPECT_FALSE(label->HasObjectOfType(ObjectBarcode));
    for (TObject* o : {a, b, locked})
        label->SetObjectSelected(o, true);
    EXPECT_EQ(label->CountSelectedOfType(ObjectText), 1);

    label->BeginSelectionChange();
    // The right edge 60 comes from the locked object alone, so that object counts for the saved
    // rectangle although it is not set moving.
    EXPECT_TRUE(SameRect(label->SavedSelectionRect, RECT{0, 0, 60, 30}));
    EXPECT_EQ(a->EditState, EditMoving);
    EXPECT_EQ(b->EditState, EditMoving);
    EXPECT_EQ(locked->EditState, EditSelected);
    // One undo entry holding the selection.
    EXPECT_EQ(label->GetUndoCount(), 1);
}

// An object that notes its drawing and font steps.
class TSteppedObject : public TObject {
public:
    TSteppedObject(TLabel* label, int32_t id, std::string& log)
        : TObject(label, id, 0, 0, 10 * id, 10), log_(log)
    {
    }
    void Draw(TDC&, const RECT&, const TDrawPass&) override { log_ += "d" + std::to_string(Id); }
    void StepFontSize(bool up) override { log_ += (up ? "+" : "-") + std::to_string(Id); }

private:
    // Shared by the objects of one test, so it records the order of steps across them. The string
    // has to outlive any drawing or font step.
    std::string& log_;
};

TEST_F(ObjectList, FontStepsDrawBeforeAndAfterAndSkipLocked)
{
    std::string log;
    for (int32_t id = 1; id <= 3; ++id) {
        auto* o = new TSteppedObject(label.get(), id, log);
        o->Locked = id == 2;
        label->AddObject(o, false);
        label->SetObjectSelected(o, true);
    }
    TCanvas canvas;
    label->StepSelectionFontSize(*canvas, true, TDrawPass{});
    // Objects 1 and 3 are drawn, then both are stepped, then both are drawn again. The locked
    // object 2 appears nowhere, though it is selected.
    EXPECT_EQ(log, "d1d3+1+3d1d3");
    log.clear();
    label->StepSelectionFontSize(*canvas, false, TDrawPass{});
    EXPECT_EQ(log, "d1d3-1-3d1d3");
}

} // namespace

}  // namespace t_label_object_list_test
