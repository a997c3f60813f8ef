// Cash receipts: the payment engine under the receivables profile, without
// a window, on both backends: the posting (rows, documents, deposits,
// journal and client), its refusals and failures, two stations receiving
// from one client, and the screen model's receivables rules.

#include <QProcess>
#include <functional>

#include "ledger/payment_posting.h"
#include "ledger/payment_screen.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

const QDate kDate(2024, 2, 9);
const QString kNsf = QStringLiteral("Nsf_cheque");

// The receivables company with bank accounts 1000 (home), 1020 (currency
// 2) and 1030 (currency 3), and 1000 the first default receipt account;
// BOWEN owes I10 (100, 2024-01-10) and I25 (200, 2024-01-25), TRIC (currency
// 3) owes T1 (80, 2024-01-05), all sold by R1.
class ReceiptTest : public PaymentEngineTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateReceivablesCompany(*db_);
    AddBankAccounts(*db_);
    Sql(QStringLiteral("UPDATE ctrl SET ctrl_cr_accnt1 = 1000"));
    Car("BOWEN", "I10", QDate(2024, 1, 10), "100");
    Car("BOWEN", "I25", QDate(2024, 1, 25), "200");
    Car("TRIC", "T1", QDate(2024, 1, 5), "80");
    StartEngine(ReceivablesPaymentProfile());
  }

  void Sql(const QString& sql) { Query(*db_, sql).ExecSql(); }

  // A sale row of `client`, and its balance moved by it.
  void Car(const char* client, const char* invoice, const QDate& date, const char* amount) {
    Table car(*db_, QStringLiteral("car"));
    car.Open();
    car.Append();
    car.FieldByName(QStringLiteral("Car_client")).SetAsString(QLatin1String(client));
    car.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QLatin1String(invoice));
    car.FieldByName(QStringLiteral("Car_date")).SetAsDate(date);
    car.FieldByName(QStringLiteral("Car_du_date")).SetAsDate(date.addDays(30));
    car.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
    car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(C(amount));
    car.FieldByName(QStringLiteral("Car_slsm")).SetAsString(QStringLiteral("R1"));
    car.FieldByName(QStringLiteral("Car_pro_tax")).SetAsCurrency(C("9"));
    car.FieldByName(QStringLiteral("Car_fed_tax")).SetAsCurrency(C("5"));
    car.Post();
    SetBalance(client, Balance(QLatin1String(client)) + C(amount));
  }
  void SetBalance(const char* client, Currency balance) {
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({QLatin1String(client)}));
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_current_bal")).SetAsCurrency(balance);
    cli.Post();
  }

  TPaymentDocument Doc(const QString& client, const QString& reference, const char* comment = "Cheque 12") {
    TPaymentDocument doc;
    doc.PartyCode = client;
    doc.Reference = reference;
    doc.Date = kDate;
    doc.Comment = QLatin1String(comment);
    doc.Period = 9;
    doc.Flags.insert(kNsf, false);
    return doc;
  }

  // A money column in whole units.
  QString Units(const char* column) {
    return db_->Dialect().MoneyCount(QLatin1String(column)) + QStringLiteral(" / 10000");
  }
  Currency Balance(const QString& client) {
    return Money(QStringLiteral("SELECT cli_current_bal AS v FROM cli WHERE cli_code = '%1'").arg(client));
  }
  // The client's payment statistics, hold and NSF date.
  QString ClientState(const QString& client) {
    return Rows(QStringLiteral("SELECT cli_avgdayspay, cli_avgnuminvoices, cli_credit_hold, cli_nsf_date, cli_date_last_pmt "
                               "FROM cli WHERE cli_code = '%1'")
                    .arg(client))
        .value(0);
  }
  QStringList Books() { return PaymentEngineTest::Books({"tjlh", "tjld", "concil", "crorihdr", "croridet", "car", "cli"}); }
};
HB_DB_TEST_SUITE(ReceiptTest);

// Each receipt writes its receivables rows, document lines, deposits and
// journal; the client's balance moves by the sum of the rows written, which
// is the journal's net on the receivables accounts.
TEST_P(ReceiptTest, ReceiptsPostTheirRowsDepositsJournalAndClient) {
  struct Case {
    const char* what;
    const char* client;
    std::function<void()> enter;
    QStringList rows;    // invoice|type|amount|date|due|representative of the `car` rows written
    QStringList paid;    // invoice|invoice date|payment of the `croridet` rows
    QStringList concil;  // amount|account|partner|name of the deposits
    int journal;         // 0: no journal line
    int days, invoices;  // added to the payment statistics
  };
  const auto standard = [this](const char* amount) {
    Line(1, "0", amount);
    Line(2, amount, "0");
  };
  const std::vector<Case> cases = {
      {"two invoices paid in full, journal 2", "BOWEN",
       [&] {
         Pay("I10", "100");
         Pay("I25", "200");
         standard("300");
       },
       {"I10|2|-100|2024-02-09|2024-02-09|R1", "I25|2|-200|2024-02-09|2024-02-09|R1"},
       {"I10|2024-01-10|100", "I25|2024-01-25|200"},
       {"300|1000|BOWEN|Bowen Hardware"},
       2, 45, 2},
      {"a client of currency 3, journal 24", "TRIC",
       [&] {
         Pay("T1", "80");
         standard("80");
       },
       {"T1|2|-80|2024-02-09|2024-02-09|R1"},
       {"T1|2024-01-05|80"},
       {"80|1030|TRIC|Tri Client"},
       24, 35, 1},
      {"not from a client: the bank line's currency", "",
       [&] {
         Line(1, "0", "60", 4100);
         Line(2, "60", "0", 1030);
       },
       {},
       {},
       {"60|1030||Cheque 12"},
       24, 0, 0},
      {"500 on account", "BOWEN", [&] { standard("500"); }, {"R4|5|-500|2024-02-09|2024-02-09|"}, {},
       {"500|1000|BOWEN|Bowen Hardware"}, 2, 0, 0},
      {"300 received, 200 applied", "BOWEN",
       [&] {
         Pay("I25", "200");
         standard("300");
       },
       {"I25|2|-200|2024-02-09|2024-02-09|R1", "R5|5|-100|2024-02-09|2024-02-09|"},
       {"I25|2024-01-25|200"},
       {"300|1000|BOWEN|Bowen Hardware"},
       2, 15, 1},
      {"a payment reversed", "BOWEN",
       [&] {
         Pay("I10", "-50");
         Line(1, "50", "0");
         Line(2, "0", "50");
       },
       {"I10|2|50|2024-02-09|2024-02-09|R1"},
       {},
       {"-50|1000|BOWEN|Bowen Hardware"},
       2, 30, 1},
      {"100 applied beside an NSF fee of 25", "BOWEN",
       [&] {
         Pay("I10", "100");
         Line(1, "0", "100");
         Line(2, "75", "0");
         ASSERT_TRUE(work_->AddLine(1200, QString(), C("25"), Currency()));
       },
       {"I10|2|-100|2024-02-09|2024-02-09|R1", "R7|4|25|2024-02-09|2024-02-09|"},
       {"I10|2024-01-10|100"},
       {"75|1000|BOWEN|Bowen Hardware"},
       2, 30, 1},
      {"payments applied, the lines zeroed", "BOWEN", [&] { Pay("I25", "40"); },
       {"I25|2|-40|2024-02-09|2024-02-09|R1", "R8|4|40|2024-02-09|2024-02-09|"}, {"I25|2024-01-25|40"}, {}, 0, 15, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString client = QLatin1String(c.client), ref = QStringLiteral("R%1").arg(++n);
    Choose(client);
    c.enter();
    const QStringList clients = Rows(QStringLiteral("SELECT cli_code, cli_current_bal FROM cli ORDER BY 1"));
    const Currency before = client.isEmpty() ? Currency() : Balance(client);
    const QStringList stats = Rows(QStringLiteral("SELECT cli_avgdayspay, cli_avgnuminvoices FROM cli WHERE cli_code = '%1'").arg(client));
    ASSERT_TRUE(posting_->Check(Doc(client, ref), *work_, false).Ok());
    posting_->Post(Doc(client, ref), *work_, wait_);
    work_->Empty();

    EXPECT_EQ(Rows(QStringLiteral("SELECT car_invoice, car_type, %1, car_date, car_du_date, car_slsm FROM car "
                                  "WHERE car_ref = '%2' ORDER BY car_type, car_invoice")
                       .arg(Units("car_amount"), ref)),
              c.rows);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM car WHERE car_ref = '%1' AND (car_pro_tax <> 0 OR car_fed_tax <> 0 "
                                  "OR car_client <> '%2')").arg(ref, client)),
              QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT d.invoice, d.invoice_date, %1 FROM croridet d JOIN crorihdr h ON h.seq = d.header_seq "
                                  "AND h.reference = d.reference AND h.client = d.client AND h.date = d.date "
                                  "WHERE d.reference = '%2' ORDER BY d.invoice")
                       .arg(Units("d.invoice_payment"), ref)),
              c.paid);
    EXPECT_EQ(Rows(QStringLiteral("SELECT %1, concil_account, concil_fou_cli_emp, concil_nom FROM concil "
                                  "WHERE concil_reference = '%2' AND concil_type = 1")
                       .arg(Units("concil_montant"), ref)),
              c.concil);
    EXPECT_EQ(Rows(QStringLiteral("SELECT client, not_from_cli FROM crorihdr WHERE reference = '%1'").arg(ref)),
              QStringList{client + (client.isEmpty() ? QStringLiteral("|1") : QStringLiteral("|0"))});
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT tjld_journal FROM tjld WHERE tjld_reference = '%1'").arg(ref)),
              c.journal ? QStringList{QString::number(c.journal)} : QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM tjlh WHERE tjlh_reference = '%1' AND tjlh_tot_debit <> tjlh_tot_credit").arg(ref)),
              QStringList{"0"});
    // The client moves by its rows, as the journal's receivables accounts do.
    const Currency rows = Money(QStringLiteral("SELECT SUM(car_amount) AS v FROM car WHERE car_ref = '%1'").arg(ref));
    const Currency journal = Money(QStringLiteral("SELECT SUM(tjld_debit) - SUM(tjld_credit) AS v FROM tjld WHERE tjld_reference = '%1' "
                                                  "AND tjld_account IN (1200, 1202, 1203, 1204, 1205)").arg(ref));
    EXPECT_EQ(rows, journal);
    if (client.isEmpty()) {
      EXPECT_EQ(Rows(QStringLiteral("SELECT cli_code, cli_current_bal FROM cli ORDER BY 1")), clients);
      continue;
    }
    EXPECT_EQ(Balance(client) - before, rows);
    EXPECT_EQ(Rows(QStringLiteral("SELECT cli_avgdayspay - %1, cli_avgnuminvoices - %2, cli_date_last_pmt FROM cli WHERE cli_code = '%3'")
                       .arg(stats.value(0).section(QLatin1Char('|'), 0, 0).toInt())
                       .arg(stats.value(0).section(QLatin1Char('|'), 1, 1).toInt())
                       .arg(client)),
              QStringList{QStringLiteral("%1|%2|2024-02-09").arg(c.days).arg(c.invoices)});
  }
}

// The client's credit hold is released when the new balance falls below a
// limit that is not 0, and never set; the NSF date is set unless the home
// receivables account was debited, while the header keeps the box.
TEST_P(ReceiptTest, ClientHoldAndNsfDateFollowTheReceipt) {
  struct Case {
    const char* what;
    int limit;
    bool nsf;
    bool chargeBack;        // the home receivables account debited 50 (the cheque returned)
    const char* state;      // hold|NSF date after
  };
  const Case cases[] = {
      {"balance 1200 to 900 under a limit of 1000", 1000, false, false, "0|"},
      {"the same under a limit of 0", 0, false, false, "1|"},
      {"balance 1200 to 900 above a limit of 500", 500, false, false, "1|"},
      {"NSF, receivables credited", 0, true, false, "1|2024-02-09"},
      {"NSF, receivables debited 50", 0, true, true, "1|"},
  };
  Car("HELD", "H1", QDate(2024, 1, 10), "1200");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql(QStringLiteral("UPDATE cli SET cli_credit_hold = 1, cli_credit_limit = %1, cli_nsf_date = NULL WHERE cli_code = 'HELD'")
            .arg(c.limit));
    SetBalance("HELD", C("1200"));
    Choose(QStringLiteral("HELD"));
    if (c.chargeBack) {
      Line(1, "50", "0");
      Line(2, "0", "50");
    } else {
      Pay("H1", "300");
      Line(1, "0", "300");
      Line(2, "300", "0");
    }
    const QString ref = QStringLiteral("N%1").arg(++n);
    TPaymentDocument doc = Doc(QStringLiteral("HELD"), ref);
    doc.Flags[kNsf] = c.nsf;
    posting_->Post(doc, *work_, wait_);
    work_->Empty();
    EXPECT_EQ(Rows(QStringLiteral("SELECT cli_credit_hold, cli_nsf_date FROM cli WHERE cli_code = 'HELD'")), QStringList{c.state});
    EXPECT_EQ(Rows(QStringLiteral("SELECT nsf_cheque FROM crorihdr WHERE reference = '%1'").arg(ref)),
              QStringList{c.nsf ? "1" : "0"});
  }
}

// Refused in the order of the checks; nothing is written and the work
// tables stay as typed.
TEST_P(ReceiptTest, RefusalsChangeNothing) {
  using R = TPaymentRefusal;
  struct Case {
    const char* what;
    const char* client;
    std::function<void(TPaymentDocument&)> enter;
    TPaymentCheck expected;
  };
  const auto balanced = [&] {
    Pay("I10", "100");
    Line(1, "0", "100");
    Line(2, "100", "0");
  };
  const std::vector<Case> cases = {
      {"an empty reference before all", "BOWEN",
       [&](TPaymentDocument& d) {
         Line(1, "0", "5");
         d.Reference = QStringLiteral("  ");
       },
       {R::ReferenceRequired}},
      {"not from a client without a comment", "",
       [&](TPaymentDocument& d) {
         Line(1, "0", "5");
         d.Comment = QStringLiteral("  ");
       },
       {R::NoPartyWithoutComment}},
      {"account 0 on a line with an amount", "BOWEN",
       [&](TPaymentDocument&) {
         balanced();
         ASSERT_TRUE(work_->AddLine(0, QString(), Currency(), C("5")));
         ASSERT_TRUE(work_->AddLine(4100, QString(), C("5"), Currency()));
       },
       {R::AccountMissing, 3}},
      {"a blank account with a credit of -20, the totals agreeing", "BOWEN",
       [&](TPaymentDocument&) {
         Pay("I10", "100");
         Line(1, "0", "100");
         Line(2, "80", "0");
         ASSERT_TRUE(work_->InsertLine());
         work_->Distribution().FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(C("-20"));
         work_->PostLine();
       },
       {R::AccountMissing, 3}},
      {"unbalanced lines", "BOWEN", [&](TPaymentDocument&) { balanced(); Line(2, "99.99", "0"); }, {R::TotalsDiffer}},
      {"not from a client with a receivables line", "",
       [&](TPaymentDocument&) {
         Line(1, "0", "10");
         Line(2, "10", "0");
       },
       {R::ControlAccountWithoutParty, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPaymentDocument doc = Doc(QLatin1String(c.client), QStringLiteral("X1"));
    Choose(QLatin1String(c.client));
    c.enter(doc);
    const QStringList books = Books(), work = Work();
    const TPaymentCheck check = posting_->Check(doc, *work_, false);
    EXPECT_EQ(check.Refusal, c.expected.Refusal);
    EXPECT_EQ(check.Line, c.expected.Line);
    if (c.expected.Refusal != R::NoPartyWithoutComment) {
      try {
        posting_->Post(doc, *work_, wait_);
        ADD_FAILURE() << "posted";
      } catch (const EPaymentRefused& e) {
        EXPECT_EQ(e.Check.Refusal, c.expected.Refusal);
      }
    }
    EXPECT_EQ(Books(), books);
    EXPECT_EQ(Work(), work);
  }
  // Answered No, the receipt without a comment goes on.
  Choose(QString());
  Line(1, "0", "10", 4100);
  Line(2, "10", "0");
  const TPaymentDocument doc = Doc(QString(), QStringLiteral("X2"), "");
  EXPECT_TRUE(posting_->Check(doc, *work_, true).Ok());
  posting_->Post(doc, *work_, wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference, client, not_from_cli FROM crorihdr")), QStringList{"X2||1"});
}

// A failure injected after the header, or an invoice paid twice under one
// reference and date (a payment row whose key exists), leaves every table
// and the work tables as they were.
TEST_P(ReceiptTest, AFailureInsideTheReceiptWritesNothing) {
  Choose(QStringLiteral("BOWEN"));
  Pay("I25", "20");
  Line(1, "0", "20");
  Line(2, "20", "0");
  posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("CHQ1")), *work_, wait_);

  Choose(QStringLiteral("BOWEN"));
  Pay("I10", "100");
  Pay("I25", "20");
  Line(1, "0", "120");
  Line(2, "120", "0");
  const QStringList books = Books(), work = Work();
  posting_->SetStepHook([](TPaymentStep) { throw Exception(QStringLiteral("injected")); });
  EXPECT_THROW(posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("CHQ2")), *work_, wait_), Exception);
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);
  posting_->SetStepHook(nullptr);
  try {
    posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("CHQ1")), *work_, wait_);
    ADD_FAILURE() << "posted";
  } catch (const EPaymentRefused& e) {
    EXPECT_EQ(e.Check.Refusal, TPaymentRefusal::ReferenceUsed);
    EXPECT_EQ(e.Check.Subject, QStringLiteral("CHQ1"));
  }
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);
  // A journal that does not balance is refused by the journal writer.
  posting_->SetJournalHook([](QList<TJournalLine>& lines) { lines.first().Credit = lines.first().Credit + C("0.0001"); });
  EXPECT_THROW(posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("CHQ2")), *work_, wait_), EJournalUnbalanced);
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);
  posting_->SetJournalHook(nullptr);
  posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("CHQ2")), *work_, wait_);
  EXPECT_EQ(Balance(QStringLiteral("BOWEN")), C("160"));
}

// Two stations receive from one client at once: both amounts end in its
// balance and each receipt is whole.
TEST_P(ReceiptTest, TwoStationsReceivingFromOneClientKeepBothAmounts) {
  const auto receive = [&](const char* session, const char* reference, const char* invoice, const char* amount) {
    return StartPayablesPeer(stations_, GetParam(), dir_.path(),
                             {QStringLiteral("receive"), QLatin1String(session), QLatin1String(reference),
                              QLatin1String(invoice), QLatin1String(amount)});
  };
  std::vector<QProcess*> stations{receive("21", "P1", "I10", "30"), receive("22", "P2", "I25", "20")};
  for (QProcess* p : stations) ASSERT_TRUE(TTestStations::WaitForLine(p, "ready")) << p->readAllStandardError().toStdString();
  for (QProcess* p : stations) p->write("go\n");
  for (QProcess* p : stations) {
    ASSERT_TRUE(TTestStations::WaitForLine(p, "posted")) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  EXPECT_EQ(Balance(QStringLiteral("BOWEN")), C("250"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT h.reference, d.invoice, c.car_invoice, k.concil_reference FROM crorihdr h "
                                "JOIN croridet d ON d.header_seq = h.seq AND d.reference = h.reference "
                                "JOIN car c ON c.car_ref = h.reference AND c.car_type = '2' "
                                "JOIN concil k ON k.concil_reference = h.reference ORDER BY h.reference")),
            (QStringList{"P1|I10|I10|P1", "P2|I25|I25|P2"}));
  EXPECT_EQ(ClientState(QStringLiteral("BOWEN")).section(QLatin1Char('|'), 0, 1), QStringLiteral("45|2"));
}

// An invoice whose open amount changed since it was read is refused under
// the client's lock, naming it; two stations receiving the whole of one
// invoice at once receive it once.
TEST_P(ReceiptTest, AnInvoicePaidMeanwhileIsRefusedAndReceivedOnce) {
  Choose(QStringLiteral("BOWEN"));
  Pay("I10", "100");
  Line(1, "0", "100");
  Line(2, "100", "0");
  Car("BOWEN", "I10", QDate(2024, 2, 1), "-100");
  const QStringList books = Books(), work = Work();
  try {
    posting_->Post(Doc(QStringLiteral("BOWEN"), QStringLiteral("M1")), *work_, wait_);
    ADD_FAILURE() << "posted";
  } catch (const EPaymentRefused& e) {
    EXPECT_EQ(e.Check.Refusal, TPaymentRefusal::PaidMeanwhile);
    EXPECT_EQ(e.Check.Subject, QStringLiteral("I10"));
  }
  EXPECT_EQ(Books(), books);
  EXPECT_EQ(Work(), work);

  const auto receive = [&](const char* session, const char* reference) {
    return StartPayablesPeer(stations_, GetParam(), dir_.path(),
                             {QStringLiteral("receive"), QLatin1String(session), QLatin1String(reference), QStringLiteral("I25"),
                              QStringLiteral("200")});
  };
  const QStringList answers = AnswersAtOnce({receive("21", "P1"), receive("22", "P2")});
  EXPECT_EQ(answers, (QStringList{"posted", "refused I25"}));
  EXPECT_EQ(Balance(QStringLiteral("BOWEN")), C("0"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT car_invoice FROM car WHERE car_type = '2'")), QStringList{"I25"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM crorihdr")), QStringList{"1"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM tjld")), QStringList{"2"});
}

// ---------------------------------------------------------------- screen

class ReceiptScreenTest : public ReceiptTest {
 protected:
  void SetUp() override {
    ReceiptTest::SetUp();
    if (!db_) return;
    for (const char* name : {"cli", "glm", "ctrl", "Periods"}) {
      tables_.push_back(std::make_unique<Table>(*db_, QLatin1String(name)));
      tables_.back()->Open();
    }
  }
  void TearDown() override {
    grid_.reset();
    screen_.reset();
    tables_.clear();
    ReceiptTest::TearDown();
  }

  void Open() {
    grid_.reset();
    screen_ = std::make_unique<TPaymentScreen>(
        ReceivablesPaymentProfile(),
        TPaymentScreenTables{db_.get(), tables_[0].get(), tables_[1].get(), tables_[2].get(), tables_[3].get()}, 8,
        [this](TPaymentMessage m, TPaymentFocus, const QString&) { told_.append(m); });
    grid_ = std::make_unique<TDBGridModel>();
    grid_->SetColumns({QStringLiteral("Car_invoice"), QStringLiteral("Car_amount"), QStringLiteral("Car_Payment")});
    grid_->SetDataSource(&screen_->OpenDocuments());
  }

  // A payment typed in the grid's Payment cell, and the row left.
  void Type(const char* invoice, const char* text) {
    int row = -1;
    for (int r = 0; r < grid_->rowCount(); ++r)
      if (grid_->index(r, 0).data().toString() == QLatin1String(invoice)) row = r;
    ASSERT_GE(row, 0) << invoice;
    grid_->MoveTo(row);
    ASSERT_TRUE(grid_->setData(grid_->index(row, 2), QString::fromLatin1(text))) << invoice;
    grid_->PostRow();
  }

  QStringList Lines() { return DistributionLines(screen_->Work().Distribution()); }

  std::vector<std::unique_ptr<Table>> tables_;
  std::unique_ptr<TPaymentScreen> screen_;
  std::unique_ptr<TDBGridModel> grid_;
  QList<TPaymentMessage> told_;
};
HB_DB_TEST_SUITE(ReceiptScreenTest);

// The default lines: the receivables account of the client's currency,
// then each default receipt account of the chart, a bank account among them
// replaced by the bank account of the client's currency when that is set.
TEST_P(ReceiptScreenTest, DefaultBankLinesFollowTheClientsCurrency) {
  Sql(QStringLiteral("UPDATE ctrl SET ctrl_cr_accnt2 = 1030, ctrl_cr_accnt3 = 4100, ctrl_cr_accnt4 = 7777"));
  struct Case {
    const char* what;
    const char* bank3;  // Ctrl_bank_accnt3, the bank of currency 2
    const char* client;
    QStringList lines;
  };
  const Case cases[] = {
      {"currency 2 with its bank account", "1020", "EUROC", {"1203:0:0", "1020:0:0", "1020:0:0", "4100:0:0"}},
      {"currency 2 without one", "0", "EUROC", {"1203:0:0", "1000:0:0", "1030:0:0", "4100:0:0"}},
      {"the home currency", "1020", "BOWEN", {"1200:0:0", "1000:0:0", "1000:0:0", "4100:0:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql(QStringLiteral("UPDATE ctrl SET ctrl_bank_accnt3 = %1").arg(QLatin1String(c.bank3)));
    Open();
    ASSERT_TRUE(screen_->ChooseParty(QLatin1String(c.client)));
    EXPECT_EQ(Lines(), c.lines);
  }
  // Not from a client: the receivables account of the client the type-ahead
  // last reached.
  Open();
  screen_->SeekParty(QStringLiteral("TR"));
  screen_->NoPartyBox(true);
  EXPECT_EQ(Lines().value(0), QStringLiteral("1204:0:0"));
  EXPECT_FALSE(screen_->PaymentGridActive());
  EXPECT_EQ(told_, QList<TPaymentMessage>());
}

// Payments move the receivables line's credit and the bank line's debit by
// the payments applied so far; a negative total swaps the sides.
TEST_P(ReceiptScreenTest, PaymentsMoveTheReceivablesAndBankLines) {
  Car("BOWEN", "I30", QDate(2024, 1, 30), "40");
  struct Case {
    const char* what;
    QList<std::pair<const char*, const char*>> payments;
    QStringList lines;
  };
  const Case cases[] = {
      {"100 and 40", {{"I10", "100"}, {"I30", "40"}}, {"1200:0:140", "1000:140:0"}},
      {"100 changed to 60", {{"I10", "100"}, {"I30", "40"}, {"I10", "60"}}, {"1200:0:100", "1000:100:0"}},
      {"a payment reversed", {{"I10", "-50"}}, {"1200:50:0", "1000:0:50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("BOWEN")));
    for (const auto& [invoice, amount] : c.payments) Type(invoice, amount);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(screen_->Work().TotalDebit(), screen_->Work().TotalCredit());
  }
}

// The date typed is remembered at once: Cancel leaves the box blank and the
// next client is offered that date. The NSF box is unchecked whenever a
// receipt starts or ends, and the header takes it as it is at Accept; the
// receipt names the client chosen, wherever the client file's cursor is.
TEST_P(ReceiptScreenTest, DateAndNsfBoxFollowTheStates) {
  Open();
  EXPECT_FALSE(screen_->DateShown().isValid());
  ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("BOWEN")));
  EXPECT_EQ(screen_->DateShown(), QDate::currentDate());
  EXPECT_FALSE(screen_->TransDateExit(std::nullopt));
  EXPECT_TRUE(screen_->TransDateExit(kDate));
  screen_->SetFlag(kNsf, true);
  screen_->Cancel();
  EXPECT_FALSE(screen_->DateShown().isValid());
  EXPECT_FALSE(screen_->Flag(kNsf));
  screen_->SetFlag(kNsf, true);
  ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("BOWEN")));
  EXPECT_FALSE(screen_->Flag(kNsf));
  EXPECT_EQ(screen_->DateShown(), kDate);
  screen_->SetFlag(kNsf, true);
  Type("I10", "100");
  tables_[0]->FindKey({QStringLiteral("TRIC")});
  const TPaymentDocument doc = screen_->Document(QStringLiteral("D1"), kDate, QString());
  EXPECT_EQ(doc.PartyCode, QStringLiteral("BOWEN"));
  ASSERT_TRUE(screen_->Check(doc, false).Ok());
  screen_->Post(doc, wait_);
  EXPECT_FALSE(screen_->DateShown().isValid());
  EXPECT_FALSE(screen_->Flag(kNsf));
  EXPECT_EQ(Rows(QStringLiteral("SELECT client, nsf_cheque FROM crorihdr")), QStringList{"BOWEN|1"});
  EXPECT_EQ(Balance(QStringLiteral("BOWEN")), C("200"));
  EXPECT_EQ(Balance(QStringLiteral("TRIC")), C("80"));
  EXPECT_EQ(ClientState(QStringLiteral("BOWEN")).section(QLatin1Char('|'), 3, 3), kDate.toString(Qt::ISODate));
  // The no-client box unchecks it too.
  screen_->SetFlag(kNsf, true);
  screen_->NoPartyBox(true);
  EXPECT_FALSE(screen_->Flag(kNsf));
}

}  // namespace
