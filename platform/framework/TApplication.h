// The application object of the framework: start-up (InitApplication,
// InitInstance, InitMainWindow), the message loop with its pre-filter and
// idle actions, the main window, and the end of the run.
//
// The loop is Qt's event loop. Every message taken from the queue (posted
// messages, timers, and the input that windows receive) first goes to
// ProcessAppMsg, which may swallow it; the framework's ProcessAppMsg offers
// it to the PreProcessMsg of the target window and of each window above it
// (frames translate their accelerators there). When the queue has run
// empty, IdleAction runs with an idle count that grows by one for each call
// while nothing arrives and starts again at 0 after the next message; the
// loop keeps calling while IdleAction asks for more.
//
// An exception that escapes a message handler is kept and the loop ends;
// Run raises it again to its caller.
//
// The QApplication must exist before the application object is made.
#pragma once

#include "platform/framework/ResponseTable.h"
#include "platform/framework/WindowApi.h"

#include <exception>
#include <string>

class TFrameWindow;
class TWindow;
class QEventLoop;
class QObject;

class TApplication : public TEventHandler {
public:
    // name: the application's name (narrow text); the main window's title
    // by default.
    explicit TApplication(const char* name = nullptr);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const std::string& GetName() const { return Name; }

    // Runs the application: InitApplication (first instance), InitInstance,
    // the message loop, TermInstance. Answers the loop's result (the code of
    // PostQuitMessage); 0 at once when the loop-break flag was set during
    // start-up.
    virtual int Run();
    virtual void InitApplication();
    // InitMainWindow, then creates and shows the main window with nCmdShow;
    // raises TXInvalidMainWindow when there is none.
    virtual void InitInstance();
    // Makes the main window (SetMainWindow). The base makes none.
    virtual void InitMainWindow();
    virtual int TermInstance(int status);
    // Whether the application may end: asks the main window.
    virtual bool CanClose();

    // The message loop alone; answers its result.
    virtual int MessageLoop();
    // Handles the messages and events waiting now; answers false when a quit
    // was asked for.
    bool PumpWaitingMessages();
    virtual bool IdleAction(long idleCount);
    // The pre-filter: true swallows the message.
    virtual bool ProcessAppMsg(MSG& msg);
    // Called before a menu opens.
    virtual void PreProcessMenu(HMENU menu);

    TFrameWindow* GetMainWindow() const { return MainWindow; }
    // Takes ownership of window; answers the previous main window (the
    // caller owns it again).
    TFrameWindow* SetMainWindow(TFrameWindow* window);

    // The three-dimensional look of controls: Qt's styles always draw it,
    // so these only record the request.
    bool EnableCtl3d(bool enable = true)
    {
        Ctl3dEnabled = enable;
        return true;
    }
    bool EnableCtl3dAutosubclass(bool enable)
    {
        Ctl3dAutosubclass = enable;
        return true;
    }
    bool Ctl3dEnabled = false;
    bool Ctl3dAutosubclass = false;

    // The show command of the main window (SW_ values).
    int nCmdShow = SW_SHOWDEFAULT;
    // Set during start-up to end the run before the loop (Run answers 0).
    bool BreakMessageLoop = false;
    int MessageLoopResult = 0;

    // ------------------------------------------------------------ framework use
    // Filters msg (ProcessAppMsg); true when it was swallowed. Every message
    // that is filtered counts as activity for the idle count.
    bool FilterMessage(MSG& msg);
    // Sends a message to every top-level window (as the system does with
    // setting changes): WM_SETTINGCHANGE with the changed section (the
    // printing stand-in announces printer changes as "devices").
    static void BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    static void BroadcastSettingChange(const char* section);

    // The message loop is running now.
    bool IsRunning() const { return LoopRunning; }
    // Ends a running loop with exitCode.
    void EndLoop(int exitCode);
    // The idle count of the next IdleAction call.
    long GetIdleCount() const { return IdleCount; }
    // Notes activity: the next idle call starts again at count 0.
    void NoteActivity();
    // Runs one idle pass as the loop does when the queue is empty; answers
    // IdleAction's result (for code that drives idle time itself).
    bool RunIdlePass();

    // A message handler's exception is kept here until Run raises it again.
    void SuspendThrow(std::exception_ptr exception);
    // Raises the kept exception, if any, and forgets it.
    void ResumeThrow();
    bool HasSuspendedException() const;

protected:
    std::string Name;
    TFrameWindow* MainWindow = nullptr;

private:
    void AboutToBlock();

    bool LoopRunning = false;
    int LoopLevel = -1;
    QEventLoop* Loop = nullptr;
    long IdleCount = 0;
    bool IdleWanted = true;
    bool InIdle = false;
    QObject* InputWatcher = nullptr;
    // The handler that puts the end-session question to the main window.
    int SessionEndHandlerId = 0;

    DECLARE_RESPONSE_TABLE(TApplication);
};

// The application object, or null before it is made and after it is gone.
TApplication* GetApplicationObject();

// Offers msg to the application's filter (or, without an application, to
// the PreProcessMsg of the target window and its ancestors); true when it
// was swallowed.
bool FilterMessage(MSG& msg);
// Hands msg to its window; answers the handler's result.
LRESULT DispatchMessage(const MSG& msg);
// Keeps an exception that escaped a message handler (see TApplication).
void SuspendThrow(std::exception_ptr exception);
