/*
 * Sends an order's document through the windows. Mail fills the hidden form's connection from the
 * settings, lets the mailer export and send, hides the status box and closes the connection, then
 * maps the mailer's outcome onto the order's. OrderNotSentText turns such a result into the
 * message to show, or nothing.
 */
#include "purchasing/poentry/order_mailsteps.h"

#include <QApplication>

#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"

TOrderMailWindows::TOrderMailWindows(const TSettingsStore& settings, TDocumentExportChoice choice)
    : settings_(settings), status_(qApp), mailer_(form_, notice_, TDocumentExportChoice{choice.ShowDialog, &status_}) {}

TOrderMailWindows::~TOrderMailWindows() = default;

TOrderMailResult TOrderMailWindows::Mail(TReport& document, const TOrderMail& mail) {
  // The connection waits for the message: the export dialog may stay open
  // longer than a server keeps an idle connection.
  FillMailConnection(form_, ReadMailSettings(settings_));
  const TDocumentMailResult sent = mailer_.Mail(document, mail.FileName, TDocumentMessage{mail.To, mail.Subject, mail.Body});
  status_.hide();
  try {
    form_.Disconnect();
  } catch (const Exception&) {
    // The order is sent or kept already; a failed goodbye changes nothing.
  }
  TOrderMailResult result;
  result.Reason = sent.Reason;
  switch (sent.Outcome) {
    case TDocumentMailOutcome::Sent: result.Outcome = TOrderMailResult::Sent; break;
    case TDocumentMailOutcome::NotSent:
      result.Outcome = TOrderMailResult::NotSent;
      // Only the not-sent case records a kept file; Reason is copied for every outcome.
      result.KeptFile = sent.FileName;
      break;
    case TDocumentMailOutcome::NotExported: result.Outcome = TOrderMailResult::NotExported; break;
  }
  return result;
}

QString OrderNotSentText(const TOrderMailResult& mail, const QString& number, const QString& supplierCode,
                         const QString& supplierName, const QString& line, const QString& keptLine,
                         const QString& missingLine) {
  // A document that could not be built takes precedence: the reason becomes missingLine filled
  // with what was missing.
  const QString reason = mail.Missing.isEmpty() ? mail.Reason : missingLine.arg(mail.Missing);
  switch (mail.Outcome) {
    case TOrderMailResult::NotMailed:
    case TOrderMailResult::Sent: return {};
    case TOrderMailResult::NotExported:
      if (reason.isEmpty()) return {};  // the user cancelled the export
      break;
    case TOrderMailResult::NotSent: break;
  }
  const QString supplier =
      supplierName.isEmpty() ? supplierCode : QStringLiteral("%1 (%2)").arg(supplierName, supplierCode);
  QString text = line.arg(number, supplier, reason);
  if (!mail.KeptFile.isEmpty()) text += QLatin1Char('\n') + keptLine.arg(mail.KeptFile);
  return text;
}
