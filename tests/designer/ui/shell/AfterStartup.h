// Runs a test's steps inside a running designer: once the application has
// started, from its own event loop.
#pragma once

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TFrameWindow.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// Runs an action once the application has started: its main window exists
// and the messages the start-up posted (the post-start command among them)
// have been handled. Looked at on every turn of the event loop instead of
// after a fixed time, so tests wait no longer than the start-up takes. Dies
// with its scope, so that a test that ends before it ran leaves nothing
// behind for the next test.
class TAfterStartup {
public:
    explicit TAfterStartup(std::function<void()> action) : action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            TApplication* app = GetApplicationObject();
            TFrameWindow* main = app ? app->GetMainWindow() : nullptr;
            const bool settled = main && main->IsWindow() && TMessageQueue::Instance().Pending() == 0;
            // Two quiet turns in a row: what the last message posted has run too.
            quietTurns_ = settled ? quietTurns_ + 1 : 0;
            if (quietTurns_ < 2)
                return;
            timer_.stop();
            action_();
        });
        timer_.start(1);
    }

private:
    std::function<void()> action_;
    QTimer timer_;
    int quietTurns_ = 0;
};
