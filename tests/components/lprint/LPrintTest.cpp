/*
 * Checks how the printer component keeps its shared state, the language module and the designer's
 * default, and how it cuts text to a caller's buffer.
 */
#include "components/lprint/LPrint.h"
#include "platform/win/printing/Printers.h"

#include <gtest/gtest.h>

namespace l_print_test {

TEST(LPrint, InitKeepsTheLanguageModule)
{
    int first = 0;
    int second = 0;
    EXPECT_EQ(InitLPrinter(&first), 0);
    EXPECT_TRUE(IsLPrinterStarted());
    EXPECT_EQ(GetLPrinterResourceModule(), &first);
    EXPECT_EQ(InitLPrinter(&second), 0);
    EXPECT_EQ(GetLPrinterResourceModule(), &second);
    // Null replaces the module too, yet the printer stays started.
    EXPECT_EQ(InitLPrinter(nullptr), 0);
    EXPECT_TRUE(IsLPrinterStarted());
    EXPECT_EQ(GetLPrinterResourceModule(), nullptr);
}

TEST(LPrint, DefaultPrinterTextIsCutToTheBuffer)
{
    char text[64];
    EXPECT_EQ(LumoGetDefaultPrinter(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Shelf", "Kavex Label Printer", "FILE:"}));
    ASSERT_TRUE(SetDefaultPrinter("Shelf"));
    // 5 + 1 + 19 + 1 + 5 = 31; the closing null is not counted.
    EXPECT_EQ(LumoGetDefaultPrinter(text, sizeof text), 31);
    EXPECT_STREQ(text, "Shelf,Kavex Label Printer,FILE:");
    char small[6];
    EXPECT_EQ(LumoGetDefaultPrinter(small, sizeof small), 5);
    EXPECT_STREQ(small, "Shelf");
}

TEST(LPrint, TheDesignersDefaultKeepsACopyOfItsDeviceMode)
{
    TDevModeBuffer dm("Shelf", 20);
    dm.Get()->dmOrientation = DMORIENT_LANDSCAPE;
    SetLPrinterDefault("Shelf", dm.Get());
    // Changed after the call, so a stored pointer would show portrait below.
    dm.Get()->dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(GetLPrinterDefaultName(), "Shelf");
    // The 156 bytes of the structure and the 20 extra ones make 176.
    ASSERT_EQ(GetLPrinterDefaultDevMode().Size(), 176u);
    EXPECT_EQ(GetLPrinterDefaultDevMode().Get()->dmOrientation, DMORIENT_LANDSCAPE);
    // An empty name drops the stored mode even though one is passed.
    SetLPrinterDefault("", dm.Get());
    EXPECT_TRUE(GetLPrinterDefaultDevMode().Empty());
}

}  // namespace l_print_test
