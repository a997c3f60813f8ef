#pragma once
// A company with purchase statistics for the display's tests: the payables
// fixture (suppliers ACME, home currency, and EURO, currency 2, sign "€"),
// products L01/P1 "Bolts" and L02/P2 "Nuts", stores 1 "Main store" and 2
// "North", and rows (amounts as Cost1..):
//   sastats   ACME: 100, blank, 0, 50 (Qty1 10, Qty5 5); EURO: 200 (Qty1 20)
//   sastatp   L01/P1: 40; "ns "/"non-stock": 15 in month 2
//   sastatmp  1/L01/P1: 10; 2/L02/P2: 20
//   sastatsp  ACME/L01/P1: 10; ACME/L02/P2: 30; EURO/L01/P1: months 1..12
//             worth 1..12 (Qty m = m)
// and the archives: sastats1999 ACME 11, sastatp1999 L01/P1 12,
// sastatsp1999 ACME/L01/P1 13, sastatmp1999 1/L01/P1 14, sastats1998
// ACME 9, sastats2001 ACME 77.

#include "runtime/db/database.h"

void CreateStatsCompany(Database& db);
