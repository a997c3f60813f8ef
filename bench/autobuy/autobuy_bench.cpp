// Automatic purchase orders on the generated company, on each backend: 20
// suppliers with "Minimum", the minimums set so that about 2,000 lines
// result (100 products of each supplier in store 1 below their minimum),
// through the run (TAutoOrderRun), against prepared SQL doing the same
// reads and writes in one transaction (the supplier's products read by one
// statement each, the order numbers, the work rows, the quantities on
// order, the `cfpkey` rows and the copies into `cfhdr` and `cfdet`). After
// each run the database is put back as it was before it (untimed). Prints
// both times, their ratio and the statements sent, and the time the
// module's work tables take to be held (what the window waits for).
//
//   autobuy_bench [--backend sqlite|pg|both] [--runs N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/autobuy/autobuy_run.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "shell/core/root_tables.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Together with kShortPerSupplier this sets the expected size of a run: the first 20 generated
// supplier codes, each with 100 products pushed under their minimum, give 20 × 100 = 2,000 lines
// if each short product yields one proposal.
constexpr int kSuppliers = 20;
constexpr int kShortPerSupplier = 100;

// Defaults for the command line; main parses only --runs here, while the backends and the folder
// are handed to BenchMain.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  // 100 products of each of the 50 usual suppliers; the orders only add to
  // the quantities on order.
  TGeneratedCompany company{200, 0};
  TGeneratedPurchasing purchasing{.Products = 5000, .Orders = 2000};
  int runs = 5;
  QString folder = QDir::tempPath();
};

// Shortens the many Latin-1 literals below; every SQL text in this file is plain ASCII.
QString S(const char* s) { return QString::fromLatin1(s); }

// Takes the list by value so sorting leaves the caller's list alone; with an even count it returns
// the upper middle, e.g. four times give index 2, and an empty list gives 0.
double Median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Any failed statement throws with the driver's error text, so the baseline stops at its first
// error instead of counting a run that wrote nothing.
void Exec(QSqlQuery& q) {
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The chosen suppliers' products in store 1 at minimum 0, then the first
// `kShortPerSupplier` of each (not kits) far below their minimum.
void SetShortages(Database& db) {
  // Order matters per supplier: the first update clears the minimums of all the supplier's store-1
  // rows, the second raises only the chosen ones; run the other way round, the reset would wipe
  // the shortages.
  for (int n = 0; n < kSuppliers; ++n) {
    const QString supplier = GeneratedSupplierCode(n);
    // EXISTS ties each store-1 inventory row to the supplier through ivprod_sup1 on the same line
    // and item code.
    Query all(db, S("UPDATE ivinv SET ivinv_min = 0, ivinv_min_order = 0 WHERE ivinv_store = 1 AND EXISTS "
                    "(SELECT 1 FROM ivprod p WHERE p.ivprod_line_code = ivinv.ivinv_line_code AND "
                    "p.ivprod_item_code = ivinv.ivinv_item_code AND p.ivprod_sup1 = :s)"));
    all.SetParam(S("s"), supplier);
    all.ExecSql();
    // The inner LIMIT picks the first kShortPerSupplier products by line and item code, so the
    // same products are chosen on every backend; kits (flag NULL or false kept) are left out, as
    // the baseline's read leaves them out.
    Query low(db, S("UPDATE ivinv SET ivinv_min = 1000000 WHERE ivinv_store = 1 AND EXISTS (SELECT 1 FROM "
                    "(SELECT ivprod_line_code AS l, ivprod_item_code AS i FROM ivprod WHERE ivprod_sup1 = :s AND "
                    "(ivprod_kit IS NULL OR ivprod_kit = :no) ORDER BY ivprod_line_code, ivprod_item_code LIMIT :n) k "
                    "WHERE k.l = ivinv.ivinv_line_code AND k.i = ivinv.ivinv_item_code)"));
    low.SetParam(S("s"), supplier);
    // Binds false for the kit test; the baseline binds 0 for the same NULL-or-false condition.
    low.SetParam(S("no"), false);
    low.SetParam(S("n"), kShortPerSupplier);
    low.ExecSql();
  }
}

// Puts the database back as it was before a run that took the numbers
// after `lastNumber`: the quantities on order, the order rows, the work
// rows and the last number.
void Restore(Database& db, int lastNumber) {
  // The run takes numbers counting up from lastNumber, so the orders it wrote are those above it,
  // e.g. lastNumber 500 gives orders 501 to 520; the CAST makes the comparison numeric for stored
  // order numbers such as "501".
  const QString numbers = S("SELECT cfhdr_order_number FROM cfhdr WHERE CAST(cfhdr_order_number AS integer) > :n");
  // Must run before the deletes: it subtracts the quantities summed per product from the cfdet
  // rows of those orders, and once cfdet is emptied there would be nothing to subtract.
  Query onOrder(db, S("UPDATE ivinv SET ivinv_on_order = ivinv.ivinv_on_order - d.qty FROM (SELECT cfdet_line_code AS l, "
                      "cfdet_item_code AS i, SUM(cfdet_qty_order) AS qty FROM cfdet WHERE cfdet_order_number IN (%1) "
                      "GROUP BY cfdet_line_code, cfdet_item_code) d WHERE ivinv.ivinv_line_code = d.l AND "
                      "ivinv.ivinv_item_code = d.i AND ivinv.ivinv_store = 1")
                        .arg(numbers));
  onOrder.SetParam(S("n"), lastNumber);
  onOrder.ExecSql();
  // All three use the subquery on cfhdr to find the orders, so cfhdr is deleted last; removing it
  // first would leave the other two IN lists empty.
  for (const char* sql : {"DELETE FROM cfpkey WHERE cfpkey_order IN (%1)", "DELETE FROM cfdet WHERE cfdet_order_number IN (%1)",
                          "DELETE FROM cfhdr WHERE cfhdr_order_number IN (%1)"}) {
    Query q(db, S(sql).arg(numbers));
    q.SetParam(S("n"), lastNumber);
    q.ExecSql();
  }
  // The baseline fills cfdettemp and cfhdrtemp and copies from them without clearing them, so
  // without this the next run would copy the earlier rows again.
  Query(db, S("DELETE FROM cfdettemp")).ExecSql();
  Query(db, S("DELETE FROM cfhdrtemp")).ExecSql();
  // Setting the counter back last makes every run take the same order numbers, which the next
  // Restore then finds again.
  Query last(db, S("UPDATE ivctrl SET ivctrl_po_number = :n"));
  last.SetParam(S("n"), lastNumber);
  last.ExecSql();
}

// Read once before any run; Restore puts the counter back to this value after each run.
int LastNumber(Database& db) {
  Query q(db, S("SELECT ivctrl_po_number AS n FROM ivctrl"));
  q.Open();
  return static_cast<int>(q.AsInteger(S("n")));
}

// The baseline: the same reads and writes by prepared statements of a raw
// connection, in one transaction.
class TRawRun {
 public:
  // Every statement is prepared once here and reused, with positional binds, for each supplier and
  // each run.
  TRawRun(QSqlDatabase& raw, bool pg) : raw_(raw), pg_(pg), read_(raw), number_(raw), bump_(raw), line_(raw),
                                          header_(raw), onOrder_(raw), key_(raw) {
    Prepare(read_, "SELECT p.ivprod_line_code, p.ivprod_item_code, p.ivprod_desc_1, p.ivprod_std_cost, "
                   "i.ivinv_qty1, i.ivinv_qty2, i.ivinv_qty3, i.ivinv_qty4, i.ivinv_qty5, i.ivinv_on_order, "
                   "i.ivinv_cli_order, i.ivinv_min, i.ivinv_min_order, i.ivinv_bin, i.ivinv_lead_days "
                   "FROM ivprod p JOIN ivinv i ON i.ivinv_line_code = p.ivprod_line_code "
                   "AND i.ivinv_item_code = p.ivprod_item_code AND i.ivinv_store = 1 "
                   "WHERE p.ivprod_sup1 = ? AND (p.ivprod_kit IS NULL OR p.ivprod_kit = ?) "
                   "ORDER BY p.ivprod_line_code, p.ivprod_item_code");
    Prepare(number_, "SELECT ivctrl_po_number FROM ivctrl");
    Prepare(bump_, "UPDATE ivctrl SET ivctrl_po_number = ?");
    Prepare(line_, "INSERT INTO cfdettemp (cfdet_doc, cfdet_order_number, cfdet_line_code, cfdet_item_code, cfdet_desc, "
                   "cfdet_qty_order, cfdet_price, cfdet_discount, cfdet_total, cfdet_bin_loc, cfdet_ant_del_date) "
                   "VALUES ('2', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Prepare(header_, "INSERT INTO cfhdrtemp (cfhdr_doc, cfhdr_order_number, cfhdr_supplier, cfhdr_date, cfhdr_shp_to, "
                     "cfhdr_total, cfhdr_store, cfhdr_suppliername) VALUES ('2', ?, ?, ?, '1', ?, 1, ?)");
    Prepare(onOrder_, "UPDATE ivinv SET ivinv_on_order = COALESCE(ivinv_on_order, 0) + ? WHERE ivinv_line_code = ? AND "
                      "ivinv_item_code = ? AND ivinv_store = 1");
    Prepare(key_, "INSERT INTO cfpkey (cfpkey_line_code, cfpkey_item_code, cfpkey_store, cfpkey_order, cfpkey_supplier, "
                  "cfpkey_qty, cfpkey_cost, cfpkey_date) VALUES (?, ?, 1, ?, ?, ?, ?, ?)");
  }

  // Per supplier it reads the products, keeps those ProposeLine proposes, takes the next order
  // number, then writes work lines, quantities on order, key rows and the header; after all
  // suppliers it copies the work rows into cfhdr and cfdet and commits. Returns the number of
  // lines written.
  int Run(const QStringList& suppliers, const QDate& date) {
    int lines = 0;
    if (!raw_.transaction()) throw std::runtime_error(raw_.lastError().text().toStdString());
    // Dates are bound as QDate on PostgreSQL and as ISO text on SQLite.
    const QVariant day = pg_ ? QVariant(date) : QVariant(date.toString(Qt::ISODate));
    // The SQLite timestamp text begins with the ISO day, so the copy into cfhdr can keep its first
    // ten characters.
    const QVariant stamp = pg_ ? QVariant(QDateTime(date, QTime(0, 0)))
                               : QVariant(QDateTime(date, QTime(0, 0)).toString(S("yyyy-MM-ddTHH:mm:ss.zzz")));
    for (const QString& supplier : suppliers) {
      read_.addBindValue(supplier);
      // Binds 0 for the kit flag, so only products whose flag is NULL or false are read.
      read_.addBindValue(0);
      Exec(read_);
      struct TLine {
        QString line, item, desc, bin;
        double qty, price;
        int lead;
      };
      QList<TLine> found;
      while (read_.next()) {
        TStockFigures f;
        // Columns 4 onward are ivinv_qty1 to ivinv_qty5 in select order and fill the cost layers
        // by index.
        for (int k = 0; k < kCostLayers; ++k) f.Layers.Qty[static_cast<size_t>(k)] = read_.value(4 + k).toDouble();
        f.OnOrder = read_.value(9).toDouble();
        f.ClientOrders = read_.value(10).toDouble();
        f.Minimum = read_.value(11).toDouble();
        f.MinOrder = read_.value(12).toDouble();
        f.StdCost = read_.value(3).toDouble();
        // Only products for which ProposeLine returns a line are kept; the bin location is cut to
        // six characters.
        if (const auto l = ProposeLine(f, TProposalTarget::Minimum, TProposalCost::Standard))
          found << TLine{read_.value(0).toString(), read_.value(1).toString(), read_.value(2).toString(),
                         read_.value(13).toString().left(6), l->Qty, l->Cost, read_.value(14).toInt()};
      }
      // Releases the result set so the same prepared read can be run again for the next supplier.
      read_.finish();
      // A supplier with nothing to order takes no order number and writes no header.
      if (found.isEmpty()) continue;
      // Read, add one, write back inside the transaction: a counter of 500 gives order "501" and
      // leaves the counter at 501.
      Exec(number_);
      number_.next();
      const int n = number_.value(0).toInt() + 1;
      number_.finish();
      bump_.addBindValue(n);
      Exec(bump_);
      const QString number = QString::number(n);
      Currency total;
      for (const TLine& l : found) {
        // The header total is the sum of the line totals, so it can only be known after the lines.
        const Currency lineTotal = OrderLineTotal(l.qty, l.price, 0, 1);
        total += lineTotal;
        // The values follow the placeholders of line_: number, line, item, description, quantity,
        // price, a 0.0 discount, total, bin, and the expected delivery day, which is the date plus
        // the product's lead days.
        for (const QVariant& v : {QVariant(number), QVariant(l.line), QVariant(l.item), QVariant(l.desc), QVariant(l.qty),
                                  QVariant(l.price), QVariant(0.0), Money(lineTotal), QVariant(l.bin),
                                  pg_ ? QVariant(date.addDays(l.lead)) : QVariant(date.addDays(l.lead).toString(Qt::ISODate))})
          line_.addBindValue(v);
        Exec(line_);
        // Adds the ordered quantity to the store-1 row; COALESCE counts a NULL quantity on order
        // as 0.
        for (const QVariant& v : {QVariant(l.qty), QVariant(l.line), QVariant(l.item)}) onOrder_.addBindValue(v);
        Exec(onOrder_);
        for (const QVariant& v : {QVariant(l.line), QVariant(l.item), QVariant(number), QVariant(supplier), QVariant(l.qty),
                                  QVariant(l.price), day})
          key_.addBindValue(v);
        Exec(key_);
        ++lines;
      }
      // The supplier code is bound twice, once as the supplier and once as its name.
      for (const QVariant& v : {QVariant(number), QVariant(supplier), stamp, Money(total), QVariant(supplier)})
        header_.addBindValue(v);
      Exec(header_);
    }
    // Both copies are single INSERT … SELECT statements over the whole work tables, sent once per
    // run instead of once per row.
    QSqlQuery copy(raw_);
    const QString hdrFields = S("cfhdr_doc, cfhdr_order_number, cfhdr_supplier, cfhdr_date_req, cfhdr_date_prom, "
                                "cfhdr_shp_to, cfhdr_shp_nom, cfhdr_total, cfhdr_store");
    // The header date becomes a day: a CAST on PostgreSQL, the first ten characters of the
    // timestamp text on SQLite.
    if (!copy.exec(S("INSERT INTO cfhdr (%1, cfhdr_date) SELECT %1, %2 FROM cfhdrtemp")
                       .arg(hdrFields, pg_ ? S("CAST(cfhdr_date AS date)") : S("substr(cfhdr_date, 1, 10)"))))
      throw std::runtime_error(copy.lastError().text().toStdString());
    const QString detFields = S("cfdet_doc, cfdet_order_number, cfdet_line_code, cfdet_item_code, cfdet_desc, "
                                "cfdet_qty_order, cfdet_qty_received, cfdet_price, cfdet_discount, cfdet_total, "
                                "cfdet_bin_loc, cfdet_ant_del_date");
    // Rows are copied in cfdet_line order, the order of the work rows.
    if (!copy.exec(S("INSERT INTO cfdet (%1) SELECT %1 FROM cfdettemp ORDER BY cfdet_line").arg(detFields)))
      throw std::runtime_error(copy.lastError().text().toStdString());
    if (!raw_.commit()) throw std::runtime_error(raw_.lastError().text().toStdString());
    return lines;
  }

 private:
  // A statement that fails to prepare throws at construction, before any transaction is opened.
  void Prepare(QSqlQuery& q, const char* sql) {
    if (!q.prepare(S(sql))) throw std::runtime_error(q.lastError().text().toStdString());
  }
  // Money as the tables store it: a count of 1/10000 on SQLite, a decimal
  // on PostgreSQL.
  QVariant Money(Currency c) const {
    // For example a count of 12345678 is bound as the text "1234.5678" on PostgreSQL and as the
    // integer 12345678 on SQLite.
    return pg_ ? QVariant(QString::number(static_cast<double>(c.Count()) / 10000.0, 'f', 4)) : QVariant(static_cast<qlonglong>(c.Count()));
  }

  QSqlDatabase& raw_;
  bool pg_;
  QSqlQuery read_, number_, bump_, line_, header_, onOrder_, key_;
};

// Builds a root database and a company database in a temporary folder, generates the data, times
// taking the work tables, registers the suppliers, then runs TAutoOrderRun and the baseline runs +
// 1 times each, restoring after every run, and prints the medians.
void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  // The folder and everything under it are removed when dir goes out of scope.
  QTemporaryDir dir(QDir(o.folder).filePath(S("autobuy-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString rootFolder = dir.path() + S("/data");
  const QString companyFolder = rootFolder + S("/1");
  QDir().mkpath(companyFolder);
  {
    Database root(config, rootFolder);
    // The root database holds the company list with company 1, the same code as the folder "/1"
    // and choice.CompanyCode.
    root.CreateTable(CompTableDef());
    Query comp(root, S("INSERT INTO comp (comp_code, comp_name) VALUES (1, 'Generated Co')"));
    comp.ExecSql();
    Database db(config, companyFolder);
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    GeneratePurchasing(db, o.purchasing);
    SetShortages(db);
    std::printf("%-7s generated %d suppliers, %d products in %.1f s\n", name, o.company.Suppliers, o.purchasing.Products,
                Seconds(t));
    std::fflush(stdout);
  }

  Database db(config, companyFolder), root(config, rootFolder);
  // The work tables held as the window holds them (timed: what the window
  // waits for at its first activation), the suppliers chosen.
  TAutoOrderWork work(db);
  const double holdMs = TimeMs([&] {
    if (!work.Acquire()) throw std::runtime_error("the work tables are held by another session");
  });
  QStringList suppliers;
  // Each supplier is appended to the work table, chosen, then posted; any non-zero return from
  // ChooseSupplier is taken as a refusal and stops the bench.
  for (int n = 0; n < kSuppliers; ++n) {
    suppliers << GeneratedSupplierCode(n);
    Table& list = work.Suppliers();
    list.Append();
    if (work.ChooseSupplier(suppliers.last(), QString(), QDate::currentDate()) != 0)
      throw std::runtime_error("a generated supplier was refused");
    list.Post();
  }
  TAutoOrderChoice choice;
  choice.Store = 1;
  choice.Date = choice.Today = QDate::currentDate();
  choice.CompanyCode = S("1");
  // Taken once before all runs, so each Restore brings the counter back to the same value.
  const int lastNumber = LastNumber(db);

  QList<double> layer;
  int lines = 0;
  qint64 statements = 0;
  // Runs runs + 1 times; the pass with r = 0 is not kept.
  for (int r = 0; r <= o.runs; ++r) {
    TTestWait wait;
    TAutoOrderRun run(db, root);
    // Counts the statements of both connections; the printed count is that of the last run.
    const qint64 before = db.StatementCount() + root.StatementCount();
    TAutoOrderResult result;
    const double ms = TimeMs([&] { result = run.Run(choice, wait); });
    statements = db.StatementCount() + root.StatementCount() - before;
    lines = result.Lines;
    if (r > 0) layer << ms;  // the first warms the session's statements up
    // Restore is outside TimeMs, so its statements and time are not measured.
    Restore(db, lastNumber);
  }

  const QString rawName = S("autobuy_bench_raw");
  QList<double> raw;
  int rawLines = 0;
  {
    QSqlDatabase rawDb = OpenRawConnection(config, companyFolder, db.SchemaName(), rawName);
    {
      TRawRun baseline(rawDb, pg);
      for (int r = 0; r <= o.runs; ++r) {
        const double ms = TimeMs([&] { rawLines = baseline.Run(suppliers, choice.Date); });
        if (r > 0) raw << ms;
        Restore(db, lastNumber);
      }
    }
    rawDb.close();
  }
  QSqlDatabase::removeDatabase(rawName);
  // Only the number of lines is compared, not their content.
  if (rawLines != lines) throw std::runtime_error("the baseline did not write the same lines");
  // The printed ratio divides the median of the run by the median of the baseline.
  std::printf("%-7s %d suppliers, %d lines: run %.1f ms (%lld statements), raw %.1f ms, ratio %.2f; "
              "work tables held in %.1f ms\n",
              name, kSuppliers, lines, Median(layer), static_cast<long long>(statements), Median(raw),
              Median(layer) / Median(raw), holdMs);
  std::fflush(stdout);
  // On PostgreSQL both schemas are dropped; on SQLite the files go away with the temporary folder.
  if (pg) {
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
        // At least one run is kept, so the medians have a value even for 0 or a non-numeric
        // argument.
        if (k == QLatin1String("--runs")) o.runs = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: autobuy_bench [--backend sqlite|pg|both] [--runs N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
