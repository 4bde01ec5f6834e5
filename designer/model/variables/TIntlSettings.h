// Regional settings for the input and output pictures: the short date
// picture, the time format with its separator and designators, the number
// separators and digit counts, and the currency settings. A small value
// object made on the stack where it is needed, either with built-in values
// or from the user's regional settings (the "Intl" profile section), which
// turns numbers, dates and times into text and back.
//
// Texts are narrow text in the ANSI code page. The text members are fixed
// buffers with their terminating zero; the setters cut longer texts to fit
// (never inside a double-byte character).
#pragma once

#include <cstdint>
#include <string>

// Letters of a date picture: D day, M month, Y year, J day of the year,
// W week, N weekday; either case.
bool IsDatePictureLetter(char c);

class TIntlSettings {
public:
    // Mode 0: the built-in values; mode 1: the user's regional settings
    // (Load).
    explicit TIntlSettings(int mode = 0);

    // Reads the user's regional settings; a missing setting takes its
    // default. The show switches become 1.
    void Load();

    // Copy the number settings in and out.
    void SetNumberFormat(const char* thousand, const char* decimal, int digits, int leadingZero);
    void GetNumberFormat(std::string& thousand, std::string& decimal, int& digits, int& leadingZero) const;
    void GetCurrencyFormat(int& placement, std::string& symbol, int& currDigits, int& negativePattern) const;
    // timeFormat 1 is the 24-hour clock, anything else the 12-hour clock.
    void SetTimeFormat(int timeFormat, const char* separator, const char* am, const char* pm, int leadingZero,
                       int showSeconds, int showMinutes, int showHours);
    // Takes at most 29 characters and upper-cases the date picture letters.
    void SetDatePicture(const char* picture);
    void GetDatePicture(std::string& picture) const;

    // Writes |value| with digits decimals (-1: the digits setting), the
    // separators and the leading-zero setting, with "-" in front of a
    // negative value when withSign is set. Answers 1 for a value of 0 or more,
    // -1 for a negative one, 0 when the text stays empty (a value below 1
    // without leading zero and without decimals, or a value that is not a
    // number).
    int FormatNumber(std::string& text, double value, int digits, bool withSign) const;
    // Reads the digits and the decimal separator of text, dropping every
    // other character; negative when the text holds "-" or "(". Text without
    // digits reads as 0. Answers 0.
    int ParseNumber(const char* text, double& value) const;

    // The short date picture applied to the date; dayOfYear and week are
    // written by the letters J and W. A year below 100 gets its century.
    void FormatDate(std::string& text, int day, int month, int year, int dayOfYear, int week) const;
    // Reads a date typed under the short date picture. Parts that are
    // missing take today's values; usedToday (when given) tells whether one
    // did. The values are not checked. Answers 0.
    int ParseDate(const char* text, int& day, int& month, int& year, bool* usedToday = nullptr) const;

    // A time picture (H/HH, h/hh, mm, ss, "{am,pm}") of the time settings.
    void BuildTimePicture(std::string& picture, bool withSeconds) const;
    // Writes hour (0 to 23), minute and second with the time settings; the
    // designator stands in front when designatorFirst is set.
    void FormatTime(std::string& text, int hour, int minute, int second, bool designatorFirst) const;
    // Reads up to three numbers of a time; those not in the text keep the
    // values the caller set. Answers 0.
    int ParseTime(const char* text, int& hour, int& minute, int& second) const;

    // The settings, named after the keys of the "Intl" section they come from.
    char sShortDate[30];  // short date picture
    int32_t iTime;        // 1: 24-hour clock, else 12-hour clock
    char sTime[3];        // time separator
    char s1159[5];        // morning designator
    char s2359[5];        // afternoon designator
    int32_t iTLZero;      // leading zero of hours
    char sThousand[5];    // thousands separator
    char sDecimal[5];     // decimal separator
    int32_t iDigits;      // digits after the decimal separator
    int32_t iLzero;       // leading zero of numbers below 1
    int32_t iCurrency;    // currency placement
    int32_t iNegCurr;     // negative currency pattern
    char sCurrency[5];    // currency symbol
    int32_t iCurrDigits;  // currency digits
    int32_t ShowSeconds;
    int32_t ShowMinutes;
    int32_t ShowHours;

private:
    void ReadRegionalSettings();
};
