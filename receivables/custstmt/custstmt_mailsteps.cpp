/*
 * Carries the statements' e-mail run in the windowed session. Connect opens the mail form's
 * connection, Mail passes each statement to the export-then-mail step and turns its outcome into
 * the run's answer, and Print sends a statement that was not mailed to the session's printer.
 * Disconnect ends the run. One status box is shared: the mailer shows progress in it, and Mail
 * hides it after each statement.
 */
#include "receivables/custstmt/custstmt_mailsteps.h"

#include <QApplication>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_render.h"

TStatementMailWindows::TStatementMailWindows(Tsendmail_frm& form, TSendMailDlg& notice, QWidget* parent)
    : form_(form), parent_(parent), status_(qApp), mailer_(form, notice, TDocumentExportChoice{false, &status_}) {}

TStatementMailWindows::~TStatementMailWindows() = default;

bool TStatementMailWindows::Connect() {
  try {
    form_.Connect();
    return true;
  } catch (const Exception&) {
    return false;  // the form has said why
  }
}

TStatementMailSteps::TMailed TStatementMailWindows::Mail(TReport& report, const QString& fileName, const QString& to,
                                                         const QString& subject, const QStringList& body,
                                                         QString* kept) {
  const TDocumentMailResult result = mailer_.Mail(report, fileName, TDocumentMessage{to, subject, body});
  status_.hide();
  switch (result.Outcome) {
    case TDocumentMailOutcome::Sent: return TMailed::Sent;
    case TDocumentMailOutcome::NotSent:
      // `kept` is optional; when it is given, it receives the file the mailer names for a message
      // that was not sent.
      if (kept) *kept = result.FileName;
      return TMailed::NotSent;
    case TDocumentMailOutcome::NotExported:
      // The dialog's writer says nothing itself: its reason is said here.
      if (!result.Reason.isEmpty()) MessageDlg(result.Reason, TMsgKind::Error, mbOK, parent_);
      return TMailed::NotExported;
  }
  // Reached only for an outcome outside the three cases, which counts as not exported.
  return TMailed::NotExported;
}

bool TStatementMailWindows::Print(TReport& report) {
  QString error;
  if (PrintReport(report, ChooseReportPrinter(QString(), LinkSection.PrinterIndex), &error)) return true;
  // A failure with the same text as the last one is not shown again. A different text is shown and
  // becomes the one remembered.
  if (error != printFailure_) MessageDlg(error, TMsgKind::Error, mbOK, parent_);
  printFailure_ = error;
  return false;
}

void TStatementMailWindows::Disconnect() {
  try {
    form_.Disconnect();
  } catch (const Exception&) {
    // The statements are sent or kept already; a failed goodbye changes nothing.
  }
}
