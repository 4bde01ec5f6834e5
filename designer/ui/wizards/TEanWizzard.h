// The GS1-128 data wizard: the user builds an ordered list of GS1
// application identifiers and, for each, whether its check digit is
// calculated, whether its value is fixed or asked at print time (prompt,
// character set, counting), and a decimal multiplier or a length where the
// identifier needs one. Composite identifiers (groups such as the SSCC) are
// entered part by part with their lengths checked against the group.
//
// Pages: 0 the chosen identifiers (with the separators and the readable
// sample), 1 the catalogue, 2 check digit, 3 fixed or asked, 4 the fixed
// value, 5 the prompt, 6 multiplier or length.
//
// The logic works on TEanWizzardRecord, the wizard's state and the data, so
// it runs the same with or without windows; the controls only show the
// record. The result stays in the TEanWizData of the caller.
#pragma once

#include "components/lgood/TWizzard.h"
#include "designer/ui/wizards/TEanWizData.h"

#include <array>
#include <string>
#include <vector>

class TLabelContext;
class TListBox;
class TEdit;
class TExNumEdit;
class TGlyphButtonXP;

// What the pages show and the user chose.
struct TEanWizzardRecord {
    std::string OpenSeparator;   // 405
    std::string CloseSeparator;  // 406
    std::string ReadableText;    // 407
    int ListSelection = -1;      // 401
    int CatalogueSelection = -1; // 408
    bool CheckDigitCalculated = true; // 409 (else 410)
    bool FixedValue = true;           // 411 (else 412)
    std::string Value;                // 413
    std::u16string Prompt;            // 315, in any script
    bool Numeric = true;              // 312 (else 330)
    bool AnyCharactersEnabled = true; // 330 usable
    int Counting = 0;                 // 304 none, 306 up, 307 down
    int Step = 1;                     // 318
    int LabelsPerValue = 1;           // 319
    int ExtraSelection = 0;           // 420
};

class TEanWizzard : public TWizzard {
public:
    enum Page { PageList, PageCatalogue, PageCheckDigit, PageSource, PageValue, PagePrompt, PageExtra };
    // Results of Execute.
    static constexpr int ResultBack = 1;
    static constexpr int ResultCancel = 2;
    static constexpr int ResultFinish = 6;
    static constexpr int IdList = 401, IdAdd = 402, IdEdit = 403, IdDelete = 404, IdOpenSeparator = 405,
                         IdCloseSeparator = 406, IdReadable = 407, IdCatalogue = 408, IdCalculated = 409,
                         IdEntered = 410, IdFixed = 411, IdAsked = 412, IdValue = 413, IdInfo = 414,
                         IdMoveUp = 415, IdMoveDown = 416, IdCharsetInfo = 419, IdExtraList = 420,
                         IdExtraCaption = 421, IdFinish = 3005;
    // The prompt page, the identifier and format lines of the source and
    // value pages, and a source choice of the resource that does nothing.
    static constexpr int IdPrompt = 315, IdDigits = 312, IdAllCharacters = 330, IdNoCounting = 304, IdCountUp = 306,
                         IdCountDown = 307, IdStep = 318, IdLabelsPerValue = 319, IdSourceAi = 1466,
                         IdSourceFormat = 1467, IdValueAi = 1494, IdValueFormat = 1495, IdSourceUnused = 423;
    // Message shown when an add would go beyond the data's 512 slots.
    static constexpr int TooManyIdentifiersMessage = 1224;

    TEanWizzard(TWindow* parent, TLabelContext* label, TEanWizData& data);
    ~TEanWizzard() override;

    int Execute() override;

    TEanWizzardRecord Rec;

    // ---- state
    bool Adding = false;
    bool Editing = false;
    TAppIDData* Current = nullptr;
    TAppID* CurrentGroup = nullptr;
    int PartIndex = 0;
    std::array<int, TEanWizData::MaxEntries> PartLengths{};
    int PartSum = 0;
    bool Ready = false;
    bool ContinueFinish = false;
    std::string Title;

    // The lines of list 401 (the entries in data order) and of the
    // catalogue 408 (entries that are not parts).
    struct TLine {
        std::string Text;
        TAppIDData* Entry;
    };
    std::vector<TLine> Lines;
    std::vector<TAppID*> Catalogue;
    std::vector<std::string> CatalogueTexts;
    // The lines of list 420 and its caption; the texts of the statics.
    std::vector<std::string> ExtraItems;
    std::string ExtraCaption, InfoText, CharsetText, AppIdLine, FormatLine;
    int ValueLimit = 255;

    TEanWizData& GetData() { return Data; }

    // ---- wizard base
    tagWIZTOP_CONTROL GetV3Controls(int page) override;
    bool CanClose() override;
    void ChangeProperty() override;
    int GetNextPage(int page) override;
    void SaveUsage() override;
    bool CanFinish() override;
    bool CanGoNext() override;
    bool CanGoBack() override;
    void NextClicked() override;
    void PrevClicked() override;
    void CancelClicked() override;
    void FinishClicked() override;

    // ---- list editing
    void Add();
    void Edit();
    void Delete();
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    // ---- page procedures
    void ListSelectionChanged();
    void CatalogueChoice();
    void ExtraSelectionChanged();
    void SeparatorsChanged();
    void UpdateInformation();
    void UpdateTexts();
    void LoadCurrent();
    void SavePages();
    void CountingChanged();

    // The catalogue line of an entry number, or -1.
    int CatalogueLineOf(int32_t id) const;

protected:
    void SetupWindow() override;

private:
    void Move(int direction);
    void RebuildLines(const TAppIDData* select);
    bool CommitAdd();
    void ReadControls();
    void WriteControls();
    // Focus to the value edit, the details and message, and the finish
    // stopped.
    void RefuseValue(int detailCode, const std::string& detail, int message);

    TLabelContext* Label;
    TEanWizData& Data;
    bool ControlsLoaded = false;

    TListBox* List;
    TGlyphButtonXP *UpButton, *DownButton;
    TEdit *OpenEdit, *CloseEdit, *ReadableEdit;
    TListBox* CatalogueList;
    TRadioButton *CalculatedRadio, *EnteredRadio, *FixedRadio, *AskedRadio;
    TEdit* ValueEdit;
    TStatic *InfoStatic, *CharsetStatic;
    TEdit* PromptEdit;
    TRadioButton *NumericRadio, *AnyRadio, *NoCountRadio, *UpRadio, *DownRadio;
    TExNumEdit *StepEdit, *CountEdit;
    TButton *AddButton, *EditButton, *DeleteButton;
    TListBox* ExtraList;
    TStatic *ExtraStatic, *AiStatic1, *FormatStatic1, *AiStatic2, *FormatStatic2;

    void CmAdd() { Add(); }
    void CmEdit() { Edit(); }
    void CmDelete() { Delete(); }
    void CmListSelection() { ListSelectionChanged(); }
    void CmCatalogue() { CatalogueChoice(); }
    void CmCatalogueNext() { NextClicked(); }
    void CmInformation()
    {
        ReadControls();
        UpdateInformation();
        WriteControls();
    }
    void CmSeparators() { SeparatorsChanged(); }
    void CmNothing() {}
    void CmMoveUp() { MoveUp(); }
    void CmMoveDown() { MoveDown(); }
    void CmFinishButton() { FinishClicked(); }
    void CmCounting() { CountingChanged(); }
    void CmExtra() { ExtraSelectionChanged(); }
    void CmCancelButton() { CancelClicked(); }

    DECLARE_RESPONSE_TABLE(TEanWizzard);
};

// Writes args into format in place of its "%s", "%d" and "%i" marks, in
// order ("%%" gives one '%'); marks beyond the arguments stay empty. The
// formats come from the language module, so they are never handed to printf.
std::string FormatMessageText(const std::string& format, const std::vector<std::string>& args);
