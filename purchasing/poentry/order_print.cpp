/*
 * Prints a saved order and mails it first when its supplier goes by mail. Print builds the
 * paper-layout document and reads the supplier row it found. For a mailed order it calls Mail,
 * which builds a second document on the e-mail layout and passes it to MailStep. The paper copies
 * then go through PrintCopy on the printer chosen by PrinterIndex.
 */
#include "purchasing/poentry/order_print.h"

#include "runtime/forms/print_form.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"

TOrderPrinter::TOrderPrinter(Database& company, Database& root, const TSettingsStore& settings,
                             TOrderPrintSession session)
    : PrintCopy([](TReport& report, int index, QString* error) { return PrintReport(report, index, error); }),
      company_(company),
      root_(root),
      settings_(settings),
      session_(std::move(session)) {}

TOrderMailResult TOrderPrinter::Mail(const QString& number, Table& sup) {
  TOrderDocument document(company_, root_,
                          TOrderDocumentRun{number, true, session_.CompanyCode, session_.CompanyFolder,
                                            session_.FieldNames, session_.SourceNames});
  const TOrderDocumentStart start = document.Build();
  // A document that cannot be built is reported as not exported, with Missing naming what was
  // absent, and MailStep is not called.
  if (!start) {
    TOrderMailResult result;
    result.Outcome = TOrderMailResult::NotExported;
    result.Missing = start.What;
    return result;
  }
  return MailStep(document.Report(), OrderMail(session_.CompanyFolder, number, sup, settings_));
}

int TOrderPrinter::PrinterIndex() const {
  return ChooseReportPrinter(settings_.ReadString(kRegionalSection, QStringLiteral("POPrinter"), QString()),
                             session_.SessionPrinter);
}

TOrderPrintResult TOrderPrinter::Print(const QString& number, int copies) {
  TOrderPrintResult result;
  TOrderDocument document(company_, root_,
                          TOrderDocumentRun{number, false, session_.CompanyCode, session_.CompanyFolder,
                                            session_.FieldNames, session_.SourceNames});
  result.Start = document.Build();
  if (!result.Start) return result;
  Table& sup = document.Supplier();
  // With no supplier row, these fields do not mark the order as mailed, and the code and name stay
  // empty.
  const bool takesMail = !sup.Eof() && sup.FieldByName(QStringLiteral("Sup_email_po")).AsBoolean();
  const QString address = sup.Eof() ? QString() : sup.FieldByName(QStringLiteral("Sup_email")).AsString();
  const bool mailed = OrderGoesByMail(ReadMailSettings(settings_).Complete(), takesMail, address);
  if (!sup.Eof()) {
    result.SupplierCode = sup.FieldByName(QStringLiteral("Sup_code")).AsString();
    result.SupplierName = sup.FieldByName(QStringLiteral("Sup_name")).AsString();
  }
  // A mailed supplier whose MailStep is unset gets no mail result but still only one paper copy.
  if (mailed && MailStep) result.Mail = Mail(number, sup);
  const int paper = mailed ? 1 : copies;
  const int index = PrinterIndex();
  for (int copy = 0; copy < paper; ++copy) {
    // A failed copy stops the loop with Printed still false, and Copies counts the copies that did
    // print: if the third of 3 fails, Copies is 2.
    if (!PrintCopy(document.Report(), index, &result.PrintError)) return result;
    ++result.Copies;
  }
  result.Printed = true;
  return result;
}
