#pragma once
// A small banded list for the export tests: a page header with a logo, column
// headings, one detail row per client (code, name, amount in Currency; the
// items created out of their left-to-right order), a total and a page number
// in the page footer. Sixty rows take two pages.

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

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

// The output of a program, or "<program failed: ...>".
QString RunTool(const QString& program, const QStringList& args);
