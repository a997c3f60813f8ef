#pragma once
// Export of a report to a file, apart from any window: PDF (the report
// layer's own), CSV of the list rows and plain text of the pages. Every
// export writes through QSaveFile, so a failed export leaves no file and an
// existing file as it was.

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "runtime/report/report.h"
#include "runtime/report/report_page.h"

enum class TExportFormat {
  Pdf,   // the pages as they print
  Csv,   // one line per detail row printed, the row's fields left to right
  Text,  // the pages' texts, laid out in lines by their position
};

// "pdf", "csv", "txt".
QString ExportFormatSuffix(TExportFormat format);

// Receives a line of progress text while an export runs.
using TExportProgress = std::function<void(const QString& text)>;

// The texts an export tells its progress and its failures with: %1 the
// file's name (and for ExportingPage the page number), %2 why it cannot be
// written. The export dialogs take them from their language table; these
// are the English ones.
struct TExportTexts {
  QString Exporting = QStringLiteral("Exporting to %1...");
  QString ExportingPage = QStringLiteral("Exporting page %1...");
  QString Exported = QStringLiteral("Exported to %1");
  QString NoFileName = QStringLiteral("No file name was given: nothing was exported");
  QString CannotWrite = QStringLiteral("\"%1\" cannot be written: %2");
  QString NoListRows = QStringLiteral("This report has no list rows to export as CSV: choose PDF or text");
};

// Writes the report to fileName (exactly that name) in the format. False,
// with a message in error, when nothing was written: no file name, a file
// that cannot be written, a report that cannot be laid out, or (CSV) a
// report without a detail band. An exception raised by the report's own code
// (band events, data sources) goes on to the caller; the file is not
// written then either.
bool ExportReport(TReport& report, TExportFormat format, const QString& fileName,
                  const TExportProgress& progress = {}, QString* error = nullptr,
                  const TExportTexts& texts = {});

// A file written page by page: `head` before the first page, page(p) for
// each page as it is laid out, `tail` after the last.
struct TPageWriter {
  QByteArray head;
  std::function<QByteArray(const TReportPage& page)> page;
  QByteArray tail;
};

// Lays the report out and writes it to fileName with the writer, one page at
// a time, telling progress of each page. False, with a message in error,
// when nothing was written (no file name, a file that cannot be written, a
// report that cannot be laid out).
bool ExportReportPages(TReport& report, const QString& fileName, const TPageWriter& writer,
                       const TExportProgress& progress = {}, QString* error = nullptr,
                       const TExportTexts& texts = {});

// A CSV field: quoted when it holds a comma, a quote, a line break or
// spaces at either end, with quotes doubled; a cell that a spreadsheet
// would take for a formula (=, +, -, @, tab or carriage return first, or
// after leading blanks, and not a plain number) is kept text by a leading
// quote.
QString CsvField(const QString& text);

// One line of a page's texts: texts whose tops lie within half a line of
// each other, left to right.
struct TPageTextLine {
  double top = 0;
  double bottom = 0;
  std::vector<const TPageText*> texts;
};

// The texts of a page in lines, top to bottom.
std::vector<TPageTextLine> PageTextLines(const TReportPage& page);

// A page as plain text: a column per `charWidth` report units from `left`
// (right-aligned texts end at their right edge, centred ones are centred),
// at least one space between texts, one blank line where the page leaves
// a gap of more than a line and a half. Lines end with '\n'.
QString PageAsText(const TReportPage& page, double left, double charWidth);
