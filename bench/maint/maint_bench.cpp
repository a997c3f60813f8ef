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
// the machine's load weighs on both alike, the side that goes first
// alternating (the second finds the parties' pages in the caches); the
// ratios and statements are printed.
//
//   maint_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] [--car-rows N] [--docs N]
//               [--folder DIR]
// (--docs: the number of edits and of deletion checks, 1,000 by default)

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "bench/posting/company_bench.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// The supplier of operation n, spread over the file (the generated codes
// are numbered from 0).
QString SupplierOf(int n, const TCompanyBenchOptions& o) {
  const int step = std::max(1, o.size.Suppliers / std::max(1, o.docs));
  return GeneratedSupplierCode((n * step) % o.size.Suppliers);
}

// The client of operation n, spread over the file (numbered from 0).
QString ClientOf(int n, const TCompanyBenchOptions& o) {
  const int clients = o.size.Receivables.Clients;
  const int step = std::max(1, clients / std::max(1, o.docs));
  return GeneratedClientCode((n * step) % clients);
}

// Time and statements of one side of a comparison.
struct TSide {
  double seconds = 0;
  qint64 statements = 0;
  qint64 moveStatements = 0;  // the engine's moves to the parties (not timed)
  double PerOp(int docs) const { return seconds * 1000 / docs; }
  double StatementsPerOp(int docs) const { return static_cast<double>(statements) / docs; }
};

// Operations from..to of one side, timed into the side.
using TRunSide = std::function<void(int from, int to, TSide& side)>;

// Both sides in turns of a tenth of the operations, so that a change of the
// machine's load weighs on both alike. The side that goes first alternates
// from turn to turn: the one that runs second finds the same parties' pages
// in the caches (the database's and the system's), which the first read.
void InTurns(int docs, const TRunSide& engine, TSide& engineSide, const TRunSide& baseline, TSide& baselineSide) {
  const int turn = std::max(1, docs / 10);
  for (int from = 0, k = 0; from < docs; from += turn, ++k) {
    const int to = std::min(docs, from + turn);
    if (k % 2 == 0) {
      engine(from, to, engineSide);
      baseline(from, to, baselineSide);
    } else {
      baseline(from, to, baselineSide);
      engine(from, to, engineSide);
    }
  }
}

// One side through the engine: each operation on its party, made current
// first (not timed).
TRunSide EngineSide(Database& db, TMaintEngine& engine, const std::function<QString(int)>& party,
                    const std::function<void(int)>& operation) {
  return [&db, &engine, party, operation](int from, int to, TSide& side) {
    QElapsedTimer t;
    for (int n = from; n < to; ++n) {
      const qint64 beforeMove = db.StatementCount();
      if (!engine.GoToCode(party(n))) throw std::runtime_error("party not found");
      side.moveStatements += db.StatementCount() - beforeMove;
      const qint64 statements = db.StatementCount();
      t.start();
      operation(n);
      side.seconds += Seconds(t);
      side.statements += db.StatementCount() - statements;
    }
  };
}

// The baseline side: the operations one after the other.
TRunSide BaselineSide(Database& db, const std::function<void(int)>& operation) {
  return [&db, operation](int from, int to, TSide& side) {
    const qint64 statements = db.StatementCount();
    QElapsedTimer t;
    t.start();
    for (int n = from; n < to; ++n) operation(n);
    side.seconds += Seconds(t);
    side.statements += db.StatementCount() - statements;
  };
}

// The same update by prepared SQL, one transaction each.
std::function<void(int)> RawUpdate(Database& db, Query& update, const std::function<QString(int)>& party) {
  return [&db, &update, party](int n) {
    TAtomicWrite scope(db);
    update.SetParam(QStringLiteral("c"), QStringLiteral("Raw %1").arg(n));
    update.SetParam(QStringLiteral("s"), party(n));
    update.ExecSql();
    scope.Commit();
  };
}

// The two EXISTS queries of a deletion check.
std::function<void(int)> RawExists(Query& exists, const std::function<QString(int)>& party, int& found) {
  return [&exists, party, &found](int n) {
    exists.SetParam(QStringLiteral("s"), party(n));
    exists.Open();
    found += exists.AsBoolean(QStringLiteral("a")) || exists.AsBoolean(QStringLiteral("h"));
  };
}

// An edit of the contact through the engine: edit, the field, post.
std::function<void(int)> EngineEdit(TMaintEngine& engine, Table& table, const QString& field, int& refused) {
  return [&engine, &table, field, &refused](int n) {
    refused += engine.Navigate(nbEdit).Refused;
    table.FieldByName(field).SetAsString(QStringLiteral("Contact %1").arg(n));
    refused += engine.Navigate(nbPost).Refused;
  };
}

// The client maintenance: edits through the engine (the twelve checks,
// terms 1 of the data root's `arterms` for every client) against prepared
// SQL, and deletion checks against two EXISTS queries, in turns.
void RunClients(Database& db, const TCompanyBenchOptions& o, const char* name) {
  AddClientTermsAndTerritories(db);  // the data root's tables, here in the company's database
  Query(db, QStringLiteral("UPDATE cli SET cli_terms = 1")).ExecSql();
  TTestWait wait(2);
  TClientMaintSession maint(db, db, wait);
  TMaintEngine& engine = *maint.engine;
  Query update(db, QStringLiteral("UPDATE cli SET cli_contact = :c WHERE cli_code = :s"));
  Query exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM car WHERE car_client = :s) AS a, "
                                  "EXISTS (SELECT 1 FROM carh WHERE car_client = :s) AS h"));
  const auto client = [&o](int n) { return ClientOf(n, o); };
  TSide edited, updated, checked, queried;
  int refused = 0, kept = 0, found = 0;
  InTurns(o.docs, EngineSide(db, engine, client, EngineEdit(engine, maint.cli, QStringLiteral("Cli_contact"), refused)),
          edited, BaselineSide(db, RawUpdate(db, update, client)), updated);
  InTurns(o.docs, EngineSide(db, engine, client, [&](int) { kept += engine.Navigate(nbDelete).Refused; }), checked,
          BaselineSide(db, RawExists(exists, client, found)), queried);
  std::printf("%-7s %d client edits: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f, "
              "%d refused; statements per edit %.1f / %.1f, per move to a client %.1f\n",
              name, o.docs, edited.seconds, edited.PerOp(o.docs), updated.seconds, updated.PerOp(o.docs),
              edited.seconds / updated.seconds, refused, edited.StatementsPerOp(o.docs), updated.StatementsPerOp(o.docs),
              static_cast<double>(edited.moveStatements) / o.docs);
  std::printf("%-7s %d client deletion checks: engine %.3f s (%.2f ms each), two EXISTS %.3f s (%.2f ms each), "
              "ratio %.2f, %d refused, %d found; statements per check %.1f / %.1f\n",
              name, o.docs, checked.seconds, checked.PerOp(o.docs), queried.seconds, queried.PerOp(o.docs),
              checked.seconds / queried.seconds, kept, found, checked.StatementsPerOp(o.docs),
              queried.StatementsPerOp(o.docs));
  std::fflush(stdout);
}

// The run on a company of its own, whose PostgreSQL schema goes with it.
void RunBackend(const TDbConfig& config, const TCompanyBenchOptions& o) {
  const TBenchFolder dir(config, o.folder, "maint-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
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
  const auto supplier = [&o](int n) { return SupplierOf(n, o); };

  // Edits: the engine against prepared SQL.
  TSide edited, updated;
  int refused = 0;
  InTurns(o.docs, EngineSide(db, engine, supplier, EngineEdit(engine, maint.sup, QStringLiteral("Sup_contact"), refused)),
          edited, BaselineSide(db, RawUpdate(db, update, supplier)), updated);
  std::printf("%-7s %d edits: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), ratio %.2f, %d refused\n",
              name, o.docs, edited.seconds, edited.PerOp(o.docs), updated.seconds, updated.PerOp(o.docs),
              edited.seconds / updated.seconds, refused);
  std::printf("%-7s statements per edit: engine %.1f, prepared SQL %.1f; per move to a supplier %.1f\n", name,
              edited.StatementsPerOp(o.docs), updated.StatementsPerOp(o.docs),
              static_cast<double>(edited.moveStatements) / o.docs);

  // Deletion checks: every generated supplier has rows, so each is refused.
  TSide checked, queried;
  int kept = 0, found = 0;
  InTurns(o.docs, EngineSide(db, engine, supplier, [&](int) { kept += engine.Navigate(nbDelete).Refused; }), checked,
          BaselineSide(db, RawExists(exists, supplier, found)), queried);
  std::printf("%-7s %d deletion checks: engine %.3f s (%.2f ms each), two EXISTS %.3f s (%.2f ms each), ratio %.2f, "
              "%d refused, %d found\n",
              name, o.docs, checked.seconds, checked.PerOp(o.docs), queried.seconds, queried.PerOp(o.docs),
              checked.seconds / queried.seconds, kept, found);
  std::printf("%-7s statements per deletion check: engine %.1f, EXISTS %.1f\n", name, checked.StatementsPerOp(o.docs),
              queried.StatementsPerOp(o.docs));
  // The lookups alone, as the engine makes them (an EXISTS on the supplier
  // index of cap and of caph in one statement), against the two EXISTS.
  TSide looked;
  BaselineSide(db, [&](int n) { PartyHasRows({&maint.cap, &maint.caph}, SupplierOf(n, o)); })(0, o.docs, looked);
  std::printf("%-7s %d lookups of the deletion check alone: %.3f s (%.3f ms each), ratio to two EXISTS %.2f, %.1f statements each\n",
              name, o.docs, looked.seconds, looked.PerOp(o.docs), looked.seconds / queried.seconds,
              looked.StatementsPerOp(o.docs));
  std::fflush(stdout);
  RunClients(db, o, name);
}

}  // namespace

int main(int argc, char** argv) {
  TCompanyBenchOptions o;
  o.docs = 1000;
  return CompanyBenchMain(argc, argv, o,
                          "usage: maint_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--clients N] "
                          "[--car-rows N] [--docs N] [--folder DIR]",
                          [&](const TDbConfig& config) { RunBackend(config, o); });
}
