// The second station of the concurrent journal posting test, started by
// test_books:
//   books_test_peer sqlite|pg FOLDER USER DEBIT CREDIT
// posts one line (SampleLine "INV-1") inside an atomic write in two steps,
// each started by a line on its input: it prints "ready", posts on the first
// line and prints "posted", commits on the second and prints "done".

#include <QApplication>
#include <cstdio>

#include "runtime/books/journal.h"
#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

bool WaitForLine() {
  char line[16];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 6) {
    std::fprintf(stderr, "usage: books_test_peer sqlite|pg FOLDER USER DEBIT CREDIT\n");
    return 2;
  }
  try {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = args[3];
    Table tjlh(db, QStringLiteral("tjlh"));
    Table tjld(db, QStringLiteral("tjld"));
    tjlh.Open();
    tjld.Open();
    Say("ready");
    if (!WaitForLine()) return 1;
    TAtomicWrite scope(db);
    PostJournalLine(scope, tjlh, tjld,
                    SampleLine(QStringLiteral("INV-1"), Currency::Parse(args[4]), Currency::Parse(args[5])));
    Say("posted");
    if (!WaitForLine()) return 1;
    scope.Commit();
    Say("done");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "books_test_peer: %s\n", e.what());
    return 1;
  }
}
