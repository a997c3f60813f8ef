/*
 * Times the statements' e-mail run against the same work done by hand, on a company generated
 * beforehand. RunStatementMailBench first copies the printed layout into the e-mail layout tables
 * and gives the first kMailed clients an address and the e-mailed flag; these edits must come
 * before any run. It then starts a local test SMTP listener that every run sends to. MailRun
 * drives RunStatementMail through a mail form, its notice and the windows' steps, while Baseline
 * writes every client's document first and then sends the messages over one TSmtpClient
 * connection. Both take one request built by Request, so they cover the same clients.
 */
#include "bench/statements/statements_mail_bench.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>

#include "bench/posting/client_gen.h"
#include "outside/sheetbridge1/document_export.h"
#include "receivables/custstmt/custstmt_mailsteps.h"
#include "runtime/db/table.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/mail/smtp_client.h"
#include "runtime/report/layout_document.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/runtime/mail/smtp_test_server.h"

namespace {

// The clients given e-mailed statements and the size of the timed run; also the larger run of the
// memory comparison.
constexpr int kMailed = 500;
// The smaller run whose peak memory is set against a run of kMailed.
constexpr int kSmallRun = 50;

QString BenchAddress(const QString& code) { return code.toLower() + QStringLiteral("@bench.example"); }

// The e-mail layout: the printed one's rows under the e-mail tables.
void CopyLayout(Database& db, const TLayoutTables& from, const TLayoutTables& to) {
  // When the printed layout has no page, nothing is written and the e-mail tables stay as they
  // were.
  const TLayout layout = ReadLayout(db, from);
  if (layout.Page) WriteLayout(db, to, *layout.Page, layout.Rows);
}

// Only clients 0 to kMailed - 1 are changed; the rest keep whatever e-mail settings they had.
void TakeEmailedStatements(Database& db) {
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  for (int n = 0; n < kMailed; ++n) {
    const QString code = GeneratedClientCode(n);
    // A code the company lacks, as when it has fewer than kMailed clients, is skipped rather than
    // failing.
    if (!cli.FindKey({code})) continue;
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_email")).SetAsString(BenchAddress(code));
    cli.FieldByName(QStringLiteral("Cli_email_statement")).SetAsBoolean(true);
    cli.Post();
  }
}

// count must be at least 1, since the run ends at the code of client count - 1.
TStatementMailRequest Request(const QString& folder, const TStatementOptions& options, int count) {
  TStatementMailRequest r;
  r.Run.Options = options;
  // With FromClient empty, the run starts at the first client, which Baseline also assumes, as it
  // never checks a lower bound.
  r.Run.Options.FromClient.clear();
  r.Run.Options.ToClient = GeneratedClientCode(count - 1);
  r.CompanyFolder = folder;
  r.Subject = QStringLiteral("Your statement");
  r.Message = {QStringLiteral("Thank you for your business.")};
  return r;
}

// The run as the button makes it: the mail form, its notice and the
// windows' steps.
int MailRun(Database& db, const TStatementMailRequest& request, int port) {
  // Form and notice are made afresh on each call, so no state carries over from one timed run to
  // the next.
  Tsendmail_frm form;
  TSendMailDlg notice;
  FillMailConnection(form, TMailSettings{QStringLiteral("bench"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("bench@bench.example")});
  // The port is set after FillMailConnection, so the listener's port replaces whatever that call
  // put in Edit2.
  form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(port));
  TStatementMailWindows steps(form, notice, nullptr);
  // Only the Mailed count of the result is kept, for the printed line.
  return RunStatementMail(db, db, request, steps).Mailed;
}

// The same work without the run: each client's statement on the e-mail
// layout written by the document writer, then the same messages sent by
// the SMTP client alone, each file removed after it.
int Baseline(Database& db, const TStatementMailRequest& request, int port) {
  struct TClient {
    QString code, name, contact, email;
  };
  std::vector<TClient> clients;
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  // Walks cli in table order and stops at the first code whose UTF-8 bytes compare greater than
  // ToClient; clients with no address are still taken.
  for (cli.First(); !cli.Eof(); cli.Next()) {
    const QString code = cli.FieldByName(QStringLiteral("Cli_code")).AsString();
    if (code.toUtf8() > request.Run.Options.ToClient.toUtf8()) break;
    clients.push_back({code, cli.FieldByName(QStringLiteral("Cli_name")).AsString(),
                       cli.FieldByName(QStringLiteral("Cli_contact")).AsString(),
                       cli.FieldByName(QStringLiteral("Cli_email")).AsString()});
  }
  QStringList files;
  // Every statement is written before any message is sent, so writing and sending are timed as two
  // separate stages.
  for (const TClient& c : clients) {
    TStatementRun run = request.Run;
    run.Options.FromClient = run.Options.ToClient = c.code;
    run.Layout = EmailStatementLayoutTables();
    Tcuststmt_qrfrm1 statement(db, db, run);
    statement.QuickRep1BeforePrint();
    // The file name is StatementMailFile's with ".doc" appended; files keeps the same order as
    // clients, so index i pairs them below.
    files << StatementMailFile(request.CompanyFolder, c.code) + QStringLiteral(".doc");
    ExportReportDocument(statement.Report(), files.last());
  }
  // One connection carries every message, opened once and closed after the last.
  TSmtpClient smtp;
  smtp.Connect(TSmtpServer{QStringLiteral("127.0.0.1"), port});
  int sent = 0;
  for (size_t i = 0; i < clients.size(); ++i) {
    TMailMessage m;
    m.FromName = QStringLiteral("bench");
    m.FromAddress = QStringLiteral("bench@bench.example");
    m.To = {clients[i].email};
    m.Subject = request.Subject;
    m.Body = StatementMailBody(TStatementMailClient{clients[i].code, clients[i].name, clients[i].contact, clients[i].email, true},
                               request.Message)
                 .join(QLatin1Char('\n'));
    // The message carries the file written for this client.
    m.Attachments = {files[static_cast<qsizetype>(i)]};
    smtp.Send(m);
    // Each file is removed right after its message, so none are left for the count of "stmt*"
    // files at the end.
    QFile::remove(files[static_cast<qsizetype>(i)]);
    // sent counts calls to Send; no result of Send is checked.
    ++sent;
  }
  smtp.Disconnect();
  return sent;
}

}  // namespace

void RunStatementMailBench(Database& db, const QString& companyFolder, const char* backend,
                           const TStatementOptions& options, int repeat) {
  // The layout and the clients must be set before the first MailRun, which reads both.
  CopyLayout(db, StatementLayoutTables(), EmailStatementLayoutTables());
  TakeEmailedStatements(db);
  TTestSmtpServer server({.KeepData = false});
  // One request serves both methods, so run and baseline cover the same kMailed clients.
  const TStatementMailRequest request = Request(companyFolder, options, kMailed);

  int mailed = 0, sent = 0;
  // The first run is timed apart, as it carries the first connection; it is not part of the best
  // time.
  const double first = TimeMs([&] { mailed = MailRun(db, request, server.Port()); });
  // Large starting values let the first timed run become the minimum.
  double run = 1e18, baseline = 1e18;
  for (int r = 0; r < repeat; ++r) {
    run = std::min(run, TimeMs([&] { mailed = MailRun(db, request, server.Port()); }));
    // mailed and sent keep the counts of the last repetition for the printed line.
    baseline = std::min(baseline, TimeMs([&] { sent = Baseline(db, request, server.Port()); }));
  }
  std::printf("%-7s e-mail run of %d clients: %d mailed in %.0f ms (first run, with its first connection, %.0f ms); "
              "baseline %d written then sent in %.0f ms; ratio %.2f (goal 1.5); %zu messages received\n",
              backend, kMailed, mailed, run, first, sent, baseline, run / baseline, server.Messages().size());
  std::fflush(stdout);

  // Peak memory is reset before each run so VmHWM gives that run's own high mark; the line prints
  // the change from 50 clients to 500.
  long peaks[2] = {0, 0};
  const int counts[2] = {kSmallRun, kMailed};
  for (int part = 0; part < 2; ++part) {
    ResetPeakMemory();
    MailRun(db, Request(companyFolder, options, counts[part]), server.Port());
    peaks[part] = MemoryKb("VmHWM:");
  }
  // Counts the "stmt*" files left in the company folder after all runs.
  const QStringList left = QDir(companyFolder).entryList({QStringLiteral("stmt*")}, QDir::Files);
  std::printf("%-7s e-mail run peak memory: %ld MB for %d clients, %ld MB for %d: %+ld MB (goal within 20); "
              "%lld statement files left\n",
              backend, peaks[0] / 1024, kSmallRun, peaks[1] / 1024, kMailed, (peaks[1] - peaks[0]) / 1024,
              static_cast<long long>(left.size()));
  std::fflush(stdout);
}
