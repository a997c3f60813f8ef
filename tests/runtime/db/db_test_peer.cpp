// The second session of the two-process tests, started by test_db:
//   db_test_peer sqlite|pg FOLDER hold CODE [TABLE]
//                                             edits record CODE of "acct" (or of
//                                             TABLE), prints "locked" and waits to
//                                             be killed
//   db_test_peer sqlite|pg FOLDER batch TABLE takes the batch lock of TABLE,
//                                             prints "locked" and waits to be
//                                             killed
//   db_test_peer sqlite|pg FOLDER add CODE N  adds 0.01 to the balance of CODE
//                                             N times through EditWithRetry, once a line
//                                             arrives on its input

#include <QThread>
#include <cstdio>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_retry.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "db_test_peer sqlite|pg FOLDER hold|add CODE [N]", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    if (args[3] == QLatin1String("batch")) {
      if (!db.TryLockBatch(args[4])) throw Exception(QStringLiteral("batch lock refused"));
      PeerSay("locked");
      QThread::sleep(60);  // the test kills this process long before
      return 0;
    }
    const bool hold = args[3] == QLatin1String("hold");
    Table t(db, hold && args.size() > 5 ? args[5] : QStringLiteral("acct"));
    t.Open();
    if (hold) {
      if (!t.FindKey({args[4]})) throw Exception(QStringLiteral("no record ") + args[4]);
      t.Edit();
      PeerSay("locked");
      QThread::sleep(60);  // the test kills this process long before
      return 0;
    }
    // Both peers start adding together: each says it is ready and waits
    // for a line on its input.
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    const int times = args.value(5).toInt();
    TTestWait wait(2);
    for (int i = 0; i < times; ++i) {
      if (!t.FindKey({args[4]})) throw Exception(QStringLiteral("no record ") + args[4]);
      EditWithRetry(t, wait);
      QThread::usleep(200);  // a read-modify-write that takes a moment, as a user's would
      TField& balance = t.FieldByName(QStringLiteral("Balance"));
      balance.SetMoneyCount(balance.AsMoneyCount() + 100);
      t.Post();
    }
    std::printf("done\n");
    return 0;
  });
}
