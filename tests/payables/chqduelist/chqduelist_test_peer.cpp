// The other station of the concurrent build test, started by
// test_chqduelist:
//   chqduelist_test_peer sqlite|pg FOLDER DAY
//       prints "ready", and once a line arrives builds the list of bank
//       account 1000 with the printing date 2024-03-DAY (due up to
//       2024-03-31), staying 300 ms inside its write once the lines are
//       written, then prints "built N" (N the cheques on the list).

#include <QApplication>
#include <QThread>
#include <cstdio>

#include "payables/chqduelist/chqduelist_dm.h"
#include "runtime/db/database.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: chqduelist_test_peer sqlite|pg FOLDER DAY\n");
    return 2;
  }
  try {
    Database db(TestConfig(args.at(1)), args.at(2));
    TChequeListRequest request = SampleRequest();
    request.PrintingDate = QDate(2024, 3, args.at(3).toInt());
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;
    TTestWait wait(5);
    TChequeListBuilder builder(db);
    builder.StepHook = [](TChequeListStep step) {
      if (step == TChequeListStep::LinesWritten) QThread::msleep(300);
    };
    const int cheques = builder.Create_cheque_list(request, wait);
    std::printf("built %d\n", cheques);
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
