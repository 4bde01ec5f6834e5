// The application object: posted messages in order through its pre-filter,
// timers, the run from InitMainWindow to the end of the loop, and
// exceptions that escape message handlers.
#include "FrameworkTestSupport.h"

#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/printing/Printers.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace t_application_test {

using namespace fwtest;

namespace {

// A window that logs the messages it handles, so that tests can check what arrived and in which
// order.
class TRecorder : public TFrameWindow {
public:
    TRecorder() : TFrameWindow(nullptr, "recorder") {}
    std::vector<TSeen> seen;
    LRESULT EvUser(WPARAM w, LPARAM l)
    {
        // Logged before the check below, so a message whose handler throws is still recorded.
        seen.push_back({WM_USER, w, l});
        // The value 99 is the tests' trigger for an exception that leaves a handler.
        if (w == 99)
            throw TXOwl("handler failed", 1234);
        return 0;
    }
    // The timer id is stored in the wParam place, where the timer test reads it back.
    void EvTimer(UINT id) { seen.push_back({WM_TIMER, id, 0}); }
    int Count(UINT msg) const
    {
        int n = 0;
        for (const auto& s : seen)
            n += s.msg == msg;
        return n;
    }
    DECLARE_RESPONSE_TABLE(TRecorder);
};
// Binds the two handlers to their messages; without these entries neither one would be called.
DEFINE_RESPONSE_TABLE1(TRecorder, TFrameWindow)
    EV_MESSAGE(WM_USER, EvUser), EV_WM_TIMER,
END_RESPONSE_TABLE;

// Notes each message the application offers to its pre-filter, and swallows one chosen message.
class TFilterApp : public TApplication {
public:
    std::vector<UINT> filtered;
    bool ProcessAppMsg(MSG& msg) override
    {
        // Noted before the decision below, so a swallowed message counts as filtered too.
        filtered.push_back(msg.message);
        // Answering true ends the handling here, and the window never sees the message.
        if (msg.message == WM_USER && msg.wParam == 13)
            return true;  // swallowed
        return TApplication::ProcessAppMsg(msg);
    }
};

class Messages : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Posting and timers need a window handle, so the window is created before each test body.
        w.Create();
    }
    // Declared before the window, so the application object is built first and destroyed last.
    TFilterApp app;
    TRecorder w;
};

TEST_F(Messages, PostedMessagesArriveInOrderThroughTheFilter)
{
    for (WPARAM i = 1; i <= 3; ++i)
        EXPECT_TRUE(w.PostMessage(WM_USER, i, LPARAM(10 * i)));
    EXPECT_TRUE(PostMessage(w.GetHandle(), WM_USER, 13, 0));  // swallowed by the filter
    EXPECT_TRUE(PostMessage(nullptr, WM_USER + 7, 0, 0));     // for the application alone
    // Posting only queues. Nothing may reach the handler until the loop is pumped.
    EXPECT_TRUE(w.seen.empty());
    // Three messages for the window, the swallowed one and the one without a window make five.
    // Only the first three may reach the recorder.
    ASSERT_TRUE(PumpUntil([&] { return app.filtered.size() >= 5; }));
    ASSERT_EQ(w.seen.size(), 3u);
    for (WPARAM i = 1; i <= 3; ++i) {
        EXPECT_EQ(w.seen[i - 1].wParam, i);
        EXPECT_EQ(w.seen[i - 1].lParam, LPARAM(10 * i));
    }
    // A message without a window still passes the filter, and in its turn as the last one posted.
    EXPECT_EQ(app.filtered.back(), WM_USER + 7);
}

TEST_F(Messages, MessagesForAWindowThatWentAreDropped)
{
    w.PostMessage(WM_USER, 1, 0);
    // The handle is kept because the test posts to it once more after the window is destroyed.
    const HWND hwnd = w.GetHandle();
    w.Destroy();
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 2, 0));
    Pump();
    // The first message was queued while the window still existed, yet it must not be delivered
    // after the window has gone.
    EXPECT_TRUE(w.seen.empty());
}

TEST_F(Messages, TimerPostsItsIdUntilKilled)
{
    EXPECT_EQ(w.SetTimer(5, 10), 5u);
    // Waiting for two ticks shows that the timer repeats.
    ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_TIMER) >= 2; }));
    EXPECT_EQ(w.seen[0].wParam, 5u);
    EXPECT_TRUE(w.KillTimer(5));
    // Cleared so that the next count covers only what comes after the timer was killed.
    w.seen.clear();
    // The condition is never true, so this pumps for the whole 40 ms, time enough for several
    // ticks of a 10 ms timer.
    PumpUntil([] { return false; }, 40);
    EXPECT_EQ(w.Count(WM_TIMER), 0);
    // Killing a timer that no longer runs answers false.
    EXPECT_FALSE(w.KillTimer(5));
    EXPECT_EQ(SetTimer(nullptr, 1, 10), 0u);  // no window, no timer
}

TEST_F(Messages, SettingATimerAgainRestartsIt)
{
    w.SetTimer(1, 60);
    PumpUntil([] { return false; }, 40);
    w.SetTimer(1, 60);  // restarted: nothing for another 60 ms
    PumpUntil([] { return false; }, 40);
    // By now 80 ms have passed since the first call, so a timer that had not been restarted would
    // have fired at 60 ms.
    EXPECT_EQ(w.Count(WM_TIMER), 0);
    ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_TIMER) == 1; }));
    w.KillTimer(1);
}

// ---------------------------------------------------------------- the run

class TRunApp : public TApplication {
public:
    // Null until InitMainWindow has run, so tests use it only from callbacks inside the loop or
    // after the run.
    TRecorder* frame = nullptr;
    bool makeFrame = true;
    bool breakLoop = false;
    std::vector<std::string> steps;
    void InitMainWindow() override
    {
        steps.push_back("InitMainWindow");
        // Ends the loop before it starts, but the main window is still made below.
        if (breakLoop)
            BreakMessageLoop = true;
        if (makeFrame)
            SetMainWindow(frame = new TRecorder);
    }
    // Records the status the run ended with and passes it on unchanged.
    int TermInstance(int status) override
    {
        steps.push_back("TermInstance " + std::to_string(status));
        return status;
    }
};

TEST_F(FrameworkTest, RunEndsWhenTheMainWindowCloses)
{
    TRunApp app;
    // A zero timer fires once the event loop is running. By then InitMainWindow has set the frame,
    // so the callback can use it.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(app.frame->IsWindowVisible());
        app.frame->PostMessage(WM_CLOSE);
    });
    EXPECT_EQ(app.Run(), 0);
    // The frame object is still there after the run; only its window is gone.
    EXPECT_FALSE(app.frame->IsWindow());
    EXPECT_EQ(app.steps, (std::vector<std::string>{"InitMainWindow", "TermInstance 0"}));
}

TEST_F(FrameworkTest, RunAnswersTheQuitCode)
{
    TRunApp app;
    QTimer::singleShot(0, [] { PostQuitMessage(3); });
    EXPECT_EQ(app.Run(), 3);
}

TEST_F(FrameworkTest, BreakDuringStartUpEndsTheRunAtOnce)
{
    TRunApp app;
    app.breakLoop = true;
    EXPECT_EQ(app.Run(), 0);
    // The window made during start-up is taken down even though the loop never ran.
    EXPECT_FALSE(app.frame->IsWindow());
}

TEST_F(FrameworkTest, NoMainWindowIsAnError)
{
    TRunApp app;
    // InitMainWindow then never calls SetMainWindow, and Run must raise an exception instead of
    // running without a window.
    app.makeFrame = false;
    EXPECT_THROW(app.Run(), TXInvalidMainWindow);
}

TEST_F(FrameworkTest, HandlerExceptionEndsTheRunAndIsRaisedAgain)
{
    TRunApp app;
    // The value 99 makes TRecorder::EvUser throw while the loop is dispatching.
    QTimer::singleShot(0, [&] { app.frame->PostMessage(WM_USER, 99, 0); });
    try {
        app.Run();
        FAIL() << "no exception";
    } catch (const TXOwl& x) {
        // Both text and code survive the way from the handler through the loop to the caller of
        // Run.
        EXPECT_EQ(x.why(), "handler failed");
        EXPECT_EQ(x.GetErrorCode(), 1234u);
    }
}

class TSettingsApp : public TRunApp {
public:
    std::vector<std::string> sections;
    // The section may be null. A std::string cannot be built from null, so a marker text takes its
    // place.
    void EvWinIniChange(const char* section) { sections.push_back(section ? section : "(none)"); }
    DECLARE_RESPONSE_TABLE(TSettingsApp);
};
DEFINE_RESPONSE_TABLE1(TSettingsApp, TRunApp)
    EV_WM_WININICHANGE,
END_RESPONSE_TABLE;

TEST_F(FrameworkTest, SettingChangesReachTheApplicationThroughTheMainWindow)
{
    TSettingsApp app;
    // The test does without Run: it makes the main window by hand and creates it itself.
    app.InitMainWindow();
    app.frame->Create();
    app.frame->ShowWindow(SW_SHOW);
    TRecorder other;  // a top-level window that is not the main window
    other.Create();
    other.ShowWindow(SW_SHOW);
    Pump();
    TApplication::BroadcastSettingChange("devices");
    TApplication::BroadcastSettingChange(nullptr);
    // One entry for each broadcast, though two top-level windows are open: the second window must
    // not cause another notice. No pumping happens in between, so the notices arrive during the
    // calls.
    EXPECT_EQ(app.sections, (std::vector<std::string>{"devices", "(none)"}));
}

TEST_F(FrameworkTest, PrinterChangesReachTheApplicationAsTheDevicesNotice)
{
    TSettingsApp app;
    app.InitMainWindow();
    app.frame->Create();
    Pump();
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Shelf", "Kavex Label Printer", "FILE:"}));
    ASSERT_TRUE(SetDefaultPrinter("Shelf"));
    ASSERT_TRUE(DeletePrinterEntry("Shelf"));
    EXPECT_FALSE(DeletePrinterEntry("Shelf"));   // nothing changed: no notice
    // Adding, making default and deleting give one notice each, three in all; the second delete
    // fails and adds none.
    EXPECT_EQ(app.sections, (std::vector<std::string>{"devices", "devices", "devices"}));
}

TEST_F(FrameworkTest, ExceptionTextsFromTheStringLoader)
{
    // Answering false means the loader has no text for this id. The exception then falls back to a
    // built-in text, as for IDS_OUTOFMEMORY, or to the bare number, as in "Error 5".
    SetFrameworkStringLoader([](UINT id, std::string& text) {
        if (id != 1017)
            return false;
        text = "The file cannot be opened.";
        return true;
    });
    EXPECT_STREQ(TXOwl(1017).what(), "The file cannot be opened.");
    EXPECT_EQ(TXOwl(1017).GetErrorCode(), 1017u);
    EXPECT_STREQ(TXOwl(IDS_OUTOFMEMORY).what(), "Out of memory.");
    EXPECT_STREQ(TXOwl(5).what(), "Error 5");
    // The loader is shared by the whole program, so it is removed again before other tests run.
    SetFrameworkStringLoader(nullptr);
    // The clone belongs to the caller. Throw raises it with its real type, although it is held
    // through a pointer to the base class.
    std::unique_ptr<TXBase> copy(TXInvalidModule("RESEN.dll").Clone());
    EXPECT_THROW(copy->Throw(), TXInvalidModule);
}

} // namespace

namespace {

// A key whose release went to a window that took the keyboard while it was
// down (a message box opened by the key's own press) is up again once a
// window of the program is activated; Shift, Ctrl and Alt stay as the last
// event left them.
TEST_F(FrameworkTest, AKeyReleasedWhereTheProgramDoesNotSeeItIsUpAfterTheNextActivation)
{
    TRunApp app;
    QWidget widget;
    // sendEvent delivers at once, so the key state can be read straight after each call.
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(&widget, &event);
    };
    send(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    // The high bit of GetKeyState, 0x8000, is set while the key is down.
    ASSERT_TRUE(GetKeyState(VK_F1) & 0x8000);
    // Focus that moves inside the window leaves the keys as they are.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&widget, &tab);
    EXPECT_TRUE(GetKeyState(VK_F1) & 0x8000);
    // The keyboard coming back to the window (where no window manager
    // activates windows), or the window activated.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&widget, &back);
    EXPECT_FALSE(GetKeyState(VK_F1) & 0x8000);
    // F1 goes down again so that the activation below has a key to release while Shift is still
    // held.
    send(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&widget, &activate);
    EXPECT_FALSE(GetKeyState(VK_F1) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    // Shift comes up by its own release event, although that event still carries the Shift
    // modifier.
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

} // namespace

}  // namespace t_application_test
