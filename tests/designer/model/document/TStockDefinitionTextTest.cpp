/*
 * Checks how stock definition text made of key=value lines is read as integers, decimals, units
 * and strings, and how quoted name lists are built and split again. A parameterised suite covers
 * the integer rules and two plain tests cover the rest. The inputs are literals built inside the
 * cases, so no state passes from one test to another.
 */
#include "designer/model/document/TStockDefinitionText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace t_stock_definition_text_test {

namespace {

struct IntCase {
    const char* text;
    const char* key;
    int def;
    int expected;
};

class StockTextInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(StockTextInt, FollowsTheProfileRules)
{
    const IntCase& c = GetParam();
    EXPECT_EQ(TStockDefinitionText(c.text).Int(c.key, c.def), c.expected) << c.text;
}

// A value that is present but starts with no accepted number reads 0 and not the default: "+5"
// with default 7 gives 0. An empty value or a missing key gives the default. A section line ends
// the reading, so WEBX below [Next] counts as missing and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, StockTextInt,
    ::testing::Values(IntCase{"WEBX=3\r\n", "WEBX", 0, 3}, IntCase{"  webx  =  4  \r\n", "WEBX", 0, 4},
                      IntCase{"WEBX=12abc\r\n", "WEBX", 0, 12}, IntCase{"WEBX=+5\r\n", "WEBX", 7, 0},
                      IntCase{"WEBX=-8\r\n", "WEBX", 0, -8}, IntCase{"WEBX=\r\n", "WEBX", 9, 9},
                      IntCase{"Other=1\r\n", "WEBX", 9, 9}, IntCase{"", "StockFlags", -1, -1},
                      IntCase{"[Next]\r\nWEBX=3\r\n", "WEBX", 1, 1}, IntCase{"WEBX=\"6\"\r\n", "WEBX", 0, 6}));

TEST(StockText, DecimalsTextsAndUnits)
{
    const TStockDefinitionText d("UnitType=2\r\nULabelSizeX= 2.5 \r\nLabelSizeX=9000\r\nUGapX=abc\r\n"
                                 "URadiusX=1e400\r\nDescription=\"Quoted text\"\r\nUnitTypeBig=7\r\n");
    EXPECT_DOUBLE_EQ(d.Decimal("ULabelSizeX"), 2.5);
    EXPECT_DOUBLE_EQ(d.Decimal("UGapX"), 0.0) << "no number reads 0";
    EXPECT_DOUBLE_EQ(d.Decimal("URadiusX"), 0.0) << "out of range reads 0";
    EXPECT_TRUE(std::isnan(d.Decimal("UMissing", std::nan(""))));
    const TUnit width = d.Unit("ULabelSizeX", d.UnitType(3), 300);
    EXPECT_EQ(width.UnitType, 2);
    EXPECT_DOUBLE_EQ(width.Value, 2.5) << "independent of LabelSizeX";
    EXPECT_EQ(d.Text("Description", ""), "Quoted text");
    // Unit types outside 0 to 3 move to the nearer end: 7 gives 3 and -2 gives 0. The argument
    // counts just when the key is missing.
    EXPECT_EQ(TStockDefinitionText("UnitType=7\r\n").UnitType(0), 3);
    EXPECT_EQ(TStockDefinitionText("UnitType=-2\r\n").UnitType(1), 0);
    EXPECT_EQ(TStockDefinitionText("").UnitType(1), 1);
    EXPECT_DOUBLE_EQ(ReadStockDecimal("1,5"), 1.0) << "the decimal point is a point";
}

TEST(StockNameList, StopsAtTheFirstEmptyFieldAndUndoublesQuotes)
{
    EXPECT_EQ(ReadStockNameList("\"A\",\"\",\"C\","), (std::vector<std::string>{"A"}));
    EXPECT_EQ(ReadStockNameList(""), (std::vector<std::string>{}));
    const std::string list = StockNameListEntry("Say \"hi\", you") + StockNameListEntry("a/b");
    EXPECT_EQ(list, "\"Say \"\"hi\"\", you\",\"a/b\",");
    EXPECT_EQ(ReadStockNameList(list), (std::vector<std::string>{"Say \"hi\", you", "a/b"}));
    EXPECT_EQ(ReadStockNameList("\"A\r\",\"B\","), (std::vector<std::string>{"A\r", "B"}))
        << "inside quotes a carriage return is kept";
    // Outside quotes a carriage return separates names as a comma does.
    EXPECT_EQ(ReadStockNameList("A\rB,C,"), (std::vector<std::string>{"A", "B", "C"}));
}

} // namespace

}  // namespace t_stock_definition_text_test
