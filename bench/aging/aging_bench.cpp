// The aging of supplier accounts (AgingEngine) on the generated company of
// bench/posting (10,000 suppliers and 1,000,000 payables rows by default):
// the summary aging for today and for a past date, each against one
// hand-written query (window functions) that gives the same six sums per
// supplier, checked equal; then the detailed report laid out to PDF. Prints
// the times (best of --repeat), the ratios, and the peak memory of each step.
//
//   aging_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>

#include "bench/posting/company_bench.h"
#include "payables/vendaging/vendaging_dm.h"
#include "payables/vendaging/vendaging_qrfrm.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

const std::array<int, 5> kLimits{30, 60, 90, 120, 150};

using TSumsBySupplier = QHash<QString, std::array<qint64, 6>>;

TAgingOptions AgingOptions(const QDate& reportDate) {
  TAgingOptions o;
  o.ReportDate = reportDate;
  o.Limits = kLimits;
  o.TypeTexts = {"Inv", "Pmt", "Adj", "Dr", "Cr"};
  return o;
}

TSumsBySupplier ByEngine(Database& db, const TAgingOptions& options) {
  TSumsBySupplier sums;
  AgingEngine engine(db, options);
  engine.Start();
  while (const TAgingSupplier* s = engine.NextPrinted()) {
    std::array<qint64, 6>& row = sums[s->Code];
    for (int k = 0; k < 6; ++k) row[k] = s->Sums[k].Count();
  }
  return sums;
}

// The same aging in one statement: each row's reference date is the first
// of its invoice's rows in key order, its column by the limits; the sums per
// supplier, then the zero-balance test on the current balance (today) or on
// the sum.
TSumsBySupplier ByQuery(Database& db, const QDate& reportDate, bool today) {
  const bool pg = db.Backend() == TDbBackend::PostgreSQL;
  const TSqlDialect& dialect = db.Dialect();
  const QString age = pg ? QStringLiteral("(CAST(:d AS date) - f)") : QStringLiteral("CAST(julianday(:d) - julianday(f) AS INTEGER)");
  QString columns;
  for (int k = 1; k <= 5; ++k) {
    const QString when = k == 1   ? QStringLiteral("age <= %1").arg(kLimits[0])
                         : k == 5 ? QStringLiteral("age > %1").arg(kLimits[3])
                                  : QStringLiteral("age > %1 AND age <= %2").arg(kLimits[k - 2]).arg(kLimits[k - 1]);
    columns += QStringLiteral(", %1 AS c%2").arg(dialect.MoneyCount(QStringLiteral("SUM(CASE WHEN %1 THEN a ELSE 0 END)").arg(when))).arg(k);
  }
  const QString sql = QStringLiteral(
                          "WITH r AS (SELECT cap_supplier AS s, cap_amount AS a, FIRST_VALUE(cap_date) OVER "
                          "(PARTITION BY cap_supplier, cap_invoice ORDER BY cap_ref, cap_date, cap_type) AS f "
                          "FROM cap WHERE cap_date IS NULL OR cap_date <= :d), "
                          "g AS (SELECT s, a, %1 AS age FROM r), "
                          "t AS (SELECT s, %2 AS c0%3 FROM g GROUP BY s) "
                          "SELECT t.* FROM t JOIN sup ON sup.sup_code = t.s WHERE %4 ORDER BY t.s")
                          .arg(age, dialect.MoneyCount(QStringLiteral("SUM(a)")), columns,
                               today ? QStringLiteral("sup.sup_current_bal <> 0") : QStringLiteral("t.c0 <> 0"));
  Query q(db, sql);
  q.SetParam(QStringLiteral("d"), reportDate);
  q.Open();
  TSumsBySupplier sums;
  for (; !q.Eof(); q.Next()) {
    std::array<qint64, 6>& row = sums[q.AsString(QStringLiteral("s"))];
    for (int k = 0; k < 6; ++k) row[k] = q.AsInteger(QStringLiteral("c%1").arg(k));
  }
  return sums;
}

void RunBackend(const TDbConfig& config, const TCompanyBenchOptions& o) {
  const TBenchFolder dir(config, o.folder, "aging-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  std::printf("%-7s generated %d suppliers, %d cap rows in %.1f s\n", name, o.size.Suppliers, o.size.CapRows, Seconds(gen));
  std::fflush(stdout);

  const QDate today = QDate::currentDate();
  for (const auto& [what, date] : {std::pair{"today", today}, std::pair{"past date", QDate(2023, 7, 1)}}) {
    double engine = 1e9, query = 1e9;
    TSumsBySupplier byEngine, byQuery;
    ResetPeakMemory();
    for (int r = 0; r < o.repeat; ++r) {
      engine = std::min(engine, TimeMs([&] { byEngine = ByEngine(db, AgingOptions(date)); }));
      query = std::min(query, TimeMs([&] { byQuery = ByQuery(db, date, date == today); }));
    }
    std::printf("%-7s summary aging, %s: %lld suppliers, engine %.0f ms, query %.0f ms, ratio %.2f (goal 2), %s; peak memory %ld MB\n",
                name, what, static_cast<long long>(byEngine.size()), engine, query, engine / query,
                byEngine == byQuery ? "same sums" : "SUMS DIFFER", MemoryKb("VmHWM:") / 1024);
    std::fflush(stdout);
  }

  Tvendaging_qrfrm report;
  report.SetColumnNames({"Current", "31-60", "61-90", "91-120", "Older"});
  report.SetHeader(QStringLiteral("Bench"), QStringLiteral("BENCH"));
  const QString pdf = dir.FilePath(QStringLiteral("aging.pdf"));
  ResetPeakMemory();
  QString error;
  bool written = false;
  QElapsedTimer t;
  t.start();
  report.Run(db, AgingOptions(today), false, [&](TReport& r) { written = ExportReportPdf(r, pdf, &error); });
  std::printf("%-7s detailed report to PDF: %s in %.1f s (%lld kB); peak memory %ld MB\n", name,
              written ? "written" : qPrintable(error), Seconds(t), static_cast<long long>(QFileInfo(pdf).size() / 1024),
              MemoryKb("VmHWM:") / 1024);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TCompanyBenchOptions o;
  // The receivables side of the generated company is not used here.
  o.size.Receivables.Clients = 10;
  o.size.Receivables.CarRows = 10;
  return CompanyBenchMain(argc, argv, o,
                          "usage: aging_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] "
                          "[--folder DIR]",
                          [&](const TDbConfig& config) { RunBackend(config, o); });
}
