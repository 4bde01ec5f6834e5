// What the MDI child frame, its rulers and its bars ask of the view they
// frame. The label view and the stock view stand on a floor above the
// frame and implement it; the frame finds it on its client window.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

class TLabel;
class TView;
class TWindow;

class TFramedView {
public:
    virtual ~TFramedView() = default;

    // The label the view shows (refreshed from the document when asked),
    // or null.
    virtual TLabel* GetLabel(bool refresh = false) = 0;
    // A label view shows the dimensions bar when its label asks for it and
    // takes the child's unit, clicks on the rulers and the pickers' choices;
    // a stock view shows the bar at once and takes none of them.
    virtual bool IsLabelView() const = 0;
    // The unit (0 to 3) of the positions the view reports, and setting it.
    virtual int GetUnit() const = 0;
    virtual void SetUnit(int unit) = 0;
    // Whether the label may be changed now: not during an on-screen edit
    // (unless force), not when locked (unless ignoreLock), never while a
    // print job runs.
    virtual bool CanEditLabel(bool force, bool ignoreLock) = 0;
    // The tool-bar library's colour and barcode picks for the view.
    virtual LRESULT EvColorSelected(WPARAM colorIndex, LPARAM) = 0;
    virtual LRESULT EvBarcodeSelected(WPARAM kind, LPARAM variant) = 0;

    // The view's entry in the tool-bar library's window menu: added for the
    // MDI child that shows the view, renamed with the document's title,
    // removed when the view closes (each once; without an entry renaming
    // and removing do nothing).
    void AddWindowMenuEntry(HWND child, const char* title);
    void RenameWindowMenuEntry(const char* title);
    void RemoveWindowMenuEntry();
    HWND GetWindowMenuChild() const { return WindowMenuChild; }

private:
    HWND WindowMenuChild = nullptr;
};

// The framed view of a window (the child's client, or a document's view),
// or null when it is none.
TFramedView* FramedViewOf(TWindow* window);
TFramedView* FramedViewOf(TView* view);
