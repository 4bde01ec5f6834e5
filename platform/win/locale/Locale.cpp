/*
 * Formats dates and times as text in the manner of the Windows locale calls, reads the user's
 * international settings from the registry and derives a language ID from the environment. Both
 * formatters work the same way: validate the arguments, pick a picture string, split it into
 * tokens, render each token from the SYSTEMTIME fields, then hand the text over with the Windows
 * size-query convention. The built-in pictures and names are English whatever locale is passed;
 * the locale only decides whether registry settings may replace the formats and designators. Text
 * is handled as bytes in the ANSI code page, so scanning and cutting must respect double-byte
 * characters.
 */
#include "platform/win/locale/Locale.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The formatters return 0 on failure, so these codes, stored with SetLastError, are how a caller
// learns the reason.
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorInvalidFlags = 1004;

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because DayOfWeek returns 0 for Sunday and its result indexes both day tables
// directly.
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The locale's own formats and designators.
const char* const kShortDate = "M/d/yyyy";
const char* const kLongDate = "dddd, MMMM d, yyyy";
const char* const kYearMonth = "MMMM yyyy";
const char* const kTimeFormat = "h:mm:ss tt";
const char* const kAm = "AM";
const char* const kPm = "PM";
const char* const kEra = "A.D.";

// Length of the longest prefix of text that holds at most maxBytes bytes and
// does not end inside a double-byte character.
size_t PrefixLength(const std::string& text, size_t maxBytes)
{
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte that is the last byte of the text has no partner and counts as one byte,
        // which keeps the index within the string.
        size_t width = (IsDBCSLeadByte(BYTE(text[i])) && i + 1 < text.size()) ? 2 : 1;
        // The whole character must fit: with a one-byte character followed by a two-byte one and
        // maxBytes 2, the result is 1, not 2.
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

bool UsesUserChoices(LCID locale, DWORD flags)
{
    // Settings from the registry belong to the current user, so a specific locale ID gets the
    // built-in texts, as does a call that passes LOCALE_NOUSEROVERRIDE.
    return (locale == LOCALE_USER_DEFAULT || locale == LOCALE_NEUTRAL) && !(flags & LOCALE_NOUSEROVERRIDE);
}

// A setting of the locale: the user's choice from the registry when it
// applies and is there, else the locale's own.
std::string LocaleText(bool user, const char* key, const char* builtIn)
{
    if (!user)
        return builtIn;
    // GetIntlProfileString terminates the text and cuts it at a character boundary, so a setting
    // contributes at most 255 bytes.
    char buffer[256];
    GetIntlProfileString(key, builtIn, buffer, sizeof buffer);
    return buffer;
}

bool IsLeapYear(int y)
{
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    // The month must already be in 1 to 12, since it indexes the table unchecked. GetDateFormat
    // tests the month first in its condition and relies on short-circuiting.
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeapYear(y)) ? 29 : days[m - 1];
}

// Day of the week, 0 for Sunday, of a valid Gregorian date.
int DayOfWeek(int y, int m, int d)
{
    // Days since 1 March of year 0 of the proleptic calendar.
    if (m <= 2)
        --y;
    // Years are counted from March so that the leap day falls at the end of a year, which is why
    // January and February were moved to the year before. An era is 400 such years, or 146097
    // days. For 29 February 2024, y becomes 2023, era 5 and yoe 23.
    const int era = y / 400;
    const int yoe = y - era * 400;
    // Turns the month, with March as 0, and the day into a zero-based day of the year; the 153/5
    // factor reproduces the 31 and 30 day pattern. 29 February has month index 11 and gives 337 +
    // 28 = 365.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = (long long)era * 146097 + doe; // 0 = 1 March 0000, a Wednesday
    // Day 0 is a Wednesday, hence the shift by 3. For 29 February 2024, days is 739250, and 739253
    // % 7 is 4, a Thursday.
    return int((days + 3) % 7);
}

// One token of a picture: literal text, or a run of one picture letter.
struct Token {
    // True for a run of a picture letter, described by letter and count; false for literal text,
    // where only text is used.
    bool element = false;
    char letter = 0;
    int count = 0;
    std::string text; // literal text
};

// Splits a picture into literal text and runs of the letters given.
std::vector<Token> SplitPicture(const char* format, const char* letters)
{
    std::vector<Token> tokens;
    // Appends to the preceding literal token if there is one, so two literals never stand side by
    // side. GetTimeFormat depends on this: it removes a separator by erasing a single neighbouring
    // token.
    auto literal = [&tokens](const char* s, size_t n) {
        if (tokens.empty() || tokens.back().element)
            tokens.push_back(Token{});
        tokens.back().text.append(s, n);
    };
    const size_t len = std::strlen(format);
    size_t i = 0;
    while (i < len) {
        const char c = format[i];
        if (c == '\'') {
            // Quoted text up to the next single quote; two quotes give one.
            if (i + 1 < len && format[i + 1] == '\'') {
                literal("'", 1);
                i += 2;
                continue;
            }
            // Inside quotes, picture letters lose their meaning and a doubled quote stands for
            // one. The picture h 'o''clock' gives the element h and then one literal, a space
            // followed by o'clock. A missing closing quote makes the rest of the picture literal.
            ++i;
            while (i < len) {
                if (format[i] == '\'') {
                    if (i + 1 < len && format[i + 1] == '\'') {
                        literal("'", 1);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                const size_t width = (IsDBCSLeadByte(BYTE(format[i])) && i + 1 < len) ? 2 : 1;
                literal(format + i, width);
                i += width;
            }
            continue;
        }
        // A double-byte character is copied whole before the letter test, because its second byte
        // may have the same value as a picture letter or a quote.
        if (IsDBCSLeadByte(BYTE(c)) && i + 1 < len) {
            literal(format + i, 2);
            i += 2;
            continue;
        }
        // The match is case-sensitive, so M is a date element while m in a date picture is
        // literal. The loop stops at strlen, so c is never the terminator, which strchr would also
        // find.
        if (std::strchr(letters, c)) {
            size_t j = i;
            while (j < len && format[j] == c)
                ++j;
            Token p;
            p.element = true;
            p.letter = c;
            p.count = int(j - i);
            tokens.push_back(p);
            i = j;
            continue;
        }
        literal(format + i, 1);
        ++i;
    }
    return tokens;
}

// Copies text into the caller's buffer the Windows way.
int Deliver(const std::string& text, char* out, int cch)
{
    // The count includes the terminating null, both in the size query and in the value returned
    // after copying. A zero cch asks for the size only and leaves out untouched, so out may then
    // be null. A buffer that is too small is not written to either.
    const int needed = int(text.size()) + 1;
    if (cch == 0)
        return needed;
    if (cch < needed) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(out, text.c_str(), size_t(needed));
    return needed;
}

std::string Number(const char* format, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The first character of a designator (both bytes of a double-byte one).
std::string FirstCharacter(const std::string& text)
{
    if (text.empty())
        return text;
    // The size check keeps a lone lead byte from being treated as a pair.
    return text.substr(0, (IsDBCSLeadByte(BYTE(text[0])) && text.size() > 1) ? 2 : 1);
}

} // namespace

// ---------------------------------------------------------------- profile

UINT GetIntlProfileInt(const char* key, INT defaultValue)
{
    TRegistryKey intl(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ);
    if (!intl.IsOpen() || !key)
        return UINT(defaultValue);
    DWORD number = 0;
    // A value stored as a number is returned as it is; otherwise the value is read as text and
    // parsed below.
    if (intl.GetDword(key, number))
        return number;
    std::string text;
    if (!intl.GetString(key, text) || text.empty())
        return UINT(defaultValue);
    // Parsing accepts leading blanks, one sign and then digits, and stops at the first other
    // character: "12abc" gives 12. Text without leading digits gives 0, not the default, which is
    // reserved for a missing or empty value.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    UINT value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10u + UINT(text[i] - '0');
        ++i;
    }
    // The arithmetic is unsigned, so large input wraps modulo 2^32 and a negative number comes
    // back as its two's complement: "-5" gives 4294967291, which a caller can cast back to INT.
    return negative ? 0u - value : value;
}

DWORD GetIntlProfileString(const char* key, const char* defaultValue, char* buffer, DWORD size)
{
    // Must come before the copy: with a size of 0, size - 1 would wrap to a huge limit.
    if (!buffer || size == 0)
        return 0;
    std::string text;
    bool found = false;
    if (key) {
        TRegistryKey intl(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ);
        found = intl.IsOpen() && intl.GetString(key, text);
    }
    if (!found) {
        // The default loses its trailing blanks, as the profile functions do.
        text = defaultValue ? defaultValue : "";
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    // One byte is kept for the terminator. Text that is too long is cut without an error, and the
    // returned length excludes the terminator, unlike that of Deliver.
    const size_t n = PrefixLength(text, size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

// ---------------------------------------------------------------- dates

int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, const char* format, char* dateText,
                  int cchDate)
{
    if (cchDate < 0 || (!dateText && cchDate > 0)) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    // Only these three flags choose a format. A caller may give either its own picture or at most
    // one of them; x & (x - 1) clears the lowest set bit, so it is nonzero exactly when two or
    // more are set.
    const DWORD formatFlags = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    if ((format && formatFlags) || (formatFlags & (formatFlags - 1))) {
        SetLastError(kErrorInvalidFlags);
        return 0;
    }
    SYSTEMTIME st;
    if (date)
        st = *date;
    else
        GetLocalTime(&st);
    const int y = st.wYear, m = st.wMonth, d = st.wDay;
    // The month is checked before DaysInMonth uses it as an index. The year limits are those of
    // SYSTEMTIME, and they keep DayOfWeek on positive years.
    if (y < 1601 || y > 30827 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }

    std::string picture;
    if (format) {
        picture = format;
    } else {
        const bool user = UsesUserChoices(locale, flags);
        if (formatFlags == DATE_LONGDATE)
            picture = LocaleText(user, "sLongDate", kLongDate);
        else if (formatFlags == DATE_YEARMONTH)
            picture = LocaleText(user, "sYearMonth", kYearMonth);
        else
            picture = LocaleText(user, "sShortDate", kShortDate);
    }

    // Computed from the date itself, so the caller's wDayOfWeek is ignored and need not be filled
    // in.
    const int weekday = DayOfWeek(y, m, d);
    std::string text;
    for (const Token& p : SplitPicture(picture.c_str(), "dMyg")) {
        if (!p.element) {
            text += p.text;
            continue;
        }
        switch (p.letter) {
        case 'd':
            // The run length selects the form: for the 5th, d gives 5, dd gives 05, ddd the short
            // day name, and four or more letters the full name. Months follow the same scheme.
            text += p.count == 1   ? Number("%d", d)
                    : p.count == 2 ? Number("%02d", d)
                    : p.count == 3 ? kShortDays[weekday]
                                   : kLongDays[weekday];
            break;
        case 'M':
            text += p.count == 1   ? Number("%d", m)
                    : p.count == 2 ? Number("%02d", m)
                    : p.count == 3 ? kShortMonths[m - 1]
                                   : kLongMonths[m - 1];
            break;
        case 'y':
            // One or two letters give the year within its century, so 2005 becomes 5 or 05; three
            // or more give the full year.
            text += p.count == 1 ? Number("%d", y % 100) : p.count == 2 ? Number("%02d", y % 100) : Number("%d", y);
            break;
        case 'g':
            text += kEra;
            break;
        }
    }
    return Deliver(text, dateText, cchDate);
}

int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* timeText,
                  int cchTime)
{
    if (cchTime < 0 || (!timeText && cchTime > 0)) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    SYSTEMTIME st;
    if (time)
        st = *time;
    else
        GetLocalTime(&st);
    // Only the time fields are checked, because the date part is never used here and may hold
    // anything.
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }

    const bool user = UsesUserChoices(locale, flags);
    // An explicit picture replaces the format setting only; user still decides where the AM and PM
    // texts come from.
    const std::string picture = format ? std::string(format) : LocaleText(user, "sTimeFormat", kTimeFormat);
    std::vector<Token> tokens = SplitPicture(picture.c_str(), "hHmst");

    // Leave out the elements the flags exclude, each with the text that
    // separates it from the element before it (or after it, when first).
    auto dropped = [flags](const Token& p) {
        if (!p.element)
            return false;
        // Excluding minutes excludes seconds too, so the s test below checks both flags.
        if (p.letter == 'm')
            return (flags & TIME_NOMINUTESORSECONDS) != 0;
        if (p.letter == 's')
            return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
        if (p.letter == 't')
            return (flags & TIME_NOTIMEMARKER) != 0;
        return false;
    };
    // The index advances only past tokens that stay, since erasing moves the next token into
    // place. With TIME_NOSECONDS, h:mm:ss tt loses ss and the colon before it and becomes h:mm tt.
    for (size_t i = 0; i < tokens.size();) {
        if (!dropped(tokens[i])) {
            ++i;
            continue;
        }
        bool elementBefore = false;
        // Dropped elements have already been erased, so this finds only elements that will be
        // printed. Text before the first of them is no separator and is kept.
        for (size_t k = 0; k < i; ++k)
            elementBefore = elementBefore || tokens[k].element;
        if (elementBefore && i > 0 && !tokens[i - 1].element) {
            // Removes the separator and the element together; stepping back by one then points i
            // at the token that followed them.
            tokens.erase(tokens.begin() + long(i) - 1, tokens.begin() + long(i) + 1);
            --i;
        } else if (!elementBefore && i + 1 < tokens.size() && !tokens[i + 1].element) {
            // With no element left in front, the following separator goes instead: tt h:mm without
            // its marker becomes h:mm, with no leading space.
            tokens.erase(tokens.begin() + long(i), tokens.begin() + long(i) + 2);
        } else {
            tokens.erase(tokens.begin() + long(i));
        }
    }

    const int hour = st.wHour;
    // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::string designator;
    bool designatorRead = false;
    std::string text;
    for (const Token& p : tokens) {
        if (!p.element) {
            text += p.text;
            continue;
        }
        const bool twoDigits = p.count >= 2;
        switch (p.letter) {
        case 'h':
            // The flag changes what h prints but does not remove the AM/PM marker; that takes
            // TIME_NOTIMEMARKER.
            if (flags & TIME_FORCE24HOURFORMAT)
                text += Number(twoDigits ? "%02d" : "%d", hour);
            else
                text += Number(twoDigits ? "%02d" : "%d", hour12);
            break;
        case 'H':
            text += Number(twoDigits ? "%02d" : "%d", hour);
            break;
        case 'm':
            text += Number(twoDigits ? "%02d" : "%d", st.wMinute);
            break;
        case 's':
            text += Number(twoDigits ? "%02d" : "%d", st.wSecond);
            break;
        case 't':
            // The designator is looked up only when a marker is printed, and once per call even if
            // the picture has several, which spares registry reads.
            if (!designatorRead) {
                designator = hour < 12 ? LocaleText(user, "s1159", kAm) : LocaleText(user, "s2359", kPm);
                designatorRead = true;
            }
            text += twoDigits ? designator : FirstCharacter(designator);
            break;
        }
    }
    return Deliver(text, timeText, cchTime);
}

LANGID GetSystemDefaultLangID()
{
    struct Entry {
        const char* prefix;
        LANGID id;
    };
    // Longer prefixes first, so that a country decides where it matters.
    static const Entry table[] = {
        {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh", 2052}, {"pt_BR", 1046}, {"pt", 2070}, {"en_GB", 2057},
        {"es", 3082},    {"sl", 1060},    {"hr", 1050}, {"de", 1031},    {"da", 1030}, {"ru", 1049},
        {"fr", 1036},    {"it", 1040},    {"hu", 1038}, {"fi", 1035},    {"pl", 1045}, {"sk", 1051},
        {"lt", 1063},    {"nl", 1043},    {"he", 1037}, {"th", 1054},    {"sv", 1053}, {"cs", 1029},
        {"ja", 1041},    {"uk", 1058},    {"ko", 1042}, {"el", 1032},    {"tr", 1055}, {"nb", 1044},
        {"no", 1044},    {"en", 1033},
    };
    // Checked in the POSIX order of precedence. The first variable that is set and not empty
    // decides alone: if its value matches no prefix, as with "C", the result is 1033 and later
    // variables are not consulted.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string v(value);
        for (const Entry& e : table)
            if (v.compare(0, std::strlen(e.prefix), e.prefix) == 0)
                return e.id;
        return 1033;
    }
    return 1033;
}

LANGID GetUserDefaultLangID()
{
    // No separate user language is kept; both calls give the same answer.
    return GetSystemDefaultLangID();
}
