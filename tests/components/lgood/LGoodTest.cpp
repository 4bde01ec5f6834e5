#include "components/lgood/LGood.h"

#include <gtest/gtest.h>

TEST(LGood, InitRemembersTheHelpFile)
{
    InitGoodiesLibrary("kdeng.chm", nullptr, nullptr);
    EXPECT_STREQ(GoodiesHelpFile(), "kdeng.chm");
}
