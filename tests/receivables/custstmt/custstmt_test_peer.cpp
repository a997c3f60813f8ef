// The other station of the statements' e-mail run test, started by
// test_custstmt:
//   custstmt_test_peer sqlite|pg FOLDER
//       starts the e-mail run of the company in FOLDER (clients MA to MB)
//       with steps that send nothing: inside its connection it prints
//       "connected" and waits for a line; then prints "done" (or "busy"
//       when another session holds the run).

#include "receivables/custstmt/custstmt_mail.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

class TSilentSteps : public TStatementMailSteps {
 public:
  bool Connect() override {
    PeerSay("connected");
    return PeerWaitForLine();
  }
  TMailed Mail(TReport&, const QString&, const QString&, const QString&, const QStringList&, QString*) override {
    return TMailed::Sent;
  }
  bool Print(TReport&) override { return false; }
  void Disconnect() override {}
};

}  // namespace

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 2, "custstmt_test_peer sqlite|pg FOLDER", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = QStringLiteral("peer");
    TStatementMailRequest request;
    request.Run.Options.PrintDate = QDate(2024, 6, 30);
    request.Run.Options.FromClient = QStringLiteral("MA");
    request.Run.Options.ToClient = QStringLiteral("MB");
    request.CompanyFolder = args[2];
    TSilentSteps steps;
    const TStatementMailSummary s = RunStatementMail(db, db, request, steps);
    PeerSay(s.End == TStatementMailSummary::TEnd::Busy ? "busy" : "done");
    return 0;
  });
}
