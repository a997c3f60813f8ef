// The other station of the concurrent build test, started by
// test_chqduelist:
//   chqduelist_test_peer sqlite|pg FOLDER DAY
//       prints "ready", and once a line arrives builds the list of bank
//       account 1000 with the printing date 2024-03-DAY (due up to
//       2024-03-31), staying 300 ms inside its write once the lines are
//       written, then prints "built N" (N the cheques on the list).

#include <QThread>
#include <cstdio>

#include "payables/chqduelist/chqduelist_dm.h"
#include "runtime/db/database.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 3, "chqduelist_test_peer sqlite|pg FOLDER DAY", [](const QStringList& args) {
    Database db(TestConfig(args.at(1)), args.at(2));
    TChequeListRequest request = SampleRequest();
    request.PrintingDate = QDate(2024, 3, args.at(3).toInt());
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    TTestWait wait(5);
    TChequeListBuilder builder(db);
    builder.StepHook = [](TChequeListStep step) {
      if (step == TChequeListStep::LinesWritten) QThread::msleep(300);
    };
    const int cheques = builder.Create_cheque_list(request, wait);
    PeerSay("built " + QByteArray::number(cheques));
    return 0;
  });
}
