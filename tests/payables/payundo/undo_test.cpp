// The undo of payables transactions without a window, on both backends:
// what an undo removes, archives and gives back, its refusals, the limits
// of what it takes, its failure and its wait for a supplier held
// elsewhere. Documents are posted through the entry and payment postings.

#include <QProcess>
#include <functional>

#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "payables/payundo/undo_service.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

const QDate kBought(2024, 3, 15);
const QDate kPaid(2024, 3, 20);

// Every table an undo reads or writes.
const std::initializer_list<const char*> kTables{"cap",   "caph",     "sup",      "concil",   "tjlh",        "tjld",
                                                 "gla",   "glm",      "apori",    "cdorihdr", "cdoridet",    "apchqd",
                                                 "cpayundo", "glundoap", "aporidel", "cdorihdrdel", "cdoridetdel"};

class UndoTest : public PaymentEngineTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreatePayablesCompany(*db_);
    AddBankAccounts(*db_);
    StartEngine(PayablesPaymentProfile());
    undo_ = std::make_unique<TUndoService>(*db_);
  }
  void TearDown() override {
    undo_.reset();
    PaymentEngineTest::TearDown();
  }

  // A purchase of `supplier` posted through the entry posting.
  void Purchase(const char* invoice, const char* amount, const char* supplier = "ACME", const QDate& date = kBought) {
    TEntryDocument doc = SamplePurchase(QLatin1String(invoice), C(amount));
    doc.PartyCode = QLatin1String(supplier);
    doc.Date = date;
    TEntryPosting(*db_, PayablesProfile()).Post(doc, wait_);
  }
  // A payment of ACME's invoices, posted through the payment posting:
  // the payables account debited, the bank 1000 credited.
  void Pay(const char* reference, std::initializer_list<std::pair<const char*, const char*>> invoices,
           const QDate& date = kPaid) {
    Choose(QStringLiteral("ACME"));
    Currency total;
    for (const auto& [invoice, amount] : invoices) {
      PaymentEngineTest::Pay(invoice, amount);
      total += C(amount);
    }
    Line(1, total.ToString().toLatin1().constData(), "0");
    Line(2, "0", total.ToString().toLatin1().constData());
    TPaymentDocument doc;
    doc.PartyCode = QStringLiteral("ACME");
    doc.Reference = QLatin1String(reference);
    doc.Date = date;
    doc.Comment = QStringLiteral("Cheque");
    doc.Period = 4;
    posting_->Post(doc, *work_, wait_);
    work_->Empty();
  }
  void Exec(const QString& sql) {
    Query q(*db_, sql);
    q.ExecSql();
  }
  // The general ledger posted the journal of `reference`: its lines moved
  // to `gla` in `period`, with the account balances of that period.
  void PostToLedger(const char* reference, int period) {
    Table tjld(*db_, QStringLiteral("tjld")), gla(*db_, QStringLiteral("gla")), glm(*db_, QStringLiteral("glm"));
    for (Table* t : {&tjld, &gla, &glm}) t->Open();
    for (tjld.First(); !tjld.Eof(); tjld.Next()) {
      if (tjld.FieldByName(QStringLiteral("Tjld_reference")).AsString() != QLatin1String(reference)) continue;
      const int account = tjld.FieldByName(QStringLiteral("Tjld_account")).AsInteger();
      const Currency amount =
          tjld.FieldByName(QStringLiteral("Tjld_debit")).AsCurrency() - tjld.FieldByName(QStringLiteral("Tjld_credit")).AsCurrency();
      Gla(gla, reference, tjld.FieldByName(QStringLiteral("Tjld_date")).AsDate(), period,
          tjld.FieldByName(QStringLiteral("Tjld_journal")).AsInteger(), account, amount);
      if (period >= 1 && period <= 14) AddToBalance(account, period, amount);
    }
    Exec(QStringLiteral("DELETE FROM tjld WHERE tjld_reference = '%1'").arg(QLatin1String(reference)));
    Exec(QStringLiteral("DELETE FROM tjlh WHERE tjlh_reference = '%1'").arg(QLatin1String(reference)));
  }
  void AddToBalance(int account, int period, Currency amount) {
    Table glm(*db_, QStringLiteral("glm"));
    glm.Open();
    if (!glm.FindKey({account})) return;
    glm.Edit();
    TField& balance = glm.FieldByName(QStringLiteral("Glm_current%1").arg(period));
    balance.SetAsCurrency(balance.AsCurrency() + amount);
    glm.Post();
  }
  // Sets `field` in every row of `table`.
  void SetEverywhere(const char* table, const char* field, const QVariant& value) {
    Table t(*db_, QLatin1String(table));
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      t.Edit();
      t.FieldByName(QLatin1String(field)).SetValue(value);
      t.Post();
    }
  }
  static void Gla(Table& gla, const char* reference, const QDate& date, int period, int journal, int account,
                  Currency amount) {
    gla.Append();
    gla.FieldByName(QStringLiteral("Gla_reference")).SetAsString(QLatin1String(reference));
    gla.FieldByName(QStringLiteral("Gla_date")).SetAsDate(date);
    gla.FieldByName(QStringLiteral("Gla_period")).SetAsInteger(period);
    gla.FieldByName(QStringLiteral("Gla_jrnl")).SetAsInteger(journal);
    gla.FieldByName(QStringLiteral("Gla_accnt")).SetAsInteger(account);
    gla.FieldByName(QStringLiteral("Gla_amount")).SetAsCurrency(amount);
    gla.Post();
  }
  QString M(const char* field) { return db_->Dialect().MoneyCount(QLatin1String(field)); }
  QStringList Dump() { return Books(kTables); }
  Currency Supplier(const char* field) {
    return Money(QStringLiteral("SELECT %1 AS v FROM sup WHERE sup_code = 'ACME'").arg(QLatin1String(field)));
  }
  static TUndoRow Row(const char* invoice, const char* ref, const QDate& date, const char* type) {
    return {QStringLiteral("ACME"), QLatin1String(invoice), QLatin1String(ref), date, QLatin1String(type)};
  }
  static TUndoRow PurchaseRow(const char* invoice) { return Row(invoice, "", kBought, "1"); }

  std::unique_ptr<TUndoService> undo_;
};
HB_DB_TEST_SUITE(UndoTest);

// Purchase A paid together with invoice B by one cheque: undoing A takes
// A's rows, the cheque's rows for A and B, both journal entries, the
// reconciliation row and the documents; B's purchase stays. The balance
// and purchase totals drop by what was removed (the last purchase stays);
// every removed row is archived with the user and time of the undo.
TEST_P(UndoTest, PurchasePaidWithAnotherInvoiceGoesWithTheWholeCheque) {
  Purchase("A", "100");
  Purchase("B", "50");
  Pay("CHQ1", {{"A", "100"}, {"B", "20"}});
  ASSERT_EQ(Supplier("sup_current_bal"), C("30"));
  const Currency last = Supplier("sup_last_purch");
  LinkSection.UserName = QStringLiteral("BOB");
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

  EXPECT_EQ(undo_->Undo(PurchaseRow("A"), wait_), 3);

  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice, cap_ref, cap_type, %1 FROM cap").arg(M("cap_amount"))),
            QStringList{"B||1|500000"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjlh_journal, tjlh_reference FROM tjlh")), QStringList{"3|B"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT tjld_reference FROM tjld")), QStringList{"B"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference FROM apori")), QStringList{"B"});
  for (const char* gone : {"concil", "cdorihdr", "cdoridet"})
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(gone))), QStringList()) << gone;
  EXPECT_EQ(Supplier("sup_current_bal"), C("50"));
  EXPECT_EQ(Supplier("sup_purch_mth"), C("50"));
  EXPECT_EQ(Supplier("sup_purch_ytd"), C("50"));
  EXPECT_EQ(Supplier("sup_last_purch"), last);

  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, %1, cap_user FROM cpayundo "
                                "ORDER BY cap_seq")
                     .arg(M("cap_amount"))),
            (QStringList{"ACME|A||2024-03-15|1|1000000|BOB", "ACME|A|CHQ1|2024-03-20|2|-1000000|BOB",
                         "ACME|B|CHQ1|2024-03-20|2|-200000|BOB"}));
  Table archived(*db_, QStringLiteral("cpayundo"));
  archived.Open();
  for (archived.First(); !archived.Eof(); archived.Next()) {
    const QDateTime stamp = archived.FieldByName(QStringLiteral("Cap_stamp")).AsDateTime();
    EXPECT_TRUE(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1)) << stamp.toString().toStdString();
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT gla_reference, gla_date, gla_journal, gla_account, gla_description, %1, %2 FROM glundoap "
                                "ORDER BY gla_inc")
                     .arg(M("gla_debit"), M("gla_credit"))),
            (QStringList{"A|2024-03-15|3|2100|Account 2100|0|1000000", "A|2024-03-15|3|5001|Account 5001|1000000|0",
                         "CHQ1|2024-03-20|4|2100|Account 2100|1200000|0", "CHQ1|2024-03-20|4|1000|Account 1000|0|1200000"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference, supplier FROM aporidel")), QStringList{"A|ACME"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference, supplier FROM cdorihdrdel")), QStringList{"CHQ1|ACME"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT invoice FROM cdoridetdel ORDER BY invoice")), (QStringList{"A", "B"}));
}

// The general ledger has posted the purchase (no journal header): its
// ledger rows are reversed in the balance of their period and archived,
// a debit by its amount and a credit by its negation; a row of an account
// missing from the chart is archived without a description, and a
// receivables row of the same reference and date stays.
TEST_P(UndoTest, PurchasePostedByTheLedgerReversesItsBalances) {
  Purchase("A", "100");
  PostToLedger("A", 4);
  {
    Table gla(*db_, QStringLiteral("gla"));
    gla.Open();
    Gla(gla, "A", kBought, 4, 3, 9999, C("5"));
    Gla(gla, "A", kBought, 4, 3, 5001, C("-5"));
    Gla(gla, "A", kBought, 4, 1, 5002, C("7"));
  }
  AddToBalance(5001, 4, C("-5"));
  AddToBalance(5002, 4, C("7"));
  const QString balances = QStringLiteral("SELECT glm_account, %1, %2 FROM glm WHERE glm_account IN (2100, 5001, 5002) ORDER BY 1")
                               .arg(M("COALESCE(glm_current4, 0)"), M("COALESCE(glm_current3, 0)"));
  ASSERT_EQ(Rows(balances), (QStringList{"2100|-1000000|0", "5001|950000|0", "5002|70000|0"}));

  EXPECT_EQ(undo_->Undo(PurchaseRow("A"), wait_), 1);

  EXPECT_EQ(Rows(balances), (QStringList{"2100|0|0", "5001|0|0", "5002|70000|0"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT gla_jrnl, gla_accnt FROM gla")), QStringList{"1|5002"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT gla_journal, gla_account, gla_description, %1, %2 FROM glundoap ORDER BY gla_inc")
                     .arg(M("gla_debit"), M("gla_credit"))),
            (QStringList{"3|2100|Account 2100|0|1000000", "3|5001|Account 5001|1000000|0", "3|9999||50000|0",
                         "3|5001|Account 5001|0|50000"}));
}

// Each refusal gives its line, and every table is left as it was.
TEST_P(UndoTest, RefusalsChangeNothing) {
  struct TCase {
    const char* name;
    std::function<void()> arrange;
    TUndoRow row;
    TUndoRefusal refusal;
    QString reference;  // named by the refusal
  };
  const auto paidA = [this] {
    Purchase("A", "100");
    Pay("CHQ1", {{"A", "100"}});
  };
  const auto reconciled = [&] {
    paidA();
    SetEverywhere("concil", "Concil_tag", true);
  };
  const auto noConcil = [&] {
    paidA();
    Exec(QStringLiteral("DELETE FROM concil"));
  };
  const TUndoRow payment = Row("A", "CHQ1", kPaid, "2");
  const std::vector<TCase> cases{
      {"reconciled payment", reconciled, payment, TUndoRefusal::NotUndoable, {}},
      {"payment without its reconciliation row", noConcil, payment, TUndoRefusal::NotUndoable, {}},
      {"purchase of a reconciled payment", reconciled, PurchaseRow("A"), TUndoRefusal::NotUndoable, {}},
      {"credit note alone",
       [&] {
         Purchase("A", "100");
         Exec(QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type) "
                             "VALUES ('ACME', 'A', 'CN1', '2024-03-18', '5')"));
       },
       Row("A", "CN1", QDate(2024, 3, 18), "5"), TUndoRefusal::NotUndoable, {}},
      {"invoice on the pending cheque list",
       [&] {
         Purchase("A", "100");
         Exec(QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou, apchqd_invoice) VALUES (1, 'ACME', 'A')"));
       },
       PurchaseRow("A"), TUndoRefusal::NotUndoable, {}},
      {"history row of the reference in another case",
       [&] {
         Purchase("A", "100");
         Pay("CHQ5", {{"A", "40"}});
         Exec(QStringLiteral("INSERT INTO caph (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type) "
                             "VALUES ('ACME', 'Z', 'chq5', '2024-03-20', '2')"));
       },
       Row("A", "CHQ5", kPaid, "2"), TUndoRefusal::NotUndoable, {}},
      {"ledger row of period 15",
       [&] {
         Purchase("A", "100");
         PostToLedger("A", 15);
       },
       PurchaseRow("A"), TUndoRefusal::PeriodOutside, QStringLiteral("A")},
      {"another supplier's invoice under the shared header",
       [&] {
         Exec(QStringLiteral("UPDATE sup SET sup_currency = 0 WHERE sup_code = 'EURO'"));
         Purchase("A", "100");
         Purchase("A", "30", "EURO");
       },
       PurchaseRow("A"), TUndoRefusal::SharedEntry, QStringLiteral("A")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : kTables)
      if (QLatin1String(t) != QLatin1String("sup") && QLatin1String(t) != QLatin1String("glm"))
        Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    Exec(QStringLiteral("UPDATE sup SET sup_current_bal = 0, sup_purch_mth = 0, sup_purch_ytd = 0"));
    c.arrange();
    const QStringList before = Dump();
    const TUndoCheck check = undo_->Check(c.row);
    EXPECT_EQ(check.Refusal, c.refusal);
    try {
      undo_->Undo(c.row, wait_);
      ADD_FAILURE() << "undone";
    } catch (const EUndoRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.refusal);
      EXPECT_EQ(e.Check.Reference, c.reference);
      if (!c.reference.isEmpty()) {
        EXPECT_EQ(e.Check.Date, kBought);
      }
    }
    EXPECT_EQ(Dump(), before);
  }
}

// Only the payables journals of the row's kind are taken: a receivables
// entry of the same reference and date survives; an earlier payment that
// used the same reference on another date stays; a purchase "500" and a
// cheque "500" of one day each go with their own undo only.
TEST_P(UndoTest, UndoTakesOnlyItsOwnDocumentsEntries) {
  Purchase("A", "100");
  Purchase("B", "50");
  {
    TJournalLine sale{1, 1, QStringLiteral("A"), kBought, QStringLiteral("Sale"), 1200, QString(), C("9"), Currency()};
    TJournalLine back = sale;
    back.Account = 4000;
    back.Debit = Currency();
    back.Credit = C("9");
    Table tjlh(*db_, QStringLiteral("tjlh")), tjld(*db_, QStringLiteral("tjld"));
    tjlh.Open();
    tjld.Open();
    TLockedWrite write(*db_, wait_);
    write.Run([] {}, [&] { PostJournalLines(write, tjlh, tjld, {sale, back}); });
  }
  undo_->Undo(PurchaseRow("A"), wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjlh_period, tjlh_journal, tjlh_reference FROM tjlh ORDER BY 1, 2, 3")),
            (QStringList{"1|1|A", "4|3|B"}));

  Pay("CHQ1", {{"B", "10"}}, QDate(2024, 3, 16));
  Pay("CHQ1", {{"B", "15"}});
  undo_->Undo(Row("B", "CHQ1", kPaid, "2"), wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_ref, cap_date, cap_type FROM cap ORDER BY 1, 2")),
            (QStringList{"|2024-03-15|1", "CHQ1|2024-03-16|2"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT concil_reference, concil_date FROM concil")), QStringList{"CHQ1|2024-03-16"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjlh_journal, tjlh_reference, tjlh_date FROM tjlh WHERE tjlh_journal = 4")),
            QStringList{"4|CHQ1|2024-03-16"});
  EXPECT_EQ(Supplier("sup_current_bal"), C("40"));

  Purchase("500", "70");
  Pay("500", {{"B", "5"}}, kBought);
  const QString entries = QStringLiteral("SELECT tjlh_journal FROM tjlh WHERE tjlh_reference = '500' ORDER BY 1");
  ASSERT_EQ(Rows(entries), (QStringList{"3", "4"}));
  undo_->Undo(PurchaseRow("500"), wait_);
  EXPECT_EQ(Rows(entries), QStringList{"4"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference FROM cdorihdr WHERE reference = '500'")), QStringList{"500"});
  undo_->Undo(Row("B", "500", kBought, "2"), wait_);
  EXPECT_EQ(Rows(entries), QStringList());
  EXPECT_EQ(Supplier("sup_current_bal"), C("40"));
}

// A failure after the journal entries went leaves everything as it was.
TEST_P(UndoTest, FailureInsideTheUndoChangesNothing) {
  Purchase("A", "100");
  Purchase("B", "50");
  Pay("CHQ1", {{"A", "100"}, {"B", "20"}});
  const QStringList before = Dump();
  undo_->SetStepHook([](TUndoStep step) {
    if (step == TUndoStep::JournalDeleted) throw Exception(QStringLiteral("disk full"));
  });
  EXPECT_THROW(undo_->Undo(PurchaseRow("A"), wait_), Exception);
  EXPECT_EQ(Dump(), before);
  undo_->SetStepHook({});
  EXPECT_EQ(undo_->Undo(PurchaseRow("A"), wait_), 3);
}

// A supplier held by another process is waited for, outside the write,
// and the undo then completes; Cancel during the wait changes nothing.
TEST_P(UndoTest, SupplierHeldElsewhereIsWaitedForOrCancelled) {
  Purchase("A", "100");
  Purchase("B", "50");
  const QStringList before = Dump();
  QProcess* holder = stations_.Start(QStringLiteral("payundo_test_peer"),
                                     {GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                      dir_.path(), QStringLiteral("ACME")});
  ASSERT_TRUE(TTestStations::WaitForLine(holder, "holding")) << holder->readAllStandardError().toStdString();
  TTestWait cancelled(2);
  cancelled.cancelAt = 2;
  EXPECT_THROW(undo_->Undo(PurchaseRow("A"), cancelled), EAbandon);
  EXPECT_EQ(Dump(), before);

  TTestWait waiting(2);
  waiting.onPause = [&](int pause) {
    if (pause != 1) return;
    holder->write("go\n");
    holder->waitForBytesWritten(5000);
  };
  EXPECT_EQ(undo_->Undo(PurchaseRow("A"), waiting), 1);
  EXPECT_GE(waiting.pauses, 1);
  EXPECT_TRUE(TTestStations::WaitForLine(holder, "released"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice FROM cap")), QStringList{"B"});
  EXPECT_EQ(Supplier("sup_current_bal"), C("50"));
}

}  // namespace
