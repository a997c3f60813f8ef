// The entry screen's lines apart from the window, under the payables profile.

#include "ledger/entry_screen.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Parses Latin-1 text into a Currency, so cases can write amounts as plain literals such as "7.5"
// or "4.25".
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class EntryScreenTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The base fixture can leave db_ null, and then no company or table is built; the tests are
    // expected to be skipped in that case.
    if (!db_) return;
    CreatePayablesCompany(*db_);
    // The loop walks pointers to the three unique_ptr members, so all three tables are built on
    // the same database before any of them is named.
    for (auto* t : {&ctrl_, &glm_, &sup_}) {
      *t = std::make_unique<Table>(*db_);
    }
    ctrl_->SetTableName(QStringLiteral("ctrl"));
    glm_->SetTableName(QStringLiteral("glm"));
    sup_->SetTableName(QStringLiteral("sup"));
    // Each table is opened only after its name is set.
    for (auto* t : {&ctrl_, &glm_, &sup_}) (*t)->Open();
  }
  // The tables are released before DbTest::TearDown, so none of them outlives the database it was
  // built on.
  void TearDown() override {
    ctrl_.reset();
    glm_.reset();
    sup_.reset();
    DbTest::TearDown();
  }
  // Collects each line's account in line order, so one EXPECT can compare the whole line list.
  std::vector<int> Accounts() const {
    std::vector<int> a;
    for (const TEntryLine& l : screen_.Doc.Lines) a.push_back(l.Account);
    return a;
  }
  std::unique_ptr<Table> ctrl_, glm_, sup_;
  TEntryScreen screen_{PayablesProfile()};
};
HB_DB_TEST_SUITE(EntryScreenTest);

TEST_P(EntryScreenTest, DefaultLinesThenTheSuppliersAccounts) {
  screen_.ResetLines(*ctrl_, *glm_, 2);
  EXPECT_EQ(Accounts(), (std::vector<int>{2103, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 0, 0}));
  EXPECT_EQ(screen_.Doc.Lines[0].Description, QStringLiteral("Account 2103"));
  EXPECT_EQ(screen_.FirstEmptyLine(), 10);
  // ApplyPartyAccounts reads the current supplier record, so the cursor must sit on EURO first.
  ASSERT_TRUE(sup_->FindKey({QStringLiteral("EURO")}));  // Sup_accnt1 5100, Sup_accnt2 0
  screen_.ApplyPartyAccounts(*sup_, *glm_);
  EXPECT_EQ(Accounts(), (std::vector<int>{2103, 5100, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 0, 0}));
}

// Each case: document type, which cell of the payables line (1) or of a
// purchase line (2) gets what, and what the line and the totals then hold.
// Line 1 starts with a credit of 25.
TEST_P(EntryScreenTest, AmountCellsKeepOneSideAndTotalsFollowTheLines) {
  struct Case {
    const char* what;
    TEntryType type;
    int line;
    bool debit;
    const char* value;
    TCellRefusal refusal;
    const char* lineDebit;
    const char* lineCredit;
    const char* totalDebit;
    const char* totalCredit;
  };
  const Case cases[] = {
      {"debit note debits the payables line", TEntryType::Debit, 1, true, "10", TCellRefusal::DebitOnControlLine, "0", "25", "0", "25"},
      {"credit note credits the payables line", TEntryType::Credit, 1, false, "10", TCellRefusal::CreditOnControlLine, "0", "0", "0", "0"},
      {"debit moves a credited line to the debit side", TEntryType::Purchase, 1, true, "7.5", TCellRefusal::None, "7.5", "0", "7.5", "0"},
      {"a purchase line takes a debit", TEntryType::Debit, 2, true, "3", TCellRefusal::None, "3", "0", "3", "25"},
      {"a credit on a purchase line", TEntryType::Purchase, 2, false, "4.25", TCellRefusal::None, "0", "4.25", "0", "29.25"},
  };
  for (const Case& c : cases) {
    screen_.ResetLines(*ctrl_, *glm_, 0);
    screen_.Doc.Type = c.type;
    screen_.Doc.Lines[0].Credit = C("25");
    const TCellRefusal r = c.debit ? screen_.SetDebit(c.line, C(c.value)) : screen_.SetCredit(c.line, C(c.value));
    EXPECT_EQ(r, c.refusal) << c.what;
    const TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(c.line - 1)];
    EXPECT_EQ(l.Debit, C(c.lineDebit)) << c.what;
    EXPECT_EQ(l.Credit, C(c.lineCredit)) << c.what;
    EXPECT_EQ(screen_.Doc.TotalDebit(), C(c.totalDebit)) << c.what;
    EXPECT_EQ(screen_.Doc.TotalCredit(), C(c.totalCredit)) << c.what;
  }
}

// An account chosen for a line (from the list or typed) keeps the line's
// amounts; setting a line's account for a reset clears them.
TEST_P(EntryScreenTest, ChosenAccountKeepsTheAmounts) {
  screen_.ResetLines(*ctrl_, *glm_, 0);
  screen_.SetDebit(3, C("12.5"));
  // The account is chosen after the debit of 12.5, and the debit survives the change.
  screen_.ChooseLineAccount(3, 5100, *glm_);
  EXPECT_EQ(screen_.Doc.Lines[2].Account, 5100);
  EXPECT_EQ(screen_.Doc.Lines[2].Description, QStringLiteral("Account 5100"));
  EXPECT_EQ(screen_.Doc.Lines[2].Debit, C("12.5"));
  // 4999 is not in the fixture chart, so no description is found for it.
  screen_.ChooseLineAccount(3, 4999, *glm_);
  EXPECT_EQ(screen_.Doc.Lines[2].Description, QString());
  // Unlike ChooseLineAccount, this setter clears the line's amounts.
  screen_.SetLineAccount(3, 5002, *glm_);
  EXPECT_EQ(screen_.Doc.Lines[2].Debit, C("0"));
}

}  // namespace
