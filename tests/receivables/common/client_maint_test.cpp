// The client maintenance: the maintenance engine under the client profile,
// on both backends, on the receivables company: the checks before a post,
// insertion, the numbered combos, deletions (one waiting for a sale posted
// by another process) and a commit that meets a record lock.

#include <QDate>
#include <QProcess>

#include "receivables/common/client_maint.h"
#include "runtime/db/db_error.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

using namespace ClientMaint;

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ClientMaintTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateReceivablesCompany(*db_);
    AddClientTermsAndTerritories(*db_);
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({QStringLiteral("BOWEN")}));
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_terms")).SetAsInteger(1);
    cli.FieldByName(QStringLiteral("Cli_postal_code")).SetAsString(QStringLiteral("H2X 1Y4"));
    cli.FieldByName(QStringLiteral("Cli_price_list")).SetAsInteger(7);
    cli.FieldByName(QStringLiteral("Cli_format1")).SetAsString(QStringLiteral("Long form"));
    cli.Post();
    // Price lists 1, 2 and 7 named; currency 1 without a name.
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.Edit();
    ctrl.FieldByName(QStringLiteral("Ctrl_pl_name1")).SetAsString(QStringLiteral("Retail"));
    ctrl.FieldByName(QStringLiteral("Ctrl_pl_name2")).SetAsString(QStringLiteral("Dealer"));
    ctrl.FieldByName(QStringLiteral("Ctrl_curr1_name")).SetAsString(QString());
    ctrl.FieldByName(QStringLiteral("Ctrl_curr2_name")).SetAsString(QStringLiteral("Euro"));
    ctrl.FieldByName(QStringLiteral("Ctrl_ArCopies")).SetAsInteger(2);
    ctrl.Post();
    Table ivctrl(*db_, QStringLiteral("ivctrl"));
    ivctrl.Open();
    if (ivctrl.Bof() && ivctrl.Eof())
      ivctrl.Append();
    else
      ivctrl.Edit();
    ivctrl.FieldByName(QStringLiteral("Ivctrl_pl_name7")).SetAsString(QStringLiteral("Export"));
    ivctrl.Post();
    Open();
  }

  void TearDown() override {
    maint_.reset();
    stations_.KillAll();
    DbTest::TearDown();
  }

  void Open(const QString& intl = QStringLiteral("Y")) {
    maint_.reset();
    maint_ = std::make_unique<TClientMaintSession>(*db_, *db_, wait_, intl);
  }

  TMaintEngine& Engine() { return *maint_->engine; }
  Database& Db() { return *db_; }
  Table& Cli() { return maint_->cli; }

  // The stored value of a client's field, read by another session.
  QString Stored(const QString& code, const char* field) {
    std::unique_ptr<Database> other = OpenSession();
    Table cli(*other, QStringLiteral("cli"));
    cli.Open();
    return cli.FindKey({code}) ? cli.FieldByName(QLatin1String(field)).AsString() : QStringLiteral("<none>");
  }
  int Count() {
    std::unique_ptr<Database> other = OpenSession();
    Table cli(*other, QStringLiteral("cli"));
    cli.Open();
    return cli.RecordCount();
  }

  TTestWait wait_{2};
  std::unique_ptr<TClientMaintSession> maint_;
  TTestStations stations_;
};

// Each check before a post gives its line, page and field and writes
// nothing; with two faults the earlier check answers. The cases that pass
// post, and the terms give the due days.
TEST_P(ClientMaintTest, ChecksBeforePostRefuseInTheirOrderAndWriteNothing) {
  struct TSet {
    const char* field;
    QVariant value;
  };
  const struct {
    const char* name;
    const char* intl;
    std::vector<TSet> set;
    TMaintOutcome outcome;
  } cases[] = {
      {"empty representative", "Y", {{"Cli_salesrep", QString()}},
       TMaintOutcome::Refusal(UnknownSalesrep, kControlPage, kSalesrep)},
      {"unknown representative", "Y", {{"Cli_salesrep", QStringLiteral("R9")}},
       TMaintOutcome::Refusal(UnknownSalesrep, kControlPage, kSalesrep)},
      {"unknown territory", "Y", {{"Cli_terr", QStringLiteral("T9")}},
       TMaintOutcome::Refusal(UnknownTerritory, kControlPage, kTerritory)},
      {"unknown terms", "Y", {{"Cli_terms", 2}}, TMaintOutcome::Refusal(UnknownTerms, kControlPage, kTerms)},
      {"unknown bill-to", "Y", {{"Cli_charge_to", QStringLiteral("NOBODY")}},
       TMaintOutcome::Refusal(UnknownBillTo, kControlPage, kBillTo)},
      {"no postal code, Intl n", "n", {{"Cli_postal_code", QString()}},
       TMaintOutcome::Refusal(NoPostalCode, kGeneralPage, kPostalCode)},
      {"account 2 not in the chart", "Y", {{"Cli_accnt2", 9999}},
       TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[1])},
      {"mailed statements, no address", "Y", {{"Cli_email_statement", true}, {"Cli_email", QString()}},
       TMaintOutcome::Refusal(NoEmail, kGeneralPage, kEmail)},
      {"mailed invoices, no address", "Y", {{"Cli_email_invoice", true}},
       TMaintOutcome::Refusal(NoEmail, kGeneralPage, kEmail)},
      {"bill-to and territory", "Y", {{"Cli_charge_to", QStringLiteral("NOBODY")}, {"Cli_terr", QStringLiteral("T9")}},
       TMaintOutcome::Refusal(UnknownTerritory, kControlPage, kTerritory)},
      {"e-mail and representative", "Y", {{"Cli_email_invoice", true}, {"Cli_salesrep", QString()}},
       TMaintOutcome::Refusal(UnknownSalesrep, kControlPage, kSalesrep)},
      {"address not plain", "Y", {{"Cli_email", QStringLiteral("ann@b.example, bob@b.example")}},
       TMaintOutcome::Refusal(BadEmail, kGeneralPage, kEmail)},
      {"terms 3, known bill-to and territory", "Y",
       {{"Cli_terms", 3}, {"Cli_charge_to", QStringLiteral("EUROC")}, {"Cli_terr", QStringLiteral("T1")}},
       TMaintOutcome::Done()},
      {"no postal code, Intl Y, empty bill-to", "Y", {{"Cli_postal_code", QString()}, {"Cli_charge_to", QString()}},
       TMaintOutcome::Done()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(QLatin1String(c.intl));
    ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
    ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
    for (const TSet& s : c.set) Cli().FieldByName(QLatin1String(s.field)).SetValue(s.value);
    maint_->shown.clear();
    const TMaintOutcome outcome = Engine().Navigate(nbPost);
    if (!c.outcome.Refused) {
      EXPECT_FALSE(outcome.Refused);
      EXPECT_EQ(Engine().State(), TMaintState::Browse);
      EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_du_days"), Cli().FieldByName(QStringLiteral("Cli_du_days")).AsString());
      continue;
    }
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_FALSE(maint_->shown.empty());
    EXPECT_EQ(maint_->shown.front(), c.outcome);
    EXPECT_EQ(Cli().State(), dsEdit);
    EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_terms"), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_postal_code"), QStringLiteral("H2X 1Y4"));
    EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_salesrep"), QStringLiteral("R1"));
    EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_du_days"), QStringLiteral("30"));
    EXPECT_FALSE(Engine().Navigate(nbCancel).Refused);
    EXPECT_FALSE(Db().InTransaction());
  }
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_du_days"), QStringLiteral("930"));
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_terms"), QStringLiteral("3"));
}

// A move to a client reads it once; an edit posted through the engine
// sends the re-read that comes with the lock, the lookups of the
// representative and the terms, and the update, which commits the change
// and lets the client go: another station edits it at once.
TEST_P(ClientMaintTest, AMoveReadsTheClientOnceAndAnEditCommitsWithItsUpdate) {
  for (const char* contact : {"Ann", "Bob"}) {  // the first prepares the statements
    SCOPED_TRACE(contact);
    qint64 before = Db().StatementCount();
    ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
    const qint64 move = Db().StatementCount() - before;
    before = Db().StatementCount();
    ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
    Cli().FieldByName(QStringLiteral("Cli_contact")).SetAsString(QLatin1String(contact));
    ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
    const qint64 edit = Db().StatementCount() - before;
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Engine().State(), TMaintState::Browse);
    EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_contact"), QLatin1String(contact));
    std::unique_ptr<Database> other = OpenSession();
    Table cli(*other, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({QStringLiteral("BOWEN")}));
    cli.Edit();
    cli.Cancel();
    if (contact[0] == 'A') continue;
    EXPECT_EQ(move, 1);
    EXPECT_EQ(edit, 4);
  }
}

// A new client: the insertion defaults, the tax boxes set when its code is
// left, the first entry of each combo, and its due days from its terms; a
// new code that exists opens that client instead; an empty code or one
// beginning with a blank is refused without a message.
TEST_P(ClientMaintTest, ANewClientGetsTheDefaultsAndItsTermsDueDays) {
  ASSERT_FALSE(Engine().Navigate(nbInsert).Refused);
  EXPECT_EQ(Engine().ScreenValue(kCopies), 2);
  EXPECT_EQ(Engine().ScreenValue(kPriceList), 1);
  EXPECT_EQ(Engine().ScreenValue(kCurrency), 0);
  EXPECT_EQ(Cli().FieldByName(QStringLiteral("Cli_language")).AsString(), QStringLiteral("1"));
  EXPECT_EQ(Cli().FieldByName(QStringLiteral("Cli_date_created")).AsDate(), QDate::currentDate());
  EXPECT_FALSE(Cli().FieldByName(QStringLiteral("Cli_sales_ytd")).IsNull());
  EXPECT_FALSE(Cli().FieldByName(QStringLiteral("Cli_credit_hold")).AsBoolean());
  for (const char* code : {"", " LEAD"}) {
    SCOPED_TRACE(code);
    Cli().FieldByName(QStringLiteral("Cli_code")).SetAsString(QLatin1String(code));
    Cli().FieldByName(QStringLiteral("Cli_salesrep")).SetAsString(QStringLiteral("R1"));
    Cli().FieldByName(QStringLiteral("Cli_terms")).SetAsInteger(3);
    EXPECT_EQ(Engine().Navigate(nbPost), TMaintOutcome::Refusal(NoCode, kGeneralPage, kCode));
  }
  Cli().FieldByName(QStringLiteral("Cli_code")).SetAsString(QStringLiteral("NEW1"));
  EXPECT_EQ(Engine().CodeExit(), TMaintOutcome::Done());
  EXPECT_TRUE(Cli().FieldByName(QStringLiteral("Cli_tax_fed")).AsBoolean());
  EXPECT_TRUE(Cli().FieldByName(QStringLiteral("Cli_tax_pro")).AsBoolean());
  ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Cli_du_days"), QStringLiteral("930"));
  EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Cli_copies"), QStringLiteral("2"));
  EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Cli_price_list"), QStringLiteral("1"));
  EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Cli_currency"), QStringLiteral("0"));
  EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Cli_tax_pro"), QStringLiteral("True"));

  ASSERT_FALSE(Engine().Navigate(nbInsert).Refused);
  Cli().FieldByName(QStringLiteral("Cli_code")).SetAsString(QStringLiteral("EUROC"));
  EXPECT_EQ(Engine().CodeExit(), TMaintOutcome::Done(kGeneralPage, kName));
  EXPECT_EQ(Engine().State(), TMaintState::Edit);
  EXPECT_EQ(Cli().FieldByName(QStringLiteral("Cli_name")).AsString(), QStringLiteral("Euro Client"));
  EXPECT_EQ(Engine().ScreenValue(kCurrency), 2);
  EXPECT_FALSE(Engine().Navigate(nbCancel).Refused);
  EXPECT_EQ(Count(), 5);
}

// The combos carry the numbers of their entries: with price lists 1, 2 and 7
// named, the third entry stores 7 and a client of price list 7 shows the
// third entry; the currency after a gap alike. A format that is not listed
// survives a post.
TEST_P(ClientMaintTest, CombosStoreAndShowTheNumberOfTheirEntry) {
  ASSERT_EQ(maint_->priceLists, (QList<TNumberedChoice>{{QStringLiteral("Retail"), 1},
                                                        {QStringLiteral("Dealer"), 2},
                                                        {QStringLiteral("Export"), 7}}));
  ASSERT_EQ(ChoiceIndex(maint_->currencies, 2), 1);
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
  EXPECT_EQ(ChoiceIndex(maint_->priceLists, *Engine().ScreenValue(kPriceList)), 2);
  EXPECT_EQ(Engine().ScreenText(kFormat), QStringLiteral("Long form"));

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("TRIC")));
  ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
  Cli().FieldByName(QStringLiteral("Cli_terms")).SetAsInteger(1);
  Engine().SetScreenValue(kPriceList, maint_->priceLists[2].Number);
  Engine().SetScreenValue(kCurrency, maint_->currencies[1].Number);
  ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(Stored(QStringLiteral("TRIC"), "Cli_price_list"), QStringLiteral("7"));
  EXPECT_EQ(Stored(QStringLiteral("TRIC"), "Cli_currency"), QStringLiteral("2"));
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("TRIC")));
  EXPECT_EQ(ChoiceIndex(maint_->priceLists, *Engine().ScreenValue(kPriceList)), 2);
  EXPECT_EQ(ChoiceIndex(maint_->currencies, *Engine().ScreenValue(kCurrency)), 1);

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
  ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
  Cli().FieldByName(QStringLiteral("Cli_contact")).SetAsString(QStringLiteral("Ann"));
  ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_format1"), QStringLiteral("Long form"));
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_price_list"), QStringLiteral("7"));
}

// A client with rows only in the history cannot be deleted; one without
// rows is deleted and committed.
TEST_P(ClientMaintTest, DeletionIsRefusedForRowsInTheHistoryAndCommittedOtherwise) {
  Table carh(*db_, QStringLiteral("carh"));
  carh.Open();
  carh.Append();
  carh.FieldByName(QStringLiteral("Car_client")).SetAsString(QStringLiteral("EUROC"));
  carh.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QStringLiteral("OLD-1"));
  carh.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
  carh.FieldByName(QStringLiteral("Car_date")).SetAsDate(QDate(2023, 1, 5));
  carh.FieldByName(QStringLiteral("Car_seq")).SetAsInteger(1);
  carh.Post();
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("EUROC")));
  EXPECT_EQ(Engine().Navigate(nbDelete), TMaintOutcome::Refusal(HasTransactions, {}, {}));
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Stored(QStringLiteral("EUROC"), "Cli_name"), QStringLiteral("Euro Client"));

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("TRIC")));
  EXPECT_FALSE(Engine().Navigate(nbDelete).Refused);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Stored(QStringLiteral("TRIC"), "Cli_name"), QStringLiteral("<none>"));
  EXPECT_EQ(Count(), 3);
}

// A sale posting in another process holds the client: the deletion waits
// for it, then finds the new row and refuses.
TEST_P(ClientMaintTest, DeletionWaitsForASaleOfTheClientThenRefuses) {
  qputenv("HB_TEST_LEDGER", "Receivables");
  QProcess* peer = StartPayablesPeer(stations_, GetParam(), dir_.path(), {QStringLiteral("hold"), QStringLiteral("S-1")});
  qunsetenv("HB_TEST_LEDGER");
  ASSERT_TRUE(TTestStations::WaitForLine(peer, "inside")) << peer->readAllStandardError().toStdString();
  wait_.onPause = [peer](int pause) {
    if (pause != 1) return;
    peer->write("go\n");
    peer->waitForBytesWritten(30000);
  };
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("BOWEN")));
  EXPECT_EQ(Engine().Navigate(nbDelete), TMaintOutcome::Refusal(HasTransactions, {}, {}));
  wait_.onPause = {};
  EXPECT_GE(wait_.pauses, 1);
  ASSERT_TRUE(peer->waitForFinished(30000));
  EXPECT_TRUE(peer->readAllStandardOutput().contains("posted"));
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_name"), QStringLiteral("Bowen Hardware"));
  EXPECT_FALSE(Db().InTransaction());
}

// A commit that meets a record lock twice, then goes through: the client
// is posted once and the maintenance is back to browsing.
TEST_P(ClientMaintTest, ACommitMeetingARecordLockTwicePostsOnce) {
  int tries = 0;
  Engine().SetFinishHook([&tries] {
    if (++tries <= 2) throw EDBEngineError(kDbRecordLocked, QStringLiteral("Record locked by another user."));
  });
  ASSERT_FALSE(Engine().Navigate(nbInsert).Refused);
  Cli().FieldByName(QStringLiteral("Cli_code")).SetAsString(QStringLiteral("ONCE"));
  Cli().FieldByName(QStringLiteral("Cli_salesrep")).SetAsString(QStringLiteral("R1"));
  Cli().FieldByName(QStringLiteral("Cli_terms")).SetAsInteger(1);
  tries = 0;
  EXPECT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(wait_.pauses, 2);
  EXPECT_EQ(Engine().State(), TMaintState::Browse);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Stored(QStringLiteral("ONCE"), "Cli_salesrep"), QStringLiteral("R1"));
}

HB_DB_TEST_SUITE(ClientMaintTest);

}  // namespace
