// The payment engine under the payables profile, without a window, on both
// backends: the cash tables, the work tables and the posting of
// disbursements.

#include <QProcess>
#include <functional>

#include "ledger/cash_documents.h"
#include "ledger/payment_posting.h"
#include "payables/common/payables_profile.h"
#include "payables/common/payables_tables.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/settings/exception.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

class CashTablesTest : public DbTest {};
HB_DB_TEST_SUITE(CashTablesTest);

QStringList FieldNames(const TTableDef& def) {
  QStringList names;
  for (const TFieldDef& f : def.Fields) names << f.Name;
  return names;
}

// A company whose chart was written before accounts had a currency gets
// the field, its rows reading 0; the cash tables are there with their
// fields in order and the indexes their readers use.
TEST_P(CashTablesTest, CompanyTablesHoldTheCashTablesAndTheAccountsCurrency) {
  TTableDef olderGlm = GlmTableDef();
  olderGlm.Fields.resize(olderGlm.FieldIndex(QStringLiteral("Glm_currency")));
  db_->CreateTable(olderGlm);
  {
    Table glm(*db_, QStringLiteral("glm"));
    glm.Open();
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1000);
    glm.Post();
  }
  CreateCompanyTables(*db_);
  Table glm(*db_, QStringLiteral("glm"));
  glm.Open();
  ASSERT_TRUE(glm.FindKey({1000}));
  EXPECT_EQ(glm.FieldByName(QStringLiteral("Glm_currency")).AsInteger(), 0);

  const TTableDef concil = db_->TableDef(QStringLiteral("concil"));
  EXPECT_EQ(FieldNames(concil), (QStringList{"Concil_type", "Concil_reference", "Concil_seq", "Concil_fou_cli_emp", "Concil_nom",
                                             "Concil_date", "Concil_montant", "Concil_tag", "Concil_account"}));
  EXPECT_EQ(concil.PrimaryKey, QStringList{"Concil_seq"});
  EXPECT_EQ(concil.Fields[4].Size, 40);

  const TTableDef header = db_->TableDef(QStringLiteral("cdorihdr"));
  const QStringList headerFields = FieldNames(header);
  EXPECT_EQ(headerFields.mid(0, 6), (QStringList{"Reference", "Supplier", "Date", "Seq", "Not_to_sup", "Comments"}));
  EXPECT_EQ(headerFields.mid(6, 1), QStringList{"Account1"});
  EXPECT_EQ(headerFields.mid(25, 2), (QStringList{"Account20", "Debit1"}));
  EXPECT_EQ(headerFields.mid(headerFields.size() - 3), (QStringList{"Credit20", "Stamp", "User"}));
  EXPECT_EQ(headerFields.size(), 6 + 3 * kCashDocumentSlots + 2);
  ASSERT_NE(header.FindIndex(QStringLiteral("ByDocument")), nullptr);
  EXPECT_EQ(header.FindIndex(QStringLiteral("ByDocument"))->Fields, (QStringList{"Reference", "Supplier", "Date"}));

  const TTableDef lines = db_->TableDef(QStringLiteral("cdoridet"));
  EXPECT_EQ(FieldNames(lines), (QStringList{"Reference", "Supplier", "Date", "Header_seq", "Seq", "Invoice", "Invoice_date",
                                            "Invoice_due_date", "Invoice_amount", "Invoice_payment"}));
  ASSERT_NE(lines.FindIndex(QStringLiteral("ByHeader")), nullptr);
  EXPECT_EQ(lines.FindIndex(QStringLiteral("ByHeader"))->Fields, (QStringList{"Reference", "Supplier", "Date", "Header_seq"}));

  // The receipts' pair takes its partner field and its two flags.
  const auto [crorihdr, croridet] = CashDocumentTableDefs(QStringLiteral("crorihdr"), QStringLiteral("croridet"),
                                                          QStringLiteral("Client"),
                                                          {QStringLiteral("Not_from_cli"), QStringLiteral("Nsf_cheque")});
  EXPECT_EQ(FieldNames(crorihdr).mid(0, 7),
            (QStringList{"Reference", "Client", "Date", "Seq", "Not_from_cli", "Nsf_cheque", "Comments"}));
  EXPECT_EQ(croridet.FindIndex(QStringLiteral("ByHeader"))->Fields, (QStringList{"Reference", "Client", "Date", "Header_seq"}));
}

// ---------------------------------------------------------------- payments

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

const QDate kPayDate(2024, 3, 20);

class PaymentTest : public PaymentEngineTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreatePayablesCompany(*db_);
    AddBankAccounts(*db_);
    StartEngine(PayablesPaymentProfile());
  }

  // A payables row, and the supplier's balance moved by its amount.
  void Cap(const char* supplier, const char* invoice, const char* ref, const QDate& date, const char* type,
           const char* amount, const char* memo = "") {
    Table cap(*db_, QStringLiteral("cap"));
    cap.Open();
    cap.Append();
    cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QLatin1String(supplier));
    cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QLatin1String(invoice));
    cap.FieldByName(QStringLiteral("Cap_ref")).SetAsString(QLatin1String(ref));
    cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(date);
    cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(QLatin1String(type));
    cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(date.addDays(30));
    cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(C(amount));
    cap.FieldByName(QStringLiteral("Cap_memo")).SetAsString(QLatin1String(memo));
    cap.Post();
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({QLatin1String(supplier)}));
    sup.Edit();
    sup.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(sup.FieldByName(QStringLiteral("Sup_current_bal")).AsCurrency() + C(amount));
    sup.Post();
  }

  // Invoices A (open 100) and B (open 50) of ACME.
  void OpenInvoicesAB() {
    Cap("ACME", "A", "", QDate(2024, 2, 1), "1", "100");
    Cap("ACME", "B", "", QDate(2024, 2, 10), "1", "50");
  }

  TPaymentDocument Doc(const char* supplier, const char* reference, const char* comment = "Paid by cheque") {
    TPaymentDocument doc;
    doc.PartyCode = QLatin1String(supplier);
    doc.Reference = QLatin1String(reference);
    doc.Date = kPayDate;
    doc.Comment = QLatin1String(comment);
    doc.Period = 4;
    return doc;
  }

  Currency Balance(const char* supplier) {
    return Money(QStringLiteral("SELECT sup_current_bal AS v FROM sup WHERE sup_code = '%1'").arg(QLatin1String(supplier)));
  }

  // Every table a posting writes, and the work tables, as text.
  QStringList Books() { return PaymentEngineTest::Books({"tjlh", "tjld", "concil", "cdorihdr", "cdoridet", "cap", "sup"}); }
  // The distribution's accounts in its order.
  QStringList Accounts() {
    QStringList accounts;
    Table& lines = work_->Distribution();
    for (lines.First(); !lines.Eof(); lines.Next()) accounts << lines.FieldByName(QStringLiteral("Tmp_account")).AsString();
    return accounts;
  }
  // The work tables and the totals.
  QStringList Work() {
    return PaymentEngineTest::Work() + QStringList{work_->TotalDebit().ToString(), work_->TotalCredit().ToString()};
  }
};
HB_DB_TEST_SUITE(PaymentTest);

// One row per invoice number of the supplier, its amount the sum of its
// rows; date, due date and memo from the purchase row even when a note of
// the invoice is dated earlier; among rows of one reference, the earliest
// date, then the lowest type; another supplier's rows stay out.
TEST_P(PaymentTest, OpenDocumentsGiveOneRowPerInvoice) {
  Cap("ACME", "A", "", QDate(2024, 2, 1), "1", "100", "Purchase A");
  Cap("ACME", "A", "CN1", QDate(2024, 1, 15), "5", "-40", "Note on A");
  Cap("ACME", "B", "", QDate(2024, 2, 10), "1", "50");
  Cap("ACME", "C", "", QDate(2024, 2, 12), "1", "30");
  Cap("ACME", "C", "CHQ9", QDate(2024, 2, 20), "2", "-30");
  Cap("ACME", "D", "CN2", QDate(2024, 2, 25), "5", "-25");
  Cap("ACME", "E", "", QDate(2024, 3, 5), "1", "10", "Later");
  Cap("ACME", "E", "", QDate(2024, 3, 1), "3", "20", "Type 3");
  Cap("ACME", "E", "", QDate(2024, 3, 1), "1", "5", "Type 1");
  Cap("EURO", "A", "", QDate(2024, 2, 1), "1", "999");
  work_->FillOpenDocuments(QStringLiteral("ACME"));
  QStringList rows;
  Table& docs = work_->OpenDocuments();
  for (docs.First(); !docs.Eof(); docs.Next()) {
    QStringList cols;
    for (const char* f : {"Car_client", "Car_invoice", "Car_ref", "Car_date", "Car_type", "Car_du_date", "Car_memo"})
      cols << docs.FieldByName(QLatin1String(f)).AsString();
    cols << docs.FieldByName(QStringLiteral("Car_amount")).AsCurrency().ToString()
         << docs.FieldByName(QStringLiteral("Car_Payment")).AsCurrency().ToString();
    rows << cols.join(QLatin1Char('|'));
  }
  EXPECT_EQ(rows, (QStringList{"ACME|A||2024-02-01|2|2024-03-02|Purchase A|60|0", "ACME|B||2024-02-10|2|2024-03-11||50|0",
                               "ACME|C||2024-02-12|2|2024-03-13||0|0", "ACME|D|CN2|2024-02-25|2|2024-03-26||-25|0",
                               "ACME|E||2024-03-01|2|2024-03-31|Type 1|35|0"}));
  // The next supplier's documents replace them.
  work_->FillOpenDocuments(QStringLiteral("EURO"));
  EXPECT_EQ(work_->OpenDocuments().RecordCount(), 1);
}

// Ten default lines (the payables account, the eight default accounts of
// which 1000 is the bank, the supplier's own bank account) and ten more;
// the 21st is refused and a delete frees nothing until a rebuild. The
// totals are the sums of the lines after a line is posted twice and after
// a delete. A new line's account is blank, which is not 0.
TEST_P(PaymentTest, DistributionKeepsTwentyLinesAndItsTotals) {
  {
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.Edit();
    for (int k = 2; k <= 8; ++k) ctrl.FieldByName(QStringLiteral("Ctrl_ap_disb_accnt%1").arg(k)).SetAsInteger(5000 + k - 1);
    ctrl.Post();
  }
  Table ctrl(*db_, QStringLiteral("ctrl")), glm(*db_, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  ASSERT_TRUE(work_->RebuildDistribution(ctrl, glm, 0, 1020).Complete);
  EXPECT_EQ(Accounts(), (QStringList{"2100", "1000", "5001", "5002", "5003", "5004", "5005", "5006", "5007", "1020"}));
  EXPECT_EQ(work_->DistributionRowCount(), 10);
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(work_->AddLine(5001, QString(), C("1"), Currency())) << k;
  EXPECT_FALSE(work_->InsertLine());
  EXPECT_EQ(work_->Distribution().State(), dsBrowse);
  EXPECT_EQ(work_->DistributionRowCount(), 20);
  EXPECT_EQ(work_->TotalDebit(), C("10"));
  work_->Distribution().Last();
  work_->DeleteLine();
  EXPECT_EQ(work_->Distribution().RecordCount(), 19);
  EXPECT_FALSE(work_->InsertLine());
  EXPECT_EQ(work_->TotalDebit(), C("9"));

  ASSERT_TRUE(work_->RebuildDistribution(ctrl, glm, 0, 0).Complete);
  EXPECT_EQ(work_->DistributionRowCount(), 9);
  EXPECT_EQ(work_->TotalDebit(), Currency());
  Line(1, "10", "0");
  Line(1, "25", "0");  // the same line posted again
  Line(2, "0", "25");
  EXPECT_EQ(work_->TotalDebit(), C("25"));
  EXPECT_EQ(work_->TotalCredit(), C("25"));
  work_->Distribution().First();
  work_->DeleteLine();
  EXPECT_EQ(work_->TotalDebit(), Currency());
  EXPECT_EQ(work_->TotalCredit(), C("25"));

  ASSERT_TRUE(work_->InsertLine());
  work_->PostLine();
  work_->Distribution().Last();
  EXPECT_TRUE(work_->Distribution().FieldByName(QStringLiteral("Tmp_account")).IsNull());
  work_->AddLine(0, QString(), Currency(), Currency());
  work_->Distribution().Last();
  EXPECT_FALSE(work_->Distribution().FieldByName(QStringLiteral("Tmp_account")).IsNull());

  // An account that must be in the chart and is not stops the building
  // there, on a line of account 0.
  const TDistributionBuild build = work_->RebuildDistribution(ctrl, glm, 0, 1099);
  EXPECT_FALSE(build.Complete);
  EXPECT_EQ(build.MissingAccount, 1099);
  EXPECT_EQ(Accounts().last(), QStringLiteral("0"));
}

// Invoices A (open 100) and B (open 50) paid 100 and 20 with the payables
// account debited and the bank credited 120.
TEST_P(PaymentTest, PaymentOfTwoInvoicesWritesEveryRow) {
  OpenInvoicesAB();
  Choose(QStringLiteral("ACME"));
  Pay("A", "100");
  Pay("B", "20");
  Line(1, "120", "0");
  Line(2, "0", "120");
  ASSERT_TRUE(posting_->Check(Doc("ACME", "CHQ1"), *work_, false).Ok());
  posting_->Post(Doc("ACME", "CHQ1"), *work_, wait_);

  Table tjlh(*db_, QStringLiteral("tjlh"));
  tjlh.Open();
  ASSERT_TRUE(tjlh.FindKey({4, 4, QStringLiteral("CHQ1"), kPayDate}));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_debit")).AsCurrency(), C("120"));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_credit")).AsCurrency(), C("120"));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_memo")).AsString(), QStringLiteral("Acme Supplies\rPaid by cheque"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjld_journal, tjld_account, %1, %2 FROM tjld ORDER BY tjld_autoinc")
                     .arg(db_->Dialect().MoneyCount(QStringLiteral("tjld_debit")), db_->Dialect().MoneyCount(QStringLiteral("tjld_credit")))),
            (QStringList{"4|2100|1200000|0", "4|1000|0|1200000"}));

  EXPECT_EQ(Rows(QStringLiteral("SELECT concil_type, concil_reference, concil_fou_cli_emp, concil_nom, concil_date, %1, "
                                "concil_tag, concil_account FROM concil")
                     .arg(db_->Dialect().MoneyCount(QStringLiteral("concil_montant")))),
            QStringList{"2|CHQ1|ACME|Acme Supplies|2024-03-20|-1200000|0|1000"});

  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, %1, cap_memo, cap_user FROM cap "
                                "WHERE cap_type = '2' ORDER BY cap_invoice")
                     .arg(db_->Dialect().MoneyCount(QStringLiteral("cap_amount")))),
            (QStringList{"A|CHQ1|2024-03-20|2|2024-03-02|-1000000|Paid by cheque|ALICE",
                         "B|CHQ1|2024-03-20|2|2024-03-11|-200000|Paid by cheque|ALICE"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_type FROM cap")).size(), 4);  // no remainder

  Table header(*db_, QStringLiteral("cdorihdr"));
  header.Open();
  ASSERT_EQ(header.RecordCount(), 1);
  header.First();
  EXPECT_EQ(header.FieldByName(QStringLiteral("Reference")).AsString(), QStringLiteral("CHQ1"));
  EXPECT_EQ(header.FieldByName(QStringLiteral("Supplier")).AsString(), QStringLiteral("ACME"));
  EXPECT_EQ(header.FieldByName(QStringLiteral("Date")).AsDate(), kPayDate);
  EXPECT_FALSE(header.FieldByName(QStringLiteral("Not_to_sup")).AsBoolean());
  EXPECT_EQ(header.FieldByName(QStringLiteral("Comments")).AsString(), QStringLiteral("Paid by cheque"));
  EXPECT_EQ(header.FieldByName(QStringLiteral("User")).AsString(), QStringLiteral("ALICE"));
  EXPECT_EQ(header.FieldByName(QStringLiteral("Account1")).AsInteger(), 2100);
  EXPECT_EQ(header.FieldByName(QStringLiteral("Debit1")).AsCurrency(), C("120"));
  EXPECT_EQ(header.FieldByName(QStringLiteral("Account2")).AsInteger(), 1000);
  EXPECT_EQ(header.FieldByName(QStringLiteral("Credit2")).AsCurrency(), C("120"));
  for (int k = 3; k <= kCashDocumentSlots; ++k)
    for (const char* stem : {"Account", "Debit", "Credit"}) {
      const TField& f = header.FieldByName(QLatin1String(stem) + QString::number(k));
      EXPECT_TRUE(!f.IsNull() && f.AsMoneyCount() == 0) << stem << k;  // stored as 0, not blank
    }
  const int seq = header.FieldByName(QStringLiteral("Seq")).AsInteger();
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference, supplier, date, header_seq, invoice, invoice_date, invoice_due_date, %1, %2 "
                                "FROM cdoridet ORDER BY invoice")
                     .arg(db_->Dialect().MoneyCount(QStringLiteral("invoice_amount")),
                          db_->Dialect().MoneyCount(QStringLiteral("invoice_payment")))),
            (QStringList{QStringLiteral("CHQ1|ACME|2024-03-20|%1|A|2024-02-01|2024-03-02|1000000|1000000").arg(seq),
                         QStringLiteral("CHQ1|ACME|2024-03-20|%1|B|2024-02-10|2024-03-11|500000|200000").arg(seq)}));

  EXPECT_EQ(Balance("ACME"), C("30"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT sup_date_last_pmt FROM sup WHERE sup_code = 'ACME'")), QStringList{"2024-03-20"});
  // The work tables are as typed until the screen's reset empties them.
  EXPECT_EQ(Work().size(), 2 + 2 + 2);
  work_->Empty();
  EXPECT_EQ(Work(), (QStringList{"0", "0"}));
}

// The partner's rows, its balance and the journal's payables net move
// together, the remainder making up what the payment rows leave.
TEST_P(PaymentTest, RemainderKeepsPayablesRowsBalanceAndJournalTogether) {
  OpenInvoicesAB();
  Cap("ACME", "N", "CN5", QDate(2024, 2, 15), "5", "-30");
  struct Case {
    const char* what;
    const char* reference;
    std::function<void()> enter;
    QStringList rows;  // invoice|type|amount of the payables rows written
  };
  const std::vector<Case> cases = {
      {"debit raised to 150", "R1",
       [&] {
         Pay("A", "100");
         Pay("B", "20");
         Line(1, "150", "0");
         Line(2, "0", "150");
       },
       {"A|2|-100", "B|2|-20", "R1|5|-30"}},
      {"80 on account", "R2",
       [&] {
         Line(1, "80", "0");
         Line(2, "0", "80");
       },
       {"R2|5|-80"}},
      {"a credit note paid -30", "R3",
       [&] {
         Pay("N", "-30");
         Line(1, "0", "30");
         Line(2, "30", "0");
       },
       {"N|2|30"}},
      {"debit 100 and credit 30, 100 applied", "R4",
       [&] {
         Pay("A", "100");
         Line(1, "100", "0");
         Line(2, "0", "70");
         ASSERT_TRUE(work_->AddLine(2100, QString(), Currency(), C("30")));
       },
       {"A|2|-100", "R4|4|30"}},
      {"control line removed, 50 applied", "R5",
       [&] {
         Pay("A", "50");
         work_->Distribution().First();
         work_->DeleteLine();
         Line(1, "0", "50");
         ASSERT_TRUE(work_->AddLine(5001, QString(), C("50"), Currency()));
       },
       {"A|2|-50", "R5|4|50"}},
  };
  for (const Case& c : cases) {
    Choose(QStringLiteral("ACME"));
    c.enter();
    const Currency before = Balance("ACME");
    posting_->Post(Doc("ACME", c.reference), *work_, wait_);
    const QString ref = QLatin1String(c.reference);
    EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice, cap_type, %1 FROM cap WHERE cap_ref = '%2' ORDER BY cap_invoice")
                       .arg(db_->Dialect().MoneyCount(QStringLiteral("cap_amount")) + QStringLiteral(" / 10000"), ref)),
              c.rows)
        << c.what;
    const Currency rows = Money(QStringLiteral("SELECT SUM(cap_amount) AS v FROM cap WHERE cap_ref = '%1'").arg(ref));
    const Currency journal = Money(QStringLiteral("SELECT SUM(tjld_credit) - SUM(tjld_debit) AS v FROM tjld "
                                                  "WHERE tjld_reference = '%1' AND tjld_account = 2100").arg(ref));
    EXPECT_EQ(Balance("ACME") - before, rows) << c.what;
    EXPECT_EQ(journal, rows) << c.what;
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference, invoice FROM cdoridet WHERE reference = 'R3'")), QStringList());
}

// Not to a supplier: no supplier or payables row moves; the comment names
// the movement, cut to 40 characters in the bank row.
TEST_P(PaymentTest, PaymentNotToASupplierTouchesNoSupplier) {
  OpenInvoicesAB();
  Choose(QString());
  Line(1, "10", "0", 5001);
  Line(2, "0", "10");
  const QString comment = QStringLiteral("Office rent for March, paid in cash at the bank counter");  // 55 characters
  ASSERT_EQ(comment.size(), 55);
  const QStringList before = Rows(QStringLiteral("SELECT * FROM sup")) + Rows(QStringLiteral("SELECT * FROM cap"));
  TPaymentDocument doc = Doc("", "W1");
  doc.Comment = comment;
  posting_->Post(doc, *work_, wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM sup")) + Rows(QStringLiteral("SELECT * FROM cap")), before);
  EXPECT_EQ(Rows(QStringLiteral("SELECT supplier, not_to_sup, comments FROM cdorihdr")), QStringList{"|1|" + comment});
  EXPECT_EQ(Rows(QStringLiteral("SELECT concil_fou_cli_emp, concil_nom FROM concil")), QStringList{"|" + comment.left(40)});
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjlh_memo FROM tjlh")), QStringList{comment});
}

TEST_P(PaymentTest, JournalFollowsTheSupplierOrTheFirstBankLine) {
  OpenInvoicesAB();
  struct Case {
    const char* what;
    const char* supplier;
    std::function<void()> enter;
    int journal;
  };
  const std::vector<Case> cases = {
      {"supplier of currency 0", "ACME", [&] { Line(1, "5", "0"); Line(2, "0", "5"); }, 4},
      {"supplier of currency 2", "EURO", [&] { Line(1, "5", "0"); Line(2, "0", "5"); }, 43},
      {"first bank line of currency 3", "",
       [&] {
         Line(1, "5", "0", 5001);
         Line(2, "0", "5", 1030);
         work_->AddLine(1020, QString(), Currency(), Currency());
       },
       44},
      {"first bank line of a blank currency", "",
       [&] {
         Line(1, "5", "0", 5001);
         Line(2, "0", "5");
         work_->AddLine(1030, QString(), Currency(), Currency());
       },
       4},
      {"first bank line of currency 0", "",
       [&] {
         Query(*db_, QStringLiteral("UPDATE glm SET glm_currency = 0 WHERE glm_account = 1000")).ExecSql();
         Line(1, "5", "0", 5001);
         Line(2, "0", "5");
       },
       4},
      {"no bank line", "",
       [&] {
         Line(1, "5", "0", 5001);
         Line(2, "0", "5", 5002);
       },
       4},
  };
  int n = 0;
  for (const Case& c : cases) {
    Choose(QLatin1String(c.supplier));
    c.enter();
    const QString ref = QStringLiteral("J%1").arg(++n);
    posting_->Post(Doc(c.supplier, ref.toLatin1().constData()), *work_, wait_);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT tjld_journal FROM tjld WHERE tjld_reference = '%1'").arg(ref)),
              QStringList{QString::number(c.journal)})
        << c.what;
  }
}

TEST_P(PaymentTest, RefusalsChangeNothing) {
  OpenInvoicesAB();
  using R = TPaymentRefusal;
  struct Case {
    const char* what;
    std::function<void(TPaymentDocument&)> enter;
    TPaymentCheck expected;
  };
  const auto balanced = [&] {
    Pay("A", "100");
    Line(1, "100", "0");
    Line(2, "0", "100");
  };
  const std::vector<Case> cases = {
      {"empty reference", [&](TPaymentDocument& d) { balanced(); d.Reference = QStringLiteral("  "); }, {R::ReferenceRequired}},
      {"account 0 with amounts",
       [&](TPaymentDocument&) {
         balanced();
         ASSERT_TRUE(work_->AddLine(0, QString(), C("5"), Currency()));
         ASSERT_TRUE(work_->AddLine(5001, QString(), Currency(), C("5")));
       },
       {R::AccountMissing, 3}},
      {"a blank account with an amount",
       [&](TPaymentDocument&) {
         balanced();
         ASSERT_TRUE(work_->InsertLine());
         work_->Distribution().FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(C("5"));
         work_->PostLine();
         ASSERT_TRUE(work_->AddLine(5001, QString(), Currency(), C("5")));
       },
       {R::AccountMissing, 3}},
      {"an account not in the chart", [&](TPaymentDocument&) { balanced(); Line(2, "0", "100", 1099); }, {R::AccountMissing, 2}},
      // The totals agree (70 / 70), but a journal without the blank line
      // would not: 100 debit, 70 credit.
      {"a blank account with a debit of -30",
       [&](TPaymentDocument&) {
         Pay("A", "100");
         Line(1, "100", "0");
         Line(2, "0", "70");
         ASSERT_TRUE(work_->InsertLine());
         work_->Distribution().FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(C("-30"));
         work_->PostLine();
       },
       {R::AccountMissing, 3}},
      {"a blank account with a credit of -30",
       [&](TPaymentDocument&) {
         Pay("A", "100");
         Line(1, "70", "0");
         Line(2, "0", "100");
         ASSERT_TRUE(work_->InsertLine());
         work_->Distribution().FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(C("-30"));
         work_->PostLine();
       },
       {R::AccountMissing, 3}},
      {"a reference longer than its ledger field",
       [&](TPaymentDocument& d) {
         balanced();
         d.Reference = QStringLiteral("CHQ-1234567");
       },
       {R::ReferenceTooLong, 0, QStringLiteral("10")}},
      {"100.0000 against 100.0001", [&](TPaymentDocument&) { balanced(); Line(2, "0", "100.0001"); }, {R::TotalsDiffer}},
      {"a payables line with no partner",
       [&](TPaymentDocument& d) {
         d.PartyCode.clear();
         Line(1, "10", "0");
         Line(2, "0", "10");
       },
       {R::ControlAccountWithoutParty, 1}},
      {"an invalid date", [&](TPaymentDocument& d) { balanced(); d.Date = QDate(); }, {R::InvalidDate}},
  };
  for (const Case& c : cases) {
    TPaymentDocument doc = Doc("ACME", "X1");
    Choose(QStringLiteral("ACME"));
    c.enter(doc);
    const QStringList books = Books(), work = Work();
    const TPaymentCheck check = posting_->Check(doc, *work_, true);
    EXPECT_EQ(check.Refusal, c.expected.Refusal) << c.what;
    EXPECT_EQ(check.Line, c.expected.Line) << c.what;
    EXPECT_EQ(check.Subject, c.expected.Subject) << c.what;
    try {
      posting_->Post(doc, *work_, wait_);
      ADD_FAILURE() << c.what << ": posted";
    } catch (const EPaymentRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.expected.Refusal) << c.what;
    }
    EXPECT_EQ(Books(), books) << c.what;
    EXPECT_EQ(Work(), work) << c.what;
  }
  // No partner and an empty comment: a question; answered No, the payment goes on.
  Choose(QString());
  Line(1, "10", "0", 5001);
  Line(2, "0", "10");
  TPaymentDocument doc = Doc("", "X2", "   ");
  EXPECT_EQ(posting_->Check(doc, *work_, false).Refusal, R::NoPartyWithoutComment);
  EXPECT_TRUE(posting_->Check(doc, *work_, true).Ok());
  posting_->Post(doc, *work_, wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference FROM cdorihdr")), QStringList{"X2"});
}

// A failure inside the write, injected after the header or met at a
// payables row whose key exists, leaves every table and the work tables as
// they were.
TEST_P(PaymentTest, AFailureInsideThePostingWritesNothing) {
  OpenInvoicesAB();
  Choose(QStringLiteral("ACME"));
  Pay("B", "20");
  Line(1, "20", "0");
  Line(2, "0", "20");
  posting_->Post(Doc("ACME", "CHQ1"), *work_, wait_);

  Choose(QStringLiteral("ACME"));
  Pay("A", "100");
  Pay("B", "20");
  Line(1, "120", "0");
  Line(2, "0", "120");
  const QStringList books = Books(), work = Work();
  posting_->SetStepHook([](TPaymentStep) { throw Exception(QStringLiteral("injected")); });
  EXPECT_THROW(posting_->Post(Doc("ACME", "CHQ2"), *work_, wait_), Exception);
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);
  posting_->SetStepHook(nullptr);
  // B's payment row of CHQ1 on the same date exists: A's row is written
  // first, then B's clashes; the refusal names the reference.
  try {
    posting_->Post(Doc("ACME", "CHQ1"), *work_, wait_);
    ADD_FAILURE() << "posted";
  } catch (const EPaymentRefused& e) {
    EXPECT_EQ(e.Check.Refusal, TPaymentRefusal::ReferenceUsed);
    EXPECT_EQ(e.Check.Subject, QStringLiteral("CHQ1"));
  }
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);
  // The same payment under another reference goes through.
  posting_->Post(Doc("ACME", "CHQ2"), *work_, wait_);
  EXPECT_EQ(Balance("ACME"), C("10"));
}

// Refused by the posting itself, under the supplier's lock where it reads
// the ledger, with nothing written and the work tables as typed: open
// documents of another supplier, an invoice paid or changed since the open
// documents were read, and a journal that would not balance (the journal
// writer's own refusal, naming the document). A payment above the open
// amount, typed as such, posts.
TEST_P(PaymentTest, PostingRefusesDocumentsOfAnotherSupplierOrChangedMeanwhile) {
  OpenInvoicesAB();
  using R = TPaymentRefusal;
  struct Case {
    const char* what;
    const char* supplier;  // the supplier posted for
    std::function<void()> meanwhile;
    R refusal;
    QString subject;
  };
  const std::vector<Case> cases = {
      {"open documents of ACME posted for EURO", "EURO", [] {}, R::OtherPartysDocument, QStringLiteral("A")},
      {"A paid by another station", "ACME", [&] { Cap("ACME", "A", "CHQ0", QDate(2024, 3, 1), "2", "-100"); },
       R::PaidMeanwhile, QStringLiteral("A")},
      {"a credit note on B", "ACME", [&] { Cap("ACME", "B", "CN1", QDate(2024, 3, 1), "5", "-10"); }, R::PaidMeanwhile,
       QStringLiteral("B")},
      {"B purged", "ACME", [&] { Query(*db_, QStringLiteral("DELETE FROM cap WHERE cap_invoice = 'B'")).ExecSql(); },
       R::PaidMeanwhile, QStringLiteral("B")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(QStringLiteral("ACME"));
    Pay("A", "100");
    Pay("B", "20");
    Line(1, "120", "0");
    Line(2, "0", "120");
    c.meanwhile();
    const QStringList books = Books(), work = Work();
    const QString ref = QStringLiteral("M%1").arg(++n);
    ASSERT_TRUE(posting_->Check(Doc(c.supplier, ref.toLatin1().constData()), *work_, false).Ok());
    try {
      posting_->Post(Doc(c.supplier, ref.toLatin1().constData()), *work_, wait_);
      ADD_FAILURE() << "posted";
    } catch (const EPaymentRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.refusal);
      EXPECT_EQ(e.Check.Subject, c.subject);
    }
    EXPECT_EQ(Books(), books);
    EXPECT_EQ(Work(), work);
  }

  // The journal writer refuses a journal that does not balance, whatever
  // the posting hands it: the document's rows go with it.
  Choose(QStringLiteral("ACME"));
  Pay("A", "100");
  Line(1, "100", "0");
  Line(2, "0", "100");
  posting_->SetJournalHook([](QList<TJournalLine>& lines) { lines.removeLast(); });
  QStringList books = Books();
  try {
    posting_->Post(Doc("ACME", "J1"), *work_, wait_);
    ADD_FAILURE() << "posted";
  } catch (const EJournalUnbalanced& e) {
    EXPECT_EQ(e.Document, QStringLiteral("J1"));
  }
  EXPECT_EQ(Books(), books);
  posting_->SetJournalHook(nullptr);

  // A payment above the open amount read posts as typed: A, whose open
  // amount is 0 since the second case's payment, is paid 130.
  Choose(QStringLiteral("ACME"));
  Pay("A", "130");
  Line(1, "130", "0");
  Line(2, "0", "130");
  const Currency before = Balance("ACME");
  posting_->Post(Doc("ACME", "OVER"), *work_, wait_);
  EXPECT_EQ(Balance("ACME") - before, C("-130"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice, cap_type FROM cap WHERE cap_ref = 'OVER'")), QStringList{"A|2"});
}

// Two stations pay the whole of invoice A at once: one posts; the other,
// once it holds the supplier, finds A paid, says so naming it and writes
// nothing.
TEST_P(PaymentTest, TwoStationsPayingOneInvoiceAtOncePayItOnce) {
  OpenInvoicesAB();
  const auto pay = [&](const char* session, const char* reference) {
    return StartPayablesPeer(stations_, GetParam(), dir_.path(),
                             {QStringLiteral("pay"), QLatin1String(session), QLatin1String(reference), QStringLiteral("A"),
                              QStringLiteral("100")});
  };
  const QStringList answers = AnswersAtOnce({pay("21", "P1"), pay("22", "P2")});
  EXPECT_EQ(answers, (QStringList{"posted", "refused A"}));
  EXPECT_EQ(Balance("ACME"), C("50"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT cap_invoice FROM cap WHERE cap_type = '2'")), QStringList{"A"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM cdorihdr")), QStringList{"1"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM concil")), QStringList{"1"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM tjld")), QStringList{"2"});
}

// The profile's hooks run inside the write: after each posted line, and on
// the partner row before it is posted, with the rows written.
TEST_P(PaymentTest, ProfileHooksSeeTheLinesAndThePaymentRows) {
  OpenInvoicesAB();
  TPaymentProfile profile = PayablesPaymentProfile();
  QList<int> seen;
  profile.AfterLine = [&](const TPaymentLine& line, TPaymentRun& run) {
    seen << line.Account;
    run.Flags[QStringLiteral("Seen")] = true;
  };
  profile.BeforePartyPost = [&](Table& party, TPaymentRun& run) {
    party.FieldByName(QStringLiteral("Sup_comments"))
        .SetAsString(QStringLiteral("%1 rows, first %2 of %3, net %4, seen %5")
                         .arg(run.Rows.size())
                         .arg(run.Rows.value(0).Invoice, run.Rows.value(0).InvoiceDate.toString(Qt::ISODate),
                              run.Net.ToString())
                         .arg(run.Flags.value(QStringLiteral("Seen")) ? QStringLiteral("yes") : QStringLiteral("no")));
  };
  TPaymentPosting posting(*db_, profile);
  Choose(QStringLiteral("ACME"));
  Pay("A", "60");
  Line(1, "60", "0");
  Line(2, "0", "60");
  posting.Post(Doc("ACME", "H1"), *work_, wait_);
  EXPECT_EQ(seen, (QList<int>{2100, 1000}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT sup_comments FROM sup WHERE sup_code = 'ACME'")),
            QStringList{"1 rows, first A of 2024-02-01, net -60, seen yes"});
}

// Two stations pay the same supplier at once: both payments reach the
// balance and each document is whole.
TEST_P(PaymentTest, TwoStationsPayingOneSupplierAtOnceKeepBothPayments) {
  OpenInvoicesAB();
  const auto pay = [&](const char* session, const char* reference, const char* invoice, const char* amount) {
    return StartPayablesPeer(stations_, GetParam(), dir_.path(),
                             {QStringLiteral("pay"), QLatin1String(session), QLatin1String(reference), QLatin1String(invoice),
                              QLatin1String(amount)});
  };
  std::vector<QProcess*> stations{pay("21", "P1", "A", "30"), pay("22", "P2", "B", "20")};
  for (QProcess* p : stations) ASSERT_TRUE(TTestStations::WaitForLine(p, "ready")) << p->readAllStandardError().toStdString();
  for (QProcess* p : stations) p->write("go\n");
  for (QProcess* p : stations) {
    ASSERT_TRUE(TTestStations::WaitForLine(p, "posted")) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  EXPECT_EQ(Balance("ACME"), C("100"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT h.reference, d.invoice, c.cap_invoice, k.concil_reference FROM cdorihdr h "
                                "JOIN cdoridet d ON d.header_seq = h.seq AND d.reference = h.reference "
                                "JOIN cap c ON c.cap_ref = h.reference AND c.cap_type = '2' "
                                "JOIN concil k ON k.concil_reference = h.reference ORDER BY h.reference")),
            (QStringList{"P1|A|A|P1", "P2|B|B|P2"}));
  EXPECT_EQ(Rows(QStringLiteral("SELECT tjlh_reference FROM tjlh WHERE tjlh_tot_debit = tjlh_tot_credit ORDER BY 1")),
            (QStringList{"P1", "P2"}));
}

}  // namespace
