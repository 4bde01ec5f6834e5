#include "components/lprint/LPrint.h"

#include <gtest/gtest.h>

TEST(LPrint, InitKeepsTheLanguageModule)
{
    int first = 0;
    int second = 0;
    EXPECT_EQ(InitLPrinter(&first), 0);
    EXPECT_TRUE(IsLPrinterStarted());
    EXPECT_EQ(GetLPrinterResourceModule(), &first);
    EXPECT_EQ(InitLPrinter(&second), 0);
    EXPECT_EQ(GetLPrinterResourceModule(), &second);
    EXPECT_EQ(InitLPrinter(nullptr), 0);
    EXPECT_TRUE(IsLPrinterStarted());
    EXPECT_EQ(GetLPrinterResourceModule(), nullptr);
}
