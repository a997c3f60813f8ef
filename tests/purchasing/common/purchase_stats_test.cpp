// The purchase statistics of receipt lines on both backends: month columns
// by position, currencies, the non-stock key, new rows, exact sums.

#include <gtest/gtest.h>

#include "purchasing/common/purchase_stats.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Parametrized fixture holding the four purchase statistics tables. Exchange rates are set per
// currency index, with currency 1 at 0.75 and the rest at 1.0. stats_ writes into db_.
class PurchaseStatsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    for (const TTableDef& def : {SastatsTableDef(), SastatpTableDef(), SastatspTableDef(), SastatmpTableDef()})
      db_->CreateTable(def);
    // Every test depends on these rates. TearDown puts them all back to 1.0 so they do not reach
    // other tests.
    SetRates(1.0, 0.75, 1.0, 1.0, 1.0);
    stats_ = std::make_unique<TPurchaseStats>(*db_);
  }
  void TearDown() override {
    // stats_ is released before the rates are reset and the database is torn down.
    stats_.reset();
    SetRates(1.0, 1.0, 1.0, 1.0, 1.0);
    DbTest::TearDown();
  }

  // One receipt line is written under a TLockedWrite. The lock step runs before the post step,
  // each as its own callback, so a failure can stop before anything is posted.
  void Receive(const TReceiptStatsLine& line) {
    TTestWait wait;
    TLockedWrite write(*db_, wait);
    write.Run([&] { stats_->Lock(write, line); }, [&] { stats_->Post(write, line); });
  }

  // The row of `key` in `table` (which stays open on it); fails when absent.
  Table& Row(const char* table, const QVariantList& key) {
    // Each call keeps its own open Table in tables_, so the references returned stay valid until
    // the fixture is destroyed. EXPECT rather than ASSERT lets the remaining checks run.
    tables_.push_back(std::make_unique<Table>(*db_, QLatin1String(table)));
    Table& t = *tables_.back();
    t.Open();
    EXPECT_TRUE(t.FindKey(key)) << table;
    return t;
  }

  // A March receipt of 4 at 25 makes 100 in the supplier's currency, on a receipt totalling 140,
  // for order 17.
  static TReceiptStatsLine Line() {
    TReceiptStatsLine l;
    l.Supplier = QStringLiteral("EURO");
    l.SupplierCurrency = 1;  // rate 0.75
    l.Store = 2;
    l.LineCode = QStringLiteral("AB");
    l.ItemCode = QStringLiteral("X1");
    l.Date = QDate(2024, 3, 5);
    l.Qty = 4;
    l.LineTotal = Currency::Parse(QStringLiteral("100"));
    l.Price = Currency::Parse(QStringLiteral("25"));
    l.ReceiptTotal = Currency::Parse(QStringLiteral("140"));
    l.OrderNumber = QStringLiteral("17");
    return l;
  }

  int Rows(const char* table) {
    Table t(*db_, QLatin1String(table));
    t.Open();
    return t.RecordCount();
  }

  std::unique_ptr<TPurchaseStats> stats_;
  std::vector<std::unique_ptr<Table>> tables_;
};

// sastatp and sastatmp hold home currency at rate 0.75: 100 gives 75, 25 gives 18.75, 140 gives
// 105. sastats and sastatsp keep the supplier's figures. costAt is where Cost3 falls after each
// table's key fields.
TEST_P(PurchaseStatsTest, MarchReceiptInEachTableByPositionAndCurrency) {
  Receive(Line());
  const struct {
    const char* table;
    QVariantList key;
    int costAt;
    const char* value;  // the line total: supplier's currency or home
    const char* cost;
    const char* total;
  } rows[] = {
      {"sastats", {"EURO"}, 3, "100", nullptr, "140"},
      {"sastatp", {"AB", "X1"}, 4, "75", "18.75", "105"},
      {"sastatsp", {"EURO", "AB", "X1"}, 5, "100", "25", "140"},
      {"sastatmp", {2, "AB", "X1"}, 5, "75", "18.75", "105"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.table);
    Table& t = Row(r.table, r.key);
    EXPECT_EQ(t.Fields(r.costAt).FieldName().toLower(), QStringLiteral("cost3"));
    EXPECT_EQ(t.Fields(r.costAt).AsCurrency(), Currency::Parse(QLatin1String(r.value)));
    // The quantity of the same month sits 12 fields after its cost: Qty3.
    EXPECT_EQ(t.Fields(r.costAt + 12).AsFloat(), 4.0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Date")).AsDate(), QDate(2024, 3, 5));
    EXPECT_EQ(t.FieldByName(QStringLiteral("PO")).AsInteger(), 17);
    if (r.cost) {
      EXPECT_EQ(t.FieldByName(QStringLiteral("Cost")).AsCurrency(), Currency::Parse(QLatin1String(r.cost)));
    }
    EXPECT_EQ(t.FieldByName(QStringLiteral("Total")).AsCurrency(), Currency::Parse(QLatin1String(r.total)));
  }
}

TEST_P(PurchaseStatsTest, NewRowsThenAnotherMonthAndTheNonStockKey) {
  TReceiptStatsLine line = Line();
  // Line code "n" is filed under the key "ns " and "non-stock", not the item code.
  line.LineCode = QStringLiteral("n");
  line.ItemCode = QStringLiteral("FREIGHT");
  Receive(line);
  // A later receipt without an order, in April: its own columns; the order
  // number stays.
  line.Date = QDate(2024, 4, 20);
  line.OrderNumber.clear();
  line.Qty = 1;
  // Same key in April. Cost4 receives the second line total, 75 at home, and Qty4 receives 1.
  Receive(line);

  Table& byStore = Row("sastatmp", {2, "ns ", "non-stock"});
  EXPECT_EQ(byStore.FieldByName(QStringLiteral("Cost3")).AsCurrency(), Currency::Parse(QStringLiteral("75")));
  EXPECT_EQ(byStore.FieldByName(QStringLiteral("Cost4")).AsCurrency(), Currency::Parse(QStringLiteral("75")));
  EXPECT_EQ(byStore.FieldByName(QStringLiteral("Qty4")).AsFloat(), 1.0);
  EXPECT_TRUE(byStore.FieldByName(QStringLiteral("Cost1")).IsNull());  // empty months in sastatmp
  EXPECT_TRUE(byStore.FieldByName(QStringLiteral("Qty12")).IsNull());
  // 17 remains because the April receipt's empty order number does not overwrite it.
  EXPECT_EQ(byStore.FieldByName(QStringLiteral("PO")).AsInteger(), 17);
  EXPECT_EQ(byStore.FieldByName(QStringLiteral("Date")).AsDate(), QDate(2024, 4, 20));

  Table& byProduct = Row("sastatp", {"ns ", "non-stock"});
  EXPECT_FALSE(byProduct.FieldByName(QStringLiteral("Cost1")).IsNull());  // zeros elsewhere
  EXPECT_EQ(byProduct.FieldByName(QStringLiteral("Cost1")).AsCurrency(), Currency());
  Row("sastatsp", {"EURO", "ns ", "non-stock"});
  Table& bySupplier = Row("sastats", {"EURO"});
  EXPECT_EQ(bySupplier.FieldByName(QStringLiteral("Qty3")).AsFloat(), 4.0);
  EXPECT_EQ(bySupplier.FieldByName(QStringLiteral("Qty4")).AsFloat(), 1.0);
  // Both receipts landed in a single sastatp row.
  EXPECT_EQ(Rows("sastatp"), 1);
}

TEST_P(PurchaseStatsTest, TenAdditionsOfTenCentsMakeExactlyOne) {
  TReceiptStatsLine line = Line();
  // Currency 0 at rate 1.0, so every table receives 0.10 unconverted.
  line.SupplierCurrency = 0;
  line.LineTotal = Currency::Parse(QStringLiteral("0.10"));
  for (int i = 0; i < 10; ++i) Receive(line);
  // 10000 money counts is exactly 1.00 after ten additions of 0.10.
  EXPECT_EQ(Row("sastats", {"EURO"}).FieldByName(QStringLiteral("Cost3")).AsMoneyCount(), 10000);
  EXPECT_EQ(Row("sastatmp", {2, "AB", "X1"}).FieldByName(QStringLiteral("Cost3")).AsMoneyCount(), 10000);
}

TEST_P(PurchaseStatsTest, AnOrderNumberThatIsNoNumberWritesNothing) {
  TReceiptStatsLine line = Line();
  line.OrderNumber = QStringLiteral("12A");
  // The receipt throws and none of the four tables gains a row.
  EXPECT_THROW(Receive(line), Exception);
  for (const char* table : {"sastats", "sastatp", "sastatsp", "sastatmp"})
    EXPECT_EQ(Rows(table), 0) << table;
}

HB_DB_TEST_SUITE(PurchaseStatsTest);

}  // namespace
