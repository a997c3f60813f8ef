#pragma once
// The list of recurring cheques' data module (the company database with the
// control record `ctrl` and the ledger `glm`, opened at activation) and the
// selection the list prints: the recurring cheques (`recchqh`) of one bank
// account, narrowed by a range of supplier codes. No widgets.

#include <QString>

#include "runtime/books/bank_accounts.h"
#include "runtime/forms/module_data.h"

class Table;

// What the user asks for.
struct TRecurringChequeSelection {
  TBankAccount Bank;  // the chosen entry of the bank-account list
  // Supplier codes in byte order. A From given leaves out the cheques
  // without a supplier (every recurring cheque has none); an empty To is
  // open, a To given keeps them.
  QString FromSupplier;
  QString ToSupplier;
};

// Opens `recchqh` (a closed cursor on the recurring cheques, read only) on
// the selected cheques, in their number order: every condition is a bound
// value of the cursor's filter.
void SelectRecurringCheques(Table& recchqh, const TRecurringChequeSelection& selection);

class Tchqrecurlist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqrecurlist_dm(QObject* owner);
  ~Tchqrecurlist_dm() override;

  Table* Ctrl = nullptr;
  Table* Glm = nullptr;

 protected:
  void CreateTables() override;
};
