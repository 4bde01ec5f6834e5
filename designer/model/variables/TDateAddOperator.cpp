/*
 * Adds days, months and years to the date of one input variable and hands the result to the first
 * output. Compute gathers the three counts, lets stepPicture_ read and step the date in the
 * input's picture, and has the output's input picture convert the stepped text. InVar, DayVar,
 * MonthVar and YearVar point at variables held elsewhere, so they are looked up again after
 * loading and carried by name between SaveReferences and RestoreReferences.
 */
#include "designer/model/variables/TDateAddOperator.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"

#include <cstdlib>

namespace {

// Format of date variables.
constexpr int32_t DateFormatId = 6;

} // namespace

TDateAddOperator::TDateAddOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorDateAddition;
}

TDateAddOperator::TDateAddOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorDateAddition;
}

TDateAddOperator::TDateAddOperator(TLabelContext& label, int32_t id, TVars& list, bool create)
    : TDateAddOperator(label, id)
{
    if (!create)
        return;
    TVar* out = CreateOutput(list, "DateAddition");
    if (!out)
        return;
    out->FormatID = DateFormatId;
    out->Format = FindFormatById(label.GetFormats(), DateFormatId);
    // A default date picture starts with the regional short date text, which is replaced here by a
    // fixed one. The output picture made below keeps the regional text.
    auto* input = new TDatePicture();
    input->Text = "MM/DD/YY";
    delete out->InputPicture;
    out->InputPicture = input;
    delete out->OutputPicture;
    out->OutputPicture = new TDatePicture();
}

bool TDateAddOperator::Save(TIO& io)
{
    TOperator::Save(io);
    io.WriteInt("Days", Days);
    io.WriteInt("Months", Months);
    io.WriteInt("Years", Years);
    if (FileVersion() >= 24) {
        io.WriteInt("InVarID", InVar ? InVar->ID : 0);
        auto flagged = [&](const char* flagName, const char* idName, bool flag, TVar* var) {
            // The flag is written as false when its variable is missing, because Load expects an
            // ID after a true flag and would otherwise lose its place in the stream.
            const bool set = flag && var;
            io.WriteBool(flagName, set);
            if (set)
                io.WriteInt(idName, var->ID);
        };
        flagged("bVarDay", "DayVarID", bVarDay, DayVar);
        flagged("bVarMonth", "MonthVarID", bVarMonth, MonthVar);
        flagged("bVarYear", "YearVarID", bVarYear, YearVar);
    }
    return true;
}

bool TDateAddOperator::Load(TIO& io, TVars& list)
{
    TOperator::Load(io, list);
    Days = io.ReadInt();
    Months = io.ReadInt();
    Years = io.ReadInt();
    bVarDay = bVarMonth = bVarYear = false;
    DayVar = MonthVar = YearVar = InVar = nullptr;
    if (FileVersion() >= 24) {
        InVar = FindVarById(InVars, io.ReadInt());
        auto flagged = [&](bool& flag, TVar*& var) {
            if (io.ReadBool())
                var = FindVarById(InVars, io.ReadInt());
            // An ID that matches no input has still been read, which keeps the stream in step, but
            // the flag drops to false and the constant count applies.
            flag = var != nullptr;
        };
        flagged(bVarDay, DayVar);
        flagged(bVarMonth, MonthVar);
        flagged(bVarYear, YearVar);
    }
    return true;
}

bool TDateAddOperator::CountOf(bool fromVar, TVar* var, int32_t constant, int32_t& count) const
{
    if (!fromVar) {
        count = constant;
        return true;
    }
    if (!var)
        return false;
    // Reads the leading number of the text: "12 days" counts as 12, "-3" as -3, and a text without
    // a number as 0.
    count = int32_t(std::atoi(var->Value.narrow().c_str()));
    return true;
}

int TDateAddOperator::Compute()
{
    UpdateOutputs();
    if (!InVar || !InVar->Format || InVar->Format->ID != DateFormatId)
        return Missing();

    TLumoContents date = InVar->Value;

    TStepInfo step(TStepInfo::DateStep);
    int32_t days = 0, months = 0, years = 0;
    if (!CountOf(bVarDay, DayVar, Days, days) || !CountOf(bVarMonth, MonthVar, Months, months) ||
        !CountOf(bVarYear, YearVar, Years, years))
        return Missing();
    step.StepDay = days;
    step.StepMon = months;
    step.StepYear = years;

    // The date picture steps years first, then months, then days, pulling
    // the day back into shorter months. It reads the date through the
    // input's picture; only without one does it take the user's short date
    // picture from the regional settings.
    TDatePicture& picture = stepPicture_;
    picture.Text = InVar->InputPicture ? InVar->InputPicture->Text : TDatePicture().Text;
    picture.ResetParsed();
    // Called for what it leaves in the picture, not for its answer: it reads the date into Day,
    // Month and Year and pulls day and month into range. Step then works from those parts and
    // overwrites the local copy, so the input variable keeps its value.
    picture.IsValid(date);
    picture.Step(date, step, IncrementUp);

    if (OutVars.empty())
        return Missing();
    TVar* out = OutVars[0];
    TLumoContents converted;
    // Convert uses parts it already holds in preference to the text, so those of the previous
    // computation are dropped first. The text is then read through the picture that wrote it.
    out->InputPicture->ResetParsed();
    out->InputPicture->Convert(date, converted, &picture);
    return GiveOutput(out, converted);
}

void TDateAddOperator::ReplaceVariable(TVar* oldVar, TVar* newVar)
{
    // One variable may fill several of these roles, so the search goes on after a match.
    for (TVar** ref : {&InVar, &DayVar, &MonthVar, &YearVar})
        if (*ref == oldVar)
            *ref = newVar;
}

void TDateAddOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    auto* d = dynamic_cast<const TDateAddOperator*>(&other);
    if (!d)
        return;
    Days = d->Days;
    Months = d->Months;
    Years = d->Years;
    bVarDay = d->bVarDay;
    bVarMonth = d->bVarMonth;
    bVarYear = d->bVarYear;
    InVar = d->InVar;
    SavedInName = d->SavedInName;
    // A count that is constant in the source leaves this function's own pointer and saved name as
    // they were; CountOf does not look at the pointer while the flag is off.
    if (bVarDay) {
        DayVar = d->DayVar;
        SavedDayName = d->SavedDayName;
    }
    if (bVarMonth) {
        MonthVar = d->MonthVar;
        SavedMonthName = d->SavedMonthName;
    }
    if (bVarYear) {
        YearVar = d->YearVar;
        SavedYearName = d->SavedYearName;
    }
}

void TDateAddOperator::UpdateOutputs()
{
    if (OutVars.empty() || !InVar)
        return;
    TVar* out = OutVars[0];
    out->Length = InVar->Length;
    // The stepped date is written in the input's picture, so the output's input picture has to
    // carry the same text.
    if (InVar->InputPicture && out->InputPicture)
        out->InputPicture->Text = InVar->InputPicture->Text;
    UpdateObjects(out);
}

void TDateAddOperator::SaveReferences()
{
    SavedDayName = ReferenceName(DayVar);
    SavedMonthName = ReferenceName(MonthVar);
    SavedYearName = ReferenceName(YearVar);
    SavedInName = ReferenceName(InVar);
    ReferencesSaved = true;
}

void TDateAddOperator::RestoreReferences()
{
    if (!ReferencesSaved)
        return;
    // The names are searched among the current inputs, so InVars must be complete before this
    // call. The bVar flags stay as they are.
    DayVar = FindReferencedVar(InVars, SavedDayName);
    MonthVar = FindReferencedVar(InVars, SavedMonthName);
    YearVar = FindReferencedVar(InVars, SavedYearName);
    InVar = FindReferencedVar(InVars, SavedInName);
    ReferencesSaved = false;
}
