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
#include "designer/ui/wizards/TEanWizData.h"
#include "designer/ui/wizards/TVariableWizard.h"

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

class TBarcodeWizard : public TVariableWizard {
public:
    static constexpr int ResourceId = WizardResource;
    static constexpr int IdContents = 115, IdKindName = 112, IdDefine = 110, IdNextButton = 3002;

    // barcodeFlag is the caller's second flag (the barcode is edited from
    // the object's own command rather than made).
    TBarcodeWizard(TWindow* parent, TLabelContext* label, TObject* object, bool notNew, int barcodeFlag = 0);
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

    TBarcodeGeneralRecord General;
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
    bool CanGoNext() override;
    bool CanFinish() override;
    void ChangeProperty() override;
    void SaveUsage() override;
    bool CanClose() override;
    void NextClicked() override;

    // ---- variable wizard
    void KindChanged() override;
    void SourceChanged() override;
    void PrinterElementChanged() override;
    int FindMissingEntry(int& control) const override;
    std::vector<int> PrinterCounterProblems() override;
    std::vector<int> PrinterClockProblems() override;

    // ---- handlers (the controls are read first and shown again after)
    void CheckPicture();
    void RefreshNameAndLengths();
    // The engine's definition dialog; answers true when it was accepted.
    bool DefineBarcode();
    // Runs the GS1-128 data wizard; answers its result.
    int RunGs1Wizard();
    // Whether the printer element check box is shown on the current page.
    bool IsPrinterElementVisible();

protected:
    void SetupWindow() override;

private:
    void ChooseStartPage();
    void InitRecords();
    void ReadControls() override;
    bool IsVariableChosen() const override { return General.Variable; }
    void ShowSpecialCharacters() override;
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

    // The steps of the finish. A refusal gives the barcode back its printer
    // flag and the working record its contents kind, shows the control's
    // page and focuses it (control 0: none), shows the message (0: none)
    // and answers false.
    bool RefuseFinish(int control, int message);
    // The entries, in order, and what the printer can keep; printerCounter:
    // the printer keeps the counter. False when refused.
    bool CheckEntries(bool gs1, bool& printerCounter);
    // The new variable, checked against the barcode before the old source
    // goes (none for fixed contents and GS1-128 data). False when refused.
    bool MakeNewVariable(bool variable, std::unique_ptr<TVar>& made);
    // The GS1-128 function of the data, with its readable text; the objects
    // that showed the old function's outputs show the new ones.
    void BuildGs1Source(const std::vector<TObject*>& dataObjects, const std::vector<TObject*>& textObjects);
    // The new variable goes into the label and the barcode.
    void BindMadeVariable(TVar* made);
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
    bool RecordsLoaded = false;
    bool Finished = false;
    // What a refused finish gives back.
    struct TFinishRestore {
        bool PrinterFlag = false;
        DWORD OptionBits = 0;
        BYTE VariableContents = 0;
    } Restore;

    TUnicodeLumoEdit* ContentsEdit;
    TEdit* KindNameEdit;
    TButton* DefineButton;

    void CmDefine() { DefineBarcode(); }
    void CmCheckPicture() { CheckPicture(); }
    void CmNextButton() { NextClicked(); }

    DECLARE_RESPONSE_TABLE(TBarcodeWizard);
};
