/*
 * Checks that the help file name given at initialisation can be read back.
 */
#include "components/lgood/LGood.h"

#include <gtest/gtest.h>

namespace l_good_test {

TEST(LGood, InitRemembersTheHelpFile)
{
    InitGoodiesLibrary("kdeng.chm", nullptr, nullptr);
    EXPECT_STREQ(GoodiesHelpFile(), "kdeng.chm");
}

}  // namespace l_good_test
