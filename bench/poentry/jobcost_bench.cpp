// The job-cost writer on a `jctrans` of 100,000 rows, on each backend:
// 1,000 order rows, each written by the writer in its own atomic write (a
// TLockedWrite, as the order's save runs it: the count of the reference's
// committed rows, the greatest sequence, the row), against prepared SQL
// doing the same three statements in one transaction per row. Prints both
// times, their ratio and the statements per row.
//
//   jobcost_bench [--backend sqlite|pg|both] [--rows N] [--table N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "purchasing/common/job_cost.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  int rows = 1000;
  int table = 100000;
  QString folder = QDir::tempPath();
};

double Ms(const QElapsedTimer& t) { return Seconds(t) * 1000; }

// The table's rows: references of 20,000 orders, every 50th row a
// committed one (type 3) of the job-cost module.
void Generate(Database& db, int count) {
  Table t(db, QStringLiteral("jctrans"));
  t.Open();
  TAtomicWrite write(db);
  const QDate date(2026, 1, 15);
  t.AppendRecords(count, [&](int i) {
    const auto set = [&t](const char* f, const QVariant& v) { t.FieldByName(QString::fromLatin1(f)).SetValue(v); };
    set("JcTrans_Seq", i + 1);
    set("JcTrans_Project", QStringLiteral("P%1").arg(i % 40));
    set("JcTrans_Date", date);
    set("JcTrans_Type", i % 50 == 0 ? kJobCostTypeCommitted : kJobCostTypeOrder);
    set("JcTrans_Vol", 100.0);
    set("JcTrans_Taux", 1.0);
    set("JcTrans_Period", i % 13);
    set("JcTrans_Ref", QString::number(i % 20000 + 1));
    set("JcTrans_Desc", QStringLiteral("Supplier %1").arg(i % 500));
    set("JcTrans_Tot", 100.0);
    set("JcTrans_Source", kJobCostSourcePurchasing);
    set("JcTrans_User", QStringLiteral("BENCH"));
    set("JcTrans_TypeDesc", QStringLiteral("Purchase order"));
  });
  write.Commit();
}

// Row k of a run: a new order's reference (none of the table's).
TJobCostRow BenchRow(int k, const QString& prefix) {
  TJobCostRow row;
  row.Project = QStringLiteral("P7");
  row.Date = QDate::currentDate();
  row.Volume = row.Total = Currency::FromCount(2500000);
  row.Period = 3;
  row.Reference = prefix + QString::number(k);
  row.Description = QStringLiteral("Acme Supplies");
  row.TypeDescription = QStringLiteral("Purchase order");
  return row;
}

void Exec(QSqlQuery& q) {
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The same rows by prepared SQL: one transaction per row.
class TRawRows {
 public:
  explicit TRawRows(QSqlDatabase& db) : db_(db) {
    auto prepare = [&](QSqlQuery& q, const char* sql) {
      q = QSqlQuery(db_);
      if (!q.prepare(QString::fromLatin1(sql))) throw std::runtime_error(q.lastError().text().toStdString());
    };
    prepare(committed_,
            "SELECT COUNT(*) FROM jctrans WHERE jctrans_ref = ? AND jctrans_source = 5 AND jctrans_type = 3");
    prepare(greatest_, "SELECT MAX(jctrans_seq) FROM jctrans");
    prepare(insert_,
            "INSERT INTO jctrans (jctrans_seq, jctrans_project, jctrans_phase, jctrans_comp, jctrans_date, "
            "jctrans_type, jctrans_vol, jctrans_taux, jctrans_period, jctrans_ref, jctrans_desc, jctrans_um, "
            "jctrans_tot, jctrans_source, jctrans_stamp, jctrans_user, jctrans_typedesc) "
            "VALUES (?, ?, '', '', ?, 4, ?, 1, ?, ?, ?, '', ?, 5, ?, ?, ?)");
  }

  void Write(const TJobCostRow& row) {
    if (!db_.transaction()) throw std::runtime_error("no transaction");
    committed_.addBindValue(row.Reference);
    Exec(committed_);
    committed_.next();
    committed_.finish();
    Exec(greatest_);
    greatest_.next();
    const qint64 seq = greatest_.value(0).toLongLong() + 1;
    greatest_.finish();
    for (const QVariant& v :
         {QVariant(seq), QVariant(row.Project), QVariant(row.Date.toString(Qt::ISODate)), QVariant(row.Volume.ToDouble()),
          QVariant(row.Period), QVariant(row.Reference), QVariant(row.Description), QVariant(row.Total.ToDouble()),
          QVariant(QDateTime::currentDateTime().toString(Qt::ISODate)), QVariant(QStringLiteral("BENCH")),
          QVariant(row.TypeDescription)})
      insert_.addBindValue(v);
    Exec(insert_);
    if (!db_.commit()) throw std::runtime_error("the commit failed");
  }

 private:
  QSqlDatabase& db_;
  QSqlQuery committed_, greatest_, insert_;
};

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("jobcost-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString folder = dir.path() + QStringLiteral("/1");
  QDir().mkpath(folder);
  Database db(config, folder);
  db.CreateTable(JctransTableDef());
  QElapsedTimer t;
  t.start();
  Generate(db, o.table);
  std::printf("%-7s generated %d job-cost rows in %.1f s\n", name, o.table, Ms(t) / 1000);
  std::fflush(stdout);

  TJobCostWriter writer(db);
  TTestWait wait;
  const qint64 before = db.StatementCount();
  t.start();
  for (int k = 0; k < o.rows; ++k) {
    const TJobCostRow row = BenchRow(k, QStringLiteral("W"));
    TLockedWrite write(db, wait);
    write.Run([] {}, [&] {
      writer.DeleteOrderRowsOnceCommitted(row.Reference);
      writer.Insert(row);
    });
  }
  const double layer = Ms(t);
  const double statements = static_cast<double>(db.StatementCount() - before) / o.rows;

  const QString rawName = QStringLiteral("jobcost_bench_raw");
  double raw = 0;
  {
    QSqlDatabase rawDb = OpenRawConnection(config, folder, db.SchemaName(), rawName);
    {
      TRawRows rows(rawDb);
      t.start();
      for (int k = 0; k < o.rows; ++k) rows.Write(BenchRow(k, QStringLiteral("R")));
      raw = Ms(t);
    }
    rawDb.close();
  }
  QSqlDatabase::removeDatabase(rawName);
  std::printf("%-7s %d rows on %d: writer %8.1f ms (%.1f statements a row), raw SQL %8.1f ms (5 a row), ratio %.2f\n",
              name, o.rows, o.table, layer, statements, raw, layer / raw);
  std::fflush(stdout);
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, folder);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--rows")) o.rows = std::max(1, v.toInt());
        else if (k == QLatin1String("--table")) o.table = std::max(0, v.toInt());
        else return false;
        return true;
      },
      "usage: jobcost_bench [--backend sqlite|pg|both] [--rows N] [--table N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
