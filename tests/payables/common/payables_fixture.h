#pragma once
// A company folder with every company table (the shared books of
// CreateBooks: payables period 4, and the other company tables), a control record whose
// payables accounts are 2100 (home) and 2102 to 2105 (currencies 1 to 4),
// purchase accounts 5001 to 5008, a chart `glm` holding those and 1000,
// period names "Period <n>", and the suppliers "ACME" (home currency, due days 30) and "EURO"
// (currency 2, default account 5100).

#include <QString>

#include <memory>
#include <vector>

#include "ledger/entry.h"
#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"

void CreatePayablesCompany(Database& db);
// The same without suppliers.
void CreatePayablesBooks(Database& db);

// Bank accounts: 1000 (home currency, `Ctrl_bank_accnt1`, already in the
// chart, its currency blank), 1020 (currency 2, `Ctrl_bank_accnt3`) and 1030
// (currency 3, `Ctrl_bank_accnt4`), in the chart with their currencies; the
// first default disbursement account is 1000.
void AddBankAccounts(Database& db);

// A purchase of ACME, invoice `invoice`, on 2024-03-15, period 4: line 1
// credits the payables account, line 2 debits 5001.
TEntryDocument SamplePurchase(const QString& invoice, Currency amount);

// The maintenance engine's waits, each serving through `wait`.
TMaintWaitFactory BorrowedWait(TRetryWait& wait);

// The supplier maintenance on a session, as its data module opens it: `sup`
// through a data source, a second cursor on it, `ctrl`, `glm`, `cap` and
// `caph`; the engine under the supplier profile with the bank list of the
// control record, every outcome it presents kept in `shown`. `wait` serves
// every wait of the engine.
struct TSupplierMaintSession {
  TSupplierMaintSession(Database& db, TRetryWait& wait);
  ~TSupplierMaintSession();
  Table sup, sup2, ctrl, glm, cap, caph;
  TDataSource source;
  QList<TNumberedChoice> banks;
  std::unique_ptr<TMaintEngine> engine;
  std::vector<TMaintOutcome> shown;
};
