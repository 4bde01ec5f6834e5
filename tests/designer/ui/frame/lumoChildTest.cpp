// The MDI child frame of label windows: the layout of view, rulers, button
// and dimensions bar; automation mode; the hot keys that follow the active
// window; the status bar on activation; the zoom pick; and the quarter turn
// of the label with its objects, anchors and printer settings.
#include "designer/ui/frame/lumoChild.h"
#include "designer/ui/view/TLabelViewObserver.h"

#include "components/lgood/TGoodControls.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/frame/TDimensionsDialog.h"
#include "designer/ui/frame/TRuler.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIClient.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumo_child_test {

using namespace fwtest;

namespace {

// A label object that records each quarter turn: the square's side and
// whether its turning mark was set.
class TTurnRecorder : public TObject {
public:
    TTurnRecorder(TLabel* label, int32_t x, int32_t y, int32_t w, int32_t h) : TObject(label, 0, x, y, w, h)
    {
        Type = ObjectBox;
    }
    // Notes the side and the mark before the base class turns the object, so the entry shows the
    // state at the call. The base call still moves Rect, which lets a test check the resulting
    // geometry too.
    void Rotate90(const RECT& square) override
    {
        Turns.emplace_back(square.right, TurningMark != 0);
        TObject::Rotate90(square);
    }
    std::vector<std::pair<LONG, bool>> Turns;
};

// The orientation is held twice, in the printer's device mode and in the label itself; both are
// set here so that a turn starts from a consistent state. The device mode is changed in a copy and
// handed back whole.
void SetOrientation(TLabel& label, short orientation)
{
    TDevModeBuffer dm = label.GetPrinter().CopyDevMode();
    dm.Get()->dmOrientation = orientation;
    label.GetPrinter().SetDevMode(dm);
    label.Orientation = orientation;
}

// A 100 x 50 mm label in the given orientation, its settings all distinct.
void SetupLabel(TLabel& label, short orientation)
{
    // Unit 3 shows millimetres while the settings hold hundredths of a millimetre: 10000 x 5000 is
    // 100 x 50 mm. The two halves of every pair differ, so an exchange of width and height that
    // was forgotten shows up in the comparison.
    label.SetUnitType(3);
    label.Settings.PaperSize = {11000, 30000};
    label.Settings.PaperSize2 = {10800, 29800};
    label.Settings.LabelSize = {10000, 5000};
    label.Settings.LabelOffset = {200, 100};
    label.Settings.Gap = {0, 300};
    label.Settings.LabelCount = {1, 5};
    label.Settings.LastSize = {10000, 4000};
    SetOrientation(label, orientation);
}

// Where a part of the child lies in the child's client area.
RECT PlaceOf(TWindow& child, TWindow& part)
{
    // GetWindowRect answers in screen coordinates. Both corners are converted in place to the
    // child's client area, so the result does not depend on where the frame or the child stands on
    // the screen.
    RECT r = part.GetWindowRect();
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    child.ScreenToClient(tl);
    child.ScreenToClient(br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// The window that holds the hot key of Ctrl(+Shift)+1, or null.
HWND HotKeyHolder(bool shift)
{
    // FindHotKey is given only the key 1; Ctrl and Shift are supplied through the keyboard state,
    // where 0x80 marks a key as held down.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    if (shift)
        keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    HWND holder = nullptr;
    int id = 0;
    // Makes sure a failed search answers null, whatever it left in holder.
    if (!FindHotKey('1', &holder, &id, nullptr))
        holder = nullptr;
    // Releases the keys again, so that later input in the test is not taken as typed with Ctrl
    // held.
    BYTE none[256] = {};
    SetKeyboardState(none);
    if (holder) {
        // The holder must also have registered the key under the id that belongs to this
        // combination.
        EXPECT_EQ(id, shift ? HotKeyCtrlShift1 : HotKeyCtrl1);
    }
    return holder;
}

class LumoChild : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Both flags are globals that change what creating and activating a child does, so they
        // are settled before the frame exists. A test that needs one sets it before the child it
        // should affect.
        AutomationMode = false;
        CommandFileRunning = false;
        frame = std::make_unique<TDecoratedMDIFrame>("designer");
        frame->Attr.W = 900;
        frame->Attr.H = 700;
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        Pump();
        client = frame->GetMDIClient();
        // The frame's status bar, which its children find.
        bar = new TLumoStatusBar(frame.get());
        frame->Insert(*bar, TDecoratedFrame::alBottom);
    }
    void TearDown() override
    {
        // Destroys the frame, and the children with it, before the flags go back and the base
        // fixture ends. A test that has already reset the frame itself does no harm, as a second
        // reset does nothing.
        frame.reset();
        AutomationMode = false;
        CommandFileRunning = false;
        FrameworkTest::TearDown();
    }
    // A child with a plain window as its view, created (and so active).
    lumoChild* Make(const char* title, bool withView = true)
    {
        // With withView false the child gets no client window at all, the case in which Layout has
        // nothing to arrange. The view is a plain TWindow, not a label view, which several tests
        // below depend on.
        auto* child = new lumoChild(*client, title, withView ? new TWindow(nullptr) : nullptr);
        child->Create();
        // Delivers the pending activation, so on return the child has already taken the hot keys
        // and the status bar, unless one of the global flags prevents it.
        Pump();
        return child;
    }
    // Gives the child's client area the size w x h.
    void SizeClient(lumoChild& child, int w, int h)
    {
        // MoveWindow wants the outer size, so the border is added: an outer width of 308 around a
        // client width of 300 gives a border of 8, and a request for 420 moves the window to 428.
        // The client rectangle starts at 0, so its right and bottom are its width and height.
        const RECT outer = child.GetWindowRect();
        const RECT inner = child.GetClientRect();
        child.MoveWindow(0, 0, w + (outer.right - outer.left - inner.right),
                         h + (outer.bottom - outer.top - inner.bottom), true);
        Pump();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(child.GetClientRect(), (RECT{0, 0, w, h}));
    }

    std::unique_ptr<TDecoratedMDIFrame> frame;
    TMDIClient* client = nullptr;
    TLumoStatusBar* bar = nullptr;
};

// ---------------------------------------------------------------- construction and layout

TEST_F(LumoChild, ConstructorMakesRulersAndADisabledOrientationButton)
{
    lumoChild* child = Make("one");
    ASSERT_NE(child->GetHorizontalRuler(), nullptr);
    ASSERT_NE(child->GetVerticalRuler(), nullptr);
    EXPECT_EQ(child->GetHorizontalRuler()->GetOrientation(), TRuler::Horizontal);
    EXPECT_EQ(child->GetVerticalRuler()->GetOrientation(), TRuler::Vertical);
    TBitmapButton* button = child->GetOrientationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), int(CM_TURNLABEL));
    EXPECT_EQ(button->GetBitmapId(), OrientationButtonBitmap);
    // Masking and comparing with the same value demands that all of these style bits are set and
    // leaves the other bits open.
    EXPECT_EQ(button->GetStyle() & 0x4C000000u, 0x4C000000u);
    EXPECT_EQ(button->GetStyle() & WS_TABSTOP, 0u);
    // The button stays off until EnableOrientationButton is called; the click test below has to do
    // the same first.
    EXPECT_FALSE(button->IsWindowEnabled());
    child->EnableOrientationButton(true);
    EXPECT_TRUE(button->IsWindowEnabled());
    ASSERT_NE(child->GetDimensionsBar(), nullptr);
    EXPECT_EQ(child->GetLabel(), nullptr);
}

TEST_F(LumoChild, LayoutPlacesViewButtonAndRulers)
{
    lumoChild* child = Make("one");
    SizeClient(*child, 300, 200);
    child->Layout(true);
    Pump();
    // The view keeps a margin of 20 at the left and top for the rulers. The button fills the
    // corner up to 19, and both rulers start there, one pixel before the view does.
    EXPECT_EQ(PlaceOf(*child, *child->GetClientWindow()), (RECT{20, 20, 300, 200}));
    EXPECT_EQ(PlaceOf(*child, *child->GetOrientationButton()), (RECT{0, 0, 19, 19}));
    EXPECT_EQ(PlaceOf(*child, *child->GetHorizontalRuler()), (RECT{19, 0, 300, 20}));
    EXPECT_EQ(PlaceOf(*child, *child->GetVerticalRuler()), (RECT{0, 19, 20, 200}));
    // The dimensions bar keeps its size over the view's corner; a view that
    // is not a label view (a stock view) shows it at once.
    TDimensionsDialog* dims = child->GetDimensionsBar();
    const RECT place = PlaceOf(*child, *dims);
    EXPECT_EQ(place.left, 20);
    EXPECT_EQ(place.top, 20);
    EXPECT_EQ(place.right - place.left, dims->Attr.W);
    EXPECT_TRUE(dims->IsWindowVisible());
    EXPECT_TRUE(dims->IsWindowEnabled());

    // A size change lays the child out again and disables the bar.
    SizeClient(*child, 420, 260);
    // Only the right and bottom edges follow the new size; the margins of 20 stay. No Layout call
    // is needed here, the size change alone does it.
    EXPECT_EQ(PlaceOf(*child, *child->GetClientWindow()), (RECT{20, 20, 420, 260}));
    EXPECT_EQ(PlaceOf(*child, *child->GetHorizontalRuler()), (RECT{19, 0, 420, 20}));
    EXPECT_EQ(PlaceOf(*child, *child->GetVerticalRuler()), (RECT{0, 19, 20, 260}));
    EXPECT_TRUE(dims->IsWindowVisible());
    EXPECT_FALSE(dims->IsWindowEnabled());
}

TEST_F(LumoChild, WithoutClientWindowLayoutChangesNothing)
{
    lumoChild* child = Make("empty", false);
    ASSERT_EQ(child->GetClientWindow(), nullptr);
    // Taken before the resize, so the comparison at the end covers the size change as well as both
    // Layout calls.
    const RECT ruler = PlaceOf(*child, *child->GetHorizontalRuler());
    const RECT button = PlaceOf(*child, *child->GetOrientationButton());
    SizeClient(*child, 300, 200);
    child->Layout(true);
    child->Layout(false);
    Pump();
    EXPECT_EQ(PlaceOf(*child, *child->GetHorizontalRuler()), ruler);
    EXPECT_EQ(PlaceOf(*child, *child->GetOrientationButton()), button);
}

TEST_F(LumoChild, ShowDimensionsLeavesTheBarVisibleAndDisabled)
{
    lumoChild* child = Make("one");
    TLabel label;
    SetupLabel(label, DMORIENT_PORTRAIT);
    child->ShowDimensions(&label);
    Pump();
    TDimensionsDialog* dims = child->GetDimensionsBar();
    EXPECT_TRUE(dims->IsWindowVisible());
    EXPECT_FALSE(dims->IsWindowEnabled());
    EXPECT_EQ(dims->GetLabel(), &label);
    EXPECT_EQ(dims->GetUnitType(), 3);
    // The label width of 10000 hundredths of a millimetre reads 100.0 in unit 3 and 10.0 in unit 0
    // further down.
    EXPECT_NEAR(dims->GetXfer().LabelWidth.Value, 100.0, 1e-6);
    EXPECT_NEAR(dims->GetXfer().LabelHeight.Value, 50.0, 1e-6);

    // A unit change reaches the rulers and the bar.
    label.SetUnitType(0);
    // The label was given its unit first: SetUnit passes the unit to the rulers and the bar, and
    // the label's own setting is changed separately.
    child->SetUnit(0);
    EXPECT_EQ(child->GetHorizontalRuler()->GetUnit(), 0);
    EXPECT_EQ(dims->GetUnitType(), 0);
    EXPECT_NEAR(dims->GetXfer().LabelWidth.Value, 10.0, 1e-6);
    // As in the ruler itself, -1 steps to the next unit, here from 0 to 1.
    child->SetUnit(-1);
    EXPECT_EQ(child->GetVerticalRuler()->GetUnit(), 1);

    child->HideDimensions();
    Pump();
    EXPECT_FALSE(dims->IsWindowVisible());
}

// ---------------------------------------------------------------- automation mode

TEST_F(LumoChild, AutomationModeHasNoBarAndActivationChangesNothing)
{
    // Has to be set before Make, because a child made in this mode gets no dimensions bar.
    AutomationMode = true;
    // Stands for a view that is already registered with the status bar; its address must still be
    // there after two children were created and one was activated.
    int marker = 0;
    bar->SetActiveView(&marker);
    lumoChild* a = Make("a");
    lumoChild* b = Make("b");
    EXPECT_EQ(a->GetDimensionsBar(), nullptr);
    TLabel label;
    // With no dimensions bar these three calls must simply return.
    a->ShowDimensions(&label);
    a->HideDimensions();
    a->UpdateDimensions();
    client->MDIActivate(*a);
    Pump();
    EXPECT_FALSE(a->HoldsHotKeys());
    EXPECT_FALSE(b->HoldsHotKeys());
    EXPECT_EQ(HotKeyHolder(false), nullptr);
    EXPECT_EQ(bar->GetActiveView(), &marker);
    // The layout still places the parts.
    SizeClient(*a, 300, 200);
    a->Layout(true);
    EXPECT_EQ(PlaceOf(*a, *a->GetClientWindow()), (RECT{20, 20, 300, 200}));
}

TEST_F(LumoChild, CommandFileRunningLeavesActivationAlone)
{
    lumoChild* a = Make("a");
    // Set between the two children: a was activated normally and keeps the keys and the status
    // bar, while b, created under the flag, takes neither.
    CommandFileRunning = true;
    lumoChild* b = Make("b");
    EXPECT_TRUE(a->HoldsHotKeys());
    EXPECT_FALSE(b->HoldsHotKeys());
    // The bar knows its view by address only, so the child is compared through its TWindow base,
    // the address under which it registers.
    EXPECT_EQ(bar->GetActiveView(), static_cast<TWindow*>(a));
}

// ---------------------------------------------------------------- hot keys and status bar

TEST_F(LumoChild, HotKeysFollowTheActiveChildAndGoWithTheLast)
{
    lumoChild* a = Make("a");
    EXPECT_EQ(HotKeyHolder(false), a->GetHandle());
    EXPECT_EQ(HotKeyHolder(true), a->GetHandle());
    EXPECT_EQ(bar->GetActiveView(), static_cast<TWindow*>(a));

    lumoChild* b = Make("b");
    EXPECT_EQ(HotKeyHolder(false), b->GetHandle());
    EXPECT_EQ(HotKeyHolder(true), b->GetHandle());
    // Two children must not both hold the keys, so the one losing activation gives them up before
    // or as the other takes them.
    EXPECT_FALSE(a->HoldsHotKeys());
    EXPECT_TRUE(b->HoldsHotKeys());

    client->MDIActivate(*a);
    Pump();
    EXPECT_EQ(HotKeyHolder(false), a->GetHandle());
    EXPECT_EQ(bar->GetActiveView(), static_cast<TWindow*>(a));

    // Closing the active child hands the keys to the other one.
    a->CloseWindow();
    Pump();
    EXPECT_EQ(HotKeyHolder(true), b->GetHandle());

    // The last child takes them along and clears the status bar.
    b->StatusBarSetMessage("working");
    b->StatusBarSetModified(true);
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_MODIFIED), "*");
    b->CloseWindow();
    Pump();
    EXPECT_EQ(HotKeyHolder(false), nullptr);
    EXPECT_EQ(HotKeyHolder(true), nullptr);
    EXPECT_EQ(bar->GetActiveView(), nullptr);
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_MODIFIED), "");
    EXPECT_EQ(bar->GetGadgetText(IDG_MESSAGE), "");
}

TEST_F(LumoChild, ForwardersWriteOnlyWhileTheChildIsTheTarget)
{
    lumoChild* a = Make("a");
    lumoChild* b = Make("b");
    // b was created last and is the active view, so the text from a is dropped without an error.
    a->StatusBarSetText("from a");
    EXPECT_EQ(bar->GetGadgetText(IDG_MESSAGE), "");
    b->StatusBarSetText("from b");
    EXPECT_EQ(bar->GetGadgetText(IDG_MESSAGE), "from b");
    b->StatusBarShowPosition(10.5, 3.25, 3, 20, 5, 0);
    // The expected text comes from the formatter itself; this checks only that the child passes
    // the arguments on unchanged and in order.
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_POSITION), TLumoStatusBar::FormatPosition(10.5, 3.25, 3, 20, 5, 0));
    b->StatusBarSetFileName("1/1   /tmp/labels/box.lbl");
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_FILENAME), TLumoStatusBar::FormatFileName("1/1   /tmp/labels/box.lbl"));
}

TEST_F(LumoChild, ActivationShowsTheLabelsPrinter)
{
    lumoChild* a = Make("a");
    TLabel label;
    label.GetPrinter().DeviceName = "Shelf printer";
    label.GetPrinter().SetLumoDriver(true);
    // The child's window shows the label as a view does.
    struct TShowingWindow : TLabelViewObserver {
        using TLabelViewObserver::TLabelViewObserver;
        using TLabelViewObserver::ShowLabel;
    } shown(*a->GetClientWindow());
    // The label is tied to the view window here and to the child in the next line; both are in
    // place before activation reads the printer name.
    shown.ShowLabel(label);
    a->SetLabel(&label);
    // A second child takes the activation away, so that activating a afterwards is a real change
    // and not a repeat.
    Make("b");
    client->MDIActivate(*a);
    Pump();
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_PRINTER), "Shelf printer");
}

TEST_F(LumoChild, ActivationDuringAPrintJobLeavesTheStatusBarAsItWas)
{
    // The application object must exist for this test, and it registers itself as the one
    // GetLumoApp answers.
    lumoApp app;
    ASSERT_EQ(GetLumoApp(), &app);
    lumoChild* a = Make("a");
    lumoChild* b = Make("b");
    b->StatusBarSetMessage("printing");
    b->StatusBarSetModified(true);
    // The argument is added to the count of running jobs; the matching -1 below ends the job, and
    // a missing one would leave the count raised.
    CountPrintJobs(1);
    client->MDIActivate(*a);
    Pump();
    EXPECT_EQ(bar->GetActiveView(), static_cast<TWindow*>(b));
    EXPECT_EQ(bar->GetGadgetText(IDG_MESSAGE), "printing");
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_MODIFIED), "*");
    // The hot keys still belong to the active window.
    EXPECT_EQ(HotKeyHolder(false), a->GetHandle());

    // Once the job ended, activation takes the bar again.
    CountPrintJobs(-1);
    // a is already the active window, so b is activated first; otherwise activating a would bring
    // no new activation to react to.
    client->MDIActivate(*b);
    client->MDIActivate(*a);
    Pump();
    EXPECT_EQ(bar->GetActiveView(), static_cast<TWindow*>(a));
    // app is a local and ends with the test body, before TearDown. The frame is destroyed here so
    // that its children close while the application still exists.
    frame.reset();
}

// ---------------------------------------------------------------- zoom pick

TEST_F(LumoChild, ZoomPickWithoutLabelDoesNothingAndWithOneZooms)
{
    lumoChild* child = Make("a");
    // The picked zoom travels in the first message parameter as a percentage. Without a label the
    // child answers 0 and has nothing to change.
    EXPECT_EQ(child->HandleMessage(WM_LBARS_ZOOMPICKED, 150, 0), 0);

    TLabel label;
    child->SetLabel(&label);
    EXPECT_EQ(child->GetHorizontalRuler()->GetLabel(), &label);
    // Set by hand, as no marker was drawn; only then can the checks below show that a zoom resets
    // the flag in both rulers.
    child->GetHorizontalRuler()->PositionMarkerDrawn = true;
    child->GetVerticalRuler()->PositionMarkerDrawn = true;
    EXPECT_EQ(child->HandleMessage(WM_LBARS_ZOOMPICKED, 150, 0), 0);
    EXPECT_EQ(label.GetZoom(), 150);
    EXPECT_FALSE(child->GetHorizontalRuler()->PositionMarkerDrawn);
    EXPECT_FALSE(child->GetVerticalRuler()->PositionMarkerDrawn);
    // The label is a local, so the child and both rulers must let go of it before it is destroyed.
    child->SetLabel(nullptr);
    EXPECT_EQ(child->GetVerticalRuler()->GetLabel(), nullptr);
}

TEST_F(LumoChild, PickerMessagesWithoutLabelViewAnswerZero)
{
    lumoChild* child = Make("a");
    // The view is a plain window, so there is no label view to receive the picked colour or
    // barcode.
    EXPECT_EQ(child->HandleMessage(WM_LBARS_COLORPICKED, 3, 0), 0);
    EXPECT_EQ(child->HandleMessage(WM_LBARS_BARCODEPICKED, 7, 7), 0);
}

// ---------------------------------------------------------------- the quarter turn

TEST_F(LumoChild, TurnWithoutLabelDoesNothing)
{
    lumoChild* child = Make("a");
    child->HandleMessage(WM_COMMAND, CM_TURNLABEL, 0);
    EXPECT_EQ(child->GetLabel(), nullptr);
}

TEST_F(LumoChild, ClickingTheOrientationButtonTurnsTheLabel)
{
    lumoChild* child = Make("a");
    // Gives the button its place and size through the layout, since the click is aimed at its
    // centre.
    SizeClient(*child, 300, 200);
    TLabel label;
    SetupLabel(label, DMORIENT_PORTRAIT);
    child->SetLabel(&label);
    child->EnableOrientationButton(true);
    QWidget* button = child->GetOrientationButton()->GetWidget();
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->rect().center();
    // The click needs both halves. In the release the left button is named as the cause but is no
    // longer among the buttons held.
    Mouse(button, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    Pump();
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(label.Settings.LabelSize, (TSizePair{5000, 10000}));
}

TEST_F(LumoChild, PortraitTurnsToLandscapeWithThreeTurnsAndBackWithOne)
{
    lumoChild* child = Make("a");
    TLabel label;
    SetupLabel(label, DMORIENT_PORTRAIT);
    auto* first = new TTurnRecorder(&label, 1000, 500, 2000, 800);
    auto* second = new TTurnRecorder(&label, 7000, 3000, 1500, 1500);
    label.AddObject(first, false);
    label.AddObject(second, false);
    // The background is not in the object list, yet it must make the same turns; the undo step
    // below holds only the two listed objects.
    TTurnRecorder background(&label, 0, 0, 10000, 5000);
    label.Background = &background;
    child->SetLabel(&label);

    child->HandleMessage(WM_COMMAND, CM_TURNLABEL, 0);

    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(label.Orientation, DMORIENT_LANDSCAPE);
    // Every pair of settings has its halves exchanged, including those that are zero on one side,
    // such as the gap of 0 and 300.
    EXPECT_EQ(label.Settings.LabelSize, (TSizePair{5000, 10000}));
    EXPECT_EQ(label.Settings.PaperSize, (TSizePair{30000, 11000}));
    EXPECT_EQ(label.Settings.PaperSize2, (TSizePair{29800, 10800}));
    EXPECT_EQ(label.Settings.LabelOffset, (TSizePair{100, 200}));
    EXPECT_EQ(label.Settings.Gap, (TSizePair{300, 0}));
    EXPECT_EQ(label.Settings.LabelCount, (TSizePair{5, 1}));
    EXPECT_EQ(label.Settings.LastSize, (TSizePair{4000, 10000}));
    // The values shown to the user are renewed too: 5000 hundredths of a millimetre give 50.0 in
    // the label's unit 3.
    EXPECT_DOUBLE_EQ(label.Settings.LabelSizeUnits.X.Value, 50.0);
    EXPECT_DOUBLE_EQ(label.Settings.LabelSizeUnits.Y.Value, 100.0);
    EXPECT_EQ(label.Settings.LabelSizeUnits.X.UnitType, 3);

    // Three quarter turns with the mark set, within the new height, width,
    // height: one clockwise turn.
    const std::vector<std::pair<LONG, bool>> three{{10000, true}, {5000, true}, {10000, true}};
    EXPECT_EQ(first->Turns, three);
    EXPECT_EQ(second->Turns, three);
    EXPECT_EQ(background.Turns, three);
    EXPECT_EQ(first->TurningMark, 0);
    // For a clockwise turn the old height of 5000 gives the new left edge: first was at 1000, 500,
    // 3000, 1300, so left is 5000 - 1300 = 3700 and right is 5000 - 500 = 4500, while the old left
    // and right become top 1000 and bottom 3000.
    EXPECT_EQ(first->Rect, (RECT{3700, 1000, 4500, 3000}));
    EXPECT_EQ(second->Rect, (RECT{500, 7000, 2000, 8500}));

    // The turn was recorded for undo with the objects as they were.
    ASSERT_EQ(label.GetUndoCount(), 1);
    // The current position lies just behind the newest step, so the step itself is one before it.
    // The whole turn makes one step, not one for each object.
    const TUndoData* step = label.GetUndoEntry(label.GetUndoCurrent() - 1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Kind, UndoModify);
    ASSERT_EQ(step->Objects.size(), 2u);
    EXPECT_EQ(step->Objects[0]->Id, first->Id);
    // The step holds copies from before the turn: left is still 1000 although the object itself
    // now starts at 3700.
    EXPECT_EQ(step->Objects[0]->Rect.left, 1000);
    EXPECT_EQ(step->Objects[1]->GetHeight(), 1500);

    // Back to portrait: one turn within the new height.
    first->Turns.clear();
    child->CmTurnLabel();
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(label.Settings.LabelSize, (TSizePair{10000, 5000}));
    // A single quarter turn runs without the mark; it is set only while three turns stand for one.
    // The side is the new height, 5000.
    EXPECT_EQ(first->Turns, (std::vector<std::pair<LONG, bool>>{{5000, false}}));
    EXPECT_EQ(first->Rect, (RECT{1000, 500, 3000, 1300}));
    // Turning back is a step of its own and does not take the first one away.
    EXPECT_EQ(label.GetUndoCount(), 2);
}

TEST_F(LumoChild, TurnWithoutObjectsRecordsNoUndo)
{
    lumoChild* child = Make("a");
    TLabel label;
    SetupLabel(label, DMORIENT_PORTRAIT);
    child->SetLabel(&label);
    // The label still turns, but a step without objects would hold nothing to restore, so none is
    // recorded.
    child->CmTurnLabel();
    EXPECT_EQ(label.Settings.LabelSize, (TSizePair{5000, 10000}));
    EXPECT_EQ(label.GetUndoCount(), 0);
}

struct DriverCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    bool setting291;
    uint16_t flags;
    short orientation;
    // Put in through SetParameter304 and read back after the turn through GetRotate180, to be
    // compared with rotateAfter.
    int rotateBefore;
    // Without setting 291 the count depends on the starting orientation, 3 from portrait and 1
    // from landscape; with it the rows expect 3 from both.
    size_t turns;
    // For a driver with setting 291, flags 4 with portrait disagree and turn 0 into 1, and flags 0
    // with landscape disagree and turn 1 into 0. Flags 12 cancel out, so portrait keeps its 1.
    int rotateAfter;
};

// Takes the parameter interface as a second base so that the frame, Make and the status bar of
// LumoChild are available to the table of drivers.
class LumoChildTurn : public LumoChild, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(LumoChildTurn, TurnsAndRotationFollowTheDriver)
{
    const DriverCase& c = GetParam();
    lumoChild* child = Make("a");
    TLabel label;
    SetupLabel(label, c.orientation);
    // The driver's properties must be in place before the turn, which reads them to choose the
    // number of turns and the rotation.
    label.GetSVisor().SetHasSetting291(c.setting291);
    label.GetSVisor().SetFlagsWord(c.flags);
    label.GetSVisor().SetParameter304(c.rotateBefore);
    auto* object = new TTurnRecorder(&label, 0, 0, 100, 100);
    label.AddObject(object, false);
    child->SetLabel(&label);
    child->CmTurnLabel();
    EXPECT_EQ(object->Turns.size(), c.turns);
    EXPECT_EQ(label.GetSVisor().GetRotate180(), c.rotateAfter);
    // The orientation changes over in every row, whatever the driver says about its rotation.
    EXPECT_EQ(label.GetPrinter().GetDevMode().dmOrientation,
              c.orientation == DMORIENT_LANDSCAPE ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
}

// The flag bits 4 and 8 say "flipped" when exactly one is set; a driver
// with setting 291 toggles its rotation when that disagrees with landscape.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LumoChildTurn,
    ::testing::Values(DriverCase{"plain_portrait", false, 0, DMORIENT_PORTRAIT, 0, 3, 0},
                      DriverCase{"plain_landscape", false, 4, DMORIENT_LANDSCAPE, 0, 1, 0},
                      DriverCase{"s291_portrait_agree", true, 0, DMORIENT_PORTRAIT, 0, 3, 0},
                      DriverCase{"s291_portrait_flipped", true, 4, DMORIENT_PORTRAIT, 0, 3, 1},
                      DriverCase{"s291_both_bits", true, 12, DMORIENT_PORTRAIT, 1, 3, 1},
                      DriverCase{"s291_landscape_agree", true, 8, DMORIENT_LANDSCAPE, 1, 3, 1},
                      DriverCase{"s291_landscape_unflipped", true, 0, DMORIENT_LANDSCAPE, 1, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumoChild, AnchoredObjectKeepsItsAnchoringWithAxesExchanged)
{
    lumoChild* child = Make("a");
    TLabel label;
    SetupLabel(label, DMORIENT_PORTRAIT);
    auto* added = new TObject(&label, 1, 8000, 1000, 1000, 500);
    label.AddObject(added, false);
    TObject& object = *added;
    // Top left corner 2 cm left of the label's right edge and 1 cm below
    // its top.
    object.Anchor.HorizontalKind = akLabel;
    object.Anchor.HorizontalEdge = aeRight;
    object.Anchor.VerticalKind = akLabel;
    object.Anchor.VerticalEdge = aeTop;
    // Computes the offsets from the kinds and edges set just above, so it comes after them: left
    // 8000 less the label width 10000 gives -2000, and top 1000 less 0 gives 1000.
    object.Anchor.UpdateOffsets();
    ASSERT_EQ(object.Anchor.HorizontalRawOffset, -2000);
    ASSERT_EQ(object.Anchor.VerticalRawOffset, 1000);
    child->SetLabel(&label);

    child->CmTurnLabel();

    // A clockwise turn: the top edge is now the right one, the right edge
    // the bottom one; the reference point keeps its distances from them.
    EXPECT_TRUE(object.Anchor.IsAnchored());
    // No saved copy of the anchor may be left over once the turn is done.
    EXPECT_EQ(object.SavedAnchor, nullptr);
    EXPECT_EQ(object.Anchor.HorizontalKind, akLabel);
    EXPECT_EQ(object.Anchor.HorizontalEdge, aeRight);
    // The old top left corner is now the top right one, at 4000, 8000. Against the new label of
    // 5000 x 10000 that is 4000 - 5000 = -1000 from the right edge and 8000 - 10000 = -2000 from
    // the bottom edge.
    EXPECT_EQ(object.Anchor.HorizontalRawOffset, -1000);
    EXPECT_EQ(object.Anchor.VerticalKind, akLabel);
    EXPECT_EQ(object.Anchor.VerticalEdge, aeBottom);
    EXPECT_EQ(object.Anchor.VerticalRawOffset, -2000);
    EXPECT_EQ(object.Rect, (RECT{3500, 8000, 4000, 9000}));

    // Turning back restores the anchor as it was.
    child->CmTurnLabel();
    EXPECT_EQ(object.Anchor.HorizontalEdge, aeRight);
    EXPECT_EQ(object.Anchor.HorizontalRawOffset, -2000);
    EXPECT_EQ(object.Anchor.VerticalEdge, aeTop);
    EXPECT_EQ(object.Anchor.VerticalRawOffset, 1000);
    // Three turns out and one back must return the exact rectangle, without any shift from
    // rounding or from using the wrong square.
    EXPECT_EQ(object.Rect, (RECT{8000, 1000, 9000, 1500}));
}

} // namespace

}  // namespace lumo_child_test
