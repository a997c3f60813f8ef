// The list of orders received without windows: the line values as a table
// of cases; the selection's order, filters and sums on a small fixture
// (both backends); the one-order entry against the full list; and the
// report through the page model.

#include <gtest/gtest.h>

#include "purchasing/common/received_orders.h"
#include "purchasing/common/received_orders_report.h"
#include "runtime/books/company_tables.h"
#include "runtime/report/report_layout.h"
#include "runtime/settings/currency.h"
#include "tests/purchasing/common/received_orders_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Parses money text, e.g. C("12.5").
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

TEST(ReceivedLineValuesTest, CostsOrderedAndReceivedAndUnitCost) {
  // Rates by currency index 0 to 4. Currency 2 is at 1.25.
  SetRates(1.0, 1.5, 1.25, 0.8, 4.0);
  struct TCase {
    const char* what;
    TReceivedLineInput in;
    const char *ordered, *received, *price;
  };
  // Builds one line's input. Currency and target default to 0, no conversion.
  const auto input = [](double price, double discount, double received, std::optional<Currency> total,
                        int currency = 0, int target = 0) {
    TReceivedLineInput in;
    in.Price = price;
    in.Discount = discount;
    in.Received = received;
    in.OrderTotal = total;
    in.SupplierCurrency = currency;
    in.ConvertTarget = target;
    return in;
  };
  // With discount 20 the unit price is 10 / (1 − 20/100) = 12.5 while both costs stay 30. At
  // discount 100 that divisor would be zero, and the price of 10 is kept. Without an order line
  // the cost ordered is 0 and the price is not raised.
  const TCase cases[] = {
      {"found, discount 20", input(10, 20, 3, C("30")), "30", "30", "12.5"},
      {"no order line: its own price", input(10, 20, 3, std::nullopt), "0", "30", "10"},
      {"discount 100: the price, no error", input(10, 100, 3, C("30")), "30", "30", "10"},
      // Currency 2 at 1.25 into the home currency, rounded to cents:
      // 3.333 x 3 = 9.999 gives 12.50, 10.01 gives 12.51, 3.333 gives 4.17.
      {"converted from currency 2", input(3.333, 0, 3, C("10.01"), 2, 1), "12.51", "12.5", "4.17"},
      {"converted, no order line", input(3.333, 0, 3, std::nullopt, 2, 1), "0", "12.5", "4.17"},
  };
  for (const TCase& c : cases) {
    const TReceivedLineValues v = ReceivedLineValues(c.in);
    EXPECT_EQ(v.CostOrdered, C(c.ordered)) << c.what;
    EXPECT_EQ(v.CostReceived, C(c.received)) << c.what;
    EXPECT_EQ(v.Price, C(c.price)) << c.what;
  }
}

// Order numbers compare as numbers: "5" to "12" is in order though "5" sorts after "12" as text.
// When both ranges are reversed, the order number range is reported.
TEST(ReceivedRangesTest, OrderNumbersAsNumbersThenDates) {
  // Builds options from default ones through the given setter.
  const auto with = [](auto set) {
    TReceivedOrderOptions o;
    set(o);
    return o;
  };
  const struct {
    const char* what;
    TReceivedOrderOptions options;
    TReceivedRange reversed;
  } cases[] = {
      {"5 to 12 as numbers", with([](auto& o) { o.FromOrder = "5", o.ToOrder = "12"; }), TReceivedRange::None},
      {"12 to 5", with([](auto& o) { o.FromOrder = "12", o.ToOrder = "5"; }), TReceivedRange::OrderNumber},
      {"an empty To", with([](auto& o) { o.FromOrder = "12"; }), TReceivedRange::None},
      {"dates reversed", with([](auto& o) { o.FromDate = QDate(2026, 3, 2), o.ToDate = QDate(2026, 3, 1); }),
       TReceivedRange::Date},
      {"one day", with([](auto& o) { o.FromDate = o.ToDate = QDate(2026, 3, 1); }), TReceivedRange::None},
      {"numbers before dates",
       with([](auto& o) { o.FromOrder = "B", o.ToOrder = "A", o.FromDate = QDate(2026, 3, 2), o.ToDate = QDate(2026, 3, 1); }),
       TReceivedRange::OrderNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(ReversedReceiptRange(c.options), c.reversed) << c.what;
}

class ReceivedOrderSelectionTest : public DbTest {
 protected:
  // If the base set-up stopped the test, nothing is created. Otherwise it gets all company tables,
  // the received-orders fixture and the same rates as above.
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    CreateCompanyTables(*db_);
    CreateReceivedOrdersFixture(*db_);
    SetRates(1.0, 1.5, 1.25, 0.8, 4.0);
  }
};

// The rows: "order/slip store line/item desc price ordered received", a
// receipt without line as "order/slip store -".
QStringList Rows(Database& db, const TReceivedOrderOptions& o, QStringList* sums = nullptr) {
  TReceivedOrderSelection selection(db, o);
  selection.Start();
  QStringList rows;
  QString order, last;
  while (const TReceivedRow* r = selection.Next()) {
    if (r->OrderNumber != order) {
      if (sums && !order.isEmpty()) *sums << last;
      order = r->OrderNumber;
    }
    last = QStringLiteral("%1 %2/%3").arg(order, r->OrderCostOrdered.ToString(), r->OrderCostReceived.ToString());
    QString row = QStringLiteral("%1/%2 %3").arg(r->OrderNumber, r->PackingSlip).arg(r->Store);
    if (r->HasLine)
      row += QStringLiteral(" %1/%2 %3 %4 %5 %6")
                 .arg(r->LineCode, r->ItemCode, r->Description, r->Values.Price.ToString(),
                      r->Values.CostOrdered.ToString(), r->Values.CostReceived.ToString());
    else
      row += QStringLiteral(" -");
    rows << row;
  }
  if (sums && !order.isEmpty()) *sums << last;
  return rows;
}

// The full list in order-number order. R5's line has no codes, hence " / ", and no order line,
// hence ordered 0. R6 appears with "-" because its only line lacks an order number.
const QStringList kAll = {"5/R5 1 / Freight 1 0 1",
                          "9/R1 2 BOL/B100 bolts 12.5 30 30",
                          "9/R1 2 X/X9 Extra 4 0 8",
                          "9/R2 1 BOL/B100 Bolts 10 30 10",
                          "10/R3 1 NUT/N100 Nuts 10 50 50",
                          "10/R4 1 NUT/N100 Nuts 10 50 0",
                          "12/R6 1 -",
                          "100/R7 1 BOL/B100 Bolts 2 0 2"};

TEST_P(ReceivedOrderSelectionTest, OrderSlipFiltersAndSums) {
  struct TCase {
    const char* what;
    std::function<void(TReceivedOrderOptions&)> set;
    QStringList rows;
  };
  const auto none = [](TReceivedOrderOptions&) {};
  const TCase cases[] = {
      // Orders as numbers, then slips; a line without order number and a
      // receipt without one are left out; an order not on file ("77") too.
      {"everything", none, kAll},
      {"store 2 only", [](auto& o) { o.Store = 2; }, {"9/R1 2 BOL/B100 bolts 12.5 30 30", "9/R1 2 X/X9 Extra 4 0 8"}},
      {"dates inclusive",
       [](auto& o) { o.FromDate = QDate(2026, 3, 5), o.ToDate = QDate(2026, 3, 31); },
       {"9/R1 2 BOL/B100 bolts 12.5 30 30", "9/R1 2 X/X9 Extra 4 0 8", "9/R2 1 BOL/B100 Bolts 10 30 10",
        "10/R4 1 NUT/N100 Nuts 10 50 0"}},
      {"5 to 12 holds 9, not 100",
       [](auto& o) { o.FromOrder = "5", o.ToOrder = "12"; },
       kAll.mid(0, 7)},
      {"9 to 10: 9 first", [](auto& o) { o.FromOrder = "9", o.ToOrder = "10"; }, kAll.mid(1, 5)},
      {"currency 2 only", [](auto& o) { o.PrintCurrency = 2; }, kAll.mid(4, 2)},
      {"home currency only", [](auto& o) { o.PrintCurrency = 0; }, kAll.mid(1, 3) + kAll.mid(6)},
      {"reversed dates list nothing",
       [](auto& o) { o.FromDate = QDate(2026, 3, 31), o.ToDate = QDate(2026, 3, 5); },
       {}},
  };
  for (const TCase& c : cases) {
    TReceivedOrderOptions o;
    c.set(o);
    EXPECT_EQ(Rows(*db_, o).join(QLatin1Char('|')).toStdString(), c.rows.join(QLatin1Char('|')).toStdString())
        << c.what;
  }
  QStringList sums;
  Rows(*db_, {}, &sums);
  // Order 9's BOL line matches on both R1 and R2, so 30 ordered is counted twice: 60. Received is
  // 30 + 8 + 10 = 48.
  EXPECT_EQ(sums, (QStringList{"5 0/1", "9 60/48", "10 100/50", "12 0/0", "100 0/2"}));
  TReceivedOrderSelection selection(*db_, {});
  selection.Start();
  const TReceivedRow* last = nullptr;
  while (const TReceivedRow* r = selection.Next()) last = r;
  ASSERT_TRUE(last);
  // 160 is 0 + 60 + 100 + 0 + 0, and 101 is 1 + 48 + 50 + 0 + 2.
  EXPECT_EQ(last->TotalCostOrdered, C("160"));
  EXPECT_EQ(last->TotalCostReceived, C("101"));
}

TEST_P(ReceivedOrderSelectionTest, ConvertedIntoOneCurrency) {
  TReceivedOrderOptions o;
  o.PrintCurrency = 2;
  o.ConvertTarget = 1;
  // Currency 2 at 1.25: price 10 gives 12.5 and order total 50 gives 62.5.
  EXPECT_EQ(Rows(*db_, o), (QStringList{"10/R3 1 NUT/N100 Nuts 12.5 62.5 62.5", "10/R4 1 NUT/N100 Nuts 12.5 62.5 0"}));
}

TEST_P(ReceivedOrderSelectionTest, OneOrderEntryMatchesTheFullListFiltered) {
  // For each order the expected rows are kAll's rows beginning "order/", and there must be a
  // single sums entry.
  for (const char* order : {"9", "10", "12"}) {
    QStringList expected;
    for (const QString& row : kAll)
      if (row.startsWith(QString::fromLatin1(order) + QLatin1Char('/'))) expected << row;
    QStringList sums;
    EXPECT_EQ(Rows(*db_, OneOrderOptions(QString::fromLatin1(order)), &sums), expected) << order;
    EXPECT_EQ(sums.size(), 1) << order;
  }
  // Every date and store: the one-order options carry no other bound.
  const TReceivedOrderOptions one = OneOrderOptions(QStringLiteral("9"));
  EXPECT_FALSE(one.Store);
  EXPECT_FALSE(one.FromDate.isValid());
  // -1, unlike 0, which above restricts the list to home-currency orders.
  EXPECT_EQ(one.PrintCurrency, -1);
  EXPECT_EQ(one.ConvertTarget, 0);
}

// The texts of the page model by item name, page after page.
QStringList Texts(const std::vector<TReportPage>& pages, const QString& item) {
  QStringList texts;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) texts << t.text;
  return texts;
}

TEST_P(ReceivedOrderSelectionTest, ReportPrintsOrdersReceiptsLinesAndSums) {
  Trcvdlist_qrfrm report;
  report.SetHeader(QStringLiteral("1"), QStringLiteral("Robin User"));
  TReceivedOrderOptions o;
  o.FromOrder = QStringLiteral("5");
  o.ToOrder = QStringLiteral("12");
  std::vector<TReportPage> pages;
  // Only orders 5 to 12 are printed, so order 100 is left out.
  report.Run(*db_, o, [&](TReport& r) { pages = LayoutPages(r); });
  EXPECT_EQ(Texts(pages, QStringLiteral("TitleLabel")), QStringList{"List of orders received"});
  EXPECT_EQ(Texts(pages, QStringLiteral("FromNumber")), QStringList{"5"});
  EXPECT_EQ(Texts(pages, QStringLiteral("ToNumber")), QStringList{"12"});
  EXPECT_EQ(Texts(pages, QStringLiteral("order")), (QStringList{"5", "9", "10", "12"}));
  EXPECT_EQ(Texts(pages, QStringLiteral("name")),
            (QStringList{"Name of CUR1", "Name of HOME1", "Name of CUR2", "Name of HOME1"}));
  EXPECT_EQ(Texts(pages, QStringLiteral("slip")), (QStringList{"R5", "R1", "R2", "R3", "R4", "R6"}));
  // The price is printed with three decimals. R1's bolts show 12.500 after the discount.
  EXPECT_EQ(Texts(pages, QStringLiteral("price")), (QStringList{"1.000", "12.500", "4.000", "10.000", "10.000", "10.000"}));
  EXPECT_EQ(Texts(pages, QStringLiteral("discount")).size(), 6);
  EXPECT_EQ(Texts(pages, QStringLiteral("o_cost_ordered")), (QStringList{"$0.00", "$60.00", "$100.00", "$0.00"}));
  EXPECT_EQ(Texts(pages, QStringLiteral("o_cost_received")), (QStringList{"$1.00", "$48.00", "$50.00", "$0.00"}));
  EXPECT_EQ(Texts(pages, QStringLiteral("TotalLabel")), QStringList{"TOTAL FOR REPORT"});
  EXPECT_EQ(Texts(pages, QStringLiteral("t_cost_ordered")), QStringList{"$160.00"});
  // 99 is 1 + 48 + 50 + 0. Order 100's 2.00 from the full list is outside the range.
  EXPECT_EQ(Texts(pages, QStringLiteral("t_cost_received")), QStringList{"$99.00"});

  // The one-order entry prints that order's part of the same report.
  std::vector<TReportPage> one;
  report.RunOneOrder(*db_, QStringLiteral("9"), [&](TReport& r) { one = LayoutPages(r); });
  EXPECT_EQ(Texts(one, QStringLiteral("slip")), (QStringList{"R1", "R2"}));
  // R1's two lines, 30 and 8, then R2's line of 10. They add up to the 48.00 printed as the total.
  EXPECT_EQ(Texts(one, QStringLiteral("cost_received")), (QStringList{"$30.00", "$8.00", "$10.00"}));
  EXPECT_EQ(Texts(one, QStringLiteral("t_cost_received")), QStringList{"$48.00"});
}

HB_DB_TEST_SUITE(ReceivedOrderSelectionTest);

}  // namespace
