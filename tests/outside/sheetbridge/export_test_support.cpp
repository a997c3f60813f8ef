/*
 * Builds the shared export-test fixture and the helpers that drive an export dialog. TSampleList
 * appends count rows to an in-memory source and records, for each row, the code, name and amount
 * text the report should print. It then lays out five bands that read from that source. TMessages
 * replaces the global dialog hook for as long as it lives, and RunDialog queues a driver before
 * entering the modal loop. ExpectFailuresKeepTheDialogOpen uses both to push a dialog through two
 * failing exports and then a Cancel.
 */
#include "tests/outside/sheetbridge/export_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include <QPushButton>

#include "runtime/forms/dialogs.h"

#include "runtime/report/report_format.h"
#include "runtime/settings/currency.h"

QString SampleName(int n) {
  // The kind of name depends on n % 5: 1 holds a comma and quotes, 2 holds accents, 3 is empty,
  // and 0 and 4 are plain; n = 6 gives Smith, "Bob" 6 and n = 8 gives an empty name.
  switch (n % 5) {
    case 1: return QStringLiteral("Smith, \"Bob\" %1").arg(n);
    case 2: return QStringLiteral("Éthier Ltée %1").arg(n);
    case 3: return QString();
    default: return QStringLiteral("Client %1").arg(n);
  }
}

TSampleList::TSampleList(int count) {
  for (int n = 0; n < count; ++n) {
    const QString code = QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0'));
    // Every fourth row (n % 4 == 0) has 50000000 subtracted, so its amount is negative; n = 4
    // gives 4938268 - 50000000 = -45061732, which the mask's second section prints in parentheses.
    const Currency amount = Currency::FromCount((n * 1234567LL) % 99999999 - (n % 4 == 0 ? 50000000 : 0));
    rows.AppendRow({code, SampleName(n), QVariant::fromValue(amount)});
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

  // The detail items are created Amount, Name, Code, which is out of their left-to-right order, so
  // an export must place columns by position rather than by order of creation.
  detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 20);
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

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool MakeEmptyFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly);
}

TMessages::TMessages() {
  // Each message text is appended and a default answer is returned at once, so no box waits for
  // input.
  SetDialogHook([this](const TDialogRequest& r) {
    texts << r.Text;
    return TDialogAnswer{};
  });
}

// Installing an empty hook ends the capture; the installed lambda points at this object and must
// not run after it is gone.
TMessages::~TMessages() { SetDialogHook({}); }

int RunDialog(TExportDialogBase& dialog, const std::function<void()>& drive) {
  // The zero-delay timer fires only once exec's event loop runs, so drive sees the dialog already
  // shown. It has to be queued first, because exec blocks until the dialog closes.
  QTimer::singleShot(0, &dialog, drive);
  return dialog.exec();
}

void ExpectFailuresKeepTheDialogOpen(TExportDialogBase& dialog, const std::function<void()>& clearName,
                                     const std::function<void()>& setUnwritable, const QString& unwritablePath) {
  TMessages messages;
  std::vector<bool> openAfter;
  const int result = RunDialog(dialog, [&] {
    clearName();
    dialog.ExportButton()->click();
    // Visibility is sampled right after each click, since a failed export must leave the dialog
    // shown.
    openAfter.push_back(dialog.isVisible());
    setUnwritable();
    dialog.ExportButton()->click();
    openAfter.push_back(dialog.isVisible());
    dialog.CancelButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(openAfter, (std::vector<bool>{true, true}));
  // There is one message per failed click; the second, for the unwritable folder, must name its
  // path.
  ASSERT_EQ(messages.texts.size(), 2);
  EXPECT_TRUE(messages.texts[1].contains(unwritablePath)) << messages.texts[1].toStdString();
  if (dialog.StatusBox()) {
    EXPECT_FALSE(dialog.StatusBox()->isVisible());
  }
}
