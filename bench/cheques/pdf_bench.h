#pragma once
// What the cheque benchmarks that write a PDF share: the measure of the
// report layer's runs (best time, peak memory) and the straight baseline,
// the texts of laid-out pages drawn at their places in their fonts by a
// plain QPdfWriter loop. Header only.

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <functional>
#include <vector>

#include "runtime/report/report_page.h"
#include "tests/runtime/db/db_test_config.h"

// The best of `repeat` runs of `run` (which returns the pages it wrote),
// and the peak memory of the run that grew most: the process's peak during
// it, and its growth over what the process held before.
struct TPdfRuns {
  double BestMs = 0;
  long PeakKb = 0, GrowthKb = 0;
  int Pages = 0;
};
inline TPdfRuns MeasurePdfRuns(int repeat, const std::function<int()>& run) {
  TPdfRuns r;
  long before = 0;
  for (int i = 0; i < repeat; ++i) {
    ResetPeakMemory();
    const long now = MemoryKb("VmRSS:");
    const double ms = TimeMs([&] { r.Pages = run(); });
    const long high = MemoryKb("VmHWM:");
    if (i == 0 || high - now > r.PeakKb - before) r.PeakKb = high, before = now;
    r.BestMs = i == 0 ? ms : std::min(r.BestMs, ms);
  }
  r.GrowthKb = r.PeakKb - before;
  return r;
}

// The best time of `repeat` runs of `step`.
inline double BestMs(int repeat, const std::function<void()>& step) {
  double best = 0;
  for (int i = 0; i < repeat; ++i) {
    const double ms = TimeMs(step);
    best = i == 0 ? ms : std::min(best, ms);
  }
  return best;
}

// The straight baseline: on Letter paper without margins, at the writer's
// default resolution as the report layer's PDF is.
inline void DrawPagesToPdf(const std::vector<TReportPage>& pages, const QString& pdf) {
  QPdfWriter writer(pdf);
  writer.setPageLayout(QPageLayout(QPageSize(QSizeF(8.5, 11), QPageSize::Inch), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  const double scale = writer.logicalDpiX() / 96.0;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) writer.newPage();
    const TReportPage& page = pages[p];
    for (const TPageText& t : page.texts) {
      painter.setFont(page.fonts[static_cast<size_t>(t.font)]);
      const QRectF box(t.box.topLeft() * scale, t.box.size() * scale);
      painter.drawText(box, static_cast<int>(t.alignment | Qt::AlignTop), t.text);
    }
  }
  painter.end();
}
