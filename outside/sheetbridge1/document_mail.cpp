/*
 * Writes a report as a document at the given name plus ".doc" and mails it. Mail first removes a
 * stale file of that name, then Export writes the document either directly or through the export
 * dialog. SendDocumentMail then attaches and sends it, and the file is deleted only after a send
 * that raised nothing. Each exit from Mail sets the result's outcome and reason.
 */
#include "outside/sheetbridge1/document_mail.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "outside/sheetbridge/status_box.h"
#include "outside/sheetbridge1/document_export.h"
#include "outside/sheetbridge1/export_dialog1.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/settings/exception.h"
#include "ui_sendmail_frm.h"

void SendDocumentMail(Tsendmail_frm& form, TSendMailDlg& notice, const QString& attachment,
                      const TDocumentMessage& message) {
  // Shows and paints the notice at once, and hides it when destroyed, so the notice goes away also
  // when a later step throws.
  struct TNotice {
    TSendMailDlg& dialog;
    explicit TNotice(TSendMailDlg& d) : dialog(d) {
      dialog.show();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TNotice() { dialog.hide(); }
  } shown(notice);
  form.ui->Edit7->setText(message.To);
  form.ui->Edit10->setText(message.Subject);
  form.ui->Memo1->setPlainText(message.Body.join(QLatin1Char('\n')));
  // Cleared so that the document is the only attachment, whatever the list held before.
  form.ui->ListBox1->clear();
  form.AddAttachment(attachment);
  // A message refused as it stands (an address with a line break, a
  // second address) never opens a connection.
  form.CheckMessage();
  if (!form.Client().IsConnected()) form.Connect();
  form.Send();
}

TDocumentMailer::TDocumentMailer(Tsendmail_frm& form, TSendMailDlg& notice, TDocumentExportChoice choice)
    : form_(form), notice_(notice), choice_(choice) {
  // The texts of the dialog's language table, read once.
  const TExportDialog1 texts(qApp, nullptr, nullptr);
  texts_ = texts.ExportTexts();
}

TDocumentMailer::~TDocumentMailer() = default;

TStatusBox& TDocumentMailer::Status() {
  // A box shared by the caller is used; otherwise one is made on first use and freed with the
  // mailer.
  if (choice_.Status) return *choice_.Status;
  if (!ownStatus_) ownStatus_ = std::make_unique<TStatusBox>(qApp);
  return *ownStatus_;
}

bool TDocumentMailer::Export(TReport& report, const QString& fileName, TDocumentMailResult& result) {
  try {
    if (choice_.ShowDialog) {
      // The dialog writes fileName + ".doc", which is result.FileName. Since any stale file was
      // removed first, that file existing after Accept means this export wrote it.
      TExportDialog1 dialog(qApp, &report, &Status());
      dialog.SetFileName(fileName);
      // Cancel is the user's choice, not a failure: no reason.
      return dialog.exec() == QDialog::Accepted && QFileInfo::exists(result.FileName);
    }
    // Here the name with ".doc" is passed, because ExportReportDocument writes exactly the name it
    // is given. A failure leaves its message in result.Reason and the outcome NotExported.
    return ExportReportDocument(report, result.FileName, Status().Progress(), &result.Reason, texts_);
  } catch (...) {
    result.Reason = ExceptionMessage(std::current_exception());
    return false;
  }
}

TDocumentMailResult TDocumentMailer::Mail(TReport& report, const QString& fileName, const TDocumentMessage& message) {
  TDocumentMailResult result;
  result.FileName = fileName + QStringLiteral(".doc");
  // A file of that name is never sent in place of this document.
  QFile stale(result.FileName);
  // QFileInfo::exists is false for a dangling symbolic link, so isSymLink catches that case as
  // well.
  if (QFileInfo(result.FileName).exists() || QFileInfo(result.FileName).isSymLink()) {
    if (!stale.remove()) {
      result.Reason = texts_.CannotWrite.arg(result.FileName, stale.errorString());
      return result;
    }
  }
  if (!Export(report, fileName, result)) return result;
  try {
    SendDocumentMail(form_, notice_, result.FileName, message);
  } catch (const Exception& e) {
    result.Outcome = TDocumentMailOutcome::NotSent;
    result.Reason = e.Message();
    return result;
  }
  // Reached only after a send that raised nothing.
  QFile::remove(result.FileName);
  result.Outcome = TDocumentMailOutcome::Sent;
  result.Reason.clear();
  return result;
}
