// What a label or stock view asks of the main frame around it: the text
// bar, whose formatting toggles the view's shortcuts (Ctrl+B, Ctrl+I,
// Ctrl+U) turn, and the side panes and bars that show the active label.
// The program's main frame implements it; a view whose application has
// another main window (or none) finds no host and leaves the keys alone.
#pragma once

#include "platform/win/types/WinTypes.h"

class TApplication;
class TLabel;
class TWindow;

class TViewHost {
public:
    virtual ~TViewHost() = default;

    // The text bar's toggles as they stand (1 on, 0 off).
    struct TTextToggles {
        int Bold = 0;
        int Italic = 0;
        int Underline = 0;
    };
    // Whether the frame has a text bar; its toggles.
    virtual bool HasTextBar() const = 0;
    virtual TTextToggles TextBarToggles() const = 0;
    // Posts a text-bar command to the bar once its window exists.
    virtual void PostToTextBar(UINT command) = 0;

    // The label's selection changed: the side panes are drawn again and,
    // once the frame has its bars, the bars show the selection's colour
    // and format.
    virtual void ShowSelectionInPanes(TLabel* label) = 0;
    // A label setup was accepted: the side panes are drawn again and the
    // bars refill (the printer or its fonts may have changed).
    virtual void RefreshAfterLabelSetup() = 0;
    // A label view is being destroyed: the bars forget it.
    virtual void ViewClosing(TWindow* view) = 0;
};

// The host of the views of an application: its main window when that
// implements TViewHost, else the main frame that registered itself (a
// frame that is not its application's main window, as a test makes), else
// null.
TViewHost* ViewHostOf(TApplication* application);
// The main frame registers itself while it lives.
void RegisterViewHost(TViewHost* host);
void UnregisterViewHost(TViewHost* host);
// Tells the registered main frame that a label view is being destroyed.
void NotifyViewClosing(TWindow* view);
