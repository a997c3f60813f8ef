// The other station of the month-end tests, started by test_monthclose:
//   monthclose_test_peer sqlite|pg FOLDER INVOICE AMOUNT
//       prints "ready"; once a line arrives on its input posts the sample
//       sale of BOWEN (SampleSale) as INVOICE for AMOUNT, printing
//       "waiting" when it first has to wait for a record, then "posted".

#include <QApplication>
#include <cstdio>

#include "ledger/entry.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/link/linku.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: monthclose_test_peer sqlite|pg FOLDER INVOICE AMOUNT\n");
    return 2;
  }
  try {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = QStringLiteral("peer");
    TTestWait wait(2);
    wait.onPause = [](int pause) {
      if (pause == 1) Say("waiting");
    };
    TEntryPosting posting(db, ReceivablesProfile());
    Say("ready");
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    posting.Post(SampleSale(args[3], Currency::Parse(args[4])), wait);
    Say("posted");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "monthclose_test_peer: %s\n", e.what());
    return 1;
  }
}
