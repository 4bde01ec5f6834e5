/*
 * Answers the enablers of the text bar's buttons from the tracked view and the style states.
 * Italic, underline and the printer filter are enabled while ActiveView is set; the other buttons
 * stay disabled. CeBold drops a tracked view, and detaching also empties the font and size lists
 * in BarsLibrary, so enablers polled after it find no view.
 */
#include "designer/shell/TTextControlBar.h"

#include "designer/shell/services/TBarsLibrary.h"

const UINT TTextControlBar::CommandList[10] = {
    CM_TEXTBAR_PRINTERFILTER, CM_TEXTBAR_TRUETYPEFILTER, CM_TEXTBAR_BOLD, CM_TEXTBAR_ITALIC,
    CM_TEXTBAR_UNDERLINE, CM_TEXTBAR_SIZEUP, CM_TEXTBAR_SIZEDOWN, CM_TEXTBAR_LEFT,
    CM_TEXTBAR_CENTER, CM_TEXTBAR_RIGHT,
};

// The bold command has no entry here, because the frame calls its enabler CeBold directly.
DEFINE_RESPONSE_TABLE1(TTextControlBar, TLumoControlBar)
    EV_COMMAND_ENABLE(CM_TEXTBAR_ITALIC, CeItalic),
    EV_COMMAND_ENABLE(CM_TEXTBAR_UNDERLINE, CeUnderline),
    EV_COMMAND_ENABLE(CM_TEXTBAR_LEFT, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_CENTER, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_RIGHT, CeAlignment),
    EV_COMMAND_ENABLE(CM_TEXTBAR_SIZEDOWN, CeSizeStep),
    EV_COMMAND_ENABLE(CM_TEXTBAR_SIZEUP, CeSizeStep),
    EV_COMMAND_ENABLE(CM_TEXTBAR_TRUETYPEFILTER, CeTrueTypeFilter),
    EV_COMMAND_ENABLE(CM_TEXTBAR_PRINTERFILTER, CePrinterFilter),
END_RESPONSE_TABLE;

TTextControlBar::TTextControlBar(TWindow* frame, int id, const char* title)
    : TLumoControlBar(frame, id, title, CommandList, 10)
{
}

bool TTextControlBar::AcceptsObjectType(int objectType) const
{
    switch (objectType) {
    case 301:
    case 309:
    case 311:
    case 312:
    case 320:
        return true;
    default:
        return false;
    }
}

// Adds to the base class's detaching the emptying of both boxes, so that they do not go on
// offering fonts and sizes for a view that is gone.
void TTextControlBar::DetachView()
{
    TLumoControlBar::DetachView();
    BarsLibrary.TextBarClearFontList();
    BarsLibrary.TextBarClearSizeList();
}

void TTextControlBar::CeBold(TCommandEnabler& ce)
{
    // Just the value 1 counts as on, so a mixed state of 2 shows as unchecked; italic and
    // underline follow the same rule.
    ce.SetCheck(Bold == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
    // The bar follows no label view, so no text can be made bold: a view
    // that was tracked is forgotten and the boxes are emptied.
    if (ActiveView)
        DetachView();
    ce.Enable(false);
}

void TTextControlBar::CeItalic(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
    ce.SetCheck(Italic == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

void TTextControlBar::CeUnderline(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
    ce.SetCheck(Underline == 1 ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

void TTextControlBar::CeAlignment(TCommandEnabler& ce)
{
    // Enabled only by a selected text that can be aligned; there are no
    // such texts without a view.
    ce.SetCheck(TCommandEnabler::Unchecked);
    ce.Enable(false);
}

void TTextControlBar::CeSizeStep(TCommandEnabler& ce)
{
    ce.Enable(false);
}

void TTextControlBar::CeTrueTypeFilter(TCommandEnabler& ce)
{
    ce.Enable(false);
}

void TTextControlBar::CePrinterFilter(TCommandEnabler& ce)
{
    ce.Enable(ActiveView != nullptr);
}
