// The payment entry screen without its window, under the payables profile,
// on both backends: the default distribution, the payments typed in the
// open-documents grid (through the grid's model, as the window types them),
// the states and what Accept posts, and the rules of the distribution lines.

#include <QDate>
#include <QDir>
#include <functional>

#include "ledger/payment_screen.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

using M = TPaymentMessage;

class PaymentScreenTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    // Each case of a table works on a company of its own (NewCompany).
    db_.reset();
    DropTestSchema(config_, dir_.path());
    LinkSection.UserName = QStringLiteral("ALICE");
    NewCompany();
  }

  void TearDown() override {
    CloseCompany();
    LinkSection = TLinkSection{};
    DbTest::TearDown();
  }

  void CloseCompany() {
    docsGrid_.reset();
    screen_.reset();
    sup_.reset();
    glm_.reset();
    ctrl_.reset();
    periods_.reset();
    told_.clear();
    if (!db_) return;
    db_.reset();
    DropTestSchema(config_, folder_);
  }

  // A fresh company: the payables fixture with its bank accounts.
  void NewCompany() {
    CloseCompany();
    folder_ = dir_.filePath(QStringLiteral("c%1").arg(++companies_));
    ASSERT_TRUE(QDir().mkpath(folder_));
    db_ = std::make_unique<Database>(config_, folder_);
    CreatePayablesCompany(*db_);
    AddBankAccounts(*db_);
    sup_ = std::make_unique<Table>(*db_, QStringLiteral("sup"));
    glm_ = std::make_unique<Table>(*db_, QStringLiteral("glm"));
    ctrl_ = std::make_unique<Table>(*db_, QStringLiteral("ctrl"));
    periods_ = std::make_unique<Table>(*db_, QStringLiteral("Periods"));
    for (Table* t : {sup_.get(), glm_.get(), ctrl_.get(), periods_.get()}) t->Open();
  }

  // The screen as the window opens it, after the company's changes.
  void Open() {
    docsGrid_.reset();
    screen_.reset();
    screen_ = std::make_unique<TPaymentScreen>(PayablesPaymentProfile(), TPaymentScreenTables{db_.get(), sup_.get(), glm_.get(), ctrl_.get(), periods_.get()},
                                               7, [this](M m, TPaymentFocus, const QString&) { told_.append(m); });
    docsGrid_ = std::make_unique<TDBGridModel>();
    docsGrid_->SetColumns({QStringLiteral("Car_invoice"), QStringLiteral("Car_amount"), QStringLiteral("Car_Payment")});
    docsGrid_->SetDataSource(&screen_->OpenDocuments());
  }

  // Changes to the company before the screen opens (the cases' own).
 public:
  void Sql(const QString& sql) { Query(*db_, sql).ExecSql(); }
  void SetField(const char* table, const char* field, const QVariant& value, const char* where = "1 = 1") {
    Sql(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
            .arg(QLatin1String(table), QLatin1String(field), value.toString(), QLatin1String(where)));
  }

 protected:
  // A payables row of ACME, and its balance moved by it.
  void Cap(const char* invoice, const char* type, const char* amount) {
    Table cap(*db_, QStringLiteral("cap"));
    cap.Open();
    cap.Append();
    cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QStringLiteral("ACME"));
    cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QLatin1String(invoice));
    cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(QDate(2024, 2, 1));
    cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(QDate(2024, 3, 2));
    cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(QLatin1String(type));
    cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(C(amount));
    cap.Post();
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    sup.FindKey({QStringLiteral("ACME")});
    sup.Edit();
    sup.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(sup.FieldByName(QStringLiteral("Sup_current_bal")).AsCurrency() + C(amount));
    sup.Post();
  }

  // The row of an invoice in the open-documents grid (-1 when none).
  int Row(const char* invoice) {
    for (int r = 0; r < docsGrid_->rowCount(); ++r)
      if (docsGrid_->index(r, 0).data().toString() == QLatin1String(invoice)) return r;
    return -1;
  }
  // A payment typed in the grid's Payment cell, and the row left.
  void Pay(const char* invoice, const char* text) {
    const int row = Row(invoice);
    ASSERT_GE(row, 0) << invoice;
    docsGrid_->MoveTo(row);
    ASSERT_TRUE(docsGrid_->setData(docsGrid_->index(row, 2), QString::fromLatin1(text))) << invoice;
    docsGrid_->PostRow();
  }
  void DoubleClick(const char* invoice) {
    docsGrid_->MoveTo(Row(invoice));
    screen_->DBGrid1DblClick();
  }

  // The distribution as "account:debit:credit", in its order.
  QStringList Lines() { return DistributionLines(screen_->Work().Distribution()); }

  // A line typed in the distribution through its data source.
  void TypeLine(int account, const char* debit, const char* credit) {
    TDataSource& lines = screen_->Distribution();
    lines.Insert();
    lines.Binding(QStringLiteral("Tmp_debit"))->Assign(QString::fromLatin1(debit));
    lines.Binding(QStringLiteral("Tmp_credit"))->Assign(QString::fromLatin1(credit));
    lines.Binding(QStringLiteral("Tmp_account"))->Assign(QString::number(account));
    lines.Post();
  }

  int Count(const char* table) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }
  QString Books() {
    QStringList all;
    for (const char* table : {"sup", "cap"}) {
      Query q(*db_, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
      q.Open();
      for (; !q.Eof(); q.Next())
        for (int i = 0; i < q.FieldCount(); ++i) all << q.Value(i).toString();
    }
    return all.join(QLatin1Char('|'));
  }

  // Accepts the payment as the window does; the refusal, or none.
  TPaymentRefusal Accept(const char* reference, const char* comment) {
    const TPaymentDocument doc =
        screen_->Document(QLatin1String(reference), QDate(2024, 3, 20), QLatin1String(comment));
    const TPaymentCheck check = screen_->Check(doc, true);
    if (!check.Ok()) return check.Refusal;
    TTestWait wait;
    screen_->Post(doc, wait);
    return TPaymentRefusal::None;
  }

  QString folder_;
  int companies_ = 0;
  std::unique_ptr<Table> sup_, glm_, ctrl_, periods_;
  std::unique_ptr<TPaymentScreen> screen_;
  std::unique_ptr<TDBGridModel> docsGrid_;
  QList<M> told_;
};
HB_DB_TEST_SUITE(PaymentScreenTest);

// The default lines, and the line a payment of 100 moves besides the
// payables line.
TEST_P(PaymentScreenTest, DefaultDistributionAndTheBankLineThatMoves) {
  struct Case {
    const char* name;
    std::function<void(PaymentScreenTest&)> company;
    QStringList built;   // before any payment
    QStringList paid;    // after 100 paid on A
    QList<M> told;
  };
  const Case cases[] = {
      {"the supplier's own bank account is added and moves",
       [](PaymentScreenTest& t) { t.SetField("sup", "sup_bank_account", 1020, "sup_code = 'ACME'"); },
       {"2100:0:0", "1000:0:0", "1020:0:0"},
       {"2100:100:0", "1000:0:0", "1020:0:100"},
       {}},
      {"without one, the first bank line moves", [](PaymentScreenTest&) {}, {"2100:0:0", "1000:0:0"}, {"2100:100:0", "1000:0:100"}, {}},
      {"with no bank line only the payables line moves",
       [](PaymentScreenTest& t) { t.SetField("ctrl", "ctrl_ap_disb_accnt1", 5001); },
       {"2100:0:0", "5001:0:0"},
       {"2100:100:0", "5001:0:0"},
       {}},
      {"a payables account missing from the chart stops the defaults",
       [](PaymentScreenTest& t) { t.Sql(QStringLiteral("DELETE FROM glm WHERE glm_account = 2100")); },
       {"0:0:0"},
       {"0:0:0"},
       {M::AccountMissing}},
      {"default accounts missing from the chart are skipped",
       [](PaymentScreenTest& t) {
         t.SetField("ctrl", "ctrl_ap_disb_accnt2", 7777);
         t.SetField("ctrl", "ctrl_ap_disb_accnt3", 5002);
       },
       {"2100:0:0", "1000:0:0", "5002:0:0"},
       {"2100:100:0", "1000:0:100", "5002:0:0"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCompany();
    Cap("A", "1", "100");
    c.company(*this);
    Open();
    ASSERT_TRUE(screen_->ChooseParty(QStringLiteral(" ACME ")));
    EXPECT_EQ(screen_->PartyCode(), QStringLiteral("ACME"));
    EXPECT_EQ(Lines(), c.built);
    Pay("A", "100");
    EXPECT_EQ(Lines(), c.paid);
    EXPECT_EQ(told_, c.told);
  }
}

// Each payment typed moves the payables line and the bank line by the
// payments applied so far.
TEST_P(PaymentScreenTest, PaymentsMoveThePayablesAndBankLines) {
  struct Step {
    const char* invoice;
    const char* payment;  // null: a double click on the row
  };
  struct Case {
    const char* name;
    QList<Step> steps;
    QStringList lines;
    const char* applied;
  };
  const Case cases[] = {
      {"100 and 50", {{"A", "100"}, {"B", "50"}}, {"2100:150:0", "1000:0:150"}, "150"},
      {"A changed to 60", {{"A", "100"}, {"B", "50"}, {"A", "60"}}, {"2100:110:0", "1000:0:110"}, "110"},
      {"a credit note paid alone", {{"C", "-30"}}, {"2100:0:30", "1000:30:0"}, "-30"},
      {"a double click pays the open balance", {{"B", nullptr}, {"B", nullptr}}, {"2100:50:0", "1000:0:50"}, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCompany();
    Cap("A", "1", "100");
    Cap("B", "1", "50");
    Cap("C", "5", "-30");
    Open();
    ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("ACME")));
    for (const Step& s : c.steps) {
      if (s.payment) Pay(s.invoice, s.payment);
      else DoubleClick(s.invoice);
    }
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(screen_->AppliedTotal(), C(c.applied));
    EXPECT_EQ(screen_->Work().TotalDebit(), screen_->Work().TotalCredit());
  }
  // The open documents take no new row and lose none.
  const int rows = docsGrid_->rowCount();
  EXPECT_THROW(screen_->OpenDocuments().Insert(), EAbandon);
  EXPECT_THROW(screen_->OpenDocuments().Delete(), EAbandon);
  EXPECT_EQ(screen_->Work().OpenDocuments().RecordCount(), rows);
}

// What Accept posts follows the screen's state: a payment not tied to a
// supplier names none and changes no supplier row, whether the box was
// unchecked afterwards or a supplier had been chosen first.
TEST_P(PaymentScreenTest, AcceptPostsWhatTheStateSays) {
  Cap("A", "1", "100");
  const QString books = Books();
  for (const bool supplierFirst : {false, true}) {
    SCOPED_TRACE(supplierFirst ? "a supplier, then the box" : "checked and unchecked");
    Open();
    EXPECT_TRUE(screen_->PartyCodeEnabled());
    EXPECT_FALSE(screen_->FieldsEnabled());
    if (supplierFirst) {
      ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("ACME")));
      Pay("A", "100");
      EXPECT_TRUE(screen_->OpenDocumentsEnabled());
    }
    screen_->NoPartyBox(true);
    screen_->NoPartyBox(false);
    EXPECT_EQ(screen_->State(), TPaymentState::NoParty);
    EXPECT_TRUE(screen_->FieldsEnabled());
    EXPECT_FALSE(screen_->PartyCodeEnabled());
    EXPECT_FALSE(screen_->OpenDocumentsEnabled());
    TypeLine(5001, "25", "0");
    TypeLine(1000, "0", "25");
    EXPECT_EQ(Accept("W1", "Office rent"), TPaymentRefusal::None);
    EXPECT_EQ(screen_->State(), TPaymentState::Idle);
    EXPECT_EQ(screen_->DefaultDate(), QDate(2024, 3, 20));
    EXPECT_EQ(Lines(), QStringList());
  }
  EXPECT_EQ(Books(), books);
  Query q(*db_, QStringLiteral("SELECT supplier AS s, not_to_sup AS n FROM cdorihdr"));
  q.Open();
  for (; !q.Eof(); q.Next()) {
    EXPECT_EQ(q.AsString(QStringLiteral("s")), QString());
    EXPECT_TRUE(q.Value(QStringLiteral("n")).toBool());
  }
  EXPECT_EQ(Count("cdorihdr"), 2);
  EXPECT_EQ(Count("cdoridet"), 0);
  EXPECT_EQ(Count("concil"), 2);
}

// Amounts typed finer than a cent, in either grid, post the cents the grid
// shows: every row of the payment and the supplier's balance agree.
TEST_P(PaymentScreenTest, TypedAmountsPostTheCentsTheGridsShow) {
  struct Case {
    const char* name;
    std::function<void()> type;
    QStringList lines;  // as shown before Accept
    QStringList books;  // journal debits and credits, bank rows, payment rows, paid invoices, balance
  };
  const Case cases[] = {
      {"a payment of 50.555",
       [this] {
         ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("ACME")));
         Pay("A", "50.555");
       },
       {"2100:50.56:0", "1000:0:50.56"},
       {"50.56", "50.56", "-50.56", "-50.56", "50.56", "78.63"}},
      {"distribution lines of 12.345",
       [this] {
         screen_->NoPartyBox(true);
         TypeLine(5001, "12.345", "0");
         TypeLine(1000, "0", "12.345");
       },
       {"2100:0:0", "1000:0:0", "5001:12.35:0", "1000:0:12.35"},
       {"12.35", "12.35", "-12.35", "0", "0", "129.19"}},
      {"a distribution line of 12.345 beside a payment",
       [this] {
         ASSERT_TRUE(screen_->ChooseParty(QStringLiteral("ACME")));
         Pay("A", "40");
         TypeLine(5001, "12.345", "0");
         TypeLine(1000, "0", "12.345");
       },
       {"2100:40:0", "1000:0:40", "5001:12.35:0", "1000:0:12.35"},
       {"52.35", "52.35", "-52.35", "-40", "40", "89.19"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCompany();
    Cap("A", "1", "129.19");
    Open();
    c.type();
    EXPECT_EQ(Lines(), c.lines);
    ASSERT_EQ(Accept("CHQ9", "typed"), TPaymentRefusal::None);
    QStringList books;
    for (const char* sql : {"SELECT SUM(tjld_debit) AS v FROM tjld", "SELECT SUM(tjld_credit) AS v FROM tjld",
                            "SELECT SUM(concil_montant) AS v FROM concil", "SELECT SUM(cap_amount) AS v FROM cap WHERE cap_type = '2'",
                            "SELECT SUM(invoice_payment) AS v FROM cdoridet",
                            "SELECT sup_current_bal AS v FROM sup WHERE sup_code = 'ACME'"})
      books << QueryMoney(*db_, QLatin1String(sql)).ToString();
    EXPECT_EQ(books, c.books);
  }
}

// A supplier whose currency is not one of the company's five is refused
// when chosen and the screen stays idle; an unknown code likewise.
TEST_P(PaymentScreenTest, ASupplierThatCannotBePaidLeavesTheScreenIdle) {
  Cap("A", "1", "100");
  SetField("sup", "sup_currency", 7, "sup_code = 'ACME'");
  Open();
  EXPECT_FALSE(screen_->ChooseParty(QStringLiteral("ACME")));
  EXPECT_FALSE(screen_->ChooseParty(QStringLiteral("NOBODY")));
  EXPECT_TRUE(screen_->ChooseParty(QStringLiteral("   ")) == false);
  EXPECT_EQ(told_, (QList<M>{M::UnknownCurrency, M::UnknownParty}));
  EXPECT_EQ(screen_->State(), TPaymentState::Idle);
  EXPECT_TRUE(screen_->PartyCodeEnabled());
  EXPECT_EQ(screen_->Work().OpenDocuments().RecordCount(), 0);
  EXPECT_EQ(Lines(), QStringList());
}

// A debit clears the credit and the reverse; the account rule: 0 on a line
// with an amount is refused (and the line refused again at Accept), an
// account not in the chart becomes 0, one in the chart brings its
// description, as does an account picked from the list.
TEST_P(PaymentScreenTest, DistributionLinesKeepOneSideAndAnAccountOfTheChart) {
  Open();
  screen_->NoPartyBox(true);
  ASSERT_EQ(Lines(), (QStringList{"2100:0:0", "1000:0:0"}));
  TDataSource& lines = screen_->Distribution();
  lines.Insert();
  lines.Binding(QStringLiteral("Tmp_debit"))->Assign(QStringLiteral("10"));
  EXPECT_THROW(lines.Binding(QStringLiteral("Tmp_account"))->Assign(QStringLiteral("0")), EAbandon);
  EXPECT_EQ(told_, QList<M>{M::AccountMissing});
  lines.Post();
  const TPaymentCheck refused = screen_->Check(screen_->Document(QStringLiteral("W2"), QDate(2024, 3, 20), QStringLiteral("x")), true);
  EXPECT_EQ(refused.Refusal, TPaymentRefusal::AccountMissing);
  EXPECT_EQ(refused.Line, 3);

  lines.Edit();
  lines.Binding(QStringLiteral("Tmp_account"))->Assign(QStringLiteral("4242"));
  EXPECT_EQ(lines.DataSet()->FieldByName(QStringLiteral("Tmp_account")).AsInteger(), 0);
  EXPECT_EQ(told_.size(), 2);
  lines.Binding(QStringLiteral("Tmp_account"))->Assign(QStringLiteral("5002"));
  EXPECT_EQ(lines.DataSet()->FieldByName(QStringLiteral("Tmp_desc")).AsString(), QStringLiteral("Account 5002"));
  lines.Binding(QStringLiteral("Tmp_credit"))->Assign(QStringLiteral("4"));
  lines.Post();
  screen_->AccountPicked(5003);
  lines.Post();
  EXPECT_EQ(Lines().last(), QStringLiteral("5003:0:4"));
  EXPECT_EQ(lines.DataSet()->FieldByName(QStringLiteral("Tmp_desc")).AsString(), QStringLiteral("Account 5003"));
  EXPECT_EQ(screen_->Work().TotalCredit(), C("4"));
  EXPECT_EQ(told_.size(), 2);
}

}  // namespace
