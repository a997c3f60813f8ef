#pragma once
// The amount of a cheque in words, English or French, as printed on the
// cheque (`Apchqh_desc`). Three modules write it, each with its own rules:
// the copy says whose.

#include <QString>
#include <array>

#include "runtime/settings/currency.h"

class Table;
struct TBankAccount;

enum class TChequeWordsCopy {
  Edit,       // cheque entry editing
  Recurring,  // recurring cheque entries
  DueList,    // the list of cheques to be issued
};

// The currency words of the control record: Units[k] = `Ctrl_dollars<k+1>`,
// Cents[k] = `Ctrl_cents<k+1>`, for currency k (0 to 4).
struct TCurrencyWords {
  std::array<QString, 5> Units;
  std::array<QString, 5> Cents;
};
TCurrencyWords CurrencyWordsFromCtrl(Table& ctrl);

// What chooses the currency words of a cheque.
struct TChequeCurrency {
  bool HasSupplier = false;  // `Apchqh_fou` is not empty
  int SupplierCurrency = 0;  // `Sup_currency` of that supplier
  const TBankAccount* Bank = nullptr;  // the cheque's entry of the bank-account list; null when none
};

// The amount in words, as the cheque prints it: words joined by one blank,
// each number word capitalised ("Two Hundred and Twenty-five Dollars",
// "Deux Cent Vingt-cinq Dollars"); French in its traditional spelling
// ("Quatre-vingts", "Deux Cents" only when they end the number or precede
// "Millions", "Vingt et Un", "Mille" invariable, "Deux Millions de
// Dollars"); the unit and cent words drop their plural s for one ("One
// Dollar", "1 Cent"). Cents-only texts begin with the number ("45 Cents").
// `language` 2 is French, any other English.
//
// The amount is taken rounded to cents (halves away from zero). Words go up
// to 999 999 999.99: a larger whole amount is "Non-Negotiable" ("Non
// Négociable"), as is a negative amount, and for the due list also an
// amount of 0.00 or less; an amount of 0.00 has no words otherwise.
//
// The currency of the words: with a supplier code, the supplier's currency
// (except the recurring copy, which always takes the bank entry's); without
// one, the bank entry's currency, none when there is no entry. The due list
// always takes the supplier's. Cents-only texts in English take the
// supplier's cent word with a supplier code, else that of currency 0; in
// French they say "Cents", except the due list's, which takes the
// supplier's cent word. A currency outside 0 to 4 has no words.
QString AmountInWords(TChequeWordsCopy copy, Currency amount, int language, const TCurrencyWords& words,
                      const TChequeCurrency& currency);

// Writes the amount in words of the current record of `header` (a cheque
// header table in edit or insert) into its `Apchqh_desc`, from its
// `Apchqh_Montant` and `Apchqh_fou`, the words of `ctrl`'s current row, the
// supplier's currency and the cheque's bank entry.
void GetAmtDesc(TChequeWordsCopy copy, Table& header, Table& ctrl, int supplierCurrency, const TBankAccount* bank,
                int language);
