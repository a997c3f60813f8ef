/*
 * Gathers the options of the orders-received report from the form, checks them, and hands them
 * with a print, preview or export action to the report form. ModuleSetup puts the first store in
 * the store box, builds the two currency lists from the control record and sets the dates to the
 * last 365 days. Options and ReportCurrency read those lists back by the combo boxes' indexes, so
 * each list must stay in step with its box's items. Preview and Export run OptionsHold first;
 * Print lets the printer be chosen before the check. RunReport disables the buttons for the run.
 */
#include "purchasing/rcvdlist/rcvdlist_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "purchasing/common/received_orders_report.h"
#include "purchasing/rcvdlist/rcvdlist_dm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/list_options.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_rcvdlist_frm.h"

extern Trcvdlist_dm* rcvdlist_dm;
extern Trcvdlist_qrfrm* rcvdlist_qrfrm;

namespace {

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("rcvdlist");
  c.helpContext = 604;
  c.editType = IsListOptionStop;
  c.speedButtons = true;
  c.quickLinkButton.clear();
  return c;
}

constexpr int kNoStoreLine = 18;      // "This store does not exist."
constexpr int kInvalidDateLine = 19;  // "Please enter a valid date."
// The controls the store box may be left for unchecked carry this tag.
constexpr int kNoCheckTag = 13;

// A date box with no digit is empty: no bound.
bool DateEmpty(const QLineEdit* edit) {
  // Any digit makes the box count as filled, even when the text is no valid date; OptionsHold
  // tells those two cases apart through DateOf.
  for (QChar ch : edit->text())
    if (ch.isDigit()) return false;
  return true;
}

QDate DateOf(const QLineEdit* edit) {
  // An empty box gives a null QDate, meaning no bound; a filled box is parsed with the short date
  // format.
  return DateEmpty(edit) ? QDate() : DateFromText(edit->text(), FormatSettings().ShortDateFormat);
}

}  // namespace

Trcvdlist_frm::Trcvdlist_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::rcvdlist_frm>()) {
  ui->setupUi(this);
  ui->FromPO->PickFrom(ui->FromClientBtn);
  ui->ToPO->PickFrom(ui->ToClientBtn);
  ui->which_store->PickFrom(ui->SpeedButton26);
  connect(ui->Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QAbstractButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->PrintScreen_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  // The store check is driven by the application's focus change, not by a focus-out event, so it
  // knows which widget takes the focus (`now`) and can let some controls pass.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old == ui->which_store) Guarded([&] { which_storeExit(now); });
  });
}

Trcvdlist_frm::~Trcvdlist_frm() = default;

QList<TModuleData*> Trcvdlist_frm::DataModules() { return {rcvdlist_dm}; }

QList<QWidget*> Trcvdlist_frm::OtherFormsToTranslate() { return {rcvdlist_qrfrm}; }

void Trcvdlist_frm::ModuleSetup() {
  Table& ctrl = *rcvdlist_dm->Table1;
  // The control record is read at its first row; the currency lists and the rates below come from
  // it.
  ctrl.First();
  rcvdlist_qrfrm->CompanyLabel->SetCaption(LinkSection.CompanyName);
  Table& stores = *rcvdlist_dm->ivmag;
  stores.First();
  // The store box starts with the first store on file, and stays empty when there is none.
  if (!stores.Eof())
    ui->which_store->setText(QString::number(stores.FieldByName(QStringLiteral("Ivmag_store_number")).AsInteger()));
  // Each list starts with the box's first item numbered -1, followed by the currencies
  // CurrencyChoices makes from the control record. Options maps a box index straight to an entry,
  // so a list must follow its box's order.
  printCurrencies_ = QList<TNumberedChoice>{{ui->ComboBox2->itemText(0), -1}} +
                     CurrencyChoices(ctrl, ui->ComboBox2->itemText(1));
  convertCurrencies_ = QList<TNumberedChoice>{{ui->ComboBox1->itemText(0), -1}} +
                       CurrencyChoices(ctrl, ui->ComboBox1->itemText(1));
  ShowNumberedChoices(ui->ComboBox2, printCurrencies_);
  ShowNumberedChoices(ui->ComboBox1, convertCurrencies_);
  InitCurrenciesFromCtrl(ctrl);
  SetRatesFromCtrl(ctrl);
  const QString format = FormatSettings().ShortDateFormat;
  // The receipt dates default to the 365 days up to today.
  ui->FromDate->setText(DateText(QDate::currentDate().addDays(-365), format));
  ui->ToDate->setText(DateText(QDate::currentDate(), format));
  ui->FromPO->setFocus();
}

void Trcvdlist_frm::which_storeExit(QWidget* now) {
  // The check is skipped when the focus goes to nothing, to another window or to a control tagged
  // kNoCheckTag.
  if (!now || now->window() != this || now->property("tag").toInt() == kNoCheckTag) return;
  const QString text = ui->which_store->text().trimmed();
  // An empty box is allowed: no store is chosen.
  if (text.isEmpty()) return;
  bool ok = false;
  const int number = text.toInt(&ok);
  // Text that is not a number fails like a number missing from ivmag; both give the message and
  // keep the focus in the box.
  if (ok && rcvdlist_dm->ivmag->FindKey({number})) return;
  MessageDlg(MessageLine(kNoStoreLine), TMsgKind::Information, mbOK, this);
  ui->which_store->setFocus();
}

TReceivedOrderOptions Trcvdlist_frm::Options() const {
  TReceivedOrderOptions o;
  o.FromOrder = ui->FromPO->text().trimmed();
  o.ToOrder = ui->ToPO->text().trimmed();
  o.FromDate = DateOf(ui->FromDate);
  o.ToDate = DateOf(ui->ToDate);
  // A store that is no number names no store: the list is empty.
  const QString store = ui->which_store->text().trimmed();
  if (!store.isEmpty()) {
    bool ok = false;
    const int number = store.toInt(&ok);
    o.Store = ok ? number : -1;
  }
  o.PrintCurrency = ChoiceNumber(printCurrencies_, ui->ComboBox2->currentIndex());
  const int convert = ChoiceNumber(convertCurrencies_, ui->ComboBox1->currentIndex());
  // The "No conversion" entry (-1) becomes 0, and currency n becomes n+1. For example, currency 0
  // gives target 1.
  o.ConvertTarget = convert < 0 ? 0 : convert + 1;
  return o;
}

int Trcvdlist_frm::ReportCurrency() const {
  // Both selections go as currency numbers from the lists (-1 for the first entry), not as box
  // indexes.
  return ReportCurrencySelection(ChoiceNumber(printCurrencies_, ui->ComboBox2->currentIndex()),
                                 ChoiceNumber(convertCurrencies_, ui->ComboBox1->currentIndex()));
}

bool Trcvdlist_frm::OptionsHold() {
  // The From box is checked before the To box, so when both are bad the focus lands on From.
  for (QLineEdit* date : {static_cast<QLineEdit*>(ui->FromDate), static_cast<QLineEdit*>(ui->ToDate)})
    if (!DateEmpty(date) && !DateOf(date).isValid()) {
      MessageDlg(MessageLine(kInvalidDateLine), TMsgKind::Information, mbOK, this);
      date->setFocus();
      return false;
    }
  QLineEdit* from = nullptr;
  QLineEdit* to = nullptr;
  // A reversed range is not swapped. Both of its boxes are emptied and the focus goes to the lower
  // bound.
  switch (ReversedReceiptRange(Options())) {
    case TReceivedRange::None: return true;
    case TReceivedRange::OrderNumber: from = ui->FromPO, to = ui->ToPO; break;
    case TReceivedRange::Date: from = ui->FromDate, to = ui->ToDate; break;
  }
  from->clear();
  to->clear();
  from->setFocus();
  return false;
}

void Trcvdlist_frm::RunReport(const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  // The guard turns the buttons back on when it leaves scope, also when the report throws, so a
  // failed run never leaves the form disabled.
  struct TButtonsBack {
    Trcvdlist_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  // The header, currency and options are taken from the form at each run, so changes made between
  // runs are used.
  rcvdlist_qrfrm->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
  SetReportCurrency(rcvdlist_qrfrm->QuickRep1, ReportCurrency());
  rcvdlist_qrfrm->Run(*rcvdlist_dm->Db(), Options(), action);
}

void Trcvdlist_frm::Button1Click() {
  // The printer is chosen first (PrintChosenReport), then the options are
  // checked: a refusal prints nothing.
  PrintChosenReport(
      [this](const auto& action) {
        if (OptionsHold()) RunReport(action);
      },
      ui->PrintDialog->isChecked(), this);
}

void Trcvdlist_frm::Button2Click() {
  if (!OptionsHold()) return;
  // Options are checked before the preview, so refused options open no preview.
  PreviewChosenReport([this](const auto& action) { RunReport(action); }, this);
}

void Trcvdlist_frm::ExportButtonClick() {
  if (!OptionsHold()) return;
  // The form closes only when ExportChosenReport returns true; otherwise it stays open with its
  // options.
  if (ExportChosenReport([this](const auto& action) { RunReport(action); })) Exit_btnClick();
}
