#pragma once
// Printing a saved purchase order (after Accept, and on Reprint): its
// document on the paper layout, without preview, on the printer named by
// `POPrinter` of section "Settings" when it is installed, else on the
// session's. A supplier who takes orders by e-mail first goes through the
// mail step, and then gets one paper copy. No window: the module shows what
// the result says. Printing only reads the order.

#include <QString>
#include <QStringList>
#include <functional>

#include "purchasing/poentry/order_document.h"
#include "purchasing/poentry/order_mail.h"

class Database;
class TReport;
class TSettingsStore;

struct TOrderPrintSession {
  int CompanyCode = 0;
  QString CompanyFolder;
  QString SessionPrinter;  // the session's printer index (decimal)
  QStringList FieldNames = OrderLayoutFieldNames();
  QStringList SourceNames = OrderLayoutSourceNames();
};

struct TOrderPrintResult {
  bool Printed = false;
  TOrderDocumentStart Start;  // why nothing was built
  QString PrintError;         // the printer's failure, when the document was built
  int Copies = 0;             // copies printed
  TOrderMailResult Mail;      // the mail step, for a supplier mailed
  QString SupplierCode, SupplierName;
};

class TOrderPrinter {
 public:
  TOrderPrinter(Database& company, Database& root, const TSettingsStore& settings, TOrderPrintSession session);

  // The e-mail step before the paper copies, for a supplier who takes
  // orders by e-mail at an address when the mail settings are complete:
  // `document` the order on the e-mail layout, to be written under
  // `mail.FileName` + ".doc" and sent; nothing until it is set.
  std::function<TOrderMailResult(TReport& document, const TOrderMail& mail)> MailStep;
  // Prints one copy on printer `index` (PrintReport; tests write a file).
  std::function<bool(TReport& report, int index, QString* error)> PrintCopy;

  // The printer of the orders: `POPrinter` when installed, else the
  // session's; -1 when neither is.
  int PrinterIndex() const;
  // The order `number` mailed when its supplier goes by mail, then printed
  // in `copies` copies (one for a supplier mailed, sent or not).
  TOrderPrintResult Print(const QString& number, int copies);

 private:
  // The order on the e-mail layout through the mail step.
  TOrderMailResult Mail(const QString& number, Table& sup);

  Database& company_;
  Database& root_;
  const TSettingsStore& settings_;
  TOrderPrintSession session_;
};
