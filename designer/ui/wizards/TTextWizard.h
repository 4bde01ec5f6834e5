// The text wizard: seven pages through which a text object gets a fixed text
// or a variable (prompted, counter, date, time; a currency conversion the
// text already had is kept), that variable's settings and the font. Finish
// checks the entries and what the printer can keep by itself, applies the
// font and replaces the text's variable by a new one of the chosen kind.
//
// The logic works on the wizard's records (the general page's and the
// variable pages'), so it runs without windows; the pages only show them.
#pragma once

#include "designer/ui/wizards/TVariableWizard.h"
#include "platform/win/gdi/Gdi.h"

#include <vector>

class TText;
class TVar;
class TVars;
class TOperator;
class TFormat;
class TEdit;
class TUnicodeLumoEdit;
class TButton;
class TRadioButton;
class TCheckBox;

// The record of the general page.
struct TTextGeneralRecord {
    TLumoContents FixedText;
    std::string FontText;
    bool Variable = false;
    bool SourceEnabled = true; // the fixed/variable radios can be used
    bool FixedTextEnabled = true;
    bool PrintStyle = false;
    bool PrintStyleEnabled = true;
};

// Snaps a point size (tenths of a point) to the heights a printer font has
// (tenths of a point, in list order): the smallest when it is above the
// request in whole points; the request when a height has its whole points;
// else the first height that reaches it, or the last.
int SnapPointSize(int request, const std::vector<int>& heights);
// Drops the characters format does not accept; CR and LF stay, except that
// after a dropped character a line break at the start of a line goes too.
// True when something was dropped.
bool FilterTextForFormat(TLumoContents& text, const TFormat& format);

class TTextWizard : public TVariableWizard {
public:
    static constexpr int ResourceId = WizardResource;
    static constexpr int IdFixedText = 115, IdFontText = 111, IdFontButton = 112, IdPrintStyle = 205;

    // newObject: the text was just drawn with one of the text tool's
    // variable sub-commands; without a variable it opens on the page of the
    // preselected kind and reads as a variable text. False when an existing
    // text is edited and for a text drawn with the plain tool.
    TTextWizard(TWindow* parent, TLabelContext* label, TObject* object, bool newObject);
    ~TTextWizard() override;

    // The sub-command of the text tool the text was drawn with (1 prompted,
    // 2 counter, 3 date, 4 time, anything else none); set before the run.
    void SetToolSubKind(int kind)
    {
        ToolSubKind = kind;
        ChooseStartPage();
    }
    // Fills the records from the text (the window's setup does it too).
    void LoadRecords() { InitRecords(); }
    bool IsFontChosen() const { return FontChosen; }
    bool IsVariableEditable() const { return !NotEditable; }
    bool IsCurrencyText() const { return CurrencyText; }

    TTextGeneralRecord General;

    int GetHelpTopic() override;
    tagWIZTOP_CONTROL GetV3Controls(int page) override;
    bool CanGoNext() override;
    void ChangeProperty() override;
    void SaveUsage() override;
    bool CanClose() override;

    // ---- variable wizard
    void KindChanged() override;
    void SourceChanged() override;
    void PrinterElementChanged() override;
    int FindMissingEntry(int& control) const override;
    std::vector<int> PrinterCounterProblems() override;
    std::vector<int> PrinterClockProblems() override;

    // Takes the font the font dialog filled in; a cancelled dialog
    // (accepted false) changes nothing.
    void TakeFont(const LOGFONT& font, int pointSize, COLORREF color);
    void ChooseFont();
    // Whether the text can be a counter or clock kept by the printer.
    bool CanUsePrinterVariable();

protected:
    void SetupWindow() override;

private:
    void ChooseStartPage();
    void InitRecords();
    void ReadControls() override;
    bool IsVariableChosen() const override { return General.Variable; }
    void ShowSpecialCharacters() override;
    void WriteControls();
    // A new currency conversion of the label from the prompted input (in
    // the label's variables already) into the chosen target currency; its
    // output variable, which the text shows.
    TVar* BuildCurrencyConversion(TVar& input);

    // The steps of the finish. A refusal shows the control's page, focuses
    // it and shows the message; it answers false.
    bool Refuse(int control, int message);
    // The entries and what the printer can keep; printerElement: the printer
    // keeps the counter or the clock. False when refused.
    bool CheckEntries(bool variable, bool& printerElement);
    // Contents, font and print style of the general page.
    void ApplyGeneral(bool printerElement);
    // The currency conversion the text showed leaves the label with its
    // input variable (when nothing else uses it).
    void ReleaseCurrencyConversion(TVars& vars);
    // The text lets go of its variable; it leaves the label when nothing
    // else uses it.
    void ReleaseOldVariable(TVars& vars);
    // The new variable of the chosen kind goes into the label and the text.
    void BindNewVariable(TVars& vars, bool variable);
    // The text and the other objects of its variable show its value.
    void ShowNewValue();
    TText* Text;
    int ToolSubKind = 0;
    bool NewObject;
    uint16_t PrinterFontFlags = 0;
    bool PrinterFontInUse = false;
    LOGFONT ChosenFont{};
    int ChosenPointSize = 0;
    COLORREF ChosenColor = 0;
    bool FontChosen = false;
    bool FreeRotation = false;
    bool NotEditable = false;
    bool CurrencyText = false;
    int HadKind = -1;
    TOperator* CurrencyFunction = nullptr;
    TVar* CurrencyInput = nullptr;
    TFormat* CharFormat = nullptr;

    TUnicodeLumoEdit* FixedEdit;
    TEdit* FontEdit;
    TButton* FontButton;
    TCheckBox* PrintStyleBox;

    void CmFont() { ChooseFont(); }

    DECLARE_RESPONSE_TABLE(TTextWizard);
};
