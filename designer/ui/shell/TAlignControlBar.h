// The window that receives the commands of the tool-bar library's
// alignment bar (CM_ALIGNBAR_FIRST to CM_ALIGNBAR_LAST: align the selected
// objects' tops, bottoms, vertical centres, left and right edges,
// horizontal centres, or distribute them). Their enablers and commands sit
// in the main frame's table, which passes them here: a command is enabled
// only with an active label view, a selection, and a label that may be
// edited; it aligns the selection (to the label with Ctrl held) as one undo
// step.
#pragma once

#include "components/lbars/CommandIds.h"
#include "designer/ui/shell/TLumoControlBar.h"

class TAlignControlBar : public TLumoControlBar {
public:
    // The bar's window id: the start-up makes it with this id and title
    // "Align".
    static constexpr int BarId = 11104;
    TAlignControlBar(TWindow* frame, int id, const char* title);

    // Commands polled: CM_ALIGNBAR_FIRST to CM_ALIGNBAR_LAST.
    static const UINT CommandList[8];

    // The alignment code of a command (1 tops, 4 bottoms, 2 vertical
    // centres, 16 left, 64 right, 32 horizontal centres, 128 distribute
    // horizontally, 8 vertically); 0 for another command.
    static int AlignmentCode(UINT command);

    // The enablers of CM_ALIGNBAR_TOPS (which looks up the active view
    // first) and of the other seven.
    void CeAlignFirst(TCommandEnabler& ce);
    void CeAlign(TCommandEnabler& ce);
    // Aligns the active view's selection; with Ctrl held to the label.
    void CmAlign(UINT command);

private:
    DECLARE_RESPONSE_TABLE(TAlignControlBar);
};
