/*
 * Edits a barcode's settings and its data source, which is fixed text, a prompted, counter or
 * clock variable, or a GS1 function. ReadControls copies the controls into the records General and
 * Var and WriteControls copies them back, while Work holds the barcode settings being edited. The
 * change handlers read the controls, adjust the records and write them out again. CanClose first
 * checks the entries and tries a new variable, and only then releases the old source and binds the
 * new one, because that release cannot be undone here.
 */
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/frame/LabelWindow.h"
#include "designer/model/services/MessageIds.h"

#include "components/barkern/TLabelBarServer.h"
#include "components/lbars/LBars.h"
#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/variables/TLumoEdit.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TTimePicture.h"
#include "designer/ui/wizards/TEanWizzard.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "platform/framework/TComboBoxData.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT ValueChanged = 0x602;
// This is the value of the Windows notification CBN_KILLFOCUS, so the picture is checked when the
// user leaves the combo box and not while it is being typed.
constexpr UINT ComboFocusLost = 4;

// The first field of each entry equals its position in the table. The two counter pages, 3 and 4,
// share the number 7523, just as they share a pair in BarcodeSections.
const tagCATEGORYDEF BarcodePages[7] = {
    {0, "IDSEC_BAROBJ_GENERAL", 7614, {}, 0},       {1, "IDSEC_TW_VARSEL_LITE", 7544, {}, 0},
    {2, "IDSEC_TW_PROMPT", 7542, {}, 0},            {3, "IDSEC_TW_WIZ_COUNTER", 7523, {}, 1},
    {4, "IDSEC_TW_WIZ_COUNTER_ADVANCED", 7523, {}, 1}, {5, "IDSEC_TW_DATETIME", 7850, {}, 1},
    {6, "IDSEC_TW_ADVANCED", 8021, {}, 0},
};
const tagV3WIZSECTION BarcodeSections[7] = {{1482, 1483, 0}, {1484, 1485, 0}, {1486, 1487, 0}, {1488, 1489, 0},
                                             {1488, 1489, 0}, {1490, 1491, 0}, {1500, 1501, 0}};
const int BarcodePictures[8] = {1521, 1522, 1524, 1523, 1523, 1525, 1526, 1527};
using R = TVariablePagesRecord;
using P = TVariablePages;

std::string BarcodeText(UINT id)
{
    std::string t;
    LoadStringById(nullptr, id, t);
    return t;
}

// Cuts the object's link to its variable but leaves the variable alive; the caller decides whether
// to delete it. The use count stops at zero, so a count that is already 0 does not turn negative.
void Unbind(TObject& object)
{
    if (object.Var)
        object.Var->UseCount = std::max(0, object.Var->UseCount - 1);
    object.Var = nullptr;
    object.VarId = 0;
}

// Callers use this to skip repainting when no window shows the label.
bool HasView(const TLabelContext* label)
{
    return LabelWindowShown(label) != nullptr;
}

} // namespace

DEFINE_RESPONSE_TABLE1(TBarcodeWizard, TVariableWizard)
    EV_COMMAND(TBarcodeWizard::IdDefine, CmDefine),
    EV_COMMAND(TBarcodeWizard::IdNextButton, CmNextButton),
    EV_CHILD_NOTIFY(P::IdCounterSample, EN_SETFOCUS, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdDays, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdMonths, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdYears, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdSeconds, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdMinutes, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdHours, ValueChanged, CmClockSample),
    EV_CHILD_NOTIFY(P::IdClockSample, EN_SETFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdProgramList, ComboFocusLost, CmCheckPicture),
    EV_CHILD_NOTIFY(P::IdPrinterElement, ComboFocusLost, CmCheckPicture),
END_RESPONSE_TABLE;

// The cast leaves Barcode null when the object is missing or of another type. CanClose tests for
// that before the steps that need the barcode.
TBarcodeWizard::TBarcodeWizard(TWindow* parent, TLabelContext*, TObject* object, bool notNew, int barcodeFlag)
    : TVariableWizard(parent, BarcodePages, BarcodeSections, BarcodePictures, object, notNew),
      Barcode(dynamic_cast<TBarcode*>(object)), BarcodeFlag(barcodeFlag)
{
    SetHelpTopic(70);
    // The engine's dialog edits this copy, and CanClose writes it to the barcode at the end.
    if (Barcode)
        Work = Barcode->Data;
    Ean = std::make_unique<TEanWizData>(GetLabel());
    TWindow* general = GetParent("IDSEC_BAROBJ_GENERAL");
    ContentsEdit = new TUnicodeLumoEdit(general, IdContents, 4096u);
    KindNameEdit = new TEdit(general, IdKindName, 255u);
    FixedRadio = new TRadioButton(general, IdFixed, "Fixed contents");
    VariableRadio = new TRadioButton(general, IdVariable, "Variable contents");
    DefineButton = new TButton(general, IdDefine, "Barcode...");
    // ReadControls and WriteControls move these values by hand, so the framework's own transfer is
    // switched off.
    for (TControl* c : std::initializer_list<TControl*>{ContentsEdit, KindNameEdit, FixedRadio, VariableRadio})
        c->DisableTransfer();
    MakeVariablePages();
    if (GetLabel())
        CharFormat = FindFormatById(GetLabel()->GetFormats(), Work.CharsetFormat);
    // DefineBarcode may set this later but does not clear it. After a change from a GS1 kind to
    // another kind, CanClose therefore still knows that there is an old function to release.
    Gs1Mode = IsGs1Kind(Work.BarcodeType);
    ChooseStartPage();
}

TBarcodeWizard::~TBarcodeWizard() = default;

// Preselects the kind of variable for a barcode that has none yet. The start page is chosen again
// because the constructor picked one before the tool was known.
void TBarcodeWizard::SetVariableTool(int toolVariableKind)
{
    VariableTool = true;
    ToolVariableKind = toolVariableKind;
    ChooseStartPage();
}

// Returns the second of the two words that GetBarcodeCaps fills. Without a label it is 0, so the
// bit tests made on it fail.
int TBarcodeWizard::BarcodeCapsWord() const
{
    if (!GetLabel())
        return 0;
    DWORD first = 0, second = 0;
    GetLabel()->GetSVisor().GetBarcodeCaps(first, second);
    return int(second);
}

// Without a label the word is 0, so tests such as 0x08 and 0x10 fail and no printer clock is
// offered.
int TBarcodeWizard::ClockWord() const
{
    return GetLabel() ? ReadClockWord(*GetLabel()) : 0;
}

// Keeps the object's flag and the option bit in its Data in step. It writes to the barcode and not
// to Work, so copying Work into Data afterwards overwrites the bit.
void TBarcodeWizard::SetPrinterFlag(bool on)
{
    if (!Barcode)
        return;
    Barcode->PrinterSideVariable = on;
    if (on)
        Barcode->Data.OptionBits |= BarOptionPrinterVariable;
    else
        Barcode->Data.OptionBits &= ~DWORD(BarOptionPrinterVariable);
}

// ---------------------------------------------------------------- start

void TBarcodeWizard::ChooseStartPage()
{
    // GS1 kinds stay on this page, because their data comes from a function and not from one of
    // the variable pages.
    StartPage = PageGeneral;
    TVar* var = Barcode ? Barcode->Var : nullptr;
    const bool gs1 = IsGs1Kind(Work.BarcodeType);
    if (var && !gs1) {
        // A counter is stored as a prompted variable with an increment, so the input type alone
        // does not tell the two apart.
        if (var->InputType == VarPrompted)
            StartPage = var->IncrementType != IncrementNone ? PageCounter : PagePrompt;
        else if (var->InputType == VarClock || var->InputType == VarPrinterClock)
            StartPage = PageClock;
    } else if (!var && VariableTool && !gs1) {
        StartPage = StartPageForTool(ToolVariableKind);
    }
}

// Rebuilds the printer's and the program's picture lists for a date or time variable and notes the
// kind in ListKind, by which callers see that the lists belong to another kind. Any other kind
// returns early and leaves the lists as they were.
void TBarcodeWizard::FillPictureLists(R::Kind kind)
{
    std::unique_ptr<TPicture> picture;
    if (kind == R::Date)
        picture = std::make_unique<TDatePicture>();
    else if (kind == R::Time)
        picture = std::make_unique<TTimePicture>();
    else
        return;
    TLabelContext* label = GetLabel();
    // A length of 0 tells the checks below that the barcode has no fixed length.
    const int length = Work.FixedLengthFlag ? int(Work.FixedLengthValue) : 0;
    // The printer's own pictures, when it reports any.
    TClockCaps caps;
    if (label)
        label->GetSVisor().GetClockCaps(caps);
    std::vector<std::string> printer;
    if ((kind == R::Date ? caps.DatePictureCount : caps.TimePictureCount) > 0) {
        TComboBoxData data;
        picture->FillPictureCombo(data, true, label, false);
        // Only pictures that pass the barcode's own check are offered; without a barcode the
        // printer's list is taken whole.
        for (const std::string& item : data.GetStrings())
            if (!Barcode || Barcode->CheckClockFormat(item, kind == R::Date, Work.CharsetFormat, length))
                printer.push_back(item);
    }
    // The program's pictures whose sample the barcode's format takes; all of
    // them when the label does not know that format.
    TComboBoxData data;
    if (label && !picture->FillPictureComboForFormat(data, false, label, false, Work.CharsetFormat, length)) {
        data.Clear();
        // For a format the label does know, the list stays empty here instead of falling back to
        // the full set.
        if (!FindFormatById(label->GetFormats(), Work.CharsetFormat))
            picture->FillPictureCombo(data, false, label, false);
    }
    // A selection of -1 marks an empty list. Otherwise the first item stands until SelectPicture
    // restores another.
    Var.PrinterPictures.Fill(printer, printer.empty() ? -1 : 0);
    Var.ProgramPictures.Fill(data.GetStrings(), data.Count() ? 0 : -1);
    Var.ListKind = kind;
}

// Selects the given text in the active list. In a list of three, a text equal to the last item
// gives 2, an unknown text gives 0, and an empty list gives -1.
void TBarcodeWizard::SelectPicture(const std::string& text)
{
    TPictureChoice& list = Var.ActiveList();
    const auto found = std::find(list.Items.begin(), list.Items.end(), text);
    if (found != list.Items.end())
        list.Selected = int(found - list.Items.begin());
    else
        list.Selected = list.Items.empty() ? -1 : 0;
    list.Text = list.Current();
}

void TBarcodeWizard::LoadRecords()
{
    InitRecords();
}

// Builds General and Var afresh from the barcode and its variable, so a second call drops entries
// that were not yet finished. Execute calls it before any window exists when the barcode is
// defined first; otherwise SetupWindow does.
void TBarcodeWizard::InitRecords()
{
    RecordsLoaded = true;
    if (!Barcode)
        return;
    TLabelContext* label = GetLabel();
    TVar* var = Barcode->Var;
    General = TBarcodeGeneralRecord();
    Var = TVariablePagesRecord();
    if (TLabelBarServer* server = label ? label->GetBarServer() : nullptr)
        server->GetBarcodeName(Work.BarcodeType, General.KindName);
    // The edit field shows special characters in encoded form, and CanClose expands them again
    // before they reach the barcode.
    General.Contents = EncodeSpecialCharacters(Barcode->Contents, true, !Barcode->Contents.is_wide());
    General.Variable = VariableTool;
    ReadAffixes(var);

    // The printer element.
    const int clockWord = ClockWord();
    PrinterElementsPossible = Work.PrinterElement && (BarcodeCapsWord() & 0x01);
    // A counter kept by the printer is marked on the barcode, a clock kept by the printer on the
    // variable itself, so each is tested its own way. The clock needs bit 0x08 or 0x10, the same
    // mask MakeNewVariable uses before it makes a printer clock.
    Var.PrinterElement = var && ((Barcode->PrinterSideVariable && PrinterElementsPossible) ||
                                 (var->InputType == VarPrinterClock && (clockWord & 0x18)));

    if (!var || Gs1Mode) {
        // Without a usable variable the pages start as a prompt for any character. A kind given by
        // the tool replaces that only when the start page lies beyond PageKind.
        Var.VarKind = R::Prompted;
        Var.Format = R::AnyCharacter;
        Var.FormatChosen = true;
        Var.DirectionChosen = true;
        // For GS1 data this is switched off again further down.
        General.ContentsEnabled = true;
        if (StartPage > PageKind)
            Var.VarKind = KindForTool(ToolVariableKind, Var.VarKind);
    } else {
        General.ContentsEnabled = false;
        General.Variable = true;
        // Both pages edit the same variable length, so their fields start with the same number.
        Var.PromptLength = Var.CounterLength = var->Length;
        if (var->InputType == VarPrompted) {
            auto* prompted = dynamic_cast<TPromptVar*>(var);
            const bool counter = var->IncrementType != IncrementNone;
            Var.VarKind = counter ? R::Counter : R::Prompted;
            Var.PromptText = prompted ? prompted->WholePrompt().wide() : std::u16string();
            Var.ValueRequired = prompted && prompted->ValueRequired;
            Var.DirectionChosen = true;
            ReadCounterEntries(*var, prompted, counter);
            // An upward counter rolls over at its maximum and a downward one at its minimum. With
            // a range of 1 to 99, the limit shown is 99 when counting up and 1 when counting down.
            if (counter && var->RollOver)
                Var.RollOverLimit = (var->IncrementType == IncrementUp ? var->MaxValue : var->MinValue).narrow();
            Var.FormatChosen = true;
            Var.Format = var->FormatID == 1 ? R::Numeric : var->FormatID == 2 ? R::ThirdFormat : R::AnyCharacter;
        } else if (var->InputType == VarClock || var->InputType == VarPrinterClock) {
            // Format 6 marks a date; any other format on a clock variable is treated as a time.
            const bool date = var->FormatID == 6;
            Var.VarKind = date ? R::Date : R::Time;
            Var.DirectionChosen = true;
            ReadClockOffsets(*var);
            FillPictureLists(Var.VarKind);
            // The printer's clock cannot be offered without a picture of its own, so the choice is
            // dropped before the active list is used below.
            if (Var.PrinterPictures.Items.empty())
                Var.PrinterElement = false;
            const std::string current = var->OutputPicture ? var->OutputPicture->Text : std::string();
            TPictureChoice& list = Var.ActiveList();
            const bool listed = std::find(list.Items.begin(), list.Items.end(), current) != list.Items.end();
            // A picture that is not in the standard list is added when the barcode's format takes
            // it. Without this, SelectPicture would replace the user's picture with the first
            // item.
            if (!listed && !Var.PrinterElement && !current.empty() &&
                Barcode->CheckClockFormat(current, date, Work.CharsetFormat,
                                          Work.FixedLengthFlag ? int(Work.FixedLengthValue) : 0))
                list.Items.push_back(current);
            SelectPicture(current);
            // KindChanged uses this to select the same picture again after it has refilled the
            // lists.
            PictureText = Var.ActiveList().Current();
        }
    }

    // GS1-128 data: the identifiers of the barcode's function.
    if (Gs1Mode) {
        // The source choice is locked, because the GS1 identifiers supply the contents.
        General.Variable = false;
        General.SourceEnabled = false;
        General.ContentsEnabled = false;
        Ean->Clear();
        Gs1Function = nullptr;
        HumanText = nullptr;
        if (var && label) {
            // The function is found through its outputs, as the barcode is bound to one of them.
            for (TOperator* op : label->GetOperators())
                if (auto* fn = dynamic_cast<TEan128Operator*>(op); fn && FindVarById(fn->OutVars, var->ID)) {
                    Gs1Function = fn;
                    break;
                }
        }
        if (Gs1Function) {
            Ean->OpenSeparator = Gs1Function->LeftSeparator;
            Ean->CloseSeparator = Gs1Function->RightSeparator;
            const int count = std::clamp(int(Gs1Function->nVariables), 0, TEanWizData::MaxEntries);
            for (int i = 0; i < count; ++i) {
                // An identifier whose input variable is not found still gets an entry, so the
                // identifiers keep their number and order.
                TVar* input = FindVarById(Gs1Function->InVars, Gs1Function->VariableID[size_t(i)]);
                auto* entry = new TAppIDData(label, &Ean->WorkingVariables, input == nullptr);
                if (input)
                    entry->TakeVariableCopy(*input);
                entry->AppIdNumber = Gs1Function->AppID[size_t(i)];
                // The value is held to a single digit: a stored 12 becomes 9 and a stored -1
                // becomes 0.
                entry->ExtraValue = std::clamp(int(Gs1Function->Multiplier[size_t(i)]), 0, 9);
                entry->CheckDigitCalculated = Gs1Function->AutoCalcs[size_t(i)] ? 1 : 0;
                Ean->Append(entry);
            }
            // The general page shows the readable form of the data, not the value encoded in the
            // bars.
            if (TVar* text = Gs1Function->TextEAN) {
                TLumoContents shown;
                Gs1Function->GetOutputValue(text->ID, shown);
                General.Contents = shown;
                // Only the first object bound to the readable output is examined, and its
                // rectangle is kept so that PlaceHumanText can repaint the old area. Other objects
                // bound to the same output are picked up again by ReleaseGs1Function.
                for (TObject* o : label->GetObjects())
                    if (o->Type == ObjectText && o->Var && o->Var->ID == text->ID) {
                        HumanText = dynamic_cast<TText*>(o);
                        if (HumanText)
                            HumanTextRect = HumanText->Rect;
                        break;
                    }
            }
        }
    } else {
        General.SourceEnabled = true;
    }
    // The lists can still belong to another kind here, for instance when the tool and not an
    // existing variable chose a date or time.
    if (Var.IsClock() && Var.ListKind != Var.VarKind) {
        FillPictureLists(Var.VarKind);
        PictureText = Var.ActiveList().Current();
    }
}

// The order matters here. The start page is chosen before the base class sets up the window, and
// the records are written after it, because WriteControls does nothing until the window exists.
void TBarcodeWizard::SetupWindow()
{
    ChooseStartPage();
    CurrentPage = StartPage;
    TObjectWizard::SetupWindow();
    TLabelContext* label = GetLabel();
    // The engine learns the barcode once with empty contents.
    if (Barcode && label && label->GetBarServer()) {
        // The flag is cleared only for this call and put back afterwards, so Work keeps the user's
        // setting.
        const BYTE variable = Work.VariableContents;
        Work.VariableContents = 0;
        TAxisData x(true), y(false);
        TLSize size;
        label->GetBarServer()->ProcessBarcode(label->Output().ScreenScale, Work, u"", 0, x, y, size);
        Work.VariableContents = variable;
    }
    StartHistory(!VariableTool);
    InitRecords();
    SetCaption(BarcodeText(1206).c_str());
    // The controls must be filled before the handlers below run. Those handlers begin with
    // ReadControls, which would otherwise overwrite the fresh records with whatever the controls
    // held.
    WriteControls();
    RefreshNameAndLengths();
    SourceChanged();
    KindChanged();
    CounterLengthChanged();
    AttachContentsValidator();
    // A printer-kept clock takes at most 31 characters before and after.
    if (Barcode && Barcode->Var && Barcode->Var->InputType == VarPrinterClock) {
        ApplyPrinterClockAffixLimit(Var, ClockWord() & 0x04 ? 0x04 : 0);
        WriteControls();
    }
    ChangeProperty();
    UpdateClockSample();
    RollOverChanged();
    // For a barcode, Execute settles DefineFirst before it opens the window. This serves a window
    // that is set up without going through Execute.
    if (DefineFirst)
        DefineBarcode();
    HideCheckBoxes(false, false);
}

int TBarcodeWizard::Execute()
{
    // Opened to define first: the engine's dialog decides before the pages
    // are shown; an accepted definition that finishes ends the wizard.
    if (DefineFirst && Barcode) {
        // DefineBarcode and CanClose work on the records even without a window, so these must be
        // filled first.
        if (!RecordsLoaded)
            InitRecords();
        if (!DefineBarcode())
            return Cancelled;
        // Still set: the finish succeeded. Cleared: it was refused and the
        // pages open.
        if (DefineFirst)
            return Accepted;
    }
    return TObjectWizard::Execute();
}

// Without a window the records keep their values, which lets the checks run before the pages are
// shown.
void TBarcodeWizard::ReadControls()
{
    if (!IsWindow())
        return;
    General.Contents = ContentsEdit->GetText();
    General.Variable = VariableRadio->IsChecked();
    Pages->Read(Var);
}

void TBarcodeWizard::WriteControls()
{
    if (!IsWindow())
        return;
    ContentsEdit->SetTextLimit(UINT(General.ContentsLimit + 1));
    ContentsEdit->SetText(General.Contents.narrow());
    ContentsEdit->EnableWindow(General.ContentsEnabled && !General.Variable);
    KindNameEdit->SetText(General.KindName);
    WriteSourceChoice(General.Variable, General.SourceEnabled);
    Pages->Write(Var);
    // The start value may be longer neither than the counter nor than the barcode allows, and a
    // counter length below 1 counts as 1. With a contents limit of 13 and a counter length of 20,
    // the text limit becomes 14, one above the smaller number.
    Pages->StartValue->SetTextLimit(UINT(std::min(General.ContentsLimit, std::max(1, Var.CounterLength)) + 1));
    Pages->PromptLength->EnableWindow(General.LengthsEnabled);
    Pages->CounterLength->EnableWindow(General.LengthsEnabled);
    // A numeric-only barcode format leaves the numeric choice as the only one that can be picked.
    Pages->AnyRadio->EnableWindow(!General.FormatLocked);
    Pages->ThirdRadio->EnableWindow(!General.FormatLocked);
}

// Filters typing for fixed contents only. When the value comes from a variable, or the format is
// unknown, a validator attached earlier is removed.
void TBarcodeWizard::AttachContentsValidator()
{
    if (!IsWindow())
        return;
    if (!General.Variable && CharFormat)
        CharFormat->AttachValidator(*ContentsEdit, false, Work.LineBreaksAllowed != 0, false);
    else
        ContentsEdit->SetValidator(nullptr);
}

// ---------------------------------------------------------------- pages

int TBarcodeWizard::GetHelpTopic()
{
    const int topic = TObjectWizard::GetHelpTopic();
    if (CurrentPage == PageCounterAdvanced && Var.VarKind == R::Time)
        return topic + 1;
    return VariableHelpTopic(topic);
}

tagWIZTOP_CONTROL TBarcodeWizard::GetV3Controls(int page)
{
    tagWIZTOP_CONTROL controls = TObjectWizard::GetV3Controls(page);
    if (page == PageClock) {
        // Date and time share one page, so its heading and text follow the chosen kind.
        const bool date = Var.VarKind == R::Date;
        controls.TitleId = date ? 1426 : 1428;
        controls.TextId = date ? 1427 : 1429;
    }
    return controls;
}

bool TBarcodeWizard::CanGoNext()
{
    // A GS1 kind can go on even without a variable choice, because NextClicked then opens the GS1
    // wizard instead of the next page.
    if (CurrentPage == PageGeneral) {
        return VariableChoiceShown() || IsGs1Kind(Work.BarcodeType);
    }
    return CurrentPage < PageAdvanced;
}

// GS1 data needs at least one identifier before the wizard can end.
bool TBarcodeWizard::CanFinish()
{
    return !(IsGs1Kind(Work.BarcodeType) && Ean->Count == 0);
}

void TBarcodeWizard::NextClicked()
{
    if (CurrentPage == PageGeneral && IsGs1Kind(Work.BarcodeType)) {
        RunGs1Wizard();
        return;
    }
    TObjectWizard::NextClicked();
}

// The printer choice appears in two places. On the advanced counter page it needs a numeric format
// and printer support for counters. On the clock page it needs bit 0x08, a barcode kind that takes
// a printer clock and at least one printer picture that fits.
bool TBarcodeWizard::IsPrinterElementVisible()
{
    TLabelContext* label = GetLabel();
    const TCounterLimits limits = label ? ReadCounterLimits(*label) : TCounterLimits();
    if (PrinterElementsPossible && CurrentPage == PageCounterAdvanced && limits.Support != 0 && Var.FormatChosen &&
        Var.Format == R::Numeric)
        return true;
    return Var.IsClock() && CurrentPage == PageClock && (ClockWord() & 0x08) && Work.PrinterClockAllowed &&
           !Work.PrinterClockRefused && !Var.PrinterPictures.Items.empty();
}

// Shows or hides controls after the base class has updated the page. It has to run again whenever
// the kind, the page or the printer choice changes, since all three decide what is visible.
void TBarcodeWizard::ChangeProperty()
{
    TObjectWizard::ChangeProperty();
    HideCheckBoxes(false, false);
    if (!IsWindow())
        return;
    const bool date = Var.VarKind == R::Date, time = Var.VarKind == R::Time;
    const int clockWord = ClockWord();
    // The program's own clock always has offset fields, while a clock kept by the printer has them
    // only with bit 0x10.
    const bool offsets = !Var.PrinterElement || (clockWord & 0x10);
    if (CurrentPage == PageClock) {
        Pages->PrinterList->ShowWindow(Var.PrinterElement ? SW_SHOW : SW_HIDE);
        Pages->ProgramList->ShowWindow(Var.PrinterElement ? SW_HIDE : SW_SHOW);
    }
    for (TWindow* w : {static_cast<TWindow*>(Pages->Days), static_cast<TWindow*>(Pages->Months),
                       static_cast<TWindow*>(Pages->Years)})
        w->ShowWindow(date && offsets ? SW_SHOW : SW_HIDE);
    for (TWindow* w : {static_cast<TWindow*>(Pages->Seconds), static_cast<TWindow*>(Pages->Minutes),
                       static_cast<TWindow*>(Pages->Hours)})
        w->ShowWindow(time && offsets ? SW_SHOW : SW_HIDE);
    // The variable pages also carry currency and rounding controls, which stay hidden in this
    // wizard.
    for (TWindow* w : {static_cast<TWindow*>(Pages->CurrencyRadio), static_cast<TWindow*>(Pages->CurrencyFrom),
                       static_cast<TWindow*>(Pages->CurrencyTo), static_cast<TWindow*>(Pages->Rounding)})
        w->ShowWindow(SW_HIDE);
    Pages->PrinterElement->ShowWindow(IsPrinterElementVisible() ? SW_SHOW : SW_HIDE);
}

void TBarcodeWizard::SaveUsage()
{
    StoreUsageBit(WizardBarcode);
}

// ---------------------------------------------------------------- handlers

void TBarcodeWizard::SourceChanged()
{
    // The controls are read first, so that the radio button just clicked decides whether the
    // contents can be typed.
    ReadControls();
    General.ContentsEnabled = !General.Variable && !IsGs1Kind(Work.BarcodeType);
    if (IsWindow())
        ContentsEdit->EnableWindow(General.ContentsEnabled);
    AttachContentsValidator();
    ChangeProperty();
    UpdateButtons();
}

void TBarcodeWizard::KindChanged()
{
    ReadControls();
    if (Var.VarKind == R::Prompted && !Var.FormatChosen) {
        Var.Format = R::AnyCharacter;
        Var.FormatChosen = true;
    }
    // A counter is numeric whatever was chosen before, whereas a prompt keeps a format already
    // chosen.
    if (Var.VarKind == R::Counter) {
        Var.Format = R::Numeric;
        Var.FormatChosen = true;
    }
    const int clockWord = ClockWord();
    if (Var.VarKind == R::Counter || Var.VarKind == R::Prompted) {
        if (!PrinterElementsPossible)
            Var.PrinterElement = false;
        // The emptied list makes the branch below fill it again when the user returns to a date or
        // time.
        Var.ActiveList() = TPictureChoice();
    } else if (Var.IsClock() && (Var.ListKind != Var.VarKind || Var.ActiveList().Items.empty())) {
        FillPictureLists(Var.VarKind);
        if ((Var.PrinterElement && Var.PrinterPictures.Items.empty()) || !(clockWord & 0x08) ||
            (!Work.PrinterClockAllowed && Work.PrinterClockRefused))
            Var.PrinterElement = false;
        // The picture used before comes back if the refilled list still has it; otherwise the
        // first item is taken.
        SelectPicture(PictureText);
    }
    // The mark on the barcode is cleared along with the choice on the page, so the two do not
    // disagree.
    if (!PrinterElementsPossible && Var.VarKind == R::Counter) {
        Var.PrinterElement = false;
        SetPrinterFlag(false);
    }
    WriteControls();
    // One check box serves clocks and counters, so its wording changes: 9157 for a clock,
    // otherwise 9194 or 9156 depending on bit 0x20.
    const int caption = Var.IsClock() ? 9157 : (BarcodeCapsWord() & 0x20) ? 9194 : 9156;
    if (IsWindow())
        Pages->PrinterElement->SetWindowText(BarcodeText(UINT(caption)).c_str());
    ChangeProperty();
    UpdateCounterSample();
}

void TBarcodeWizard::PrinterElementChanged()
{
    ReadControls();
    if (CurrentPage == PageClock && Var.IsClock()) {
        // A position in one list means nothing in the other, so the newly active list starts at
        // its first item.
        TPictureChoice& list = Var.ActiveList();
        list.Selected = list.Items.empty() ? -1 : 0;
        list.Text = list.Current();
    }
    PictureText = Var.ActiveList().Current();
    WriteControls();
    ChangeProperty();
    UpdateClockSample();
}

// Tests the chosen picture against the barcode's format and replaces a refused one with the first
// item of the list, so that the sample is not left on a picture the barcode cannot take.
void TBarcodeWizard::CheckPicture()
{
    ReadControls();
    const std::string text = Var.ActiveList().Current();
    // An empty choice is no error yet; CheckEntries refuses it when the user finishes.
    if (text.empty()) {
        if (Var.PrinterElement && !Var.PrinterPictures.Items.empty())
            Var.PrinterPictures.Selected = 0;
        WriteControls();
        UpdateClockSample();
        return;
    }
    const int length = Work.FixedLengthFlag ? int(Work.FixedLengthValue) : 0;
    if (Barcode && !Barcode->CheckClockFormat(text, Var.VarKind == R::Date, Work.CharsetFormat, length)) {
        // The message names the format, so it is shown only when the label knows that format. The
        // picture is replaced either way.
        if (const TFormat* format = GetLabel() ? FindFormatById(GetLabel()->GetFormats(), Work.CharsetFormat)
                                               : nullptr) {
            ExtLumoError().AddCode(15011,
                                   TLumoContents("FormatName=" + format->Name.narrow() + "\r\nContents=" + text));
            ShowMessageById(GetHandle(), msg::PictureBreaksFormat);
        }
        TPictureChoice& list = Var.ActiveList();
        list.Selected = list.Items.empty() ? -1 : 0;
        list.Text = list.Current();
        WriteControls();
        if (IsWindow())
            Pages->PrinterList->SetFocus();
    }
    UpdateClockSample();
}

void TBarcodeWizard::RefreshNameAndLengths()
{
    if (TLabelBarServer* server = GetLabel() ? GetLabel()->GetBarServer() : nullptr)
        server->GetBarcodeName(Work.BarcodeType, General.KindName);
    // A value below 1 means that no length is given and yields 255, while large values are capped.
    // For example, 0 gives 255, 13 gives 13 and 5000 gives 4096.
    const int limit = Work.FixedLengthValue < 1 ? 255 : std::min(4096, int(Work.FixedLengthValue));
    General.ContentsLimit = limit;
    // Entries longer than the new limit lose their end: with a limit of 12, a text of 15
    // characters keeps the first 12.
    if (General.Contents.length() > limit)
        General.Contents = General.Contents.narrow().substr(0, size_t(limit));
    if (int(Var.StartValue.size()) > limit)
        Var.StartValue.resize(size_t(limit));
    General.LengthsEnabled = !Work.FixedLengthFlag;
    // A fixed length other than 255 goes into both length fields, which WriteControls then
    // disables.
    if (Work.FixedLengthFlag && limit != 255)
        Var.PromptLength = Var.CounterLength = limit;
    General.FormatLocked = Work.CharsetFormat == 1;
    if (General.FormatLocked) {
        Var.Format = R::Numeric;
        Var.FormatChosen = true;
    }
    WriteControls();
}

// Runs the engine's dialog on Work and, when it is accepted, brings the records, the character
// format and the printer choices in line with the new kind. With DefineFirst set it also tries to
// finish at once. If that is refused, DefineFirst is cleared and the pages are used as normal. The
// result says whether the definition was accepted, not whether the wizard has finished.
bool TBarcodeWizard::DefineBarcode()
{
    TLabelContext* label = GetLabel();
    TLabelBarServer* server = label ? label->GetBarServer() : nullptr;
    if (!server)
        return false;
    ReadControls();
    // The dialog changes Work in place, so the old kind and the old clock refusal are kept for the
    // comparison below.
    const int oldType = Work.BarcodeType;
    const bool wasGs1 = IsGs1Kind(oldType);
    const BYTE oldRefused = Work.PrinterClockRefused;
    bool preview = DeskTop.PreviewBarcode;
    // The engine asks for a font through this callback. The choice is copied into the record the
    // library's dialog works on, and copied back only when that dialog does not return 0.
    server->SetFontCallback([](HWND owner, TBarFontChoice& choice) {
        TLBarsFontRecord record;
        record.PrinterDC = choice.PrinterDC;
        record.Font = choice.Font;
        record.PointSize = choice.PointSize;
        record.Color = choice.Color;
        if (BarsLibrary.SelectFontDialog(owner, &record) == 0)
            return false;
        choice.Font = record.Font;
        choice.PointSize = record.PointSize;
        choice.Color = record.Color;
        return true;
    });
    const bool accepted =
        server->DefineBarcode(label->Output().ScreenScale, Work, this, label->GetUnitType(), preview) == 0;
    if (accepted) {
        RefreshNameAndLengths();
        TFormat* format = FindFormatById(label->GetFormats(), Work.CharsetFormat);
        if (!General.Variable && format) {
            TLumoContents text = General.Contents;
            if (text.length() > 4096)
                text = text.narrow().substr(0, 4096);
            std::string kept;
            bool dropped = false;
            TPicture none;
            // The fixed contents are tested one character at a time: under a digits-only format,
            // 12A4 becomes 124. Rules that concern the whole text, such as its length, are left to
            // the engine's check when the wizard finishes.
            for (char c : text.narrow()) {
                if (format->IsValidText(TLumoContents(std::string(1, c)), none))
                    kept += c;
                else
                    dropped = true;
            }
            if (dropped) {
                General.Contents = kept;
                WriteControls();
                ShowMessageById(GetHandle(), msg::CharactersRemoved);
            }
        }
        CharFormat = format;
        // The preview option can be changed in the engine's dialog, and the preferences are saved
        // only when it was.
        if (preview != DeskTop.PreviewBarcode) {
            DeskTop.PreviewBarcode = preview;
            DeskTop.SavePreferences(false);
        }
        if (IsGs1Kind(Work.BarcodeType)) {
            General.Variable = false;
            General.SourceEnabled = false;
            General.ContentsEnabled = false;
            Gs1Mode = true;
        } else {
            if (wasGs1)
                General.Variable = false;
            General.SourceEnabled = true;
            General.ContentsEnabled = !General.Variable;
        }
        WriteControls();
        AttachContentsValidator();
        // DefineFirst stays set when the finish succeeds, which is how Execute recognises that no
        // pages are needed. Without a window there is no dialog to end.
        if (DefineFirst) {
            if (CanClose()) {
                if (IsWindow())
                    EndDialog(IDOK);
                return true;
            }
            DefineFirst = false;
        }
        SourceChanged();
        // A new kind, or a changed refusal of the printer clock, can alter what the printer may
        // keep, so the printer choice and the picture lists are worked out again.
        if (oldType != Work.BarcodeType || oldRefused != Work.PrinterClockRefused) {
            PrinterElementsPossible = Work.PrinterElement && (BarcodeCapsWord() & 0x01);
            if (!Work.PrinterClockAllowed || Work.PrinterClockRefused)
                Var.PrinterElement = false;
            // The picture is remembered before the lists are rebuilt and selected again
            // afterwards, if it is still offered.
            const std::string kept = Var.ActiveList().Current();
            if (Var.IsClock())
                FillPictureLists(Var.VarKind);
            if (Var.PrinterPictures.Items.empty())
                Var.PrinterElement = false;
            if (Var.VarKind == R::Counter && !PrinterElementsPossible) {
                Var.PrinterElement = false;
                SetPrinterFlag(false);
            }
            if (Var.IsClock())
                SelectPicture(kept);
            PictureText = Var.ActiveList().Current();
            WriteControls();
        }
    }
    // Cancelling the first definition cancels the whole wizard. Without a window, Execute does the
    // same by returning Cancelled.
    if (DefineFirst && !accepted && IsWindow())
        EndDialog(IDCANCEL);
    ChangeProperty();
    return accepted;
}

int TBarcodeWizard::RunGs1Wizard()
{
    ReadControls();
    // Kind 29 switches the data to SSCC mode, and BuildGs1Function then names the function SSCC
    // instead of Ean.
    if (Work.BarcodeType == 29)
        Ean->SSCCMode = 1;
    TEanWizzard wizard(this, GetLabel(), *Ean);
    const int result = wizard.Execute();
    // Both Back and Finish take over the readable text. Finish also ends this wizard when there is
    // at least one identifier, and Cancel in the inner wizard cancels this one too.
    if (result == TEanWizzard::ResultBack || result == TEanWizzard::ResultFinish) {
        General.Contents = Ean->ReadableText;
        WriteControls();
        ChangeProperty();
        if (result == TEanWizzard::ResultFinish && CanFinish())
            CmOk();
    } else if (result == TEanWizzard::ResultCancel) {
        EndDialog(IDCANCEL);
    } else {
        ChangeProperty();
    }
    return result;
}

// ---------------------------------------------------------------- finish checks

int TBarcodeWizard::FindMissingEntry(int& control) const
{
    // The result is a message number, with 0 for nothing missing, and control receives the field
    // to go to. GS1 data passes here, since CheckEntries tests the number of identifiers itself.
    control = 0;
    const bool gs1 = IsGs1Kind(Work.BarcodeType);
    if (!General.Variable && !gs1) {
        // The comma operator sets the control and then returns 1010.
        if (General.Contents.empty())
            return control = IdContents, 1010;
        return 0;
    }
    if (gs1)
        return 0;
    return FindMissingVariableEntry(control);
}

std::vector<int> TBarcodeWizard::PrinterCounterProblems()
{
    // The counter of this barcode, unless the printer keeps it already, and
    // those the printer keeps.
    int elements = Barcode && !Barcode->PrinterSideVariable ? 1 : 0;
    // CanClose clears this barcode's own flag before the checks, so the barcode is counted once
    // above and not a second time here. With two other objects kept by the printer, the total is
    // 3.
    if (TLabelContext* label = GetLabel())
        for (TObject* o : label->GetObjects())
            if (o->PrinterSideVariable)
                ++elements;
    return CounterLimitProblems(BarcodeCapsWord(), elements, true);
}

// Gathers the reasons instead of stopping at the first, so that CheckEntries can add them to the
// error details together. An empty list lets the printer keep the clock.
std::vector<int> TBarcodeWizard::PrinterClockProblems()
{
    std::vector<int> codes;
    const int clockWord = ClockWord();
    if ((clockWord & 0x08) == 0)
        codes.push_back(1527);
    if (Var.VarKind == R::Date && Var.Days > 0 && (clockWord & 0x10) == 0)
        codes.push_back(1526);
    // The printer adds at most 31 characters before and after its clock.
    if (((!Var.Prefix.empty() || !Var.Suffix.empty()) && (clockWord & 0x20) == 0) || Var.Prefix.length() > 31 ||
        Var.Suffix.length() > 31)
        codes.push_back(1525);
    return codes;
}

// Runs the text through the engine with the settings in Work; 0 means accepted. It also returns 0
// when the label has no engine, so finishing is not blocked then. With addDetails the engine's
// reason goes into the error details for the message that follows.
int TBarcodeWizard::CheckWithEngine(const TLumoContents& text, bool addDetails)
{
    TLabelContext* label = GetLabel();
    TLabelBarServer* server = label ? label->GetBarServer() : nullptr;
    if (!server)
        return 0;
    // This string has to outlive both engine calls, which receive a pointer into it. The length
    // passed counts UTF-16 units, so a character outside the basic plane counts as two.
    const std::u16string wide = text.wide();
    TAxisData x(true), y(false);
    TLSize size;
    const int result = server->ProcessBarcode(label->Output().ScreenScale, Work, reinterpret_cast<const WCHAR*>(wide.c_str()),
                                              int(wide.size()), x, y, size);
    if (result == 0 || !addDetails)
        return result;
    {
        // The engine's reason names what the kind takes (lengths, digits,
        // check digits), whatever the refusal.
        char buffer[513] = {};
        // The buffer is one byte longer than the size passed, so its last byte stays zero even
        // when the text fills it.
        server->GetAdvancedError(Work, reinterpret_cast<const WCHAR*>(wide.c_str()), int(wide.size()), buffer, 512, 0);
        if (buffer[0])
            ExtLumoError().AddMessage(TLumoContents(std::string(buffer)), TLumoContents("Barcode Module"));
    }
    if (result >= 20 && result <= 25)
        ExtLumoError().AddCode(15016, TLumoContents("Contents=" + text.narrow()));
    return result;
}

// ---------------------------------------------------------------- finish: data source

TVar* TBarcodeWizard::MakeVariable()
{
    // The result belongs to the caller. MakeNewVariable holds it in a unique pointer, and it gets
    // its number and name only in BindMadeVariable.
    TVar* made;
    if (Var.VarKind == R::Counter || Var.VarKind == R::Prompted) {
        TPromptVar* v = MakePromptVariable();
        if (Var.VarKind == R::Counter) {
            // The counter keeps its prompt only while it offers its value,
            // and a value goes on one label at least.
            if (!Var.CounterPrompt)
                v->Prompt.clear();
            v->Count = std::max(1, Var.LabelsPerValue);
        }
        made = v;
    } else {
        made = MakeClockVariable(UsesClockOffsets(Var, ClockWord()));
    }
    made->Prefix = Var.Prefix;
    made->Suffix = Var.Suffix;
    return made;
}

// Turns the entries of the GS1 wizard into a function whose input variables are linked both ways:
// the function lists its inputs, and each input lists the function as a consumer. The caller still
// has to add the function to the label's operators, which BuildGs1Source does.
TEan128Operator* TBarcodeWizard::BuildGs1Function(TVars& list, int32_t functionId)
{
    TLabelContext* label = GetLabel();
    auto* fn = new TEan128Operator(*label, functionId, list, true);
    std::snprintf(fn->Name, sizeof fn->Name, Ean->SSCCMode ? "SSCC %d" : "Ean %d", int(functionId));
    fn->LeftSeparator = Ean->OpenSeparator;
    fn->RightSeparator = Ean->CloseSeparator;
    const int count = std::min(Ean->Count, TEanWizData::MaxEntries);
    fn->nVariables = count;
    int dataLength = 0, textLength = 0;
    for (int i = 0; i < count; ++i) {
        TAppIDData* entry = Ean->Entries[size_t(i)];
        const TAppID* id = entry->GetAppID();
        TVar* input = entry->Variable;
        // Prompted and plain variables go into the label as copies, while variables of other kinds
        // are linked directly.
        if (input && (input->InputType == VarPrompted || input->InputType == VarPlain)) {
            auto* copy = new TPromptVar(*entry->Variable);
            // The use count and consumers belong to the variable that was copied, so the copy
            // starts without them.
            copy->UseCount = 0;
            copy->GetConsumers().clear();
            copy->ID = FirstFreeVarIdInLists(list, label->GetVariables(), 0);
            // A name taken already gets the first free number. Names are
            // compared whole: two names alike in 8-bit form are two names.
            const TLumoContents name = id ? TLumoContents(id->Description) : copy->WholeLongName();
            const auto taken = [&](const TLumoContents& candidate) {
                return FindVarByWholeName(list, candidate, -1, {.eightBitAlone = false}) ||
                       FindVarByWholeName(label->GetVariables(), candidate, -1, {.eightBitAlone = false});
            };
            TLumoContents chosen = name;
            // If Batch is taken, Batch1 is tried next, then Batch2, until a name is free.
            for (int n = 1; taken(chosen); ++n)
                chosen = name + TLumoContents(std::to_string(n));
            copy->SetWholeLongName(chosen);
            // Adding the copy at once makes its number and name count as taken for the next entry.
            list.Add(copy);
            input = copy;
        }
        fn->AppID[size_t(i)] = entry->AppIdNumber;
        // An identifier without an input variable is marked with -1.
        fn->VariableID[size_t(i)] = input ? input->ID : -1;
        fn->Multiplier[size_t(i)] = entry->ExtraValue;
        fn->AutoCalcs[size_t(i)] = entry->CheckDigitCalculated != 0;
        if (input) {
            fn->InVars.Add(input);
            input->GetConsumers().push_back(fn);
        }
        // An unknown identifier is counted as 10 characters. Two identifiers with maximum lengths
        // 16 and 8 give a data length of 24, and with both separators in use a text length of 28.
        dataLength += id ? int(id->MaxLen) : 10;
        textLength += id ? int(id->MaxLen) : 10;
        textLength += (fn->LeftSeparator ? 1 : 0) + (fn->RightSeparator ? 1 : 0);
    }
    fn->EAN->Length = dataLength;
    fn->TextEAN->Length = textLength;
    fn->EAN->Gs1Output = fn->TextEAN->Gs1Output = true;
    return fn;
}

// Takes the old function apart, together with its outputs and the inputs nothing else uses.
// Objects other than the barcode that showed an output are unbound and handed back in the two
// lists, from which BuildGs1Source binds them to the new outputs. Nothing here can be restored, so
// it must run only after the checks have passed.
void TBarcodeWizard::ReleaseGs1Function(std::vector<TObject*>& dataObjects, std::vector<TObject*>& textObjects)
{
    TLabelContext* label = GetLabel();
    TEan128Operator* fn = Gs1Function;
    if (!fn)
        return;
    TVars& vars = label->GetVariables();
    // The inputs lose this consumer; those nothing else uses go.
    std::vector<TVar*> scratch(fn->InVars.begin(), fn->InVars.end());
    // The link has to go before the test below, so that the function being removed no longer
    // counts as a user of its inputs.
    for (TVar* v : scratch)
        v->GetConsumers().Detach(fn);
    // Deleting one variable may leave another unused, so the passes repeat until one of them
    // removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (auto it = scratch.begin(); it != scratch.end();) {
            TVar* v = *it;
            // The barcode itself does not count, because its binding is about to be replaced.
            const bool bound = std::any_of(label->GetObjects().begin(), label->GetObjects().end(),
                                           [&](TObject* o) { return o->Var == v && o != Barcode; });
            if (!v->IsUsed(true) && !bound) {
                it = scratch.erase(it);
                vars.Detach(v);
                delete v;
                removed = true;
            } else {
                ++it;
            }
        }
    }
    // The numbers are read while the outputs still exist. The objects found by them must be
    // unbound before the outputs are deleted, or they would keep pointers to freed variables.
    const int32_t dataId = fn->EAN ? fn->EAN->ID : -1, textId = fn->TextEAN ? fn->TextEAN->ID : -1;
    for (TObject* o : label->GetObjects()) {
        if (o == Barcode || !o->Var)
            continue;
        if (o->Var->ID == dataId)
            dataObjects.push_back(o);
        else if (o->Var->ID == textId)
            textObjects.push_back(o);
    }
    for (TObject* o : dataObjects)
        Unbind(*o);
    for (TObject* o : textObjects)
        Unbind(*o);
    if (Barcode->Var && (Barcode->Var->ID == dataId || Barcode->Var->ID == textId))
        Unbind(*Barcode);
    for (TVar* out : {fn->EAN, fn->TextEAN})
        if (out) {
            vars.Detach(out);
            delete out;
        }
    // The operator must hold no pointer to the variables just deleted when it is deleted itself.
    fn->EAN = fn->TextEAN = nullptr;
    fn->InVars.Clear();
    fn->OutVars.Clear();
    label->GetOperators().Detach(fn);
    delete fn;
    Gs1Function = nullptr;
}

void TBarcodeWizard::ReleaseOldVariable()
{
    TVar* old = Barcode->Var;
    if (!old)
        return;
    // The barcode lets go first, so that it does not count as a user in the tests below.
    Unbind(*Barcode);
    // An output belongs to its function and is not deleted here.
    if (old->InputType == VarFunctionOutput && old->GetSourceOperator())
        return;
    // Another object or a function may still use it.
    if (!old->IsUsed(true) && !old->IsBoundToObject(GetLabel())) {
        GetLabel()->GetVariables().Detach(old);
        delete old;
    }
}

// Shows the GS1 data in readable form next to the barcode. The text object found when the wizard
// opened is used again; without one, a new object is made at the barcode's lower left corner.
void TBarcodeWizard::PlaceHumanText(TEan128Operator& function, const RECT& textRectAtStart)
{
    TLabelContext* label = GetLabel();
    TLumoContents shown;
    function.GetOutputValue(function.TextEAN->ID, shown);
    TText* text = HumanText;
    if (text) {
        // BuildGs1Source may already have bound this text to the new output. Binding it again
        // would repeat work already done, so it happens only when the variable differs.
        if (text->Var != function.TextEAN) {
            Unbind(*text);
            Bind(*text, function.TextEAN);
        }
        text->SetContents(shown, -1, -1);
    } else {
        text = new TText(label, label->NextObjectId(), Barcode->Rect.left, Barcode->Rect.bottom);
        text->Rotation = 0;
        text->UnitsFromRect();
        text->LoadDefaults();
        // The height and width of the barcode's own text, in tenths of a
        // point.
        const int resolution = std::max(1, int(Work.FontResolution));
        // Windows font heights may be negative, hence the absolute value. A height of -50 at a
        // resolution of 300 gives 50 * 720 / 300 = 120, which is 12 points, and the result never
        // falls below one point.
        text->FontHeight = std::max(10, int(std::abs(Work.TextFont.lfHeight)) * 720 / resolution);
        text->FontWidth = int(std::abs(Work.TextFont.lfWidth)) * 720 / resolution;
        text->UpdatePrinterMetrics();
        text->SetContents(shown, -1, -1);
        Bind(*text, function.TextEAN);
        text->RecalcSize();
        const int32_t barcodeWidth = Barcode->Rect.right - Barcode->Rect.left;
        const int32_t textWidth = text->Rect.right - text->Rect.left;
        // A narrower text is centred under the barcode: widths of 300 and 400 shift it by 50. A
        // wider text stays at the left edge.
        if (textWidth < barcodeWidth)
            OffsetRect(&text->Rect, (barcodeWidth - textWidth) / 2, 0);
        text->SetSelected(true);
        label->AddObject(text, false);
        HumanText = text;
    }
    if (text->EditState != EditSelected) {
        label->RemoveObject(text, false);
        text->SetSelected(true);
        label->AddObject(text, false);
    }
    if (HasView(label)) {
        label->InvalidateObjectArea(*text);
        // The area the text covered at the start is repainted as well, because a text that has
        // moved or shrunk would leave its old image there.
        RECT before = label->LabelToDeviceRect(textRectAtStart);
        InflateRect(&before, ObjectScreenReach, ObjectScreenReach);
        LabelWindow(label)->InvalidateRect(before, true);
    }
}

// Undoes the flags that CanClose changed for the checks, turns to the page that holds the given
// control and shows the message last, when that page is already visible. It returns false so that
// a check can return its result directly. A control of 0 leaves the page as it is.
bool TBarcodeWizard::RefuseFinish(int control, int message)
{
    Barcode->PrinterSideVariable = Restore.PrinterFlag;
    Barcode->Data.OptionBits = Restore.OptionBits;
    Work.VariableContents = Restore.VariableContents;
    if (control && IsWindow()) {
        if (TWindow* w = GetDlgItem(control)) {
            const int page = PageOf(w);
            if (page >= 0 && page != CurrentPage) {
                PreviousPage = CurrentPage;
                CurrentPage = page;
                ChangeProperty();
            }
            w->SetFocus();
        }
    }
    if (message)
        ShowMessageById(GetHandle(), message);
    return false;
}

// Checks the entries without touching the label's data source, and the first refusal ends the
// checks. printerCounter becomes true only when the user wants the printer to keep a counter and
// PrinterCounterProblems finds nothing against it.
bool TBarcodeWizard::CheckEntries(bool gs1, bool& printerCounter)
{
    TExtLumoError& errors = ExtLumoError();
    const bool variable = General.Variable && !gs1;
    int control = 0;
    if (const int message = FindMissingEntry(control))
        return RefuseFinish(control, message);
    if (variable && Var.VarKind == R::Counter) {
        // The engine sees the counter's first value with prefix and suffix.
        Work.VariableContents = 0;
        // With the prefix A, the start value 001 and the suffix Z, the engine is asked about
        // A001Z. The flag is cleared above so that it judges this as fixed text.
        const TLumoContents sample(Var.Prefix.narrow() + Var.StartValue + Var.Suffix.narrow());
        if (CheckWithEngine(sample, true))
            return RefuseFinish(0, 1150);
        Work.VariableContents = 1;
        if (Var.CounterPrompt && Var.CounterPromptText.empty())
            return RefuseFinish(P::IdCounterPromptText, 1200);
    }
    if (variable && Var.IsClock()) {
        if (Var.ActiveList().Current().empty())
            return RefuseFinish(Var.PrinterElement ? P::IdPrinterList : P::IdProgramList, 1202);
        if (Var.PrinterElement && (!Work.PrinterClockAllowed || Work.PrinterClockRefused)) {
            // This barcode cannot take a date or time the printer keeps.
            errors.AddCode(15039, TLumoContents());
            return RefuseFinish(IdDefine, 1528);
        }
    }
    printerCounter = false;
    if (variable && Var.PrinterElement && (Var.VarKind == R::Counter || Var.IsClock())) {
        const bool counter = Var.VarKind == R::Counter;
        if (counter)
            errors.Clear();
        const std::vector<int> codes = counter ? PrinterCounterProblems() : PrinterClockProblems();
        if (!codes.empty()) {
            for (int code : codes)
                errors.AddCode(code, TLumoContents());
            // The choice is switched off before the refusal, so a second OK passes this check and
            // goes on without the printer keeping the value.
            Var.PrinterElement = false;
            WriteControls();
            return RefuseFinish(P::IdPrinterElement, counter ? 1335 : 1528);
        }
        printerCounter = counter;
    }
    if (gs1 && Ean->Count == 0)
        return RefuseFinish(0, 1150);
    if (!General.Variable && !gs1) {
        // The engine has to see the real characters, not the encoded form in which the user types
        // them.
        const TLumoContents expanded = ExpandSpecialCharacters(General.Contents, !General.Contents.is_wide());
        if (CheckWithEngine(expanded, true))
            return RefuseFinish(0, 1150);
    }
    return true;
}

// Makes the variable and tries it out before anything is released. After a refusal, the caller's
// unique pointer deletes it. Fixed contents and GS1 data return true with made left empty.
bool TBarcodeWizard::MakeNewVariable(bool variable, std::unique_ptr<TVar>& made)
{
    if (!variable || Var.VarKind == R::None)
        return true;
    made.reset(MakeVariable());
    if (Var.IsClock() && Var.PrinterElement && (ClockWord() & 0x18))
        made->InputType = VarPrinterClock;
    // The edited settings take the place of the barcode's own during the trial only. The old ones
    // are back before the result is examined, so a refusal does not leave new settings in the
    // barcode.
    TBarcodeData kept = Barcode->Data;
    Barcode->Data = Work;
    const bool accepted = Barcode->BindVariable(made.get(), false);
    Barcode->Data = kept;
    if (!accepted)
        return RefuseFinish(0, 1049);
    TLumoContents value;
    made->GetDisplayValue(value, true, false);
    // A clock the printer keeps is not tried with the engine; CanClose makes the same exception at
    // the end.
    if (made->InputType != VarPrinterClock && CheckWithEngine(value, false))
        return RefuseFinish(0, 1150);
    return true;
}

// Builds the new function, binds the barcode to its data output and binds the objects that
// followed the old outputs to the matching new ones. The old function must be released first, as
// that is what fills the two lists.
void TBarcodeWizard::BuildGs1Source(const std::vector<TObject*>& dataObjects, const std::vector<TObject*>& textObjects)
{
    TLabelContext* label = GetLabel();
    TEan128Operator* fn = BuildGs1Function(label->GetVariables(), FirstFreeOperatorId(label->GetOperators()));
    OperatorListAdd(label->GetOperators(), fn);
    Bind(*Barcode, fn->EAN);
    TLumoContents dataValue, textValue;
    fn->GetOutputValue(fn->EAN->ID, dataValue);
    fn->GetOutputValue(fn->TextEAN->ID, textValue);
    for (TObject* o : dataObjects) {
        Bind(*o, fn->EAN);
        // The other objects are always bound again, but their contents are refreshed only when a
        // window shows the label.
        if (HasView(label)) {
            o->SetContents(dataValue, -1, -1);
            label->InvalidateObjectArea(*o);
        }
    }
    for (TObject* o : textObjects) {
        Bind(*o, fn->TextEAN);
        if (HasView(label)) {
            o->SetContents(textValue, -1, -1);
            label->InvalidateObjectArea(*o);
        }
    }
    Barcode->Contents = dataValue;
    // The settings and contents have to be in place before the size is worked out, and the size
    // before the readable text is placed, since PlaceHumanText positions a new text by the
    // barcode's rectangle.
    Barcode->Data = Work;
    Barcode->RecalcSize();
    if (Work.BarcodeType != 72 && Work.BarcodeType != 76)
        PlaceHumanText(*fn, HumanTextRect);
    Gs1Mode = true;
    Gs1Function = fn;
}

// Takes over the variable, which from here on is kept in the label's list.
void TBarcodeWizard::BindMadeVariable(TVar* made)
{
    TVars& vars = GetLabel()->GetVariables();
    // The number is the lowest one free now that the old source is gone.
    const bool clock = made->InputType == VarClock || made->InputType == VarPrinterClock;
    made->ID = FirstFreeVarId(vars, 0);
    // Counters get the prompt name too: number 7 becomes PromptV7, while a clock becomes ClockV7.
    // CanClose replaces this with the barcode's own name if it has one.
    made->LongName = (clock ? "ClockV" : "PromptV") + std::to_string(made->ID);
    Bind(*Barcode, made);
    Barcode->Data = Work;
    vars.Add(made);
    TLumoContents value;
    made->GetDisplayValue(value, true, false);
    Barcode->Contents = value;
    ShowValueInOtherObjects(*made, value);
}

// Finishes in two stages. Until the checks have passed, the old data source stays in place and a
// refusal only has to restore a few flags. After that the old source is deleted and the new one
// bound. Once Finished is set, a further call returns at once, since running again would release
// the source just made.
bool TBarcodeWizard::CanClose()
{
    if (!Barcode || !GetLabel())
        return TObjectWizard::CanClose();
    // The data source is made once; closing after that asks again.
    if (Finished)
        return true;
    ReadControls();
    // The printer flag is cleared while the checks run and set again when
    // the printer can still keep the variable; a refusal restores it.
    Restore = TFinishRestore{Barcode->PrinterSideVariable, Barcode->Data.OptionBits, Work.VariableContents};
    SetPrinterFlag(false);
    const bool gs1 = IsGs1Kind(Work.BarcodeType);
    Work.VariableContents = (General.Variable || gs1) ? 1 : 0;
    bool printerCounter = false;
    std::unique_ptr<TVar> made;
    if (!CheckEntries(gs1, printerCounter) || !MakeNewVariable(General.Variable && !gs1, made))
        return false;
    if (printerCounter)
        SetPrinterFlag(true);

    // ---- release of the old source
    std::vector<TObject*> dataObjects, textObjects;
    // This runs before ReleaseOldVariable because it unbinds the barcode from the function's
    // outputs and deletes them.
    if (Gs1Mode && Gs1Function)
        ReleaseGs1Function(dataObjects, textObjects);
    ReleaseOldVariable();

    // ---- the new source
    if (gs1) {
        BuildGs1Source(dataObjects, textObjects);
    } else if (Gs1Mode && HumanText) {
        // The readable text of the GS1-128 data goes with it.
        Unbind(*HumanText);
        GetLabel()->RemoveObject(HumanText, true);
        HumanText = nullptr;
    }
    if (made)
        BindMadeVariable(made.release());
    else if (!gs1)
        Barcode->Contents = ExpandSpecialCharacters(General.Contents, !General.Contents.is_wide());
    Barcode->Data = Work;
    if (!gs1 && CheckWithEngine(Barcode->Contents, false) && !(Barcode->Var && Barcode->Var->InputType == VarPrinterClock))
        return RefuseFinish(0, 1150); // not expected: the same contents were accepted above
    Barcode->Data = Work;
    // Copying Work into Data has replaced the option bits, so the printer's mark is set once more.
    if (printerCounter)
        SetPrinterFlag(true);
    // A database variable keeps its own name; any other takes the barcode's name when there is
    // one.
    if (TVar* v = Barcode->Var; v && v->InputType != VarDatabase && !Barcode->GetName().empty())
        v->LongName = Barcode->GetName();
    Barcode->RecalcSize();
    Finished = true;
    return true;
}

void TBarcodeWizard::ShowSpecialCharacters()
{
    ContentsEdit->ShowSpecialMenu();
}
