// A second (and third) station of the concurrent posting tests, started by
// test_payables:
//   payables_test_peer sqlite|pg FOLDER INVOICE AMOUNT
// prints "ready", posts the sample purchase of ACME once a line arrives on
// its input, and prints "posted" or "refused".

#include <QApplication>
#include <cstdio>

#include "payables/common/payables_profile.h"
#include "runtime/db/database.h"
#include "runtime/link/linku.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: payables_test_peer sqlite|pg FOLDER INVOICE AMOUNT\n");
    return 2;
  }
  try {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = QStringLiteral("peer");
    TEntryPosting posting(db, PayablesProfile());
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 1;
    try {
      posting.Post(SamplePurchase(args[3], Currency::Parse(args[4])));
      std::printf("posted\n");
    } catch (const EEntryRefused&) {
      std::printf("refused\n");
    }
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "payables_test_peer: %s\n", e.what());
    return 1;
  }
}
