// The list of orders to receive on the generated company (10,000
// suppliers, 100,000 orders of 1 to 8 lines, every third received in
// full): each arrangement's rows and five sums through the selection
// (TOpenOrderSelection), against one hand-written query per arrangement
// giving the same rows (checked: the count and the five sums); and the
// report by supplier written to PDF, with its peak memory, on a company of
// --small-orders orders (10,000) and on the full one (before the queries,
// which hold their whole results). Prints the times (best of --repeat), the
// ratios, the statements the selection sends, and the memory.
//
//   openpolist_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--small-orders N] [--repeat N]
//                    [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/openpolist/openpolist_qrfrm.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QString folder = QDir::tempPath();
  TGeneratedCompany company{10000, 10, {10, 10}};
  int orders = 100000;
  int smallOrders = 10000;
  int repeat = 1;
};

// The rows of a list and their five sums (in 1/10000).
struct TListSums {
  qint64 rows = 0;
  std::array<qint64, kSumCount> sums{};
  bool operator==(const TListSums&) const = default;
};

TListSums BySelection(Database& db, TOpenOrderArrangement arrangement) {
  TOpenOrderOptions o;
  o.Arrangement = arrangement;
  TOpenOrderSelection selection(db, o);
  selection.Start();
  TListSums s;
  while (selection.Next()) ++s.rows;
  for (int k = 0; k < kSumCount; ++k) s.sums[k] = selection.Totals().Sums[k].Count();
  return s;
}

// One statement per arrangement: the lines that remain with their order's,
// supplier's and product's values, in the arrangement's order; the sums
// added up as the rows are read.
TListSums ByQuery(Database& db, TOpenOrderArrangement arrangement) {
  const TSqlDialect& d = db.Dialect();
  const QString ordered = QStringLiteral("COALESCE(l.cfdet_qty_order, 0)");
  const QString received = QStringLiteral("COALESCE(l.cfdet_qty_received, 0)");
  const QString open = QStringLiteral("COALESCE(h.cfhdr_total_received, 0) < COALESCE(h.cfhdr_total, 0)");
  QString where, order;
  switch (arrangement) {
    case TOpenOrderArrangement::ByProduct:
      where = QStringLiteral("%1 < %2 AND NOT (l.cfdet_line_code = '' AND %2 = 0)").arg(received, ordered);
      order = QStringLiteral("l.cfdet_doc, l.cfdet_line_code, l.cfdet_item_code, l.cfdet_order_number, l.cfdet_line");
      break;
    case TOpenOrderArrangement::BySupplier:
      where = QStringLiteral("%1 AND %2 < %3 AND %3 <> 0").arg(open, received, ordered);
      order = QStringLiteral("h.cfhdr_supplier, h.cfhdr_doc, h.cfhdr_order_number, l.cfdet_line");
      break;
    case TOpenOrderArrangement::ByOrder:
      where = QStringLiteral("%1 AND NOT (%2 >= %3 AND %3 <> 0)").arg(open, received, ordered);
      order = QStringLiteral("h.cfhdr_doc, h.cfhdr_order_number, l.cfdet_line");
      break;
  }
  Query q(db, QStringLiteral("SELECT l.cfdet_line_code, l.cfdet_item_code, l.cfdet_desc, l.cfdet_qty_order AS o,"
                             " l.cfdet_qty_received AS r, l.cfdet_price AS p, %1 AS t, l.cfdet_ant_del_date,"
                             " h.cfhdr_supplier, h.cfhdr_date, h.cfhdr_store, s.sup_name, s.sup_currency, v.ivprod_desc_1"
                             " FROM cfdet l JOIN cfhdr h ON h.cfhdr_doc = l.cfdet_doc"
                             " AND h.cfhdr_order_number = l.cfdet_order_number"
                             " LEFT JOIN sup s ON s.sup_code = h.cfhdr_supplier"
                             " LEFT JOIN ivprod v ON v.ivprod_line_code = l.cfdet_line_code"
                             " AND v.ivprod_item_code = l.cfdet_item_code"
                             " WHERE %2 ORDER BY %3")
                  .arg(d.MoneyCount(QStringLiteral("COALESCE(l.cfdet_total, 0)")), where, order));
  q.Open();
  TListSums s;
  for (; !q.Eof(); q.Next()) {
    const double o = q.AsFloat(QStringLiteral("o")), r = q.AsFloat(QStringLiteral("r"));
    const double p = q.AsFloat(QStringLiteral("p"));
    // By purchase order a line of quantity 0 or less adds nothing.
    ++s.rows;
    if (arrangement == TOpenOrderArrangement::ByOrder && o <= 0) continue;
    s.sums[kSumReceived] += Currency::FromDouble(r).Count();
    s.sums[kSumOrdered] += Currency::FromDouble(o).Count();
    s.sums[kSumTotal] += q.AsMoneyCount(QStringLiteral("t"));
    s.sums[kSumTotalReceived] += Currency::FromDouble(p * r).Count();
    s.sums[kSumToReceive] += Currency::FromDouble(o - r).Count();
  }
  return s;
}

void Generate(Database& db, const TOptions& o, int orders) {
  QElapsedTimer t;
  t.start();
  GenerateCompany(db, o.company);
  TGeneratedPurchasing p;
  p.Orders = orders;
  GeneratePurchasing(db, p);
  std::printf("generated %d suppliers, %d orders in %.1f s\n", o.company.Suppliers, orders, Seconds(t));
  std::fflush(stdout);
}

// The report by supplier to PDF: its time and the peak memory while it is
// written.
void ReportToPdf(Database& db, const TBenchFolder& dir, int orders) {
  Topenpolist_qrfrm2 report;
  report.SetHeader(QStringLiteral("1"), QStringLiteral("BENCH"));
  const QString pdf = dir.FilePath(QStringLiteral("orders.pdf"));
  ResetPeakMemory();
  QString error;
  bool written = false;
  QElapsedTimer t;
  t.start();
  report.Run(db, TOpenOrderOptions{}, [&](TReport& r) { written = ExportReportPdf(r, pdf, &error); });
  std::printf("%-7s %6d orders, report by supplier to PDF: %s in %.1f s (%lld kB); peak memory %ld MB\n",
              dir.BackendName(), orders, written ? "written" : qPrintable(error), Seconds(t),
              static_cast<long long>(QFileInfo(pdf).size() / 1024), MemoryKb("VmHWM:") / 1024);
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  LinkSection.UserName = QStringLiteral("BENCH");
  {
    const TBenchFolder dir(config, o.folder, "openpolist-small");
    Database db(config, dir.Path());
    Generate(db, o, o.smallOrders);
    ReportToPdf(db, dir, o.smallOrders);
  }
  const TBenchFolder dir(config, o.folder, "openpolist-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  Generate(db, o, o.orders);
  // Before the comparisons, whose queries hold their whole results.
  ReportToPdf(db, dir, o.orders);
  for (const auto& [what, arrangement] : {std::pair{"by product", TOpenOrderArrangement::ByProduct},
                                          std::pair{"by supplier", TOpenOrderArrangement::BySupplier},
                                          std::pair{"by purchase order", TOpenOrderArrangement::ByOrder}}) {
    double selection = 1e18, query = 1e18;
    TListSums bySelection, byQuery;
    qint64 statements = 0;
    ResetPeakMemory();
    for (int r = 0; r < o.repeat; ++r) {
      const qint64 before = DbStatementsSent();
      selection = std::min(selection, TimeMs([&] { bySelection = BySelection(db, arrangement); }));
      statements = DbStatementsSent() - before;
      query = std::min(query, TimeMs([&] { byQuery = ByQuery(db, arrangement); }));
    }
    std::printf("%-7s %-18s %lld rows, selection %.0f ms (%lld statements), query %.0f ms, ratio %.2f (goal 2), %s; "
                "peak memory %ld MB\n",
                name, what, static_cast<long long>(bySelection.rows), selection, static_cast<long long>(statements),
                query, selection / query, bySelection == byQuery ? "same rows and sums" : "ROWS OR SUMS DIFFER",
                MemoryKb("VmHWM:") / 1024);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--orders")) o.orders = std::max(1, v.toInt());
        else if (k == QLatin1String("--small-orders")) o.smallOrders = std::max(1, v.toInt());
        else if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: openpolist_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--small-orders N] [--repeat N] "
      "[--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
