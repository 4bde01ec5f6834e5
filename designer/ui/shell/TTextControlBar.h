// The window that receives the commands of the tool-bar library's text bar
// (font and size boxes, bold, italic, underline, the three alignment
// buttons, the two size steps and the two font-list filters).
//
// It follows the active label view: at idle (the enabler of the bold
// button) it notices a new view, or a view marked stale, and fills the font
// and size boxes for that label's printer. It shows the format of the
// selected texts (or of the text being edited on screen), and with nothing
// selected the defaults of new texts. Its commands change the selected
// texts as one undo step, or, with nothing selected, the class defaults of
// new texts.
#pragma once

#include "components/lbars/CommandIds.h"
#include "designer/ui/shell/TLumoControlBar.h"

#include <functional>
#include <memory>
#include <vector>

class TObject;
class TText;
class lumoView;

class TTextControlBar : public TLumoControlBar {
public:
    // The bar's window id: the start-up makes it with this id and title
    // "Text".
    static constexpr int BarId = 11101;
    TTextControlBar(TWindow* frame, int id, const char* title);
    ~TTextControlBar() override;

    // Commands polled, in order: the printer-font and TrueType-font filters,
    // bold, italic, underline, size up, size down, left, centre, right.
    static const UINT CommandList[10];

    bool AcceptsObjectType(int objectType) const override;
    void UpdateFromLabel(TLabel* label) override;
    void DetachView() override;

    // The enabler of CM_TEXTBAR_BOLD, routed here by the frame: tracks the
    // active view, checks the button when the bold state is 1.
    void CeBold(TCommandEnabler& ce);

    // Fills the font box for the active view's label's printer, then shows
    // the label's format.
    void FillFontList();
    // The entry of the font box for a LOGFONT, -1 when none.
    int FindFontEntry(const LOGFONT& font) const;
    // The face and character set of the selected entry; the selected index
    // (negative when none).
    int GetSelectedFont(LOGFONT& font) const;

    // The commands.
    void CmFont();
    void CmSize();
    void CmStyle(UINT command);
    void CmAlign(UINT command);
    void CmSizeStep(UINT command);
    void CmToggleTrueTypeFonts();
    void CmTogglePrinterFonts();

    // States shown by the bar: 0 off, 1 on, 2 mixed; alignment 1 left,
    // 2 centre, 3 right, -1 mixed or none.
    int Bold = 0;
    int Italic = 0;
    int Underline = 0;
    int Alignment = -1;
    // Set while the font list is being filled.
    bool FontListBusy = false;

    // The text kept to show the defaults of new texts (null when none) and
    // the keyboard layout it was made for.
    TText* GetDefaultText() const { return DefaultText.get(); }

protected:
    void CeItalic(TCommandEnabler& ce);
    void CeUnderline(TCommandEnabler& ce);
    void CeAlignment(TCommandEnabler& ce);
    void CeSizeStep(TCommandEnabler& ce);
    void CeTrueTypeFilter(TCommandEnabler& ce);
    void CePrinterFilter(TCommandEnabler& ce);

private:
    lumoView* View() const;
    TLabel* ViewLabel() const;
    lumoView* FindActiveView() const;
    void ClearBoxes();
    void ShowDefaults(TLabel* label);
    // The texts the commands change: the one edited on screen, or the
    // selected objects the bar accepts (barcodes bound to a variable count
    // with the printer-justification capability). Empty when none.
    bool HasTextTargets(TLabel* label) const;
    // After a change of objects: recalculate, redraw, modified, status.
    void FinishChange(TLabel* label, bool changedAny);
    // Carries a command's change to its targets: the text edited on screen
    // alone (`onScreen` tells whether it changed; the edit then shows it),
    // else the selection after one undo step (`selected` changes what it
    // takes of it and tells whether it changed anything). False when there
    // are no targets: the command then changes the defaults of new texts.
    bool ChangeTextTargets(TLabel* label, const std::function<bool(TText&)>& onScreen,
                           const std::function<bool()>& selected);
    // The defaults of new texts and the shown default text, changed alike.
    void ChangeTextDefaults(TLabel* label, const std::function<void(TText&)>& change);
    // The label a combo's notification changes: none when the bar caused the
    // notification itself (it is used up) or the label has no printer.
    TLabel* NotifiedLabel();
    bool PrinterJustifies(TLabel* label) const;

    // The TrueType-font and printer-font filters of the font box, as the
    // preferences keep them ("ShowTTFonts", "ShowPrinterFonts").
    bool TrueTypeFilter;
    bool PrinterFilter;
    std::unique_ptr<TText> DefaultText;
    int DefaultTextLayout = -1;

    DECLARE_RESPONSE_TABLE(TTextControlBar);
};
