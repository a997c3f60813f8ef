#pragma once
// Export of a report as a word-processing document (RTF, which word
// processors open also under the name ".doc"): the pages' texts in page
// order, in lines placed by their position with tab stops, in the report's
// font, sizes and styles, and the pages' pictures (PNG). Rules, boxes and
// bar codes are left out. Written through QSaveFile: a failed export leaves
// no file and an existing file as it was.

#include <QByteArray>
#include <QString>

#include "outside/sheetbridge/report_export.h"
#include "runtime/report/report.h"

// Writes the report to fileName (exactly that name). False, with a message in
// error, when nothing was written. An exception raised by the report's own
// code goes on to the caller; the file is not written then either.
bool ExportReportDocument(TReport& report, const QString& fileName,
                          const TExportProgress& progress = {}, QString* error = nullptr,
                          const TExportTexts& texts = {});

// Text as RTF: \, { and } escaped, tabs as \tab, line breaks as \line, and
// every character beyond ASCII as \uN? (UTF-16 units, N signed).
QByteArray RtfText(const QString& text);
