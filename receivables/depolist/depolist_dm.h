#pragma once
// The list of deposits' data module (the company database with the control
// record `ctrl` and the ledger `glm`, opened at activation) and the
// selection the list prints: the deposits (`concil` rows of type 1) of one
// bank account, narrowed by a range of client codes and of dates. No
// widgets.

#include <QDate>
#include <QString>

#include "runtime/books/bank_accounts.h"
#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"

class Database;

enum class TDepositOrder { Reference, Client, Date, Amount };

// What the user asks for.
struct TDepositSelection {
  TBankAccount Bank;  // the chosen entry of the bank-account list
  // Client codes in byte order: an empty From keeps every deposit (one
  // without a client too), a From given leaves out the empty code; an
  // empty To is open.
  QString FromClient;
  QString ToClient;
  // The date range applies only when both dates are valid.
  QDate FromDate;
  QDate ToDate;
};

// Whether every reference of the selected deposits is digits only (none
// blank): the deposit-number order is then by value. True when none is
// selected. One statement that stops at the first other reference.
bool SelectedReferencesAreDigits(Database& db, const TDepositSelection& selection);

// Sets `concil` (a closed cursor on the deposits' table) to the selected
// deposits in `order` and opens it, reading nothing yet: every condition is
// a bound value of the one statement that reads it. "Deposit number" is by
// value when `digits` (SelectedReferencesAreDigits: "9" before "10" and
// "007"), otherwise in byte order; "Amount" is the largest first, the order
// reversed whole. Ties follow `Concil_seq` (reversed with the amounts).
void SelectDeposits(Table& concil, const TDepositSelection& selection, TDepositOrder order, bool digits);

class Tdepolist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tdepolist_dm(QObject* owner);
  ~Tdepolist_dm() override;

  Table* Ctrl = nullptr;
  Table* Glm = nullptr;

 protected:
  void CreateTables() override;
};
