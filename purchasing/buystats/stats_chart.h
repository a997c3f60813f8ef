#pragma once
// The statistics chart as data, without widgets: what the chart window
// draws (twelve monthly values as bars or as pie slices, labels "1" to
// "12", a title, a legend for the pie) and the state behind its choices
// ("Which data", "Type", "3D Type"), with the totals over all rows summed
// once and reused while only the type changes.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "purchasing/buystats/buystats_dm.h"

enum class TStatsChartType { Bar = 0, Pie = 1 };

// "Which data", in the order of its list.
enum class TStatsChartData { RowCost = 0, RowQuantity = 1, TotalCost = 2, TotalQuantity = 3 };

struct TStatsChartPoint {
  QString Label;  // "1" .. "12"
  double Value = 0;
};

// What the chart shows.
struct TStatsChartView {
  TStatsChartType Type = TStatsChartType::Bar;
  bool ThreeD = false;
  QString Title;
  // The months that have a value, in month order: a bar for each, or a
  // slice (a pie leaves out months below 0, returns, as it does empty ones).
  QList<TStatsChartPoint> Points;
  bool Legend() const { return Type == TStatsChartType::Pie; }
  // The chart type number: 1 bar, 0 three-dimensional bar, 14 pie, 13
  // three-dimensional pie.
  int ChartType() const;
};

// The monthly values as the chart takes them: a month with no value or 0
// is left out (no bar, no slice), and on a pie one below 0 too.
QList<TStatsChartPoint> ChartPoints(const TMonthValues& values, TStatsChartType type);

// The chart window's state over a data module's tab.
class TStatsChart {
 public:
  // `ask` asks before totalling every row (message 6), true for Yes;
  // `progress` shows (true) or hides (false) the progress window.
  TStatsChart(Tbuystats_dm& dm, TBuystatsTab tab, std::function<bool()> ask, std::function<void(bool)> progress);

  // Captions of "Which data" (from the window's language) and the title's
  // prefix (message 5).
  void SetCaptions(const QStringList& choices, const QString& titlePrefix);

  // The first showing: the row's costs as bars, the title the choice's
  // caption.
  void Start();
  // "Which data": the row's costs or quantities (of the grid's current row
  // when the window opened), or the totals over every row after the
  // question; No keeps the chart as it was. Returns whether it changed.
  bool ChooseData(TStatsChartData choice);
  // "Type": the totals already summed are reused without a question; a
  // pie takes "3D Type" unchecked.
  void ChooseType(TStatsChartType type);
  void SetThreeD(bool threeD);

  TStatsChartData Data() const { return data_; }
  const TStatsChartView& View() const { return view_; }

 private:
  void Fill();

  Tbuystats_dm& dm_;
  TBuystatsTab tab_;
  std::function<bool()> ask_;
  std::function<void(bool)> progress_;
  QStringList choices_;
  QString titlePrefix_;
  TStatsChartData data_ = TStatsChartData::RowCost;
  TMonthValues rowCost_, rowQty_;  // the row's, read when the window opens
  TMonthValues totals_;            // the totals of the current total choice
  TStatsChartView view_;
};
