/*
 * Turns aging amounts into bar chart data and draws it, on screen and on paper. AgingScreenChart
 * and AgingPrintChart fill a TAgingChartData through the shared Chart helper, then add either a
 * row label or a two-line title with amount-bearing column labels. Build alone turns that data
 * into series and axes. TAgingGraph::Show runs Build on the view's own chart and keeps the data it
 * was given. PrintAgingChart runs Build on a fresh chart in a throwaway scene and renders that
 * scene onto the printed page.
 */
#include "ledger/aging_graph.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Fills `chart` (emptied first) with the data's one row of bars.
void Build(QChart& chart, const TAgingChartData& data) {
  // The view's chart is rebuilt on every Show, so old series and axes are cleared first;
  // removeAxis hands each axis back to the caller, hence the delete.
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
  chart.setAnimationOptions(QChart::NoAnimation);
  // The title is rich text: its line break is a <br>.
  chart.setTitle(data.title.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
  auto* set = new QBarSet(data.rowLabel);
  // Both bounds start at 0, so the scale always includes zero: values from 50 to 200 give a range
  // of 0 to 200.
  qint64 low = 0, high = 0;
  for (qint64 v : data.values) {
    *set << static_cast<double>(v);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  auto* series = new QBarSeries;
  series->append(set);
  chart.addSeries(series);
  auto* columns = new QBarCategoryAxis;
  columns->append(data.columnLabels);
  chart.addAxis(columns, Qt::AlignBottom);
  series->attachAxis(columns);
  auto* amounts = new QValueAxis;
  // Balances all zero get a scale of 0 to 100 rather than 0 to 1, whose
  // ticks would read 0, 0, 0, 1, 1, 1 once rounded; a scale whose ticks
  // fall between whole amounts shows the cents.
  amounts->setRange(static_cast<double>(low), static_cast<double>(high == low ? low + 100 : high));
  amounts->applyNiceNumbers();
  // A 0 to 100 scale with 5 ticks steps 25 and prints "%.0f"; a 0 to 1 scale steps 0.25 and prints
  // "%.2f". The max guards a tick count of 1.
  const double step = (amounts->max() - amounts->min()) / std::max(1, amounts->tickCount() - 1);
  amounts->setLabelFormat(step == std::floor(step) ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
  chart.addAxis(amounts, Qt::AlignLeft);
  series->attachAxis(amounts);
  // Only the screen chart sets a row label, so only it shows a legend.
  chart.legend()->setVisible(!data.rowLabel.isEmpty());
  chart.legend()->setAlignment(Qt::AlignBottom);
}

TAgingChartData Chart(const QStringList& labels, const TAgingAmounts& amounts) {
  TAgingChartData d;
  d.columnLabels = labels;
  // The labels are taken as given; each value is the amount's bar value.
  for (size_t k = 0; k < amounts.size(); ++k) d.values[k] = AgingBarValue(amounts[k]);
  return d;
}

}  // namespace

TAgingChartData AgingScreenChart(const QStringList& names, const TAgingAmounts& amounts, int language) {
  TAgingChartData d = Chart(names, amounts);
  d.rowLabel = AgingRowLabel(language);
  return d;
}

TAgingChartData AgingPrintChart(const QStringList& names, const TAgingAmounts& amounts, int language,
                                const QString& partyName) {
  QStringList labels;
  // QStringList::value gives an empty label when fewer than five names are passed.
  for (int k = 0; k < 5; ++k) labels << AgingPrintLabel(names.value(k), amounts[static_cast<size_t>(k)]);
  TAgingChartData d = Chart(labels, amounts);
  d.title = AgingRowLabel(language) + QLatin1Char('\n') + partyName;
  return d;
}

TAgingGraph::TAgingGraph(QWidget* parent) : QChartView(new QChart, parent) {
  setRenderHint(QPainter::Antialiasing);
}

TAgingGraph::~TAgingGraph() = default;

void TAgingGraph::Show(const TAgingChartData& data) {
  // Kept so that Shown returns the data last drawn, for instance to print it.
  shown_ = data;
  Build(*chart(), data);
}

TPrintResult PrintAgingChart(const TAgingChartData& data, int printerIndex, TPrinterSetup* setup, QString* error) {
  // Letter landscape with 15 mm margins on every side.
  const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                           QPageLayout::Millimeter);
  // The print job takes the title's first line, the row label, as its name.
  return PrintPageAsAsked(
      [&data](QPainter& painter, const QRect& area) {
        // The chart laid out at screen size, then scaled onto the page.
        QGraphicsScene scene;
        // The scene owns the chart once it is added, and both go when the lambda returns.
        auto* chart = new QChart;
        scene.addItem(chart);
        Build(*chart, data);
        // The width is fixed at 1000 and the height follows the page area: a 2000 by 1000 area
        // gives 1000 by 500.
        const QSizeF size(1000, 1000.0 * area.height() / std::max(1, area.width()));
        chart->resize(size);
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        scene.render(&painter, QRectF(area), scene.sceneRect(), Qt::KeepAspectRatio);
      },
      layout, data.title.section(QLatin1Char('\n'), 0, 0), printerIndex, setup, error);
}
