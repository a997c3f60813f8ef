// The purchase order inquiry's data module on both backends, without a
// window: the list's order, its search, the current order's supplier and
// lines, and the currency sign of each page.

#include <gtest/gtest.h>

#include "purchasing/poinquiry/poinquiry_dm.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/settings/currency.h"
#include "tests/purchasing/poinquiry/poinquiry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

enum { kOrderNumber = 1, kShipToName = 7, kTotalOrderAmount = 17 };
enum { kEq, kGt, kLt, kNe, kContaining };

class PoinquiryDmTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateOrdersCompany(*db_);
    dm_ = std::make_unique<Tpoinquiry_dm>(nullptr);
    dm_->Connect(config_, dir_.path(), true);
    for (Table* t : dm_->Tables()) t->Open();
    dm_->TablesChanged();
    dm_->Setup();
  }
  void TearDown() override {
    dm_.reset();
    SelectCurrency(-1);
    DbTest::TearDown();
  }

  // The order numbers the list shows, top down.
  QStringList Numbers() {
    QStringList numbers;
    Table* t = dm_->Cfhdr;
    if (!t->Active()) return numbers;
    for (t->First(); !t->Eof(); t->Next()) numbers << t->FieldByName(QStringLiteral("Cfhdr_order_number")).AsString();
    t->First();
    dm_->Orders->DataChanged(TDataChange::Scroll);
    return numbers;
  }
  void GoToOrder(const char* number) {
    Table* t = dm_->Cfhdr;
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName(QStringLiteral("Cfhdr_order_number")).AsString() == QLatin1String(number)) break;
    dm_->Orders->DataChanged(TDataChange::Scroll);
  }
  QString Shown(TDataSource* source, const char* field) {
    TFieldBinding* b = source->Binding(QLatin1String(field));
    return b->Available() ? b->DisplayText() : QStringLiteral("<none>");
  }
  // The line of the current order whose description is `desc`.
  void GoToLine(const char* desc) {
    Table* t = dm_->Cfdet;
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName(QStringLiteral("Cfdet_desc")).AsString() == QLatin1String(desc)) return;
    ADD_FAILURE() << "no line " << desc;
  }

  std::unique_ptr<Tpoinquiry_dm> dm_;
};

TEST_P(PoinquiryDmTest, HighestOrderNumberFirstAtOpeningAfterASearchAndWhenCleared) {
  const QStringList all{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")};
  EXPECT_EQ(Numbers(), all);
  EXPECT_TRUE(dm_->Search(kShipToName, kContaining, QStringLiteral("Dock")).Opened);
  EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("10"), QStringLiteral("9")}));
  EXPECT_TRUE(dm_->Search(kOrderNumber, kGt, QStringLiteral("9")).Opened);
  EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("100"), QStringLiteral("10")}));
  EXPECT_TRUE(dm_->Search(kOrderNumber, kEq, QStringLiteral(" ")).Opened);
  EXPECT_EQ(Numbers(), all);
}

TEST_P(PoinquiryDmTest, ASearchThatCannotBeOpenedLeavesAnEmptyListUntilTheNext) {
  Tpoinquiry_dm::TSearchOutcome r = dm_->Search(kTotalOrderAmount, kEq, QStringLiteral("12x"));
  EXPECT_FALSE(r.Opened);
  EXPECT_FALSE(r.InvalidDate);
  EXPECT_EQ(Numbers(), QStringList());
  EXPECT_FALSE(dm_->Lines->Active());
  EXPECT_FALSE(dm_->CurrentSupplier().Found);
  // An invalid date is said, and searched as 30 December 1899.
  r = dm_->Search(3, kEq, QStringLiteral("32/13/2026"));
  EXPECT_TRUE(r.Opened);
  EXPECT_TRUE(r.InvalidDate);
  EXPECT_EQ(Numbers(), QStringList());
  EXPECT_TRUE(dm_->Search(kTotalOrderAmount, kEq, QStringLiteral("1234.50")).Opened);
  EXPECT_EQ(Numbers(), QStringList{QStringLiteral("10")});
  EXPECT_TRUE(dm_->Lines->Active());
}

TEST_P(PoinquiryDmTest, TheCurrentOrdersSupplierAndNoEarlierOne) {
  GoToOrder("9");
  EXPECT_EQ(Shown(dm_->Orders, "name"), QStringLiteral("Acme Supplies"));
  EXPECT_EQ(dm_->CurrentSupplier().Email, QStringLiteral("a@b.ca"));
  // GONE is not on file: its fields are empty, not ACME's.
  GoToOrder("100");
  const TOrderSupplier gone = dm_->CurrentSupplier();
  EXPECT_FALSE(gone.Found);
  EXPECT_EQ(gone.Email, QString());
  EXPECT_EQ(Shown(dm_->Orders, "name"), QString());
  EXPECT_EQ(Shown(dm_->Orders, "Cfhdr_supplier"), QStringLiteral("GONE"));
  // A supplier deleted while the list is shown is not found on the next reading.
  GoToOrder("9");
  dm_->ShowPage(TPoinquiryPage::Orders);
  Table sup(*db_, QStringLiteral("sup"));
  sup.Open();
  ASSERT_TRUE(sup.FindKey({QStringLiteral("ACME")}));
  sup.Delete();
  dm_->ShowPage(TPoinquiryPage::Information);
  EXPECT_EQ(Shown(dm_->Orders, "name"), QString());
  EXPECT_EQ(dm_->CurrentSupplier().Email, QString());
  EXPECT_EQ(Shown(dm_->Orders, "Cfhdr_total"), QStringLiteral("10.00"));
}

TEST_P(PoinquiryDmTest, TheCurrencySignFollowsThePage) {
  GoToOrder("10");  // EURO, currency 2
  dm_->ShowPage(TPoinquiryPage::Detail);
  GoToLine("Bolts");
  EXPECT_EQ(Shown(dm_->Lines, "tot_cost"), QStringLiteral("€25.00"));
  EXPECT_EQ(Shown(dm_->Orders, "Cfhdr_total"), QStringLiteral("€1,234.50"));
  dm_->ShowPage(TPoinquiryPage::Orders);
  EXPECT_EQ(Shown(dm_->Orders, "Cfhdr_total"), QStringLiteral("1,234.50"));
  GoToOrder("9");  // ACME, home currency
  dm_->ShowPage(TPoinquiryPage::Information);
  EXPECT_EQ(Shown(dm_->Orders, "Cfhdr_total"), QStringLiteral("$10.00"));
}

TEST_P(PoinquiryDmTest, ACommentLineShowsOnlyItsDescription) {
  GoToOrder("10");
  GoToLine("Bolts");
  EXPECT_EQ(Shown(dm_->Lines, "qty"), QStringLiteral("10"));
  EXPECT_EQ(Shown(dm_->Lines, "qty_rec"), QStringLiteral("4"));
  EXPECT_EQ(Shown(dm_->Lines, "cost"), QStringLiteral("2.500"));
  EXPECT_EQ(Shown(dm_->Lines, "tot_cost"), QStringLiteral("25.00"));
  EXPECT_EQ(Shown(dm_->Lines, "date"), QStringLiteral("01/04/2026"));
  GoToLine("Deliver before noon");
  EXPECT_EQ(Shown(dm_->Lines, "Cfdet_desc"), QStringLiteral("Deliver before noon"));
  for (const char* field : {"date", "qty", "qty_rec", "cost", "tot_cost"}) EXPECT_EQ(Shown(dm_->Lines, field), QString()) << field;
  // The lines follow the current order.
  GoToOrder("9");
  EXPECT_TRUE(dm_->Cfdet->IsEmpty());
}

// The list's supplier column: each order shows its own supplier's name,
// none for a supplier not on file; the names of the orders shown are read
// together, not one statement per supplier.
TEST_P(PoinquiryDmTest, TheListShowsEachOrdersSupplierNameReadTogether) {
  Table* t = dm_->Cfhdr;
  const QStringList expected{QStringLiteral("100="), QStringLiteral("10=Euro Parts"), QStringLiteral("9=Acme Supplies")};
  qint64 statements = 0;
  auto list = [&] {
    QStringList shown;
    t->First();
    const qint64 before = DbStatementsSent();
    for (; !t->Eof(); t->Next())
      shown << t->FieldByName(QStringLiteral("Cfhdr_order_number")).AsString() + QLatin1Char('=') + Shown(dm_->Orders, "name");
    statements = DbStatementsSent() - before;
    return shown;
  };
  EXPECT_EQ(list(), expected);
  // Read again, the statement prepared already (PostgreSQL counts a
  // prepare): the names of the orders the cursor holds, in one statement.
  dm_->ShowPage(TPoinquiryPage::Orders);
  EXPECT_EQ(list(), expected);
  EXPECT_EQ(statements, 1);
  // Through the list's grid, which has the names read while it visits its rows.
  dm_->ShowPage(TPoinquiryPage::Orders);
  TDBGridModel grid;
  grid.SetColumns({QStringLiteral("Cfhdr_order_number"), QStringLiteral("name")});
  grid.SetDataSource(dm_->Orders);
  QStringList cells;
  for (int r = 0; r < grid.rowCount(); ++r)
    cells << grid.data(grid.index(r, 0)).toString() + QLatin1Char('=') + grid.data(grid.index(r, 1)).toString();
  EXPECT_EQ(cells, expected);
  grid.SetDataSource(nullptr);
}

// Another station receives more of a line: the page read again shows the
// new quantity and value, not those of the line as first shown.
TEST_P(PoinquiryDmTest, ALineReadAgainShowsItsNewValues) {
  GoToOrder("10");
  GoToLine("Bolts");
  EXPECT_EQ(Shown(dm_->Lines, "qty_rec"), QStringLiteral("4"));
  EXPECT_EQ(Shown(dm_->Lines, "dol_rec"), QStringLiteral("10.00"));
  Table other(*db_, QStringLiteral("cfdet"));
  other.Open();
  for (other.First(); !other.Eof(); other.Next())
    if (other.FieldByName(QStringLiteral("Cfdet_desc")).AsString() == QLatin1String("Bolts")) break;
  ASSERT_FALSE(other.Eof());
  other.Edit();
  other.FieldByName(QStringLiteral("Cfdet_qty_received")).SetAsFloat(6);
  other.Post();
  dm_->ShowPage(TPoinquiryPage::Orders);
  GoToLine("Bolts");
  EXPECT_EQ(Shown(dm_->Lines, "qty_rec"), QStringLiteral("6"));
  EXPECT_EQ(Shown(dm_->Lines, "dol_rec"), QStringLiteral("15.00"));
}

HB_DB_TEST_SUITE(PoinquiryDmTest);

TEST(OrderLines, CommentLinesAndTheValueReceived) {
  struct Case {
    const char* lineCode;
    double ordered, received, price;
    bool comment;
    const char* receivedValue;
  };
  for (const Case& c : {Case{"", 0, 0, 0, true, "0"}, Case{"  ", 0, 0, 9.99, true, "0"},
                        Case{"L01", 0, 0, 1, false, "0"}, Case{"", 5, 0, 1, false, "0"},
                        Case{"", 0, 2, 1.5, false, "3"}, Case{"L01", 3, 3, 0.33333, false, "1"},
                        Case{"L01", 7, 3, 2.33332, false, "7"}, Case{"L01", 1, 1, 1.23456, false, "1.2346"}}) {
    const TOrderLineView v = OrderLineView(QLatin1String(c.lineCode), c.ordered, c.received, c.price,
                                           Currency::Parse(QStringLiteral("12")), QDate(2026, 1, 2));
    SCOPED_TRACE(QStringLiteral("'%1' %2 %3 %4").arg(QLatin1String(c.lineCode)).arg(c.ordered).arg(c.received).arg(c.price).toStdString());
    EXPECT_EQ(v.Comment, c.comment);
    EXPECT_EQ(v.ReceivedValue, Currency::Parse(QLatin1String(c.receivedValue)));
    EXPECT_EQ(v.Date.isValid(), !c.comment);
  }
}

}  // namespace
