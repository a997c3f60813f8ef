// The other station of the concurrent numbering test, started by
// test_purchasing:
//   purchasing_test_peer sqlite|pg FOLDER COUNT
// prints "ready", and once a line arrives takes COUNT order numbers, one
// printed per line, then "done".

#include <QCoreApplication>
#include <cstdio>

#include "purchasing/common/order_numbers.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: purchasing_test_peer sqlite|pg FOLDER COUNT\n");
    return 2;
  }
  try {
    Database db(TestConfig(args[1]), args[2]);
    Table ivctrl(db, QStringLiteral("ivctrl"));
    ivctrl.Open();
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    TTestWait wait(1);
    for (int i = 0; i < args[3].toInt(); ++i) std::printf("%s\n", qPrintable(TakeOrderNumber(ivctrl, wait)));
    std::printf("done\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer: %s\n", e.what());
    return 1;
  }
}
