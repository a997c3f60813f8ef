/*
 * The options form of the list: it wires the pick buttons and product lookups, fills the store and
 * currency choices from the control and stores tables, and turns the edits into TOpenOrderOptions.
 * Print, preview and export first check the ranges with RangesHold, then go through
 * RunChosenReport, which picks the report of the chosen arrangement and disables the buttons while
 * it runs.
 */
#include "purchasing/openpolist/openpolist_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "purchasing/openpolist/openpolist_qrfrm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/list_options.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/currency.h"
#include "ui_openpolist_frm.h"

// Created by the plug-in entry with the other forms.
extern Topenpolist_dm* openpolist_dm;
extern Topenpolist_qrfrm* openpolist_qrfrm;
extern Topenpolist_qrfrm2* openpolist_qrfrm2;
extern Topenpolist_qrfrm3* openpolist_qrfrm3;

namespace {

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("openpolist");
  c.helpContext = 605;
  c.editType = IsListOptionStop;
  c.speedButtons = true;
  c.quickLinkButton.clear();
  return c;
}

// Message line 0 is the description of a non-stock line by product.
constexpr int kNonStockLine = 0;

}  // namespace

Topenpolist_frm::Topenpolist_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::openpolist_frm>()) {
  ui->setupUi(this);
  ui->FromSupplier->PickFrom(ui->BitBtn1);
  ui->ToSupplier->PickFrom(ui->BitBtn2);
  ui->FromLine->PickFrom(ui->BitBtn3);
  ui->ToLine->PickFrom(ui->BitBtn4);
  ui->FromItem->PickFrom(ui->BitBtn5);
  ui->ToItem->PickFrom(ui->BitBtn6);
  ui->FromOrder->PickFrom(ui->BitBtn7);
  ui->ToOrder->PickFrom(ui->BitBtn8);
  ui->Store->PickFrom(ui->BitBtn9);
  // Picking a product in any of the four edits fills both the line and the item edit of the same
  // side, From or To.
  for (auto [edit, line, item] : {std::tuple{ui->FromLine, ui->FromLine, ui->FromItem},
                                  std::tuple{ui->FromItem, ui->FromLine, ui->FromItem},
                                  std::tuple{ui->ToLine, ui->ToLine, ui->ToItem},
                                  std::tuple{ui->ToItem, ui->ToLine, ui->ToItem}})
    connect(edit, &TLookupEdit::Picked, this, [this, line, item](const QString& key) { SplitProduct(line, item, key); });
  // Each click handler runs through GuardedSlot.
  connect(ui->Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QAbstractButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->PrintScreen_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
}

Topenpolist_frm::~Topenpolist_frm() = default;

QList<TModuleData*> Topenpolist_frm::DataModules() { return {openpolist_dm}; }

QList<QWidget*> Topenpolist_frm::OtherFormsToTranslate() {
  return {openpolist_qrfrm, openpolist_qrfrm2, openpolist_qrfrm3};
}

// The first three characters are the line code and the rest the item, both trimmed; e.g. "ABCX100"
// gives "ABC" and "X100".
void Topenpolist_frm::SplitProduct(QLineEdit* line, QLineEdit* item, const QString& key) {
  line->setText(key.left(3).trimmed());
  item->setText(key.mid(3).trimmed());
}

void Topenpolist_frm::ModuleSetup() {
  Table& ctrl = *openpolist_dm->Table1;
  ctrl.First();
  Table& stores = *openpolist_dm->Table2;
  stores.First();
  // The store edit starts with the first store's number when there is one.
  if (!stores.Eof())
    ui->Store->setText(QString::number(stores.FieldByName(QStringLiteral("Ivmag_store_number")).AsInteger()));
  // Each choice list starts with the combo's first item as -1 (all currencies or no conversion),
  // then the currencies of the control record.
  printCurrencies_ = QList<TNumberedChoice>{{ui->ComboBox2->itemText(0), -1}} +
                     CurrencyChoices(ctrl, ui->ComboBox2->itemText(1));
  convertCurrencies_ = QList<TNumberedChoice>{{ui->ComboBox1->itemText(0), -1}} +
                       CurrencyChoices(ctrl, ui->ComboBox1->itemText(1));
  ShowNumberedChoices(ui->ComboBox2, printCurrencies_);
  ShowNumberedChoices(ui->ComboBox1, convertCurrencies_);
  SetRatesFromCtrl(ctrl);
  InitCurrenciesFromCtrl(ctrl);
  ui->FromSupplier->setFocus();
}

TOpenOrderOptions Topenpolist_frm::Options() const {
  TOpenOrderOptions o;
  // With neither radio checked the arrangement stays by product.
  if (ui->BySupplier->isChecked()) o.Arrangement = TOpenOrderArrangement::BySupplier;
  if (ui->ByOrder->isChecked()) o.Arrangement = TOpenOrderArrangement::ByOrder;
  o.FromSupplier = ui->FromSupplier->text();
  o.ToSupplier = ui->ToSupplier->text();
  o.FromLine = ui->FromLine->text();
  o.ToLine = ui->ToLine->text();
  o.FromItem = ui->FromItem->text();
  o.ToItem = ui->ToItem->text();
  o.FromOrder = ui->FromOrder->text();
  o.ToOrder = ui->ToOrder->text();
  // A store that is no number names no store: the list is empty.
  const QString store = ui->Store->text().trimmed();
  if (!store.isEmpty()) {
    bool ok = false;
    const int number = store.toInt(&ok);
    // e.g. "12" gives store 12, "x" gives -1 and an empty list.
    o.Store = ok ? number : -1;
  }
  o.PrintCurrency = ChoiceNumber(printCurrencies_, ui->ComboBox2->currentIndex());
  const int convert = ChoiceNumber(convertCurrencies_, ui->ComboBox1->currentIndex());
  // The currency number is shifted by one so that 0 means no conversion; e.g. currency 2 gives
  // ConvertTarget 3.
  o.ConvertTarget = convert < 0 ? 0 : convert + 1;
  o.NonStockText = MessageLine(kNonStockLine);
  return o;
}

// The conversion currency wins over the print currency, each shifted by one; 0 when neither is
// chosen.
int Topenpolist_frm::ReportCurrency() const {
  const int convert = ChoiceNumber(convertCurrencies_, ui->ComboBox1->currentIndex());
  if (convert >= 0) return convert + 1;
  const int print = ChoiceNumber(printCurrencies_, ui->ComboBox2->currentIndex());
  return print >= 0 ? print + 1 : 0;
}

// Only the first reversed range is cleared, both its bounds, with the focus on its From; the run
// does not happen.
bool Topenpolist_frm::RangesHold() {
  QLineEdit* from = nullptr;
  QLineEdit* to = nullptr;
  switch (ReversedRange(Options())) {
    case TOpenOrderRange::None: return true;
    case TOpenOrderRange::Supplier: from = ui->FromSupplier, to = ui->ToSupplier; break;
    case TOpenOrderRange::LineCode: from = ui->FromLine, to = ui->ToLine; break;
    case TOpenOrderRange::ItemCode: from = ui->FromItem, to = ui->ToItem; break;
    case TOpenOrderRange::OrderNumber: from = ui->FromOrder, to = ui->ToOrder; break;
  }
  from->clear();
  to->clear();
  from->setFocus();
  return false;
}

TOpenOrderReport* Topenpolist_frm::ChosenReport() const {
  if (ui->BySupplier->isChecked()) return openpolist_qrfrm2;
  if (ui->ByOrder->isChecked()) return openpolist_qrfrm3;
  return openpolist_qrfrm;
}

void Topenpolist_frm::RunChosenReport(const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  // The destructor enables the buttons again however the run ends, including when Run throws.
  struct TButtonsBack {
    Topenpolist_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  TOpenOrderReport* report = ChosenReport();
  report->SetHeader(LinkSection.CompanyCode, LinkSection.UserDisplayName);
  SetReportCurrency(report->QuickRep1, ReportCurrency());
  report->Run(*openpolist_dm->Db(), Options(), action);
}

void Topenpolist_frm::Button1Click() {
  if (!RangesHold()) return;
  PrintChosenReport([this](const auto& action) { RunChosenReport(action); }, ui->PrintDialog->isChecked(), this);
}

void Topenpolist_frm::Button2Click() {
  if (!RangesHold()) return;
  PreviewChosenReport([this](const auto& action) { RunChosenReport(action); }, this);
}

void Topenpolist_frm::ExportButtonClick() {
  if (!RangesHold()) return;
  // The form closes only when the export reports that it went through.
  if (ExportChosenReport([this](const auto& action) { RunChosenReport(action); })) Exit_btnClick();
}
