/*
 * Writes a laid-out report to a file as PDF, CSV or plain text. PDF goes to ExportReportPdf. CSV
 * and text share ExportReportPages, which lays the report out page by page and writes a head, each
 * page's bytes and a tail through a QSaveFile, so a failed export leaves any existing file under
 * that name as it was. CSV collects rows from the detail band's after-print event during layout
 * and writes them with each page. Text places each page's texts on a grid of characters, grouped
 * into lines by PageTextLines.
 */
#include "outside/sheetbridge/report_export.h"

#include <QRegularExpression>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"

namespace {

// Twelve characters to the inch: a printed list of 8.5 inches gives about a
// hundred columns.
constexpr double kTextCharWidth = kReportUnitsPerInch / 12;


// Sets a band's after-print event for the time of an export and puts the
// module's own back afterwards, also when the layout throws.
class TAfterPrintHook {
 public:
  // The new handler runs the hook first, then the module's saved handler. It captures this to
  // reach saved_, which is why copying is deleted.
  TAfterPrintHook(TReportBand& band, std::function<void(TReportBand&)> hook)
      : band_(band), saved_(band.OnAfterPrint) {
    band_.OnAfterPrint = [this, hook = std::move(hook)](TReportBand& b) {
      hook(b);
      if (saved_) saved_(b);
    };
  }
  // The destructor puts the saved handler back, also when the layout throws, because the hook is a
  // local object.
  ~TAfterPrintHook() { band_.OnAfterPrint = saved_; }
  TAfterPrintHook(const TAfterPrintHook&) = delete;
  TAfterPrintHook& operator=(const TAfterPrintHook&) = delete;

 private:
  TReportBand& band_;
  std::function<void(TReportBand&)> saved_;
};

bool CheckFileName(const QString& fileName, QString* error, const TExportTexts& texts) {
  // A name made only of blanks counts as missing.
  if (!fileName.trimmed().isEmpty()) return true;
  if (error) *error = texts.NoFileName;
  return false;
}

void Tell(const TExportProgress& progress, const QString& text) {
  // An empty progress callback is skipped.
  if (progress) progress(text);
}

bool ExportCsv(TReport& report, const QString& fileName, const TExportProgress& progress,
               QString* error, const TExportTexts& texts) {
  TReportBand* detail = report.Band(TBandType::Detail);
  // Without a detail band there are no list rows to write, so no file is made.
  if (!detail) {
    if (error) *error = texts.NoListRows;
    return false;
  }
  // Rows go out with the page they were printed on.
  QByteArray rows;
  TAfterPrintHook hook(*detail, [&rows, &report](TReportBand& band) {
    std::vector<TReportText*> fields;
    for (TReportItem* item : band.Items())
      if (auto* text = qobject_cast<TReportText*>(item); text && text->Enabled()) fields.push_back(text);
    std::stable_sort(fields.begin(), fields.end(), [](const TReportText* a, const TReportText* b) {
      // Cells run from left to right, with Top breaking ties; the stable sort keeps the band's own
      // order when both are equal.
      return a->Left() != b->Left() ? a->Left() < b->Left() : a->Top() < b->Top();
    });
    TPrintContext context;
    // The context carries the current page number, so fields that print it give the right page.
    context.pageNumber = report.PageNumber();
    QStringList cells;
    for (const TReportText* field : fields) cells.append(CsvField(field->Text(context)));
    // Each row ends in CR LF and is stored as UTF-8.
    rows += (cells.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
  });
  TPageWriter writer;
  writer.head = "\xEF\xBB\xBF";  // UTF-8 mark, so that spreadsheets read accents right
  // Each page takes the rows gathered so far and empties the buffer for the next page.
  writer.page = [&rows](const TReportPage&) { return std::exchange(rows, QByteArray()); };
  return ExportReportPages(report, fileName, writer, progress, error, texts);
}

bool ExportText(TReport& report, const QString& fileName, const TExportProgress& progress,
                QString* error, const TExportTexts& texts) {
  TPageWriter writer;
  writer.page = [&report](const TReportPage& page) {
    // A form feed comes before every page after the first, so the text has one page break between
    // pages.
    return ((page.number > 1 ? QStringLiteral("\f") : QString()) +
            PageAsText(page, report.LeftMargin(), kTextCharWidth))
        .toUtf8();
  };
  return ExportReportPages(report, fileName, writer, progress, error, texts);
}

}  // namespace

QString ExportFormatSuffix(TExportFormat format) {
  switch (format) {
    case TExportFormat::Pdf: return QStringLiteral("pdf");
    case TExportFormat::Csv: return QStringLiteral("csv");
    case TExportFormat::Text: return QStringLiteral("txt");
  }
  // Reached only for a value outside the enum; the empty suffix adds just a dot to the name.
  return {};
}

bool ExportReport(TReport& report, TExportFormat format, const QString& fileName,
                  const TExportProgress& progress, QString* error, const TExportTexts& texts) {
  switch (format) {
    case TExportFormat::Pdf: {
      // PDF does not go through ExportReportPages, so it checks the name itself and reports no
      // page-by-page progress.
      if (!CheckFileName(fileName, error, texts)) return false;
      const QString name = QFileInfo(fileName).fileName();
      Tell(progress, texts.Exporting.arg(name));
      if (!ExportReportPdf(report, fileName, error)) return false;
      Tell(progress, texts.Exported.arg(name));
      return true;
    }
    case TExportFormat::Csv: return ExportCsv(report, fileName, progress, error, texts);
    case TExportFormat::Text: return ExportText(report, fileName, progress, error, texts);
  }
  // An unknown format fails without setting an error text.
  return false;
}

bool ExportReportPages(TReport& report, const QString& fileName, const TPageWriter& writer,
                       const TExportProgress& progress, QString* error, const TExportTexts& texts) {
  if (!CheckFileName(fileName, error, texts)) return false;
  const QString name = QFileInfo(fileName).fileName();
  Tell(progress, texts.Exporting.arg(name));
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    // CannotWrite takes the full path as %1 and the system's reason as %2.
    if (error) *error = texts.CannotWrite.arg(fileName, file.errorString());
    return false;
  }
  file.write(writer.head);
  const TLayoutResult result = LayoutReport(report, [&](TReportPage& page) {
    Tell(progress, texts.ExportingPage.arg(page.number));
    file.write(writer.page(page));
    // Returning true lets the layout go on to the next page.
    return true;
  });
  // The tail is written even after a failed layout, but that output is dropped on the next lines.
  file.write(writer.tail);
  if (!result.ok) {
    // The temporary file is dropped, and the target is left untouched.
    file.cancelWriting();
    if (error) *error = result.error;
    return false;
  }
  // commit puts the temporary file in place of the target; a failure here is also reported as
  // CannotWrite.
  if (!file.commit()) {
    if (error) *error = texts.CannotWrite.arg(fileName, file.errorString());
    return false;
  }
  Tell(progress, texts.Exported.arg(name));
  return true;
}

QString CsvField(const QString& rawText) {
  // A cell that a spreadsheet would run as a formula (=, +, -, @, a tab or a
  // carriage return first, or after leading blanks, which spreadsheets may
  // trim) gets a leading quote, so it stays text; a plain number such as
  // -12.50 stays a number.
  static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?[\s$€£]*[0-9][0-9\s,.]*[\s$€£]*-?\s*$)"));
  static const QString formulaStarts = QStringLiteral("=+-@\t\r");
  QString text = rawText;
  qsizetype first = 0;
  while (first < text.size() && text.at(first).isSpace() && !formulaStarts.contains(text.at(first))) ++first;
  if (first < text.size() && formulaStarts.contains(text.at(first)) && !number.match(text).hasMatch())
    text.prepend(QLatin1Char('\''));
  // A cell is quoted when it holds a comma, a double quote or a line break, or when it starts or
  // ends with a space. For example, 1,234 becomes "1,234", and He said "hi" becomes "He said
  // ""hi""".
  const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                     text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                     text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
  if (!quote) return text;
  return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
         QLatin1Char('"');
}

std::vector<TPageTextLine> PageTextLines(const TReportPage& page) {
  std::vector<const TPageText*> texts;
  texts.reserve(page.texts.size());
  for (const TPageText& t : page.texts) texts.push_back(&t);
  // Texts are ordered from top to bottom; the stable sort keeps the page's order for texts with
  // the same top.
  std::stable_sort(texts.begin(), texts.end(), [](const TPageText* a, const TPageText* b) {
    return a->box.top() < b->box.top();
  });
  std::vector<TPageTextLine> lines;
  for (const TPageText* t : texts) {
    // A text starts a new line when its top is at or below the middle of the current line. For a
    // line from 100 to 140, a text at 115 joins it and one at 120 starts the next. The line's
    // bottom grows as texts join, which moves the middle down.
    if (lines.empty() || t->box.top() >= lines.back().top + (lines.back().bottom - lines.back().top) / 2)
      lines.push_back({t->box.top(), t->box.bottom(), {}});
    TPageTextLine& line = lines.back();
    line.bottom = std::max(line.bottom, t->box.bottom());
    line.texts.push_back(t);
  }
  for (TPageTextLine& line : lines)
    std::stable_sort(line.texts.begin(), line.texts.end(), [](const TPageText* a, const TPageText* b) {
      return a->box.left() < b->box.left();
    });
  return lines;
}

QString PageAsText(const TReportPage& page, double left, double charWidth) {
  QString out;
  double previousBottom = -1;
  double previousHeight = 0;
  for (const TPageTextLine& line : PageTextLines(page)) {
    // A blank line is put in when the gap above a line is more than half the previous line's
    // height; with a previous height of 40, a gap of 25 gives one.
    if (previousBottom >= 0 && line.top - previousBottom > previousHeight / 2) out += QLatin1Char('\n');
    QString row;
    for (const TPageText* t : line.texts) {
      const int length = static_cast<int>(t->text.size());
      // The column is the distance from the left margin divided by the width of a character,
      // rounded. Right-aligned texts end at their box's right edge, and centred texts are centred
      // on the box's middle.
      int column = static_cast<int>(std::lround((t->box.left() - left) / charWidth));
      if (t->alignment & Qt::AlignRight)
        column = static_cast<int>(std::lround((t->box.right() - left) / charWidth)) - length;
      else if (t->alignment & Qt::AlignHCenter)
        column = static_cast<int>(std::lround((t->box.center().x() - left) / charWidth)) - length / 2;
      // After the first text, each text keeps at least one space from the one before. Overlapping
      // texts are pushed right rather than written over: after "Total", a text wanting column 3
      // goes to column 6.
      const int earliest = row.isEmpty() ? 0 : static_cast<int>(row.size()) + 1;
      column = std::max(column, earliest);
      // The clamp above keeps column at or past the row's length, so the padding count is never
      // negative.
      row += QString(column - row.size(), QLatin1Char(' ')) + t->text;
    }
    out += row + QLatin1Char('\n');
    previousBottom = line.bottom;
    previousHeight = line.bottom - line.top;
  }
  return out;
}
