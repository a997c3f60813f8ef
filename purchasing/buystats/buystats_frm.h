#pragma once
// The purchase statistics display's windows: the main form (the filter bar,
// the year, five tabs of grids), the detail window of a row, the chart
// window and the progress window. They show the data module's sources and
// call it; the rules are the data module's and the chart's.

#include <QDialog>
#include <memory>

#include "purchasing/buystats/buystats_dm.h"
#include "purchasing/buystats/stats_chart.h"
#include "runtime/forms/main_form.h"

namespace Ui {
class buystats_frm;
class buystats_frmd;
class buystats_graph_frm;
class buystats_progress_frm;
}  // namespace Ui

class QChartView;
class THollenbyDBGrid;

class Tbuystats_frm : public TModuleMainForm {
  Q_OBJECT
 public:
  Tbuystats_frm();
  ~Tbuystats_frm() override;

  QList<TModuleData*> DataModules() override;
  std::unique_ptr<Ui::buystats_frm> ui;

  TBuystatsTab Tab() const;
  THollenbyDBGrid* TabGrid() const;
  // Line n of the memo of key captions (the detail's key labels).
  QString KeyCaption(int n) const;

  void PageControl2Change();
  void ComboBox3Change();
  // "Refresh": the filter of the bar on the tab's grid.
  void Button3Click();
  // "Details".
  void Button1Click();
  // "Show graph".
  void graph_btnClick();
  void PrintClick();

 protected:
  void ModuleSetup() override;
  QList<QWidget*> OtherFormsToTranslate() override;

 private:
  // The filter bar's field list for the tab's kind.
  void Build_filter_lists();
  void FocusTabGrid();
  // Amounts of the tab: the home currency's sign on the product tabs.
  void SelectTabCurrency();
};

// "Detail information": the twelve months of the row and their totals, of
// the year shown or of the year before.
class Tbuystats_frmd : public QDialog {
  Q_OBJECT
 public:
  Tbuystats_frmd();
  ~Tbuystats_frmd() override;
  std::unique_ptr<Ui::buystats_frmd> ui;

  // Shows the current row of the tab (modal).
  void Run(TBuystatsTab tab);
  // "Last year" / "Current".
  void Button2Click();
  bool ShowsLastYear() const { return lastYear_; }

 private:
  void Show(const TStatsDetail& detail);
  void SetCaptions(bool lastYear);

  TBuystatsTab tab_ = TBuystatsTab::Suppliers;
  bool lastYear_ = false;
};

// "Statistics graph".
class Tgraph_frm : public QDialog {
  Q_OBJECT
 public:
  Tgraph_frm();
  ~Tgraph_frm() override;
  std::unique_ptr<Ui::buystats_graph_frm> ui;

  // Charts the tab's current row (modal); the set-up runs once per showing.
  void Run(TBuystatsTab tab);
  // Opens the chart over the tab without showing the window (Run does it,
  // then shows it; tests drive the window from here).
  void Start(TBuystatsTab tab);
  void ComboBox1Change();
  void RadioGroup1Click();
  void CheckBox1Click();
  // "Print": the chart as drawn, on the session's printer or after the
  // printer set-up step when "Display print dialog" is checked.
  void Button2Click();

  const TStatsChart* Chart() const { return chart_.get(); }
  QChartView* ChartView() const { return view_; }

 private:
  void Draw();

  std::unique_ptr<TStatsChart> chart_;
  QChartView* view_ = nullptr;
  bool updating_ = false;
};

// "Calculating...": shown while the totals over every row are summed.
class Tprogress_frm : public QDialog {
  Q_OBJECT
 public:
  Tprogress_frm();
  ~Tprogress_frm() override;
  std::unique_ptr<Ui::buystats_progress_frm> ui;
};

extern Tbuystats_dm* buystats_dm;
extern Tbuystats_frm* buystats_frm;
extern Tbuystats_frmd* buystats_frmd;
extern Tgraph_frm* graph_frm;
extern Tprogress_frm* progress_frm;
