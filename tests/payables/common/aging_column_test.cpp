/*
 * Checks both forms of AgingColumn, four limits or a braced list: the result is the first limit at
 * or above the age, else 5.
 */
#include "ledger/aging.h"

#include <gtest/gtest.h>

TEST(AgingColumnTest, FirstLimitThatHoldsTheAgeElseTheFifth)
{
    struct Case { int age; int column; };
    const Case cases[] = {{-5, 1}, {0, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}, {90, 3},
                          {100, 4}, {120, 4}, {121, 5}, {10000, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(AgingColumn(c.age, 30, 60, 90, 120), c.column) << "age " << c.age;
        EXPECT_EQ(AgingColumn(c.age, {30, 60, 90, 120}), c.column) << "age " << c.age;
    }
    // Limits out of order: the first one that holds wins.
    EXPECT_EQ(AgingColumn(45, 60, 30, 90, 120), 1);
    // Age 5 exceeds all four zero limits, so column 5.
    EXPECT_EQ(AgingColumn(5, 0, 0, 0, 0), 5);
}
