// The label's undo ring: index arithmetic and the entry limit, redo dropped
// by a new step, every kind applied and inverted, group re-linking, the
// objects a snapshot never copies, the picture limit and who owns what.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TGraphics.h"


namespace t_label_undo_test {

using namespace edittest;

namespace {

class Undo : public EditFixture {
protected:
    // Records a modify step for one object and moves it right by 10.
    void Step(int32_t id)
    {
        // Undo swaps other objects into the label, so a pointer held from before may no longer be
        // the label's own. The helpers therefore look the object up by its id each time.
        TObject* o = ById(id);
        // The step is recorded before the change, so that the entry holds the rectangle to go back
        // to.
        label->SaveUndoForObject(UndoModify, o);
        o->Rect.left += 10;
        o->Rect.right += 10;
    }
    int32_t LeftOf(int32_t id) const { return ById(id)->Rect.left; }
};

// ---------------------------------------------------------------- the ring

struct RingCase {
    int steps;
    int count;
    int current;
};

class Ring : public Undo, public ::testing::WithParamInterface<RingCase> {};

TEST_P(Ring, KeepsTheNewestTwentyStepsAndWraps)
{
    const RingCase& c = GetParam();
    Add(1, "A", RECT{0, 0, 100, 100});
    for (int i = 0; i < c.steps; ++i)
        Step(1);
    EXPECT_EQ(label->GetUndoCount(), c.count);
    EXPECT_EQ(label->GetUndoCurrent(), c.current);
    EXPECT_EQ(label->GetUndoneCount(), 0);
    // Every recorded step can be undone, once each, newest first.
    for (int i = 0; i < c.count; ++i) {
        ASSERT_EQ(label->Undo(true), 1) << i;
        // Each undo takes back one move of 10. With 45 steps the first undo gives 440 and the
        // twentieth 250; the 25 oldest moves are no longer in the ring and stay in the position.
        EXPECT_EQ(LeftOf(1), 10 * (c.steps - 1 - i));
    }
    EXPECT_EQ(label->Undo(true), 0);
    EXPECT_EQ(label->GetUndoneCount(), c.count);
    for (int i = 0; i < c.count; ++i)
        ASSERT_EQ(label->Redo(), 1) << i;
    EXPECT_EQ(label->Redo(), 0);
    EXPECT_EQ(LeftOf(1), 10 * c.steps);
}

// Twenty steps fill the ring and bring the index back to 0; 45 steps go round twice and end at 5,
// with the count still 20.
INSTANTIATE_TEST_SUITE_P(Steps, Ring,
                         ::testing::Values(RingCase{0, 0, 0}, RingCase{1, 1, 1}, RingCase{19, 19, 19},
                                           RingCase{20, 20, 0}, RingCase{21, 20, 1}, RingCase{45, 20, 5}));

TEST_F(Undo, ANewStepDropsTheRedoEntries)
{
    Add(1, "A", RECT{0, 0, 100, 100});
    for (int i = 0; i < 3; ++i)
        Step(1);
    ASSERT_EQ(label->Undo(true), 1);
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_EQ(label->GetUndoneCount(), 2);
    Step(1);
    // Three steps less the two undone ones, plus the new one, make 2. The new step takes slot 1,
    // and slot 2, which held the last of the undone steps, is empty.
    EXPECT_EQ(label->GetUndoCount(), 2);
    EXPECT_EQ(label->GetUndoneCount(), 0);
    EXPECT_EQ(label->GetUndoCurrent(), 2);
    EXPECT_EQ(label->GetUndoEntry(2), nullptr);
    EXPECT_EQ(label->Redo(), 0);
    ASSERT_EQ(label->Undo(true), 1);
    // The three moves led to 30, the two undos back to 10 and the new move to 20, so taking that
    // one back gives 10 again.
    EXPECT_EQ(LeftOf(1), 10);
}

// ---------------------------------------------------------------- the kinds

TEST_F(Undo, UndoingACreationRemovesTheObjectAndRedoAddsACopySelected)
{
    TObject* before = Add(1, "Before", RECT{0, 0, 100, 100});
    label->SetObjectSelected(before, true);
    // PushUndo keeps the ids selected at this moment for the next step that is recorded. That is
    // how undoing the creation selects Before again, although DeselectAll follows.
    label->PushUndo(UndoIdSnapshot);
    label->DeselectAll();
    auto* made = new TObject(label.get(), 2, 500, 500, 50, 50);
    made->NeedsRecalc = 0;
    made->Name = "Made";
    made->SetSelected(true);
    label->AddObject(made, false);
    // A creation is recorded after the object has joined the label, in contrast to a modification,
    // whose entry is made before the change.
    label->SaveUndoForObject(UndoCreate, made);

    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_EQ(ById(2), nullptr);
    EXPECT_EQ(Selected(), std::vector<std::string>{"Before"});
    // The object taken out belongs to the entry now.
    const TUndoData* entry = label->GetUndoEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Kind, UndoDelete);
    ASSERT_EQ(entry->Objects.size(), 1u);
    EXPECT_EQ(entry->Objects[0], made);

    ASSERT_EQ(label->Redo(), 1);
    TObject* again = ById(2);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, made);
    EXPECT_EQ(again->Name, "Made");
    EXPECT_TRUE(SameRect(again->Rect, RECT{500, 500, 550, 550}));
    EXPECT_EQ(Selected(), std::vector<std::string>{"Made"});
    EXPECT_EQ(label->GetUndoEntry(0)->Kind, UndoCreate);
    // The drawing order is kept.
    EXPECT_EQ(Names(label->GetZOrder()), (std::vector<std::string>{"Before", "Made"}));
}

TEST_F(Undo, AModifyEntrySwapsAndSelectsTheSavedIds)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    Add(2, "B", RECT{200, 0, 300, 100});
    // Background is a plain pointer to one of the label's objects. The swap takes A out of the
    // label, so the pointer has to move to the object that takes its place, which is checked after
    // the undo and again after the redo.
    label->Background = a;
    label->SetObjectSelected(a, true);
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoModify, {a, ById(2)});
    a->Rect = RECT{0, 0, 400, 400};
    label->DeselectAll();
    // Selecting B just before the undo shows that the selection afterwards comes from the saved
    // ids and not from what is selected at the time.
    label->SetObjectSelected(ById(2), true);

    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_TRUE(SameRect(ById(1)->Rect, RECT{0, 0, 100, 100}));
    EXPECT_EQ(Selected(), std::vector<std::string>{"A"});
    EXPECT_EQ(label->GetUndoEntry(0)->Kind, UndoModify);
    // The label's references follow the swap.
    EXPECT_EQ(label->Background, ById(1));
    // The changed object went into the entry in place of its copy.
    const std::vector<TObject*>& kept = label->GetUndoEntry(0)->Objects;
    EXPECT_NE(std::find(kept.begin(), kept.end(), a), kept.end());
    EXPECT_NE(ById(1), a);
    ASSERT_EQ(label->Redo(), 1);
    // A now covers 160000 against the 10000 of B, which is why it comes after B in the list
    // checked below.
    EXPECT_TRUE(SameRect(ById(1)->Rect, RECT{0, 0, 400, 400}));
    EXPECT_EQ(label->Background, ById(1));
    label->Background = nullptr;
    // The list stays in area order after the swaps.
    EXPECT_EQ(Names(label->GetObjects()), (std::vector<std::string>{"B", "A"}));
}

TEST_F(Undo, KeyboardMovesSelectTheSavedIdsThenTheRestoredObjects)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    Add(3, "C", RECT{400, 0, 500, 100});
    label->SetObjectSelected(a, true);
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoKeyMove, {a, b});
    a->Rect.top += 50;
    b->Rect.top += 50;
    label->DeselectAll();
    label->SetObjectSelected(ById(3), true);

    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_EQ(ById(1)->Rect.top, 0);
    EXPECT_EQ(ById(2)->Rect.top, 0);
    // The two directions select differently: the undo goes by the saved ids, here only A, while
    // the redo selects both objects it restored. The entry's kind changes between UndoKeyMove and
    // UndoKeyMoveBack with each run, so it tells which way it goes next.
    EXPECT_EQ(Selected(), std::vector<std::string>{"A"});
    EXPECT_EQ(label->GetUndoEntry(0)->Kind, UndoKeyMoveBack);
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(ById(1)->Rect.top, 50);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(label->GetUndoEntry(0)->Kind, UndoKeyMove);
}

// ---------------------------------------------------------------- groups

TEST_F(Undo, ADeletedMemberComesBackIntoItsGroup)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TObject* c = Add(3, "C", RECT{400, 0, 500, 100});
    TGroup* g = Group(4, "G", {a, b, c});
    // The member alone is selected, as the editing of a member does.
    b->EditState = EditSelected;
    // The state was set directly on the object, so the selection list has to be brought into line
    // with it before DeleteSelection can find the member.
    label->SyncSelectionList();
    label->DeleteSelection();
    EXPECT_EQ(ById(2), nullptr);
    EXPECT_EQ(Names(g->Members), (std::vector<std::string>{"A", "C"}));

    ASSERT_EQ(label->Undo(true), 1);
    TObject* back = ById(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Group, g);
    EXPECT_EQ(back->GroupId, 4);
    // The member goes back to its place between A and C, not to the end of the list.
    EXPECT_EQ(Names(g->Members), (std::vector<std::string>{"A", "B", "C"}));
    // The group's own (idle) state is carried to the member it took back.
    EXPECT_EQ(g->EditState, EditIdle);
    EXPECT_EQ(back->EditState, EditIdle);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Undo, ADeletedGroupComesBackWithItsMembers)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    Add(3, "Other", RECT{400, 0, 500, 100});
    TGroup* g = Group(4, "G", {a, b});
    label->SetObjectSelected(g, true);
    // Deleting a selected group takes its members along, so only Other is left, and one undo has
    // to bring back three objects.
    label->DeleteSelection();
    EXPECT_EQ(Names(label->GetObjects()), std::vector<std::string>{"Other"});

    ASSERT_EQ(label->Undo(true), 1);
    auto* again = dynamic_cast<TGroup*>(ById(4));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Names(again->Members), (std::vector<std::string>{"A", "B"}));
    for (TObject* member : again->Members) {
        EXPECT_EQ(member->Group, again);
        EXPECT_EQ(member->EditState, EditSelected);
    }
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B", "G"}));
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(Names(label->GetObjects()), std::vector<std::string>{"Other"});
}

TEST_F(Undo, UndoingAnUngroupFindsTheMembersAgain)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TGroup* g = Group(3, "G", {a, b});
    // The ungroup command.
    label->SaveUndoForObject(UndoDelete, g);
    // Recording the deletion of a group unlinks its members but leaves the group's id, 3, in
    // GroupId. That id still shows where they belong when the undo brings the group back.
    EXPECT_EQ(a->Group, nullptr);
    EXPECT_EQ(a->GroupId, 3);
    // The list is emptied before the group is removed, so the group leaves alone and A and B stay
    // in the label.
    g->Members.clear();
    label->RemoveObject(g, true);

    ASSERT_EQ(label->Undo(true), 1);
    auto* again = dynamic_cast<TGroup*>(ById(3));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Names(again->Members), (std::vector<std::string>{"A", "B"}));
    // This step holds the group and not its members, so the old pointers a and b are still the
    // label's objects and can be checked directly.
    EXPECT_EQ(a->Group, again);
    EXPECT_EQ(b->Group, again);
    // Redo groups them out again: the members are free, no group left.
    ASSERT_EQ(label->Redo(), 1);
    EXPECT_EQ(ById(3), nullptr);
    EXPECT_EQ(a->Group, nullptr);
    EXPECT_EQ(a->GroupId, 0);
}

TEST_F(Undo, AModifiedGroupKeepsItsMembersAcrossTheSwap)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 100});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TGroup* g = Group(3, "G", {a, b});
    label->SaveUndo(UndoModify, {g, a, b});
    ASSERT_EQ(label->Undo(true), 1);
    auto* swapped = dynamic_cast<TGroup*>(ById(3));
    ASSERT_NE(swapped, nullptr);
    EXPECT_NE(swapped, g);
    ASSERT_EQ(swapped->Members.size(), 2u);
    // All three objects were swapped, so a member list copied as it stood would point to objects
    // now held by the entry. The lookup by id shows that the members are the ones in the label.
    for (TObject* member : swapped->Members) {
        EXPECT_EQ(member->Group, swapped);
        EXPECT_EQ(ById(member->Id), member);
    }
}

// ---------------------------------------------------------------- what is never copied

TEST_F(Undo, OleAndLockedObjectsAreNotCopied)
{
    TObject* ole = Add(1, "Ole", RECT{0, 0, 100, 100});
    ole->Type = ObjectOle;
    TObject* locked = Add(2, "Locked", RECT{200, 0, 300, 100});
    locked->Locked = true;
    Add(3, "Plain", RECT{400, 0, 500, 100});
    label->SaveUndo(UndoModify, label->GetObjects());
    // A locked object is copied for a change but not for a deletion, and an OLE object for
    // neither.
    EXPECT_EQ(Names(label->GetUndoEntry(0)->Objects), (std::vector<std::string>{"Locked", "Plain"}));
    label->SaveUndo(UndoDelete, label->GetObjects());
    EXPECT_EQ(Names(label->GetUndoEntry(1)->Objects), std::vector<std::string>{"Plain"});
    // Undoing the change leaves the OLE object itself in place.
    ASSERT_EQ(label->Undo(true), 1);
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_EQ(ById(1), ole);
}

TEST_F(Undo, ASnapshotStoppedByThePictureLimitLeavesTheRingAsItWas)
{
    Add(1, "A", RECT{0, 0, 100, 100});
    auto* picture = new TGraphics(label.get(), 2);
    picture->Name = "Picture";
    picture->Rect = RECT{200, 0, 300, 100};
    label->AddObject(picture, false);
    // The picture's bitmap of a given size (its bytes need not be a
    // picture for the limit).
    const auto setSize = [&](size_t size) {
        // The picture is looked up anew because undoing a step that includes it puts another
        // object in its place.
        auto* graphics = dynamic_cast<TGraphics*>(ById(2));
        ASSERT_NE(graphics, nullptr);
        graphics->Dib = std::make_unique<TDib>(GlobalAlloc(GHND, size), true);
    };
    setSize(UndoPictureLimit);
    Step(1);
    Step(1);
    ASSERT_EQ(label->Undo(true), 1);

    // Exactly at the limit the picture is copied.
    label->SaveUndo(UndoModify, {ById(1), ById(2)});
    EXPECT_EQ(label->GetUndoCount(), 2);
    ASSERT_EQ(label->Undo(true), 1);

    setSize(UndoPictureLimit + 1);
    label->PushUndo(UndoIdSnapshot);
    // The result is 1 although no entry was made, so it does not tell whether a step was recorded.
    // The figures that follow are those left by the undo above: count 2, index 2 and one step
    // undone, since an undone step still counts. The pending ids are gone all the same.
    EXPECT_EQ(label->SaveUndo(UndoModify, {ById(1), ById(2)}), 1);
    EXPECT_EQ(label->GetUndoCount(), 2);
    EXPECT_EQ(label->GetUndoCurrent(), 2);
    EXPECT_EQ(label->GetUndoneCount(), 1);
    EXPECT_TRUE(label->GetPendingUndoIds().empty());
    // The undone step can still be redone.
    EXPECT_EQ(label->Redo(), 1);
    EXPECT_EQ(label->Undo(true), 1);
    // A locked picture of a delete step is not copied, so it does not stop
    // the step.
    ById(2)->Locked = true;
    // The picture is still one byte over the limit. This time an entry is made: it replaces the
    // undone step, so the count stays 2, and it holds A alone.
    label->SaveUndo(UndoDelete, {ById(1), ById(2)});
    EXPECT_EQ(label->GetUndoCount(), 2);
    EXPECT_EQ(label->GetUndoneCount(), 0);
    EXPECT_EQ(Names(label->GetUndoEntry(1)->Objects), std::vector<std::string>{"A"});
}

TEST_F(Undo, NothingToUndoOrRedo)
{
    EXPECT_EQ(label->Undo(true), 0);
    EXPECT_EQ(label->Redo(), 0);
    // An empty list still makes an entry, and undoing that entry counts as a step.
    EXPECT_EQ(label->SaveUndo(UndoModify, {}), 1);
    EXPECT_EQ(label->GetUndoCount(), 1);
    EXPECT_TRUE(label->GetUndoEntry(0)->Objects.empty());
    EXPECT_EQ(label->Undo(true), 1);
}

} // namespace

}  // namespace t_label_undo_test
