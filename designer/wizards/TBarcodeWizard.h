// The barcode wizard: seven pages through which a barcode object gets its
// kind (through the engine's own definition dialog) and its contents: a
// fixed text, a prompted variable, a counter, the date or the time (kept by
// the program or by the printer), or GS1-128 data built with the GS1-128
// data wizard. Pages 1 to 6 are the variable pages of the text wizard.
//
// Finish checks the pages in a fixed order and what the printer can keep,
// then replaces the barcode's data source: the old variable (or GS1-128
// function) goes when nothing else uses it, and the new variable, or the
// GS1-128 function with its inputs, outputs and readable text object, is
// made. The new source is checked against the barcode before the old one is
// released, so a refused Finish leaves the barcode as it was.
//
// The logic works on the wizard's records, its copy of the barcode's engine
// record and the label, so it runs without windows; the pages only show
// them.
#pragma once

#include "components/barkern/TBarcodeData.h"
#include "designer/wizards/TEanWizData.h"
#include "designer/wizards/TObjectWizard.h"
#include "designer/wizards/TVariablePages.h"

#include <memory>
#include <vector>

class TBarcode;
class TEan128Operator;
class TFormat;
class TText;
class TVar;
class TEdit;
class TUnicodeLumoEdit;
class TButton;
class TRadioButton;
class TOperator;

// The record of the general page.
struct TBarcodeGeneralRecord {
    TLumoContents Contents;   // edit 115, special characters as tokens
    std::string KindName;     // edit 112
    bool Variable = false;    // radio 317 (325 is the fixed choice)
    bool SourceEnabled = true;   // both radios usable
    bool ContentsEnabled = true; // edit 115 usable
    int ContentsLimit = 255;     // characters edit 115 and the start value take
    bool LengthsEnabled = true;  // the two length edits
    bool FormatLocked = false;   // digits forced by the barcode's format
};

class TBarcodeWizard : public TObjectWizard {
public:
    static constexpr int ResourceId = WizardResource;
    enum Page { PageGeneral, PageKind, PagePrompt, PageCounter, PageCounterAdvanced, PageClock, PageAdvanced };
    static constexpr int IdContents = 115, IdKindName = 112, IdFixed = 325, IdVariable = 317, IdDefine = 110,
                         IdSpecialCharacters = 28115, IdNextButton = 3002;

    // barcodeFlag is the caller's second flag (the barcode is edited from
    // the object's own command rather than made).
    TBarcodeWizard(TWindow* parent, TLabel* label, TObject* object, bool notNew, int barcodeFlag = 0);
    ~TBarcodeWizard() override;

    int GetBarcodeFlag() const { return BarcodeFlag; }
    // The barcode was drawn with one of the variable-barcode tools (kind: 1
    // prompted, 2 counter, 3 date, 4 time, else the kind page).
    void SetVariableTool(int toolVariableKind);
    // The engine's definition dialog opens first; its acceptance tries the
    // finish at once.
    void SetDefineFirst(bool defineFirst) { DefineFirst = defineFirst; }
    bool IsDefineFirst() const { return DefineFirst; }

    int Execute() override;
    // Fills the records from the barcode (the window's setup does it too).
    void LoadRecords();
    int GetStartPage() const { return StartPage; }

    TBarcodeGeneralRecord General;
    TVariablePagesRecord Var;
    // The wizard's copy of the barcode's engine record.
    TBarcodeData Work;
    TEanWizData& GetEanData() { return *Ean; }
    bool IsGs1Mode() const { return Gs1Mode; }
    bool ArePrinterElementsPossible() const { return PrinterElementsPossible; }
    TEan128Operator* GetFoundFunction() const { return Gs1Function; }
    TText* GetFoundText() const { return HumanText; }
    const std::string& GetPictureText() const { return PictureText; }
    // The GS1-128 kinds of the engine (26, 29, 72, 76).
    static bool IsGs1Kind(int type) { return type == 26 || type == 29 || type == 72 || type == 76; }

    // ---- wizard base
    int GetHelpTopic() override;
    tagWIZTOP_CONTROL GetV3Controls(int page) override;
    int GetNextPage(int page) override;
    bool CanGoNext() override;
    bool CanFinish() override;
    void ChangeProperty() override;
    void SaveUsage() override;
    bool CanClose() override;
    void NextClicked() override;

    // ---- handlers (the controls are read first and shown again after)
    void KindChanged();
    void SourceChanged();
    void CounterLengthChanged();
    void RollOverChanged();
    void PrinterElementChanged();
    void UpdateCounterSample();
    void UpdateClockSample();
    void CheckPicture();
    void RefreshNameAndLengths();
    // The engine's definition dialog; answers true when it was accepted.
    bool DefineBarcode();
    // Runs the GS1-128 data wizard; answers its result.
    int RunGs1Wizard();
    // Whether the printer element check box is shown on the current page.
    bool IsPrinterElementVisible();

    // The first missing entry: message number and control, 0 when none.
    int FindMissingEntry(int& control) const;
    // The detail codes of what keeps the printer from keeping the counter
    // or the clock (empty: it can).
    std::vector<int> PrinterCounterProblems();
    std::vector<int> PrinterClockProblems();

protected:
    void SetupWindow() override;

private:
    void ChooseStartPage();
    void InitRecords();
    void ReadControls();
    void WriteControls();
    void AttachContentsValidator();
    void FillPictureLists(TVariablePagesRecord::Kind kind);
    void SelectPicture(const std::string& text);
    void SetPrinterFlag(bool on);
    int BarcodeCapsWord() const;
    int ClockWord() const;
    // Processes text with the working record: 0 or the engine's code; on a
    // refusal the details are added ("Barcode Module" text, 15016).
    int CheckWithEngine(const TLumoContents& text, bool addDetails);
    // Builds the GS1-128 function of the data into list (outputs and input
    // copies are appended there); the inputs get identifiers free in both
    // list and the label's variables.
    TEan128Operator* BuildGs1Function(TVars& list, int32_t functionId);
    TVar* MakeVariable();
    void ReleaseGs1Function(std::vector<TObject*>& dataObjects, std::vector<TObject*>& textObjects);
    void ReleaseOldVariable();
    void PlaceHumanText(TEan128Operator& function, const RECT& textRectAtStart);

    TBarcode* Barcode;
    int BarcodeFlag;
    std::unique_ptr<TEanWizData> Ean;
    bool Gs1Mode = false;
    bool VariableTool = false;
    int ToolVariableKind = -1;
    bool DefineFirst = false;
    bool PrinterElementsPossible = false;
    TFormat* CharFormat = nullptr;
    TEan128Operator* Gs1Function = nullptr;
    TText* HumanText = nullptr;
    RECT HumanTextRect{};
    std::string PictureText;
    int StartPage = PageGeneral;
    bool RecordsLoaded = false;
    bool Finished = false;

    TUnicodeLumoEdit* ContentsEdit;
    TEdit* KindNameEdit;
    TRadioButton* FixedRadio;
    TRadioButton* VariableRadio;
    TButton* DefineButton;
    std::unique_ptr<TVariablePages> Pages;

    void CmDefine() { DefineBarcode(); }
    // The special-character menu of the contents edit (its button, 28115).
    void ShowSpecialCharacters();
    void CmKind() { KindChanged(); }
    void CmSource() { SourceChanged(); }
    void CmCounterLength() { CounterLengthChanged(); }
    void CmRollOver() { RollOverChanged(); }
    void CmPrinterElement() { PrinterElementChanged(); }
    void CmCounterSample() { UpdateCounterSample(); }
    void CmClockSample() { UpdateClockSample(); }
    void CmCheckPicture() { CheckPicture(); }
    void CmNextButton() { NextClicked(); }

    DECLARE_RESPONSE_TABLE(TBarcodeWizard);
};
