/*
 * Checks the date, time and Intl profile functions by running them on chosen inputs and comparing
 * text, counts and error codes. DateText and TimeText wrap the two format calls so that a test
 * compares plain strings, and Date builds their input. SetIntl writes the registry values that the
 * format calls and the profile readers then pick up, so a test sets a value first and reads it
 * afterwards. Registry and code page are shared state: checks that expect locale defaults need the
 * values to be absent when the test starts.
 */
#include "platform/win/locale/Locale.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace locale_test {

namespace {

// Ranges are not checked, so 29 February 2009 passes through to the function under test. The
// weekday is not filled in either: an expected "Saturday" for 25 December 2021 has to come from
// year, month and day.
SYSTEMTIME Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    SYSTEMTIME st;
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    st.wHour = WORD(hh);
    st.wMinute = WORD(mm);
    st.wSecond = WORD(ss);
    return st;
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void SetIntl(const char* name, const std::string& value)
{
    TRegistryKey key(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ | KEY_WRITE, true);
    ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS);
}

// A null format selects the locale's own format, with the flags choosing which one. A failed call
// is reported here and gives "<failed>", so the caller's comparison fails too.
std::string DateText(const SYSTEMTIME& st, const char* format, DWORD flags = 0, LCID lcid = LOCALE_USER_DEFAULT)
{
    // The text put in beforehand shows up if a call reports success without writing.
    char buffer[128] = "unchanged";
    const int n = GetDateFormat(lcid, flags, &st, format, buffer, int(sizeof buffer));
    // The check for null keeps a null pointer out of the message stream.
    EXPECT_GT(n, 0) << (format ? format : "(null)");
    return n > 0 ? std::string(buffer) : std::string("<failed>");
}

// Works as DateText does, on the time fields; the flags can also drop parts of the picture.
std::string TimeText(const SYSTEMTIME& st, const char* format, DWORD flags = 0, LCID lcid = LOCALE_USER_DEFAULT)
{
    char buffer[128] = "unchanged";
    const int n = GetTimeFormat(lcid, flags, &st, format, buffer, int(sizeof buffer));
    EXPECT_GT(n, 0) << (format ? format : "(null)");
    return n > 0 ? std::string(buffer) : std::string("<failed>");
}

// ---------------------------------------------------------------- dates

struct DateCase {
    int y, m, d;
    const char* format;
    const char* expected;
};

class DatePictures : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatePictures, WriteTheDateThroughThePicture)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(DateText(Date(c.y, c.m, c.d), c.format), c.expected);
}

// One y gives the year's last two digits without a leading zero (2009 becomes 9), three already
// give the full year, and five d or M count as four. Letters that belong to times, as in "d-h:m",
// are copied.
INSTANTIATE_TEST_SUITE_P(
    All, DatePictures,
    ::testing::Values(DateCase{2009, 3, 5, "d/M/yyyy", "5/3/2009"}, DateCase{2009, 3, 5, "dd.MM.yy", "05.03.09"},
                      DateCase{2009, 3, 5, "y", "9"}, DateCase{2009, 12, 25, "yyyy-MM-dd", "2009-12-25"},
                      DateCase{2009, 12, 25, "yyy", "2009"},
                      DateCase{2021, 12, 25, "dddd, MMMM d, yyyy", "Saturday, December 25, 2021"},
                      DateCase{2021, 12, 26, "ddd MMM", "Sun Dec"},
                      DateCase{2024, 2, 29, "ddddd MMMMM", "Thursday February"},
                      DateCase{2000, 1, 1, "dddd", "Saturday"}, DateCase{1601, 1, 1, "dddd", "Monday"},
                      DateCase{2021, 5, 1, "gg yyyy", "A.D. 2021"},
                      // Quoted text is copied; two quotes give one; text after an open quote is literal.
                      DateCase{2021, 5, 1, "'Day' d", "Day 1"}, DateCase{2021, 5, 1, "d 'o''clock'", "1 o'clock"},
                      DateCase{2021, 5, 1, "''d''", "'1'"}, DateCase{2021, 5, 1, "d 'dMy", "1 dMy"},
                      DateCase{2021, 5, 1, "d-h:m", "1-h:m"}));

TEST(DateFormat, RefusesDatesThatDoNotExistAndBadArguments)
{
    char buffer[64];
    // Dates out of range and a negative size give 87. Flags that choose a format give 1004 when a
    // picture is passed too or when two of them are combined. A buffer of 6 for "Tuesday" gives
    // 122.
    const struct {
        SYSTEMTIME date;
        const char* format;
        DWORD flags;
        int size;
        DWORD error;
    } cases[] = {
        {Date(2009, 2, 29), "d", 0, 64, 87},     {Date(2008, 13, 1), "d", 0, 64, 87},
        {Date(2008, 4, 31), "d", 0, 64, 87},     {Date(1600, 12, 31), "d", 0, 64, 87},
        {Date(2008, 1, 0), "d", 0, 64, 87},      {Date(2008, 1, 1), "d", DATE_SHORTDATE, 64, 1004},
        {Date(2008, 1, 1), nullptr, DATE_SHORTDATE | DATE_LONGDATE, 64, 1004},
        {Date(2008, 1, 1), "dddd", 0, 6, 122}, {Date(2008, 1, 1), "d", 0, -1, 87},
    };
    for (const auto& c : cases) {
        // Cleared so that a code left by the case before cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, c.flags, &c.date, c.format, buffer, c.size), 0);
        EXPECT_EQ(GetLastError(), c.error) << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
    }
    // Asking for the size writes nothing and counts the terminating zero.
    const SYSTEMTIME st = Date(2008, 1, 1);
    // "Tuesday" has 7 letters, so 8 with the zero; a buffer of exactly that size is enough.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, "dddd", nullptr, 0), 8);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, "dddd", buffer, 8), 8);
    EXPECT_STREQ(buffer, "Tuesday");
}

TEST(DateFormat, WithoutFormatUsesTheLocaleFormatsAndTheUsersChoices)
{
    const SYSTEMTIME st = Date(2021, 12, 5);
    EXPECT_EQ(DateText(st, nullptr), "12/5/2021");
    EXPECT_EQ(DateText(st, nullptr, DATE_LONGDATE), "Sunday, December 5, 2021");
    EXPECT_EQ(DateText(st, nullptr, DATE_YEARMONTH), "December 2021");

    // From here the user's values replace the locale's formats, except where the flag
    // LOCALE_NOUSEROVERRIDE or the invariant locale passes them by.
    SetIntl("sShortDate", "dd.MM.yyyy");
    SetIntl("sLongDate", "d. MMMM yyyy");
    EXPECT_EQ(DateText(st, nullptr), "05.12.2021");
    EXPECT_EQ(DateText(st, nullptr, DATE_LONGDATE), "5. December 2021");
    EXPECT_EQ(DateText(st, nullptr, LOCALE_NOUSEROVERRIDE), "12/5/2021");
    EXPECT_EQ(DateText(st, nullptr, 0, LOCALE_INVARIANT), "12/5/2021");
}

TEST(DateFormat, WithoutDateWritesToday)
{
    // The date may change at midnight during the test, so the clock is read on both sides of the
    // call and either day is accepted.
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    char buffer[32];
    ASSERT_GT(GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, "yyyy-MM-dd", buffer, 32), 0);
    GetLocalTime(&after);
    char a[32], b[32];
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &before, "yyyy-MM-dd", a, 32);
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &after, "yyyy-MM-dd", b, 32);
    EXPECT_TRUE(std::string(buffer) == a || std::string(buffer) == b) << buffer;
}

TEST(DateFormat, DoubleByteCharactersAreNotReadAsLetters)
{
    // The code page holds for the whole process and is put back at the end. In 932 the byte 0x88
    // leads a pair, so the pair is copied whole and only the d after the slash becomes 7.
    const UINT saved = GetACP();
    ASSERT_TRUE(SetACP(932));
    // The trail byte 0x64 is a "d" in single-byte text.
    EXPECT_EQ(DateText(Date(2021, 5, 7), "\x88\x64/d"), "\x88\x64/7");
    SetACP(saved);
}

// ---------------------------------------------------------------- times

struct TimeCase {
    int h, m, s;
    const char* format;
    DWORD flags;
    const char* expected;
};

class TimePictures : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimePictures, WriteTheTimeThroughThePicture)
{
    const TimeCase& c = GetParam();
    EXPECT_EQ(TimeText(Date(2021, 1, 1, c.h, c.m, c.s), c.format, c.flags), c.expected);
}

// Hour 0 is written as 12 by h and as 00 by HH. Dropping seconds, minutes or the marker also drops
// the separator next to it, so "tt h:mm" starts without a blank. Forced 24 hours turn hh into 13
// but keep the PM.
INSTANTIATE_TEST_SUITE_P(
    All, TimePictures,
    ::testing::Values(TimeCase{0, 5, 9, "h:mm:ss tt", 0, "12:05:09 AM"}, TimeCase{12, 0, 0, "h:mm tt", 0, "12:00 PM"},
                      TimeCase{13, 7, 0, "hh:mm t", 0, "01:07 P"}, TimeCase{0, 5, 9, "HH:mm:ss", 0, "00:05:09"},
                      TimeCase{9, 5, 9, "H:m:s", 0, "9:5:9"}, TimeCase{23, 59, 59, "HH'h'mm", 0, "23h59"},
                      TimeCase{0, 5, 9, "h:mm:ss tt", TIME_NOSECONDS, "12:05 AM"},
                      TimeCase{0, 5, 9, "h:mm:ss tt", TIME_NOMINUTESORSECONDS, "12 AM"},
                      TimeCase{0, 5, 9, "h:mm:ss tt", TIME_NOTIMEMARKER, "12:05:09"},
                      TimeCase{0, 5, 9, "tt h:mm", TIME_NOTIMEMARKER, "12:05"},
                      TimeCase{13, 5, 0, "hh:mm tt", TIME_FORCE24HOURFORMAT, "13:05 PM"}));

TEST(TimeFormat, DesignatorsAndFormatFollowTheUsersChoices)
{
    const SYSTEMTIME morning = Date(2021, 1, 1, 9, 30, 0);
    EXPECT_EQ(TimeText(morning, nullptr), "9:30:00 AM");
    // The morning text replaces AM, and a single t takes just its first character, "v".
    SetIntl("s1159", "vorm.");
    SetIntl("sTimeFormat", "HH:mm tt");
    EXPECT_EQ(TimeText(morning, nullptr), "09:30 vorm.");
    EXPECT_EQ(TimeText(morning, "t"), "v");
    EXPECT_EQ(TimeText(morning, nullptr, LOCALE_NOUSEROVERRIDE), "9:30:00 AM");
}

TEST(TimeFormat, RefusesTimesThatDoNotExist)
{
    char buffer[32];
    // Each time is one past its range. The picture shows the hour alone, so minutes and seconds
    // must be checked even when they are not written.
    for (const SYSTEMTIME& st : {Date(2021, 1, 1, 24, 0, 0), Date(2021, 1, 1, 0, 60, 0), Date(2021, 1, 1, 0, 0, 60)}) {
        SetLastError(0);
        EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, "H", buffer, 32), 0);
        EXPECT_EQ(GetLastError(), 87u);
    }
    const SYSTEMTIME st = Date(2021, 1, 1, 1, 2, 3);
    // "01:02" needs 6 bytes with its zero, one more than given.
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, "HH:mm", buffer, 5), 0);
    EXPECT_EQ(GetLastError(), 122u);
}

// ---------------------------------------------------------------- profile

TEST(IntlProfile, MissingKeysGiveTheDefault)
{
    char buffer[16];
    EXPECT_EQ(GetIntlProfileInt("iTime", 7), 7u);
    // Trailing blanks of the default are removed, and the count leaves out the terminating zero.
    EXPECT_EQ(GetIntlProfileString("sTime", "::  ", buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "::");
    EXPECT_EQ(GetIntlProfileString("sTime", nullptr, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(IntlProfile, NumbersAreReadAsTheProfileReadsThem)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a number gives 0, while an empty text gives the default 9.
    const struct {
        const char* text;
        UINT expected;
    } cases[] = {{"1", 1}, {" 12abc", 12}, {"-3", UINT(-3)}, {"+4", 4}, {"abc", 0}, {"", 9}};
    for (const auto& c : cases) {
        SetIntl("iDigits", c.text);
        EXPECT_EQ(GetIntlProfileInt("iDigits", 9), c.expected) << c.text;
    }
    // The same name is now overwritten with other registry types: a DWORD is taken as it is,
    // binary data gives the default.
    TRegistryKey key(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ | KEY_WRITE, true);
    key.SetDword("iDigits", 5);
    EXPECT_EQ(GetIntlProfileInt("iDigits", 9), 5u);
    key.SetBinary("iDigits", "\x01", 1);
    EXPECT_EQ(GetIntlProfileInt("iDigits", 9), 9u);
}

TEST(IntlProfile, TextsAreCutToTheBuffer)
{
    // Room for 4 characters and the zero, so "morning" becomes "morn". A stored empty text counts
    // as present and does not bring back "AM".
    char buffer[5];
    SetIntl("s1159", "morning");
    EXPECT_EQ(GetIntlProfileString("s1159", "AM", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "morn");
    SetIntl("s1159", "");
    EXPECT_EQ(GetIntlProfileString("s1159", "AM", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");

    const UINT saved = GetACP();
    ASSERT_TRUE(SetACP(932));
    // The last two bytes are one character in code page 932. Cutting at 4 bytes would leave half
    // of it, so the result ends after "abc".
    SetIntl("s1159", "abc\x8C\xDF");
    EXPECT_EQ(GetIntlProfileString("s1159", "AM", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    SetACP(saved);
}

} // namespace

}  // namespace locale_test
