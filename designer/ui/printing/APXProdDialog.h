// The print dialog of the print commands: the quantity of labels and, in
// one scrollable row per prompted variable, the values of the label's
// prompted variables, ordered by where the objects that show them stand on
// the label. Closing with Print (1) or Simulate (932) checks every entered
// value through its variable before any is stored; Cancel stores only the
// print-option check boxes.
//
// Execute answers 1 to print, 2 to simulate and 0 when cancelled.
//
// In a run without user interface (silent) the dialog takes its default
// button: OK with the quantity it would show (the label's default
// quantity), and the command closes after the print.
#pragma once

#include "components/lgood/THelpDialog.h"
#include "components/lgood/TLumoContents.h"
#include "platform/framework/TEdit.h"

#include <QFont>

#include <cstdint>
#include <vector>

class TButton;
class TCheckBox;
class TExNumEdit;
class TGroupBox;
class TLabel;
class TLabelContext;
class TScrollBar;
class TVar;
struct TProductionParams;

// An entry row of the print dialog: the variable index it shows and whether
// it is the first or last visible row. Tab on the last visible row with
// variables below it (and Shift+Tab on the first with variables above it)
// scrolls instead of leaving the rows.
class TProdEdit : public TEdit {
public:
    TProdEdit(TWindow* parent, int id, int x, int y, int w, int h);

    int32_t VarIndex = 0;
    int32_t LastVarIndex = 0;
    uint8_t LastVisible = 0;
    uint8_t FirstVisible = 0;

    // Whether the row takes the Tab key itself.
    bool WantsTab() const;

protected:
    // The row is shown in the icon-title font.
    void PerformCreate() override;
    void EvChar(UINT key, UINT repeatCount, UINT flags);

    DECLARE_RESPONSE_TABLE(TProdEdit);
};

// The system's icon-title font, which the entry rows use: the font the
// platform theme gives item views (Qt's Windows theme takes it from the
// system's icon-title font).
QFont IconTitleFont();

// A caption row of the print dialog.
class TProdStatic : public TStatic {
public:
    TProdStatic(TWindow* parent, int id, int x, int y, int w, int h);
};

// The reference position of a prompted variable: its first bound object,
// else the highest (then leftmost) object bound to an output of the first
// function that takes it as input. False when there is none.
bool PromptReferencePoint(const TLabelContext& label, const TVar* var, POINT& at);
// The candidates in prompt order: each round takes the candidate whose
// reference object stands highest (then leftmost); candidates without one
// come last in their own order.
std::vector<TVar*> OrderPromptedVariables(const TLabelContext& label, const std::vector<TVar*>& candidates);

class APXProdDialog : public THelpDialog {
public:
    static constexpr int ResourceId = 6;
    // Control identifiers of the dialog.
    static constexpr int IdRowsGroup = 101;
    static constexpr int IdQuantityGroup = 215;
    static constexpr int IdQuantityCaption = 203;
    static constexpr int IdQuantity = 204;
    static constexpr int IdScrollBar = 205;
    static constexpr int IdDialogSwitch = 206;
    static constexpr int IdCaptionTemplate = 300;
    static constexpr int IdEditTemplate = 400;
    static constexpr int IdNothing = 931;
    static constexpr int IdSimulate = 932;
    static constexpr int IdHidden = 1482;
    static constexpr int IdPrintToFile = 108;
    static constexpr int IdCloseAfterPrint = 1477;
    static constexpr int IdFirstCaptionRow = 301;
    static constexpr int IdFirstEntryRow = 401;
    static constexpr int MaxRows = 20;
    // Commands of the template's accelerators and the rows' messages.
    static constexpr int CmRowScrollDown = 31981;
    static constexpr int CmRowScrollUp = 31982;
    static constexpr int CmRowFocusBeforeLast = 31984;
    static constexpr int CmRowFocusSecond = 31983;
    static constexpr UINT MsgRowScrollDown = 1725;
    static constexpr UINT MsgRowScrollUp = 1726;
    static constexpr UINT MsgRowFocusSecond = 1727;
    static constexpr UINT MsgRowFocusBeforeLast = 1728;
    // End codes of the dialog before they are mapped to Execute's answer.
    static constexpr int EndPrint = 256;
    static constexpr int EndCancel = 512;
    static constexpr int EndSimulate = 768;
    // The message for a required value left empty.
    static constexpr int MessageValueRequired = 1054;
    // The largest quantity the dialog takes.
    static constexpr int32_t MaxQuantity = 99999999;

    APXProdDialog(TWindow* parent, TLabel* label, TProductionParams* params, bool alternate, uint8_t* rememberedSwitch,
                  int resId = ResourceId);
    ~APXProdDialog() override;

    // 1: print; 2: simulate; 0: cancelled.
    int Execute() override;
    // The check of closing with Print or Simulate: every value is checked,
    // and only when all are taken are they stored with the quantity and the
    // options.
    bool CanClose() override;

    // The prompted variables in dialog order, and the texts entered for
    // them (also of the rows scrolled out of view).
    const std::vector<TVar*>& GetPromptedVariables() const { return Vars; }
    const std::vector<TLumoContents>& GetEnteredTexts() const { return Texts; }
    int GetFirstRow() const { return FirstRow; }
    int GetVisibleRows() const { return VisibleRows; }
    // The row on screen that was given the focus last (-1: none).
    int GetFocusRow() const { return FocusedRow; }
    // The entry row on screen that shows variable index, or null.
    TProdEdit* GetEntryRowOf(int index) const;
    TProdEdit* GetEntryRow(int row) const { return row >= 0 && row < MaxRows ? EntryRows[row] : nullptr; }
    TProdStatic* GetCaptionRow(int row) const { return row >= 0 && row < MaxRows ? CaptionRows[row] : nullptr; }

    // Scrolls so that the first visible row shows variable index (kept in
    // range); the texts of the rows on screen are read back first.
    void ScrollTo(int firstRow);

protected:
    void SetupWindow() override;
    void CmOk() override;
    void CmCancel() override;
    void CmSimulate();
    void CmDoNothing() {}
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND ctl);
    void CmScrollDownRow();
    void CmScrollUpRow();
    void CmFocusBeforeLast();
    void CmFocusSecond();
    LRESULT EvRowScrollDown(WPARAM, LPARAM);
    LRESULT EvRowScrollUp(WPARAM, LPARAM);
    LRESULT EvRowFocusSecond(WPARAM, LPARAM);
    LRESULT EvRowFocusBeforeLast(WPARAM, LPARAM);

private:
    void TakeVariables();
    void SetInitialTexts(bool valuesGiven);
    void LayoutRows();
    void FillRows();
    void ReadRows();
    void FocusRow(int row);
    void StoreOptionBits();
    bool CheckValues();
    void StoreValues();
    void AcceptPromptedValues();

    TLabel* Label;
    TProductionParams* Params;
    bool Alternate;
    uint8_t* DialogSwitch;
    int32_t Total = 0;
    int32_t FirstRow = 0;
    int32_t VisibleRows = 0;
    std::vector<TLumoContents> Texts;
    std::vector<TVar*> Vars;
    bool OptionsStored = false;
    bool SetUp = false;
    int FocusedRow = -1;

    TGroupBox* RowsGroup;
    TGroupBox* QuantityGroup;
    TStatic* QuantityCaption;
    TExNumEdit* Quantity;
    TScrollBar* ScrollBar;
    TCheckBox* SwitchBox;
    TStatic* CaptionTemplate;
    TEdit* EditTemplate;
    TButton* PrintButton;
    TButton* CancelButton;
    TButton* HelpButton;
    TButton* NothingButton;
    TButton* SimulateButton;
    TStatic* HiddenStatic;
    TCheckBox* PrintToFileBox;
    TCheckBox* CloseAfterPrintBox;
    TProdEdit* EntryRows[MaxRows] = {};
    TProdStatic* CaptionRows[MaxRows] = {};

    DECLARE_RESPONSE_TABLE(APXProdDialog);
};
