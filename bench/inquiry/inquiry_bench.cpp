// The supplier inquiry on the generated company (10,000 suppliers), one
// supplier given 20,000 more `cap` rows, on each backend, against one SQL
// query each:
//  - the statement of that supplier filled (FillStatementTable: read in
//    index order, written to the work table in one atomic write) against
//    one query giving the same running balances (a window SUM);
//  - its five aging sums (ComputeAging) against one query;
//  - a "CONTAINING" search on the name (the data module's search and the
//    first 200 rows of the list's grid) against the same SQL by hand, the
//    best of --repeat searches (5), with the statements the search sent:
//    a text 111 names hold, then one that every name holds.
// Prints both times of each and their ratio. Then the client inquiry on
// the same company's 10,000 clients (client_inquiry_bench.h), a client given
// --rows / 2 (10,000) rows and as many cylinder movements.
//
//   inquiry_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

#include "bench/inquiry/client_inquiry_bench.h"
#include "bench/inquiry/client_reprint_bench.h"
#include "bench/posting/company_gen.h"
#include "ledger/aging.h"
#include "ledger/inquiry.h"
#include "payables/common/payables_profile.h"
#include "payables/vendinquiry/vendinquiry_dm.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany company{10000, 0, {10000, 0}};
  int rows = 20000;
  int repeat = 5;
  QString folder = QDir::tempPath();
};

constexpr int kListRows = 200;
const QString kSearched = QStringLiteral("lier 77");
const QString kEveryName = QStringLiteral("lier");
const QDate kToday(2026, 4, 20);

double Ms(const QElapsedTimer& t) { return BenchMs(t); }

void Report(const char* backend, const char* step, double layer, double raw) {
  BenchReport(backend, step, layer, raw, "one SQL query");
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("inquiry-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString supplier = GeneratedSupplierCode(1);
  {
    Database db(config, dir.path());
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    AddInquiryRows(db, PayablesInquiryProfile(), supplier, o.rows);
    std::printf("%-7s generated %d suppliers, %d clients, %d rows of %s in %.1f s\n", name, o.company.Suppliers,
                o.company.Receivables.Clients, o.rows,
                qPrintable(supplier), Ms(t) / 1000);
    std::fflush(stdout);
  }

  LinkSection.SessionNo = 7;
  Tvendinquiry_dm dm(nullptr);
  dm.Connect(config, dir.path(), true);
  for (Table* table : dm.Tables()) table->Open();
  dm.TablesChanged();
  dm.Setup();
  Database& db = *dm.Db();
  const TInquiryProfile& p = PayablesInquiryProfile();
  const QString work = SessionTableName(p.workPrefix, LinkSection.SessionNo);
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  const QString text = pg ? QStringLiteral(" COLLATE \"C\"") : QString();
  QElapsedTimer t;

  // 1. The statement.
  t.start();
  const int filled = FillStatementTable(db, p, work, p.transactions, supplier);
  const double layer = Ms(t);
  Query balances(db, QStringLiteral("SELECT cap_invoice, cap_ref, cap_date, cap_type, cap_seq, SUM(cap_amount) OVER "
                                    "(ORDER BY cap_invoice%1, cap_ref%1, cap_date, cap_type%1 ROWS UNBOUNDED PRECEDING) "
                                    "AS balance FROM cap WHERE cap_supplier = :s ORDER BY cap_invoice%1, cap_ref%1, "
                                    "cap_date, cap_type%1")
                         .arg(text));
  balances.SetParam(QStringLiteral("s"), supplier);
  t.start();
  balances.Open();
  const double raw = Ms(t);
  Report(name, "statement of 20,000 rows (fill)", layer, raw);
  Table last(db, work);
  last.Open();
  last.Last();
  balances.First();
  for (int i = 1; i < balances.RecordCount(); ++i) balances.Next();
  if (filled != balances.RecordCount() ||
      last.FieldByName(QStringLiteral("Captmp_balance")).AsMoneyCount() != balances.AsMoneyCount(QStringLiteral("balance")))
    std::printf("%-7s the statement's last balance differs from the query's\n", name);

  // 2. The aging.
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  std::array<int, 4> limits = AgingLimits(ctrl, p);
  if (limits == std::array<int, 4>{}) limits = {30, 60, 90, 120};
  t.start();
  const TAgingAmounts aging = ComputeAging(db, p, supplier, limits, kToday);
  const double agingLayer = Ms(t);
  const QString age = pg ? QStringLiteral("(CAST(:today AS date) - first_date)")
                         : QStringLiteral("CAST(julianday(:today) - julianday(first_date) AS INTEGER)");
  Query sums(db, QStringLiteral("SELECT SUM(CASE WHEN age <= :d1 THEN amount ELSE 0 END) AS c1, "
                                "SUM(CASE WHEN age > :d1 AND age <= :d2 THEN amount ELSE 0 END) AS c2, "
                                "SUM(CASE WHEN age > :d2 AND age <= :d3 THEN amount ELSE 0 END) AS c3, "
                                "SUM(CASE WHEN age > :d3 AND age <= :d4 THEN amount ELSE 0 END) AS c4, "
                                "SUM(CASE WHEN age > :d4 THEN amount ELSE 0 END) AS c5 FROM (SELECT %1 AS age, amount "
                                "FROM (SELECT FIRST_VALUE(cap_date) OVER (PARTITION BY cap_invoice ORDER BY cap_ref%2, "
                                "cap_date, cap_type%2) AS first_date, cap_amount AS amount FROM cap WHERE cap_supplier = :s) "
                                "dated) aged")
                     .arg(age, text));
  sums.SetParam(QStringLiteral("s"), supplier);
  sums.SetParam(QStringLiteral("today"), kToday);
  for (int k = 0; k < 4; ++k) sums.SetParam(QStringLiteral("d%1").arg(k + 1), limits[static_cast<size_t>(k)]);
  t.start();
  sums.Open();
  Report(name, "five aging sums of 20,000 rows", agingLayer, Ms(t));
  for (int k = 0; k < 5; ++k)
    if (aging[static_cast<size_t>(k)].Count() != sums.AsMoneyCount(QStringLiteral("c%1").arg(k + 1)))
      std::printf("%-7s aging column %d differs from the query's\n", name, k + 1);

  // 3. CONTAINING on the name, the first rows of the list: a new search
  // over the list every time (another text after the first), the best of
  // --repeat runs of each side; a text that few names hold, then one that
  // every name holds.
  TDBGridModel list;
  list.SetColumns({QStringLiteral("Sup_code"), QStringLiteral("Sup_name"), QStringLiteral("Sup_tel")});
  list.SetDataSource(dm.Suppliers);
  const QString like = db.Dialect().Like(QStringLiteral("sup_name"), QStringLiteral(":p"));
  Query count(db, QStringLiteral("SELECT COUNT(*) AS n FROM sup WHERE ") + like);
  Query rows(db, QStringLiteral("SELECT sup_code, sup_name, sup_tel FROM sup WHERE %1 ORDER BY sup_code%2 LIMIT %3")
                     .arg(like, text)
                     .arg(kListRows));
  for (const auto& [searched, step] : {std::pair{kSearched, "CONTAINING on the name, 200 rows"},
                                       std::pair{kEveryName, "CONTAINING on every name, 200 rows"}}) {
    double searchLayer = 1e9, searchRaw = 1e9;
    qint64 statements = 0;
    for (int run = 0; run < o.repeat; ++run) {
      dm.Search(1, 4, QString(), kToday);  // every supplier again
      const qint64 before = DbStatementsSent();
      t.start();
      dm.Search(1, 4, searched, kToday);
      for (int r = 0; r < std::min(kListRows, list.rowCount()); ++r)
        for (int c = 0; c < list.columnCount(); ++c) list.data(list.index(r, c));
      searchLayer = std::min(searchLayer, Ms(t));
      statements = DbStatementsSent() - before;
      const QString pattern = QLatin1Char('%') + TSqlDialect::EscapeLike(searched) + QLatin1Char('%');
      t.start();
      count.SetParam(QStringLiteral("p"), pattern);
      rows.SetParam(QStringLiteral("p"), pattern);
      count.Open();
      rows.Open();
      searchRaw = std::min(searchRaw, Ms(t));
    }
    Report(name, step, searchLayer, searchRaw);
    std::printf("%-7s   the search and its list: %lld statements (the query: 2)\n", name, static_cast<long long>(statements));
  }
  list.SetDataSource(nullptr);

  dm.Disconnect();
  RunClientInquiryBench(config, dir.path(), name, o.rows / 2, o.repeat);
  RunClientReprintBench(config, dir.path(), name, o.repeat);
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--rows")) o.rows = std::max(4, v.toInt());
        else if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: inquiry_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
