/*
 * Checks the number picture, a text such as "###,###.##" that decides how a number is written,
 * read, checked, compared, stepped and converted. Separators, decimal count and leading zero all
 * follow from that text, so the tests set a picture and compare the text or value that comes out.
 * Larger tables run as parameterized suites, where a PrintTo overload names the failing row;
 * shorter ones loop inside a test. The default picture depends on the stored number settings and
 * the default value on the sample switches, so those tests also control this shared state.
 */
#include "designer/model/variables/TFPPicture.h"

#include "designer/model/variables/TIntlSettings.h"
#include "tests/designer/model/variables/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tfp_picture_test {

namespace {

using picturetest::SetIntl;
using picturetest::TSampleSwitches;

// Replaces the text the constructor builds from the user's number settings, so a case does not
// depend on the profile.
TFPPicture Picture(const char* text)
{
    TFPPicture p;
    p.Text = text;
    return p;
}

// ---------------------------------------------------------------- construction

TEST(TFPPicture, DefaultPictureFollowsTheUsersNumberSettings)
{
    // Has to come before the SetIntl calls below, as it expects the picture of a profile in which
    // nothing is set.
    EXPECT_EQ(TFPPicture().Text, "###,###,###.##") << "an empty profile: no leading zero";
    EXPECT_EQ(TFPPicture().Type, PictureNumber);
    EXPECT_EQ(TFPPicture().Value, 0);

    // Each setting stays in force until it is overwritten, so the later steps change only what
    // differs. A new TFPPicture is built for every check because the settings shape the text at
    // construction.
    SetIntl("sThousand", ".");
    SetIntl("sDecimal", ",");
    SetIntl("iDigits", "2");
    SetIntl("iLzero", "1");
    // A leading zero turns the places from # to 9: nine integer places in groups of three, then
    // iDigits = 2 decimals.
    EXPECT_EQ(TFPPicture().Text, "999.999.999,99");
    SetIntl("iLzero", "0");
    EXPECT_EQ(TFPPicture().Text, "###.###.###,##");
    SetIntl("iDigits", "0");
    // The decimal separator stays at the end even without decimals. With two different separators
    // the last one is the decimal one, so the points can still be recognised as thousand
    // separators.
    EXPECT_EQ(TFPPicture().Text, "###.###.###,");
    SetIntl("iDigits", "-3");
    EXPECT_EQ(TFPPicture().Text, "###.###.###,") << "a negative digit count gives no decimals";
    SetIntl("sThousand", "'");
    SetIntl("sDecimal", ".");
    SetIntl("iDigits", "3");
    EXPECT_EQ(TFPPicture().Text, "###'###'###.###");
}

// ---------------------------------------------------------------- separators from the picture

struct SettingsCase {
    const char* picture;
    // Empty when the picture has no thousand separator.
    const char* thousand;
    // Empty when the only separator is repeated, since it then groups thousands and leaves none
    // for decimals.
    const char* decimal;
    int digits;
    // 1 for the pictures below that hold a 9 anywhere, even behind the decimal separator as in
    // "#.###,#9"; 0 for the others.
    int leadingZero;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failure would show the raw bytes of the row.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.picture;
}

class NumberSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(NumberSettings, FollowFromTheSeparatorsOfThePicture)
{
    const SettingsCase& c = GetParam();
    TIntlSettings s(0);
    Picture(c.picture).ToNumberSettings(s);
    EXPECT_STREQ(s.sThousand, c.thousand);
    EXPECT_STREQ(s.sDecimal, c.decimal);
    EXPECT_EQ(s.iDigits, c.digits);
    EXPECT_EQ(s.iLzero, c.leadingZero);
}

// Two different separators: the last is the decimal one. A single separator used once is decimal
// too, so "#,###" means three decimals, not thousands. The same one used twice groups thousands,
// as in "9.999.999". Without a separator the decimal point falls back to "." with 0 digits.
INSTANTIATE_TEST_SUITE_P(TFPPicture, NumberSettings,
                         ::testing::Values(SettingsCase{"###,###.##", ",", ".", 2, 0},
                                           SettingsCase{"999.999,9", ".", ",", 1, 1},
                                           SettingsCase{"9.99", "", ".", 2, 1},
                                           SettingsCase{"9.999.999", ".", "", 0, 1},
                                           SettingsCase{"#,###", "", ",", 3, 0},
                                           SettingsCase{"#,###,###", ",", "", 0, 0},
                                           SettingsCase{"9999", "", ".", 0, 1}, SettingsCase{"", "", ".", 0, 0},
                                           SettingsCase{"###,###,###.", ",", ".", 0, 0},
                                           SettingsCase{"#.###,#9", ".", ",", 2, 1},
                                           // every character after the decimal separator counts
                                           SettingsCase{"##.## kg", "", ".", 5, 0}));

// ---------------------------------------------------------------- writing and reading

struct WriteCase {
    const char* picture;
    double value;
    const char* text;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.picture << " " << c.value;
}

class NumberWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(NumberWriting, UsesTheSeparatorsDecimalsAndLeadingZero)
{
    const WriteCase& c = GetParam();
    TFPPicture p = Picture(c.picture);
    // Starts with a text of its own to show that FormatValue replaces the contents and does not
    // append.
    TLumoContents out("old");
    EXPECT_EQ(p.FormatValue(out, TNativeValue::Value(c.value)), 0);
    EXPECT_EQ(out.str(), c.text);
}

// Rounding works on the stored binary value: 0.125 is an exact tie and goes to the even 0.12,
// 2.675 is stored slightly below and gives 2.67, 0.005 slightly above and gives 0.01. The places
// do not limit the size of a number: 1e9 has ten digits in a picture of nine and is still written
// in full, with one more group.
INSTANTIATE_TEST_SUITE_P(
    TFPPicture, NumberWriting,
    ::testing::Values(WriteCase{"###,###.##", 1234.5, "1,234.50"}, WriteCase{"###,###.##", 0.5, ".50"},
                      WriteCase{"999,999.99", 0.5, "0.50"}, WriteCase{"9.99", 1.5, "1.50"},
                      WriteCase{"9.999.999", 1234567, "1.234.567"},
                      WriteCase{"999.999,99", 1234567.891, "1.234.567,89"},
                      WriteCase{"###,###.##", -1234.5, "-1,234.50"}, WriteCase{"999", 12.6, "13"},
                      // No decimals: the integer is the whole number, 0 included.
                      WriteCase{"###", 0.4, "0"}, WriteCase{"###", 0, "0"}, WriteCase{"###", 0.7, "1"},
                      WriteCase{"#,###", 1.5, "1,500"}, WriteCase{"9,999,999", 1234567, "1,234,567"},
                      WriteCase{"9.99", 0.125, "0.12"}, WriteCase{"9.99", 2.675, "2.67"},
                      WriteCase{"9.99", 0.005, "0.01"}, WriteCase{"999,999,999.99", 1e9, "1,000,000,000.00"},
                      WriteCase{"###,###.##", 0, ".00"}, WriteCase{"999,999.99", -0.25, "-0.25"}));

struct ReadCase {
    const char* picture;
    const char* text;
    double value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.picture << " <- " << c.text;
}

class NumberReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NumberReading, KeepsDigitsAndTheDecimalSeparator)
{
    const ReadCase& c = GetParam();
    TFPPicture p = Picture(c.picture);
    // A value no row expects, so the rows giving 0 prove that ReadValue resets Value when the text
    // holds no digits.
    p.Value = 99;
    p.ReadValue(TLumoContents(c.text));
    EXPECT_DOUBLE_EQ(p.Value, c.value);
}

// Reading drops what is neither a digit nor the picture's decimal separator. With "9.99" the comma
// in "1.5,3" simply vanishes and 1.53 remains. Parentheses mean a negative number, so "(12.5)"
// gives -12.5.
INSTANTIATE_TEST_SUITE_P(TFPPicture, NumberReading,
                         ::testing::Values(ReadCase{"###,###.##", "1,234.50", 1234.5},
                                           ReadCase{"999.999,99", "1.234,5", 1234.5},
                                           ReadCase{"###,###.##", "-1,234.50", -1234.5},
                                           ReadCase{"###,###.##", "(12.5)", -12.5},
                                           ReadCase{"###,###.##", "abc", 0}, ReadCase{"###,###.##", "", 0},
                                           ReadCase{"9.999.999", "1.234.567", 1234567},
                                           ReadCase{"9.99", "1.5,3", 1.53}));

// ---------------------------------------------------------------- checking

struct ValidCase {
    const char* picture;
    const char* text;
    bool valid;
};

void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << c.picture << " " << c.text;
}

class NumberChecking : public ::testing::TestWithParam<ValidCase> {};

TEST_P(NumberChecking, WantsDigitsAndSeparatorsInOrder)
{
    // Checking is stricter than reading: "1.5,3" reads as 1.53 under "9.99" but is refused here.
    const ValidCase& c = GetParam();
    EXPECT_EQ(Picture(c.picture).IsValid(TLumoContents(c.text)), c.valid);
}

// The picture's places are no limit for the input: "999" accepts "12.5", because a picture without
// separators still has "." as its decimal point. "9.999.999" refuses "1,5", as its point groups
// thousands and it has no decimal separator. Empty text is valid, a leading minus too, a plus is
// not.
INSTANTIATE_TEST_SUITE_P(
    TFPPicture, NumberChecking,
    ::testing::Values(ValidCase{"###,###.##", "1,234.5", true}, ValidCase{"###,###.##", "1.234,5", false},
                      ValidCase{"##.##,##", "1.234,5", true}, ValidCase{"##.##,##", "1,234.5", false},
                      // A value uses the separators the picture writes with: one "."
                      // alone is a decimal point, no "," then.
                      ValidCase{"9.99", "1,5.3", false}, ValidCase{"9.99", "1.5", true},
                      ValidCase{"9.99", "1.5,3", false}, ValidCase{"9,99", "1.5,3", false},
                      ValidCase{"9.999.999", "1.234.567", true}, ValidCase{"9.999.999", "1,5", false},
                      ValidCase{"999", "1.234,5", false}, ValidCase{"999", "1,234.5", false},
                      ValidCase{"999", "12.5", true},
                      ValidCase{"###,###.##", "-12", true}, ValidCase{"###,###.##", "", true},
                      ValidCase{"###,###.##", "12a", false}, ValidCase{"###,###.##", "1 234", false},
                      ValidCase{"###,###.##", "+5", false},
                      // Texts no number is written as, which reading would take
                      // for another number: two decimal points (12.3), a minus
                      // inside (-12), separators without digits (0).
                      ValidCase{"###,###.##", "1,2,3.4.5", false}, ValidCase{"###,###.##", "1-2", false},
                      ValidCase{"###,###.##", "12-", false}, ValidCase{"###,###.##", "--1", false},
                      ValidCase{"###,###.##", "-", false}, ValidCase{"###,###.##", ".,", false},
                      ValidCase{"###,###.##", "1.2,3", false}, ValidCase{"###,###.##", "1,234,567.25", true}));

TEST(TFPPicture, ChecksWideValuesByTheirCharacters)
{
    TFPPicture p = Picture("###,###.##");
    EXPECT_TRUE(p.IsValid(TLumoContents(u"1,234.5")));
    // A no-break space between the digits is refused like the plain blank in "1 234".
    EXPECT_FALSE(p.IsValid(TLumoContents(u"1\u00A0234")));
}

// ---------------------------------------------------------------- comparing, stepping, converting

TEST(TFPPicture, ComparesNumbers)
{
    // The texts are read through the picture first, so "2,5" equals "2,50" and "abc" counts as 0.
    // Under "999.999,99" the text "1.000,01" is 1000.01 and therefore greater than 1000.
    const struct {
        const char* picture;
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"###,###.##", "1,234.50", "1234.5", 0}, {"###,###.##", "10", "9.99", 1},
        {"###,###.##", "-1", "0", -1},           {"999.999,99", "1.000,01", "1000", 1},
        {"999.999,99", "2,5", "2,50", 0},        {"###,###.##", "abc", "0", 0},
    };
    for (const auto& c : cases) {
        TFPPicture p = Picture(c.picture);
        EXPECT_EQ(p.Compare(TLumoContents(c.a), TLumoContents(c.b)), c.result) << c.a << " " << c.b;
    }
}

TEST(TFPPicture, StepsByTheWholeStep)
{
    // Types 1 and 3 add the step in these rows, type 2 subtracts it. What a separator means still
    // comes from the picture: "1.999" under "999.999" is 1.999 and becomes 2.999, while "999.999"
    // under "9.999.999" is 999999 and becomes "1.000.000".
    const struct {
        const char* picture;
        const char* value;
        int stepInt;
        int incrementType;
        const char* result;
    } cases[] = {
        {"9.99", "9.95", 1, 1, "10.95"},
        {"9.99", "9.95", 1, 2, "8.95"},
        {"9.99", "0.00", 5, 2, "-5.00"},
        {"9.99", "1.5", 3, 0, "1.50"}, // no direction: written again
        {"###,###.##", "999.99", 1, 3, "1,000.99"},
        {"999.999", "1.999", 1, 1, "2.999"},
        {"9.999.999", "999.999", 1, 1, "1.000.000"},
    };
    for (const auto& c : cases) {
        TFPPicture p = Picture(c.picture);
        TStepInfo step;
        step.StepInt = c.stepInt;
        // Step reads this value and writes its result back into it.
        TLumoContents value(c.value);
        EXPECT_EQ(p.Step(value, step, c.incrementType), 0);
        EXPECT_EQ(value.str(), c.result) << c.picture << " " << c.value;
    }
}

TEST(TFPPicture, NormalizesAndConvertsBetweenPictures)
{
    TFPPicture input = Picture("999.999,99");
    TFPPicture output = Picture("###,###.##");
    TLumoContents out;
    // Reads and writes with the same picture, which adds the missing thousand separator and second
    // decimal.
    EXPECT_EQ(output.Normalize(TLumoContents("1234.5"), out), 0);
    EXPECT_EQ(out.str(), "1,234.50");
    // The text is read with the source picture and written with the output picture. Both keep the
    // number in Value, so the source changes as well.
    EXPECT_EQ(output.Convert(TLumoContents("1.234,5"), out, &input), 0);
    EXPECT_EQ(out.str(), "1,234.50");
    EXPECT_DOUBLE_EQ(input.Value, 1234.5);
    EXPECT_DOUBLE_EQ(output.Value, 1234.5);
    // Without a source picture the output picture reads the text itself, here with "." as the
    // decimal point.
    EXPECT_EQ(output.Convert(TLumoContents("7.5"), out, nullptr), 0);
    EXPECT_EQ(out.str(), "7.50");
}

TEST(TFPPicture, DefaultValueIsThePictureOrTheSample)
{
    TFPPicture p = Picture("999.999,99");
    TLumoContents out;
    {
        // With these switches only the second argument decides: false gives the picture text, true
        // the sample number written with the picture. The block ends this object before the next
        // one is made.
        TSampleSwitches off(0, false);
        EXPECT_EQ(p.GetDefaultValue(out, false), 0);
        EXPECT_EQ(out.str(), "999.999,99");
        EXPECT_EQ(p.GetDefaultValue(out, true), 0);
        EXPECT_EQ(out.str(), "12.345,67");
    }
    // Now the sample appears although the argument is false.
    TSampleSwitches view(1, false);
    p.GetDefaultValue(out, false);
    EXPECT_EQ(out.str(), "12.345,67");
}

TEST(TFPPicture, CopiesTakeTheValue)
{
    TFPPicture p = Picture("9.99");
    // Gives Value a number that cannot be derived from Text and differs from the 0 of a fresh
    // picture, so a copy that took over only the text would fail.
    p.ReadValue(TLumoContents("3.25"));
    p.AutoFill = true;
    TFPPicture copy(p);
    EXPECT_DOUBLE_EQ(copy.Value, 3.25);
    EXPECT_EQ(copy.Text, "9.99");
    EXPECT_TRUE(copy.AutoFill);
    EXPECT_EQ(copy.Type, PictureNumber);
}

} // namespace

}  // namespace tfp_picture_test
