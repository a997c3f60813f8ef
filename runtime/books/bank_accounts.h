#pragma once
// The company's bank accounts as the modules offer them in their bank
// account lists: the control record's `Ctrl_bank_accnt1` .. `Ctrl_bank_accnt5`,
// one per currency (slot k holds the account of currency k - 1). Slots left
// at 0, or naming an account that `glm` does not hold, are skipped, so an
// entry's position in the list says nothing: each entry carries its account,
// its slot and its currency, and callers read them from the entry. The
// currency list is built here too, for every module that offers one.

#include <QList>
#include <QString>

class Table;

struct TBankAccount {
  QString Description;  // `Glm_description`, what the list shows
  int Account = 0;      // `Glm_account`
  int Slot = 0;         // 1 to 5: `Ctrl_bank_accnt<Slot>`
  int Currency() const { return Slot - 1; }  // 0 the home currency, 1 to 4 the foreign ones
};

inline constexpr int kBankAccountSlots = 5;

// The bank accounts of the current row of `ctrl`, in slot order. `glm` is
// searched on its primary index (it is put on it when another is chosen).
QList<TBankAccount> BankAccounts(Table& ctrl, Table& glm);

// The first entry of `account`; null when the list has none.
const TBankAccount* FindBankAccount(const QList<TBankAccount>& accounts, int account);

// An entry of a choice list that stands for a number (a currency, a bank
// account, a price list): what the list shows and the number it stores.
// Entries may be skipped, so a list's position is never taken for the number.
struct TNumberedChoice {
  QString Text;
  int Number = 0;
  bool operator==(const TNumberedChoice&) const = default;
};

// The currency list of the current row of `ctrl`: the home currency
// (`homeText`, number 0), then each `Ctrl_curr<k>_name` that is not blank
// (k = 1 to 4, number k), as named.
QList<TNumberedChoice> CurrencyChoices(Table& ctrl, const QString& homeText);
// A report's currency list: a fixed first entry (`firstText`, number -1:
// "All", "No conversion"), then CurrencyChoices.
QList<TNumberedChoice> CurrencyChoicesAfter(const QString& firstText, Table& ctrl, const QString& homeText);
// The report currency (SetReportCurrency's selection) of a report printed
// in currency `printNumber` and converted to `convertNumber` (-1: all, no
// conversion): the conversion's number + 1, else the printed currency's,
// else 0.
int ReportCurrencySelection(int printNumber, int convertNumber);
// The price lists: each `Ctrl_pl_name<k>` (k = 1 to 5) of the current row
// of `ctrl`, then each `Ivctrl_pl_name<k>` (k = 6 to 9) of the current row
// of `ivctrl` (none when null or empty), that is not blank, number k.
QList<TNumberedChoice> PriceListChoices(Table& ctrl, Table* ivctrl);
// The bank accounts as a choice list: each shows its description and
// stores its account.
QList<TNumberedChoice> BankAccountChoices(const QList<TBankAccount>& accounts);
// The position of the first entry standing for `number`; -1 when none does.
int ChoiceIndex(const QList<TNumberedChoice>& choices, int number);
// The number of the entry at `index`; `none` when no entry is there.
int ChoiceNumber(const QList<TNumberedChoice>& choices, int index, int none = -1);
