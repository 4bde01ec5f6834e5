// The parameters of a print request and their text form.
#include "designer/model/label/TProductionParams.h"

#include "designer/model/services/TDeskTop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace t_production_params_test {

namespace {

// Checks how a print parameter record is written as lines of key=value text and read back, and how
// it is tied to the global print-option word. Initialising a record takes defaults from that word
// and reading text writes to it, so the fixture saves and restores it around each test. The tests
// go from the default text through a table of odd inputs to a full round trip and hostile slot
// names.
class ParamsText : public ::testing::Test {
protected:
    void SetUp() override { savedWord = DeskTop.ExpressPrintSettings; }
    void TearDown() override { DeskTop.ExpressPrintSettings = savedWord; }
    int32_t savedWord = 2;
};

TEST_F(ParamsText, TheDefaultRecordWritesEveryKeyInOrder)
{
    DeskTop.ExpressPrintSettings = 0;
    TProductionParams p;
    InitProductionParams(p);
    // The whole string is compared, so the set of keys, their order and the CRLF line ends are all
    // fixed here; a new key has to be added to this text too.
    EXPECT_EQ(ProductionParamsToText(p),
              "SkipLabels=0\r\nNumberOfLabelSets=1\r\nProdKind=0\r\nQuantity=1\r\nnCopies=1\r\nSetupFlags=0\r\n"
              "PrintToFile=0\r\nCanSendRFIDDataToPrinter=1\r\nbUsesRFID=0\r\nUseCurrProdInfo=0\r\nPagesSet=0\r\n"
              "CurrentTab=0\r\nCurrentPrintType=0\r\nCurrentPrintSlot=\r\nbSavePrintMode=0\r\nCloseAfterPrint=0\r\n"
              "ClearValuesAfterPrint=0\r\n");
    // This field has no key in the text, so its default is checked on the record.
    EXPECT_EQ(p.LastPageNumber, -1);

    // The two bits of the global print-option word give their defaults.
    DeskTop.ExpressPrintSettings = 3;
    InitProductionParams(p);
    EXPECT_EQ(p.PrintToFile, 1);
    EXPECT_EQ(p.CloseAfterPrint, 1);
}

struct ReadCase {
    const char* text;
    int32_t quantity;
    int32_t prodKind;
    uint8_t unlimited;
};

class ParamsRead : public ParamsText, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ParamsRead, ReadsKeysCaseInsensitivelyAndKeepsWhatIsMissing)
{
    const ReadCase& c = GetParam();
    // No case has a key for either option bit, so the 0 expected at the end shows that reading
    // really writes the word instead of leaving it at 2.
    DeskTop.ExpressPrintSettings = 2;
    TProductionParams p;
    // 40 differs from the default of 1, so a row that expects 40 proves the old value was kept and
    // not reset.
    p.Quantity = 40;
    p.PrintState = 3;
    p.PrintedSoFar = 17;
    ProductionParamsFromText(p, c.text);
    EXPECT_EQ(p.Quantity, c.quantity) << c.text;
    EXPECT_EQ(p.ProdKind, c.prodKind) << c.text;
    EXPECT_EQ(p.UnlimitedQuantity, c.unlimited) << c.text;
    // Unkeyed fields never change; the global word follows the record.
    EXPECT_EQ(p.PrintState, 3);
    EXPECT_EQ(p.PrintedSoFar, 17);
    EXPECT_EQ(DeskTop.ExpressPrintSettings, 0);
}

// An empty value keeps 40, but one without digits gives 0. Leading blanks are skipped and reading
// stops at the first non-digit, so "  12xyz" gives 12. Values beyond 32 bits stop at the limits,
// the first of two equal keys wins (3, not 9), and keys under another section are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamsRead,
    ::testing::Values(ReadCase{"Quantity=25", 25, 0, 0}, ReadCase{"quantity=7\r\n", 7, 0, 0},
                      ReadCase{"Quantity=", 40, 0, 0}, ReadCase{"Quantity=abc", 0, 0, 0},
                      ReadCase{"Quantity=-5", -5, 0, 0}, ReadCase{"Quantity=  12xyz", 12, 0, 0},
                      ReadCase{"Quantity=99999999999999999999", 2147483647, 0, 0},
                      ReadCase{"Quantity=-99999999999999999999", -2147483647 - 1, 0, 0},
                      ReadCase{"ProdKind=1", 40, 1, 1}, ReadCase{"Unknown=5\nQuantity=3\nQuantity=9", 3, 0, 0},
                      ReadCase{"[Other]\nQuantity=3", 40, 0, 0}, ReadCase{"", 40, 0, 0},
                      ReadCase{"=5\n\n garbage \n", 40, 0, 0}));

TEST_F(ParamsText, AWrittenRecordReadsBackItsKeyedFieldsOnly)
{
    TProductionParams source;
    source.SkipLabels = 3;
    source.NumberOfLabelSets = 2;
    source.ProdKind = 2;
    source.Quantity = -7;
    source.nCopies = 4;
    source.SetupFlags = 9;
    source.PrintToFile = 1;
    // Any nonzero flag is written as 1, so 5 comes back as 1.
    source.bUsesRFID = 5;
    source.CurrentTab = 2;
    source.CurrentPrintType = 6;
    std::strcpy(source.CurrentPrintSlot, "  Slot with spaces  ");
    source.CloseAfterPrint = 1;
    source.ClearValuesAfterPrint = 1;
    const std::string text = ProductionParamsToText(source);
    // The writer keeps the blanks, so their loss in the copy comes from reading.
    EXPECT_NE(text.find("CurrentPrintSlot=  Slot with spaces  \r\n"), std::string::npos);
    EXPECT_NE(text.find("bUsesRFID=1\r\n"), std::string::npos);

    TProductionParams copy;
    copy.PrintState = 2;
    copy.PrintedSoFar = 11;
    copy.CurrentLabelSet = 2;
    ProductionParamsFromText(copy, text);
    EXPECT_EQ(copy.SkipLabels, 3);
    EXPECT_EQ(copy.NumberOfLabelSets, 2);
    EXPECT_EQ(copy.ProdKind, 2);
    EXPECT_EQ(copy.Quantity, -7);
    EXPECT_EQ(copy.nCopies, 4);
    EXPECT_EQ(copy.SetupFlags, 9);
    EXPECT_EQ(copy.PrintToFile, 1);
    EXPECT_EQ(copy.bUsesRFID, 1);
    EXPECT_EQ(copy.CurrentTab, 2);
    EXPECT_EQ(copy.CurrentPrintType, 6);
    // The reader takes values without their surrounding blanks.
    EXPECT_STREQ(copy.CurrentPrintSlot, "Slot with spaces");
    EXPECT_EQ(copy.CloseAfterPrint, 1);
    EXPECT_EQ(copy.ClearValuesAfterPrint, 1);
    EXPECT_EQ(copy.PrintState, 2);
    EXPECT_EQ(copy.PrintedSoFar, 11);
    EXPECT_EQ(copy.CurrentLabelSet, 2);
    // Both bits are set because the text held PrintToFile=1 and CloseAfterPrint=1.
    EXPECT_EQ(DeskTop.ExpressPrintSettings & 3, 3);
}

TEST_F(ParamsText, APrintSlotCannotAddKeysAndLongSlotsAreCut)
{
    TProductionParams source;
    std::strcpy(source.CurrentPrintSlot, "Tray\r\nQuantity=999\nProdKind=1");
    const std::string text = ProductionParamsToText(source);
    // The slot is cut at its first line break. This check on the text is the decisive one:
    // Quantity and ProdKind are written before the slot and the first key wins, so the copy would
    // look right even with the extra lines.
    EXPECT_NE(text.find("CurrentPrintSlot=Tray\r\nbSavePrintMode="), std::string::npos);
    TProductionParams copy;
    ProductionParamsFromText(copy, text);
    EXPECT_EQ(copy.Quantity, 1);
    EXPECT_EQ(copy.ProdKind, 0);
    EXPECT_STREQ(copy.CurrentPrintSlot, "Tray");

    ProductionParamsFromText(copy, "CurrentPrintSlot=" + std::string(5000, 'x'));
    // One byte of the buffer stays reserved for the terminating zero.
    EXPECT_EQ(std::strlen(copy.CurrentPrintSlot), size_t(ProductionPrintSlotSize - 1));
}

} // namespace

}  // namespace t_production_params_test
