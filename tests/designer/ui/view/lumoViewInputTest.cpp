// A user in a label window: synthetic mouse and key events over a real label
// bound to the virtual printer drive the view's tools, drags, commands and
// keys; undo brings the label back.
#include "designer/ui/view/lumoView.h"

#include "components/barkern/TBarServerBase.h"
#include "components/barkern/TLabelBarServer.h"
#include "components/lbars/CommandIds.h"

#include "components/lgood/TNumEdit.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/view/TZoomDialog.h"
#include "platform/framework/DragOverlay.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TMenu.h"
#include "platform/framework/TScroller.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <set>
#include <tuple>

namespace lumo_view_input_test {

namespace {

using fwtest::Pump;

// A help library that opens nothing and only notes what it was asked. The help mode test puts it
// behind HtmlHelpLibrary and reads the topic numbers back from calls.
class TRecordingHelp : public THtmlHelpDll {
public:
    HWND HtmlHelpA(HWND, const char*, UINT command, DWORD_PTR data) override
    {
        calls.push_back({command, data});
        // The handle is made up and belongs to no window; it is only there to be non-null. Nothing
        // may use it as a real window.
        return reinterpret_cast<HWND>(1);
    }
    // The command and the data of each call in order. The help mode test clears the list before
    // each case, so exactly one entry means exactly one call for that case.
    std::vector<std::pair<UINT, DWORD_PTR>> calls;
};

// One pixel is 10 label units (254 dots per inch at zoom 100), the label's
// origin at the client's top-left corner.
class ViewInput : public fwtest::FrameworkTest {
protected:
    // The order matters. The language module and the printer are in place before the first
    // document is made, the templates are registered before MakeDoc asks the manager for a
    // document, and the label is taken from the document that the view shows.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The program's language module: menus and messages.
        {
            // The path is built from the source directory given at compile time, so the test finds
            // the language file whatever directory it is started in.
            std::ifstream in(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
            std::stringstream text;
            text << in.rdbuf();
            module = std::make_unique<TLanguageModule>(text.str(), "RESENG");
            // The module in use before is kept, because CurrentLanguageModule is a raw global
            // pointer and the module made here dies with the fixture. TearDown puts the old one
            // back.
            savedModule = CurrentLanguageModule;
            CurrentLanguageModule = module.get();
        }
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = MakeDoc();
        view = MakeView(doc, 0);
        label = doc->GetLabel();
        // Snapping would round the frames to the grid. Without it a drag of 30 pixels is a move of
        // exactly 300 label units, which the expected rectangles below rely on.
        DeskTop.SnapToGrid = false;
        // A flag left set by an earlier test would make the next command show a help topic instead
        // of acting.
        HelpPending = false;
    }
    void TearDown() override
    {
        // The hooks go first. Tests install lambdas that hold references to their own local
        // variables, and those are gone once the test body has returned; a menu or dialog opened
        // while the manager is destroyed must not call them.
        SetPopupMenuHook(nullptr);
        TDialog::SetExecuteHook(nullptr);
        manager.reset();
        // The help test lets this pointer refer to an object on its stack, so it is cleared here
        // whatever test ran.
        HtmlHelpLibrary = nullptr;
        HelpPending = false;
        // Module is set only when SetUp got as far as saving the old pointer; otherwise there is
        // nothing to put back. The pointer is restored here, before the fixture's members and with
        // them the module are destroyed.
        if (module)
            CurrentLanguageModule = savedModule;
        FrameworkTest::TearDown();
    }
    // Makes a label document through the manager and the label template. dtNoAutoView keeps the
    // manager from opening a view of its own, so that MakeView or FramedView can make one with a
    // known place and scale.
    lumoDocument* MakeDoc()
    {
        auto* d = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_NE(d, nullptr);
        return d;
    }
    // Makes a view as a window of its own, x pixels from the left of the screen, so that two views
    // can stand side by side. The scale is set after the window is created and shown, so the
    // values of Unscaled are the ones the test starts with.
    lumoView* MakeView(lumoDocument* d, int x, int width = 600)
    {
        auto* v = new lumoView(*d);
        // A child window needs a parent and this one has none. The style has to be cleared before
        // Create, which reads Attr.
        v->Attr.Style &= ~WS_CHILD;
        v->Attr.X = x;
        v->Attr.Y = 0;
        v->Attr.W = width;
        v->Attr.H = 400;
        v->Create();
        v->ShowWindow(SW_SHOW);
        Unscaled(*d->GetLabel());
        Pump();
        return v;
    }
    // A label of 40 x 30 cm at 10 label units a pixel, its corner at the
    // client's.
    static void Unscaled(TLabel& l)
    {
        // In pixels the label is 4000 x 3000, much larger than the 600 x 400 window, so there is
        // room to scroll and points such as (500, 300) are still on the label.
        l.SetLabelSize(40000, 30000);
        l.ScreenScale.SetFromResolution(254, 254);
        l.ScreenScale.zoom = 100;
        l.ViewMargin = POINT{0, 0};
        l.ViewScroll = POINT{0, 0};
    }
    // A box of the label at a frame given in pixels.
    TObject* Box(RECT px, const char* name = "Box", uint32_t type = ObjectBox)
    {
        // The short form for the fixture's current label. After FramedView or a change of the
        // label member it adds to the new one.
        return Box(label, px, name, type);
    }
    TObject* Box(TLabel* l, RECT px, const char* name, uint32_t type = ObjectBox)
    {
        // Pixels times 10 give label units: a box at (100, 100)-(200, 150) gets its corner at
        // 1000, 1000 and a size of 1000 x 500. Lines, inverse boxes and ellipses are the same
        // class, told apart by the three flags and by Type, so both have to agree.
        auto* o = new TRectangle(l, l->NextObjectId(), px.left * 10, px.top * 10, (px.right - px.left) * 10,
                                 (px.bottom - px.top) * 10, type == ObjectLine, type == ObjectInverseBox,
                                 type == ObjectEllipse);
        o->Type = type;
        o->Name = name;
        l->AddObject(o, false);
        // The pointer is good for changing and checking the object until an undo. After an undo
        // the tests fetch the object from the label again, by position or by name, because the
        // undo may have put another object in its place.
        return o;
    }
    RECT Px(const TObject* o) const
    {
        // Integer division drops a part of a pixel: an edge at 1009 units is reported as 100.
        // Tests whose result may fall between two pixels therefore allow a difference of 1.
        return RECT{o->Rect.left / 10, o->Rect.top / 10, o->Rect.right / 10, o->Rect.bottom / 10};
    }
    // A new label window in its child frame with the rulers, on the frame
    // given; it becomes the window the steps below work on.
    lumoChild* FramedView(TDecoratedMDIFrame& frame)
    {
        // The frame belongs to the test, usually as a local variable. The view and label members
        // are replaced, while doc still points to the document of SetUp. A test that calls this
        // ends by taking the view and the label away from the child frame again.
        frame.Attr.W = 900;
        frame.Attr.H = 700;
        frame.Create();
        frame.ShowWindow(SW_SHOW);
        lumoDocument* framed = MakeDoc();
        view = new lumoView(*framed);
        label = framed->GetLabel();
        auto* child = new lumoChild(*frame.GetMDIClient(), "label", view);
        child->Create();
        view->SetChild(child);
        child->SetLabel(label);
        child->Layout(true);
        child->ShowWindow(SW_SHOWMAXIMIZED);
        // Layout and maximizing come first and the scale last, so that the pixels of the steps
        // below are 10 units each here too.
        Unscaled(*label);
        // At 203 dots per inch a printer dot is about 0.125 mm, or 12.5 label units, so it is a
        // little wider than a screen pixel of 10 units.
        label->PrinterScale.SetFromResolution(203, 203);
        Pump();
        return child;
    }
    // Mouse and key events go to the client widget, so the points in the tests are client
    // coordinates of the view, without borders or scroll bars.
    QWidget* W(lumoView* v = nullptr) const { return (v ? v : view)->GetClientWidget(); }
    void Press(POINT p, Qt::KeyboardModifiers m = Qt::NoModifier, lumoView* v = nullptr)
    {
        // The first button is the one that changed, the second the state of the buttons after the
        // event. A press has the left one in both, a release has it only as the changed one, and a
        // move has no changed button at all.
        fwtest::Mouse(W(v), QEvent::MouseButtonPress, QPoint(p.x, p.y), Qt::LeftButton, Qt::LeftButton, m);
    }
    // By default the left button is held, which makes the move part of a drag. With Qt::NoButton
    // as the last argument the pointer only hovers.
    void Move(POINT p, Qt::KeyboardModifiers m = Qt::NoModifier, lumoView* v = nullptr,
              Qt::MouseButtons b = Qt::LeftButton)
    {
        fwtest::Mouse(W(v), QEvent::MouseMove, QPoint(p.x, p.y), Qt::NoButton, b, m);
    }
    void Release(POINT p, Qt::KeyboardModifiers m = Qt::NoModifier, lumoView* v = nullptr)
    {
        fwtest::Mouse(W(v), QEvent::MouseButtonRelease, QPoint(p.x, p.y), Qt::LeftButton, Qt::NoButton, m);
    }
    void Drag(POINT from, POINT to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(from, m);
        // The stop half way gives the drag two moves, so the view has to follow from one place to
        // the next: from (150, 120) to (180, 130) it passes (165, 125).
        Move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, m);
        Move(to, m);
        // The modifiers are held from the press to the release. Where a key must not be down at
        // the press, because it would start something else there, the tests call Press, Move and
        // Release themselves.
        Release(to, m);
    }
    // A press and a release in one. Tests that need the key held down, as for panning with Space,
    // send the two events separately through fwtest::Key. The text is what the key types; an
    // on-screen edit needs it, commands do not.
    void Key(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        fwtest::KeyClick(W(), qtKey, m, text);
    }
    // The command goes straight to the view and is handled before the call returns. No enabler is
    // asked here first; Enabled tests that side by itself.
    void Command(UINT id, lumoView* v = nullptr) { (v ? v : view)->HandleMessage(WM_COMMAND, id, 0); }
    bool Enabled(UINT id)
    {
        // Asks the view as a menu would before it shows an item, and returns the state the view
        // left in the enabler.
        TCommandEnabler ce(id);
        view->EvCommandEnable(ce);
        return ce.GetEnabled();
    }
    std::vector<std::string> Selected() const
    {
        // The names come in the order of the selection list. Tests that expect more than one name
        // compare only the count and so do not depend on that order.
        std::vector<std::string> names;
        for (const TObject* o : label->GetSelection())
            names.push_back(o->Name);
        return names;
    }

    // Owned by the fixture. CurrentLanguageModule points into it while a test runs, so it has to
    // outlive TearDown, which resets that pointer.
    std::unique_ptr<TLanguageModule> module;
    TLanguageModule* savedModule = nullptr;
    std::unique_ptr<lumoDocManager> manager;
    // Doc, view and label are plain pointers that the fixture does not delete itself. They belong
    // together: a test that switches to another document sets the view and the label anew as well.
    lumoDocument* doc = nullptr;
    lumoView* view = nullptr;
    TLabel* label = nullptr;
};

// ---------------------------------------------------------------- modes and cursors

struct PressCase {
    const char* what;
    // When false, the box exists but is not selected, and the press finds the view in the mode
    // SetUp left it in.
    bool selected;       // the box is selected before the press
    POINT press;         // in pixels; the box is (100, 100)-(200, 150)
    Qt::KeyboardModifiers modifiers;
    // The mode is read while the button is still down; modeAfterRelease is read once it is up at
    // the same point, with no move between.
    int modeAfterPress;
    int modeAfterRelease;
    // The part of the selection under the press: 0 when the press takes hold of nothing, 1 for the
    // body, and the handle's code otherwise. The Resize table lists the codes of the eight
    // handles.
    int handle;
};

// Each row runs as a test with its own SetUp, so each press meets a new window, label and box.
class PressModes : public ViewInput, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressModes, PressAndReleaseFollowTheModeTable)
{
    const PressCase& c = GetParam();
    TObject* box = Box(RECT{100, 100, 200, 150});
    if (c.selected) {
        // The selection is made in the label, without the view. CM_TOOL_SELECT then brings the
        // view's mode in line with it: ViewModeSelected when something is selected,
        // ViewModePointer when not.
        label->SetObjectSelected(box, true);
        Command(CM_TOOL_SELECT);
    }
    Press(c.press, c.modifiers);
    EXPECT_EQ(view->GetMode(), c.modeAfterPress) << c.what;
    EXPECT_EQ(view->GetHandleCode(), c.handle) << c.what;
    Release(c.press, c.modifiers);
    EXPECT_EQ(view->GetMode(), c.modeAfterRelease) << c.what;
    // A capture that outlived the release would keep sending the mouse events of other windows to
    // this view.
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
}

// The box ends at (200, 150). A press at (202, 152) is 2 pixels outside it and still takes the
// corner handle, while (150, 120) is inside and takes the body. With Shift the same point starts a
// band and leaves the selection alone. In the last row (101, 120) is 1 pixel inside the left edge;
// press and release there make an empty band, which picks the box it touches.
INSTANTIATE_TEST_SUITE_P(
    Table, PressModes,
    ::testing::Values(PressCase{"empty, nothing selected", false, {300, 300}, Qt::NoModifier, 2, 1, 0},
                      PressCase{"body of the selection", true, {150, 120}, Qt::NoModifier, 4, 3, 1},
                      PressCase{"Shift on the body: band", true, {150, 120}, Qt::ShiftModifier, 8, 3, 0},
                      PressCase{"empty with a selection", true, {300, 300}, Qt::NoModifier, 2, 1, 0},
                      PressCase{"bottom-right handle", true, {202, 152}, Qt::NoModifier, 5, 3, 11},
                      PressCase{"small band on the box's edge selects it", false, {101, 120}, Qt::NoModifier, 2, 3, 0}));

struct CursorCase {
    UINT command;
    // The index among the program's own cursors; -1 when none of them is used and the system's
    // cursor shows.
    int cursor;
};

class CursorRule : public ViewInput, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorRule, EachToolShowsItsCursor)
{
    // The command alone has to set the cursor: no pointer move or refresh follows before the
    // check.
    Command(GetParam().command);
    EXPECT_EQ(view->GetCursorIndex(), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorRule,
    ::testing::Values(CursorCase{CM_ZOOMTOOL, CursorZoom}, CursorCase{CM_TOOL_RECTANGLE, CursorRectangle},
                      CursorCase{CM_TOOL_TEXT, CursorText}, CursorCase{CM_TOOL_TEXT3, CursorText},
                      CursorCase{CM_TOOL_GRAPHICS, CursorGraphics}, CursorCase{CM_TOOL_GRAPHICS3, CursorGraphics},
                      CursorCase{CM_TOOL_BARCODE, CursorBarcode}, CursorCase{CM_TOOL_LINE, CursorLine},
                      CursorCase{CM_TOOL_FREELINE, CursorLine}, CursorCase{CM_TOOL_INVERSE, CursorInverse},
                      CursorCase{CM_TOOL_PARAGRAPH, CursorParagraph}, CursorCase{CM_TOOL_RICHTEXT, CursorRtf},
                      CursorCase{CM_TOOL_ELLIPSE, CursorEllipse}, CursorCase{CM_TOOL_SELECT, -1}));

TEST_F(ViewInput, CursorOverTheSelectionFollowsTheHandleAndDropState)
{
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    // No button is held, so this only places the pointer over the body of the selected box and
    // starts no drag.
    Move(POINT{150, 120}, Qt::NoModifier, nullptr, Qt::NoButton);
    view->RefreshCursor();
    EXPECT_EQ(view->GetCursorIndex(), CursorMove);
    for (auto [state, cursor] : {std::pair{DropMove, CursorDDMove}, {DropCopy, CursorDDCopy},
                                 {DropDelete, CursorDDDelete}, {DropNo, CursorDDNo}}) {
        // The pointer stays over the body the whole time. The drop state wins over the move cursor
        // that this place gives otherwise.
        view->SetDropState(state);
        view->RefreshCursor();
        EXPECT_EQ(view->GetCursorIndex(), cursor);
    }
    view->SetDropState(DropNone);
    // The drop state was set back to DropNone just before, so that the place of the pointer
    // decides again. This point is 2 pixels outside the bottom-right corner, within reach of its
    // handle.
    Move(POINT{202, 152}, Qt::NoModifier, nullptr, Qt::NoButton);
    view->RefreshCursor();
    EXPECT_EQ(view->GetHandleCode(), 11);
    EXPECT_EQ(view->GetCursorIndex(), -1);  // a system sizing cursor
    // Text tools show the text beam over a free text.
    auto* text = new TText(label, label->NextObjectId(), 3000, 3000);
    text->SetContents(TLumoContents("Hello"), -1, -1);
    // The frame is set after the contents, so it is this one whatever size the text itself would
    // take. In pixels it is (300, 300)-(400, 350), and the pointer goes to (303, 303), just
    // inside.
    text->Rect = RECT{3000, 3000, 4000, 3500};
    label->AddObject(text, false);
    Command(CM_TOOL_TEXT);
    Move(POINT{303, 303}, Qt::NoModifier, nullptr, Qt::NoButton);
    view->RefreshCursor();
    EXPECT_EQ(view->GetCursorIndex(), CursorTextBeam);
}

TEST_F(ViewInput, ToolCommandsSetTheModeAndShiftMakesThemSticky)
{
    // Several commands share a mode: the commands for a variable of a certain kind lead to the
    // same mode as the general variable command and differ only in the kind they preselect.
    const std::tuple<UINT, int> tools[] = {
        {CM_TOOL_RECTANGLE, ViewModeRectangle}, {CM_TOOL_INVERSE, ViewModeInverse},
        {CM_TOOL_LINE, ViewModeLine},           {CM_TOOL_FREELINE, ViewModeFreeLine},
        {CM_TOOL_ELLIPSE, ViewModeEllipse},     {CM_TOOL_TEXT, ViewModeText},
        {CM_TOOL_TEXT3, ViewModeText3},         {CM_TOOL_TEXTVARIABLE, ViewModeTextVariable},
        {CM_TOOL_PARAGRAPH, ViewModeParagraph}, {CM_TOOL_PARAGRAPHVARIABLE, ViewModeParagraphVariable},
        {CM_TOOL_RICHTEXT, ViewModeRichText},   {CM_TOOL_GRAPHICS, ViewModePicture},
        {CM_TOOL_GRAPHICSVARIABLE, ViewModePictureVariable}, {CM_TOOL_GRAPHICS3, ViewModePicture3},
        {CM_TOOL_BARCODE, ViewModeBarcode},     {CM_TOOL_BARCODEVARIABLE, ViewModeBarcodeVariable},
        {CM_TOOL_TEXTVARKIND1, ViewModeTextVariable}, {CM_TOOL_BARCODEVARKIND5, ViewModeBarcodeVariable},
        {CM_TOOL_PARAGRAPHVARKIND3, ViewModeParagraphVariable}, {CM_ZOOMTOOL, ViewModeZoomTool}};
    for (auto [command, mode] : tools) {
        Command(command);
        EXPECT_EQ(view->GetMode(), mode) << command;
        EXPECT_EQ(view->GetStickyMode(), 0) << command;
    }
    Command(CM_TOOL_BARCODEVARKIND5);
    // The number in the command's name goes to a global variable, which the last such command
    // sets: first 5, then 2.
    EXPECT_EQ(PreselectedVariableKind, 5);
    Command(CM_TOOL_TEXTVARKIND2);
    EXPECT_EQ(PreselectedVariableKind, 2);
    BYTE keys[256] = {};
    // A command message carries no modifier keys, so Shift has to be down in the keyboard state of
    // the thread. The high bit, 0x80, marks a key as held.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    Command(CM_TOOL_RECTANGLE);
    EXPECT_EQ(view->GetStickyMode(), ViewModeRectangle);
    Command(CM_ZOOMTOOL);
    EXPECT_EQ(view->GetStickyMode(), ViewModeRectangle);  // the zoom tool leaves it
    // Shift is let go before the select command, and it must not stay in the keyboard state, or
    // later tool commands would become sticky too.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    Command(CM_TOOL_SELECT);
    EXPECT_EQ(view->GetStickyMode(), 0);
    EXPECT_EQ(view->GetMode(), ViewModePointer);
}

// ---------------------------------------------------------------- creating, moving, resizing

TEST_F(ViewInput, ShapeToolsCreateAndSizeByDragAndStickyToolsStay)
{
    struct ToolCase {
        UINT command;
        // The type the new object must have. The line tool and the free line tool both make an
        // ObjectLine.
        uint32_t type;
    };
    for (const ToolCase& c : {ToolCase{CM_TOOL_RECTANGLE, ObjectBox}, ToolCase{CM_TOOL_ELLIPSE, ObjectEllipse},
                              ToolCase{CM_TOOL_LINE, ObjectLine}, ToolCase{CM_TOOL_FREELINE, ObjectLine}}) {
        // The objects of the earlier passes stay on the label, so the count is taken anew. The
        // press at (50, 50) makes a new object although older ones lie there, since a shape tool
        // is active.
        const size_t before = label->GetObjects().size();
        Command(c.command);
        Press(POINT{50, 50});
        EXPECT_EQ(view->GetMode(), ViewModeResizing) << c.command;
        // The pointer went to the new object's far corner; the drag sizes it.
        POINT pointer{};
        // The position is read back after the press, in screen coordinates, and turned into the
        // window's. The drag goes on from there, as with a real mouse: from the new far corner 30
        // pixels right and 20 down.
        GetCursorPos(&pointer);
        view->ScreenToClient(pointer);
        EXPECT_GT(pointer.x, 50) << c.command;
        Move(POINT{pointer.x + 30, pointer.y + 20});
        Release(POINT{pointer.x + 30, pointer.y + 20});
        ASSERT_EQ(label->GetObjects().size(), before + 1) << c.command;
        // This stops the test when nothing is selected; front() on an empty selection would be
        // undefined.
        ASSERT_EQ(label->GetSelection().size(), 1u) << c.command;
        const TObject* made = label->GetSelection().front();
        EXPECT_EQ(made->Type, c.type) << c.command;
        EXPECT_EQ(made->EditState, EditSelected) << c.command;
        EXPECT_EQ(view->GetMode(), ViewModeSelected) << c.command;
        EXPECT_TRUE(doc->IsDirty());
    }
    // Undo takes the last one away again.
    const size_t count = label->GetObjects().size();
    // Making the object and sizing it are one step: a single undo takes the object away and does
    // not merely give it back its first size.
    Command(CM_EDITUNDO);
    EXPECT_EQ(label->GetObjects().size(), count - 1);

    // A sticky rectangle tool stays after each box.
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    Command(CM_TOOL_RECTANGLE);
    // Shift is released before the presses, so the tool stays because it is sticky and not because
    // the key is still down.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    for (int i = 0; i < 2; ++i) {
        // Press and release without a move still make a box, and the tool is active again after
        // each one.
        Press(POINT{300 + 40 * i, 250});
        Release(POINT{300 + 40 * i, 250});
        EXPECT_EQ(view->GetMode(), ViewModeRectangle);
    }
    Command(CM_TOOL_SELECT);
    // The select command ends the sticky tool. The last box is still selected, so the mode is
    // ViewModeSelected and not ViewModePointer.
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
}

TEST_F(ViewInput, MovesFollowTheCtrlLockAndUndoPutsThemBack)
{
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    const RECT start = box->Rect;
    // A drag of (+30, +10) takes the frame from (100, 100)-(200, 150) to (130, 110)-(230, 160).
    Drag(POINT{150, 120}, POINT{180, 130});
    EXPECT_EQ(Px(box), (RECT{130, 110, 230, 160}));
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    // Ctrl keeps the axis of the larger movement.
    Press(POINT{150, 120});
    // Ctrl comes only with the move, after a plain press on the body. The pointer went (+50, +5);
    // the larger part is horizontal, so left goes from 130 to 180 and top stays at 110.
    Move(POINT{200, 125}, Qt::ControlModifier);
    EXPECT_TRUE(view->IsHorizontalLocked());
    Release(POINT{200, 125}, Qt::ControlModifier);
    EXPECT_EQ(Px(box), (RECT{180, 110, 280, 160}));
    Press(POINT{200, 120});
    // Now the pointer goes (+3, +40): the vertical part wins, top goes from 110 to 150 and left
    // stays at 180.
    Move(POINT{203, 160}, Qt::ControlModifier);
    EXPECT_TRUE(view->IsVerticalLocked());
    Release(POINT{203, 160}, Qt::ControlModifier);
    EXPECT_EQ(Px(box), (RECT{180, 150, 280, 200}));
    // The lock lasts only for the drag in which Ctrl was held; the release clears it for the next
    // one.
    EXPECT_FALSE(view->IsVerticalLocked());
    // The feedback layer is gone after the drag.
    EXPECT_FALSE(HasOverlay(*view));
    for (int i = 0; i < 3; ++i)
        Command(CM_EDITUNDO);
    // Three drags were three undo steps. The frame is compared in label units here, so not even a
    // part of a pixel may be left over.
    EXPECT_EQ(label->GetObjects().front()->Rect, start);
    Command(CM_EDITREDO);
    // One redo brings back only the first of the three drags.
    EXPECT_EQ(Px(label->GetObjects().front()), (RECT{130, 110, 230, 160}));
}

TEST_F(ViewInput, TheMoveOutlineIsDrawnOnTheOverlayNotIntoTheWindow)
{
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    // The window must have painted the selected box before the pixel is read, or the comparison
    // below would be made with an unpainted picture.
    view->UpdateWindow();
    Pump();
    HDC screen = view->GetDC();
    // The box will be moved by (+60, +20) to (160, 120)-(260, 170). The point (260, 140) lies on
    // its new right edge, where the outline has to show.
    const COLORREF before = GetPixel(screen, 260, 140);
    view->ReleaseDC(screen);
    Press(POINT{150, 120});
    Move(POINT{210, 140});
    EXPECT_TRUE(HasOverlay(*view));
    screen = view->GetDC();
    EXPECT_EQ(GetPixel(screen, 260, 140), before);  // the window's own picture is untouched
    view->ReleaseDC(screen);
    // The grab takes the widget with the overlay on top, while GetPixel on the window's DC reads
    // only what the window itself has painted. The same point must differ in the one and not in
    // the other.
    const QImage shown = W()->grab().toImage();
    // A COLORREF holds red in its lowest byte and a QRgb holds blue there, so the colour is
    // rebuilt from its parts. The mask leaves out the alpha byte.
    EXPECT_NE(shown.pixel(260, 140) & 0xFFFFFF, QColor(GetRValue(before), GetGValue(before), GetBValue(before)).rgb() & 0xFFFFFF);
    Release(POINT{210, 140});
    EXPECT_FALSE(HasOverlay(*view));
}

struct HandleCase {
    POINT press;
    // The handle code counts along the rows of a 3 x 3 grid: 3, 4, 5 at the top, 6 and 8 at the
    // sides, 9, 10, 11 at the bottom. The middle would be 7 and has no handle in the table.
    int code;
    RECT after;  // pixels, after a drag of (+10, +20): the handle's edges follow the pointer
};

class Resize : public ViewInput, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(Resize, EachHandleMovesItsEdges)
{
    const HandleCase& c = GetParam();
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    Press(c.press);
    // Both are checked before the move: the press alone decides which handle is held, and the move
    // then only changes the edges of that handle.
    EXPECT_EQ(view->GetHandleCode(), c.code);
    EXPECT_EQ(view->GetMode(), ViewModeResizing);
    Move(POINT{c.press.x + 10, c.press.y + 20});
    Release(POINT{c.press.x + 10, c.press.y + 20});
    const RECT got = Px(label->GetObjects().front());
    // One pixel of tolerance, because the edge may land between two pixels and Px cuts off the
    // fraction.
    EXPECT_NEAR(got.left, c.after.left, 1);
    EXPECT_NEAR(got.top, c.after.top, 1);
    EXPECT_NEAR(got.right, c.after.right, 1);
    EXPECT_NEAR(got.bottom, c.after.bottom, 1);
    Command(CM_EDITUNDO);
    // The old frame is compared exactly: the undo brings back the stored frame and computes
    // nothing from the pointer.
    EXPECT_EQ(Px(label->GetObjects().front()), (RECT{100, 100, 200, 150}));
}

// The edge goes to the pointer and does not move by the drag's distance. The top-left handle is
// taken at (97, 97) and dragged by (+10, +20) to (107, 117), so left becomes 107 and top 117, not
// 110 and 120. Handles in the middle of a side ignore the other direction: from (97, 125) only
// left changes.
INSTANTIATE_TEST_SUITE_P(Handles, Resize,
                         ::testing::Values(HandleCase{{97, 97}, 3, {107, 117, 200, 150}},
                                           HandleCase{{150, 97}, 4, {100, 117, 200, 150}},
                                           HandleCase{{202, 97}, 5, {100, 117, 212, 150}},
                                           HandleCase{{97, 125}, 6, {107, 100, 200, 150}},
                                           HandleCase{{202, 125}, 8, {100, 100, 212, 150}},
                                           HandleCase{{97, 152}, 9, {107, 100, 200, 172}},
                                           HandleCase{{150, 152}, 10, {100, 100, 200, 172}},
                                           HandleCase{{202, 152}, 11, {100, 100, 212, 172}}));

// Dark pixels of the window's picture in a rectangle of its pixels.
int DarkIn(const QImage& shown, RECT area, int below = 160)
{
    // The right and bottom bounds are not included, and points outside the picture count as not
    // dark. A pixel is dark when its grey value, from 0 to 255, is under the limit.
    int dark = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (shown.valid(x, y) && qGray(shown.pixel(x, y)) < below)
                ++dark;
    return dark;
}

// While a handle is dragged the window shows the resized object at each
// step, and still shows it while the pointer rests: its picture stretched
// to the new frame, with the frame and handles of the resize around it.
TEST_F(ViewInput, AResizedObjectShowsWhileItsHandleIsDragged)
{
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    view->UpdateWindow();
    Pump();
    // A strip 8 pixels to each side of x = 262, where the drag will end. It keeps 4 pixels away
    // from the top and bottom edges of the box, so only the new right edge can darken it.
    const RECT newRightEdge{254, 104, 270, 146};
    // The strip has to be empty before the drag; only then do dark pixels in it later prove that
    // the new frame is drawn.
    ASSERT_EQ(DarkIn(W()->grab().toImage(), newRightEdge), 0);
    // The handle in the middle of the right side, which changes the width only.
    Press(POINT{202, 125});
    ASSERT_EQ(view->GetMode(), ViewModeResizing);
    Move(POINT{230, 125});
    Move(POINT{262, 125});
    Pump();
    const QImage dragging = W()->grab().toImage();
    // The strip is 42 pixels high, so an edge one pixel wide gives about 42 dark pixels; 30 leaves
    // some room.
    EXPECT_GT(DarkIn(dragging, newRightEdge), 30) << "the right edge follows the pointer";
    EXPECT_GT(DarkIn(dragging, RECT{96, 104, 104, 146}), 30) << "the left edge stays";
    EXPECT_GT(DarkIn(dragging, RECT{120, 96, 240, 104}), 60) << "the top edge spans the new width";
    // Nothing moves: the picture stays as it is.
    Pump();
    // The whole window is painted anew while the button is still down. The resized frame must come
    // from that painting too and not be something left over from the last pointer move.
    view->Invalidate();
    Pump();
    EXPECT_GT(DarkIn(W()->grab().toImage(), newRightEdge), 30) << "a repaint during the drag shows it too";
    Release(POINT{262, 125});
    EXPECT_EQ(Px(box).right, 262);
}

// A drag with the mouse on the shown window, moving or resizing a box: while
// it runs the window shows the box's new frame (the move's outline on the
// feedback layer, the resized box as the view paints it); the label draws
// nothing into the window itself, so the window's own picture changes only
// when the view paints. At the release the box takes its new frame and the
// feedback is gone.
struct MouseDragCase {
    const char* name;
    POINT press;
    POINT to;
    // The frame at the release. It also gives the place where the new right edge is looked for
    // during the drag.
    RECT after;  // pixels
};

class MouseDrag : public ViewInput, public ::testing::WithParamInterface<MouseDragCase> {};

TEST_P(MouseDrag, TheWindowShowsTheNewFrameWhileTheLabelOnlyAnnouncesIt)
{
    const MouseDragCase& c = GetParam();
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    view->UpdateWindow();
    Pump();
    // A strip 8 pixels wide around the coming right edge, kept 8 pixels from the top and bottom.
    // For the move to (160, 140)-(260, 190) it is (256, 148)-(264, 182).
    const RECT newRightEdge{c.after.right - 4, c.after.top + 8, c.after.right + 4, c.after.bottom - 8};
    ASSERT_EQ(DarkIn(W()->grab().toImage(), newRightEdge), 0);

    Press(c.press);
    Move(POINT{(c.press.x + c.to.x) / 2, (c.press.y + c.to.y) / 2});
    Move(c.to);
    // The mouse moves are handled; nothing is painted yet: the window's own
    // picture is as it was.
    HDC screen = view->GetDC();
    // The colour of a spot that is outside the old and the new frame in both cases serves as the
    // empty background to compare with.
    const COLORREF paper = GetPixel(screen, 400, 350);
    // No Pump may come between the moves and this count. Pending paints would run in it, and the
    // view may then well draw the resized box into its own picture; the count is to show that
    // handling the moves draws nothing there.
    int drawn = 0;
    for (int y = newRightEdge.top; y < newRightEdge.bottom; ++y)
        for (int x = newRightEdge.left; x < newRightEdge.right; ++x)
            if (GetPixel(screen, x, y) != paper)
                ++drawn;
    view->ReleaseDC(screen);
    EXPECT_EQ(drawn, 0) << c.name;
    Pump();
    // Only now, after Pump, must the new edge show. In the move case the strip has 34 rows, so an
    // edge one pixel wide gives enough dark pixels for the limit of 20.
    EXPECT_GT(DarkIn(W()->grab().toImage(), newRightEdge), 20) << c.name << ": the new frame shows during the drag";

    Release(c.to);
    Pump();
    // This comparison is exact: the drags end on whole pixels and the box follows them without
    // rounding.
    EXPECT_EQ(Px(box), c.after) << c.name;
    EXPECT_FALSE(HasOverlay(*view));
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
}

// The move goes by (+60, +40), so all four edges shift by that much. The resize takes the corner
// handle to (262, 192), which become the right and bottom edges themselves. The names are used as
// test names, so they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, MouseDrag,
                         ::testing::Values(MouseDragCase{"move", {150, 120}, {210, 160}, {160, 140, 260, 190}},
                                           MouseDragCase{"resize", {202, 152}, {262, 192}, {100, 100, 262, 192}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A barcode's side handle: its bars follow the pointer while it is
// dragged; at the release its width becomes the nearest the module width
// allows below the pointer and its height stays; the rulers' bands show
// the width it took, and follow it again when its data make it wider.
TEST_F(ViewInput, ABarcodeFollowsItsHandleAndTheRulersFollowTheBarcode)
{
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TBarServerBase* savedEngine = BarServer;
    // The engine is set before FramedView makes its document, so that the new label finds it. The
    // engine lives on this test's stack, which is why the old pointer is kept and put back at the
    // end.
    BarServer = &engine;
    TDecoratedMDIFrame frame("designer");
    lumoChild* child = FramedView(frame);
    TRuler* h = child->GetHorizontalRuler();
    TRuler* v = child->GetVerticalRuler();
    // The barcode in the window's pixels.
    const auto shown = [&](const TObject* o) {
        // The label gives device coordinates without regard to scrolling; taking off the view's
        // scroll offset gives the window's pixels, in which the mouse points and the rulers' marks
        // are given.
        RECT r = label->LabelToDeviceRect(o->Rect);
        const POINT scroll = view->GetScrollOffset();
        OffsetRect(&r, -scroll.x, -scroll.y);
        return r;
    };
    // The horizontal ruler marks left edge and width, the vertical one top edge and height. A band
    // has an extent above 0; a mere pointer line has an extent of 0.
    const auto bandsShow = [&](const RECT& r) {
        EXPECT_TRUE(h->PositionMarkerDrawn);
        EXPECT_EQ(h->GetMarkedPosition(), r.left);
        EXPECT_EQ(h->GetMarkedExtent(), r.right - r.left);
        EXPECT_EQ(v->GetMarkedPosition(), r.top);
        EXPECT_EQ(v->GetMarkedExtent(), r.bottom - r.top);
    };

    auto* barcode = new TBarcode(label, label->NextObjectId());
    barcode->Data.Kind = 26;
    barcode->Data.FormatId = 0;
    // Only a starting frame. RecalcSize below, called once the contents are accepted, gives the
    // barcode the size that its data need.
    barcode->Rect = RECT{1000, 1000, 3000, 2500};
    ASSERT_TRUE(barcode->SetContents(TLumoContents("(21)100001"), -1, 0));
    barcode->RecalcSize();
    label->AddObject(barcode, false);
    label->SetObjectSelected(barcode, true);
    Command(CM_TOOL_SELECT);
    view->UpdateWindow();
    Pump();
    const RECT before = shown(barcode);
    const LONG module = barcode->Data.ModuleWidth;
    // 2 pixels right of the barcode and half way down, where the handle of the right side is, as
    // (202, 125) is for a box that ends at x = 200.
    const POINT handle{before.right + 2, (before.top + before.bottom) / 2};

    // A pull by a third of the width: the width goes by the module's
    // steps, the nearest one, and the picture follows.
    Press(handle);
    ASSERT_EQ(view->GetMode(), ViewModeResizing);
    // For a barcode 120 pixels wide the pull is 40 pixels, made in two moves of 20.
    const int pulled = (before.right - before.left) / 3;
    Move(POINT{handle.x + pulled / 2, handle.y});
    Move(POINT{handle.x + pulled, handle.y});
    Pump();
    const RECT during = shown(barcode);
    // The width can only take whole steps of the module width, so the edge need not be exactly
    // under the pointer. It must have followed by more than half the pull, or the drag would have
    // shown no useful change.
    ASSERT_GT(during.right, before.right + pulled / 2);
    const QImage dragging = W()->grab().toImage();
    // The part the barcode gained, from the old right edge to the new one, kept 4 pixels away from
    // the frame so that frame lines and handles do not count as bars.
    const RECT added{before.right + 4, before.top + 4, during.right - 4, before.bottom - 4};
    // Bars and gaps take turns, so only a part of the strip is dark. A fifth of it is far more
    // than a single frame line could give.
    EXPECT_GT(DarkIn(dragging, added), (added.right - added.left) * (added.bottom - added.top) / 5)
        << "the bars are stretched to the new width";
    bandsShow(during);

    Release(POINT{handle.x + pulled, handle.y});
    const RECT after = shown(barcode);
    // At the release the new width is kept as a larger module width, not as a stretched picture,
    // and it is the one the drag already showed, within a pixel.
    EXPECT_GT(barcode->Data.ModuleWidth, module);
    EXPECT_EQ(after.left, before.left);
    EXPECT_NEAR(after.right, during.right, 1) << "the width the drag showed";
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "the height stays";
    bandsShow(after);

    // New data, as the barcode's wizard gives them: the bands follow at
    // the repaint.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("(21)100001(10)ABC123"), -1, 0));
    barcode->RecalcSize();
    // The rulers take up the new width when the view paints, so a repaint has to be asked for
    // before the bands are checked.
    view->Invalidate();
    Pump();
    const RECT longer = shown(barcode);
    ASSERT_GT(longer.right, after.right);
    bandsShow(longer);
    // A pointer move turns the bands into lines, and later changes leave
    // the lines alone.
    Move(POINT{300, 300}, Qt::NoModifier, nullptr, Qt::NoButton);
    EXPECT_EQ(h->GetMarkedExtent(), 0);
    // Shorter data make the barcode narrower. A ruler that still followed the barcode would show a
    // band again; the line has to stay at the pointer's x = 300.
    ASSERT_TRUE(barcode->SetContents(TLumoContents("(21)1"), -1, 0));
    barcode->RecalcSize();
    view->Invalidate();
    Pump();
    EXPECT_EQ(h->GetMarkedExtent(), 0);
    EXPECT_EQ(h->GetMarkedPosition(), 300);
    // The frame is a local variable. The child gives up the view and the label before the frame is
    // destroyed, and BarServer gets its old engine back before the local one ends.
    child->SetClientWindow(nullptr);
    child->SetLabel(nullptr);
    BarServer = savedEngine;
}

// The pointer's line on a ruler stays one line when the view scrolls under
// it (here by hand with Space): a repaint of the ruler draws it where the
// next pointer move takes it away, so no stale lines are left.
TEST_F(ViewInput, TheRulersPointerLineStaysOneLineWhenTheViewScrolls)
{
    TDecoratedMDIFrame frame("designer");
    lumoChild* child = FramedView(frame);
    TRuler* v = child->GetVerticalRuler();
    // Pending paints run first, so the picture shows the state after all the events so far.
    const auto picture = [&] {
        Pump();
        return v->GetClientWidget()->grab().toImage();
    };
    // Paints the whole ruler anew before the picture is taken. A line that no longer belongs there
    // disappears in this, so any difference from the picture before it is a stale line.
    const auto fresh = [&] {
        v->Invalidate(true);
        return picture();
    };
    // Pixels that differ between two pictures of the ruler.
    const auto differ = [](const QImage& a, const QImage& b) {
        // Counts over the area that both pictures share, so a different size alone does not read
        // outside either of them.
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    // Two moves: the first draws a line on the ruler, the second has to take it away and draw the
    // next.
    Move(POINT{300, 200}, Qt::NoModifier, nullptr, Qt::NoButton);
    Move(POINT{300, 220}, Qt::NoModifier, nullptr, Qt::NoButton);
    ASSERT_TRUE(v->PositionMarkerDrawn);
    EXPECT_EQ(differ(picture(), fresh()), 0);
    // Space and a drag pan the view up by 60 pixels.
    fwtest::Key(W(), QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // Without hand mode the drag below would be a rubber band and the view would not scroll.
    ASSERT_TRUE(view->IsHandMode());
    const long before = view->GetScroller()->GetYPos();
    Press(POINT{300, 220});
    Move(POINT{300, 190});
    Move(POINT{300, 160});
    Release(POINT{300, 160});
    fwtest::Key(W(), QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    // If the view had not scrolled, the rest of the test would prove nothing, so it stops here.
    ASSERT_NE(view->GetScroller()->GetYPos(), before) << "the view scrolled";
    Pump();  // the ruler is painted at the new scroll position
    // The first move has to remove the line that the repaint drew at the new scroll position, the
    // second removes the line of the first. Only the line at y = 110 may be left.
    Move(POINT{320, 120}, Qt::NoModifier, nullptr, Qt::NoButton);
    Move(POINT{330, 110}, Qt::NoModifier, nullptr, Qt::NoButton);
    EXPECT_EQ(v->GetMarkedPosition(), 110);
    // Taken before the forced repaint, which would wipe away the very lines the test looks for.
    const QImage moved = picture();
    EXPECT_EQ(differ(moved, fresh()), 0) << "one line, at the pointer";
    child->SetClientWindow(nullptr);
    child->SetLabel(nullptr);
}

TEST_F(ViewInput, RubberBandsSelectExtendWithShiftAndSmallBandsToggle)
{
    Box(RECT{100, 100, 150, 150}, "A");
    Box(RECT{300, 100, 350, 150}, "B");
    // The band from (90, 90) to (160, 160) encloses A, at (100, 100)-(150, 150), and stays clear
    // of B.
    Drag(POINT{90, 90}, POINT{160, 160});
    EXPECT_EQ(Selected(), std::vector<std::string>{"A"});
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    // From a selection with Shift the band extends it.
    Drag(POINT{290, 90}, POINT{360, 160}, Qt::ShiftModifier);
    EXPECT_EQ(Selected().size(), 2u);
    // A band below 10 x 10 pixels with Ctrl toggles the object under it.
    Drag(POINT{101, 120}, POINT{103, 122}, Qt::ShiftModifier | Qt::ControlModifier);
    // The band was 2 x 2 pixels on the left edge of A. A was selected and is taken out; B stays.
    // Shift is held as well, since a press on the selection without it would start a move.
    EXPECT_EQ(Selected(), std::vector<std::string>{"B"});
    // A band over nothing clears the selection.
    Drag(POINT{450, 300}, POINT{500, 350});
    EXPECT_TRUE(label->GetSelection().empty());
    EXPECT_EQ(view->GetMode(), ViewModePointer);
}

TEST_F(ViewInput, ZoomToolClicksStepAndRectanglesZoomIn)
{
    const int zoom = label->GetZoom();
    Command(CM_ZOOMTOOL);
    // Only 3 pixels wide though 50 high: too narrow for a rectangle, so it counts as a click and
    // zooms in one step. The tool stays active.
    Drag(POINT{100, 100}, POINT{103, 150});
    EXPECT_GT(label->GetZoom(), zoom);
    EXPECT_EQ(view->GetMode(), ViewModeZoomTool);
    const int stepped = label->GetZoom();
    // With Alt a click steps out again, to below the zoom that the first click reached.
    Drag(POINT{100, 100}, POINT{102, 102}, Qt::AltModifier);
    EXPECT_LT(label->GetZoom(), stepped);
    // 100 x 60 pixels is a real rectangle: the view zooms into it and leaves the tool, unlike
    // after a click.
    Drag(POINT{100, 100}, POINT{200, 160});
    EXPECT_EQ(view->GetMode(), ViewModePointer);
    EXPECT_TRUE(label->CanZoomPrevious());
    // Going back uses up the remembered zoom, so there is nothing to go back to a second time.
    Command(CM_ZOOMBACK);
    EXPECT_FALSE(label->CanZoomPrevious());
}

TEST_F(ViewInput, WheelScrollsThreeLinesAndZoomsFineWithCtrl)
{
    // Sets up the scroll range before the wheel is turned, since the scroller can only move within
    // its range.
    label->UpdateScrollRange(1);
    TScroller* scroller = view->GetScroller();
    ASSERT_NE(scroller, nullptr);
    const long y = scroller->GetYPos();
    // In a wheel message the distance is in the high word and the keys are in the low word. Seven
    // notches at once still scroll three lines, and a distance of 1 scrolls three lines back: only
    // the sign counts.
    view->HandleMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120 * 7)), 0);
    EXPECT_EQ(scroller->GetYPos(), y + 3);
    view->HandleMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(1)), 0);
    EXPECT_EQ(scroller->GetYPos(), y);
    const long x = scroller->GetXPos();
    view->HandleMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WORD(-120)), 0);
    EXPECT_EQ(scroller->GetXPos(), x + 3);
    // The label keeps its own scroll position in label units. It has to equal the scroller's
    // position times the size of a scroll unit, or painting and mouse points would not match.
    EXPECT_EQ(label->ViewScroll.x, int32_t(scroller->GetXPos() * scroller->GetXUnit()));
    const int zoom = label->GetZoom();
    view->HandleMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(120)), 0);
    // One notch with Ctrl changes the zoom by a tenth, and by at least 1: 100 becomes 110, and 5
    // would become 6, since 5 / 10 is 0 in integers.
    EXPECT_EQ(label->GetZoom(), zoom + std::max(1, zoom / 10));
}

TEST_F(ViewInput, ContextMenusFollowTheKindUnderThePointer)
{
    std::vector<std::vector<UINT>> shown;
    // The hook stands in for the user in front of the popup menu. It notes the ids of the items
    // and returns 0, as if the menu had been closed without a choice.
    SetPopupMenuHook([&](const TPopupMenuRecord& r) {
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(r.Menu); ++i)
            ids.push_back(GetMenuItemID(r.Menu, i));
        shown.push_back(ids);
        return UINT(0);
    });
    Box(RECT{100, 100, 200, 150}, "Box");
    Box(RECT{300, 100, 400, 101}, "Line", ObjectLine);
    // A box is found by its edges.
    view->EvRButtonUp(0, POINT{101, 120});
    view->EvRButtonUp(0, POINT{350, 100});
    view->EvRButtonUp(0, POINT{500, 300});
    // The three menus are read by index below, so the test stops here if one did not open.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].back(), UINT(CM_OBJECTPROPERTIES));
    EXPECT_EQ(shown[1].size(), shown[0].size() - 2);  // no rotate and lock for a line
    EXPECT_EQ(shown[2].front(), UINT(CM_PASTEHERE));
    EXPECT_EQ(view->GetContextPoint().x, 500);
    // The last right click was on an empty place, so no object is kept, only the point.
    EXPECT_EQ(view->GetContextObject(), nullptr);
    view->EvRButtonUp(0, POINT{101, 120});
    EXPECT_EQ(view->GetContextObject(), label->FindObjectByName("Box"));
    // The command acts on the object under the last right click and not on the selection, and then
    // forgets it.
    Command(CM_SELECTCONTEXTOBJECT);
    EXPECT_EQ(Selected(), std::vector<std::string>{"Box"});
    EXPECT_EQ(view->GetContextObject(), nullptr);
}

TEST_F(ViewInput, DoubleClickOnALockedLabelOpensTheSetup)
{
    int dialogs = 0;
    // The hook runs in place of the dialog, so the test does not wait for input. It counts the
    // dialogs and cancels each.
    TDialog::SetExecuteHook([&](TDialog&) {
        ++dialogs;
        return IDCANCEL;
    });
    label->Settings.Locked = 1;
    // The point is on an empty part of the label. The lock is what makes the double click open a
    // dialog here.
    view->HandleMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 300));
    EXPECT_EQ(dialogs, 1);
    label->Settings.Locked = 0;
    // Cancelling the dialog left nothing behind that would keep the label from being edited once
    // the lock is off.
    EXPECT_TRUE(view->CanEditLabel(false, false));
}

// ---------------------------------------------------------------- keys

TEST_F(ViewInput, ArrowKeysMoveShiftArrowsResizeWithTheRemainder)
{
    TObject* box = Box(RECT{100, 100, 200, 150});
    label->SetObjectSelected(box, true);
    Command(CM_TOOL_SELECT);
    Key(Qt::Key_Right);
    // A plain arrow moves by 15 pixels, 150 label units. With Ctrl, below, the step is 1 pixel, 10
    // units.
    EXPECT_EQ(Px(label->GetSelection().front()), (RECT{115, 100, 215, 150}));
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Px(label->GetSelection().front()), (RECT{115, 101, 215, 151}));
    // Only the press is sent, so that the remainder can be read while the key is still held. The
    // right edge goes from 215 to 230 and the left one stays.
    fwtest::Key(W(), QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Px(label->GetSelection().front()), (RECT{115, 101, 230, 151}));
    // What a resize step could not use is kept in a static member shared by all views. A box can
    // take any width, so the whole step is used and nothing is left.
    EXPECT_EQ(lumoView::ResizeRemainder.x, 0);
    fwtest::Key(W(), QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(lumoView::ResizeRemainder.x, 0);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Px(label->GetSelection().front()), (RECT{115, 101, 215, 151}));
    // Each key is one undo step.
    Command(CM_EDITUNDO);
    // Only the last key, Shift with the left arrow, is undone: the right edge is back at 230 and
    // the earlier moves still stand.
    EXPECT_EQ(Px(label->GetSelection().front()), (RECT{115, 101, 230, 151}));
}

TEST_F(ViewInput, TabSpaceEscDeleteAndF2)
{
    Box(RECT{100, 100, 200, 150}, "A");
    Box(RECT{300, 100, 400, 150}, "B");
    // Nothing is selected yet, so Tab picks one of the two boxes; the next Tab goes on to the
    // other.
    Key(Qt::Key_Tab);
    EXPECT_EQ(label->GetSelection().size(), 1u);
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    const std::string first = Selected().front();
    Key(Qt::Key_Tab);
    EXPECT_NE(Selected().front(), first);
    // Space pans while held.
    fwtest::Key(W(), QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // The press and the release of Space are sent one by one, because hand mode lasts only while
    // the key is down.
    EXPECT_TRUE(view->IsHandMode());
    EXPECT_EQ(view->GetCursorIndex(), CursorHand);
    fwtest::Key(W(), QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(view->IsHandMode());
    // Esc goes back to the pointer from a tool.
    Command(CM_TOOL_ELLIPSE);
    Key(Qt::Key_Escape);
    // Esc leaves the ellipse tool but not the selection, so the mode is ViewModeSelected again.
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    // Delete removes the selection, undo brings it back.
    Key(Qt::Key_Delete);
    // Only the one box that Tab selected last is deleted. With no selection left the view returns
    // to ViewModePointer.
    EXPECT_EQ(label->GetObjects().size(), 1u);
    EXPECT_EQ(view->GetMode(), ViewModePointer);
    Command(CM_EDITUNDO);
    EXPECT_EQ(label->GetObjects().size(), 2u);
    // F2 without exactly one selected object does nothing.
    label->DeselectAll();
    // The mode is compared with the one just before the key, whichever it is: F2 must not start an
    // edit without a selected object.
    const int mode = view->GetMode();
    Key(Qt::Key_F2);
    EXPECT_EQ(view->GetMode(), mode);
}

TEST_F(ViewInput, TextToolEditsInPlaceAndEscCancels)
{
    auto* text = new TText(label, label->NextObjectId(), 1000, 1000);
    text->Name = "T";
    text->SetContents(TLumoContents("Hi"), -1, -1);
    // In pixels (100, 100)-(300, 150), so the click at (103, 103) hits this text and edits it
    // instead of placing a new one.
    text->Rect = RECT{1000, 1000, 3000, 1500};
    label->AddObject(text, false);
    Command(CM_TOOL_TEXT);
    Press(POINT{103, 103});
    Release(POINT{103, 103});
    EXPECT_EQ(view->GetMode(), ViewModeTextEdit);
    ASSERT_NE(view->GetOnScreenEdit(), nullptr);
    // While an edit runs the label refuses other changes, unless the caller forces them with the
    // first argument. CanEditLabelTable has the other cases.
    EXPECT_FALSE(view->CanEditLabel(false, false));
    EXPECT_TRUE(view->CanEditLabel(true, false));
    // The caret goes to the end first, so the typed characters follow "Hi" wherever the click put
    // the caret.
    Key(Qt::Key_End);
    Key(Qt::Key_A, Qt::NoModifier, "a");
    Key(Qt::Key_Exclam, Qt::NoModifier, "!");
    // The text object takes each character at once, not only when the edit ends.
    EXPECT_EQ(text->Contents.wide(), u"Hia!");
    // Zoom in while editing types '+'.
    const int zoom = label->GetZoom();
    // The command is sent as a menu or shortcut would send it. During an edit it must not change
    // the zoom.
    Command(CM_ZOOMIN);
    EXPECT_EQ(label->GetZoom(), zoom);
    EXPECT_EQ(text->Contents.wide(), u"Hia!+");
    // Enter breaks the line; Ctrl+Enter ends the edit and keeps the text.
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_NE(view->GetOnScreenEdit(), nullptr);
    EXPECT_EQ(text->Contents.wide(), u"Hia!+\r\n");
    Key(Qt::Key_Return, Qt::ControlModifier, "\r");
    EXPECT_EQ(view->GetOnScreenEdit(), nullptr);
    EXPECT_EQ(text->Contents.wide(), u"Hia!+\r\n");
    Command(CM_EDITUNDO);
    // The whole edit is one undo step, from "Hia!+" and its line break back to "Hi". The text is
    // looked up by name, because after an undo the old pointer may no longer be the label's
    // object.
    EXPECT_EQ(static_cast<TText*>(label->FindObjectByName("T"))->Contents.wide(), u"Hi");
    // Esc cancels a second edit and leaves the tool alone.
    Command(CM_TOOL_TEXT);
    Press(POINT{103, 103});
    Release(POINT{103, 103});
    ASSERT_NE(view->GetOnScreenEdit(), nullptr);
    Key(Qt::Key_B, Qt::NoModifier, "b");
    Key(Qt::Key_Escape);
    EXPECT_EQ(view->GetOnScreenEdit(), nullptr);
    // The typed b went into the text at once, so Esc has to put the old contents back and not
    // merely close the editor.
    EXPECT_EQ(static_cast<TText*>(label->FindObjectByName("T"))->Contents.wide(), u"Hi");
}

// Picking a barcode kind from the bar concerns the barcodes the tool then
// places: a text placed after it takes the stored text defaults all the same.
TEST_F(ViewInput, APickedBarcodeKindLeavesTheNextTextItsStoredDefaults)
{
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TBarServerBase* savedEngine = BarServer;
    // The engine has to be in place before the new document is made. The label of SetUp came
    // before it, so the test goes on with a new document, view and label and checks that the label
    // has a bar server.
    BarServer = &engine;
    const bool savedOse = DeskTop.DefaultOSE;
    const int32_t savedWizards = DeskTop.WizardUsageFlags;
    // With these two settings the press below places a text and edits it in place at once. Both
    // belong to the global DeskTop, so their old values are kept and put back at the end.
    DeskTop.DefaultOSE = true;
    DeskTop.WizardUsageFlags = 0;
    doc = MakeDoc();
    view = MakeView(doc, 0);
    label = doc->GetLabel();
    ASSERT_NE(label->GetBarServer(), nullptr);
    {
        // This text is never added to the label. It only carries the blue colour and the alignment
        // to be stored as defaults, and it is gone before the tool is used.
        TText stored(label, 0, 0, 0);
        stored.Color = TColor(RGB(0, 0, 255));
        stored.Alignment = 3;
        ASSERT_TRUE(StoreClassDefaultsBlock(stored));
    }
    // Kind 49 never takes the stored barcode defaults.
    view->EvBarcodeSelected(WPARAM(49), 0);
    Command(CM_TOOL_TEXT);
    Press(POINT{103, 103});
    Release(POINT{103, 103});
    ASSERT_NE(view->GetOnScreenEdit(), nullptr);
    // The new text is reached through the running edit, as it is the object being edited.
    const auto* text = dynamic_cast<const TText*>(label->OnScreenEdit->GetEditedObject());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Color.GetValue(), RGB(0, 0, 255));
    EXPECT_EQ(text->Alignment, 3);
    // The edit ends before the settings are put back and the engine is taken away.
    Key(Qt::Key_Escape);

    // The stored defaults are global too; left in place they would turn the new texts of later
    // tests blue.
    DeskTop.SetDefaultsBlock(TDeskTop::DefaultsText, nullptr);
    DeskTop.DefaultOSE = savedOse;
    DeskTop.WizardUsageFlags = savedWizards;
    if (TLabelBarServer* server = label->GetBarServer())
        server->SetDefaultBarcode(24, 0);
    BarServer = savedEngine;
}

TEST_F(ViewInput, RulerClickIsAPressOnTheViewUnlessAnEditRuns)
{
    TObject* box = Box(RECT{100, 100, 200, 150}, "A");
    auto* text = new TText(label, label->NextObjectId(), 3000, 3000);
    text->SetContents(TLumoContents("T"), -1, -1);
    label->AddObject(text, false);
    // The ruler has no parent and its window is never created: the messages are handed to it
    // directly, and it finds the view through its label.
    TRuler ruler(nullptr, TRuler::Horizontal);
    ruler.SetLabel(label);
    // While an on-screen edit runs the view takes no click from a ruler.
    auto* editor = new TOnScreenEdit(label, text, false);
    label->OnScreenEdit = editor;
    ruler.HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The editor is still the same one, so the click neither ended nor replaced the edit. The test
    // made the editor and deletes it itself.
    EXPECT_EQ(label->OnScreenEdit, editor);
    delete editor;
    // Otherwise the view gets a press at its corner: an empty place, so the
    // selection goes.
    label->SetObjectSelected(box, true);
    view->HandleMessage(WM_COMMAND, CM_TOOL_SELECT, 0);
    // The box begins at (100, 100), so a press at the view's corner meets nothing and starts a
    // band.
    ruler.HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The ruler passes on only the press. The release is sent to the view by hand, and it ends the
    // empty band, which clears the selection.
    view->HandleMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(label->GetSelection().empty());
    ruler.SetLabel(nullptr);
}

// ---------------------------------------------------------------- the table and its rules

TEST(ViewTable, EntriesAreUniqueAndCoverTheCommands)
{
    // The table is static, so this test needs no window or document and does not use the fixture.
    const TResponseTableEntry* entries = lumoView::ResponseTableEntries();
    std::set<std::tuple<UINT, UINT, UINT>> keys;
    size_t commands = 0, enablers = 0;
    for (size_t i = 0; i < lumoView::ResponseTableSize(); ++i) {
        // The set refuses a key it already holds. Two entries with the same message, id and notify
        // code would compete for the same message.
        EXPECT_TRUE(keys.insert({entries[i].Msg, entries[i].Id, entries[i].NotifyCode}).second)
            << entries[i].Msg << " " << entries[i].Id;
        commands += entries[i].Msg == WM_COMMAND ? 1 : 0;
        enablers += entries[i].Msg == WM_COMMAND_ENABLE ? 1 : 0;
    }
    for (UINT id : {CM_EDITUNDO, CM_EDITREDO, CM_EDITCUT, CM_EDITCOPY, CM_EDITPASTE, CM_EDITDELETE, CM_PASTEHERE,
                    CM_GROUP, CM_UNGROUP, CM_ROTATESELECTION, CM_ALIGNDIALOG, CM_EMBEDPICTURES, CM_STOCKEDITING,
                    CM_LOCKOBJECTS, CM_SELECTALL, CM_DESELECTALL, CM_ZOOMTOOL, CM_ZOOMBACK, CM_ZOOMDIALOG,
                    CM_TOOL_SELECT, CM_TOOL_TEXT3, CM_BOXAROUNDSELECTION, CM_BOXAROUNDEACHOBJECT, CM_FIRSTSIDE,
                    CM_SECONDSIDE, CM_ROTATE180, CM_ROTATE180ON, CM_PRINTACTIVE})
        EXPECT_TRUE(keys.count({WM_COMMAND, id, 0})) << id;
    // These are lower bounds, so new commands may be added without a change here; a large loss of
    // entries fails the test.
    EXPECT_GT(commands, 90u);
    EXPECT_GT(enablers, 70u);
}

TEST_F(ViewInput, HelpModeShowsTheTopicExceptForTheCommandsThatIgnoreIt)
{
    TRecordingHelp help;
    HtmlHelpLibrary = &help;
    Box(RECT{100, 100, 200, 150});
    struct HelpCase {
        UINT command;
        // Otherwise the topic to be shown, in place of which the command must not act. It can
        // differ from the command: a variable tool of a certain kind shows the topic of the
        // general variable tool.
        DWORD_PTR topic;  // 0: the command acts and the flag stays set
    };
    for (const HelpCase& c : {HelpCase{CM_SELECTALL, CM_SELECTALL}, HelpCase{CM_PASTEHERE, CM_EDITPASTE},
                              HelpCase{CM_LABELSETUPALT, CM_LABELSETUP}, HelpCase{CM_TOOL_TEXT3, CM_TOOL_TEXT},
                              HelpCase{CM_TOOL_TEXTVARKIND5, CM_TOOL_TEXTVARIABLE},
                              HelpCase{CM_TOOL_BARCODEVARKIND2, CM_TOOL_BARCODEVARIABLE},
                              HelpCase{CM_TOOL_PARAGRAPHVARKIND4, CM_TOOL_PARAGRAPHVARIABLE},
                              HelpCase{CM_ZOOMBACK, 0}, HelpCase{CM_GROUP, 0}, HelpCase{CM_ZOOMTOLABEL, 0}}) {
        help.calls.clear();
        // Set again for each case, because a command that shows its topic clears it: the mode
        // lasts for one command only.
        HelpPending = true;
        Command(c.command);
        if (c.topic) {
            EXPECT_FALSE(HelpPending) << c.command;
            ASSERT_EQ(help.calls.size(), 1u) << c.command;
            EXPECT_EQ(help.calls[0].second, c.topic) << c.command;
        } else {
            EXPECT_TRUE(HelpPending) << c.command;
            EXPECT_TRUE(help.calls.empty()) << c.command;
        }
    }
    // There is a box on the label, so a select all that really ran would have left it selected.
    EXPECT_TRUE(label->GetSelection().empty());  // select all in help mode did not select
    HelpPending = false;
    // F1 opens the help finder and clears a pending help mode.
    HelpPending = true;
    help.calls.clear();
    Key(Qt::Key_F1);
    EXPECT_FALSE(HelpPending);
    EXPECT_EQ(help.calls.size(), 1u);
}

TEST_F(ViewInput, CanEditLabelTable)
{
    struct EditCase {
        // The state the label and the program are put in. Only the first row has none of them set;
        // each other row sets exactly one, so its effect shows by itself.
        bool stock, locked, editing, printing;
        bool plain, force, ignoreLock;  // (false,false), (true,false), (false,true)
    };
    auto* text = new TText(label, label->NextObjectId(), 1000, 1000);
    label->AddObject(text, false);
    // Stock editing and a locked label give way only to ignoreLock, a running edit only to force,
    // and a running print job to neither. The first row shows that without any of these a plain
    // call may edit.
    for (const EditCase& c : {EditCase{false, false, false, false, true, true, true},
                              EditCase{true, false, false, false, false, false, true},
                              EditCase{false, true, false, false, false, false, true},
                              EditCase{false, false, true, false, false, true, false},
                              EditCase{false, false, false, true, false, false, false}}) {
        if (c.stock)
            Command(CM_STOCKEDITING);
        // The lock is a plain value on the label, while stock editing is switched by a command
        // that works as a toggle; that is why the command is sent a second time at the end of the
        // row.
        label->Settings.Locked = c.locked;
        TOnScreenEdit* editor = c.editing ? new TOnScreenEdit(label, text, false) : nullptr;
        label->OnScreenEdit = editor;
        if (c.printing)
            CountPrintJobs(1);
        EXPECT_EQ(view->CanEditLabel(false, false), c.plain);
        EXPECT_EQ(view->CanEditLabel(true, false), c.force);
        EXPECT_EQ(view->CanEditLabel(false, true), c.ignoreLock);
        if (c.printing) {
            // Even both arguments together do not help while a job prints, and the view may not
            // close either. The count is global and has to be brought back to its old value before
            // the next row.
            EXPECT_FALSE(view->CanEditLabel(true, true));
            EXPECT_FALSE(view->CanClose());
            CountPrintJobs(-1);
        }
        // Deleting a null pointer does nothing, so the rows without an edit need no check.
        delete editor;
        label->Settings.Locked = 0;
        if (c.stock) {
            EXPECT_TRUE(Enabled(CM_STOCKEDITING));  // stays enabled to leave stock editing
            Command(CM_STOCKEDITING);
        }
    }
}

TEST_F(ViewInput, EnablerFamilies)
{
    // Nothing selected, nothing to undo.
    for (UINT id : {CM_EDITUNDO, CM_EDITREDO, CM_EDITCUT, CM_EDITCOPY, CM_EDITDELETE, CM_GROUP, CM_UNGROUP,
                    CM_ROTATESELECTION, CM_ALIGNDIALOG, CM_LOCKOBJECTS, CM_DESELECTALL, CM_SELECTALL,
                    CM_SELECTALLTEXTS, CM_ZOOMTOOBJECTS, CM_EMBEDPICTURES, CM_OBJECTPROPERTIES, CM_EDITINSERTOBJECT})
        EXPECT_FALSE(Enabled(id)) << id;
    TObject* a = Box(RECT{100, 100, 200, 150}, "A");
    TObject* b = Box(RECT{300, 100, 400, 150}, "B");
    // Both boxes are selected in the label alone. The enablers look at the label's selection, so
    // no tool command is needed first.
    label->SetObjectSelected(a, true);
    label->SetObjectSelected(b, true);
    for (UINT id : {CM_EDITCUT, CM_EDITCOPY, CM_EDITDELETE, CM_GROUP, CM_ROTATESELECTION, CM_ALIGNDIALOG,
                    CM_LOCKOBJECTS, CM_DESELECTALL, CM_SELECTALL, CM_SELECTALLBOXES, CM_ZOOMTOOBJECTS, CM_TOOL_SELECT,
                    CM_TOOL_RECTANGLE, CM_ZOOMTOOL, CM_ZOOMBACK, CM_POLLED_723, CM_HELPTOPIC178})
        EXPECT_TRUE(Enabled(id)) << id;
    // The label holds only boxes and no group, so selecting all texts and ungrouping have nothing
    // to work on, although two objects are selected.
    EXPECT_FALSE(Enabled(CM_SELECTALLTEXTS));
    EXPECT_FALSE(Enabled(CM_UNGROUP));
    // Rotate needs one object that may turn.
    a->RotationMode = 0;
    // With mode 0 on both objects none may turn; setting one of them to 1 is enough to enable the
    // command for the whole selection.
    b->RotationMode = 0;
    EXPECT_FALSE(Enabled(CM_ROTATESELECTION));
    b->RotationMode = 1;
    EXPECT_TRUE(Enabled(CM_ROTATESELECTION));
    // Stock editing disables the tools.
    Command(CM_STOCKEDITING);
    // Cutting and grouping are off although objects are selected: stock editing outweighs what the
    // selection would allow.
    for (UINT id : {CM_TOOL_SELECT, CM_TOOL_RECTANGLE, CM_ZOOMTOOL, CM_EDITCUT, CM_GROUP})
        EXPECT_FALSE(Enabled(id)) << id;
    Command(CM_STOCKEDITING);
    // Undo after a change, redo after an undo.
    label->SetObjectSelected(a, true);
    Command(CM_EDITDELETE);
    EXPECT_TRUE(Enabled(CM_EDITUNDO));
    // Deleting is a new change, so there is nothing to redo until the undo has run.
    EXPECT_FALSE(Enabled(CM_EDITREDO));
    Command(CM_EDITUNDO);
    EXPECT_TRUE(Enabled(CM_EDITREDO));
}

TEST_F(ViewInput, ObjectLinkingCommandsStayDisabledWithoutParts)
{
    // Whatever the label and the clipboard hold, no part can be pasted,
    // linked, inserted or listed.
    TObject* a = Box(RECT{100, 100, 200, 150}, "A");
    // The states build on each other: the box is selected, then copied, then the label is locked,
    // then unlocked and put into stock editing. They must run in this order on the same label.
    const std::function<void()> states[] = {
        [] {},
        [&] { label->SetObjectSelected(a, true); },
        [&] { Command(CM_EDITCOPY); },
        [&] { label->Settings.Locked = 1; },
        [&] {
            label->Settings.Locked = 0;
            Command(CM_STOCKEDITING);
        },
    };
    for (size_t i = 0; i < std::size(states); ++i) {
        states[i]();
        for (UINT id : {CM_EDITPASTESPECIAL, CM_EDITPASTELINK, CM_EDITINSERTOBJECT, CM_EDITLINKS})
            EXPECT_FALSE(Enabled(id)) << "state " << i << " command " << id;
    }
    // The last state switched stock editing on; the same command switches it off again.
    Command(CM_STOCKEDITING);
}

// ---------------------------------------------------------------- edit, clipboard and group commands

TEST_F(ViewInput, CopyPasteCutAndPasteTextAtTheContextPoint)
{
    TObject* a = Box(RECT{100, 100, 200, 150}, "A");
    label->SetObjectSelected(a, true);
    Command(CM_EDITCOPY);
    Command(CM_EDITPASTE);
    ASSERT_EQ(label->GetObjects().size(), 2u);
    EXPECT_EQ(label->GetSelection().size(), 1u);
    // The pasted copy is selected and the original is not, so a following command acts on the
    // copy.
    EXPECT_NE(label->GetSelection().front(), a);
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    Command(CM_EDITUNDO);
    EXPECT_EQ(label->GetObjects().size(), 1u);
    // The box to cut is selected by hand, taken from the label anew after the undo.
    label->SetObjectSelected(label->GetObjects().front(), true);
    Command(CM_EDITCUT);
    EXPECT_TRUE(label->GetObjects().empty());
    EXPECT_EQ(view->GetMode(), ViewModePointer);
    Command(CM_EDITUNDO);
    EXPECT_EQ(label->GetObjects().size(), 1u);
    // Text from another program pastes as a text object where the context
    // menu was opened.
    QGuiApplication::clipboard()->setText("Pasted text");
    EXPECT_TRUE(Enabled(CM_PASTEHERE));
    // Sets what a right click at this point would leave: no object, and a point in pixels. The new
    // text's corner has to land there, at 3000, 2000 in label units, give or take one pixel.
    view->SetContextObject(nullptr, POINT{300, 200});
    Command(CM_PASTEHERE);
    ASSERT_EQ(label->GetObjects().size(), 2u);
    const TObject* pasted = label->GetSelection().front();
    EXPECT_EQ(pasted->Type, ObjectText);
    EXPECT_NEAR(pasted->Rect.left, 3000, 10);
    EXPECT_NEAR(pasted->Rect.top, 2000, 10);
    // Damaged label data on the clipboard: a message, and nothing added.
    testsupport::TMessageRecorder messages;
    auto* mime = new QMimeData;
    // The length is given explicitly: 2 bytes and the 7 letters. The data carry the format name of
    // the program's own labels, so the paste takes them for a label and has to find out that they
    // cannot be read.
    mime->setData("KavexDesigner6", QByteArray("\x01\x02garbage", 9));
    // The clipboard takes over the object, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    const size_t before = label->GetObjects().size();
    Command(CM_EDITPASTE);
    EXPECT_EQ(label->GetObjects().size(), before);
    EXPECT_FALSE(messages.Shown.empty());
}

TEST_F(ViewInput, GroupExtendsByAnchorsRefusesLockedAndUngroupKeepsTheMembers)
{
    // The recorder collects the messages the program shows, so that their numbers and texts can be
    // checked.
    testsupport::TMessageRecorder messages;
    TObject* a = Box(RECT{100, 100, 150, 150}, "A");
    TObject* b = Box(RECT{200, 100, 250, 150}, "B");
    TObject* locked = Box(RECT{300, 100, 350, 150}, "L");
    locked->Locked = true;
    label->SetObjectSelected(a, true);
    label->SetObjectSelected(locked, true);
    Command(CM_GROUP);
    ASSERT_EQ(messages.Numbers(), std::vector<int>{9183});
    // The message has to name the object that stood in the way, either in its details or in its
    // parameter.
    EXPECT_NE((messages.Shown[0].details + messages.Shown[0].parameter).find("LockedObject=L"), std::string::npos);
    // One locked object stops the whole command: A is not grouped although it is free.
    EXPECT_EQ(a->Group, nullptr);
    label->DeselectAll();
    label->SetObjectSelected(a, true);
    label->SetObjectSelected(b, true);
    Command(CM_GROUP);
    ASSERT_NE(a->Group, nullptr);
    EXPECT_EQ(a->Group, b->Group);
    EXPECT_EQ(a->Group->Members.size(), 2u);
    EXPECT_TRUE(Enabled(CM_UNGROUP));
    // A group and a free object make one group of all three (no nesting).
    TObject* c = Box(RECT{400, 100, 450, 150}, "C");
    // The group of A and B is still selected, so the selection now is that group and the free box
    // C.
    label->SetObjectSelected(c, true);
    Command(CM_GROUP);
    ASSERT_NE(c->Group, nullptr);
    EXPECT_EQ(c->Group->Members.size(), 3u);
    // There is only one group afterwards. The old one was dissolved into the new one and not kept
    // as a member of it.
    EXPECT_EQ(label->CountSelectedOfType(ObjectGroup), 1);
    Command(CM_UNGROUP);
    EXPECT_EQ(c->Group, nullptr);
    EXPECT_EQ(label->CountSelectedOfType(ObjectGroup), 0);
    // Ungrouping removes only the group; its three members stay on the label and stay selected.
    EXPECT_EQ(label->GetSelection().size(), 3u);
    // Undo brings the group back.
    Command(CM_EDITUNDO);
    EXPECT_TRUE(label->HasObjectOfType(ObjectGroup));
}

TEST_F(ViewInput, RotateAlignLockSelectByTypeAndBoxes)
{
    TObject* a = Box(RECT{100, 100, 200, 120}, "A", ObjectEllipse);
    TObject* b = Box(RECT{150, 200, 300, 260}, "B");
    Box(RECT{400, 300, 410, 301}, "L", ObjectLine);
    Command(CM_SELECTALLBOXES);
    // The ellipse and the line are made from the same class as the box, yet only the real box is
    // taken: the type decides.
    EXPECT_EQ(Selected(), std::vector<std::string>{"B"});
    EXPECT_EQ(view->GetMode(), ViewModeSelected);
    Command(CM_SELECTALL);
    EXPECT_EQ(Selected().size(), 3u);
    Command(CM_DESELECTALL);
    EXPECT_TRUE(label->GetSelection().empty());
    // Lock: mixed locks all, then unlocks all.
    label->SetObjectSelected(a, true);
    // One of the two selected objects is locked and the other is not, which is the mixed case for
    // the command.
    label->SetObjectSelected(b, true);
    a->Locked = true;
    Command(CM_LOCKOBJECTS);
    EXPECT_TRUE(a->Locked && b->Locked);
    Command(CM_LOCKOBJECTS);
    EXPECT_FALSE(a->Locked || b->Locked);
    // Align left edges through the dialog.
    TDialog::SetExecuteHook([](TDialog& d) {
        // The hook plays the user: it clicks the control with the id 109 and closes the dialog
        // with OK. It stays installed for the rest of the test, so any other dialog would be
        // confirmed unseen.
        if (auto* align = dynamic_cast<TAlignDialog*>(&d))
            align->GetControl(109)->Click();
        return IDOK;
    });
    Command(CM_ALIGNDIALOG);
    EXPECT_EQ(a->Rect.left, b->Rect.left);
    // The choice is also remembered in the global settings.
    EXPECT_EQ(DeskTop.AlignDirection, 0x10);
    Command(CM_EDITUNDO);
    // Both objects are fetched by name, since the pointers from before the undo may be out of
    // date. Their left edges are 100 and 150 pixels again.
    EXPECT_NE(label->FindObjectByName("A")->Rect.left, label->FindObjectByName("B")->Rect.left);
    // A quarter turn of a wide box makes it tall.
    label->DeselectAll();
    // A is 100 pixels wide and 20 high before the turn, so height and width have to change places.
    TObject* turned = label->FindObjectByName("A");
    label->SetObjectSelected(turned, true);
    Command(CM_ROTATESELECTION);
    EXPECT_GT(turned->Rect.bottom - turned->Rect.top, turned->Rect.right - turned->Rect.left);
    // A box around the selection; then a box around each of two objects.
    label->DeselectAll();
    label->SetObjectSelected(label->FindObjectByName("B"), true);
    const size_t count = label->GetObjects().size();
    Command(CM_BOXAROUNDSELECTION);
    // One selected object gives one box more. The next command adds a box for each of the two
    // selected objects, which makes count + 3 in all.
    EXPECT_EQ(label->GetObjects().size(), count + 1);
    label->DeselectAll();
    label->SetObjectSelected(label->FindObjectByName("A"), true);
    label->SetObjectSelected(label->FindObjectByName("L"), true);
    Command(CM_BOXAROUNDEACHOBJECT);
    EXPECT_EQ(label->GetObjects().size(), count + 3);
    EXPECT_TRUE(label->GetSelection().empty());
    EXPECT_EQ(view->GetMode(), ViewModePointer);
}

TEST_F(ViewInput, ZoomDialogEndCodes)
{
    struct ZoomCase {
        // How the dialog ends: with OK the typed percentage counts, with the 100 button it is
        // ignored, and with Cancel nothing changes.
        int end;
        int percent;
        int zoom;  // -1: any fitted zoom
    };
    // The rows run in this order on one label. The last one expects 100 because the second left
    // that zoom; the 77 typed before Cancel must not arrive.
    for (const ZoomCase& c : {ZoomCase{IDOK, 250, 250}, ZoomCase{TZoomDialog::Id100, 400, 100},
                              ZoomCase{IDCANCEL, 77, 100}}) {
        TDialog::SetExecuteHook([&](TDialog& d) {
            auto* zoom = dynamic_cast<TZoomDialog*>(&d);
            EXPECT_NE(zoom, nullptr);
            // The label has no objects, so there is nothing to fit and the button has to be
            // disabled.
            EXPECT_FALSE(zoom->GetButton(TZoomDialog::IdFitObjects)->IsWindowEnabled());
            zoom->GetPercentEdit()->SetValue(c.percent);
            return c.end;
        });
        Command(CM_ZOOMDIALOG);
        EXPECT_EQ(label->GetZoom(), c.zoom) << c.end;
    }
}

TEST_F(ViewInput, SettingChangesAndColourAndBarcodeChoices)
{
    testsupport::TMessageRecorder messages;
    Box(RECT{100, 100, 200, 150}, "A");
    view->SettingChanged("DEVICES");
    view->SettingChanged("clear cache");
    view->SettingChanged("fonts");
    // The view keeps the names of the changes it was told about, with the newest last.
    EXPECT_EQ(view->GetSettingChanges().back(), "fonts");
    EXPECT_TRUE(label->GetPrinter().IsBound());
    // A barcode kind picked in the list takes the barcode tool.
    view->HandleMessage(lumoView::BarcodeSelectedMessage, 49, 0);
    EXPECT_EQ(view->GetMode(), ViewModeBarcode);
    // A colour pick without a selection makes no undo entry.
    const int undo = label->GetUndoCount();
    // There is a box on the label but it is not selected, so the colour has no object to change
    // and the undo count has to stay the same.
    view->HandleMessage(lumoView::ColorSelectedMessage, 3, 0);
    EXPECT_EQ(label->GetUndoCount(), undo);
}

TEST_F(ViewInput, SidesOfATwoSidedSheet)
{
    label->Settings.SideCount = 2;
    EXPECT_TRUE(Enabled(CM_FIRSTSIDE));
    Command(CM_SECONDSIDE);
    EXPECT_EQ(label->Settings.CurrentSide, 2);
    // On the second side the columns run in reverse order, as they appear when a sheet is turned
    // over.
    EXPECT_TRUE(label->Settings.IsColumnOrderReversed());
    Command(CM_FIRSTSIDE);
    EXPECT_EQ(label->Settings.CurrentSide, 1);
    label->Settings.SideCount = 1;
    // With one side only there is no second side to go to, and the command is off again at once.
    EXPECT_FALSE(Enabled(CM_SECONDSIDE));
}

TEST_F(ViewInput, AClosingQuestionIsNeverAskedInARunWithoutAUserInterface)
{
    doc->SetDirty(true);
    SilentMode = true;
    // The changed document would call for a question whether to save it. In silent mode nobody can
    // answer, so the view refuses to close instead of waiting.
    EXPECT_FALSE(view->CanClose());
    EXPECT_TRUE(SilentMode);
    // The flag is global and has to be off again for later tests. The document is marked as
    // unchanged before the last check, so that no question comes up there either.
    SilentMode = false;
    doc->SetDirty(false);
    EXPECT_TRUE(view->CanClose());
}

// ---------------------------------------------------------------- two label windows

class TwoViews : public ViewInput {
protected:
    void SetUp() override
    {
        ViewInput::SetUp();
        // Side by side on the screen.
        view->MoveWindow(0, 0, 380, 400);
        // The first view was narrowed to 380 pixels and the second begins at x = 400, so the two
        // do not overlap and a point in one is never in the other.
        otherDoc = MakeDoc();
        other = MakeView(otherDoc, 400, 380);
        source = Box(RECT{100, 100, 150, 130}, "S");
        label->SetObjectSelected(source, true);
        // The box was selected in the label alone; with this command the view is ready to move it
        // at the next press.
        Command(CM_TOOL_SELECT);
    }
    // Drags the selection out of the view with Alt to a point of the
    // other window's client area (or of nowhere), with Ctrl when asked.
    void DragOut(POINT targetClient, bool ctrl, lumoView* over)
    {
        // The press comes without Alt and begins an ordinary move, 10 pixels right of and below
        // the corner of the box. Alt joins only when the pointer leaves for the target.
        Press(POINT{110, 110});
        Move(POINT{120, 115});
        POINT screen = targetClient;
        if (over)
            over->ClientToScreen(screen);
        // While the button is down the events go to the view in which the drag began. The target
        // point is therefore taken to the screen and from there into this view's coordinates,
        // where it may lie far outside the window.
        POINT mine = screen;
        view->ScreenToClient(mine);
        Qt::KeyboardModifiers m = Qt::AltModifier | (ctrl ? Qt::ControlModifier : Qt::NoModifier);
        Move(mine, m);
        // State and cursor are read before the release, because the release does the drop and sets
        // the state back to DropNone.
        seenState = view->GetDropState();
        seenCursor = view->GetCursorIndex();
        Release(mine, m);
    }
    lumoDocument* otherDoc = nullptr;
    lumoView* other = nullptr;
    TObject* source = nullptr;
    // What the last DragOut saw just before it let the button go.
    int seenState = 0;
    int seenCursor = 0;
};

TEST_F(TwoViews, MoveCopyDeleteAndNoDrop)
{
    TLabel* target = otherDoc->GetLabel();
    DragOut(POINT{200, 200}, false, other);
    EXPECT_EQ(seenState, DropMove);
    EXPECT_EQ(seenCursor, CursorDDMove);
    EXPECT_TRUE(label->GetObjects().empty());
    // A move takes the box out of the source label and puts it into the target's; a copy, further
    // down, leaves the source alone.
    ASSERT_EQ(target->GetObjects().size(), 1u);
    // The corner lands as far from the pointer as it was.
    EXPECT_NEAR(target->GetObjects().front()->Rect.left, 1900, 30);
    EXPECT_EQ(view->GetDropState(), DropNone);

    // The undo works on the source label only. The target keeps the box it got, which is why it
    // holds two after the copy.
    Command(CM_EDITUNDO);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    label->SetObjectSelected(label->GetObjects().front(), true);
    DragOut(POINT{200, 300}, true, other);
    EXPECT_EQ(seenState, DropCopy);
    EXPECT_EQ(seenCursor, CursorDDCopy);
    EXPECT_EQ(label->GetObjects().size(), 1u);
    EXPECT_EQ(target->GetObjects().size(), 2u);

    // Far from every window without Ctrl: the selection is deleted.
    label->SetObjectSelected(label->GetObjects().front(), true);
    // The point is counted from the view's own client corner and is far outside both windows.
    DragOut(POINT{5000, 5000}, false, view);
    EXPECT_EQ(seenState, DropDelete);
    EXPECT_TRUE(label->GetObjects().empty());
    Command(CM_EDITUNDO);
    // With Ctrl nowhere: nothing happens.
    label->SetObjectSelected(label->GetObjects().front(), true);
    DragOut(POINT{5000, 5000}, true, view);
    // With Ctrl the drag asks for a copy, and a copy to nowhere must not delete the original.
    EXPECT_EQ(seenState, DropNo);
    EXPECT_EQ(label->GetObjects().size(), 1u);
}

// Over the other window the dragged objects show their outline there, where
// the drop would put them, as a move within one window does; it goes when
// the pointer leaves that window and when the button is released.
TEST_F(TwoViews, TheDraggedObjectsShowTheirOutlineOverTheTargetWindow)
{
    other->UpdateWindow();
    Pump();
    // The other window without any outline. Later pictures are compared with it pixel by pixel, so
    // it must be fully painted by now.
    const QImage before = W(other)->grab().toImage();
    // Grabbed 10 pixels right of and below the corner of the 50 x 30 box.
    Press(POINT{110, 110});
    Move(POINT{120, 115});
    // Turns a point of the other window into the coordinates of the view that gets the mouse
    // events, as DragOut does.
    const auto overOther = [&](POINT targetClient) {
        POINT p = targetClient;
        other->ClientToScreen(p);
        view->ScreenToClient(p);
        return p;
    };
    // Where the outline's edges run in the other window when the pointer is
    // at (x, y) there, and one point inside it.
    const auto outlined = [&](const QImage& shown, int x, int y) {
        // With the pointer at (200, 200) the frame is (190, 190)-(240, 220). 30 points are tested
        // on each of the four edges, so a complete outline changes 120 of them and a missing one
        // changes none.
        int changed = 0;
        for (int i = 0; i < 30; ++i) {
            const QPoint edges[] = {{x - 10 + 5 + i, y - 10}, {x - 10 + 5 + i, y + 20}, {x - 10, y - 10 + i}, {x + 40, y - 10 + i}};
            for (const QPoint& e : edges)
                changed += shown.pixel(e) != before.pixel(e);
        }
        return changed;
    };
    Move(overOther(POINT{200, 200}), Qt::AltModifier);
    ASSERT_EQ(view->GetDropState(), DropMove);
    QImage shown = W(other)->grab().toImage();
    EXPECT_EQ(outlined(shown, 200, 200), 120) << "the box's four edges where the drop puts it";
    // This point lies inside the frame, away from its edges. The outline must not be filled.
    EXPECT_EQ(shown.pixel(215, 205), before.pixel(215, 205)) << "only the outline";
    // It follows the pointer.
    Move(overOther(POINT{250, 260}), Qt::AltModifier);
    shown = W(other)->grab().toImage();
    EXPECT_EQ(outlined(shown, 250, 260), 120);
    // The frame is now at (240, 250)-(290, 280) and shares no point with the old one, so any
    // change at the old place would be a part that was not removed.
    EXPECT_EQ(outlined(shown, 200, 200), 0) << "the outline of the last place is gone";
    // Copying shows it too.
    Move(overOther(POINT{200, 200}), Qt::AltModifier | Qt::ControlModifier);
    ASSERT_EQ(view->GetDropState(), DropCopy);
    EXPECT_TRUE(HasOverlay(*other));
    EXPECT_NE(W(other)->grab().toImage(), before);
    // Back into its own window: no outline over the other.
    Move(POINT{130, 120}, Qt::AltModifier);
    // The pointer is back in the window where the drag began, with the button still down. The
    // outline in the other window goes at once and not only at the release.
    EXPECT_FALSE(HasOverlay(*other));
    Move(overOther(POINT{200, 200}), Qt::AltModifier);
    EXPECT_TRUE(HasOverlay(*other));
    Release(overOther(POINT{200, 200}), Qt::AltModifier);
    EXPECT_FALSE(HasOverlay(*other));
    EXPECT_EQ(otherDoc->GetLabel()->GetObjects().size(), 1u) << "dropped there";
}

TEST_F(TwoViews, AFailedTransferLeavesTheSource)
{
    // The target's label went away (its document closed) before the drop.
    delete otherDoc->GetData().ReleaseLabel();
    DragOut(POINT{200, 200}, false, other);
    // The pointer is over a window, so this is not the delete of a drop outside all windows; but
    // there is no label to take the objects, so no drop is offered and the source keeps its box.
    EXPECT_EQ(seenState, DropNo);
    EXPECT_EQ(label->GetObjects().size(), 1u);
}

// ---------------------------------------------------------------- timing

TEST_F(ViewInput, DraggingAHundredOfAThousandObjectsIsQuick)
{
    // Boxes of 10 x 10 pixels at a distance of 14, 40 in a row and 25 rows, take up 560 x 350
    // pixels, so the whole thousand fits into the 600 x 400 window and is really drawn.
    for (int i = 0; i < 1000; ++i)
        Box(RECT{(i % 40) * 14, (i / 40) * 14, (i % 40) * 14 + 10, (i / 40) * 14 + 10}, "B");
    // Every tenth object is selected, so the hundred that move are spread among the others.
    for (int i = 0; i < 100; ++i)
        label->SetObjectSelected(label->GetObjects()[size_t(i) * 10], true);
    Command(CM_TOOL_SELECT);
    const RECT first = Px(label->GetSelection().front());
    // The middle of the first selected box, 5 pixels in from its corner, so that the press takes
    // hold of the selection and starts a move.
    Press(POINT{first.left + 5, first.top + 5});
    ASSERT_EQ(view->GetMode(), ViewModeMoving);
    // The clock starts after the press, so only the moves and the painting they cause are
    // measured.
    const auto start = std::chrono::steady_clock::now();
    constexpr int Moves = 50;
    for (int i = 1; i <= Moves; ++i) {
        Move(POINT{first.left + 5 + i, first.top + 5 + i / 2});
        // The window shows the new outline before the next move.
        QCoreApplication::processEvents();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The mean over all 50 moves in milliseconds; a single slow one does not decide the result.
    const double perMove = std::chrono::duration<double, std::milli>(took).count() / Moves;
    RecordProperty("ms_per_move", std::to_string(perMove));
    std::printf("dragging 100 of 1000 objects: %.3f ms per pointer move\n", perMove);
    // At 60 pictures a second there are about 16.7 ms for each, so a move that takes less than 16
    // ms can keep up with the screen.
    EXPECT_LT(perMove, 16.0);
    Release(POINT{first.left + 5 + Moves, first.top + 5 + Moves / 2});
    // After the last move the pointer is 50 pixels to the right of where it pressed, and the first
    // box has to have moved by the same amount.
    EXPECT_EQ(Px(label->GetSelection().front()).left, first.left + Moves);
}

} // namespace

}  // namespace lumo_view_input_test
