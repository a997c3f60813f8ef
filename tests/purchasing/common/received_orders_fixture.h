#pragma once
// A small company of purchase orders and their receipts, for the tests of
// the list of orders received (the engine's and the plug-in's).

#include "runtime/db/database.h"

// Suppliers HOME1 (home currency), CUR1 and CUR2, named "Name of " + code;
// stores 1 and 2; orders "5" (CUR1), "9" (HOME1; order line BOL/B100
// "Bolts" of total 30.00), "10" (CUR2; NUT/N100 "Nuts", 50.00), "12" and
// "100" (HOME1). Receipts (slip: order, store, date, lines received):
//  R1: 9, store 2, 2026-03-10, BOL/B100 "bolts" 3 at 10.00 less 20 %, and
//      X/X9 "Extra" (not on the order) 2 at 4.00;
//  R2: 9, 1, 2026-03-05, BOL/B100 "Bolts" 1 at 10.00, and a line without
//      order number;
//  R3: 10, 1, 2026-03-01, NUT/N100 5 at 10.00; R4: 10, 1, 2026-03-31,
//      NUT/N100 none received;
//  R5: 5, 1, 2026-02-28, "Freight" 1 at 1.00 without codes;
//  R6: 12, 1, 2026-04-01, only a line without order number;
//  R7: 100, 1, 2026-04-01, BOL/B100 1 at 2.00 (not on the order);
//  R8: no order number; R9: order "77", not on file.
void CreateReceivedOrdersFixture(Database& db);
