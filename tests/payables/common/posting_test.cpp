// Posting of entry documents under the payables profile, without a window,
// on both backends.

#include <QElapsedTimer>
#include <QProcess>
#include <map>
#include <optional>
#include <QThread>

#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "payables/common/payables_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/settings/exception.h"
#include "tests/ledger/ledger_cases.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class PostingTest : public DbTest {
 protected:
  // The ledger under test: payables here; LedgerPostingTest runs its cases
  // under each ledger.
  virtual const TLedgerCase& Ledger() const { return PayablesCase(); }

  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    Ledger().CreateCompany(*db_);
    LinkSection.UserName = QStringLiteral("ALICE");
    posting_ = std::make_unique<TEntryPosting>(*db_, Ledger().Profile);
  }

  void TearDown() override {
    posting_.reset();
    LinkSection = TLinkSection{};
    stations_.KillAll();
    DbTest::TearDown();
  }

  int Count(const QString& table) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table));
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }
  int Count(const char* table) { return Count(QLatin1String(table)); }
  QStringList Rows(const QString& sql) { return QueryRows(*db_, sql); }

  // The balance of the ledger's first party.
  Currency PartyBalance() {
    const TLedgerProfile& p = Ledger().Profile;
    Table t(*db_, p.PartyTable);
    t.Open();
    EXPECT_TRUE(t.FindKey({Ledger().Party}));
    return t.FieldByName(p.PartyBalance).AsCurrency();
  }

  Currency Sup(const char* code, const char* field) {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    EXPECT_TRUE(t.FindKey({QString::fromLatin1(code)}));
    return t.FieldByName(QString::fromLatin1(field)).AsCurrency();
  }

  struct TCap {
    QString invoice, ref, type;
    Currency amount;
    bool operator==(const TCap&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& os, const TCap& c) {
    return os << c.invoice.toStdString() << "/" << c.ref.toStdString() << "/" << c.type.toStdString() << "/"
              << c.amount.ToString().toStdString();
  }
  // The ledger's transaction rows in key order.
  std::vector<TCap> CapRows() {
    const TLedgerProfile& p = Ledger().Profile;
    Table t(*db_, p.TrxTable);
    t.Open();
    std::vector<TCap> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back({t.FieldByName(p.TrxInvoice).AsString(), t.FieldByName(p.TrxRef).AsString(),
                      t.FieldByName(p.TrxType).AsString(), t.FieldByName(p.TrxAmount).AsCurrency()});
    return rows;
  }

  // A station: payables_test_peer with the backend, the folder and `args`,
  // posting in this test's ledger.
  QProcess* StartStation(const QStringList& args) {
    qputenv("HB_TEST_LEDGER", Ledger().Name.toLatin1());
    return StartPayablesPeer(stations_, GetParam(), dir_.path(), args);
  }

  QProcess* StartPeer(const QString& invoice, const char* amount) { return StartStation({invoice, QLatin1String(amount)}); }

  static bool WaitForLine(QProcess* p, const QByteArray& word) { return TTestStations::WaitForLine(p, word); }

  void AddSupplier(const QString& code) {
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(code);
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Supplier ") + code);
    sup.FieldByName(QStringLiteral("Sup_du_days")).SetAsInteger(30);
    sup.Post();
  }

  // Counts of the query's rows that break a rule of the books (0 when kept).
  int Broken(const QString& sql) {
    Query q(*db_, sql);
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }

  // Starts two stations, lets both post at once and returns their answers.
  std::vector<QByteArray> PostAtOnce(const QString& invoiceA, const QString& invoiceB, const char* amountA,
                                     const char* amountB) {
    std::vector<QProcess*> peers{StartPeer(invoiceA, amountA), StartPeer(invoiceB, amountB)};
    for (QProcess* p : peers) {
      while (!p->canReadLine()) {
        if (!p->waitForReadyRead(30000)) {
          ADD_FAILURE() << p->readAllStandardError().toStdString();
          return {};
        }
      }
      EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess* p : peers) p->write("go\n");
    for (QProcess* p : peers) p->waitForBytesWritten(30000);
    std::vector<QByteArray> answers;
    for (QProcess* p : peers) {
      EXPECT_TRUE(p->waitForFinished(60000));
      EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
      answers.push_back(p->readAllStandardOutput().trimmed());
    }
    return answers;
  }

  std::unique_ptr<TEntryPosting> posting_;
  TTestWait wait_{2};
  TTestStations stations_;
};
HB_DB_TEST_SUITE(PostingTest);

// The engine's cases of failure and concurrency, under each ledger's
// profile: the ledger is the instantiation's name (Payables/..., Receivables/...).
class LedgerPostingTest : public PostingTest {
 protected:
  const TLedgerCase& Ledger() const override {
    const QString suite = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
    return LedgerCaseNamed(suite.section(QLatin1Char('/'), 0, 0));
  }
  TEntryDocument Sample(const char* invoice, const char* amount) const {
    return Ledger().Sample(QString::fromLatin1(invoice), C(amount));
  }
};
INSTANTIATE_TEST_SUITE_P(Payables, LedgerPostingTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Receivables, LedgerPostingTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         BackendName);

TEST(DueDays, FollowTheRule) {
  EXPECT_EQ(DueDateFromDays(30, QDate(2024, 1, 15)), QDate(2024, 2, 14));
  EXPECT_EQ(DueDateFromDays(910, QDate(2024, 12, 20)), QDate(2025, 1, 10));
  EXPECT_EQ(DueDateFromDays(915, QDate(2024, 3, 31)), QDate(2024, 4, 15));
  EXPECT_EQ(DueDateFromDays(900, QDate(2024, 3, 1)), std::nullopt);
  EXPECT_EQ(DueDateFromDays(930, QDate(2024, 1, 10)), std::nullopt);  // no 30 February
  EXPECT_EQ(DueDateFromDays(0, QDate()), std::nullopt);
}

TEST_P(PostingTest, PurchaseWritesJournalSupplierPayablesRowAndDocument) {
  TEntryDocument doc = SamplePurchase(QStringLiteral("A100"), C("100"));
  doc.Comments = QStringLiteral("Paid on delivery");
  posting_->Post(doc, wait_);
  Table tjlh(*db_, QStringLiteral("tjlh"));
  tjlh.Open();
  ASSERT_TRUE(tjlh.FindKey({4, 3, QStringLiteral("A100"), QDate(2024, 3, 15)}));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_debit")).AsCurrency(), C("100"));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_credit")).AsCurrency(), C("100"));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_memo")).AsString(), QStringLiteral("Acme Supplies\rPaid on delivery"));
  EXPECT_EQ(Count("tjld"), 2);
  for (const char* field : {"Sup_current_bal", "Sup_last_purch", "Sup_purch_mth", "Sup_purch_ytd"})
    EXPECT_EQ(Sup("ACME", field), C("100")) << field;
  EXPECT_EQ(CapRows(), (std::vector<TCap>{{QStringLiteral("A100"), QString(), QStringLiteral("1"), C("100")}}));
  Table sup(*db_, QStringLiteral("sup"));
  sup.Open();
  ASSERT_TRUE(sup.FindKey({QStringLiteral("ACME")}));
  EXPECT_EQ(sup.FieldByName(QStringLiteral("Sup_date_last_purch")).AsDate(), QDate(2024, 3, 15));
  Table cap(*db_, QStringLiteral("cap"));
  cap.Open();
  cap.First();
  EXPECT_EQ(cap.FieldByName(QStringLiteral("Cap_du_date")).AsDate(), QDate(2024, 4, 14));
  EXPECT_EQ(cap.FieldByName(QStringLiteral("Cap_memo")).AsString(), QStringLiteral("Paid on delivery"));
  EXPECT_EQ(cap.FieldByName(QStringLiteral("Cap_user")).AsString(), QStringLiteral("ALICE"));
  Table apori(*db_, QStringLiteral("apori"));
  apori.Open();
  ASSERT_EQ(apori.RecordCount(), 1);
  apori.First();
  EXPECT_EQ(apori.FieldByName(QStringLiteral("Supplier")).AsString(), QStringLiteral("ACME"));
  EXPECT_FALSE(apori.FieldByName(QStringLiteral("DebitCredit")).AsBoolean());
  EXPECT_EQ(apori.FieldByName(QStringLiteral("Account1")).AsInteger(), 2100);
  EXPECT_EQ(apori.FieldByName(QStringLiteral("Credit1")).AsCurrency(), C("100"));
  EXPECT_EQ(apori.FieldByName(QStringLiteral("Debit2")).AsCurrency(), C("100"));
  EXPECT_EQ(apori.FieldByName(QStringLiteral("Account15")).AsInteger(), 0);
}

// Every note type against an existing purchase of 200: the sign of the
// payables row follows the payables line; purchase totals do not move.
TEST_P(PostingTest, NotesAndAdjustmentsMoveTheBalanceBySignedAmount) {
  posting_->Post(SamplePurchase(QStringLiteral("A100"), C("200")), wait_);
  struct Case {
    TEntryType type;
    const char* ref;
    bool payablesDebited;
    const char* amount;
    const char* code;
    const char* signedAmount;
  };
  const Case cases[] = {{TEntryType::Debit, "DN1", false, "30", "4", "30"},
                        {TEntryType::Credit, "CN7", true, "50", "5", "-50"},
                        {TEntryType::Adjustment, "AJ1", true, "5", "3", "-5"},
                        {TEntryType::Adjustment, "AJ2", false, "1.25", "3", "1.25"}};
  Currency balance = C("200");
  for (const Case& c : cases) {
    TEntryDocument doc = SamplePurchase(QStringLiteral("A100"), C(c.amount));
    doc.Type = c.type;
    doc.Reference = QString::fromLatin1(c.ref);
    if (c.payablesDebited) {
      std::swap(doc.Lines[0].Debit, doc.Lines[0].Credit);
      std::swap(doc.Lines[1].Debit, doc.Lines[1].Credit);
    }
    posting_->Post(doc, wait_);
    balance = balance + C(c.signedAmount);
    EXPECT_EQ(Sup("ACME", "Sup_current_bal"), balance) << c.ref;
    const TCap expected{QStringLiteral("A100"), QString::fromLatin1(c.ref), QString::fromLatin1(c.code), C(c.signedAmount)};
    const std::vector<TCap> rows = CapRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << c.ref;
  }
  EXPECT_EQ(Sup("ACME", "Sup_purch_ytd"), C("200"));
  EXPECT_EQ(Sup("ACME", "Sup_last_purch"), C("200"));
}

TEST_P(PostingTest, ForeignSupplierPostsToItsJournalAndDirectPurchaseToTheHomeJournal) {
  TEntryDocument euro = SamplePurchase(QStringLiteral("E1"), C("80"));
  euro.PartyCode = QStringLiteral("EURO");
  euro.Lines[0].Account = 2103;  // payables account of currency 2
  posting_->Post(euro, wait_);
  TEntryDocument direct = SamplePurchase(QStringLiteral("D1"), C("12.34"));
  direct.PartyCode.clear();
  direct.Direct = true;
  direct.Comments = QStringLiteral("Cash at the counter");
  direct.Lines[0].Account = 1000;
  posting_->Post(direct, wait_);
  Query q(*db_, QStringLiteral("SELECT tjld_reference AS r, tjld_journal AS j FROM tjld ORDER BY tjld_autoinc"));
  q.Open();
  std::vector<std::pair<QString, qint64>> journals;
  for (; !q.Eof(); q.Next()) journals.emplace_back(q.AsString(QStringLiteral("r")), q.AsInteger(QStringLiteral("j")));
  EXPECT_EQ(journals, (std::vector<std::pair<QString, qint64>>{
                          {QStringLiteral("E1"), 33}, {QStringLiteral("E1"), 33}, {QStringLiteral("D1"), 3}, {QStringLiteral("D1"), 3}}));
  EXPECT_EQ(Sup("EURO", "Sup_current_bal"), C("80"));
  EXPECT_EQ(CapRows().size(), 1u);  // none for the direct purchase
  Query ori(*db_, QStringLiteral("SELECT supplier AS s, direct_cash_purchase AS d FROM apori WHERE reference = 'D1'"));
  ori.Open();
  EXPECT_EQ(ori.AsString(QStringLiteral("s")), QString());
  EXPECT_TRUE(ori.AsBoolean(QStringLiteral("d")));
}

TEST_P(PostingTest, RefusedDocumentsWriteNothing) {
  posting_->Post(SamplePurchase(QStringLiteral("A100"), C("100")), wait_);
  using R = TEntryRefusal;
  struct Case {
    const char* what;
    std::function<void(TEntryDocument&)> change;
    TEntryCheck expected;
  };
  const std::vector<Case> cases = {
      {"no invoice", [](TEntryDocument& d) { d.Invoice = QStringLiteral("  "); }, {R::InvoiceRequired}},
      {"note without reference", [](TEntryDocument& d) { d.Type = TEntryType::Credit; }, {R::ReferenceRequired}},
      {"bad due date", [](TEntryDocument& d) { d.DueDate = QDate(); }, {R::InvalidDates}},
      {"totals differ by 0.0001", [](TEntryDocument& d) { d.Lines[1].Debit = C("99.9999"); }, {R::TotalsDiffer}},
      {"unknown order", [](TEntryDocument& d) { d.Order = QStringLiteral("77"); }, {R::UnknownOrder}},
      {"payables account on a direct purchase",
       [](TEntryDocument& d) {
         d.Direct = true;
         d.PartyCode.clear();
         d.Comments = QStringLiteral("x");
       },
       {R::ControlAccountOnDirect, 1}},
      {"account not in the chart", [](TEntryDocument& d) { d.Lines[1].Account = 4999; }, {R::AccountNotInChart, 2}},
      {"amount without account", [](TEntryDocument& d) { d.Lines[1].Account = 0; }, {R::AccountNotInChart, 2}},
      {"unknown supplier", [](TEntryDocument& d) { d.PartyCode = QStringLiteral("NOBODY"); }, {R::UnknownParty}},
      {"purchase number used", [](TEntryDocument&) {}, {R::InvoiceExists}},
      {"note for an unknown invoice",
       [](TEntryDocument& d) {
         d.Type = TEntryType::Debit;
         d.Reference = QStringLiteral("DN1");
         d.Invoice = QStringLiteral("B1");
       },
       {R::NoSuchInvoice}},
      {"both amounts on a line", [](TEntryDocument& d) { d.Lines[2] = {5002, QString(), C("1"), C("1")}; }, {R::BothAmounts, 3}},
  };
  for (const Case& c : cases) {
    TEntryDocument doc = SamplePurchase(QStringLiteral("A100"), C("100"));
    c.change(doc);
    const TEntryCheck check = posting_->Check(doc, true);
    EXPECT_EQ(check.Refusal, c.expected.Refusal) << c.what;
    EXPECT_EQ(check.Line, c.expected.Line) << c.what;
    try {
      posting_->Post(doc, wait_);
      ADD_FAILURE() << c.what << ": posted";
    } catch (const EEntryRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.expected.Refusal) << c.what;
    }
  }
  EXPECT_EQ(Count("tjld"), 2);
  EXPECT_EQ(Count("tjlh"), 1);
  EXPECT_EQ(Count("cap"), 1);
  EXPECT_EQ(Count("apori"), 1);
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("100"));
}

TEST_P(PostingTest, DirectPurchaseWithoutCommentsAsksFirst) {
  TEntryDocument doc = SamplePurchase(QStringLiteral("D1"), C("10"));
  doc.PartyCode.clear();
  doc.Direct = true;
  doc.Lines[0].Account = 1000;
  EXPECT_EQ(posting_->Check(doc, false).Refusal, TEntryRefusal::DirectWithoutComments);
  EXPECT_TRUE(posting_->Check(doc, true).Ok());
}

// A second note of the same reference and date is stored under "adj"; a
// third clashes again and the whole document is abandoned.
TEST_P(LedgerPostingTest, KeyClashFallsBackToAdjOnceThenAbandonsTheDocument) {
  const TLedgerProfile& p = Ledger().Profile;
  posting_->Post(Sample("A100", "100"), wait_);
  TEntryDocument note = Sample("A100", "50");
  note.Type = TEntryType::Credit;
  note.Reference = QStringLiteral("CN7");
  std::swap(note.Lines[0].Debit, note.Lines[0].Credit);
  std::swap(note.Lines[1].Debit, note.Lines[1].Credit);
  posting_->Post(note, wait_);
  posting_->Post(note, wait_);
  EXPECT_EQ(CapRows(), (std::vector<TCap>{{QStringLiteral("A100"), QString(), QStringLiteral("1"), C("100")},
                                          {QStringLiteral("A100"), QStringLiteral("CN7"), QStringLiteral("5"), C("-50")},
                                          {QStringLiteral("A100"), QStringLiteral("adj"), QStringLiteral("5"), C("-50")}}));
  EXPECT_EQ(HB_DB_ERROR_CODE(posting_->Post(note, wait_)), kDbKeyViolation);
  EXPECT_EQ(Count(p.TrxTable), 3);
  EXPECT_EQ(Count(p.OriTable), 3);
  EXPECT_EQ(Count("tjld"), 6);
  EXPECT_EQ(PartyBalance(), C("0"));
}

// Only a duplicate key falls back to "adj": a payables row refused for
// another reason (here its blank reference, which "adj" would have filled)
// abandons the document.
TEST_P(PostingTest, AnyOtherPayablesRowErrorAbandonsTheDocument) {
  TTableDef strict = CapTableDef();
  strict.Name = QStringLiteral("capstrict");
  strict.Fields[strict.FieldIndex(QStringLiteral("Cap_ref"))].Required = true;
  db_->CreateTable(strict);
  TLedgerProfile profile = PayablesProfile();
  profile.TrxTable = strict.Name;
  TEntryPosting posting(*db_, profile);
  EXPECT_EQ(HB_DB_ERROR_CODE(posting.Post(SamplePurchase(QStringLiteral("A100"), C("100")), wait_)), kDbFieldRequired);
  EXPECT_EQ(Count("capstrict"), 0);
  EXPECT_EQ(Count("tjld"), 0);
  EXPECT_EQ(Count("apori"), 0);
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("0"));
}

TEST_P(LedgerPostingTest, FailureInTheMiddleWritesNothing) {
  const TLedgerProfile& p = Ledger().Profile;
  posting_->SetMidPostingHook([] { throw Exception(QStringLiteral("injected")); });
  EXPECT_THROW(posting_->Post(Sample("A100", "100"), wait_), Exception);
  EXPECT_EQ(Count("tjlh"), 0);
  EXPECT_EQ(Count("tjld"), 0);
  EXPECT_EQ(Count(p.TrxTable), 0);
  EXPECT_EQ(Count(p.OriTable), 0);
  EXPECT_EQ(PartyBalance(), C("0"));
  // The posting goes on working afterwards.
  posting_->SetMidPostingHook(nullptr);
  posting_->Post(Sample("A100", "100"), wait_);
  EXPECT_EQ(PartyBalance(), C("100"));
}

// Refused under each ledger, with nothing written: an invoice number or a
// Dr/Cr reference longer than a field that stores it (instead of stored cut
// in some tables and whole in others), a line with an amount and no account
// even where the chart holds an account 0, and a journal that does not
// balance (the journal writer's own refusal, naming the document).
TEST_P(LedgerPostingTest, TooLongNumbersMissingAccountsAndUnbalancedJournalsWriteNothing) {
  const TLedgerProfile& p = Ledger().Profile;
  Query(*db_, QStringLiteral("INSERT INTO glm (glm_account, glm_description) VALUES (0, 'No account')")).ExecSql();
  using R = TEntryRefusal;
  struct Case {
    const char* what;
    std::function<void(TEntryDocument&)> change;
    TEntryCheck expected;
  };
  const std::vector<Case> cases = {
      {"an invoice of 11 characters", [](TEntryDocument& d) { d.Invoice = QStringLiteral("INV-1234567"); },
       {R::InvoiceTooLong, 0, QStringLiteral("10")}},
      {"a Dr/Cr reference of 11 characters",
       [](TEntryDocument& d) {
         d.Type = TEntryType::Adjustment;
         d.Reference = QStringLiteral("REF-1234567");
       },
       {R::ReferenceTooLong, 0, QStringLiteral("10")}},
      {"an amount on account 0", [](TEntryDocument& d) { d.Lines[1].Account = 0; }, {R::AccountNotInChart, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEntryDocument doc = Sample("A100", "100");
    c.change(doc);
    const TEntryCheck check = posting_->Check(doc, true);
    EXPECT_EQ(check.Refusal, c.expected.Refusal);
    EXPECT_EQ(check.Line, c.expected.Line);
    EXPECT_EQ(check.Subject, c.expected.Subject);
    try {
      posting_->Post(doc, wait_);
      ADD_FAILURE() << "posted";
    } catch (const EEntryRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.expected.Refusal);
    }
  }
  // Ten characters are stored whole in every table.
  posting_->Post(Sample("INV-123456", "100"), wait_);
  EXPECT_EQ(Rows(QStringLiteral("SELECT %1 FROM %2").arg(p.TrxInvoice, p.TrxTable)), QStringList{"INV-123456"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT reference FROM %1").arg(p.OriTable)), QStringList{"INV-123456"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT tjld_reference FROM tjld")), QStringList{"INV-123456"});

  posting_->SetJournalHook([](QList<TJournalLine>& lines) { lines.removeLast(); });
  try {
    posting_->Post(Sample("A200", "100"), wait_);
    ADD_FAILURE() << "posted";
  } catch (const EJournalUnbalanced& e) {
    EXPECT_EQ(e.Document, QStringLiteral("A200"));
  }
  EXPECT_EQ(Count(p.TrxTable), 1);
  EXPECT_EQ(Count(p.OriTable), 1);
  EXPECT_EQ(Count("tjlh"), 1);
  EXPECT_EQ(Count("tjld"), 2);
  EXPECT_EQ(PartyBalance(), C("100"));
}

TEST_P(LedgerPostingTest, TwoStationsPostingForOnePartyAtOnceAddBothAmounts) {
  const std::vector<QByteArray> answers =
      PostAtOnce(QStringLiteral("S1"), QStringLiteral("S2"), "120.10", "45.05");
  EXPECT_EQ(answers, (std::vector<QByteArray>{"posted", "posted"}));
  EXPECT_EQ(PartyBalance(), C("165.15"));
  EXPECT_EQ(Count(Ledger().Profile.TrxTable), 2);
}

TEST_P(LedgerPostingTest, TheSameInvoicePostedAtOnceByTwoStationsIsPostedOnce) {
  const TLedgerProfile& p = Ledger().Profile;
  std::vector<QByteArray> answers = PostAtOnce(QStringLiteral("S1"), QStringLiteral("S1"), "10", "10");
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<QByteArray>{"posted", "refused"}));
  EXPECT_EQ(PartyBalance(), C("10"));
  EXPECT_EQ(Count(p.TrxTable), 1);
  EXPECT_EQ(Count(p.OriTable), 1);
  EXPECT_EQ(Count("tjld"), 2);
}

// Four stations post 20 purchases each at once, all for one supplier, then
// over four suppliers: each posting is posted or refused for a reason it
// reports, no posting waits more than a few seconds, every supplier's
// balance is the sum of what was posted for it, and the books agree (a
// payables row and a document per posting, the journal balanced, each
// header's totals the sums of its lines).
TEST_P(PostingTest, FourStationsPostingAtOnceKeepTheBooksExact) {
  constexpr int kStations = 4;
  constexpr int kEach = 20;
  for (int k = 1; k <= kStations; ++k) AddSupplier(QStringLiteral("S%1").arg(k));
  std::map<QString, Currency> expected;
  int posted = 0;
  for (const bool oneSupplier : {true, false}) {
    std::vector<QProcess*> stations;
    for (int k = 1; k <= kStations; ++k) {
      const QString supplier = oneSupplier ? QStringLiteral("ACME") : QStringLiteral("S%1").arg(k);
      stations.push_back(StartStation({QStringLiteral("batch"), supplier,
                                       QStringLiteral("%1%2").arg(oneSupplier ? QLatin1Char('A') : QLatin1Char('B')).arg(k),
                                       QString::number(kEach)}));
    }
    for (QProcess* p : stations) ASSERT_TRUE(WaitForLine(p, "ready")) << p->readAllStandardError().toStdString();
    for (QProcess* p : stations) p->write("go\n");
    for (QProcess* p : stations) ASSERT_TRUE(p->waitForBytesWritten(30000));
    for (int k = 0; k < kStations; ++k) {
      QProcess* p = stations[k];
      ASSERT_TRUE(p->waitForFinished(120000));
      ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
      const QString supplier = oneSupplier ? QStringLiteral("ACME") : QStringLiteral("S%1").arg(k + 1);
      int answers = 0;
      for (const QByteArray& raw : p->readAllStandardOutput().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("posted ")) {
          ++answers;
          ++posted;
          expected[supplier] = expected[supplier] + Currency::Parse(QString::fromLatin1(line.mid(7)));
        } else if (line.startsWith("longest ")) {
          EXPECT_LT(line.mid(8).toInt(), 5000) << "a posting waited " << line.mid(8).toStdString() << " ms";
        } else if (!line.isEmpty() && line != "ready") {
          ADD_FAILURE() << "station " << k + 1 << ": " << line.toStdString();
        }
      }
      EXPECT_EQ(answers, kEach) << "station " << k + 1;
    }
  }
  for (const auto& [supplier, balance] : expected)
    EXPECT_EQ(Sup(supplier.toLatin1().constData(), "Sup_current_bal"), balance) << supplier.toStdString();
  EXPECT_EQ(Count("cap"), posted);
  EXPECT_EQ(Count("apori"), posted);
  EXPECT_EQ(Count("tjld"), 2 * posted);
  EXPECT_EQ(Broken(QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT SUM(tjld_debit) AS d, SUM(tjld_credit) AS c FROM tjld) s WHERE s.d <> s.c")), 0);
  EXPECT_EQ(Broken(QStringLiteral(
                "SELECT COUNT(*) AS n FROM tjlh h WHERE COALESCE(h.tjlh_tot_debit, 0) <> (SELECT COALESCE(SUM(d.tjld_debit), 0) "
                "FROM tjld d WHERE d.tjld_period = h.tjlh_period AND d.tjld_journal = h.tjlh_journal AND "
                "d.tjld_reference = h.tjlh_reference AND d.tjld_date = h.tjlh_date) OR COALESCE(h.tjlh_tot_credit, 0) <> "
                "(SELECT COALESCE(SUM(d.tjld_credit), 0) FROM tjld d WHERE d.tjld_period = h.tjlh_period AND "
                "d.tjld_journal = h.tjlh_journal AND d.tjld_reference = h.tjlh_reference AND d.tjld_date = h.tjlh_date)")),
            0);
}

// Four stations post the same ten invoices of one supplier at once: each
// invoice is posted once, by one of them, and refused to the others; the
// supplier's balance is the sum of the ten.
TEST_P(PostingTest, FourStationsPostingTheSameInvoicesAtOncePostEachOnce) {
  constexpr int kStations = 4;
  constexpr int kEach = 10;
  std::vector<QProcess*> stations;
  for (int k = 0; k < kStations; ++k)
    stations.push_back(StartStation({QStringLiteral("batch"), QStringLiteral("ACME"), QStringLiteral("D"), QString::number(kEach)}));
  for (QProcess* p : stations) ASSERT_TRUE(WaitForLine(p, "ready")) << p->readAllStandardError().toStdString();
  for (QProcess* p : stations) p->write("go\n");
  for (QProcess* p : stations) ASSERT_TRUE(p->waitForBytesWritten(30000));
  int posted = 0, refused = 0;
  Currency sum;
  for (QProcess* p : stations) {
    ASSERT_TRUE(p->waitForFinished(120000));
    ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    for (const QByteArray& raw : p->readAllStandardOutput().split('\n')) {
      const QByteArray line = raw.trimmed();
      if (line.startsWith("posted ")) {
        ++posted;
        sum = sum + Currency::Parse(QString::fromLatin1(line.mid(7)));
      } else if (line == "refused") {
        ++refused;
      }
    }
  }
  EXPECT_EQ(posted, kEach);
  EXPECT_EQ(refused, (kStations - 1) * kEach);
  EXPECT_EQ(sum, C("55.55"));
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), sum);
  EXPECT_EQ(Count("cap"), kEach);
  EXPECT_EQ(Count("apori"), kEach);
  EXPECT_EQ(Count("tjld"), 2 * kEach);
}

// Postings inside their writes (both at once on PostgreSQL, where a
// supplier is held shared; one after the other on SQLite, whose writes take
// turns on the database) keep a maintenance edit of the supplier waiting
// until both have ended; then the edit goes through on the supplier as
// they left it.
TEST_P(PostingTest, PostingsInsideTheirWritesKeepTheSuppliersEditOutUntilTheyEnd) {
  const bool pg = GetParam() == TDbBackend::PostgreSQL;
  // The maintenance screen is open on the supplier before the postings
  // begin (on SQLite a session's start waits for a write in progress).
  QProcess* editor = StartStation({QStringLiteral("edit"), QStringLiteral("ACME"), QStringLiteral("Acme Renamed")});
  ASSERT_TRUE(WaitForLine(editor, "ready")) << editor->readAllStandardError().toStdString();
  QProcess* first = StartStation({QStringLiteral("hold"), QStringLiteral("E1")});
  ASSERT_TRUE(WaitForLine(first, "inside")) << first->readAllStandardError().toStdString();
  QProcess* second = StartStation({QStringLiteral("hold"), QStringLiteral("E2")});
  if (pg) {
    ASSERT_TRUE(WaitForLine(second, "inside")) << second->readAllStandardError().toStdString();
  }
  editor->write("go\n");
  ASSERT_TRUE(WaitForLine(editor, "waiting")) << editor->readAllStandardError().toStdString();
  first->write("go\n");
  ASSERT_TRUE(WaitForLine(first, "posted")) << first->readAllStandardError().toStdString();
  if (!pg) {
    ASSERT_TRUE(WaitForLine(second, "inside")) << second->readAllStandardError().toStdString();
  }
  second->write("go\n");
  ASSERT_TRUE(WaitForLine(second, "posted")) << second->readAllStandardError().toStdString();
  // The edit began only once both had ended: it kept what they wrote.
  ASSERT_TRUE(WaitForLine(editor, "editing")) << editor->readAllStandardError().toStdString();
  ASSERT_TRUE(WaitForLine(editor, "posted")) << editor->readAllStandardError().toStdString();
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("20"));
  Table sup(*db_, QStringLiteral("sup"));
  sup.Open();
  ASSERT_TRUE(sup.FindKey({QStringLiteral("ACME")}));
  EXPECT_EQ(sup.FieldByName(QStringLiteral("Sup_name")).AsString(), QStringLiteral("Acme Renamed"));
  EXPECT_EQ(Count("apori"), 2);
}

// Two stations wait for a supplier that a maintenance screen has in edit;
// once it has written its balance and let go, both post, each adding to
// what the edit wrote.
TEST_P(PostingTest, TwoStationsWaitingForASupplierInEditBothAddToWhatItWrote) {
  auto station = OpenSession();
  Table held(*station, QStringLiteral("sup"));
  held.Open();
  ASSERT_TRUE(held.FindKey({QStringLiteral("ACME")}));
  held.Edit();
  std::vector<QProcess*> peers{StartStation({QStringLiteral("wait"), QStringLiteral("W1"), QStringLiteral("12.50")}),
                               StartStation({QStringLiteral("wait"), QStringLiteral("W2"), QStringLiteral("7.25")})};
  for (QProcess* p : peers) ASSERT_TRUE(WaitForLine(p, "ready")) << p->readAllStandardError().toStdString();
  for (QProcess* p : peers) p->write("go\n");
  for (QProcess* p : peers) ASSERT_TRUE(WaitForLine(p, "waiting")) << p->readAllStandardError().toStdString();
  EXPECT_EQ(Count("apori"), 0);
  held.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(C("1000"));
  held.Post();
  for (QProcess* p : peers) ASSERT_TRUE(WaitForLine(p, "posted")) << p->readAllStandardError().toStdString();
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("1019.75"));
  EXPECT_EQ(Count("cap"), 2);
}

// A supplier held by another station outside any write of its own (a
// maintenance screen): the posting asks its wait, outside its write, and
// writes nothing while it waits; Cancel abandons it; once the holder has
// written and let go, the posting goes through on the holder's new record.
TEST_P(PostingTest, APostingWaitsOutsideItsWriteForASupplierHeldByAnotherStation) {
  auto station = OpenSession();
  Table held(*station, QStringLiteral("sup"));
  held.Open();
  ASSERT_TRUE(held.FindKey({QStringLiteral("ACME")}));
  held.Edit();
  TTestWait cancelling;
  cancelling.cancelAt = 1;
  EXPECT_THROW(posting_->Post(SamplePurchase(QStringLiteral("H1"), C("5")), cancelling), EAbandon);
  EXPECT_EQ(cancelling.pauses, 1);
  EXPECT_EQ(Count("tjld") + Count("tjlh") + Count("cap") + Count("apori"), 0);
  EXPECT_EQ(held.State(), dsEdit);

  TTestWait wait;
  wait.onPause = [&](int n) {
    if (n < 3) return;
    // The holder writes while the posting waits: no write of the posting is
    // open to hold it up.
    held.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(C("1000"));
    held.Post();
  };
  posting_->Post(SamplePurchase(QStringLiteral("H1"), C("5")), wait);
  EXPECT_EQ(wait.pauses, 3);
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("1005"));
  EXPECT_EQ(Count("apori"), 1);
}

// A station killed inside its posting's write: nothing of its document
// stays, and the supplier is free for the next posting at once.
TEST_P(PostingTest, AStationKilledInTheMiddleOfAPostingLeavesNothingAndFreesTheSupplier) {
  QProcess* p = StartStation({QStringLiteral("stall"), QStringLiteral("K1")});
  ASSERT_TRUE(WaitForLine(p, "inside")) << p->readAllStandardError().toStdString();
  p->kill();
  ASSERT_TRUE(p->waitForFinished(10000));
  QElapsedTimer timer;
  timer.start();
  TTestWait wait(5);
  posting_->Post(SamplePurchase(QStringLiteral("K2"), C("7")), wait);
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(Broken(QStringLiteral("SELECT COUNT(*) AS n FROM tjld WHERE tjld_reference = 'K1'")) +
                Broken(QStringLiteral("SELECT COUNT(*) AS n FROM tjlh WHERE tjlh_reference = 'K1'")) +
                Broken(QStringLiteral("SELECT COUNT(*) AS n FROM cap WHERE cap_invoice = 'K1'")) +
                Broken(QStringLiteral("SELECT COUNT(*) AS n FROM apori WHERE reference = 'K1'")),
            0);
  EXPECT_EQ(Count("apori"), 1);
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("7"));
}


// The invoice check at the field (CheckInvoiceNumber, as the screen calls
// it) and in the posting: direct notes are checked under the empty code; a
// number is compared as the tables store it; a purchase that wrote no
// payables row is known by its document copy to a new purchase of its
// number, but a note needs the payables row.
TEST_P(PostingTest, InvoiceCheckCoversDirectNotesStoredWidthsAndPurchasesWithoutPayablesRow) {
  // The widest number the tables store. The screen's check compares a
  // longer number typed as the tables would store it, cut; the posting
  // refuses it (too long), so that no table stores it cut.
  TEntryDocument longNumber = SamplePurchase(QStringLiteral("ABCDEFGHIJ"), C("10"));
  posting_->Post(longNumber, wait_);
  TEntryDocument expenseOnly = SamplePurchase(QStringLiteral("X1"), C("30"));  // no payables line
  expenseOnly.Lines[0].Account = 1000;
  posting_->Post(expenseOnly, wait_);
  TEntryDocument directPurchase = SamplePurchase(QStringLiteral("D1"), C("5"));
  directPurchase.Direct = true;
  directPurchase.PartyCode.clear();
  directPurchase.Comments = QStringLiteral("cash");
  directPurchase.Lines[0].Account = 1000;
  posting_->Post(directPurchase, wait_);
  using R = TEntryRefusal;
  struct Case {
    const char* what;
    std::function<void(TEntryDocument&)> change;
    R expected;
    std::optional<R> posting;  // the posting's refusal where it differs from the check's
  };
  auto note = [](TEntryType type, const char* invoice, bool direct) {
    return [=](TEntryDocument& d) {
      d.Type = type;
      d.Invoice = QString::fromLatin1(invoice);
      d.Reference = QStringLiteral("N1");
      d.Direct = direct;
      if (direct) {
        d.PartyCode.clear();
        d.Comments = QStringLiteral("cash");
        d.Lines[0].Account = 1000;
      }
      if (type == TEntryType::Credit) {
        std::swap(d.Lines[0].Debit, d.Lines[0].Credit);
        std::swap(d.Lines[1].Debit, d.Lines[1].Credit);
      }
    };
  };
  const std::vector<Case> cases = {
      {"direct credit note for an invoice never posted", note(TEntryType::Credit, "NEVER", true), R::NoSuchInvoice},
      {"direct debit note for a direct purchase", note(TEntryType::Debit, "D1", true), R::NoSuchInvoice},
      {"direct adjustment", note(TEntryType::Adjustment, "NEVER", true), R::None},
      {"the long number again", [](TEntryDocument& d) { d.Invoice = QStringLiteral("ABCDEFGHIJXYZ"); }, R::InvoiceExists,
       R::InvoiceTooLong},
      {"a credit note for the long number", note(TEntryType::Credit, "ABCDEFGHIJK", false), R::None, R::InvoiceTooLong},
      {"a credit note for the number at its width", note(TEntryType::Credit, "ABCDEFGHIJ", false), R::None},
      {"the expense-only purchase again", [](TEntryDocument& d) { d.Invoice = QStringLiteral("X1"); }, R::InvoiceExists},
      // Without a payables row there is no invoice in the ledger to note.
      {"a credit note for the expense-only purchase", note(TEntryType::Credit, "X1", false), R::NoSuchInvoice},
      {"another supplier's number", [](TEntryDocument& d) {
         d.PartyCode = QStringLiteral("EURO");
         d.Invoice = QStringLiteral("X1");
         d.Lines[0].Account = 2103;
       }, R::None},
      {"a direct purchase of a number used before", [](TEntryDocument& d) {
         d.Direct = true;
         d.PartyCode.clear();
         d.Comments = QStringLiteral("cash");
         d.Invoice = QStringLiteral("D1");
         d.Lines[0].Account = 1000;
       }, R::None},
  };
  Table trx(*db_, QStringLiteral("cap")), ori(*db_, QStringLiteral("apori"));
  trx.Open();
  ori.Open();
  for (const Case& c : cases) {
    TEntryDocument doc = SamplePurchase(QStringLiteral("NEW"), C("7"));
    c.change(doc);
    EXPECT_EQ(CheckInvoiceNumber(trx, ori, PayablesProfile(), doc.Direct ? QString() : doc.PartyCode, doc.Invoice, doc.Type),
              c.expected)
        << c.what;
    const R posting = c.posting.value_or(c.expected);
    EXPECT_EQ(posting_->Check(doc, true).Refusal, posting) << c.what;
    const int before = Count("apori");
    try {
      posting_->Post(doc, wait_);
      EXPECT_EQ(posting, R::None) << c.what << ": posted";
      EXPECT_EQ(Count("apori"), before + 1) << c.what;
    } catch (const EEntryRefused& e) {
      EXPECT_EQ(e.Check.Refusal, posting) << c.what;
      EXPECT_EQ(Count("apori"), before) << c.what;
    }
  }
}

// Two payables lines on one document: the supplier and `cap` move once,
// from the first of them; both lines are in the journal.
TEST_P(PostingTest, SecondPayablesLineGoesToTheJournalOnly) {
  TEntryDocument doc = SamplePurchase(QStringLiteral("P2"), C("100"));
  doc.Lines[0].Credit = C("60");
  doc.Lines[2] = {2100, QStringLiteral("Payables again"), Currency(), C("40")};
  posting_->Post(doc, wait_);
  EXPECT_EQ(Sup("ACME", "Sup_current_bal"), C("60"));
  EXPECT_EQ(Sup("ACME", "Sup_purch_ytd"), C("60"));
  EXPECT_EQ(CapRows(), (std::vector<TCap>{{QStringLiteral("P2"), QString(), QStringLiteral("1"), C("60")}}));
  EXPECT_EQ(Count("tjld"), 3);
}
}  // namespace
