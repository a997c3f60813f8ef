// A station of the concurrent job-cost test, started by test_poentry:
//   poentry_test_peer sqlite|pg ROOT COMPANY SESSION COUNT
// prints "ready", and once a line arrives saves COUNT orders of ACME (one
// non-stock line of 250) with project P7 in period 3, then prints "done".

#include <cstdio>

#include "purchasing/poentry/order_job_cost.h"
#include "runtime/db/database.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 5, "poentry_test_peer sqlite|pg ROOT COMPANY SESSION COUNT", [](const QStringList& args) {
    const TDbConfig config = TestConfig(args[1]);
    Database order(config, args[3]), noLock(config, args[3]), xfer(config, args[3]), root(config, args[2]);
    TOrderEntry entry({order, noLock, xfer, root}, {args[4].toInt(), QStringLiteral("1"), QStringLiteral("Ann")});
    entry.Open();
    auto* jobCost = new TOrderJobCost(entry, order, QStringLiteral("Purchase order"));
    entry.BeforeHeaderPost = [&entry, jobCost] {
      entry.HeaderTable().FieldByName(QStringLiteral("Cfhdr_project")).SetAsString(QStringLiteral("P7"));
      jobCost->Choose(3);
    };
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    TTestWait wait(1);
    for (int i = 0; i < args[5].toInt(); ++i) {
      entry.NewOrder();
      entry.SelectStore(0);
      entry.FindSupplier(QStringLiteral("ACME"));
      entry.TakeSupplier();
      entry.AppendLine();
      entry.SetLineField(QStringLiteral("Cfdet_line_code"), QStringLiteral("N"));
      entry.SetLineField(QStringLiteral("Cfdet_desc"), QStringLiteral("Freight"));
      entry.SetLineField(QStringLiteral("Cfdet_qty_order"), 1.0);
      entry.SetLineField(QStringLiteral("Cfdet_price"), 250.0);
      entry.PostLine();
      entry.Save(wait);
      entry.Commit();
    }
    PeerSay("done");
    return 0;
  });
}
