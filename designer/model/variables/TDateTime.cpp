/*
 * Holds a date as one Julian day number and a moment as one count of seconds, so stepping and
 * comparing are plain integer work. Day, month and year are worked out on request through QDate,
 * times of day by remainders. Today goes through Now, so a replaced clock moves both.
 */
#include "designer/model/variables/TDateTime.h"
#include "platform/util/IntMath.h"

#include "platform/win/system/SystemInfo.h"

#include <QDate>

#include <utility>

namespace {

constexpr int64_t SecondsPerDay = 86400;

TClockSource& ClockSource()
{
    // Made at the first call, so static objects elsewhere can ask for the date during program
    // start.
    static TClockSource source;
    return source;
}

using intmath::FloorDiv;
using intmath::FloorMod;

TTime LocalNow()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return TTime(TDate(st.wDay, st.wMonth, st.wYear), st.wHour, st.wMinute, st.wSecond);
}

QDate ToQDate(int64_t dayNumber)
{
    return QDate::fromJulianDay(dayNumber);
}

} // namespace

void SetClockSource(TClockSource source)
{
    ClockSource() = std::move(source);
}

// ---------------------------------------------------------------- TDate

TDate::TDate() : day_(Today().day_)
{
}

TDate::TDate(int day, int month, int year)
{
    // Start at the first of the month (months out of range carry into the
    // year) and count the days from there, so that impossible days move on.
    int64_t m = int64_t(month) - 1;
    // Month 0 of 2024 gives m = -1, which floors to year 2023 and month index 11, December.
    int64_t y = int64_t(year) + FloorDiv(m, 12);
    m = FloorMod(m, 12);
    QDate first(int(y), int(m) + 1, 1);
    day_ = first.toJulianDay() + (int64_t(day) - 1);
}

TDate TDate::Today()
{
    return TTime::Now().Date();
}

TDate TDate::FromDayNumber(int64_t dayNumber)
{
    return TDate(Raw{}, dayNumber);
}

int TDate::DayOfMonth() const
{
    return ToQDate(day_).day();
}

int TDate::Month() const
{
    return ToQDate(day_).month();
}

int TDate::Year() const
{
    return ToQDate(day_).year();
}

int TDate::WeekDay() const
{
    // Day number 0 was a Monday.
    return int(FloorMod(day_, 7)) + 1;
}

int TDate::DayOfYear() const
{
    return ToQDate(day_).dayOfYear();
}

// ---------------------------------------------------------------- TTime

TTime::TTime() : seconds_(Now().seconds_)
{
}

TTime::TTime(const TDate& date, int hour, int minute, int second)
{
    // Nothing carries into the day: 24:00:00 becomes 00:00:00 of the same date.
    int64_t s = FloorMod(hour, 24) * 3600 + FloorMod(minute, 60) * 60 + FloorMod(second, 60);
    seconds_ = date.DayNumber() * SecondsPerDay + s;
}

TTime TTime::Now()
{
    const TClockSource& source = ClockSource();
    // A set clock must not use TTime() or Now itself, as both come back here without end.
    return source ? source() : LocalNow();
}

TDate TTime::Date() const
{
    // Flooring keeps moments before day 0 right: second -1 is 23:59:59 of day -1.
    return TDate::FromDayNumber(FloorDiv(seconds_, SecondsPerDay));
}

int TTime::Hour() const
{
    return int(FloorMod(seconds_, SecondsPerDay) / 3600);
}

int TTime::Minute() const
{
    return int(FloorMod(seconds_, 3600) / 60);
}

int TTime::Second() const
{
    return int(FloorMod(seconds_, 60));
}

TTime TTime::AddSeconds(int64_t seconds) const
{
    return TTime(Raw{}, seconds_ + seconds);
}
