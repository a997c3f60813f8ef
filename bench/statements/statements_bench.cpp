// Account statements on the generated company of bench/posting (10,000
// clients and 1,000,000 receivables rows by default):
// - the model for every client (rows, running balances, buckets, interest
//   at 12 %, totals) against one hand-written query (window sums, each
//   invoice's first date) that gives the same sums per client, checked
//   equal;
// - one client's statement laid out to its first page (a preview's wait);
// - the whole run to PDF, and a run of 1,000 clients, with their peak
//   memory;
// - the e-mail run of 500 clients to a listener of the bench's own, against
//   the same statements written and sent without the run
//   (statements_mail_bench.h).
// Prints the times (best of --repeat; the first run on a connection apart),
// the ratio and the memory.
//
//   statements_bench [--backend sqlite|pg|both] [--clients N] [--car-rows N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>

#include "bench/posting/company_bench.h"
#include "bench/statements/statements_mail_bench.h"
#include "receivables/custstmt/custstmt_qrfrm.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

const std::array<int, 4> kLimits{30, 60, 90, 120};
const Currency kRate = Currency::Parse(QStringLiteral("12"));

// Per client: the sum of the amounts, of the running balances, of the
// interest, and the five buckets (counts of 1/10000).
using TSums = std::array<qint64, 8>;
using TSumsByClient = QHash<QString, TSums>;

TStatementOptions Options(const QDate& printDate) {
  TStatementOptions o;
  o.PrintDate = printDate;
  o.PrintDateText = printDate.toString(QStringLiteral("dd/MM/yyyy"));
  o.Rate = kRate;
  o.Limits = kLimits;
  return o;
}

TSumsByClient ByModel(Database& db, const TStatementOptions& options) {
  TSumsByClient sums;
  StatementEngine engine(db, options);
  engine.Start();
  while (const TStatementClient* c = engine.Next()) {
    if (c->Rows.empty()) continue;
    TSums& s = sums[c->Code];
    s = {};
    for (const TStatementRow& r : c->Rows) {
      s[0] += r.Converted.Count();
      s[1] += r.Balance.Count();
      s[2] += r.Interest.Count();
    }
    for (int k = 0; k < 5; ++k) s[3 + k] = c->Buckets[static_cast<size_t>(k)].Count();
  }
  return sums;
}

// The same statements in one statement: the rows kept up to the print date
// with their running balance in key order and their invoice's first date
// among them; an invoice row past due earns base x rate x days / 36,500 in
// cents (base: the invoice's rows of every date); sums per client.
TSumsByClient ByQuery(Database& db, const QDate& printDate) {
  const bool pg = db.Backend() == TDbBackend::PostgreSQL;
  const TSqlDialect& d = db.Dialect();
  auto days = [&](const QString& from) {
    return pg ? QStringLiteral("(CAST(:d AS date) - %1)").arg(from)
              : QStringLiteral("CAST(julianday(:d) - julianday(%1) AS INTEGER)").arg(from);
  };
  QString buckets;
  for (int k = 1; k <= 5; ++k) {
    const QString when = k == 1   ? QStringLiteral("age <= %1").arg(kLimits[0])
                         : k == 5 ? QStringLiteral("age > %1").arg(kLimits[3])
                                  : QStringLiteral("age > %1 AND age <= %2").arg(kLimits[k - 2]).arg(kLimits[k - 1]);
    buckets += QStringLiteral(", SUM(CASE WHEN %1 THEN a ELSE 0 END) AS b%2").arg(when).arg(k);
  }
  const qint64 denominator = 36500LL * Currency::kScale * 100;
  const QString interest =
      QStringLiteral("CASE WHEN t = '1' AND du IS NOT NULL AND du < :d AND base > 0 THEN "
                     "((base * %1 * %2 + %3) / %4) * 100 ELSE 0 END")
          .arg(kRate.Count())
          .arg(days(QStringLiteral("du")))
          .arg(denominator / 2)
          .arg(denominator);
  const QString key = QStringLiteral("%1, %2, r.dt, %3")
                          .arg(d.ByteOrder(QStringLiteral("r.i")), d.ByteOrder(QStringLiteral("r.ref")),
                               d.ByteOrder(QStringLiteral("r.t")));
  const QString firstKey = QStringLiteral("%1, r.dt, %2").arg(d.ByteOrder(QStringLiteral("r.ref")), d.ByteOrder(QStringLiteral("r.t")));
  const QString sql =
      QStringLiteral(
          "WITH r AS (SELECT car_client AS c, car_invoice AS i, car_ref AS ref, car_date AS dt, car_type AS t, "
          "car_du_date AS du, %1 AS a FROM car), "
          "b AS (SELECT c, i, CAST(SUM(a) AS BIGINT) AS base FROM r GROUP BY c, i), "
          "k AS (SELECT r.c, r.t, r.du, r.a, b.base, "
          "SUM(r.a) OVER (PARTITION BY r.c ORDER BY %2 ROWS UNBOUNDED PRECEDING) AS bal, "
          "FIRST_VALUE(r.dt) OVER (PARTITION BY r.c, r.i ORDER BY %3) AS f "
          "FROM r JOIN b ON b.c = r.c AND b.i = r.i WHERE r.dt IS NULL OR r.dt <= :d), "
          "g AS (SELECT c, a, bal, %4 AS age, %5 AS interest, t FROM k) "
          "SELECT c, SUM(a) AS s0, SUM(bal) AS s1, SUM(interest) AS s2%6 FROM g GROUP BY c ORDER BY c")
          .arg(d.MoneyCount(QStringLiteral("car_amount")), key, firstKey, days(QStringLiteral("f")), interest, buckets);
  Query q(db, sql);
  q.SetParam(QStringLiteral("d"), printDate);
  q.Open();
  TSumsByClient sums;
  for (; !q.Eof(); q.Next()) {
    TSums& s = sums[q.AsString(QStringLiteral("c"))];
    for (int k = 0; k < 3; ++k) s[static_cast<size_t>(k)] = q.AsInteger(QStringLiteral("s%1").arg(k));
    for (int k = 1; k <= 5; ++k) s[static_cast<size_t>(2 + k)] = q.AsInteger(QStringLiteral("b%1").arg(k));
  }
  return sums;
}

// A statement layout of a header (client, page), one line per row and a
// footer of totals.
void WriteBenchLayout(Database& db) {
  std::vector<TLayoutRow> rows;
  auto add = [&](const char* field, const char* band, double line, double pos, int width = 0) {
    rows.push_back({0, QString::fromLatin1(field), QString::fromLatin1(band), line, pos, TLayoutFont{9, 0, width}});
  };
  add("STATEMENT", "H", 0.3, 3);
  add("08", "H", 0.8, 0.5);
  add("09", "H", 1.0, 0.5);
  add("34", "H", 0.8, 6);
  add("18", "D", 0, 0.5);
  add("19", "D", 0, 1.5);
  add("20", "D", 0, 3, 96);
  add("21", "D", 0, 4, 96);
  add("23", "D", 0, 5.5, 96);
  for (int k = 0; k < 5; ++k) add(QByteArray::number(26 + k).constData(), "F", 0.2, 0.3 + 1.2 * k, 100);
  add("31", "F", 0.6, 5.1, 100);
  WriteLayout(db, StatementLayoutTables(), TLayoutPage{11, 8.5, 1.5, 7.5, 1.0}, rows);
}

TStatementRun Run(const QDate& printDate, const QString& from, const QString& to) {
  TStatementRun run;
  run.Options = Options(printDate);
  run.Options.FromClient = from;
  run.Options.ToClient = to;
  return run;
}

void RunBackend(const TDbConfig& config, const TCompanyBenchOptions& o) {
  const TBenchFolder dir(config, o.folder, "statements-bench");
  const char* name = dir.BackendName();
  QElapsedTimer connect;
  connect.start();
  Database db(config, dir.Path());
  const double connectMs = static_cast<double>(connect.nsecsElapsed()) / 1e6;
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  WriteBenchLayout(db);
  const int clients = o.size.Receivables.Clients;
  std::printf("%-7s generated %d clients, %d car rows in %.1f s (connection %.0f ms)\n", name, clients,
              o.size.Receivables.CarRows, Seconds(gen), connectMs);
  std::fflush(stdout);

  const QDate printDate = QDate::currentDate();
  TSumsByClient byModel, byQuery;
  double model = 1e9, query = 1e9, firstModel = 0, firstQuery = 0;
  ResetPeakMemory();
  for (int r = 0; r < o.repeat; ++r) {
    const double m = TimeMs([&] { byModel = ByModel(db, Options(printDate)); });
    const double q = TimeMs([&] { byQuery = ByQuery(db, printDate); });
    if (r == 0) {
      firstModel = m;
      firstQuery = q;
    }
    model = std::min(model, m);
    query = std::min(query, q);
  }
  std::printf("%-7s statements of every client: %lld clients, model %.0f ms, query %.0f ms, ratio %.2f (goal 2), "
              "%s; first run model %.0f ms, query %.0f ms; peak memory %ld MB\n",
              name, static_cast<long long>(byModel.size()), model, query, model / query,
              byModel == byQuery ? "same sums" : "SUMS DIFFER", firstModel, firstQuery, MemoryKb("VmHWM:") / 1024);
  std::fflush(stdout);

  // One client's statement to its first page, as a preview shows it.
  const QString one = GeneratedClientCode(clients / 2);
  double firstPage = 1e9;
  for (int r = 0; r < o.repeat; ++r)
    firstPage = std::min(firstPage, TimeMs([&] {
                           Tcuststmt_qrfrm1 report(db, db, Run(printDate, one, one));
                           report.QuickRep1BeforePrint();
                           LayoutReport(report.Report(), [](TReportPage&) { return false; });
                         }));
  std::printf("%-7s one client's first page: %.1f ms (goal 100)\n", name, firstPage);
  std::fflush(stdout);

  // The runs to PDF: 1,000 clients, then all of them.
  const int some = std::min(1000, clients);
  long peaks[2] = {0, 0};
  for (int part = 0; part < 2; ++part) {
    const QString to = part == 0 ? GeneratedClientCode(some - 1) : QString();
    const QString pdf = dir.FilePath(QStringLiteral("statements%1.pdf").arg(part));
    ResetPeakMemory();
    const long before = MemoryKb("VmRSS:");
    QString error;
    bool written = false;
    QElapsedTimer t;
    t.start();
    {
      Tcuststmt_qrfrm1 report(db, db, Run(printDate, QString(), to));
      report.QuickRep1BeforePrint();
      written = ExportReportPdf(report.Report(), pdf, &error);
    }
    peaks[part] = MemoryKb("VmHWM:");
    std::printf("%-7s %d clients to PDF: %s in %.1f s (%lld kB); peak memory %ld MB (%ld MB before)\n", name,
                part == 0 ? some : clients, written ? "written" : qPrintable(error), Seconds(t),
                static_cast<long long>(QFileInfo(pdf).size() / 1024), peaks[part] / 1024, before / 1024);
    std::fflush(stdout);
  }
  std::printf("%-7s peak memory of every client over 1,000 clients: %+ld MB (goal within 30)\n", name,
              (peaks[1] - peaks[0]) / 1024);
  std::fflush(stdout);

  RunStatementMailBench(db, dir.Path(), name, Options(printDate), o.repeat);
}

}  // namespace

int main(int argc, char** argv) {
  TCompanyBenchOptions o;
  // The payables side of the generated company is not used here.
  o.size.Suppliers = 10;
  o.size.CapRows = 10;
  return CompanyBenchMain(argc, argv, o,
                          "usage: statements_bench [--backend sqlite|pg|both] [--clients N] [--car-rows N] "
                          "[--repeat N] [--folder DIR]",
                          [&](const TDbConfig& config) { RunBackend(config, o); });
}
