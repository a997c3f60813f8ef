/*
 * Turns a deposit selection into conditions over `concil` with bound values, in the same order as
 * their placeholders. The same conditions serve the check on references and the cursor the report
 * reads, so both see the same deposits. The data module adds only the `ctrl` and `glm` tables.
 */
#include "receivables/depolist/depolist_dm.h"

#include <QStringList>
#include <QVariantList>

#include "runtime/books/number_text.h"

namespace {

// The conditions of the selection over `concil`, with their bound values.
QString Conditions(const TDepositSelection& s, QVariantList& params) {
  // Deposit type and bank account always apply. The other conditions are added only for the bounds
  // the user filled in.
  QStringList conditions{QStringLiteral("Concil_type = ?"), QStringLiteral("Concil_account = ?")};
  params << 1 << s.Bank.Account;
  if (!s.FromClient.isEmpty()) {
    conditions << QStringLiteral("Concil_fou_cli_emp >= ?");
    params << s.FromClient;
  }
  if (!s.ToClient.isEmpty()) {
    // A deposit without a client sorts before any code: kept by an open From.
    conditions << QStringLiteral("(Concil_fou_cli_emp <= ? OR Concil_fou_cli_emp IS NULL)");
    params << s.ToClient;
  }
  // One date alone is ignored; both bounds are inclusive.
  if (s.FromDate.isValid() && s.ToDate.isValid()) {
    conditions << QStringLiteral("Concil_date >= ?") << QStringLiteral("Concil_date <= ?");
    params << s.FromDate << s.ToDate;
  }
  return conditions.join(QLatin1String(" AND "));
}

const QString kReference = QStringLiteral("Concil_reference");

}  // namespace

bool SelectedReferencesAreDigits(Database& db, const TDepositSelection& selection) {
  QVariantList params;
  // ltrim(text, digits) leaves what follows the leading digits.
  const QString other = QStringLiteral(" AND (Concil_reference IS NULL OR Concil_reference = '' OR "
                                       "ltrim(Concil_reference, '0123456789') <> '')");
  Table check(db, QStringLiteral("concil"));
  check.SetReadOnly(true);
  check.SetKeysetOnly(true);
  check.SetFieldsRead({kReference});
  check.Open();
  // The extra clause matches a null or empty reference, or one with text after its leading digits.
  // "0042" leaves '' and passes, while "42A" leaves "A" and is found.
  check.SetFilter(Conditions(selection, params) + other, params);
  bool found = false;
  // At most one row is visited. Any match makes the answer false, and no selected deposit leaves
  // it true.
  check.VisitRows(TRowsFrom::First, {}, 1, [&] { found = true; });
  return !found;
}

void SelectDeposits(Table& concil, const TDepositSelection& selection, TDepositOrder order, bool digits) {
  QVariantList params;
  const QString conditions = Conditions(selection, params);
  concil.SetTableName(QStringLiteral("concil"));
  concil.SetReadOnly(true);
  concil.SetKeysetOnly(true);  // nothing is read before the report's first row
  concil.Open();
  switch (order) {
    case TDepositOrder::Reference:
      // Only the reference order can be by value, and only when `digits`. A flag of 0 keeps byte
      // order.
      concil.SetIndexFieldNames({kReference}, digits ? kNumberValueOrder : 0);
      break;
    case TDepositOrder::Client: concil.SetIndexFieldNames({QStringLiteral("Concil_fou_cli_emp")}); break;
    case TDepositOrder::Date: concil.SetIndexFieldNames({QStringLiteral("Concil_date")}); break;
    // Descending puts the largest amount first.
    case TDepositOrder::Amount: concil.SetIndexFieldNames({QStringLiteral("Concil_montant")}, ixDescending); break;
  }
  // The filter and its bound values are set once the cursor is open and ordered.
  concil.SetFilter(conditions, params);
}

Tdepolist_dm::Tdepolist_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("depolist_dm")); }
Tdepolist_dm::~Tdepolist_dm() = default;

void Tdepolist_dm::CreateTables() {
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Glm = AddTable(QStringLiteral("glm"));
}
