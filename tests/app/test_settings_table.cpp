/*
 * Checks that BaudRateTable holds 4800 at index 3 and 115200 at index 10.
 */
#include "base/Settings.h"

#include <gtest/gtest.h>

TEST(BaudRateTable, PositionFourIs4800)
{
    EXPECT_EQ(kelvo::BaudRateTable[3], 4800);
    EXPECT_EQ(kelvo::BaudRateTable[10], 115200);
}
