// The pending cheque list as the cheque reports read it: `apchqh` through
// the report layer's table source, `apchqd` as its detail set linked on the
// cheque number through the lines' index, every field of every row read.
// Timed against the same rows by one ordered join query on a connection of
// its own, read forward. The peak memory of the source's read is printed
// for each size (the process's peak during the read, and its growth over
// what the process held before): it must not grow with the list.
//
//   chqsource_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--lines-per-cheque N]
//                   [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "payables/common/cheque_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report_table_source.h"
#include "bench/posting/bench_folder.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QList<int> sizes{1000, 10000};
  int linesPerCheque = 10;
  int repeat = 3;
  QString folder = QDir::tempPath();
};

// On SQLite a money parameter is bound as the currency's count as a 64-bit integer; on any other
// backend it is bound as the currency's text.
QVariant MoneyParam(const Database& db, Currency amount) {
  return db.Backend() == TDbBackend::SQLite ? QVariant(static_cast<qlonglong>(amount.Count())) : QVariant(amount.ToString());
}

// Cheques `from` + 1 .. `to`, each with `lines` lines, as the list builder
// writes them (a cheque, then its lines), with prepared SQL in batches.
void GenerateCheques(Database& db, int from, int to, int lines) {
  // The column list and the parameter list are built in one pass over the same fields, so each
  // field's parameter is its lowercased column name with a colon before it; the switch below binds
  // by that same name.
  QString headerFields, headerValues;
  for (const TFieldDef& f : ChequeHeaderFields()) {
    headerFields += (headerFields.isEmpty() ? QString() : QStringLiteral(",")) + f.Name.toLower();
    headerValues += (headerValues.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1Char(':') + f.Name.toLower();
  }
  Query header(db, QStringLiteral("INSERT INTO apchqh (%1) VALUES (%2)").arg(headerFields, headerValues));
  Query line(db, QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou, apchqd_invoice, apchqd_date, apchqd_du_date, "
                                "apchqd_montant, apchqd_esc, apchqd_payment) VALUES (:seq, :fou, :inv, :d, :due, :m, "
                                ":e, :p)"));
  // Rows are committed in batches of 1000, each batch in its own atomic write. For example, from 0
  // to 2500 gives batches 1..1000, 1001..2000 and 2001..2500; when from is not below to, nothing
  // is written.
  constexpr int kBatch = 1000;
  for (int start = from; start < to; start += kBatch) {
    TAtomicWrite scope(db);
    for (int seq = start + 1; seq <= std::min(to, start + kBatch); ++seq) {
      const QString supplier = QStringLiteral("S%1").arg(seq, 6, 10, QLatin1Char('0'));
      const QDate date = QDate(2024, 1, 1).addDays(seq % 365);
      for (const TFieldDef& f : ChequeHeaderFields()) {
        const QString p = f.Name.toLower();
        switch (f.Type) {
          // Long fields named apchqh_accnt... all get 2100, and every other Long field gets the
          // cheque's sequence. Any field type not listed gets the supplier code.
          case TFieldType::Long: header.SetParam(p, p.startsWith(QLatin1String("apchqh_accnt")) ? 2100 : seq); break;
          case TFieldType::Money: header.SetParam(p, MoneyParam(db, Currency::FromCount(seq * 10000LL))); break;
          case TFieldType::Date: header.SetParam(p, date); break;
          default: header.SetParam(p, supplier); break;
        }
      }
      header.ExecSql();
      // With zero lines a cheque is written with no lines. The join then still returns one row for
      // it, with null line columns.
      for (int l = 0; l < lines; ++l) {
        line.SetParam(QStringLiteral("seq"), seq);
        line.SetParam(QStringLiteral("fou"), supplier);
        line.SetParam(QStringLiteral("inv"), QStringLiteral("I%1-%2").arg(seq).arg(l));
        line.SetParam(QStringLiteral("d"), date);
        line.SetParam(QStringLiteral("due"), date.addDays(30));
        line.SetParam(QStringLiteral("m"), MoneyParam(db, Currency::FromCount(1000000 + l)));
        line.SetParam(QStringLiteral("e"), MoneyParam(db, Currency::FromCount(20000)));
        line.SetParam(QStringLiteral("p"), MoneyParam(db, Currency::FromCount(980000 + l)));
        line.ExecSql();
      }
    }
    scope.Commit();
  }
}

struct TRead {
  qint64 cheques = 0;
  qint64 lines = 0;
  // Each valid value adds one, so both readers end with the count of valid values they saw, which
  // RunBackend compares.
  qint64 check = 0;  // a sum over values read, so that nothing is skipped
};

// Every header field of each cheque is read, then the detail set is walked from First for that
// cheque. If the detail did not follow the cheque, the line count or the check sum would differ
// from the join's, and RunBackend reports that.
TRead ReadThroughSource(Database& db) {
  Table header(db, QStringLiteral("apchqh"));
  Table lineTable(db, QStringLiteral("apchqd"));
  header.Open();
  lineTable.Open();
  TTableDataSource cheques(header);
  TTableDataSource lines(lineTable);
  lines.SetMasterLink(&cheques, QStringLiteral("Apchqh_seq"), QStringLiteral("BySeq"));
  const QList<TFieldDef> headerFields = ChequeHeaderFields();
  const QList<TFieldDef> lineFields = ChequeLineFields();
  TRead r;
  for (cheques.First(); !cheques.Eof(); cheques.Next()) {
    ++r.cheques;
    for (const TFieldDef& f : headerFields) r.check += cheques.Value(f.Name).isValid();
    for (lines.First(); !lines.Eof(); lines.Next()) {
      ++r.lines;
      for (const TFieldDef& f : lineFields) r.check += lines.Value(f.Name).isValid();
    }
  }
  return r;
}

// Runs on a connection separate from db, opened on the same folder and schema.
TRead ReadByJoin(const TDbConfig& config, const QString& folder, const QString& schema) {
  const QString name = QStringLiteral("chqsource_bench_raw");
  TRead r;
  {
    QSqlDatabase raw = OpenRawConnection(config, folder, schema, name);
    QSqlQuery q(raw);
    // Forward-only, so the rows are read once and the query need not keep earlier rows for moving
    // back.
    q.setForwardOnly(true);
    QStringList columns;
    for (const TFieldDef& f : ChequeHeaderFields()) columns << QStringLiteral("h.") + f.Name.toLower();
    // The index of the first line column. The header columns come first, then the line columns.
    const int headerCount = static_cast<int>(columns.size());
    for (const TFieldDef& f : ChequeLineFields()) columns << QStringLiteral("d.") + f.Name.toLower();
    if (!q.exec(QStringLiteral("SELECT %1 FROM apchqh h LEFT JOIN apchqd d ON d.apchqd_seq = h.apchqh_seq "
                               "ORDER BY h.apchqh_seq, d.apchqd_inc")
                    .arg(columns.join(QLatin1Char(',')))))
      throw std::runtime_error("the join query failed");
    // No sequence is -1, so the first row always starts a cheque.
    qint64 last = -1;
    while (q.next()) {
      // The first column stands for the cheque. Because rows are ordered by apchqh_seq, all rows
      // of one cheque are adjacent, and a change in this value starts the next cheque.
      const qint64 seq = q.value(0).toLongLong();
      if (seq != last) {
        ++r.cheques;
        last = seq;
        for (int i = 0; i < headerCount; ++i) r.check += q.value(i).isValid();
      }
      // A null first line column is the LEFT JOIN's row for a cheque with no lines; that row
      // counts the cheque but no line.
      if (q.isNull(headerCount)) continue;
      ++r.lines;
      for (int i = headerCount; i < columns.size(); ++i) r.check += q.value(i).isValid();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return r;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqsource-bench");
  const char* name = dir.BackendName();
  {
    Database db(config, dir.Path());
    db.CreateTable(ApchqhTableDef());
    db.CreateTable(ApchqdTableDef());
    const QString schema = db.SchemaName();
    std::printf("%-6s %7s %8s  %12s  %12s  %5s  %14s  %10s\n", "", "cheques", "lines", "source", "one join", "ratio",
                "peak in read", "growth");
    // Sizes build on each other: made is the count already written. Sizes 1000,10000 write
    // 1..1000, then 1001..10000. A size below made writes nothing and reads all made cheques,
    // which is why the printed counts come from the read.
    int made = 0;
    for (int size : o.sizes) {
      if (size > made) {
        const double ms = TimeMs([&] { GenerateCheques(db, made, size, o.linesPerCheque); });
        std::printf("%-6s %7d  generated in %.1f s\n", name, size, ms / 1000);
        made = size;
      }
      double best = 0, bestJoin = 0;
      long peak = 0, before = 0;
      TRead viaSource, viaJoin;
      for (int i = 0; i < o.repeat; ++i) {
        // The high-water mark is reset before each read, so VmHWM after the read is that read's
        // peak. Of the repeats, the one whose peak rose most above its starting VmRSS is kept.
        ResetPeakMemory();
        const long now = MemoryKb("VmRSS:");
        const double ms = TimeMs([&] { viaSource = ReadThroughSource(db); });
        const long high = MemoryKb("VmHWM:");
        if (i == 0 || high - now > peak - before) peak = high, before = now;
        // The join is timed after the peak is taken, so its memory is not counted in the source's
        // peak.
        const double join = TimeMs([&] { viaJoin = ReadByJoin(config, dir.Path(), schema); });
        // The best time is the smallest over the repeats, starting from the first one.
        best = i == 0 ? ms : std::min(best, ms);
        bestJoin = i == 0 ? join : std::min(bestJoin, join);
      }
      if (viaSource.cheques != viaJoin.cheques || viaSource.lines != viaJoin.lines || viaSource.check != viaJoin.check)
        std::fprintf(stderr, "%s: the source read %lld cheques, %lld lines; the join %lld, %lld\n", name,
                     static_cast<long long>(viaSource.cheques), static_cast<long long>(viaSource.lines),
                     static_cast<long long>(viaJoin.cheques), static_cast<long long>(viaJoin.lines));
      std::printf("%-6s %7lld %8lld  %9.1f ms  %9.1f ms  %5.2f  %11ld kB  %7ld kB\n", name,
                  static_cast<long long>(viaSource.cheques), static_cast<long long>(viaSource.lines), best, bestJoin,
                  best / bestJoin, peak, peak - before);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadSizesOption(k, v, o.sizes, o.repeat)) return true;
        if (k != QLatin1String("--lines-per-cheque")) return false;
        // A negative or non-numeric value gives 0 lines per cheque. Keys other than the shared
        // size options and this one return false.
        o.linesPerCheque = std::max(0, v.toInt());
        return true;
      },
      "usage: chqsource_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--lines-per-cheque N] [--repeat N] "
      "[--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
