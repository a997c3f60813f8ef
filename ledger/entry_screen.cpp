#include "ledger/entry_screen.h"

#include <algorithm>

#include "runtime/settings/exception.h"

namespace {

// Returns an empty text for account 0 or for an account glm cannot find; the lookup moves glm's
// cursor.
QString Description(Table& glm, int account) {
  if (account == 0 || !glm.FindKey({account})) return QString();
  return glm.FieldByName(QStringLiteral("Glm_description")).AsString();
}

}  // namespace

TEntryLine& TEntryScreen::Line(int line) {
  // Lines are numbered 1 to 11 on screen and 0 to 10 in Doc.Lines; any other number throws.
  if (line < 1 || line > kEntryLines) throw Exception(QStringLiteral("There is no distribution line %1.").arg(line));
  return Doc.Lines[static_cast<size_t>(line - 1)];
}

QString EntryCellText(Currency value) {
  QString text = value.ToString();
  const int dot = text.indexOf(QLatin1Char('.'));
  // With no dot, ".00" is appended, so "5" becomes "5.00"; otherwise zeros are added until there
  // are two decimals, so "5.5" becomes "5.50", and three or more decimals stay.
  if (dot < 0) return text + QStringLiteral(".00");
  while (text.size() - dot - 1 < 2) text += QLatin1Char('0');
  return text;
}

void TEntryScreen::ChooseLineAccount(int line, int account, Table& glm) {
  TEntryLine& l = Line(line);
  l.Account = account;
  l.Description = Description(glm, account);
}

void TEntryScreen::SetLineAccount(int line, int account, Table& glm) {
  ChooseLineAccount(line, account, glm);
  TEntryLine& l = Line(line);
  l.Debit = Currency();
  l.Credit = Currency();
}

void TEntryScreen::ResetLines(Table& ctrl, Table& glm, int currency) {
  // Moves to the first row so that both the control accounts and the default accounts are read
  // from it.
  ctrl.First();
  Control = ControlAccounts(ctrl, profile_);
  SetLineAccount(1, currency >= 0 && currency <= 4 ? Control[static_cast<size_t>(currency)] : 0, glm);
  for (int k = 1; k <= 8; ++k)
    SetLineAccount(k + 1, ctrl.FieldByName(profile_.DefaultAccountStem + QString::number(k)).AsInteger(), glm);
  SetLineAccount(10, 0, glm);
  SetLineAccount(11, 0, glm);
}

void TEntryScreen::ApplyPartyAccounts(Table& party, Table& glm) {
  for (int k = 1; k <= 3; ++k) {
    const int account = party.FieldByName(profile_.PartyAccountStem + QString::number(k)).AsInteger();
    // A party field of 0 keeps the default that the reset put on the line.
    if (account != 0) SetLineAccount(k + 1, account, glm);
  }
}

bool TEntryScreen::IsControlAccount(int account) const {
  // Control starts as zeros, so account 0 is excluded explicitly instead of matching a currency
  // with no control account.
  return account != 0 && std::find(Control.begin(), Control.end(), account) != Control.end();
}

int TEntryScreen::FirstEmptyLine() const {
  for (int k = 0; k < kEntryLines; ++k)
    if (Doc.Lines[static_cast<size_t>(k)].Account == 0) return k + 1;
  // Returns 1 when every line has an account, so focus goes back to the top.
  return 1;
}

TCellRefusal TEntryScreen::SetAmount(int line, Currency value, bool debit) {
  TEntryLine& l = Line(line);
  Currency& cell = debit ? l.Debit : l.Credit;
  Currency& other = debit ? l.Credit : l.Debit;
  // Payables: a debit note's control line takes no debit, a credit note's no
  // credit; receivables the other way round.
  const bool refusedType = (profile_.Sign < 0) == debit ? Doc.Type == TEntryType::Debit : Doc.Type == TEntryType::Credit;
  // Only a positive amount is refused; 0 or a negative amount passes even on the control line.
  if (IsControlAccount(l.Account) && refusedType && value > Currency()) {
    cell = Currency();
    return debit ? TCellRefusal::DebitOnControlLine : TCellRefusal::CreditOnControlLine;
  }
  // Typing 0 leaves the other amount as it was; a nonzero value clears it, so the line keeps one
  // side only.
  if (value != Currency()) other = Currency();
  cell = value;
  return TCellRefusal::None;
}

TCellRefusal TEntryScreen::SetDebit(int line, Currency value) { return SetAmount(line, value, true); }
TCellRefusal TEntryScreen::SetCredit(int line, Currency value) { return SetAmount(line, value, false); }
