// The supplier inquiry plug-in `vendinquiry`: a read-only, searchable list
// of the suppliers with the current supplier's pages, statement, purchase
// statistics and aging graph.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "ledger/aging_graph.h"
#include "payables/vendinquiry/vendinquiry_dm.h"
#include "payables/vendinquiry/vendinquiry_frm.h"
#include "runtime/books/archive_years.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/regional.h"
#include "ui_vendinquiry_frm.h"

Tvendinquiry_dm* vendinquiry_dm = nullptr;
Tvendinquiry_frm* vendinquiry_frm = nullptr;

namespace {

// Read only, no handler of its own, tables opened directly; the quick link
// installs no handler afterwards.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("vendinquiry"),
                              .helpContext = 303,
                              .handler = TModuleHandler::None,
                              .navigation = false,
                              .openThroughOpenTable = false,
                              .reinstallHandlerAfterQuickLink = false,
                              .exitButton = QStringLiteral("Button1"),
                              .helpButton = QStringLiteral("Button2"),
                              .quickLinkButton = QStringLiteral("SpeedButton7")};

// Message lines of languages/vendinquiry.lang: 0 to 4 the transaction
// types, then:
enum TLine { kBadAddress = 5, kSearchFailed = 6, kNoMailProgram = 7, kNotPrinted = 8 };

}  // namespace

Tvendinquiry_frm::Tvendinquiry_frm() : TModuleMainForm(kConfig), ui(std::make_unique<Ui::vendinquiry_frm>()) {
  ui->setupUi(this);
}

Tvendinquiry_frm::~Tvendinquiry_frm() = default;

QList<TModuleData*> Tvendinquiry_frm::DataModules() { return {vendinquiry_dm}; }

void Tvendinquiry_frm::ModuleSetup() {
  Tvendinquiry_dm& dm = *vendinquiry_dm;
  // International wording in English.
  QString intl;
  ReadIntlFlag(intl);
  if (intl.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 && LinkSection.Language == 1) {
    ui->ProvLabel->setText(QStringLiteral("State"));
    ui->PostalLabel->setText(QStringLiteral("Zip code"));
    ui->DBGrid2->model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("Reference"));
  }
  ui->DBGrid1->SetDataSource(dm.Suppliers);
  ui->DBGrid2->SetDataSource(dm.Statement);
  for (QWidget* page : {ui->TabSheet2, ui->TabSheet3}) {
    for (TDBText* t : page->findChildren<TDBText*>()) t->SetDataSource(dm.Suppliers);
    for (TDBCheckBox* c : page->findChildren<TDBCheckBox*>()) c->SetDataSource(dm.Suppliers);
  }
  for (TDBText* t : ui->TabSheet6->findChildren<TDBText*>()) t->SetDataSource(dm.Stats);
  ui->DBMemo1->SetDataSource(dm.Suppliers);
  for (THollenbyDBGrid* g : {ui->DBGrid1, ui->DBGrid2}) g->SetReadOnly(true);
  QStringList types;
  for (int line = 0; line <= 4; ++line) types << MessageLine(line);
  dm.SetTypeNames(types);

  dm.Setup();
  ui->ComboBox3->clear();
  ui->ComboBox3->addItems(dm.CurrencyNames());
  ui->ComboBox1->setCurrentIndex(0);
  ui->ComboBox2->setCurrentIndex(0);
  dm.Suppliers->Events().AfterScroll = [this] { Query1AfterScroll(); };
  Query1AfterScroll(false);

  // The archived years of the statistics, the last listed first.
  ui->ComboBox4->clear();
  ui->ComboBox4->addItem(QStringLiteral("Current"));
  ui->ComboBox4->addItems(ReadArchiveYears(ModuleDatabaseFolder(LinkSection), QLatin1String(kPurchaseStatsYearsFile)));
  ui->ComboBox4->setCurrentIndex(0);
  ui->GroupBox1->setTitle(QStringLiteral("Total : ") + ui->ComboBox4->currentText());

  ui->CheckBox1->setVisible(false);
  connect(ui->Button4, &QAbstractButton::clicked, this, GuardedSlot([this] { Button4Click(); }));
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageControl1Change(); }));
  connect(ui->CheckBox1, &QCheckBox::toggled, this, GuardedSlot([this] { CheckBox1Click(); }));
  connect(ui->ComboBox4, &QComboBox::activated, this, GuardedSlot([this] { ComboBox4Change(); }));
  connect(ui->Button6, &QAbstractButton::clicked, this, GuardedSlot([this] { Button6Click(); }));
  connect(ui->SpeedButton6, &QAbstractButton::clicked, this, GuardedSlot([this] { SpeedButton6Click(); }));
  connect(ui->SpeedButton3, &QAbstractButton::clicked, this, GuardedSlot([this] { SpeedButton3Click(); }));
  // After the help page: back to the page's grid.
  connect(ui->Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { FocusPageGrid(); }));
  ui->DBGrid1->setFocus();
}

void Tvendinquiry_frm::Button4Click() {
  const Tvendinquiry_dm::TSearchOutcome r = vendinquiry_dm->Search(
      ui->ComboBox1->currentIndex(), ui->ComboBox2->currentIndex(), ui->HollenbyMaskEdit1->text(), QDate::currentDate());
  if (!r.Opened)
    MessageDlg(MessageLine(kSearchFailed), TMsgKind::Error, mbOK, this);
  else
    ui->PageControl1->setCurrentIndex(static_cast<int>(TVendinquiryPage::List));
  Query1AfterScroll(false);
  FocusPageGrid();
}

void Tvendinquiry_frm::Query1AfterScroll(bool reread) {
  const int currency = vendinquiry_dm->SupplierChanged(reread);
  ui->ComboBox3->setCurrentIndex(currency >= 0 && currency < ui->ComboBox3->count() ? currency : -1);
  // The amounts shown again in the supplier's currency.
  vendinquiry_dm->Suppliers->DataChanged(TDataChange::Record);
  vendinquiry_dm->Stats->DataChanged(TDataChange::Record);
}

void Tvendinquiry_frm::PageControl1Change() {
  const auto page = static_cast<TVendinquiryPage>(ui->PageControl1->currentIndex());
  vendinquiry_dm->ShowPage(page);
  ui->CheckBox1->setVisible(page == TVendinquiryPage::Statement);
  switch (page) {
    case TVendinquiryPage::Control:
      ui->SpinEdit1->setValue(vendinquiry_dm->CurrentText("Sup_copies").toInt());
      break;
    case TVendinquiryPage::List:
      ui->DBGrid1->setFocus();
      break;
    case TVendinquiryPage::Statement:
      vendinquiry_dm->UseCurrentTransactions(ui->CheckBox1->isChecked());
      ui->DBGrid2->setFocus();
      break;
    case TVendinquiryPage::Graph:
      ShowAgingGraph();
      break;
    default:
      break;
  }
}

void Tvendinquiry_frm::CheckBox1Click() {
  vendinquiry_dm->UseCurrentTransactions(ui->CheckBox1->isChecked());
  ui->DBGrid2->setFocus();
}

void Tvendinquiry_frm::ComboBox4Change() {
  const QString year = ui->ComboBox4->currentIndex() <= 0 ? QString() : ui->ComboBox4->currentText();
  ui->GroupBox1->setTitle(QStringLiteral("Total : ") + ui->ComboBox4->currentText());
  vendinquiry_dm->SelectStatsYear(year);
}

void Tvendinquiry_frm::ShowAgingGraph() {
  const QStringList names = vendinquiry_dm->AgingColumnNames();
  aging_ = vendinquiry_dm->Aging(QDate::currentDate());
  QLabel* nameLabels[] = {ui->AgingName1, ui->AgingName2, ui->AgingName3, ui->AgingName4, ui->AgingName5};
  QLabel* amountLabels[] = {ui->AgingAmount1, ui->AgingAmount2, ui->AgingAmount3, ui->AgingAmount4, ui->AgingAmount5};
  for (int k = 0; k < 5; ++k) {
    nameLabels[k]->setText(names.value(k));
    amountLabels[k]->setText(FormatCurrency(aging_[static_cast<size_t>(k)]));
  }
  ui->VtChart1->Show(AgingScreenChart(names, aging_, LinkSection.Language));
}

void Tvendinquiry_frm::Button6Click() {
  QStringList names;
  for (QLabel* l : {ui->AgingName1, ui->AgingName2, ui->AgingName3, ui->AgingName4, ui->AgingName5}) names << l->text();
  const TAgingChartData chart =
      AgingPrintChart(names, aging_, LinkSection.Language, vendinquiry_dm->CurrentText("Sup_name"));
  std::unique_ptr<TPrinterSetup> setup = ui->CheckBox2->isChecked() ? MakePrinterSetup(this) : nullptr;
  QString error;
  if (PrintAgingChart(chart, ChooseReportPrinter(QString(), LinkSection.PrinterIndex), setup.get(), &error) ==
      TPrintResult::Failed)
    MessageDlg(MessageLine(kNotPrinted) + QLatin1Char(' ') + error, TMsgKind::Information, mbOK, this);
}

void Tvendinquiry_frm::SpeedButton6Click() {
  OpenMailtoOrSay(*this, vendinquiry_dm->CurrentText("Sup_email"), kBadAddress, kNoMailProgram, this);
}

void Tvendinquiry_frm::SpeedButton3Click() { PrintFormImage(this); }

void Tvendinquiry_frm::FocusPageGrid() {
  const auto page = static_cast<TVendinquiryPage>(ui->PageControl1->currentIndex());
  if (page == TVendinquiryPage::List) ui->DBGrid1->setFocus();
  if (page == TVendinquiryPage::Statement) ui->DBGrid2->setFocus();
}

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(vendinquiry_dm)},
                          .forms = {Form(vendinquiry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
