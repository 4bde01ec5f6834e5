/*
 * Checks how TIntlSettings loads, stores and applies the user's number, currency, date and time
 * formats. The tests build settings either from built-in values (constructor argument 0) or from
 * registry values written beforehand (argument 1), then compare written text and read values with
 * fixed expectations. Numbers, dates and times use tables of cases: a struct holds one case, a
 * parameterised test applies it to fresh settings, and the instantiation lists the cases.
 * Round-trip tests join the writing and reading sides. Some tests change state outside the
 * settings object, namely the registry, the ANSI code page and the C locale; the code page and the
 * locale are put back by the test that changes them.
 */
#include "designer/model/variables/TIntlSettings.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/locale/Locale.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/system/SystemInfo.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace t_intl_settings_test {

namespace {

// Writes one regional value under the current user's key, for settings built afterwards to load. A
// failed ASSERT returns from this helper only, so the calling test is marked as failed but still
// runs on.
void SetIntl(const char* name, const std::string& value)
{
    TRegistryKey key(HKEY_CURRENT_USER, INTL_REGISTRY_KEY, KEY_READ | KEY_WRITE, true);
    ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS);
}

// Supplies the local date that ParseDate is expected to use for parts the typed text lacks. The
// comparison holds as long as the day does not change between this call and the parse.
SYSTEMTIME Today()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st;
}

// ---------------------------------------------------------------- settings

TEST(IntlSettings, BuiltInValues)
{
    const TIntlSettings s(0);
    EXPECT_STREQ(s.sShortDate, "MM/DD/YY");
    EXPECT_EQ(s.iTime, 1);
    EXPECT_STREQ(s.sTime, ":");
    EXPECT_STREQ(s.s1159, "AM");
    EXPECT_STREQ(s.s2359, "PM");
    EXPECT_EQ(s.iTLZero, 1);
    EXPECT_STREQ(s.sThousand, ",");
    EXPECT_STREQ(s.sDecimal, ".");
    EXPECT_EQ(s.iDigits, 2);
    EXPECT_EQ(s.iLzero, 1);
    EXPECT_EQ(s.iCurrency, 0);
    EXPECT_EQ(s.iNegCurr, 0);
    EXPECT_STREQ(s.sCurrency, "$");
    EXPECT_EQ(s.iCurrDigits, 2);
    // The three show switches are expected to be on, one each, hence a sum of 3.
    EXPECT_EQ(s.ShowSeconds + s.ShowMinutes + s.ShowHours, 3);
}

// The defaults used by Load differ from the built-in values: the picture becomes DD.MM.YY instead
// of MM/DD/YY, the 12-hour clock replaces the 24-hour one, both leading-zero flags go to 0 and the
// currency symbol becomes empty. This needs a registry without the values that SetIntl writes.
TEST(IntlSettings, LoadWithAnEmptyRegistryTakesTheProfileDefaults)
{
    TIntlSettings s(0);
    // Cleared first so that the sum of 3 at the end can come only from Load and not from the
    // constructor.
    s.ShowSeconds = s.ShowMinutes = s.ShowHours = 0;
    s.Load();
    EXPECT_STREQ(s.sShortDate, "DD.MM.YY");
    EXPECT_EQ(s.iTime, 0);
    EXPECT_STREQ(s.sTime, ":");
    EXPECT_STREQ(s.s1159, "AM");
    EXPECT_STREQ(s.s2359, "PM");
    EXPECT_EQ(s.iTLZero, 0);
    EXPECT_STREQ(s.sThousand, ",");
    EXPECT_STREQ(s.sDecimal, ".");
    EXPECT_EQ(s.iDigits, 2);
    EXPECT_EQ(s.iLzero, 0);
    EXPECT_EQ(s.iCurrency, 0);
    EXPECT_EQ(s.iNegCurr, 0);
    EXPECT_STREQ(s.sCurrency, "");
    EXPECT_EQ(s.iCurrDigits, 2);
    EXPECT_EQ(s.ShowSeconds + s.ShowMinutes + s.ShowHours, 3);
}

TEST(IntlSettings, LoadReadsTheUsersRegionalSettings)
{
    // Stored in mixed case on purpose: loading upper-cases the picture letters, so DD/MM/YYYY is
    // expected.
    SetIntl("sShortDate", "dd/MM/yyyy");
    SetIntl("iTime", "1");
    SetIntl("sTime", ".::");
    SetIntl("s1159", "vorm.");
    SetIntl("s2359", "");
    SetIntl("iTLZero", "1");
    SetIntl("sThousand", "'");
    SetIntl("sDecimal", ",");
    SetIntl("iDigits", "3");
    SetIntl("iLzero", "1");
    SetIntl("sCurrency", "EURO");
    SetIntl("iCurrDigits", "0");
    // Argument 1 makes the constructor read the registry itself, so no separate Load call is
    // needed, and the values have to be written before this line.
    const TIntlSettings s(1);
    EXPECT_STREQ(s.sShortDate, "DD/MM/YYYY");
    EXPECT_EQ(s.iTime, 1);
    EXPECT_STREQ(s.sTime, ".:");   // two characters at most
    EXPECT_STREQ(s.s1159, "vorm"); // four characters at most
    EXPECT_STREQ(s.s2359, "");     // present but empty stays empty
    EXPECT_EQ(s.iTLZero, 1);

    std::string thousand, decimal;
    int digits = 0, leadingZero = 0;
    s.GetNumberFormat(thousand, decimal, digits, leadingZero);
    EXPECT_EQ(thousand, "'");
    EXPECT_EQ(decimal, ",");
    EXPECT_EQ(digits, 3);
    EXPECT_EQ(leadingZero, 1);

    std::string symbol;
    // Starting at -1 makes an output that is never assigned fail the checks, since 0 is an
    // expected result for each of them.
    int placement = -1, currDigits = -1, negative = -1;
    s.GetCurrencyFormat(placement, symbol, currDigits, negative);
    EXPECT_EQ(symbol, "EURO");
    EXPECT_EQ(currDigits, 0);
    // Neither iCurrency nor iNegCurr is written in this test, so both come back as their default,
    // 0.
    EXPECT_EQ(placement, 0);
    EXPECT_EQ(negative, 0);
}

TEST(IntlSettings, EveryCurrencyPlacementAndNegativePatternIsKept)
{
    // Placements 0 to 3 and negative patterns 0 to 15 are the values the
    // regional settings know; the settings keep whatever the user has.
    const struct {
        // Registry texts as the user's settings would hold them. The last case pairs a text that
        // is no number with an empty one; both read as 0.
        const char* placement;
        const char* negative;
        int expectedPlacement, expectedNegative;
    } cases[] = {{"0", "0", 0, 0}, {"1", "5", 1, 5}, {"2", "8", 2, 8}, {"3", "15", 3, 15}, {"x", "", 0, 0}};
    for (const auto& c : cases) {
        SetIntl("iCurrency", c.placement);
        SetIntl("iNegCurr", c.negative);
        // Built anew in each round because the registry values are read at construction; an object
        // made before the loop would keep the old ones.
        const TIntlSettings s(1);
        std::string symbol;
        int placement = -1, currDigits = -1, negative = -1;
        s.GetCurrencyFormat(placement, symbol, currDigits, negative);
        EXPECT_EQ(placement, c.expectedPlacement) << c.placement;
        EXPECT_EQ(negative, c.expectedNegative) << c.negative;
    }
}

// The expected lengths follow the buffers: four characters for each number separator, two for the
// time separator, four for each designator and 29 for the date picture. Longer text is cut without
// an error.
TEST(IntlSettings, SettersCutTextsToTheirBuffers)
{
    TIntlSettings s(0);
    s.SetNumberFormat("abcdef", "123456", 4, 0);
    EXPECT_STREQ(s.sThousand, "abcd");
    EXPECT_STREQ(s.sDecimal, "1234");
    // A null text is accepted and clears the separator, so "abcd" from the call before must not
    // survive.
    s.SetNumberFormat(nullptr, nullptr, 0, 0);
    EXPECT_STREQ(s.sThousand, "");
    s.SetTimeFormat(0, "::::", "morning", "evening", 1, 0, 1, 1);
    EXPECT_STREQ(s.sTime, "::");
    EXPECT_STREQ(s.s1159, "morn");
    EXPECT_STREQ(s.s2359, "even");
    // The sixth argument of SetTimeFormat is the seconds switch, passed here as 0.
    EXPECT_EQ(s.ShowSeconds, 0);

    // Only picture letters are upper-cased. The a and t in 'at' are not among them and keep their
    // case.
    s.SetDatePicture("dd/mm/yyyy 'at' jjj, n ww");
    std::string picture;
    s.GetDatePicture(picture);
    EXPECT_EQ(picture, "DD/MM/YYYY 'at' JJJ, N WW");
    s.SetDatePicture("DD.MM.YYYY-----------------------X");
    EXPECT_EQ(std::strlen(s.sShortDate), 29u);

    // A double-byte character is neither upper-cased nor cut in half.
    const UINT saved = GetACP();
    // In code page 932 the byte 88 starts a two-byte character, and its second byte here, 64, is
    // also the ASCII code of d. Upper-casing byte by byte would turn it into 44 and change the
    // character.
    ASSERT_TRUE(SetACP(932));
    s.SetDatePicture("\x88\x64 d");
    EXPECT_STREQ(s.sShortDate, "\x88\x64 D");
    // Five bytes for a buffer of four characters. A plain cut would keep the lead byte 88 without
    // its second half, so the whole character is dropped and "abc" remains.
    s.SetNumberFormat("abc\x88\x64", ".", 2, 1);
    EXPECT_STREQ(s.sThousand, "abc");
    SetACP(saved);
}

// The letters are D, M, Y, J, W and N in either case. Time letters, separators, quotes, digits and
// a double-byte lead byte must be refused, as they are ordinary text in a date picture.
TEST(IntlSettings, DatePictureLetters)
{
    for (char c : std::string("DdMmYyJjWwNn"))
        EXPECT_TRUE(IsDatePictureLetter(c)) << c;
    for (char c : std::string("HhSsTtAa/.- '0\x88"))
        EXPECT_FALSE(IsDatePictureLetter(c)) << c;
}

// ---------------------------------------------------------------- numbers

struct NumberCase {
    double value;
    const char* thousand;
    const char* decimal;
    int leadingZero;
    // Number of decimals to write; -1 takes the digits setting instead.
    int digits;
    bool withSign;
    const char* expected;
    // Expected return value: 1 for zero or more, -1 for a negative value, 0 for NaN. It follows
    // the value and not the text, so -0.4 written as "0" still answers -1.
    int answer;
};

class FormatNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumbers, WriteSeparatorsDigitsAndSign)
{
    const NumberCase& c = GetParam();
    TIntlSettings s(0);
    // The digits setting is fixed at 3, a count no case asks for directly, so "2.500" for 2.5 can
    // only come from the -1 case.
    s.SetNumberFormat(c.thousand, c.decimal, 3, c.leadingZero);
    // Old content shows that the text is replaced and not appended to; for NaN it has to become
    // empty.
    std::string text = "old";
    EXPECT_EQ(s.FormatNumber(text, c.value, c.digits, c.withSign), c.answer);
    EXPECT_EQ(text, c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    All, FormatNumbers,
    ::testing::Values(
        NumberCase{1234567.891, ".", ",", 1, 2, true, "1.234.567,89", 1},
        NumberCase{1234567.891, "''", ".", 1, 2, true, "1''234''567.89", 1},
        NumberCase{1234567.0, "", ".", 1, 0, true, "1234567", 1},
        NumberCase{999, ",", ".", 1, 0, true, "999", 1}, NumberCase{1000, ",", ".", 1, 0, true, "1,000", 1},
        NumberCase{100000, ",", ".", 1, 0, true, "100,000", 1},
        NumberCase{0.5, ",", ".", 0, 2, true, ".50", 1}, NumberCase{0.5, ",", ".", 1, 2, true, "0.50", 1},
        NumberCase{0, ",", ".", 0, 2, true, ".00", 1},
        // Without leading zero and without decimals the integer is the whole
        // number: 0 stays 0, values that round up keep their 1.
        NumberCase{0, ",", ".", 0, 0, true, "0", 1}, NumberCase{0.4, ",", ".", 0, 0, true, "0", 1},
        NumberCase{0.6, ",", ".", 0, 0, true, "1", 1}, NumberCase{0.999, ",", ".", 0, 2, true, "1.00", 1},
        // A negative value written as zero gets no sign.
        NumberCase{-0.4, ",", ".", 1, 0, true, "0", -1}, NumberCase{-0.001, ",", ".", 0, 2, true, ".00", -1},
        NumberCase{-3, ",", ".", 1, 0, true, "-3", -1}, NumberCase{-3, ",", ".", 1, 0, false, "3", -1},
        NumberCase{-0.25, ",", ".", 0, 2, true, "-.25", -1},
        NumberCase{-1234.5, ".", " ,", 1, 1, true, "-1.234 ,5", -1},
        NumberCase{2.5, ",", ".", 1, -1, true, "2.500", 1}, // the digits setting
        NumberCase{0.125, ",", ".", 1, 2, true, "0.12", 1}, NumberCase{2.5, ",", ".", 1, 0, true, "2", 1},
        NumberCase{1e20, ",", ".", 1, 0, true, "100,000,000,000,000,000,000", 1},
        NumberCase{kNaN, ",", ".", 1, 2, true, "", 0}));

TEST(IntlSettings, NumbersIgnoreTheCLocale)
{
    // Qt programs run with the user's C locale; a comma locale must not leak
    // into the text.
    const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string keep = saved ? saved : "C";
    const std::string folder = testsupport::HomePath("locale/de_DE.UTF-8");
    // Builds the locale inside the test home, so the test does not depend on what the machine has
    // installed. It is skipped where localedef is missing or fails.
    if (testsupport::Run("localedef -i de_DE -f UTF-8 '" + folder + "' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cannot build a German locale";
    // The C library looks up LOCPATH while setlocale loads the locale, so it is needed for that
    // one call only and removed right after it.
    setenv("LOCPATH", testsupport::HomePath("locale").c_str(), 1);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    if (!german)
        GTEST_SKIP() << "no German locale";
    // Proves that the comma locale is really active; without this the checks further down would
    // also pass in the plain C locale and show nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the C library now writes a comma
    TIntlSettings s(0);
    std::string text;
    s.FormatNumber(text, 1234.5, 2, true);
    double value = 0;
    s.ParseNumber("1,234.5", value);
    // Restored before the results are compared; both were already computed under the German
    // locale.
    std::setlocale(LC_NUMERIC, keep.c_str());
    EXPECT_EQ(text, "1,234.50");
    EXPECT_DOUBLE_EQ(value, 1234.5);
}

struct ParseCase {
    const char* text;
    const char* decimal;
    double expected;
};

class ParseNumbers : public ::testing::TestWithParam<ParseCase> {};

// The return value is 0 even for text without a digit, such as "abc", so callers cannot use it to
// tell a typed zero from no number. The 99 set beforehand shows that the value is written in those
// cases too.
TEST_P(ParseNumbers, KeepDigitsAndDecimalSeparator)
{
    const ParseCase& c = GetParam();
    TIntlSettings s(0);
    // The thousand separator stays a comma for all cases while the decimal one varies. In the case
    // ",5" both are a comma, and the decimal meaning wins, giving 0.5.
    s.SetNumberFormat(",", c.decimal, 2, 1);
    double value = 99;
    EXPECT_EQ(s.ParseNumber(c.text, value), 0);
    EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
}

// Characters other than digits, signs and the decimal separator are skipped, which is how
// "1.234.567,89" and "12 345,6 EUR" are read. A minus on either side or parentheses make the value
// negative, and both together do not cancel out: "-(5)" is -5. With an empty decimal separator
// "1.5" becomes 15. A second decimal separator ends the number, so "1.2.3" gives 1.2.
INSTANTIATE_TEST_SUITE_P(
    All, ParseNumbers,
    ::testing::Values(ParseCase{"(1,234.50)", ".", -1234.5}, ParseCase{"1.234.567,89", ",", 1234567.89},
                      ParseCase{"12 345,6 EUR", ",", 12345.6}, ParseCase{"$ 0.5", ".", 0.5},
                      ParseCase{"5-", ".", -5}, ParseCase{"-(5)", ".", -5}, ParseCase{"abc", ".", 0},
                      ParseCase{"", ".", 0}, ParseCase{"-", ".", 0}, ParseCase{".", ".", 0},
                      ParseCase{"1.5", "", 15}, ParseCase{"3<>25", "<>", 3.25}, ParseCase{"1.2.3", ".", 1.2},
                      ParseCase{",5", ",", 0.5}));

TEST(IntlSettings, NumbersReadBackWhatTheyWrite)
{
    TIntlSettings s(0);
    // Leading zero off, so 0.25 is written as ",25" and the reader has to cope with a text that
    // begins with the decimal separator.
    s.SetNumberFormat(".", ",", 2, 0);
    for (double v : {0.0, 0.25, -0.25, 12.5, -1234567.89, 1000000.0}) {
        std::string text;
        s.FormatNumber(text, v, 2, true);
        double back = 99;
        s.ParseNumber(text.c_str(), back);
        EXPECT_DOUBLE_EQ(back, v) << text;
    }
    double huge = 0;
    // 400 nines exceed the largest double, about 1.8e308, so the result is infinity and not an
    // error.
    s.ParseNumber(std::string(400, '9').c_str(), huge);
    EXPECT_TRUE(std::isinf(huge));
    // A null text must overwrite the infinity left by the previous call with 0.
    s.ParseNumber(nullptr, huge);
    EXPECT_EQ(huge, 0);
}

// ---------------------------------------------------------------- dates

struct FormatDateCase {
    const char* picture; // taken as it is, without upper-casing
    // Day of the year and week are handed in ready-made and written as given, whereas the weekday
    // is worked out from day, month and year.
    int day, month, year, dayOfYear, week;
    const char* expected;
};

class FormatDates : public ::testing::TestWithParam<FormatDateCase> {};

TEST_P(FormatDates, ApplyThePicture)
{
    const FormatDateCase& c = GetParam();
    TIntlSettings s(0);
    // Written straight into the buffer because SetDatePicture would upper-case it, and the cases
    // "ddd mmm yy" and "Dd" need their lower-case letters. The picture has to fit into sShortDate,
    // as strcpy does not check.
    std::strcpy(s.sShortDate, c.picture);
    std::string text = "old";
    s.FormatDate(text, c.day, c.month, c.year, c.dayOfYear, c.week);
    EXPECT_EQ(text, c.expected);
}

// Each run of one repeated letter is replaced as a unit, and a run length without a meaning writes
// nothing: YYY, DDDDD, JJJJ, WWW and NN vanish while the separators stay. Years below 100 are
// completed with 80 as the turning point, so 85 becomes 1985 and 79 becomes 2079. N counts from
// Monday as 1 to Sunday as 7. The date is not checked, hence "31.02.09".
INSTANTIATE_TEST_SUITE_P(
    All, FormatDates,
    ::testing::Values(FormatDateCase{"DD.MM.YYYY", 5, 3, 7, 64, 10, "05.03.2007"},
                      FormatDateCase{"DD.MM.YYYY", 5, 3, 85, 64, 10, "05.03.1985"},
                      FormatDateCase{"DD.MM.YYYY", 5, 3, 79, 64, 10, "05.03.2079"},
                      FormatDateCase{"DD.MM.YYY", 5, 3, 2007, 64, 10, "05.03."},
                      FormatDateCase{"D/M/Y", 5, 3, 2007, 64, 10, "5/3/"},
                      FormatDateCase{"D/M/YY", 5, 3, 2007, 64, 10, "5/3/07"},
                      FormatDateCase{"M/D/YYYY", 25, 12, 2021, 359, 51, "12/25/2021"},
                      FormatDateCase{"YYYY-MM-DD", 9, 1, 2021, 9, 1, "2021-01-09"},
                      FormatDateCase{"DDDD, MMMM D, YYYY", 25, 12, 2021, 359, 51, "Saturday, December 25, 2021"},
                      FormatDateCase{"ddd mmm yy", 25, 12, 2021, 359, 51, "Sat Dec 21"},
                      FormatDateCase{"Dd", 5, 3, 2007, 64, 10, "55"}, // runs of exactly one character
                      FormatDateCase{"DDDDD", 5, 3, 2007, 64, 10, ""},
                      FormatDateCase{"J JJ JJJ JJJJ", 5, 1, 2021, 5, 1, "5 05 005 "},
                      FormatDateCase{"W WW WWW", 5, 1, 2021, 5, 1, "1 01 "},
                      FormatDateCase{"N NN", 5, 1, 2021, 5, 1, "2 "},     // a Tuesday
                      FormatDateCase{"N", 10, 1, 2021, 10, 1, "7"},       // a Sunday
                      FormatDateCase{"(W) YYYY", 4, 1, 2010, 4, 1, "(1) 2010"},
                      FormatDateCase{"MMM", 1, 13, 2021, 1, 1, ""},       // no name for month 13
                      FormatDateCase{"DD.MM.YY", 31, 2, 2009, 62, 9, "31.02.09"}));

TEST(IntlSettings, DateDoubleByteCharactersAreCopiedWhole)
{
    const UINT saved = GetACP();
    ASSERT_TRUE(SetACP(932));
    TIntlSettings s(0);
    // The second byte of the first character, 4e, is the letter N in ASCII and would be replaced
    // by the weekday number if bytes were looked at singly. The literals are split because a hex
    // escape takes in all hex digits that follow, so the D after 8e would otherwise become part of
    // it.
    std::strcpy(s.sShortDate, "YYYY\x94\x4e" "MM\x8c\x8e" "DD\x93\xfa");
    std::string text;
    s.FormatDate(text, 7, 5, 2021, 127, 18);
    SetACP(saved);
    EXPECT_EQ(text, "2021\x94\x4e" "05\x8c\x8e" "07\x93\xfa");
}

struct ParseDateCase {
    const char* picture;
    const char* text;
    int day, month, year; // -1: today's
};

class ParseDates : public ::testing::TestWithParam<ParseDateCase> {};

TEST_P(ParseDates, ReadTheTypedDate)
{
    const ParseDateCase& c = GetParam();
    TIntlSettings s(0);
    s.SetDatePicture(c.picture);
    // A value that no case expects, so a part that ParseDate leaves unset is noticed.
    int day = -5, month = -5, year = -5;
    const SYSTEMTIME today = Today();
    bool usedToday = false;
    // The result is 0 even for empty text or "abc"; only the usedToday flag tells that parts were
    // filled in.
    EXPECT_EQ(s.ParseDate(c.text, day, month, year, &usedToday), 0);
    EXPECT_EQ(day, c.day < 0 ? today.wDay : c.day) << c.text;
    EXPECT_EQ(month, c.month < 0 ? today.wMonth : c.month) << c.text;
    EXPECT_EQ(year, c.year < 0 ? today.wYear : c.year) << c.text;
    // The flag must be set as soon as one part comes from today, and stay off when the typed text
    // and fixed rules supply all three.
    EXPECT_EQ(usedToday, c.day < 0 || c.month < 0 || c.year < 0) << c.text;
}

// Two-digit years turn at 80 as in writing: "1.2.80" is 1980, "1.2.79" is 2079. For D.M.Y the
// digits "12345678" are cut into 12, 34 and 56, the last becoming 2056, and the remaining 78 is
// ignored; month 34 is passed on unchecked. A picture without a day, such as MM.YYYY, gives day 1
// and does not count as using today, while a picture without a year takes today's.
INSTANTIATE_TEST_SUITE_P(
    All, ParseDates,
    ::testing::Values(
        // Separated numbers in the picture's order.
        ParseDateCase{"DD.MM.YY", "5.3.7", 5, 3, 2007}, ParseDateCase{"MM/DD/YYYY", "12/25/21", 25, 12, 2021},
        ParseDateCase{"YYYY-MM-DD", "2021-12-25", 25, 12, 2021}, ParseDateCase{"yy-m-d", "99-1-2", 2, 1, 1999},
        ParseDateCase{"D.M.YY", "1.2.80", 1, 2, 1980}, ParseDateCase{"D.M.YY", "1.2.79", 1, 2, 2079},
        ParseDateCase{"DD.MM.YY", "31.02.2009", 31, 2, 2009}, // not checked here
        ParseDateCase{"DD.MM.YY", "5 / 3 / 7", 5, -1, -1},    // "5///3///7": the second number is missing
        // Digits only, as long as a picture of letters only: position by position.
        ParseDateCase{"DDMMYY", "050307", 5, 3, 2007}, ParseDateCase{"YYYYMMDD", "20211225", 25, 12, 2021},
        // Digits only, as long as a picture with separators: day and month two
        // digits each, the year the rest (never the digits under the dots).
        ParseDateCase{"DD.MM.YY", "05032007", 5, 3, 2007}, ParseDateCase{"YY.MM.DD", "20070503", 3, 5, 2007},
        ParseDateCase{"D.M.YY", "010520", 1, 5, 2020}, ParseDateCase{"MM/DD/YY", "12252021", 25, 12, 2021},
        // Digits only, of another length: cut into the parts' widths.
        ParseDateCase{"DD.MM.YY", "050307", 5, 3, 2007}, ParseDateCase{"MM/DD/YYYY", "12252021", 25, 12, 2021},
        ParseDateCase{"D.M.YY", "5307", 5, 3, 2007}, ParseDateCase{"D.M.Y", "12345678", 12, 34, 2056},
        ParseDateCase{"DD.MM.YY", "5", 5, -1, -1},
        // Missing parts are today's; zeros too, but a year 0 becomes 2000.
        ParseDateCase{"DD.MM.YY", "0/0/0", -1, -1, 2000}, ParseDateCase{"DD.MM", "5.3", 5, 3, -1},
        ParseDateCase{"DD.MM.YY", "5.3", 5, 3, -1}, ParseDateCase{"DD.MM.YY", "", -1, -1, -1},
        ParseDateCase{"DD.MM.YY", "abc", -1, -1, -1}, ParseDateCase{"MM.YYYY", "12.2021", 1, 12, 2021}));

// ---------------------------------------------------------------- times

struct TimeSettings {
    // 1 selects the 24-hour clock; 0 gives the 12-hour clock, and so does 2 when a time picture is
    // built.
    int timeFormat;
    const char* separator;
    const char* am;
    const char* pm;
    // Concerns the hour only; minutes and seconds are written with two digits either way.
    int leadingZero;
    int showSeconds, showMinutes, showHours;
};

// Starts from the built-in values and replaces just the time part, so the tests using it do not
// depend on the registry.
TIntlSettings MakeTime(const TimeSettings& t)
{
    TIntlSettings s(0);
    s.SetTimeFormat(t.timeFormat, t.separator, t.am, t.pm, t.leadingZero, t.showSeconds, t.showMinutes,
                    t.showHours);
    return s;
}

const TimeSettings k12 = {0, ":", "AM", "PM", 0, 1, 1, 1};
const TimeSettings k12Zero = {0, ":", "AM", "PM", 1, 1, 1, 1};
const TimeSettings k24 = {1, ":", "", "", 1, 1, 1, 1};

struct PictureCase {
    TimeSettings settings;
    bool withSeconds;
    const char* expected;
};

class TimePictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(TimePictures, FollowTheTimeSettings)
{
    const PictureCase& c = GetParam();
    std::string picture;
    MakeTime(c.settings).BuildTimePicture(picture, c.withSeconds);
    EXPECT_EQ(picture, c.expected);
}

// HH stands for 24 hours and h or hh for 12, doubled when the leading zero is on. The designators
// follow in braces without a blank, but an empty afternoon designator drops the whole group. An
// empty separator joins the parts directly: "hmmss{a,p}".
INSTANTIATE_TEST_SUITE_P(
    All, TimePictures,
    ::testing::Values(PictureCase{k24, true, "HH:mm:ss"}, PictureCase{{1, ":", "", "", 0, 1, 1, 1}, false, "H:mm"},
                      PictureCase{k12Zero, false, "hh:mm{AM,PM}"},
                      PictureCase{{0, ".", "AM", "PM", 0, 1, 1, 1}, true, "h.mm.ss{AM,PM}"},
                      PictureCase{{0, ":", "AM", "", 0, 1, 1, 1}, true, "h:mm:ss"},
                      PictureCase{{2, "", "a", "p", 0, 1, 1, 1}, true, "hmmss{a,p}"}));

struct FormatTimeCase {
    TimeSettings settings;
    // The hour is always given on the 24-hour scale, whatever clock the settings choose; 13 is
    // written as 1 with the afternoon designator.
    int hour, minute, second;
    bool designatorFirst;
    const char* expected;
};

class FormatTimes : public ::testing::TestWithParam<FormatTimeCase> {};

TEST_P(FormatTimes, WriteTheShownParts)
{
    const FormatTimeCase& c = GetParam();
    std::string text = "old";
    MakeTime(c.settings).FormatTime(text, c.hour, c.minute, c.second, c.designatorFirst);
    EXPECT_EQ(text, c.expected);
}

// An empty designator leaves no trailing blank: the 24-hour setting gives "09:30:00", while the
// designator "h" gives "09:30:00 h". With minutes or seconds as the only part shown, no designator
// is written at all, as in "05".
INSTANTIATE_TEST_SUITE_P(
    All, FormatTimes,
    ::testing::Values(
        // 12-hour clock: hour 0 is 12 in the morning, hour 12 is 12 in the afternoon.
        FormatTimeCase{k12, 0, 5, 9, false, "12:05:09 AM"}, FormatTimeCase{k12, 11, 59, 59, false, "11:59:59 AM"},
        FormatTimeCase{k12, 12, 0, 0, false, "12:00:00 PM"}, FormatTimeCase{k12, 13, 30, 0, false, "1:30:00 PM"},
        FormatTimeCase{k12Zero, 9, 30, 0, false, "09:30:00 AM"},
        FormatTimeCase{{0, ".", "a.m.", "p.m.", 0, 1, 1, 1}, 23, 1, 2, false, "11.01.02 p.m."},
        // 24-hour clock: the end always uses the afternoon designator.
        FormatTimeCase{k24, 9, 30, 0, false, "09:30:00"}, FormatTimeCase{k24, 23, 0, 0, false, "23:00:00"},
        FormatTimeCase{{1, ":", "", "h", 1, 1, 1, 1}, 9, 30, 0, false, "09:30:00 h"},
        FormatTimeCase{{1, ":", "", "h", 0, 1, 1, 1}, 21, 0, 0, false, "21:00:00 h"},
        FormatTimeCase{{1, ":", "AM", "PM", 0, 1, 1, 1}, 9, 30, 0, false, "9:30:00 PM"},
        // Designator first: a blank after it only when all three parts are
        // shown; the end still gets its blank.
        FormatTimeCase{k12, 9, 30, 15, true, "AM 9:30:15 "},
        FormatTimeCase{{0, ":", "AM", "PM", 0, 0, 1, 1}, 21, 30, 15, true, "PM9:30 "},
        // The show switches.
        FormatTimeCase{{0, ":", "AM", "PM", 0, 0, 1, 1}, 21, 30, 15, false, "9:30 PM"},
        FormatTimeCase{{0, ":", "AM", "PM", 1, 0, 0, 1}, 9, 30, 15, false, "09 AM"},
        FormatTimeCase{{0, ":", "AM", "PM", 0, 0, 1, 0}, 9, 5, 15, false, "05"},
        FormatTimeCase{{0, ":", "AM", "PM", 0, 1, 0, 0}, 9, 5, 7, true, "07"},
        FormatTimeCase{{0, ":", "AM", "PM", 0, 1, 0, 1}, 9, 5, 7, false, "AM AM"},
        FormatTimeCase{{0, ":", "AM", "PM", 0, 0, 0, 0}, 15, 5, 7, false, "PM PM"}));

struct ParseTimeCase {
    int timeFormat;
    const char* text;
    int hour, minute, second; // values set before; those not read stay
    int expectedHour, expectedMinute, expectedSecond;
};

class ParseTimes : public ::testing::TestWithParam<ParseTimeCase> {};

TEST_P(ParseTimes, ReadHoursMinutesAndSeconds)
{
    const ParseTimeCase& c = GetParam();
    TIntlSettings s(0);
    // Only the clock type varies. The separator setting remains the built-in colon, yet "21.15.30"
    // and "9 h 30 min" are read as well.
    s.iTime = c.timeFormat;
    int h = c.hour, m = c.minute, sec = c.second;
    EXPECT_EQ(s.ParseTime(c.text, h, m, sec), 0);
    EXPECT_EQ(h, c.expectedHour) << c.text;
    EXPECT_EQ(m, c.expectedMinute) << c.text;
    EXPECT_EQ(sec, c.expectedSecond) << c.text;
}

// On the 12-hour clock an hour below 12 counts as afternoon unless an A follows: "9:30" is 21:30,
// "9:30 am" is 9:30. Twelve stays 12 without an A and becomes 0 with one. Several separators in a
// row count as one. Ranges are not checked, so 25:61:99 passes through, and a fourth number is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    All, ParseTimes,
    ::testing::Values(ParseTimeCase{0, "9:30", 0, 0, 0, 21, 30, 0}, ParseTimeCase{0, "9:30 am", 0, 0, 0, 9, 30, 0},
                      ParseTimeCase{0, "12:05:09 AM", 0, 0, 0, 0, 5, 9},
                      ParseTimeCase{0, "12:00:00 PM", 0, 0, 0, 12, 0, 0},
                      ParseTimeCase{0, "12:00", 0, 0, 0, 12, 0, 0}, ParseTimeCase{0, "1 p.m.", 0, 7, 8, 13, 7, 8},
                      ParseTimeCase{0, "AM 9:30", 0, 0, 0, 0, 0, 0}, // leading text: nothing read, no "A" after
                      ParseTimeCase{1, "21.15.30", 0, 0, 0, 21, 15, 30}, ParseTimeCase{1, "7", 1, 11, 22, 7, 11, 22},
                      ParseTimeCase{1, "9::30", 0, 0, 0, 9, 30, 0}, ParseTimeCase{1, "9 h 30 min", 0, 0, 0, 9, 30, 0},
                      ParseTimeCase{1, "abc", 4, 5, 6, 4, 5, 6}, ParseTimeCase{1, "", 4, 5, 6, 4, 5, 6},
                      ParseTimeCase{1, "25:61:99:1", 0, 0, 0, 25, 61, 99}));

// Hours 0 and 12 are both written as "12:07:08" and differ only in AM or PM, so the loop over the
// whole day shows that the designator alone restores the right hour.
TEST(IntlSettings, TwelveHourTimesReadBackWhatTheyWrite)
{
    const TIntlSettings s = MakeTime(k12);
    for (int hour = 0; hour < 24; ++hour) {
        std::string text;
        s.FormatTime(text, hour, 7, 8, false);
        // ParseTime keeps the old value of a part it cannot read, so starting at -1 exposes a part
        // that was missed.
        int h = -1, m = -1, sec = -1;
        s.ParseTime(text.c_str(), h, m, sec);
        EXPECT_EQ(h, hour) << text;
        EXPECT_EQ(m, 7);
        EXPECT_EQ(sec, 8);
    }
}

} // namespace

}  // namespace t_intl_settings_test
