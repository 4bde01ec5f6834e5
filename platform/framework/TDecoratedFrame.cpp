/*
 * Docks child windows at the edges of a frame and gives the client window the rest. Insert records
 * a window and its edge in an ordered list; PlaceDecorations walks the live entries and cuts a
 * strip off the client rectangle for each shown one. Layout moves the windows that way, while
 * GetClientAreaRect runs the same walk just to measure. The message bar for hints is found through
 * the same list, and the MDI variant starts commands at its active child.
 */
#include "platform/framework/TDecoratedFrame.h"

#include "platform/framework/TGadgetWindow.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"

#include <algorithm>

DEFINE_RESPONSE_TABLE1(TDecoratedFrame, TFrameWindow)
    EV_WM_SIZE,
END_RESPONSE_TABLE;

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TWindow* clientWnd, bool trackMenuSelection)
    : TFrameWindow(parent, title, clientWnd), TrackMenuSelection(trackMenuSelection)
{
}

void TDecoratedFrame::Insert(TWindow& decoration, TAbsLocation location)
{
    // Dropping the old entry first keeps a window from being listed twice. Inserting it again
    // therefore moves it to the end of the order, nearest the client window, and alNone simply
    // undocks it.
    RemoveDecoration(decoration);
    if (location == alNone)
        return;
    if (decoration.GetParentO() != this) {
        // A window not styled as a child keeps just its clipping and disabled bits; caption,
        // border and popup bits would not suit a docked child.
        if (!(decoration.Attr.Style & WS_CHILD))
            decoration.Attr.Style = (decoration.Attr.Style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_DISABLED)) |
                                    WS_CHILD | WS_VISIBLE;
        decoration.SetParent(this);
    }
    Decorations.push_back(TDecoration{&decoration, location});
    if (IsWindow()) {
        decoration.Create();
        Layout();
    }
}

void TDecoratedFrame::RemoveDecoration(TWindow& decoration)
{
    Decorations.erase(std::remove_if(Decorations.begin(), Decorations.end(),
                                     [&](const TDecoration& d) { return d.window == &decoration; }),
                      Decorations.end());
}

std::vector<TDecoratedFrame::TDecoration> TDecoratedFrame::LiveDecorations() const
{
    std::vector<TDecoration> live;
    // A listed window may have been deleted, so its pointer is just compared with the child list
    // and not followed. Stale entries stay in Decorations, which is why the other methods go
    // through this copy.
    for (const TDecoration& d : Decorations)
        if (std::find(Children.begin(), Children.end(), d.window) != Children.end())
            live.push_back(d);
    return live;
}

TDecoratedFrame::TAbsLocation TDecoratedFrame::LocationOf(const TWindow& decoration) const
{
    for (const TDecoration& d : LiveDecorations())
        if (d.window == &decoration)
            return d.location;
    return alNone;
}

RECT TDecoratedFrame::PlaceDecorations(bool move)
{
    // Each strip shrinks r for the decorations after it. In an 800 × 600 client area, a top bar 30
    // high, a bottom bar 20 high and a left bar 100 wide leave (100, 30) to (800, 580), and the
    // left bar is 550 high.
    RECT r = GetClientRect();
    const auto live = LiveDecorations();
    auto shown = [](const TDecoration& d) {
        // isHidden is false for a child that merely waits for its parent to be shown, so a layout
        // made before the frame appears still reserves its room.
        return d.window->IsWindow() && d.window->GetWidget() && !d.window->GetWidget()->isHidden();
    };
    // The top and bottom edges first, across the whole width.
    for (const TDecoration& d : live) {
        if (!shown(d) || (d.location != alTop && d.location != alBottom))
            continue;
        // The strip is limited to the height that is left, at least 0, so r cannot turn inside out
        // in a small frame.
        const int h = std::min<int>(d.window->GetWidget()->height(), std::max<LONG>(0, r.bottom - r.top));
        if (d.location == alTop) {
            if (move)
                d.window->MoveWindow(r.left, r.top, r.right - r.left, h);
            r.top += h;
        } else {
            // At the bottom r shrinks first, because the new r.bottom is the top edge of the
            // strip.
            r.bottom -= h;
            if (move)
                d.window->MoveWindow(r.left, r.bottom, r.right - r.left, h);
        }
    }
    // Then the left and right edges, in the height that is left.
    for (const TDecoration& d : live) {
        if (!shown(d) || (d.location != alLeft && d.location != alRight))
            continue;
        const int w = std::min<int>(d.window->GetWidget()->width(), std::max<LONG>(0, r.right - r.left));
        if (d.location == alLeft) {
            if (move)
                d.window->MoveWindow(r.left, r.top, w, r.bottom - r.top);
            r.left += w;
        } else {
            r.right -= w;
            if (move)
                d.window->MoveWindow(r.right, r.top, w, r.bottom - r.top);
        }
    }
    return r;
}

RECT TDecoratedFrame::GetClientAreaRect() const
{
    // The cast is harmless to constness: with move false the walk moves no window and changes no
    // member.
    return const_cast<TDecoratedFrame*>(this)->PlaceDecorations(false);
}

void TDecoratedFrame::Layout()
{
    if (!IsWindow())
        return;
    const RECT r = PlaceDecorations(true);
    if (ClientWnd && ClientWnd->IsWindow())
        ClientWnd->MoveWindow(r);
}

void TDecoratedFrame::SetupWindow()
{
    TFrameWindow::SetupWindow();
    Layout();
}

void TDecoratedFrame::EvSize(UINT sizeType, const SIZE& size)
{
    TWindow::EvSize(sizeType, size);
    // A minimized frame has no useful area to share out, so the windows keep their places.
    if (sizeType != SIZE_MINIMIZED)
        Layout();
}

TMessageBar* TDecoratedFrame::GetMessageBar() const
{
    for (const TDecoration& d : LiveDecorations())
        if (auto* bar = dynamic_cast<TMessageBar*>(d.window))
            return bar;
    return nullptr;
}

void TDecoratedFrame::ShowHint(UINT id)
{
    if (!TrackMenuSelection)
        return;
    TMessageBar* bar = GetMessageBar();
    if (!bar)
        return;
    // Id 0 passes null, whereas a command without a hint text passes an empty string; the message
    // bar receives two different values.
    if (id == 0) {
        bar->SetHintText(nullptr);
        return;
    }
    char text[256];
    if (GetHintText(id, text, int(sizeof text), htStatus) > 0)
        bar->SetHintText(text);
    else
        bar->SetHintText("");
}

// ================================================================ TDecoratedMDIFrame

DEFINE_RESPONSE_TABLE1(TDecoratedMDIFrame, TDecoratedFrame)
END_RESPONSE_TABLE;

TDecoratedMDIFrame::TDecoratedMDIFrame(const char* title, TMDIClient* clientWnd, bool trackMenuSelection,
                                       TWindow* parent)
    : TDecoratedFrame(parent, title, clientWnd ? clientWnd : new TMDIClient, trackMenuSelection)
{
}

TMDIClient* TDecoratedMDIFrame::GetMDIClient() const
{
    return dynamic_cast<TMDIClient*>(ClientWnd);
}

HWND TDecoratedMDIFrame::GetCommandTarget()
{
    TMDIClient* client = GetMDIClient();
    TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
    if (child && child->IsWindow()) {
        // The focused window is the target when it lies inside the active child. If the child
        // itself has the focus, or the focus is elsewhere, the child chooses its own target.
        TWindow* focus = GetWindowPtr(::GetFocus());
        if (focus && focus != child && focus->IsDescendantOf(child))
            return focus->GetHandle();
        return child->GetCommandTarget();
    }
    return TFrameWindow::GetCommandTarget();
}
