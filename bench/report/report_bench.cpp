// report_bench: a banded list of generated rows (groups with sums, page sums,
// page numbers, a rule under every row) written to PDF twice, in child
// processes of one run:
//   layer     laid out and painted through the report layer, page by page;
//   straight  the same texts and lines drawn onto a QPdfWriter by a plain loop.
// Prints each time, the ratio and each run's peak memory (ru_maxrss), and the
// layer's peak for a tenth of the rows, to show that memory does not grow with
// the page count. With --preview, the list's preview instead, at two sizes
// (rows and 20 times as many): the time until its first page is painted, the
// time until every page is counted, and its memory.
//
//   report_bench [rows]            (default 50000 rows, about 2,000 pages)
//   report_bench --preview [rows]  (default 50000 and 1,000,000 rows)
//   report_bench --phase layer|straight --rows N --out file.pdf
//   report_bench --phase preview --rows N

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/report/first_paint.h"
#include "runtime/report/report.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"

namespace {

// Row i belongs to group i / 50, so rows 0 to 49 form group 0.
constexpr int kRowsPerGroup = 50;
// Band heights and margins in page units. The Letter page is 816 by 1056, which is 8.5 by 11 at 96
// units per inch.
constexpr double kMargin = 48, kPageHeader = 40, kColumnHeader = 20, kGroupHeader = 24,
                 kRow = 34, kGroupFooter = 24, kPageFooter = 24, kSummary = 30;
constexpr double kPageWidth = 816, kPageHeight = 1056;
// One amount mask shared by every amount in both runs, so both format the same text.
const char* const kAmountMask = "#,##0.00;(#,##0.00)";

// One generated row, the same for both runs.
struct TRow {
  int group;
  QString code, name, date;
  // Amount in hundredths.
  qint64 cents;
};

// Rows depend only on i, so both runs and every child process draw identical data. Code 42 becomes
// "P000042". Every ninth row is shifted down 250000: row 9 gives 71271 - 250000 = -178729.
TRow MakeRow(int i) {
  return {i / kRowsPerGroup, QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')),
          QStringLiteral("Supplier number %1").arg(i % 977),
          QStringLiteral("%1/%2/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0'))
              .arg(1 + i % 12, 2, 10, QLatin1Char('0')),
          (i * 7919LL) % 500000 - (i % 9 == 0 ? 250000 : 0)};
}

QString GroupName(int group) { return QStringLiteral("Group %1").arg(group); }

// Rows made on demand, so that neither run holds the data in memory.
class TGeneratedRows : public TReportDataSource {
 public:
  explicit TGeneratedRows(int count) : count_(count) {}
  // Rows are made one at a time; only the current one is held.
  void First() override { Load(0); }
  void Next() override { Load(index_ + 1); }
  bool Eof() const override { return index_ >= count_; }
  // Past the end every field is empty, even though row_ still holds the last row.
  QVariant Value(const QString& field) const override {
    if (Eof()) return {};
    if (field == QLatin1String("Group")) return GroupName(row_.group);
    if (field == QLatin1String("Code")) return row_.code;
    if (field == QLatin1String("Name")) return row_.name;
    if (field == QLatin1String("Date")) return row_.date;
    // -178729 hundredths becomes -1787.29.
    if (field == QLatin1String("Amount")) return double(row_.cents) / 100;
    return {};
  }

 private:
  // Past the end only the index moves, so Eof turns true and no row is built.
  void Load(int i) {
    index_ = i;
    if (i < count_) row_ = MakeRow(i);
  }
  int count_;
  int index_ = 0;
  TRow row_;
};

// ru_maxrss is in kilobytes on Linux and is the peak of the whole process, which is why each run
// gets its own child.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Zero height, fixed width and no auto size, so the columns line up with the plain loop's x
// offsets. Returns the item so callers can chain a mask.
TReportText* Place(TReportText* text, double left, double width, bool right) {
  text->SetGeometry(left, 0, width, 0);
  text->SetAutoSize(false);
  if (right) text->SetAlignment(Qt::AlignRight);
  return text;
}

// The banded list over generated rows.
struct TBenchReport {
  // Declared before report so it is built first and destroyed last; report keeps a pointer to it.
  TGeneratedRows data;
  TReport report;
  explicit TBenchReport(int rows);
};

TBenchReport::TBenchReport(int rows) : data(rows) {
  report.SetTitle(QStringLiteral("Supplier transactions"));
  report.SetDataSource(&data);
  TReportBand* header = report.AddBand(TBandType::PageHeader, QStringLiteral("PageHeader"), kPageHeader);
  new TReportLabel(header, QStringLiteral("Title"), report.Title());
  new TReportLabel(header, QStringLiteral("PageCaption"), QStringLiteral("Page :"));
  // Left positions 560 and 610 match the plain loop's kMargin + 560 and + 610.
  header->Items().back()->SetLeft(560);
  new TReportPageNumber(header, QStringLiteral("PageNo"));
  header->Items().back()->SetLeft(610);
  TReportBand* columns = report.AddBand(TBandType::ColumnHeader, QStringLiteral("Columns"), kColumnHeader);
  Place(new TReportLabel(columns, QStringLiteral("H1"), QStringLiteral("Code")), 0, 90, false);
  Place(new TReportLabel(columns, QStringLiteral("H2"), QStringLiteral("Supplier")), 100, 250, false);
  Place(new TReportLabel(columns, QStringLiteral("H3"), QStringLiteral("Date")), 360, 100, false);
  Place(new TReportLabel(columns, QStringLiteral("H4"), QStringLiteral("Amount")), 570, 150, true);

  TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), kRow);
  Place(new TReportField(detail, QStringLiteral("Code"), &data, QStringLiteral("Code")), 0, 90, false);
  Place(new TReportField(detail, QStringLiteral("Name"), &data, QStringLiteral("Name")), 100, 250, false);
  Place(new TReportField(detail, QStringLiteral("Date"), &data, QStringLiteral("Date")), 360, 100, false);
  Place(new TReportField(detail, QStringLiteral("Amount"), &data, QStringLiteral("Amount")), 570, 150, true)
      ->SetDesignMask(QString::fromLatin1(kAmountMask));
  (new TReportShape(detail, QStringLiteral("Rule")))->SetGeometry(0, kRow - 4, 720, 0);

  // A new group starts whenever the Group value changes. The footer is tied to this header.
  TReportBand* groupHeader = report.AddGroupHeader(detail, QStringLiteral("GroupHeader"), kGroupHeader);
  groupHeader->SetKeyField(QStringLiteral("Group"));
  Place(new TReportField(groupHeader, QStringLiteral("GroupName"), &data, QStringLiteral("Group")), 0, 300, false);
  TReportBand* groupFooter = report.AddGroupFooter(groupHeader, QStringLiteral("GroupFooter"), kGroupFooter);
  Place(new TReportField(groupFooter, QStringLiteral("GroupFooterName"), &data, QStringLiteral("Group")), 0, 300, false);
  // Both the group and page sums reset after printing, matching groupCents and pageCents = 0 in
  // the plain loop. The summary total never resets.
  auto* groupSum = new TReportSum(groupFooter, QStringLiteral("GroupSum"));
  groupSum->SetSum(detail, QStringLiteral("Amount"));
  groupSum->SetResetAfterPrint(true);
  Place(groupSum, 570, 150, true)->SetDesignMask(QString::fromLatin1(kAmountMask));

  TReportBand* pageFooter = report.AddBand(TBandType::PageFooter, QStringLiteral("PageFooter"), kPageFooter);
  auto* pageSum = new TReportSum(pageFooter, QStringLiteral("PageSum"));
  pageSum->SetSum(detail, QStringLiteral("Amount"));
  pageSum->SetResetAfterPrint(true);
  Place(pageSum, 570, 150, true)->SetDesignMask(QString::fromLatin1(kAmountMask));

  TReportBand* summary = report.AddBand(TBandType::Summary, QStringLiteral("Summary"), kSummary);
  new TReportLabel(summary, QStringLiteral("TotalCaption"), QStringLiteral("Total"));
  auto* total = new TReportSum(summary, QStringLiteral("Total"));
  total->SetSum(detail, QStringLiteral("Amount"));
  Place(total, 570, 150, true)->SetDesignMask(QString::fromLatin1(kAmountMask));
}

// Returns the page count, or -1 on failure, which main turns into exit code 1.
int RunLayer(int rows, const QString& out) {
  TBenchReport bench(rows);
  QString error;
  TLayoutResult result;
  if (!ExportReportPdf(bench.report, out, &error, &result)) {
    std::fprintf(stderr, "layer: %s\n", qPrintable(error));
    return -1;
  }
  return result.pages;
}

// The plain loop: the same bands by hand.
int RunStraight(int rows, const QString& out) {
  QPdfWriter writer(out);
  // Zero margins: the loop places everything itself at kMargin.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
  writer.setTitle(QStringLiteral("Supplier transactions"));
  QPainter painter;
  if (!painter.begin(&writer)) return -1;
  // Converts page units to device units. At a resolution of 1200, s is 12.5.
  const double s = writer.resolution() / 96.0;
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(10);
  font.setHintingPreference(QFont::PreferNoHinting);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &writer);
  const QString mask = QString::fromLatin1(kAmountMask);
  // y is the top of the box, as in the report layer; drawText takes a baseline, so the ascent is
  // added.
  auto text = [&](double x, double y, const QString& t) {
    painter.drawText(QPointF(x * s, y * s + metrics.ascent()), t);
  };
  // Right-aligns by ending the text at x + width.
  auto right = [&](double x, double width, double y, const QString& t) {
    painter.drawText(QPointF((x + width) * s - metrics.horizontalAdvance(t), y * s + metrics.ascent()), t);
  };
  auto money = [&](qint64 cents) { return FormatFloatMask(mask, DecimalFromUnits(cents, 2)); };
  // One page unit wide, flat ends, for the row rules.
  painter.setPen(QPen(Qt::black, s, Qt::SolidLine, Qt::FlatCap));

  // 1056 - 48 - 24 = 984. The page sum goes here, and no band may end below it.
  const double bodyBottom = kPageHeight - kMargin - kPageFooter;
  int page = 0;
  double y = 0;
  qint64 pageCents = 0, groupCents = 0, totalCents = 0;
  // A new PDF page is added only after the first. After the header and the column titles, y is 48
  // + 40 + 20 = 108.
  auto startPage = [&] {
    if (page > 0) writer.newPage();
    ++page;
    y = kMargin;
    text(kMargin, y, QStringLiteral("Supplier transactions"));
    text(kMargin + 560, y, QStringLiteral("Page :"));
    text(kMargin + 610, y, QString::number(page));
    y += kPageHeader;
    text(kMargin, y, QStringLiteral("Code"));
    text(kMargin + 100, y, QStringLiteral("Supplier"));
    text(kMargin + 360, y, QStringLiteral("Date"));
    right(kMargin + 570, 150, y, QStringLiteral("Amount"));
    y += kColumnHeader;
  };
  // Must run before startPage, so the sum lands on the page it belongs to.
  auto finishPage = [&] {
    right(kMargin + 570, 150, bodyBottom, money(pageCents));
    pageCents = 0;
  };
  // Breaks before a band that would cross bodyBottom. At y 960 a row of 34 reaches 994, above 984,
  // so it moves to a new page.
  auto room = [&](double height) {
    if (y + height > bodyBottom) {
      finishPage();
      startPage();
    }
  };
  startPage();
  int group = -1;
  for (int i = 0; i < rows; ++i) {
    const TRow row = MakeRow(i);
    // A group change closes the previous group with its footer before the new header. Group starts
    // at -1, so the first row prints no footer.
    if (row.group != group) {
      if (group >= 0) {
        room(kGroupFooter);
        text(kMargin, y, GroupName(group));
        right(kMargin + 570, 150, y, money(groupCents));
        groupCents = 0;
        y += kGroupFooter;
      }
      group = row.group;
      room(kGroupHeader);
      text(kMargin, y, GroupName(group));
      y += kGroupHeader;
    }
    // The break comes before the cents are added, so each amount counts on the page where it is
    // drawn.
    room(kRow);
    pageCents += row.cents;
    groupCents += row.cents;
    totalCents += row.cents;
    text(kMargin, y, row.code);
    text(kMargin + 100, y, row.name);
    text(kMargin + 360, y, row.date);
    right(kMargin + 570, 150, y, money(row.cents));
    painter.drawLine(QPointF(kMargin * s, (y + kRow - 4) * s), QPointF((kMargin + 720) * s, (y + kRow - 4) * s));
    y += kRow;
  }
  // The last group's footer, then the summary and the final page sum.
  if (group >= 0) {
    room(kGroupFooter);
    text(kMargin, y, GroupName(group));
    right(kMargin + 570, 150, y, money(groupCents));
    y += kGroupFooter;
  }
  room(kSummary);
  text(kMargin, y, QStringLiteral("Total"));
  right(kMargin + 570, 150, y, money(totalCents));
  finishPage();
  painter.end();
  return page;
}

// The second field of statm is resident pages, scaled by page size. With 4096-byte pages each page
// is 4 kB. Returns 0 when the file cannot be read.
long ResidentKilobytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The preview of the list, shown as a module shows it: the time until its
// first page is painted, the time until every page is counted, the resident
// memory before the preview, at its peak, and once it is closed. Prints
// "pages first counted peakKb beforeKb afterKb".
bool RunPreview(int rows) {
  const long before = ResidentKilobytes();
  int pages = 0;
  double first = -1, counted = 0;
  {
    QElapsedTimer clock;
    clock.start();
    TBenchReport bench(rows);
    TReportPreview preview(bench.report, -1);
    TFirstPaint paint(preview.findChild<TReportPageView*>(QStringLiteral("PageView")), clock);
    preview.show();
    while (!preview.Counted()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    counted = clock.nsecsElapsed() / 1e9;
    pages = preview.PageCount();
    // Stays -1 if the page view never painted a page.
    first = paint.Seconds();
    if (!preview.Layout().ok) {
      std::fprintf(stderr, "preview: %s\n", qPrintable(preview.Layout().error));
      return false;
    }
  }
  // Deletes objects queued with deleteLater, so that memory is measured after they are freed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Six fields with no newline; RunPhase splits them on spaces.
  std::printf("%d %.3f %.3f %ld %ld %ld", pages, first, counted, PeakKilobytes(), before, ResidentKilobytes());
  return true;
}

struct TPhase {
  int pages = 0;
  double seconds = 0;
  long peakKb = 0;
};

// The fields of the line that a phase run in a child process of this
// program prints; empty when it failed or printed something else.
QStringList RunPhase(const QString& phase, int rows, const QStringList& more, qsizetype fields) {
  // Runs this same program with --phase, so each measurement starts in a fresh process. Errors go
  // to this terminal, and stdout is captured.
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              QStringList{QStringLiteral("--phase"), phase, QStringLiteral("--rows"), QString::number(rows)} + more);
  // No timeout. A non-zero exit or a field count other than the one asked for (3, or 6 for
  // preview) gives an empty list.
  if (!child.waitForFinished(-1) || child.exitCode() != 0) return {};
  const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
  return f.size() == fields ? f : QStringList();
}

bool RunChild(const QString& phase, int rows, const QString& out, TPhase* result) {
  const QStringList f = RunPhase(phase, rows, {QStringLiteral("--out"), out}, 3);
  if (f.isEmpty()) return false;
  *result = {f[0].toInt(), f[1].toDouble(), f[2].toLong()};
  return true;
}

// Runs the preview phase for `rows` and prints its line.
bool RunPreviewChild(int rows) {
  // Kilobytes are printed as megabytes.
  const QStringList f = RunPhase(QStringLiteral("preview"), rows, {}, 6);
  if (f.isEmpty()) return false;
  std::printf("%-8d %7d %12.3f %10.2f %12.1f %12.1f %12.1f\n", rows, f[0].toInt(), f[1].toDouble(), f[2].toDouble(),
              f[3].toLong() / 1024.0, f[4].toLong() / 1024.0, f[5].toLong() / 1024.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs without a display unless a platform is already set.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();

  // Index 0 is the program path, so only a later position counts.
  const int previewAt = static_cast<int>(args.indexOf(QStringLiteral("--preview")));
  if (previewAt > 0) {
    const int rows = args.size() > previewAt + 1 ? args[previewAt + 1].toInt() : 50000;
    if (rows <= 0) {
      std::fprintf(stderr, "usage: report_bench --preview [rows]\n");
      return 2;
    }
    std::printf("preview of the banded list: %d and %d rows, groups of %d, Letter\n", rows, rows * 20,
                kRowsPerGroup);
    std::printf("%-8s %7s %12s %10s %12s %12s %12s\n", "rows", "pages", "first page s", "counted s",
                "peak RSS MB", "before MB", "closed MB");
    if (!RunPreviewChild(rows) || !RunPreviewChild(rows * 20)) {
      std::fprintf(stderr, "a benchmark run failed\n");
      return 1;
    }
    std::printf("goals: first page under 1 s; peak memory of the larger within 1.5 times the smaller\n");
    return 0;
  }

  const int phaseAt = static_cast<int>(args.indexOf(QStringLiteral("--phase")));
  // "--phase preview --rows N" needs no output file, so it is checked before the six-argument
  // form.
  if (phaseAt > 0 && args.size() >= phaseAt + 4 && args[phaseAt + 1] == QLatin1String("preview"))
    return RunPreview(args[phaseAt + 3].toInt()) ? 0 : 1;
  if (phaseAt > 0 && args.size() >= phaseAt + 6) {
    const QString phase = args[phaseAt + 1];
    const int rows = args[phaseAt + 3].toInt();
    const QString out = args[phaseAt + 5];
    QElapsedTimer timer;
    timer.start();
    // Any phase other than layer runs the plain loop. The time includes building the report.
    const int pages = phase == QLatin1String("layer") ? RunLayer(rows, out) : RunStraight(rows, out);
    if (pages < 0) return 1;
    std::printf("%d %.3f %ld", pages, timer.nsecsElapsed() / 1e9, PeakKilobytes());
    return 0;
  }

  const int rows = args.size() > 1 ? args[1].toInt() : 50000;
  if (rows <= 0) {
    std::fprintf(stderr, "usage: report_bench [rows]\n");
    return 2;
  }
  // The PDFs are removed along with the folder when main returns.
  QTemporaryDir dir;
  TPhase straight, layer, small;
  // Stops at the first failed child. The small run uses rows / 10, which is 0 for fewer than 10
  // rows.
  if (!RunChild(QStringLiteral("straight"), rows, dir.filePath(QStringLiteral("straight.pdf")), &straight) ||
      !RunChild(QStringLiteral("layer"), rows, dir.filePath(QStringLiteral("layer.pdf")), &layer) ||
      !RunChild(QStringLiteral("layer"), rows / 10, dir.filePath(QStringLiteral("small.pdf")), &small)) {
    std::fprintf(stderr, "a benchmark run failed\n");
    return 1;
  }
  std::printf("banded list, %d rows, groups of %d, Letter\n", rows, kRowsPerGroup);
  std::printf("%-26s %7s %9s %12s\n", "run", "pages", "seconds", "peak RSS MB");
  std::printf("%-26s %7d %9.2f %12.1f\n", "straight QPdfWriter loop", straight.pages,
              straight.seconds, straight.peakKb / 1024.0);
  std::printf("%-26s %7d %9.2f %12.1f\n", "report layer to PDF", layer.pages, layer.seconds,
              layer.peakKb / 1024.0);
  std::printf("%-26s %7d %9.2f %12.1f\n", "report layer, 1/10 rows", small.pages, small.seconds,
              small.peakKb / 1024.0);
  std::printf("time ratio layer/straight: %.2f (goal <= 1.5)\n", layer.seconds / straight.seconds);
  std::printf("peak memory, full vs 1/10 of the pages: %.1f MB vs %.1f MB\n", layer.peakKb / 1024.0,
              small.peakKb / 1024.0);
  return 0;
}
