#pragma once
// The export-then-mail step of the mailing modules: a report written as a
// word-processing document (name + ".doc") in the company folder, attached
// alone to a message and sent through the mail form, then deleted. A
// document that was not sent stays, and the step says why; a stale file of
// that name is removed before the export, so it is never sent.

#include <QString>
#include <QStringList>
#include <memory>

#include "outside/sheetbridge/report_export.h"
#include "runtime/report/report.h"

class Tsendmail_frm;
class TSendMailDlg;
class TStatusBox;

// What goes in the message besides the document: the recipient, the
// subject and the body's lines (text only: none becomes a header line).
struct TDocumentMessage {
  QString To;
  QString Subject;
  QStringList Body;
};

enum class TDocumentMailOutcome {
  Sent,         // sent; the document deleted
  NotSent,      // the reason said by the mail form; the document kept (when one was written)
  NotExported,  // no document written (the reason, or the export dialog cancelled)
};

struct TDocumentMailResult {
  TDocumentMailOutcome Outcome = TDocumentMailOutcome::NotExported;
  QString Reason;    // empty when sent, or when the user cancelled the dialog
  QString FileName;  // the document's name: name + ".doc"
};

// How the document is written.
struct TDocumentExportChoice {
  // true: the export dialog (TExportDialog1) shown modally for the name,
  // written when the user presses Export; false: written at once by the
  // dialog's own writer (ExportReportDocument).
  bool ShowDialog = false;
  // The progress box (one for a whole run); none: a box of the step's own.
  TStatusBox* Status = nullptr;
};

// The per-message steps: the notice shown; `attachment` as the only
// attachment of `message`; the message checked, then the form connected
// when it is not (so a long export or dialog before never outlasts the
// server's patience), then sent by "Send" of the form; the notice hidden
// again, also when a step raised an error, which goes on to the caller.
void SendDocumentMail(Tsendmail_frm& form, TSendMailDlg& notice, const QString& attachment,
                      const TDocumentMessage& message);

class TDocumentMailer {
 public:
  TDocumentMailer(Tsendmail_frm& form, TSendMailDlg& notice, TDocumentExportChoice choice = {});
  ~TDocumentMailer();
  TDocumentMailer(const TDocumentMailer&) = delete;
  TDocumentMailer& operator=(const TDocumentMailer&) = delete;

  // Removes a file name + ".doc", writes the report there, sends it with
  // the message (SendDocumentMail: connecting then when the form is not
  // connected) and deletes it after the send. What was written and not
  // sent (a message refused, no connection, a send that failed) is kept:
  // NotSent with its reason. An exception of the report's own code counts
  // as an export that failed.
  TDocumentMailResult Mail(TReport& report, const QString& fileName, const TDocumentMessage& message);

 private:
  TStatusBox& Status();
  bool Export(TReport& report, const QString& fileName, TDocumentMailResult& result);

  Tsendmail_frm& form_;
  TSendMailDlg& notice_;
  TDocumentExportChoice choice_;
  TExportTexts texts_;
  std::unique_ptr<TStatusBox> ownStatus_;
};
