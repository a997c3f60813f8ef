// The cost layers of a stock row: a receipt by weighted average or into the
// layers, and what the readers compute from them.

#include <gtest/gtest.h>

#include "purchasing/common/cost_layers.h"
#include "purchasing/common/purchasing_tables.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Layer dates run from oldest to newest, and every receipt comes after all of them.
const QDate kD1(2024, 1, 10), kD2(2024, 2, 10), kD3(2024, 3, 10), kD4(2024, 4, 10), kD5(2024, 5, 10);
const QDate kReceipt(2024, 6, 1);

// Builds layers from arrays indexed by layer. Dates left out stay empty.
TCostLayers Layers(std::array<double, 5> qty, std::array<double, 5> cost, std::array<QDate, 5> date = {}) {
  TCostLayers l;
  l.Qty = qty;
  l.Cost = cost;
  l.Date = date;
  return l;
}

TEST(CostLayersTest, ReceiptsByMethod) {
  const struct Case {
    const char* what;
    TCostLayers before;
    double qty;
    const char* cost;
    int method;
    TCostLayers after;
  } cases[] = {
      {"average", Layers({10, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {kD1}), 5, "2.6", 0,
       Layers({15, 0, 0, 0, 0}, {2.2, 0, 0, 0, 0}, {kReceipt})},
      {"average, rounded to 1/10000", Layers({1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {kD1}), 2, "2.0001", 0,
       Layers({3, 0, 0, 0, 0}, {1.6667, 0, 0, 0, 0}, {kReceipt})},
      {"a return of the whole stock keeps the cost", Layers({10, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {kD1}), -10, "9", 0,
       Layers({0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {kReceipt})},
      {"layers", Layers({4, 3, 0, 2, 1}, {5, 4, 0, 3, 1}, {kD1, kD2, kD3, kD4, kD5}), 6, "7", 1,
       Layers({6, 4, 3, 0, 3}, {7, 5, 4, 0, 2.33}, {kReceipt, kD1, kD2, QDate(), kD4})},
      {"a shortage in layer 1 is filled first", Layers({-2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {kD1}), 5, "4", 2,
       Layers({3, 0, 0, 0, 0}, {4, 3, 0, 0, 0}, {kReceipt, kD1})},
      {"oldest layers summing to 0 merge to nothing", Layers({1, 1, 1, -2, 2}, {1, 1, 1, 6, 8}, {kD1, kD2, kD3, kD4, kD5}),
       1, "1", 1, Layers({1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, {kReceipt, kD1, kD2, kD3, QDate()})},
      {"a return under layers uses the average on layer 1", Layers({4, 3, 0, 0, 0}, {5, 4, 0, 0, 0}, {kD1, kD2}), -2,
       "6", 1, Layers({2, 3, 0, 0, 0}, {4, 4, 0, 0, 0}, {kReceipt, kD2})},
      {"another method leaves the layers", Layers({4, 3, 0, 0, 0}, {5, 4, 0, 0, 0}, {kD1, kD2}), 6, "7", 7,
       Layers({4, 3, 0, 0, 0}, {5, 4, 0, 0, 0}, {kD1, kD2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TCostLayers got = ReceiveIntoLayers(c.before, c.qty, Currency::Parse(QLatin1String(c.cost)), kReceipt, c.method);
    // Every field of every layer is compared exactly. The trace names the case and the 1-based
    // layer.
    for (int k = 0; k < kCostLayers; ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_DOUBLE_EQ(got.Qty[k], c.after.Qty[k]);
      EXPECT_DOUBLE_EQ(got.Cost[k], c.after.Cost[k]);
      EXPECT_EQ(got.Date[k], c.after.Date[k]);
    }
  }
}

TEST(CostLayersTest, StockAverageAndLastCost) {
  const TCostLayers l = Layers({6, 4, 0, 0, -2}, {7, 4, 0, 0, 1});
  // Stock is 6 + 4 − 2 = 8, and 8 + 5 − 3 = 10. The last cost is layer 1's.
  EXPECT_DOUBLE_EQ(StockInHand(l), 8);
  EXPECT_DOUBLE_EQ(AvailableQuantity(l, 5, 3), 10);
  EXPECT_DOUBLE_EQ(*AverageCost(l), (42.0 + 16 - 2) / 8);
  EXPECT_DOUBLE_EQ(LastCost(l), 7);
  // Layers that sum to zero stock have no average cost.
  EXPECT_FALSE(AverageCost(Layers({2, -2, 0, 0, 0}, {1, 5, 0, 0, 0})).has_value());
}

// The layers go through the stock row as they are, an empty date included.
class CostLayersRowTest : public DbTest {};

TEST_P(CostLayersRowTest, ReceivesIntoTheRowInEdit) {
  db_->CreateTable(IvinvTableDef());
  Table ivinv(*db_, QStringLiteral("ivinv"));
  ivinv.Open();
  ivinv.Append();
  ivinv.FieldByName(QStringLiteral("Ivinv_Line_Code")).SetAsString(QStringLiteral("AB"));
  ivinv.FieldByName(QStringLiteral("Ivinv_item_code")).SetAsString(QStringLiteral("X1"));
  ivinv.FieldByName(QStringLiteral("Ivinv_store")).SetAsInteger(1);
  WriteCostLayers(ivinv, Layers({4, 3, 0, 2, 1}, {5, 4, 0, 3, 1}, {kD1, kD2, kD3, kD4, kD5}));
  ivinv.Post();
  ivinv.Edit();
  // The receipt works on the row while it is in edit, and the values are checked only after Post
  // and Refresh.
  ReceiveIntoLayers(ivinv, 6, Currency::Parse(QStringLiteral("7")), kReceipt, 1);
  ivinv.Post();
  ivinv.Refresh();
  const TCostLayers got = ReadCostLayers(ivinv);
  EXPECT_EQ(got, Layers({6, 4, 3, 0, 3}, {7, 5, 4, 0, 2.33}, {kReceipt, kD1, kD2, QDate(), kD4}));
  // Layer 4's empty date is stored as NULL.
  EXPECT_TRUE(ivinv.FieldByName(QStringLiteral("Ivinv_date_cost4")).IsNull());
}

HB_DB_TEST_SUITE(CostLayersRowTest);

}  // namespace
