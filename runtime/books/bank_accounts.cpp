/*
 * Builds the numbered choice lists the modules show: bank accounts from the control record checked
 * against glm, currencies, and price lists. It also maps a list position to the number an entry
 * stands for and back. Blank or unknown entries are skipped, so ChoiceIndex and ChoiceNumber go by
 * each entry's Number, never its position.
 */
#include "runtime/books/bank_accounts.h"

#include "runtime/db/table.h"

QList<TBankAccount> BankAccounts(Table& ctrl, Table& glm) {
  // FindKey searches the current index, so glm is set back to its primary index first. A caller
  // that had it on another index finds it changed.
  if (!glm.IndexName().isEmpty()) glm.SetIndexName(QString());
  QList<TBankAccount> accounts;
  for (int slot = 1; slot <= kBankAccountSlots; ++slot) {
    const int account = ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt%1").arg(slot)).AsInteger();
    // Example: slots 1 and 3 set and slot 2 at 0 give two entries, Slot 1 and Slot 3. The account
    // of currency 2 then sits at position 1.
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

QList<TNumberedChoice> CurrencyChoices(Table& ctrl, const QString& homeText) {
  QList<TNumberedChoice> choices{{homeText, 0}};
  for (int k = 1; k <= 4; ++k) {
    const QString name = ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_name").arg(k)).AsString();
    if (!name.trimmed().isEmpty()) choices.append({name, k});
  }
  return choices;
}

QList<TNumberedChoice> CurrencyChoicesAfter(const QString& firstText, Table& ctrl, const QString& homeText) {
  return QList<TNumberedChoice>{{firstText, -1}} + CurrencyChoices(ctrl, homeText);
}

// Example: print 2 with convert -1 gives 3. Convert 0 gives 1 whatever is printed. Both at -1 give
// 0.
int ReportCurrencySelection(int printNumber, int convertNumber) {
  if (convertNumber >= 0) return convertNumber + 1;
  return printNumber >= 0 ? printNumber + 1 : 0;
}

QList<TNumberedChoice> PriceListChoices(Table& ctrl, Table* ivctrl) {
  QList<TNumberedChoice> choices;
  auto add = [&](Table& t, const QString& prefix, int from, int to) {
    for (int k = from; k <= to; ++k) {
      const QString name = t.FieldByName(prefix + QString::number(k)).AsString();
      if (!name.trimmed().isEmpty()) choices.append({name, k});
    }
  };
  add(ctrl, QStringLiteral("Ctrl_pl_name"), 1, 5);
  // A null ivctrl, or one with no rows (Bof and Eof both true), adds nothing. Its numbers 6 to 9
  // come after ctrl's 1 to 5, so the two never collide.
  if (ivctrl && !(ivctrl->Bof() && ivctrl->Eof())) add(*ivctrl, QStringLiteral("Ivctrl_pl_name"), 6, 9);
  return choices;
}

QList<TNumberedChoice> BankAccountChoices(const QList<TBankAccount>& accounts) {
  QList<TNumberedChoice> choices;
  for (const TBankAccount& a : accounts) choices.append({a.Description, a.Account});
  return choices;
}

int ChoiceIndex(const QList<TNumberedChoice>& choices, int number) {
  for (int i = 0; i < choices.size(); ++i)
    if (choices[i].Number == number) return i;
  return -1;
}

int ChoiceNumber(const QList<TNumberedChoice>& choices, int index, int none) {
  return index >= 0 && index < choices.size() ? choices[index].Number : none;
}
