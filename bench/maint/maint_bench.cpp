// The supplier and client maintenances on the generated company (10,000
// suppliers and 1,000,000 payables rows, 10,000 clients and 1,000,000
// receivables rows by default), on each backend:
//   - edits posted through the maintenance engine (transaction, record lock
//     and re-read, the checks before the post, commit) against the same
//     update by prepared SQL, one transaction each;
//   - deletion checks through the engine (the search of `cap` and `caph`
//     on their supplier index in one statement, and the refusal: every
//     generated supplier has rows; a party without rows would then be
//     locked and searched again) against two EXISTS queries;
//   - the same two for the clients (the twelve checks before each post;
//     `car` and `carh` on their client index).
// Both sides run in turns of a tenth of the operations, so that a change of
// the machine's load weighs on both alike; the ratios and statements are
// printed.
//
//   maint_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N]
//               [--folder DIR]
// (--docs: the number of edits and of deletion checks, 1,000 by default)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/posting/company_gen.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int docs = 1000;
  QString folder = QDir::tempPath();
};

// The supplier of operation n, spread over the file.
QString SupplierOf(int n, const TOptions& o) {
  const int step = std::max(1, o.size.Suppliers / std::max(1, o.docs));
  return GeneratedSupplierCode(1 + (n * step) % o.size.Suppliers);
}

// The client of operation n, spread over the file.
QString ClientOf(int n, const TOptions& o) {
  const int clients = o.size.Receivables.Clients;
  const int step = std::max(1, clients / std::max(1, o.docs));
  return GeneratedClientCode(1 + (n * step) % clients);
}

// The client maintenance: edits through the engine (the twelve checks,
// terms 1 of the data root's `arterms` for every client) against prepared
// SQL, and deletion checks against two EXISTS queries, in turns.
void RunClients(Database& db, const TOptions& o, const char* name) {
  AddClientTermsAndTerritories(db);  // the data root's tables, here in the company's database
  Query(db, QStringLiteral("UPDATE cli SET cli_terms = 1")).ExecSql();
  TTestWait wait(2);
  TClientMaintSession maint(db, db, wait);
  TMaintEngine& engine = *maint.engine;
  Query update(db, QStringLiteral("UPDATE cli SET cli_contact = :c WHERE cli_code = :s"));
  Query exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM car WHERE car_client = :s) AS a, "
                                  "EXISTS (SELECT 1 FROM carh WHERE car_client = :s) AS h"));
  const int turn = std::max(1, o.docs / 10);
  QElapsedTimer t;
  double edited = 0, updated = 0, checked = 0, queried = 0;
  qint64 editCount = 0, updateCount = 0, checkCount = 0, queryCount = 0;
  int refused = 0, kept = 0, found = 0;
  for (int from = 0; from < o.docs; from += turn) {
    const int to = std::min(o.docs, from + turn);
    for (int n = from; n < to; ++n) {
      if (!engine.GoToCode(ClientOf(n, o))) throw std::runtime_error("client not found");
      const qint64 statements = db.StatementCount();
      t.start();
      refused += engine.Navigate(nbEdit).Refused;
      maint.cli.FieldByName(QStringLiteral("Cli_contact")).SetAsString(QStringLiteral("Contact %1").arg(n));
      refused += engine.Navigate(nbPost).Refused;
      edited += Seconds(t);
      editCount += db.StatementCount() - statements;
    }
    qint64 statements = db.StatementCount();
    t.start();
    for (int n = from; n < to; ++n) {
      TAtomicWrite scope(db);
      update.SetParam(QStringLiteral("c"), QStringLiteral("Raw %1").arg(n));
      update.SetParam(QStringLiteral("s"), ClientOf(n, o));
      update.ExecSql();
      scope.Commit();
    }
    updated += Seconds(t);
    updateCount += db.StatementCount() - statements;
    for (int n = from; n < to; ++n) {
      if (!engine.GoToCode(ClientOf(n, o))) throw std::runtime_error("client not found");
      statements = db.StatementCount();
      t.start();
      kept += engine.Navigate(nbDelete).Refused;
      checked += Seconds(t);
      checkCount += db.StatementCount() - statements;
    }
    statements = db.StatementCount();
    t.start();
    for (int n = from; n < to; ++n) {
      exists.SetParam(QStringLiteral("s"), ClientOf(n, o));
      exists.Open();
      found += exists.AsBoolean(QStringLiteral("a")) || exists.AsBoolean(QStringLiteral("h"));
    }
    queried += Seconds(t);
    queryCount += db.StatementCount() - statements;
  }
  std::printf("%-7s %d client edits: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f, "
              "%d refused; statements per edit %.1f / %.1f\n",
              name, o.docs, edited, edited * 1000 / o.docs, updated, updated * 1000 / o.docs, edited / updated, refused,
              static_cast<double>(editCount) / o.docs, static_cast<double>(updateCount) / o.docs);
  std::printf("%-7s %d client deletion checks: engine %.3f s (%.2f ms each), two EXISTS %.3f s (%.2f ms each), "
              "ratio %.2f, %d refused, %d found; statements per check %.1f / %.1f\n",
              name, o.docs, checked, checked * 1000 / o.docs, queried, queried * 1000 / o.docs, checked / queried, kept,
              found, static_cast<double>(checkCount) / o.docs, static_cast<double>(queryCount) / o.docs);
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("maint-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  Database db(config, dir.path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer t;
  t.start();
  GenerateCompany(db, o.size);
  AddGeneratedBankAccounts(db);
  std::printf("%-7s generated %d suppliers, %d cap rows, %d clients, %d car rows in %.1f s\n", name, o.size.Suppliers,
              o.size.CapRows, o.size.Receivables.Clients, o.size.Receivables.CarRows, Seconds(t));
  std::fflush(stdout);

  TTestWait wait(2);
  TSupplierMaintSession maint(db, wait);
  TMaintEngine& engine = *maint.engine;
  Query update(db, QStringLiteral("UPDATE sup SET sup_contact = :c WHERE sup_code = :s"));
  Query exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM cap WHERE cap_supplier = :s) AS a, "
                                  "EXISTS (SELECT 1 FROM caph WHERE cap_supplier = :s) AS h"));
  const int turn = std::max(1, o.docs / 10);

  // Edits: the engine against prepared SQL.
  double edited = 0, updated = 0;
  qint64 editCount = 0, updateCount = 0;
  int refused = 0;
  for (int from = 0; from < o.docs; from += turn) {
    const int to = std::min(o.docs, from + turn);
    for (int n = from; n < to; ++n) {
      if (!engine.GoToCode(SupplierOf(n, o))) throw std::runtime_error("supplier not found");
      const qint64 statements = db.StatementCount();
      t.start();
      refused += engine.Navigate(nbEdit).Refused;
      maint.sup.FieldByName(QStringLiteral("Sup_contact")).SetAsString(QStringLiteral("Contact %1").arg(n));
      refused += engine.Navigate(nbPost).Refused;
      edited += Seconds(t);
      editCount += db.StatementCount() - statements;
    }
    const qint64 statements = db.StatementCount();
    t.start();
    for (int n = from; n < to; ++n) {
      TAtomicWrite scope(db);
      update.SetParam(QStringLiteral("c"), QStringLiteral("Raw %1").arg(n));
      update.SetParam(QStringLiteral("s"), SupplierOf(n, o));
      update.ExecSql();
      scope.Commit();
    }
    updated += Seconds(t);
    updateCount += db.StatementCount() - statements;
  }
  std::printf("%-7s %d edits: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f, %d refused\n",
              name, o.docs, edited, edited * 1000 / o.docs, updated, updated * 1000 / o.docs, edited / updated, refused);
  std::printf("%-7s statements per edit: engine %.1f, prepared SQL %.1f\n", name,
              static_cast<double>(editCount) / o.docs, static_cast<double>(updateCount) / o.docs);

  // Deletion checks: every generated supplier has rows, so each is refused.
  double checked = 0, queried = 0;
  qint64 checkCount = 0, queryCount = 0;
  int kept = 0, found = 0;
  for (int from = 0; from < o.docs; from += turn) {
    const int to = std::min(o.docs, from + turn);
    for (int n = from; n < to; ++n) {
      if (!engine.GoToCode(SupplierOf(n, o))) throw std::runtime_error("supplier not found");
      const qint64 statements = db.StatementCount();
      t.start();
      kept += engine.Navigate(nbDelete).Refused;
      checked += Seconds(t);
      checkCount += db.StatementCount() - statements;
    }
    const qint64 statements = db.StatementCount();
    t.start();
    for (int n = from; n < to; ++n) {
      exists.SetParam(QStringLiteral("s"), SupplierOf(n, o));
      exists.Open();
      found += exists.AsBoolean(QStringLiteral("a")) || exists.AsBoolean(QStringLiteral("h"));
    }
    queried += Seconds(t);
    queryCount += db.StatementCount() - statements;
  }
  std::printf("%-7s %d deletion checks: engine %.3f s (%.2f ms each), two EXISTS %.3f s (%.2f ms each), ratio %.2f, "
              "%d refused, %d found\n",
              name, o.docs, checked, checked * 1000 / o.docs, queried, queried * 1000 / o.docs, checked / queried, kept,
              found);
  std::printf("%-7s statements per deletion check: engine %.1f, EXISTS %.1f\n", name,
              static_cast<double>(checkCount) / o.docs, static_cast<double>(queryCount) / o.docs);
  // The lookups alone, as the engine makes them (an EXISTS on the supplier
  // index of cap and of caph in one statement), against the two EXISTS.
  double looked = 0;
  qint64 lookCount = 0;
  const qint64 before = db.StatementCount();
  t.start();
  for (int n = 0; n < o.docs; ++n) {
    const QString code = SupplierOf(n, o);
    PartyHasRows({&maint.cap, &maint.caph}, code);
  }
  looked = Seconds(t);
  lookCount = db.StatementCount() - before;
  std::printf("%-7s %d lookups of the deletion check alone: %.3f s (%.3f ms each), ratio to two EXISTS %.2f, %.1f statements each\n",
              name, o.docs, looked, looked * 1000 / o.docs, looked / queried, static_cast<double>(lookCount) / o.docs);
  std::fflush(stdout);
  RunClients(db, o, name);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TOptions o;
  int docs = -1;
  const bool known = ReadBenchArguments(
      app.arguments(), o.backends, o.folder,
      [&](const QString& k, const QString& v) { return ReadGeneratedCompanyOption(k, v, o.size, docs); },
      "usage: maint_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N] "
      "[--folder DIR]");
  if (!known) return 2;
  if (docs > 0) o.docs = docs;
  return RunOnBackends(o.backends, [&](const TDbConfig& config) { RunBackend(config, o); });
}
