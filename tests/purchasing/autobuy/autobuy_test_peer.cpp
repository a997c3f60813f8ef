// A station of the two-process tests of test_autobuy:
//   autobuy_test_peer open sqlite|pg ROOT COMPANY
// tries to take the work tables of the automatic orders and prints
// "refused" or "held";
//   autobuy_test_peer order sqlite|pg ROOT COMPANY NUMBER
// loads order NUMBER in purchase order entry (its stock rows held), prints
// "ready", and once a line arrives saves it and prints "done".

#include "purchasing/autobuy/autobuy_run.h"
#include "purchasing/poentry/order_entry.h"
#include "runtime/db/database.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "autobuy_test_peer open|order sqlite|pg ROOT COMPANY [NUMBER]",
                      [](const QStringList& args) {
                        const TDbConfig config = TestConfig(args[2]);
                        if (args[1] == QLatin1String("open")) {
                          Database company(config, args[4]);
                          TAutoOrderWork work(company);
                          PeerSay(work.Acquire() ? "held" : "refused");
                          return 0;
                        }
                        Database order(config, args[4]), noLock(config, args[4]), xfer(config, args[4]),
                            root(config, args[3]);
                        TOrderEntry entry({order, noLock, xfer, root}, {31, QStringLiteral("1"), QStringLiteral("Ann")});
                        entry.Open();
                        TTestWait wait(1);
                        entry.NewOrder();
                        if (entry.LoadOrder(args.value(5), wait) != TOrderEntry::TLoad::Loaded) return 1;
                        PeerSay("ready");
                        if (!PeerWaitForLine()) return 1;
                        entry.Save(wait);
                        entry.Commit();
                        PeerSay("done");
                        return 0;
                      });
}
