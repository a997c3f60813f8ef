// Journal postings (documents of four lines, each in its own atomic write)
// on empty journal tables and again once the tables hold many lines: the
// time per line must not grow with the tables.
//
//   journal_bench [--backend sqlite|pg|both] [--rows N] [--docs N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh). SQLite works in a
// temporary folder under --folder (default: the system's temporary folder).

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "runtime/books/journal.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"
#include "runtime/link/linku.h"

namespace {

// Defaults for the command line; main parses --rows and --docs.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  int rows = 1000000;
  int docs = 500;
  QString folder = QDir::tempPath();
};

constexpr int kLinesPerDoc = 4;

// The reference ties a document's header to its lines; doc 42 gives INV00000042.
QString Reference(int doc) { return QStringLiteral("INV%1").arg(doc, 8, 10, QLatin1Char('0')); }

// Dates cycle over 365 days, e.g. doc 400 falls on day 35 of the cycle.
QDate DocDate(int doc) { return QDate(2024, 1, 1).addDays(doc % 365); }

// Posts documents `first` .. `first + count - 1`; milliseconds per line.
double PostDocuments(Database& db, Table& tjlh, Table& tjld, int first, int count) {
  QElapsedTimer timer;
  timer.start();
  TTestWait wait(2);
  // Each document is one locked write, so the time per line includes one write's overhead per four
  // lines.
  for (int d = first; d < first + count; ++d) {
    QList<TJournalLine> lines;
    for (int l = 0; l < kLinesPerDoc; ++l) {
      TJournalLine line;
      line.Period = 4;
      line.Journal = 3;
      line.Reference = Reference(d);
      line.Date = DocDate(d);
      line.Memo = QStringLiteral("Supplier");
      line.Account = 2100 + l;
      line.Description = QStringLiteral("Line %1").arg(l);
      // The amount grows with the document number so documents differ, while a document's debits
      // and credits stay equal.
      if (l % 2 == 0) line.Debit = Currency::FromCount(1250000 + d);
      else line.Credit = Currency::FromCount(1250000 + d);
      lines.append(line);
    }
    // The headers are locked in the first step before the lines are posted in the second.
    TLockedWrite write(db, wait);
    write.Run([&] { LockJournalHeaders(write, tjlh, lines); },
              [&] { PostJournalLines(write, tjlh, tjld, lines); });
  }
  // Milliseconds per line: 500 documents taking 2,000 ms give 2,000 / 2,000 lines = 1.0.
  return static_cast<double>(timer.nsecsElapsed()) / 1e6 / (count * kLinesPerDoc);
}

// Adds `rows` lines under rows / 4 headers straight through the cursors.
void Fill(Database& db, Table& tjlh, Table& tjld, int firstDoc, int rows) {
  // The division truncates: 1,000,002 rows give 250,000 documents and 1,000,000 lines.
  const int docs = rows / kLinesPerDoc;
  constexpr int kBatch = 2000;
  // Each batch of up to 2,000 documents, 8,000 lines, is committed in its own atomic write;
  // std::min shortens the last one.
  for (int from = 0; from < docs; from += kBatch) {
    TAtomicWrite scope(db);
    for (int d = firstDoc + from; d < firstDoc + std::min(docs, from + kBatch); ++d) {
      tjlh.Append();
      tjlh.FieldByName(QStringLiteral("Tjlh_period")).SetAsInteger(4);
      tjlh.FieldByName(QStringLiteral("Tjlh_journal")).SetAsInteger(3);
      tjlh.FieldByName(QStringLiteral("Tjlh_reference")).SetAsString(Reference(d));
      tjlh.FieldByName(QStringLiteral("Tjlh_date")).SetAsDate(DocDate(d));
      // The header totals match the filler lines: two debits and two credits of 1250000 each.
      tjlh.FieldByName(QStringLiteral("Tjlh_tot_debit")).SetMoneyCount(2 * 1250000);
      tjlh.FieldByName(QStringLiteral("Tjlh_tot_credit")).SetMoneyCount(2 * 1250000);
      tjlh.Post();
      for (int l = 0; l < kLinesPerDoc; ++l) {
        tjld.Append();
        tjld.FieldByName(QStringLiteral("Tjld_period")).SetAsInteger(4);
        tjld.FieldByName(QStringLiteral("Tjld_journal")).SetAsInteger(3);
        tjld.FieldByName(QStringLiteral("Tjld_reference")).SetAsString(Reference(d));
        tjld.FieldByName(QStringLiteral("Tjld_date")).SetAsDate(DocDate(d));
        tjld.FieldByName(QStringLiteral("Tjld_account")).SetAsInteger(2100 + l);
        tjld.FieldByName(l % 2 == 0 ? QStringLiteral("Tjld_debit") : QStringLiteral("Tjld_credit")).SetMoneyCount(1250000);
        tjld.Post();
      }
    }
    scope.Commit();
  }
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("journal-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  Database db(config, dir.path());
  // Dropping first makes both phases start from empty tables.
  for (const TTableDef& def : {TjlhTableDef(), TjldTableDef()})
    if (db.TableExists(def.Name)) db.DropTable(def.Name);
  db.CreateTable(TjlhTableDef());
  db.CreateTable(TjldTableDef());
  Table tjlh(db, QStringLiteral("tjlh"));
  Table tjld(db, QStringLiteral("tjld"));
  tjlh.Open();
  tjld.Open();
  LinkSection.UserName = QStringLiteral("BENCH");

  const double emptyNew = PostDocuments(db, tjlh, tjld, 0, o.docs);
  // The same references are posted again, so this pass measures posting under headers that already
  // exist.
  const double emptyExisting = PostDocuments(db, tjlh, tjld, 0, o.docs);
  std::printf("%-7s %10d %-22s %8.3f\n", name, tjld.RecordCount(), "new headers", emptyNew);
  std::printf("%-7s %10d %-22s %8.3f\n", name, tjld.RecordCount(), "existing headers", emptyExisting);
  std::fflush(stdout);

  QElapsedTimer fill;
  fill.start();
  // The fill starts at o.docs, so its references never collide with the documents already posted.
  Fill(db, tjlh, tjld, o.docs, o.rows);
  const int filled = tjld.RecordCount();
  std::printf("%-7s %10d %-22s %8.1f s\n", name, filled, "(filled in)", static_cast<double>(fill.elapsed()) / 1000.0);

  // The first reference after the filled range: 500 docs and 1,000,000 rows give 250,500.
  const int next = o.docs + o.rows / kLinesPerDoc;
  const double fullNew = PostDocuments(db, tjlh, tjld, next, o.docs);
  // Headers spread over the whole table.
  QElapsedTimer timer;
  timer.start();
  double fullExisting = 0;
  // Each pass posts one document at a random reference below next, so it lands on a header from
  // the first phase or the fill; the per-line times of the passes are averaged.
  for (int i = 0; i < o.docs; ++i) fullExisting += PostDocuments(db, tjlh, tjld, QRandomGenerator::global()->bounded(next), 1);
  fullExisting /= o.docs;
  std::printf("%-7s %10d %-22s %8.3f\n", name, filled, "new headers", fullNew);
  std::printf("%-7s %10d %-22s %8.3f\n", name, filled, "existing headers", fullExisting);
  std::printf("%-7s ratio full/empty: new %.2f, existing %.2f\n", name, fullNew / emptyNew, fullExisting / emptyExisting);
  tjlh.Close();
  tjld.Close();
  // On PostgreSQL the tables are dropped; on SQLite they go away with the temporary folder.
  if (config.Backend == TDbBackend::PostgreSQL) {
    db.DropTable(QStringLiteral("tjld"));
    db.DropTable(QStringLiteral("tjlh"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        // --docs stays at least 1 because PostDocuments divides by the number of lines posted.
        if (k == QLatin1String("--rows")) o.rows = std::max(0, v.toInt());
        else if (k == QLatin1String("--docs")) o.docs = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: journal_bench [--backend sqlite|pg|both] [--rows N] [--docs N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); },
      [&] {
        // Column headings for the lines each backend prints: backend, tjld row count, case, ms per
        // line.
        std::printf("%-7s %10s %-22s %8s\n", "backend", "tjld rows", "posting under", "ms/line");
      });
}
