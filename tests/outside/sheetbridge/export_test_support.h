#pragma once
// What the export tests share. A small banded list: a page header with a logo, column
// headings, one detail row per client (code, name, amount in Currency; the
// items created out of their left-to-right order), a total and a page number
// in the page footer. Sixty rows take two pages.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "outside/sheetbridge/export_dialog.h"

#include "runtime/report/report.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

struct TSampleList {
  TMemoryDataSource rows{{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Amount")}};
  TReport report;
  TReportBand* detail = nullptr;
  QImage logo;
  // The rows as written: code, name, amount as the report prints it.
  std::vector<QStringList> expected;

  explicit TSampleList(int count = 60);
};

// The name of row n: some hold a comma, quotes, accents or nothing.
QString SampleName(int n);

// The bytes of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Creates an empty file; a path below it is a folder that nobody can write
// (not even root).
bool MakeEmptyFile(const QString& path);

// Answers the message boxes with OK, keeping their texts, while it lives.
class TMessages {
 public:
  TMessages();
  ~TMessages();
  TMessages(const TMessages&) = delete;
  TMessages& operator=(const TMessages&) = delete;
  QStringList texts;
};

// Shows the dialog modally; drive acts on it once it is showing.
int RunDialog(TExportDialogBase& dialog, const std::function<void()>& drive);

// Drives a showing dialog through two failed exports, then Cancel: first
// with no file name (after clearName), then into a folder that cannot be
// written (after setUnwritable). Expects the dialog to stay open after each,
// one message each, the second naming unwritablePath, and Rejected at the end.
void ExpectFailuresKeepTheDialogOpen(TExportDialogBase& dialog, const std::function<void()>& clearName,
                                     const std::function<void()>& setUnwritable, const QString& unwritablePath);
