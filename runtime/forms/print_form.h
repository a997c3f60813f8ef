#pragma once
// "Print screen": the form as it shows, as one picture on a page, on the
// session's printer; and the choice of that printer, which the report layer
// shares.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// Line n of a message memo of the runtime's language table (form
// `formName`, holder `holderName`) in the session's language, English when
// the table lacks it.
QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n);
// The same in the language `langCode` ("en", "fr"): for the desktop, whose
// language is its own session's, not a module's.
QString RuntimeMessageLine(const QString& formName, const QString& holderName, int n, const QString& langCode);
// Every line of such a memo, as the table gives them (none when it cannot
// be read).
QStringList RuntimeMessageLines(const QString& formName, const QString& holderName);
QStringList RuntimeMessageLines(const QString& formName, const QString& holderName, const QString& langCode);

// Installed printers, in the order the session's printer index counts them.
QStringList ReportPrinterNames();
// The printer of that name (case ignored), or -1.
int ReportPrinterIndex(const QString& name);
// The printer a module prints on: the printer named in settings when one is
// installed under that name, otherwise the session's printer (its decimal
// index). -1 when neither is installed.
int ChooseReportPrinter(const QString& namedPrinter, const QString& sessionPrinterIndex);

// Prints the form on the session's printer (ChooseReportPrinter with
// LinkSection.PrinterIndex). A failure (no printer, a job that does not
// start) is said in the session's language; returns whether it printed.
bool PrintFormImage(QWidget* form);
// Prints the form's picture on `printer`, scaled to fit the page and kept
// in proportion. Returns false when the printer could not start.
bool PrintFormImage(QWidget* form, QPrinter& printer);
