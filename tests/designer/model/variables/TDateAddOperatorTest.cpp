// The date addition function: month ends, leap years, counts from
// variables, the output's picture and the record.
#include "designer/model/variables/TDateAddOperator.h"
#include "designer/model/variables/TDatePicture.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

namespace t_date_add_operator_test {

using namespace optest;

namespace {

// Each test here starts from Make, which builds the function with its output, gives it a date
// input laid out as DD.MM.YYYY and leaves both variables in the fields in and out. Make has to run
// first: until then both pointers are null.
class DateAddBase : public OperatorFixture {
protected:
    TDateAddOperator* Make(const char* date)
    {
        auto* op = new TDateAddOperator(*label, 1, label->GetVariables(), true);
        in = Value(10, date);
        // FormatID is followed by UpdateFormat at each change in these tests; the same pair with 0
        // instead of 6 makes Compute refuse the input as no date.
        in->FormatID = 6;
        in->UpdateFormat();
        auto* picture = new TDatePicture();
        picture->Text = "DD.MM.YYYY";
        delete in->InputPicture;
        in->InputPicture = picture;
        Own(op, {in}, {});
        // Being in the list of inputs is not enough: Compute takes the date from InVar and fails
        // while it is null.
        op->InVar = in;
        out = op->OutVars[0];
        return op;
    }
    TVar* in = nullptr;
    TVar* out = nullptr;
};

struct DateCase {
    const char* date;
    int32_t days, months, years;
    const char* expected;
};

class DateAdd : public DateAddBase, public ::testing::WithParamInterface<DateCase> {};

// 29.02.2024 plus one year and one month tells the order: the year gives 28.02.2025 and the month
// then 28.03.2025, while the month first would end at 29.03.2025.
TEST_P(DateAdd, YearsThenMonthsThenDays)
{
    const auto& c = GetParam();
    TDateAddOperator* op = Make(c.date);
    op->Days = c.days;
    op->Months = c.months;
    op->Years = c.years;
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->Value.narrow(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Calendar, DateAdd, ::testing::Values(
    DateCase{"31.01.2024", 0, 1, 0, "29.02.2024"},
    DateCase{"29.02.2024", 0, 1, 1, "28.03.2025"},
    DateCase{"31.01.2023", 0, 1, 0, "28.02.2023"},
    DateCase{"28.02.2024", 1, 0, 0, "29.02.2024"},
    DateCase{"28.02.2023", 1, 0, 0, "01.03.2023"},
    DateCase{"31.12.2023", 1, 0, 0, "01.01.2024"},
    DateCase{"31.03.2024", 0, -1, 0, "29.02.2024"},
    DateCase{"01.03.2024", -1, 0, 0, "29.02.2024"}));

// The output is made before the input is attached, so it starts with a picture of its own;
// UpdateOutputs then takes over the input's picture and length.
TEST_F(DateAddBase, NewOutputPictureUntilTheFirstUpdate)
{
    TDateAddOperator* op = Make("01.01.2024");
    EXPECT_EQ(out->InputPicture->Text, "MM/DD/YY");
    EXPECT_EQ(out->OutputPicture->Type, uint32_t(PictureDate));
    ASSERT_NE(out->Format, nullptr);
    EXPECT_EQ(out->Format->ID, 6);
    EXPECT_EQ(out->LongName, "DateAddition");
    in->Length = 10;
    op->UpdateOutputs();
    EXPECT_EQ(out->InputPicture->Text, "DD.MM.YYYY");
    EXPECT_EQ(out->Length, 10);
}

struct CountCase {
    const char* dayValue;
    const char* expected;
};

class DateAddCounts : public DateAddBase, public ::testing::WithParamInterface<CountCase> {};

// Text that is no number counts as 0 days. 25 days from 10.05. make 35, four past the end of May,
// hence 04.06.; the fixed count of 100 would give 18.08.2024.
TEST_P(DateAddCounts, DayCountFromAVariable)
{
    const auto& c = GetParam();
    TDateAddOperator* op = Make("10.05.2024");
    TVar* days = Value(11, c.dayValue);
    op->InVars.Add(days);
    op->DayVar = days;
    op->bVarDay = true;
    op->Days = 100; // ignored while the flag is set
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->Value.narrow(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, DateAddCounts, ::testing::Values(
    CountCase{"-3", "07.05.2024"}, CountCase{"abc", "10.05.2024"}, CountCase{"25", "04.06.2024"}));

TEST_F(DateAddBase, FailuresLeaveTheOutputAlone)
{
    TDateAddOperator* op = Make("10.05.2024");
    out->Value = TLumoContents("old");
    in->FormatID = 0;
    in->UpdateFormat();
    EXPECT_EQ(op->Compute(), OperatorMissingVariable); // not a date
    // Each cause of failure is put right before the next one is tried, so that every refusal has
    // just one reason.
    in->FormatID = 6;
    in->UpdateFormat();
    op->bVarMonth = true; // no month variable
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
    op->bVarMonth = false;
    op->InVar = nullptr;
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
    EXPECT_EQ(out->Value.narrow(), "old");
}

TEST_F(DateAddBase, TheDateIsTheInputsValueNotItsDesignValue)
{
    TDateAddOperator* op = Make("10.05.2024");
    in->DesignValue = TLumoContents("01.01.2000");
    op->Days = 1;
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->Value.narrow(), "11.05.2024");
}

struct DateRecordCase {
    int32_t version;
    bool dropMonth; // the month variable is not among the inputs when read
};

class DateAddRecord : public DateAddBase, public ::testing::WithParamInterface<DateRecordCase> {};

// In both forms a record from version 24 on brings back the flags and variables; under version 23
// only the three counts return.
TEST_P(DateAddRecord, FlagsAndReferencesFromVersion24)
{
    const auto& c = GetParam();
    label->SetFileVersion(c.version);
    TDateAddOperator* op = Make("10.05.2024");
    TVar* month = Value(12, "2");
    op->InVars.Add(month);
    op->MonthVar = month;
    op->bVarMonth = true;
    op->Days = 3;
    op->Months = 4;
    op->Years = 5;
    const bool modern = c.version >= 24;
    for (int form = 0; form < 2; ++form) {
        // A fresh function for each form, so nothing read in the first can satisfy the checks of
        // the second.
        TDateAddOperator back(TOperator(*label, -1));
        auto save = [&](TIO& io) { op->Save(io); };
        auto load = [&](TIO& io) {
            TVars vars(nullptr, false);
            for (TVar* v : label->GetVariables())
                if (!(c.dropMonth && v == month))
                    vars.Add(v);
            back.Load(io, vars);
        };
        if (form == 0)
            Binary(save, load);
        else
            Profile(save, load);
        EXPECT_EQ(back.Days, 3);
        EXPECT_EQ(back.Months, 4);
        EXPECT_EQ(back.Years, 5);
        EXPECT_EQ(back.InVar, modern ? in : nullptr);
        // A month variable that cannot be found clears the flag as well as the pointer, which
        // leaves the function with its fixed count of 4.
        EXPECT_EQ(back.bVarMonth, modern && !c.dropMonth);
        EXPECT_EQ(back.MonthVar, modern && !c.dropMonth ? month : nullptr);
        EXPECT_FALSE(back.bVarDay);
        // back ends with this round while the variables live on, so it is removed from their
        // consumers first.
        for (TVar* v : back.InVars)
            v->GetConsumers().Detach(&back);
    }
    op->SaveReferences();
    EXPECT_EQ(op->SavedMonthName, "v12");
    EXPECT_EQ(op->SavedDayName, "");
    op->MonthVar = nullptr;
    op->RestoreReferences();
    EXPECT_EQ(op->MonthVar, month);
}

INSTANTIATE_TEST_SUITE_P(Versions, DateAddRecord, ::testing::Values(
    DateRecordCase{CurrentLabelFileVersion, false}, DateRecordCase{CurrentLabelFileVersion, true},
    DateRecordCase{23, false}));

} // namespace

}  // namespace t_date_add_operator_test
