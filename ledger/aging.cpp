/*
 * Both overloads place a transaction's age in one of five aging columns through a single scan.
 */
#include "ledger/aging.h"

int AgingColumn(int age, int limit1, int limit2, int limit3, int limit4)
{
    return AgingColumn(age, std::array<int, 4>{limit1, limit2, limit3, limit4});
}

int AgingColumn(int age, const std::array<int, 4>& limits)
{
    // The first limit at least the age wins, so limits 30, 60, 90 and 120 put age 45 in column 2.
    for (int k = 0; k < 4; ++k)
        if (age <= limits[k])
            return k + 1;
    return 5;
}
