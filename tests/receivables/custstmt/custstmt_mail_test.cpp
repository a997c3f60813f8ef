// The statements' e-mail run on both backends, against the tests' SMTP
// listener, with the documents exported for real through the mail form and
// the export-then-mail step: who is mailed and who printed, each message
// with its own statement, what was not sent said and kept, a stale or
// unwritable file never sent, a run without a connection, the file names
// kept in the company folder, and a second station meanwhile.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include "receivables/common/receivables_tables.h"
#include "receivables/custstmt/custstmt_mailsteps.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/report/report_render.h"
#include "tests/receivables/custstmt/custstmt_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/test_support.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The windows' steps, with the printer replaced by the report layer's PDF
// (read back as text) in a folder of its own.
class TPdfPrintingSteps : public TStatementMailWindows {
 public:
  TPdfPrintingSteps(Tsendmail_frm& form, TSendMailDlg& notice, QString folder)
      : TStatementMailWindows(form, notice, nullptr), folder_(std::move(folder)) {}
  bool Print(TReport& report) override {
    const QString pdf = QDir(folder_).filePath(QStringLiteral("printed.pdf"));
    QString error;
    if (!ExportReportPdf(report, pdf, &error)) return false;
    printed << RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    return QFile::remove(pdf);
  }
  QStringList printed;

 private:
  QString folder_;
};

// Clients (balance, address, takes e-mailed statements):
//   ../x 10 x@ yes; CRED -50 cred@ yes; MA 100 ma@ yes; MB 50 mb@ yes;
//   PC 70 pc@ no (printed only); ZERO 0 zero@ yes.
// Both layouts written.
class StatementMailTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    for (const TTableDef& def : {CliTableDef(), CarTableDef()}) db_->CreateTable(def);
    AddStmtClients(*db_, {{"../x", 0, "10"}, {"CRED", 0, "-50"}, {"MA", 0, "100"}, {"MB", 0, "50"}, {"PC", 0, "70"}, {"ZERO", 0, "0"}});
    SetStmtMail(*db_, {{"../x", "x@client.example", true},
                       {"CRED", "cred@client.example", true},
                       {"MA", "ma@client.example", true},
                       {"MB", "mb@client.example", true},
                       {"PC", "pc@client.example", false},
                       {"ZERO", "zero@client.example", true}});
    AddStmtRows(*db_, {{"../x", "X1", "", "1", Ago(5), {}, "10"},
                       {"CRED", "C1", "", "2", Ago(5), {}, "-50"},
                       {"MA", "A1", "", "1", Ago(10), {}, "100"},
                       {"MB", "B1", "", "1", Ago(20), {}, "50"},
                       {"PC", "P1", "", "1", Ago(40), {}, "70"}});
    WriteSmallStatementLayout(*db_, StatementLayoutTables());
    WriteSmallStatementLayout(*db_, EmailStatementLayoutTables());
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{mbOK, {}};
    });
  }
  void TearDown() override {
    SetDialogHook({});
    DbTest::TearDown();
  }

  // One run from `from` to `to`, the form pointed at `port`.
  TStatementMailSummary Run(int port, const char* from, const char* to, bool printOthers = false,
                            const char* minimum = nullptr) {
    FillMailConnection(form_, TMailSettings{QStringLiteral("compta"), QStringLiteral("127.0.0.1"),
                                            QStringLiteral("compta@nord.example")});
    form_.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(port));
    TStatementMailRequest request;
    TStatementOptions& o = request.Run.Options;
    o.PrintDate = kPrintDate;
    o.PrintDateText = QStringLiteral("30/06/2024");
    o.FromClient = QLatin1String(from);
    o.ToClient = QLatin1String(to);
    if (minimum) o.Minimum = Currency::Parse(QLatin1String(minimum));
    request.CompanyFolder = dir_.path();
    request.Subject = QStringLiteral("État de compte d'août");
    request.Message = {QStringLiteral("Merci de votre confiance.")};
    request.PrintOthers = printOthers;
    steps_ = std::make_unique<TPdfPrintingSteps>(form_, notice_, printDir_.path());
    return RunStatementMail(*db_, *db_, request, *steps_);
  }

  static QStringList Recipients(const TTestSmtpServer& server) {
    QStringList r;
    for (const auto& m : server.Messages()) r << m.Recipients;
    return r;
  }
  // The statement files left in the company folder.
  QStringList StatementFiles() const {
    QStringList files = QDir(dir_.path()).entryList({QStringLiteral("stmt*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    files.sort();
    return files;
  }

  Tsendmail_frm form_;
  TSendMailDlg notice_;
  QTemporaryDir printDir_;
  std::unique_ptr<TPdfPrintingSteps> steps_;
  QStringList shown_;
  TTestStations stations_;
};

TEST_P(StatementMailTest, TwoClientsEachGetTheirOwnStatement) {
  TTestSmtpServer server;
  const TStatementMailSummary s = Run(server.Port(), "MA", "MB");
  EXPECT_EQ(s.End, TStatementMailSummary::TEnd::Done);
  EXPECT_EQ((std::array<int, 4>{s.Mailed, s.NotSent, s.NotExported, s.Printed}), (std::array<int, 4>{2, 0, 0, 0}));
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 2u);
  const char* codes[] = {"MA", "MB"};
  for (size_t i = 0; i < 2; ++i) {
    const QString code = QLatin1String(codes[i]);
    const QString other = QLatin1String(codes[1 - i]);
    const QByteArray& data = received[i].Data;
    EXPECT_EQ(received[i].Recipients, QStringList{code.toLower() + QStringLiteral("@client.example")});
    EXPECT_EQ(data.count("filename="), 1);
    const QByteArray document = MailPart(data, ("filename=\"stmt" + code + ".doc\"").toLatin1());
    EXPECT_TRUE(document.contains(("Name of " + code).toLatin1())) << code.toStdString();
    EXPECT_FALSE(document.contains(("Name of " + other).toLatin1())) << code.toStdString();
    EXPECT_EQ(QString::fromUtf8(MailPart(data, "text/plain")).split(QStringLiteral("\r\n")),
              (QStringList{"Name of " + code, "Contact of " + code, " ", "Merci de votre confiance."}));
    EXPECT_EQ(MailSubject(data), QStringLiteral("État de compte d'août"));
  }
  EXPECT_TRUE(StatementFiles().isEmpty()) << StatementFiles().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
}

// A client with an address that does not take e-mailed statements is
// printed after Yes only, never mailed. A minimum of 0 does not restrict the
// run (a credit balance is mailed) but a zero balance gets nothing at all.
TEST_P(StatementMailTest, WhoIsMailedAndWhoPrinted) {
  struct TCase {
    bool printOthers;
    const char* minimum;
    QStringList mailed;
    int printed;
  };
  // Without a minimum the statement keeps a zero balance; with 0, not.
  const QStringList fromCred{"cred@client.example", "ma@client.example", "mb@client.example", "zero@client.example"};
  const QStringList nonZero{"x@client.example", "cred@client.example", "ma@client.example", "mb@client.example"};
  for (const TCase& c : {TCase{false, nullptr, fromCred, 0}, TCase{true, nullptr, fromCred, 1}, TCase{true, "0", nonZero, 1}}) {
    SCOPED_TRACE(std::string(c.printOthers ? "Yes" : "No") + (c.minimum ? " minimum 0" : ""));
    TTestSmtpServer server;
    const TStatementMailSummary s = Run(server.Port(), c.minimum ? "" : "CRED", "", c.printOthers, c.minimum);
    EXPECT_EQ(Recipients(server), c.mailed);
    EXPECT_EQ(s.Mailed, c.mailed.size());
    EXPECT_EQ(s.Printed, c.printed);
    EXPECT_EQ(s.NotSent + s.NotExported, 0);
    ASSERT_EQ(steps_->printed.size(), c.printed);
    if (c.printed) {
      EXPECT_TRUE(steps_->printed[0].contains(QStringLiteral("Name of PC")));
    }
    EXPECT_TRUE(StatementFiles().isEmpty());
  }
}

// A recipient the server refuses: said, its file kept (in the company
// folder, whatever its code holds), the next client mailed. A stale name
// that cannot be replaced: that client is not exported, nothing stale is
// sent, and the next one is mailed.
TEST_P(StatementMailTest, WhatIsNotSentIsCountedAndKept) {
  TTestSmtpServer server({.Refused = {QStringLiteral("x@client.example")}});
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("stmtMB.doc/inside")));
  const TStatementMailSummary s = Run(server.Port(), "", "MB");
  EXPECT_EQ((std::array<int, 4>{s.Mailed, s.NotSent, s.NotExported, s.Printed}), (std::array<int, 4>{2, 1, 1, 0}));
  EXPECT_EQ(Recipients(server), (QStringList{"cred@client.example", "ma@client.example"}));
  const QString kept = QDir(dir_.path()).filePath(QStringLiteral("stmt___x.doc"));
  EXPECT_EQ(s.KeptFiles, QStringList{kept});
  QFile document(kept);
  ASSERT_TRUE(document.open(QIODevice::ReadOnly));
  EXPECT_TRUE(document.readAll().startsWith("{\\rtf1"));
  EXPECT_EQ(StatementFiles(), (QStringList{"stmtMB.doc", "stmt___x.doc"}));  // the stale one untouched
  // The refusal said by the mail form; the stale name by the step.
  ASSERT_EQ(shown_.size(), 2) << shown_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(shown_[1].contains(QStringLiteral("stmtMB.doc"))) << shown_[1].toStdString();
}

TEST_P(StatementMailTest, NoListenerNothingWrittenOrSent) {
  const TStatementMailSummary s = Run(TTestSmtpServer::ClosedPort(), "", "");
  EXPECT_EQ(s.End, TStatementMailSummary::TEnd::NotConnected);
  EXPECT_EQ(s.Mailed + s.NotSent + s.NotExported + s.Printed, 0);
  EXPECT_EQ(shown_, QStringList{QStringLiteral("Connection Failed")});
  EXPECT_TRUE(StatementFiles().isEmpty());
}

// File names from codes: letters, digits, "-" and "_" kept, anything else
// "_", always in the company folder.
TEST(StatementMailFile, StaysInTheCompanyFolder) {
  struct TCase {
    const char *code, *file;
  };
  for (const TCase& c : {TCase{"MA-01_b", "stmtMA-01_b"}, TCase{"../x", "stmt___x"}, TCase{"a/b\\c d", "stmta_b_c_d"},
                         TCase{"", "stmt"}, TCase{"CÔTÉ", "stmtC_T_"}}) {
    EXPECT_EQ(StatementMailFile(QStringLiteral("/data/01"), QString::fromUtf8(c.code)),
              QStringLiteral("/data/01/") + QLatin1String(c.file));
  }
}

// Two stations start the run of one company: while one holds it (a peer,
// waiting inside its connection), the other gets "busy" and writes and
// sends nothing; once the peer is done, the run goes through.
TEST_P(StatementMailTest, ASecondStationMeanwhileSendsNothing) {
  TTestSmtpServer server;
  QProcess* peer = stations_.Start(QStringLiteral("custstmt_test_peer"),
                                   {GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                    dir_.path()});
  ASSERT_TRUE(TTestStations::WaitForLine(peer, "connected")) << peer->readAllStandardError().toStdString();
  const TStatementMailSummary busy = Run(server.Port(), "MA", "MB");
  EXPECT_EQ(busy.End, TStatementMailSummary::TEnd::Busy);
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(StatementFiles().isEmpty());
  peer->write("go\n");
  ASSERT_TRUE(peer->waitForFinished(30000));
  EXPECT_TRUE(peer->readAllStandardOutput().contains("done")) << peer->readAllStandardError().toStdString();
  const TStatementMailSummary done = Run(server.Port(), "MA", "MB");
  EXPECT_EQ(done.End, TStatementMailSummary::TEnd::Done);
  EXPECT_EQ(done.Mailed, 2);
}

HB_DB_TEST_SUITE(StatementMailTest);

}  // namespace
