/*
 * Plans the e-mail run and carries it out through TStatementMailSteps, so the run itself opens no
 * window. RunStatementMail takes the batch lock, connects, calls PlanStatementMail once, then
 * builds each planned client's statement alone by narrowing a copy of the run to that client's
 * code. The disconnect guard is made after the lock guard and so is destroyed first: the
 * connection closes before the lock is released, on every return.
 */
#include "receivables/custstmt/custstmt_mail.h"

#include "runtime/forms/sendmail_frm.h"

namespace {

const QString kMailLockTable = QStringLiteral("Earecfrm");

// The batch lock of the run, released whatever happens.
class TMailRunLock {
 public:
  // The destructor releases only a lock this object took; when TryLockBatch refused, nothing is
  // unlocked.
  explicit TMailRunLock(Database& db) : db_(db), held_(db.TryLockBatch(kMailLockTable)) {}
  ~TMailRunLock() {
    if (held_) db_.UnlockBatch(kMailLockTable);
  }
  TMailRunLock(const TMailRunLock&) = delete;
  TMailRunLock& operator=(const TMailRunLock&) = delete;
  bool Held() const { return held_; }

 private:
  Database& db_;
  bool held_;
};

}  // namespace

TStatementMailSteps::~TStatementMailSteps() = default;

bool HasEmailStatementTables(Database& company) {
  const TLayoutTables tables = EmailStatementLayoutTables();
  // A missing table returns false at once; all three must exist.
  for (const QString& table : {tables.Items, tables.Page, tables.Fonts})
    if (!company.TableExists(table)) return false;
  return true;
}

std::vector<TStatementMailClient> PlanStatementMail(Database& company, const TStatementOptions& options,
                                                    bool printOthers) {
  std::vector<TStatementMailClient> plan;
  Table cli(company, QStringLiteral("cli"));
  cli.SetFieldsRead({QStringLiteral("Cli_code"), QStringLiteral("Cli_name"), QStringLiteral("Cli_contact"),
                     QStringLiteral("Cli_email"), QStringLiteral("Cli_email_statement"), QStringLiteral("Cli_terr"),
                     QStringLiteral("Cli_currency"), QStringLiteral("Cli_current_bal")});
  cli.Open();
  TField& code = cli.FieldByName(QStringLiteral("Cli_code"));
  TField& email = cli.FieldByName(QStringLiteral("Cli_email"));
  TField& takesMail = cli.FieldByName(QStringLiteral("Cli_email_statement"));
  // Every client is read, and the selection is applied here in code rather than by the table.
  for (cli.First(); !cli.Eof(); cli.Next()) {
    if (!StatementClientSelected(options, code.AsString(), cli.FieldByName(QStringLiteral("Cli_terr")).AsString(),
                                 cli.FieldByName(QStringLiteral("Cli_currency")).AsInteger(),
                                 cli.FieldByName(QStringLiteral("Cli_current_bal")).AsCurrency()))
      continue;
    TStatementMailClient c;
    c.Code = code.AsString();
    c.Email = email.AsString().trimmed();
    // An address of blanks is none once trimmed; a client with an address but without
    // `Cli_email_statement` is printed instead.
    c.Mailed = !c.Email.isEmpty() && takesMail.AsBoolean();
    // Left-out clients are skipped before their name and contact are read.
    if (!c.Mailed && !printOthers) continue;
    c.Name = cli.FieldByName(QStringLiteral("Cli_name")).AsString();
    c.Contact = cli.FieldByName(QStringLiteral("Cli_contact")).AsString();
    plan.push_back(std::move(c));
  }
  return plan;
}

QString StatementMailFile(const QString& companyFolder, const QString& code) {
  return MailDocumentFile(companyFolder, QStringLiteral("stmt"), code);
}

QStringList StatementMailBody(const TStatementMailClient& client, const QStringList& message) {
  // Name "A", contact "B" and message {"Hi"} give {"A", "B", " ", "Hi"}.
  return QStringList{client.Name, client.Contact, QStringLiteral(" ")} + message;
}

TStatementMailSummary RunStatementMail(Database& company, Database& root, const TStatementMailRequest& request,
                                       TStatementMailSteps& steps) {
  TStatementMailSummary summary;
  // The lock comes before the connection, so a busy run never reaches the mail server.
  const TMailRunLock lock(company);
  if (!lock.Held()) {
    summary.End = TStatementMailSummary::TEnd::Busy;
    return summary;
  }
  if (!steps.Connect()) {
    summary.End = TStatementMailSummary::TEnd::NotConnected;
    return summary;
  }
  // Made only after Connect succeeded, so Disconnect runs only for a connection that opened.
  struct TDisconnect {
    TStatementMailSteps& steps;
    ~TDisconnect() { steps.Disconnect(); }
  } disconnect{steps};

  const std::vector<TStatementMailClient> plan =
      PlanStatementMail(company, request.Run.Options, request.PrintOthers);
  for (const TStatementMailClient& client : plan) {
    TStatementRun run = request.Run;
    // From and To both set to the code narrow the range to one client; the other filters still
    // apply, as in the plan.
    run.Options.FromClient = run.Options.ToClient = client.Code;
    run.Layout = client.Mailed ? EmailStatementLayoutTables() : StatementLayoutTables();
    Tcuststmt_qrfrm1 statement(company, root, run);
    const bool built = statement.QuickRep1BeforePrint();
    if (!client.Mailed) {
      // A printed client that was not built or did not print adds to no count.
      if (built && steps.Print(statement.Report())) ++summary.Printed;
      continue;
    }
    // A mailed client whose statement could not be built counts as not exported, and no mail is
    // tried.
    if (!built) {
      ++summary.NotExported;
      continue;
    }
    QString kept;
    switch (steps.Mail(statement.Report(), StatementMailFile(request.CompanyFolder, client.Code), client.Email,
                       request.Subject, StatementMailBody(client, request.Message), &kept)) {
      case TStatementMailSteps::TMailed::Sent: ++summary.Mailed; break;
      case TStatementMailSteps::TMailed::NotExported: ++summary.NotExported; break;
      case TStatementMailSteps::TMailed::NotSent:
        ++summary.NotSent;
        // A file is kept in the list only when Mail named one.
        if (!kept.isEmpty()) summary.KeptFiles << kept;
        break;
    }
  }
  return summary;
}
