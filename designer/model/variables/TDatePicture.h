// The date picture (kind 1): a value is a date written by a date picture
// such as DD.MM.YYYY. The picture reads a value into day, month and year,
// writes a date back through its text, steps dates for date counters, gives
// today's date as sample, compares dates and keeps one date per label of a
// page.
//
// Picture letters (read and written by TIntlSettings): D day, M month,
// Y year, J day of the year, W week number, N weekday; runs select the
// width ("DD" two digits, "MMM" the short month name, "YYYY" four digits).
// Every other character is literal.
//
// Dates are Gregorian calendar dates. A date exists when its year lies in
// 1..9999, its month in 1..12 and its day within the month. Day arithmetic
// (stepping, day of the year, weekday) follows the Gregorian rules for every
// year, so stepping a date outside that range still ends.
#pragma once

#include "designer/model/variables/PictureParts.h"
#include "designer/model/variables/TIntlSettings.h"
#include "designer/model/variables/TPicture.h"

#include <cstdint>
#include <string>
#include <vector>

// Week number of the day of the year dayOfYear (1 for 1 January) of year:
// week 1 is the Monday-to-Sunday week that holds the year's first Thursday.
// Days before it are in week 0, and at the end of the year the count goes
// on (to 53) instead of starting again with the next year's week 1.
int GetWeekNumber(int dayOfYear, int year);

class TDatePicture : public TPicture {
public:
    // Kind 1 with the user's short date picture; no value, no page cache.
    TDatePicture();
    // Kind 1 with the given picture text (the regional settings are not
    // read); no value, no page cache.
    explicit TDatePicture(const std::string& text);
    // Copies the date fields and the page cache as well.
    TDatePicture(const TDatePicture& other) = default;

    // Whether day.month.year is a date of the calendar (see above).
    static bool DateExists(int32_t day, int32_t month, int32_t year);
    // Day of the year (1 for 1 January); a day or month beyond its end
    // counts on into the following days.
    static int DayOfYear(int32_t day, int32_t month, int32_t year);

    // Reads value through the picture text into Day, Month and Year (parts
    // the value lacks become today's) and sets Parsed.
    void ReadValue(const TLumoContents& value);
    // Writes day.month.year through the picture text into out, with the
    // day of the year and the week number for the letters J and W.
    void WriteValue(TLumoContents& out, int32_t day, int32_t month, int32_t year) const;

    // Page cache: one date per label of the page, slots 0..n.
    void AllocPageCache(int n) override;
    void StorePageValue(int slot) override;
    // Takes the date of the slot and clears Parsed.
    void RestorePageValue(int slot) override;

    // Reads the value; true when the date exists. Otherwise the month is
    // brought into 1..12 and the day into 1..31 in the fields, and false.
    bool IsValid(const TLumoContents& value) override;
    // Today's date written through the picture when a sample is wanted
    // (UseSampleValue), else the picture text; 0.
    int GetDefaultValue(TLumoContents& out, bool useCurrent) override;
    // Compares the dates of two values read through the picture: 1, 0 or
    // -1. The picture's own fields and Parsed are left as they were.
    int Compare(const TLumoContents& a, const TLumoContents& b) override;
    // Steps the date (read unless Parsed) by StepYear years, then StepMon
    // months (the day pulled back into a shorter month after each), then
    // StepDay days, each times the direction of the increment type; 0.
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override;
    // Writes the date of value (Day, Month, Year); 0.
    int FormatValue(TLumoContents& out, const TNativeValue& value) override;
    // Reads value and writes its date again; 0.
    int Normalize(TLumoContents value, TLumoContents& out) override;
    // Writes the source value's date through this picture: unless this
    // picture is Parsed, the source picture (a date picture; this picture
    // when there is none) reads the source value and its date is taken; 0.
    int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture) override;

    // ------------------------------------------------------------ fields
    int32_t Day = 0;
    int32_t Month = 0;
    int32_t Year = 0;
    // Page cache, PageCount + 1 dates once allocated, else empty.
    TPageParts PageDates;

private:
    // The settings that read and write dates through Text. Values are read
    // and written for every printed label, so they are made again only when
    // Text or the ANSI code page (which decides the picture's double-byte
    // characters) changed.
    const TIntlSettings& Settings() const;
    mutable TIntlSettings settings_;
    mutable std::string settingsText_;
    mutable uint32_t settingsCodePage_ = 0;
    mutable bool settingsMade_ = false;
    // Whether the picture shows the day of the year or the week.
    mutable bool settingsShowDayOfYear_ = false;
    // The text read last and the date it gave: the same value is read
    // several times per printed label. Kept only while the settings stay
    // and when no part of the date was today's.
    mutable bool lastReadKept_ = false;
    mutable std::string lastReadText_;
    mutable int32_t lastReadDay_ = 0;
    mutable int32_t lastReadMonth_ = 0;
    mutable int32_t lastReadYear_ = 0;
    // The date written last and its text, kept the same way; not for
    // pictures that write names of days or months (runs of three or more D
    // or M), which come from the regional settings.
    mutable bool settingsWritesNames_ = false;
    mutable bool lastWriteKept_ = false;
    mutable int32_t lastWriteDay_ = 0;
    mutable int32_t lastWriteMonth_ = 0;
    mutable int32_t lastWriteYear_ = 0;
    mutable std::string lastWriteText_;
};
