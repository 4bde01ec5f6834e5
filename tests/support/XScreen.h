// Real input and the screen's pixels on an X display, for the tests that run
// the program's windows under an X server and a window manager: input goes
// through the X server (xdotool's test extension events), as a user's does,
// to whichever window the window manager has made active, and pixels are
// read back from the server, as the screen shows them.
#pragma once

#include <QImage>
#include <QPoint>

#include <initializer_list>
#include <string>
#include <vector>

class QWidget;

namespace xscreen {

// Whether input can be given (xdotool is installed).
bool CanGiveInput();

// Runs xdotool with the arguments on the display of DISPLAY; true when it
// ended well. Any thread may call it.
bool Xdotool(const std::vector<std::string>& arguments);

// A point of a widget in the native pixels of its top-level window.
QPoint InWindow(const QWidget& widget, QPoint local);

// The native window of a widget's top-level window.
unsigned long WindowOf(const QWidget& widget);

// A click of the left button at a point of a native window (its pixels).
// Any thread may call it.
bool ClickAt(unsigned long window, QPoint at);
// A click of the left button in the middle of a widget.
bool Click(const QWidget& widget);
bool Click(const QWidget& widget, QPoint local);

// Keys pressed one after the other, in xdotool's names ("ctrl+p", "Left").
bool Keys(std::initializer_list<const char*> keys);
// Text typed key by key.
bool Type(const std::string& text);

// The pixels of a native window as the X server has them now (what the
// screen shows there); a null image while the window is not shown. Any
// thread may call it: it talks to the server on a connection of its own.
QImage WindowPixels(unsigned long window);

} // namespace xscreen
