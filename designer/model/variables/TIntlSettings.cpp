#include "designer/model/variables/TIntlSettings.h"
#include "platform/util/IntMath.h"
#include "platform/util/TextUtil.h"

#include "platform/win/registry/Registry.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/system/SystemInfo.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <string_view>

namespace {

// Decimals a number is written with at most.
constexpr int kMaxDigits = 50;
// Characters of a typed date that are looked at.
constexpr size_t kDateTextLength = 19;
// How long the regional settings read last are used without looking whether
// the registry hive file changed on disk.
constexpr std::chrono::milliseconds kRegionalSettingsCheckInterval(500);

// Length of the longest prefix of text that holds at most maxBytes bytes and
// does not end inside a double-byte character.
size_t PrefixLength(std::string_view text, size_t maxBytes)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t width = (IsDBCSLeadByte(BYTE(text[i])) && i + 1 < text.size()) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

// Copies src into a buffer of size bytes, the terminating zero included.
void CopyText(char* dst, size_t size, const char* src)
{
    const std::string_view text = src ? src : "";
    const size_t n = PrefixLength(text, size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// Appends value in decimal, zero-padded to at least width characters with
// the sign in front of the zeros (as printf's "%0*d" writes it). Dates and
// times are written for every printed label: this avoids printf.
void AppendNumber(std::string& text, int value, int width = 0)
{
    char buffer[16];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view digits(buffer, size_t(written.ptr - buffer));
    if (value < 0) {
        text += '-';
        digits.remove_prefix(1);
        --width;
    }
    if (int(digits.size()) < width)
        text.append(size_t(width) - digits.size(), '0');
    text += digits;
}

std::string Number(int value, int width = 0)
{
    std::string text;
    AppendNumber(text, value, width);
    return text;
}

using textutil::IsDigit;

// Reads the digits at pos as a number, kept within the range of an int.
// False when there is no digit at pos.
bool ReadInt(const std::string& text, size_t& pos, int& value)
{
    if (pos >= text.size() || !IsDigit(text[pos]))
        return false;
    long long v = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        v = std::min<long long>(v * 10 + (text[pos] - '0'), INT_MAX);
        ++pos;
    }
    value = int(v);
    return true;
}

// Reads up to count numbers separated by sep, as "%d<sep>%d<sep>%d" would:
// reading stops at the first place where the pattern is not met. Answers how
// many numbers were read.
int ReadNumbers(const std::string& text, char sep, int* values, int count)
{
    size_t pos = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != sep)
                return k;
            ++pos;
        }
        if (!ReadInt(text, pos, values[k]))
            return k;
    }
    return count;
}

// A two-digit year gets its century: below 80 the 2000s, else the 1900s.
int WidenYear(int year)
{
    if (year < 100)
        return year + (year < 80 ? 2000 : 1900);
    return year;
}

using intmath::FloorDiv;

// Days from 1 March of year 0 to the first day of the month, for any month
// number (month 13 is January of the next year).
long long DayNumber(long long year, long long month, long long day)
{
    year += FloorDiv(month - 1, 12);
    month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
    if (month <= 2)
        --year;
    const long long era = FloorDiv(year, 400);
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Weekday 1 (Monday) to 7 (Sunday); days beyond the end of a month count
// into the next one.
int Weekday(int day, int month, int year)
{
    // Day 0 of the count is a Wednesday.
    const long long n = DayNumber(year, month, day);
    return int(((n + 2) % 7 + 7) % 7) + 1;
}

// A name of the month or day through the platform's date pictures; empty
// for a date the platform does not know.
std::string DateName(const char* picture, int day, int month, int year)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 65535)
        return {};
    SYSTEMTIME st;
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    char buffer[80];
    if (GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, picture, buffer, int(sizeof buffer)) == 0)
        return {};
    return buffer;
}

} // namespace

bool IsDatePictureLetter(char c)
{
    switch (textutil::AsciiUpperChar(c)) {
    case 'D':
    case 'J':
    case 'M':
    case 'N':
    case 'W':
    case 'Y':
        return true;
    default:
        return false;
    }
}

TIntlSettings::TIntlSettings(int mode)
{
    CopyText(sShortDate, sizeof sShortDate, "MM/DD/YY");
    iTime = 1;
    CopyText(sTime, sizeof sTime, ":");
    CopyText(s1159, sizeof s1159, "AM");
    CopyText(s2359, sizeof s2359, "PM");
    iTLZero = 1;
    CopyText(sThousand, sizeof sThousand, ",");
    CopyText(sDecimal, sizeof sDecimal, ".");
    iDigits = 2;
    iLzero = 1;
    iCurrency = 0;
    iNegCurr = 0;
    CopyText(sCurrency, sizeof sCurrency, "$");
    iCurrDigits = 2;
    ShowSeconds = 1;
    ShowMinutes = 1;
    ShowHours = 1;
    if (mode == 1)
        Load();
}

void TIntlSettings::Load()
{
    // Pictures load the regional settings whenever they are made, which can
    // be many times per printed label: keep the values read until the
    // user's registry hive changes. A change made by this program is seen at
    // once, one made by another program within the watch's interval.
    static std::mutex lock;
    static TRegChangeWatch watch(kRegionalSettingsCheckInterval);
    static TIntlSettings cached;
    std::lock_guard<std::mutex> guard(lock);
    if (watch.Changed()) {
        ReadRegionalSettings();
        cached = *this;
        return;
    }
    *this = cached;
}

void TIntlSettings::ReadRegionalSettings()
{
    // Currency.
    iCurrency = int32_t(GetIntlProfileInt("iCurrency", 0));
    iCurrDigits = int32_t(GetIntlProfileInt("iCurrDigits", 2));
    iNegCurr = int32_t(GetIntlProfileInt("iNegCurr", 0));
    GetIntlProfileString("sCurrency", "", sCurrency, sizeof sCurrency);

    // Numbers.
    GetIntlProfileString("sThousand", ",", sThousand, sizeof sThousand);
    GetIntlProfileString("sDecimal", ".", sDecimal, sizeof sDecimal);
    iLzero = int32_t(GetIntlProfileInt("iLzero", 0));
    iDigits = int32_t(GetIntlProfileInt("iDigits", 2));

    // Short date, upper-cased as a whole.
    GetIntlProfileString("sShortDate", "DD.MM.YY", sShortDate, sizeof sShortDate);
    const std::string upper = AnsiToUpper(sShortDate);
    CopyText(sShortDate, sizeof sShortDate, upper.c_str());

    // Time.
    GetIntlProfileString("sTime", ":", sTime, sizeof sTime);
    GetIntlProfileString("s1159", "AM", s1159, sizeof s1159);
    GetIntlProfileString("s2359", "PM", s2359, sizeof s2359);
    iTime = int32_t(GetIntlProfileInt("iTime", 0));
    iTLZero = int32_t(GetIntlProfileInt("iTLZero", 0));

    ShowSeconds = 1;
    ShowMinutes = 1;
    ShowHours = 1;
}

void TIntlSettings::SetNumberFormat(const char* thousand, const char* decimal, int digits, int leadingZero)
{
    CopyText(sThousand, sizeof sThousand, thousand);
    CopyText(sDecimal, sizeof sDecimal, decimal);
    iDigits = digits;
    iLzero = leadingZero;
}

void TIntlSettings::GetNumberFormat(std::string& thousand, std::string& decimal, int& digits,
                                    int& leadingZero) const
{
    thousand = sThousand;
    decimal = sDecimal;
    digits = iDigits;
    leadingZero = iLzero;
}

void TIntlSettings::GetCurrencyFormat(int& placement, std::string& symbol, int& currDigits,
                                      int& negativePattern) const
{
    placement = iCurrency;
    symbol = sCurrency;
    currDigits = iCurrDigits;
    negativePattern = iNegCurr;
}

void TIntlSettings::SetTimeFormat(int timeFormat, const char* separator, const char* am, const char* pm,
                                  int leadingZero, int showSeconds, int showMinutes, int showHours)
{
    iTime = timeFormat;
    CopyText(sTime, sizeof sTime, separator);
    CopyText(s1159, sizeof s1159, am);
    CopyText(s2359, sizeof s2359, pm);
    iTLZero = leadingZero;
    ShowSeconds = showSeconds;
    ShowMinutes = showMinutes;
    ShowHours = showHours;
}

void TIntlSettings::SetDatePicture(const char* picture)
{
    CopyText(sShortDate, sizeof sShortDate, picture);
    // Upper-case the picture letters; double-byte characters stay as they are.
    for (size_t i = 0; sShortDate[i] != 0; ++i) {
        if (IsDBCSLeadByte(BYTE(sShortDate[i])) && sShortDate[i + 1] != 0)
            ++i;
        else if (IsDatePictureLetter(sShortDate[i]))
            sShortDate[i] = textutil::AsciiUpperChar(sShortDate[i]);
    }
}

void TIntlSettings::GetDatePicture(std::string& picture) const
{
    picture = sShortDate;
}

int TIntlSettings::FormatNumber(std::string& text, double value, int digits, bool withSign) const
{
    text.clear();
    if (digits == -1)
        digits = iDigits;
    digits = std::clamp(digits, 0, kMaxDigits);
    if (!std::isfinite(value))
        return 0;

    // The absolute value in plain decimal notation, whatever the C locale.
    const double magnitude = std::fabs(value);
    char buffer[400 + kMaxDigits];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, digits);
    if (written.ec != std::errc())
        return 0;
    std::string plain(buffer, written.ptr);

    // Without leading zero a number whose written integer part is 0 starts
    // at its decimal point (".5"). Without decimals the 0 is the whole
    // number and stays; a value that rounds up to 1 (0.999 with two
    // decimals, 0.6 with none) keeps its 1.
    size_t point = plain.find('.');
    if (iLzero == 0 && point == 1 && plain[0] == '0') {
        plain.erase(0, 1);
        point = 0;
    }

    // The integer digits grouped by three from the right, then the decimal
    // separator in place of the point and the fraction digits.
    const std::string integer = plain.substr(0, point);
    std::string result;
    for (size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            result += sThousand;
        result += integer[i];
    }
    if (point != std::string::npos) {
        result += sDecimal;
        result += plain.substr(point + 1);
    }

    // A negative value that is written as zero gets no sign ("-0").
    const bool allZero = plain.find_first_not_of("0.") == std::string::npos;
    if (withSign && value < 0 && !allZero)
        text.push_back('-');
    text += result;
    return value >= 0 ? 1 : -1;
}

int TIntlSettings::ParseNumber(const char* text, double& value) const
{
    const std::string_view t = text ? text : "";
    const bool negative = t.find('-') != std::string_view::npos || t.find('(') != std::string_view::npos;

    // Keep the digits and the decimal separator (as a point); drop the rest.
    const size_t sepLength = std::strlen(sDecimal);
    std::string kept;
    size_t i = 0;
    while (i < t.size()) {
        if (IsDigit(t[i])) {
            kept += t[i];
            ++i;
        } else if (sepLength > 0 && t.compare(i, sepLength, sDecimal) == 0) {
            kept += '.';
            i += sepLength;
        } else {
            ++i;
        }
    }

    double v = 0;
    const auto read = std::from_chars(kept.data(), kept.data() + kept.size(), v, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range) {
        // Too many digits: as large as a double goes, or 0 for a tiny fraction.
        const size_t firstNonZero = kept.find_first_not_of("0");
        v = (firstNonZero != std::string::npos && kept[firstNonZero] != '.') ? HUGE_VAL : 0;
    } else if (read.ec != std::errc()) {
        v = 0;
    }
    value = negative ? -v : v;
    return 0;
}

void TIntlSettings::FormatDate(std::string& text, int day, int month, int year, int dayOfYear, int week) const
{
    text.clear();
    year = WidenYear(year);

    // The names are fetched the first time a run asks for them.
    auto name = [&](const char* picture) { return DateName(picture, day, month, year); };

    const std::string_view p = sShortDate;
    const bool doubleByte = IsDBCSCodePage(CP_ACP);
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (doubleByte && IsDBCSLeadByte(BYTE(c)) && i + 1 < p.size()) {
            text.append(p.substr(i, 2));
            i += 2;
            continue;
        }
        if (!IsDatePictureLetter(c)) {
            text += c;
            ++i;
            continue;
        }
        // A run of one and the same letter, exactly as written.
        size_t j = i;
        while (j < p.size() && p[j] == c)
            ++j;
        const int run = int(j - i);
        i = j;
        switch (textutil::AsciiUpperChar(c)) {
        case 'D':
            if (run == 1)
                AppendNumber(text, day);
            else if (run == 2)
                AppendNumber(text, day, 2);
            else if (run == 3)
                text += name("ddd");
            else if (run == 4)
                text += name("dddd");
            break;
        case 'M':
            if (run == 1)
                AppendNumber(text, month);
            else if (run == 2)
                AppendNumber(text, month, 2);
            else if (run == 3)
                text += name("MMM");
            else if (run == 4)
                text += name("MMMM");
            break;
        case 'Y':
            if (run == 2)
                AppendNumber(text, year % 100, 2);
            else if (run == 4)
                AppendNumber(text, year, 4);
            break;
        case 'J':
            if (run == 1)
                AppendNumber(text, dayOfYear);
            else if (run == 2)
                AppendNumber(text, dayOfYear, 2);
            else if (run == 3)
                AppendNumber(text, dayOfYear, 3);
            break;
        case 'W':
            if (run == 1)
                AppendNumber(text, week);
            else if (run == 2)
                AppendNumber(text, week, 2);
            break;
        case 'N':
            if (run == 1)
                AppendNumber(text, Weekday(day, month, year));
            break;
        }
    }
}

int TIntlSettings::ParseDate(const char* text, int& day, int& month, int& year, bool* usedToday) const
{
    const std::string_view p = sShortDate;
    std::string t = text ? text : "";
    if (t.size() > kDateTextLength)
        t.resize(kDateTextLength);

    auto isField = [](char c) {
        c = textutil::AsciiUpperChar(c);
        return c == 'D' || c == 'M' || c == 'Y' || c == 'W';
    };

    // Every character that is not a digit separates numbers.
    std::string numbers = t;
    bool separated = false;
    for (char& c : numbers) {
        if (!IsDigit(c)) {
            c = '/';
            separated = true;
        }
    }

    // Digits only, as long as a picture made of date letters alone: each
    // digit belongs to the letter above it.
    const bool lettersOnly = std::all_of(p.begin(), p.end(), isField);
    if (!separated && t.size() == p.size() && lettersOnly) {
        numbers.clear();
        for (size_t i = 0; i < p.size(); ++i) {
            numbers += t[i];
            if (i + 1 < p.size() && textutil::AsciiUpperChar(p[i + 1]) != textutil::AsciiUpperChar(p[i]))
                numbers += '/';
        }
    } else if (!separated) {
        // Digits only, of another length, or as long as a picture that has
        // separators (whose places the user did not type): cut them into the
        // widths of the picture's parts in the order the picture names them.
        // In the second case the day and month take two digits each and the
        // year the rest, so 05032007 under DD.MM.YY is 5 March 2007 (reading
        // it by position would take the digits under the separators away
        // and give a month of 32).
        auto count = [&p](char letter) {
            return int(std::count_if(p.begin(), p.end(), [letter](char c) { return textutil::AsciiUpperChar(c) == letter; }));
        };
        const bool separatorsNotTyped = t.size() == p.size();
        const bool pictureShorter = p.size() < t.size() || separatorsNotTyped;
        std::string order;
        for (char c : p) {
            const char u = textutil::AsciiUpperChar(c);
            if (isField(u) && order.find(u) == std::string::npos)
                order += u;
        }
        const size_t groups = std::min(order.size(), size_t(3));
        int widths[3] = {0, 0, 0};
        int total = 0;
        for (size_t g = 0; g < groups; ++g) {
            switch (order[g]) {
            case 'D':
            case 'M':
                widths[g] = (count(order[g]) >= 2 || pictureShorter) ? 2 : 1;
                break;
            case 'Y': {
                const int ys = count('Y');
                widths[g] = ys >= 4 ? 4 : pictureShorter ? 2 : (ys == 2 || ys == 3) ? 2 : 1;
                break;
            }
            default:
                widths[g] = 1;
                break;
            }
            total += widths[g];
        }
        if (separatorsNotTyped && int(t.size()) > total) {
            const size_t year = order.find('Y');
            if (year != std::string::npos && year < groups)
                widths[year] += int(t.size()) - total;
        }
        numbers.clear();
        size_t pos = 0;
        for (size_t g = 0; g < groups; ++g) {
            if (g > 0)
                numbers += '/';
            const size_t take = std::min(size_t(widths[g]), t.size() - std::min(pos, t.size()));
            numbers.append(t, std::min(pos, t.size()), take);
            pos += take;
        }
    }

    int values[3] = {-1, -1, -1};
    ReadNumbers(numbers, '/', values, 3);

    // The order of the first D, M and Y of the picture tells which number is
    // which: a letter takes the number whose index is the count of the other
    // letters in front of it.
    const char letters[3] = {'D', 'M', 'Y'};
    size_t positions[3];
    for (int k = 0; k < 3; ++k) {
        const auto at = std::find_if(p.begin(), p.end(), [&](char c) { return textutil::AsciiUpperChar(c) == letters[k]; });
        positions[k] = at == p.end() ? std::string::npos : size_t(at - p.begin());
    }
    auto numberOf = [&positions, &values](int k) {
        int index = 0;
        for (int other = 0; other < 3; ++other)
            if (positions[other] != std::string::npos && positions[other] < positions[k])
                ++index;
        return values[index];
    };

    // Today's date is asked for only when a part is missing: dates are read
    // for every printed label and mostly name all their parts.
    SYSTEMTIME todayDate{};
    bool haveToday = false;
    auto today = [&]() -> const SYSTEMTIME& {
        if (!haveToday) {
            GetLocalTime(&todayDate);
            haveToday = true;
        }
        return todayDate;
    };
    day = 1;
    month = 1;
    year = 0;
    if (positions[0] != std::string::npos) {
        const int v = numberOf(0);
        day = v < 0 ? today().wDay : v;
    }
    if (positions[1] != std::string::npos) {
        const int v = numberOf(1);
        month = v < 0 ? today().wMonth : v;
    }
    if (positions[2] != std::string::npos) {
        const int v = numberOf(2);
        year = WidenYear(v < 0 ? today().wYear : v);
    }

    // Parts still 0 are today's.
    if (day == 0)
        day = today().wDay;
    if (month == 0)
        month = today().wMonth;
    if (year == 0)
        year = today().wYear;
    if (usedToday)
        *usedToday = haveToday;
    return 0;
}

void TIntlSettings::BuildTimePicture(std::string& picture, bool withSeconds) const
{
    std::string designators;
    if (s1159[0] != 0 && s2359[0] != 0)
        designators = std::string("{") + s1159 + "," + s2359 + "}";
    const bool h24 = iTime == 1;
    picture = h24 ? (iTLZero ? "HH" : "H") : (iTLZero ? "hh" : "h");
    picture += sTime;
    picture += "mm";
    if (withSeconds) {
        picture += sTime;
        picture += "ss";
    }
    picture += designators;
}

void TIntlSettings::FormatTime(std::string& text, int hour, int minute, int second, bool designatorFirst) const
{
    text.clear();
    const bool h24 = iTime == 1;
    const std::string designator = hour < 12 ? s1159 : s2359;
    int shown = hour;
    if (!h24)
        shown = hour == 0 ? 12 : hour <= 12 ? hour : hour - 12;
    const std::string hours = Number(shown, iTLZero ? 2 : 0);
    const std::string minutes = Number(minute, 2);
    const std::string seconds = Number(second, 2);

    // The parts the show switches ask for.
    std::string body;
    bool allShown = false;
    if (ShowHours && ShowMinutes && ShowSeconds) {
        body = hours + sTime + minutes + sTime + seconds;
        allShown = true;
    } else if (ShowHours && ShowMinutes) {
        body = hours + sTime + minutes;
    } else if (ShowHours && !ShowSeconds) {
        body = hours;
    } else if (ShowMinutes && !ShowHours && !ShowSeconds) {
        text = minutes;
        return;
    } else if (ShowSeconds && !ShowHours && !ShowMinutes) {
        text = seconds;
        return;
    } else {
        body = designator;
    }

    if (designatorFirst) {
        text = designator;
        if (allShown)
            text += ' ';
    }
    text += body;

    // The end: a blank when there is a designator, then the designator
    // unless it came first. The 24-hour clock always ends with the
    // afternoon one.
    const std::string ending = h24 ? std::string(s2359) : designator;
    if (!ending.empty())
        text += ' ';
    if (!designatorFirst)
        text += ending;
}

int TIntlSettings::ParseTime(const char* text, int& hour, int& minute, int& second) const
{
    std::string t = text ? text : "";

    // Look for an "A" after the last digit, then cut the text after it.
    bool morning = false;
    size_t end = t.size();
    while (end > 0 && !IsDigit(t[end - 1])) {
        if (textutil::AsciiUpperChar(t[end - 1]) == 'A')
            morning = true;
        --end;
    }
    t.resize(end);

    // Every other character separates numbers; runs count once.
    std::string numbers;
    for (char c : t) {
        const char n = IsDigit(c) ? c : ':';
        if (n == ':' && !numbers.empty() && numbers.back() == ':')
            continue;
        numbers += n;
    }

    int values[3] = {hour, minute, second};
    const int read = ReadNumbers(numbers, ':', values, 3);
    if (read > 0)
        hour = values[0];
    if (read > 1)
        minute = values[1];
    if (read > 2)
        second = values[2];

    if (iTime != 1) {
        if (morning) {
            if (hour == 12)
                hour = 0;
        } else if (hour >= 1 && hour <= 11) {
            hour += 12;
        }
    }
    return 0;
}
