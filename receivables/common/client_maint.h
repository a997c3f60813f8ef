#pragma once
// The client file's maintenance: the maintenance engine (ledger/maint.h)
// configured for `cli`. The checks before a post, the insertion
// defaults, the field exits, the deletion check on `car` and `carh`, and the
// screen values of the price-list and currency combos, the copies spin box
// and the invoice format.

#include <QList>
#include <QString>

#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"

// The tables the profile reads, opened by the caller: `ctrl` on its row,
// `glm`, `slsm`, `arterr`, `arterms` and `cli` (a cursor other than the
// edited one) on their primary index, `car` and `carh` on "ByClient".
struct TClientMaintTables {
  Table* Ctrl = nullptr;
  Table* Glm = nullptr;
  Table* Slsm = nullptr;
  Table* Arterr = nullptr;
  Table* Arterms = nullptr;
  Table* Clients = nullptr;
  Table* Car = nullptr;
  Table* Carh = nullptr;
};

// What the combos list (PriceListChoices, CurrencyChoices); a new client
// gets the first entry of each.
struct TClientMaintChoices {
  QList<TNumberedChoice> PriceLists;
  QList<TNumberedChoice> Currencies;
};

// Object names of the maintenance form that the outcomes, field exits and
// screen values name.
namespace ClientMaint {
inline const QString kGeneralPage = QStringLiteral("TabSheet1");
inline const QString kControlPage = QStringLiteral("TabSheet2");
inline const QString kCode = QStringLiteral("Edit_account");
inline const QString kName = QStringLiteral("Edit_desc");
inline const QString kEmail = QStringLiteral("Edit_email");
inline const QString kPostalCode = QStringLiteral("Edit_postal_code");
inline const QString kNavigator = QStringLiteral("DBNavigator1");
inline const QString kLanguage = QStringLiteral("Edit_language");
inline const QString kTerritory = QStringLiteral("Edit_terr");
inline const QString kTerms = QStringLiteral("Edit_terms");
inline const QString kSalesrep = QStringLiteral("Edit_salesrep");
inline const QString kBillTo = QStringLiteral("Edit_charge_to");
inline const QString kAccounts[3] = {QStringLiteral("Edit_accnt1"), QStringLiteral("Edit_accnt2"),
                                     QStringLiteral("Edit_accnt3")};
inline const QString kPriceList = QStringLiteral("ComboBox1");
inline const QString kCurrency = QStringLiteral("ComboBox2");
inline const QString kCopies = QStringLiteral("SpinEdit1");
inline const QString kFormat = QStringLiteral("Format");

// Message lines.
enum Line {
  NoSalesrep = 0,
  NoPostalCode = 1,
  NoTerms = 2,
  HasTransactions = 3,
  UnknownTerritory = 4,
  UnknownTerms = 5,
  UnknownSalesrep = 6,
  UnknownBillTo = 7,
  NoAccount = 8,
  ListCaption = 9,
  NoEmail = 10,
  UnknownCode = 11,
  BadEmail = 12,  // not one plain address: refused when saved and when mailed
  NoMailProgram = 13,
  NoCode = 14,
};
}  // namespace ClientMaint

// The profile. `intlFlag` is the regional settings' international flag: "N"
// (any case) requires a postal code.
TMaintProfile ClientMaintProfile(const TClientMaintTables& tables, const TClientMaintChoices& choices,
                                 const QString& intlFlag);
