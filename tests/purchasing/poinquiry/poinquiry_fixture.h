#pragma once
// A company with purchase orders for the inquiry's tests: the payables
// fixture (suppliers ACME, home currency, e-mail a@b.ca, and EURO, currency
// 2, sign "€") and three orders of kind "2":
//   "9"   ACME, ship to "North Dock", total 10.00, dated 2026-03-15
//   "10"  EURO, ship to "South Dock", total 1,234.50, dated 2026-03-16,
//         with a line L01/P1 "Bolts" (10 ordered, 4 received at 2.5,
//         total 25.00, expected 2026-04-01) and a comment line
//         "Deliver before noon"
//   "100" GONE (a supplier not on file), ship to "West Yard", total 5.00

#include "runtime/db/database.h"

void CreateOrdersCompany(Database& db);
