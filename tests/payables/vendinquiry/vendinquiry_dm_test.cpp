// The supplier inquiry without a window, on both backends: the search of
// the list, the statement's running balances, the aging and its graph's
// values, the statistics' totals and the work tables of two sessions.

#include <gtest/gtest.h>

#include "ledger/aging_graph.h"
#include "ledger/inquiry.h"
#include "payables/common/payables_profile.h"
#include "payables/vendinquiry/vendinquiry_dm.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "tests/payables/vendinquiry/vendinquiry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

enum { kCode = 0, kName = 1, kCreated = 15, kLastPayment = 17, kCreditLimit = 20 };
enum { kEq, kGt, kLt, kNe, kContaining };

Currency Money(const char* text) { return Currency::Parse(QLatin1String(text)); }

class VendinquiryDmTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateInquiryCompany(*db_);
    dm_ = std::make_unique<Tvendinquiry_dm>(nullptr);
    dm_->Connect(config_, dir_.path(), true);
    for (Table* t : dm_->Tables()) t->Open();
    dm_->TablesChanged();
    dm_->SetTypeNames({QStringLiteral("P"), QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("A"),
                       QStringLiteral("Pay")});
    dm_->Setup();
  }
  void TearDown() override {
    dm_.reset();
    SelectCurrency(-1);
    DbTest::TearDown();
  }

  // The codes the list shows, top down, space-separated.
  QString Codes() {
    QStringList codes;
    Table* t = dm_->Sup;
    if (!t->Active()) return QStringLiteral("<closed>");
    for (t->First(); !t->Eof(); t->Next()) codes << t->FieldByName(QStringLiteral("Sup_code")).AsString();
    t->First();
    dm_->Suppliers->DataChanged(TDataChange::Scroll);
    return codes.join(QLatin1Char(' '));
  }
  void GoTo(const char* code) {
    Table* t = dm_->Sup;
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName(QStringLiteral("Sup_code")).AsString() == QLatin1String(code)) break;
    dm_->Suppliers->DataChanged(TDataChange::Scroll);
  }
  // The statement's rows as "invoice/ref type balance", the balance as the
  // exact amount of the work table, then the grid's type and balance texts.
  QStringList Statement() {
    QStringList rows;
    Table* t = dm_->Statement->DataSet();
    for (t->First(); !t->Eof(); t->Next()) {
      Currency balance;
      const bool found = StatementBalance(PayablesInquiryProfile(), *t, *dm_->Captmp, &balance);
      rows << QStringLiteral("%1/%2 %3 %4")
                  .arg(t->FieldByName(QStringLiteral("Cap_invoice")).AsString(),
                       t->FieldByName(QStringLiteral("Cap_ref")).AsString(),
                       dm_->Statement->Binding(QStringLiteral("strType"))->DisplayText(),
                       found ? FormatMoneyExact(balance) : QStringLiteral("-"));
    }
    return rows;
  }
  // The exact amount with its four decimals.
  static QString FormatMoneyExact(Currency c) {
    const qint64 n = c.Count() < 0 ? -c.Count() : c.Count();
    return QStringLiteral("%1%2.%3")
        .arg(c.Count() < 0 ? QStringLiteral("-") : QString())
        .arg(n / 10000)
        .arg(n % 10000, 4, 10, QLatin1Char('0'));
  }

  std::unique_ptr<Tvendinquiry_dm> dm_;
};

TEST_P(VendinquiryDmTest, TheSearchListsTheMatchingSuppliers) {
  struct Case {
    int column, op;
    const char* value;
    const char* codes;
  };
  const QString all = QStringLiteral("ACME APR EURO M14 M15 M16 OBR PCT UND Y02");
  const Case cases[] = {
      {kName, kContaining, "O'B", "OBR"},
      {kName, kContaining, "%", "PCT"},
      {kName, kContaining, "_", "UND"},
      {kName, kContaining, "March F", "M14 M15"},
      {kName, kContaining, "march", ""},
      {kName, kEq, "April", "APR"},
      {kCode, kGt, "OBR", "PCT UND Y02"},
      // Day-month-year: 2000 and before, January and February, 1 to 14 March.
      {kCreated, kLt, "15/03/2001", "M14 OBR PCT UND"},
      {kCreated, kGt, "15/03/2001", "APR M16 Y02"},
      {kCreated, kEq, "15/3/2001", "M15"},
      {kLastPayment, kEq, "15/03/2001", "OBR"},
      {kLastPayment, kNe, "15/03/2001", "M15"},
      {kCreditLimit, kEq, "1000", "APR M14 M15 M16 OBR PCT UND Y02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.column).arg(c.op).arg(QString::fromUtf8(c.value)).toStdString());
    EXPECT_TRUE(dm_->Search(c.column, c.op, QString::fromUtf8(c.value), QDate(2026, 4, 20)).Opened);
    EXPECT_EQ(Codes(), QLatin1String(c.codes));
  }
  // A value that does not convert, and CONTAINING on a date: an empty list.
  for (const Case& c : {Case{kCreditLimit, kEq, "abc", ""}, Case{kCreated, kContaining, "2001", ""}}) {
    EXPECT_FALSE(dm_->Search(c.column, c.op, QLatin1String(c.value), QDate(2026, 4, 20)).Opened);
    EXPECT_EQ(Codes(), QStringLiteral("<closed>"));
    EXPECT_FALSE(dm_->HasSupplier());
  }
  // A date that is not valid searches today; a blank value lists everyone.
  EXPECT_TRUE(dm_->Search(kCreated, kEq, QStringLiteral("31/02/2001"), QDate(2001, 3, 15)).Opened);
  EXPECT_EQ(Codes(), QStringLiteral("M15"));
  EXPECT_TRUE(dm_->Search(kCreated, kContaining, QStringLiteral("  "), QDate(2001, 3, 15)).Opened);
  EXPECT_EQ(Codes(), all);
}

TEST_P(VendinquiryDmTest, TheBalanceRunsInIndexOrderExactlyFromZero) {
  GoTo("ACME");
  dm_->UseCurrentTransactions(true);
  // Invoice order, not date order (INV2 is older than INV1).
  EXPECT_EQ(Statement(), (QStringList{QStringLiteral("INV0/ C -12.7500"), QStringLiteral("INV1/ P 87.3734"),
                                      QStringLiteral("INV2/ P 337.3734"), QStringLiteral("INV2/CHQ1 Pay 87.3734")}));
  // The history starts from 0 again.
  dm_->UseCurrentTransactions(false);
  EXPECT_EQ(Statement(), (QStringList{QStringLiteral("OLD1/ P 75.5000"), QStringLiteral("OLD1/CHQ0 Pay 0.0000")}));
  GoTo("EURO");
  dm_->UseCurrentTransactions(true);
  EXPECT_EQ(Statement(), (QStringList{QStringLiteral("P1/ P 250.0000"), QStringLiteral("P1/PAY1 Pay 0.0000")}));
  Table* work = dm_->Captmp;
  work->Last();
  EXPECT_EQ(work->FieldByName(QStringLiteral("Captmp_balance")).AsMoneyCount(), 0);
  // A supplier without transactions: nothing.
  GoTo("APR");
  dm_->FillStatement();
  EXPECT_EQ(Statement(), QStringList());
  EXPECT_EQ(work->RecordCount(), 0);
}

TEST_P(VendinquiryDmTest, EachSessionKeepsItsOwnStatementTable) {
  const TInquiryProfile& p = PayablesInquiryProfile();
  std::unique_ptr<Database> other = OpenSession();
  const QString mine = CreateStatementTable(*db_, p, 41);
  const QString theirs = CreateStatementTable(*other, p, 42);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(FillStatementTable(*db_, p, mine, p.transactions, QStringLiteral("ACME")), 4);
  EXPECT_EQ(FillStatementTable(*other, p, theirs, p.transactions, QStringLiteral("EURO")), 2);
  EXPECT_EQ(FillStatementTable(*db_, p, mine, p.history, QStringLiteral("ACME")), 2);
  Table t(*db_, theirs);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Captmp_supplier")).AsString(), QStringLiteral("EURO"));
}

TEST_P(VendinquiryDmTest, TheAgingOfTheCurrentTransactionsInExactSums) {
  GoTo("ACME");
  dm_->UseCurrentTransactions(false);  // the aging reads the current ones all the same
  // INV0 121 days old, INV1 50, INV2 100 with its payment.
  const TAgingAmounts a = dm_->Aging(QDate(2026, 4, 20));
  EXPECT_EQ(a, (TAgingAmounts{Currency(), Money("100.1234"), Currency(), Currency(), Money("-12.75")}));
  EXPECT_EQ(dm_->AgingColumnNames(), (QStringList{QStringLiteral("Current"), QStringLiteral("31-60"),
                                                   QStringLiteral("61-90"), QStringLiteral("91-120"),
                                                   QStringLiteral("Over 120")}));
  const TAgingChartData shown = AgingScreenChart(dm_->AgingColumnNames(), a, 1);
  EXPECT_EQ(shown.values, (std::array<qint64, 5>{0, 100, 0, 0, -12}));
  EXPECT_EQ(shown.rowLabel, QStringLiteral("Aging of accounts"));
  const TAgingChartData printed = AgingPrintChart(dm_->AgingColumnNames(), a, 2, QStringLiteral("Acme Supplies"));
  EXPECT_EQ(printed.title, QStringLiteral("Âge des comptes\nAcme Supplies"));
  EXPECT_EQ(printed.columnLabels.value(1), QStringLiteral("31-60: 100.12"));
  EXPECT_EQ(printed.columnLabels.value(4), QStringLiteral("Over 120: -12.75"));
  EXPECT_TRUE(printed.rowLabel.isEmpty());
}

TEST_P(VendinquiryDmTest, TheStatisticsTotalsAndAnArchivedYear) {
  dm_->ShowPage(TVendinquiryPage::Statistics);
  GoTo("ACME");
  EXPECT_EQ(dm_->Stats->Binding(QStringLiteral("totqty"))->DisplayText(), QStringLiteral("3.3"));
  EXPECT_TRUE(dm_->Stats->Binding(QStringLiteral("totcost"))->DisplayText().contains(QStringLiteral("10.30")));
  db_->CreateTable(StatsArchiveTableDef(QStringLiteral("sastats1999")));
  dm_->SelectStatsYear(QStringLiteral("1999"));
  EXPECT_EQ(dm_->Sastats->TableName(), QStringLiteral("sastats1999"));
  EXPECT_TRUE(dm_->Sastats->IsEmpty());
  dm_->SelectStatsYear(QString());
  EXPECT_EQ(dm_->Stats->Binding(QStringLiteral("totqty"))->DisplayText(), QStringLiteral("3.3"));
}

// The statistics and the statement are read for the current supplier while
// their page shows, and follow the supplier while it does; a move of the
// list while they are hidden reads nothing for them. The same for the bank
// account's description on the control page.
TEST_P(VendinquiryDmTest, TheDetailPagesAreReadWhileTheyShow) {
  auto moveTo = [&](const char* code) {  // the statements the move sends
    Table* t = dm_->Sup;
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName(QStringLiteral("Sup_code")).AsString() == QLatin1String(code)) break;
    const qint64 before = dm_->Db()->StatementCount();
    dm_->Suppliers->DataChanged(TDataChange::Scroll);
    return dm_->Db()->StatementCount() - before;
  };
  auto quantity = [&] { return dm_->Stats->Binding(QStringLiteral("totqty"))->DisplayText(); };
  EXPECT_EQ(moveTo("ACME"), 0);
  EXPECT_EQ(moveTo("EURO"), 0);
  dm_->ShowPage(TVendinquiryPage::Statistics);
  EXPECT_EQ(quantity(), QStringLiteral("0"));  // EURO's, none
  EXPECT_GT(moveTo("ACME"), 0);
  EXPECT_EQ(quantity(), QStringLiteral("3.3"));
  dm_->ShowPage(TVendinquiryPage::Statement);
  dm_->UseCurrentTransactions(true);
  EXPECT_EQ(Statement().size(), 4);
  EXPECT_GT(moveTo("EURO"), 0);
  EXPECT_EQ(Statement().size(), 2);
  dm_->ShowPage(TVendinquiryPage::List);
  EXPECT_EQ(moveTo("ACME"), 0);

  // The bank account's description: looked up in the chart only while
  // the control page shows.
  {
    Table glm(*db_, QStringLiteral("glm"));
    glm.Open();
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1010);
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Main bank"));
    glm.Post();
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({QStringLiteral("ACME")}));
    sup.Edit();
    sup.FieldByName(QStringLiteral("Sup_bank_account")).SetAsInteger(1010);
    sup.Post();
  }
  dm_->Sup->Refresh();
  auto bank = [&](qint64* sent) {
    const qint64 before = dm_->Db()->StatementCount();
    const QString text = dm_->Suppliers->Binding(QStringLiteral("Bank_desc"))->DisplayText();
    *sent = dm_->Db()->StatementCount() - before;
    return text;
  };
  qint64 sent = -1;
  EXPECT_EQ(bank(&sent), QString());
  EXPECT_EQ(sent, 0);
  dm_->ShowPage(TVendinquiryPage::Control);
  EXPECT_EQ(bank(&sent), QStringLiteral("Main bank"));
  dm_->ShowPage(TVendinquiryPage::General);
  EXPECT_EQ(bank(&sent), QString());
  EXPECT_EQ(sent, 0);
}

HB_DB_TEST_SUITE(VendinquiryDmTest);

TEST(AgingSumTest, EachInvoiceDatedByItsFirstRowIntoItsColumn) {
  const QDate today(2026, 4, 20);
  struct Row {
    const char* invoice;
    int daysOld;
    const char* amount;
  };
  struct Case {
    std::vector<Row> rows;
    TAgingAmounts expected;
  };
  const Currency z;
  const Case cases[] = {
      {{{"A", 100, "100"}}, {z, z, z, Money("100"), z}},
      {{{"A", 121, "100"}}, {z, z, z, z, Money("100")}},
      // A later payment follows its invoice.
      {{{"A", 100, "100"}, {"A", 5, "-40.01"}}, {z, z, z, Money("59.99"), z}},
      // A future date is column 1; 30 and 31 days fall either side of the limit.
      {{{"F", -3, "7"}, {"G", 30, "1"}, {"H", 31, "2"}}, {Money("8"), Money("2"), z, z, z}},
      // Exact sums: a tenth of a cent a thousand times.
      {std::vector<Row>(1000, Row{"S", 61, "0.001"}), {z, z, Money("1"), z, z}},
  };
  for (const Case& c : cases) {
    TAgingSum sum({30, 60, 90, 120}, today);
    for (const Row& r : c.rows) sum.Add(QLatin1String(r.invoice), today.addDays(-r.daysOld), Money(r.amount));
    EXPECT_EQ(sum.Amounts(), c.expected) << c.rows.front().invoice << " " << c.rows.size();
  }
}

TEST(AgingSumTest, BarsTruncateTowardZeroAndLabelsShowTheAmount) {
  EXPECT_EQ(AgingBarValue(Money("-12.75")), -12);
  EXPECT_EQ(AgingBarValue(Money("12.9999")), 12);
  EXPECT_EQ(AgingBarValue(Money("-0.5")), 0);
  EXPECT_EQ(AgingPrintLabel(QStringLiteral("Current"), Money("1234.56")), QStringLiteral("Current: 1,234.56"));
  EXPECT_EQ(AgingPrintLabel(QStringLiteral("Over 120"), Money("1234567.005")), QStringLiteral("Over 120: 1,234,567.01"));
  EXPECT_EQ(AgingRowLabel(1), QStringLiteral("Aging of accounts"));
  EXPECT_EQ(TransactionTypeLine(QStringLiteral("1")), 0);
  EXPECT_EQ(TransactionTypeLine(QStringLiteral("2")), 4);
  EXPECT_EQ(TransactionTypeLine(QStringLiteral("9")), -1);
}

}  // namespace
