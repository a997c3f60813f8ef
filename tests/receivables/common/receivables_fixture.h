#pragma once
// A company folder with every company table (the payables books of
// CreatePayablesBooks), receivables accounts 1200 (home) and 1202 to 1205
// (currencies 1 to 4), sales accounts 4001 to 4008, all in `glm` with
// 4100; the sales representative "R1" and the clients "BOWEN" (home
// currency, due days 30, representative R1), "EUROC" (currency 2, default
// account 4100), "TRIC" (currency 3) and "HELD" (on credit hold).

#include <QString>

#include "ledger/entry.h"
#include "runtime/db/database.h"

void CreateReceivablesCompany(Database& db);
// On books made by CreatePayablesBooks: the receivables and sales accounts
// in `ctrl` and `glm` (no clients, no representative).
void AddReceivablesAccounts(Database& db);

// A sale of BOWEN, invoice `invoice`, on 2024-03-15, period 9: line 1
// debits the receivables account, line 2 credits 4001.
TEntryDocument SampleSale(const QString& invoice, Currency amount);
