// What opening a company costs a module, on each backend: the purchases
// entry's opening (the company through OpenCompany, which checks its tables
// against their definitions, its nine tables and the posting's cursors),
// then closing, `--opens N` times. Prints, per opening, the time, the
// statements sent (each a round trip on PostgreSQL, prepares included) and
// the connections opened, for the first opening and for the others; and,
// for PostgreSQL, the time an office network would add at 2 ms per round
// trip (a new connection counted as 3: its start-up, sign-in and settings).
//
//   open_bench [--backend sqlite|pg|both] [--opens N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/posting/company_gen.h"
#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

constexpr double kOfficeRoundTripMs = 2.0;
constexpr int kRoundTripsPerConnection = 3;

struct TCost {
  double ms = 0;
  qint64 statements = 0;
  qint64 connections = 0;
};

// The purchases entry's opening and closing.
TCost OpenModule(const TDbConfig& config, const QString& folder) {
  const qint64 statements = DbStatementsSent();
  const qint64 connections = DbConnectionsOpened();
  QElapsedTimer t;
  t.start();
  {
    std::unique_ptr<Database> db = OpenCompany(config, folder);
    std::vector<std::unique_ptr<Table>> tables;
    for (const char* name : {"sup", "sup", "glm", "ctrl", "cap", "Periods", "tjlh", "tjld", "apori"}) {
      tables.push_back(std::make_unique<Table>(*db, QLatin1String(name)));
      tables.back()->Open();
    }
    TEntryPosting posting(*db, PayablesProfile());
  }
  TCost cost;
  cost.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  cost.statements = DbStatementsSent() - statements;
  cost.connections = DbConnectionsOpened() - connections;
  return cost;
}

void Print(const char* name, const char* what, const TCost& c, bool pg) {
  std::printf("%-7s %-16s %8.2f ms %6.1f statements %4.1f connections", name, what, c.ms, static_cast<double>(c.statements),
              static_cast<double>(c.connections));
  if (pg)
    std::printf("   at 2 ms a round trip: %.1f ms",
                c.ms + kOfficeRoundTripMs * (static_cast<double>(c.statements) + kRoundTripsPerConnection * static_cast<double>(c.connections)));
  std::printf("\n");
  std::fflush(stdout);
}

void RunBackend(const TDbConfig& config, const QString& parent, int opens) {
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  const char* name = pg ? "pg" : "sqlite";
  QTemporaryDir dir(QDir(parent).filePath(QStringLiteral("open-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  {
    Database db(config, dir.path());
    GenerateCompany(db, TGeneratedCompany{100, 1000});
  }
  DbDropKeptConnections();
  const TCost first = OpenModule(config, dir.path());
  TCost others;
  for (int i = 1; i < opens; ++i) {
    const TCost c = OpenModule(config, dir.path());
    others.ms += c.ms;
    others.statements += c.statements;
    others.connections += c.connections;
  }
  Print(name, "first opening", first, pg);
  if (opens > 1) {
    const double n = opens - 1;
    TCost mean;
    mean.ms = others.ms / n;
    std::printf("%-7s %-16s %8.2f ms %6.1f statements %4.1f connections", name, "each other", mean.ms,
                static_cast<double>(others.statements) / n, static_cast<double>(others.connections) / n);
    if (pg)
      std::printf("   at 2 ms a round trip: %.1f ms",
                  mean.ms + kOfficeRoundTripMs * (static_cast<double>(others.statements) +
                                                  kRoundTripsPerConnection * static_cast<double>(others.connections)) / n);
    std::printf("\n");
    std::fflush(stdout);
  }
  DbDropKeptConnections();
  if (pg) DropTestSchema(config, dir.path());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QString folder = QDir::tempPath();
  int opens = 20;
  const bool known = ReadBenchArguments(
      app.arguments(), backends, folder,
      [&](const QString& k, const QString& v) {
        if (k != QLatin1String("--opens")) return false;
        opens = std::max(1, v.toInt());
        return true;
      },
      "usage: open_bench [--backend sqlite|pg|both] [--opens N] [--folder DIR]");
  if (!known) return 2;
  return RunOnBackends(backends, [&](const TDbConfig& config) { RunBackend(config, folder, opens); });
}
