// Data layer against prepared SQL on the same backend: appends, finds by
// key, edits (record locks included) and range scans, with the ratios.
//
//   db_bench [--backend sqlite|pg|both] [--rows N] [--edits N] [--ranges N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh). SQLite works in a
// temporary folder under --folder (default: the system's temporary folder).

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  int rows = 100000;
  int edits = 5000;
  int ranges = 1000;
  QString folder = QDir::tempPath();
};

// The same definition serves "bench" for the data layer and "rawbench" for the raw side, so both
// hold the same six columns with the same types. The primary key is Code, and the one secondary
// index, ByGrp, is on Grp.
TTableDef BenchDef(const QString& name) {
  return TTableDef{name,
                   {{QStringLiteral("Code"), TFieldType::Text, 10, true},
                    {QStringLiteral("Name"), TFieldType::Text, 40},
                    {QStringLiteral("Qty"), TFieldType::Number},
                    {QStringLiteral("Amount"), TFieldType::Money},
                    {QStringLiteral("Day"), TFieldType::Date},
                    {QStringLiteral("Grp"), TFieldType::Long}},
                   {QStringLiteral("Code")},
                   {{QStringLiteral("ByGrp"), {QStringLiteral("Grp")}, 0}}};
}

// The number is padded to seven digits so that text order matches numeric order. Key(42) is
// "K0000042" and Key(1000) is "K0001000", so the range from Key(from) to Key(from + 99) holds
// exactly 100 keys.
QString Key(int i) { return QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0')); }

// Wall time of `work` in milliseconds, taken from the timer's nanoseconds so that short runs keep
// their fractions.
double Ms(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A failed prepare or exec throws with the driver's error text, which ends the whole benchmark
// run.
void Check(bool ok, const QSqlQuery& q) {
  if (!ok) throw std::runtime_error(q.lastError().text().toStdString());
}

// The raw side: its own connection, prepared statements, values bound as
// the data layer stores them.
class Raw {
 public:
  Raw(const TDbConfig& config, const QString& folder, const QString& schema) {
    const bool pg = config.Backend == TDbBackend::PostgreSQL;
    db_ = OpenRawConnection(config, folder, schema, QStringLiteral("raw"));
    if (!pg) {
      QSqlQuery q(db_);
      q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    pg_ = pg;
  }
  // The handle is released before removeDatabase, because Qt warns when a connection is removed
  // while a QSqlDatabase still refers to it.
  ~Raw() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  }
  // HighPrecision makes numeric values come back without conversion to double; on PostgreSQL the
  // edit step below then reads the money column as text.
  QSqlQuery Prepare(const QString& sql) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    Check(q.prepare(sql), q);
    return q;
  }
  void Exec(const QString& sql) {
    QSqlQuery q(db_);
    Check(q.exec(sql), q);
  }
  bool pg_ = false;
  QSqlDatabase db_;
};

// Ratio is table time over raw time, so above 1 means the data layer is slower. A raw time of 0
// prints an infinite ratio.
void Report(const char* backend, const char* what, int count, double table, double raw) {
  std::printf("%-10s %-12s %8d %10.0f %10.0f %7.2f\n", backend, what, count, table, raw, table / raw);
  std::fflush(stdout);
}

// The temporary folder is declared first, so the Database and the Raw connection declared after it
// are destroyed before the folder is removed.
void RunBackend(const TDbConfig& config, const TOptions& o) {
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  const char* name = pg ? "postgresql" : "sqlite";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("hbdbbench-XXXXXX")));
  Database db(config, dir.path());
  db.CreateTable(BenchDef(QStringLiteral("bench")));
  db.CreateTable(BenchDef(QStringLiteral("rawbench")));
  Raw raw(config, dir.path(), db.SchemaName());
  // Raw binds money in the dialect's stored form, so both sides write the same values.
  const auto money = [&](qint64 count) { return db.Dialect().MoneyValue(count); };
  const QDate day0(2024, 1, 1);
  // Raw dates are ISO strings on the same cycle of 365 days from day0 as the table side's
  // SetAsDate.
  const auto dayValue = [&](int i) { return day0.addDays(i % 365).toString(Qt::ISODate); };

  // Appends, committed every 1000 rows on both sides.
  Table t(db, QStringLiteral("bench"));
  t.Open();
  // The inner loop advances i, and each TAtomicWrite commits up to 1000 rows. With 2500 rows the
  // batches are 1000, 1000 and 500.
  const double appendTable = Ms([&] {
    for (int i = 0; i < o.rows;) {
      TAtomicWrite scope(db);
      for (int j = 0; j < 1000 && i < o.rows; ++j, ++i) {
        t.Append();
        t.Fields(0).SetAsString(Key(i));
        t.Fields(1).SetAsString(QStringLiteral("Name of row %1").arg(i));
        t.Fields(2).SetAsFloat(i * 0.5);
        t.Fields(3).SetMoneyCount(i * 100);
        t.Fields(4).SetAsDate(day0.addDays(i % 365));
        t.Fields(5).SetAsInteger(i % 100);
        t.Post();
      }
      scope.Commit();
    }
  });
  QSqlQuery ins = raw.Prepare(QStringLiteral(
      "INSERT INTO rawbench (code, name, qty, amount, day, grp) VALUES (?, ?, ?, ?, ?, ?)"));
  const double appendRaw = Ms([&] {
    for (int i = 0; i < o.rows;) {
      // On SQLite, BEGIN IMMEDIATE takes the write lock at the start of each batch.
      raw.Exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
      for (int j = 0; j < 1000 && i < o.rows; ++j, ++i) {
        ins.bindValue(0, Key(i));
        ins.bindValue(1, QStringLiteral("Name of row %1").arg(i));
        ins.bindValue(2, i * 0.5);
        ins.bindValue(3, money(i * 100LL));
        ins.bindValue(4, dayValue(i));
        ins.bindValue(5, i % 100);
        Check(ins.exec(), ins);
      }
      raw.Exec(QStringLiteral("COMMIT"));
    }
  });
  Report(name, "append", o.rows, appendTable, appendRaw);

  // Finds by key, every column read.
  QList<int> keys;
  // The fixed seed gives the same keys on every run and on both sides. Keys fall in 0..rows-1 and
  // may repeat.
  QRandomGenerator rng(42);
  for (int i = 0; i < o.rows; ++i) keys << static_cast<int>(rng.bounded(o.rows));
  // Each read adds to sink, and sink is checked at the end, so no read is without effect.
  qint64 sink = 0;
  const double findTable = Ms([&] {
    for (int k : keys) {
      if (!t.FindKey({Key(k)})) throw std::runtime_error("key not found");
      for (int f = 0; f < 6; ++f) sink += t.Fields(f).Value().isValid();
    }
  });
  QSqlQuery sel = raw.Prepare(QStringLiteral("SELECT code, name, qty, amount, day, grp FROM rawbench WHERE code = ?"));
  const double findRaw = Ms([&] {
    for (int k : keys) {
      sel.bindValue(0, Key(k));
      Check(sel.exec(), sel);
      if (!sel.next()) throw std::runtime_error("key not found");
      for (int f = 0; f < 6; ++f) sink += sel.value(f).isValid();
      // finish releases the result set before the next bind and exec.
      sel.finish();
    }
  });
  Report(name, "find key", o.rows, findTable, findRaw);

  // Edits: find, lock, re-read, change, write, unlock, each committed at
  // once; the raw side reads and writes without any lock. The two in turns
  // of a tenth of the edits, so that a change of the machine's load weighs
  // on both alike.
  QSqlQuery readAmount = raw.Prepare(QStringLiteral("SELECT amount FROM rawbench WHERE code = ?"));
  QSqlQuery update = raw.Prepare(QStringLiteral("UPDATE rawbench SET amount = ? WHERE code = ?"));
  qint64 editStatements = 0;
  double editTable = 0, editRaw = 0;
  // Each turn holds a tenth of the edits, at least one. With 5000 edits, ten turns of 500 run.
  // With 7 edits, seven turns of 1 run. With 0 edits, no turn runs. keys[e] needs edits no greater
  // than rows, which main enforces.
  const int editTurn = std::max(1, o.edits / 10);
  for (int from = 0; from < o.edits; from += editTurn) {
    const int to = std::min(o.edits, from + editTurn);
    // The difference in StatementCount counts only the statements the table side issued for this
    // turn's edits.
    const qint64 statementsBefore = db.StatementCount();
    editTable += Ms([&] {
      for (int e = from; e < to; ++e) {
        if (!t.FindKey({Key(keys[e])})) throw std::runtime_error("key not found");
        t.Edit();
        TField& amount = t.Fields(3);
        amount.SetMoneyCount(amount.AsMoneyCount() + 1);
        t.Post();
      }
    });
    editStatements += db.StatementCount() - statementsBefore;
    editRaw += Ms([&] {
      for (int e = from; e < to; ++e) {
        readAmount.bindValue(0, Key(keys[e]));
        Check(readAmount.exec(), readAmount);
        if (!readAmount.next()) throw std::runtime_error("key not found");
        // PostgreSQL returns the amount as text, which is scaled by 10000 and rounded: "12.3456"
        // becomes 123456. SQLite returns the stored integer count directly.
        const qint64 count = pg ? static_cast<qint64>(readAmount.value(0).toString().toDouble() * 10000 + 0.5)
                                : readAmount.value(0).toLongLong();
        readAmount.finish();
        update.bindValue(0, money(count + 1));
        update.bindValue(1, Key(keys[e]));
        Check(update.exec(), update);
      }
    });
  }
  Report(name, "edit", o.edits, editTable, editRaw);
  // max(1, ...) keeps the division defined when edits is 0.
  std::printf("%-10s statements per edit: through the table %.1f, raw 2\n", name,
              static_cast<double>(editStatements) / std::max(1, o.edits));

  // Range scans of 100 records in key order, every column read.
  int scanned = 0;
  const double rangeTable = Ms([&] {
    for (int r = 0; r < o.ranges; ++r) {
      // `from` is at most rows-101, so from+99 is at most rows-2 and all 100 keys exist. This
      // relies on rows being at least 200, as main enforces, so the modulus is at least 100.
      const int from = keys[r] % (o.rows - 100);
      t.SetRange({Key(from)}, {Key(from + 99)});
      for (; !t.Eof(); t.Next()) {
        for (int f = 0; f < 6; ++f) sink += t.Fields(f).Value().isValid();
        ++scanned;
      }
    }
    // The range is cancelled once, after all the scans, so the table is left unrestricted.
    t.CancelRange();
  });
  QSqlQuery range = raw.Prepare(
      QStringLiteral("SELECT code, name, qty, amount, day, grp FROM rawbench WHERE code >= ? AND code <= ? ORDER BY code"));
  const double rangeRaw = Ms([&] {
    for (int r = 0; r < o.ranges; ++r) {
      const int from = keys[r] % (o.rows - 100);
      range.bindValue(0, Key(from));
      range.bindValue(1, Key(from + 99));
      Check(range.exec(), range);
      while (range.next())
        for (int f = 0; f < 6; ++f) sink += range.value(f).isValid();
      range.finish();
    }
  });
  Report(name, "range 100", o.ranges, rangeTable, rangeRaw);
  // Every range should yield exactly 100 records. A sink of zero would mean no value was read as
  // valid.
  if (sink == 0 || scanned != o.ranges * 100) std::printf("(unexpected: %d records scanned)\n", scanned);
}

}  // namespace

// BenchMain receives the defaults, a handler for this program's own options, the usage text, the
// per-backend run, and a final step. The final step caps edits and ranges at rows, as RunBackend's
// indexing into keys needs, and prints the header for Report's columns.
int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        // Rows below 200 are raised to 200 so the range scans always have room for 100 keys.
        // Returning false leaves unknown options to BenchMain.
        if (k == QLatin1String("--rows")) o.rows = std::max(200, v.toInt());
        else if (k == QLatin1String("--edits")) o.edits = v.toInt();
        else if (k == QLatin1String("--ranges")) o.ranges = v.toInt();
        else return false;
        return true;
      },
      "usage: db_bench [--backend sqlite|pg|both] [--rows N] [--edits N] [--ranges N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); },
      [&] {
        o.edits = std::min(o.edits, o.rows);
        o.ranges = std::min(o.ranges, o.rows);
        std::printf("%-10s %-12s %8s %10s %10s %7s\n", "backend", "operation", "count", "table ms", "raw ms", "ratio");
      });
}
