// The supplier maintenance: the maintenance engine under the supplier
// profile, on both backends, on a company of three suppliers: code searches,
// insertions, the checks before a post, the choice lists, deletions, and
// two stations at once.

#include <QDate>
#include <QProcess>

#include "payables/common/supplier_maint.h"
#include "runtime/db/db_error.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/payables/common/payables_peers.h"
#include "tests/runtime/db/db_fixture.h"

using namespace SupplierMaint;

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class SupplierMaintTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreatePayablesCompany(*db_);
    AddBankAccounts(*db_);
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("ZED"));
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Zed Tools"));
    sup.FieldByName(QStringLiteral("Sup_bank_account")).SetAsInteger(7777);
    sup.Post();
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.Edit();
    ctrl.FieldByName(QStringLiteral("Ctrl_ApCopies")).SetAsInteger(3);
    ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt2")).SetAsInteger(1010);  // not in the chart
    ctrl.FieldByName(QStringLiteral("Ctrl_curr1_name")).SetAsString(QString());
    ctrl.Post();
    maint_ = std::make_unique<TSupplierMaintSession>(*db_, wait_);
  }

  void TearDown() override {
    maint_.reset();
    stations_.KillAll();
    DbTest::TearDown();
  }

  TMaintEngine& Engine() { return *maint_->engine; }
  Database& Db() { return *db_; }
  // Another session's edit of the supplier (then given up): refused with
  // 10241 while the maintenance holds the record.
  void LockedElsewhere(const char* code) {
    std::unique_ptr<Database> other = OpenSession();
    Table sup(*other, QStringLiteral("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({QString::fromLatin1(code)}));
    sup.Edit();
    sup.Cancel();
  }
  Table& Sup() { return maint_->sup; }

  // The stored value of a supplier's field, read by another session.
  QString Stored(const QString& code, const char* field) {
    std::unique_ptr<Database> other = OpenSession();
    Table sup(*other, QStringLiteral("sup"));
    sup.Open();
    return sup.FindKey({code}) ? sup.FieldByName(QLatin1String(field)).AsString() : QStringLiteral("<none>");
  }
  int Count() {
    std::unique_ptr<Database> other = OpenSession();
    Table sup(*other, QStringLiteral("sup"));
    sup.Open();
    return sup.RecordCount();
  }

  // Types `code` over the current record's code, as the code edit does.
  void TypeCode(const QString& code) {
    ASSERT_TRUE(maint_->source.BeginChange());
    Sup().FieldByName(QStringLiteral("Sup_code")).SetAsString(code);
  }

  void AddCaph(const QString& supplier) {
    Table caph(*db_, QStringLiteral("caph"));
    caph.Open();
    caph.Append();
    caph.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(supplier);
    caph.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QStringLiteral("OLD-1"));
    caph.FieldByName(QStringLiteral("Cap_type")).SetAsString(QStringLiteral("1"));
    caph.FieldByName(QStringLiteral("Cap_date")).SetAsDate(QDate(2023, 1, 5));
    caph.Post();
  }

  TTestWait wait_{2};
  std::unique_ptr<TSupplierMaintSession> maint_;
  TTestStations stations_;
};

// A code typed over a record searches, never renames; a code typed on a new
// record that exists opens that supplier; the count never changes through
// a search; a new code gets the insertion defaults.
TEST_P(SupplierMaintTest, CodesTypedSearchAndNewCodesGetTheDefaults) {
  const struct {
    const char* name;
    bool insert;
    const char* code;
    TMaintOutcome outcome;
    const char* current;  // the supplier then current
    TMaintState state;
  } cases[] = {
      {"unknown code over ACME", false, "NOPE", TMaintOutcome::Refusal(UnknownCode, {}, kCode), "ACME",
       TMaintState::Browse},
      {"known code over ACME", false, "EURO", TMaintOutcome::Done(kGeneralPage, kName), "EURO", TMaintState::Edit},
      {"existing code inserted", true, "ZED", TMaintOutcome::Done(kGeneralPage, kName), "ZED", TMaintState::Edit},
      {"new code inserted", true, "NEW1", TMaintOutcome::Done(), "NEW1", TMaintState::Insert},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ACME")));
    if (c.insert) {
      ASSERT_FALSE(Engine().Navigate(nbInsert).Refused);
      Sup().FieldByName(QStringLiteral("Sup_code")).SetAsString(QLatin1String(c.code));
    } else {
      TypeCode(QLatin1String(c.code));
    }
    EXPECT_EQ(Engine().CodeExit(), c.outcome);
    EXPECT_EQ(Sup().FieldByName(QStringLiteral("Sup_code")).AsString(), QLatin1String(c.current));
    EXPECT_EQ(Engine().State(), c.state);
    EXPECT_EQ(Engine().Enabled(), MaintEnabledIn(c.state));
    EXPECT_EQ(Db().InTransaction(), c.state != TMaintState::Browse);
    if (c.state == TMaintState::Edit) {
      EXPECT_EQ(HB_DB_ERROR_CODE(LockedElsewhere(c.current)), kDbRecordLocked);
    }
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Stored(QStringLiteral("ACME"), "Sup_name"), QStringLiteral("Acme Supplies"));
    if (c.state != TMaintState::Insert) {
      EXPECT_FALSE(Engine().Navigate(nbCancel).Refused);
      continue;
    }
    // The new supplier: its defaults, then posted and committed.
    EXPECT_EQ(Sup().FieldByName(QStringLiteral("Sup_date_created")).AsDate(), QDate::currentDate());
    EXPECT_FALSE(Sup().FieldByName(QStringLiteral("Sup_current_bal")).IsNull());
    EXPECT_FALSE(Sup().FieldByName(QStringLiteral("Sup_pmt_discount")).IsNull());
    EXPECT_FALSE(Sup().FieldByName(QStringLiteral("Sup_du_days")).IsNull());
    EXPECT_EQ(Engine().ScreenValue(kCopies), 3);
    EXPECT_EQ(Engine().ScreenValue(kBank), 1000);
    EXPECT_EQ(Engine().ScreenValue(kCurrency), 0);
    EXPECT_FALSE(Engine().Navigate(nbPost).Refused);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Engine().State(), TMaintState::Browse);
    EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Sup_copies"), QStringLiteral("3"));
    EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Sup_bank_account"), QStringLiteral("1000"));
    EXPECT_EQ(Stored(QStringLiteral("NEW1"), "Sup_purch_ytd"), QStringLiteral("0"));
    EXPECT_EQ(Count(), 4);
  }
  // A new record without a code is refused with its message, code focused.
  ASSERT_FALSE(Engine().Navigate(nbInsert).Refused);
  Sup().FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("No code"));
  EXPECT_EQ(Engine().Navigate(nbPost), TMaintOutcome::Refusal(NoCode, kGeneralPage, kCode));
  EXPECT_EQ(Sup().State(), dsInsert);
  EXPECT_EQ(Count(), 4);
}

// Each check before a post gives its line, page and field and writes
// nothing; with two faults the earlier check answers; an empty account
// counts as 0.
TEST_P(SupplierMaintTest, ChecksBeforePostRefuseInTheirOrderAndWriteNothing) {
  struct TSet {
    const char* field;
    QVariant value;
  };
  const struct {
    const char* name;
    std::vector<TSet> set;
    bool typedOver;
    TMaintOutcome outcome;
  } cases[] = {
      {"account 1", {{"Sup_accnt1", 9999}}, false, TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[0])},
      {"account 2", {{"Sup_accnt2", 9999}}, false, TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[1])},
      {"code typed over", {{"Sup_name", QStringLiteral("Renamed")}}, true, TMaintOutcome::Refusal(UnknownCode, {}, kCode)},
      {"account 3", {{"Sup_accnt3", 9999}}, false, TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[2])},
      {"mailed orders, no address", {{"Sup_email_po", true}, {"Sup_email", QStringLiteral("  ")}}, false,
       TMaintOutcome::Refusal(NoEmail, kGeneralPage, kEmail)},
      {"accounts 3 and 1", {{"Sup_accnt3", 9999}, {"Sup_accnt1", 8888}}, false,
       TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[0])},
      {"mail and account 2", {{"Sup_email_po", true}, {"Sup_accnt2", 8888}}, false,
       TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[1])},
      {"address not plain", {{"Sup_email", QStringLiteral("Ann <ann@b.example>")}}, false,
       TMaintOutcome::Refusal(BadEmail, kGeneralPage, kEmail)},
      {"account 3, address not plain", {{"Sup_email", QStringLiteral("a@b.example c@d.example")}, {"Sup_accnt3", 9999}},
       false, TMaintOutcome::Refusal(NoAccount, kControlPage, kAccounts[2])},
      {"empty account, known one", {{"Sup_accnt1", QVariant()}, {"Sup_accnt2", 5001}}, false, TMaintOutcome::Done()},
      {"plain address in blanks", {{"Sup_email", QStringLiteral(" ann@b.example ")}}, false, TMaintOutcome::Done()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Engine().GoToCode(QStringLiteral("EURO")));
    if (c.typedOver)
      ASSERT_TRUE(maint_->source.BeginChange());
    else
      ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
    for (const TSet& s : c.set) Sup().FieldByName(QLatin1String(s.field)).SetValue(s.value);
    maint_->shown.clear();
    const TMaintOutcome outcome = Engine().Navigate(nbPost);
    if (!c.outcome.Refused) {
      EXPECT_FALSE(outcome.Refused);
      EXPECT_EQ(Stored(QStringLiteral("EURO"), "Sup_accnt2"), QStringLiteral("5001"));
      continue;
    }
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_FALSE(maint_->shown.empty());
    EXPECT_EQ(maint_->shown.front(), c.outcome);  // presented once, as refused
    EXPECT_EQ(Sup().State(), dsEdit);              // what was typed stays
    EXPECT_EQ(Stored(QStringLiteral("EURO"), "Sup_accnt1"), QStringLiteral("5100"));
    EXPECT_NE(Stored(QStringLiteral("EURO"), "Sup_email_po"), QStringLiteral("True"));
    EXPECT_EQ(Stored(QStringLiteral("EURO"), "Sup_name"), QStringLiteral("Euro Parts"));
    EXPECT_FALSE(Engine().Navigate(nbCancel).Refused);
    EXPECT_FALSE(Db().InTransaction());
  }
}

// The bank list skips a slot whose account is not in the chart and each
// entry stores its own account; an account that matches no slot survives a
// post; a currency stores its own number, whatever the gap before it.
TEST_P(SupplierMaintTest, ChoiceListsStoreTheNumberOfTheEntry) {
  ASSERT_EQ(maint_->banks, (QList<TNumberedChoice>{{QStringLiteral("Account 1000"), 1000},
                                                    {QStringLiteral("Bank of currency 2"), 1020},
                                                    {QStringLiteral("Bank of currency 3"), 1030}}));
  const QList<TNumberedChoice> currencies = CurrencyChoices(maint_->ctrl, QStringLiteral("Default"));
  ASSERT_EQ(ChoiceIndex(currencies, 2), 1);  // currency 1 has no name

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ACME")));
  ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
  Engine().SetScreenValue(kBank, maint_->banks[1].Number);
  Engine().SetScreenValue(kCurrency, currencies[1].Number);
  ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(Stored(QStringLiteral("ACME"), "Sup_bank_account"), QStringLiteral("1020"));
  EXPECT_EQ(Stored(QStringLiteral("ACME"), "Sup_currency"), QStringLiteral("2"));
  // Shown again from the record.
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("EURO")));
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ACME")));
  EXPECT_EQ(ChoiceIndex(maint_->banks, *Engine().ScreenValue(kBank)), 1);
  EXPECT_EQ(ChoiceIndex(currencies, *Engine().ScreenValue(kCurrency)), 1);

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ZED")));
  EXPECT_EQ(ChoiceIndex(maint_->banks, *Engine().ScreenValue(kBank)), -1);
  ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
  Sup().FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Zed Tools Ltd"));
  ASSERT_FALSE(Engine().Navigate(nbPost).Refused);
  EXPECT_EQ(Stored(QStringLiteral("ZED"), "Sup_bank_account"), QStringLiteral("7777"));
  EXPECT_EQ(Stored(QStringLiteral("ZED"), "Sup_name"), QStringLiteral("Zed Tools Ltd"));
}

// A supplier with rows only in the history cannot be deleted; one without
// rows is deleted and committed.
TEST_P(SupplierMaintTest, DeletionIsRefusedForRowsInTheHistoryAndCommittedOtherwise) {
  AddCaph(QStringLiteral("EURO"));
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("EURO")));
  EXPECT_EQ(Engine().Navigate(nbDelete), TMaintOutcome::Refusal(HasTransactions, {}, {}));
  EXPECT_EQ(Sup().State(), dsBrowse);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Stored(QStringLiteral("EURO"), "Sup_name"), QStringLiteral("Euro Parts"));
  EXPECT_EQ(HB_DB_ERROR_CODE(LockedElsewhere("EURO")), 0);

  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ZED")));
  EXPECT_FALSE(Engine().Navigate(nbDelete).Refused);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Stored(QStringLiteral("ZED"), "Sup_name"), QStringLiteral("<none>"));
  EXPECT_EQ(Count(), 2);
}

// Rows found refuse the deletion whatever happens next: it is refused at
// once, without waiting for another station that holds the supplier.
TEST_P(SupplierMaintTest, ASupplierWithRowsIsRefusedAtOnceWhileAnotherStationHoldsIt) {
  AddCaph(QStringLiteral("EURO"));
  std::unique_ptr<Database> other = OpenSession();
  Table held(*other, QStringLiteral("sup"));
  held.Open();
  ASSERT_TRUE(held.FindKey({QStringLiteral("EURO")}));
  held.Edit();
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("EURO")));
  EXPECT_EQ(Engine().Navigate(nbDelete), TMaintOutcome::Refusal(HasTransactions, {}, {}));
  EXPECT_EQ(wait_.pauses, 0);
  EXPECT_FALSE(Db().InTransaction());
  held.Cancel();
}

// A purchase posting in another process holds the supplier: the deletion
// waits for it, then finds the new row and refuses.
TEST_P(SupplierMaintTest, DeletionWaitsForAPostingOfTheSupplierThenRefuses) {
  // The station posts a purchase, whatever ledger an earlier test left it.
  qputenv("HB_TEST_LEDGER", "Payables");
  QProcess* peer = StartPayablesPeer(stations_, GetParam(), dir_.path(), {QStringLiteral("hold"), QStringLiteral("H-1")});
  ASSERT_TRUE(TTestStations::WaitForLine(peer, "inside")) << peer->readAllStandardError().toStdString();
  wait_.onPause = [peer](int pause) {
    if (pause != 1) return;
    peer->write("go\n");
    peer->waitForBytesWritten(30000);
  };
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ACME")));
  EXPECT_EQ(Engine().Navigate(nbDelete), TMaintOutcome::Refusal(HasTransactions, {}, {}));
  wait_.onPause = {};
  EXPECT_GE(wait_.pauses, 1);
  ASSERT_TRUE(peer->waitForFinished(30000));
  EXPECT_TRUE(peer->readAllStandardOutput().contains("posted"));
  EXPECT_EQ(Stored(QStringLiteral("ACME"), "Sup_current_bal"), QStringLiteral("10"));
  EXPECT_FALSE(Db().InTransaction());
}

// A's edit of a supplier makes B's wait (B's wait shows, and may cancel); a
// purchase for another supplier goes through; A cancels, the supplier is as
// it was, and B goes on.
TEST_P(SupplierMaintTest, AnEditHoldsTheSupplierUntilItIsCancelled) {
  ASSERT_TRUE(Engine().GoToCode(QStringLiteral("ACME")));
  ASSERT_FALSE(Engine().Navigate(nbEdit).Refused);
  Sup().FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Typed by A"));

  QProcess* b = StartPayablesPeer(stations_, GetParam(), dir_.path(),
                                  {QStringLiteral("edit"), QStringLiteral("ACME"), QStringLiteral("Named by B")});
  ASSERT_TRUE(TTestStations::WaitForLine(b, "ready")) << b->readAllStandardError().toStdString();
  b->write("go\n");
  ASSERT_TRUE(TTestStations::WaitForLine(b, "waiting")) << b->readAllStandardError().toStdString();

  qputenv("HB_TEST_LEDGER", "Payables");
  QProcess* other = StartPayablesPeer(stations_, GetParam(), dir_.path(),
                                      {QStringLiteral("batch"), QStringLiteral("EURO"), QStringLiteral("E"), QStringLiteral("1")});
  ASSERT_TRUE(TTestStations::WaitForLine(other, "ready"));
  other->write("go\n");
  ASSERT_TRUE(TTestStations::WaitForLine(other, "posted 1.01")) << other->readAllStandardError().toStdString();
  EXPECT_FALSE(b->readAllStandardOutput().contains("editing"));

  ASSERT_FALSE(Engine().Navigate(nbCancel).Refused);
  EXPECT_NE(Stored(QStringLiteral("ACME"), "Sup_name"), QStringLiteral("Typed by A"));
  ASSERT_TRUE(b->waitForFinished(30000));
  EXPECT_EQ(b->exitCode(), 0) << b->readAllStandardError().toStdString();
  EXPECT_EQ(Stored(QStringLiteral("ACME"), "Sup_name"), QStringLiteral("Named by B"));
}

HB_DB_TEST_SUITE(SupplierMaintTest);

}  // namespace
