/*
 * Builds the sample banded list that the export tests print, and runs outside programs for them.
 * TSampleList fills the in-memory rows and the matching expected texts in one loop, then wires
 * five bands to those rows. RunTool starts a process, waits for it, and returns its output or a
 * failure text.
 */
#include "tests/outside/sheetbridge/sample_list.h"

#include <QProcess>

#include "runtime/report/report_format.h"
#include "runtime/settings/currency.h"

// The row kinds repeat every five rows; n = 11 gives Smith, "Bob" 11 and n = 13 gives an empty
// name.
QString SampleName(int n) {
  switch (n % 5) {
    case 1: return QStringLiteral("Smith, \"Bob\" %1").arg(n);
    case 2: return QStringLiteral("Éthier Ltée %1").arg(n);
    case 3: return QString();
    default: return QStringLiteral("Client %1").arg(n);
  }
}

TSampleList::TSampleList(int count) {
  for (int n = 0; n < count; ++n) {
    // The code is zero-padded to four digits: n = 7 gives C0007.
    const QString code = QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0'));
    const Currency amount = Currency::FromCount((n * 1234567LL) % 99999999 - (n % 4 == 0 ? 50000000 : 0));
    rows.AppendRow({code, SampleName(n), QVariant::fromValue(amount)});
    // This text is formatted with the same mask the Amount field uses, so exports can be compared
    // text for text.
    expected.push_back({code, SampleName(n),
                        FormatFloatMask(QStringLiteral("#,##0.00;(#,##0.00)"), DecimalFromUnits(amount.Count(), 4))});
  }
  report.SetTitle(QStringLiteral("List of clients"));
  report.SetDataSource(&rows);

  logo = QImage(48, 24, QImage::Format_RGB32);
  logo.fill(QColor(200, 30, 40));
  TReportBand* header = report.AddBand(TBandType::PageHeader, QStringLiteral("PageHeader"), 40);
  auto* image = new TReportImage(header, QStringLiteral("Logo"));
  image->SetPicture(logo);
  auto* title = new TReportLabel(header, QStringLiteral("Title"), report.Title());
  title->SetLeft(80);
  title->SetFontSize(14);
  title->SetBold(true);

  TReportBand* columns = report.AddBand(TBandType::ColumnHeader, QStringLiteral("ColumnHeader"), 20);
  new TReportLabel(columns, QStringLiteral("CodeHeading"), QStringLiteral("Code"));
  (new TReportLabel(columns, QStringLiteral("NameHeading"), QStringLiteral("Name")))->SetLeft(120);
  auto* amountHeading = new TReportLabel(columns, QStringLiteral("AmountHeading"), QStringLiteral("Amount"));
  amountHeading->SetGeometry(500, 0, 150, 0);
  amountHeading->SetAlignment(Qt::AlignRight);

  detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 20);
  // It shares its geometry and right alignment with its heading and with the total below, so the
  // amount column ends at one edge.
  auto* amount = new TReportField(detail, QStringLiteral("Amount"), &rows, QStringLiteral("Amount"));
  amount->SetGeometry(500, 0, 150, 0);
  amount->SetAutoSize(false);
  amount->SetAlignment(Qt::AlignRight);
  amount->SetDesignMask(QStringLiteral("#,##0.00;(#,##0.00)"));
  (new TReportField(detail, QStringLiteral("Name"), &rows, QStringLiteral("Name")))->SetLeft(120);
  new TReportField(detail, QStringLiteral("Code"), &rows, QStringLiteral("Code"));

  TReportBand* summary = report.AddBand(TBandType::Summary, QStringLiteral("Summary"), 30);
  new TReportLabel(summary, QStringLiteral("TotalCaption"), QStringLiteral("Total:"));
  auto* total = new TReportSum(summary, QStringLiteral("Total"));
  total->SetSum(detail, QStringLiteral("Amount"));
  total->SetDesignMask(QStringLiteral("#,##0.00;(#,##0.00)"));
  total->SetGeometry(500, 0, 150, 0);
  total->SetAutoSize(false);
  total->SetAlignment(Qt::AlignRight);

  TReportBand* footer = report.AddBand(TBandType::PageFooter, QStringLiteral("PageFooter"), 20);
  new TReportLabel(footer, QStringLiteral("PageCaption"), QStringLiteral("Page"));
  (new TReportPageNumber(footer, QStringLiteral("PageNo")))->SetLeft(50);
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A timeout after 60000 ms, a crash or a non-zero exit each give the failure text with stderr
  // attached; callers recognise it by its leading '<'.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
  // Standard output is read only after a clean exit, and it is decoded as UTF-8.
  return QString::fromUtf8(p.readAllStandardOutput());
}
