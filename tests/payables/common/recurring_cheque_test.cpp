// The editing of the recurring cheques (the cheque editor under the
// recurring policy), on both backends, without a window.

#include <QDate>

#include "payables/common/cheque_edit.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/settings/regional.h"
#include "tests/payables/common/cheque_edit_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Slot k's account, and its amount when given.
void SetSlot(TChequeEditor& e, int k, int account, const char* amount = nullptr) {
  e.Header().FieldByName(QStringLiteral("Apchqh_accnt%1").arg(k)).SetAsInteger(account);
  if (amount) e.Header().FieldByName(QStringLiteral("Apchqh_dist%1").arg(k)).SetAsCurrency(C(amount));
}

class RecurringChequeTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    CreateRecurringChequeCompany(*db_);
  }
  void TearDown() override {
    session_.reset();
    DbTest::TearDown();
  }

  // The editor on an empty list of recurring cheques; with
  // `firstSlotEmpty`, `Ctrl_bank_accnt1` is 0 and slot 2's entry is the
  // first of the bank list.
  void Start(bool firstSlotEmpty = false) {
    session_.reset();
    for (const char* table : {"recchqh", "recchqd"}) Query(*db_, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))).ExecSql();
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.First();
    ctrl.Edit();
    ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt1")).SetAsInteger(firstSlotEmpty ? 0 : 1000);
    ctrl.Post();
    InitCurrenciesFromCtrl(ctrl);
    session_ = std::make_unique<TChequeEditSession>(*db_, 3, wait_, RecurringChequePolicy());
    ASSERT_EQ(E().Banks().value(firstSlotEmpty ? 0 : 1).Slot, 2);
  }
  TChequeEditor& E() { return *session_->editor; }
  Table& H() { return E().Header(); }
  Currency Field(const QString& name) { return H().FieldByName(name).AsCurrency(); }
  Currency Dist(int k) { return Field(QStringLiteral("Apchqh_dist%1").arg(k)); }

  // The bank entry of account `account`, chosen as the combo does.
  void ChooseBankOf(int account) {
    const QList<TBankAccount>& banks = E().Banks();
    for (int i = 0; i < banks.size(); ++i)
      if (banks[i].Account == account) E().ChooseBank(i);
  }

  // A line typed as the grid types it: the reference, then the amount and
  // the discount, then posted (a refused line is then cancelled). The
  // message lines said on the way.
  QList<int> TypeLine(const QString& invoice, Currency amount, Currency discount) {
    QList<int> said;
    for (const TChequeOutcome& o : {E().NewLine(), E().SetLineInvoice(invoice), E().SetLineAmount(amount),
                                    E().SetLineDiscount(discount), E().PostLine()})
      if (o.Line >= 0) said << o.Line;
    if (E().Lines().State() == dsInsert) E().CancelLine();
    return said;
  }

  int Count(const QString& sql) {
    Query q(*db_, sql);
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }

  TTestWait wait_;
  std::unique_ptr<TChequeEditSession> session_;
};
HB_DB_TEST_SUITE(RecurringChequeTest);

// Each case types a new recurring cheque on the bank of slot 2 from the
// "General" page: the store first shows the distribution (slot 1 empty,
// slot 2 the bank's credit, slot 4 the lines), then the case's hand on the
// distribution and the second store.
TEST_P(RecurringChequeTest, ARecurringChequeOnTheBankOfItsSlot) {
  struct Line {
    const char* invoice;
    const char* amount;
    const char* discount;
  };
  struct Case {
    const char* name;
    bool firstSlotEmpty;
    std::vector<Line> lines;
    QList<int> said;                  // while the lines are typed
    const char* amount;               // the last line's amount and discount as kept
    const char* discount;
    const char* bank;                 // slot 2 (slot 4 its opposite) after the bounce
    std::function<void(TChequeEditor&)> onDistribution;
    int storeLine;                    // the second store's message line; -1 stored
    const char* focus;
  };
  const auto slot4 = [](TChequeEditor& e) { SetSlot(e, 4, 5004); };
  const std::vector<Case> cases{
      {"rent, slot 2's entry second in the list", false, {{"RENT", "1200", "0"}}, {}, "1200", "0", "-1200", slot4, -1, ""},
      {"rent, slot 2's entry first in the list", true, {{"RENT", "1200", "0"}}, {}, "1200", "0", "-1200", slot4, -1, ""},
      {"a negative amount", false, {{"RENT", "-5", "0"}}, {13}, "0", "0", "0", slot4, -1, ""},
      {"a negative discount", false, {{"RENT", "100", "-5"}}, {13}, "100", "0", "-100", slot4, -1, ""},
      {"slot 4 without account", false, {{"RENT", "100", "0"}}, {}, "100", "0", "-100", {}, 9, "Apchqh_accnt4"},
      {"an amount typed in slot 1", false, {{"RENT", "100", "0"}}, {}, "100", "0", "-100",
       [](TChequeEditor& e) {
         SetSlot(e, 4, 5004);
         SetSlot(e, 1, 0, "10");
         SetSlot(e, 5, 5005, "-10");
       },
       2, "Apchqh_dist1"},
      // refused silently
      {"a line without reference", false, {{"", "100", "0"}, {"FEE", "50", "0"}}, {}, "50", "0", "-50", slot4, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.firstSlotEmpty);
    ASSERT_FALSE(E().Insert().Refused);
    H().FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Landlord"));
    ChooseBankOf(1010);
    QList<int> said;
    for (const Line& l : c.lines)
      said += TypeLine(QString::fromLatin1(l.invoice), C(l.amount), C(l.discount));
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(E().Lines().RecordCount(), 1);
    E().Lines().Last();
    EXPECT_EQ(E().Lines().FieldByName(QStringLiteral("Apchqd_montant")).AsCurrency(), C(c.amount));
    EXPECT_EQ(E().Lines().FieldByName(QStringLiteral("Apchqd_esc")).AsCurrency(), C(c.discount));

    const TChequeOutcome bounced = E().Store();
    EXPECT_TRUE(bounced.CheckDistribution);
    EXPECT_EQ(bounced.Page, TChequePage::Distribution);
    EXPECT_EQ(bounced.Line, -1);
    EXPECT_EQ(Dist(1), Currency());
    EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_accnt1")).AsInteger(), 0);
    EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_accnt2")).AsInteger(), 1010);
    EXPECT_EQ(Dist(2), C(c.bank));
    EXPECT_EQ(Dist(4), -C(c.bank));
    const QString words = H().FieldByName(QStringLiteral("Apchqh_desc")).AsString();
    if (C(c.bank) != Currency()) {
      EXPECT_TRUE(words.endsWith(QStringLiteral(" Pounds"))) << words.toStdString();
    }
    if (C(c.bank) == C("-1200")) {
      EXPECT_EQ(words, QStringLiteral("One Thousand Two Hundred Pounds"));
    }

    if (c.onDistribution) c.onDistribution(E());
    const TChequeOutcome stored = E().Store();
    EXPECT_EQ(stored.Line, c.storeLine);
    EXPECT_EQ(stored.Refused, c.storeLine >= 0);
    EXPECT_EQ(stored.Focus, QString::fromLatin1(c.focus));
    const int kept = Count(QStringLiteral("SELECT COUNT(*) AS n FROM recchqh WHERE apchqh_fou = '' OR apchqh_fou IS NULL"));
    EXPECT_EQ(kept, c.storeLine >= 0 ? 0 : 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM recchqd")), c.storeLine >= 0 ? 0 : 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM apchqh")), 0);
  }
}

// Whatever was stored before, changed lines stored from "General" show the
// distribution first; unchanged lines store at once.
TEST_P(RecurringChequeTest, ChangedLinesAlwaysShowTheDistributionFirst) {
  Start();
  ASSERT_FALSE(E().Insert().Refused);
  ASSERT_TRUE(TypeLine(QStringLiteral("RENT"), C("1200"), {}).isEmpty());
  ASSERT_TRUE(E().Store().CheckDistribution);
  SetSlot(E(), 4, 5004);
  ASSERT_FALSE(E().Store().Refused);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(E().Edit().Refused);
    E().Lines().First();
    ASSERT_FALSE(E().SetLineAmount(C("1250")).Refused);
    const TChequeOutcome bounced = E().Store();
    EXPECT_TRUE(bounced.CheckDistribution);
    EXPECT_EQ(Dist(4), C("1250"));
    EXPECT_EQ(Dist(1), Currency());
    ASSERT_FALSE(E().Store().Refused);
  }
  ASSERT_FALSE(E().Edit().Refused);
  H().FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Other landlord"));
  EXPECT_FALSE(E().Store().Refused);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM recchqd WHERE apchqd_seq = 1")), 1);
}

// The display currency starts empty and follows the slot of the bank entry
// chosen, wherever that entry stands in the list.
TEST_P(RecurringChequeTest, TheDisplayCurrencyFollowsTheBankEntrysSlot) {
  for (const bool firstSlotEmpty : {false, true}) {
    SCOPED_TRACE(firstSlotEmpty);
    FormatSettings().CurrencyString = QStringLiteral("before");
    Start(firstSlotEmpty);
    EXPECT_EQ(FormatSettings().CurrencyString, QString());
    ASSERT_FALSE(E().Insert().Refused);
    ChooseBankOf(1010);
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("US"));
    ASSERT_FALSE(E().Cancel().Refused);
  }
}

// The supplier file serves the address lookup only: the name and address
// come, the cheque stays without supplier code; the recurring cheques'
// run has no invoice picker.
TEST_P(RecurringChequeTest, TheAddressLookupLeavesTheSupplierCodeEmpty) {
  Start();
  ASSERT_FALSE(E().Insert().Refused);
  EXPECT_TRUE(E().CopyAddress(QStringLiteral("ACME")));
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_nom")).AsString(), QStringLiteral("Acme Supplies"));
  EXPECT_EQ(H().FieldByName(QStringLiteral("Apchqh_fou")).AsString(), QString());
  EXPECT_FALSE(E().CopyAddress(QStringLiteral("NOPE")));
  EXPECT_FALSE(db_->TableExists(E().PickerName()));
  E().FillPicker();
  EXPECT_FALSE(E().Pick().Refused);
  EXPECT_EQ(E().Lines().RecordCount(), 0);
}

}  // namespace
