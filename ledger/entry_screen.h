#pragma once
// The entry screen's document apart from its window: the default accounts
// of the eleven lines, the party's accounts, and the rules of the amount
// cells. Totals are never kept: they are the sums of the lines.

#include <array>

#include "ledger/entry.h"

// What leaving an amount cell may refuse.
enum class TCellRefusal {
  None,
  DebitOnControlLine,   // a debit on the control line of a document that must credit it
  CreditOnControlLine,  // a credit on the control line of a document that must debit it
};

// An amount cell's text: the amount with two decimals at least ("100.00").
QString EntryCellText(Currency value);

class TEntryScreen {
 public:
  explicit TEntryScreen(const TLedgerProfile& profile) : profile_(profile) {}

  TEntryDocument Doc;
  // The ledger's control account of each currency (from `ctrl`).
  std::array<int, 5> Control{};

  // Reset of the lines: line 1 the control account of `currency` (0 when
  // the currency is none of 0 to 4), lines 2 to 9 the control record's
  // default accounts, lines 10 and 11 none; descriptions from `glm`;
  // amounts 0. Reads `Control` from the current row of `ctrl`.
  void ResetLines(Table& ctrl, Table& glm, int currency);
  // Lines 2 to 4 take the party's default accounts 1 to 3 that are not 0.
  void ApplyPartyAccounts(Table& party, Table& glm);
  // Puts an account on a line with its description (empty when the account
  // is not in `glm`); the amounts become 0. `line` is 1 to 11.
  void SetLineAccount(int line, int account, Table& glm);
  // The account chosen or typed on a line: the account and its description
  // change, the amounts typed on the line stay.
  void ChooseLineAccount(int line, int account, Table& glm);

  // Leaving a debit (credit) cell with `value`: the control line of a
  // debit note (payables; a credit note in receivables) takes no debit, nor
  // that of a credit note (payables; a debit note in receivables) a credit:
  // the cell becomes 0 and the refusal is returned. Otherwise the line's
  // other amount becomes 0 and the cell takes the value.
  TCellRefusal SetDebit(int line, Currency value);
  TCellRefusal SetCredit(int line, Currency value);

  bool IsControlAccount(int account) const;
  // The first line without an account (1 to 11); 1 when all have one.
  int FirstEmptyLine() const;

 private:
  TEntryLine& Line(int line);
  TCellRefusal SetAmount(int line, Currency value, bool debit);
  TLedgerProfile profile_;
};
