// Windows over widgets: response tables with base classes, Qt input turned
// into messages (key flags, co-ordinates, virtual keys, characters), focus,
// painting through the device context, client drawing, dropped files and
// handles.
#include "FrameworkTestSupport.h"

#include "platform/framework/TDC.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/gdi/Gdi.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

namespace t_window_test {

using namespace fwtest;

namespace {

// ---------------------------------------------------------------- response tables

class TBaseWindow : public TWindow {
public:
    explicit TBaseWindow(TWindow* parent = nullptr) : TWindow(parent) {}
    // Handlers append one line each, so a test can tell which handler ran, how often and with
    // which identifier.
    std::vector<std::string> log;

    void CmShared() { log.push_back("base 100"); }
    void CmBaseOnly() { log.push_back("base 101"); }
    // Disables the command. The derived enabler leaves the enabled state alone, so a command that
    // is still enabled shows that this one did not run.
    void CeShared(TCommandEnabler& ce) { ce.Enable(false); }
    void EvTimer(UINT id) { log.push_back("base timer " + std::to_string(id)); }
    // The sum proves that both parameters arrived and that the handler's result came back: 3 and 4
    // give 7.
    LRESULT EvUser(WPARAM w, LPARAM l) { return LRESULT(w + l); }

    DECLARE_RESPONSE_TABLE(TBaseWindow);
};

// Identifier 100 stands here twice, as a command and as an enabler. The two are looked up by
// different messages and do not hide each other.
DEFINE_RESPONSE_TABLE1(TBaseWindow, TWindow)
    EV_COMMAND(100, CmShared),
    EV_COMMAND(101, CmBaseOnly),
    EV_COMMAND_ENABLE(100, CeShared),
    EV_WM_TIMER,
    EV_MESSAGE(WM_USER + 1, EvUser),
END_RESPONSE_TABLE;

// CmShared is not virtual, so C++ overriding plays no part here. Which of the two functions runs
// for command 100 depends on the response tables alone.
class TDerivedWindow : public TBaseWindow {
public:
    void CmShared() { log.push_back("derived 100"); }
    void CmFirst() { log.push_back("derived first 102"); }
    void CmSecond() { log.push_back("derived second 102"); }
    void CmWithId(UINT id) { log.push_back("derived id " + std::to_string(id)); }
    void CeSharedDerived(TCommandEnabler& ce) { ce.SetCheck(TCommandEnabler::Checked); }
    // Doubles lParam, so that a result of 42 for 21 can come only from this handler and not from
    // default processing, which gives 0.
    LRESULT EvView(WPARAM, LPARAM l) { return l * 2; }

    DECLARE_RESPONSE_TABLE(TDerivedWindow);
};

// The order of entries matters: CmFirst and CmSecond both claim 102, and the earlier one gets it.
// CmWithId serves 103 and 104 and can tell them apart only by the identifier passed to it. 101 has
// no entry, so the search goes on to the base table.
DEFINE_RESPONSE_TABLE1(TDerivedWindow, TBaseWindow)
    EV_COMMAND(100, CmShared),
    EV_COMMAND(102, CmFirst),
    EV_COMMAND(102, CmSecond),
    EV_COMMAND_AND_ID(103, CmWithId),
    EV_COMMAND_AND_ID(104, CmWithId),
    EV_COMMAND_ENABLE(100, CeSharedDerived),
    EV_EVENT(WM_OWLVIEW, 5, EvView),
END_RESPONSE_TABLE;

// One command and the single log line it must leave. The id is sent as the wParam of WM_COMMAND.
struct DispatchCase {
    UINT id;
    const char* expected;
};

class ResponseTableDispatch : public FrameworkTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(ResponseTableDispatch, OwnTableFirstThenBase)
{
    TDerivedWindow w;
    w.HandleMessage(WM_COMMAND, GetParam().id, 0);
    // Exactly one line is wanted. For command 100 a second line would mean that the search went on
    // to the base after the derived table had answered.
    ASSERT_EQ(w.log.size(), 1u);
    EXPECT_EQ(w.log[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, ResponseTableDispatch,
                         ::testing::Values(DispatchCase{100, "derived 100"},        // overridden in the derived table
                                           DispatchCase{101, "base 101"},           // only the base has it
                                           DispatchCase{102, "derived first 102"},  // first entry of a table wins
                                           DispatchCase{104, "derived id 104"}));   // the identifier is passed

TEST_F(FrameworkTest, MessagesWithoutEntryGetDefaultProcessing)
{
    TDerivedWindow w;
    // 999 is in neither table, so the message runs through both of them and ends in default
    // processing with the result 0.
    EXPECT_EQ(w.HandleMessage(WM_COMMAND, 999, 0), 0);
    EXPECT_TRUE(w.log.empty());
    // Raw handlers get both parameters and their result is the message's.
    EXPECT_EQ(w.HandleMessage(WM_USER + 1, 3, 4), 7);
    // Framework events match on their event code.
    EXPECT_EQ(w.HandleMessage(WM_OWLVIEW, 5, 21), 42);
    // The message is the same as above and only the event code differs. Without a match on the
    // code, EvView would answer 42 here too.
    EXPECT_EQ(w.HandleMessage(WM_OWLVIEW, 6, 21), 0);
    w.HandleMessage(WM_TIMER, 7, 0);
    EXPECT_EQ(w.log.back(), "base timer 7");
}

TEST_F(FrameworkTest, EnablerFromTheMostDerivedTable)
{
    TDerivedWindow w;
    TCommandEnabler ce(100);
    // The enabler travels by address in lParam, so the handler changes this very object. That
    // works because HandleMessage returns before ce goes out of scope.
    w.HandleMessage(WM_COMMAND_ENABLE, 0, LPARAM(&ce));
    EXPECT_TRUE(ce.GetHandled());
    EXPECT_EQ(ce.GetCheck(), TCommandEnabler::Checked);
    EXPECT_TRUE(ce.GetEnabled());  // the base's enabler was not asked
}

TEST_F(FrameworkTest, AChildMadeWithoutVisibleStyleStaysHiddenWhenItsParentIsShown)
{
    TWindow parent(nullptr, "parent");
    parent.Attr.Style = WS_OVERLAPPEDWINDOW;
    auto* hidden = new TWindow(&parent, "hidden");
    // The whole style is replaced, which leaves WS_VISIBLE out, while the other child keeps the
    // style its constructor gave it. It has to be set before parent.Create(), which creates the
    // children as well.
    hidden->Attr.Style = WS_CHILD;
    auto* shown = new TWindow(&parent, "shown");
    ASSERT_TRUE(parent.Create());
    parent.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_TRUE(shown->IsWindowVisible());
    EXPECT_FALSE(hidden->IsWindowVisible());
    // Showing the child by itself works, so it had been created along with its parent and was
    // merely left hidden.
    hidden->ShowWindow(SW_SHOW);
    EXPECT_TRUE(hidden->IsWindowVisible());
}

// ---------------------------------------------------------------- input as messages

class TInputWindow : public TFrameWindow {
public:
    // The size is set before Create. It is large enough for the points the tests use, such as (37,
    // 52) and (60, 40), to fall inside the client area.
    TInputWindow() : TFrameWindow(nullptr, "input") { Attr.W = 300; Attr.H = 200; }
    std::vector<TSeen> seen;
    // Gets one entry for each WM_KEYDOWN handled, the Shift key's own included. WM_SYSKEYDOWN adds
    // none.
    std::vector<SHORT> shiftStateAtKeyDown;
    bool takeDefault = false;

    // The handlers receive their arguments already taken apart and pack them again for this
    // record, so that tests can compare whole messages with the usual wParam and lParam macros.
    void Record(UINT msg, WPARAM w, LPARAM l) { seen.push_back({msg, w, l}); }
    void EvLButtonDown(UINT k, const POINT& p) { Record(WM_LBUTTONDOWN, k, MakePointLParam(p.x, p.y)); }
    void EvLButtonUp(UINT k, const POINT& p) { Record(WM_LBUTTONUP, k, MakePointLParam(p.x, p.y)); }
    void EvLButtonDblClk(UINT k, const POINT& p) { Record(WM_LBUTTONDBLCLK, k, MakePointLParam(p.x, p.y)); }
    void EvRButtonDown(UINT k, const POINT& p) { Record(WM_RBUTTONDOWN, k, MakePointLParam(p.x, p.y)); }
    void EvRButtonUp(UINT k, const POINT& p) { Record(WM_RBUTTONUP, k, MakePointLParam(p.x, p.y)); }
    void EvMButtonDown(UINT k, const POINT& p) { Record(WM_MBUTTONDOWN, k, MakePointLParam(p.x, p.y)); }
    void EvMouseMove(UINT k, const POINT& p) { Record(WM_MOUSEMOVE, k, MakePointLParam(p.x, p.y)); }
    void EvMouseWheel(UINT k, int delta, const POINT& p)
    {
        // The delta goes through SHORT to WORD to keep its sign in the high word, with the key
        // flags in the low one. A delta of -240 with Ctrl (8) becomes 0xFF100008.
        Record(WM_MOUSEWHEEL, MAKEWPARAM(WORD(k), WORD(SHORT(delta))), MakePointLParam(p.x, p.y));
    }
    void EvKeyDown(UINT key, UINT, UINT flags)
    {
        // Read inside the handler, because the key state is meant to match the message being
        // handled. Asked after the test's last key event, it would show Shift released.
        shiftStateAtKeyDown.push_back(GetKeyState(VK_SHIFT));
        // lParam holds just the flags here, not the full lParam of a key message, and the repeat
        // count is dropped. Tests can therefore check KF_REPEAT on it without shifting.
        Record(WM_KEYDOWN, key, flags);
    }
    void EvKeyUp(UINT key, UINT, UINT flags) { Record(WM_KEYUP, key, flags); }
    void EvSysKeyDown(UINT key, UINT, UINT flags) { Record(WM_SYSKEYDOWN, key, flags); }
    void EvChar(UINT ch, UINT, UINT flags) { Record(WM_CHAR, ch, flags); }
    void EvSysChar(UINT ch, UINT, UINT flags) { Record(WM_SYSCHAR, ch, flags); }
    void EvSetFocus(HWND other) { Record(WM_SETFOCUS, WPARAM(other), 0); }
    void EvKillFocus(HWND other) { Record(WM_KILLFOCUS, WPARAM(other), 0); }
    void EvSize(UINT type, const SIZE& s)
    {
        // This class's table entry takes WM_SIZE away from the frame, so the frame's own handling
        // has to be called by hand.
        TFrameWindow::EvSize(type, s);
        Record(WM_SIZE, type, MAKELPARAM(WORD(s.cx), WORD(s.cy)));
    }
    void EvDropFiles(TDropInfo drop)
    {
        POINT p;
        // The point is in client co-ordinates, and the result tells whether the drop was in the
        // client area. Both are kept for the test to check.
        const bool inClient = drop.DragQueryPoint(p);
        droppedPoint = p;
        droppedInClient = inClient;
        for (UINT i = 0; i < drop.DragQueryFileCount(); ++i)
            dropped.push_back(drop.FileName(i));
        // Comes last because it releases the drop's data; the point and the names must have been
        // read by then.
        drop.DragFinish();
    }
    std::vector<std::string> dropped;
    POINT droppedPoint{};
    bool droppedInClient = false;

    // The message numbers alone, in order of arrival, so that a test can compare a whole sequence
    // at once.
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> m;
        for (const auto& s : seen)
            m.push_back(s.msg);
        return m;
    }

    DECLARE_RESPONSE_TABLE(TInputWindow);
};

// Messages without an entry here are not recorded. WM_SYSKEYUP is one of them, which is why the
// key cases for Alt+X and F10 list no key-up.
DEFINE_RESPONSE_TABLE1(TInputWindow, TFrameWindow)
    EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, EV_WM_LBUTTONDBLCLK, EV_WM_RBUTTONDOWN, EV_WM_RBUTTONUP,
    EV_WM_MBUTTONDOWN, EV_WM_MOUSEMOVE, EV_WM_MOUSEWHEEL, EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_SYSKEYDOWN,
    EV_WM_CHAR, EV_WM_SYSCHAR, EV_WM_SETFOCUS, EV_WM_KILLFOCUS, EV_WM_SIZE, EV_WM_DROPFILES,
END_RESPONSE_TABLE;

class InputMessages : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        w.Create();
        w.ShowWindow(SW_SHOW);
        Pump();
        // Creating and showing the window can bring size and focus messages of their own. They are
        // dropped after the pump, so that a test sees just what its own input caused.
        w.seen.clear();
    }
    // The widget that input is sent to. Points given to it are client co-ordinates, which is what
    // the messages are expected to carry.
    QWidget* client() { return w.GetClientWidget(); }
    TInputWindow w;
};

// As in a Qt mouse event, button is the one that changed and buttons are those held afterwards. A
// release of the left button therefore has no buttons, and its expected key flags lack MK_LBUTTON.
struct MouseCase {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    UINT message;
    UINT keyFlags;
};

class MouseMessages : public InputMessages, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseMessages, CarryKeyFlagsAndClientPoint)
{
    const MouseCase& c = GetParam();
    Mouse(client(), c.type, QPoint(37, 52), c.button, c.buttons, c.modifiers);
    ASSERT_FALSE(w.seen.empty());
    // The last message is looked at, so others that the event may bring first, such as a focus
    // change, do not disturb the check.
    const TSeen& s = w.seen.back();
    EXPECT_EQ(s.msg, c.message);
    EXPECT_EQ(s.wParam, c.keyFlags);
    EXPECT_EQ(GET_X_LPARAM(s.lParam), 37);
    EXPECT_EQ(GET_Y_LPARAM(s.lParam), 52);
}

// The expected flags come from the held buttons and the modifiers together. A right press while
// the left button is down gives MK_RBUTTON | MK_LBUTTON, that is 2 | 1 = 3, and a left release
// with Shift gives MK_SHIFT alone.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseMessages,
    ::testing::Values(
        MouseCase{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, WM_LBUTTONDOWN,
                  MK_LBUTTON},
        MouseCase{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, WM_LBUTTONUP,
                  MK_SHIFT},
        MouseCase{QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier,
                  WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL},
        MouseCase{QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::LeftButton, Qt::NoModifier,
                  WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON},
        MouseCase{QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier, WM_MBUTTONDOWN,
                  MK_MBUTTON},
        MouseCase{QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                  WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT | MK_CONTROL}));

// Two quick clicks at one spot: the first on a window's button that closes
// the window (as a dialog's Finish does), the second on the window that
// was below it. The window below gets a press, not a double click; two
// clicks on it are still its double click.
TEST_F(InputMessages, TheSecondClickAfterAWindowAboveClosedIsAPressNotADoubleClick)
{
    TApplication program;  // it watches the input of all windows
    // Kept in screen co-ordinates because two windows share it; each click converts it to the
    // window it is meant for.
    const QPoint spot = client()->mapToGlobal(QPoint(60, 40));
    auto* above = new QWidget;
    auto* finish = new QPushButton("Finish", above);
    finish->setGeometry(0, 0, 100, 30);
    // The slot runs inside the button's own signal, so the window is hidden now but deleted later.
    // A direct delete would destroy the button while it is still handling the release.
    QObject::connect(finish, &QPushButton::clicked, above, [above] {
        above->hide();
        above->deleteLater();
    });
    // The button fills this 100 by 30 window, so moving the corner back by (50, 15) puts the spot
    // at the button's centre.
    above->setGeometry(QRect(spot - QPoint(50, 15), QSize(100, 30)));
    above->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(above));
    // This pointer is good only until the window is deleted, so it is used for the first click and
    // not after the pump that follows.
    QWindow* top = above->windowHandle();
    QWindow* below = client()->window()->windowHandle();
    ASSERT_NE(below, nullptr);

    // Times of the window system, far from those of other tests' input.
    static int round = 0;
    // Each run within one process moves on by 100000 ms, so a repeated test cannot pair its first
    // click with the last one of the run before. The first run starts at 50100000.
    const int t = 50000000 + 100000 * ++round;
    // The input enters at the window system's level instead of being sent to a widget as an event.
    // Qt itself then decides from time and place whether a press is a double click, which is what
    // this test is about.
    auto click = [&](QWindow* window, int at) {
        const QPointF local = window->mapFromGlobal(spot);
        qt_handleMouseEvent(window, local, spot, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, at);
        qt_handleMouseEvent(window, local, spot, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, at + 40);
    };
    // The button messages w got (the pointer's moves left out).
    auto buttons = [&] {
        std::vector<UINT> seen = w.Messages();
        seen.erase(std::remove(seen.begin(), seen.end(), UINT(WM_MOUSEMOVE)), seen.end());
        return seen;
    };
    // Becomes null when the widget is deleted, whereas the plain pointer would dangle and could
    // not be asked.
    QPointer<QWidget> closing = above;
    click(top, t);
    Pump();
    ASSERT_TRUE(closing.isNull()) << "the button closes its window";
    w.seen.clear();
    // 150 ms after the first press at the same spot, which is close enough to count as a double
    // click if the window were not looked at.
    click(below, t + 150);
    Pump();
    EXPECT_EQ(buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    w.seen.clear();
    // This press comes 1850 ms after the previous one and so starts afresh. The next follows it by
    // 150 ms and arrives as WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
    click(below, t + 2000);
    click(below, t + 2150);
    Pump();
    EXPECT_EQ(buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(InputMessages, WheelCarriesDeltaAndScreenPoint)
{
    const QPoint local(10, 20);
    const QPoint global = client()->mapToGlobal(local);
    // The angle delta of -240 is two wheel steps of 120 towards the user. The pixel delta is left
    // empty, so the message's delta must come from the angle.
    QWheelEvent e(QPointF(local), QPointF(global), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(client(), &e);
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].msg, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(w.seen[0].wParam), MK_CONTROL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.seen[0].wParam), -240);
    // Unlike the button and move messages, the wheel message carries screen co-ordinates, hence
    // the comparison with the global point.
    EXPECT_EQ(GET_X_LPARAM(w.seen[0].lParam), global.x());
    EXPECT_EQ(GET_Y_LPARAM(w.seen[0].lParam), global.y());
}

struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::vector<UINT> messages;  // in order
    UINT vk;                     // wParam of the key-down
    UINT ch;                     // wParam of the character (0: none)
};

class KeyMessages : public InputMessages, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyMessages, KeyDownThenCharacterThenKeyUp)
{
    const KeyCase& c = GetParam();
    // One click is a press and a release, so the sequence compared below covers everything
    // recorded between the two.
    KeyClick(client(), c.qtKey, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(w.Messages(), c.messages);
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen[0].wParam, c.vk);
    if (c.ch) {
        EXPECT_EQ(w.seen[1].wParam, c.ch);
    }
}

// The virtual key names the key and the character what was typed: A gives 'A' with or without
// Shift, and the character is 'a' or 'A'. Ctrl+T has no text from Qt, yet its character is 84 - 64
// = 20. '<' belongs to the comma key with Shift, and keypad plus is VK_ADD.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMessages,
    ::testing::Values(
        KeyCase{Qt::Key_A, Qt::NoModifier, "a", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'A', 'a'},
        KeyCase{Qt::Key_A, Qt::ShiftModifier, "A", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'A', 'A'},
        KeyCase{Qt::Key_T, Qt::ControlModifier, "", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'T', 20},
        KeyCase{Qt::Key_F1, Qt::NoModifier, "", {WM_KEYDOWN, WM_KEYUP}, VK_F1, 0},
        KeyCase{Qt::Key_Delete, Qt::NoModifier, "", {WM_KEYDOWN, WM_KEYUP}, VK_DELETE, 0},
        KeyCase{Qt::Key_Return, Qt::NoModifier, "\r", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_RETURN, 13},
        KeyCase{Qt::Key_Plus, Qt::KeypadModifier, "+", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_ADD, '+'},
        KeyCase{Qt::Key_Less, Qt::ShiftModifier, "<", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, VK_OEM_COMMA, '<'},
        KeyCase{Qt::Key_X, Qt::AltModifier, "x", {WM_SYSKEYDOWN, WM_SYSCHAR}, 'X', 'x'},
        KeyCase{Qt::Key_F10, Qt::NoModifier, "", {WM_SYSKEYDOWN}, VK_F10, 0}));

TEST_F(InputMessages, KeyStateFollowsTheKeysWhileAKeyIsHandled)
{
    Key(client(), QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    Key(client(), QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    Key(client(), QEvent::KeyRelease, Qt::Key_Left, Qt::ShiftModifier);
    Key(client(), QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    // Shift's own key-down is entry 0 and that of Left is entry 1. The releases add nothing.
    ASSERT_GE(w.shiftStateAtKeyDown.size(), 2u);
    EXPECT_TRUE(w.shiftStateAtKeyDown[1] & 0x8000);  // Left came with Shift held
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);     // and Shift is up again
    // A held key repeats its key-down with the previous-state bit.
    w.seen.clear();
    Key(client(), QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    Key(client(), QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
    // Each of the two presses gives a WM_KEYDOWN and a WM_CHAR, so the key-downs are entries 0 and
    // 2.
    ASSERT_EQ(w.seen.size(), 4u);
    EXPECT_FALSE(w.seen[0].lParam & KF_REPEAT);
    EXPECT_TRUE(w.seen[2].lParam & KF_REPEAT);
    // B has not been released in this test, so it still counts as down.
    EXPECT_TRUE(GetKeyState('B') & 0x8000);
}

TEST_F(InputMessages, VirtualKeysAndKeyScanAgree)
{
    for (char ch : std::string("a<>Z9;/?~ ")) {
        // The low byte is the virtual key and the high byte the shift state; -1 would mean that no
        // key types the character. The low byte is then turned into a Qt key and back, and must
        // survive the round trip.
        const SHORT scan = VkKeyScan(ch);
        ASSERT_NE(scan, -1) << ch;
        bool keypad = false;
        const int qtKey = QtKeyFromVirtualKey(UINT(scan & 0xFF), &keypad);
        ASSERT_NE(qtKey, 0) << ch;
        EXPECT_EQ(VirtualKeyFromQtKey(qtKey, Qt::NoModifier), UINT(scan & 0xFF)) << ch;
    }
    // 0x100 is the Shift bit: '<' is typed with Shift on the comma key.
    EXPECT_EQ(VkKeyScan('<'), SHORT(0x100 | VK_OEM_COMMA));
}

TEST_F(InputMessages, FocusMessagesNameTheOtherWindow)
{
    TInputWindow other;
    other.Create();
    other.ShowWindow(SW_SHOW);
    Pump();
    // Gives w the focus first, so that the change below has a known start. The messages this
    // causes in both windows are cleared before the real step.
    w.SetFocus();
    Pump();
    other.seen.clear();
    w.seen.clear();
    other.SetFocus();
    Pump();
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.front().msg, WM_KILLFOCUS);
    // WM_KILLFOCUS names the window that gains the focus, and WM_SETFOCUS below names the one that
    // lost it.
    EXPECT_EQ(HWND(w.seen.front().wParam), other.GetHandle());
    ASSERT_FALSE(other.seen.empty());
    EXPECT_EQ(other.seen.back().msg, WM_SETFOCUS);
    EXPECT_EQ(HWND(other.seen.back().wParam), w.GetHandle());
    EXPECT_EQ(GetFocus(), other.GetHandle());
}

TEST_F(InputMessages, MoveWindowSendsTheNewClientSizeOnce)
{
    w.MoveWindow(10, 10, 250, 120);
    Pump();
    int sizes = 0;
    for (const auto& s : w.seen)
        if (s.msg == WM_SIZE) {
            ++sizes;
            // The width and height given to MoveWindow arrive unchanged as the client size, with
            // nothing taken off for a border or caption.
            EXPECT_EQ(LOWORD(uintptr_t(s.lParam)), 250);
            EXPECT_EQ(HIWORD(uintptr_t(s.lParam)), 120);
        }
    EXPECT_EQ(sizes, 1);
    const RECT r = w.GetClientRect();
    EXPECT_EQ(r.right, 250);
    EXPECT_EQ(r.bottom, 120);
}

TEST_F(InputMessages, DroppedFilesArriveAsPostedMessage)
{
    w.DragAcceptFiles(true);
    // The events keep only a pointer to this data and do not own it, so it must outlive both of
    // them and is deleted at the end of the test.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile("/tmp/a label.lbl"), QUrl::fromLocalFile("/tmp/b.stk")});
    // A drag enters before it drops.
    QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(30, 40), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client(), &drop);
    EXPECT_TRUE(w.dropped.empty());  // posted, not sent
    // The files are delivered when the message queue is worked through, so the test waits for the
    // handler to fill the list.
    ASSERT_TRUE(PumpUntil([&] { return !w.dropped.empty(); }));
    EXPECT_EQ(w.dropped, (std::vector<std::string>{"/tmp/a label.lbl", "/tmp/b.stk"}));
    EXPECT_EQ(w.droppedPoint.x, 30);
    EXPECT_EQ(w.droppedPoint.y, 40);
    EXPECT_TRUE(w.droppedInClient);
    delete mime;
}

TEST_F(InputMessages, CaptureSendsMouseToTheCapturingWindow)
{
    TInputWindow other;
    other.Create();
    other.ShowWindow(SW_SHOW);
    Pump();
    w.SetCapture();
    EXPECT_EQ(GetCapture(), w.GetHandle());
    Mouse(other.GetClientWidget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    // The record of the other window was not cleared after it was shown and may hold earlier
    // messages. It is therefore enough that the last one is not a mouse move.
    EXPECT_TRUE(other.seen.empty() || other.seen.back().msg != WM_MOUSEMOVE);
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.back().msg, WM_MOUSEMOVE);
    w.ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---------------------------------------------------------------- handles and window tree

TEST_F(FrameworkTest, HandlesMapBackToWindowsUntilDestroyed)
{
    TFrameWindow frame(nullptr, "frame");
    auto* child = new TWindow(&frame);
    child->Attr.Id = 42;
    EXPECT_EQ(frame.GetHandle(), nullptr);
    frame.Create();
    // The child has no Create call of its own; creating the frame created it too.
    ASSERT_TRUE(child->IsWindow());
    EXPECT_EQ(GetWindowPtr(frame.GetHandle()), &frame);
    EXPECT_EQ(GetParent(child->GetHandle()), frame.GetHandle());
    EXPECT_EQ(GetDlgItem(frame.GetHandle(), 42), child->GetHandle());
    // Kept as a plain value, to ask below what a handle does once its window is gone: a sent
    // message returns 0 and a posted one is refused.
    const HWND hwnd = child->GetHandle();
    frame.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(child->IsWindow());
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
}

TEST_F(FrameworkTest, ChildCreatedBeforeItsParentIsAnError)
{
    TWindow parent(nullptr);
    TWindow child(&parent);
    // The parent has not been created yet, so there is no window to put the child into.
    EXPECT_THROW(child.Create(), TXWindow);
}

TEST_F(FrameworkTest, WindowTextRoundTrips)
{
    TFrameWindow frame(nullptr, "first");
    frame.Create();
    EXPECT_EQ(frame.GetWindowText(), "first");
    SetWindowText(frame.GetHandle(), "second \xE9");
    char buffer[5];
    // Five bytes hold four characters and the terminator. The result counts the characters without
    // the terminator, and the longer text is cut to "seco".
    EXPECT_EQ(GetWindowText(frame.GetHandle(), buffer, 5), 4);
    EXPECT_STREQ(buffer, "seco");
    // The window's text has one byte per character: six letters, a space and the byte E9 make 8.
    // The widget's title is Unicode, so there the same letter is compared through its UTF-8 form
    // C3 A9.
    EXPECT_EQ(GetWindowTextLength(frame.GetHandle()), 8);
    EXPECT_EQ(frame.GetWidget()->windowTitle(), QString::fromUtf8("second \xC3\xA9"));
}

// A run that shows no window keeps the titles from the widgets until they
// are shown; the window's own text is there all along.
TEST_F(FrameworkTest, TitlesWaitForTheWindowToBeShownWhileAskedTo)
{
    TWindow::SetTitlesWhenShown(true);
    // The setting is static and applies to all windows. The destructor puts it back however the
    // test ends, and since frame is declared later it is destroyed before that happens.
    struct Reset {
        ~Reset() { TWindow::SetTitlesWhenShown(false); }
    } reset;
    TFrameWindow frame(nullptr, "made");
    frame.Create();
    // The literal is split because 'e' is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    SetWindowText(frame.GetHandle(), "Gr\xF6\xDF" "e.lbl");
    EXPECT_EQ(frame.GetWindowText(), "Gr\xF6\xDF" "e.lbl");
    EXPECT_TRUE(frame.GetWidget()->windowTitle().isEmpty());
    // However it is shown: through the window, or by Qt (a dialog's exec).
    frame.GetWidget()->show();
    EXPECT_EQ(frame.GetWidget()->windowTitle(), QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e.lbl"));
    // Shown, a new title goes to the widget at once.
    SetWindowText(frame.GetHandle(), "next");
    EXPECT_EQ(frame.GetWidget()->windowTitle(), "next");
}

// ---------------------------------------------------------------- painting

class TPaintingWindow : public TFrameWindow {
public:
    TPaintingWindow() : TFrameWindow(nullptr, "paint") { Attr.W = 120; Attr.H = 80; }
    int paints = 0;
    RECT lastRect{};
    void Paint(TDC& dc, bool, RECT& rect) override
    {
        ++paints;
        lastRect = rect;
        // The brush belongs to this function and is deleted once the fill is done; otherwise every
        // paint would leave one behind.
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT box{10, 10, 30, 30};
        dc.FillRect(box, red);
        DeleteObject(red);
    }
};

// Takes the pixel from a grab of the client widget. The inversion test counts paints across calls
// of this, so a grab must not lead to a call of Paint.
QRgb PixelAt(TWindow& w, int x, int y)
{
    return w.GetClientWidget()->grab().toImage().pixel(x, y);
}

TEST_F(FrameworkTest, PaintDrawsThroughTheDeviceContext)
{
    TPaintingWindow w;
    w.SetBkgndColor(RGB(0, 0, 255));
    w.Create();
    w.ShowWindow(SW_SHOW);
    Pump();
    // How often a newly shown window is painted is left open, so the later check compares with a
    // count taken just before it.
    EXPECT_GE(w.paints, 1);
    EXPECT_EQ(qRed(PixelAt(w, 20, 20)), 255);
    EXPECT_EQ(qBlue(PixelAt(w, 50, 50)), 255);  // erased with the background colour

    // Only the invalid part is painted again; the rest stays as painted.
    const int before = w.paints;
    const RECT part{40, 40, 60, 60};
    w.InvalidateRect(part, true);
    // Paints at once, without a pump, so the count and the rectangle can be checked on the next
    // lines.
    w.UpdateWindow();
    EXPECT_EQ(w.paints, before + 1);
    EXPECT_EQ(w.lastRect, part);
    EXPECT_EQ(qRed(PixelAt(w, 20, 20)), 255);
}

TEST_F(FrameworkTest, InvertingClientDrawingRemovesItself)
{
    TPaintingWindow w;
    w.SetBkgndColor(RGB(255, 255, 255));
    w.Create();
    w.ShowWindow(SW_SHOW);
    Pump();
    const int paints = w.paints;
    // Lies clear of the red box, which ends at 30, so the pixel at (60, 60) starts as plain
    // background.
    const RECT band{50, 50, 70, 70};
    {
        // The block ends the device context's life before the pump and the grab, so the drawing is
        // finished by the time the pixel is read.
        TClientDC dc(w);
        ASSERT_TRUE(dc.IsValid());
        dc.InvertRect(band);
    }
    Pump();
    // The mask drops the alpha byte and leaves the colour alone to be compared.
    EXPECT_EQ(PixelAt(w, 60, 60) & 0xFFFFFF, 0x000000u);  // white inverted
    {
        TClientDC dc(w);
        dc.InvertRect(band);
    }
    Pump();
    EXPECT_EQ(PixelAt(w, 60, 60) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(w.paints, paints);  // the window did not paint for it
}

} // namespace

namespace {

// ---------------------------------------------------------------- cursors and caret

class TCursorWindow : public TFrameWindow {
public:
    TCursorWindow() : TFrameWindow(nullptr, "cursor") { Attr.W = 100; Attr.H = 100; }
    HCURSOR own = nullptr;
    bool EvSetCursor(HWND, UINT hitTest, UINT)
    {
        // Without a cursor of its own, or outside the client area, the window leaves the choice to
        // default processing, which sets the cursor given to SetCursor.
        if (!own || hitTest != HTCLIENT)
            return DefaultProcessing() != 0;
        ::SetCursor(own);
        // True marks the message as answered, so that default processing does not put the window's
        // cursor back.
        return true;
    }
    DECLARE_RESPONSE_TABLE(TCursorWindow);
};
DEFINE_RESPONSE_TABLE1(TCursorWindow, TFrameWindow)
    EV_WM_SETCURSOR,
END_RESPONSE_TABLE;

TEST_F(FrameworkTest, CursorOfTheWindowOrOfItsSetCursorAnswer)
{
    TCursorWindow w;
    w.Create();
    w.ShowWindow(SW_SHOW);
    Pump();
    // Unanswered: the window's own cursor.
    w.SetCursor(LoadCursor(nullptr, IDC_CROSS));
    Mouse(w.GetClientWidget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.GetClientWidget()->cursor().shape(), Qt::CrossCursor);
    // Answered: the cursor the window chose, here a resource of the program.
    RegisterCursorResource("IDC_HAND", QCursor(Qt::OpenHandCursor));
    // The resource was registered as "IDC_HAND" and is asked for in small letters, so names match
    // whatever their case. The instance is not null, which asks for a resource of the program
    // instead of a predefined cursor.
    w.own = LoadCursor(reinterpret_cast<HINSTANCE>(1), "idc_hand");
    ASSERT_NE(w.own, nullptr);
    Mouse(w.GetClientWidget(), QEvent::MouseMove, QPoint(6, 6), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.GetClientWidget()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(GetCursor(), w.own);
    EXPECT_EQ(LoadCursor(nullptr, "IDC_NOT_THERE"), nullptr);
    // Loading the same cursor twice gives the same handle, so handles can be compared.
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(FrameworkTest, CaretShowsAfterAsManyShowsAsHides)
{
    TPaintingWindow w;
    w.Create();
    w.ShowWindow(SW_SHOW);
    Pump();
    ASSERT_TRUE(w.CreateCaret(nullptr, 2, 14));
    QWidget* caret = nullptr;
    // The caret is a child widget of the client area. The loop keeps the last child widget it
    // finds, which is enough in a window with no other children.
    for (QObject* o : w.GetClientWidget()->children())
        if (auto* widget = qobject_cast<QWidget*>(o))
            caret = widget;
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isVisible());  // a new caret is hidden
    // The position is given while the caret is still hidden and must hold when it appears.
    TWindow::SetCaretPos(7, 9);
    w.ShowCaret();
    EXPECT_TRUE(caret->isVisible());
    EXPECT_EQ(caret->geometry(), QRect(7, 9, 2, 14));
    // Hides add up: after two of them, one show still leaves one open, and the second show brings
    // the caret back.
    w.HideCaret();
    w.HideCaret();
    w.ShowCaret();
    EXPECT_FALSE(caret->isVisible());  // hidden twice, shown once
    w.ShowCaret();
    EXPECT_TRUE(caret->isVisible());
    // The caret goes with its window.
    w.Destroy();
    POINT p;
    EXPECT_TRUE(GetCaretPos(&p));
    // With its window gone there is no caret left to show, although asking for the position above
    // still succeeds.
    EXPECT_FALSE(ShowCaret(nullptr));
}

} // namespace

namespace {

class THotKeyWindow : public TInputWindow {
public:
    std::vector<TSeen> hotKeys;
    LRESULT EvHotKey(WPARAM w, LPARAM l)
    {
        hotKeys.push_back({WM_HOTKEY, w, l});
        return 0;
    }
    DECLARE_RESPONSE_TABLE(THotKeyWindow);
};
DEFINE_RESPONSE_TABLE1(THotKeyWindow, TInputWindow)
    EV_MESSAGE(WM_HOTKEY, EvHotKey),
END_RESPONSE_TABLE;

TEST_F(InputMessages, HotKeysAreTakenFromTheKeyboardInput)
{
    THotKeyWindow owner;
    owner.Create();
    // The owner is not shown and the keys below are sent to w, so the hot keys must reach the
    // owner whichever window gets the input.
    ASSERT_TRUE(RegisterHotKey(owner.GetHandle(), 0xBFFB, MOD_CONTROL, '1'));
    ASSERT_TRUE(RegisterHotKey(owner.GetHandle(), 0xBFFC, MOD_CONTROL | MOD_SHIFT, '1'));
    // The combination is what must be unique: another window with another identifier is still
    // refused.
    EXPECT_FALSE(RegisterHotKey(w.GetHandle(), 7, MOD_CONTROL, '1'));  // taken
    KeyClick(client(), Qt::Key_1, Qt::ControlModifier);
    // With Shift, Qt reports the key as the exclamation mark. It must still match the hot key
    // registered for the virtual key '1'.
    KeyClick(client(), Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
    KeyClick(client(), Qt::Key_1, Qt::AltModifier, "1");  // another combination: typed
    Pump();
    ASSERT_EQ(owner.hotKeys.size(), 2u);
    EXPECT_EQ(owner.hotKeys[0].wParam, 0xBFFBu);
    EXPECT_EQ(owner.hotKeys[1].wParam, 0xBFFCu);
    // The high word of a hot key message's lParam is the virtual key.
    EXPECT_EQ(HIWORD(uintptr_t(owner.hotKeys[1].lParam)), '1');
    int keyDowns = 0;
    for (const auto& s : w.seen)
        keyDowns += s.msg == WM_KEYDOWN || s.msg == WM_SYSKEYDOWN;
    // The two hot key presses must not reach w as key-downs. The one counted is Alt+1, which comes
    // as WM_SYSKEYDOWN.
    EXPECT_EQ(keyDowns, 1);
    EXPECT_TRUE(UnregisterHotKey(owner.GetHandle(), 0xBFFB));
    EXPECT_FALSE(UnregisterHotKey(owner.GetHandle(), 0xBFFB));
    owner.Destroy();  // its remaining hot key goes with it
    // Registering the same combination for another window succeeds only if destroying the owner
    // freed it. It is given back at once, so that it does not stay taken for other tests.
    EXPECT_TRUE(RegisterHotKey(w.GetHandle(), 1, MOD_CONTROL | MOD_SHIFT, '1'));
    UnregisterHotKey(w.GetHandle(), 1);
}

TEST_F(InputMessages, CharactersBeyondTheBasicPlaneComeAsTwoUnits)
{
    KeyClick(client(), Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
    std::vector<WPARAM> chars;
    for (const auto& s : w.seen)
        if (s.msg == WM_CHAR)
            chars.push_back(s.wParam);
    // The text is the single character U+1F600. Less 0x10000 that is 0xF600: its upper ten bits,
    // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00. The high unit comes first.
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xD83D, 0xDE00}));
}

} // namespace

}  // namespace t_window_test
