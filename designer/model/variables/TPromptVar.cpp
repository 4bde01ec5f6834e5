// Prompted variables: their reset before a job, their defaults and how the
// design view shows them.
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/services/LabelTexts.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TPicture.h"

#include <cstring>

// Decides what a prompted variable holds when a job starts and what the design view shows for it,
// on top of the rules of TVar. Reset runs the base reset, lets data-fed and temporary variables
// leave early, refuses a required value that nobody can be asked for, and then stores the default.
// ValueSettled carries the outcome: once set, no prompt is needed. StepLifetime later puts a fixed
// default back, and most display paths end in ShowConverted.
TPromptVar::TPromptVar(TLabelContext* label) : TVar(label)
{
    InputType = VarPrompted;
    ValueRequired = true;
}

TPromptVar::TPromptVar(TLabelContext* label, int32_t id) : TVar(label, id)
{
}

TPromptVar::TPromptVar(const TPromptVar& other)
    : TVar(other), Prompt(other.Prompt), KeptPrompt(other.KeptPrompt), PromptType(other.PromptType), DefaultType(other.DefaultType),
      DynamicValue(other.DynamicValue), ValueRequired(other.ValueRequired)
{
    // The copy is prompted whatever the source was, so cloning a temporary or data-fed variable
    // does not carry that state over.
    InputType = VarPrompted;
    DefaultValue = other.DefaultValue;
}

TPromptVar::~TPromptVar() = default;

TLumoContents TPromptVar::WholePrompt() const
{
    return WholeText(Prompt, KeptPrompt);
}

TVar* TPromptVar::Clone() const
{
    return new TPromptVar(*this);
}

int TPromptVar::Reset(int mode)
{
    // Read before the base reset, in case that changes InputType.
    const bool wasTemporary = InputType == VarTemporary;
    int code = TVar::Reset(mode);
    if (code != 0)
        return code;

    // A value supplied from outside, or a temporary variable, needs no
    // prompt.
    if (InputType == VarFromData) {
        ValueSettled = true;
        return 0;
    }
    if (wasTemporary) {
        // A temporary variable gets only its step count back; its default is not stored again and
        // no date rollover is applied.
        if (DefaultType != DefaultNone && DynamicValue)
            LabelsSinceStep = SavedLabelsSinceStep;
        ValueSettled = true;
        return 0;
    }

    if (mode == 1 || mode == 3 || mode == 7) {
        // An optional value starts empty and counts as settled, but a default, if there is one,
        // still replaces the empty value further down.
        if (!ValueRequired) {
            ValueSettled = true;
            Value = TLumoContents();
        }
        // Without a user interface a required value cannot be asked for.
        if (SilentMode && ValueRequired && DefaultType != DefaultFixed) {
            // A fixed default passes this test because it is stored and settled below. Any other
            // default is not enough for a required value in silent mode.
            AddDescriptionDetail();
            ExtLumoError().AddCode(VarDetailCannotAsk, TLumoContents());
            return VarValueMissing;
        }
    }

    if (DefaultType != DefaultNone) {
        // SetValue works on a copy, so DefaultValue stays as entered whatever happens to the
        // argument.
        TLumoContents value = DefaultValue;
        code = SetValue(value);
        if (code != 0)
            return code;
        // Other kinds of default are stored but not settled here, so they leave the prompt open.
        if (DefaultType == DefaultFixed)
            ValueSettled = true;
        if (DynamicValue)
            LabelsSinceStep = SavedLabelsSinceStep;
        // This must follow SetValue, which would otherwise overwrite the rolled value. The same
        // date and time readings serve the test and the note, so the two cannot disagree.
        if (RollOver && DataChange) {
            const TDate today = TDate::Today();
            const TTime now = TTime::Now();
            if (IsDateRolloverDue(today, now)) {
                Value = DateRolloverValue();
                NoteDateRollover(today, now);
            }
        }
    }
    return 0;
}

void TPromptVar::ForgetLastValue()
{
    if (DefaultType != DefaultNone)
        LastValue = TLumoContents();
}

int TPromptVar::StepLifetime(int labels, int factor)
{
    // The base steps first because the test below needs LabelsInLifetime after the step, where 0
    // marks the end of a lifetime. A Lifetime of -1 never restores the default.
    int code = TVar::StepLifetime(labels, factor);
    // A fixed default comes back at the end of every lifetime.
    if (code == 0 && !DynamicValue && DefaultType == DefaultFixed && LabelsInLifetime == 0 && Lifetime != -1 &&
        InputType != VarFromData) {
        TLumoContents value = DefaultValue;
        SetValue(value);
    }
    return code;
}

void TPromptVar::ShowConverted(TLumoContents& out, const TLumoContents& text)
{
    // Conversion comes first because justification depends on the converted length: with Length 8
    // a text of 5 characters is justified, one of 8 is not. Prefix and suffix are added afterwards
    // and do not count towards Length.
    TLumoContents p = ConvertForOutput(text);
    if (Justification != JustifyNone && p.length() < Length)
        Justify(p);
    out = Prefix + p + Suffix;
    WrapLines(out);
}

void TPromptVar::GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample)
{
    // The order of the branches matters. A non-empty fixed default without increment is shown raw,
    // with no conversion, justification or wrapping, even when convertDefault is set; the next
    // branch therefore sees only empty or incrementing ones.
    if (DefaultType == DefaultFixed && !DefaultValue.empty() && IncrementType == IncrementNone) {
        out = Prefix + DefaultValue + Suffix;
    } else if (DefaultType == DefaultFixed && convertDefault) {
        ShowConverted(out, DefaultValue);
    } else if ((showSample || DeskTop.VariableViewMode == 1) && DefaultType != DefaultNone &&
               InputType != VarFromData) {
        ShowConverted(out, DefaultValue);
    } else if (Value.empty() || (DeskTop.VariableViewMode != 1 && !showSample)) {
        TVar::GetDisplayValue(out, convertDefault, showSample);
    } else {
        // Reached only when a sample is wanted, a value exists, and the variable has no default or
        // takes its value from data.
        ShowConverted(out, Value);
    }
}

TLumoContents TPromptVar::ErrorDescription() const
{
    return TVar::ErrorDescription() + TLumoContents("VarPrompt=") + WholePrompt() + TLumoContents("\r\n");
}

int TPromptVar::DescribeForError(char* buffer, unsigned size, bool append)
{
    return CopyDescription(ErrorDescription(), buffer, size, append);
}

bool TPromptVar::NeedsDesignerValue()
{
    if (DefaultType == DefaultFixed)
        return false;
    return TVar::NeedsDesignerValue();
}
