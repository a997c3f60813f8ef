#pragma once
// The windows' side of a purchase order's mail: the hidden mail form filled
// from the mail settings when the message goes, the order's document
// written through the export dialog of `sheetbridge1` (with its status box)
// and sent by the export-then-mail step, the connection closed after; and
// the message that says an order was not sent.

#include <QString>

#include "outside/sheetbridge/status_box.h"
#include "outside/sheetbridge1/document_mail.h"
#include "purchasing/poentry/order_mail.h"
#include "runtime/forms/sendmail_frm.h"

class TSettingsStore;

class TOrderMailWindows {
 public:
  // `choice`: the export dialog shown (as the module does) or the document
  // written at once.
  TOrderMailWindows(const TSettingsStore& settings, TDocumentExportChoice choice = {true, nullptr});
  ~TOrderMailWindows();
  TOrderMailWindows(const TOrderMailWindows&) = delete;
  TOrderMailWindows& operator=(const TOrderMailWindows&) = delete;

  // The printer's mail step.
  TOrderMailResult Mail(TReport& document, const TOrderMail& mail);

  Tsendmail_frm& Form() { return form_; }

 private:
  const TSettingsStore& settings_;
  Tsendmail_frm form_;
  TSendMailDlg notice_;
  TStatusBox status_;
  TDocumentMailer mailer_;
};

// The not-sent message of an order: `line` ("%1" the order, "%2" the
// supplier, "%3" the reason) and, when its document is kept, `keptLine`
// ("%1" the file); empty when nothing is to be said (not mailed, sent, or
// the export cancelled by the user). `missingLine` ("%1") gives the reason
// when the mail document could not be built.
QString OrderNotSentText(const TOrderMailResult& mail, const QString& number, const QString& supplierCode,
                         const QString& supplierName, const QString& line, const QString& keptLine,
                         const QString& missingLine);
