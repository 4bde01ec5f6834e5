#include "platform/framework/TApplication.h"

#include "platform/framework/TDialog.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TPrinter.h"

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/SessionEnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <vector>

namespace {

TApplication* TheApplication = nullptr;

std::exception_ptr& SuspendedException()
{
    static std::exception_ptr kept;
    return kept;
}

// Sends a message to every top-level window that has a handle.
void SendToTopLevels(UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> targets;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QVariant v = w->property("kavexHwnd");
        if (v.isValid())
            targets.push_back(LongToHwnd(v.toInt()));
    }
    for (HWND hwnd : targets)
        if (TWindow* window = GetWindowPtr(hwnd))
            window->HandleMessage(msg, wParam, lParam);
}

// Watches the whole application: the key state follows every key and
// mouse event (also those of widgets that are no windows) and forgets the
// held keys when a window is activated, a double click counts only in the
// window of its first click, and a change of the system colours reaches
// the top-level windows.
class TInputWatcher : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (auto* widget = qobject_cast<QWidget*>(object))
                PressedWindow = widget->window();
            NoteInputEvent(*static_cast<QInputEvent*>(e));
            break;
        case QEvent::MouseButtonDblClick:
            if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->window() != PressedWindow)
                return PressInstead(widget, *static_cast<QMouseEvent*>(e));
            NoteInputEvent(*static_cast<QInputEvent*>(e));
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
            NoteInputEvent(*static_cast<QInputEvent*>(e));
            break;
        case QEvent::WindowActivate:
            ForgetHeldKeys();
            break;
        case QEvent::FocusIn:
            // The keyboard comes back to a window (also where no window
            // manager activates windows).
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason)
                ForgetHeldKeys();
            break;
        case QEvent::ApplicationPaletteChange:
            if (object == QCoreApplication::instance())
                SendToTopLevels(WM_SYSCOLORCHANGE, 0, 0);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The second click of a double click whose first click went to another
    // window (a dialog's button that closed the dialog, a menu item) is a
    // plain press where it lands, as the window system reports it: the
    // window below the closed one never sees a double click.
    bool PressInstead(QWidget* widget, const QMouseEvent& click)
    {
        QMouseEvent press(QEvent::MouseButtonPress, click.position(), click.scenePosition(), click.globalPosition(),
                          click.button(), click.buttons(), click.modifiers(), click.pointingDevice());
        QCoreApplication::sendEvent(widget, &press);
        return true;
    }

    // The top-level window of the last press (null once it is gone).
    QPointer<QWidget> PressedWindow;
};

} // namespace

// After its own entries the application hands commands on to its document
// manager, as the framework routes File commands there.
DEFINE_RESPONSE_TABLE_LOOKUP_(TApplication, return TDocManager::FindForApplication(this, msg, id, notifyCode);)
END_RESPONSE_TABLE;

TApplication::TApplication(const char* name) : Name(name ? name : "")
{
    TheApplication = this;
    // A change of the printers or of the default printer reaches the
    // windows as the system's printer-settings notice.
    SetPrinterChangeHandler([] {
        if (TheApplication)
            BroadcastSettingChange("devices");
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
        QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
            if (!TheApplication)
                return;
            const bool active = state == Qt::ApplicationActive;
            static bool wasActive = false;
            if (active == wasActive)
                return;
            wasActive = active;
            SendToTopLevels(WM_ACTIVATEAPP, active ? 1 : 0, 0);
        });
        // The desktop's session manager reaches the main window as the
        // end-session question; its flags say whether the program will be
        // restarted (and so keeps its work) or the user may be asked.
        ConnectSessionManager(app);
    }
    SessionEndHandlerId = AddSessionEndHandler([this](DWORD flags) {
        TFrameWindow* main = GetMainWindow();
        if (!main)
            return true;
        const bool agreed = main->HandleMessage(WM_QUERYENDSESSION, 0, LPARAM(flags)) != 0;
        if (GetMainWindow())
            GetMainWindow()->HandleMessage(WM_ENDSESSION, agreed ? 1 : 0, LPARAM(flags));
        return agreed;
    });
    if (auto* core = QCoreApplication::instance()) {
        InputWatcher = new TInputWatcher;
        core->installEventFilter(InputWatcher);
    }
    // Message boxes show as dialogs, over the top-level widget of their
    // owner window, and help pages in the help window.
    InstallMessageBoxDialogs();
    InstallHelpWindow();
    // The document manager's dialogs and notifications, and the printer's
    // dialogs and abort window.
    InstallDocManagerWindows();
    InstallPrinterWindows();
    SetMessageBoxOwnerResolver([](HWND owner) -> QWidget* {
        TWindow* w = GetWindowPtr(owner);
        return w && w->GetWidget() ? w->GetWidget()->window() : nullptr;
    });
}

TApplication::~TApplication()
{
    RemoveSessionEndHandler(SessionEndHandlerId);
    delete MainWindow;
    MainWindow = nullptr;
    delete InputWatcher;
    if (TheApplication == this) {
        TheApplication = nullptr;
        SetPrinterChangeHandler(nullptr);
    }
    SetMessageBoxOwnerResolver(nullptr);
}

int TApplication::Run()
{
    int status = 0;
    InitApplication();
    InitInstance();
    if (BreakMessageLoop) {
        status = 0;
    } else {
        status = MessageLoop();
    }
    status = TermInstance(status);
    ResumeThrow();
    return status;
}

void TApplication::InitApplication() {}

void TApplication::InitInstance()
{
    InitMainWindow();
    if (BreakMessageLoop)
        return;
    if (!MainWindow)
        throw TXInvalidMainWindow();
    MainWindow->SetFlag(wfMainWindow);
    MainWindow->Create();
    MainWindow->ShowWindow(nCmdShow);
}

void TApplication::InitMainWindow() {}

int TApplication::TermInstance(int status)
{
    return status;
}

bool TApplication::CanClose()
{
    return !MainWindow || MainWindow->CanClose();
}

int TApplication::MessageLoop()
{
    TMessageQueue& queue = TMessageQueue::Instance();
    int code = 0;
    if (queue.QuitPending(&code)) {
        queue.ClearQuit();
        return MessageLoopResult = code;
    }
    QEventLoop loop;
    Loop = &loop;
    LoopRunning = true;
    LoopLevel = QThread::currentThread()->loopLevel() + 1;
    IdleWanted = true;
    IdleCount = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QMetaObject::Connection idle;
    if (dispatcher)
        idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                                [this] { AboutToBlock(); });
    code = loop.exec();
    QObject::disconnect(idle);
    LoopRunning = false;
    Loop = nullptr;
    queue.ClearQuit();
    return MessageLoopResult = code;
}

void TApplication::EndLoop(int exitCode)
{
    if (Loop)
        Loop->exit(exitCode);
}

bool TApplication::PumpWaitingMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !TMessageQueue::Instance().QuitPending();
}

void TApplication::AboutToBlock()
{
    // Idle time of the main loop only: modal loops inside it do not count.
    if (!LoopRunning || InIdle || QThread::currentThread()->loopLevel() != LoopLevel)
        return;
    if (!IdleWanted)
        return;
    if (RunIdlePass()) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    } else {
        IdleWanted = false;
    }
}

bool TApplication::RunIdlePass()
{
    InIdle = true;
    bool more = false;
    try {
        more = IdleAction(IdleCount);
    } catch (...) {
        ::SuspendThrow(std::current_exception());
    }
    ++IdleCount;
    InIdle = false;
    return more;
}

void TApplication::NoteActivity()
{
    IdleCount = 0;
    IdleWanted = true;
}

bool TApplication::IdleAction(long idleCount)
{
    return MainWindow && MainWindow->IsWindow() && MainWindow->IdleAction(idleCount);
}

namespace {

// A key typed into a dialog window (a dialog that is not a child window) is
// the dialog's: the windows that own the dialog do not see it, so the
// program's accelerators (Ctrl+A selecting all objects of the label, say)
// do not act behind a dialog while its fields are being edited.
bool KeepsKeysFromOwners(TWindow* w)
{
    const auto* dialog = dynamic_cast<TDialog*>(w);
    return dialog && !(dialog->GetStyle() & WS_CHILD);
}

// Offers the message to its window and then to the windows above it, until
// one takes it; returns true when one did.
bool PreProcessUpTheOwners(MSG& msg)
{
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    for (TWindow* w = GetWindowPtr(msg.hwnd); w; w = w->GetParentO()) {
        if (w->IsWindow() && w->PreProcessMsg(msg))
            return true;
        if (key && KeepsKeysFromOwners(w))
            break;
    }
    return false;
}

} // namespace

bool TApplication::ProcessAppMsg(MSG& msg)
{
    return PreProcessUpTheOwners(msg);
}

void TApplication::PreProcessMenu(HMENU) {}

TFrameWindow* TApplication::SetMainWindow(TFrameWindow* window)
{
    TFrameWindow* old = MainWindow;
    if (old)
        old->ClearFlag(wfMainWindow);
    MainWindow = window;
    if (window)
        window->SetFlag(wfMainWindow);
    return old;
}

bool TApplication::FilterMessage(MSG& msg)
{
    NoteActivity();
    return ProcessAppMsg(msg);
}

void TApplication::BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    SendToTopLevels(msg, wParam, lParam);
}

void TApplication::BroadcastSettingChange(const char* section)
{
    SendToTopLevels(WM_SETTINGCHANGE, 0, LPARAM(section));
}

bool TApplication::HasSuspendedException() const
{
    return static_cast<bool>(SuspendedException());
}

void TApplication::SuspendThrow(std::exception_ptr exception)
{
    ::SuspendThrow(exception);
}

void TApplication::ResumeThrow()
{
    std::exception_ptr kept = SuspendedException();
    SuspendedException() = nullptr;
    if (kept)
        std::rethrow_exception(kept);
}

TApplication* GetApplicationObject()
{
    return TheApplication;
}

bool FilterMessage(MSG& msg)
{
    if (TheApplication)
        return TheApplication->FilterMessage(msg);
    return PreProcessUpTheOwners(msg);
}

LRESULT DispatchMessage(const MSG& msg)
{
    if (msg.message == WM_NULL)
        return 0;
    if (TWindow* window = GetWindowPtr(msg.hwnd))
        return window->HandleMessage(msg.message, msg.wParam, msg.lParam);
    return 0;
}

void SuspendThrow(std::exception_ptr exception)
{
    if (!SuspendedException())
        SuspendedException() = exception;
    if (TheApplication && TheApplication->IsRunning())
        TheApplication->EndLoop(-1);
}
