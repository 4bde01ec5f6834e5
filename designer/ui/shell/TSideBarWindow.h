// A side window of the main frame: one on each edge, each hosting the
// tool-bar library's bar of that edge. The library creates its bar inside
// the side window; the side window keeps the bar filling it, and when the
// library announces a new thickness (message 1525) it asks the frame to lay
// that edge out again.
#pragma once

#include "platform/framework/TWindow.h"

class TLumoFrame;
class TModule;

class TSideBarWindow : public TWindow {
public:
    // Positions.
    enum { Top = 0, Left = 1, Right = 2, Bottom = 3 };

    // The window id of the top side window; the others follow by position.
    static constexpr int FirstWindowId = 9001;

    // The frame's window is the parent. Id FirstWindowId + position, size
    // 10 x 10.
    TSideBarWindow(TLumoFrame* frame, int position, TModule* module = nullptr);

    int GetPosition() const { return Position; }
    TLumoFrame* GetFrame() const { return Frame; }
    HWND GetBar() const { return Bar; }

    // Lets the library create the bar of this edge in this window (null
    // while the library is not started). Answers true.
    bool CreateBar();

    // Message 1525: the bar's new thickness in pixels (wParam).
    LRESULT EvBarSize(WPARAM thickness, LPARAM);

protected:
    // Keeps the bar filling the window.
    void EvSize(UINT sizeType, const SIZE& size);

private:
    int Position;
    TLumoFrame* Frame;
    HWND Bar = nullptr;

    DECLARE_RESPONSE_TABLE(TSideBarWindow);
};
