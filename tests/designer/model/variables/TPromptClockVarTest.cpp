// Prompted variables and date and time variables (with a controllable
// clock): construction and copies, reset before a job, defaults, lifetimes
// and how they show and print.
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"

#include <gtest/gtest.h>

namespace t_prompt_clock_var_test {

using namespace vartest;

namespace {

class PromptVarTest : public VarFixture {
protected:
    // Adds the variable to the label's list before returning it. The tests keep the raw pointer
    // only for use and never delete it.
    TPromptVar* MakePrompt()
    {
        auto* p = new TPromptVar(label.get());
        p->ID = 1;
        label->GetVariables().Add(p);
        return p;
    }
};

TEST_F(PromptVarTest, ConstructorsAndCopies)
{
    // The constructor without an ID makes a prompted variable that requires a value, while the one
    // with an ID makes a plain one that does not.
    TPromptVar forLabel(label.get());
    EXPECT_EQ(forLabel.InputType, VarPrompted);
    EXPECT_TRUE(forLabel.ValueRequired);
    EXPECT_EQ(forLabel.DefaultType, DefaultNone);

    TPromptVar withId(label.get(), 9);
    EXPECT_EQ(withId.InputType, VarPlain);
    EXPECT_FALSE(withId.ValueRequired);
    EXPECT_EQ(withId.ID, 9);

    TPromptVar* p = MakePrompt();
    // Set to another input type on purpose, to show that a clone goes back to VarPrompted instead
    // of copying this.
    p->InputType = VarFromData;
    p->Prompt = "Batch?";
    p->PromptType = 2;
    p->DefaultType = DefaultOffered;
    p->DefaultValue = "B1";
    p->DynamicValue = true;
    p->ValueRequired = false;
    p->LastValue = "B7";
    p->Value = "B9";
    std::unique_ptr<TVar> clone(p->Clone());
    auto* copy = dynamic_cast<TPromptVar*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->InputType, VarPrompted);
    EXPECT_EQ(copy->Prompt, "Batch?");
    EXPECT_EQ(copy->PromptType, 2);
    EXPECT_EQ(copy->DefaultType, DefaultOffered);
    EXPECT_EQ(copy->DefaultValue.narrow(), "B1");
    EXPECT_TRUE(copy->DynamicValue);
    EXPECT_FALSE(copy->ValueRequired);
    // The prompt settings are copied but the entered data is not, so a clone starts without a
    // value and without a last value to offer.
    EXPECT_TRUE(copy->LastValue.empty());
    EXPECT_TRUE(copy->Value.empty());
}

// The first fields set up the variable and the call. The last three give the expected return code,
// the value afterwards and whether the value counts as settled.
struct PromptResetCase {
    const char* name;
    int mode;
    bool required;
    int32_t defaultType;
    bool silent;
    int code;
    const char* value;
    bool settled;
};

class PromptReset : public PromptVarTest, public ::testing::WithParamInterface<PromptResetCase> {};

TEST_P(PromptReset, SettlesOrAsks)
{
    const PromptResetCase& c = GetParam();
    TPromptVar* p = MakePrompt();
    p->ValueRequired = c.required;
    p->DefaultType = c.defaultType;
    // The default and the old value differ, so the result shows whether the reset took the
    // default, emptied the value or left it alone.
    p->DefaultValue = "dflt";
    p->Value = "old";
    SilentMode = c.silent;
    EXPECT_EQ(p->Reset(c.mode), c.code);
    EXPECT_EQ(p->Value.narrow(), c.value);
    EXPECT_EQ(p->ValueSettled, c.settled);
    // A missing value also has to be reported, with these two codes in this order.
    if (c.code == VarValueMissing) {
        EXPECT_EQ(CodeList(), "1095;15006;");
    }
}

// A fixed default settles the value in each mode tried here, silent or not. An offered default
// fills in the value but leaves it open, since the user may still change it. In silent mode nobody
// can be asked, so a required value fails in modes 1 and 3, and the offered default is not put in
// its place. Mode 2 does not ask, so it succeeds with an empty, unsettled value.
INSTANTIATE_TEST_SUITE_P(Cases, PromptReset, ::testing::Values(
    PromptResetCase{"notRequiredMode1", 1, false, DefaultNone, false, 0, "", true},
    PromptResetCase{"notRequiredMode2", 2, false, DefaultNone, false, 0, "", false},
    PromptResetCase{"requiredAsks", 1, true, DefaultNone, false, 0, "", false},
    PromptResetCase{"silentCannotAsk", 1, true, DefaultNone, true, VarValueMissing, "", false},
    PromptResetCase{"silentOfferedCannotAsk", 3, true, DefaultOffered, true, VarValueMissing, "", false},
    PromptResetCase{"silentFixedDefault", 7, true, DefaultFixed, true, 0, "dflt", true},
    PromptResetCase{"silentMode2", 2, true, DefaultNone, true, 0, "", false},
    PromptResetCase{"offeredDefault", 1, true, DefaultOffered, false, 0, "dflt", false},
    PromptResetCase{"fixedDefault", 2, true, DefaultFixed, false, 0, "dflt", true},
    PromptResetCase{"modeFourStillTakesTheDefault", 4, true, DefaultFixed, false, 0, "dflt", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptVarTest, SuppliedAndTemporaryVariablesNeedNoPrompt)
{
    TPromptVar* p = MakePrompt();
    // The value comes from data, so the reset settles at once although a value is required and
    // there is no default.
    p->InputType = VarFromData;
    EXPECT_EQ(p->Reset(1), 0);
    EXPECT_TRUE(p->ValueSettled);

    p->InputType = VarTemporary;
    // The temporary state lasts for one reset. That reset keeps the value, takes the step count
    // from SavedLabelsSinceStep and returns the input type to the one saved here, so the following
    // reset treats the variable as prompted again.
    p->TempSavedInputType = VarPrompted;
    p->DefaultType = DefaultOffered;
    p->DynamicValue = true;
    p->SavedLabelsSinceStep = 3;
    p->Value = "kept";
    EXPECT_EQ(p->Reset(1), 0);
    EXPECT_TRUE(p->ValueSettled);
    EXPECT_EQ(p->LabelsSinceStep, 3);
    EXPECT_EQ(p->Value.narrow(), "kept");
    EXPECT_EQ(p->InputType, VarPrompted);
}

TEST_F(PromptVarTest, ADynamicDefaultTakesOverItsStepCount)
{
    TPromptVar* p = MakePrompt();
    p->DefaultType = DefaultOffered;
    p->DefaultValue = "5";
    p->DynamicValue = true;
    // The saved count belongs to the dynamic default: when "5" becomes the value, the 2 labels
    // already made since its last step are taken over with it.
    p->SavedLabelsSinceStep = 2;
    EXPECT_EQ(p->Reset(2), 0);
    EXPECT_EQ(p->LabelsSinceStep, 2);
    EXPECT_EQ(p->Value.narrow(), "5");
}

TEST_F(PromptVarTest, ADefaultThatTheFormatRefusesFailsTheReset)
{
    TPromptVar* p = MakePrompt();
    p->FormatID = 1;
    // UpdateFormat follows the change of FormatID so that the variable works with the new format.
    // The letters of "abc" are then refused, and the reset returns that error.
    p->UpdateFormat();
    p->DefaultType = DefaultOffered;
    p->DefaultValue = "abc";
    EXPECT_EQ(p->Reset(2), VarBadCharacters);
}

TEST_F(PromptVarTest, AResetAfterADateChangeRollsTheDefaultOver)
{
    TPromptVar* p = MakePrompt();
    p->FormatID = 1;
    p->UpdateFormat();
    p->DefaultType = DefaultOffered;
    p->DefaultValue = "57";
    p->RollOver = true;
    p->MinMax = false;
    p->DataChange = true;
    p->DateRolloverType = 1;
    p->IncrementType = IncrementUp;
    // One day before the fixture's clock, which stands at 15 June 2022, so the first reset sees a
    // change of date.
    p->LastRolloverDate = TDate(14, 6, 2022);
    EXPECT_EQ(p->Reset(2), 0);
    // No MinValue: the format's start character ("1" is the second allowed
    // character of the digits).
    EXPECT_EQ(p->Value.narrow(), "1");
    EXPECT_EQ(p->LastRolloverDate, TDate(15, 6, 2022));
    // The rollover has moved the date to today, so a second reset on the same day leaves the
    // default 57 as it is.
    EXPECT_EQ(p->Reset(2), 0);
    EXPECT_EQ(p->Value.narrow(), "57");

    // A variable that counts down starts over from its upper end, so it takes MaxValue and not a
    // start value. The date is set back a day to make the rollover happen again.
    p->IncrementType = IncrementDown;
    p->MaxValue = "99";
    p->LastRolloverDate = TDate(14, 6, 2022);
    p->Reset(2);
    EXPECT_EQ(p->Value.narrow(), "99");
}

TEST_F(PromptVarTest, AFixedDefaultComesBackAtTheEndOfEveryLifetime)
{
    TPromptVar* p = MakePrompt();
    p->DefaultType = DefaultFixed;
    p->DefaultValue = "start";
    // With a lifetime of 2 the first step only counts and the second one completes it, which
    // brings the default back.
    p->Lifetime = 2;
    p->Value = "changed";
    EXPECT_EQ(p->StepLifetime(1, 1), 0);
    EXPECT_EQ(p->Value.narrow(), "changed");
    EXPECT_EQ(p->StepLifetime(1, 1), 0);
    EXPECT_EQ(p->Value.narrow(), "start");

    // A dynamic variable keeps its value, even though this one call covers the whole lifetime of
    // 2.
    p->DynamicValue = true;
    p->Value = "changed";
    p->StepLifetime(2, 1);
    EXPECT_EQ(p->Value.narrow(), "changed");
}

TEST_F(PromptVarTest, ForgettingTheLastValueNeedsADefault)
{
    TPromptVar* p = MakePrompt();
    // Without a default the last value is kept. Once a default is offered, forgetting takes
    // effect.
    p->LastValue = "last";
    p->ForgetLastValue();
    EXPECT_EQ(p->LastValue.narrow(), "last");
    p->DefaultType = DefaultOffered;
    p->ForgetLastValue();
    EXPECT_TRUE(p->LastValue.empty());
}

TEST_F(PromptVarTest, DisplayOfDefaultsAndValues)
{
    TPromptVar* p = MakePrompt();
    p->Prefix = "<";
    p->Suffix = ">";
    // The length applies to the value only, and prefix and suffix are put around it afterwards.
    // "7" becomes 0007 and then <0007>, while "fix" is not a counter's value and is shown without
    // padding.
    p->Length = 4;
    TLumoContents out;

    // A fixed default shows itself, even without a value.
    p->DefaultType = DefaultFixed;
    p->DefaultValue = "fix";
    p->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "<fix>");

    // A fixed default of a counter is converted and justified.
    p->IncrementType = IncrementUp;
    p->Justification = JustifyRight;
    p->PadCharacter = '0';
    p->DefaultValue = "7";
    p->GetDisplayValue(out, true, false);
    EXPECT_EQ(out.narrow(), "<0007>");

    // An offered default shows with samples only.
    p->DefaultType = DefaultOffered;
    p->GetDisplayValue(out, false, true);
    EXPECT_EQ(out.narrow(), "<0007>");
    p->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "<" "????" ">");

    // A value shows in the sample view mode.
    p->Value = "12";
    DeskTop.VariableViewMode = 1;
    p->DefaultType = DefaultNone;
    p->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "<0012>");
}

TEST_F(PromptVarTest, AFixedDefaultNeedsNoDesignerValue)
{
    TPromptVar* p = MakePrompt();
    EXPECT_TRUE(p->NeedsDesignerValue());
    p->DefaultType = DefaultFixed;
    EXPECT_FALSE(p->NeedsDesignerValue());
    EXPECT_TRUE(p->IsFixedDefaultPrompt());
    EXPECT_TRUE(p->PrinterElementHook3());
    // A fixed default that counts is different for each step, so it no longer passes for a fixed
    // prompt, although DefaultType is unchanged.
    p->IncrementType = IncrementUp;
    EXPECT_FALSE(p->IsFixedDefaultPrompt());
}

// ---------------------------------------------------------------- clock variables

class ClockVarTest : public VarFixture {
protected:
    // The kind and the format are set before UpdateFormat, which works from them, and the test
    // pictures are put in after it. The variable joins the label's list last, when it is complete.
    TClockVar* MakeClock(int32_t kind, int32_t formatId = 6)
    {
        auto* c = new TClockVar(label.get());
        c->ID = 1;
        c->InputType = kind;
        c->FormatID = formatId;
        c->UpdateFormat();
        UseTestDatePictures(*c);
        label->GetVariables().Add(c);
        return c;
    }
    // Sets the printer's clock flags with no time or date pictures.
    void SetClockFlags(WORD flags) { label->GetSVisor().SetClockCaps(flags, {}, {}); }
};

TEST_F(ClockVarTest, TakesTheMomentOfTheClock)
{
    TClockVar* c = MakeClock(VarClock);
    EXPECT_TRUE(c->SetNow());
    EXPECT_EQ(c->Value.narrow(), "15.06.2022");
    EXPECT_EQ(c->NowDate, TDate(15, 6, 2022));
    EXPECT_EQ(c->NowTime, clock.now);

    // The clock is moved after the first value was taken. Reset has to read it again instead of
    // reusing the stored moment.
    clock.now = TTime(TDate(1, 1, 2023), 0, 0, 5);
    EXPECT_EQ(c->Reset(1), 0);
    EXPECT_EQ(c->Value.narrow(), "01.01.2023");
}

TEST_F(ClockVarTest, APrinterClockResetsToItsPictureUnlessAskedForTheMoment)
{
    TClockVar* c = MakeClock(VarPrinterClock);
    // Mode 1 gives the picture text, since the printer fills in the date itself when it prints.
    // Mode 3 asks for the actual moment instead.
    EXPECT_EQ(c->Reset(1), 0);
    EXPECT_EQ(c->Value.narrow(), "DD.MM.YYYY");
    EXPECT_EQ(c->Reset(3), 0);
    EXPECT_EQ(c->Value.narrow(), "15.06.2022");
}

TEST_F(ClockVarTest, APrinterClockShowsAndPrintsItsPicture)
{
    TClockVar* c = MakeClock(VarPrinterClock);
    c->Prefix = "Date: ";
    TLumoContents out;
    // Without the printer flag the prefix is left out of both display and print, although the
    // variable has one.
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "DD.MM.YYYY");
    EXPECT_EQ(c->GetPrintValue(out, nullptr), 0);
    EXPECT_EQ(out.narrow(), "DD.MM.YYYY");

    // A printer that adds prefix and suffix to its clock values.
    SetClockFlags(0x4);
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "Date: DD.MM.YYYY");
    c->GetPrintValue(out, nullptr);
    EXPECT_EQ(out.narrow(), "Date: DD.MM.YYYY");

    // Outside the plain design view it shows what it prints.
    DeskTop.VariableViewMode = 1;
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "Date: DD.MM.YYYY");
}

TEST_F(ClockVarTest, AnOffsetClockShowsTheMomentOneStepAhead)
{
    TClockVar* c = MakeClock(VarClock);
    // The step is applied to the displayed text only: the display shows the 16th while Value stays
    // at the 15th. Stepping the value itself would move it on with each redraw.
    c->IncrementType = IncrementOffset;
    c->StepInfo = TStepInfo(TStepInfo::DateStep);
    TLumoContents out;
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "16.06.2022");
    EXPECT_EQ(c->Value.narrow(), "15.06.2022");
}

TEST_F(ClockVarTest, AComputerClockPrintsItsValue)
{
    TClockVar* c = MakeClock(VarClock);
    c->Prefix = "<";
    c->Suffix = ">";
    // The value is taken explicitly here, because GetPrintValue is to print what the variable
    // holds. Prefix and suffix are added without any printer flag, unlike for a printer clock.
    c->SetNow();
    TLumoContents out;
    EXPECT_EQ(c->GetPrintValue(out, nullptr), 0);
    EXPECT_EQ(out.narrow(), "<15.06.2022>");
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "<15.06.2022>");
}

TEST_F(ClockVarTest, ACopyKeepsTheKindAndTakesANewMoment)
{
    TClockVar* c = MakeClock(VarPrinterClock);
    // The clock moves between making the original and cloning it, so the date of the copy shows
    // that it took its own moment.
    clock.now = TTime(TDate(2, 2, 2022), 8, 0, 0);
    std::unique_ptr<TVar> copy(c->Clone());
    auto* clockCopy = dynamic_cast<TClockVar*>(copy.get());
    ASSERT_NE(clockCopy, nullptr);
    EXPECT_EQ(clockCopy->InputType, VarPrinterClock);
    EXPECT_EQ(clockCopy->NowDate, TDate(2, 2, 2022));
    EXPECT_EQ(clockCopy->InputPicture->Type, PictureDate);
}

TEST_F(ClockVarTest, TheProductionDateSwitchMakesAPrinterClockOfAComputerClock)
{
    TClockVar* c = MakeClock(VarClock);
    // The mark alone is not enough. The printer's limits must also carry the PrinterClockExport
    // capability, which is written into the record before it is given to the label.
    c->ProductionMark = 3;
    EXPECT_FALSE(c->UsesPrinterClock());
    TLimitsRecord limits;
    WriteLE16(limits.Bytes + TLimitsRecord::CapabilitiesOffset, TLimitsRecord::PrinterClockExport);
    label->GetSVisor().SetLimits(limits);
    EXPECT_TRUE(c->UsesPrinterClock());
    TLumoContents out;
    c->GetPrintValue(out, nullptr);
    EXPECT_EQ(out.narrow(), "DD.MM.YYYY");
    // Exporting to the printer turns the switch off again, even with the mark and the capability
    // still in place.
    DeskTop.ExportingToPrinter = true;
    EXPECT_FALSE(c->UsesPrinterClock());
}

// A clock whose limits exclude today (any variable record can set such
// limits): the printed value reports 1021 and falls back on the display
// value, and the display shows the value itself, without either asking the
// other again and again.
struct ClockLimitsCase {
    const char* name;
    bool min;              // else the upper limit excludes today
    int32_t increment;
    const char* displayed;
};

class ClockOutsideItsLimits : public ClockVarTest, public ::testing::WithParamInterface<ClockLimitsCase> {};

TEST_P(ClockOutsideItsLimits, ShowsItsValueAndPrintsWithAnError)
{
    const ClockLimitsCase& p = GetParam();
    TClockVar* c = MakeClock(VarClock);
    c->Prefix = "<";
    c->Suffix = ">";
    c->IncrementType = p.increment;
    c->StepInfo = TStepInfo(TStepInfo::DateStep);
    // Either limit excludes the fixture's date of 15 June 2022, the lower one by lying far ahead
    // and the upper one by lying in the past.
    if (p.min) {
        c->HasMinValue = true;
        c->MinValue = "31.12.2099";
    } else {
        c->HasMaxValue = true;
        c->MaxValue = "01.01.2000";
    }
    TLumoContents out;
    c->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), p.displayed);
    EXPECT_EQ(c->Value.narrow(), "15.06.2022");

    TLumoContents printed;
    // Exactly one code may be recorded. A second one would mean that the fallback to the display
    // value had checked the limits and reported them again.
    EXPECT_EQ(c->GetPrintValue(printed, nullptr), VarOutOfRange);
    EXPECT_EQ(ExtLumoError().GetCodeCount(), 1);
    // Shown again afterwards: nothing is left half-way.
    c->GetDisplayValue(out, true, true);
    EXPECT_EQ(out.narrow(), p.displayed);
}

// The third case combines the limit with an offset, so the display is one day ahead, on the 16th,
// while the value remains on the 15th.
INSTANTIATE_TEST_SUITE_P(Limits, ClockOutsideItsLimits, ::testing::Values(
    ClockLimitsCase{"belowMinimum", true, IncrementNone, "<15.06.2022>"},
    ClockLimitsCase{"aboveMaximum", false, IncrementNone, "<15.06.2022>"},
    ClockLimitsCase{"offsetBelowMinimum", true, IncrementOffset, "<16.06.2022>"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace t_prompt_clock_var_test
