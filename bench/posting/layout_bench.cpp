/*
 * Times layout work against a plain PDF drawing loop. DrawPagesStraight draws each page's texts
 * onto a margin-free writer, starting a new page before every page but the first. BestOf and
 * BestMs rerun a step and keep its fastest time; BestOf also watches memory.
 */
#include "bench/posting/layout_bench.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "tests/runtime/db/db_test_config.h"

void DrawPagesStraight(const std::vector<TReportPage>& pages, const QString& pdf, QSizeF inches) {
  QPdfWriter writer(pdf);
  writer.setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  // Boxes are in 96-per-inch units; at the writer's default 1200 dpi the factor is 12.5.
  const double scale = writer.logicalDpiX() / 96.0;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) writer.newPage();
    const TReportPage& page = pages[p];
    for (const TPageText& t : page.texts) {
      painter.setFont(page.fonts[static_cast<size_t>(t.font)]);
      painter.drawText(QRectF(t.box.topLeft() * scale, t.box.size() * scale),
                       static_cast<int>(t.alignment | Qt::AlignTop), t.text);
    }
  }
  painter.end();
}

TBestRun BestOf(int repeat, const std::function<void()>& step) {
  TBestRun best;
  long before = 0;
  for (int i = 0; i < std::max(1, repeat); ++i) {
    ResetPeakMemory();
    const long now = MemoryKb("VmRSS:");
    const double ms = TimeMs(step);
    const long high = MemoryKb("VmHWM:");
    // Keeps the run whose high-water mark rose most above its starting resident size; the first
    // run always sets it.
    if (i == 0 || high - now > best.PeakKb - before) best.PeakKb = high, before = now;
    best.Ms = i == 0 ? ms : std::min(best.Ms, ms);
  }
  best.GrowthKb = best.PeakKb - before;
  return best;
}

double BestMs(int repeat, const std::function<void()>& step) {
  double best = 0;
  for (int i = 0; i < std::max(1, repeat); ++i) {
    const double ms = TimeMs(step);
    best = i == 0 ? ms : std::min(best, ms);
  }
  return best;
}
