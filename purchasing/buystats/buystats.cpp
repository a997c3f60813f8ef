// The purchase statistics display plug-in `buystats`: the statistics that
// receipts write, per supplier, product, store and product, and supplier
// and product, of the current or an archived year, filtered, with the
// detail of a row against the year before and a chart of a row or of all
// rows. Read only.

#include <QAbstractButton>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QRadialGradient>
#include <QValueAxis>

#include "purchasing/buystats/buystats_frm.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/linku.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_render.h"
#include "ui_buystats_frm.h"
#include "ui_buystats_frmd.h"
#include "ui_buystats_graph_frm.h"
#include "ui_buystats_progress_frm.h"

// The single data module and forms of the plug-in, null until the entry passes them to RunPlugin;
// the forms reach one another only through these globals, as the detail window reads buystats_dm
// and buystats_frm.
Tbuystats_dm* buystats_dm = nullptr;
Tbuystats_frm* buystats_frm = nullptr;
Tbuystats_frmd* buystats_frmd = nullptr;
Tgraph_frm* graph_frm = nullptr;
Tprogress_frm* progress_frm = nullptr;

namespace {

// Read only: the grids are never edited, so the Enter-key navigation never acts.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("buystats"),
                              .helpContext = 611,
                              .navigation = false,
                              .openThroughOpenTable = false};

// Message lines of languages/buystats.lang.
enum TLine {
  // Each value is the index handed to MessageLine, so each must keep the position of its line
  // among the module's message lines.
  kNoSupplierLastYear = 0,
  kNoProductLastYear = 1,
  kNoPairLastYear = 2,
  kFilterRefused = 3,
  kYearTableMissing = 4,
  kChartTitle = 5,
  kSumAllRows = 6,
};

// Language 2 is taken as French, the same test StatsFilterCaptions makes in the data module.
bool French() { return LinkSection.Language == 2; }

// The same index ShowTab of the data module selects for the tab: 0 for the products and
// stores-products tabs, -1 for the others, so restoring it after the detail gives the grid back
// its own currency.
int TabCurrency(TBuystatsTab tab) {
  return tab == TBuystatsTab::Products || tab == TBuystatsTab::StoresProducts ? 0 : -1;
}

// A chart of the view: bars over the months "1" .. "12", or slices of the
// months that have a value with a legend; "3D Type" draws with shading.
QChart* MakeChart(const TStatsChartView& view) {
  // The chart is returned without an owner; the caller hands it to a QChartView, which takes it.
  auto* chart = new QChart();
  chart->setTitle(view.Title);
  // Shading takes the colours the chart's theme gave, so it comes after
  // the series is added.
  if (view.Type == TStatsChartType::Pie) {
    auto* series = new QPieSeries(chart);
    for (const TStatsChartPoint& p : view.Points) series->append(p.Label, p.Value);
    chart->addSeries(series);
    if (view.ThreeD) {
      for (QPieSlice* slice : series->slices()) {
        // In object mode the gradient's coordinates run 0..1 over each slice's own bounds, so a
        // centre of (0.5, 0.5) and a radius of 0.5 fit every slice.
        QRadialGradient shade(QPointF(0.5, 0.5), 0.5);
        shade.setCoordinateMode(QGradient::ObjectMode);
        const QColor c = slice->color();
        shade.setColorAt(0, c.lighter(150));
        shade.setColorAt(1, c.darker(150));
        slice->setBrush(shade);
        slice->setBorderColor(c.darker(200));
      }
    }
    chart->legend()->setVisible(true);
  } else {
    auto* set = new QBarSet(QString());
    QStringList labels;
    // Twelve zeros, so a month missing from Points draws as an empty bar; a point labelled "3"
    // with value 120 lands in values[2].
    QList<qreal> values(12, 0);
    for (const TStatsChartPoint& p : view.Points) values[p.Label.toInt() - 1] = p.Value;
    // The category labels "1" .. "12" sit at the positions that values fills by label minus one.
    for (int m = 1; m <= 12; ++m) labels << QString::number(m);
    set->append(values);
    auto* series = new QBarSeries(chart);
    series->append(set);
    chart->addSeries(series);
    if (view.ThreeD) {
      // A horizontal gradient across each bar in object mode: lighter at its left edge, darker at
      // its right.
      QLinearGradient shade(0, 0, 1, 0);
      shade.setCoordinateMode(QGradient::ObjectMode);
      shade.setColorAt(0, set->color().lighter(140));
      shade.setColorAt(1, set->color().darker(170));
      set->setBrush(shade);
    }
    // Each axis is added to the chart before attachAxis binds the series to it.
    auto* months = new QBarCategoryAxis(chart);
    months->append(labels);
    chart->addAxis(months, Qt::AlignBottom);
    series->attachAxis(months);
    auto* amounts = new QValueAxis(chart);
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    // No legend for bars: the single set has an empty name.
    chart->legend()->setVisible(false);
  }
  return chart;
}

// The chart as a picture, drawn offscreen at a printable size.
QImage ChartPicture(const TStatsChartView& view) {
  // The offscreen view takes ownership of the chart and deletes it at return; grab renders the
  // widget at 1000 by 700 without showing it.
  QChartView offscreen(MakeChart(view));
  offscreen.setRenderHint(QPainter::Antialiasing);
  offscreen.resize(1000, 700);
  return offscreen.grab().toImage();
}

}  // namespace

// ---- main form -------------------------------------------------------------

Tbuystats_frm::Tbuystats_frm() : TModuleMainForm(kConfig), ui(std::make_unique<Ui::buystats_frm>()) {
  ui->setupUi(this);
}

Tbuystats_frm::~Tbuystats_frm() = default;

QList<TModuleData*> Tbuystats_frm::DataModules() { return {buystats_dm}; }

QList<QWidget*> Tbuystats_frm::OtherFormsToTranslate() { return {buystats_frmd, graph_frm, progress_frm}; }

TBuystatsTab Tbuystats_frm::Tab() const { return static_cast<TBuystatsTab>(ui->PageControl2->currentIndex()); }

THollenbyDBGrid* Tbuystats_frm::TabGrid() const {
  // The grids follow the page order; DBGrid4 and DBGrid5 show the same supplier-product source,
  // once for each of the two orders.
  THollenbyDBGrid* grids[] = {ui->DBGrid1, ui->DBGrid2, ui->DBGrid3, ui->DBGrid4, ui->DBGrid5};
  return grids[ui->PageControl2->currentIndex()];
}

// Line n of IntlStrings2's text; an index past the last line gives an empty caption through
// QStringList::value. DetailOf's KeyLines index these lines.
QString Tbuystats_frm::KeyCaption(int n) const { return ui->IntlStrings2->toPlainText().split(QLatin1Char('\n')).value(n); }

void Tbuystats_frm::ModuleSetup() {
  // Language is set before Setup and before any row is drawn, so the non-stock product name comes
  // out in the right language.
  buystats_dm->Language = LinkSection.Language;
  ui->DBGrid1->SetDataSource(buystats_dm->Source(TStatsKind::Suppliers));
  ui->DBGrid2->SetDataSource(buystats_dm->Source(TStatsKind::Products));
  ui->DBGrid3->SetDataSource(buystats_dm->Source(TStatsKind::StoreProducts));
  ui->DBGrid4->SetDataSource(buystats_dm->Source(TStatsKind::SupplierProducts));
  // Both order tabs share one source and one table; OrderFor re-sorts that table when the tab
  // changes, so each grid shows its tab's order.
  ui->DBGrid5->SetDataSource(buystats_dm->Source(TStatsKind::SupplierProducts));
  buystats_dm->Setup();
  ui->PageControl2->setCurrentIndex(0);
  // Built after page 0 is chosen, so the list holds the supplier table's columns.
  Build_filter_lists();
  ui->ComboBox2->setCurrentIndex(0);  // "="
  // "Current" (from the language table), then the archived years.
  while (ui->ComboBox3->count() > 1) ui->ComboBox3->removeItem(ui->ComboBox3->count() - 1);
  if (ui->ComboBox3->count() == 0) ui->ComboBox3->addItem(French() ? QStringLiteral("Courant") : QStringLiteral("Current"));
  ui->ComboBox3->addItems(Tbuystats_dm::ArchivedYears(ModuleDatabaseFolder(LinkSection)));
  ui->ComboBox3->setCurrentIndex(0);
  // Connected after the page, year and filter are set, so those initial settings don't run
  // PageControl2Change or ComboBox3Change.
  connect(ui->PageControl2, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageControl2Change(); }));
  connect(ui->ComboBox3, &QComboBox::activated, this, GuardedSlot([this] { ComboBox3Change(); }));
  connect(ui->Button3, &QAbstractButton::clicked, this, GuardedSlot([this] { Button3Click(); }));
  connect(ui->Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->graph_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { graph_btnClick(); }));
  connect(ui->Print_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintClick(); }));
  // After the help page: back to the tab's grid.
  connect(ui->Help_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { FocusTabGrid(); }));
  FocusTabGrid();
}

void Tbuystats_frm::Build_filter_lists() {
  ui->ComboBox1->clear();
  ui->ComboBox1->addItems(StatsFilterCaptions(KindOfTab(Tab()), LinkSection.Language));
  ui->ComboBox1->setCurrentIndex(0);
}

void Tbuystats_frm::FocusTabGrid() { TabGrid()->setFocus(); }

void Tbuystats_frm::SelectTabCurrency() { SelectCurrency(TabCurrency(Tab())); }

void Tbuystats_frm::PageControl2Change() {
  // The data module first switches the table, its order and the currency; the filter list is
  // rebuilt next, so the column index ComboBox1 hands to Refresh matches StatsFilterFields of the
  // new kind.
  buystats_dm->ShowTab(Tab());
  Build_filter_lists();
  FocusTabGrid();
}

void Tbuystats_frm::ComboBox3Change() {
  const int index = ui->ComboBox3->currentIndex();
  // Index 0, or -1 with nothing chosen, is the current year and passes an empty string; any other
  // item passes its four-digit text.
  const QString year = index <= 0 ? QString() : ui->ComboBox3->currentText();
  // SelectYear clears every table's filter, so the filter controls go back to their first entries
  // to match.
  ui->HollenbyMaskEdit1->clear();
  ui->ComboBox1->setCurrentIndex(0);
  ui->ComboBox2->setCurrentIndex(0);
  // False when a table of that year is missing; the kinds whose tables exist still open. For the
  // current year the message ends with an empty year.
  const bool opened = buystats_dm->SelectYear(year);
  SelectTabCurrency();
  if (!opened) MessageDlg(MessageLine(kYearTableMissing) + QLatin1Char(' ') + year, TMsgKind::Information, mbOK, this);
  FocusTabGrid();
}

void Tbuystats_frm::Button3Click() {
  // The column is ComboBox1's index into the key columns, then 12 costs, then 12 quantities; false
  // when the search was refused and the table left unopened.
  if (!buystats_dm->Refresh(ui->ComboBox1->currentIndex(), ui->ComboBox2->currentIndex(), ui->HollenbyMaskEdit1->text()))
    MessageDlg(MessageLine(kFilterRefused), TMsgKind::Error, mbOK, this);
  FocusTabGrid();
}

void Tbuystats_frm::Button1Click() {
  const TBuystatsTab tab = Tab();
  if (!buystats_dm->HasCurrentRow(tab)) return;  // no row: nothing to detail
  // The detail takes the supplier's currency on the supplier tabs and currency 0 on the product
  // tabs.
  SelectCurrency(buystats_dm->DetailCurrency(tab));
  // TBack's destructor restores the tab's currency and the grid's focus whenever Button1Click
  // leaves, also when Run ends by an exception.
  struct TBack {
    Tbuystats_frm* form;
    ~TBack() {
      form->SelectTabCurrency();
      form->FocusTabGrid();
    }
  } back{this};
  // The detail shows over the main form, which stays shown: hiding a
  // dialog that runs modally would end its run, and with it the module.
  buystats_frmd->Run(tab);
}

void Tbuystats_frm::graph_btnClick() {
  graph_frm->Run(Tab());  // over the main form, as the detail
  FocusTabGrid();
}

void Tbuystats_frm::PrintClick() { PrintFormImage(this); }

// ---- detail window ---------------------------------------------------------

Tbuystats_frmd::Tbuystats_frmd() : ui(std::make_unique<Ui::buystats_frmd>()) {
  ui->setupUi(this);
  setModal(true);
  connect(ui->Button1, &QAbstractButton::clicked, this, [this] { buystats_frm->Guarded([this] { accept(); }); });
  connect(ui->Button2, &QAbstractButton::clicked, this, [this] { buystats_frm->Guarded([this] { Button2Click(); }); });
}

Tbuystats_frmd::~Tbuystats_frmd() = default;

void Tbuystats_frmd::Run(TBuystatsTab tab) {
  // tab_ stays for Button2Click, which switches the same row between the shown year and the year
  // before.
  tab_ = tab;
  // The window is filled and marked as the shown year before exec blocks, until Button1 accepts.
  Show(buystats_dm->CurrentDetail(tab));
  SetCaptions(false);
  exec();
}

void Tbuystats_frmd::Show(const TStatsDetail& d) {
  QLabel* keys[] = {ui->KeyLabel1, ui->KeyLabel2, ui->KeyLabel3, ui->KeyLabel4, ui->KeyLabel5};
  QLabel* data[] = {ui->DataLabel1, ui->DataLabel2, ui->DataLabel3, ui->DataLabel4, ui->DataLabel5};
  // Five label pairs; KeyLines tells how many are used: 2 for suppliers, 3 for products, 5 for the
  // three pair tabs. Unused pairs are hidden and blanked, so a supplier row after a pair row
  // leaves no old text.
  for (int i = 0; i < 5; ++i) {
    const bool used = i < d.KeyLines.size();
    keys[i]->setVisible(used);
    data[i]->setVisible(used);
    keys[i]->setText(used ? buystats_frm->KeyCaption(d.KeyLines[i]) : QString());
    data[i]->setText(d.Data.value(i));
  }
  for (int m = 1; m <= 12; ++m) {
    // Edit1 .. Edit12 take the costs of months 1 .. 12 and Edit13 .. Edit24 the quantities; they
    // are found by object name, so the form's line edits must keep those names.
    findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(m))->setText(d.Costs[m - 1]);
    findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(m + 12))->setText(d.Qtys[m - 1]);
  }
  ui->TotalCost->setText(d.TotalCost);
  ui->TotalQty->setText(d.TotalQty);
}

void Tbuystats_frmd::SetCaptions(bool lastYear) {
  // lastYear_ records which year is shown; Button2's caption names the other year it switches to.
  lastYear_ = lastYear;
  const bool fr = French();
  if (lastYear) {
    ui->Button2->setText(fr ? QStringLiteral("Courant") : QStringLiteral("Current"));
    ui->GroupBox1->setTitle(fr ? QStringLiteral("Total : l'année passée") : QStringLiteral("Totals : last year"));
  } else {
    ui->Button2->setText(fr ? QStringLiteral("Année passée") : QStringLiteral("Last year"));
    ui->GroupBox1->setTitle(fr ? QStringLiteral("Total : courant") : QStringLiteral("Totals : current"));
  }
}

void Tbuystats_frmd::Button2Click() {
  if (lastYear_) {
    // Back to the shown year: the row is read again from the open table.
    Show(buystats_dm->CurrentDetail(tab_));
    SetCaptions(false);
    return;
  }
  // The year before is read from a table opened apart, so the grid's table keeps its row and
  // filter.
  const Tbuystats_dm::TLastYearDetail last = buystats_dm->LastYearDetail(tab_);
  switch (last.Outcome) {
    case Tbuystats_dm::TLastYear::NoTable:
      MessageDlg(buystats_frm->MessageLine(kYearTableMissing) + QLatin1Char(' ') + last.Year, TMsgKind::Information,
                 mbOK, this);
      return;
    case Tbuystats_dm::TLastYear::NoRow: {
      // The message names a supplier, a product, or, for the three pair tabs, a pair.
      const TLine line = tab_ == TBuystatsTab::Suppliers  ? kNoSupplierLastYear
                         : tab_ == TBuystatsTab::Products ? kNoProductLastYear
                                                          : kNoPairLastYear;
      MessageDlg(buystats_frm->MessageLine(line), TMsgKind::Information, mbOK, this);
      return;
    }
    case Tbuystats_dm::TLastYear::Shown:
      Show(last.Detail);
      SetCaptions(true);
      return;
  }
}

// ---- chart window ----------------------------------------------------------

Tgraph_frm::Tgraph_frm() : ui(std::make_unique<Ui::buystats_graph_frm>()) {
  ui->setupUi(this);
  setModal(true);
  // The chart view is made in code inside ChartPanel, under a layout with no margins, so it fills
  // the panel.
  view_ = new QChartView(ui->ChartPanel);
  view_->setObjectName(QStringLiteral("Chart1"));
  view_->setRenderHint(QPainter::Antialiasing);
  auto* box = new QVBoxLayout(ui->ChartPanel);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(view_);
  // Wraps a member handler so it is skipped while updating_ is set; the code that sets controls in
  // Start, ComboBox1Change and RadioGroup1Click does so under updating_, so their handlers never
  // run from it.
  auto guarded = [this](void (Tgraph_frm::*handler)()) {
    return [this, handler] {
      if (!updating_) buystats_frm->Guarded([this, handler] { (this->*handler)(); });
    };
  };
  connect(ui->ComboBox1, &QComboBox::activated, this, guarded(&Tgraph_frm::ComboBox1Change));
  connect(ui->BarType, &QAbstractButton::clicked, this, guarded(&Tgraph_frm::RadioGroup1Click));
  connect(ui->PieType, &QAbstractButton::clicked, this, guarded(&Tgraph_frm::RadioGroup1Click));
  connect(ui->CheckBox1, &QAbstractButton::clicked, this, guarded(&Tgraph_frm::CheckBox1Click));
  connect(ui->Button2, &QAbstractButton::clicked, this, guarded(&Tgraph_frm::Button2Click));
  connect(ui->Button1, &QAbstractButton::clicked, this, [this] { accept(); });
}

Tgraph_frm::~Tgraph_frm() = default;

void Tgraph_frm::Start(TBuystatsTab tab) {
  // The chart gets the data module, the tab, a question whose yes or no it gets as a bool, and a
  // callback that shows or hides progress_frm.
  chart_ = std::make_unique<TStatsChart>(
      *buystats_dm, tab,
      [this] {
        return MessageDlg(buystats_frm->MessageLine(kSumAllRows), TMsgKind::Warning, mbYes | mbNo, this) == mbYes;
      },
      [](bool show) {
        if (show) {
          progress_frm->ui->ProgressBar1->setRange(0, 0);  // one statement: busy until it answers
          progress_frm->show();
        } else {
          progress_frm->hide();
        }
        // Events other than user input are processed, so the progress window paints or disappears
        // before the blocking work goes on, while clicks don't reach the windows meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
  QStringList choices;
  // The data captions come from ComboBox1's items; ComboBox1Change casts the index to
  // TStatsChartData, so their order must match its values.
  for (int i = 0; i < ui->ComboBox1->count(); ++i) choices << ui->ComboBox1->itemText(i);
  chart_->SetCaptions(choices, buystats_frm->MessageLine(kChartTitle));
  chart_->Start();
  // Bars, no shading and a hidden shading box are set under updating_, since the box is shown only
  // for pies.
  updating_ = true;
  ui->ComboBox1->setCurrentIndex(0);
  ui->BarType->setChecked(true);
  ui->CheckBox1->setChecked(false);
  ui->CheckBox1->setVisible(false);
  updating_ = false;
  Draw();
}

void Tgraph_frm::Run(TBuystatsTab tab) {
  Start(tab);
  exec();
  // chart_ goes after the dialog closes, so each Run starts from a new chart; the handlers that
  // use chart_ are reachable only during exec.
  chart_.reset();
}

void Tgraph_frm::Draw() {
  // setChart gives the view the new chart and releases the old, which is deleted here, the default
  // chart the view started with included.
  QChart* old = view_->chart();
  view_->setChart(MakeChart(chart_->View()));
  delete old;
}

void Tgraph_frm::ComboBox1Change() {
  const auto choice = static_cast<TStatsChartData>(ui->ComboBox1->currentIndex());
  if (!chart_->ChooseData(choice)) {
    // No: the chart and the choice stay as they were.
    updating_ = true;
    // The combo goes back to the chart's current data under updating_, so the change doesn't run
    // this handler again.
    ui->ComboBox1->setCurrentIndex(static_cast<int>(chart_->Data()));
    updating_ = false;
    return;
  }
  Draw();
}

void Tgraph_frm::RadioGroup1Click() {
  const bool pie = ui->PieType->isChecked();
  chart_->ChooseType(pie ? TStatsChartType::Pie : TStatsChartType::Bar);
  updating_ = true;
  // Shading is unchecked on every type change and its box shown only for pies.
  ui->CheckBox1->setChecked(false);
  ui->CheckBox1->setVisible(pie);
  updating_ = false;
  Draw();
}

void Tgraph_frm::CheckBox1Click() {
  chart_->SetThreeD(ui->CheckBox1->isChecked());
  Draw();
}

void Tgraph_frm::Button2Click() {
  TReport report;
  report.SetOrientation(QPageLayout::Landscape);
  // The 1000 by 700 picture fills the printable width, with height kept in proportion and capped
  // at the printable height: a width of 250 gives 175. qMax(1, ...) keeps an empty picture from
  // dividing by zero.
  const QImage picture = ChartPicture(chart_->View());
  const QSizeF page = report.PageSize();
  const double width = page.width() - report.LeftMargin() - report.RightMargin();
  const double height = qMin(page.height() - report.TopMargin() - report.BottomMargin(),
                             width * picture.height() / qMax(1, picture.width()));
  TReportBand* band = report.AddBand(TBandType::Title, QStringLiteral("Chart"), height);
  auto* image = new TReportImage(band, QStringLiteral("ChartImage"));
  image->SetPicture(picture);
  // Auto-size is off, so the geometry set next stands.
  image->SetAutoSize(false);
  image->SetGeometry(0, 0, width, height);
  const int printer = ChooseReportPrinter(QString(), LinkSection.PrinterIndex);
  // The printer setup is made only when CheckBox2 is checked; otherwise a null setup is passed.
  std::unique_ptr<TPrinterSetup> setup = ui->CheckBox2->isChecked() ? MakePrinterSetup(this) : nullptr;
  QString error;
  // Only a failed print shows its error; any other result passes silently.
  if (PrintReportAsAsked(report, printer, setup.get(), &error) == TPrintResult::Failed)
    MessageDlg(error, TMsgKind::Error, mbOK, this);
}

// ---- progress window -------------------------------------------------------

Tprogress_frm::Tprogress_frm() : ui(std::make_unique<Ui::buystats_progress_frm>()) { ui->setupUi(this); }

Tprogress_frm::~Tprogress_frm() = default;

// Registers the data module, the four forms and the handler of kConfig with the runtime.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(buystats_dm)},
                          .forms = {Form(buystats_frm), Form(buystats_frmd), Form(graph_frm), Form(progress_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
