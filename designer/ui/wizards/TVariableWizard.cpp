/*
 * Carries the variable part of an object wizard: it leads from page to page, keeps the samples up
 * to date and turns the finished settings into a variable of the label. Events arrive through the
 * response table, and the handlers call ReadControls before they work on the shared record Var,
 * then show the result through Pages. At the end the entries are checked for gaps and printer
 * limits, and a prompt or clock variable is made from Var and bound to the object.
 * MakeVariablePages has to run before handlers use the controls; without a window the handlers
 * skip the display and work on the record alone.
 */
#include "designer/ui/wizards/TVariableWizard.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TTimePicture.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"

#include <algorithm>

namespace {

using R = TVariablePagesRecord;
using P = TVariablePages;

constexpr UINT ValueChanged = TExNumEdit::ValueChangedNotification;

// The order is a contract with the TVariablePages constructor, which picks the parent page of each
// control by position in this array.
const char* const VariableSections[6] = {"IDSEC_TW_VARSEL_LITE", "IDSEC_TW_PROMPT", "IDSEC_TW_WIZ_COUNTER",
                                         "IDSEC_TW_WIZ_COUNTER_ADVANCED", "IDSEC_TW_DATETIME", "IDSEC_TW_ADVANCED"};

} // namespace

// Edit fields are taken up when they lose the focus, not at each key. The counter length, step and
// labels per value also react to the number field's own change notice, so the counter follows them
// while the focus stays there.
DEFINE_RESPONSE_TABLE1(TVariableWizard, TObjectWizard)
    EV_COMMAND(P::IdCounterRadio, CmKind),
    EV_COMMAND(P::IdPromptedRadio, CmKind),
    EV_COMMAND(P::IdDateRadio, CmKind),
    EV_COMMAND(P::IdTimeRadio, CmKind),
    EV_COMMAND(P::IdCounterPrompt, CmCounterLength),
    EV_CHILD_NOTIFY(P::IdStartValue, EN_KILLFOCUS, CmCounterLength),
    EV_CHILD_NOTIFY(P::IdCounterLength, EN_KILLFOCUS, CmCounterLength),
    EV_CHILD_NOTIFY(P::IdCounterLength, ValueChanged, CmCounterLength),
    EV_COMMAND(TVariableWizard::IdVariable, CmSource),
    EV_COMMAND(TVariableWizard::IdFixed, CmSource),
    EV_CHILD_NOTIFY(P::IdStep, EN_KILLFOCUS, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdStep, ValueChanged, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdLabelsPerValue, EN_KILLFOCUS, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdLabelsPerValue, ValueChanged, CmCounterSample),
    EV_COMMAND(P::IdUpRadio, CmCounterSample),
    EV_COMMAND(P::IdDownRadio, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdRollOverLimit, EN_KILLFOCUS, CmCounterSample),
    EV_CHILD_NOTIFY(P::IdProgramList, CBN_SELCHANGE, CmClockSample),
    EV_CHILD_NOTIFY(P::IdPrinterList, CBN_SELCHANGE, CmClockSample),
    EV_CHILD_NOTIFY(P::IdDays, EN_KILLFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdMonths, EN_KILLFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdYears, EN_KILLFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdSeconds, EN_KILLFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdMinutes, EN_KILLFOCUS, CmClockSample),
    EV_CHILD_NOTIFY(P::IdHours, EN_KILLFOCUS, CmClockSample),
    EV_COMMAND(P::IdRollOver, CmRollOver),
    EV_COMMAND(P::IdPrinterElement, CmPrinterElement),
    EV_COMMAND(TVariableWizard::IdSpecialCharacters, CmSpecialCharacters),
END_RESPONSE_TABLE;

// The label comes from the object, so without an object the base class is given a null label.
// Several methods below check GetLabel() for that reason.
TVariableWizard::TVariableWizard(TWindow* parent, const tagCATEGORYDEF* pages, const tagV3WIZSECTION* sections,
                                 const int* pictures, TObject* object, bool notNew)
    : TObjectWizard(parent, pages, sections, 7, pictures, object ? object->Label : nullptr, object, notNew)
{
}

TVariableWizard::~TVariableWizard() = default;

void TVariableWizard::MakeVariablePages()
{
    Pages = std::make_unique<TVariablePages>(*this, VariableSections);
}

// Puts the pages before the start page into the history as if the user had walked through them.
// Starting at the counter page gives general and kind when throughKind is set, starting at the
// kind page gives general only, and starting at the general page gives an empty history. The
// comparison relies on PageKind being numbered below the pages that follow it.
void TVariableWizard::StartHistory(bool throughKind)
{
    History.clear();
    if (StartPage != PageGeneral) {
        History.push_back(PageGeneral);
        if (throughKind && StartPage > PageKind)
            History.push_back(PageKind);
    }
}

// When the choice is locked, the fixed radio is never checked: a locked variable shows the
// variable radio on, and a locked choice without a variable shows both off.
void TVariableWizard::WriteSourceChoice(bool variable, bool enabled)
{
    FixedRadio->SetCheck(!variable && enabled ? BF_CHECKED : BF_UNCHECKED);
    VariableRadio->SetCheck(variable ? BF_CHECKED : BF_UNCHECKED);
    FixedRadio->EnableWindow(enabled);
    VariableRadio->EnableWindow(enabled);
}

// The radio can only be asked once the window exists; before that the stored choice answers.
bool TVariableWizard::VariableChoiceShown() const
{
    return IsWindow() ? VariableRadio->IsChecked() : IsVariableChosen();
}

// Var.PromptText must be filled before the call, since both branches take the counter's prompt
// from it.
void TVariableWizard::ReadCounterEntries(const TVar& var, const TPromptVar* prompted, bool counter)
{
    // A variable that is no counter still prepares the counter page: its prompt is carried over,
    // so it is there if the user changes the kind to counter. The other counter fields keep their
    // values.
    if (!counter) {
        Var.CounterPrompt = true;
        Var.CounterPromptText = Var.PromptText;
        return;
    }
    Var.StartValue = var.DefaultValue.narrow();
    // Only a prompt variable with a fixed default counts as not asked. MakePromptVariable writes
    // the same rule the other way round, so the two must change together.
    Var.CounterPrompt = !(prompted && prompted->DefaultType == DefaultFixed);
    Var.CounterPromptText = Var.CounterPrompt ? Var.PromptText : std::u16string();
    Var.CountDown = var.IncrementType == IncrementDown;
    Var.Step = var.StepInfo.StepInt;
    Var.LabelsPerValue = var.Count;
    Var.RollOver = var.RollOver;
}

// ---------------------------------------------------------------- pages

int TVariableWizard::StartPageForTool(int toolKind)
{
    switch (toolKind) {
    case 1: return PagePrompt;
    case 2: return PageCounter;
    case 3:
    case 4: return PageClock;
    default: return PageKind;
    }
}

TVariablePagesRecord::Kind TVariableWizard::KindForTool(int toolKind, R::Kind otherwise)
{
    switch (toolKind) {
    case 1: return R::Prompted;
    case 2: return R::Counter;
    case 3: return R::Date;
    case 4: return R::Time;
    default: return otherwise;
    }
}

// An empty prefix or suffix, or no variable at all, leaves the record's entry as it was and does
// not clear it.
void TVariableWizard::ReadAffixes(const TVar* var)
{
    if (var && !var->Prefix.empty())
        Var.Prefix = var->Prefix;
    if (var && !var->Suffix.empty())
        Var.Suffix = var->Suffix;
}

// Var.VarKind must be set before, as it decides which three fields are filled. A variable without
// offsets sets them to 0, which UsesClockOffsets reads as no offset, so step values left in the
// variable do not come back.
void TVariableWizard::ReadClockOffsets(const TVar& var)
{
    const bool offsets = var.IncrementType == IncrementOffset;
    if (Var.VarKind == R::Date) {
        Var.Days = offsets ? var.StepInfo.StepDay : 0;
        Var.Months = offsets ? var.StepInfo.StepMon : 0;
        Var.Years = offsets ? var.StepInfo.StepYear : 0;
    } else {
        Var.Seconds = offsets ? var.StepInfo.StepSec : 0;
        Var.Minutes = offsets ? var.StepInfo.StepMin : 0;
        Var.Hours = offsets ? var.StepInfo.StepHour : 0;
    }
}

// The topic depends on the page, and on the clock page also on the kind: a base topic of 100
// becomes 104 for a date and 103 for a time.
int TVariableWizard::VariableHelpTopic(int topic) const
{
    if (CurrentPage == PageClock && Var.VarKind == R::Date)
        return topic + 4;
    if (CurrentPage == PageClock && Var.VarKind == R::Time)
        return topic + 3;
    if (CurrentPage == PageAdvanced)
        return topic + 4;
    return topic;
}

// ReadControls comes first because the way on depends on the kind and the source just chosen.
int TVariableWizard::GetNextPage(int page)
{
    ReadControls();
    switch (page) {
    // A fixed text has no variable pages, so the general page names itself as the next one.
    case PageGeneral: return IsVariableChosen() ? PageKind : PageGeneral;
    case PageKind:
        return Var.VarKind == R::Counter ? PageCounter : Var.VarKind == R::Prompted ? PagePrompt : PageClock;
    case PageCounter: return PageCounterAdvanced;
    // Prompt, advanced counter and clock page all lead to the further settings, and that page
    // names itself, which ends the chain.
    default: return PageAdvanced;
    }
}

// ---------------------------------------------------------------- handlers

void TVariableWizard::CounterLengthChanged()
{
    // A length above 255 is ignored until it is corrected, so the texts are not cut because of a
    // number still being typed.
    if (IsWindow() && Pages->CounterLength->GetIntValue() > 255)
        return;
    ReadControls();
    CutCounterTexts(Var);
    // The cut texts go to the fields before the sample is made, since UpdateCounterSample calls
    // ReadControls again.
    if (IsWindow())
        ShowCounterTexts(*Pages, Var);
    UpdateCounterSample();
}

// Switching roll-over off also discards the limit, in the record and in the field, so switching it
// on again starts with an empty limit that the user has to fill in.
void TVariableWizard::RollOverChanged()
{
    ReadControls();
    if (!Var.RollOver)
        Var.RollOverLimit.clear();
    if (IsWindow())
        ShowRollOver(*Pages, Var);
    UpdateCounterSample();
}

// The same sample appears on the counter page and on the advanced page, so both fields are set
// together. A fixed text gets an empty sample.
void TVariableWizard::UpdateCounterSample()
{
    ReadControls();
    const std::string sample = MakeCounterSample(GetLabel(), Var, !IsVariableChosen());
    if (IsWindow()) {
        Pages->CounterSample->SetText(sample);
        Pages->CounterSample2->SetText(sample);
    }
}

void TVariableWizard::UpdateClockSample()
{
    ReadControls();
    const std::string sample = MakeClockSample(GetLabel(), Var, !IsVariableChosen());
    if (IsWindow())
        Pages->ClockSample->SetText(sample);
}

// ---------------------------------------------------------------- finish

int TVariableWizard::FindMissingVariableEntry(int& control) const
{
    if (Var.VarKind == R::Prompted && Var.PromptText.empty())
        return control = P::IdPromptText, 1200;
    if (Var.VarKind == R::Counter) {
        if (Var.StartValue.empty())
            return control = P::IdStartValue, 1201;
        if (Var.RollOver && Var.RollOverLimit.empty())
            return control = P::IdRollOverLimit, 1258;
    }
    return 0;
}

// Collects the codes of failed checks in a fixed order and does not stop at the first one. Code
// 1336 can appear twice, once for the font and once for the printer. Without a label the limits
// are all 0, so a normal counter fails the length, step and number checks.
std::vector<int> TVariableWizard::CounterLimitProblems(int fontFlags, int elements, bool supportAsked) const
{
    std::vector<int> codes;
    TLabelContext* label = GetLabel();
    const TCounterLimits limits = label ? ReadCounterLimits(*label) : TCounterLimits();
    if ((fontFlags & 1) == 0)
        codes.push_back(1336);
    if (supportAsked && limits.Support == 0)
        codes.push_back(1336);
    // A label count of 0 is taken as 1, so that the product used for the number of counters does
    // not vanish.
    const int across = label ? std::max(1, int(label->GetSettings().LabelCount.X)) : 1;
    const int down = label ? std::max(1, int(label->GetSettings().LabelCount.Y)) : 1;
    if (across > 1 || down > 1)
        codes.push_back(1342);
    if (limits.MaxLength < Var.CounterLength)
        codes.push_back(1338);
    if (limits.MaxStep < Var.Step)
        codes.push_back(1340);
    // Bit 4 works the other way round from bits 1 and 2: it must be clear for a counter that runs
    // down, while the others must be set to pass.
    if (Var.CountDown && (fontFlags & 4))
        codes.push_back(15040);
    if ((!Var.Prefix.empty() || !Var.Suffix.empty()) && (fontFlags & 2) == 0)
        codes.push_back(1346);
    // Roll-over needs support of exactly 1; another non-zero kind passes the support check above
    // but not this one.
    if (limits.Support != 1 && Var.RollOver)
        codes.push_back(15041);
    // Every label across and down needs its own counters: 2 elements on 2 by 3 labels need 12, so
    // a printer with 10 gets the code.
    if (limits.Counters < elements * across * down)
        codes.push_back(1341);
    return codes;
}

// Needs a label, as the number and the formats come from it. Serves counters and prompted
// variables alike, and any kind other than Counter takes the prompted branch. The caller gets a
// new variable that is not yet tied to an object; Bind does that.
TPromptVar* TVariableWizard::MakePromptVariable() const
{
    TLabelContext* label = GetLabel();
    auto* v = new TPromptVar(label);
    v->ID = FirstFreeVarId(label->GetVariables(), 0);
    v->LongName = "PromptV" + std::to_string(v->ID);
    v->PromptType = 0;
    // Each prompt whole, its 8-bit form beside it.
    if (Var.VarKind == R::Counter) {
        v->DefaultValue = Var.StartValue;
        v->KeptPrompt = TLumoContents(Var.CounterPromptText);
        v->Prompt = v->KeptPrompt.narrow();
        v->DefaultType = Var.CounterPrompt ? DefaultOffered : DefaultFixed;
        v->Length = Var.CounterLength;
        v->IncrementType = Var.CountDown ? IncrementDown : IncrementUp;
        v->Count = Var.LabelsPerValue;
        v->StepInfo.StepKind = TStepInfo::TextStep;
        v->StepInfo.StepInt = Var.Step;
        v->RollOver = Var.RollOver;
        v->HasMinValue = v->HasMaxValue = Var.RollOver;
        if (Var.RollOver) {
            // Same assignment of the ends as in MakeCounterSample, so that the sample shows what
            // the finished counter does. Without roll-over no range is set.
            v->MinValue = Var.CountDown ? Var.RollOverLimit : Var.StartValue;
            v->MaxValue = Var.CountDown ? Var.StartValue : Var.RollOverLimit;
        }
        v->FormatID = StartValueIsNumeric() ? 1 : 0;
    } else {
        v->KeptPrompt = TLumoContents(Var.PromptText);
        v->Prompt = v->KeptPrompt.narrow();
        v->Length = Var.PromptLength;
        v->ValueRequired = Var.ValueRequired;
        v->FormatID = Var.Format == R::Numeric ? 1 : Var.Format == R::ThirdFormat ? 2 : 0;
    }
    // Comes after FormatID has been set in either branch, because the format is looked up from it.
    v->UpdateFormat();
    return v;
}

// Needs a label. Whether offsets apply is the caller's decision; without them the variable keeps
// IncrementNone and its step fields are not filled from the record.
TClockVar* TVariableWizard::MakeClockVariable(bool offsets) const
{
    TLabelContext* label = GetLabel();
    const bool date = Var.VarKind == R::Date;
    auto* v = new TClockVar(label);
    v->InputType = VarClock;
    v->ID = FirstFreeVarId(label->GetVariables(), 0);
    v->Length = 10;
    v->LongName = "ClockV" + std::to_string(v->ID);
    delete v->InputPicture;
    delete v->OutputPicture;
    const std::string output = Var.ActiveList().Current();
    if (date) {
        v->FormatID = 6;
        v->InputPicture = new TDatePicture("DD.MM.YYYY");
        v->OutputPicture = new TDatePicture(output);
    } else {
        v->FormatID = 7;
        auto* in = new TTimePicture();
        in->Text = "HH:MM:SS";
        auto* out = new TTimePicture();
        out->Text = output;
        v->InputPicture = in;
        v->OutputPicture = out;
    }
    v->UpdateFormat();
    v->IncrementType = IncrementNone;
    if (offsets) {
        v->IncrementType = IncrementOffset;
        v->StepInfo.StepKind = date ? TStepInfo::DateStep : TStepInfo::TimeStep;
        if (date) {
            v->StepInfo.StepDay = Var.Days;
            v->StepInfo.StepMon = Var.Months;
            v->StepInfo.StepYear = Var.Years;
        } else {
            // The fields accept up to 1000, but these steps are stored in a byte. Clamping turns
            // 300 into 255, where a bare cast would wrap round to 44.
            v->StepInfo.StepSec = uint8_t(std::clamp(Var.Seconds, 0, 255));
            v->StepInfo.StepMin = uint8_t(std::clamp(Var.Minutes, 0, 255));
            v->StepInfo.StepHour = uint8_t(std::clamp(Var.Hours, 0, 255));
        }
    }
    // The length starts at 10 and only grows: an output picture of 16 characters gives 16, one of
    // 5 leaves 10.
    v->Length = std::max(v->Length, int32_t(output.size()));
    return v;
}

// Objects sharing the variable are found by its number, not by pointer. The wizard's own object is
// left out by pointer and by Id, so another instance with the same Id is not touched either.
void TVariableWizard::ShowValueInOtherObjects(const TVar& var, const TLumoContents& value) const
{
    TLabelContext* label = GetLabel();
    const TObject* object = GetObject();
    for (TObject* other : label->GetObjects())
        if (other != object && other->Id != object->Id && other->Var && other->Var->ID == var.ID) {
            // The area is invalidated before and after the change, because new contents can change
            // the size and both the old and the new place must be redrawn.
            label->InvalidateObjectArea(*other);
            other->SetContents(value, -1, -1);
            label->InvalidateObjectArea(*other);
        }
}

// Passing null unties the object and sets the number to 0. The use count goes up with each call,
// so binding the same variable twice counts twice, and the count of a variable bound before is
// left as it is.
void TVariableWizard::Bind(TObject& object, TVar* var)
{
    object.Var = var;
    object.VarId = var ? var->ID : 0;
    if (var)
        ++var->UseCount;
}

// Asks the label's format 1 whether it accepts the start value. Without a label or that format the
// answer is false, and MakePromptVariable then uses format 0.
bool TVariableWizard::StartValueIsNumeric() const
{
    const TFormat* format = GetLabel() ? FindFormatById(GetLabel()->GetFormats(), 1) : nullptr;
    TPicture picture;
    return format && format->IsValidText(TLumoContents(Var.StartValue), picture);
}
