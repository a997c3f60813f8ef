/*
 * Turns a data module tab's monthly values into what the chart window draws. The constructor reads
 * the current row's costs and quantities once, Start sets the first view, and each choice updates
 * the state and then calls Fill, which picks the row's or the totals' array and makes the title
 * and points from it. SetCaptions should come before Start, since Fill builds the title from the
 * captions it stores.
 */
#include "purchasing/buystats/stats_chart.h"

int TStatsChartView::ChartType() const {
  if (Type == TStatsChartType::Pie) return ThreeD ? 13 : 14;
  return ThreeD ? 0 : 1;
}

QList<TStatsChartPoint> ChartPoints(const TMonthValues& values, TStatsChartType type) {
  QList<TStatsChartPoint> points;
  for (int m = 1; m <= 12; ++m) {
    const std::optional<double>& v = values[m - 1];
    // Example: values {5, none, 0, -2, none...}: a bar chart gets points "1" and "4", while a pie
    // keeps only "1".
    if (!v || *v == 0) continue;
    if (type == TStatsChartType::Pie && *v < 0) continue;
    points.append({QString::number(m), *v});
  }
  return points;
}

TStatsChart::TStatsChart(Tbuystats_dm& dm, TBuystatsTab tab, std::function<bool()> ask,
                         std::function<void(bool)> progress)
    : dm_(dm), tab_(tab), ask_(std::move(ask)), progress_(std::move(progress)) {
  // The row of the grid when the window opens; no row: an empty chart.
  rowCost_ = dm_.CurrentMonths(tab_, false);
  rowQty_ = dm_.CurrentMonths(tab_, true);
}

void TStatsChart::SetCaptions(const QStringList& choices, const QString& titlePrefix) {
  choices_ = choices;
  titlePrefix_ = titlePrefix;
}

void TStatsChart::Start() {
  data_ = TStatsChartData::RowCost;
  view_.Type = TStatsChartType::Bar;
  view_.ThreeD = false;
  Fill();
}

bool TStatsChart::ChooseData(TStatsChartData choice) {
  if (choice == TStatsChartData::TotalCost || choice == TStatsChartData::TotalQuantity) {
    // A No answer returns before data_ changes, so the chart keeps its former data and points.
    if (!ask_()) return false;
    progress_(true);
    // The guard hides the progress window when the block ends, also when SumAllRows throws.
    struct THide {
      std::function<void(bool)>& progress;
      ~THide() { progress(false); }
    } hide{progress_};
    totals_ = dm_.SumAllRows(tab_, choice == TStatsChartData::TotalQuantity);
  }
  data_ = choice;
  Fill();
  return true;
}

void TStatsChart::ChooseType(TStatsChartType type) {
  view_.Type = type;
  view_.ThreeD = false;
  Fill();
}

void TStatsChart::SetThreeD(bool threeD) { view_.ThreeD = threeD; }

void TStatsChart::Fill() {
  const int choice = static_cast<int>(data_);
  // QStringList::value gives an empty string for an index past the list, leaving only the prefix
  // as the title.
  view_.Title = titlePrefix_ + choices_.value(choice);
  // Both total choices read totals_, which holds whichever total was summed last.
  const TMonthValues* values = &totals_;
  if (data_ == TStatsChartData::RowCost) values = &rowCost_;
  if (data_ == TStatsChartData::RowQuantity) values = &rowQty_;
  view_.Points = ChartPoints(*values, view_.Type);
}
