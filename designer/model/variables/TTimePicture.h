// The time picture (kind 2): a value is a time of day written by a time
// picture such as hh:mm:ss{AM,PM}. The picture reads a value into hour,
// minute and second, writes a time back through the time settings its text
// stands for, steps times for time counters, gives the current time as
// sample, compares times and keeps one time per label of a page.
//
// Picture letters: H hours on a 24-hour clock, h hours on a 12-hour clock,
// M or m minutes, S or s seconds; "h12" and "h24" name the clock as well.
// The designator block holds the morning and the afternoon designator,
// separated by "," (or "/"), between "{" and "}" (or "(" and ")"). All
// other characters are literal; the separator is the character after the
// hours.
#pragma once

#include "designer/model/variables/PictureParts.h"
#include "designer/model/variables/TIntlSettings.h"
#include "designer/model/variables/TPicture.h"

#include <cstdint>
#include <string>
#include <vector>

class TTimePicture : public TPicture {
public:
    // Kind 2 with the user's time picture (with seconds); a picture that
    // holds no ":" gets ":" for every character outside its "{...}" block
    // that is no hour, minute or second letter.
    TTimePicture();
    // Copies the time fields and the page cache as well.
    TTimePicture(const TTimePicture& other) = default;

    // Whether hour:minute:second is a time of the day (0-23, 0-59, 0-59).
    static bool TimeExists(int32_t hour, int32_t minute, int32_t second);

    // Reads value into Hour, Minute and Second (those the value lacks are
    // 0) and sets Parsed.
    void ReadValue(const TLumoContents& value);
    // Writes the time through the time settings of the picture text.
    void WriteValue(TLumoContents& out, int32_t hour, int32_t minute, int32_t second) const;
    // Gives settings the clock, separator, designators, leading zero and
    // the shown parts that the picture text stands for.
    void ToTimeSettings(TIntlSettings& settings) const;
    // Whether the designator block stands in front of the first time letter
    // (false for a picture without a block).
    bool IsDesignatorFirst() const;

    // Page cache: one time per label of the page, slots 0..n.
    void AllocPageCache(int n) override;
    void StorePageValue(int slot) override;
    // Takes the time of the slot and clears Parsed.
    void RestorePageValue(int slot) override;

    // Reads the value; true when the time exists. Nothing is corrected.
    bool IsValid(const TLumoContents& value) override;
    // The current time written through the picture when a sample is wanted
    // (UseSampleValue), else the picture text with its block replaced by
    // the morning designator; 0.
    int GetDefaultValue(TLumoContents& out, bool useCurrent) override;
    // Compares the times of two values read through the picture: 1, 0 or
    // -1. The picture's own fields and Parsed are left as they were.
    int Compare(const TLumoContents& a, const TLumoContents& b) override;
    // Steps the time (read unless Parsed) by StepSec seconds, StepMin
    // minutes and StepHour hours times the direction of the increment type,
    // carrying seconds into minutes and minutes into hours; the hour wraps
    // round midnight. 0.
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override;
    // Writes the time of value (Hour, Minute, Second); 0.
    int FormatValue(TLumoContents& out, const TNativeValue& value) override;
    // Reads value unless Parsed and writes its time again; 0.
    int Normalize(TLumoContents value, TLumoContents& out) override;
    // Writes the time of the source picture (a time picture; this picture
    // when there is none), which reads the source value first unless it is
    // Parsed; 0.
    int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture) override;
    // The base list, and the picture's own text at its end when the list
    // does not hold it.
    int FillPictureCombo(TComboBoxData& combo, bool printerPictures, TLabelContext* label, bool withOutputOnly) override;

    // ------------------------------------------------------------ fields
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    // Page cache, PageCount + 1 times once allocated, else empty.
    TPageParts PageTimes;

private:
    // Where the designator block opens and closes (npos when absent) and
    // where the earliest time letter outside it stands (0 when none).
    struct TLayout {
        size_t open;
        size_t close;
        size_t first;
    };
    TLayout Layout() const;

    // The time settings of Text (ToTimeSettings) and whether its designator
    // comes first. Times are read and written for every printed label, so
    // they are worked out again only when Text or the ANSI code page (which
    // decides the double-byte characters of the settings' texts) changed.
    const TIntlSettings& Settings() const;
    mutable TIntlSettings settings_;
    mutable bool designatorFirst_ = false;
    mutable std::string settingsText_;
    mutable uint32_t settingsCodePage_ = 0;
    mutable bool settingsMade_ = false;
};
