#pragma once
// The e-mail run of the account statements, apart from any window: which
// selected clients get a mailed statement and which a printed one (the
// plan, fixed before anything is sent), the statement file's name, the
// message, and the run's steps over an interface that the form fills with
// the mail step and the printer.

#include <QString>
#include <QStringList>
#include <vector>

#include "receivables/custstmt/custstmt_qrfrm.h"

// The message lines of the e-mail run.
constexpr int kMailAskPrintLine = 0;         // Yes/No: also print the clients not mailed
constexpr int kMailDoneLine = 1;             // the run is over
constexpr int kMailSettingsLine = 2;         // the mail user, host or return address is missing
constexpr int kMailNoLayoutLine = 3;         // the e-mail layout is missing: lines 3 and 4, joined
constexpr int kMailNoLayoutLine2 = 4;
constexpr int kMailSentLine = 5;             // %1 statements mailed
constexpr int kMailNotSentLine = 6;          // %1 not sent, %2 their kept files
constexpr int kMailNotExportedLine = 7;      // %1 not exported
constexpr int kMailPrintedLine = 8;          // %1 printed
constexpr int kMailBusyLine = 9;             // another station is mailing this company's statements
constexpr int kMailNotConnectedLine = 10;    // no connection: nothing sent

// Whether the company holds the three e-mail layout tables.
bool HasEmailStatementTables(Database& company);

// One client of the run.
struct TStatementMailClient {
  QString Code, Name, Contact, Email;
  bool Mailed = false;  // false: printed
};

// The clients of the run, in `Cli_code` order: each client that the
// statement keeps (StatementClientSelected: From, To, territory, minimum,
// currency), mailed when it has an address and takes e-mailed statements,
// otherwise printed when `printOthers`, otherwise left out.
std::vector<TStatementMailClient> PlanStatementMail(Database& company, const TStatementOptions& options,
                                                    bool printOthers);

// A client's statement file, without its extension: the company folder +
// "stmt" + the code, whose letters, digits, "-" and "_" are kept and every
// other character becomes "_", so the name never leaves the folder.
QString StatementMailFile(const QString& companyFolder, const QString& code);

// The body of a client's message: its name, its contact, a line holding
// one blank, then the lines of the message.
QStringList StatementMailBody(const TStatementMailClient& client, const QStringList& message);

// What the run asks of the windows around it.
class TStatementMailSteps {
 public:
  virtual ~TStatementMailSteps();
  enum class TMailed { Sent, NotSent, NotExported };
  // Connects to the mail server; false when it failed (the reason said).
  virtual bool Connect() = 0;
  // Writes the report to fileName + its extension and mails it; `kept`
  // names the document when it was written but not sent.
  virtual TMailed Mail(TReport& report, const QString& fileName, const QString& to, const QString& subject,
                       const QStringList& body, QString* kept) = 0;
  // Prints the report on the session's printer; false when it did not print.
  virtual bool Print(TReport& report) = 0;
  virtual void Disconnect() = 0;
};

struct TStatementMailRequest {
  TStatementRun Run;  // the options and code lists, as for printing; its layout is chosen per client
  QString CompanyFolder;
  QString Subject;
  QStringList Message;
  bool PrintOthers = false;
};

struct TStatementMailSummary {
  enum class TEnd {
    Done,
    Busy,          // another session holds the run: nothing exported or sent
    NotConnected,  // the connection failed: nothing exported or sent
  };
  TEnd End = TEnd::Done;
  int Mailed = 0, NotSent = 0, NotExported = 0, Printed = 0;
  QStringList KeptFiles;  // the documents of the statements not sent
};

// The run: the batch lock of `Earecfrm` (the statement files have fixed
// names, so one session of the company mails at a time), the connection,
// the plan, then each client's statement alone, mailed on the e-mail
// layout or printed on the ordinary one; the connection is closed and the
// lock released whatever happens.
TStatementMailSummary RunStatementMail(Database& company, Database& root, const TStatementMailRequest& request,
                                       TStatementMailSteps& steps);
