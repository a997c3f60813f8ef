// Cheque sheets laid out from a cheque layout through the report layer's
// layout mechanism and written as a PDF: sheets of three lines (a heading
// line and two invoices), the cheque in part 1 and two stubs. Timed against
// a straight QPdfWriter loop that draws the same texts at the same places
// in the same fonts (taken from one layout run, outside the timing). The
// peak memory of the mechanism's run is printed for each size (the
// process's peak during the run, and its growth over what the process held
// before): it must not grow with the sheets.
//
//   chqsheet_bench [--backend sqlite|pg|both] [--sizes 100,1000] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDate>
#include <QDir>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "payables/common/cheque_sheet.h"
#include "payables/common/cheque_tables.h"
#include "runtime/books/company_tables.h"
#include "runtime/books/scratch.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "bench/cheques/pdf_bench.h"
#include "bench/posting/bench_folder.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

constexpr int kSession = 1;

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QList<int> sizes{100, 1000};
  int repeat = 3;
  QString folder = QDir::tempPath();
};

struct TItemRow {
  const char* field;
  const char* band;
  double line, pos;
};

// A cheque of 3.5 inches over two stubs of 3.75 inches.
void WriteLayout(Database& db) {
  const TLayoutTables t = ChequeLayoutTables();
  for (const TTableDef& def : {LayoutItemsTableDef(t), LayoutPageTableDef(t), LayoutFontsTableDef(t), ApchqFrm4TableDef()})
    if (!db.TableExists(def.Name)) db.CreateTable(def);
  Table page(db, t.Page), parts(db, QStringLiteral("ApchqFrm4")), items(db, t.Items), fonts(db, t.Fonts);
  for (Table* table : {&page, &parts, &items, &fonts}) table->Open();
  page.Append();
  const double inches[] = {11, 8.5, 3.5, 3.75, 3.75};
  for (int i = 0; i < 5; ++i) page.Fields(i).SetAsFloat(inches[i]);
  page.Post();
  parts.Append();
  const int flags[] = {0, 1, 1, 1, 1};
  for (int i = 0; i < 5; ++i) parts.Fields(i).SetAsInteger(flags[i]);
  parts.Post();
  const TItemRow rows[] = {
      {"15", "1", 0.4, 6.5}, {"16", "1", 0.8, 6.5},  {"02", "1", 1.4, 0.9},  {"03", "1", 1.6, 0.9},
      {"05", "1", 1.8, 0.9}, {"17", "1", 1.4, 6.5},  {"18", "1", 1.1, 0.5},  {"PAY TO", "1", 1.4, 0.2},
      {"02", "2", 0, 0.3},   {"15", "2", 0, 6.5},    {"09", "2", 0, 0.3},    {"10", "2", 0, 1.6},
      {"12", "2", 0, 4.5},   {"14", "2", 0, 6.5},    {"02", "3", 0, 0.3},    {"15", "3", 0, 6.5},
      {"09", "3", 0, 0.3},   {"10", "3", 0, 1.6},    {"12", "3", 0, 4.5},    {"14", "3", 0, 6.5},
  };
  for (const TItemRow& r : rows) {
    items.Append();
    items.Fields(1).SetAsString(QString::fromLatin1(r.field));
    items.Fields(2).SetAsString(QString::fromLatin1(r.band));
    items.Fields(3).SetAsFloat(r.line);
    items.Fields(4).SetAsFloat(r.pos);
    items.Post();
    fonts.Append();
    fonts.Fields(0).SetAsInteger(items.Fields(0).AsInteger());
    fonts.Fields(2).SetAsInteger(r.band[0] == '1' ? 11 : 9);
    fonts.Fields(3).SetAsInteger(r.field[0] == '1' && r.field[1] == '7' ? 1 : 0);
    fonts.Post();
  }
}

// Sheets `from` + 1 .. `to` of the print tables, each with a heading line
// and two invoices.
void WriteSheets(Database& db, int from, int to) {
  Table sheets(db, SessionTableName(QStringLiteral("apchqh"), kSession));
  Table lines(db, SessionTableName(QStringLiteral("apchqd"), kSession));
  sheets.Open();
  lines.Open();
  for (int s = from + 1; s <= to; ++s) {
    TAtomicWrite write(db);
    const QString supplier = QStringLiteral("S%1").arg(s, 6, 10, QLatin1Char('0'));
    const QDate date = QDate(2024, 1, 1).addDays(s % 365);
    sheets.Append();
    sheets.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(s);
    sheets.FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(supplier);
    sheets.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(date);
    sheets.FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Supplier %1 Limited").arg(s));
    sheets.FieldByName(QStringLiteral("Apchqh_adr1")).SetAsString(QStringLiteral("%1 Main Street").arg(s));
    sheets.FieldByName(QStringLiteral("Apchqh_city")).SetAsString(QStringLiteral("Hollenby"));
    sheets.FieldByName(QStringLiteral("Apchqh_cheque")).SetAsString(QString::number(100000 + s));
    sheets.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(Currency::FromCount(2000000 + s * 100));
    sheets.FieldByName(QStringLiteral("Apchqh_accnt2")).SetAsInteger(1000);
    sheets.FieldByName(QStringLiteral("Apchqh_desc")).SetAsString(QStringLiteral("Two Hundred Dollars and %1 Cents").arg(s % 100));
    sheets.Post();
    for (int l = 0; l < 3; ++l) {
      lines.Append();
      lines.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(s);
      if (l == 0) {
        lines.FieldByName(QStringLiteral("ChequeNum")).SetAsString(QString::number(100000 + s));
        lines.FieldByName(QStringLiteral("SuppCode")).SetAsString(supplier);
        lines.FieldByName(QStringLiteral("SuppName")).SetAsString(QStringLiteral("Supplier %1 Limited").arg(s));
        lines.FieldByName(QStringLiteral("ChequeDate")).SetAsDate(date);
      } else {
        lines.FieldByName(QStringLiteral("Apchqd_fou")).SetAsString(supplier);
        lines.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QStringLiteral("I%1-%2").arg(s).arg(l));
        lines.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(date.addDays(-30));
        lines.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(Currency::FromCount(1000000 + l));
        lines.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(Currency::FromCount(1000000 + l));
      }
      lines.Post();
    }
    write.Commit();
  }
}

TChequeSheetRun Run() {
  TChequeSheetRun run;
  run.SessionNo = kSession;
  run.Bank = TBankAccount{QStringLiteral("Bank"), 1000, 1};
  run.FieldNames = ChequeLayoutFieldNames();
  run.SourceNames = ChequeLayoutSourceNames();
  run.NoChequesMessage = QStringLiteral("No cheque");
  return run;
}

// The mechanism: the report built from the layout, laid out to a PDF.
int ThroughLayout(Database& db, const QString& pdf) {
  Tchqprint_qrfrm1 sheet(db, db, Run());
  if (!sheet.QuickRep1BeforePrint()) throw std::runtime_error("nothing to print");
  QString error;
  TLayoutResult result;
  if (!ExportReportPdf(sheet.Report(), pdf, &error, &result)) throw std::runtime_error(error.toStdString());
  return result.pages;
}

// The same pages as texts in their fonts, for the straight loop.
std::vector<TReportPage> PagesOf(Database& db) {
  Tchqprint_qrfrm1 sheet(db, db, Run());
  if (!sheet.QuickRep1BeforePrint()) throw std::runtime_error("nothing to print");
  return LayoutPages(sheet.Report());
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqsheet-bench");
  const char* name = dir.BackendName();
  {
    Database db(config, dir.Path());
    CreateCompanyTables(db);
    db.CreateTable(VirmemTableDef());
    PrepareSessionTable(db, QStringLiteral("apchqh"), kSession, ChequePrintHeaderDesign());
    PrepareSessionTable(db, QStringLiteral("apchqd"), kSession, ChequePrintLineDesign());
    WriteLayout(db);
    const QString pdf = dir.FilePath(QStringLiteral("sheets.pdf"));
    const QString straightPdf = dir.FilePath(QStringLiteral("straight.pdf"));
    std::printf("%-6s %6s  %12s  %12s  %5s  %13s  %10s\n", "", "sheets", "layout", "straight", "ratio", "peak in run",
                "growth");
    int made = 0;
    for (int size : o.sizes) {
      if (size > made) {
        WriteSheets(db, made, size);
        made = size;
      }
      const TPdfRuns runs = MeasurePdfRuns(o.repeat, [&] { return ThroughLayout(db, pdf); });
      // The straight loop's pages are held only after the mechanism's runs,
      // so that they do not count in its peak.
      const std::vector<TReportPage> pages = PagesOf(db);
      const double bestStraight = BestMs(o.repeat, [&] { DrawPagesToPdf(pages, straightPdf); });
      const int printed = runs.Pages;
      if (printed != size || static_cast<int>(pages.size()) != size)
        std::fprintf(stderr, "%s: %d sheets gave %d pages through the layout, %d laid out\n", name, size, printed,
                     static_cast<int>(pages.size()));
      std::printf("%-6s %6d  %9.1f ms  %9.1f ms  %5.2f  %10ld kB  %7ld kB\n", name, size, runs.BestMs, bestStraight,
                  runs.BestMs / bestStraight, runs.PeakKb, runs.GrowthKb);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) { return ReadSizesOption(k, v, o.sizes, o.repeat); },
      "usage: chqsheet_bench [--backend sqlite|pg|both] [--sizes 100,1000] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
