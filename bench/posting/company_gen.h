#pragma once
// A generated company for the benchmarks: the books of the payables test
// fixture (CreatePayablesBooks: control record, periods, chart), `suppliers`
// suppliers "S000001" .. (home currency, due days 30) and `capRows`
// payables transactions spread evenly over them, all written with prepared
// SQL in batches; then the clients and receivables rows of GenerateClients.

#include <QString>

#include "runtime/db/database.h"
#include "runtime/settings/currency.h"

#include "bench/posting/client_gen.h"

struct TGeneratedCompany {
  int Suppliers = 10000;
  int CapRows = 1000000;
  TGeneratedClients Receivables;
};

QString GeneratedSupplierCode(int n);

// Creates the tables (dropping any of the same names first) and fills them.
void GenerateCompany(Database& db, const TGeneratedCompany& size);

// Two bank accounts, 1000 and 1010, as the control record's
// `Ctrl_bank_accnt1` and `Ctrl_bank_accnt2` and in the chart; the
// suppliers' own bank account (`Sup_bank_account`) alternates between them.
void AddGeneratedBankAccounts(Database& db);

// Early-payment discounts: every supplier takes 2 % (1.5 % when its code
// ends in 5 to 9), and the discount account 4200 (`Ctrl_ap_disb_accnt2`,
// in the chart).
void AddGeneratedPaymentDiscounts(Database& db);

// The options of the benchmarks on the generated company: --suppliers N,
// --rows N (payables rows), --clients N, --car-rows N (receivables rows)
// and --docs N (documents posted); false for any other key.
bool ReadGeneratedCompanyOption(const QString& key, const QString& value, TGeneratedCompany& size, int& docs);

// A money value bound as the backend stores it.
QVariant MoneyParam(const Database& db, Currency amount);
