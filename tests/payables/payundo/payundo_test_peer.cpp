// The other station of the undo's wait test, started by test_payundo:
//   payundo_test_peer sqlite|pg FOLDER SUPPLIER
//       puts SUPPLIER into edit (its record locked), prints "holding",
//       cancels the edit once a line arrives and prints "released".

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 3, "payundo_test_peer sqlite|pg FOLDER SUPPLIER", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    Table sup(db, QStringLiteral("sup"));
    sup.Open();
    if (!sup.FindKey({args[3]})) return 1;
    sup.Edit();
    PeerSay("holding");
    if (!PeerWaitForLine()) return 1;
    sup.Cancel();
    PeerSay("released");
    return 0;
  });
}
