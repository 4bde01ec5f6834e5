/*
 * Drives the print dialog from opening to answer. Set-up gathers the label's prompted variables
 * into Vars with a parallel list Texts, then builds only as many row controls as fit; scrolling
 * reuses those controls by reading them back into Texts, moving FirstRow and filling them again.
 * Texts is therefore the full state, and the rows are a window on it. Closing with Print or
 * Simulate tries every text on its variable, puts the variables back, checks the quantity, and
 * only then stores anything. Execute maps the end code to its answer, or in a silent run answers
 * without opening the dialog.
 */
#include "designer/ui/printing/APXProdDialog.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TControl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The template of the dialog: the rows' group with a hidden caption and
// entry row that give the rows' places, the quantity, the options and the
// buttons below it.
constexpr int DialogWidth = 448;
// The positions below build on each other: BelowTop is 8 + 200 + 8 = 216, ButtonsTop 216 + 84 =
// 300 and DialogHeight 300 + 28 + 12 = 340. LayoutRows later takes the unused height of the rows'
// group out of these places.
constexpr int RowsTop = 8;
constexpr int RowsHeight = 200;
constexpr int RowMargin = 20;       // top of the template rows below the group's top
constexpr int TemplateHeight = 22;  // of the template entry row
constexpr int BelowTop = RowsTop + RowsHeight + 8;
constexpr int ButtonsTop = BelowTop + 84;
constexpr int DialogHeight = ButtonsTop + 28 + 12;

// The text of an entry row: narrow while the ANSI code page holds it
// without loss, else wide.
TLumoContents RowText(const TEdit& edit)
{
    // The narrow text is widened again and compared with what the control really holds; a
    // character lost in the code page makes the two differ, and the wide text is kept instead.
    TLumoContents narrow(edit.GetText());
    const std::u16string wide = edit.GetTextW();
    if (narrow.wide() == wide)
        return narrow;
    return TLumoContents(wide);
}

void SetRowText(TEdit& edit, const TLumoContents& text)
{
    if (text.is_wide())
        edit.SetTextW(text.wstr());
    else
        edit.SetText(text.str());
}

// Moves a control up by dy, so a negative dy moves it down. An existing window is moved in its
// parent's client coordinates, since GetWindowRect gives screen coordinates. Attr.Y is changed
// with or without a window, because LayoutRows calculates from the Attr values.
void MoveBy(TWindow* window, int dy)
{
    if (!window || dy == 0)
        return;
    if (window->IsWindow()) {
        const RECT r = window->GetWindowRect();
        POINT p{r.left, r.top};
        if (TWindow* parent = window->GetParentO())
            parent->ScreenToClient(p);
        window->MoveWindow(p.x, p.y - dy, r.right - r.left, r.bottom - r.top, true);
    }
    window->Attr.Y -= dy;
}

} // namespace

// Each row action can arrive as a command or as a message, and both ways end in the same Cm
// method. IdNothing is bound to an empty handler, so that command has no effect here.
DEFINE_RESPONSE_TABLE1(APXProdDialog, THelpDialog)
    EV_WM_VSCROLL,
    EV_COMMAND(APXProdDialog::CmRowScrollDown, CmScrollDownRow),
    EV_COMMAND(APXProdDialog::CmRowScrollUp, CmScrollUpRow),
    EV_COMMAND(APXProdDialog::CmRowFocusBeforeLast, CmFocusBeforeLast),
    EV_COMMAND(APXProdDialog::CmRowFocusSecond, CmFocusSecond),
    EV_COMMAND(APXProdDialog::IdNothing, CmDoNothing),
    EV_COMMAND(APXProdDialog::IdSimulate, CmSimulate),
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
    EV_MESSAGE(APXProdDialog::MsgRowScrollDown, EvRowScrollDown),
    EV_MESSAGE(APXProdDialog::MsgRowScrollUp, EvRowScrollUp),
    EV_MESSAGE(APXProdDialog::MsgRowFocusSecond, EvRowFocusSecond),
    EV_MESSAGE(APXProdDialog::MsgRowFocusBeforeLast, EvRowFocusBeforeLast),
END_RESPONSE_TABLE;

// Places every control for a full-height rows' group; the entry rows themselves are made later by
// LayoutRows, when the number of variables is known. The alternate flag makes Simulate the default
// button instead of Print, and also changes which texts SetInitialTexts offers.
APXProdDialog::APXProdDialog(TWindow* parent, TLabel* label, TProductionParams* params, bool alternate,
                             uint8_t* rememberedSwitch, int resId)
    : THelpDialog(parent, resId, nullptr, "Print"), Label(label), Params(params), Alternate(alternate),
      DialogSwitch(rememberedSwitch)
{
    Attr.W = DialogWidth;
    Attr.H = DialogHeight;
    const int inner = DialogWidth - 16;
    RowsGroup = new TGroupBox(this, IdRowsGroup, "Values", 8, RowsTop, inner, RowsHeight);
    // This caption and the entry field after it are never shown to the user: LayoutRows takes the
    // x, width, height and first y of the real rows from them.
    CaptionTemplate = new TStatic(this, IdCaptionTemplate, "", 16, RowsTop + RowMargin, 170, TemplateHeight);
    EditTemplate = new TEdit(this, IdEditTemplate, "", 190, RowsTop + RowMargin, 216, TemplateHeight);
    ScrollBar = new TScrollBar(this, IdScrollBar, 410, RowsTop + RowMargin, 18, RowsHeight - 2 * RowMargin, false);
    ScrollBar->Attr.Style |= SBS_VERT;
    SwitchBox = new TCheckBox(this, IdDialogSwitch, "Start with empty values", 16, BelowTop - 2, 300, TemplateHeight);

    QuantityGroup = new TGroupBox(this, IdQuantityGroup, "Quantity", 8, BelowTop + 22, 200, 56);
    QuantityCaption = new TStatic(this, IdQuantityCaption, "Labels:", 16, BelowTop + 46, 70, TemplateHeight);
    Quantity = new TExNumEdit(this, IdQuantity, 0, 1.0, double(MaxQuantity), 1.0, 0, 9, 0);
    Quantity->Attr.X = 90;
    Quantity->Attr.Y = BelowTop + 46;
    Quantity->Attr.W = 110;
    Quantity->Attr.H = TemplateHeight;
    Quantity->DisableTransfer();
    Quantity->SetCaptionStatic(QuantityCaption);
    PrintToFileBox = new TCheckBox(this, IdPrintToFile, "Print to file", 220, BelowTop + 30, 210, TemplateHeight);
    CloseAfterPrintBox =
        new TCheckBox(this, IdCloseAfterPrint, "Close after printing", 220, BelowTop + 52, 210, TemplateHeight);

    PrintButton = new TButton(this, IDOK, "Print", 8, ButtonsTop, 100, 28, !alternate);
    SimulateButton = new TButton(this, IdSimulate, "Simulate", 116, ButtonsTop, 100, 28, alternate);
    CancelButton = new TButton(this, IDCANCEL, "Cancel", 224, ButtonsTop, 100, 28);
    HelpButton = new TButton(this, IDHELP, "Help", 332, ButtonsTop, 100, 28);
    NothingButton = new TButton(this, IdNothing, "", 0, 0, 1, 1);
    HiddenStatic = new TStatic(this, IdHidden, "", 0, 0, 1, 1);
    // SetupWindow fills these boxes and the closing methods read them directly, so they take no
    // part in the framework's data transfer.
    for (TControl* control : std::initializer_list<TControl*>{SwitchBox, PrintToFileBox, CloseAfterPrintBox})
        control->DisableTransfer();
}

APXProdDialog::~APXProdDialog() = default;

// ---------------------------------------------------------------- set-up

void APXProdDialog::TakeVariables()
{
    bool valuesGiven = false;
    // Only prompted variables that are in use and whose default is not fixed become candidates for
    // a row.
    std::vector<TVar*> candidates;
    if (Label) {
        for (TVar* var : Label->GetVariables()) {
            if (!var)
                continue;
            if (var->InputType == VarFromData) {
                // A value set from outside: the variable returns to its own
                // kind and lifetime.
                var->InputType = var->SavedInputType;
                var->SetLifetime(var->SavedLifetime);
                valuesGiven = true;
            }
            // Tested after the restoring above, so a variable whose value came from outside still
            // gets a row when its own kind is the prompted one.
            if (var->InputType != VarPrompted)
                continue;
            valuesGiven = true;
            auto* prompt = dynamic_cast<TPromptVar*>(var);
            if (prompt && prompt->DefaultType != DefaultFixed && var->IsUsed(true))
                candidates.push_back(var);
        }
    }
    Vars = Label ? OrderPromptedVariables(*Label, candidates) : std::vector<TVar*>();
    // PromptOrder counts from 1 while Vars counts from 0: the variable of the first row gets 1.
    for (size_t i = 0; i < Vars.size(); ++i)
        Vars[i]->PromptOrder = int32_t(i + 1);
    Total = int32_t(Vars.size());
    FirstRow = 0;
    SetInitialTexts(valuesGiven);
}

// Chooses the starting text of each row. With the remembered switch clear, a row shows the
// variable's current value. With it set, the rows start empty in the normal dialog, while the
// alternate one offers the default or else the last entered text.
void APXProdDialog::SetInitialTexts(bool valuesGiven)
{
    const bool switchSet = DialogSwitch && *DialogSwitch;
    // Texts is sized with Vars and keeps the same indexes; the row methods and the checks rely on
    // this pairing.
    Texts.assign(Vars.size(), TLumoContents());
    for (size_t i = 0; i < Vars.size(); ++i) {
        TVar* var = Vars[i];
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        if (!prompt)
            continue;
        if (valuesGiven && !switchSet) {
            // After a simulation a counter offers what was entered before it
            // was stepped.
            const bool counter = var->IncrementType == IncrementUp || var->IncrementType == IncrementDown;
            // Example: a counter entered as 5 and stepped to 8 by a simulation offers 5 again in
            // the alternate dialog, but 8 in the normal one.
            if (counter && var->InputType == VarPrompted && Alternate && !prompt->LastValue.empty())
                Texts[i] = prompt->LastValue;
            else
                Texts[i] = var->Value;
        } else if (!valuesGiven || Alternate) {
            if (prompt->DefaultType == DefaultOffered)
                Texts[i] = var->DefaultValue;
            else if (!prompt->LastValue.empty())
                Texts[i] = prompt->LastValue;
        }
    }
}

// The base class comes first, as the steps below act on the controls. TakeVariables has to precede
// LayoutRows, which decides by Total how many rows to build and whether to hide the group.
void APXProdDialog::SetupWindow()
{
    THelpDialog::SetupWindow();
    // From here on the check boxes hold real settings; Execute stores the options after a plain
    // close only when this is set.
    SetUp = true;
    int32_t quantity = Label ? Label->Settings.DefaultQuantity : 1;
    if (quantity < 1)
        quantity = 1;
    // The label's quantity is brought into 1 .. MaxQuantity before it is shown, so a stored 0
    // appears as 1.
    Quantity->SetText(std::to_string(std::min(quantity, MaxQuantity)));

    TakeVariables();

    // Bit 1 of the settings is printing to file and bit 2 is closing after the print;
    // StoreOptionBits writes them back in the same way.
    PrintToFileBox->SetCheck((DeskTop.ExpressPrintSettings & 1) ? BF_CHECKED : BF_UNCHECKED);
    CloseAfterPrintBox->SetCheck((DeskTop.ExpressPrintSettings & 2) ? BF_CHECKED : BF_UNCHECKED);
    SwitchBox->SetCheck(DialogSwitch && *DialogSwitch ? BF_CHECKED : BF_UNCHECKED);

    CaptionTemplate->ShowWindow(SW_HIDE);
    EditTemplate->ShowWindow(SW_HIDE);
    HiddenStatic->ShowWindow(SW_HIDE);
    NothingButton->ShowWindow(SW_HIDE);
    LayoutRows();
    if (Total > 0)
        FocusRow(0);
}

// Builds the visible rows from the templates, shrinks the group to fit them and pulls everything
// below up by the height saved. It reads the Attr values and then changes them, so it is meant to
// run once per set-up.
void APXProdDialog::LayoutRows()
{
    const int groupHeight = RowsGroup->Attr.H;
    const int margin = std::max(EditTemplate->Attr.Y - RowsGroup->Attr.Y, 0);
    int shrink = 0;
    if (Total > 0) {
        // A template whose row height or group leave no room still shows one
        // row and the scroll bar.
        const int rowHeight = std::max(int(EditTemplate->Attr.H * 1.2), 1);
        // With the constructor's sizes the row height is int(22 * 1.2) = 26 and the margin 20, so
        // (200 - 40) / 26 gives 6 rows. MaxRows is the upper bound because EntryRows and
        // CaptionRows have that many places.
        VisibleRows = std::clamp((groupHeight - 2 * margin) / rowHeight, 1, int(MaxRows));
        if (VisibleRows < Total) {
            // The scroll position is the index of the first visible variable: with 10 variables
            // and 6 rows it runs from 0 to 4.
            ScrollBar->SetRange(0, Total - VisibleRows);
            ScrollBar->LineMagnitude = 1;
            ScrollBar->PageMagnitude = 1;
            ScrollBar->SetPosition(0);
        } else {
            ScrollBar->ShowWindow(SW_HIDE);
            VisibleRows = Total;
        }
        for (int i = 0; i < VisibleRows; ++i) {
            const int y = EditTemplate->Attr.Y + i * rowHeight;
            EntryRows[i] = new TProdEdit(this, IdFirstEntryRow + i, EditTemplate->Attr.X, y, EditTemplate->Attr.W,
                                         EditTemplate->Attr.H);
            CaptionRows[i] = new TProdStatic(this, IdFirstCaptionRow + i, CaptionTemplate->Attr.X, y,
                                             CaptionTemplate->Attr.W, CaptionTemplate->Attr.H);
            // The dialog already has its window during set-up, so rows added now are created here
            // explicitly.
            if (IsWindow()) {
                CaptionRows[i]->Create();
                EntryRows[i]->Create();
            }
        }
        FillRows();
        // Two rows with the constructor's sizes use 2 * 26 + 30 = 82, so 200 - 82 = 118 is saved
        // and the dialog's height falls from 340 to 222.
        const int used = VisibleRows * rowHeight + margin * 3 / 2;
        shrink = groupHeight - used;
        if (RowsGroup->IsWindow())
            RowsGroup->MoveWindow(RowsGroup->Attr.X, RowsGroup->Attr.Y, RowsGroup->Attr.W, used, true);
        RowsGroup->Attr.H = used;
    } else {
        VisibleRows = 0;
        RowsGroup->ShowWindow(SW_HIDE);
        SwitchBox->ShowWindow(SW_HIDE);
        ScrollBar->ShowWindow(SW_HIDE);
        // The quantity takes the values' place at the top: the switch's row
        // goes with them, so that no empty strip is left above it (nor, as
        // the window is fitted round its controls, below the buttons).
        shrink = QuantityGroup->Attr.Y - RowsGroup->Attr.Y;
    }
    // All of these move by the same amount, which keeps the distances between them.
    for (TWindow* below :
         std::initializer_list<TWindow*>{PrintButton, CancelButton, HelpButton, QuantityGroup, QuantityCaption,
                                         Quantity, SwitchBox, PrintToFileBox, CloseAfterPrintBox, SimulateButton})
        MoveBy(below, shrink);
    // Attr.H counts as the client height here; the frame, measured as window height less client
    // height, is added before the window itself is resized.
    Attr.H -= shrink;
    if (IsWindow()) {
        const RECT r = GetWindowRect();
        const RECT c = GetClientRect();
        const int frame = (r.bottom - r.top) - (c.bottom - c.top);
        MoveWindow(r.left, r.top, r.right - r.left, std::max(Attr.H + std::max(frame, 0), 1), true);
    }
}

// ---------------------------------------------------------------- rows

void APXProdDialog::FillRows()
{
    for (int i = 0; i < VisibleRows; ++i) {
        TProdEdit* edit = EntryRows[i];
        TProdStatic* caption = CaptionRows[i];
        const int index = FirstRow + i;
        if (!edit || !caption || index < 0 || index >= Total)
            continue;
        TVar* var = Vars[size_t(index)];
        edit->VarIndex = index;
        edit->LastVarIndex = Total - 1;
        edit->FirstVisible = i == 0;
        edit->LastVisible = i == VisibleRows - 1;
        // The controls are reused for other variables when scrolling; without this a variable that
        // has no format would keep the validator of the one shown before.
        edit->SetValidator(nullptr);
        // A length of 0 sets no limit, as the edit control takes it.
        edit->SetTextLimit(var->Length > 0 ? UINT(var->Length) + 1 : 0);
        if (var->Format)
            var->Format->AttachValidator(*edit, var->MultiLine, false, false);
        SetRowText(*edit, Texts[size_t(index)]);
        // Filling the row is not an edit by the user, so the modified mark is cleared again.
        edit->ClearModify();
        // A variable without a prompt text is asked for by its name, so that
        // no row stands without a caption.
        // Prompts and names in any script are shown whole.
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        TLumoContents text = prompt ? prompt->WholePrompt() : TLumoContents();
        if (text.empty())
            text = !var->LongName.empty() ? var->WholeLongName()
                                          : TLumoContents(std::string(var->Name, strnlen(var->Name, sizeof var->Name)));
        caption->SetWindowTextW(text.wide());
    }
}

// Copies the rows on screen into Texts. It maps row i to index FirstRow + i, so it must run before
// FirstRow changes, or texts would land on the wrong variables.
void APXProdDialog::ReadRows()
{
    for (int i = 0; i < VisibleRows; ++i) {
        const int index = FirstRow + i;
        if (EntryRows[i] && index >= 0 && index < Total)
            Texts[size_t(index)] = RowText(*EntryRows[i]);
    }
}

TProdEdit* APXProdDialog::GetEntryRowOf(int index) const
{
    const int row = index - FirstRow;
    return row >= 0 && row < VisibleRows ? EntryRows[row] : nullptr;
}

void APXProdDialog::ScrollTo(int firstRow)
{
    if (VisibleRows <= 0)
        return;
    ReadRows();
    // With 10 variables and 6 rows, a request for 7 becomes 4 and one for -1 becomes 0; when all
    // rows fit, the result stays 0.
    FirstRow = std::clamp(firstRow, 0, std::max(Total - VisibleRows, 0));
    ScrollBar->SetPosition(FirstRow);
    FillRows();
}

// Row numbers off the screen are ignored, so callers may pass a calculated row without checking
// it. FocusedRow is noted even when the row has no window.
void APXProdDialog::FocusRow(int row)
{
    if (row < 0 || row >= VisibleRows || !EntryRows[row])
        return;
    FocusedRow = row;
    if (EntryRows[row]->IsWindow())
        EntryRows[row]->SetFocus();
}

// Messages that name another scroll bar are left alone. The position is taken from the control and
// not from the message's arguments.
void APXProdDialog::EvVScroll(UINT, UINT, HWND ctl)
{
    if (ctl && ScrollBar->IsWindow() && ctl != ScrollBar->GetHandle())
        return;
    ScrollTo(ScrollBar->GetPosition());
}

// The focus goes to the last row, which now shows the variable that came into view. At the end of
// the list ScrollTo changes nothing and the last row just takes the focus.
void APXProdDialog::CmScrollDownRow()
{
    ScrollTo(FirstRow + 1);
    FocusRow(VisibleRows - 1);
}

void APXProdDialog::CmScrollUpRow()
{
    ScrollTo(FirstRow - 1);
    FocusRow(0);
}

void APXProdDialog::CmFocusBeforeLast()
{
    // With a single visible row this asks for row -1, which FocusRow ignores.
    FocusRow(VisibleRows - 2);
}

void APXProdDialog::CmFocusSecond()
{
    FocusRow(1);
}

LRESULT APXProdDialog::EvRowScrollDown(WPARAM, LPARAM)
{
    CmScrollDownRow();
    return 0;
}

LRESULT APXProdDialog::EvRowScrollUp(WPARAM, LPARAM)
{
    CmScrollUpRow();
    return 0;
}

LRESULT APXProdDialog::EvRowFocusSecond(WPARAM, LPARAM)
{
    CmFocusSecond();
    return 0;
}

LRESULT APXProdDialog::EvRowFocusBeforeLast(WPARAM, LPARAM)
{
    CmFocusBeforeLast();
    return 0;
}

// ---------------------------------------------------------------- closing

void APXProdDialog::StoreOptionBits()
{
    const bool toFile = PrintToFileBox->IsChecked();
    const bool close = CloseAfterPrintBox->IsChecked();
    if (Params) {
        Params->PrintToFile = toFile ? 1 : 0;
        Params->CloseAfterPrint = close ? 1 : 0;
    }
    // Only the two lowest bits are replaced: settings of 13 with just the close box ticked become
    // 12 | 2 = 14.
    DeskTop.ExpressPrintSettings = (DeskTop.ExpressPrintSettings & ~3) | (toFile ? 1 : 0) | (close ? 2 : 0);
    OptionsStored = true;
}

// Tries each text on its variable and stops at the first one refused. On refusal it brings that
// row into view, focuses it and shows the message.
bool APXProdDialog::CheckValues()
{
    ReadRows();
    // Every value is checked before any is stored: the values the checks
    // set are put back, so that nothing changes until all are good.
    struct TSaved {
        TVar* var;
        TLumoContents value;
        TLumoContents design;
    };
    std::vector<TSaved> saved;
    saved.reserve(Vars.size());
    int refused = -1, e = 0;
    for (size_t i = 0; i < Vars.size() && refused < 0; ++i) {
        TVar* var = Vars[i];
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        // Saved before SetValue runs, so the refused variable is put back along with those that
        // passed.
        saved.push_back({var, var->Value, var->DesignValue});
        TLumoContents text = Texts[i];
        // An empty text goes through SetValue like any other unless the prompt requires a value;
        // then it is refused without asking the variable.
        if (!text.empty() || !prompt || !prompt->ValueRequired)
            e = var->SetValue(text);
        else
            e = MessageValueRequired;
        if (e != 0)
            refused = int(i);
    }
    for (TSaved& s : saved) {
        s.var->Value = s.value;
        s.var->DesignValue = s.design;
    }
    if (refused < 0)
        return true;
    // Scrolls no further than needed: with 6 rows from index 0, a refused index 8 scrolls to 3 and
    // stands in the last row; one above the view becomes the first row.
    if (refused < FirstRow)
        ScrollTo(refused);
    else if (refused >= FirstRow + VisibleRows)
        ScrollTo(refused - VisibleRows + 1);
    FocusRow(refused - FirstRow);
    // A standard exception while showing the message is dropped; closing is still refused.
    try {
        ShowMessageById(IsWindow() ? GetHandle() : nullptr, e);
    } catch (const std::exception&) {
    }
    return false;
}

// Called only after CheckValues has accepted the same texts and put the variables back, so this is
// where the values really change. LastValue keeps the entered text for SetInitialTexts to offer
// later.
void APXProdDialog::StoreValues()
{
    for (size_t i = 0; i < Vars.size(); ++i) {
        TVar* var = Vars[i];
        TLumoContents text = Texts[i];
        var->SetValue(text);
        // By the whole name: 8-bit names of other scripts are alike ('?').
        const TLumoContents name = var->LongName.empty() ? TLumoContents(std::string(var->Name, strnlen(var->Name, sizeof var->Name))) : var->WholeLongName();
        if (Label)
            Label->SetVariableValueByName(name, Texts[i], -9999, -9999);
        if (auto* prompt = dynamic_cast<TPromptVar*>(var))
            prompt->LastValue = Texts[i];
    }
}

// The order matters: the values and the quantity are both checked before StoreValues, so a refused
// quantity leaves the variables, the label and the options as they were.
bool APXProdDialog::CanClose()
{
    if (!CheckValues())
        return false;
    // The quantity edit refuses numbers outside 1 .. 99999999 with its
    // message.
    if (!Quantity->CanClose())
        return false;
    StoreValues();
    const int32_t quantity = std::clamp(Quantity->GetIntValue(), 1, MaxQuantity);
    if (Params) {
        Params->SkipLabels = 0;
        Params->ProdKind = 0;
        Params->UnlimitedQuantity = 0;
        Params->Quantity = quantity;
    }
    // The next dialog for this label opens with this quantity, as SetupWindow starts from it.
    if (Label)
        Label->Settings.DefaultQuantity = quantity;
    // The switch is remembered only on this path; Cancel leaves it unchanged.
    if (DialogSwitch)
        *DialogSwitch = SwitchBox->IsChecked() ? 1 : 0;
    StoreOptionBits();
    return true;
}

void APXProdDialog::CmOk()
{
    if (CanClose())
        EndDialog(IDOK);
}

void APXProdDialog::CmSimulate()
{
    if (CanClose())
        EndDialog(EndSimulate);
}

// Runs no check and stores no values, so a wrong entry can't keep the user in the dialog.
// EndCancel falls to the default case in Execute and gives 0.
void APXProdDialog::CmCancel()
{
    StoreOptionBits();
    EndDialog(EndCancel);
}

void APXProdDialog::AcceptPromptedValues()
{
    if (!Label)
        return;
    // The prompted variables print with the values the dialog would show:
    // their current values, else their offered defaults.
    for (TVar* var : Label->GetVariables()) {
        // A null entry also casts to null and is skipped before its InputType is read.
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        if (!prompt || var->InputType != VarPrompted)
            continue;
        // Only LastValue is set; Value itself stays as it is. An empty Value with a default of "A"
        // gives "A".
        prompt->LastValue = var->Value.empty() ? var->DefaultValue : var->Value;
    }
    if (Params)
        Params->PrintState = 3;
}

int APXProdDialog::Execute()
{
    if (DeskTop.Silent) {
        // No one to ask: the default button with the quantity the dialog
        // would show, and the command ends after this print.
        int32_t quantity = Params && Params->Quantity > 0 ? Params->Quantity : 1;
        // The label's quantity wins over the one in Params, and 1 is used when neither is
        // positive: 0 on the label and 5 in Params prints 5.
        if (Label && Label->Settings.DefaultQuantity > 0)
            quantity = Label->Settings.DefaultQuantity;
        if (Params) {
            Params->ProdKind = 0;
            Params->UnlimitedQuantity = 0;
            Params->Quantity = std::min(quantity, MaxQuantity);
            Params->CloseAfterPrint = 1;
        }
        AcceptPromptedValues();
        return 1;
    }
    // Both flags are cleared for every run, so that an earlier run of the same object can't decide
    // whether the options are stored after this one.
    OptionsStored = false;
    SetUp = false;
    const int result = THelpDialog::Execute();
    int answer = 0;
    switch (result) {
    case IDOK:
    case EndPrint:
        answer = 1;
        break;
    case EndSimulate:
        answer = 2;
        break;
    default:
        answer = 0;
        break;
    }
    // Closed without the Cancel button (the window's close box, or no one
    // to ask): the print options are kept as Cancel keeps them.
    if (answer == 0 && !OptionsStored && SetUp)
        StoreOptionBits();
    return answer;
}
