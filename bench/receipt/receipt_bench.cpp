// Stock receipts on the generated company, on each backend: receipts of 10
// lines against open orders (the order's remaining lines received in full,
// then typed lines of other products up to 10) posted through the receipt
// poster, against prepared SQL doing the same reads and writes in one
// transaction per receipt (per line: the receipt line, the stock row read
// and its layers and figures written, the four statistics rows, the history
// line, the expected quantity, the standard cost and the order line; per
// receipt: the header, the history header and the order's progress).
// Prints both times, their ratio and the statements per receipt.
//
//   receipt_bench [--backend sqlite|pg|both] [--receipts N] [--orders N] [--folder DIR]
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
#include "purchasing/rcventry/receipt_entry.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Number of lines each receipt aims for. The loop in MakeReceipts counts attempts, not appended
// lines, so a skipped product leaves a receipt one line short. An order that already brings 10 or
// more lines gets no typed lines.
constexpr int kLines = 10;

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  // Only Suppliers is read from here, for the generation message.
  TGeneratedCompany company{1000, 0};
  // Orders and Products bound the order numbers and the product indexes that MakeReceipts uses.
  TGeneratedPurchasing purchasing{3, 2000, 10000, 50, 0};
  int receipts = 1000;
  // Parent folder of the temporary data folder, which is removed when RunBackend returns.
  QString folder = QDir::tempPath();
};

// Scales Seconds(t) to milliseconds.
double Ms(const QElapsedTimer& t) { return Seconds(t) * 1000; }

// Turns a failed statement into an exception carrying the driver's text, which ends the whole
// backend run.
void Exec(QSqlQuery& q) {
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The same reads and writes, raw: one transaction per receipt.
class TRawReceipts {
 public:
  // Every statement is prepared once here and re-executed for every receipt and line. A prepare
  // failure throws, so a bad column name surfaces before anything is timed.
  TRawReceipts(QSqlDatabase& db, bool sqlite) : db_(db), sqlite_(sqlite) {
    auto prepare = [&](QSqlQuery& q, const QString& sql) {
      // The query must be rebuilt on db_ before prepare, because a default-built QSqlQuery has no
      // connection to prepare against.
      q = QSqlQuery(db_);
      if (!q.prepare(sql)) throw std::runtime_error(q.lastError().text().toStdString());
    };
    // The month of the run picks which monthly columns of the four statistics tables are written.
    // In March, for example, they are cost3 and qty3.
    const int m = QDate::currentDate().month();
    prepare(header_, QStringLiteral("INSERT INTO cfrhd (cfrhd_packing_slip, cfrhd_order_number, cfrhd_supplier, cfrhd_date, "
                                    "cfhrd_date_received, cfrhd_store, cfrhd_total) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    prepare(history_, QStringLiteral("INSERT INTO ivtrxhh (ivtrxh_reference, ivtrxh_date, ivtrxh_store, ivtrxh_supplier, "
                                     "ivtrxh_type, ivtrxh_typecode) VALUES (?, ?, ?, ?, 'Reception', 1)"));
    prepare(order_, QStringLiteral("UPDATE cfhdr SET cfhdr_total_received = cfhdr_total_received + ?, cfhdr_date_received = ? "
                                   "WHERE cfhdr_doc = '2' AND cfhdr_order_number = ?"));
    prepare(line_, QStringLiteral("INSERT INTO cfrdet (cfrdet_paking_slip, cfrdet_order_number, cfrdet_line_code, "
                                  "cfrdet_item_code, cfrdet_desc, cfrdet_qty_order, cfrdet_qty_received, cfrdet_price, "
                                  "cfrdet_discount, cfrdet_total, cfrdet_from_po, cfrdet_cylindersreceived) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0)"));
    prepare(stockRead_, QStringLiteral("SELECT ivinv_qty1, ivinv_cost1 FROM ivinv WHERE ivinv_line_code = ? AND "
                                       "ivinv_item_code = ? AND ivinv_store = ?"));
    // Shifts the cost layers down one slot, adds qty4 into qty5, and puts the received quantity
    // and price into slot 1. On order drops to 0 when more arrives than is on order: 8 received
    // against 5 gives 0, and 2 against 10 gives 8.
    prepare(stock_, QStringLiteral("UPDATE ivinv SET ivinv_qty5 = ivinv_qty5 + ivinv_qty4, ivinv_qty4 = ivinv_qty3, "
                                   "ivinv_qty3 = ivinv_qty2, ivinv_qty2 = ivinv_qty1, ivinv_qty1 = ?, ivinv_cost4 = ivinv_cost3, "
                                   "ivinv_cost3 = ivinv_cost2, ivinv_cost2 = ivinv_cost1, ivinv_cost1 = ?, "
                                   "ivinv_on_order = CASE WHEN ? > ivinv_on_order THEN 0 ELSE ivinv_on_order - ? END, "
                                   "ivinv_mth_rec = ivinv_mth_rec + ?, ivinv_ytd_rec = ivinv_ytd_rec + ?, "
                                   "ivinv_date_lst_rc = ? WHERE ivinv_line_code = ? AND ivinv_item_code = ? AND ivinv_store = ?"));
    // The %1 is filled in all six places, giving for example "cost3 = cost3 + ?, qty3 = qty3 + ?,
    // date = ?, ". Every statistics statement therefore binds value, quantity and date first.
    const QString month = QStringLiteral("cost%1 = cost%1 + ?, qty%1 = qty%1 + ?, date = ?, ").arg(m);
    prepare(bySupplierProduct_, QStringLiteral("UPDATE sastatsp SET ") + month +
                                    QStringLiteral("cost = ?, total = ? WHERE supplier = ? AND line_code = ? AND item_code = ?"));
    prepare(bySupplier_, QStringLiteral("UPDATE sastats SET ") + month + QStringLiteral("total = ? WHERE supplier = ?"));
    prepare(byProduct_, QStringLiteral("UPDATE sastatp SET ") + month +
                            QStringLiteral("cost = ?, total = ? WHERE line_code = ? AND item_code = ?"));
    prepare(byStore_, QStringLiteral("UPDATE sastatmp SET ") + month +
                          QStringLiteral("cost = ?, total = ? WHERE store = ? AND line_code = ? AND item_code = ?"));
    prepare(historyLine_, QStringLiteral("INSERT INTO ivtrxdh (ivtrxd_reference, ivtrxd_date, ivtrxd_line_code, "
                                         "ivtrxd_item_code, ivtrxd_qty, ivtrxd_cost, ivtrxd_balance, ivtrxd_store, ivtrxd_desc) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Same clamp as on order: the expected quantity never goes below 0.
    prepare(pending_, QStringLiteral("UPDATE cfpkey SET cfpkey_qty = CASE WHEN cfpkey_qty - ? < 0 THEN 0 ELSE cfpkey_qty - ? END "
                                     "WHERE cfpkey_line_code = ? AND cfpkey_item_code = ? AND cfpkey_store = ? AND cfpkey_order = ?"));
    prepare(product_, QStringLiteral("UPDATE ivprod SET ivprod_std_cost = ? WHERE ivprod_line_code = ? AND ivprod_item_code = ?"));
    prepare(orderLine_, QStringLiteral("UPDATE cfdet SET cfdet_qty_received = cfdet_qty_received + ? WHERE cfdet_line = ?"));
  }

  // Statements run in this order: header, history header, the per-line group for each line, then
  // the order's progress. Bound values are positional, so each list must follow its statement's
  // placeholders.
  void Write(const TReceiptDocument& doc, const QString& slip) {
    if (!db_.transaction()) throw std::runtime_error("no transaction");
    const QDate date = doc.Date();
    const int store = doc.Store();
    const QString supplier = doc.Supplier(), number = doc.OrderNumber();
    // The receipt total is bound in the header and again as the total column of the statistics
    // rows.
    const QVariant total = Money(doc.Total().Count());
    Bind(header_, {slip, number, supplier, date, date, store, total});
    Bind(history_, {slip, date, store, supplier});
    Currency received;
    for (const TReceiptLine& l : doc.Lines) {
      Bind(line_, {slip, l.OrderNumber, l.LineCode, l.ItemCode, l.Desc, l.QtyOrder, l.Qty, l.Price, Money(l.Total.Count()),
                   l.FromOrder ? 1 : 0});
      // The old qty1 must be read before the stock update overwrites it with l.Qty. The history
      // balance is that old quantity plus the received one: 5 on hand and 2 received gives 7.
      stockRead_.addBindValue(l.LineCode);
      stockRead_.addBindValue(l.ItemCode);
      stockRead_.addBindValue(store);
      Exec(stockRead_);
      double qty1 = 0;
      // With no stock row the balance starts from 0.
      if (stockRead_.next()) qty1 = stockRead_.value(0).toDouble();
      // Releases the result, so the same prepared read can run again for the next line.
      stockRead_.finish();
      // l.Qty fills the new layer, both halves of the on-order CASE, and the month and year
      // received figures.
      Bind(stock_, {l.Qty, l.Price, l.Qty, l.Qty, l.Qty, l.Qty, date, l.LineCode, l.ItemCode, store});
      // The price goes through Currency::FromDouble so that it reaches Money as a count, like the
      // line total.
      const QVariant value = Money(l.Total.Count()), price = Money(Currency::FromDouble(l.Price).Count());
      Bind(bySupplierProduct_, {value, l.Qty, date, price, total, supplier, l.LineCode, l.ItemCode});
      Bind(bySupplier_, {value, l.Qty, date, total, supplier});
      Bind(byProduct_, {value, l.Qty, date, price, total, l.LineCode, l.ItemCode});
      Bind(byStore_, {value, l.Qty, date, price, total, store, l.LineCode, l.ItemCode});
      Bind(historyLine_, {slip, date, l.LineCode, l.ItemCode, l.Qty, l.Price, qty1 + l.Qty, store, l.Desc.left(40)});
      // Only lines that came from the order reduce the expected quantity.
      if (l.FromOrder) Bind(pending_, {l.Qty, l.Qty, l.LineCode, l.ItemCode, store, l.OrderNumber});
      // The standard cost is written only for a positive price.
      if (l.Price > 0) Bind(product_, {l.Price, l.LineCode, l.ItemCode});
      if (l.OrderLine > 0) Bind(orderLine_, {l.Qty, l.OrderLine});
      // Only order lines count toward the order's progress. Two units at 3.50 add 7.00.
      if (l.FromOrder) received += Currency::FromDouble(l.Qty * l.Price);
    }
    // Written last, once the sum over every line is known.
    Bind(order_, {Money(received.Count()), date, number});
    if (!db_.commit()) throw std::runtime_error("the commit failed");
  }

 private:
  // Dates go in as ISO yyyy-MM-dd text; every other value is bound as it is. Each call executes
  // the statement, so one call is one statement.
  void Bind(QSqlQuery& q, const QVariantList& values) {
    for (const QVariant& v : values) q.addBindValue(v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString(Qt::ISODate)) : v);
    Exec(q);
  }
  // Treats the count as ten-thousandths. SQLite receives the integer itself, and other backends
  // receive text with four decimals, so 123456 becomes "12.3456".
  QVariant Money(qint64 count) const {
    return sqlite_ ? QVariant(count) : QVariant(QString::number(static_cast<double>(count) / 10000, 'f', 4));
  }
  // Held by reference, so the QSqlDatabase must outlive the writer. RunBackend destroys the writer
  // before closing the connection.
  QSqlDatabase& db_;
  bool sqlite_;
  QSqlQuery header_, history_, order_, line_, stockRead_, stock_, bySupplierProduct_, bySupplier_, byProduct_, byStore_,
      historyLine_, pending_, product_, orderLine_;
};

// The root tables the receipt entry needs next to the company folder.
void CreateRoot(Database& root) {
  root.CreateTable(CompTableDef());
  root.CreateTable(UserTableDef());
  root.CreateTable(Cfrdet01TableDef());
}

// The receipts: an open order each (numbers not a multiple of 3), its
// lines received in full, then typed lines of the supplier's products.
QList<TReceiptDocument> MakeReceipts(TReceiptEntry& entry, const TOptions& o, int first) {
  // Builds receipts through the same entry the poster uses, so both runs get documents made in the
  // same way.
  QList<TReceiptDocument> docs;
  // Stops after o.receipts documents or after the last order, whichever comes first. With 30
  // orders, starting at 16 yields only 10 documents, because 18, 21, 24, 27 and 30 are skipped.
  for (int n = first; docs.size() < o.receipts && n <= o.purchasing.Orders; ++n) {
    if (n % 3 == 0) continue;
    entry.NewReceipt();
    // Each number kept is expected to be an open order; a missing one throws.
    if (!entry.TakeOrder(QString::number(n))) throw std::runtime_error("an open order is missing");
    entry.EnterSlip();
    entry.LeaveSlip(QStringLiteral("B%1").arg(n));
    entry.ReceiveFromOrder(true);
    // Starts counting after the lines taken from the order. Typed products are spread by the
    // formula: n 1 and k 3 give product 52 when there are more than 52 products.
    for (int k = entry.LineTable().RecordCount(); k < kLines; ++k) {
      const int p = (n * 31 + k * 7) % o.purchasing.Products;
      // Products whose index is a multiple of 97, 0 included, are skipped without a line.
      if (p % 97 == 0) continue;
      entry.AppendLine();
      entry.SetLineField(QStringLiteral("Cfrdet_line_code"), GeneratedLineCode(p));
      entry.SetLineField(QStringLiteral("Cfrdet_item_code"), GeneratedItemCode(p));
      // Every typed line receives 2 units.
      entry.SetLineField(QStringLiteral("Cfrdet_qty_received"), 2.0);
      entry.PostLine();
    }
    docs << entry.Document();
  }
  return docs;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("receipt-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString rootFolder = dir.path() + QStringLiteral("/data");
  const QString companyFolder = rootFolder + QStringLiteral("/1");
  QDir().mkpath(companyFolder);
  {
    // This scope closes the generation connections before the timed connections are opened.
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
  SetRates(1.0, 1.0, 1.0, 1.0, 1.0);
  // Three connections to the company folder and one to the root, handed to the entry in this
  // order.
  Database company(config, companyFolder), noLock(config, companyFolder), root(config, rootFolder);
  TReceiptEntry entry({company, noLock, root}, {1, QString(), 1});
  entry.Open();
  // Both lists are built before any timing, so entering receipts is never measured. The raw list
  // starts at the middle order number.
  const QList<TReceiptDocument> posted = MakeReceipts(entry, o, 1);
  const QList<TReceiptDocument> raws = MakeReceipts(entry, o, o.purchasing.Orders / 2);
  TTestWait wait;
  // The statement counter is read before and after the posting loop, so only the posting's
  // statements are counted.
  const qint64 s = company.StatementCount();
  QElapsedTimer t;
  t.start();
  for (const TReceiptDocument& doc : posted) entry.Poster().Post(doc, wait);
  const double layer = Ms(t);
  const qint64 statements = company.StatementCount() - s;

  // Named connection for the raw SQL, which lives beside the Database objects on the same folder.
  const QString rawName = QStringLiteral("receipt_bench_raw");
  double raw = 0;
  {
    QSqlDatabase db = OpenRawConnection(config, companyFolder, company.SchemaName(), rawName);
    {
      TRawReceipts writer(db, config.Backend == TDbBackend::SQLite);
      t.start();
      // The prefix R keeps the raw slips apart from the B slips the entry made.
      for (const TReceiptDocument& doc : raws) writer.Write(doc, QStringLiteral("R") + doc.Slip());
      raw = Ms(t);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(rawName);
  // Statements per receipt divides by at least 1, so an empty list prints 0 rather than dividing
  // by zero.
  std::printf("%-7s %lld receipts of %d lines: poster %9.1f ms (%.1f statements per receipt), raw SQL %9.1f ms, "
              "ratio %.2f\n",
              name, static_cast<long long>(posted.size()), kLines, layer,
              static_cast<double>(statements) / std::max<qsizetype>(1, posted.size()), raw, layer / raw);
  std::fflush(stdout);
  // PostgreSQL keeps its schemas after the run, so both are dropped. SQLite files go with the
  // temporary folder.
  if (config.Backend == TDbBackend::PostgreSQL) {
    DropTestSchema(config, companyFolder);
    DropTestSchema(config, rootFolder);
  }
}

}  // namespace

// The option callback returns false for keys it does not know. Receipts are kept at least 1 and
// orders at least 3.
int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--receipts")) o.receipts = std::max(1, v.toInt());
        else if (k == QLatin1String("--orders")) o.purchasing.Orders = std::max(3, v.toInt());
        else return false;
        return true;
      },
      "usage: receipt_bench [--backend sqlite|pg|both] [--receipts N] [--orders N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
