#pragma once
// The aging column of an open transaction, one rule for every aging report,
// statement and graph of both ledgers.

#include <array>

// The column (1 to 5) of a transaction `age` days old: the first k of 1 to 4
// whose limit k is at least the age, else 5. The limits are the control
// record's four day limits in column order.
int AgingColumn(int age, int limit1, int limit2, int limit3, int limit4);
int AgingColumn(int age, const std::array<int, 4>& limits);
