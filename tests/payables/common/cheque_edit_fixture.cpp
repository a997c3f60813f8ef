/*
 * Builds cheque editor test companies by writing rows straight through Table, editing the first
 * ctrl row in place and appending sup, glm and cap rows. CreateRecurringChequeCompany starts from
 * CreateChequeEditCompany, which starts from CreatePayablesCompany and AddBankAccounts.
 * TChequeEditSession owns an editor bound to its own header and lines sources, and each wait that
 * editor asks for forwards to one borrowed TRetryWait.
 */
#include "tests/payables/common/cheque_edit_fixture.h"

#include <QDate>

#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"

void CreateChequeEditCompany(Database& db) {
  CreatePayablesCompany(db);
  AddBankAccounts(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  // Moves to the first ctrl row and edits it, so the setting changes that row instead of adding
  // one.
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt2")).SetAsInteger(5002);
  ctrl.Post();
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  sup.Append();
  sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("ODD"));
  sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Odd Currency"));
  sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(7);
  sup.Post();
}

void CreateRecurringChequeCompany(Database& db) {
  CreateChequeEditCompany(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt2")).SetAsInteger(1010);
  const char* units[] = {"Dollars", "Pounds", "Euros", "Yen", "Pesos"};
  for (int k = 1; k <= 5; ++k) {
    // k runs 1 to 5 while units is indexed from 0, so Ctrl_dollars1 gets "Dollars" and
    // Ctrl_dollars5 gets "Pesos".
    ctrl.FieldByName(QStringLiteral("Ctrl_dollars%1").arg(k)).SetAsString(QString::fromLatin1(units[k - 1]));
    ctrl.FieldByName(QStringLiteral("Ctrl_cents%1").arg(k)).SetAsString(QStringLiteral("Cents"));
  }
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  glm.Append();
  glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1010);
  glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Bank of currency 1"));
  glm.FieldByName(QStringLiteral("Glm_currency")).SetAsInteger(1);
  glm.Post();
}

void AddPayables(Database& db, const QString& supplier, const QString& invoice, Currency amount, const QString& ref) {
  Table cap(db, QStringLiteral("cap"));
  cap.Open();
  cap.Append();
  cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(supplier);
  cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(invoice);
  cap.FieldByName(QStringLiteral("Cap_ref")).SetAsString(ref);
  cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(QDate(2024, 3, 15));
  cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(QDate(2024, 4, 14));
  cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(QStringLiteral("1"));
  cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(amount);
  cap.Post();
}

namespace {

// Forwards Pause to a wait it only borrows, so every wait the editor creates drives the one test
// wait, which must outlive the editor.
class TLentWait : public TRetryWait {
 public:
  explicit TLentWait(TRetryWait& wait) : wait_(wait) {}
  bool Pause() override { return wait_.Pause(); }

 private:
  TRetryWait& wait_;
};

}  // namespace

TChequeEditSession::TChequeEditSession(Database& db, int sessionNo, TRetryWait& wait, TChequeEditPolicy policy) {
  // header and lines are declared before editor, so both are constructed before the editor is
  // given them.
  editor = std::make_unique<TChequeEditor>(db, std::move(policy), sessionNo, TChequeEditSources{header, lines}, 1,
                                           [&wait] { return std::make_unique<TLentWait>(wait); });
}

TChequeEditSession::~TChequeEditSession() { editor.reset(); }
