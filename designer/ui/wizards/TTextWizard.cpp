/*
 * Edits a text object: its fixed contents or the variable behind it, its font and its printer
 * style. ChooseStartPage sorts the present variable by kind, InitRecords fills the General and Var
 * records from the text, and ReadControls and WriteControls move them to and from the pages.
 * Handlers read the controls, change the records and write them back, so entries typed so far
 * survive. The chosen font is kept apart and tried on copies of the text. CanClose first checks
 * the entries, then applies the general settings, releases the old variable, binds a new one and
 * shows its value.
 */
#include "designer/ui/wizards/TTextWizard.h"
#include "designer/model/services/MessageIds.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TEuroOperator.h"
#include "designer/model/variables/TFPPicture.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TIntlSettings.h"
#include "designer/ui/variables/TLumoEdit.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The place of a currency in the program's currency table (0 when absent).
int CurrencyIndex(const std::string& name)
{
    for (size_t i = 0; i < EuroCurrencies.size(); ++i)
        if (EuroCurrencies[i].Name == name)
            return int(i);
    return 0;
}

const tagCATEGORYDEF TextPages[7] = {
    {0, "IDSEC_TEXTOBJ_GENERAL", 7541, {}, 0},      {1, "IDSEC_TW_VARSEL_LITE", 7544, {}, 0},
    {2, "IDSEC_TW_PROMPT", 7542, {}, 0},            {3, "IDSEC_TW_WIZ_COUNTER", 7523, {}, 1},
    {4, "IDSEC_TW_WIZ_COUNTER_ADVANCED", 7523, {}, 1}, {5, "IDSEC_TW_DATETIME", 7850, {}, 1},
    {6, "IDSEC_TW_ADVANCED", 8021, {}, 0},
};
const tagV3WIZSECTION TextSections[7] = {{1480, 1481, 0}, {1484, 1485, 0}, {1486, 1487, 0}, {1488, 1489, 0},
                                          {1488, 1489, 0}, {1490, 1491, 0}, {1500, 1501, 0}};
const int TextPictures[8] = {1521, 1522, 1524, 1523, 1523, 1525, 1526, 1527};
using R = TVariablePagesRecord;
using P = TVariablePages;

// The size comes in tenths of a point, so 105 gives "10.5 Pt". A result longer than the buffer is
// cut.
std::string FontDescription(const char* face, int tenths)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %.1f Pt", face, tenths / 10.0);
    return buffer;
}

// Rounds halves up: 104 gives 10 and 105 gives 11.
int WholePointsRounded(int tenths)
{
    return (tenths + 5) / 10;
}

} // namespace

// Sizes are in tenths of a point. With heights 80, 120 and 180, a request of 60 gives 80, as
// nothing smaller exists; 125 stays 125, since it shares its whole points with 120; 100 gives 120,
// the first height that reaches it; and 300 gives 180. The last two steps take the first match and
// the last entry, so they count on heights in ascending order.
int SnapPointSize(int request, const std::vector<int>& heights)
{
    if (heights.empty())
        return request;
    const int smallest = *std::min_element(heights.begin(), heights.end());
    if (WholePointsRounded(smallest) > WholePointsRounded(request))
        return smallest;
    for (int h : heights)
        if (h / 10 == request / 10)
            return request;
    for (int h : heights)
        if (WholePointsRounded(h) >= WholePointsRounded(request))
            return h;
    return heights.back();
}

// Returns whether a character was dropped; if none was, the text is not assigned at all. The
// format is asked about single bytes, hence the cast, which keeps characters above 127 from
// turning negative.
bool FilterTextForFormat(TLumoContents& text, const TFormat& format)
{
    const std::string in = text.narrow();
    std::string out;
    bool dropped = false;
    for (char c : in) {
        if (c == '\r' || c == '\n') {
            // Once a character has been dropped, a break that would only make an empty line is
            // dropped as well. If X is not allowed, "ab\r\nX\r\ncd" becomes "ab\r\ncd": after X is
            // gone the output already ends in a line feed, so the second pair is skipped.
            const bool lineStart = out.empty() || out.back() == '\n' || (c == '\r' && out.back() == '\r');
            if (dropped && lineStart && !(c == '\n' && !out.empty() && out.back() == '\r'))
                continue;
            out += c;
        } else if (format.Allows(uint8_t(c))) {
            out += c;
        } else {
            dropped = true;
        }
    }
    // If nothing but line breaks is left, the text becomes empty, so that FindMissingEntry treats
    // it as a missing entry.
    if (dropped)
        text = out.find_first_not_of("\r\n") == std::string::npos ? std::string() : out;
    return dropped;
}

DEFINE_RESPONSE_TABLE1(TTextWizard, TVariableWizard)
    EV_COMMAND(TTextWizard::IdFontButton, CmFont),
END_RESPONSE_TABLE;

TTextWizard::TTextWizard(TWindow* parent, TLabelContext*, TObject* object, bool newObject)
    : TVariableWizard(parent, TextPages, TextSections, TextPictures, object, !newObject),
      Text(dynamic_cast<TText*>(object)), NewObject(newObject)
{
    SetHelpTopic(63);
    TWindow* general = GetParent("IDSEC_TEXTOBJ_GENERAL");
    FixedEdit = new TUnicodeLumoEdit(general, IdFixedText, 4096u);
    FontEdit = new TEdit(general, IdFontText, 255u);
    FontButton = new TButton(general, IdFontButton, "Font...");
    FixedRadio = new TRadioButton(general, IdFixed, "Fixed text");
    VariableRadio = new TRadioButton(general, IdVariable, "Variable text");
    PrintStyleBox = new TCheckBox(general, IdPrintStyle, "Printer style");
    // ReadControls and WriteControls move the values of these controls by hand, so they are taken
    // out of the automatic transfer.
    for (TControl* c : std::initializer_list<TControl*>{FixedEdit, FontEdit, FixedRadio, VariableRadio, PrintStyleBox})
        c->DisableTransfer();
    MakeVariablePages();
    ChooseStartPage();
}

TTextWizard::~TTextWizard() = default;

// ---------------------------------------------------------------- start page and records

void TTextWizard::ChooseStartPage()
{
    // The page follows from the kind of the present variable; a kind not named below stays on the
    // general page. The flags set here, NotEditable and CurrencyText, steer InitRecords and
    // CanClose later, so this must run before the window is set up.
    StartPage = PageGeneral;
    TVar* var = Text ? Text->Var : nullptr;
        if (var) {
        HadKind = var->InputType;
        if (var->InputType == VarPrompted) {
            StartPage = var->IncrementType != IncrementNone ? PageCounter : PagePrompt;
        } else if (var->InputType == VarClock || var->InputType == VarPrinterClock) {
            // An output of a function can be edited only if it comes from a currency conversion.
            // Its picture type must be 3 or 4, and an operator of the label must list the variable
            // among its outputs. The prompt page then edits the first input of that operator. If
            // no operator is found, the wizard shows the text as not editable.
            StartPage = PageClock;
        } else if (var->InputType == VarFunctionOutput) {
            const uint32_t pictureType = var->InputPicture ? var->InputPicture->Type : 0;
            TOperator* function = nullptr;
            if (pictureType == 3 || pictureType == 4)
                for (TOperator* op : GetLabel() ? GetLabel()->GetOperators() : TOperators())
                    if (FindVarById(op->OutVars, var->ID))
                        function = op;
            if (function) {
                CurrencyText = true;
                CurrencyFunction = function;
                CurrencyInput = function->InVars.empty() ? nullptr : function->InVars[0];
                StartPage = PagePrompt;
            } else {
                NotEditable = true;
            }
        }
    } else if (NewObject) {
        StartPage = StartPageForTool(ToolSubKind);
    }
}

// Fills both records from the text, going from defaults to special cases: later blocks overwrite
// what earlier ones set, so their order matters. Nothing is written to the controls here;
// SetupWindow does that afterwards.
void TTextWizard::InitRecords()
{
    if (!Text)
        return;
    TLabelContext* label = GetLabel();
    TVar* var = Text->Var;
    General = TTextGeneralRecord();
    Var = TVariablePagesRecord();
    if (NotEditable) {
        // A message takes the place of the contents. It must not get back into the text, which is
        // why ApplyGeneral skips the contents when NotEditable is set.
        std::string text;
        LoadStringById(nullptr, 1211, text);
        General.FixedText = text;
    } else {
        General.FixedText = EncodeSpecialCharacters(Text->Contents, true, !Text->Contents.is_wide());
    }
    General.FontText = FontDescription(Text->Font.lfFaceName, Text->FontHeight);
    const uint16_t fontWord = label ? label->GetSVisor().GetPrinterFontStyleWord() : 0;
    // Bit 8 marks the printer style both in the driver's font style word and in the flags of the
    // text. TrueType fonts offer the choice whatever the driver reports.
    General.PrintStyleEnabled = Text->FontKind == FontKindTrueType || (fontWord & 8);
    General.PrintStyle = General.PrintStyleEnabled && (Text->PrinterElementFlags & 8);
    General.Variable = NewObject;
    Var.PrinterElement = Text->PrinterSideVariable || (var && var->InputType == VarPrinterClock);
    ReadAffixes(var);
    if (!var || NotEditable) {
        Var.VarKind = R::Prompted;
        Var.Format = R::AnyCharacter;
        Var.FormatChosen = true;
        Var.DirectionChosen = true;
        Var.CountDown = false;
        General.FixedTextEnabled = true;
        // A new text made with a tool for a certain kind of variable starts beyond the kind page,
        // so the kind comes from the tool. A counter gets the numeric format at once, as
        // CanUsePrinterVariable asks for it.
        if (StartPage > PageKind) {
            Var.VarKind = KindForTool(ToolSubKind, R::None);
            if (Var.VarKind == R::Counter)
                Var.Format = R::Numeric;
        }
    } else {
        General.FixedTextEnabled = false;
        General.Variable = true;
        Var.PromptLength = Var.CounterLength = var->Length;
        // For a currency conversion the user edits the input variable, while the text itself is
        // bound to the output.
        TVar* source = CurrencyText ? CurrencyInput : var;
        if (var->InputType == VarPrompted || CurrencyText) {
            if (!source)
                return; // a currency conversion that lost its input
            auto* prompted = dynamic_cast<TPromptVar*>(source);
            const bool counter = !CurrencyText && source->IncrementType != IncrementNone;
            Var.VarKind = counter ? R::Counter : R::Prompted;
            Var.PromptLength = Var.CounterLength = source->Length;
            Var.PromptText = prompted ? prompted->WholePrompt().wide() : std::u16string();
            Var.DirectionChosen = true;
            // Must run before the roll-over limit is set, which depends on the counting direction:
            // a counter going down ends at its smallest value, one going up at its largest.
            ReadCounterEntries(*source, prompted, counter);
            if (counter)
                Var.RollOverLimit = (Var.CountDown ? source->MinValue : source->MaxValue).narrow();
            else
                Var.ValueRequired = prompted && prompted->ValueRequired;
            if (const auto* euro = dynamic_cast<const TEuroOperator*>(CurrencyText ? CurrencyFunction : nullptr)) {
                Var.CurrencyFrom = CurrencyIndex(euro->InCurrency);
                Var.CurrencyTo = euro->Currencies.empty() ? 0 : CurrencyIndex(euro->Currencies.front()->Name);
                // The conversion knows the rounding choices 0 to 7; a stored value outside that
                // range is shown as 0.
                Var.Rounding = euro->Rounding >= 0 && euro->Rounding < 8 ? euro->Rounding : 0;
            }
            Var.FormatChosen = true;
            Var.Format = CurrencyText                ? R::CurrencyConversion
                         : source->FormatID == 1     ? R::Numeric
                         : source->FormatID == 2     ? R::ThirdFormat
                                                     : R::AnyCharacter;
        } else if (var->InputType == VarClock || var->InputType == VarPrinterClock) {
            // Format 6 makes a clock variable a date; a clock with another format is treated as a
            // time.
            const bool date = var->FormatID == 6;
            Var.VarKind = date ? R::Date : R::Time;
            ReadClockOffsets(*var);
            FillPictureList(label, Var);
            TPictureChoice& list = Var.ActiveList();
            const std::string current = var->OutputPicture ? var->OutputPicture->Text : std::string();
            const auto found = std::find(list.Items.begin(), list.Items.end(), current);
            // A picture that is not in the list gets no selection, but its text is kept, so the
            // variable's own picture stays the current one.
            list.Selected = found == list.Items.end() ? -1 : int(found - list.Items.begin());
            list.Text = current;
            Var.DirectionChosen = true;
        }
    }
    if (NotEditable) {
        General.FixedTextEnabled = false;
        General.SourceEnabled = false;
        General.Variable = false;
    }
    CharFormat = Text->Format;
    ChosenFont = Text->Font;
    ChosenPointSize = Text->FontHeight;
    ChosenColor = Text->Color.GetValue();
    PrinterFontInUse = Text->PrinterFont;
    // Decided this late because CanUsePrinterVariable tests the kind and the format in the record,
    // which the blocks above have just filled.
    const bool printerElement =
        (Text->PrinterSideVariable && CanUsePrinterVariable()) || (var && var->InputType == VarPrinterClock);
    Var.PrinterElement = printerElement;
    if (var && var->InputType == VarPrinterClock)
        ApplyPrinterClockAffixLimit(Var, label ? ReadClockWord(*label) : 0);
    PrinterFontInUse = Text->PrinterFont;
    // A clock chosen through the tool has not had its list filled yet, since the block for
    // existing clocks was not run. ListKind tells for which kind the list was made.
    if (Var.IsClock() && Var.ListKind != Var.VarKind)
        FillPictureList(label, Var);
}

void TTextWizard::SetupWindow()
{
    // The start page is set before the base class builds the window. The records are then filled
    // before WriteControls, and the samples follow once the controls hold their values.
    CurrentPage = StartPage;
    TObjectWizard::SetupWindow();
    StartHistory(NewObject);
    // The string returned by the lambda lives until the end of the whole expression, so the
    // pointer is valid during the call.
    SetCaption([] {
        std::string t;
        LoadStringById(nullptr, 1205, t);
        return t;
    }().c_str());
    InitRecords();
    WriteControls();
    UpdateCounterSample();
    UpdateClockSample();
    ChangeProperty();
    HideCheckBoxes(false, false);
}

// Without a window the records keep what they hold, so the handlers can also work on records set
// directly. The font text is not read back, because it is only a description of the chosen font.
void TTextWizard::ReadControls()
{
    if (!IsWindow())
        return;
    General.FixedText = FixedEdit->GetText();
    General.Variable = VariableRadio->IsChecked();
    General.PrintStyle = PrintStyleBox->IsChecked();
    Pages->Read(Var);
}

// Overwrites what is in the controls, so a handler that changes a record has to call ReadControls
// first or it loses entries typed since the last read.
void TTextWizard::WriteControls()
{
    if (!IsWindow())
        return;
    FixedEdit->SetText(General.FixedText.narrow());
    FixedEdit->EnableWindow(General.FixedTextEnabled && !General.Variable && !NotEditable);
    FontEdit->SetText(General.FontText);
    WriteSourceChoice(General.Variable, General.SourceEnabled);
    PrintStyleBox->SetCheck(General.PrintStyle ? BF_CHECKED : BF_UNCHECKED);
    PrintStyleBox->EnableWindow(General.PrintStyleEnabled);
    // A fixed text takes only the characters of the font's format.
    if (!General.Variable && CharFormat)
        CharFormat->AttachValidator(*FixedEdit, true, true, false);
    else
        FixedEdit->SetValidator(nullptr);
    Pages->Write(Var);
}

// ---------------------------------------------------------------- pages

int TTextWizard::GetHelpTopic()
{
    return VariableHelpTopic(TObjectWizard::GetHelpTopic());
}

tagWIZTOP_CONTROL TTextWizard::GetV3Controls(int page)
{
    // Dates and times share one page, so its title and text are chosen by the kind of clock.
    tagWIZTOP_CONTROL controls = TObjectWizard::GetV3Controls(page);
    if (page == PageClock && Var.VarKind == R::Date) {
        controls.TitleId = 1426;
        controls.TextId = 1427;
    } else if (page == PageClock && Var.VarKind == R::Time) {
        controls.TitleId = 1428;
        controls.TextId = 1429;
    }
    return controls;
}

// The general page leads on only while the variable choice is shown, as the pages after it
// describe the variable.
bool TTextWizard::CanGoNext()
{
    if (CurrentPage == PageGeneral)
        return VariableChoiceShown();
    return CurrentPage < GetPageCount() - 1;
}

// Adjusts the visible controls to the page and the records after the base class has changed the
// page. Without a window it stops before touching the controls.
void TTextWizard::ChangeProperty()
{
    TObjectWizard::ChangeProperty();
    HideCheckBoxes(false, false);
    if (!IsWindow())
        return;
    const bool date = Var.VarKind == R::Date, time = Var.VarKind == R::Time;
    const int clockWord = GetLabel() ? ReadClockWord(*GetLabel()) : 0;
    // Bit 2 of the clock word says that the printer's clock can take offsets. With a word of 1 and
    // the printer's clock chosen, the offset edits are visible but disabled; a clock kept by the
    // program can use them regardless of the word.
    const bool offsetsUsable = !Var.PrinterElement || (clockWord & 2);
    if (CurrentPage == PageClock) {
        // Two lists take turns: one for the pictures of the printer's clock, one for those of the
        // program. The same goes for the offsets below, with days, months and years for a date and
        // seconds, minutes and hours for a time.
        Pages->PrinterList->ShowWindow(Var.PrinterElement ? SW_SHOW : SW_HIDE);
        Pages->ProgramList->ShowWindow(Var.PrinterElement ? SW_HIDE : SW_SHOW);
        for (TWindow* w : {static_cast<TWindow*>(Pages->Days), static_cast<TWindow*>(Pages->Months),
                           static_cast<TWindow*>(Pages->Years)}) {
            w->ShowWindow(date ? SW_SHOW : SW_HIDE);
            w->EnableWindow(offsetsUsable);
        }
        for (TWindow* w : {static_cast<TWindow*>(Pages->Seconds), static_cast<TWindow*>(Pages->Minutes),
                           static_cast<TWindow*>(Pages->Hours)}) {
            w->ShowWindow(time ? SW_SHOW : SW_HIDE);
            w->EnableWindow(offsetsUsable);
        }
    }
    for (TWindow* w : {static_cast<TWindow*>(Pages->CurrencyRadio), static_cast<TWindow*>(Pages->CurrencyFrom),
                       static_cast<TWindow*>(Pages->CurrencyTo), static_cast<TWindow*>(Pages->Rounding)})
        w->ShowWindow(SW_HIDE);
    // The printer choice shows on two pages: for a counter when the font and the counter limits
    // allow it, for a clock when the printer has one (bits 1 or 2 of the clock word) and the text
    // uses a printer font.
    bool showElement = false;
    if (CurrentPage == PageCounterAdvanced)
        showElement = CanUsePrinterVariable();
    else if (CurrentPage == PageClock)
        showElement = (clockWord & 3) && (date || time) && PrinterFontInUse;
    Pages->PrinterElement->ShowWindow(showElement ? SW_SHOW : SW_HIDE);
}

void TTextWizard::SaveUsage()
{
    StoreUsageBit(WizardText);
}

// ---------------------------------------------------------------- handlers

void TTextWizard::SourceChanged()
{
    ReadControls();
    FixedEdit->EnableWindow(!General.Variable && !NotEditable);
    ChangeProperty();
    UpdateButtons();
}

void TTextWizard::KindChanged()
{
    ReadControls();
    if (Var.VarKind == R::Prompted && !Var.FormatChosen) {
        Var.Format = R::AnyCharacter;
        Var.FormatChosen = true;
    }
    // Comes before the printer test below because a counter kept by the printer must have the
    // numeric format; with the order reversed, a fresh counter would lose the printer choice.
    if (Var.VarKind == R::Counter && StartValueIsNumeric()) {
        Var.Format = R::Numeric;
        Var.FormatChosen = true;
    }
    if (!CanUsePrinterVariable()) {
        Var.PrinterElement = false;
        if (Text)
            Text->PrinterSideVariable = false;
    }
    // Counters and prompted variables have no picture, so a picture left from a clock is cleared.
    // A clock gets a new list only if the present one is empty or was made for the other kind,
    // which keeps the selection otherwise.
    if (Var.VarKind == R::Counter || Var.VarKind == R::Prompted) {
        Var.ActiveList() = TPictureChoice();
    } else if (Var.IsClock() && (Var.ListKind != Var.VarKind || Var.ActiveList().Items.empty())) {
        FillPictureList(GetLabel(), Var);
    }
    WriteControls();
    std::string caption;
    LoadStringById(nullptr, Var.IsClock() ? 9157 : 9156, caption);
    if (IsWindow())
        Pages->PrinterElement->SetWindowText(caption.c_str());
    ChangeProperty();
    UpdateCounterSample();
}

void TTextWizard::PrinterElementChanged()
{
    ReadControls();
    const int clockWord = GetLabel() ? ReadClockWord(*GetLabel()) : 0;
    if (Var.IsClock()) {
        // The pictures offered depend on whether the printer or the program keeps the clock, so
        // the list is made again and the prefix and suffix are held to the printer's limit before
        // the controls are written.
        FillPictureList(GetLabel(), Var);
        ApplyPrinterClockAffixLimit(Var, clockWord);
        WriteControls();
        ChangeProperty();
        UpdateClockSample();
    } else {
        UpdateCounterSample();
    }
}

// Besides its answer, this refreshes PrinterFontFlags, PrinterFontInUse and, with a window,
// Var.CounterLength. ChangeProperty and the two lists of printer problems use these values, so
// CheckEntries calls it for that effect and ignores the result.
bool TTextWizard::CanUsePrinterVariable()
{
    if (!Text)
        return false;
    PrinterFontFlags = 0;
    bool fontPasses;
    if (FontChosen) {
        // A newly chosen font is tried on a copy, so the text keeps its own font until Finish.
        TText copy(*Text);
        copy.Font = ChosenFont;
        copy.UpdatePrinterMetrics();
        PrinterFontInUse = copy.PrinterFont;
        PrinterFontFlags = copy.PrinterElementFlags;
        fontPasses = copy.CheckPrinterFont(false);
    } else {
        PrinterFontInUse = Text->PrinterFont;
        PrinterFontFlags = Text->PrinterElementFlags;
        fontPasses = true;
    }
    if (!fontPasses)
        return false;
    if (IsWindow())
        Var.CounterLength = Pages->CounterLength->GetIntValue();
    const TCounterLimits limits = GetLabel() ? ReadCounterLimits(*GetLabel()) : TCounterLimits();
    // The font must be a printer font whose flags have bit 1, and the length must fit: with a
    // largest length of 10, a counter of 12 characters fails. A counter also needs the driver's
    // support and the numeric format.
    const bool base = (PrinterFontFlags & 1) && limits.MaxLength >= Var.CounterLength && PrinterFontInUse;
    if (Var.VarKind == R::Counter)
        return base && limits.Support != 0 && Var.FormatChosen && Var.Format == R::Numeric;
    return base;
}

// Takes over the result of the font dialog without touching the text; ApplyGeneral does that at
// Finish. The copy supplies what depends on the font: its size steps, its character format and its
// kind.
void TTextWizard::TakeFont(const LOGFONT& font, int pointSize, COLORREF color)
{
    if (!Text)
        return;
    ReadControls();
    FontChosen = true;
    ChosenFont = font;
    ChosenColor = color;
    TText copy(*Text);
    copy.Font = font;
    copy.UpdatePrinterMetrics();
    // Sizes are in tenths of a point, so the smallest size accepted is 1 point.
    int size = std::max(10, pointSize);
    const std::vector<int32_t>& steps = copy.ResizeData.VerticalAxis.Steps;
    if (!steps.empty() && copy.FontKind != FontKindScalable && copy.FontKind != FontKindTrueType && GetLabel()) {
        std::vector<int> heights;
        for (int32_t dots : steps) {
            const int hundredthsMm = DeviceToLogical(GetLabel()->Output().PrinterScale, dots, false);
            // An inch is 2540 hundredths of a millimetre and 720 tenths of a point. A step of 353
            // gives 100.06, rounded to 100, which is 10 points.
            heights.push_back(int(std::lround(hundredthsMm * 720.0 / 2540.0)));
        }
        size = SnapPointSize(size, heights);
    }
    ChosenPointSize = size;
    General.FontText = FontDescription(font.lfFaceName, size);
    CharFormat = copy.Format;
    // The new font may not have all characters of the fixed text. The text is replaced, and the
    // user told, only if something had to be removed; the contents of a variable are dealt with in
    // ShowNewValue.
    if (CharFormat && !General.Variable) {
        TLumoContents text = ExpandSpecialCharacters(General.FixedText, true);
        if (FilterTextForFormat(text, *CharFormat)) {
            General.FixedText = text;
            ShowMessageById(GetHandle(), msg::CharactersRemoved);
        }
    }
    FreeRotation = copy.RotationMode == RotationFree;
    const uint16_t fontWord = GetLabel() ? GetLabel()->GetSVisor().GetPrinterFontStyleWord() : 0;
    General.PrintStyleEnabled = copy.FontKind == FontKindTrueType || (fontWord & 8);
    if (!General.PrintStyleEnabled)
        General.PrintStyle = false;
    // FontChosen is already set, so this tests the new font and drops the printer choice if that
    // font cannot carry it.
    if (Var.PrinterElement && !CanUsePrinterVariable())
        Var.PrinterElement = false;
    WriteControls();
}

void TTextWizard::ChooseFont()
{
    TLBarsFontRecord record;
    record.Font = Text ? Text->Font : LOGFONT{};
    record.PointSize = ChosenPointSize;
    record.Color = ChosenColor;
    // The picker lists the fonts of the label's printer, its resident fonts
    // among them.
    std::unique_ptr<TLumoPrintDC> printerDc;
    if (TLabelContext* label = GetLabel(); label && !label->GetPrinter().DeviceName.empty()) {
        const TLumoPrinter& printer = label->GetPrinter();
        // The record holds just the handle, so the device context is declared outside this block
        // and lives until the dialog has returned.
        printerDc = std::make_unique<TLumoPrintDC>(printer.DriverName.c_str(), printer.DeviceName.c_str(),
                                                   printer.PortName.c_str(), &printer.GetDevMode());
        record.PrinterDC = printerDc->GetHDC();
    }
    // A cancelled dialog leaves the text's font alone.
    if (BarsLibrary.SelectFontDialog(GetHandle(), &record) == 0)
        return;
    TakeFont(record.Font, record.PointSize, record.Color);
}

// ---------------------------------------------------------------- finish

int TTextWizard::FindMissingEntry(int& control) const
{
    // Returns the number of the message for the first missing entry and puts the control to go to
    // in control; 0 means complete. The returns below use the comma operator to set both at once.
    // A text that is not editable has nothing to complete.
    control = 0;
    if (NotEditable)
        return 0;
    if (!General.Variable) {
        if (General.FixedText.empty())
            return control = IdFixedText, 1010;
        return 0;
    }
    if (const int message = FindMissingVariableEntry(control))
        return message;
    if (Var.VarKind == R::Counter && Var.CounterPrompt && Var.CounterPromptText.empty())
        return control = P::IdCounterPromptText, 1200;
    if (Var.IsClock() && Var.ActiveList().Current().empty())
        return control = Var.PrinterElement ? P::IdPrinterList : P::IdProgramList, 1202;
    return 0;
}

std::vector<int> TTextWizard::PrinterCounterProblems()
{
    // The counter of this text and those the printer keeps already.
    int elements = 1;
    // The text being edited is counted by the starting 1 and skipped in the loop, whatever its
    // present flag: with two other printer variables on the label the total is 3.
    if (TLabelContext* label = GetLabel())
        for (TObject* o : label->GetObjects())
            if (o != Text && o->PrinterSideVariable)
                ++elements;
    return CounterLimitProblems(PrinterFontFlags, elements, Var.VarKind == R::Counter);
}

std::vector<int> TTextWizard::PrinterClockProblems()
{
    std::vector<int> codes;
    const int clockWord = GetLabel() ? ReadClockWord(*GetLabel()) : 0;
    if ((clockWord & 3) == 0)
        codes.push_back(15042);
    // The day edit is disabled while the printer keeps a clock without offsets.
    const bool dayEnabled = !Var.PrinterElement || (clockWord & 2);
    if (Var.Days > 0 && dayEnabled && (clockWord & 2) == 0)
        codes.push_back(1526);
    // Bit 4 of the clock word stands for text before and after the printer's clock. A word of 3
    // gives a clock with offsets, but a prefix or suffix is then reported.
    if ((!Var.Prefix.empty() || !Var.Suffix.empty()) && (clockWord & 4) == 0)
        codes.push_back(1525);
    if (!PrinterFontInUse)
        codes.push_back(1554);
    return codes;
}

namespace {

// The variable owns its two pictures: the old ones are deleted here, and input and output get
// separate objects although the text is the same, because a shared one would be deleted twice on
// the next call.
void SetNumberPictures(TVar& var, const std::string& text)
{
    delete var.InputPicture;
    delete var.OutputPicture;
    auto* in = new TFPPicture();
    in->Text = text;
    auto* out = new TFPPicture();
    out->Text = text;
    var.InputPicture = in;
    var.OutputPicture = out;
}

std::string CurrencyPictureFor(int length)
{
    TIntlSettings intl(1);
    std::string thousands, decimal;
    int digits = 2, leadingZero = 1;
    // Only the first character of each separator is used, and an empty setting falls back to a
    // point for the decimals and a comma for the thousands.
    intl.GetNumberFormat(thousands, decimal, digits, leadingZero);
    return CurrencyNumberPicture(length, decimal.empty() ? '.' : decimal[0], thousands.empty() ? ',' : thousands[0]);
}

} // namespace

// Builds the operator and its output variable and returns the output, which the text is bound to.
// The input must already be in the label's variables, so that the free ID found for the output
// differs from it. The currency table must not be empty, as the index is clamped to its last
// entry; BindNewVariable checks this.
TVar* TTextWizard::BuildCurrencyConversion(TVar& input)
{
    TLabelContext* label = GetLabel();
    TVars& vars = label->GetVariables();
    const auto currency = [](int index) -> const TEuroCurrency& {
        return EuroCurrencies[size_t(std::clamp(index, 0, int(EuroCurrencies.size()) - 1))];
    };
    const int32_t id = FirstFreeOperatorId(label->GetOperators());
    auto* fn = new TEuroOperator(*label, id);
    std::snprintf(fn->Name, sizeof fn->Name, "Euro %d", int(id));
    fn->InCurrency = currency(Var.CurrencyFrom).Name;
    fn->Rounding = Var.Rounding >= 0 && Var.Rounding < 8 ? Var.Rounding : 0;

    auto* output = new TVar(label);
    output->InputType = VarFunctionOutput;
    output->Length = Var.PromptLength;
    output->ID = FirstFreeVarId(vars, 0);
    output->LongName = "EuroV" + std::to_string(input.ID);
    auto target = std::make_unique<TEuroVar>();
    target->Name = currency(Var.CurrencyTo).Name;
    target->Symbol = currency(Var.CurrencyTo).Symbol;
    target->Output = output;
    target->VariableID = output->ID;
    vars.Add(output);
    fn->OutVars.Add(output);

    const std::string picture = CurrencyPictureFor(Var.PromptLength);
    SetNumberPictures(input, picture);
    SetNumberPictures(*output, picture);
    fn->InVars.Add(&input);
    // The link is kept on both sides, in the operator's inputs and in the input's consumers.
    // ReleaseCurrencyConversion has to undo both.
    input.GetConsumers().push_back(fn);
    fn->Currencies.push_back(std::move(target));
    OperatorListAdd(label->GetOperators(), fn);
    return output;
}

// Leads the user to the control at fault, changing the page if it lies on another one, and shows
// the message. It returns false so that a check can end with its result.
bool TTextWizard::Refuse(int control, int message)
{
    if (TWindow* w = GetDlgItem(control))
        w->SetFocus();
    const int page = PageOf(GetDlgItem(control));
    if (page >= 0 && page != CurrentPage) {
        PreviousPage = CurrentPage;
        CurrentPage = page;
        ChangeProperty();
    }
    ShowMessageById(GetHandle(), message);
    return false;
}

bool TTextWizard::CheckEntries(bool variable, bool& printerElement)
{
    int control = 0;
    if (const int message = FindMissingEntry(control))
        return Refuse(control, message);
    // Set to true only at the end, when the printer is to keep the variable and no problem was
    // found; ApplyGeneral stores it in the text.
    printerElement = false;
    if (variable && Var.PrinterElement && (Var.VarKind == R::Counter || Var.IsClock())) {
        CanUsePrinterVariable();
        std::vector<int> codes = Var.VarKind == R::Counter ? PrinterCounterProblems() : PrinterClockProblems();
        const int clockWord = GetLabel() ? ReadClockWord(*GetLabel()) : 0;
        // The printer's clock takes at most 31 characters before and after.
        if (Var.IsClock() && (clockWord & 4) && (Var.Prefix.length() > 31 || Var.Suffix.length() > 31) &&
            std::find(codes.begin(), codes.end(), 1525) == codes.end())
            codes.push_back(1525);
        if (!codes.empty()) {
            ExtLumoError().Clear();
            // The codes are collected first and then shown under one message for a counter or a
            // clock. The printer choice is switched off in the record and on the page, so pressing
            // Finish again stores a variable kept by the program.
            for (int code : codes)
                ExtLumoError().AddCode(code, TLumoContents());
            Var.PrinterElement = false;
            WriteControls();
            return Refuse(P::IdPrinterElement, Var.VarKind == R::Counter ? 1335 : 1528);
        }
        printerElement = true;
    }
    return true;
}

void TTextWizard::ApplyGeneral(bool printerElement)
{
    if (!NotEditable)
        Text->Contents = ExpandSpecialCharacters(General.FixedText, !General.FixedText.is_wide());
    if (FontChosen) {
        Text->Font = ChosenFont;
        Text->FontHeight = ChosenPointSize;
        Text->Color = TColor(ChosenColor);
        // Values worked out for the old font are reset before UpdatePrinterMetrics, which must
        // come after the new font and size are in place.
        Text->FontWidth = 0;
        Text->WidthScaleStale = true;
        Text->RequestedCaptured = false;
        Text->UpdatePrinterMetrics();
    }
    if (General.PrintStyle)
        Text->PrinterElementFlags |= 8;
    else
        Text->PrinterElementFlags &= uint16_t(~8u);
    Text->PrinterSideVariable = printerElement;
}

// Runs before ReleaseOldVariable, which keeps a variable that still has a source operator. The
// operator is taken out of the label and out of its input's consumers first; only then can IsUsed
// tell whether something else needs the input. Its lists are emptied before it is deleted, and the
// pointers are cleared so that a second call does nothing.
void TTextWizard::ReleaseCurrencyConversion(TVars& vars)
{
    if (!CurrencyText || !CurrencyFunction)
        return;
    GetLabel()->GetOperators().Detach(CurrencyFunction);
    if (CurrencyInput) {
        CurrencyInput->GetConsumers().Detach(CurrencyFunction);
        if (!CurrencyInput->IsUsed(true)) {
            vars.Detach(CurrencyInput);
            delete CurrencyInput;
        }
    }
    CurrencyFunction->InVars.Clear();
    CurrencyFunction->OutVars.Clear();
    delete CurrencyFunction;
    CurrencyFunction = nullptr;
    CurrencyInput = nullptr;
}

void TTextWizard::ReleaseOldVariable(TVars& vars)
{
    TVar* old = Text->Var;
    if (!old)
        return;
    // The text lets go of the variable before the test below, so its own use no longer counts. A
    // variable shared with another object stays in the label; one without a user or a source
    // operator is removed and deleted.
    Text->Var = nullptr;
    Text->VarId = 0;
    old->UseCount = std::max(0, old->UseCount - 1);
    if (!old->GetSourceOperator() && !old->IsUsed(true)) {
        vars.Detach(old);
        delete old;
    }
}

void TTextWizard::BindNewVariable(TVars& vars, bool variable)
{
    // A currency conversion kept from before is made anew from the hidden
    // lists (the currency choice itself is never offered).
    const bool currency =
        variable && Var.VarKind == R::Prompted && Var.Format == R::CurrencyConversion && !EuroCurrencies.empty();
    if (variable && (Var.VarKind == R::Counter || Var.VarKind == R::Prompted)) {
        TPromptVar* v = MakePromptVariable();
        // The prompted variable joins the label before a conversion is built on it. The text is
        // then bound to the conversion's output, or without a conversion to the variable itself.
        vars.Add(v);
        Bind(*Text, currency ? BuildCurrencyConversion(*v) : v);
    } else if (variable && Var.IsClock()) {
        const int clockWord = ReadClockWord(*GetLabel());
        TClockVar* v = MakeClockVariable(UsesClockOffsets(Var, clockWord));
        if ((clockWord & 3) && Var.PrinterElement)
            v->InputType = VarPrinterClock;
        vars.Add(v);
        Bind(*Text, v);
    }
    if (Text->Var) {
        // Set on the variable the text is bound to, so with a currency conversion they surround
        // the converted amount and not the prompted input.
        Text->Var->Prefix = Var.Prefix;
        Text->Var->Suffix = Var.Suffix;
    }
}

void TTextWizard::ShowNewValue()
{
    TVar* v = Text->Var;
    if (!v)
        return;
    TLumoContents value;
    v->GetDisplayValue(value, true, false);
    TPicture anyPicture;
    // If the font's format does not allow the value, a sample the format can show takes its place,
    // sized by the line length and line count of a multi-line variable, or by the length of a
    // single line.
    if (Text->Format && !Text->Format->IsValidText(value, anyPicture)) {
        const int lines = v->MultiLine ? v->nLines : 1;
        Text->Format->MakeSampleText(value, v->MultiLine ? v->LineLength : v->Length, lines, false);
    }
    Text->SetContents(value, -1, -1);
    // Other objects bound to the same variable must show the same value as this text.
    ShowValueInOtherObjects(*v, value);
}

bool TTextWizard::CanClose()
{
    if (!Text)
        return TObjectWizard::CanClose();
    ReadControls();
    // Checks first: a refused Finish leaves the text as it was.
    const bool variable = General.Variable && !NotEditable;
    bool printerElement = false;
    if (!CheckEntries(variable, printerElement) || !TObjectWizard::CanClose())
        return false;
    ApplyGeneral(printerElement);
    if (TLabelContext* label = GetLabel(); !NotEditable && label) {
        TVars& vars = label->GetVariables();
        // The order matters: the conversion goes first, then the old variable, then the new one is
        // bound, and its value can be shown last. A text that is not editable keeps its variable
        // and skips these steps.
        ReleaseCurrencyConversion(vars);
        ReleaseOldVariable(vars);
        BindNewVariable(vars, variable);
        ShowNewValue();
    }
    // A named text passes its name to its variable, replacing the name it was created with.
    // Database variables keep their own.
    if (Text->Var && Text->Var->InputType != VarDatabase && !Text->GetName().empty())
        Text->Var->LongName = Text->GetName();
    return true;
}

void TTextWizard::ShowSpecialCharacters()
{
    FixedEdit->ShowSpecialMenu();
}
