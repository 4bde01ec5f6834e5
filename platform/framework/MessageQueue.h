// The message queue of the user-interface thread (framework-internal):
// posted messages, window timers, the quit request and windows waiting to
// be deleted. Each entry is handed to the application's filter and then to
// its window, in the order it was posted, from Qt's event loop.
#pragma once

#include "platform/framework/WindowApi.h"

#include <deque>
#include <map>
#include <memory>
#include <utility>

class QObject;
class QTimer;
class TWindow;

class TMessageQueue {
public:
    static TMessageQueue& Instance();

    void Post(const MSG& msg);
    void PostQuit(int exitCode);
    // Whether a quit is waiting, and its code.
    bool QuitPending(int* exitCode = nullptr) const;
    void ClearQuit();

    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);
    // Removes the messages posted to a window that is gone.
    void Forget(HWND hwnd);

    // Deletes window once the current message has been handled.
    void Condemn(TWindow* window);

    // Handles every entry waiting now (used by PumpWaitingMessages).
    void DeliverAll();
    // Number of messages waiting.
    size_t Pending() const { return Messages.size(); }

    // Handles the first waiting entry.
    void DeliverOne();

private:
    TMessageQueue();
    void Wake();
    void Fire(HWND hwnd, UINT_PTR id);

    struct TEntry {
        enum Kind { Message, Quit, Delete } kind;
        MSG msg;
        int exitCode;
        TWindow* window;
    };
    std::deque<TEntry> Messages;
    QObject* Pump = nullptr;
    bool QuitWaiting = false;
    int QuitCode = 0;

    struct TTimer {
        QTimer* timer = nullptr;
        bool messageWaiting = false;
    };
    std::map<std::pair<HWND, UINT_PTR>, TTimer> Timers;
};
