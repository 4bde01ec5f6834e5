/*
 * Turns a record of variable settings into wizard controls and back, and works out samples,
 * picture lists and length limits from it. TVariablePagesRecord is the shared state: Read copies
 * the controls into it, the free functions calculate with it or correct it, and Write or the Show
 * functions bring the result back to the screen. The calculating functions take only the record
 * and the label or its clock word, so they need no window. The samples are made by setting up a
 * temporary variable the way the settings describe and asking it for its text. TVariablePages must
 * be built before anything is shown, since it creates the controls.
 */
#include "designer/ui/wizards/TVariablePages.h"

#include "components/lgood/TNumEdit.h"
#include "components/lgood/TPagedDialog.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TTimePicture.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TComboBoxData.h"
#include "designer/model/services/StartupGlobals.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <memory>

// The record stores a position in this array and not the text, so 3 stands for "0.25". Reordering
// the entries would change the meaning of a stored Rounding.
const char* const CurrencyRoundings[8] = {"0.01", "0.05", "0.10", "0.25", "0.50", "1", "5", "10"};

// A valid index wins over Text. This matters while a combo box reports a new selection, because
// its edit field still holds the old text then, whereas the index is already the new one.
std::string TPictureChoice::Current() const
{
    if (Selected >= 0 && Selected < int(Items.size()))
        return Items[size_t(Selected)];
    return Text;
}

// Replaces the list and brings index and text in step. An index outside the new items, or any
// index with an empty list, becomes -1 with an empty text, so Current returns an empty string
// afterwards.
void TPictureChoice::Fill(const std::vector<std::string>& items, int select)
{
    Items = items;
    Selected = select >= 0 && select < int(Items.size()) ? select : -1;
    Text = Selected >= 0 ? Items[size_t(Selected)] : std::string();
}

TCounterLimits ReadCounterLimits(const TLabelContext& label)
{
    // The driver's counter record (command 2).
    const TSVisor& visor = label.GetSVisor();
    // The values are matched to the fields of TCounterLimits by position, so the order here has to
    // follow the declaration: support, length, step, counters.
    return TCounterLimits{visor.GetCounterKind(), visor.GetLongestValue(), visor.GetLargestStep(),
                          visor.GetCounterSlots()};
}

int ReadClockWord(const TLabelContext& label)
{
    TClockCaps caps;
    label.GetSVisor().GetClockCaps(caps);
    return caps.Flags;
}

// Runs a temporary counter on the stack through ten steps. The record is not changed, and
// incomplete settings give an empty sample instead of a misleading one.
std::string MakeCounterSample(TLabelContext* label, const TVariablePagesRecord& r, bool fixedText)
{
    if (fixedText || r.VarKind != TVariablePagesRecord::Counter || r.StartValue.empty() ||
        (r.RollOver && r.RollOverLimit.empty()))
        return std::string();
    TVar var(label);
    var.FormatID = 0;
    var.UpdateFormat();
    // Length, step and labels per value can come from half-filled fields, so they are forced into
    // a usable range: a length of 0 counts as 1, a length of 300 as 255, and a step of 0 as 1.
    var.Length = std::clamp(r.CounterLength, 1, 255);
    var.Value = r.StartValue;
    var.IncrementType = r.CountDown ? IncrementDown : IncrementUp;
    var.StepInfo.StepInt = std::max(1, r.Step);
    var.Count = std::max(1, r.LabelsPerValue);
    var.RollOver = r.RollOver;
    if (r.RollOver) {
        var.HasMinValue = var.HasMaxValue = true;
        // The start value is one end of the range and the limit the other, depending on the
        // direction. Counting down from 10 with limit 1 gives minimum 1 and maximum 10; counting
        // up from 1 with limit 10 gives the same pair.
        var.MinValue = r.CountDown ? r.RollOverLimit : r.StartValue;
        var.MaxValue = r.CountDown ? r.StartValue : r.RollOverLimit;
    }
    std::string sample;
    // The value is taken before the step, so the list begins with the start value itself.
    for (int i = 0; i < 10; ++i) {
        TLumoContents value;
        var.GetPrintValue(value, nullptr);
        if (i)
            sample += ", ";
        sample += value.narrow();
        var.Step(1, 1);
    }
    return sample;
}

// Looks only at the three offsets that belong to the kind, so days left over from a date have no
// effect on a time.
bool UsesClockOffsets(const TVariablePagesRecord& r, int clockWord)
{
    const bool date = r.VarKind == TVariablePagesRecord::Date;
    const int a = date ? r.Days : r.Seconds, b = date ? r.Months : r.Minutes, c = date ? r.Years : r.Hours;
    if (a < 1 && b < 1 && c < 1)
        return false;
    // Bit 2 of the clock word matters only with the printer element on. A clock word of 1 then
    // turns the offsets off, 3 lets them through, and without the printer element the word is
    // ignored.
    return !(r.PrinterElement && (clockWord & 2) == 0);
}

// Sets up a temporary clock variable much as TVariableWizard::MakeClockVariable does, so a change
// to the pictures or formats there belongs here too. A missing label counts as clock word 0, which
// drops the offsets when the printer element is on.
std::string MakeClockSample(TLabelContext* label, const TVariablePagesRecord& r, bool fixedText)
{
    if (fixedText || !r.IsClock())
        return std::string();
    const bool date = r.VarKind == TVariablePagesRecord::Date;
    const int clockWord = label ? ReadClockWord(*label) : 0;
    TClockVar var(label);
    // Both pictures are replaced below by ones of the right kind, so those the variable was
    // constructed with are released first; otherwise they would leak.
    delete var.InputPicture;
    delete var.OutputPicture;
    if (date) {
        var.InputPicture = new TDatePicture("DD.MM.YYYY");
        var.OutputPicture = new TDatePicture(r.ActiveList().Current());
        var.FormatID = 6;
    } else {
        auto* in = new TTimePicture();
        in->Text = "HH:MM:SS";
        auto* out = new TTimePicture();
        out->Text = r.ActiveList().Current();
        var.InputPicture = in;
        var.OutputPicture = out;
        var.FormatID = 7;
    }
    var.UpdateFormat();
    var.InputType = VarClock;
    var.IncrementType = IncrementNone;
    // Without usable offsets the variable keeps IncrementNone, and the step fields are left alone.
    if (UsesClockOffsets(r, clockWord)) {
        var.IncrementType = IncrementOffset;
        if (date) {
            var.StepInfo.StepKind = TStepInfo::DateStep;
            var.StepInfo.StepDay = r.Days;
            var.StepInfo.StepMon = r.Months;
            var.StepInfo.StepYear = r.Years;
        } else {
            var.StepInfo.StepKind = TStepInfo::TimeStep;
            var.StepInfo.StepSec = uint8_t(r.Seconds);
            var.StepInfo.StepMin = uint8_t(r.Minutes);
            var.StepInfo.StepHour = uint8_t(r.Hours);
        }
    }
    var.Reset(2);
    // The value as it prints now, one offset ahead when it has one.
    TLumoContents value;
    var.GetDisplayValue(value, false, false);
    return value.narrow();
}

// Builds the picture from right to left. Length 10 with '.' and ',' starts as ".99", grows to
// "999.99" and then to "999,999.99". The decimal part is not shortened, so a length below 3 still
// gives three characters.
std::string CurrencyNumberPicture(int length, char decimal, char thousands)
{
    std::string picture = std::string(1, decimal) + "99";
    int groups = 0;
    while (int(picture.size()) < length) {
        int left = length - int(picture.size());
        // The separator uses up a position itself and needs a digit to its left. Length 8 gives
        // "9,999.99", but with length 7 only one position is left after "999.99", so it becomes a
        // plain digit: "9999.99".
        if (groups > 0 && left >= 2) {
            picture.insert(picture.begin(), thousands);
            --left;
        }
        picture.insert(0, std::string(size_t(std::min(3, left)), '9'));
        ++groups;
    }
    return picture;
}

// Kinds other than date and time return before anything is touched, so both lists and ListKind
// keep what they had. Only the active list is filled, so after the printer element is switched the
// other list needs a call of its own.
void FillPictureList(TLabelContext* label, TVariablePagesRecord& r)
{
    std::unique_ptr<TPicture> picture;
    if (r.VarKind == TVariablePagesRecord::Date)
        picture = std::make_unique<TDatePicture>();
    else if (r.VarKind == TVariablePagesRecord::Time)
        picture = std::make_unique<TTimePicture>();
    else
        return;
    TComboBoxData data;
    picture->FillPictureCombo(data, r.PrinterElement, label, false);
    TPictureChoice& list = r.ActiveList();
    int select = 0;
    // Among the program's pictures the picture's own text is preselected when the list has it.
    // Otherwise, and with the printer element on, the first entry is taken.
    if (!r.PrinterElement) {
        const auto& items = data.GetStrings();
        const auto found = std::find(items.begin(), items.end(), picture->Text);
        select = found == items.end() ? 0 : int(found - items.begin());
    }
    // An empty list must not get index 0, so -1 is passed for it.
    list.Fill(data.GetStrings(), data.Count() ? select : -1);
    r.ListKind = r.VarKind;
}

// Without a clock kind or without bit 4 the record is left as it is, including a limit set
// earlier. With both, switching the printer element off takes the limit away again.
void ApplyPrinterClockAffixLimit(TVariablePagesRecord& r, int clockWord)
{
    if (!r.IsClock() || (clockWord & 4) == 0)
        return;
    if (r.PrinterElement) {
        // A prefix that is too long is dropped whole and not shortened: 33 characters leave
        // nothing, 32 stay.
        if (r.Prefix.length() > 32)
            r.Prefix = TLumoContents();
        if (r.Suffix.length() > 32)
            r.Suffix = TLumoContents();
        r.AffixLimit = 31;
    } else {
        r.AffixLimit = 0;
    }
}

// Keeps the front of the texts: with length 3, "12345" becomes "123". The length is clamped first,
// so a length of 0 still keeps one character, and shorter texts are not padded.
void CutCounterTexts(TVariablePagesRecord& r)
{
    const size_t length = size_t(std::clamp(r.CounterLength, 1, 255));
    if (r.StartValue.size() > length)
        r.StartValue.resize(length);
    if (r.RollOverLimit.size() > length)
        r.RollOverLimit.resize(length);
}

// Expects texts already cut by CutCounterTexts, as it writes them unchanged. The edit limit is one
// above the counter length, 9 for a length of 8. The length field itself is not written back.
void ShowCounterTexts(TVariablePages& pages, const TVariablePagesRecord& r)
{
    const UINT limit = UINT(std::clamp(r.CounterLength, 1, 255) + 1);
    pages.StartValue->SetTextLimit(limit);
    pages.RollOverLimit->SetTextLimit(limit);
    pages.StartValue->SetText(r.StartValue);
    pages.RollOverLimit->SetText(r.RollOverLimit);
    pages.CounterPromptText->EnableWindow(r.CounterPrompt);
}

// Writes the limit text as well as the enabled state, so a limit cleared in the record disappears
// from the field too.
void ShowRollOver(TVariablePages& pages, const TVariablePagesRecord& r)
{
    pages.RollOverLimit->SetText(r.RollOverLimit);
    pages.RollOverLimit->EnableWindow(r.RollOver);
}

// ---------------------------------------------------------------- TVariablePages

namespace {

// Number field for whole numbers between low and high. Transfer is switched off because the values
// move through Write and Read.
TExNumEdit* NumEdit(TWindow* page, int id, double low, double high)
{
    auto* e = new TExNumEdit(page, id, 0, low, high, 1.0, 0, 12, 0);
    e->DisableTransfer();
    return e;
}

// Creates a control that takes no part in the framework's data transfer. TVariablePages keeps the
// plain pointer and has no destructor to delete it, as the control belongs to the page given as
// its parent.
template <typename T, typename... A>
T* Make(A&&... args)
{
    T* control = new T(std::forward<A>(args)...);
    control->DisableTransfer();
    return control;
}

void FillCombo(TComboBox* combo, const TPictureChoice& list)
{
    combo->ClearList();
    for (const std::string& item : list.Items)
        combo->AddString(item.c_str());
    // The selection is set before the text, since removing the selection of a combo box also
    // clears its edit field and would wipe out a typed picture.
    combo->SetSelIndex(list.Selected);
    if (list.Selected < 0)
        combo->SetText(list.Text.c_str());
}

// Items is not read back, so the index is only right while the record still holds the same list,
// in the same order, as the one FillCombo put into the box.
void ReadCombo(const TComboBox* combo, TPictureChoice& list)
{
    list.Selected = combo->GetSelIndex();
    list.Text = combo->GetText();
}

// A list of texts with one of them selected (the first when the index is
// outside the list).
void FillChoice(TComboBox* combo, const std::vector<std::string>& items, int selected)
{
    combo->ClearList();
    for (const std::string& item : items)
        combo->AddString(item.c_str());
    if (!items.empty())
        combo->SetSelIndex(selected >= 0 && selected < int(items.size()) ? selected : 0);
}

// No selection reads as -1 and is turned into 0, so the result is never negative when it is stored
// as a table position.
int ReadChoice(const TComboBox* combo)
{
    return std::max(0, combo->GetSelIndex());
}

} // namespace

// The sections are told apart by position alone, so the caller's array must keep the order kind,
// prompt, counter, advanced counter, clock, further settings. The pages have to exist in the
// wizard already, because they become the parents of the controls.
TVariablePages::TVariablePages(TPagedDialog& wizard, const char* const sections[6])
{
    TWindow* kind = wizard.GetParent(sections[0]);
    TWindow* prompt = wizard.GetParent(sections[1]);
    TWindow* counter = wizard.GetParent(sections[2]);
    TWindow* advanced = wizard.GetParent(sections[3]);
    TWindow* clock = wizard.GetParent(sections[4]);
    TWindow* further = wizard.GetParent(sections[5]);
    PrinterElement = Make<TCheckBox>(advanced, IdPrinterElement, "Printer element");
    PrinterList = Make<TComboBox>(clock, IdPrinterList, 0, 0, 0, 0, DWORD(CBS_DROPDOWN), 255u);
    CounterRadio = Make<TRadioButton>(kind, IdCounterRadio, "Counter");
    PromptedRadio = Make<TRadioButton>(kind, IdPromptedRadio, "Prompted");
    DateRadio = Make<TRadioButton>(kind, IdDateRadio, "Date");
    TimeRadio = Make<TRadioButton>(kind, IdTimeRadio, "Time");
    PromptText = Make<TEdit>(prompt, IdPromptText, 255u);
    PromptLength = NumEdit(prompt, IdPromptLength, 1, 4096);
    ValueRequired = Make<TCheckBox>(prompt, IdValueRequired, "Value required");
    AnyRadio = Make<TRadioButton>(prompt, IdAnyRadio, "Any character");
    NumericRadio = Make<TRadioButton>(prompt, IdNumericRadio, "Numeric");
    ThirdRadio = Make<TRadioButton>(prompt, IdThirdRadio, "Letters");
    CurrencyRadio = Make<TRadioButton>(prompt, IdCurrencyRadio, "Currency");
    CounterLength = NumEdit(counter, IdCounterLength, 1, 255);
    StartValue = Make<TEdit>(counter, IdStartValue, 255u);
    CounterPrompt = Make<TCheckBox>(counter, IdCounterPrompt, "Prompt");
    CounterPromptText = Make<TEdit>(counter, IdCounterPromptText, 255u);
    UpRadio = Make<TRadioButton>(advanced, IdUpRadio, "Up");
    DownRadio = Make<TRadioButton>(advanced, IdDownRadio, "Down");
    Step = NumEdit(advanced, IdStep, 1, 32767);
    LabelsPerValue = NumEdit(advanced, IdLabelsPerValue, 1, 32767);
    RollOver = Make<TCheckBox>(advanced, IdRollOver, "Roll over");
    RollOverLimit = Make<TEdit>(advanced, IdRollOverLimit, 255u);
    ProgramList = Make<TComboBox>(clock, IdProgramList, 0, 0, 0, 0, DWORD(CBS_DROPDOWN), 255u);
    Days = NumEdit(clock, IdDays, 0, 1000);
    Months = NumEdit(clock, IdMonths, 0, 1000);
    Years = NumEdit(clock, IdYears, 0, 1000);
    CounterSample = Make<TEdit>(counter, IdCounterSample, 255u);
    CounterSample2 = Make<TEdit>(advanced, IdCounterSample2, 255u);
    ClockSample = Make<TEdit>(clock, IdClockSample, 255u);
    CurrencyFrom = Make<TComboBox>(prompt, IdCurrencyFrom);
    CurrencyTo = Make<TComboBox>(prompt, IdCurrencyTo);
    Rounding = Make<TComboBox>(prompt, IdRounding);
    Prefix = Make<TEdit>(further, IdPrefix, 255u);
    Suffix = Make<TEdit>(further, IdSuffix, 255u);
    Seconds = NumEdit(clock, IdSeconds, 0, 1000);
    Minutes = NumEdit(clock, IdMinutes, 0, 1000);
    Hours = NumEdit(clock, IdHours, 0, 1000);
    // The currency choice is never offered; a kept conversion lives on in
    // the record.
    for (TWindow* w : std::initializer_list<TWindow*>{CurrencyRadio, CurrencyFrom, CurrencyTo, Rounding})
        w->Attr.Style &= ~WS_VISIBLE;
}

// Overwrites the controls from the record and also sets which fields can be used. A control not
// written here, such as the samples, has to be filled separately.
void TVariablePages::Write(const TVariablePagesRecord& r)
{
    using R = TVariablePagesRecord;
    PrinterElement->SetCheck(r.PrinterElement ? BF_CHECKED : BF_UNCHECKED);
    FillCombo(PrinterList, r.PrinterPictures);
    FillCombo(ProgramList, r.ProgramPictures);
    CounterRadio->SetCheck(r.VarKind == R::Counter ? BF_CHECKED : BF_UNCHECKED);
    PromptedRadio->SetCheck(r.VarKind == R::Prompted ? BF_CHECKED : BF_UNCHECKED);
    DateRadio->SetCheck(r.VarKind == R::Date ? BF_CHECKED : BF_UNCHECKED);
    TimeRadio->SetCheck(r.VarKind == R::Time ? BF_CHECKED : BF_UNCHECKED);
    PromptText->SetTextW(r.PromptText);
    PromptLength->SetValue(r.PromptLength);
    ValueRequired->SetCheck(r.ValueRequired ? BF_CHECKED : BF_UNCHECKED);
    // While no format has been chosen the radios stay off together, whatever Format holds. Read
    // turns that state back into FormatChosen = false.
    AnyRadio->SetCheck(r.FormatChosen && r.Format == R::AnyCharacter ? BF_CHECKED : BF_UNCHECKED);
    NumericRadio->SetCheck(r.FormatChosen && r.Format == R::Numeric ? BF_CHECKED : BF_UNCHECKED);
    ThirdRadio->SetCheck(r.FormatChosen && r.Format == R::ThirdFormat ? BF_CHECKED : BF_UNCHECKED);
    // Set although the radio is hidden, because Read takes the format from it. Without this a kept
    // conversion would come back as no format chosen.
    CurrencyRadio->SetCheck(r.FormatChosen && r.Format == R::CurrencyConversion ? BF_CHECKED : BF_UNCHECKED);
    CounterLength->SetValue(r.CounterLength);
    StartValue->SetText(r.StartValue);
    CounterPrompt->SetCheck(r.CounterPrompt ? BF_CHECKED : BF_UNCHECKED);
    CounterPromptText->SetTextW(r.CounterPromptText);
    CounterPromptText->EnableWindow(r.CounterPrompt);
    UpRadio->SetCheck(r.DirectionChosen && !r.CountDown ? BF_CHECKED : BF_UNCHECKED);
    DownRadio->SetCheck(r.DirectionChosen && r.CountDown ? BF_CHECKED : BF_UNCHECKED);
    Step->SetValue(r.Step);
    LabelsPerValue->SetValue(r.LabelsPerValue);
    RollOver->SetCheck(r.RollOver ? BF_CHECKED : BF_UNCHECKED);
    RollOverLimit->SetText(r.RollOverLimit);
    RollOverLimit->EnableWindow(r.RollOver);
    Days->SetValue(r.Days);
    Months->SetValue(r.Months);
    Years->SetValue(r.Years);
    Seconds->SetValue(r.Seconds);
    Minutes->SetValue(r.Minutes);
    Hours->SetValue(r.Hours);
    // A limit of 0 means none in the record, so the field gets its general limit of 256 then; a
    // limit of 31 is passed on as 32.
    Prefix->SetTextLimit(r.AffixLimit ? UINT(r.AffixLimit + 1) : 256u);
    Suffix->SetTextLimit(r.AffixLimit ? UINT(r.AffixLimit + 1) : 256u);
    Prefix->SetText(r.Prefix.narrow());
    Suffix->SetText(r.Suffix.narrow());
    // The currency lists: every currency of the program's currency table,
    // and the rounding steps.
    std::vector<std::string> currencies;
    // The names go in by table order, so the selected index is also the position in EuroCurrencies
    // that the record stores.
    for (const TEuroCurrency& c : EuroCurrencies)
        currencies.push_back(c.Name);
    FillChoice(CurrencyFrom, currencies, r.CurrencyFrom);
    FillChoice(CurrencyTo, currencies, r.CurrencyTo);
    FillChoice(Rounding, std::vector<std::string>(std::begin(CurrencyRoundings), std::end(CurrencyRoundings)),
               r.Rounding);
    const bool currency = r.FormatChosen && r.Format == R::CurrencyConversion;
    for (TWindow* w : std::initializer_list<TWindow*>{CurrencyFrom, CurrencyTo, Rounding})
        w->EnableWindow(currency);
}

// Counterpart of Write. It takes the values as they stand without checking or cutting them, so the
// functions using the record do their own clamping. ListKind, AffixLimit and the items of the
// picture lists are not read and keep their values.
void TVariablePages::Read(TVariablePagesRecord& r) const
{
    using R = TVariablePagesRecord;
    r.PrinterElement = PrinterElement->IsChecked();
    ReadCombo(PrinterList, r.PrinterPictures);
    ReadCombo(ProgramList, r.ProgramPictures);
    // The first radio found on decides, and with none on the kind becomes None.
    r.VarKind = CounterRadio->IsChecked()    ? R::Counter
                : PromptedRadio->IsChecked() ? R::Prompted
                : DateRadio->IsChecked()     ? R::Date
                : TimeRadio->IsChecked()     ? R::Time
                                             : R::None;
    r.PromptText = PromptText->GetTextW();
    r.PromptLength = PromptLength->GetIntValue();
    r.ValueRequired = ValueRequired->IsChecked();
    // Assumed true and taken back only when no radio is on. Format then keeps its former value, so
    // it means something only together with FormatChosen.
    r.FormatChosen = true;
    if (NumericRadio->IsChecked())
        r.Format = R::Numeric;
    else if (ThirdRadio->IsChecked())
        r.Format = R::ThirdFormat;
    else if (CurrencyRadio->IsChecked())
        r.Format = R::CurrencyConversion;
    else if (AnyRadio->IsChecked())
        r.Format = R::AnyCharacter;
    else
        r.FormatChosen = false;
    r.CounterLength = CounterLength->GetIntValue();
    r.StartValue = StartValue->GetText();
    r.CounterPrompt = CounterPrompt->IsChecked();
    r.CounterPromptText = CounterPromptText->GetTextW();
    // With neither radio on, CountDown reads as false, which is why the choice itself is kept
    // separately.
    r.DirectionChosen = UpRadio->IsChecked() || DownRadio->IsChecked();
    r.CountDown = DownRadio->IsChecked();
    r.Step = Step->GetIntValue();
    r.LabelsPerValue = LabelsPerValue->GetIntValue();
    r.RollOver = RollOver->IsChecked();
    r.RollOverLimit = RollOverLimit->GetText();
    r.Days = Days->GetIntValue();
    r.Months = Months->GetIntValue();
    r.Years = Years->GetIntValue();
    r.Seconds = Seconds->GetIntValue();
    r.Minutes = Minutes->GetIntValue();
    r.Hours = Hours->GetIntValue();
    r.Prefix = Prefix->GetText();
    r.Suffix = Suffix->GetText();
    r.CurrencyFrom = ReadChoice(CurrencyFrom);
    r.CurrencyTo = ReadChoice(CurrencyTo);
    r.Rounding = ReadChoice(Rounding);
}
