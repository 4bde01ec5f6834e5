/*
 * Reads, checks, steps and writes dates in the form given by a picture text. ReadValue turns a
 * text into Day, Month and Year and sets Parsed; WriteValue turns such parts back into text, and
 * the other operations are built on these two. Both go through Settings, which keeps the decoded
 * picture and drops the last date read and written when the picture text or code page changes.
 * Calendar steps run through day numbers in 64 bits, so large counts do not overflow on the way.
 */
#include "designer/model/variables/TDatePicture.h"
#include "platform/util/IntMath.h"

#include "designer/model/variables/PictureParts.h"
#include "designer/model/variables/TIntlSettings.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/system/SystemInfo.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

// Years in which dates exist.
constexpr int32_t kFirstYear = 1;
constexpr int32_t kLastYear = 9999;

using intmath::FloorDiv;
using intmath::FloorMod;

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of month (1..12) in year.
int DaysInMonth(int64_t month, int64_t year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

// Number of the day since 1 January 1970 (day 0, a Thursday) in the
// Gregorian calendar. Any month number is taken as months from January of
// year, any day as days from the first of the month.
int64_t DayNumber(int64_t year, int64_t month, int64_t day)
{
    // Floor division makes this work in both directions: month 14 of 2023 becomes February 2024,
    // and month 0 becomes December 2022.
    year += FloorDiv(month - 1, 12);
    month = FloorMod(month - 1, 12) + 1;
    // Count years from March, so that the leap day ends a year.
    if (month <= 2)
        --year;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;                                       // 0..399
    // The term (153 * m + 2) / 5 gives the days before month m counted from March: 0 for March, 31
    // for April, 61 for May, 92 for June.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1; // from 1 March
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 years, and 719468 moves the start from 1 March of year 0
    // to 1 January 1970. That day has era 4 and dayOfEra 135080, and 584388 + 135080 - 719468 is
    // 0.
    return era * 146097 + dayOfEra - 719468;
}

// The calendar date of a day number.
void DateOfDayNumber(int64_t number, int64_t& year, int64_t& month, int64_t& day)
{
    number += 719468;
    const int64_t era = FloorDiv(number, 146097);
    const int64_t dayOfEra = number - era * 146097;                                                  // 0..146096
    // Leap days are taken out before dividing by 365, or the last days of an era would run into
    // year 400. Day 146096 gives (146096 - 100 + 4 - 1) / 365 = 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365; // 0..399
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);           // from 1 March
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;                                          // 0..11
    day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Weekday 1 (Monday) to 7 (Sunday) of a day number.
int WeekdayOf(int64_t number)
{
    // Day 0 gives 3 + 1 = 4, a Thursday. The floor remainder keeps days before 1970 in range too:
    // day -1 gives 3, a Wednesday.
    return int(FloorMod(number + 3, 7)) + 1;
}

int32_t ToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// Week 1 is the first Monday-based week with at least four days in the year; days before it answer
// 0 and are not counted to the previous year. When 1 January is a Friday the offset is 3, so days
// 1 to 3 give week 0 and day 4, the Monday, gives (4 + 3) / 7 = 1.
int GetWeekNumber(int dayOfYear, int year)
{
    const int w = WeekdayOf(DayNumber(year, 1, 1));
    const int s = 1; // the week starts on Monday
    int offset;
    if (s >= w) {
        const int d = s - w;
        offset = d > 3 ? 13 - d : 6 - d;
    } else {
        const int d = w - s;
        offset = d > 3 ? d - 1 : d + 6;
    }
    return ToInt32((int64_t(dayOfYear) + offset) / 7);
}

TDatePicture::TDatePicture()
{
    Type = PictureDate;
    const TIntlSettings windows(1);
    windows.GetDatePicture(Text);
}

TDatePicture::TDatePicture(const std::string& text)
{
    Type = PictureDate;
    Text = text;
}

const TIntlSettings& TDatePicture::Settings() const
{
    const uint32_t codePage = GetACP();
    // Text can be assigned from outside without notice, so a change is found by comparison here.
    // The kept read and write results hold for one picture only, which is why ReadValue and
    // WriteValue call this method before they look at them.
    if (!settingsMade_ || settingsText_ != Text || settingsCodePage_ != codePage) {
        settings_ = TIntlSettings(0);
        settings_.SetDatePicture(Text.c_str());
        settingsShowDayOfYear_ = false;
        for (const char* c = settings_.sShortDate; *c != 0; ++c)
            if (*c == 'J' || *c == 'j' || *c == 'W' || *c == 'w')
                settingsShowDayOfYear_ = true;
        const std::string_view picture = settings_.sShortDate;
        settingsWritesNames_ =
            picture.find("DDD") != std::string_view::npos || picture.find("MMM") != std::string_view::npos;
        settingsText_ = Text;
        settingsCodePage_ = codePage;
        settingsMade_ = true;
        lastReadKept_ = false;
        lastWriteKept_ = false;
    }
    return settings_;
}

bool TDatePicture::DateExists(int32_t day, int32_t month, int32_t year)
{
    // The month is checked before DaysInMonth, which uses it as an index into its table.
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(month, year);
}

int TDatePicture::DayOfYear(int32_t day, int32_t month, int32_t year)
{
    return ToInt32(DayNumber(year, month, day) - DayNumber(year, 1, 1) + 1);
}

void TDatePicture::ReadValue(const TLumoContents& value)
{
    Day = 0;
    Month = 0;
    Year = 0;
    const TIntlSettings& settings = Settings();
    const char* text = value.c_str();
    int day = 0, month = 0, year = 0;
    if (lastReadKept_ && lastReadText_ == text) {
        day = lastReadDay_;
        month = lastReadMonth_;
        year = lastReadYear_;
    } else {
        bool usedToday = false;
        settings.ParseDate(text, day, month, year, &usedToday);
        // A date completed from today's date is not kept, since the same text can mean another
        // date tomorrow.
        lastReadKept_ = !usedToday;
        if (lastReadKept_) {
            lastReadText_ = text;
            lastReadDay_ = day;
            lastReadMonth_ = month;
            lastReadYear_ = year;
        }
    }
    Day = day;
    Month = month;
    Year = year;
    Parsed = true;
}

void TDatePicture::WriteValue(TLumoContents& out, int32_t day, int32_t month, int32_t year) const
{
    const TIntlSettings& settings = Settings();
    if (lastWriteKept_ && day == lastWriteDay_ && month == lastWriteMonth_ && year == lastWriteYear_) {
        out = lastWriteText_;
        return;
    }
    // The day of the year and the week are worked out only for pictures
    // that show them (letters J and W).
    int dayOfYear = 0;
    int week = 0;
    if (settingsShowDayOfYear_) {
        dayOfYear = DayOfYear(day, month, year);
        week = GetWeekNumber(dayOfYear, year);
    }
    std::string text;
    settings.FormatDate(text, day, month, year, dayOfYear, week);
    lastWriteKept_ = !settingsWritesNames_;
    if (lastWriteKept_) {
        lastWriteDay_ = day;
        lastWriteMonth_ = month;
        lastWriteYear_ = year;
        lastWriteText_ = text;
    }
    out = text;
}

void TDatePicture::AllocPageCache(int n)
{
    PageDates.Alloc(n);
    PageCount = n;
}

void TDatePicture::StorePageValue(int slot)
{
    PageDates.Store(slot, Day, Month, Year);
}

void TDatePicture::RestorePageValue(int slot)
{
    PageDates.Restore(slot, Day, Month, Year);
    // The parts are back, but with Parsed cleared the next Step or Convert reads its text again
    // instead of using them.
    Parsed = false;
}

bool TDatePicture::IsValid(const TLumoContents& value)
{
    ReadValue(value);
    if (DateExists(Day, Month, Year))
        return true;
    // The day is limited to 31 whatever the month, and the year is left alone: day 45 of month 13
    // becomes day 31 of month 12. Step does the fitting to the month's real length.
    Month = std::clamp(Month, 1, 12);
    Day = std::clamp(Day, 1, 31);
    return false;
}

int TDatePicture::GetDefaultValue(TLumoContents& out, bool useCurrent)
{
    if (UseSampleValue(useCurrent)) {
        SYSTEMTIME today;
        GetLocalTime(&today);
        return FormatValue(out, TNativeValue::Date(today.wDay, today.wMonth, today.wYear));
    }
    out = TLumoContents(Text);
    return 0;
}

int TDatePicture::Compare(const TLumoContents& a, const TLumoContents& b)
{
    return CompareReadParts(*this, Year, Month, Day, a, b);
}

// Steps the parts already read, or reads value first when there are none, and writes the result
// back into value. The order matters: 31 January 2023 plus one month and one day is pulled back to
// 28 February and then becomes 1 March. The new parts stay in the picture, so a further Step goes
// on from them.
int TDatePicture::Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType)
{
    const int64_t dir = StepDirection(incrementType);
    if (!Parsed)
        ReadValue(value);

    int64_t year = Year;
    int64_t month = Month;
    int64_t day = Day;

    // Years first.
    if (step.StepYear != 0)
        year += int64_t(step.StepYear) * dir;

    // The day is pulled back into its month (29 February of a year that is
    // no leap year becomes the 28th).
    month = std::clamp<int64_t>(month, 1, 12);
    day = std::clamp<int64_t>(day, 1, 31);
    while (day > DaysInMonth(month, year))
        --day;

    // Then months, with the year carried, and the day pulled back again.
    if (step.StepMon != 0) {
        month += int64_t(step.StepMon) * dir;
        CarryOver(month, year, 1, 12);
        while (day > DaysInMonth(month, year))
            --day;
    }

    // Then days.
    if (step.StepDay != 0)
        DateOfDayNumber(DayNumber(year, month, day) + int64_t(step.StepDay) * dir, year, month, day);

    Day = ToInt32(day);
    Month = ToInt32(month);
    Year = ToInt32(year);
    WriteValue(value, Day, Month, Year);
    return 0;
}

int TDatePicture::FormatValue(TLumoContents& out, const TNativeValue& value)
{
    Day = value.Day;
    Month = value.Month;
    Year = value.Year;
    WriteValue(out, Day, Month, Year);
    return 0;
}

int TDatePicture::Normalize(TLumoContents value, TLumoContents& out)
{
    ReadValue(value);
    return FormatValue(out, TNativeValue::Date(Day, Month, Year));
}

int TDatePicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture)
{
    // With parts at hand the source text is not looked at, so a caller with a new text must reset
    // them first. A source picture that is missing or not a date picture leaves the reading to
    // this one.
    if (!Parsed) {
        auto* from = dynamic_cast<TDatePicture*>(sourcePicture);
        if (!from)
            from = this;
        from->ReadValue(source);
        Day = from->Day;
        Month = from->Month;
        Year = from->Year;
    }
    WriteValue(out, Day, Month, Year);
    return 0;
}
