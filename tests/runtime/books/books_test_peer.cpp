// The second station of the concurrent journal posting test, started by
// test_books:
//   books_test_peer sqlite|pg FOLDER USER DEBIT CREDIT
// posts a document of two lines under the header "INV-1" (SampleLine with
// DEBIT and CREDIT, and its counterpart on account 1000) inside an atomic
// write in two steps,
// each started by a line on its input: it prints "ready", posts on the first
// line and prints "posted", commits on the second and prints "done";
//   books_test_peer sqlite|pg FOLDER cross REF1 REF2 ROUNDS
// prints "ready" and, once a line arrives, posts ROUNDS documents of two
// lines, a debit of 1 under the header of REF1 and a credit of 1 under the
// header of REF2, then prints "longest MS" (the longest posting).

#include <QElapsedTimer>
#include <cstdio>

#include "runtime/books/journal.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 5, "books_test_peer sqlite|pg FOLDER USER DEBIT CREDIT", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = args[3];
    Table tjlh(db, QStringLiteral("tjlh"));
    Table tjld(db, QStringLiteral("tjld"));
    tjlh.Open();
    tjld.Open();
    if (args[3] == QLatin1String("cross")) {
      PeerSay("ready");
      if (!PeerWaitForLine()) return 1;
      TTestWait wait(1);
      qint64 longest = 0;
      for (int round = 0; round < args[6].toInt(); ++round) {
        const QList<TJournalLine> lines{SampleLine(args[4], Currency::Parse(QStringLiteral("1")), Currency()),
                                        SampleLine(args[5], Currency(), Currency::Parse(QStringLiteral("1")))};
        QElapsedTimer timer;
        timer.start();
        TLockedWrite write(db, wait);
        write.Run([&] { LockJournalHeaders(write, tjlh, lines); }, [&] { PostJournalLines(write, tjlh, tjld, lines); });
        longest = std::max(longest, timer.elapsed());
      }
      PeerSay("longest " + QByteArray::number(longest));
      return 0;
    }
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    // The write holds its open transaction until the test says "commit";
    // a restart (a header held by the other station) runs it again.
    TTestWait wait(2);
    TLockedWrite write(db, wait);
    bool told = false;
    const TJournalLine line = SampleLine(QStringLiteral("INV-1"), Currency::Parse(args[4]), Currency::Parse(args[5]));
    TJournalLine counterpart = SampleLine(QStringLiteral("INV-1"), line.Credit, line.Debit);
    counterpart.Account = 1000;
    const QList<TJournalLine> lines{line, counterpart};
    write.Run([&] { LockJournalHeaders(write, tjlh, lines); },
              [&] {
                PostJournalLines(write, tjlh, tjld, lines);
                if (told) return;
                told = true;
                PeerSay("posted");
                if (!PeerWaitForLine()) throw Exception(QStringLiteral("no commit line"));
              });
    PeerSay("done");
    return 0;
  });
}
