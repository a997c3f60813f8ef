#include "runtime/books/bank_accounts.h"

#include "runtime/db/table.h"

QList<TBankAccount> BankAccounts(Table& ctrl, Table& glm) {
  if (!glm.IndexName().isEmpty()) glm.SetIndexName(QString());
  QList<TBankAccount> accounts;
  for (int slot = 1; slot <= kBankAccountSlots; ++slot) {
    const int account = ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt%1").arg(slot)).AsInteger();
    if (account == 0 || !glm.FindKey({account})) continue;
    accounts.append(TBankAccount{glm.FieldByName(QStringLiteral("Glm_description")).AsString(), account, slot});
  }
  return accounts;
}

const TBankAccount* FindBankAccount(const QList<TBankAccount>& accounts, int account) {
  for (const TBankAccount& entry : accounts)
    if (entry.Account == account) return &entry;
  return nullptr;
}
