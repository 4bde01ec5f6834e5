// Moving, resizing, turning and aligning the selection: keyboard and mouse
// resize starts, move and resize steps (the list stays in area order), the
// end of a drag, the quarter turn, aligning and distributing, and the
// reference point chosen from a handle.
#include "tests/support/WidgetApplication.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/label/TProductionState.h"
#include "tests/designer/model/EditingTestSupport.h"
#include "tests/designer/model/LabelViewRecorder.h"

#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/objects/TText.h"

#include "components/lgood/TMyUIHandle.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

namespace t_label_editing_test {

using namespace edittest;

namespace {

class Editing : public EditFixture {
protected:
    void SetUp() override
    {
        // The application is set up first, ahead of whatever the base fixture creates.
        testsupport::WidgetApplication();
        EditFixture::SetUp();
    }
    // The centre of a handle of an object's frame on the screen.
    static POINT HandlePoint(const RECT& frame, int handle)
    {
        // Works out the handle with TMyUIHandle itself, so the tests click where that class places
        // it. In the resize tests handle 5 drives the right edge, 7 the bottom edge and 8 both.
        const RECT r = TMyUIHandle(frame, 137, 5, 255, -1).GetHandleRect(handle);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

// ---------------------------------------------------------------- resize starts

struct KeyCase {
    // Not a place on the label but a mark for a keyboard resize: (-1, -1) takes the right edge and
    // (-2, -2) the bottom edge.
    POINT point;
    int handle;
    RECT resized; // after a step of (50, 30)
};

// Runs the same resize once for each of the two keyboard marks.
class KeyboardResize : public Editing, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardResize, DrivesEveryFreeObjectByOneEdge)
{
    const KeyCase& c = GetParam();
    TObject* a = Add(1, "A", RECT{100, 100, 300, 200});
    TObject* locked = Add(2, "Locked", RECT{400, 100, 500, 200});
    locked->Locked = true;
    // The locked object is selected too. It must stay in the selection through the whole drag
    // without being resized.
    label->SelectAllOfType(ObjectBase);
    // Each call uses a fresh temporary TLabelEditor, so all that a drag needs between its steps
    // has to live in the label and its objects: EditState, ActiveHandle, StartRect and
    // DragStartRect.
    TLabelEditor(*label).StartResizeSelection(c.point, nullptr);
    EXPECT_EQ(a->EditState, EditResizing);
    EXPECT_EQ(a->ActiveHandle, c.handle);
    EXPECT_TRUE(SameRect(a->StartRect, RECT{100, 100, 300, 200}));
    EXPECT_EQ(locked->EditState, EditSelected);
    // The start rectangle spans the whole selection, the locked object included, which is why it
    // reaches to 500 and not just to A's 300.
    EXPECT_TRUE(SameRect(label->DragStartRect, RECT{100, 100, 500, 200}));
    ASSERT_EQ(label->GetUndoCount(), 1);
    EXPECT_EQ(label->GetUndoEntry(0)->Kind, UndoModify);
    // The ids follow the area order of the selection: the locked object covers 100 * 100 = 10000
    // and A covers 200 * 100 = 20000, so 2 comes before 1.
    EXPECT_EQ(label->GetUndoEntry(0)->SavedIds, (std::vector<int32_t>{2, 1}));

    // The step has both an x and a y part, but one edge takes just its own: handle 5 moves the
    // right edge from 300 to 350, handle 7 the bottom edge from 200 to 230.
    TLabelEditor(*label).ResizeSelectionStep(POINT{50, 30});
    EXPECT_TRUE(SameRect(a->Rect, c.resized));
    EXPECT_TRUE(SameRect(locked->Rect, RECT{400, 100, 500, 200}));
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(a->EditState, EditSelected);
    // No drag image may stay on the object once the drag has ended.
    EXPECT_EQ(a->Bitmap, nullptr);
    EXPECT_EQ(a->UnitsStale, 0);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Locked", "A"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardResize,
                         ::testing::Values(KeyCase{POINT{-1, -1}, 5, RECT{100, 100, 350, 200}},
                                           KeyCase{POINT{-2, -2}, 7, RECT{100, 100, 300, 230}}));

// Pairs the handle clicked on the group with the one its members are resized by.
struct MouseCase {
    int groupHandle;
    int memberHandle;
};

class MouseResize : public Editing, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseResize, AGroupDrivesItsMembersByTheBottomOrRightHandles)
{
    const MouseCase& c = GetParam();
    TObject* a = Add(1, "A", RECT{100, 100, 200, 200});
    TObject* b = Add(2, "B", RECT{300, 300, 400, 400});
    TGroup* g = Group(3, "G", {a, b});
    Add(4, "Other", RECT{600, 100, 700, 200});
    label->SelectAllOfType(ObjectBase);
    // The point lies on the group's own frame, so the group is the object found under the mouse
    // and its members follow it.
    TLabelEditor(*label).StartResizeSelection(HandlePoint(g->Rect, c.groupHandle), nullptr);
    EXPECT_EQ(g->EditState, EditResizing);
    EXPECT_EQ(g->ActiveHandle, c.groupHandle);
    for (TObject* m : {a, b}) {
        EXPECT_EQ(m->EditState, EditResizing);
        EXPECT_EQ(m->ActiveHandle, c.memberHandle);
    }
    // Only the group is selected now, with its members.
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B", "G"}));
    ASSERT_EQ(label->GetUndoCount(), 1);
    const TUndoData* entry = label->GetUndoEntry(0);
    EXPECT_EQ(entry->Kind, UndoKeyMove);
    EXPECT_EQ(Names(entry->Objects), (std::vector<std::string>{"G", "A", "B"}));
    // The saved ids are the selection from before the click, so Other (4) is among them although
    // it has just been deselected. The group comes last because its 300 by 300 frame has the
    // largest area.
    EXPECT_EQ(entry->SavedIds, (std::vector<int32_t>{1, 2, 4, 3}));
}

// Members never get a top or left handle: the corners 0, 2, 6 and 8 become 8, the middles 1 and 7
// become 7, and the sides 3 and 5 become 5. The centre, 4, is not a resize handle and has no row.
INSTANTIATE_TEST_SUITE_P(Handles, MouseResize,
                         ::testing::Values(MouseCase{0, 8}, MouseCase{1, 7}, MouseCase{2, 8}, MouseCase{3, 5},
                                           MouseCase{5, 5}, MouseCase{6, 8}, MouseCase{7, 7}, MouseCase{8, 8}));

TEST_F(Editing, AMouseResizeStartsOnAHandleOfAFreeObjectOnly)
{
    TObject* a = Add(1, "A", RECT{100, 100, 300, 200});
    TObject* locked = Add(2, "Locked", RECT{400, 100, 500, 200});
    locked->Locked = true;
    label->SelectAllOfType(ObjectBase);
    // Inside the frame, or on the handle of a locked object: nothing but
    // the cleared selection.
    TLabelEditor(*label).StartResizeSelection(POINT{200, 150}, nullptr);
    EXPECT_TRUE(label->GetSelection().empty());
    // The first attempt cleared the selection, so it is made anew; otherwise the locked object
    // would be refused just for not being selected.
    label->SelectAllOfType(ObjectBase);
    TLabelEditor(*label).StartResizeSelection(HandlePoint(locked->Rect, 8), nullptr);
    EXPECT_TRUE(label->GetSelection().empty());
    // Neither attempt may leave an undo entry, since nothing was changed.
    EXPECT_EQ(label->GetUndoCount(), 0);

    label->SelectAllOfType(ObjectBase);
    TLabelEditor(*label).StartResizeSelection(HandlePoint(a->Rect, 8), nullptr);
    EXPECT_EQ(Selected(), std::vector<std::string>{"A"});
    EXPECT_EQ(a->ActiveHandle, 8);
    ASSERT_EQ(label->GetUndoCount(), 1);
    EXPECT_EQ(Names(label->GetUndoEntry(0)->Objects), std::vector<std::string>{"A"});
    // A resize step that makes A the largest moves it to the end of the
    // list.
    TLabelEditor(*label).ResizeSelectionStep(POINT{200, 100});
    // Handle 8 adds (200, 100) to the lower right corner, taking the size from 200 by 100 to 400
    // by 200 with the top left corner fixed.
    EXPECT_TRUE(SameRect(a->Rect, RECT{100, 100, 500, 300}));
    EXPECT_EQ(Names(label->GetObjects()), (std::vector<std::string>{"Locked", "A"}));
    // The z-order is kept apart from the object list: it still has the order in which the objects
    // were added, whatever their areas.
    EXPECT_EQ(Names(label->GetZOrder()), (std::vector<std::string>{"A", "Locked"}));
    TLabelEditor(*label).FinishDrag();
    // Undo gives the size back and selects what was selected before.
    ASSERT_EQ(label->Undo(true), 1);
    // The object is looked up by its id, so the check does not depend on the pointer a still being
    // the label's object after the undo.
    EXPECT_TRUE(SameRect(ById(1)->Rect, RECT{100, 100, 300, 200}));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Locked", "A"}));
}

// ---------------------------------------------------------------- moving

// A run the editor is handed (the view's simulation).
class ShownRun final : public TProductionState {
public:
    // The values are fixed and of no interest to the test, which compares just the address of the
    // run.
    int32_t GetMode() const override { return 1; }
    TProductionParams* GetParams() const override { return nullptr; }
    int32_t GetPageSize() const override { return 1; }
    int32_t GetProduced() const override { return 0; }
};

// An object noting the run of each drag image drawn of it.
class DragImaged : public TObject {
public:
    DragImaged(TLabel* label, std::vector<const TProductionState*>& runs)
        : TObject(label, 1, 100, 100, 50, 50), runs_(runs)
    {
        NeedsRecalc = 0;
    }
    // Stands in for the real drawing and makes no bitmap; it notes which run the pass carries,
    // null included.
    void RenderToBitmap(TDC*, const RECT&, bool, bool, TColor, const TDrawPass& pass) override
    {
        runs_.push_back(pass.Production);
    }

private:
    // Refers to the vector of the test, so no drag image may be drawn of this object once the test
    // body has returned.
    std::vector<const TProductionState*>& runs_;
};

TEST_F(Editing, DragImagesAreDrawnInTheRunTheEditorIsHanded)
{
    std::vector<const TProductionState*> runs;
    auto* object = new DragImaged(label.get(), runs);
    label->AddObject(object, false);
    label->SetObjectSelected(object, true);
    ShownRun run;
    TLabelEditor(*label).StartDragSelection(&run);
    TLabelEditor(*label).FinishDrag();
    // A resize draws its image at the start just as a move does, so each of the three starts in
    // this test adds one entry to runs.
    TLabelEditor(*label).StartResizeSelection(HandlePoint(object->Rect, 8), &run);
    TLabelEditor(*label).FinishDrag();
    TLabelEditor(*label).StartDragSelection(nullptr);
    TLabelEditor(*label).FinishDrag();
    // The last entry must be null: a run handed to an earlier drag is not remembered for the next
    // one.
    EXPECT_EQ(runs, (std::vector<const TProductionState*>{&run, &run, nullptr}));
}

TEST_F(Editing, MoveStepsGoFromTheStartAndKeepTheOrder)
{
    TObject* small = Add(1, "Small", RECT{100, 100, 150, 150});
    TObject* large = Add(2, "Large", RECT{300, 100, 500, 300});
    TObject* fixed = Add(3, "Fixed", RECT{600, 100, 700, 200});
    // A marker line can be selected but not moved, so it keeps EditSelected and its rectangle
    // while the others move.
    fixed->MarkerLine = true;
    label->SelectAllOfType(ObjectBase);
    TLabelEditor(*label).StartDragSelection(nullptr);
    EXPECT_EQ(small->EditState, EditMoving);
    EXPECT_EQ(fixed->EditState, EditSelected);
    EXPECT_TRUE(TLabelEditor(*label).CanMoveSelectionTo(POINT{40, 25}));
    TLabelEditor(*label).MoveSelectionStep(POINT{40, 25});
    // Offsets count from the start of the drag and not from the last step: Small goes from 100 to
    // 110 across and from 100 to 95 down. Added to the first step they would have given 150 and
    // 120.
    TLabelEditor(*label).MoveSelectionStep(POINT{10, -5});
    EXPECT_TRUE(SameRect(small->Rect, RECT{110, 95, 160, 145}));
    EXPECT_TRUE(SameRect(large->Rect, RECT{310, 95, 510, 295}));
    EXPECT_TRUE(SameRect(fixed->Rect, RECT{600, 100, 700, 200}));
    // Moving keeps the areas, so the list stays in their order: 2500, 10000 and 40000.
    EXPECT_EQ(Names(label->GetObjects()), (std::vector<std::string>{"Small", "Fixed", "Large"}));
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(small->EditState, EditSelected);
    // One undo takes back both steps, because the entry is made when the drag starts and not at
    // each step.
    ASSERT_EQ(label->Undo(true), 1);
    EXPECT_TRUE(SameRect(ById(1)->Rect, RECT{100, 100, 150, 150}));
}

// A step of a move or a resize draws nothing: it changes the objects and
// tells the label's views the area of the view it changed (the frame the
// selection left and the frame it took, with the reach of the handles),
// which they paint without erasing first.
struct StepCase {
    // Also used as the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    bool resize;
    POINT offset;
    RECT after;
};

class DragStep : public Editing, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DragStep, TellsTheViewsTheAreaItLeftAndTook)
{
    const StepCase& c = GetParam();
    TObject* box = Add(1, "Box", RECT{100, 100, 200, 200});
    label->SetObjectSelected(box, true);
    if (c.resize)
        TLabelEditor(*label).StartResizeSelection(HandlePoint(box->Rect, 8), nullptr);
    else
        TLabelEditor(*label).StartDragSelection(nullptr);
    // Measured before the step, as the step overwrites the object's rectangle and the frame it
    // left could no longer be compared.
    const RECT before = label->LabelToDeviceRect(box->Rect);
    // The recorder is attached after the drag has started, so the areas it holds come from the
    // step alone.
    TLabelViewRecorder view(*label);
    if (c.resize)
        TLabelEditor(*label).ResizeSelectionStep(c.offset);
    else
        TLabelEditor(*label).MoveSelectionStep(c.offset);
    EXPECT_TRUE(SameRect(box->Rect, c.after));
    const RECT after = label->LabelToDeviceRect(box->Rect);
    // A step must report one area that covers both frames, not one area for each.
    ASSERT_EQ(view.Areas.size(), 1u);
    const RECT told = view.Areas.front();
    for (const RECT& frame : {before, after}) {
        // The area must reach at least 10 device units beyond both frames on each side, or parts
        // of the handles would stay behind on the screen.
        EXPECT_LE(told.left, frame.left - 10);
        EXPECT_LE(told.top, frame.top - 10);
        EXPECT_GE(told.right, frame.right + 10);
        EXPECT_GE(told.bottom, frame.bottom + 10);
    }
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(box->EditState, EditSelected);
}

// The resize row shows that the corner handle keeps the proportions: a step of (50, 30) adds 30 to
// both edges, so the 100 by 100 box becomes 130 by 130 and not 150 by 130.
INSTANTIATE_TEST_SUITE_P(Steps, DragStep,
                         ::testing::Values(StepCase{"move", false, {40, 25}, {140, 125, 240, 225}},
                                           StepCase{"resize", true, {50, 30}, {100, 100, 230, 230}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FinishCase {
    uint32_t type;
    // Whether FinishDrag records the creation. The paragraph expects no such entry at this point,
    // though it is completed.
    bool createEntry;
    bool completed;
};

class FinishNew : public Editing, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishNew, ANewObjectSizedByADragIsRecordedAndCompleted)
{
    const FinishCase& c = GetParam();
    // A new paragraph or rich text is marked new until it is completed (its
    // editor has run); the windows' editors leave it as it is.
    TObject* made = nullptr;
    // Points at the flag of the paragraph or rich text, and stays null for a box, which has no
    // such flag.
    bool* markedNew = nullptr;
    if (c.type == ObjectParagraph) {
        auto* paragraph = new TParagraph(label.get(), 1, 100, 100);
        paragraph->SetContents(TLumoContents("Made"), -1, -1);
        paragraph->MarkedNew = true;
        markedNew = &paragraph->MarkedNew;
        made = paragraph;
    } else if (c.type == ObjectRichText) {
        auto* rich = new TRTFText(label.get(), 1, 100, 100);
        rich->SetContents(TLumoContents("{\\rtf1 Made}"), -1, -1);
        rich->MarkedNew = true;
        markedNew = &rich->MarkedNew;
        made = rich;
    } else {
        made = new TObject(label.get(), 1, 100, 100, 0, 0);
        made->Type = c.type;
    }
    made->Name = "Made";
    made->NeedsRecalc = 0;
    label->AddObject(made, false);
    label->SetObjectSelected(made, true);
    // Names the object whose creation is still to be recorded; FinishDrag must clear it whether or
    // not it adds an entry.
    label->UndoLastObject = made;
    TLabelEditor(*label).StartResizeSelection(POINT{-1, -1}, nullptr);
    // Counted after the resize has started, so an entry made by the start itself does not count as
    // one of FinishDrag.
    const int before = label->GetUndoCount();
    TLabelEditor(*label).FinishDrag();
    EXPECT_EQ(label->UndoLastObject, nullptr);
    EXPECT_EQ(label->GetUndoCount(), before + (c.createEntry ? 1 : 0));
    if (c.createEntry) {
        // GetUndoCurrent is one past the newest entry here, hence the - 1.
        EXPECT_EQ(label->GetUndoEntry(label->GetUndoCurrent() - 1)->Kind, UndoCreate);
    }
    // The object must still be in the label before the next line reads the flag, as markedNew
    // points into it.
    ASSERT_EQ(label->FindObjectById(1), made);
    // With a null pointer the left side is false, which is what the box row expects.
    EXPECT_EQ(markedNew && !*markedNew, c.completed);
}

INSTANTIATE_TEST_SUITE_P(Types, FinishNew,
                         ::testing::Values(FinishCase{ObjectBox, true, false}, FinishCase{ObjectParagraph, false, true},
                                           FinishCase{ObjectRichText, true, true}));

TEST_F(Editing, AResizedGroupIsSelectedAgainWithItsNewBounds)
{
    TObject* a = Add(1, "A", RECT{100, 100, 200, 200});
    TObject* b = Add(2, "B", RECT{300, 300, 400, 400});
    TGroup* g = Group(3, "G", {a, b});
    label->SetObjectSelected(g, true);
    TLabelEditor(*label).StartResizeSelection(HandlePoint(g->Rect, 8), nullptr);
    // The group grows from 300 to 450 each way, a factor of 1.5, and its members scale with it. A
    // goes from 100 to 150 in size; B starts 200 * 1.5 = 300 from the group's corner, at 400, and
    // is 150 in size as well.
    TLabelEditor(*label).ResizeSelectionStep(POINT{150, 150});
    TLabelEditor(*label).FinishDrag();
    EXPECT_TRUE(SameRect(a->Rect, RECT{100, 100, 250, 250}));
    EXPECT_TRUE(SameRect(b->Rect, RECT{400, 400, 550, 550}));
    EXPECT_TRUE(SameRect(g->Rect, RECT{100, 100, 550, 550}));
    EXPECT_EQ(Selected(), (std::vector<std::string>{"A", "B", "G"}));
    for (const TObject* o : {static_cast<TObject*>(a), b, static_cast<TObject*>(g)})
        EXPECT_EQ(o->EditState, EditSelected);
}

// ---------------------------------------------------------------- turning

class TEditLink : public TOnScreenEditLink {
public:
    TObject* GetEditedObject() const override { return Edited; }
    void HideCaret() override { Calls += "h"; }
    void ShowCaret() override { Calls += "s"; }
    void RebuildLines() override { Calls += "r"; }
    TObject* Edited = nullptr;
    // One letter per call in the order they come, so that the test can check the sequence and not
    // just the number of calls.
    std::string Calls;
};

TEST_F(Editing, TurningTheSelectionGoesRoundTheSelectionsCentre)
{
    TObject* a = Add(1, "A", RECT{0, 0, 100, 50});
    TObject* b = Add(2, "B", RECT{200, 0, 300, 100});
    TObject* edited = Add(3, "Edited", RECT{1000, 1000, 1200, 1100});
    TEditLink link;
    link.Edited = edited;
    // The label keeps a bare pointer to this local link, so it has to be taken out again before
    // the link goes out of scope.
    label->OnScreenEdit = &link;
    label->SetObjectSelected(a, true);
    label->SetObjectSelected(b, true);
    TLabelEditor(*label).RotateSelection90();
    // The caret is hidden before the lines are rebuilt and shown afterwards, once for the turn.
    EXPECT_EQ(link.Calls, "hrs");
    EXPECT_EQ(a->GetWidth(), 50);
    EXPECT_EQ(a->GetHeight(), 100);
    // The object being edited is not selected, yet it turns along: its 200 by 100 frame is now 100
    // wide.
    EXPECT_EQ(edited->GetWidth(), 100);
    // Four turns bring every object back.
    for (int i = 0; i < 3; ++i)
        TLabelEditor(*label).RotateSelection90();
    label->OnScreenEdit = nullptr;
    EXPECT_TRUE(SameRect(a->Rect, RECT{0, 0, 100, 50}));
    EXPECT_TRUE(SameRect(b->Rect, RECT{200, 0, 300, 100}));
    // Each quarter turn makes its own undo entry: the first one and the three of the loop.
    EXPECT_EQ(label->GetUndoCount(), 4);
    ASSERT_EQ(label->Undo(true), 1);
    // Undoing the fourth turn leaves three, an odd number, so A stands upright again with a width
    // of 50 instead of 100.
    EXPECT_EQ(ById(1)->GetWidth(), 50);
}

// ---------------------------------------------------------------- aligning

struct AlignCase {
    const char* name;
    // Bits that can be combined: 0x01 top, 0x02 middle, 0x04 bottom, 0x10 left, 0x20 centre, 0x40
    // right, 0x08 distribute down, 0x80 distribute across. Adding 0x1000 takes the label as the
    // reference in place of the selection.
    unsigned flags;
    std::vector<RECT> after; // A, B, C
};

class Align : public Editing, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Align, PutsEveryFreeObjectOnTheReference)
{
    const AlignCase& c = GetParam();
    // Sets the size that the rows with 0x1000 align to; their results are worked out from 1000 by
    // 600.
    ASSERT_TRUE(label->SetLabelSize(1000, 600));
    TObject* a = Add(1, "A", RECT{0, 10, 100, 60});
    TObject* b = Add(2, "B", RECT{200, 100, 250, 200});
    TObject* cc = Add(3, "C", RECT{400, 20, 500, 60});
    TObject* locked = Add(4, "Locked", RECT{700, 300, 800, 400});
    locked->Locked = true;
    // The locked object is not selected: it neither moves nor counts.
    for (TObject* o : {a, b, cc})
        label->SetObjectSelected(o, true);
    // With empty last bounds the reference is the selection's own frame, here (0, 10, 500, 200).
    label->LastSelectionBounds = RECT{};
    TLabelEditor(*label).AlignSelection(c.flags);
    const std::vector<TObject*> objects{a, b, cc};
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_TRUE(SameRect(objects[i]->Rect, c.after[i])) << objects[i]->Name;
    EXPECT_TRUE(SameRect(locked->Rect, RECT{700, 300, 800, 400}));
    // One call makes one entry, however many flags are combined and objects are moved.
    EXPECT_EQ(label->GetUndoCount(), 1);
}

// The selection's middle is (10 + 200) / 2 = 105, so A, 50 high, lands at 80 to 130. Across, the
// widths 100, 50 and 100 leave 250 of 500, two gaps of 125, so B starts at 225. Down, the heights
// 50, 40 and 100 fill the 190 exactly, so C moves to 60, right between A and B.
INSTANTIATE_TEST_SUITE_P(
    Flags, Align,
    ::testing::Values(
        AlignCase{"top", 0x01, {{0, 10, 100, 60}, {200, 10, 250, 110}, {400, 10, 500, 50}}},
        AlignCase{"bottom", 0x04, {{0, 150, 100, 200}, {200, 100, 250, 200}, {400, 160, 500, 200}}},
        AlignCase{"middle", 0x02, {{0, 80, 100, 130}, {200, 55, 250, 155}, {400, 85, 500, 125}}},
        AlignCase{"left", 0x10, {{0, 10, 100, 60}, {0, 100, 50, 200}, {0, 20, 100, 60}}},
        AlignCase{"centre", 0x20, {{200, 10, 300, 60}, {225, 100, 275, 200}, {200, 20, 300, 60}}},
        AlignCase{"rightTop", 0x41, {{400, 10, 500, 60}, {450, 10, 500, 110}, {400, 10, 500, 50}}},
        AlignCase{"labelTopLeft", 0x1011, {{0, 0, 100, 50}, {0, 0, 50, 100}, {0, 0, 100, 40}}},
        AlignCase{"labelCentre", 0x1022, {{450, 275, 550, 325}, {475, 250, 525, 350}, {450, 280, 550, 320}}},
        AlignCase{"labelBottomRight", 0x1044, {{900, 550, 1000, 600}, {950, 500, 1000, 600}, {900, 560, 1000, 600}}},
        AlignCase{"distributeAcross", 0x80, {{0, 10, 100, 60}, {225, 100, 275, 200}, {400, 20, 500, 60}}},
        AlignCase{"distributeDown", 0x08, {{0, 10, 100, 60}, {200, 100, 250, 200}, {400, 60, 500, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, DistributingThreeWidthsLeavesEqualGaps)
{
    TObject* a = Add(1, "A", RECT{0, 0, 10, 10});
    // C is added before B although it lies to the right of it, so the result has to come from the
    // positions and not from the order of adding.
    TObject* c = Add(3, "C", RECT{70, 0, 100, 10});
    TObject* b = Add(2, "B", RECT{50, 0, 70, 10});
    for (TObject* o : {a, b, c})
        label->SetObjectSelected(o, true);
    // The widths 10, 20 and 30 leave 40 of the 100, two gaps of 20. The outer objects stay, and B
    // starts at 10 + 20 = 30. Equal distances between centres would put it elsewhere.
    TLabelEditor(*label).AlignSelection(0x80);
    EXPECT_EQ(a->Rect.left, 0);
    EXPECT_EQ(b->Rect.left, 30);
    EXPECT_EQ(c->Rect.left, 70);
}

TEST_F(Editing, ASingleObjectAlignedToItselfStaysAndAllLockedChangesNothing)
{
    TObject* a = Add(1, "A", RECT{100, 100, 200, 150});
    label->SetObjectSelected(a, true);
    // The reference is the object's own frame here, so centring both ways moves nothing, but the
    // undo count further down shows that it is still recorded.
    TLabelEditor(*label).AlignSelection(0x22);
    EXPECT_TRUE(SameRect(a->Rect, RECT{100, 100, 200, 150}));
    // The last selection bounds, when set, are the reference.
    label->LastSelectionBounds = RECT{0, 0, 1000, 1000};
    // The right and bottom edges go to 1000, so the 100 by 50 object ends at (900, 950).
    TLabelEditor(*label).AlignSelection(0x44);
    EXPECT_TRUE(SameRect(a->Rect, RECT{900, 950, 1000, 1000}));
    EXPECT_EQ(label->GetUndoCount(), 2);
    // The object stays selected, but with no free object left the call neither moves anything nor
    // adds an undo entry.
    a->Locked = true;
    TLabelEditor(*label).AlignSelection(0x11);
    EXPECT_EQ(label->GetUndoCount(), 2);
    EXPECT_TRUE(SameRect(a->Rect, RECT{900, 950, 1000, 1000}));
}

// ---------------------------------------------------------------- reference point

struct RefCase {
    int handle;
    // In quarter turns; the last row has a text turned once.
    int rotation;
    int refPoint;
    // Follows from the column of the reference point, refPoint % 3 + 1: point 6 gives 1, point 7
    // gives 2 and point 8 gives 3.
    int justification;
};

class RefPoint : public Editing, public ::testing::WithParamInterface<RefCase> {};

TEST_P(RefPoint, TheClickedHandleBecomesTheReferencePoint)
{
    const RefCase& c = GetParam();
    auto* text = new TText(label.get(), 1, 100, 100);
    // The frame is set by hand, so the handles lie at known places whatever size the text itself
    // would take.
    text->Rect = RECT{100, 100, 300, 200};
    text->Rotation = c.rotation;
    label->AddObject(text, false);
    label->SetObjectSelected(text, true);
    TLabelEditor(*label).SetRefPointFromHandle(HandlePoint(text->Rect, c.handle));
    EXPECT_EQ(text->RefPoint, c.refPoint);
    EXPECT_EQ(text->Alignment, c.justification);
}

// The points are numbered in the text's own direction: on a text turned once, handle 0 on the
// screen is point 2, and the alignment goes with the point (3), not with the handle. The centre
// has no row; the next test covers it.
INSTANTIATE_TEST_SUITE_P(Handles, RefPoint,
                         ::testing::Values(RefCase{0, 0, 0, 1}, RefCase{1, 0, 1, 2}, RefCase{2, 0, 2, 3},
                                           RefCase{3, 0, 3, 1}, RefCase{5, 0, 5, 3}, RefCase{6, 0, 6, 1},
                                           RefCase{7, 0, 7, 2}, RefCase{8, 0, 8, 3}, RefCase{0, 1, 2, 3}));

TEST_F(Editing, TheCentreAndLockedObjectsKeepTheirReferencePoint)
{
    TObject* a = Add(1, "A", RECT{100, 100, 300, 200});
    a->RefPoint = 4;
    label->SetObjectSelected(a, true);
    // The middle of the frame from (100, 100) to (300, 200).
    TLabelEditor(*label).SetRefPointFromHandle(POINT{200, 150});
    EXPECT_EQ(a->RefPoint, 4);
    a->Locked = true;
    // On a free object this click would set point 0, so a value of 4 shows that the lock was
    // respected.
    TLabelEditor(*label).SetRefPointFromHandle(HandlePoint(a->Rect, 0));
    EXPECT_EQ(a->RefPoint, 4);
}

} // namespace

}  // namespace t_label_editing_test
