/*
 * Builds the filtered cursor of the recurring cheque list and creates the data module's tables.
 * SelectRecurringCheques always filters on the bank account and adds a bound condition for each
 * supplier bound that is given, joined with AND. With From "A100" and an empty To, the filter
 * reads "Apchqh_accnt2 = ? AND Apchqh_fou >= ?" bound to the account and "A100".
 */
#include "payables/chqrecurlist/chqrecurlist_dm.h"

#include <QStringList>
#include <QVariantList>

#include "runtime/db/table.h"

void SelectRecurringCheques(Table& recchqh, const TRecurringChequeSelection& s) {
  QStringList conditions{QStringLiteral("Apchqh_accnt2 = ?")};
  QVariantList params{s.Bank.Account};
  if (!s.FromSupplier.isEmpty()) {
    conditions << QStringLiteral("Apchqh_fou >= ?");
    params << s.FromSupplier;
  }
  if (!s.ToSupplier.isEmpty()) {
    // A cheque without a supplier sorts before any code: kept by an open From.
    conditions << QStringLiteral("(Apchqh_fou <= ? OR Apchqh_fou IS NULL)");
    params << s.ToSupplier;
  }
  // Read-only is set before the cursor opens, and the filter is applied after it.
  recchqh.SetReadOnly(true);
  recchqh.Open();
  recchqh.SetFilter(conditions.join(QLatin1String(" AND ")), params);
}

Tchqrecurlist_dm::Tchqrecurlist_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("chqrecurlist_dm"));
}
Tchqrecurlist_dm::~Tchqrecurlist_dm() = default;

void Tchqrecurlist_dm::CreateTables() {
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Glm = AddTable(QStringLiteral("glm"));
}
