/*
 * Builds each ledger case once, as a function-local static, so every test reads the same object
 * and its Profile reference. LedgerCaseNamed returns the receivables case only on an exact match
 * with its Name; any other text, the empty one included, gives payables.
 */
#include "tests/ledger/ledger_cases.h"

#include "payables/common/payables_profile.h"
#include "receivables/common/receivables_profile.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"

const TLedgerCase& PayablesCase() {
  static const TLedgerCase c{QStringLiteral("Payables"), PayablesProfile(), CreatePayablesCompany, SamplePurchase,
                             QStringLiteral("ACME")};
  return c;
}

const TLedgerCase& ReceivablesCase() {
  static const TLedgerCase c{QStringLiteral("Receivables"), ReceivablesProfile(), CreateReceivablesCompany, SampleSale,
                             QStringLiteral("BOWEN")};
  return c;
}

const TLedgerCase& LedgerCaseNamed(const QString& name) {
  return name == ReceivablesCase().Name ? ReceivablesCase() : PayablesCase();
}
