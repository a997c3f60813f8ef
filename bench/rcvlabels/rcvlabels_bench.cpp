// Receipt labels on the generated company (every third order received,
// one packing slip of 1 to 8 lines each): the labels of the first packing
// slips (in text order) that hold --small (2,000) and then --labels
// (20,000) labels, one per line, built into `cftmp` (BuildReceiptLabels)
// and written to PDF through the report layer (TReceiptLabelReport, three
// across, the bar codes), against one hand-written INSERT ... SELECT
// building the same rows and a loop drawing the same texts and bars
// straight onto a QPdfWriter. Prints the times, the ratio and the peak
// memory of the engine at both sizes.
//
//   rcvlabels_bench [--backend sqlite|pg|both] [--orders N] [--labels N] [--small N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/common/receipt_labels.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_barcode.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QString folder = QDir::tempPath();
  int orders = 15000;
  int labels = 20000;
  int small = 2000;
};

// Three across, two inches high: number, product, description, unit and
// price on lines 1 to 5, the bar code below them.
const TLabelBoxes& Boxes() {
  static const TLabelBoxes boxes{{kRcvNumberCode, QStringLiteral("1")},     {kRcvProductCode, QStringLiteral("2")},
                                 {kRcvDescriptionCode, QStringLiteral("3")}, {kRcvUnitCode, QStringLiteral("4")},
                                 {kRcvPriceCode, QStringLiteral("5")},       {kRcvGapCode, QStringLiteral("12")},
                                 {kRcvBarWidthCode, QStringLiteral("1")},    {kRcvBarTopCode, QStringLiteral("105")},
                                 {kRcvBarLeftCode, QStringLiteral("10")},    {kRcvBarHeightCode, QStringLiteral("40")},
                                 {kRcvAcrossCode, QStringLiteral("3")},      {kRcvLinesCode, QStringLiteral("12")}};
  return boxes;
}

// The last packing slip, in text order, of the first slips holding at
// least `labels` lines.
QString RangeEnd(Database& db, int labels) {
  Query q(db, QStringLiteral("SELECT cfrdet_paking_slip AS s, COUNT(*) AS n FROM cfrdet GROUP BY cfrdet_paking_slip "
                             "ORDER BY %1")
                  .arg(db.Dialect().ByteOrder(QStringLiteral("cfrdet_paking_slip"))));
  q.Open();
  qint64 total = 0;
  for (; !q.Eof(); q.Next()) {
    total += q.AsInteger(QStringLiteral("n"));
    if (total >= labels) return q.AsString(QStringLiteral("s"));
  }
  return {};
}

struct TEngineRun {
  int labels = 0;
  double buildMs = 0, pdfMs = 0;
  long peakMb = 0;
};

TEngineRun EngineRun(Database& db, const QString& to, const QString& pdf) {
  TEngineRun r;
  ResetPeakMemory();
  TReceiptLabelHold hold(db);
  r.buildMs = TimeMs([&] {
    r.labels = BuildReceiptLabels(db, {.Kind = TReceiptLabelKind::PackingSlips, .To = to, .OnePerProduct = true});
  });
  QString error;
  bool written = false;
  r.pdfMs = TimeMs([&] {
    TReceiptLabelReport labels(db, QStringLiteral("Trcvlabels_qrfrm3"), QStringLiteral("Packing slip #"),
                               ReceiptLabelLayout(Boxes(), true));
    written = ExportReportPdf(labels.Report(), pdf, &error);
  });
  if (!written) std::printf("engine run failed: %s\n", qPrintable(error));
  r.peakMb = MemoryKb("VmHWM:") / 1024;
  return r;
}

// The same rows by one statement.
double InsertSelect(Database& db, const QString& to) {
  return TimeMs([&] {
    Query(db, QStringLiteral("DELETE FROM cftmp")).ExecSql();
    Query q(db, QStringLiteral("INSERT INTO cftmp (cftmp_number, cftmp_line_code, cftmp_item_code, cftmp_desc, "
                               "cftmp_bin_loc) SELECT d.cfrdet_paking_slip, d.cfrdet_line_code, d.cfrdet_item_code, "
                               "d.cfrdet_desc, d.cfrdet_bin_loc FROM cfrhd h JOIN cfrdet d ON d.cfrdet_paking_slip = "
                               "h.cfrhd_packing_slip WHERE h.cfrhd_packing_slip <= :to ORDER BY h.cfrhd_packing_slip, "
                               "d.cfrdet_line"));
    q.SetParam(QStringLiteral("to"), to);
    q.ExecSql();
  });
}

// The labels of `cftmp` with their products in one query, drawn at the
// engine's places (Letter, half-inch margins, three columns 0.12 inch
// apart, two-inch labels, lines 1/6 inch apart, the bars below).
int DirectPdf(Database& db, const QString& pdf) {
  Query q(db, QStringLiteral("SELECT t.cftmp_number, t.cftmp_line_code, t.cftmp_item_code, t.cftmp_desc, p.ivprod_um, "
                             "p.ivprod_price1, p.ivprod_upc FROM cftmp t LEFT JOIN ivprod p ON p.ivprod_line_code = "
                             "t.cftmp_line_code AND p.ivprod_item_code = t.cftmp_item_code ORDER BY t.cftmp_number, "
                             "t.cftmp_line"));
  q.Open();
  QPdfWriter writer(pdf);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(96);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("Arial"), 10));
  const double margin = 48, gap = 0.12 * 96, column = (8.5 * 96 - 2 * margin - 2 * gap) / 3, band = 192, line = 16;
  const int perPage = static_cast<int>((11 * 96 - 2 * margin) / band) * 3;
  int count = 0;
  for (q.First(); !q.Eof(); q.Next(), ++count) {
    if (count > 0 && count % perPage == 0) writer.newPage();
    const int at = count % perPage;
    const double x = margin + (at % 3) * (column + gap), y = margin + (at / 3) * band;
    const QString texts[] = {q.AsString(QStringLiteral("cftmp_number")),
                             q.AsString(QStringLiteral("cftmp_line_code")) + QLatin1Char(' ') +
                                 q.AsString(QStringLiteral("cftmp_item_code")),
                             q.AsString(QStringLiteral("cftmp_desc")), q.AsString(QStringLiteral("ivprod_um")),
                             QString::number(q.AsFloat(QStringLiteral("ivprod_price1")), 'f', 2)};
    for (int n = 0; n < 5; ++n) painter.drawText(QPointF(x + 9.6, y + (n + 1) * line + 12), texts[n]);
    const TEan13Symbol symbol = EncodeEan13(q.AsString(QStringLiteral("ivprod_upc")));
    if (!symbol.ok) continue;
    for (const TBarcodeBar& bar : symbol.bars) painter.fillRect(QRectF(x + 10 + bar.left, y + 105, bar.width, 40), Qt::black);
    for (const TBarcodeDigits& g : symbol.groups)
      painter.drawText(QRectF(x + 10 + g.left, y + 145, g.width, 15), Qt::AlignHCenter, g.text);
  }
  painter.end();
  return count;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  LinkSection.UserName = QStringLiteral("BENCH");
  const TBenchFolder dir(config, o.folder, "rcvlabels-bench");
  const char* backend = dir.BackendName();
  Database db(config, dir.Path());
  QElapsedTimer t;
  t.start();
  GenerateCompany(db, TGeneratedCompany{1000, 1000, {10, 10}});
  TGeneratedPurchasing p;
  p.Orders = o.orders;
  GeneratePurchasing(db, p);
  db.UpgradeTables({CflabsTableDef(), CftmpTableDef()});
  std::printf("%-7s generated %d orders in %.1f s\n", backend, o.orders, Seconds(t));
  std::fflush(stdout);

  long peaks[2] = {0, 0};
  int sizes[2] = {0, 0};
  for (int part = 0; part < 2; ++part) {
    const QString to = RangeEnd(db, part == 0 ? o.small : o.labels);
    const QString enginePdf = dir.FilePath(QStringLiteral("engine%1.pdf").arg(part));
    const QString directPdf = dir.FilePath(QStringLiteral("direct%1.pdf").arg(part));
    const TEngineRun engine = EngineRun(db, to, enginePdf);
    const double insert = InsertSelect(db, to);
    int direct = 0;
    const double drawn = TimeMs([&] { direct = DirectPdf(db, directPdf); });
    peaks[part] = engine.peakMb;
    sizes[part] = engine.labels;
    const double engineMs = engine.buildMs + engine.pdfMs, directMs = insert + drawn;
    std::printf("%-7s %d labels (direct %d): build %.0f ms, report to PDF %.0f ms (%lld kB); INSERT ... SELECT %.0f ms, "
                "QPdfWriter loop %.0f ms (%lld kB); ratio %.2f (goal 2); peak memory %ld MB\n",
                backend, engine.labels, direct, engine.buildMs, engine.pdfMs,
                static_cast<long long>(QFileInfo(enginePdf).size() / 1024), insert, drawn,
                static_cast<long long>(QFileInfo(directPdf).size() / 1024), engineMs / directMs, engine.peakMb);
    std::fflush(stdout);
  }
  std::printf("%-7s peak memory at %d labels %ld MB, at %d labels %ld MB (flat: %+ld MB)\n", backend, sizes[0],
              peaks[0], sizes[1], peaks[1], peaks[1] - peaks[0]);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--orders")) o.orders = std::max(1, v.toInt());
        else if (k == QLatin1String("--labels")) o.labels = std::max(1, v.toInt());
        else if (k == QLatin1String("--small")) o.small = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: rcvlabels_bench [--backend sqlite|pg|both] [--orders N] [--labels N] [--small N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
