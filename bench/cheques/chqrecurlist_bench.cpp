// The list of recurring cheques of one bank account written as a PDF
// through the list's report (the cheque list report over `recchqh` and
// `recchqd`, cursors of the data layer): recurring cheques of three lines,
// timed against the same rows read by one ordered join query and the same
// texts (taken from one layout run, outside the timing) drawn by a straight
// QPdfWriter loop. A tenth of the cheques are drawn on another bank account,
// which the list leaves out. The peak memory of the report's run is printed
// for each size (the process's peak during the run, and its growth over
// what the process held before): it must not grow with the cheques.
//
//   chqrecurlist_bench [--backend sqlite|pg|both] [--sizes 200,2000] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDate>
#include <QDir>
#include <cstdio>
#include <stdexcept>

#include "bench/posting/layout_bench.h"
#include "bench/posting/bench_folder.h"
#include "payables/chqrecurlist/chqrecurlist_qrfrm.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QList<int> sizes{200, 2000};
  int repeat = 3;
  QString folder = QDir::tempPath();
};

constexpr int kBank = 1000, kOtherBank = 1020, kLines = 3;

// Recurring cheques `from` + 1 .. `to`, each of three lines; every tenth on
// the other bank account (those are written beyond the listed ones, so that
// each size lists `to` cheques). One write per size.
void WriteCheques(Database& db, int from, int to) {
  Table head(db, QStringLiteral("recchqh")), line(db, QStringLiteral("recchqd"));
  head.Open();
  line.Open();
  TAtomicWrite write(db);
  auto add = [&](int seq, int bank) {
    const QDate date = QDate(2024, 1, 1).addDays(seq % 365);
    Currency amount;
    for (int l = 1; l <= kLines; ++l) {
      const Currency value = Currency::FromCount(1000000 + seq * 10 + l);
      line.Append();
      line.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(seq);
      line.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QStringLiteral("R%1-%2").arg(seq).arg(l));
      line.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(date);
      line.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(date.addDays(30));
      line.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(value);
      line.FieldByName(QStringLiteral("Apchqd_esc")).SetAsCurrency(Currency());
      line.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(value);
      line.Post();
      amount += value;
    }
    head.Append();
    head.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
    head.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(date);
    head.FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Payee %1 Limited").arg(seq));
    head.FieldByName(QStringLiteral("Apchqh_adr1")).SetAsString(QStringLiteral("%1 Main Street").arg(seq));
    head.FieldByName(QStringLiteral("Apchqh_city")).SetAsString(QStringLiteral("Hollenby"));
    head.FieldByName(QStringLiteral("Apchqh_prov")).SetAsString(QStringLiteral("ON"));
    head.FieldByName(QStringLiteral("Apchqh_accnt2")).SetAsInteger(bank);
    head.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(amount);
    head.FieldByName(QStringLiteral("Apchqh_dist2")).SetAsCurrency(-amount);
    head.FieldByName(QStringLiteral("Apchqh_desc")).SetAsString(QStringLiteral("Monthly payment number %1").arg(seq));
    head.Post();
  };
  for (int s = from + 1; s <= to; ++s) {
    add(s, kBank);
    if (s % 10 == 0) add(1000000 + s, kOtherBank);
  }
  write.Commit();
}

TRecurringChequeSelection Selection() { return {TBankAccount{QStringLiteral("Bank"), kBank, 1}}; }

TChequeReportHeading Heading() {
  TChequeReportHeading h;
  h.CompanyName = QStringLiteral("Benchmark Company");
  h.UserName = QStringLiteral("Bench User");
  h.Today = QDate(2024, 3, 1);
  return h;
}

// The report: the list laid out to a PDF. Returns its pages.
int ThroughReport(Database& db, const QString& pdf) {
  Tchqrecurlist_qrfrm report;
  TLayoutResult result;
  QString error;
  bool written = false;
  report.Run(db, Selection(), Heading(), [&](TReport& r) { written = ExportReportPdf(r, pdf, &error, &result); });
  if (!written) throw std::runtime_error(("the report wrote no PDF: " + error).toStdString());
  return result.pages;
}

// The same pages as texts in their fonts, for the straight loop.
std::vector<TReportPage> PagesOf(Database& db) {
  Tchqrecurlist_qrfrm report;
  std::vector<TReportPage> pages;
  report.Run(db, Selection(), Heading(), [&](TReport& r) { pages = LayoutPages(r); });
  return pages;
}

// The baseline's rows: every cheque of the bank with its lines, by one
// ordered join, each value read as the report prints it (texts, dates and
// amounts). Returns the lines read.
int ReadByOneQuery(Database& db) {
  Query q(db, QStringLiteral(
                  "SELECT h.apchqh_seq, h.apchqh_fou, h.apchqh_nom, h.apchqh_adr1, h.apchqh_adr2, h.apchqh_city,"
                  " h.apchqh_prov, h.apchqh_code_postal, h.apchqh_country, h.apchqh_desc, h.apchqh_date_imp,"
                  " h.apchqh_montant, d.apchqd_invoice, d.apchqd_date, d.apchqd_du_date, d.apchqd_montant,"
                  " d.apchqd_esc, d.apchqd_payment"
                  " FROM recchqh h JOIN recchqd d ON d.apchqd_seq = h.apchqh_seq"
                  " WHERE h.apchqh_accnt2 = :b ORDER BY h.apchqh_seq, d.apchqd_inc"));
  q.SetParam(QStringLiteral("b"), kBank);
  q.Open();
  int lines = 0;
  qint64 check = 0;
  for (; !q.Eof(); q.Next(), ++lines) {
    for (const char* text : {"apchqh_fou", "apchqh_nom", "apchqh_adr1", "apchqh_adr2", "apchqh_city", "apchqh_prov",
                             "apchqh_code_postal", "apchqh_country", "apchqh_desc", "apchqd_invoice"})
      check += q.AsString(QString::fromLatin1(text)).size();
    for (const char* date : {"apchqh_date_imp", "apchqd_date", "apchqd_du_date"})
      check += q.AsDate(QString::fromLatin1(date)).day();
    for (const char* money : {"apchqh_montant", "apchqd_montant", "apchqd_esc", "apchqd_payment"})
      check += q.AsMoneyCount(QString::fromLatin1(money));
  }
  return check == 0 ? -1 : lines;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqrecurlist-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  CreateCompanyTables(db);
  const QString pdf = dir.FilePath(QStringLiteral("recurring.pdf"));
  const QString straightPdf = dir.FilePath(QStringLiteral("straight.pdf"));
  std::printf("%-6s %7s %6s  %12s  %12s  %5s  %13s  %10s\n", "", "cheques", "pages", "report", "straight", "ratio",
              "peak in run", "growth");
  int made = 0;
  for (int size : o.sizes) {
    if (size > made) {
      WriteCheques(db, made, size);
      made = size;
    }
    int printed = 0;
    const TBestRun runs = BestOf(o.repeat, [&] { printed = ThroughReport(db, pdf); });
    // The straight loop's pages are held only after the report's runs, so
    // that they do not count in its peak.
    const std::vector<TReportPage> pages = PagesOf(db);
    int lines = 0;
    const double bestStraight = BestMs(o.repeat, [&] {
      lines = ReadByOneQuery(db);
      DrawPagesStraight(pages, straightPdf);
    });
    if (lines != size * kLines || printed != static_cast<int>(pages.size()))
      std::fprintf(stderr, "%s: %d cheques gave %d lines by the query, %d pages through the report, %d laid out\n",
                   name, size, lines, printed, static_cast<int>(pages.size()));
    std::printf("%-6s %7d %6d  %9.1f ms  %9.1f ms  %5.2f  %10ld kB  %7ld kB\n", name, size, printed, runs.Ms,
                bestStraight, runs.Ms / bestStraight, runs.PeakKb, runs.GrowthKb);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) { return ReadSizesOption(k, v, o.sizes, o.repeat); },
      "usage: chqrecurlist_bench [--backend sqlite|pg|both] [--sizes 200,2000] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
