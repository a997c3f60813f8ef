// The list of cheques to be issued on a generated company (bench/posting:
// 10,000 suppliers, 1,000,000 payables rows by default, two bank accounts,
// early-payment discounts): the list of one bank account built through the
// builder (TChequeListBuilder: suppliers, their rows, lines, cheques, words,
// one atomic write), against one hand-written SQL query that gives the same
// figures per cheque (the amount and the three slots). Prints both times
// (best of --repeat), their ratio, the statements the builder sends and
// whether the figures agree cheque by cheque.
//
//   chqlist_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "payables/chqduelist/chqduelist_dm.h"
#include "runtime/db/query.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int repeat = 3;
  QString folder = QDir::tempPath();
};

// The generated rows are dated through 2023 and due 30 days later: every
// row is due by the end of January 2024, and those due from July on fall in
// the discount window.
const QDate kPrinting(2023, 7, 1);
const QDate kDueBefore(2024, 1, 31);
constexpr int kBank = 1000;

// One cheque's figures: its supplier, amount and three slots.
struct TChequeFigures {
  QString supplier;
  qint64 amount = 0, dist1 = 0, dist2 = 0, dist3 = 0;
  bool operator==(const TChequeFigures&) const = default;
};
using TFigures = std::vector<TChequeFigures>;

// The supplier and the three slots of the query's current row.
TChequeFigures ReadSlots(const Query& q) {
  TChequeFigures c;
  c.supplier = q.AsString(QStringLiteral("supplier"));
  c.dist1 = q.AsMoneyCount(QStringLiteral("d1"));
  c.dist2 = q.AsMoneyCount(QStringLiteral("d2"));
  c.dist3 = q.AsMoneyCount(QStringLiteral("d3"));
  return c;
}

// The baseline gives the figures of each cheque and nothing else: no line
// rows, names, addresses, accounts or words, which the builder writes.
TFigures Baseline(Database& db) {
  const TSqlDialect& d = db.Dialect();
  const QString discount =
      db.Backend() == TDbBackend::SQLite
          ? QStringLiteral("CAST(ROUND(c.cap_amount * s.sup_pmt_discount / 10000.0) AS INTEGER) * 100")
          : QStringLiteral("ROUND(c.cap_amount * CAST(s.sup_pmt_discount AS numeric) / 100, 2)");
  Query q(db, QStringLiteral(
                  "SELECT supplier, %1 AS d1, %2 AS d2, %3 AS d3 FROM ("
                  " SELECT c.cap_supplier AS supplier, c.cap_invoice AS invoice, SUM(c.cap_amount) AS a,"
                  "  SUM(CASE WHEN c.cap_du_date >= :p AND c.cap_du_date <= :d THEN %4 ELSE 0 END) AS disc"
                  " FROM cap c JOIN sup s ON s.sup_code = c.cap_supplier"
                  " WHERE s.sup_bank_account = :b AND (c.cap_du_date IS NULL OR c.cap_du_date <= :d)"
                  " GROUP BY c.cap_supplier, c.cap_invoice) l"
                  " WHERE a <> 0 GROUP BY supplier"
                  " HAVING SUM(a) - SUM(CASE WHEN disc > 0 THEN disc ELSE 0 END) >= 0 ORDER BY supplier")
                  .arg(d.MoneyCount(QStringLiteral("SUM(a)")),
                       d.MoneyCount(QStringLiteral("SUM(CASE WHEN disc > 0 THEN disc - a ELSE -a END)")),
                       d.MoneyCount(QStringLiteral("SUM(CASE WHEN disc > 0 THEN -disc ELSE 0 END)")), discount));
  q.SetParam(QStringLiteral("p"), kPrinting);
  q.SetParam(QStringLiteral("d"), kDueBefore);
  q.SetParam(QStringLiteral("b"), kBank);
  q.Open();
  TFigures t;
  for (; !q.Eof(); q.Next()) {
    TChequeFigures c = ReadSlots(q);
    c.amount = c.dist1 + c.dist3;
    t.push_back(c);
  }
  return t;
}

// The built list's figures, cheque by cheque in supplier order.
TFigures Built(Database& db) {
  const TSqlDialect& d = db.Dialect();
  Query q(db, QStringLiteral("SELECT apchqh_fou AS supplier, %1 AS m, %2 AS d1, %3 AS d2, %4 AS d3 FROM apchqh"
                             " ORDER BY %5")
                  .arg(d.MoneyCount(QStringLiteral("apchqh_montant")), d.MoneyCount(QStringLiteral("apchqh_dist1")),
                       d.MoneyCount(QStringLiteral("apchqh_dist2")), d.MoneyCount(QStringLiteral("apchqh_dist3")),
                       d.ByteOrder(QStringLiteral("apchqh_fou"))));
  q.Open();
  TFigures t;
  for (; !q.Eof(); q.Next()) {
    TChequeFigures c = ReadSlots(q);
    c.amount = q.AsMoneyCount(QStringLiteral("m"));
    t.push_back(c);
  }
  return t;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqlist-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  AddGeneratedBankAccounts(db);
  AddGeneratedPaymentDiscounts(db);
  // Statistics for both sides' plans, and the tables settled as a company's
  // old rows are (their rows marked visible, the visibility map made), so
  // that neither side depends on whether the server's autovacuum has reached
  // the new tables yet, nor meets it in the middle of a run.
  VacuumAnalyze(config, dir.Path(), db.SchemaName());
  std::printf("%-7s generated %d suppliers and %d cap rows over two bank accounts, with discounts, in %.1f s\n", name,
              o.size.Suppliers, o.size.CapRows, Seconds(gen));
  std::fflush(stdout);

  TChequeListRequest request;
  request.PrintingDate = kPrinting;
  request.DueBefore = kDueBefore;
  request.Bank.Account = kBank;
  request.Bank.Slot = 1;
  double builder = 1e9, raw = 1e9;
  qint64 statements = 0;
  QString stepTimes;
  TFigures built, baseline;
  for (int r = 0; r < o.repeat; ++r) {
    TTestWait wait(2);
    QElapsedTimer t;
    const qint64 before = db.StatementCount();
    TChequeListBuilder list(db);
    QStringList steps;
    list.StepHook = [&](TChequeListStep) { steps << QString::number(Seconds(t), 'f', 3); };
    t.start();
    list.Create_cheque_list(request, wait);
    const double took = Seconds(t);
    if (took < builder) {
      builder = took;
      stepTimes = steps.join(QStringLiteral(", "));
    }
    statements = db.StatementCount() - before;
    t.start();
    baseline = Baseline(db);
    raw = std::min(raw, Seconds(t));
  }
  built = Built(db);
  Query lines(db, QStringLiteral("SELECT COUNT(*) AS n FROM apchqd"));
  lines.Open();
  std::printf("%-7s list of bank %d: %d cheques, %lld lines; builder %.3f s (%lld statements), one query %.3f s, "
              "ratio %.2f; figures per cheque %s\n",
              name, kBank, static_cast<int>(built.size()), static_cast<long long>(lines.AsInteger(QStringLiteral("n"))),
              builder, static_cast<long long>(statements), raw, builder / raw, built == baseline ? "agree" : "DIFFER");
  std::printf("%-7s builder steps done at (s): emptied, lines, cheques, negatives removed: %s\n", name,
              qPrintable(stepTimes));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  // The receivables rows are not read here.
  o.size.Receivables.Clients = 1;
  o.size.Receivables.CarRows = 0;
  int docs = 0;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, docs)) return true;
        if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: chqlist_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
