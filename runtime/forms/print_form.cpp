/*
 * Reads message lines from the runtime's language table by translating a throwaway form, chooses
 * the printer a module prints on, and prints a form's picture. ChooseReportPrinter prefers a
 * printer named in settings and falls back to the session's index. PrintFormImage(QWidget*) uses
 * that choice, reports a failure with the PrintForm message lines, and hands the drawing to the
 * overload that takes a QPrinter.
 */
#include "runtime/forms/print_form.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "runtime/forms/dialogs.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/linku.h"

QStringList RuntimeMessageLines(const QString& formName, const QString& holderName, const QString& langCode) {
  // TranslateLibraryForm fills a temporary widget named after the form, which holds a TIntlStrings
  // named after the holder. Its lines are copied out before both objects are destroyed.
  QWidget holderForm;
  holderForm.setObjectName(formName);
  TIntlStrings holder(&holderForm);
  holder.setObjectName(holderName);
  TranslateLibraryForm(&holderForm, kRuntimeLanguageCode, langCode);
  return holder.Strings();
}

QStringList RuntimeMessageLines(const QString& formName, const QString& holderName) {
  return RuntimeMessageLines(formName, holderName, LinkSection.LangCode);
}

QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n, const QString& langCode) {
  return MessageLineOrEnglish(RuntimeMessageLines(formName, holderName, langCode), n, kRuntimeLanguageCode, langCode,
                              formName, holderName);
}

QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n) {
  return RuntimeMessageLine(formName, holderName, n, LinkSection.LangCode);
}

namespace {

// Line n of the print messages: 0 no printer installed, 1 the printer %1
// did not print.
QString PrintLine(int n) { return RuntimeMessageLine(QStringLiteral("PrintForm"), QStringLiteral("PrintStrings"), n); }

}  // namespace

QStringList ReportPrinterNames() {
  QStringList names;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) names.append(info.printerName());
  return names;
}

int ReportPrinterIndex(const QString& name) {
  const QString wanted = name.trimmed();
  // A blank name matches no printer.
  if (wanted.isEmpty()) return -1;
  const QStringList names = ReportPrinterNames();
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int ChooseReportPrinter(const QString& namedPrinter, const QString& sessionPrinterIndex) {
  const int named = ReportPrinterIndex(namedPrinter);
  if (named >= 0) return named;
  bool ok = false;
  // Example: with three printers installed, "2" gives 2, while "3", "-1" or "x" give -1.
  const int index = sessionPrinterIndex.trimmed().toInt(&ok);
  if (!ok || index < 0 || index >= ReportPrinterNames().size()) return -1;
  return index;
}

bool PrintFormImage(QWidget* form) {
  // No name is passed, so only the session's index decides.
  const int index = ChooseReportPrinter(QString(), LinkSection.PrinterIndex);
  const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  // The printer list is read again here, and the bounds check keeps the index inside this list.
  if (index < 0 || index >= printers.size()) {
    MessageDlg(PrintLine(0), TMsgKind::Information, mbOK, form);
    return false;
  }
  QPrinter printer(printers[index], QPrinter::HighResolution);
  if (PrintFormImage(form, printer)) return true;
  MessageDlg(PrintLine(1).arg(printers[index].printerName()), TMsgKind::Information, mbOK, form);
  return false;
}

bool PrintFormImage(QWidget* form, QPrinter& printer) {
  const QPixmap picture = form->grab();
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  QSize size = picture.size();
  // Example: an 800×600 picture on a 4800×6800 page is scaled to 4800×3600 and drawn from the
  // page's top-left corner.
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), picture);
  // end() reports whether the painting on the printer finished.
  return painter.end();
}
