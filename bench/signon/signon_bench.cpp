// Sign-on with many users: the typed password is checked against every
// user's hash (the password identifies the user), so sign-on costs one
// slow hash per user, spread over the machine's cores.
//
//   signon_bench [--users N] [--runs N] [--folder DIR]
//
// Prints the time of one hash, and of a sign-on as the last user and with a
// wrong password (every hash checked either way), on SQLite in a temporary
// folder under --folder.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "runtime/db/database.h"
#include "shell/core/desk_startup.h"
#include "shell/core/passwords.h"
#include "shell/core/user_setup.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int users = 20, runs = 5;
  QString folder = QDir::tempPath();
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--users")) users = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--runs")) runs = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--folder")) folder = args[i + 1];
    else {
      std::fprintf(stderr, "usage: signon_bench [--users N] [--runs N] [--folder DIR]\n");
      return 2;
    }
  }
  QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("hbsignon-XXXXXX")));
  Database root(TDbConfig{}, dir.path());
  CreateRootTables(root);
  QString error;
  for (int u = 0; u < users; ++u) {
    const TUserSpec spec{QStringLiteral("U%1").arg(u), QStringLiteral("User %1").arg(u),
                         QStringLiteral("PASSWORD%1").arg(u), 1, 1, RightsForOptions(true, {}, error)};
    if (!SaveUser(root, spec, error)) {
      std::fprintf(stderr, "%s\n", qUtf8Printable(error));
      return 1;
    }
  }
  const QString stored = ProtectPassword(QStringLiteral("X"));
  QElapsedTimer timer;
  timer.start();
  VerifyPassword(stored, QStringLiteral("X"));
  const double oneHash = static_cast<double>(timer.nsecsElapsed()) / 1e6;

  auto measure = [&](const QString& typed) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
      timer.restart();
      SignOnByPassword(root, typed);
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return std::pair{ms.front(), ms[ms.size() / 2]};
  };
  const auto last = measure(QStringLiteral("PASSWORD%1").arg(users - 1));
  const auto wrong = measure(QStringLiteral("WRONG"));
  std::printf("PBKDF2-SHA256, %d iterations: one hash %.1f ms; %u cores\n", kPasswordIterations, oneHash,
              std::thread::hardware_concurrency());
  std::printf("sign-on with %d users (best / median of %d): last user %.0f / %.0f ms, wrong password %.0f / %.0f ms\n",
              users, runs, last.first, last.second, wrong.first, wrong.second);
  return 0;
}
