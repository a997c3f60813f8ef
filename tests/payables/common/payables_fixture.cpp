/*
 * Builds the payables test company on a database. CreatePayablesBooks lays down the shared books,
 * adds any missing company tables, fills the first control record with payables and purchase
 * accounts, and adds a chart entry for each. CreatePayablesCompany adds two suppliers on top of
 * those books, and AddBankAccounts then edits the same control record and chart. SamplePurchase
 * builds a balanced two-line document in memory only. TSupplierMaintSession opens the supplier
 * tables and runs a maintenance engine whose waits forward, through BorrowedWait, to a wait that
 * the caller owns.
 */
#include "tests/payables/common/payables_fixture.h"

#include "payables/common/supplier_maint.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/table.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/runtime/db/db_test_config.h"

void CreatePayablesBooks(Database& db) {
  CreateBooks(db);
  // Only missing tables are created, so the tables CreateBooks already made keep their rows.
  for (const TTableDef& def : CompanyTableDefs())
    if (!db.TableExists(def.Name)) db.CreateTable(def);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  // Edits the first control record, so CreateBooks must already have written one.
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_accnt")).SetAsInteger(2100);
  // With c running from 2 to 5 this gives Ctrl_ap_curr2 = 2102 through Ctrl_ap_curr5 = 2105.
  for (int c = 2; c <= 5; ++c) ctrl.FieldByName(QStringLiteral("Ctrl_ap_curr%1").arg(c)).SetAsInteger(2100 + c);
  // With k running from 1 to 8 this gives purchase accounts 5001 to 5008.
  for (int k = 1; k <= 8; ++k) ctrl.FieldByName(QStringLiteral("Ctrl_ap_purch_accnt%1").arg(k)).SetAsInteger(5000 + k);
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  QList<int> accounts{1000, 2100, 2102, 2103, 2104, 2105, 5100};
  for (int k = 1; k <= 8; ++k) accounts.append(5000 + k);
  for (int account : accounts) {
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(account);
    // Each description reads "Account <n>", and the entry screen tests expect to find exactly that
    // on a line.
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Account %1").arg(account));
    glm.Post();
  }
}

void CreatePayablesCompany(Database& db) {
  CreatePayablesBooks(db);
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  struct S {
    const char* code;
    const char* name;
    int currency;
    int account1;
  };
  // ACME has currency 0 and no default account, while EURO has currency 2 and default account
  // 5100. Sup_accnt2 is left unset for both.
  for (const S& s : {S{"ACME", "Acme Supplies", 0, 0}, S{"EURO", "Euro Parts", 2, 5100}}) {
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QString::fromLatin1(s.code));
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QString::fromLatin1(s.name));
    sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(s.currency);
    sup.FieldByName(QStringLiteral("Sup_du_days")).SetAsInteger(30);
    sup.FieldByName(QStringLiteral("Sup_accnt1")).SetAsInteger(s.account1);
    for (const char* money : {"Sup_current_bal", "Sup_last_purch", "Sup_purch_mth", "Sup_purch_ytd"})
      sup.FieldByName(QString::fromLatin1(money)).SetAsCurrency(Currency());
    sup.Post();
  }
}

void AddBankAccounts(Database& db) {
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt1")).SetAsInteger(1000);
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt3")).SetAsInteger(1020);
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt4")).SetAsInteger(1030);
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt1")).SetAsInteger(1000);
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  // Account 1000 is not appended again because CreatePayablesBooks already added it. Currency 2
  // gives 1000 + 10 * 2 = 1020, and currency 3 gives 1030.
  for (int currency : {2, 3}) {
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1000 + 10 * currency);
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Bank of currency %1").arg(currency));
    glm.FieldByName(QStringLiteral("Glm_currency")).SetAsInteger(currency);
    glm.Post();
  }
}

TEntryDocument SamplePurchase(const QString& invoice, Currency amount) {
  TEntryDocument doc;
  doc.PartyCode = QStringLiteral("ACME");
  doc.Type = TEntryType::Purchase;
  doc.Invoice = invoice;
  doc.Date = QDate(2024, 3, 15);
  doc.DueDate = QDate(2024, 4, 14);
  doc.Period = 4;
  doc.Lines[0] = {2100, QStringLiteral("Payables"), Currency(), amount};
  doc.Lines[1] = {5001, QStringLiteral("Purchases"), amount, Currency()};
  return doc;
}

namespace {

// A wait that is not the engine's to destroy.
class TBorrowedWait : public TRetryWait {
 public:
  explicit TBorrowedWait(TRetryWait& wait) : wait_(wait) {}
  bool Pause() override { return wait_.Pause(); }

 private:
  // The wrapper holds only a reference, so the engine can destroy its wrapper without destroying
  // the caller's wait. The wait must outlive the engine.
  TRetryWait& wait_;
};

}  // namespace

TMaintWaitFactory BorrowedWait(TRetryWait& wait) {
  // Each call of the factory makes a new wrapper around the same captured wait.
  return [&wait] { return std::make_unique<TBorrowedWait>(wait); };
}

TSupplierMaintSession::TSupplierMaintSession(Database& db, TRetryWait& wait)
    : sup(db, QStringLiteral("sup")),
      sup2(db, QStringLiteral("sup")),
      ctrl(db, QStringLiteral("ctrl")),
      glm(db, QStringLiteral("glm")),
      cap(db, QStringLiteral("cap")),
      caph(db, QStringLiteral("caph")) {
  for (Table* t : {&sup, &sup2, &ctrl, &glm, &cap, &caph}) t->Open();
  // cap and caph are searched by supplier through their BySupplier index.
  cap.SetIndexName(QStringLiteral("BySupplier"));
  caph.SetIndexName(QStringLiteral("BySupplier"));
  // The cursor must be on the control record before BankAccounts reads it.
  ctrl.First();
  banks = BankAccountChoices(BankAccounts(ctrl, glm));
  source.SetDataSet(&sup);
  engine = std::make_unique<TMaintEngine>(SupplierMaintProfile({&ctrl, &glm, &cap, &caph}, banks), source, sup2,
                                          BorrowedWait(wait), std::make_unique<TTestRetryErrors>());
  // Every outcome the engine presents is appended to shown for the tests to inspect.
  engine->SetPresenter([this](const TMaintOutcome& o) { shown.push_back(o); });
  sup.First();
  // AfterScroll is called after First, so the engine starts from the first supplier record.
  engine->AfterScroll();
}

TSupplierMaintSession::~TSupplierMaintSession() {
  // The engine is destroyed while source still points at sup, and source is detached afterwards.
  engine.reset();
  source.SetDataSet(nullptr);
}
