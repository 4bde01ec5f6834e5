// Where the program puts its top-level windows: by their whole frame (the
// title bar and borders the window manager draws around them), inside the
// available area of their screen (the screen without the desktop's panels).
//
// Before the window manager has framed a new window nobody knows its frame;
// the frame of another window of the program that is framed stands in for
// it, and the window is placed once more as soon as its own frame is there.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

// The frame around window: its own once the window manager has framed it,
// else that of a framed window of the program shown, else none (no window
// manager draws one).
QMargins WindowFrameMargins(const QWidget& window);

// The window's frame on the screen: its geometry with those margins.
QRect WindowFrame(const QWidget& window);

// The available area of the screen showing near (the primary screen's
// without it or when it has none).
QRect AvailableAreaOf(const QWidget* near);

// The rectangle moved (not resized) inside area; one larger than the area
// keeps its top-left corner in it.
QRect FitInArea(QRect frame, const QRect& area);

// The frame of a window that explains another one (the help): beside the
// helped window's frame, on the right when there is room for it, else on
// the left, at the helped window's height; narrowed down to minWidth to find
// room. Without room on either side, where it covers the least of the
// helped window and none of keepClear (its buttons), lowered when nothing
// else keeps them clear. Always inside area; the answer's size may be
// smaller than wanted.
QRect PlaceBeside(const QSize& wanted, int minWidth, const QRect& helped, const std::vector<QRect>& keepClear,
                  const QRect& area);

// Places window: place answers the frame it is to have, given the frame's
// margins; the window gets that frame now and once more (with its real
// margins) when the window manager has framed it, within a few seconds of
// being shown. A new call replaces one still waiting.
void PlaceByFrame(QWidget* window, const std::function<QRect(const QMargins&)>& place);
