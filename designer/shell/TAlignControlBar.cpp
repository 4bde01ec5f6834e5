#include "designer/shell/TAlignControlBar.h"

#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "designer/shell/TLumoFrame.h"

const UINT TAlignControlBar::CommandList[8] = {170, 171, 172, 173, 174, 175, 176, 177};

DEFINE_RESPONSE_TABLE1(TAlignControlBar, TLumoControlBar)
END_RESPONSE_TABLE;

TAlignControlBar::TAlignControlBar(TWindow* frame, int id, const char* title)
    : TLumoControlBar(frame, id, title, CommandList, 8)
{
}

int TAlignControlBar::AlignmentCode(UINT command)
{
    switch (command) {
    case 170:
        return 1;
    case 171:
        return 4;
    case 172:
        return 2;
    case 173:
        return 16;
    case 174:
        return 64;
    case 175:
        return 32;
    case 176:
        return 128;
    case 177:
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
    // Aligning needs selected objects of an editable label; no selection
    // exists before the label editor comes.
    ce.Enable(false);
}
