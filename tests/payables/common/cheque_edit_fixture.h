#pragma once
// The cheque editor's tests: the payables company of payables_fixture.h with
// its bank accounts, the discount account 5002 (`Ctrl_ap_disb_accnt2`) and a
// supplier "ODD" whose currency (7) has no payables account; and the editor
// on its two data sources.

#include <QString>
#include <memory>

#include "payables/common/cheque_edit.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/forms/data_source.h"
#include "runtime/settings/currency.h"

void CreateChequeEditCompany(Database& db);

// The same company for recurring cheques: bank slot 2 (currency 1) holds
// account 1010, the unit words of currencies 0 to 4 are "Dollars",
// "Pounds", "Euros", "Yen", "Pesos" (`Ctrl_dollars1` .. 5).
void CreateRecurringChequeCompany(Database& db);

// A payables transaction of `supplier` (purchase type "1" dated
// 2024-03-15, due 2024-04-14).
void AddPayables(Database& db, const QString& supplier, const QString& invoice, Currency amount,
                 const QString& ref = QString());

// The editor of session `sessionNo` on `db` (language 1) under `policy`,
// its waits served by `wait`.
struct TChequeEditSession {
  TChequeEditSession(Database& db, int sessionNo, TRetryWait& wait, TChequeEditPolicy policy = PendingChequePolicy());
  ~TChequeEditSession();
  TDataSource header, lines;
  std::unique_ptr<TChequeEditor> editor;
};
