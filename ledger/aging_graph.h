#pragma once
// The aging graph of the inquiry screens: a bar chart of one row of five
// columns (ledger/inquiry.h gives the amounts, the bar values and the
// labels), shown on a page and printed as a page of its own.

#include <QChartView>
#include <QString>
#include <QStringList>

#include "ledger/inquiry.h"
#include "runtime/report/report_render.h"

// What the chart shows: its title, the row's label (the bar set's name)
// and one label and one value per column.
struct TAgingChartData {
  QString title;
  QString rowLabel;
  QStringList columnLabels;
  std::array<qint64, 5> values{};
};

// The chart shown on the page: the amounts' whole units, the columns
// labelled with the control record's names, the row label under it.
TAgingChartData AgingScreenChart(const QStringList& names, const TAgingAmounts& amounts, int language);
// The chart printed: titled the row label, a line break and the party's
// name; each column labelled its name, ": " and its amount; no row label.
TAgingChartData AgingPrintChart(const QStringList& names, const TAgingAmounts& amounts, int language,
                                const QString& partyName);

// The chart view of the "Graph" page.
class TAgingGraph : public QChartView {
 public:
  explicit TAgingGraph(QWidget* parent = nullptr);
  ~TAgingGraph() override;

  void Show(const TAgingChartData& data);
  const TAgingChartData& Shown() const { return shown_; }

 private:
  TAgingChartData shown_;
};

// Prints the chart alone on a landscape page, as PrintPageAsAsked does
// (after `setup` when given).
TPrintResult PrintAgingChart(const TAgingChartData& data, int printerIndex, TPrinterSetup* setup,
                             QString* error = nullptr);
