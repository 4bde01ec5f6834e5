// Counters: the text step with carries over the formats of FORMATS.DEF, in
// both directions, growth and wrap at the length, roll-over at limits and
// at date and time changes, the week and time roll-over tests, reset and
// lifetimes.
#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"

#include <gtest/gtest.h>

namespace t_var_step_test {

using namespace vartest;

namespace {

// One row describes one call of Step. The rows are brace-initialised by position, so a new or
// moved field shifts the meaning of the rows in the three tables below.
struct StepCase {
    int32_t format;
    const char* value;
    int32_t length;
    int32_t increment; // IncrementUp or IncrementDown
    int32_t step;
    bool fixed;
    const char* expected;
};

// GoogleTest finds this operator by argument lookup and prints the row with it when a case fails.
// The expected text is left out because the failed comparison prints it anyway.
std::ostream& operator<<(std::ostream& os, const StepCase& c)
{
    return os << "format " << c.format << " \"" << c.value << "\" " << (c.increment == IncrementUp ? "+" : "-")
              << c.step << " length " << c.length << (c.fixed ? " fixed" : "");
}

class CounterStep : public VarFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CounterStep, CarriesGrowthAndWrap)
{
    const StepCase& c = GetParam();
    // Format 500 exists only for this test and has to be in the label's list before Add, since Add
    // already resolves the format by its ID. The assertion on Format stops the test if that lookup
    // finds nothing.
    if (c.format == 500) {
        auto custom = std::make_unique<TFormat>(500, TLumoContents("Custom"));
        custom->CanIncrement = true;
        // The order of the characters is the counting order, with X as the lowest and Z as the
        // highest digit.
        custom->CustomSequence = "XYZ";
        label->GetFormats().push_back(std::move(custom));
    }
    TVar* v = Add(1, c.format);
    ASSERT_NE(v->Format, nullptr);
    v->Value = c.value;
    v->Length = c.length;
    v->FixedLength = c.fixed;
    v->IncrementType = c.increment;
    v->StepInfo.StepInt = c.step;
    // A new variable has a Count of 1, so this first call is already due and applies the whole of
    // StepInt at once.
    EXPECT_EQ(v->Step(1, 1), 0);
    EXPECT_EQ(v->Value.narrow(), c.expected);
    EXPECT_TRUE(v->Changed);
}

constexpr int32_t Up = IncrementUp;
constexpr int32_t Down = IncrementDown;

// A character that passes the end of its own group restarts there and carries left: in Zz9 the 9
// becomes 0, z becomes a, Z becomes A, and the last carry adds a B, as length 4 has room. With
// length 2, 99 has no room and wraps to 00. Going down, 10 loses its leading zero and becomes 9
// unless the length is fixed, and 00 wraps to nines over the full length of 4. In a-9 the last
// character just moves to the next character code, the colon, without a carry.
INSTANTIATE_TEST_SUITE_P(GeneralFormat, CounterStep, ::testing::Values(
    StepCase{0, "A9", 10, Up, 1, false, "B0"},
    StepCase{0, "Zz9", 4, Up, 1, false, "BAa0"},
    StepCase{0, "99", 2, Up, 1, false, "00"},
    StepCase{0, "9", 3, Up, 1, false, "10"},
    StepCase{0, "5", 2, Up, 12, false, "17"},
    StepCase{0, "5", 5, Up, 1000, false, "1005"},
    StepCase{0, "zz", 2, Up, 1, false, "aa"},
    StepCase{0, "10", 4, Down, 1, false, "9"},
    StepCase{0, "10", 2, Down, 1, true, "09"},
    StepCase{0, "00", 4, Down, 1, false, "9999"},
    StepCase{0, "B0", 4, Down, 1, false, "A9"},
    StepCase{0, "a-9", 5, Up, 1, false, "a-:"}));

// The length decides between growth and wrap: 99 becomes 100 with length 3 but 00 with length 2. A
// larger step is added as a number, so 95 plus 12 gives 107. Stepping below zero gives the highest
// number of that length, here 999.
INSTANTIATE_TEST_SUITE_P(NumericFormat, CounterStep, ::testing::Values(
    StepCase{1, "99", 3, Up, 1, false, "100"},
    StepCase{1, "99", 2, Up, 1, false, "00"},
    StepCase{1, "95", 3, Up, 12, false, "107"},
    StepCase{1, "100", 3, Down, 1, false, "99"},
    StepCase{1, "100", 3, Down, 1, true, "099"},
    StepCase{1, "0", 3, Down, 1, false, "999"}));

// These formats count through one sequence for all positions. Format 2 runs from 0 to 9 and on
// from A to Z, format 5 stops at F, and in format 3 a z is followed by A with a carry. Growth
// differs: ZZ in format 4 becomes BAA, because the carry adds the second letter, while Z in the
// custom sequence becomes XX, because it adds the first. In format 2, 10 steps down to 0Z and
// keeps the leading zero although the length is not fixed.
INSTANTIATE_TEST_SUITE_P(CharacterSets, CounterStep, ::testing::Values(
    StepCase{2, "9", 2, Up, 1, false, "A"},
    StepCase{2, "ZZ", 2, Up, 1, false, "00"},
    StepCase{2, "Z", 3, Up, 1, false, "10"},
    StepCase{2, "10", 2, Down, 1, false, "0Z"},
    StepCase{3, "Az", 2, Up, 1, false, "BA"},
    StepCase{4, "ZZ", 3, Up, 1, false, "BAA"},
    StepCase{4, "BA", 3, Down, 1, false, "AZ"},
    StepCase{5, "9", 2, Up, 1, false, "A"},
    StepCase{5, "F", 2, Up, 1, false, "10"},
    StepCase{5, "FF", 2, Up, 1, false, "00"},
    StepCase{500, "Y", 2, Up, 1, false, "Z"},
    StepCase{500, "Z", 2, Up, 1, false, "XX"}));

// ---------------------------------------------------------------- when a step is due

class StepTiming : public VarFixture {};

// Step is called once per label and counts the calls in LabelsSinceStep. The value moves when that
// count reaches Count times the second argument.
TEST_F(StepTiming, StepsAfterCountLabelsTimesFactor)
{
    TVar* v = Add(1);
    v->Value = "1";
    v->IncrementType = IncrementUp;
    v->Count = 3;
    std::vector<std::string> seen;
    for (int label = 1; label <= 6; ++label) {
        v->Step(1, 1);
        seen.push_back(v->Value.narrow());
    }
    // The values are recorded after each call, so with Count 3 the third label already shows 2 and
    // the sixth shows 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "1", "2", "2", "2", "3"}));

    // With factor 2 and Count 3 it takes six labels.
    v->LabelsSinceStep = 0;
    // Three times two is six, so five calls leave the value at 3 and the sixth makes it 4. Setting
    // the counter to zero first makes this part independent of the labels counted above.
    for (int label = 1; label <= 5; ++label)
        v->Step(1, 2);
    EXPECT_EQ(v->Value.narrow(), "3");
    v->Step(1, 2);
    EXPECT_EQ(v->Value.narrow(), "4");
}

// Three separate reasons keep the value: the offset type, the increment type a new variable starts
// with, and a format that does not allow incrementing. A call that does not step still returns 0
// and must leave Changed alone.
TEST_F(StepTiming, OffsetNoIncrementAndNonSteppingFormatsNeverStep)
{
    TVar* offset = Add(1);
    offset->Value = "5";
    offset->IncrementType = IncrementOffset;
    TVar* none = Add(2);
    none->Value = "5";
    // CanIncrement is left at its default here, unlike in the custom format above. AllowAll only
    // concerns the characters, so an increment type alone does not make this variable count.
    auto fixedSet = std::make_unique<TFormat>(42, TLumoContents("No stepping"));
    fixedSet->AllowAll();
    label->GetFormats().push_back(std::move(fixedSet));
    TVar* noStepping = Add(3, 42);
    noStepping->Value = "5";
    noStepping->IncrementType = IncrementUp;
    for (TVar* v : {offset, none, noStepping}) {
        EXPECT_EQ(v->Step(1, 1), 0);
        EXPECT_EQ(v->Value.narrow(), "5");
        EXPECT_FALSE(v->Changed);
    }
}

// With a date step the value is read as a date through the picture, moved by a day and written
// back. Month and year therefore carry correctly, which a text step on the digits could not do.
TEST_F(StepTiming, ADatePictureStepsTheValueItself)
{
    TVar* v = Add(1, 6);
    UseTestDatePictures(*v);
    v->Value = "31.12.2022";
    v->IncrementType = IncrementUp;
    v->StepInfo = TStepInfo(TStepInfo::DateStep);
    v->Step(1, 1);
    EXPECT_EQ(v->Value.narrow(), "01.01.2023");
}

// ---------------------------------------------------------------- roll-over at limits

struct LimitCase {
    // The limits are inclusive, and value is what the variable holds before the single step.
    int32_t format;
    const char* min;
    const char* max;
    const char* value;
    int32_t increment;
    int32_t length;
    const char* expected;
};

class LimitRollover : public VarFixture, public ::testing::WithParamInterface<LimitCase> {};

// The step is made first and its result is then held against the limits. If it falls outside, the
// same call replaces it with the minimum going up or the maximum going down, so a value out of
// range is never left for the next label. With limits 1 and 5, 5 goes to 1, but 4 goes to 5, as
// the limit itself is still valid.
TEST_P(LimitRollover, RollsOverInTheSameStep)
{
    const LimitCase& c = GetParam();
    TVar* v = Add(1, c.format);
    v->RollOver = true;
    v->MinMax = true;
    v->MinValue = c.min;
    v->MaxValue = c.max;
    v->Value = c.value;
    v->Length = c.length;
    v->IncrementType = c.increment;
    v->Step(1, 1);
    EXPECT_EQ(v->Value.narrow(), c.expected);
}

// A start value already outside the range is pulled in on the side the counter moves from. With
// limits 3 and 5, 1 steps to 2, which is still too low, and becomes 3; with limits 1 and 5, 9
// steps down to 8 and becomes 5.
INSTANTIATE_TEST_SUITE_P(Limits, LimitRollover, ::testing::Values(
    LimitCase{1, "1", "5", "5", Up, 3, "1"},
    LimitCase{1, "1", "5", "4", Up, 3, "5"},
    LimitCase{1, "1", "5", "1", Down, 3, "5"},
    LimitCase{1, "3", "5", "1", Up, 3, "3"},   // below the range going up
    LimitCase{1, "1", "5", "9", Down, 3, "5"}, // above the range going down
    LimitCase{0, "A", "C", "C", Up, 1, "A"},
    LimitCase{0, "B", "D", "B", Down, 1, "D"},
    LimitCase{0, "B", "D", "C", Down, 1, "B"}));

// ---------------------------------------------------------------- roll-over at date and time changes

struct DateCase {
    // Types 0, 2 and 3 compare times: any difference, another hour, another minute. Types 1, 4 and
    // 5 compare dates: the full date, the day regardless of the year, the month. Type 7 uses the
    // chosen week day and type 8 the time of day. For type 3, a last time of 10:30:59 is not due
    // at 10:30:00, because both lie in the same minute.
    int32_t type;
    TTime lastTime;  // LastRolloverTime and LastTimeRollover
    TDate lastDate;  // LastRolloverDate
    bool due;
};

class DateRollover : public VarFixture, public ::testing::WithParamInterface<DateCase> {};

// The two outcomes are easy to tell apart: a due roll-over replaces the value with the minimum
// 100, while an ordinary step turns 7 into 8.
TEST_P(DateRollover, RollsOverWhenTheDateOrTimeChanged)
{
    const DateCase& c = GetParam();
    // Now: Wednesday 15 June 2022, 10:30:00.
    TVar* v = Add(1, 1);
    v->RollOver = true;
    // Limit checking is off so that a 100 can only come from the date or time change. Otherwise
    // the stepped 8 would lie below the minimum of 100 and could roll over for that reason.
    v->MinMax = false;
    v->DataChange = true;
    v->DateRolloverType = c.type;
    v->WeekRoloverType = 2; // Wednesday
    v->RolloverTime = TTime(TDate(14, 6, 2022), 9, 0, 0);
    v->LastRolloverDate = c.lastDate;
    v->LastRolloverTime = c.lastTime;
    v->LastTimeRollover = c.lastTime;
    v->MinValue = "100";
    v->Value = "7";
    v->Length = 5;
    v->IncrementType = IncrementUp;
    v->Step(1, 1);
    EXPECT_EQ(v->Value.narrow(), c.due ? "100" : "8");
    // A roll-over records when it happened, in the time or in the date field depending on the
    // type. Without this record the next label would find the same difference again and restart
    // the counter once more.
    const bool timeKind = c.type == 0 || c.type == 2 || c.type == 3;
    if (c.due && timeKind) {
        EXPECT_EQ(v->LastRolloverTime, clock.now);
    }
    if (c.due && !timeKind) {
        EXPECT_EQ(v->LastRolloverDate, TDate(15, 6, 2022));
    }
    // Type 8 records both the date, checked above, and the moment in LastTimeRollover, which
    // IsTimeRollover reads to tell whether the day's roll-over has already happened.
    if (c.due && c.type == 8) {
        EXPECT_EQ(v->LastTimeRollover, clock.now);
    }
    // An ordinary step must not move the records forward, or the change they wait for would be
    // lost.
    if (!c.due) {
        EXPECT_EQ(v->LastRolloverDate, c.lastDate);
        EXPECT_EQ(v->LastRolloverTime, c.lastTime);
    }
}

// Both constants must match the clock of the fixture, or the rows meant as unchanged would become
// due. Now is built from Today and so has to follow it.
const TDate Today(15, 6, 2022);
const TTime Now(Today, 10, 30, 0);

INSTANTIATE_TEST_SUITE_P(Types, DateRollover, ::testing::Values(
    DateCase{0, Now, Today, false},
    DateCase{0, TTime(Today, 10, 29, 59), Today, true},
    DateCase{1, Now, Today, false},
    DateCase{1, Now, TDate(14, 6, 2022), true},
    DateCase{2, TTime(Today, 10, 0, 0), Today, false},
    DateCase{2, TTime(Today, 9, 59, 0), Today, true},
    DateCase{3, TTime(Today, 10, 30, 59), Today, false},
    DateCase{3, TTime(Today, 10, 29, 0), Today, true},
    DateCase{4, Now, Today, false},
    DateCase{4, Now, TDate(15, 6, 2021), false}, // same day of another year
    DateCase{4, Now, TDate(16, 6, 2021), true},
    DateCase{5, Now, TDate(1, 6, 2022), false},
    DateCase{5, Now, TDate(31, 5, 2022), true},
    DateCase{6, Now, TDate(31, 5, 2022), true},
    DateCase{7, Now, TDate(13, 6, 2022), true},  // Monday of the same week
    DateCase{7, Now, Today, false},
    DateCase{8, Now, TDate(14, 6, 2022), true},  // yesterday, after 9:00 today
    DateCase{8, TTime(Today, 9, 30, 0), Today, false}));

// ---------------------------------------------------------------- week and time roll-over

struct WeekCase {
    // Days count from 0 for Monday to 6 for Sunday. TDate::WeekDay counts differently and gives 1
    // for Monday and 3 for Wednesday, so the two must not be compared directly.
    int32_t weekDay; // WeekRoloverType
    TDate date;
    TDate last;
    bool expected;
};

class WeekRollover : public VarFixture, public ::testing::WithParamInterface<WeekCase> {};

// The method is called directly with both dates, so neither the clock nor the value of the
// variable plays a part.
TEST_P(WeekRollover, HoldsOnTheChosenWeekDay)
{
    const WeekCase& c = GetParam();
    TVar* v = Add(1);
    v->WeekRoloverType = c.weekDay;
    EXPECT_EQ(v->IsWeekRollover(c.date, c.last), c.expected);
}

// The roll-over holds only on the chosen day itself and is not made up for later: on Thursday 16
// June a Wednesday roll-over is not due, although the last one was on Monday.
INSTANTIATE_TEST_SUITE_P(Days, WeekRollover, ::testing::Values(
    WeekCase{2, TDate(15, 6, 2022), TDate(13, 6, 2022), true},  // Wednesday after Monday
    WeekCase{2, TDate(15, 6, 2022), TDate(8, 6, 2022), true},   // a week earlier
    WeekCase{2, TDate(15, 6, 2022), TDate(15, 6, 2022), false}, // already today
    WeekCase{2, TDate(16, 6, 2022), TDate(13, 6, 2022), false}, // Thursday
    WeekCase{0, TDate(13, 6, 2022), TDate(13, 6, 2022), false}, // Monday: never within the week
    WeekCase{0, TDate(13, 6, 2022), TDate(12, 6, 2022), true},  // Sunday belongs to the week before
    WeekCase{0, TDate(20, 6, 2022), TDate(14, 6, 2022), true},
    WeekCase{6, TDate(19, 6, 2022), TDate(18, 6, 2022), true})); // Sunday after Saturday

// The dates come in as arguments, but the moment of the last roll-over is read from the variable,
// so the loop sets LastTimeRollover before the call. At noon on 15 June the roll-over is due if
// the last one was on 9 June and not due if it was at 9:00 that day. A last date after today is
// never due.
TEST_F(VarFixture, TimeRolloverHoldsOncePerDayAtTheRolloverTime)
{
    TVar* v = Add(1);
    const TTime rollover(TDate(10, 6, 2022), 9, 0, 0);
    const TDate today(15, 6, 2022);
    const TDate yesterday(14, 6, 2022);
    struct Row {
        TDate last;
        TTime lastRollover;
        TTime now;
        bool expected;
    } rows[] = {
        {yesterday, TTime(yesterday, 9, 0, 0), TTime(today, 9, 0, 0), true},
        {yesterday, TTime(yesterday, 9, 0, 0), TTime(today, 8, 59, 59), true}, // t counts today's date
        {today, TTime(TDate(9, 6, 2022), 9, 0, 0), TTime(today, 12, 0, 0), true},
        {today, TTime(today, 9, 0, 0), TTime(today, 12, 0, 0), false},
        {TDate(16, 6, 2022), TTime(today, 9, 0, 0), TTime(today, 12, 0, 0), false},
    };
    for (const Row& r : rows) {
        v->LastTimeRollover = r.lastRollover;
        EXPECT_EQ(v->IsTimeRollover(r.last, today, rollover, r.now), r.expected);
    }
}

// ---------------------------------------------------------------- reset

class ResetTest : public VarFixture {};

// Mode 4 leaves value, counters and Changed as they are. A function output is a telling choice,
// because the table below shows that mode 2 empties it.
TEST_F(ResetTest, ModeFourChangesOnlyTheSettledFlag)
{
    TVar* v = Add(1);
    v->InputType = VarFunctionOutput;
    v->Value = "X";
    v->LabelsSinceStep = 2;
    v->LabelsInLifetime = 3;
    v->ValueSettled = true;
    EXPECT_EQ(v->Reset(4), 0);
    EXPECT_EQ(v->Value.narrow(), "X");
    EXPECT_EQ(v->LabelsSinceStep, 2);
    EXPECT_EQ(v->LabelsInLifetime, 3);
    EXPECT_FALSE(v->ValueSettled);
    EXPECT_FALSE(v->Changed);
}

// A refused reset returns a code and changes nothing, while the others restart the label count.
// Function and database values are emptied without setting Changed, and a temporary variable keeps
// its value but falls back to its saved kind, which is plain here.
TEST_F(ResetTest, KindsDecideWhatTheResetDoes)
{
    struct Row {
        int32_t kind;
        int mode;
        int code;
        const char* value;
        bool changed;
        int32_t kindAfter;
    } rows[] = {
        {VarRestrictedReset, 2, VarValueMissing, "X", false, VarRestrictedReset},
        {VarRestrictedReset, 1, 0, "", true, VarRestrictedReset},
        {VarRestrictedReset, 7, 0, "", true, VarRestrictedReset},
        {VarTemporary, 2, 0, "X", true, VarPlain},
        {VarFunctionOutput, 2, 0, "", false, VarFunctionOutput},
        {VarDatabase, 2, 0, "", false, VarDatabase},
        {VarPlain, 2, 0, "", true, VarPlain},
        {VarFromData, 2, 0, "X", true, VarFromData}, // no queued value: kept
    };
    for (const Row& r : rows) {
        // A fresh variable per row keeps the kind, Changed flag and counters of one row out of the
        // next.
        TVar v(label.get(), 7);
        v.InputType = r.kind;
        v.Value = "X";
        v.LabelsSinceStep = 4;
        EXPECT_EQ(v.Reset(r.mode), r.code) << r.kind;
        EXPECT_EQ(v.Value.narrow(), r.value) << r.kind;
        EXPECT_EQ(v.Changed, r.changed) << r.kind;
        EXPECT_EQ(v.InputType, r.kindAfter) << r.kind;
        EXPECT_EQ(v.LabelsSinceStep, r.code ? 4 : 0) << r.kind;
    }
}

// The values are supplied while the printer counts as printing, so both wait in the queue. Reset
// then takes the oldest one and moves the rest forward, which leaves second at index 0.
TEST_F(ResetTest, ASuppliedVariableTakesItsNextQueuedValue)
{
    TVar* v = Add(1);
    v->UseCount = 1;
    v->AllocValueQueue(3);
    label->GetPrinter().SetPrinting(true);
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    ASSERT_EQ(v->SetValueFromData("first", step, count), 0);
    ASSERT_EQ(v->SetValueFromData("second", step, count), 0);
    label->GetPrinter().SetPrinting(false);
    EXPECT_EQ(v->Reset(1), 0);
    EXPECT_EQ(v->Value.narrow(), "first");
    EXPECT_EQ(v->QueueCount, 1);
    EXPECT_EQ(v->QueueValues[0].narrow(), "second");
}

TEST_F(ResetTest, RecallPrintingNeedsPrinterSupportForWhatThePrinterKeeps)
{
    TVar* v = Add(1);
    label->AddObject(new TTestObject(label.get(), ObjectText, v, true), false);
    label->SetRecallMode(1);
    v->MultiLine = true;
    EXPECT_EQ(v->Reset(1), VarPrinterNoMultiLine);
    // With the multi-line flag off again, only the prefix can cause the next refusal.
    v->MultiLine = false;
    v->Prefix = "No. ";
    EXPECT_EQ(v->Reset(1), VarPrinterNoPrefix);

    TLimitsRecord limits;
    // Both capability bits are needed, because the prefix is still set from the check above when
    // the multi-line flag is turned on again.
    WriteLE16(limits.Bytes + TLimitsRecord::CapabilitiesOffset,
              TLimitsRecord::PrinterMultiLine | TLimitsRecord::PrinterPrefixSuffix);
    label->GetSVisor().SetLimits(limits);
    v->MultiLine = true;
    EXPECT_EQ(v->Reset(1), 0);
}

// ---------------------------------------------------------------- lifetimes

class LifetimeTest : public VarFixture {};

// The first call uses up label one of two and the value is still empty. The second reaches the
// lifetime of 2 and takes a from the queue, and b stays waiting.
TEST_F(LifetimeTest, ASuppliedValueLivesItsLabelsThenTheNextOneComes)
{
    TVar* v = Add(1);
    v->UseCount = 1;
    v->AllocValueQueue(4);
    label->GetPrinter().SetPrinting(true);
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    v->SetValueFromData("a", step, count);
    v->SetValueFromData("b", step, count);
    v->Lifetime = 2;
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v->StepLifetime(1, 1), 0);
        seen.push_back(v->Value.narrow());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "a", "a", "a"}));
    // "a" came with lifetime -1 (unlimited): no further value is taken.
    EXPECT_EQ(v->Lifetime, -1);
    EXPECT_EQ(v->QueueCount, 1);
}

// Two of the three labels pass, and the third needs a new value. A missing queue is an error,
// whereas the next test shows that an allocated but empty one is not.
TEST_F(LifetimeTest, WithoutQueueASuppliedValueFailsAtTheEndOfItsLifetime)
{
    TVar* v = Add(1);
    v->InputType = VarFromData;
    v->Lifetime = 3;
    EXPECT_EQ(v->StepLifetime(1, 1), 0);
    EXPECT_EQ(v->StepLifetime(1, 1), 0);
    EXPECT_EQ(v->StepLifetime(1, 1), VarNoValueQueue);
}

// The first argument gives the number of labels the value is to last when nothing is queued. The
// lifetime of 1 ends in this call, so Lifetime becomes 5 and the count starts again at 0.
TEST_F(LifetimeTest, AnEmptyQueueKeepsTheValueForTheLabelsGiven)
{
    TVar* v = Add(1);
    v->InputType = VarFromData;
    v->AllocValueQueue(2);
    v->Value = "kept";
    v->Lifetime = 1;
    EXPECT_EQ(v->StepLifetime(5, 1), 0);
    EXPECT_EQ(v->Lifetime, 5);
    EXPECT_EQ(v->Value.narrow(), "kept");
    EXPECT_EQ(v->LabelsInLifetime, 0);
}

// Lifetime is still -1, so the return to the saved kind does not depend on labels running out.
TEST_F(LifetimeTest, ATemporaryVariableReturnsToItsSavedKind)
{
    TVar* v = Add(1);
    v->InputType = VarTemporary;
    v->TempSavedInputType = VarFunctionOutput;
    EXPECT_EQ(v->StepLifetime(1, 1), 0);
    EXPECT_EQ(v->InputType, VarFunctionOutput);
}

TEST_F(LifetimeTest, ATakenValueGoesIntoThePageSlotOfASuppliedValue)
{
    TVar* v = Add(1);
    v->UseCount = 1;
    TProductionParams params;
    TProduction production(label.get(), 0, &params);
    production.LabelsPerPage = 4;
    label->SetProduction(&production);
    v->AllocPageCache(4);
    // The cache holds one slot more than the labels asked for. The assertion also protects the
    // access to slot 4 below.
    ASSERT_EQ(v->PageValues.size(), 5u);
    v->AllocValueQueue(4);
    label->GetPrinter().SetPrinting(true);
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    v->SetValueFromData("supplied", step, count);
    v->Reset(1);
    EXPECT_EQ(v->PageValues[4].narrow(), "supplied");
    // The production is a local object while the label belongs to the fixture, so the label must
    // let go of the pointer before the test ends.
    label->SetProduction(nullptr);
}

} // namespace

}  // namespace t_var_step_test
