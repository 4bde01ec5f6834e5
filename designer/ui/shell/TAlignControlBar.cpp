/*
 * Enables and carries out the alignment commands on the selection of the active label.
 * CeAlignFirst stores the active child's client window in ActiveView, and CeAlign and CmAlign then
 * work on that stored window, so the enabler of CM_ALIGNBAR_TOPS has to run before the others.
 * CmAlign turns the command into a code and leaves the moving to TLabelEditor.
 */
#include "designer/ui/shell/TAlignControlBar.h"

#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/KeyboardInput.h"

const UINT TAlignControlBar::CommandList[8] = {
    CM_ALIGNBAR_TOPS, CM_ALIGNBAR_BOTTOMS, CM_ALIGNBAR_VCENTERS, CM_ALIGNBAR_LEFTS,
    CM_ALIGNBAR_RIGHTS, CM_ALIGNBAR_HCENTERS, CM_ALIGNBAR_DISTRIBUTEHORZ, CM_ALIGNBAR_DISTRIBUTEVERT,
};

DEFINE_RESPONSE_TABLE1(TAlignControlBar, TLumoControlBar)
END_RESPONSE_TABLE;

TAlignControlBar::TAlignControlBar(TWindow* frame, int id, const char* title)
    : TLumoControlBar(frame, id, title, CommandList, 8)
{
}

int TAlignControlBar::AlignmentCode(UINT command)
{
    // Each code is a bit of its own, from 1 to 128, so CmAlign can OR a further flag onto it.
    switch (command) {
    case CM_ALIGNBAR_TOPS:
        return 1;
    case CM_ALIGNBAR_BOTTOMS:
        return 4;
    case CM_ALIGNBAR_VCENTERS:
        return 2;
    case CM_ALIGNBAR_LEFTS:
        return 16;
    case CM_ALIGNBAR_RIGHTS:
        return 64;
    case CM_ALIGNBAR_HCENTERS:
        return 32;
    case CM_ALIGNBAR_DISTRIBUTEHORZ:
        return 128;
    case CM_ALIGNBAR_DISTRIBUTEVERT:
        return 8;
    default:
        return 0;
    }
}

void TAlignControlBar::CeAlignFirst(TCommandEnabler& ce)
{
    // The active view: the client window of the MDI client's active child.
    ActiveView = nullptr;
    if (Frame)
        if (TMDIClient* client = Frame->GetMDIClient())
            if (TMDIChild* child = client->GetActiveMDIChild())
                ActiveView = child->GetClientWindow();
    CeAlign(ce);
}

void TAlignControlBar::CeAlign(TCommandEnabler& ce)
{
    auto* view = dynamic_cast<lumoView*>(ActiveView);
    TLabel* label = view ? view->GetLabel() : nullptr;
    // label is non-null only when view is, so the last test never reaches a null view.
    ce.Enable(label && !label->GetSelection().empty() && view->CanEditLabel(false, false));
}

void TAlignControlBar::CmAlign(UINT command)
{
    auto* view = dynamic_cast<lumoView*>(ActiveView);
    TLabel* label = view ? view->GetLabel() : nullptr;
    const int code = AlignmentCode(command);
    if (!label || !code)
        return;
    // The high bit is set while the key is down; aligning tops with Ctrl held passes 0x1001.
    const bool toLabel = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Repainted twice: here the area the objects are about to leave, after the move the area they
    // then cover.
    if (view->IsWindow())
        view->InvalidateRect(label->GetSelectionViewRect(true), false);
    TLabelEditor(*label).AlignSelection(unsigned(code) | (toLabel ? 0x1000u : 0u));
    label->RepositionAnchoredObjects(false);
    if (view->IsWindow())
        view->InvalidateRect(label->GetSelectionViewRect(true), false);
    view->GetLumoDocument().SetDirty(true);
}
