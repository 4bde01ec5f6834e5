// Decorated frames: frame windows with decorations (tool bars, side bars,
// status bars, any child window) docked at their four edges.
//
// Each decoration keeps the size it has (its height at the top and bottom,
// its width at the left and right). Layout places them: the top and bottom
// decorations span the frame's whole width, the left and right ones the
// height left between them; a decoration inserted later at an edge lies
// nearer the client window than the ones inserted there before; the client
// window takes what remains. Hidden decorations take no room. The layout
// runs when the frame is created or resized and on request.
//
// Hints: while a menu item or button is hovered, the frame's message bar
// (its first decoration that is a TMessageBar) shows the command's hint
// text, when the frame tracks menu selection.
#pragma once

#include "platform/framework/TFrameWindow.h"

#include <vector>

class TMDIClient;
class TMessageBar;

class TDecoratedFrame : public TFrameWindow {
public:
    enum TAbsLocation { alNone = 0, alTop, alBottom, alLeft, alRight };

    TDecoratedFrame(TWindow* parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
                    bool trackMenuSelection = false);

    // Docks decoration at an edge; it becomes a child of the frame (and is
    // created when the frame exists).
    virtual void Insert(TWindow& decoration, TAbsLocation location = alTop);
    // Undocks decoration (it stays a child window).
    void RemoveDecoration(TWindow& decoration);
    // Where decoration is docked, alNone when it is not.
    TAbsLocation LocationOf(const TWindow& decoration) const;
    virtual void Layout();
    // The area the client window gets.
    RECT GetClientAreaRect() const;

    TMessageBar* GetMessageBar() const;
    void ShowHint(UINT id) override;
    bool IsTrackingMenuSelection() const { return TrackMenuSelection; }

protected:
    void SetupWindow() override;
    void EvSize(UINT sizeType, const SIZE& size);

private:
    struct TDecoration {
        TWindow* window;
        TAbsLocation location;
    };
    // The decorations still alive (a deleted child leaves the child list).
    std::vector<TDecoration> LiveDecorations() const;
    RECT PlaceDecorations(bool move);

    std::vector<TDecoration> Decorations;
    bool TrackMenuSelection;

    DECLARE_RESPONSE_TABLE(TDecoratedFrame);
};

// A decorated frame whose client window is an MDI client. Commands start at
// the active MDI child (its focused window or its client window) when there
// is one.
class TDecoratedMDIFrame : public TDecoratedFrame {
public:
    // clientWnd null: the frame makes a plain TMDIClient.
    TDecoratedMDIFrame(const char* title = nullptr, TMDIClient* clientWnd = nullptr, bool trackMenuSelection = false,
                       TWindow* parent = nullptr);

    TMDIClient* GetMDIClient() const;
    HWND GetCommandTarget() override;

    DECLARE_RESPONSE_TABLE(TDecoratedMDIFrame);
};
