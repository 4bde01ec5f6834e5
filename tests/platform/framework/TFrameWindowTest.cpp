// Command routing through the windows of an MDI frame: view -> MDI child ->
// frame -> application; command enablers routed the same way at idle time
// setting the state of the QActions registered for the commands; and the
// frame's accelerators turning keys into commands.
#include "FrameworkTestSupport.h"

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace t_frame_window_test {

using namespace fwtest;

namespace {

// Command identifiers of the accelerator tests: any numbers do.
constexpr UINT CmSampleT = 107;
constexpr UINT CmSamplePlus = 103;
constexpr UINT CmSampleAlt1 = 204;
constexpr UINT CmSampleCtrlShift0 = 716;


std::vector<std::string> Log;

// Command 1 belongs to the view, 2 to the child, 3 to the frame, 4 to the
// application; 6 to both the view and the frame; 5 to nobody.
class TView : public TWindow {
public:
    explicit TView(TWindow* parent = nullptr) : TWindow(parent) {}
    void Cm1() { Log.push_back("view 1"); }
    void Cm6() { Log.push_back("view 6"); }
    void Ce1(TCommandEnabler& ce)
    {
        ce.Enable(false);
        ce.SetCheck(TCommandEnabler::Checked);
    }
    void EvKeyDown(UINT key, UINT, UINT) { Log.push_back("view key " + std::to_string(key)); }
    void EvChar(UINT ch, UINT, UINT) { Log.push_back("view char " + std::to_string(ch)); }
    DECLARE_RESPONSE_TABLE(TView);
};
DEFINE_RESPONSE_TABLE1(TView, TWindow)
    EV_COMMAND(1, Cm1), EV_COMMAND(6, Cm6), EV_COMMAND_ENABLE(1, Ce1), EV_WM_KEYDOWN, EV_WM_CHAR,
END_RESPONSE_TABLE;

class TChild : public TMDIChild {
public:
    TChild(TMDIClient& client, TWindow* view) : TMDIChild(client, "child", view) {}
    void Cm2() { Log.push_back("child 2"); }
    void Ce2(TCommandEnabler& ce) { ce.SetCheck(TCommandEnabler::Checked); }
    DECLARE_RESPONSE_TABLE(TChild);
};
DEFINE_RESPONSE_TABLE1(TChild, TMDIChild)
    EV_COMMAND(2, Cm2), EV_COMMAND_ENABLE(2, Ce2),
END_RESPONSE_TABLE;

class TMainFrame : public TDecoratedMDIFrame {
public:
    TMainFrame() : TDecoratedMDIFrame("main") { Attr.W = 500; Attr.H = 400; }
    void Cm3() { Log.push_back("frame 3"); }
    void Cm6() { Log.push_back("frame 6"); }
    void CmAccel(UINT id) { Log.push_back("frame accel " + std::to_string(id)); }
    // Answers nothing: the default rule decides.
    void Ce3(TCommandEnabler&) {}
    DECLARE_RESPONSE_TABLE(TMainFrame);
};
DEFINE_RESPONSE_TABLE1(TMainFrame, TDecoratedMDIFrame)
    EV_COMMAND(3, Cm3), EV_COMMAND(6, Cm6), EV_COMMAND_ENABLE(3, Ce3), EV_COMMAND_AND_ID(CM_EDITDELETE, CmAccel),
    EV_COMMAND_AND_ID(CM_EDITCUT, CmAccel), EV_COMMAND_AND_ID(CmSampleT, CmAccel), EV_COMMAND_AND_ID(CmSamplePlus, CmAccel),
    EV_COMMAND_AND_ID(CmSampleAlt1, CmAccel), EV_COMMAND_AND_ID(CmSampleCtrlShift0, CmAccel),
END_RESPONSE_TABLE;

class TRouteApp : public TApplication {
public:
    TRouteApp() : TApplication("route") {}
    void Cm4() { Log.push_back("app 4"); }
    void Ce4(TCommandEnabler& ce) { ce.SetText("App &text"); }
    DECLARE_RESPONSE_TABLE(TRouteApp);
};
DEFINE_RESPONSE_TABLE1(TRouteApp, TApplication)
    EV_COMMAND(4, Cm4), EV_COMMAND_ENABLE(4, Ce4),
END_RESPONSE_TABLE;

// An application with its MDI frame, one child and its view, shown.
class CommandRouting : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Log.clear();
        frame = new TMainFrame;
        app.SetMainWindow(frame);
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        view = new TView;
        child = new TChild(*frame->GetMDIClient(), view);
        child->Create();
        Pump();
    }
    void TearDown() override
    {
        app.SetMainWindow(nullptr);
        delete frame;
        FrameworkTest::TearDown();
    }
    std::unique_ptr<QAction> Action(UINT id)
    {
        auto action = std::make_unique<QAction>(QString("Command %1").arg(id));
        frame->RegisterCommandAction(id, action.get());
        return action;
    }

    TRouteApp app;
    TMainFrame* frame = nullptr;
    TChild* child = nullptr;
    TView* view = nullptr;
};

struct RouteCase {
    UINT id;
    const char* handler;  // nullptr: nobody
};

class CommandRoute : public CommandRouting, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRoute, FirstWindowOnTheRouteHandles)
{
    for (bool focused : {true, false}) {
        Log.clear();
        if (focused)
            view->SetFocus();
        else
            SetFocus(nullptr);
        frame->HandleMessage(WM_COMMAND, GetParam().id, 0);
        if (GetParam().handler) {
            ASSERT_EQ(Log.size(), 1u) << "focused " << focused;
            EXPECT_EQ(Log[0], GetParam().handler) << "focused " << focused;
        } else {
            EXPECT_TRUE(Log.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Route, CommandRoute,
                         ::testing::Values(RouteCase{1, "view 1"}, RouteCase{2, "child 2"}, RouteCase{3, "frame 3"},
                                           RouteCase{4, "app 4"}, RouteCase{6, "view 6"}, RouteCase{5, nullptr}));

TEST_F(CommandRouting, WithoutAChildTheFrameIsTheTarget)
{
    child->CloseWindow();
    Pump();
    frame->HandleMessage(WM_COMMAND, 6, 0);
    frame->HandleMessage(WM_COMMAND, 1, 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"frame 6"}));
}

TEST_F(CommandRouting, TriggeredActionPostsItsCommand)
{
    auto action = Action(1);
    action->trigger();
    EXPECT_TRUE(Log.empty());  // posted, not sent
    ASSERT_TRUE(PumpUntil([] { return !Log.empty(); }));
    EXPECT_EQ(Log, (std::vector<std::string>{"view 1"}));
}

TEST_F(CommandRouting, EnablersSetTheActionsAtIdle)
{
    auto a1 = Action(1), a2 = Action(2), a3 = Action(3), a4 = Action(4), a5 = Action(5);
    auto a1b = Action(1);  // a tool-bar button of the same command
    frame->IdleAction(0);
    EXPECT_FALSE(a1->isEnabled());
    EXPECT_TRUE(a1->isChecked());
    EXPECT_FALSE(a1b->isEnabled());
    EXPECT_TRUE(a2->isEnabled());
    EXPECT_TRUE(a2->isChecked());
    EXPECT_TRUE(a3->isEnabled());   // unanswered, and the frame carries it out
    EXPECT_FALSE(a3->isChecked());
    EXPECT_TRUE(a4->isEnabled());
    EXPECT_EQ(a4->text(), "App &text");
    EXPECT_FALSE(a5->isEnabled());  // nobody carries it out
    // Later idle calls of the same idle period do not route again.
    a5->setEnabled(true);
    frame->IdleAction(1);
    EXPECT_TRUE(a5->isEnabled());
}

TEST_F(CommandRouting, RunLoopRunsIdleActionsWhenTheQueueIsEmpty)
{
    class TIdleApp : public TRouteApp {
    public:
        long calls = 0;
        long lastCount = -1;
        bool IdleAction(long count) override
        {
            ++calls;
            lastCount = count;
            TRouteApp::IdleAction(count);
            if (count == 2)
                PostQuitMessage(7);
            return count < 2;  // asks for more until the third call
        }
    };
    app.SetMainWindow(nullptr);
    TIdleApp idle;
    idle.SetMainWindow(frame);
    auto a1 = Action(1);
    ASSERT_TRUE(a1->isEnabled());
    EXPECT_EQ(idle.MessageLoop(), 7);
    EXPECT_EQ(idle.calls, 3);
    EXPECT_EQ(idle.lastCount, 2);
    EXPECT_FALSE(a1->isEnabled());
    idle.SetMainWindow(nullptr);
    app.SetMainWindow(frame);
}

// ---------------------------------------------------------------- accelerators

struct AccelCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::vector<std::string> log;
};

class FrameAccelerators : public CommandRouting, public ::testing::WithParamInterface<AccelCase> {
protected:
    void SetUp() override
    {
        CommandRouting::SetUp();
        frame->SetAcceleratorTable(table);
        view->SetFocus();
        Pump();
        Log.clear();
    }
    TAccelTable table{{FVIRTKEY, VK_DELETE, CM_EDITDELETE},
                      {FVIRTKEY | FSHIFT, VK_DELETE, CM_EDITCUT},
                      {0, 20, CmSampleT},  // Ctrl+T as typed
                      {FVIRTKEY, VK_ADD, CmSamplePlus},
                      {FVIRTKEY | FALT, '1', CmSampleAlt1},
                      {FVIRTKEY | FCONTROL | FSHIFT, '0', CmSampleCtrlShift0}};
};

TEST_P(FrameAccelerators, KeysBecomeCommandsBeforeTheViewSeesThem)
{
    const AccelCase& c = GetParam();
    KeyClick(view->GetClientWidget(), c.qtKey, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(Log, c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FrameAccelerators,
    ::testing::Values(AccelCase{Qt::Key_Delete, Qt::NoModifier, "", {"frame accel 24325"}},
                      AccelCase{Qt::Key_Delete, Qt::ShiftModifier, "", {"frame accel 24322"}},
                      // Ctrl+Delete has no entry: the view gets the key.
                      AccelCase{Qt::Key_Delete, Qt::ControlModifier, "", {"view key 46"}},
                      // A character entry: the key-down reaches the view, the character does not.
                      AccelCase{Qt::Key_T, Qt::ControlModifier, "", {"view key 84", "frame accel 107"}},
                      AccelCase{Qt::Key_Plus, Qt::KeypadModifier, "+", {"frame accel 103"}},
                      AccelCase{Qt::Key_Plus, Qt::NoModifier, "+", {"view key 187", "view char 43"}},
                      AccelCase{Qt::Key_1, Qt::AltModifier, "1", {"frame accel 204"}},
                      AccelCase{Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, "",
                                {"frame accel 716"}}));

TEST_F(CommandRouting, AcceleratorOfADisabledCommandDoesNothing)
{
    TAccelTable table{{FVIRTKEY, VK_F3, 5}};
    frame->SetAcceleratorTable(table);
    auto a5 = Action(5);
    a5->setEnabled(false);
    view->SetFocus();
    Log.clear();
    KeyClick(view->GetClientWidget(), Qt::Key_F3);
    EXPECT_TRUE(Log.empty());  // swallowed: the view does not see F3 either
    frame->SetAcceleratorTable(nullptr);
}

// Keys typed into a dialog the frame owns are the dialog's: Ctrl+A selects
// the field's text (so typing replaces it) instead of running the frame's
// Ctrl+A command behind the dialog; the same key in the view still does.
TEST_F(CommandRouting, KeysTypedInADialogAreNotTheFramesAccelerators)
{
    TAccelTable table{{0, 1, CmSampleT}};  // Ctrl+A as typed
    frame->SetAcceleratorTable(table);
    view->SetFocus();
    Pump();
    Log.clear();
    QTest::keyClick(view->GetClientWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Log, (std::vector<std::string>{"view key 17", "view key 65", "frame accel 107"}));

    TDialog dialog(frame, 100, "Print");
    auto* quantity = new TEdit(&dialog, 101, 10);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    quantity->SetText("16");
    Pump();
    Log.clear();
    QWidget* line = quantity->GetWidget();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(qobject_cast<QLineEdit*>(line)->selectedText(), QString("16"));
    QTest::keyClicks(line, "2");
    EXPECT_EQ(quantity->GetText(), "2");
    EXPECT_TRUE(Log.empty());
    frame->SetAcceleratorTable(nullptr);
}

} // namespace

}  // namespace t_frame_window_test
