// The export package: PDF, CSV and text exports of a banded list, their
// failures, and the export dialog driven offscreen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "outside/sheetbridge/export_dialog.h"
#include "outside/sheetbridge/report_export.h"
#include "outside/sheetbridge/status_box.h"
#include "runtime/forms/dialogs.h"
#include "runtime/settings/exception.h"
#include "tests/outside/sheetbridge/export_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Parses CSV text (RFC 4180 quoting) into rows of fields.
std::vector<QStringList> ParseCsv(const QString& text) {
  // Only CR LF ends a record; a lone LF stays in the field, and inside quotes a comma or CR LF
  // stays in the field too.
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one literal quote: "b""c" yields b"c.
      if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = any = true;
    } else if (c == QLatin1Char(',')) {
      row << field;
      field.clear();
    } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      row << field;
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Text ending in CR LF leaves nothing pending, so no empty last row is added; text without that
  // ending keeps its last record.
  if (!row.isEmpty() || !field.isEmpty()) rows.push_back(row << field);
  return rows;
}

// ---- Exports without the dialog

// The sample list and a folder to export it into.
class ExportTest : public ::testing::Test {
 protected:
  // Exports the list to `name` in the folder: the file's path, or an empty
  // string (and a failure) when the export failed.
  QString ExportAs(TExportFormat format, const QString& name, const TExportProgress& progress = {}) {
    const QString path = dir.filePath(name);
    QString error;
    const bool ok = ExportReport(list.report, format, path, progress, &error);
    // This is EXPECT, not ASSERT, so the test goes on; the empty path returned makes any later
    // read come back empty.
    EXPECT_TRUE(ok) << error.toStdString();
    return ok ? path : QString();
  }

  TSampleList list;
  QTemporaryDir dir;
};

TEST_F(ExportTest, CsvHasOneLinePerPrintedDetailRowLeftToRight) {
  // The module's own events stay in force: a skipped row is not exported.
  int modulesAfterPrint = 0;
  list.detail->OnBeforePrint = [this](TReportBand&, bool& print) {
    // Rows whose Code is C0007 are not printed, which leaves 59 of the 60 rows.
    print = list.rows.Value(QStringLiteral("Code")).toString() != QLatin1String("C0007");
  };
  list.detail->OnAfterPrint = [&modulesAfterPrint](TReportBand&) { ++modulesAfterPrint; };
  QStringList progress;
  const QString csv =
      ExportAs(TExportFormat::Csv, QStringLiteral("clients.csv"), [&progress](const QString& t) { progress << t; });
  ASSERT_FALSE(csv.isEmpty());
  EXPECT_EQ(modulesAfterPrint, 59);
  ASSERT_TRUE(list.detail->OnAfterPrint);
  // Calling the handler directly after the export shows it is the test's own counter again,
  // unwrapped, since one call adds exactly one.
  list.detail->OnAfterPrint(*list.detail);
  EXPECT_EQ(modulesAfterPrint, 60);  // the module's event is back, alone

  const QByteArray bytes = ReadAll(csv);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  // The three prefix bytes just checked are skipped before parsing.
  const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(bytes.mid(3)));
  std::vector<QStringList> expected = list.expected;
  // Index 7 is the C0007 row that was skipped above.
  expected.erase(expected.begin() + 7);
  EXPECT_EQ(rows, expected);
  // Quoting as written: commas and quotes inside a quoted field, quotes doubled.
  EXPECT_TRUE(bytes.contains("C0001,\"Smith, \"\"Bob\"\" 1\",")) << bytes.left(300).toStdString();
  EXPECT_TRUE(bytes.contains(QStringLiteral("C0002,Éthier Ltée 2,").toUtf8()));
  EXPECT_TRUE(bytes.contains("C0003,,"));
  // Sixty rows span two pages, so the progress texts report page 2.
  EXPECT_TRUE(progress.contains(QStringLiteral("Exporting page 2...")));
  EXPECT_EQ(progress.last(), QStringLiteral("Exported to clients.csv"));
}

TEST(ExportReport, CsvFieldQuoting) {
  // Each pair is a raw value and the field CsvField must produce for it; a field can be both
  // prefixed with an apostrophe and quoted, as the HYPERLINK case shows.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("plain"), QStringLiteral("plain")},
      {QString(), QString()},
      {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
      {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
      {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
      {QStringLiteral(" padded"), QStringLiteral("\" padded\"")},
      {QStringLiteral("(1,234.50)"), QStringLiteral("\"(1,234.50)\"")},
      // Formulas stay text; numbers stay numbers.
      {QStringLiteral("=1+1"), QStringLiteral("'=1+1")},
      {QStringLiteral("@SUM(A1:A9)"), QStringLiteral("'@SUM(A1:A9)")},
      {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
      {QStringLiteral("+cmd|' /C calc'!A0"), QStringLiteral("'+cmd|' /C calc'!A0")},
      {QStringLiteral("\t=1"), QStringLiteral("'\t=1")},
      {QStringLiteral("=HYPERLINK(\"x\",\"a,b\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\",\"\"a,b\"\")\"")},
      {QStringLiteral("-12.50"), QStringLiteral("-12.50")},
      {QStringLiteral("-$1234.50"), QStringLiteral("-$1234.50")},
      {QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0100")},
      // Blanks before a formula do not hide it; before a number they keep it one.
      {QStringLiteral(" =1+1"), QStringLiteral("' =1+1")},
      {QStringLiteral("   @SUM(A1)"), QStringLiteral("'   @SUM(A1)")},
      {QStringLiteral("\u00a0-2+3"), QStringLiteral("'\u00a0-2+3")},
      {QStringLiteral(" \t=1"), QStringLiteral("' \t=1")},
      {QStringLiteral(" -12.50"), QStringLiteral("\" -12.50\"")},
      {QStringLiteral("  text"), QStringLiteral("\"  text\"")},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text.toStdString();
}

TEST_F(ExportTest, TextLaysThePagesOutInLines) {
  const QString text = QString::fromUtf8(ReadAll(ExportAs(TExportFormat::Text, QStringLiteral("clients.txt"))));
  // Pages are separated by form feeds, and this list fills exactly two.
  const QStringList pages = text.split(QLatin1Char('\f'));
  ASSERT_EQ(pages.size(), 2);
  const QStringList first = pages[0].split(QLatin1Char('\n'));
  EXPECT_TRUE(first[0].trimmed().startsWith(QStringLiteral("List of clients"))) << first[0].toStdString();
  EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("^Code +Name +Amount$"),
                                                   QRegularExpression::MultilineOption)))
      << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Total:")));
  EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("^Page +2$"), QRegularExpression::MultilineOption)))
      << pages[1].toStdString();

  // Every row on one line, in order; amounts end in one column (right-aligned).
  qsizetype at = 0;
  int amountEnd = -1;
  // Searching from the end of the previous match makes the rows appear in order; each row's line
  // is cut from the newline before its code to the newline after it.
  for (const QStringList& row : list.expected) {
    const qsizetype found = text.indexOf(row[0], at);
    ASSERT_GE(found, 0) << row[0].toStdString();
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), found) + 1;
    const QString line = text.mid(lineStart, text.indexOf(QLatin1Char('\n'), found) - lineStart);
    EXPECT_TRUE(line.startsWith(row[0])) << line.toStdString();
    EXPECT_TRUE(line.contains(row[1])) << line.toStdString();
    ASSERT_TRUE(line.endsWith(row[2])) << line.toStdString();
    // The first row's line length fixes the column, and every later line must end at the same
    // width, since the amounts are right-aligned.
    if (amountEnd < 0) amountEnd = static_cast<int>(line.size());
    EXPECT_EQ(line.size(), amountEnd) << line.toStdString();
    at = found + row[0].size();
  }
}

TEST_F(ExportTest, PdfReadsBackPageByPage) {
  const QString pdf = ExportAs(TExportFormat::Pdf, QStringLiteral("clients.pdf"));
  ASSERT_FALSE(pdf.isEmpty());
  // The -layout option keeps the columns, and "-" sends the text to standard output, which RunTool
  // returns.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_FALSE(text.startsWith(QLatin1Char('<'))) << text.toStdString();
  // SkipEmptyParts keeps an empty piece after the last form feed from being counted as a page.
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("List of clients")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Éthier Ltée 2")));
  EXPECT_TRUE(pages[0].contains(list.expected[0][2]));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("C0059")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Total:")));
}

TEST(ExportReport, FailuresWriteNothingAndSaySo) {
  TSampleList list;
  QTemporaryDir dir;
  ASSERT_TRUE(MakeEmptyFile(dir.filePath(QStringLiteral("a-file"))));
  // A folder that cannot hold files (its parent is a file), whoever runs the test.
  const QString unwritable = dir.filePath(QStringLiteral("a-file/sub"));
  for (TExportFormat format : {TExportFormat::Pdf, TExportFormat::Csv, TExportFormat::Text}) {
    SCOPED_TRACE(ExportFormatSuffix(format).toStdString());
    const QString target = unwritable + QStringLiteral("/list.") + ExportFormatSuffix(format);
    QString error;
    EXPECT_FALSE(ExportReport(list.report, format, target, {}, &error));
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    error.clear();
    // A blank file name must fail too, and it must come with some message.
    EXPECT_FALSE(ExportReport(list.report, format, QStringLiteral("  "), {}, &error));
    EXPECT_FALSE(error.isEmpty());
  }

  // CSV needs list rows.
  TReport sheet;
  // A report with only a Title band has no detail rows, so CSV export must fail and create no
  // file.
  new TReportLabel(sheet.AddBand(TBandType::Title, QStringLiteral("Title"), 20), QStringLiteral("T"),
                   QStringLiteral("No rows"));
  QString error;
  const QString csv = dir.filePath(QStringLiteral("sheet.csv"));
  EXPECT_FALSE(ExportReport(sheet, TExportFormat::Csv, csv, {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(csv));

  // The report's own code fails halfway: the error goes on to the caller, an
  // existing file stays as it was, and the detail band's event is the
  // module's again.
  const QString existing = dir.filePath(QStringLiteral("old.csv"));
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  // This throws when row C0050 is about to print, partway through the export.
  list.detail->OnBeforePrint = [&list](TReportBand&, bool&) {
    if (list.rows.Value(QStringLiteral("Code")).toString() == QLatin1String("C0050"))
      throw Exception(QStringLiteral("database gone"));
  };
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Text, TExportFormat::Pdf}) {
    EXPECT_THROW(ExportReport(list.report, format, existing), Exception);
    // For each format, the failed export leaves the existing file's content unchanged.
    EXPECT_EQ(ReadAll(existing), QByteArray("old"));
    // The module had no after-print handler, so after the failure the band's handler must be empty
    // again.
    EXPECT_FALSE(list.detail->OnAfterPrint);
  }
  // Only the two files the test made remain, so no partial export is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("a-file"), QStringLiteral("old.csv")}));
}

// ---- The dialog

TEST(ExportDialog, OkOnlyOnceAFileIsWritten) {
  TSampleList list;
  QTemporaryDir dir;
  TStatusBox status(qApp);
  TExportDialog dialog(qApp, &list.report, &status);
  // Pdf is the initial format; switching to Csv makes the bare name get .csv appended.
  EXPECT_EQ(dialog.Format(), TExportFormat::Pdf);
  dialog.SetFormat(TExportFormat::Csv);
  dialog.SetFileName(dir.filePath(QStringLiteral("clients")));  // the format's suffix is added
  TMessages messages;
  // A single click on Export that succeeds closes the dialog with Accepted and shows no message.
  const int result = RunDialog(dialog, [&] { dialog.ExportButton()->click(); });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
  // mid(3) drops the CSV's three prefix bytes before parsing.
  EXPECT_EQ(ParseCsv(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("clients.csv"))).mid(3))),
            list.expected);
  // The status box keeps the last progress text but is hidden once the export ends.
  EXPECT_EQ(status.Status(), QStringLiteral("Exported to clients.csv"));
  EXPECT_FALSE(status.isVisible());
}

TEST(ExportDialog, CancelWritesNothing) {
  TSampleList list;
  QTemporaryDir dir;
  TStatusBox status(qApp);
  TExportDialog dialog(qApp, &list.report, &status);
  dialog.SetFileName(dir.filePath(QStringLiteral("clients.pdf")));
  // Cancelling before any export leaves the folder empty.
  const int result = RunDialog(dialog, [&] { dialog.CancelButton()->click(); });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ExportDialog, AFailureIsShownAndTheDialogStaysOpen) {
  TSampleList list;
  QTemporaryDir dir;
  ASSERT_TRUE(MakeEmptyFile(dir.filePath(QStringLiteral("a-file"))));
  TStatusBox status(qApp);
  TExportDialog dialog(qApp, &list.report, &status);
  const QString unwritable = dir.filePath(QStringLiteral("a-file/sub/clients.txt"));
  // The first failure has no name at all. The second sets a path under a regular file and switches
  // to Text, whose suffix the path already ends in.
  ExpectFailuresKeepTheDialogOpen(
      dialog, [&] { dialog.SetFileName(QString()); },
      [&] {
        dialog.SetFileName(unwritable);
        dialog.SetFormat(TExportFormat::Text);
      },
      unwritable);
  // Neither failure left a file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a-file")});
}

TEST(ExportDialog, AnErrorOfTheReportReachesTheCaller) {
  TSampleList list;
  // Every detail row throws, so the export fails on the first one.
  list.detail->OnBeforePrint = [](TReportBand&, bool&) { throw Exception(QStringLiteral("database gone")); };
  QTemporaryDir dir;
  TStatusBox status(qApp);
  TExportDialog dialog(qApp, &list.report, &status);
  dialog.SetFileName(dir.filePath(QStringLiteral("clients.pdf")));
  try {
    // The exception passes out through exec and RunDialog, so reaching the next line means none
    // was thrown.
    RunDialog(dialog, [&] { dialog.ExportButton()->click(); });
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("database gone"));
  }
  // Afterwards the dialog is hidden with the result Rejected, and the status box is hidden too.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(status.isVisible());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
