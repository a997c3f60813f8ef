// The other station of the concurrent numbering test, started by
// test_purchasing:
//   purchasing_test_peer sqlite|pg FOLDER COUNT
// prints "ready", and once a line arrives takes COUNT order numbers, one
// printed per line, then "done".

#include <cstdio>

#include "purchasing/common/order_numbers.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 3, "purchasing_test_peer sqlite|pg FOLDER COUNT", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    Table ivctrl(db, QStringLiteral("ivctrl"));
    ivctrl.Open();
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    TTestWait wait(1);
    for (int i = 0; i < args[3].toInt(); ++i) std::printf("%s\n", qPrintable(TakeOrderNumber(ivctrl, wait)));
    std::printf("done\n");
    return 0;
  });
}
