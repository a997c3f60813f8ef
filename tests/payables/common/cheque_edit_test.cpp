// The editing of the pending cheques (payables/common/cheque_edit.h), on
// both backends, without a window.

#include <QDate>

#include "ledger/payment_work.h"
#include "payables/common/cheque_edit.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/payables/common/cheque_edit_fixture.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Parses a decimal literal into Currency so cases can write amounts as text, such as "9.80".
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class ChequeEditTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Leaves the database without a company when the base setup has stopped the case.
    if (TestCaseStopped()) return;
    CreateChequeEditCompany(*db_);
  }
  void TearDown() override {
    // The editor works on *db_, so it is destroyed before the base teardown.
    session_.reset();
    DbTest::TearDown();
  }

  // Replaces any earlier session; every session shares wait_, so its settings and counts carry
  // across Start calls.
  TChequeEditor& Start(int sessionNo = 3) {
    session_ = std::make_unique<TChequeEditSession>(*db_, sessionNo, wait_);
    return E();
  }
  TChequeEditor& E() { return *session_->editor; }
  Table& H() { return E().Header(); }
  Currency Field(const char* name) { return H().FieldByName(QString::fromLatin1(name)).AsCurrency(); }

  // A new cheque for `supplier` (empty: none) with lines of (invoice,
  // amount, discount), each posted.
  void NewCheque(const QString& supplier, const QList<std::tuple<QString, Currency, Currency>>& lines) {
    // A refusal fails the test and returns from this helper at that step.
    ASSERT_FALSE(E().Insert().Refused);
    // An empty supplier leaves the header without one, the case the slot 4 distribution tests use.
    if (!supplier.isEmpty()) {
      H().FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(supplier);
      ASSERT_FALSE(E().SupplierExit(QString()).Outcome.Refused);
    }
    for (const auto& [invoice, amount, discount] : lines) {
      ASSERT_FALSE(E().NewLine().Refused);
      ASSERT_FALSE(E().SetLineInvoice(invoice).Refused);
      ASSERT_FALSE(E().SetLineAmount(amount).Refused);
      ASSERT_FALSE(E().SetLineDiscount(discount).Refused);
      // PostLine must give exactly Done(), not only an unrefused outcome.
      ASSERT_EQ(E().PostLine(), TChequeOutcome::Done());
    }
  }

  // Counts apchqd rows of one cheque number in the database itself, so only lines written by a
  // store are seen.
  int StoredLines(int seq) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqd WHERE apchqd_seq = :s"));
    q.SetParam(QStringLiteral("s"), seq);
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }

  TTestWait wait_;
  std::unique_ptr<TChequeEditSession> session_;
  // Tracks the peer station processes the concurrency tests start.
  TTestStations stations_;
};
// Instantiates each TEST_P per suite parameter; GetParam() also goes to the peer stations.
HB_DB_TEST_SUITE(ChequeEditTest);

TEST_P(ChequeEditTest, TheAmountIsTheSumOfTheLinesPaymentsAndItsWordsFollow) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A2"), C("100"));
  Start();
  NewCheque(QStringLiteral("ACME"), {});
  ASSERT_FALSE(E().NewLine().Refused);
  ASSERT_FALSE(E().SetLineInvoice(QStringLiteral("A1")).Refused);
  ASSERT_FALSE(E().SetLineAmount(C("10.00")).Refused);
  ASSERT_FALSE(E().SetLineDiscount(C("0.20")).Refused);
  // Payment is amount less discount: 10.00 - 0.20 = 9.80, and the header total follows the
  // unposted line at once.
  EXPECT_EQ(E().Lines().FieldByName(QStringLiteral("Apchqd_payment")).AsCurrency(), C("9.80"));
  EXPECT_EQ(Field("Apchqh_Montant"), C("9.80"));
  const QString words980 = H().FieldByName(QStringLiteral("Apchqh_desc")).AsString();
  // Raising the discount to 0.50 gives 9.50, whose words must start with "Nine" and differ from
  // those of 9.80.
  ASSERT_FALSE(E().SetLineDiscount(C("0.50")).Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), C("9.50"));  // 0.30 less
  const QString words950 = H().FieldByName(QStringLiteral("Apchqh_desc")).AsString();
  EXPECT_TRUE(words950.startsWith(QStringLiteral("Nine"))) << words950.toStdString();
  EXPECT_NE(words950, words980);
  ASSERT_EQ(E().PostLine(), TChequeOutcome::Done());

  // A second line validated then cancelled: back to the stored lines.
  ASSERT_FALSE(E().NewLine().Refused);
  ASSERT_FALSE(E().SetLineInvoice(QStringLiteral("A2")).Refused);
  ASSERT_FALSE(E().SetLineAmount(C("40")).Refused);
  // The unposted A2 line already counts: 9.50 + 40 = 49.50.
  EXPECT_EQ(Field("Apchqh_Montant"), C("49.50"));
  // Cancelling drops it and the total returns to the posted 9.50.
  ASSERT_FALSE(E().CancelLine().Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), C("9.50"));
  // The stored line changed, then cancelled: its stored values count.
  E().Lines().First();
  // The stored A1 line at 20 less its 0.50 discount gives 19.50 until cancelled.
  ASSERT_FALSE(E().SetLineAmount(C("20")).Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), C("19.50"));
  ASSERT_FALSE(E().CancelLine().Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), C("9.50"));

  // With no line left the total is zero, the words empty and LinesChanged true.
  ASSERT_FALSE(E().DeleteLine().Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), Currency());
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_desc")).AsString(), QString());
  EXPECT_TRUE(E().LinesChanged());
}

TEST_P(ChequeEditTest, TheDistributionFollowsTheLines) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A2"), C("50"));
  Start();
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A1"), C("100"), C("2")}, {QStringLiteral("A2"), C("50"), {}}});
  // Slot 1 gets the amounts (100 + 50 = 150), slot 2 the payments as a negative (98 + 50 = 148)
  // and slot 3 the discounts (2).
  E().Fix_distribution();
  EXPECT_EQ(Field("Apchqh_dist1"), C("150"));
  EXPECT_EQ(Field("Apchqh_dist2"), C("-148"));
  EXPECT_EQ(Field("Apchqh_dist3"), C("-2"));
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_accnt1")).AsInteger(), 2100);
  // Both lines are written under the first cheque number.
  ASSERT_EQ(E().Store().Refused, false);
  EXPECT_EQ(StoredLines(1), 2);

  // Without a supplier the lines' amounts go to slot 4.
  NewCheque(QString(), {{QStringLiteral("RENT"), C("100"), C("2")}, {QStringLiteral("FEE"), C("50"), {}}});
  // Here slot 1 stays zero and slot 4 takes the 150; slot 2 still holds -148.
  E().Fix_distribution();
  EXPECT_EQ(Field("Apchqh_dist1"), Currency());
  EXPECT_EQ(Field("Apchqh_dist4"), C("150"));
  EXPECT_EQ(Field("Apchqh_dist2"), C("-148"));
}

// The checks of a store in their order: each case prepares a cheque and
// says the line that refuses it (or none), the page and the field.
TEST_P(ChequeEditTest, TheStoresChecksRefuseInTheirOrder) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ODD"), QStringLiteral("O1"), C("100"));
  struct Case {
    const char* name;
    QString supplier;
    std::function<void(TChequeEditor&)> prepare;
    int line;
    QString focus;
  };
  const auto slot = [](TChequeEditor& e, int k, int account, const char* amount) {
    e.Header().FieldByName(QStringLiteral("Apchqh_accnt%1").arg(k)).SetAsInteger(account);
    e.Header().FieldByName(QStringLiteral("Apchqh_dist%1").arg(k)).SetAsCurrency(C(amount));
  };
  // Cases run in order on one session; each refused one is cancelled, so only the balanced cheque
  // is left for the final count.
  const std::vector<Case> cases{
      {"unknown account before account 0", QString(),
       [&](TChequeEditor& e) {
         e.SetDistributionShown(true);
         slot(e, 2, 0, "-5");
         slot(e, 5, 9999, "5");
       },
       1, QStringLiteral("Apchqh_accnt5")},
      {"payables without supplier", QString(),
       [&](TChequeEditor& e) {
         e.SetDistributionShown(true);
         slot(e, 1, 2100, "10");
         slot(e, 4, 5001, "-10");
       },
       2, QStringLiteral("Apchqh_dist1")},
      {"5.00 typed in slot 5", QStringLiteral("ACME"),
       [&](TChequeEditor& e) {
         e.DistributionPageShown();
         slot(e, 5, 5005, "5");
       },
       0, QString()},
      // A supplier's currency outside 0 to 4 has no payables account.
      {"amount without account", QStringLiteral("ODD"), [&](TChequeEditor& e) { e.DistributionPageShown(); }, 9,
       QStringLiteral("Apchqh_accnt1")},
      {"balanced", QStringLiteral("ACME"), [&](TChequeEditor&) {}, -1, QString()},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ODD's only transaction is O1, so its cheque pays that invoice.
    const QString invoice = c.supplier == QLatin1String("ODD") ? QStringLiteral("O1") : QStringLiteral("A1");
    // With a supplier the cheque has one line paying 60 less a discount of 1; without one it has
    // no line.
    NewCheque(c.supplier, c.supplier.isEmpty() ? QList<std::tuple<QString, Currency, Currency>>{}
                                               : QList<std::tuple<QString, Currency, Currency>>{{invoice, C("60"), C("1")}});
    c.prepare(E());
    const TChequeOutcome o = E().Store();
    EXPECT_EQ(o.Line, c.line);
    EXPECT_EQ(o.Refused, c.line >= 0);
    EXPECT_EQ(o.Focus, c.focus);
    if (c.line >= 0) {
      EXPECT_EQ(o.Page, TChequePage::Distribution);
      EXPECT_TRUE(E().Editing());
      ASSERT_FALSE(E().Cancel().Refused);
    }
  }
  // Only the balanced case reached the table, so one header.
  EXPECT_EQ(H().RecordCount(), 1);
}

// Without a supplier, a store from the first page shows the distribution
// to be checked; a store from there goes through.
TEST_P(ChequeEditTest, AChequeWithoutSupplierIsStoredFromItsDistribution) {
  Start();
  NewCheque(QString(), {{QStringLiteral("RENT"), C("1200"), {}}});
  // The first store fills slot 4 with the line's 1200 and slot 2 with -1200, and returns to the
  // distribution page with CheckDistribution set and no line.
  const TChequeOutcome bounced = E().Store();
  EXPECT_TRUE(bounced.Refused);
  EXPECT_TRUE(bounced.CheckDistribution);
  EXPECT_EQ(bounced.Line, -1);
  EXPECT_EQ(bounced.Page, TChequePage::Distribution);
  EXPECT_EQ(Field("Apchqh_dist4"), C("1200"));
  EXPECT_EQ(Field("Apchqh_dist2"), C("-1200"));
  // Setting slot 4's account lets the second store through and ends editing.
  H().FieldByName(QStringLiteral("Apchqh_accnt4")).SetAsInteger(5004);
  const TChequeOutcome stored = E().Store();
  EXPECT_FALSE(stored.Refused) << stored.Line;
  EXPECT_FALSE(E().Editing());
  EXPECT_EQ(StoredLines(1), 1);
}

TEST_P(ChequeEditTest, AStoreRewritesItsOwnLinesWhole) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A2"), C("100"));
  Start();
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A1"), C("10"), {}}});
  ASSERT_FALSE(E().Store().Refused);
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A2"), C("20"), {}}});
  ASSERT_FALSE(E().Store().Refused);
  ASSERT_FALSE(E().First().Refused);
  ASSERT_FALSE(E().Edit().Refused);
  // Changes the current line, A1 of cheque 1, from 10 to 15.
  ASSERT_FALSE(E().SetLineAmount(C("15")).Refused);
  ASSERT_FALSE(E().Store().Refused);
  // The store replaced cheque 1's line instead of adding one; cheque 2 kept its own.
  EXPECT_EQ(StoredLines(1), 1);
  EXPECT_EQ(StoredLines(2), 1);

  // A failure between the removal and the new lines leaves them stored.
  ASSERT_FALSE(E().Edit().Refused);
  ASSERT_FALSE(E().SetLineAmount(C("12")).Refused);
  // The hook throws during the store; the exception reaches the caller, the editor stays in edit
  // and cheque 1 still has one stored line.
  E().SetStoreHook([] { throw EDBEngineError(kDbBackendError, QStringLiteral("injected")); });
  EXPECT_THROW(E().Store(), EDBEngineError);
  // Clears the hook so later stores run normally.
  E().SetStoreHook({});
  EXPECT_TRUE(E().Editing());
  EXPECT_EQ(StoredLines(1), 1);
  Query q(*db_, QStringLiteral("SELECT apchqh_montant AS m FROM apchqh WHERE apchqh_seq = 1"));
  q.Open();
  // The stored header total is still 15; SQLite holds it scaled by 10000, so it reads 150000
  // there.
  EXPECT_EQ(q.Value(QStringLiteral("m")).toString().toDouble(), db_->Backend() == TDbBackend::SQLite ? 150000 : 15);
  ASSERT_FALSE(E().Cancel().Refused);
  EXPECT_EQ(Field("Apchqh_Montant"), C("15"));

  // A stored line whose invoice left the payables transactions is kept.
  Query gone(*db_, QStringLiteral("DELETE FROM cap WHERE cap_invoice = 'A1'"));
  gone.ExecSql();
  std::vector<TChequeOutcome> shown;
  // Collects what the editor presents while moving between cheques.
  E().SetPresenter([&](const TChequeOutcome& o) { shown.push_back(o); });
  ASSERT_FALSE(E().Next().Refused);
  ASSERT_FALSE(E().First().Refused);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Line, 8);
  EXPECT_EQ(E().Lines().RecordCount(), 1);
  ASSERT_FALSE(E().Edit().Refused);
  H().FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Renamed"));
  // A later store of that cheque keeps the line.
  ASSERT_FALSE(E().Store().Refused);
  EXPECT_EQ(StoredLines(1), 1);
}

// What an invoice still owes: its payables rows less its amounts on the
// supplier's other pending cheques.
TEST_P(ChequeEditTest, AnInvoiceIsNeverPaidBeyondWhatItOwes) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("I500"), C("500"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("PAID"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("PAID"), C("-100"), QStringLiteral("P"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("CN"), C("-30"));
  Start();
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("I500"), C("200"), {}}});
  ASSERT_FALSE(E().Store().Refused);

  NewCheque(QStringLiteral("ACME"), {});
  // 500 owed less the 200 already on cheque 1 leaves 300.
  EXPECT_EQ(E().OpenAmount(QStringLiteral("I500")), C("300"));
  E().FillPicker();
  // The picker lists only I500, at its open 300; PAID nets to zero and CN does not appear.
  ASSERT_EQ(E().Picker().RecordCount(), 1);
  EXPECT_EQ(E().Picker().FieldByName(QStringLiteral("Car_invoice")).AsString(), QStringLiteral("I500"));
  EXPECT_EQ(E().Picker().FieldByName(QStringLiteral("Car_amount")).AsCurrency(), C("300"));

  struct Case {
    const char* invoice;
    const char* amount;
    int line;
  };
  for (const Case& c : {Case{"I500", "300.01", 14}, Case{"PAID", "1", 14}, Case{"I500", "300", -1}, Case{"CN", "-30", -1}}) {
    SCOPED_TRACE(std::string(c.invoice) + " " + c.amount);
    ASSERT_FALSE(E().NewLine().Refused);
    ASSERT_FALSE(E().SetLineInvoice(QString::fromLatin1(c.invoice)).Refused);
    const TChequeOutcome o = E().SetLineAmount(C(c.amount));
    EXPECT_EQ(o.Line, c.line);
    if (c.line >= 0) {
      EXPECT_EQ(o.Args.value(0), QString::fromLatin1(c.invoice));
      ASSERT_FALSE(E().CancelLine().Refused);
    } else {
      ASSERT_EQ(E().PostLine(), TChequeOutcome::Done());
    }
  }
  EXPECT_EQ(Field("Apchqh_Montant"), C("270"));
  ASSERT_FALSE(E().Store().Refused);
}

// Deleting a cheque takes its lines with it, and another cheque's stay; a
// cheque deleted by another station meanwhile is not stored again.
TEST_P(ChequeEditTest, ADeletedChequeGoesWithItsLines) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A2"), C("100"));
  Start();
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A1"), C("10"), {}}});
  ASSERT_FALSE(E().Store().Refused);
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A2"), C("20"), {}}});
  ASSERT_FALSE(E().Store().Refused);
  ASSERT_FALSE(E().First().Refused);
  // Deleting cheque 1 removes its line, leaves cheque 2's, and moves the header to cheque 2.
  ASSERT_FALSE(E().Delete().Refused);
  EXPECT_EQ(StoredLines(1), 0);
  EXPECT_EQ(StoredLines(2), 1);
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 2);
  EXPECT_EQ(E().Lines().RecordCount(), 1);

  ASSERT_FALSE(E().Edit().Refused);
  ASSERT_FALSE(E().SetLineAmount(C("25")).Refused);
  // A second session deletes cheque 2 and its lines while this one edits it.
  std::unique_ptr<Database> other = OpenSession();
  Query gone(*other, QStringLiteral("DELETE FROM apchqh WHERE apchqh_seq = 2"));
  gone.ExecSql();
  Query lines(*other, QStringLiteral("DELETE FROM apchqd WHERE apchqd_seq = 2"));
  lines.ExecSql();
  EXPECT_EQ(E().Store(), TChequeOutcome::Refusal(15));
  EXPECT_EQ(StoredLines(2), 0);
  ASSERT_FALSE(E().Cancel().Refused);
}

TEST_P(ChequeEditTest, ANewChequeTakesTheNextNumber) {
  Start();
  // With no cheque stored the next number is 1.
  EXPECT_EQ(E().NextNumber(), 1);
  ASSERT_FALSE(E().Insert().Refused);
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 1);
  ASSERT_FALSE(E().Cancel().Refused);
  // Closes the editor before rows are appended directly to apchqh.
  session_.reset();
  Table h(*db_, QStringLiteral("apchqh"));
  h.Open();
  for (int seq : {3, 7}) {
    h.Append();
    h.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
    h.Post();
  }
  Start();
  ASSERT_FALSE(E().Insert().Refused);
  // The number follows the highest stored, 7, and skips the free 1, 2 and 4 to 6.
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 8);
}

// A cash disbursement open in the same session keeps its open documents.
TEST_P(ChequeEditTest, TheRunsTablesLeaveTheSessionsWorkTablesAlone) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  std::unique_ptr<Database> disbursement = OpenSession();
  // The payment work runs in another connection but with the same number, 3, as the editor
  // session.
  TPaymentWork work(*disbursement, PayablesPaymentProfile(), 3);
  work.FillOpenDocuments(QStringLiteral("ACME"));
  ASSERT_EQ(work.OpenDocuments().RecordCount(), 1);
  Start(3);
  NewCheque(QStringLiteral("ACME"), {});
  E().FillPicker();
  EXPECT_EQ(E().Picker().RecordCount(), 1);
  ASSERT_FALSE(E().Pick().Refused);
  ASSERT_FALSE(E().Store().Refused);
  session_.reset();
  work.OpenDocuments().Refresh();
  // After the editor stores and closes, the work's open document is still there at 100.
  EXPECT_EQ(work.OpenDocuments().RecordCount(), 1);
  EXPECT_EQ(work.OpenDocuments().FieldByName(QStringLiteral("Car_amount")).AsCurrency(), C("100"));
}

// Another station stores a cheque of the number this one read: this
// store is refused whole and said, the other's cheque stays, and the next
// store takes the next free number.
TEST_P(ChequeEditTest, TheSameNumberStoredByTwoStations) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A1"), C("100"));
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("A2"), C("100"));
  Start();
  // The peer stores a cheque for A2 at 40 once it receives go.
  QProcess* other = StartPayablesPeer(stations_, GetParam(), dir_.path(),
                                      {QStringLiteral("cheque"), QStringLiteral("8"), QStringLiteral("ACME"),
                                       QStringLiteral("A2"), QStringLiteral("40")});
  ASSERT_TRUE(TTestStations::WaitForLine(other, "ready")) << other->readAllStandardError().toStdString();
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("A1"), C("10"), {}}});
  // This station read number 1 before the peer stored it.
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 1);
  other->write("go\n");
  ASSERT_TRUE(TTestStations::WaitForLine(other, "stored 1")) << other->readAllStandardError().toStdString();
  // The store is refused with an error text and the editor stays in edit.
  const TChequeOutcome refused = E().Store();
  EXPECT_TRUE(refused.Refused);
  EXPECT_FALSE(refused.Error.isEmpty());
  EXPECT_TRUE(E().Editing());
  // The header has moved to number 2, while number 1 keeps the peer's A2 line.
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 2);
  Query first(*db_, QStringLiteral("SELECT apchqd_invoice AS i FROM apchqd WHERE apchqd_seq = 1"));
  first.Open();
  EXPECT_EQ(first.AsString(QStringLiteral("i")), QStringLiteral("A2"));
  EXPECT_EQ(StoredLines(1), 1);
  // Storing again goes through under number 2.
  ASSERT_FALSE(E().Store().Refused);
  EXPECT_EQ(StoredLines(2), 1);
}

// An invoice paid in full by another station's new cheque meanwhile.
TEST_P(ChequeEditTest, AnInvoicePaidMeanwhileIsRefusedAtTheStore) {
  AddPayables(*db_, QStringLiteral("ACME"), QStringLiteral("I500"), C("500"));
  Start();
  // This cheque pays 300 of I500; the peer then pays all 500 and stores first.
  NewCheque(QStringLiteral("ACME"), {{QStringLiteral("I500"), C("300"), {}}});
  QProcess* other = StartPayablesPeer(stations_, GetParam(), dir_.path(),
                                      {QStringLiteral("cheque"), QStringLiteral("8"), QStringLiteral("ACME"),
                                       QStringLiteral("I500"), QStringLiteral("500")});
  ASSERT_TRUE(TTestStations::WaitForLine(other, "ready")) << other->readAllStandardError().toStdString();
  other->write("go\n");
  ASSERT_TRUE(TTestStations::WaitForLine(other, "stored 1")) << other->readAllStandardError().toStdString();
  const TChequeOutcome o = E().Store();
  EXPECT_EQ(o.Line, 14);
  EXPECT_EQ(o.Args.value(0), QStringLiteral("I500"));
  EXPECT_TRUE(E().Editing());
  EXPECT_EQ(StoredLines(1), 1);  // the other station's line alone
  Query heads(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqh"));
  heads.Open();
  // Only the peer's header exists; the refused cheque left nothing stored.
  EXPECT_EQ(heads.AsInteger(QStringLiteral("n")), 1);
}

// A cheque another station holds in edit: the wait's notice, and its
// Cancel leaves the cheque as it is.
TEST_P(ChequeEditTest, AChequeHeldByAnotherStationWaitsWithCancel) {
  Start();
  NewCheque(QString(), {{QStringLiteral("RENT"), C("10"), {}}});
  // Shows the distribution and gives slot 4 an account so the store goes through at the first try.
  E().SetDistributionShown(true);
  H().FieldByName(QStringLiteral("Apchqh_accnt4")).SetAsInteger(5004);
  E().Fix_distribution();
  ASSERT_FALSE(E().Store().Refused);
  QProcess* other = StartPayablesPeer(stations_, GetParam(), dir_.path(),
                                      {QStringLiteral("hold-cheque"), QStringLiteral("8"), QStringLiteral("1")});
  // The peer now holds cheque 1 in edit.
  ASSERT_TRUE(TTestStations::WaitForLine(other, "editing")) << other->readAllStandardError().toStdString();
  // The test wait answers Cancel at its second pause.
  wait_.cancelAt = 2;
  const TChequeOutcome o = E().Edit();
  EXPECT_TRUE(o.Refused);
  // Edit gives up after two pauses and leaves the cheque unedited with its stored 10.
  EXPECT_EQ(wait_.pauses, 2);
  EXPECT_FALSE(E().Editing());
  EXPECT_EQ(Field("Apchqh_Montant"), C("10"));
  other->write("go\n");
  ASSERT_TRUE(TTestStations::WaitForLine(other, "cancelled"));
  wait_.cancelAt = 0;
  // With the peer's edit cancelled and cancelAt back to 0, the same Edit is accepted.
  ASSERT_FALSE(E().Edit().Refused);
  ASSERT_FALSE(E().Cancel().Refused);
}

}  // namespace
