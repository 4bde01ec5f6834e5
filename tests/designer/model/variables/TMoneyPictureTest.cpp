/*
 * Checks a number picture that decorates an amount with a currency symbol, from its defaults to
 * its stored form. Most tests build a picture with the helper Picture, pass text through it and
 * compare the resulting text or the amount left in Value. Placement decides where the symbol goes
 * and whether a blank separates it, and formatting, reading, checking and stepping have to agree
 * on it. Defaults come from the user's regional settings at construction, so a test has to change
 * those settings before it creates the picture. Storage is checked by writing with one picture and
 * loading into another, in binary and in profile form.
 */
#include "designer/model/variables/TMoneyPicture.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "tests/designer/model/variables/PictureTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace t_money_picture_test {

namespace {

using picturetest::SetIntl;
using picturetest::TSampleSwitches;

// Text and symbol are replaced here because the constructor takes them from the regional settings;
// tests that use this helper thus do not depend on the profile. The symbol goes through SetSymbol,
// which cuts it to four characters.
TMoneyPicture Picture(const char* text, const char* symbol, int32_t placement)
{
    TMoneyPicture p;
    p.Text = text;
    p.SetSymbol(symbol);
    p.Placement = placement;
    return p;
}

// ---------------------------------------------------------------- construction

TEST(TMoneyPicture, StartsWithTheUsersSymbolBeforeTheNumber)
{
    TMoneyPicture fresh;
    EXPECT_EQ(fresh.Type, PictureMoney);
    EXPECT_EQ(fresh.Text, "###,###,###.##");
    EXPECT_STREQ(fresh.Symbol, "") << "an empty profile has no currency symbol";
    EXPECT_EQ(fresh.Placement, 0);

    // These settings have to be in place before euro is constructed; fresh above already took its
    // values from the empty profile. iLzero "1" turns the # positions of the default text into 9.
    SetIntl("sCurrency", "EURO");
    SetIntl("iCurrency", "3");
    SetIntl("iLzero", "1");
    TMoneyPicture euro;
    EXPECT_STREQ(euro.Symbol, "EURO");
    EXPECT_EQ(euro.Placement, 0) << "whatever the user's placement";
    EXPECT_EQ(euro.Text, "999,999,999.99");
}

TEST(TMoneyPicture, KeepsAtMostFourCharactersOfTheSymbol)
{
    TMoneyPicture p;
    p.SetSymbol("DOLLAR");
    EXPECT_STREQ(p.Symbol, "DOLL");
    // A null symbol clears the earlier "DOLL" instead of leaving it in place.
    p.SetSymbol(nullptr);
    EXPECT_STREQ(p.Symbol, "");
    p.SetSymbol("\x80");
    EXPECT_STREQ(p.Symbol, "\x80") << "the euro sign of the code page";
}

// ---------------------------------------------------------------- every placement, both signs

struct PlacementCase {
    // 0 puts the symbol before the number, 1 after it, 2 and 3 do the same with a blank between;
    // other values, such as 4 or -1, write no symbol.
    int32_t placement;
    double amount;
    const char* text;
};

// googletest finds this function by the namespace of its argument and uses it to describe a
// failing case, so it has to stay in the same namespace as PlacementCase.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << "placement " << c.placement << " amount " << c.amount;
}

class MoneyPlacement : public ::testing::TestWithParam<PlacementCase> {};

// One text makes the whole round trip: it is formatted, read back to the same amount, accepted by
// IsValid, and left unchanged by Normalize. The minus sign stays with the number, so -1234.5 at
// placement 0 is "EUR-1,234.50".
TEST_P(MoneyPlacement, WritesReadsAndAcceptsTheDecoratedAmount)
{
    const PlacementCase& c = GetParam();
    TMoneyPicture p = Picture("###,###.##", "EUR", c.placement);
    TLumoContents out;
    EXPECT_EQ(p.FormatValue(out, TNativeValue::Value(c.amount)), 0);
    EXPECT_EQ(out.str(), c.text);
    p.ReadValue(out);
    EXPECT_DOUBLE_EQ(p.Value, c.amount);
    EXPECT_TRUE(p.IsValid(out));
    TLumoContents again;
    EXPECT_EQ(p.Normalize(out, again), 0);
    EXPECT_EQ(again.str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    TMoneyPicture, MoneyPlacement,
    ::testing::Values(PlacementCase{0, 1234.5, "EUR1,234.50"}, PlacementCase{0, -1234.5, "EUR-1,234.50"},
                      PlacementCase{1, 1234.5, "1,234.50EUR"}, PlacementCase{1, -1234.5, "-1,234.50EUR"},
                      PlacementCase{2, 1234.5, "EUR 1,234.50"}, PlacementCase{2, -1234.5, "EUR -1,234.50"},
                      PlacementCase{3, 1234.5, "1,234.50 EUR"}, PlacementCase{3, -1234.5, "-1,234.50 EUR"},
                      PlacementCase{4, 1234.5, "1,234.50"}, PlacementCase{-1, -0.5, "-.50"},
                      PlacementCase{0, 0, "EUR.00"}));

TEST(TMoneyPicture, SymbolsWithTheDecimalSeparatorAreRemovedBeforeReading)
{
    // If the symbol stayed in the text, its own dot or comma could be taken for the decimal
    // separator. Taking "Fr. " off "Fr. 1,234.50" leaves "1,234.50", which reads as 1234.5.
    const struct {
        const char* picture;
        const char* symbol;
        int32_t placement;
        const char* text;
        double amount;
    } cases[] = {
        {"###,###.##", "Fr.", 2, "Fr. 1,234.50", 1234.5},
        {"###,###.##", "Fr.", 0, "Fr.12.50", 12.5},
        {"999.999,99", "kr.", 3, "1.234,50 kr.", 1234.5},
        {"999.999,99", "kr,", 1, "12,50kr,", 12.5},
        // only the first occurrence, with the blank of its placement
        {"###,###.##", "$", 3, "$5 $", 5},
    };
    for (const auto& c : cases) {
        TMoneyPicture p = Picture(c.picture, c.symbol, c.placement);
        p.ReadValue(TLumoContents(c.text));
        EXPECT_DOUBLE_EQ(p.Value, c.amount) << c.text;
    }
}

// ---------------------------------------------------------------- checking

TEST(TMoneyPicture, AcceptsTheSymbolsCharactersAndBlanksOfItsPlacement)
{
    // Blanks are refused at placements 0 and 1 and accepted at 2, 3 and 7. Symbol characters are
    // checked as a set, so "RUE12" passes for EUR while "USD1.00" fails. The rest must fit the
    // picture's separators: "EUR1.234,50" fails with ###,###.## and passes with 999.999,99.
    const struct {
        const char* picture;
        const char* symbol;
        int32_t placement;
        const char* text;
        bool valid;
    } cases[] = {
        {"###,###.##", "EUR", 0, "EUR1,234.50", true},
        {"###,###.##", "EUR", 0, "EUR 1,234.50", false}, // no blank before placement 2
        {"###,###.##", "EUR", 1, "1,234.50 EUR", false},
        {"###,###.##", "EUR", 2, "EUR 1,234.50", true},
        {"###,###.##", "EUR", 3, "1 , 234.50 EUR", true}, // blanks anywhere
        {"###,###.##", "EUR", 7, "1 234", true},
        {"###,###.##", "EUR", 0, "USD1.00", false},
        {"###,###.##", "EUR", 0, "RUE12", true},   // the symbol's characters in any order
        {"###,###.##", "EUR", 0, "EUR1.234,50", false},
        {"999.999,99", "EUR", 0, "EUR1.234,50", true},
        {"###,###.##", "$", 0, "$1.00", true},
        {"###,###.##", "", 0, "", true},
        {"###,###.##", "Fr.", 2, "Fr. 1,234.50", true},
        // The number left after the symbol must be one the picture writes.
        {"###,###.##", "EUR", 3, "1.2.3 EUR", false},
        {"###,###.##", "EUR", 0, "EUR1-2", false},
        {"###,###.##", "EUR", 0, "EUR-12", true},
    };
    for (const auto& c : cases) {
        TMoneyPicture p = Picture(c.picture, c.symbol, c.placement);
        EXPECT_EQ(p.IsValid(TLumoContents(c.text)), c.valid) << c.text << " placement " << c.placement;
    }
    TMoneyPicture p = Picture("###,###.##", "EUR", 0);
    // The explicit length 5 keeps the zero byte in the string; built from the bare literal, the
    // text would end at "EUR1" and be valid.
    EXPECT_FALSE(p.IsValid(TLumoContents(std::string("EUR1\0", 5)))) << "a zero byte is no symbol character";
}

// ---------------------------------------------------------------- comparing, stepping, converting, defaults

TEST(TMoneyPicture, ComparesAmountsAndKeepsItsOwnValue)
{
    TMoneyPicture p = Picture("###,###.##", "EUR", 3);
    // Compare has to read two amounts, so this value shows that it leaves the picture's own Value
    // as it was.
    p.Value = 42;
    EXPECT_EQ(p.Compare(TLumoContents("1,234.50 EUR"), TLumoContents("1234.5")), 0);
    EXPECT_EQ(p.Compare(TLumoContents("10.00 EUR"), TLumoContents("9.99 EUR")), 1);
    EXPECT_EQ(p.Compare(TLumoContents("-10.00 EUR"), TLumoContents("9.99 EUR")), -1);
    EXPECT_DOUBLE_EQ(p.Value, 42);
}

TEST(TMoneyPicture, StepsTheAmountAndDecoratesIt)
{
    const struct {
        int32_t placement;
        const char* value;
        int incrementType;
        const char* result;
    } cases[] = {
        {0, "EUR9.95", 1, "EUR10.95"},
        {3, "9.95 EUR", 2, "8.95 EUR"},
        {2, "EUR 0.50", 2, "EUR -0.50"},
        {1, "9.95EUR", 0, "9.95EUR"},
    };
    for (const auto& c : cases) {
        TMoneyPicture p = Picture("9.99", "EUR", c.placement);
        TStepInfo step;
        TLumoContents value(c.value);
        EXPECT_EQ(p.Step(value, step, c.incrementType), 0);
        EXPECT_EQ(value.str(), c.result);
    }
}

TEST(TMoneyPicture, ConvertsBetweenSymbolsAndLayouts)
{
    TMoneyPicture input = Picture("###,###.##", "EUR", 3);
    TMoneyPicture output = Picture("999.999,99", "$", 0);
    TLumoContents out;
    // The input picture reads the text and the output picture writes the amount, so the symbol,
    // its place and both separators change together. The amount read stays behind in input.Value.
    EXPECT_EQ(output.Convert(TLumoContents("1,234.50 EUR"), out, &input), 0);
    EXPECT_EQ(out.str(), "$1.234,50");
    EXPECT_DOUBLE_EQ(input.Value, 1234.5);

    TFPPicture number;
    number.Text = "###,###.##";
    output.Convert(TLumoContents("7.25"), out, &number);
    EXPECT_EQ(out.str(), "$7,25");
    // Without an input picture the output picture reads the text by its own rules: "$8,5" is 8.5
    // and comes out as "$8,50".
    output.Convert(TLumoContents("$8,5"), out, nullptr);
    EXPECT_EQ(out.str(), "$8,50");
}

TEST(TMoneyPicture, DefaultValueIsTheDecoratedPictureOrTheSample)
{
    TMoneyPicture p = Picture("###,###.##", "EUR", 2);
    TLumoContents out;
    {
        // The inner block ends these switches before the printing ones are created. Here the flag
        // chooses between the decorated picture and the sample amount; with the printing switch
        // on, the sample appears although the flag is false.
        TSampleSwitches off(0, false);
        EXPECT_EQ(p.GetDefaultValue(out, false), 0);
        EXPECT_EQ(out.str(), "EUR ###,###.##");
        EXPECT_EQ(p.GetDefaultValue(out, true), 0);
        EXPECT_EQ(out.str(), "EUR 12,345.50");
    }
    TSampleSwitches printing(0, true);
    p.Placement = 1;
    p.GetDefaultValue(out, false);
    EXPECT_EQ(out.str(), "12,345.50EUR");
}

// ---------------------------------------------------------------- storing

TEST(TMoneyPicture, StoresItsSymbolAndPlacementUnderTheInputNames)
{
    for (bool profile : {false, true}) {
        // Placement 9 writes no symbol, yet it has to be stored and read back as 9 rather than be
        // corrected.
        for (int32_t placement : {0, 1, 2, 3, 9}) {
            TMoneyPicture written = Picture("999.999,99", "kr.", placement);
            written.AutoFill = true;
            // Text and symbol start out empty, so a match after loading can come only from the
            // stored record.
            TMoneyPicture read = Picture("", "", 0);
            std::string text;
            if (profile) {
                const std::string path = testsupport::HomePath("money.lbt");
                {
                    TProfileIO io(path);
                    io.SetSection("VARIABLE1", "var");
                    written.Save(io, false);
                    io.Close();
                }
                TProfileIO io(path);
                io.SetSection("VARIABLE1", "var");
                io.ReadInt(); // the kind is read by the record reader
                read.Load(io);
                text = testsupport::ReadFile(path);
                EXPECT_NE(text.find("OutPicture="), std::string::npos) << text;
                EXPECT_NE(text.find("InSymbol="), std::string::npos) << text;
                EXPECT_NE(text.find("InPlacement=" + std::to_string(placement)), std::string::npos) << text;
                EXPECT_EQ(text.find("OutSymbol"), std::string::npos) << text;
            } else {
                std::stringstream bytes;
                {
                    TIO io;
                    io.AttachSingleOutStream(&bytes);
                    io.Open();
                    written.Save(io, true);
                    io.Close();
                }
                TIO io;
                io.AttachSingleInStream(&bytes);
                io.Open();
                // The kind stands ahead of the fields that Load reads, so the caller has to take
                // it off the stream first.
                EXPECT_EQ(io.ReadInt(), int32_t(PictureMoney));
                EXPECT_TRUE(read.Load(io));
            }
            EXPECT_EQ(read.Text, "999.999,99");
            EXPECT_TRUE(read.AutoFill);
            EXPECT_STREQ(read.Symbol, "kr.");
            EXPECT_EQ(read.Placement, placement) << (profile ? "profile" : "binary");
        }
    }
}

TEST(TMoneyPicture, ALongerStoredSymbolIsCut)
{
    std::stringstream bytes;
    {
        TIO io;
        io.AttachSingleOutStream(&bytes);
        io.Open();
        // The record is written by hand in the order Load reads it, without the leading kind,
        // which is why no ReadInt comes before Load below.
        io.WriteString("InPicture", "9.99");
        io.WriteBool("InAutoFill", false);
        io.WriteCString("InSymbol", "FRANCS", true);
        io.WriteInt("InPlacement", 3);
        io.Close();
    }
    TIO io;
    io.AttachSingleInStream(&bytes);
    io.Open();
    TMoneyPicture p;
    p.Load(io);
    EXPECT_STREQ(p.Symbol, "FRAN");
    // The placement follows the symbol in the stream, so reading 3 here shows that all of "FRANCS"
    // was consumed although four characters were kept.
    EXPECT_EQ(p.Placement, 3);
}

} // namespace

}  // namespace t_money_picture_test
