// Mailing labels on the generated company of bench/posting (10,000
// suppliers and 10,000 clients by default), three across, the name,
// address and city on lines 1 to 3, selected with a territory pattern and a
// minimum balance:
// - the label engine (selection, layout builder, report) to PDF, against
//   one hand-written query whose texts a loop draws straight onto a
//   QPdfWriter at the same places;
// - for the suppliers, then the clients, at 1,000 labels and at all of
//   them, with the peak memory of each run.
// Prints the times (best of --repeat), the ratio and the memory.
//
//   labels_bench [--backend sqlite|pg|both] [--suppliers N] [--clients N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>

#include "bench/posting/company_bench.h"
#include "payables/common/supplier_labels.h"
#include "receivables/common/client_labels.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

const QString kTerritory = QStringLiteral("N??");
const QString kMinimum = QStringLiteral("0.01");

const TLabelBoxes& Boxes() {
  static const TLabelBoxes boxes{{2, QStringLiteral("1")},
                                 {4, QStringLiteral("2")},
                                 {6, QStringLiteral("3")},
                                 {kLabelAcrossCode, QStringLiteral("3")},
                                 {kLabelLinesCode, QStringLiteral("6")},
                                 {kLabelGapCode, QStringLiteral("12")}};
  return boxes;
}

// Territories "NE1" and "NW2" in turn, which the pattern keeps, and an
// address for every party (the generated company has neither).
void AddTerritories(Database& db, const TLabelProfile& p) {
  const QString adr1 = p.Fields[3].Field;
  Query(db, QStringLiteral("UPDATE %1 SET %2 = CASE WHEN substr(%3, length(%3), 1) IN ('0','2','4','6','8') "
                           "THEN 'NE1' ELSE 'NW2' END, %4 = 'Main street'")
                .arg(p.PartyTable, p.TerritoryField, p.CodeField, adr1))
      .ExecSql();
}

// The labels through the engine, written to `pdf` (timed in `ms`); the
// labels printed, counted afterwards.
int EngineRun(Database& db, const TLabelProfile& p, const QString& to, const QString& pdf, double& ms) {
  TLabelSelection s;
  s.ToCode = to;
  s.Territory = kTerritory;
  s.Minimum = kMinimum;
  const TLabelGeometry geometry = *CheckLabelGeometry(Boxes()).Geometry;
  TLabelReport labels(db, p, Boxes(), geometry, s);
  TLayoutResult result;
  QString error;
  bool written = false;
  ms = TimeMs([&] { written = ExportReportPdf(labels.Report(), pdf, &error, &result); });
  if (!written) {
    std::printf("engine run failed: %s\n", qPrintable(error));
    return -1;
  }
  int count = 0;
  TReportDataSource& rows = *labels.Report().DataSource();
  for (rows.First(); !rows.Eof(); rows.Next()) ++count;
  return count;
}

// The same selection in one query, its texts drawn by a loop at the
// engine's places (letter, half-inch margins, three columns 0.12 inch
// apart, lines 1/6 inch apart).
int DirectRun(Database& db, const TLabelProfile& p, const QString& to, const QString& pdf) {
  const QString name = p.Fields[1].Field, adr1 = p.Fields[3].Field, city = p.Fields[5].Field;
  QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE substr(%5, 1, 1) = 'N' AND %6 >= :min")
                    .arg(name, adr1, city, p.PartyTable, p.TerritoryField, p.BalanceField);
  if (!to.isEmpty()) sql += QStringLiteral(" AND %1 <= :to").arg(p.CodeField);
  sql += QStringLiteral(" ORDER BY %1").arg(p.CodeField);
  Query q(db, sql);
  q.SetParam(QStringLiteral("min"), db.Dialect().MoneyValue(Currency::Parse(kMinimum).Count()));
  if (!to.isEmpty()) q.SetParam(QStringLiteral("to"), to);
  q.Open();
  QPdfWriter writer(pdf);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(96);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("Arial"), 10));
  const double margin = 48, column = (8.5 * 96 - 2 * margin - 2 * 0.12 * 96) / 3, band = 96, line = 16;
  const int perPage = static_cast<int>((11 * 96 - 2 * margin) / band) * 3;
  int count = 0;
  for (q.First(); !q.Eof(); q.Next(), ++count) {
    if (count > 0 && count % perPage == 0) writer.newPage();
    const int at = count % perPage;
    const double x = margin + (at % 3) * (column + 0.12 * 96) + 9.6, y = margin + (at / 3) * band;
    painter.drawText(QPointF(x, y + line + 12), q.AsString(name));
    painter.drawText(QPointF(x, y + 2 * line + 12), q.AsString(adr1));
    painter.drawText(QPointF(x, y + 3 * line + 12), q.AsString(city));
  }
  painter.end();
  return count;
}

// The generated company with one payables and three receivables rows per
// party (balances above 0 for the minimum to test, without the rows'
// generation time), and the territories.
void GenerateLabelCompany(Database& db, TGeneratedCompany size) {
  size.CapRows = size.Suppliers;
  size.Receivables.CarRows = 3 * size.Receivables.Clients;
  GenerateCompany(db, size);
  for (const TLabelProfile* p : {&SupplierLabelProfile(), &ClientLabelProfile()}) AddTerritories(db, *p);
}

void RunBackend(const TDbConfig& config, const TCompanyBenchOptions& o) {
  LinkSection.UserName = QStringLiteral("BENCH");
  const TBenchFolder dir(config, o.folder, "labels-bench");
  Database db(config, dir.Path());
  const double generated = TimeMs([&] { GenerateLabelCompany(db, o.size); });
  const char* backend = dir.BackendName();
  std::printf("%-7s generated %d suppliers, %d clients in %.1f s\n", backend, o.size.Suppliers,
              o.size.Receivables.Clients, generated / 1000);
  std::fflush(stdout);

  for (const TLabelProfile* p : {&SupplierLabelProfile(), &ClientLabelProfile()}) {
    const bool suppliers = p == &SupplierLabelProfile();
    const int all = suppliers ? o.size.Suppliers : o.size.Receivables.Clients;
    long peaks[2] = {0, 0};
    int counted[2] = {0, 0};
    for (int part = 0; part < 2; ++part) {
      const int some = std::min(1000, all);
      const QString to = part == 0 ? (suppliers ? GeneratedSupplierCode(some - 1) : GeneratedClientCode(some - 1))
                                   : QString();
      const QString enginePdf = dir.FilePath(QStringLiteral("engine%1.pdf").arg(part));
      const QString directPdf = dir.FilePath(QStringLiteral("direct%1.pdf").arg(part));
      double engine = 1e9, direct = 1e9;
      int directCount = 0;
      ResetPeakMemory();
      for (int r = 0; r < o.repeat; ++r) {
        double ms = 0;
        counted[part] = EngineRun(db, *p, to, enginePdf, ms);
        engine = std::min(engine, ms);
        if (r == 0) peaks[part] = MemoryKb("VmHWM:");
        direct = std::min(direct, TimeMs([&] { directCount = DirectRun(db, *p, to, directPdf); }));
      }
      std::printf("%-7s %s, %d labels (direct %d): engine %.0f ms (%lld kB), direct %.0f ms (%lld kB), ratio %.2f "
                  "(goal 2); peak memory of the engine %ld MB\n",
                  backend, suppliers ? "suppliers" : "clients", counted[part], directCount, engine,
                  static_cast<long long>(QFileInfo(enginePdf).size() / 1024), direct,
                  static_cast<long long>(QFileInfo(directPdf).size() / 1024), engine / direct, peaks[part] / 1024);
      std::fflush(stdout);
    }
    std::printf("%-7s %s: peak memory at %d labels %ld MB, at %d labels %ld MB (flat: %+ld MB)\n", backend,
                suppliers ? "suppliers" : "clients", counted[0], peaks[0] / 1024, counted[1], peaks[1] / 1024,
                (peaks[1] - peaks[0]) / 1024);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TCompanyBenchOptions o;
  return CompanyBenchMain(argc, argv, o,
                          "usage: labels_bench [--backend sqlite|pg|both] [--suppliers N] [--clients N] "
                          "[--repeat N] [--folder DIR]",
                          [&](const TDbConfig& config) { RunBackend(config, o); });
}
