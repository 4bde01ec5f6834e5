/*
 * Polls the commands of a bar at idle and holds what the text and alignment bars have in common.
 * TExBarWindow sends one enabler per record through the command routing and passes the whole array
 * to BarsLibrary as soon as one record is marked changed. TLumoControlBar adds the frame, the
 * followed view and the caption; its refresh methods are plain defaults for bars to override.
 */
#include "designer/ui/shell/TLumoControlBar.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/frame/TExBarEnabler.h"
#include "designer/ui/shell/TLumoFrame.h"

#include <algorithm>

// ================================================================ TExBarWindow

TExBarWindow::TExBarWindow(TWindow* parent, int id, const char* title, const UINT* ids, int count)
    : TWindow(parent, title), CommandIds(ids, ids + std::max(0, count)), ButtonStates(MakeButtonStates(ids, count))
{
    Attr.Id = id;
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.W = 1;
    Attr.H = 1;
}

bool TExBarWindow::IdleAction(long idleCount)
{
    // Later calls of the same idle period are ignored. The toggle starts false, so periods 1, 3
    // and 5 poll while 2 and 4 do not.
    if (idleCount == 0 && !DeskTop.Silent) {
        // The poll runs on every second idle period.
        IdleToggle = !IdleToggle;
        if (IdleToggle)
            UpdateButtonStates();
    }
    return TWindow::IdleAction(idleCount);
}

bool TExBarWindow::UpdateButtonStates()
{
    // The route runs from this window up through the frame to the
    // application.
    TWindow* top = this;
    // Climbs until a window has no parent or is no child window, so routing starts at the frame
    // and not at this small window.
    while (top->GetParent() && (top->Attr.Style & WS_CHILD))
        top = top->GetParent();
    for (TBarButtonState& record : ButtonStates) {
        TExBarEnabler ce(UINT(record.CommandId), GetHandle(), &record);
        top->RouteCommandEnable(GetHandle(), ce);
    }
    const bool changed = std::any_of(ButtonStates.begin(), ButtonStates.end(),
                                     [](const TBarButtonState& r) { return r.Changed != 0; });
    if (changed)
        BarsLibrary.UpdateButtonStates(ButtonStates.data(), int(ButtonStates.size()));
    return changed;
}

// ================================================================ TLumoControlBar

TLumoControlBar::TLumoControlBar(TWindow* frame, int id, const char* title, const UINT* ids, int count)
    : TExBarWindow(frame, id, title, ids, count), Frame(dynamic_cast<TLumoFrame*>(frame))
{
}

bool TLumoControlBar::AcceptsObjectType(int) const
{
    return true;
}

void TLumoControlBar::UpdateFromLabel(TLabel*) {}

void TLumoControlBar::MarkStale()
{
    Stale = true;
}

void TLumoControlBar::DetachView()
{
    ActiveView = nullptr;
}

void TLumoControlBar::SetupWindow()
{
    TExBarWindow::SetupWindow();
    const TLanguageModule* module = Frame ? Frame->GetLanguageModule() : nullptr;
    std::string caption;
    // The alignment bar, with id 11104, takes string 11104 - 3150 = 7954. When no string is found,
    // the title given to the constructor stays.
    if (GetId() > BarTitleIdOffset && LoadStringById(module, UINT(GetId() - BarTitleIdOffset), caption) > 0)
        SetWindowText(caption.c_str());
}

void TLumoControlBar::CleanupWindow()
{
    // The window's screen position is kept in its attributes.
    const RECT r = GetWindowRect();
    Attr.X = r.left;
    Attr.Y = r.top;
    // Comes last, since the rectangle above can only be read while the window exists.
    TExBarWindow::CleanupWindow();
}
