// Purchase order entry on the generated company (10,000 suppliers, the
// generated purchasing tables), on each backend: orders of 20 stocked lines
// entered through the order code (each line typed as the grid does: line
// code, item code (the product fill), quantity; then the save and the
// commit), against the same rows written by prepared SQL in one
// transaction per order (the number, the header, and per line the `cfdet`
// row, the stock row's figures and the `cfpkey` row). Prints both times,
// their ratio and the statements sent.
//
//   poentry_bench [--backend sqlite|pg|both] [--orders N] [--lines N] [--suppliers N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/common/purchasing_tables.h"
#include "purchasing/poentry/order_entry.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Holds the run's settings, which main's option reader changes before any backend runs;
// --suppliers sets company.Suppliers, and both the entry loop and the raw loop read these same
// values.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany company{10000, 0};
  TGeneratedPurchasing purchasing;
  int orders = 1000;
  int lines = 20;
  QString folder = QDir::tempPath();
};

double Ms(const QElapsedTimer& t) { return Seconds(t) * 1000; }

// The products of order k: `lines` consecutive products that are not kits
// (every 97th product is one), each once.
QList<int> OrderProducts(int k, int lines, int products) {
  // The loop ends once the list holds `lines` products or every product; `n % products` wraps past
  // the last product, and the contains check keeps a product from being taken twice after the
  // wrap. For example, with k = 4 and lines = 20, n starts at 80 and takes products 81 to 101,
  // skipping the kit 97.
  QList<int> list;
  for (int n = k * lines; list.size() < lines && list.size() < products; ++n) {
    const int p = n % products + 1;
    if (p % 97 != 0 && !list.contains(p)) list << p;
  }
  return list;
}

// The supplier of order k: the generated codes are numbered from 0.
QString OrderSupplier(int k, int suppliers) { return GeneratedSupplierCode(k % suppliers); }

void Exec(QSqlQuery& q) {
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The same rows written raw: one transaction per order.
class TRawOrders {
 public:
  // The five statements are prepared once and then re-executed for every order; each Write binds
  // values in the order of the placeholders.
  TRawOrders(QSqlDatabase& db, bool sqlite) : db_(db), sqlite_(sqlite) {
    auto prepare = [&](QSqlQuery& q, const char* sql) {
      q = QSqlQuery(db_);
      if (!q.prepare(QString::fromLatin1(sql))) throw std::runtime_error(q.lastError().text().toStdString());
    };
    prepare(number_, "UPDATE ivctrl SET ivctrl_po_number = ivctrl_po_number + 1 RETURNING ivctrl_po_number");
    prepare(header_,
            "INSERT INTO cfhdr (cfhdr_doc, cfhdr_order_number, cfhdr_supplier, cfhdr_date, cfhdr_store, cfhdr_total) "
            "VALUES ('2', ?, ?, ?, 1, ?)");
    prepare(line_,
            "INSERT INTO cfdet (cfdet_doc, cfdet_order_number, cfdet_line_code, cfdet_item_code, cfdet_desc, "
            "cfdet_qty_order, cfdet_qty_received, cfdet_price, cfdet_discount, cfdet_total) "
            "VALUES ('2', ?, ?, ?, ?, ?, 0, ?, 0, ?)");
    prepare(stock_,
            "UPDATE ivinv SET ivinv_on_order = ivinv_on_order + ?, ivinv_mth_purch = ivinv_mth_purch + ?, "
            "ivinv_ytd_purch = ivinv_ytd_purch + ? WHERE ivinv_line_code = ? AND ivinv_item_code = ? AND ivinv_store = 1");
    prepare(key_,
            "INSERT INTO cfpkey (cfpkey_line_code, cfpkey_item_code, cfpkey_store, cfpkey_order, cfpkey_supplier, "
            "cfpkey_qty, cfpkey_cost, cfpkey_date) VALUES (?, ?, 1, ?, ?, ?, ?, ?)");
  }

  void Write(const QString& supplier, const QList<int>& products) {
    if (!db_.transaction()) throw std::runtime_error("no transaction");
    // The number comes first because the lines, the keys and the header all carry it; it is read
    // from the counter row that this same transaction updates.
    Exec(number_);
    number_.next();
    const QString n = number_.value(0).toString();
    // Releases the result set before the next statements run on the connection, so that the query
    // can be executed again for the next order.
    number_.finish();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const double qty = 10, price = 2.5;
    // Quantity 10 at price 2.5 gives 25.00, stored as a count of ten-thousandths.
    const qint64 lineCount = 250000;  // 25.00 in 1/10000
    for (int p : products) {
      const QString line = GeneratedLineCode(p), item = GeneratedItemCode(p);
      line_.addBindValue(n);
      line_.addBindValue(line);
      line_.addBindValue(item);
      // The item code is bound twice because it also fills cfdet_desc.
      line_.addBindValue(item);
      line_.addBindValue(qty);
      line_.addBindValue(price);
      line_.addBindValue(Money(lineCount));
      Exec(line_);
      // The quantity is bound three times, once for each of the three added columns, and then the
      // line and item codes for the WHERE clause.
      for (int i = 0; i < 3; ++i) stock_.addBindValue(qty);
      stock_.addBindValue(line);
      stock_.addBindValue(item);
      Exec(stock_);
      key_.addBindValue(line);
      key_.addBindValue(item);
      key_.addBindValue(n);
      key_.addBindValue(supplier);
      key_.addBindValue(qty);
      key_.addBindValue(price);
      key_.addBindValue(today);
      Exec(key_);
    }
    header_.addBindValue(n);
    header_.addBindValue(supplier);
    header_.addBindValue(today);
    // The header is written last because its total is the sum of the lines: 20 lines give
    // 5,000,000, which is "500.0000" on PostgreSQL.
    header_.addBindValue(Money(lineCount * products.size()));
    Exec(header_);
    if (!db_.commit()) throw std::runtime_error("the commit failed");
  }

 private:
  // Money as each backend stores it.
  QVariant Money(qint64 count) const {
    // SQLite gets the integer count as it is; the other backend gets decimal text with four
    // places, so 250000 becomes "25.0000".
    return sqlite_ ? QVariant(count) : QVariant(QString::number(static_cast<double>(count) / 10000, 'f', 4));
  }
  QSqlDatabase& db_;
  bool sqlite_;
  QSqlQuery number_, header_, line_, stock_, key_;
};

// Sets up the root database, with the company, user and cfdet01 tables and a single company row
// (code 1), which the order entry receives as its root session.
void CreateRoot(Database& root) {
  root.CreateTable(CompTableDef());
  root.CreateTable(UserTableDef());
  root.CreateTable(Cfdet01TableDef());
  Table comp(root, QStringLiteral("comp"));
  comp.Open();
  comp.Append();
  comp.FieldByName(QStringLiteral("Comp_Code")).SetAsInteger(1);
  comp.FieldByName(QStringLiteral("Comp_Name")).SetAsString(QStringLiteral("Bench Co"));
  comp.Post();
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("poentry-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString rootFolder = dir.path() + QStringLiteral("/data");
  const QString companyFolder = rootFolder + QStringLiteral("/1");
  QDir().mkpath(companyFolder);
  {
    Database root(config, rootFolder);
    CreateRoot(root);
    Database db(config, companyFolder);
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    GeneratePurchasing(db, o.purchasing);
    std::printf("%-7s generated %d suppliers, %d products, %d orders in %.1f s\n", name, o.company.Suppliers,
                o.purchasing.Products, o.purchasing.Orders, Ms(t) / 1000);
    std::fflush(stdout);
  }

  // The order entry works through four separate sessions on the same company and root folders; the
  // statement count adds up all four.
  Database order(config, companyFolder), noLock(config, companyFolder), xfer(config, companyFolder),
      root(config, rootFolder);
  TOrderEntry entry({order, noLock, xfer, root}, {1, QStringLiteral("1"), QString()});
  entry.Open();
  entry.SelectStore(0);
  TTestWait wait;
  const QList<Database*> sessions{&order, &noLock, &xfer, &root};
  auto sent = [&] {
    qint64 n = 0;
    for (Database* d : sessions) n += d->StatementCount();
    return n;
  };
  qint64 s = sent();
  QElapsedTimer t;
  t.start();
  // Each order follows the screen's sequence: a new order, then the supplier found and taken, then
  // each line typed field by field and posted, then Save followed by Commit. A supplier that is
  // not taken stops the run.
  for (int k = 0; k < o.orders; ++k) {
    entry.NewOrder();
    if (!entry.FindSupplier(OrderSupplier(k, o.company.Suppliers)) || !entry.TakeSupplier())
      throw std::runtime_error("the order's supplier was not taken");
    for (int p : OrderProducts(k, o.lines, o.purchasing.Products)) {
      entry.AppendLine();
      entry.SetLineField(QStringLiteral("Cfdet_line_code"), GeneratedLineCode(p));
      entry.SetLineField(QStringLiteral("Cfdet_item_code"), GeneratedItemCode(p));
      entry.SetLineField(QStringLiteral("Cfdet_qty_order"), 10.0);
      entry.PostLine();
    }
    entry.Save(wait);
    entry.Commit();
  }
  const double layer = Ms(t);
  const qint64 layerStatements = sent() - s;

  const QString rawName = QStringLiteral("poentry_bench_raw");
  double raw = 0;
  {
    QSqlDatabase db = OpenRawConnection(config, companyFolder, order.SchemaName(), rawName);
    {
      TRawOrders writer(db, config.Backend == TDbBackend::SQLite);
      t.start();
      // The raw orders take their products from the window starting at (orders + k) × lines, not
      // the window the entry run used for order k.
      for (int k = 0; k < o.orders; ++k)
        writer.Write(OrderSupplier(k, o.company.Suppliers),
                     OrderProducts(o.orders + k, o.lines, o.purchasing.Products));
      raw = Ms(t);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(rawName);
  std::printf("%-7s %d orders of %d lines: order code %9.1f ms (%lld statements), raw SQL %9.1f ms, ratio %.2f\n",
              name, o.orders, o.lines, layer, static_cast<long long>(layerStatements), raw, layer / raw);
  std::fflush(stdout);
  // On PostgreSQL the company and root schemas are dropped here; with SQLite the files go when the
  // temporary folder is removed.
  if (config.Backend == TDbBackend::PostgreSQL) {
    DropTestSchema(config, companyFolder);
    DropTestSchema(config, rootFolder);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        // Each value is clamped to at least 1, so text that is not a number (toInt gives 0)
        // becomes 1. Returning false tells BenchMain that the option is not one of these.
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--orders")) o.orders = std::max(1, v.toInt());
        else if (k == QLatin1String("--lines")) o.lines = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: poentry_bench [--backend sqlite|pg|both] [--orders N] [--lines N] [--suppliers N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
