// The other station of the month-end tests, started by test_monthclose:
//   monthclose_test_peer sqlite|pg FOLDER INVOICE AMOUNT
//       prints "ready"; once a line arrives on its input posts the sample
//       sale of BOWEN (SampleSale) as INVOICE for AMOUNT, printing
//       "waiting" when it first has to wait for a record, then "posted".

#include <cstdio>

#include "ledger/entry.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/link/linku.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "monthclose_test_peer sqlite|pg FOLDER INVOICE AMOUNT", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = QStringLiteral("peer");
    TTestWait wait(2);
    wait.onPause = [](int pause) {
      if (pause == 1) PeerSay("waiting");
    };
    TEntryPosting posting(db, ReceivablesProfile());
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    posting.Post(SampleSale(args[3], Currency::Parse(args[4])), wait);
    PeerSay("posted");
    return 0;
  });
}
