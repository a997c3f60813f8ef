// The purchase statistics display on the generated company (10,000
// suppliers, 50,000 products: 50,000 `sastatsp` rows), on each backend,
// through Tbuystats_dm and the grid's model, against the same statements
// run raw:
//  - the "Supplier/Product" tab opened and its first 200 rows read with the
//    supplier's and the product's names and the yearly totals (raw: the
//    count and one join with the sums);
//  - the twelve monthly totals over all its rows, as the chart sums them
//    (raw: one SUM per month).
// Prints both times of each, their ratio and the statements sent.
//
//   buystats_bench [--backend sqlite|pg|both] [--suppliers N] [--products N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/posting/company_bench.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/buystats/buystats_dm.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany company{10000, 0};
  TGeneratedPurchasing purchasing{.Stores = 1, .Products = 50000, .Orders = 1000};
  QString folder = QDir::tempPath();
};

constexpr int kRows = 200;
constexpr int kRepeats = 5;

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void Report(const char* backend, const char* step, double layer, qint64 layerStatements, double raw, qint64 rawStatements) {
  std::printf("%-7s %-40s Tbuystats_dm %8.2f ms (%4lld statements), raw SQL %8.2f ms (%4lld), ratio %.2f\n", backend,
              step, layer, static_cast<long long>(layerStatements), raw, static_cast<long long>(rawStatements),
              layer / raw);
  std::fflush(stdout);
}

void ReadRows(TDBGridModel& model, int rows) {
  for (int r = 0; r < std::min(rows, model.rowCount()); ++r)
    for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
}

QString Terms(const char* field, const char* joiner) {
  QStringList terms;
  for (int m = 1; m <= 12; ++m) terms << QStringLiteral("%1%2").arg(QLatin1String(field)).arg(m);
  return terms.join(QLatin1String(joiner));
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "buystats-bench");
  const char* name = dir.BackendName();
  {
    Database db(config, dir.Path());
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    GeneratePurchasing(db, o.purchasing);
    std::printf("%-7s generated %d suppliers, %d products (sastatsp rows) in %.1f s\n", name, o.company.Suppliers,
                o.purchasing.Products, Ms(t) / 1000);
    std::fflush(stdout);
  }

  Tbuystats_dm dm(nullptr);
  dm.Connect(config, dir.Path(), true);
  for (Table* table : dm.Tables()) table->Open();
  dm.TablesChanged();
  dm.Setup();
  const TSqlDialect& dialect = dm.Db()->Dialect();
  // Raw: the count, then the first rows by supplier with both names and
  // the yearly sums, in one join.
  Query count(*dm.Db(), QStringLiteral("SELECT COUNT(*) AS n FROM sastatsp"));
  Query rows(*dm.Db(),
             QStringLiteral("SELECT s.supplier, sup.sup_name, s.line_code, s.item_code, p.ivprod_desc_1, %1 AS totcost, "
                            "%2 AS totqty FROM sastatsp s LEFT JOIN sup ON sup.sup_code = s.supplier LEFT JOIN ivprod p "
                            "ON p.ivprod_line_code = s.line_code AND p.ivprod_item_code = s.item_code "
                            "ORDER BY s.supplier, s.line_code, s.item_code LIMIT %3")
                 .arg(dialect.MoneyCount(QStringLiteral("COALESCE(") + Terms("s.cost", ",0)+COALESCE(") + QStringLiteral(",0)")),
                      QStringLiteral("COALESCE(") + Terms("s.qty", ",0)+COALESCE(") + QStringLiteral(",0)"))
                 .arg(kRows));
  QStringList sums;
  for (int m = 1; m <= 12; ++m) sums << dialect.MoneyCount(QStringLiteral("SUM(cost%1)").arg(m)) + QStringLiteral(" AS m%1").arg(m);
  Query totals(*dm.Db(), QStringLiteral("SELECT %1 FROM sastatsp").arg(sums.join(QLatin1Char(','))));

  double layer = 0, raw = 0;
  qint64 layerStatements = 0, rawStatements = 0;
  QElapsedTimer t;
  for (int i = 0; i < kRepeats; ++i) {
    TDBGridModel grid;
    grid.SetColumns({QStringLiteral("Supplier"), QStringLiteral("supname"), QStringLiteral("Line_code"),
                     QStringLiteral("Item_code"), QStringLiteral("totcost"), QStringLiteral("totqty")});
    dm.ShowTab(TBuystatsTab::Suppliers);
    qint64 s = DbStatementsSent();
    t.start();
    dm.ShowTab(TBuystatsTab::SupplierProduct);
    grid.SetDataSource(dm.Source(TStatsKind::SupplierProducts));
    ReadRows(grid, kRows);
    layer += Ms(t);
    layerStatements += DbStatementsSent() - s;
    grid.SetDataSource(nullptr);
    s = DbStatementsSent();
    t.start();
    count.Open();
    rows.Open();
    for (; !rows.Eof(); rows.Next()) rows.AsString(QStringLiteral("sup_name"));
    raw += Ms(t);
    rawStatements += DbStatementsSent() - s;
  }
  Report(name, "Supplier/Product opened, 200 rows", layer / kRepeats, layerStatements / kRepeats, raw / kRepeats,
         rawStatements / kRepeats);

  layer = raw = 0;
  layerStatements = rawStatements = 0;
  double check = 0;
  for (int i = 0; i < kRepeats; ++i) {
    qint64 s = DbStatementsSent();
    t.start();
    const TMonthValues v = dm.SumAllRows(TBuystatsTab::SupplierProduct, false);
    layer += Ms(t);
    layerStatements += DbStatementsSent() - s;
    check += v[0].value_or(0);
    s = DbStatementsSent();
    t.start();
    totals.Open();
    raw += Ms(t);
    rawStatements += DbStatementsSent() - s;
    check -= static_cast<double>(totals.AsMoneyCount(QStringLiteral("m1"))) / 10000;
  }
  Report(name, "monthly totals over all rows", layer / kRepeats, layerStatements / kRepeats, raw / kRepeats,
         rawStatements / kRepeats);
  if (std::abs(check) > 0.01) std::printf("%-7s the totals differ from the raw SUM by %.2f\n", name, check);

  dm.Disconnect();
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--products")) o.purchasing.Products = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: buystats_bench [--backend sqlite|pg|both] [--suppliers N] [--products N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
