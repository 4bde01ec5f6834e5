// The label's object list and selection: area order, click, band and touch
// band, toggling with the last selection bounds, select-all by type, Tab,
// and deleting with the reference check and the variable and function
// bookkeeping.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/objects/TObjectAnchor.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/variables/TEan128Operator.h"

namespace t_label_selection_test {

using namespace edittest;

namespace {

class Selection : public EditFixture {};

// ---------------------------------------------------------------- area order

TEST_F(Selection, TheListRunsBySmallerAreaThenSmallerId)
{
    // A, B and E all have an area of 10000 (100 x 100 and 1000 x 10), so their ids 3, 1 and 5
    // decide and B comes before A and E. C has 2500 and the line D has 0, which puts D and C in
    // front whatever their ids are.
    Add(3, "A", RECT{0, 0, 100, 100});
    Add(1, "B", RECT{500, 500, 600, 600});
    Add(2, "C", RECT{0, 0, 50, 50});
    Add(4, "D", RECT{0, 0, 0, 100}); // a line: no area
    Add(5, "E", RECT{0, 0, 1000, 10});
    EXPECT_EQ(Names(label->GetObjects()), (std::vector<std::string>{"D", "C", "B", "A", "E"}));
    // The drawing order is the order of adding.
    EXPECT_EQ(Names(label->GetZOrder()), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

// ---------------------------------------------------------------- band and click

struct BandCase {
    const char* name;
    // The corners may come in either order, as in the case "everything", which runs from 3000 back
    // to -10. A band without width and height is a click.
    RECT band;
    std::vector<std::string> selected;
};

class Band : public EditFixture, public ::testing::WithParamInterface<BandCase> {};

// The size of the band chooses the rule. In "inside" the band is 250 wide and takes only what it
// encloses, so Large, which it merely overlaps, stays out. In "touch" it is 8 wide and takes Small
// and Large, though it encloses neither. A click takes one object, the first hit in area order.
TEST_P(Band, SelectsInsideOrTouchingAndAClickOnlyTheSmallest)
{
    const BandCase& c = GetParam();
    // The large object is drawn last (on top); the click still finds the
    // small one first.
    Add(1, "Small", RECT{100, 100, 200, 200});
    Add(2, "Far", RECT{2000, 2000, 2100, 2100});
    Add(3, "Large", RECT{0, 0, 1000, 1000});
    const int count = label->SelectObjectsInRect(c.band, false, false);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(count, int(c.selected.size()));
    // The selection is also kept in each object's EditState, so the two have to agree for the
    // objects left out as well as for those taken.
    for (const TObject* o : label->GetObjects())
        EXPECT_EQ(o->EditState != EditIdle,
                  std::find(c.selected.begin(), c.selected.end(), o->Name) != c.selected.end())
            << o->Name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Band,
    ::testing::Values(BandCase{"inside", RECT{50, 50, 300, 300}, {"Small"}},
                      BandCase{"everything", RECT{3000, 3000, -10, -10}, {"Small", "Far", "Large"}},
                      BandCase{"touch", RECT{95, 95, 103, 103}, {"Small", "Large"}},
                      BandCase{"click", RECT{150, 150, 150, 150}, {"Small"}},
                      BandCase{"clickOnLargeOnly", RECT{500, 500, 500, 500}, {"Large"}},
                      BandCase{"empty", RECT{1500, 1500, 1600, 1600}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Selection, ObjectsOfTheOtherSideAndGroupMembersAreNotTaken)
{
    TObject* back = Add(1, "Back", RECT{100, 100, 200, 200});
    back->Side = 2;
    TObject* a = Add(2, "A", RECT{300, 100, 400, 200});
    TObject* b = Add(3, "B", RECT{500, 100, 600, 200});
    Group(4, "G", {a, b});
    // The band takes the group (its own test), which carries its members.
    EXPECT_EQ(label->SelectObjectsInRect(RECT{0, 0, 1000, 1000}, false, false), 3);
    // Names come in area order: A and B tie at 10000 and go by id, and the group, which spans
    // both, is larger. Back lies inside the band too, but its Side of 2 keeps it out of the count
    // of 3.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B", "G"}));
    EXPECT_EQ(back->EditState, EditIdle);
}

TEST_F(Selection, ToggleKeepsTheLastSelectionBoundsAsTheCommonPart)
{
    Add(1, "A", RECT{0, 0, 100, 100});
    Add(2, "B", RECT{50, 50, 250, 250});
    // Stale bounds, planted so that the next call has something to clear: a selection that does
    // not toggle resets them to an empty rectangle.
    label->LastSelectionBounds = RECT{1, 1, 2, 2};
    // The band ends at 120 and B reaches 250, so only A is enclosed.
    EXPECT_EQ(label->SelectObjectsInRect(RECT{-1, -1, 120, 120}, false, false), 1);
    EXPECT_TRUE(SameRect(label->LastSelectionBounds, RECT{}));
    // Toggling over both: A goes, B comes; the bounds start as A's and
    // keep what they share with B's.
    EXPECT_EQ(label->SelectObjectsInRect(RECT{-1, -1, 300, 300}, true, false), 1);
    EXPECT_EQ(Selected(), std::vector<std::string>{"B"});
    // A covers 0 to 100 and B covers 50 to 250 on both axes, so they share 50 to 100. The bounds
    // are therefore not the rectangle of what is selected now, which would be B's alone.
    EXPECT_TRUE(SameRect(label->LastSelectionBounds, RECT{50, 50, 100, 100}));
}

// Every call here has to cope with an empty object list, and deleting an empty selection must not
// leave an undo step behind.
TEST_F(Selection, ALabelWithoutObjectsSelectsNothing)
{
    EXPECT_EQ(label->SelectObjectsInRect(RECT{0, 0, 100, 100}, false, false), 0);
    EXPECT_EQ(label->SelectAllOfType(ObjectBase), 0);
    label->SelectNextObject(false);
    label->DeleteSelection();
    label->DeselectAll();
    EXPECT_TRUE(label->GetSelection().empty());
    EXPECT_TRUE(SameRect(label->GetSelectionRect(false), RECT{}));
    EXPECT_EQ(label->ObjectAt(POINT{5, 5}), nullptr);
    EXPECT_EQ(label->GetUndoCount(), 0);
}

// ---------------------------------------------------------------- select all

struct TypeCase {
    // ObjectBase works as a wildcard that matches boxes and lines too; the other values match
    // their own type only.
    uint32_t type;
    std::vector<std::string> selected;
};

class AllOfType : public EditFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(AllOfType, SelectsTheTypeOnTheCurrentSide)
{
    label->Settings.PaperSize2 = TSizePair{10000, 10000};
    label->AddObject(new TRectangle(label.get(), 1, 100, 100, 1000, 500, false, false, false), false);
    label->GetObjects().back()->Name = "Box";
    // The line has no height and so no area, which places it first in the expected order, before
    // Plain with 10000 and the larger Box.
    auto* line = new TRectangle(label.get(), 2, 100, 2000, 3000, 0, true, false, false);
    line->Name = "Line";
    label->AddObject(line, false);
    Add(3, "Plain", RECT{5000, 100, 5100, 200});
    Add(4, "Back", RECT{6000, 100, 6100, 200})->Side = 2;
    EXPECT_EQ(label->SelectAllOfType(GetParam().type), int(GetParam().selected.size()));
    EXPECT_EQ(Selected(), GetParam().selected);
    // Unlike toggling, which keeps the common part, select-all stores the rectangle around the
    // whole selection.
    EXPECT_TRUE(SameRect(label->LastSelectionBounds, label->GetSelectionRect(false)));
}

INSTANTIATE_TEST_SUITE_P(Cases, AllOfType,
                         ::testing::Values(TypeCase{ObjectBase, {"Line", "Plain", "Box"}}, TypeCase{ObjectBox, {"Box"}},
                                           TypeCase{ObjectLine, {"Line"}}, TypeCase{ObjectBarcode, {}}));

// ---------------------------------------------------------------- Tab

struct TabCase {
    const char* from; // selected before, or "" for none
    bool backwards;
    const char* to;
};

class Tab : public EditFixture, public ::testing::WithParamInterface<TabCase> {};

TEST_P(Tab, StepsThroughTheSideInAreaOrderAndWraps)
{
    Add(1, "S1", RECT{0, 0, 10, 10});
    Add(2, "S2", RECT{0, 0, 20, 20});
    Add(3, "S3", RECT{0, 0, 30, 30});
    // Back has an area of 225, between S1 with 100 and S2 with 400. Going from S1 straight to S2
    // therefore shows that the other side is skipped and not just sorted to the end.
    Add(4, "Back", RECT{0, 0, 15, 15})->Side = 2;
    const TabCase& c = GetParam();
    // An empty name leaves nothing selected, and stepping forward then starts at the smallest
    // object.
    if (*c.from)
        label->SetObjectSelected(label->FindObjectByName(c.from), true);
    label->SelectNextObject(c.backwards);
    EXPECT_EQ(Selected(), std::vector<std::string>{c.to});
}

// Wrapping is tested at both ends: forward from S3 to S1 and backwards from S1 to S3. An object
// selected on the other side stays the only one selected.
INSTANTIATE_TEST_SUITE_P(Cases, Tab,
                         ::testing::Values(TabCase{"", false, "S1"}, TabCase{"S1", false, "S2"},
                                           TabCase{"S3", false, "S1"}, TabCase{"S1", true, "S3"},
                                           TabCase{"S2", true, "S1"}, TabCase{"Back", false, "Back"}));

// ---------------------------------------------------------------- deleting

TEST_F(Selection, DeletingAnObjectOthersAreAnchoredOnIsRefused)
{
    TDetailRecorder messages;
    TObject* target = Add(1, "Target", RECT{0, 0, 100, 100});
    TObject* left = Add(2, "Left", RECT{200, 0, 300, 100});
    // An anchor refers to its target by name, not by pointer. One object uses the horizontal
    // anchor and the other the vertical one, because a reference on either axis must block the
    // deletion.
    left->Anchor.HorizontalKind = akObject;
    left->Anchor.HorizontalTarget = "Target";
    TObject* below = Add(3, "Below", RECT{0, 200, 100, 300});
    below->Anchor.VerticalKind = akObject;
    below->Anchor.VerticalTarget = "Target";
    label->SetObjectSelected(target, true);
    label->DeleteSelection();
    // One message covers the whole refusal: its parameter names the object that was to go, and the
    // attached code lists both objects that depend on it.
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].number, 1596);
    EXPECT_EQ(messages.Shown[0].parameter, "Name=Target");
    EXPECT_EQ(messages.Shown[0].codes,
              (std::vector<std::pair<int, std::string>>{{1597, "Objects=Left, Below"}}));
    EXPECT_EQ(label->GetObjects().size(), 3u);
    // The refusal widens the selection to the dependent objects. As nothing was removed, no undo
    // step may exist either.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Target", "Left", "Below"}));
    EXPECT_EQ(label->GetUndoCount(), 0);
}

TEST_F(Selection, ALockedObjectIsOnlyDeselected)
{
    TObject* locked = Add(1, "Locked", RECT{0, 0, 100, 100});
    locked->Locked = true;
    // Background points at an ordinary object of the list, so deleting that object would leave the
    // pointer dangling if the label did not clear it.
    label->Background = Add(2, "Free", RECT{200, 0, 300, 100});
    label->SelectAllOfType(ObjectBase);
    label->DeleteSelection();
    // The label forgets the object it deleted.
    EXPECT_EQ(label->Background, nullptr);
    EXPECT_EQ(Names(label->GetObjects()), std::vector<std::string>{"Locked"});
    EXPECT_EQ(locked->EditState, EditIdle);
    EXPECT_TRUE(label->GetSelection().empty());
    // The delete step copied the free object only.
    const TUndoData* entry = label->GetUndoEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Kind, UndoDelete);
    EXPECT_EQ(Names(entry->Objects), std::vector<std::string>{"Free"});
    // Ids are not given again after a deletion.
    EXPECT_EQ(label->NextObjectId(), 3);
}

TEST_F(Selection, DeletingTheLastRfidObjectClearsTheLabelsMarkAndUndoSetsIt)
{
    // A tag type whose identifier objects can show.
    RFIDTagTypeRecord uidTag;
    uidTag.TagID = 7;
    uidTag.Flags = 4;
    label->GetSVisor().SetRfidTables({uidTag}, {});
    TRFIDTag& tag = *label->GetRFIDTag();
    tag.SelectTag(7, false);
    TObject* rfid = Add(1, "Rfid", RECT{0, 0, 100, 100});
    rfid->DataSource = DataSourceRfid;
    rfid->RfidField = 1;
    Add(2, "Plain", RECT{200, 0, 300, 100});
    // The mark is worked out from the label's objects at this call. The tag type has to be
    // selected and the object's source and field set beforehand, or there would be nothing to
    // find.
    tag.RecheckRfidObjects(nullptr);
    EXPECT_TRUE(label->RfidObjectsPresent);
    label->SetObjectSelected(rfid, true);
    label->DeleteSelection();
    EXPECT_FALSE(label->RfidObjectsPresent);
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_TRUE(label->RfidObjectsPresent);
    // An object about to join the label keeps the mark.
    TObject outside(label.get(), 9, 0, 0, 10, 10);
    outside.DataSource = DataSourceRfid;
    outside.RfidField = 1;
    // The object is looked up by id again, because the pointer from before the deletion must not
    // be used after undo.
    label->SetObjectSelected(ById(1), true);
    label->DeleteSelection();
    // The deletion has just cleared the mark, so it is set by hand. With the outside object the
    // recheck keeps it; with null it finds no such object and clears it.
    label->RfidObjectsPresent = true;
    tag.RecheckRfidObjects(&outside);
    EXPECT_TRUE(label->RfidObjectsPresent);
    tag.RecheckRfidObjects(nullptr);
    EXPECT_FALSE(label->RfidObjectsPresent);
}

// What deleting an object does to its variable, by input kind and by how
// many objects use the variable.
struct VarCase {
    const char* name;
    int32_t inputType;
    int users;          // objects bound to the variable
    bool feedsFunction; // the variable is an input of a function
    // A variable goes when its last object goes, unless it feeds a function or comes from a
    // database; those two stay even with no object left.
    bool variableKept;
};

class DeleteVariable : public EditFixture, public ::testing::WithParamInterface<VarCase> {};

TEST_P(DeleteVariable, GoesWithItsLastUserOnlyAndComesBackWithUndo)
{
    const VarCase& c = GetParam();
    TVar* v = AddVar(20, c.inputType);
    TObject* deleted = Add(1, "Deleted", RECT{0, 0, 100, 100});
    Bind(deleted, v);
    // The deleted object is the first user, so the loop adds users - 1 others. With 2 users it
    // runs once and creates Other1 with id 3.
    for (int i = 1; i < c.users; ++i)
        Bind(Add(2 + i, ("Other" + std::to_string(i)).c_str(), RECT{200, 0, 300, 100}), v);
    std::unique_ptr<TOperator> consumer;
    if (c.feedsFunction) {
        consumer = std::make_unique<TOperator>(*label, 7);
        // The link has two ends, the function's input list and the variable's consumer list, and
        // both are set by hand here because this function is not in the label's own list.
        consumer->InVars.Add(v);
        v->GetConsumers().push_back(consumer.get());
    }
    label->SetObjectSelected(deleted, true);
    label->DeleteSelection();
    EXPECT_EQ(label->FindObjectById(1), nullptr);
    TVar* left = FindVarById(label->GetVariables(), 20);
    EXPECT_EQ(left != nullptr, c.variableKept);
    if (left) {
        // The use count follows the objects bound: the shared variable drops from 2 to 1, while
        // the database variable drops to 0 and is still kept.
        EXPECT_EQ(left->UseCount, c.users - 1);
    }

    // Undo brings the object back bound to the variable (the label's own
    // when it stayed, a copy of the saved one otherwise).
    ASSERT_EQ(label->Undo(true), 1);
    TObject* back = label->FindObjectById(1);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Var, nullptr);
    EXPECT_EQ(back->Var->ID, 20);
    // A variable that stayed must be used again as the same object. A second one with id 20 would
    // split its users between two variables.
    if (c.variableKept) {
        EXPECT_EQ(back->Var, left);
    }
    EXPECT_EQ(back->Var->UseCount, c.users);
    EXPECT_EQ(back->EditState, EditSelected);
    // The function is destroyed at the end of this test while the variable still belongs to the
    // label, so it has to be taken out of the consumer list first. Using v is valid here because
    // the only case with a function keeps its variable.
    if (consumer)
        v->GetConsumers().Detach(consumer.get());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeleteVariable,
                         ::testing::Values(VarCase{"promptedAlone", VarPrompted, 1, false, false},
                                           VarCase{"promptedShared", VarPrompted, 2, false, true},
                                           VarCase{"clockAlone", VarClock, 1, false, false},
                                           VarCase{"fixedFeedingAFunction", VarFixed, 1, true, true},
                                           VarCase{"database", VarDatabase, 1, false, true},
                                           VarCase{"richTextAlone", VarRichText, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A GS1-128 function with one input; objects bound to its outputs.
class Gs1Delete : public EditFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, since the lines below work on the label it provides.
        EditFixture::SetUp();
        input = AddVar(10, VarPrompted);
        op = new TEan128Operator(*label, 1, label->GetVariables(), true);
        op->InVars.Add(input);
        input->GetConsumers().push_back(op);
        OperatorListAdd(label->GetOperators(), op);
    }
    TVar* input = nullptr;
    TEan128Operator* op = nullptr;
};

TEST_F(Gs1Delete, TheLastUserTakesTheFunctionAlongAndUndoBringsItBack)
{
    // The ids are copied now because the function and its outputs no longer exist after the
    // deletion, and op must not be used from then on.
    const int32_t eanId = op->EAN->ID;
    const int32_t textId = op->TextEAN->ID;
    TObject* barcode = Add(1, "Barcode", RECT{0, 0, 1000, 500});
    Bind(barcode, op->EAN);
    label->SetObjectSelected(barcode, true);
    label->DeleteSelection();
    // The deletion runs up the chain: the barcode was the last user of any output, so the function
    // goes, then both outputs, then input 10, which fed nothing else.
    EXPECT_TRUE(label->GetOperators().empty());
    EXPECT_EQ(FindVarById(label->GetVariables(), eanId), nullptr);
    EXPECT_EQ(FindVarById(label->GetVariables(), textId), nullptr);
    EXPECT_EQ(FindVarById(label->GetVariables(), 10), nullptr);

    ASSERT_EQ(label->Undo(true), 1);
    ASSERT_EQ(label->GetOperators().size(), 1u);
    TOperator* restored = label->GetOperators()[0];
    EXPECT_EQ(restored->OperatorKind, OperatorGs1128);
    TObject* back = label->FindObjectById(1);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Var, nullptr);
    EXPECT_EQ(back->Var->ID, eanId);
    EXPECT_EQ(back->Var->UseCount, 1);
    // Undo has to restore the links as well as the objects: the output belongs to the function,
    // the input knows its consumer, and the label's list holds the very variable the barcode is
    // bound to.
    EXPECT_NE(FindVarById(restored->OutVars, eanId), nullptr);
    ASSERT_EQ(restored->InVars.size(), 1u);
    EXPECT_EQ(restored->InVars[0]->ID, 10);
    EXPECT_TRUE(restored->InVars[0]->GetConsumers().Contains(restored));
    EXPECT_EQ(FindVarById(label->GetVariables(), eanId), back->Var);

    // Redo deletes the object again (the function stays: redo removes
    // objects only) and a second undo binds it to the same variable.
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(label->FindObjectById(1), nullptr);
    // The count falls to 0 but the variable remains, since it is an output of the function that
    // stays.
    EXPECT_EQ(FindVarById(label->GetVariables(), eanId)->UseCount, 0);
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_EQ(label->FindObjectById(1)->Var, FindVarById(label->GetVariables(), eanId));
    EXPECT_EQ(label->GetOperators().size(), 1u);
}

TEST_F(Gs1Delete, AFunctionWhoseOtherOutputIsUsedStays)
{
    TObject* barcode = Add(1, "Barcode", RECT{0, 0, 1000, 500});
    Bind(barcode, op->EAN);
    // This second object keeps TextEAN in use, and that alone holds the function, its unused
    // output EAN and its input in the label. That is also why op may still be used after the
    // deletion.
    Bind(Add(2, "Text", RECT{0, 600, 1000, 700}), op->TextEAN);
    label->SetObjectSelected(barcode, true);
    label->DeleteSelection();
    ASSERT_EQ(label->GetOperators().size(), 1u);
    EXPECT_EQ(op->EAN->UseCount, 0);
    EXPECT_TRUE(label->GetVariables().Contains(op->EAN));
    EXPECT_TRUE(label->GetVariables().Contains(input));
    // The snapshot took no copy of the function: it is still there.
    EXPECT_TRUE(label->GetUndoEntry(0)->Functions.empty());
}

} // namespace

namespace {

class ObjectsRect : public edittest::EditFixture {};

TEST_F(ObjectsRect, UnitesObjectsPicturesOnlyAndAPrintedBackground)
{
    TObject* box = Add(1, "Box1", RECT{100, 100, 500, 400});
    box->Type = ObjectBox;
    TObject* picture = Add(2, "Picture1", RECT{1000, 2000, 1500, 2600});
    picture->Type = ObjectPicture;
    // The union takes the outermost edges: left and top 100 from the box, right 1500 and bottom
    // 2600 from the picture. With true only objects of type ObjectPicture count, so the box drops
    // out.
    EXPECT_EQ(label->GetObjectsRect(false), (RECT{100, 100, 1500, 2600}));
    EXPECT_EQ(label->GetObjectsRect(true), (RECT{1000, 2000, 1500, 2600}));

    // A printed background joins at the printer scale when the label prints
    // opaque or the driver draws the printer-ready picture.
    TObject background(label.get(), 3, 0, 0, 9000, 5000);
    label->Background = &background;
    label->BackgroundPresent = true;
    label->PrintBackground = true;
    label->CurrentScale = &label->PrinterScale;
    EXPECT_EQ(label->GetObjectsRect(true), (RECT{1000, 2000, 1500, 2600}));
    label->Settings.OpaqueOutput = 1;
    // The background covers 0 to 9000 by 0 to 5000 and encloses the picture, so the union equals
    // the background. The checks after this take away one condition at a time, first the printer
    // scale and then PrintBackground, and each one alone removes it.
    EXPECT_EQ(label->GetObjectsRect(true), (RECT{0, 0, 9000, 5000}));
    label->CurrentScale = &label->ScreenScale;
    EXPECT_EQ(label->GetObjectsRect(true), (RECT{1000, 2000, 1500, 2600}));
    label->CurrentScale = &label->PrinterScale;
    label->PrintBackground = false;
    EXPECT_EQ(label->GetObjectsRect(true), (RECT{1000, 2000, 1500, 2600}));
    // The label outlives this local object, so the pointer is cleared before the object is
    // destroyed.
    label->Background = nullptr;
}

} // namespace

}  // namespace t_label_selection_test
