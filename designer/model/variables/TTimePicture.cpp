/*
 * Reads, steps, converts and writes times of day according to a picture text such as
 * "hh:mm{AM,PM}". The text is translated into a TIntlSettings object, which does the actual
 * parsing and formatting; Settings caches it until the text or the code page changes. Hour, Minute
 * and Second hold the current time between calls. While Parsed is set, Step, Normalize and Convert
 * work from these parts and ignore the text passed in, so Parsed must be cleared before a
 * different value is given to them.
 */
#include "designer/model/variables/TTimePicture.h"
#include "platform/util/TextUtil.h"

#include "designer/model/variables/PictureParts.h"
#include "designer/model/variables/TIntlSettings.h"
#include "platform/framework/TComboBoxData.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/system/SystemInfo.h"

#include <algorithm>
#include <climits>

namespace {

constexpr size_t npos = std::string::npos;

// Limits to the 32-bit range instead of wrapping round.
int32_t ToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Splits a designator text at its first "," or, without one, its first "/"
// into the morning and the afternoon designator. Without either character
// both stay empty, or with whole set both are the text itself (the settings
// keep its first four characters).
void SplitDesignators(const std::string& text, bool whole, std::string& am, std::string& pm)
{
    size_t at = text.find(',');
    if (at == npos)
        at = text.find('/');
    if (at != npos) {
        am = text.substr(0, at);
        pm = text.substr(at + 1);
    } else if (whole) {
        am = text;
        pm = text;
    }
}

} // namespace

TTimePicture::TTimePicture()
{
    Type = PictureTime;
    const TIntlSettings windows(1);
    windows.BuildTimePicture(Text, true);

    // Default pictures always use ":" between their parts.
    if (Text.find(':') == npos) {
        // Characters that are not time letters become ":", so "HH.MM.SS" turns into "HH:MM:SS".
        // The brace block is skipped, as its letters and comma are needed to split the
        // designators.
        bool inBlock = false;
        for (char& c : Text) {
            if (inBlock) {
                if (c == '}')
                    inBlock = false;
                continue;
            }
            if (c == '{') {
                inBlock = true;
                continue;
            }
            const char u = textutil::AsciiUpperChar(c);
            if (u != 'H' && u != 'M' && u != 'S')
                c = ':';
        }
    }
}

// Neither 24:00:00 nor a leap second 60 counts as a time.
bool TTimePicture::TimeExists(int32_t hour, int32_t minute, int32_t second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

TTimePicture::TLayout TTimePicture::Layout() const
{
    TLayout layout;
    // Braces are preferred and parentheses are the fallback, for each end separately. A missing
    // end stays npos.
    layout.open = Text.find('{');
    if (layout.open == npos)
        layout.open = Text.find('(');
    layout.close = Text.find('}');
    if (layout.close == npos)
        layout.close = Text.find(')');

    // The earliest time letter outside the block; a letter whose first
    // occurrence opens the picture ends the search.
    layout.first = 0;
    for (char letter : {'H', 'h', 'M', 'm', 'S', 's'}) {
        const size_t p = Text.find(letter);
        if (p == npos)
            continue;
        if (p == 0)
            break;
        // Without an opening bracket, open is npos, the largest value, so each position counts as
        // outside. In "{AM,PM}hh:mm" the "M" at 2 lies inside the block and first becomes 7.
        const bool outside = p < layout.open || (layout.close != npos && p > layout.close);
        if (outside && (layout.first == 0 || p < layout.first))
            layout.first = p;
    }
    return layout;
}

bool TTimePicture::IsDesignatorFirst() const
{
    const TLayout layout = Layout();
    if (layout.open == npos)
        return false;
    // "{AM,PM}hh:mm" gives 0 < 7, designator first; "hh:mm{AM,PM}" gives 5 < 0, designator last.
    return layout.open < layout.first;
}

void TTimePicture::ToTimeSettings(TIntlSettings& settings) const
{
    const std::string& t = Text;
    auto has = [&t](const char* what) { return t.find(what) != npos; };
    const TLayout layout = Layout();

    // The clock.
    bool clock24 = t.find('h') == npos;
    // An explicit "h12" or "h24" overrides the guess from the letter case; otherwise a small "h"
    // means the 12-hour clock.
    if (has("h12"))
        clock24 = false;
    else if (has("h24"))
        clock24 = true;

    // Leading zero of hours, and the parts shown. An "M" right after the
    // "A" of "AM" or the "P" of "PM" belongs to the designator.
    const bool twoDigitHours = has("hh") || has("HH");
    const bool seconds = has("s") || has("S");
    const bool hours = has("h") || has("H");
    bool minutes = has("m");
    if (!minutes) {
        const size_t m = t.find('M');
        if (m != npos) {
            const size_t am = t.find("AM");
            const size_t pm = t.find("PM");
            // In "HH{AM,PM}" the first "M" is at 4, right after the "A" at 3, so no minutes are
            // shown. In "HH:MM{AM,PM}" it is at 3 and counts as minutes.
            const bool ofDesignator = (am != npos && m == am + 1) || (pm != npos && m == pm + 1);
            minutes = !ofDesignator;
        }
    }

    // The separator: the character after the hours.
    size_t at = layout.first + 1;
    // The hours take one, two or three characters: the separator is at 1 in "h:mm", at 2 in
    // "hh:mm" and at 3 in "h12:mm". A picture that ends with the hours has an empty separator.
    if (twoDigitHours)
        at = layout.first + 2;
    else if (has("h12") || has("h24"))
        at = layout.first + 3;
    const std::string separator = at < t.size() ? t.substr(at, 1) : std::string();

    // The designators.
    std::string am, pm;
    if (layout.open != npos && layout.close != npos) {
        // A closing bracket before the opening one yields an empty inner text rather than a
        // negative length.
        const std::string inner =
            layout.close > layout.open ? t.substr(layout.open + 1, layout.close - layout.open - 1) : std::string();
        SplitDesignators(inner, false, am, pm);
    } else if (!hours && !minutes && !seconds && !t.empty()) {
        SplitDesignators(t, true, am, pm);
    }

    settings.SetTimeFormat(clock24 ? 1 : 0, separator.c_str(), am.c_str(), pm.c_str(), twoDigitHours ? 1 : 0,
                           seconds ? 1 : 0, minutes ? 1 : 0, hours ? 1 : 0);
}

void TTimePicture::ReadValue(const TLumoContents& value)
{
    Hour = 0;
    Minute = 0;
    Second = 0;
    int hour = 0, minute = 0, second = 0;
    Settings().ParseTime(value.c_str(), hour, minute, second);
    Hour = hour;
    Minute = minute;
    Second = second;
    // From here on the parts stand for this value, and later calls use them without reading the
    // text again.
    Parsed = true;
}

void TTimePicture::WriteValue(TLumoContents& out, int32_t hour, int32_t minute, int32_t second) const
{
    // Settings must be called before designatorFirst_ is used, because it is what brings that
    // member up to date.
    const TIntlSettings& settings = Settings();
    std::string text;
    settings.FormatTime(text, hour, minute, second, designatorFirst_);
    out = text;
}

// The returned reference is to the cached member, so a later call after a change of picture or
// code page alters what it refers to.
const TIntlSettings& TTimePicture::Settings() const
{
    const uint32_t codePage = GetACP();
    if (!settingsMade_ || settingsText_ != Text || settingsCodePage_ != codePage) {
        // Starting from a new object keeps anything of the previous picture out of the settings.
        settings_ = TIntlSettings(0);
        ToTimeSettings(settings_);
        designatorFirst_ = IsDesignatorFirst();
        settingsText_ = Text;
        settingsCodePage_ = codePage;
        settingsMade_ = true;
    }
    return settings_;
}

void TTimePicture::AllocPageCache(int n)
{
    PageTimes.Alloc(n);
    PageCount = n;
}

void TTimePicture::StorePageValue(int slot)
{
    PageTimes.Store(slot, Hour, Minute, Second);
}

void TTimePicture::RestorePageValue(int slot)
{
    PageTimes.Restore(slot, Hour, Minute, Second);
    // With Parsed cleared, the next Step, Normalize or Convert reads its text again.
    Parsed = false;
}

// The check overwrites the current parts and sets Parsed, even when the value is refused.
bool TTimePicture::IsValid(const TLumoContents& value)
{
    ReadValue(value);
    return TimeExists(Hour, Minute, Second);
}

int TTimePicture::GetDefaultValue(TLumoContents& out, bool useCurrent)
{
    if (UseSampleValue(useCurrent)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return FormatValue(out, TNativeValue::Time(now.wHour, now.wMinute, now.wSecond));
    }
    // The picture as the user reads it: the block gives way to the morning
    // designator.
    const size_t brace = Text.find('{');
    if (brace == npos) {
        out = TLumoContents(Text);
        return 0;
    }
    // "hh:mm{AM,PM}" is shown as "hh:mmAM". A block without a comma adds nothing.
    std::string shown = Text.substr(0, brace);
    const size_t comma = Text.find(',', brace + 1);
    if (comma != npos)
        shown += Text.substr(brace + 1, comma - brace - 1);
    out = TLumoContents(shown);
    return 0;
}

int TTimePicture::Compare(const TLumoContents& a, const TLumoContents& b)
{
    return CompareReadParts(*this, Hour, Minute, Second, a, b);
}

int TTimePicture::Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType)
{
    const int64_t dir = StepDirection(incrementType);
    if (!Parsed)
        ReadValue(value);

    // 64-bit copies leave room to add a step to any 32-bit part without overflow.
    int64_t hour = Hour;
    int64_t minute = Minute;
    int64_t second = Second;

    // Seconds, carried into the minutes.
    if (step.StepSec != 0) {
        second += int64_t(step.StepSec) * dir;
        CarryOver(second, minute, 0, 60);
    }

    // Minutes, carried into the hours.
    if (step.StepMin != 0)
        minute += int64_t(step.StepMin) * dir;
    // Done even when StepMin is 0, since the seconds may have carried into the minutes. Stepping
    // 23:59:30 by 45 seconds alone gives 75 seconds, then 60 minutes, then hour 24, and ends at
    // 00:00:15.
    CarryOver(minute, hour, 0, 60);

    // Hours, round the clock; the date does not change at midnight.
    if (step.StepHour != 0)
        hour += int64_t(step.StepHour) * dir;
    hour %= 24;
    // The remainder keeps the sign in C++: one hour back from 0 gives -1, which becomes 23.
    if (hour < 0)
        hour += 24;

    // The parts are stored and Parsed stays set, so the next step goes on from here and not from
    // the written text. Parts the picture does not show, such as seconds, are thus kept between
    // steps.
    Hour = int32_t(hour);
    Minute = ToInt32(minute);
    Second = ToInt32(second);
    WriteValue(value, Hour, Minute, Second);
    return 0;
}

// Replaces the current parts but leaves Parsed as it was.
int TTimePicture::FormatValue(TLumoContents& out, const TNativeValue& value)
{
    Hour = value.Hour;
    Minute = value.Minute;
    Second = value.Second;
    WriteValue(out, Hour, Minute, Second);
    return 0;
}

// The value is taken as a copy, so out may be the caller's own value object.
int TTimePicture::Normalize(TLumoContents value, TLumoContents& out)
{
    if (!Parsed)
        ReadValue(value);
    return FormatValue(out, TNativeValue::Time(Hour, Minute, Second));
}

int TTimePicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture)
{
    // The source text is read by the picture that wrote it if that is a time picture, otherwise by
    // this one. Reading it sets the source picture's parts as well.
    auto* from = dynamic_cast<TTimePicture*>(sourcePicture);
    if (!from)
        from = this;
    if (!from->Parsed)
        from->ReadValue(source);
    Hour = from->Hour;
    Minute = from->Minute;
    Second = from->Second;
    WriteValue(out, Hour, Minute, Second);
    return 0;
}

int TTimePicture::FillPictureCombo(TComboBoxData& combo, bool printerPictures, TLabelContext* label, bool withOutputOnly)
{
    TPicture::FillPictureCombo(combo, printerPictures, label, withOutputOnly);
    // The current picture is added when the standard list lacks it, so that a picture of the
    // user's own can still be found in the box.
    if (combo.Find(Text) < 0)
        combo.AddString(Text);
    return combo.Count();
}
