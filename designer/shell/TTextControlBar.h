// The window that receives the commands of the tool-bar library's text bar
// (font and size boxes, bold, italic, underline, the three alignment
// buttons, the two size steps and the two font-list filters).
//
// In this build it answers the enablers of its buttons: they are disabled
// while no label view is followed and no text is selected. Applying fonts,
// sizes, styles and alignments to texts comes with the label editor.
#pragma once

#include "components/lbars/CommandIds.h"
#include "designer/shell/TLumoControlBar.h"


class TTextControlBar : public TLumoControlBar {
public:
    // The start-up makes it with id 11101 and title "Text".
    TTextControlBar(TWindow* frame, int id, const char* title);

    // Commands polled, in order: the printer-font and TrueType-font filters,
    // bold, italic, underline, size up, size down, left, centre, right.
    static const UINT CommandList[10];

    bool AcceptsObjectType(int objectType) const override;
    void DetachView() override;

    // The enabler of CM_TEXTBAR_BOLD, routed here by the frame: tracks the
    // active view, checks the button when the bold state is 1.
    void CeBold(TCommandEnabler& ce);

    // States shown by the bar: 0 off, 1 on, 2 mixed; alignment 1 left,
    // 2 centre, 3 right, -1 mixed or none.
    int Bold = 0;
    int Italic = 0;
    int Underline = 0;
    int Alignment = -1;
    // Set while the font list is being filled.
    bool FontListBusy = false;

protected:
    void CeItalic(TCommandEnabler& ce);
    void CeUnderline(TCommandEnabler& ce);
    void CeAlignment(TCommandEnabler& ce);
    void CeSizeStep(TCommandEnabler& ce);
    void CeTrueTypeFilter(TCommandEnabler& ce);
    void CePrinterFilter(TCommandEnabler& ce);

private:
    DECLARE_RESPONSE_TABLE(TTextControlBar);
};
