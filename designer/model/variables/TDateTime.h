// Calendar dates and moments of the variables: the dates and times of the
// roll-over of counters and the moment taken by clock variables.
//
// TDate is a day of the Gregorian calendar; TTime is a moment of local time
// to the second (a day and a time of day). Both read "today" and "now" from
// one clock, the local time of the computer unless a clock of its own is set
// (tests and simulations use that to make time stand still or jump).
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

class TTime;

class TDate {
public:
    // Today.
    TDate();
    // day 1..31, month 1..12, year with its century. A day that does not
    // exist in that month is moved into the next month as far as it is too
    // large (31 April is 1 May).
    TDate(int day, int month, int year);

    static TDate Today();
    // The date of a day number (Julian day number).
    static TDate FromDayNumber(int64_t dayNumber);

    int DayOfMonth() const;
    int Month() const;
    int Year() const;
    // 1 Monday ... 7 Sunday.
    int WeekDay() const;
    // 1 for 1 January.
    int DayOfYear() const;
    // Julian day number: days counted without gaps across months and years.
    int64_t DayNumber() const { return day_; }

    TDate AddDays(int64_t days) const { return FromDayNumber(day_ + days); }

    friend bool operator==(const TDate& a, const TDate& b) { return a.day_ == b.day_; }
    friend std::strong_ordering operator<=>(const TDate& a, const TDate& b) { return a.day_ <=> b.day_; }

private:
    struct Raw {};
    TDate(Raw, int64_t day) : day_(day) {}
    int64_t day_ = 0;
};

class TTime {
public:
    // Now.
    TTime();
    // The moment of a day at hour:minute:second (each taken modulo its range).
    TTime(const TDate& date, int hour, int minute, int second);

    static TTime Now();

    TDate Date() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    // Seconds since the start of the day with day number 0.
    int64_t Seconds() const { return seconds_; }

    TTime AddSeconds(int64_t seconds) const;

    friend bool operator==(const TTime& a, const TTime& b) { return a.seconds_ == b.seconds_; }
    friend std::strong_ordering operator<=>(const TTime& a, const TTime& b) { return a.seconds_ <=> b.seconds_; }

private:
    struct Raw {};
    TTime(Raw, int64_t seconds) : seconds_(seconds) {}
    int64_t seconds_ = 0;
};

// The clock behind TDate::Today and TTime::Now: a function answering the
// current moment. An empty function restores the computer's local time.
using TClockSource = std::function<TTime()>;
void SetClockSource(TClockSource source);
