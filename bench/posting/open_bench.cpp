// What a desktop's sign-on and a module's opening cost, on each backend.
// The sign-on is the desktop window's own (offscreen): its making (menus
// and captions from the language tables), its first activation (the data
// root, the session row, the root tables, the language menu, the user, the
// company with its tables checked) and its closing, `--opens N` times, on a
// data root of one user (signed on without a password dialog, as the
// desktop does for a single user: no password hash is timed) and one
// company, the generated one. The module's opening is the purchases
// entry's on the desktop's company (the company through OpenCompany, which
// checks its tables against their definitions, its nine tables and the
// posting's cursors), then closing, `--opens N` times, from a desktop
// signed on in the same process, 0.5 s after it came up (as a user's first
// choice of a module): what the user waits for from the choice on, the
// same interval on both backends. Prints, per opening, the time, the
// statements sent (each a round trip on PostgreSQL, prepares included) and
// the connections opened, for the first opening and for the others; and,
// for PostgreSQL, the time an office network would add at 2 ms per round
// trip (a new connection counted as 3: its start-up, sign-in and settings).
//
//   open_bench [--backend sqlite|pg|both] [--opens N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/posting/company_gen.h"
#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_setup.h"
#include "shell/deskmain/logo_app_form.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

constexpr double kOfficeRoundTripMs = 2.0;
constexpr int kRoundTripsPerConnection = 3;
// From the desktop's coming up to the user's first choice of a module.
constexpr int kUserLooksMs = 500;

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

// A desktop window, signed on; throws when it did not sign on.
std::unique_ptr<TLogoAppForm> SignedOnDesktop() {
  auto form = std::make_unique<TLogoAppForm>();
  form->SetWizardRunner([](const QString&) {});
  if (!form->FirstActivation()) throw std::runtime_error("the desktop did not sign on");
  return form;
}

// The desktop's sign-on and closing.
TCost SignOn() {
  const qint64 statements = DbStatementsSent();
  const qint64 connections = DbConnectionsOpened();
  QElapsedTimer t;
  t.start();
  SignedOnDesktop();
  TCost cost;
  cost.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  cost.statements = DbStatementsSent() - statements;
  cost.connections = DbConnectionsOpened() - connections;
  return cost;
}

// A desktop's surroundings in `folder`: the settings (the backend's), the
// shipped language tables, a data root with one user and one company, the
// generated one. Returns the company's folder.
QString PrepareDesktop(const TDbConfig& config, const QString& folder) {
  qputenv("HOLLENBY_SETTINGS", QDir(folder).filePath(QStringLiteral("settings.ini")).toUtf8());
  qputenv("HOLLENBY_USER_SETTINGS", QDir(folder).filePath(QStringLiteral("user.ini")).toUtf8());
  TSettingsStore& settings = TSettingsStore::Machine();
  settings.WriteString(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), folder);
  settings.WriteString(QStringLiteral("Tyrg"), QStringLiteral("pgmdrive"), folder);
  if (config.Backend == TDbBackend::PostgreSQL) WritePgSettings(config);
  SetLanguagesFolder(QDir(folder).filePath(QStringLiteral("languages")));
  QDir().mkpath(LanguagesFolder());
  {
    Database languages(LanguagesDbConfig(true), LanguagesFolder());
    LoadLanguageTables(QStringLiteral(HB_LANGUAGES_SOURCE), languages);
  }
  const QString data = QDir(folder).filePath(QStringLiteral("Tyrg/data"));
  QDir().mkpath(data);
  Database root(DbConfigFromSettings(), data);
  CreateRootTables(root);
  QString error;
  const TUserSpec user{QStringLiteral("ADMIN"), QStringLiteral("Administrator"), QStringLiteral("ADMIN"), 1, 1,
                       RightsForOptions(true, {}, error)};
  if (!SaveUser(root, user, error)) throw std::runtime_error(error.toStdString());
  const QString company = data + QString::number(AddCompany(root, DbConfigFromSettings(), data, QStringLiteral("Bench company")));
  GenerateCompany(*OpenCompany(DbConfigFromSettings(), company), TGeneratedCompany{100, 1000});
  // A message box would wait for a user: every one fails the run.
  SetDialogHook([](const TDialogRequest& r) -> TDialogAnswer {
    throw std::runtime_error("the desktop said: " + r.Text.toStdString());
  });
  return company;
}

// `c` holds the time of one turn and the statements and connections of `n`.
void Print(const char* name, const char* what, const TCost& c, bool pg, double n = 1) {
  const double statements = static_cast<double>(c.statements) / n;
  const double connections = static_cast<double>(c.connections) / n;
  std::printf("%-7s %-24s %8.2f ms %6.1f statements %4.1f connections", name, what, c.ms, statements, connections);
  if (pg)
    std::printf("   at 2 ms a round trip: %.1f ms",
                c.ms + kOfficeRoundTripMs * (statements + kRoundTripsPerConnection * connections));
  std::printf("\n");
  std::fflush(stdout);
}

// The first turn of `step`, then the mean of the `turns` - 1 others.
void TimeTurns(const char* name, const char* what, int turns, bool pg, const std::function<TCost()>& step) {
  Print(name, (QByteArray("first ") + what).constData(), step(), pg);
  if (turns < 2) return;
  TCost others;
  for (int i = 1; i < turns; ++i) {
    const TCost c = step();
    others.ms += c.ms;
    others.statements += c.statements;
    others.connections += c.connections;
  }
  const double n = turns - 1;
  TCost mean;
  mean.ms = others.ms / n;
  mean.statements = others.statements;
  mean.connections = others.connections;
  Print(name, (QByteArray("each other ") + what).constData(), mean, pg, n);
}

void RunBackend(const TDbConfig& config, const QString& parent, int opens) {
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  const char* name = pg ? "pg" : "sqlite";
  QTemporaryDir desk(QDir(parent).filePath(QStringLiteral("signon-bench-XXXXXX")));
  if (!desk.isValid()) throw std::runtime_error("cannot create the temporary folder");
  // Everything goes through the configuration read back from the settings,
  // as the desktop's: the same kept connections serve both.
  const QString company = PrepareDesktop(config, desk.path());
  DbDropKeptConnections();
  TimeTurns(name, "sign-on", opens, pg, SignOn);
  // Modules are opened from a desktop signed on in a new process (nothing
  // kept from the sign-ons above), once the user has had time to look at it.
  DbDropKeptConnections();
  {
    const std::unique_ptr<TLogoAppForm> form = SignedOnDesktop();
    std::this_thread::sleep_for(std::chrono::milliseconds(kUserLooksMs));
    const TDbConfig desktopConfig = DbConfigFromSettings();
    TimeTurns(name, "opening", opens, pg, [&] { return OpenModule(desktopConfig, company); });
  }
  DbDropKeptConnections();
  SetDialogHook({});
  SetLanguagesFolder({});
  DbDropKeptConnections();
  if (pg)
    for (const QString& folder : {QStringLiteral("Tyrg/data"), QStringLiteral("Tyrg/data1")})
      DropTestSchema(config, QDir(desk.path()).filePath(folder));
}

}  // namespace

int main(int argc, char** argv) {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QString folder = QDir::tempPath();
  int opens = 20;
  return BenchMain(
      argc, argv, backends, folder,
      [&](const QString& k, const QString& v) {
        if (k != QLatin1String("--opens")) return false;
        opens = std::max(1, v.toInt());
        return true;
      },
      "usage: open_bench [--backend sqlite|pg|both] [--opens N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, folder, opens); });
}
