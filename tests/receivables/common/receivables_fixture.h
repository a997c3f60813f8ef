#pragma once
// A company folder with every company table (the payables books of
// CreatePayablesBooks), receivables accounts 1200 (home) and 1202 to 1205
// (currencies 1 to 4), sales accounts 4001 to 4008, all in `glm` with
// 4100; the sales representative "R1" and the clients "BOWEN" (home
// currency, due days 30, representative R1), "EUROC" (currency 2, default
// account 4100), "TRIC" (currency 3) and "HELD" (on credit hold).

#include <QString>

#include <memory>
#include <vector>

#include "ledger/entry.h"
#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"

void CreateReceivablesCompany(Database& db);
// On books made by CreatePayablesBooks: the receivables and sales accounts
// in `ctrl` and `glm` (no clients, no representative).
void AddReceivablesAccounts(Database& db);

// A sale of BOWEN, invoice `invoice`, on 2024-03-15, period 9: line 1
// debits the receivables account, line 2 credits 4001.
TEntryDocument SampleSale(const QString& invoice, Currency amount);

// The data root's client territories and terms, created when missing:
// territory "T1"; terms 1 (30 days) and 3 (930 days).
void AddClientTermsAndTerritories(Database& root);

// The client maintenance on a session, as its data modules open it: `cli`
// through a data source, a second cursor on it, `ctrl`, `ivctrl`, `glm`,
// `slsm`, `car` and `carh` of the company, `arterr` and `arterms` of
// `root`; the engine under the client profile with the price lists and
// currencies of the control records and the international flag `intl`,
// every outcome it presents kept in `shown`. `wait` serves every wait of
// the engine.
struct TClientMaintSession {
  TClientMaintSession(Database& db, Database& root, TRetryWait& wait, const QString& intl = QStringLiteral("Y"));
  ~TClientMaintSession();
  Table cli, cli2, ctrl, ivctrl, glm, slsm, car, carh, arterr, arterms;
  TDataSource source;
  QList<TNumberedChoice> priceLists, currencies;
  std::unique_ptr<TMaintEngine> engine;
  std::vector<TMaintOutcome> shown;
};
