#include "purchasing/poentry/poentry_print.h"

#include "purchasing/poentry/order_mailsteps.h"
#include "purchasing/poentry/order_print.h"
#include "purchasing/poentry/poentry_dm.h"
#include "purchasing/poentry/poentry_frm.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/linku.h"
#include "runtime/settings/settings_store.h"

namespace {

// Message lines of languages/poentry.lang.
enum TPrintLine {
  kLineNotOnFile = 1,     // the order is not on file
  kLineNotPrinted = 11,   // the order stays on file, to be reprinted
  kLineMissing = 17,      // "%1": the layout table or file missing
  kLineNotSent = 21,      // "%1" the order, "%2" the supplier, "%3" the reason: not e-mailed
  kLineKept = 22,         // "%1": the document kept
  kLineMailMissing = 23,  // "%1": the e-mail layout's table or file missing
};

// The report form's code lists, as the language table gives them; the
// lists as designed where it gives none.
QStringList CodeList(const char* component, const QStringList& designed) {
  const QStringList lines = LanguageTableLines(QStringLiteral("poentry"), LinkSection.LangCode,
                                               QStringLiteral("poentry_qrfrm1"), QString::fromLatin1(component));
  return lines.size() >= designed.size() ? lines : designed;
}

}  // namespace

void PrintOrderFromWindow(Tpoentry_frm& form, const QString& number, int copies) {
  TOrderPrintSession session;
  Database& company = *poentry_dm2->Db();
  session.CompanyCode = LinkSection.CompanyCode.toInt();
  session.CompanyFolder = company.Folder();
  session.SessionPrinter = LinkSection.PrinterIndex;
  session.FieldNames = CodeList("FieldNames", OrderLayoutFieldNames());
  session.SourceNames = CodeList("SourceNames", OrderLayoutSourceNames());
  const TSettingsStore& settings = TSettingsStore::Machine();
  TOrderPrinter printer(company, *poentry_root_dm->Db(), settings, session);
  printer.MailStep = [&form](TReport& document, const TOrderMail& message) {
    return form.MailWindows().Mail(document, message);
  };
  const TOrderPrintResult result = printer.Print(number, copies);
  const QString notSent =
      OrderNotSentText(result.Mail, number, result.SupplierCode, result.SupplierName, form.MessageLine(kLineNotSent),
                       form.MessageLine(kLineKept), form.MessageLine(kLineMailMissing));
  if (!notSent.isEmpty()) MessageDlg(notSent, TMsgKind::Warning, mbOK, &form);
  if (result.Printed) return;
  QString cause;
  switch (result.Start.Problem) {
    case TOrderDocumentStart::NoOrder: cause = form.MessageLine(kLineNotOnFile); break;
    case TOrderDocumentStart::NoLayout:
    case TOrderDocumentStart::NoLogo: cause = form.MessageLine(kLineMissing).arg(result.Start.What); break;
    case TOrderDocumentStart::None: cause = result.PrintError; break;
  }
  MessageDlg(cause + QLatin1Char('\n') + form.MessageLine(kLineNotPrinted), TMsgKind::Warning, mbOK, &form);
}
