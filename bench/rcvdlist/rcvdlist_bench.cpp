// The list of orders received on the generated company (10,000 suppliers,
// 100,000 orders, the receipts of those received): the report's rows and
// its two sums through the selection (TReceivedOrderSelection), against one
// hand-written query giving the same rows and sums (checked); the report
// written to PDF, with its peak memory, on a company of --small-orders
// orders (10,000) and on the full one; and the one-order entry for
// --one-orders orders (1,000) against the same query per order. Prints the
// times (best of --repeat), the ratios, the statements the selection
// sends, and the memory.
//
//   rcvdlist_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--small-orders N] [--one-orders N]
//                  [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/common/received_orders.h"
#include "purchasing/common/received_orders_report.h"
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
  int oneOrders = 1000;
  int repeat = 1;
};

// The printed lines and the sums of the costs ordered and received (in
// 1/10000).
struct TListSums {
  qint64 rows = 0, ordered = 0, received = 0;
  bool operator==(const TListSums&) const = default;
};

TListSums BySelection(Database& db, const TReceivedOrderOptions& o) {
  TReceivedOrderSelection selection(db, o);
  selection.Start();
  TListSums s;
  while (const TReceivedRow* r = selection.Next()) {
    if (!r->HasLine) continue;
    ++s.rows;
    s.ordered += r->Values.CostOrdered.Count();
    s.received += r->Values.CostReceived.Count();
  }
  return s;
}

// One statement: the received lines with their receipt's, order's and
// supplier's values and their order line's total, in the list's order.
TListSums ByQuery(Database& db, const QString& order = QString()) {
  const TSqlDialect& d = db.Dialect();
  Query q(db, QStringLiteral(
                  "SELECT r.cfrhd_packing_slip, r.cfrhd_order_number, r.cfrhd_date, r.cfhrd_date_received,"
                  " r.cfrhd_store, h.cfhdr_supplier, s.sup_name, s.sup_currency, l.cfrdet_line_code,"
                  " l.cfrdet_item_code, l.cfrdet_desc, l.cfrdet_qty_order, l.cfrdet_qty_received AS q,"
                  " l.cfrdet_price AS p, l.cfrdet_discount,"
                  " (SELECT %1 FROM cfdet o WHERE o.cfdet_doc = '2' AND o.cfdet_order_number = l.cfrdet_order_number"
                  " AND LOWER(o.cfdet_line_code) = LOWER(l.cfrdet_line_code)"
                  " AND LOWER(o.cfdet_item_code) = LOWER(l.cfrdet_item_code)"
                  " AND LOWER(o.cfdet_desc) = LOWER(l.cfrdet_desc) ORDER BY o.cfdet_line LIMIT 1) AS t"
                  " FROM cfrhd r JOIN cfhdr h ON h.cfhdr_doc = '2' AND h.cfhdr_order_number = r.cfrhd_order_number"
                  " JOIN sup s ON s.sup_code = h.cfhdr_supplier"
                  " JOIN cfrdet l ON l.cfrdet_paking_slip = r.cfrhd_packing_slip"
                  " AND COALESCE(l.cfrdet_order_number, '') <> ''"
                  " WHERE COALESCE(r.cfrhd_order_number, '') <> ''%2"
                  " ORDER BY LENGTH(r.cfrhd_order_number), r.cfrhd_order_number, r.cfrhd_packing_slip, l.cfrdet_line")
                  .arg(d.MoneyCount(QStringLiteral("o.cfdet_total")),
                       order.isEmpty() ? QString() : QStringLiteral(" AND r.cfrhd_order_number = :n")));
  if (!order.isEmpty()) q.SetParam(QStringLiteral("n"), order);
  q.Open();
  TListSums s;
  for (; !q.Eof(); q.Next()) {
    ++s.rows;
    if (!q.IsNull(QStringLiteral("t"))) s.ordered += q.AsMoneyCount(QStringLiteral("t"));
    s.received += Currency::FromDouble(q.AsFloat(QStringLiteral("p")) * q.AsFloat(QStringLiteral("q"))).Count();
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

// The report to PDF: its time and the peak memory while it is written.
void ReportToPdf(Database& db, const TBenchFolder& dir, int orders) {
  Trcvdlist_qrfrm report;
  report.SetHeader(QStringLiteral("1"), QStringLiteral("BENCH"));
  const QString pdf = dir.FilePath(QStringLiteral("received.pdf"));
  ResetPeakMemory();
  QString error;
  bool written = false;
  QElapsedTimer t;
  t.start();
  report.Run(db, TReceivedOrderOptions{}, [&](TReport& r) { written = ExportReportPdf(r, pdf, &error); });
  std::printf("%-7s %6d orders, report to PDF: %s in %.1f s (%lld kB); peak memory %ld MB\n", dir.BackendName(),
              orders, written ? "written" : qPrintable(error), Seconds(t),
              static_cast<long long>(QFileInfo(pdf).size() / 1024), MemoryKb("VmHWM:") / 1024);
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  LinkSection.UserName = QStringLiteral("BENCH");
  {
    const TBenchFolder dir(config, o.folder, "rcvdlist-small");
    Database db(config, dir.Path());
    Generate(db, o, o.smallOrders);
    ReportToPdf(db, dir, o.smallOrders);
  }
  const TBenchFolder dir(config, o.folder, "rcvdlist-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  Generate(db, o, o.orders);
  // Before the comparison, whose query holds its whole result.
  ReportToPdf(db, dir, o.orders);
  double selection = 1e18, query = 1e18;
  TListSums bySelection, byQuery;
  qint64 statements = 0;
  for (int r = 0; r < o.repeat; ++r) {
    const qint64 before = DbStatementsSent();
    selection = std::min(selection, TimeMs([&] { bySelection = BySelection(db, {}); }));
    statements = DbStatementsSent() - before;
    query = std::min(query, TimeMs([&] { byQuery = ByQuery(db); }));
  }
  std::printf("%-7s whole list: %lld lines, selection %.0f ms (%lld statements), query %.0f ms, ratio %.2f (goal 2), "
              "%s\n",
              name, static_cast<long long>(bySelection.rows), selection, static_cast<long long>(statements), query,
              selection / query, bySelection == byQuery ? "same rows and sums" : "ROWS OR SUMS DIFFER");
  std::fflush(stdout);
  // The one-order entry, order after order, against the query per order.
  QStringList numbers;
  Query n(db, QStringLiteral("SELECT DISTINCT cfrhd_order_number AS n FROM cfrhd ORDER BY 1 LIMIT %1").arg(o.oneOrders));
  for (n.Open(); !n.Eof(); n.Next()) numbers << n.AsString(QStringLiteral("n"));
  TListSums one, perOrder;
  const double entry = TimeMs([&] {
    for (const QString& number : std::as_const(numbers)) {
      const TListSums s = BySelection(db, OneOrderOptions(number));
      one.rows += s.rows, one.ordered += s.ordered, one.received += s.received;
    }
  });
  const double queries = TimeMs([&] {
    for (const QString& number : std::as_const(numbers)) {
      const TListSums s = ByQuery(db, number);
      perOrder.rows += s.rows, perOrder.ordered += s.ordered, perOrder.received += s.received;
    }
  });
  const bool same = one == perOrder;
  std::printf("%-7s one-order entry: %lld orders, %lld lines, entry %.0f ms, query per order %.0f ms, ratio %.2f "
              "(goal 2), %s\n",
              name, static_cast<long long>(numbers.size()), static_cast<long long>(one.rows), entry, queries,
              entry / queries, same ? "same rows and sums" : "ROWS OR SUMS DIFFER");
  std::fflush(stdout);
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
        else if (k == QLatin1String("--one-orders")) o.oneOrders = std::max(1, v.toInt());
        else if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: rcvdlist_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--small-orders N] "
      "[--one-orders N] [--repeat N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
