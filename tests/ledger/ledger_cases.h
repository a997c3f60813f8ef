#pragma once
// The entry engine's tests that hold for every ledger run once per ledger:
// the profile, the company fixture, a sample document for the fixture's
// first party and the names the tests read back.

#include <QString>

#include "ledger/entry.h"
#include "runtime/db/database.h"

struct TLedgerCase {
  QString Name;  // "Payables", "Receivables"
  const TLedgerProfile& Profile;
  void (*CreateCompany)(Database& db);
  // A purchase (sale) of the party `Party`: line 1 on the control account,
  // line 2 on the first default account.
  TEntryDocument (*Sample)(const QString& invoice, Currency amount);
  QString Party;
};

const TLedgerCase& PayablesCase();
const TLedgerCase& ReceivablesCase();
// By name; the payables case for any other name.
const TLedgerCase& LedgerCaseNamed(const QString& name);
