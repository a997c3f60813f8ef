#pragma once
// The windows' side of the statements' e-mail run: the connection and each
// statement's export and message through the mail form and the
// export-then-mail step, and the statements not mailed printed on the
// session's printer.

#include <QString>

#include "outside/sheetbridge/status_box.h"
#include "outside/sheetbridge1/document_mail.h"
#include "receivables/custstmt/custstmt_mail.h"

class QWidget;

class TStatementMailWindows : public TStatementMailSteps {
 public:
  // `parent`: the window that the printer's failures are said over.
  TStatementMailWindows(Tsendmail_frm& form, TSendMailDlg& notice, QWidget* parent);
  ~TStatementMailWindows() override;

  bool Connect() override;
  TMailed Mail(TReport& report, const QString& fileName, const QString& to, const QString& subject,
               const QStringList& body, QString* kept) override;
  // On the session's printer, without the set-up step. A failure is said
  // once for the run, not again for each statement that meets it.
  bool Print(TReport& report) override;
  void Disconnect() override;

 private:
  Tsendmail_frm& form_;
  QWidget* parent_;
  TStatusBox status_;  // the run's progress
  TDocumentMailer mailer_;
  QString printFailure_;
};
