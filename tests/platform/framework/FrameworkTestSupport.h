// Shared helpers of the framework tests: the one QApplication of the test
// binary, event pumping, synthetic input, and a fixture that leaves no
// posted message or quit request behind for the next test.
#pragma once

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

namespace fwtest {

// The QApplication of the test binary, made on first use.
inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Handles the waiting events and messages until done() holds or timeoutMs
// passed; answers done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Input as the window system would deliver it to a widget.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

inline void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = QString(), bool autoRepeat = false)
{
    QKeyEvent e(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(w, &e);
}

// A key pressed and released (the modifier keys are taken as held).
inline void KeyClick(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    Key(w, QEvent::KeyPress, key, modifiers, text);
    Key(w, QEvent::KeyRelease, key, modifiers, text);
}

// A message a window received.
struct TSeen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Base of the framework test fixtures.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        Drain();
    }
    void TearDown() override
    {
        Drain();
        BYTE none[256] = {};
        SetKeyboardState(none);
        if (GetCapture())
            ReleaseCapture();
    }
    static void Drain()
    {
        Pump();
        TMessageQueue::Instance().DeliverAll();
        TMessageQueue::Instance().ClearQuit();
    }
};

} // namespace fwtest
