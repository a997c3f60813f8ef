// Order numbers and receipts on the generated company (10,000 suppliers,
// 10,000 products in 3 stores, 100,000 orders), on each backend:
//  - 2,000 numbers through TakeOrderNumber against a prepared UPDATE and
//    SELECT of `ivctrl` per number, each in its own transaction;
//  - 10,000 receipt lines through ReceiveIntoLayers and the purchase
//    statistics, in locked atomic writes of 10 lines, against prepared
//    statements doing the same reads and writes in a transaction per 10.
// Prints the generator's time, both times of each and their ratio.
//
//   purchasing_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--products N] [--orders N]
//                    [--numbers N] [--lines N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <cstdio>
#include <memory>

#include "bench/posting/company_bench.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/common/cost_layers.h"
#include "purchasing/common/order_numbers.h"
#include "purchasing/common/purchase_stats.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Defaults for the run; `company{10000, 0}` gives 10,000 suppliers and, going by how the fill tool
// sets the same fields, no payables rows. Each option that main accepts overwrites one of these
// fields before any backend runs.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany company{10000, 0};
  TGeneratedPurchasing purchasing;
  int numbers = 2000;
  int lines = 10000;
  QString folder = QDir::tempPath();
};

constexpr int kLinesPerWrite = 10;

struct TLine {
  TReceiptStatsLine stats;
  int product = 0;
};

// Builds receipt line `i` from `i` alone, so both timed paths receive the same lines. For i = 3
// with 10,000 products: product 21, store 1 + 3 % Stores, month 4, quantity 4, price count 10300,
// and order number "4" when there are enough orders.
TLine ReceiptLine(int i, const TOptions& o) {
  const TGeneratedPurchasing& s = o.purchasing;
  TLine l;
  l.product = (i * 7) % s.Products;
  // The supplier is picked by product, so each product always comes from the same one of the usual
  // suppliers.
  l.stats.Supplier = GeneratedSupplierCode(l.product % s.UsualSuppliers);
  l.stats.Store = 1 + i % s.Stores;
  l.stats.LineCode = GeneratedLineCode(l.product);
  l.stats.ItemCode = GeneratedItemCode(l.product);
  l.stats.Date = QDate(QDate::currentDate().year(), 1 + i % 12, 10);
  l.stats.Qty = 1 + i % 5;
  l.stats.Price = Currency::FromCount(10000 + (i % 100) * 100);
  // Qty is 1 to 5, so the int cast loses nothing and the line total is exact, e.g. 10300 × 4 =
  // 41200 counts.
  l.stats.LineTotal = l.stats.Price * static_cast<int>(l.stats.Qty);
  // Each receipt holds a single line, so its total equals the line total.
  l.stats.ReceiptTotal = l.stats.LineTotal;
  // `std::max` keeps the modulo away from zero when there are no orders.
  l.stats.OrderNumber = QString::number(1 + i % std::max(1, s.Orders));
  return l;
}

// The same reads and writes as a receipt line, by prepared statements.
class TRawReceipts {
 public:
  // Both stock statements are built once and reused for every line. The UPDATE sets
  // `ivinv_qty<k>`, `ivinv_cost<k>` and `ivinv_date_cost<k>` for every layer k from 1 to
  // kCostLayers, bound as :q<k>, :c<k> and :d<k>.
  explicit TRawReceipts(Database& db) : db_(db) {
    readStock_.SetSql(QStringLiteral("SELECT * FROM ivinv WHERE ivinv_line_code = :l AND ivinv_item_code = :i AND ivinv_store = :s"));
    QStringList set;
    for (int k = 1; k <= kCostLayers; ++k)
      set << QStringLiteral("ivinv_qty%1 = :q%1, ivinv_cost%1 = :c%1, ivinv_date_cost%1 = :d%1").arg(k);
    writeStock_.SetSql(QStringLiteral("UPDATE ivinv SET %1 WHERE ivinv_line_code = :l AND ivinv_item_code = :i AND ivinv_store = :s")
                           .arg(set.join(QStringLiteral(", "))));
  }

  void Receive(const TLine& line, int method) {
    const TReceiptStatsLine& r = line.stats;
    // Both statements use the same :l, :i and :s key, so one loop binds it to each.
    for (Query* q : {&readStock_, &writeStock_}) {
      q->SetParam(QStringLiteral("l"), r.LineCode);
      q->SetParam(QStringLiteral("i"), r.ItemCode);
      q->SetParam(QStringLiteral("s"), r.Store);
    }
    readStock_.Open();
    TCostLayers layers;
    for (int k = 0; k < kCostLayers; ++k) {
      layers.Qty[k] = readStock_.AsFloat(QStringLiteral("ivinv_qty%1").arg(k + 1));
      layers.Cost[k] = readStock_.AsFloat(QStringLiteral("ivinv_cost%1").arg(k + 1));
      layers.Date[k] = readStock_.AsDate(QStringLiteral("ivinv_date_cost%1").arg(k + 1));
    }
    // Uses the same price conversion and costing method as the table path, so both paths change
    // the layers in the same way.
    layers = ReceiveIntoLayers(layers, r.Qty, ConvertAmountNoRound(1, 0, r.Price), r.Date, method);
    for (int k = 0; k < kCostLayers; ++k) {
      writeStock_.SetParam(QStringLiteral("q%1").arg(k + 1), layers.Qty[k]);
      writeStock_.SetParam(QStringLiteral("c%1").arg(k + 1), layers.Cost[k]);
      writeStock_.SetParam(QStringLiteral("d%1").arg(k + 1), layers.Date[k]);
    }
    writeStock_.ExecSql();
    const int po = r.OrderNumber.toInt();
    // The two supplier tables (the last argument is true) take the amounts as they are. The
    // product and store tables take them through ConvertAmount with the line's supplier currency.
    Stats(QStringLiteral("sastatsp"), QStringLiteral("supplier = :s AND line_code = :l AND item_code = :i"), r, po, true);
    Stats(QStringLiteral("sastats"), QStringLiteral("supplier = :s"), r, po, true);
    Stats(QStringLiteral("sastatp"), QStringLiteral("line_code = :l AND item_code = :i"), r, po, false);
    Stats(QStringLiteral("sastatmp"), QStringLiteral("store = :st AND line_code = :l AND item_code = :i"), r, po, false);
  }

 private:
  // Prepares each distinct SQL once under its key and reuses it afterwards. The Query lives on the
  // heap behind a shared_ptr, so the returned reference stays valid when the hash grows.
  Query& Statement(const QString& key, const QString& sql) {
    auto it = stmts_.find(key);
    if (it == stmts_.end()) it = stmts_.insert(key, std::make_shared<Query>(db_, sql));
    return **it;
  }

  // Binds exactly the parameters named in each table's WHERE clause. "sastats" and "sastatsp" both
  // contain "sastats", so both get :s. Every table except "sastats" gets :l and :i, and only
  // "sastatmp" gets :st.
  void Bind(Query& q, const QString& table, const TReceiptStatsLine& r) {
    if (table.contains(QLatin1String("sastats"))) q.SetParam(QStringLiteral("s"), r.Supplier);
    if (table != QLatin1String("sastats")) {
      q.SetParam(QStringLiteral("l"), r.LineCode);
      q.SetParam(QStringLiteral("i"), r.ItemCode);
    }
    if (table == QLatin1String("sastatmp")) q.SetParam(QStringLiteral("st"), r.Store);
  }

  // Adds the line to the month column of an existing statistics row. The find, bind and update
  // order must stay as is, because the update reuses the bindings built by Bind.
  void Stats(const QString& table, const QString& where, const TReceiptStatsLine& r, int po, bool supplierTable) {
    const int m = r.Date.month();
    const Currency value = supplierTable ? r.LineTotal : ConvertAmount(1, r.SupplierCurrency, r.LineTotal);
    const Currency cost = supplierTable ? r.Price : ConvertAmount(1, r.SupplierCurrency, r.Price);
    const Currency total = supplierTable ? r.ReceiptTotal : ConvertAmount(1, r.SupplierCurrency, r.ReceiptTotal);
    // Counts the matching rows first so that a missing row throws instead of the UPDATE touching
    // nothing.
    Query& find = Statement(table + QStringLiteral("/find"), QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where));
    Bind(find, table, r);
    find.Open();
    // "sastats" has no `cost` column, so its UPDATE leaves out `cost = :c`.
    const bool costField = table != QLatin1String("sastats");
    if (find.AsInteger(QStringLiteral("n")) > 0) {
      // The month is part of both the SQL and the key, so each table can cache up to 12 update
      // statements. For example, an April line updates cost4 and qty4.
      Query& update = Statement(table + QStringLiteral("/update%1").arg(m),
                                QStringLiteral("UPDATE %1 SET cost%2 = cost%2 + :v, qty%2 = qty%2 + :q, date = :d, po = :po, %3"
                                               "total = :t WHERE %4")
                                    .arg(table)
                                    .arg(m)
                                    .arg(costField ? QStringLiteral("cost = :c, ") : QString(), where));
      Bind(update, table, r);
      update.SetParam(QStringLiteral("v"), MoneyParam(db_, value));
      update.SetParam(QStringLiteral("q"), r.Qty);
      update.SetParam(QStringLiteral("d"), r.Date);
      update.SetParam(QStringLiteral("po"), po);
      if (costField) update.SetParam(QStringLiteral("c"), MoneyParam(db_, cost));
      update.SetParam(QStringLiteral("t"), MoneyParam(db_, total));
      update.ExecSql();
      return;
    }
    // The generated statistics hold every key the lines use.
    throw std::runtime_error("a statistics row is missing");
  }

  Database& db_;
  // These queries are initialised from `db_`, so they must stay declared after it.
  Query readStock_{db_}, writeStock_{db_};
  QHash<QString, std::shared_ptr<Query>> stmts_;
};

// Runs the whole benchmark on one backend in a fresh bench folder. It times the company and
// purchasing generators separately, then runs the order-number comparison and then the receipt
// comparison.
void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "purchasing-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  QElapsedTimer t;
  t.start();
  GenerateCompany(db, o.company);
  const double company = Seconds(t);
  t.start();
  GeneratePurchasing(db, o.purchasing);
  std::printf("%-7s generated %d suppliers, %d cap rows in %.1f s; %d products in %d stores, %d orders, statistics in %.1f s\n",
              name, o.company.Suppliers, o.company.CapRows, company, o.purchasing.Products, o.purchasing.Stores,
              o.purchasing.Orders, Seconds(t));
  std::fflush(stdout);

  TTestWait wait(1);
  {
    // Order numbers use a second connection to the same database, separate from `db`, which the
    // receipts use later.
    Database numbering(config, dir.Path());
    Table ivctrl(numbering, QStringLiteral("ivctrl"));
    ivctrl.Open();
    t.start();
    for (int i = 0; i < o.numbers; ++i) TakeOrderNumber(ivctrl, wait);
    const double layer = Seconds(t);
    // The raw equivalent of one number: increment the counter, then read it back, in one atomic
    // write per number.
    Query update(numbering, QStringLiteral("UPDATE ivctrl SET ivctrl_po_number = ivctrl_po_number + 1"));
    Query select(numbering, QStringLiteral("SELECT ivctrl_po_number FROM ivctrl"));
    t.start();
    for (int i = 0; i < o.numbers; ++i) {
      TAtomicWrite scope(numbering);
      update.ExecSql();
      select.Open();
      scope.Commit();
    }
    const double raw = Seconds(t);
    std::printf("%-7s %d order numbers: TakeOrderNumber %.3f s (%.3f ms each), prepared SQL %.3f s (%.3f ms each), ratio %.2f\n",
                name, o.numbers, layer, layer * 1000 / o.numbers, raw, raw * 1000 / o.numbers, layer / raw);
    std::fflush(stdout);
  }

  {
    Table ivinv(db, QStringLiteral("ivinv"));
    ivinv.Open();
    TPurchaseStats stats(db);
    // Both receipt paths use costing method 1, so their layer results are comparable.
    const int method = 1;
    t.start();
    for (int from = 0; from < o.lines; from += kLinesPerWrite) {
      std::vector<TLine> lines;
      for (int i = from; i < std::min(o.lines, from + kLinesPerWrite); ++i) lines.push_back(ReceiptLine(i, o));
      // The first lambda locks the stock row and the statistics rows of every line in the batch.
      // The second then writes them. A stock row missing at write time throws.
      TLockedWrite write(db, wait);
      write.Run(
          [&] {
            for (const TLine& l : lines) {
              if (ivinv.FindKey({l.stats.LineCode, l.stats.ItemCode, l.stats.Store})) write.Lock(ivinv);
              stats.Lock(write, l.stats);
            }
          },
          [&] {
            for (const TLine& l : lines) {
              if (!ivinv.FindKey({l.stats.LineCode, l.stats.ItemCode, l.stats.Store}))
                throw std::runtime_error("a stock row is missing");
              ivinv.Edit();
              ReceiveIntoLayers(ivinv, l.stats.Qty, ConvertAmountNoRound(1, 0, l.stats.Price), l.stats.Date, method);
              ivinv.Post();
              stats.Post(write, l.stats);
            }
          });
    }
    const double layer = Seconds(t);
    // The raw path runs after the layer path on the same database. Its reads therefore see stock
    // and statistics that already hold the layer run's receipts.
    TRawReceipts raw(db);
    t.start();
    for (int from = 0; from < o.lines; from += kLinesPerWrite) {
      TAtomicWrite scope(db);
      // ReceiptLine is called again with the same indices, so the raw path repeats exactly the
      // layer path's lines.
      for (int i = from; i < std::min(o.lines, from + kLinesPerWrite); ++i) raw.Receive(ReceiptLine(i, o), method);
      scope.Commit();
    }
    const double rawTime = Seconds(t);
    std::printf("%-7s %d receipt lines: layers and statistics %.3f s (%.3f ms each), prepared SQL %.3f s (%.3f ms each), "
                "ratio %.2f\n",
                name, o.lines, layer, layer * 1000 / o.lines, rawTime, rawTime * 1000 / o.lines, layer / rawTime);
    std::fflush(stdout);
  }
}

}  // namespace

// The callback accepts the benchmark's own options and returns false for any other key, leaving
// that key to BenchMain. Counts are clamped to at least 1, and --rows to at least 0.
int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--rows")) o.company.CapRows = std::max(0, v.toInt());
        else if (k == QLatin1String("--products")) o.purchasing.Products = std::max(1, v.toInt());
        else if (k == QLatin1String("--orders")) o.purchasing.Orders = std::max(1, v.toInt());
        else if (k == QLatin1String("--numbers")) o.numbers = std::max(1, v.toInt());
        else if (k == QLatin1String("--lines")) o.lines = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: purchasing_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--products N] [--orders N] "
      "[--numbers N] [--lines N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
