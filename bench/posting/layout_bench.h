#pragma once
// What the layout benchmarks share: the best of several timed runs with the
// process's peak memory during them, and the straight side they are timed
// against, pages already laid out (their texts, places and fonts) drawn
// onto a QPdfWriter by a plain loop, at the writer's default resolution as
// the report layer's PDF is.

#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

#include "runtime/report/report_page.h"

struct TBestRun {
  double Ms = 0;     // the best time
  long PeakKb = 0;   // the process's peak during the run that rose most
  long GrowthKb = 0; // how far that peak rose over what the process held before
};
// Runs `step` `repeat` times (at least once).
TBestRun BestOf(int repeat, const std::function<void()>& step);
// The best time of `repeat` runs, memory not watched.
double BestMs(int repeat, const std::function<void()>& step);

// Letter portrait unless another paper (inches) is given.
void DrawPagesStraight(const std::vector<TReportPage>& pages, const QString& pdf, QSizeF inches = QSizeF(8.5, 11));
