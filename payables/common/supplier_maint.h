#pragma once
// The supplier file's maintenance: the maintenance engine (ledger/maint.h)
// configured for `sup`. The checks before a post, the insertion defaults,
// the deletion check on `cap` and `caph`, and the screen values of the
// currency and bank combos and the copies spin box.

#include <QList>
#include <QString>

#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"

// The tables the profile reads, opened by the caller: `cap` and `caph` on
// their index "BySupplier", `glm` on its primary index, `ctrl` on its row.
struct TSupplierMaintTables {
  Table* Ctrl = nullptr;
  Table* Glm = nullptr;
  Table* Cap = nullptr;
  Table* Caph = nullptr;
};

// Object names of the maintenance form that the outcomes and screen values
// name.
namespace SupplierMaint {
inline const QString kGeneralPage = QStringLiteral("TabSheet1");
inline const QString kControlPage = QStringLiteral("TabSheet2");
inline const QString kCode = QStringLiteral("DBEdit1");
inline const QString kName = QStringLiteral("DBEdit2");
inline const QString kEmail = QStringLiteral("DBEdit25");
inline const QString kNavigator = QStringLiteral("DBNavigator1");
inline const QString kCurrency = QStringLiteral("ComboBox1");
inline const QString kBank = QStringLiteral("ComboBox2");
inline const QString kCopies = QStringLiteral("SpinEdit1");
// The purchase account edits of `Sup_accnt1` .. `Sup_accnt3`.
inline const QString kAccounts[3] = {QStringLiteral("HollenbyDBEdit1"), QStringLiteral("HollenbyDBEdit2"),
                                     QStringLiteral("HollenbyDBEdit3")};

// Message lines.
enum Line {
  NoAccount = 0,
  NoBankAccount = 1,
  HasTransactions = 2,
  ListCaption = 3,
  NoEmail = 4,
  UnknownCode = 5,
  BadEmail = 6,  // not one plain address: refused when saved and when mailed
  NoMailProgram = 7,
  NoCode = 8,
};
}  // namespace SupplierMaint

// The profile: `banks` is the bank combo's list (BankAccountChoices), whose
// first entry a new supplier gets.
TMaintProfile SupplierMaintProfile(const TSupplierMaintTables& tables, const QList<TNumberedChoice>& banks);
