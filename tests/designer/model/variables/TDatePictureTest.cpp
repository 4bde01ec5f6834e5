/*
 * Checks how a date picture, a layout such as DD.MM.YYYY, writes, reads, checks, steps, compares
 * and converts dates, with tables of cases for the calendar rules and single tests for the state
 * kept in the object. A picture carries its text together with the fields Day, Month and Year and
 * the flag Parsed. ReadValue fills the fields and sets the flag; Step goes on from them while it
 * is set, and ResetParsed clears it. The order of calls on one object therefore decides the
 * result, which is why the parameterized tests build a new picture for each case.
 */
#include "designer/model/variables/TDatePicture.h"

#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/system/SystemInfo.h"
#include "tests/designer/model/variables/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace t_date_picture_test {

namespace {

using picturetest::SetIntl;
using picturetest::TSampleSwitches;

// Setting the text after construction replaces the user's short date picture, so the results do
// not depend on the profile.
TDatePicture Picture(const char* text)
{
    TDatePicture p;
    p.Text = text;
    return p;
}

std::string Written(const char* picture, int day, int month, int year)
{
    TLumoContents out;
    Picture(picture).WriteValue(out, day, month, year);
    return out.str();
}

// ---------------------------------------------------------------- construction

TEST(TDatePicture, StartsWithTheUsersShortDatePicture)
{
    TDatePicture fresh;
    EXPECT_EQ(fresh.Type, PictureDate);
    EXPECT_EQ(fresh.Text, "DD.MM.YY") << "the default of an empty profile";
    EXPECT_EQ(fresh.Day + fresh.Month + fresh.Year, 0);
    EXPECT_FALSE(fresh.Parsed);
    EXPECT_EQ(fresh.PageDates.Size(), 0u);

    SetIntl("sShortDate", "yyyy-MM-dd");
    EXPECT_EQ(TDatePicture().Text, "YYYY-MM-DD");
}

// ---------------------------------------------------------------- week numbers

struct WeekCase {
    int day, month, year;
    int week;
};

// Weeks begin on Monday, and week 1 is the one holding the first Thursday. The count stays within
// the year: days before week 1 get 0, and the last days go on to 53 even where the next year's
// week 1 has begun. 1 January 2008 is a Tuesday, so week 1 starts one day early, and 31 December,
// day 366, has 52 full weeks before its own, giving 53.
TEST(TDatePicture, WeekNumbersStartWithTheWeekOfTheFirstThursday)
{
    const WeekCase cases[] = {
        {1, 1, 2009, 1},   // a Thursday
        {1, 1, 2010, 0},   // a Friday: the days before the first Monday are week 0
        {3, 1, 2010, 0},   // the Sunday after it
        {4, 1, 2010, 1},   // the first Monday
        {31, 12, 2008, 53}, // a Wednesday: no week 1 of the next year
        {1, 1, 2007, 1},   // a Monday
        {7, 1, 2007, 1},
        {8, 1, 2007, 2},
        {1, 1, 2005, 0},   // a Saturday
        {3, 1, 2005, 1},
        {31, 12, 2012, 53}, // a Monday of a year that began on a Sunday
        {1, 1, 2012, 0},
        {2, 1, 2012, 1},
        {31, 12, 2015, 53},
        {29, 2, 2008, 9},
        {1, 1, 2008, 1},   // a Tuesday
        {31, 12, 2009, 53},
    };
    for (const WeekCase& c : cases) {
        const int j = TDatePicture::DayOfYear(c.day, c.month, c.year);
        EXPECT_EQ(GetWeekNumber(j, c.year), c.week) << c.day << "." << c.month << "." << c.year;
    }
}

// The lengths of the months before are added to the day: 1 March is 31 + 29 + 1 = 61 in 2008 and
// 60 in 2009. A century year has a leap day only when 400 divides it, as in 2000. The day itself
// is not checked, so 31 February 2009 gives 31 + 31 = 62.
TEST(TDatePicture, DayOfYearCountsLeapDays)
{
    EXPECT_EQ(TDatePicture::DayOfYear(1, 1, 2009), 1);
    EXPECT_EQ(TDatePicture::DayOfYear(1, 3, 2008), 61);
    EXPECT_EQ(TDatePicture::DayOfYear(1, 3, 2009), 60);
    EXPECT_EQ(TDatePicture::DayOfYear(31, 12, 2008), 366);
    EXPECT_EQ(TDatePicture::DayOfYear(31, 12, 1900), 365) << "1900 is no leap year";
    EXPECT_EQ(TDatePicture::DayOfYear(31, 12, 2000), 366);
    EXPECT_EQ(TDatePicture::DayOfYear(31, 2, 2009), 62) << "days beyond the month count on";
}

// ---------------------------------------------------------------- writing and reading

struct WriteCase {
    const char* picture;
    int day, month, year;
    const char* text;
};

// GoogleTest finds this function by argument-dependent lookup and describes a failed case with it,
// so it has to stay in the namespace of its struct; without it the raw bytes of the struct would
// be shown.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.picture << " " << c.day << "." << c.month << "." << c.year;
}

class DateWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(DateWriting, FollowsThePictureLetters)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(Written(c.picture, c.day, c.month, c.year), c.text);
}

// The length of a run decides its form: D and M give the bare number, DD and MM two digits, three
// letters the short name and four the full one. J is the day of the year, padded to the length of
// its run, W the week and N the weekday from Monday as 1 to Sunday as 7. Other characters are
// copied as they stand.
INSTANTIATE_TEST_SUITE_P(
    TDatePicture, DateWriting,
    ::testing::Values(WriteCase{"DD.MM.YYYY", 5, 3, 2007, "05.03.2007"},
                      WriteCase{"dd.mm.yyyy", 5, 3, 2007, "05.03.2007"}, // letters in either case
                      WriteCase{"MM/DD/YY", 25, 12, 2021, "12/25/21"},
                      WriteCase{"YYYY-MM-DD", 9, 1, 2000, "2000-01-09"},
                      WriteCase{"D.M.YY", 5, 3, 2007, "5.3.07"}, WriteCase{"DDMMYY", 5, 3, 2007, "050307"},
                      WriteCase{"YYMMDD", 31, 12, 1999, "991231"},
                      WriteCase{"JJJ/YYYY", 1, 3, 2008, "061/2008"}, WriteCase{"JJJ/YYYY", 1, 3, 2009, "060/2009"},
                      WriteCase{"JJJ/YYYY", 31, 12, 2008, "366/2008"}, WriteCase{"J", 9, 1, 2009, "9"},
                      WriteCase{"JJ", 9, 1, 2009, "09"}, WriteCase{"WW.YYYY", 1, 1, 2010, "00.2010"},
                      WriteCase{"WW.YYYY", 4, 1, 2010, "01.2010"}, WriteCase{"WW.YYYY", 31, 12, 2008, "53.2008"},
                      WriteCase{"W", 8, 1, 2007, "2"}, WriteCase{"N", 5, 3, 2007, "1"},
                      WriteCase{"N", 11, 3, 2007, "7"}, // a Sunday
                      WriteCase{"DDD, DD MMM YYYY", 5, 3, 2007, "Mon, 05 Mar 2007"},
                      WriteCase{"DDDD D MMMM YYYY", 5, 3, 2007, "Monday 5 March 2007"},
                      WriteCase{"DD.MM.YYY", 5, 3, 2007, "05.03."}, // a run of three Y writes nothing
                      WriteCase{"Lot 'A' DD", 5, 3, 2007, "Lot 'A' 05"}));

struct ReadCase {
    const char* picture;
    const char* text;
    int day, month, year;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.picture << " <- " << c.text;
}

class DateReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DateReading, GivesDayMonthAndYear)
{
    const ReadCase& c = GetParam();
    TDatePicture p = Picture(c.picture);
    p.ReadValue(TLumoContents(c.text));
    EXPECT_TRUE(p.Parsed);
    EXPECT_EQ(p.Day, c.day);
    EXPECT_EQ(p.Month, c.month);
    EXPECT_EQ(p.Year, c.year);
}

// Separators end a part early, even if they differ from the picture's, so 5.3.7 and 5/3/2007 can
// be read; without any, the digits are split by the widths in the picture, 050307 into 05, 03 and
// 07. Of the two-digit years, 79 becomes 2079 and 85 becomes 1985, so the change of century lies
// between them.
INSTANTIATE_TEST_SUITE_P(TDatePicture, DateReading,
                         ::testing::Values(ReadCase{"DD.MM.YYYY", "05.03.2007", 5, 3, 2007},
                                           ReadCase{"DD.MM.YY", "5.3.7", 5, 3, 2007},
                                           ReadCase{"DD.MM.YY", "050307", 5, 3, 2007},
                                           ReadCase{"DD.MM.YY", "31.12.85", 31, 12, 1985},
                                           ReadCase{"DD.MM.YY", "31.12.79", 31, 12, 2079},
                                           ReadCase{"MM/DD/YYYY", "12252021", 25, 12, 2021},
                                           ReadCase{"YYYY-MM-DD", "2020-02-29", 29, 2, 2020},
                                           ReadCase{"DD.MM.YYYY", "5/3/2007", 5, 3, 2007},
                                           // as long as the picture, without its dots: the year takes
                                           // the digits the dots would have had
                                           ReadCase{"DD.MM.YY", "05032007", 5, 3, 2007}));

TEST(TDatePicture, MissingPartsAreTodays)
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    TDatePicture p = Picture("DD.MM.YYYY");
    p.ReadValue(TLumoContents(""));
    if (p.Day != today.wDay) // the clock passed midnight in between
        GetLocalTime(&today);
    EXPECT_EQ(p.Day, today.wDay);
    EXPECT_EQ(p.Month, today.wMonth);
    EXPECT_EQ(p.Year, today.wYear);

    p.Text = "DD.MM";
    p.ReadValue(TLumoContents("24.12"));
    EXPECT_EQ(p.Day, 24);
    EXPECT_EQ(p.Month, 12);
    EXPECT_EQ(p.Year, today.wYear) << "a picture without year gives this year";
}

// ---------------------------------------------------------------- checking

struct ValidCase {
    const char* picture;
    const char* text;
    bool valid;
    // IsValid limits the fields to 31 and 12 but not to the length of the month: 32.01. leaves day
    // 31 and 15.13. leaves month 12, while 31.02. keeps its 31. Since 31.01. would be a date, the
    // refusal of 32.01. rests on the number as it was typed.
    int day, month; // the fields afterwards
};

void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << c.picture << " " << c.text;
}

class DateChecking : public ::testing::TestWithParam<ValidCase> {};

TEST_P(DateChecking, AcceptsOnlyDatesOfTheCalendar)
{
    const ValidCase& c = GetParam();
    TDatePicture p = Picture(c.picture);
    EXPECT_EQ(p.IsValid(TLumoContents(c.text)), c.valid);
    EXPECT_EQ(p.Day, c.day);
    EXPECT_EQ(p.Month, c.month);
}

INSTANTIATE_TEST_SUITE_P(TDatePicture, DateChecking,
                         ::testing::Values(ValidCase{"DD.MM.YYYY", "29.02.2008", true, 29, 2},
                                           ValidCase{"DD.MM.YYYY", "29.02.2009", false, 29, 2},
                                           ValidCase{"DD.MM.YYYY", "29.02.1900", false, 29, 2},
                                           ValidCase{"DD.MM.YYYY", "29.02.2000", true, 29, 2},
                                           ValidCase{"DD.MM.YYYY", "31.02.2009", false, 31, 2},
                                           ValidCase{"DD.MM.YYYY", "30.02.2009", false, 30, 2},
                                           ValidCase{"DD.MM.YYYY", "31.04.2009", false, 31, 4},
                                           ValidCase{"DD.MM.YYYY", "32.01.2009", false, 31, 1},
                                           ValidCase{"DD.MM.YYYY", "15.13.2009", false, 15, 12},
                                           ValidCase{"DD.MM.YYYY", "31.12.9999", true, 31, 12},
                                           ValidCase{"DD.MM.YYYY", "01.01.10000", false, 1, 1},
                                           ValidCase{"DD.MM.YY", "05032007", true, 5, 3},
                                           ValidCase{"MM/DD/YY", "02/29/08", true, 29, 2}));

// ---------------------------------------------------------------- stepping

struct StepCase {
    const char* value;
    int years, months, days;
    // 1 and 3 add the step, 2 takes it away, and 0 and 7 leave the date where it is.
    int incrementType;
    const char* result;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.value << " by " << c.years << "y " << c.months << "m " << c.days << "d, type " << c.incrementType;
}

class DateStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(DateStepping, CarriesOverMonthsAndYears)
{
    const StepCase& c = GetParam();
    TDatePicture p = Picture("DD.MM.YYYY");
    TStepInfo step(TStepInfo::DateStep);
    step.StepYear = c.years;
    step.StepMon = c.months;
    // StepDay is set even for 0, because a new DateStep moves one day by default.
    step.StepDay = c.days;
    TLumoContents value(c.value);
    EXPECT_EQ(p.Step(value, step, c.incrementType), 0);
    EXPECT_EQ(value.str(), c.result);
}

// A day the target month lacks is pulled back to its last one before the next part is applied.
// 31.01.2008 with a year, a month and a day goes to 31.01.2009, 28.02.2009 and 01.03.2009;
// backwards, 31.03.2009 goes to 31.03.2008, 29.02.2008 and 28.02.2008. Months carry into years: 25
// after 15.12.2009 reach 15.01.2012.
INSTANTIATE_TEST_SUITE_P(
    TDatePicture, DateStepping,
    ::testing::Values(
        StepCase{"31.01.2009", 0, 1, 0, 1, "28.02.2009"}, StepCase{"31.01.2008", 0, 1, 0, 1, "29.02.2008"},
        StepCase{"29.02.2008", 1, 0, 0, 1, "28.02.2009"}, StepCase{"29.02.2008", 4, 0, 0, 1, "29.02.2012"},
        StepCase{"31.03.2009", 0, 1, 0, 2, "28.02.2009"}, StepCase{"31.03.2008", 0, 1, 0, 2, "29.02.2008"},
        StepCase{"31.12.2008", 0, 0, 1, 1, "01.01.2009"}, StepCase{"01.01.2009", 0, 0, 1, 2, "31.12.2008"},
        StepCase{"28.02.2008", 0, 0, 1, 1, "29.02.2008"}, StepCase{"28.02.2009", 0, 0, 1, 3, "01.03.2009"},
        StepCase{"01.03.2008", 0, 0, 1, 2, "29.02.2008"}, StepCase{"01.03.2100", 0, 0, 1, 2, "28.02.2100"},
        StepCase{"15.11.2008", 0, 3, 0, 1, "15.02.2009"}, StepCase{"15.02.2009", 0, 3, 0, 2, "15.11.2008"},
        StepCase{"15.01.2009", 0, 13, 0, 2, "15.12.2007"}, StepCase{"15.12.2009", 0, 25, 0, 1, "15.01.2012"},
        StepCase{"01.01.2008", 0, 0, 365, 1, "31.12.2008"}, StepCase{"01.01.2009", 0, 0, 365, 1, "01.01.2010"},
        // years, then months with the day pulled back, then days
        StepCase{"31.01.2008", 1, 1, 1, 1, "01.03.2009"}, StepCase{"31.03.2009", 1, 1, 1, 2, "28.02.2008"},
        // no direction: the value is only written again
        StepCase{"1.2.9", 1, 1, 1, 0, "01.02.2009"}, StepCase{"05.03.2007", 1, 1, 1, 7, "05.03.2007"},
        // an impossible date is brought into the calendar first
        StepCase{"31.02.2009", 0, 0, 1, 1, "01.03.2009"}, StepCase{"15.13.2009", 0, 0, 0, 1, "15.12.2009"}));

TEST(TDatePicture, StepsFromTheParsedFieldsUntilReset)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    TStepInfo step(TStepInfo::DateStep);
    TLumoContents value("30.12.2008");
    // Parsed is still false, so this step reads the text; it then leaves the fields at the new
    // date with Parsed set.
    p.Step(value, step, 1);
    EXPECT_EQ(value.str(), "31.12.2008");
    EXPECT_TRUE(p.Parsed);

    // The next step goes on from the fields, not from the text given.
    TLumoContents other("01.06.2000");
    p.Step(other, step, 1);
    EXPECT_EQ(other.str(), "01.01.2009");

    p.ResetParsed();
    p.Step(other, step, 1);
    EXPECT_EQ(other.str(), "02.01.2009");
}

TEST(TDatePicture, SteppingYearsWithoutCalendarDatesEnds)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    TStepInfo step(TStepInfo::DateStep);
    step.StepYear = 1;
    step.StepMon = 1;
    step.StepDay = 40;
    // This year is the largest signed 32-bit integer, so one more does not fit, and the 40 days
    // run past the end of a month. The step still has to return 0 and write something, and the
    // result must not pass as a date.
    TLumoContents value("31.01.2147483647");
    EXPECT_EQ(p.Step(value, step, 1), 0);
    EXPECT_FALSE(value.str().empty());
    EXPECT_FALSE(p.IsValid(value));

    step.StepYear = INT32_MAX;
    step.StepDay = INT32_MAX;
    // Without the reset the step would go on from the date of the first part and ignore low.
    // Taking INT32_MAX years and days from the year 100 checks that the way back comes to an end
    // too.
    p.ResetParsed();
    TLumoContents low("01.01.0100");
    EXPECT_EQ(p.Step(low, step, 2), 0);
    EXPECT_FALSE(low.str().empty());
}

// ---------------------------------------------------------------- comparing, converting

TEST(TDatePicture, ComparesDatesAndKeepsItsOwnValue)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    // The year counts before the month and the month before the day: 05.04.2007 is later than
    // 06.03.2007, though its text sorts first.
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"01.01.2009", "31.12.2008", 1}, {"31.12.2008", "01.01.2009", -1}, {"28.02.2009", "01.03.2009", -1},
        {"1.1.9", "01.01.2009", 0},      {"05.03.2007", "05.03.2007", 0},  {"05.04.2007", "06.03.2007", 1},
    };
    TLumoContents own;
    // FormatValue fills the fields without setting Parsed. That gives the picture a value of its
    // own, which Compare must leave alone although it reads two other dates through the same
    // layout.
    p.FormatValue(own, TNativeValue::Date(7, 8, 1999));
    for (const auto& c : cases)
        EXPECT_EQ(p.Compare(TLumoContents(c.a), TLumoContents(c.b)), c.result) << c.a << " " << c.b;
    EXPECT_EQ(p.Day, 7);
    EXPECT_EQ(p.Month, 8);
    EXPECT_EQ(p.Year, 1999);
    EXPECT_FALSE(p.Parsed);
}

TEST(TDatePicture, NormalizeAndFormatValueWriteThroughThePicture)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    TLumoContents out;
    EXPECT_EQ(p.Normalize(TLumoContents("5.3.7"), out), 0);
    EXPECT_EQ(out.str(), "05.03.2007");
    EXPECT_EQ(p.Normalize(TLumoContents(u"6.3.2007"), out), 0) << "wide values are read too";
    EXPECT_EQ(out.str(), "06.03.2007");

    EXPECT_EQ(p.FormatValue(out, TNativeValue::Date(5, 3, 85)), 0);
    EXPECT_EQ(out.str(), "05.03.1985") << "a two-digit year gets its century";
    EXPECT_EQ(p.Year, 85);
}

TEST(TDatePicture, ConvertsIntoItsOwnLayout)
{
    TDatePicture input = Picture("DD.MM.YY");
    TDatePicture output = Picture("YYYY-MM-DD");
    TLumoContents out;
    // The picture passed in reads the value by its own layout and the called one writes the
    // result: 05.03.07 becomes day 5, month 3, year 2007 and then 2007-03-05. The called picture
    // does not count as parsed after this.
    EXPECT_EQ(output.Convert(TLumoContents("05.03.07"), out, &input), 0);
    EXPECT_EQ(out.str(), "2007-03-05");
    EXPECT_TRUE(input.Parsed) << "the source picture read the value";
    EXPECT_FALSE(output.Parsed);

    // An output picture that parsed a value of its own writes that one.
    output.ReadValue(TLumoContents("2001-02-03"));
    output.Convert(TLumoContents("05.03.07"), out, &input);
    EXPECT_EQ(out.str(), "2001-02-03");

    // Without a source picture the picture reads the value itself.
    TDatePicture alone = Picture("DD.MM.YYYY");
    alone.Convert(TLumoContents("1.2.2003"), out, nullptr);
    EXPECT_EQ(out.str(), "01.02.2003");
}

// A picture keeps what it worked out of its text from one value to the
// next, and works it out again when the text or the ANSI code page changes.
TEST(TDatePicture, FollowsChangesOfItsTextAndOfTheCodePage)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    TLumoContents out;
    p.WriteValue(out, 5, 3, 2007);
    EXPECT_EQ(out.str(), "05.03.2007");
    p.Text = "YYYY-MM-DD";
    p.WriteValue(out, 5, 3, 2007);
    EXPECT_EQ(out.str(), "2007-03-05");
    p.ReadValue(TLumoContents("2001-02-03"));
    EXPECT_EQ(p.Day, 3);
    EXPECT_EQ(p.Month, 2);
    EXPECT_EQ(p.Year, 2001);
    p.Text = "DD-MM-YYYY";
    // ReadValue takes the numbers as they come: the day becomes 2001 and is not limited to 31 as
    // it is after IsValid.
    p.ReadValue(TLumoContents("2001-02-03"));
    EXPECT_EQ(p.Day, 2001) << "the same text read through another picture";
    EXPECT_EQ(p.Month, 2);
    EXPECT_EQ(p.Year, 2003);

    // In code page 932 the byte 0x94 starts a double-byte character whose
    // second byte is the weekday letter N of a single-byte code page.
    p.Text = "YYYY\x94N";
    const UINT saved = GetACP();
    TLumoContents singleByte, doubleByte;
    const bool switched = SetACP(1252);
    p.WriteValue(singleByte, 5, 3, 2007);
    const bool switchedAgain = SetACP(932);
    p.WriteValue(doubleByte, 5, 3, 2007);
    // The code page is restored before the result of the switches is checked, because a failed
    // ASSERT leaves the test at once.
    SetACP(saved);
    ASSERT_TRUE(switched && switchedAgain);
    // The literal is split because 1 is a hexadecimal digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(singleByte.str(), "2007\x94" "1"); // a Monday
    EXPECT_EQ(doubleByte.str(), "2007\x94N");
}

TEST(TDatePicture, DefaultValueIsThePictureOrTodaysDate)
{
    TDatePicture p = Picture("DD/MM/YYYY");
    TLumoContents out;
    {
        TSampleSwitches switches(0, false);
        EXPECT_EQ(p.GetDefaultValue(out, false), 0);
        EXPECT_EQ(out.str(), "DD/MM/YYYY");
    }
    auto today = [] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.wDay, now.wMonth, now.wYear);
        return std::string(text);
    };
    // Each way alone is enough for today's date: the flag of the call, the first switch or the
    // second. The date is taken before and after the call, as midnight may pass in between.
    for (int way = 0; way < 3; ++way) {
        TSampleSwitches switches(way == 1 ? 1 : 0, way == 2);
        const std::string before = today();
        EXPECT_EQ(p.GetDefaultValue(out, way == 0), 0);
        EXPECT_TRUE(out.str() == before || out.str() == today()) << way << ": " << out.str();
    }
}

// ---------------------------------------------------------------- page cache and copies

TEST(TDatePicture, PageCacheKeepsOneDatePerLabel)
{
    TDatePicture p = Picture("DD.MM.YYYY");
    TLumoContents out;
    // Slots run from 0 to the page count, so a cache for 2 pages holds 3 dates, here 1, 2 and 3
    // February 2008.
    p.AllocPageCache(2);
    EXPECT_EQ(p.PageCount, 2);
    ASSERT_EQ(p.PageDates.Size(), 3u);
    for (int slot = 0; slot <= 2; ++slot) {
        p.FormatValue(out, TNativeValue::Date(slot + 1, 2, 2008));
        p.StorePageValue(slot);
    }
    p.StorePageValue(3);  // beyond the cache: nothing happens
    p.StorePageValue(-1);
    // Set by hand to show that restoring a page clears it, so that a later step would read its
    // text again.
    p.Parsed = true;
    p.RestorePageValue(1);
    EXPECT_EQ(p.Day, 2);
    EXPECT_EQ(p.Month, 2);
    EXPECT_EQ(p.Year, 2008);
    EXPECT_FALSE(p.Parsed);

    TDatePicture copy(p);
    copy.RestorePageValue(2);
    EXPECT_EQ(copy.Day, 3);
    EXPECT_EQ(copy.PageCount, 2);
    p.AllocPageCache(0);
    EXPECT_EQ(copy.PageDates.Size(), 3u) << "the copy has its own cache";

    p.Day = 9;
    p.RestorePageValue(5);
    EXPECT_EQ(p.Day, 9) << "a slot beyond the cache changes nothing";

    // A new cache starts empty; an impossible size raises and keeps the old.
    p.AllocPageCache(1);
    p.RestorePageValue(0);
    EXPECT_EQ(p.Day, 0);
    // One slot more than INT_MAX pages does not fit an int. The cache is kept at 2 slots and the
    // count at 1; by the same sum, a count of -1 gives 0 slots.
    EXPECT_THROW(p.AllocPageCache(INT_MAX), TXOutOfMemory);
    EXPECT_EQ(p.PageDates.Size(), 2u);
    EXPECT_EQ(p.PageCount, 1);
    p.AllocPageCache(-1);
    EXPECT_EQ(p.PageDates.Size(), 0u);
}

TEST(TDatePicture, CopiesTakeTheValueFields)
{
    TDatePicture p = Picture("YYMMDD");
    p.AutoFill = true;
    p.ReadValue(TLumoContents("091231"));
    TDatePicture copy(p);
    EXPECT_EQ(copy.Text, "YYMMDD");
    EXPECT_EQ(copy.Type, PictureDate);
    EXPECT_TRUE(copy.AutoFill);
    EXPECT_TRUE(copy.Parsed);
    EXPECT_EQ(copy.Day, 31);
    EXPECT_EQ(copy.Month, 12);
    EXPECT_EQ(copy.Year, 2009);
}

} // namespace

}  // namespace t_date_picture_test
