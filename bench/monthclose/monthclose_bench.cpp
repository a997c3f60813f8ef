// The end of the receivables month (TMonthClose) on the generated company
// of bench/posting (10,000 clients and 1,000,000 receivables rows by
// default, history kept, every row dated before the end of the month),
// against hand-written SQL that does the same work in one transaction: the
// purge as one grouped query, INSERT INTO carh ... SELECT, DELETE and three
// UPDATEs. Between runs the purged rows go back from carh into car. Prints
// both times (best of --repeat), the ratio, how long the procedure's
// atomic write held the database (what posting stations wait for), the
// rows purged and the process's peak memory.
//
//   monthclose_bench [--backend sqlite|pg|both] [--clients N] [--car-rows N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bench/posting/company_bench.h"
#include "receivables/common/month_close.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

const QDate kEndOfMonth(2023, 12, 31);


int Count(Database& db, const char* table) {
  Query q(db, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
  q.Open();
  return static_cast<int>(q.AsInteger(QStringLiteral("n")));
}

// The purged rows back into car, the period and the history flag as at
// the start.
void Restore(Database& db) {
  TAtomicWrite scope(db);
  const QString fields = QStringLiteral("car_client, car_invoice, car_ref, car_date, car_type, car_seq, car_du_date, car_amount, "
                                        "car_memo, car_slsm, car_pro_tax, car_fed_tax, car_user, car_stamp");
  Query(db, QStringLiteral("INSERT INTO car (%1) SELECT %1 FROM carh").arg(fields)).ExecSql();
  Query(db, QStringLiteral("DELETE FROM carh")).ExecSql();
  Query ctrl(db, QStringLiteral("UPDATE ctrl SET ctrl_ar_period = 3, ctrl_periods = 12, ctrl_ar_histo = :yes"));
  ctrl.SetParam(QStringLiteral("yes"), true);
  ctrl.ExecSql();
  scope.Commit();
}

// The same work by hand, in one transaction.
void HandWritten(Database& db) {
  const TSqlDialect& dialect = db.Dialect();
  const QString condition = QStringLiteral(
      "car_date <= :d AND (car_client, car_invoice) IN (SELECT car_client, car_invoice FROM ("
      "SELECT car_client, car_invoice, SUM(car_amount) AS total, MAX(car_invoice) OVER (PARTITION BY car_client) AS last_invoice "
      "FROM car WHERE car_date <= :d GROUP BY car_client, car_invoice) g "
      "WHERE total = 0 OR (car_invoice <> last_invoice AND total > :minus AND total < :cent))");
  const QString fields = QStringLiteral("car_client, car_invoice, car_ref, car_date, car_type, car_seq, car_du_date, car_amount, "
                                        "car_memo, car_slsm, car_pro_tax, car_fed_tax, car_user, car_stamp");
  TAtomicWrite scope(db);
  for (const QString& sql : {QStringLiteral("INSERT INTO carh (%1) SELECT %1 FROM car WHERE %2").arg(fields, condition),
                             QStringLiteral("DELETE FROM car WHERE %1").arg(condition)}) {
    Query q(db, sql);
    q.SetParam(QStringLiteral("d"), kEndOfMonth);
    q.SetParam(QStringLiteral("cent"), dialect.MoneyValue(100));
    q.SetParam(QStringLiteral("minus"), dialect.MoneyValue(-100));
    q.ExecSql();
  }
  for (const char* sql : {"UPDATE cli SET cli_sales_mth = :zero", "UPDATE slsm SET slsm_vente_mois = :zero"}) {
    Query q(db, QString::fromLatin1(sql));
    q.SetParam(QStringLiteral("zero"), dialect.MoneyValue(0));
    q.ExecSql();
  }
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_ar_period = ctrl_ar_period + 1 WHERE ctrl_ar_period < ctrl_periods")).ExecSql();
  scope.Commit();
}

void RunBackend(const TDbConfig& config, const TCompanyBenchOptions& o) {
  const TBenchFolder dir(config, o.folder, "monthclose-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  Restore(db);
  const int rows = Count(db, "car");
  std::printf("%-7s generated %d clients, %d car rows in %.1f s\n", name, o.size.Receivables.Clients, rows, Seconds(gen));
  std::fflush(stdout);

  TTestWait wait(2);
  double procedure = 1e9, hand = 1e9;
  qint64 held = 0;
  int purged = 0, handPurged = 0;
  for (int r = 0; r < o.repeat; ++r) {
    QElapsedTimer t;
    t.start();
    const TMonthCloseResult result = TMonthClose(db).Run(kEndOfMonth, wait);
    const double took = Seconds(t);
    if (took < procedure) {
      procedure = took;
      held = result.WriteMs;
    }
    purged = result.PurgedRows;
    Restore(db);
    t.start();
    HandWritten(db);
    hand = std::min(hand, Seconds(t));
    handPurged = rows - Count(db, "car");
    Restore(db);
  }
  std::printf("%-7s %d of %d rows purged (by hand: %d): procedure %.2f s, hand-written SQL %.2f s, ratio %.2f (goal 2)\n", name,
              purged, rows, handPurged, procedure, hand, procedure / hand);
  std::printf("%-7s the atomic write held the database %.2f s; peak memory %ld MB\n", name, static_cast<double>(held) / 1000,
              MemoryKb("VmHWM:") / 1024);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TCompanyBenchOptions o;
  // The payables side of the generated company is not used here.
  o.size.Suppliers = 10;
  o.size.CapRows = 10;
  return CompanyBenchMain(argc, argv, o,
                          "usage: monthclose_bench [--backend sqlite|pg|both] [--clients N] [--car-rows N] [--repeat N] "
                          "[--folder DIR]",
                          [&](const TDbConfig& config) { RunBackend(config, o); });
}
