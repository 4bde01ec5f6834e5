/*
 * Queues messages, quit requests and window deletions in one deque and hands them on one at a
 * time. Each added entry posts one event to the pump object, and each such event makes DeliverOne
 * take the front entry, so the order of posting holds across all three kinds. Window timers feed
 * the same queue: a Qt timeout posts a WM_TIMER message instead of calling the window directly.
 */
#include "platform/framework/MessageQueue.h"

#include "platform/framework/DropFiles.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace {

const QEvent::Type DeliverEvent = QEvent::Type(QEvent::User + 0x4D51);

// Receives one event per queue entry and hands the first entry on.
class TPump : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == DeliverEvent) {
            TMessageQueue::Instance().DeliverOne();
            return true;
        }
        return QObject::event(e);
    }
};

// Keeps the low 32 bits of the millisecond clock, so the value wraps to 0 after 2^32 ms, about
// 49.7 days.
DWORD MessageTime()
{
    return DWORD(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF);
}

} // namespace

TMessageQueue& TMessageQueue::Instance()
{
    static TMessageQueue queue;
    return queue;
}

TMessageQueue::TMessageQueue() : Pump(new TPump) {}

void TMessageQueue::Wake()
{
    QCoreApplication::postEvent(Pump, new QEvent(DeliverEvent));
}

void TMessageQueue::Post(const MSG& msg)
{
    TEntry entry{TEntry::Message, msg, 0, nullptr};
    entry.msg.time = MessageTime();
    GetCursorPos(&entry.msg.pt);
    Messages.push_back(entry);
    Wake();
}

void TMessageQueue::PostQuit(int exitCode)
{
    Messages.push_back(TEntry{TEntry::Quit, MSG{}, exitCode, nullptr});
    Wake();
}

bool TMessageQueue::QuitPending(int* exitCode) const
{
    if (exitCode)
        *exitCode = QuitCode;
    return QuitWaiting;
}

void TMessageQueue::ClearQuit()
{
    QuitWaiting = false;
    QuitCode = 0;
}

void TMessageQueue::Condemn(TWindow* window)
{
    Messages.push_back(TEntry{TEntry::Delete, MSG{}, 0, window});
    Wake();
}

// The count is taken at the start, so entries that handlers add wait for their own event: with
// three waiting and one more posted meanwhile, three are handled. The check for empty covers a
// handler that drains the queue itself. Pump events left over then find nothing to do.
void TMessageQueue::DeliverAll()
{
    for (size_t n = Messages.size(); n > 0 && !Messages.empty(); --n)
        DeliverOne();
}

void TMessageQueue::DeliverOne()
{
    if (Messages.empty())
        return;
    // Copied and removed before handling, since a handler may post, or run the queue again, and
    // must not meet this entry twice.
    TEntry entry = Messages.front();
    Messages.pop_front();
    switch (entry.kind) {
    case TEntry::Quit: {
        // Stays set until ClearQuit, so a quit handled while no loop is running is still seen
        // through QuitPending.
        QuitWaiting = true;
        QuitCode = entry.exitCode;
        TApplication* app = GetApplicationObject();
        if (app && app->IsRunning())
            app->EndLoop(entry.exitCode);
        return;
    }
    case TEntry::Delete:
        delete entry.window;
        return;
    case TEntry::Message:
        break;
    }

    MSG& msg = entry.msg;
    if (msg.message == WM_TIMER) {
        auto it = Timers.find({msg.hwnd, UINT_PTR(msg.wParam)});
        if (it == Timers.end())
            return;  // killed after it fired
        // Cleared before dispatch, so the timer can queue its next message while the handler still
        // runs.
        it->second.messageWaiting = false;
    }
    if (msg.hwnd && !GetWindowPtr(msg.hwnd))
        return;  // the window went while the message waited

    try {
        if (!FilterMessage(msg))
            DispatchMessage(msg);
    } catch (...) {
        // An exception must not pass through Qt's event loop, so it is handed over here.
        SuspendThrow(std::current_exception());
    }
    // A drop block that its receiver did not free is freed now.
    if (msg.message == WM_DROPFILES)
        DragFinish(reinterpret_cast<HDROP>(msg.wParam));
}

// Setting an existing pair of window and id again restarts its one QTimer with the new interval.
UINT_PTR TMessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse)
{
    TTimer& t = Timers[{hwnd, id}];
    if (!t.timer) {
        t.timer = new QTimer;
        t.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.timer, &QTimer::timeout, [this, hwnd, id] { Fire(hwnd, id); });
    }
    // QTimer takes an int, so larger values are capped at its maximum rather than turning
    // negative.
    t.timer->start(int(std::min<UINT>(elapse, 0x7FFFFFFF)));
    return id;
}

bool TMessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    auto it = Timers.find({hwnd, id});
    if (it == Timers.end())
        return false;
    delete it->second.timer;
    Timers.erase(it);
    return true;
}

void TMessageQueue::KillTimers(HWND hwnd)
{
    for (auto it = Timers.begin(); it != Timers.end();) {
        if (it->first.first == hwnd) {
            delete it->second.timer;
            it = Timers.erase(it);
        } else {
            ++it;
        }
    }
}

void TMessageQueue::Forget(HWND hwnd)
{
    KillTimers(hwnd);
    for (auto& entry : Messages) {
        if (entry.kind == TEntry::Message && entry.msg.hwnd == hwnd) {
            if (entry.msg.message == WM_DROPFILES)
                DragFinish(reinterpret_cast<HDROP>(entry.msg.wParam));
            // Blanked rather than erased, which keeps one entry for each posted pump event.
            entry.msg.message = WM_NULL;
        }
    }
}

// Drops the tick while an earlier one is still queued, so a slow handler finds at most one message
// per timer waiting.
void TMessageQueue::Fire(HWND hwnd, UINT_PTR id)
{
    auto it = Timers.find({hwnd, id});
    if (it == Timers.end() || it->second.messageWaiting)
        return;
    it->second.messageWaiting = true;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = WM_TIMER;
    msg.wParam = WPARAM(id);
    Post(msg);
}
