/*
 * Drives the list-of-deposits form. ModuleSetup fills the bank-account list from the control
 * record and the ledger and sets both dates to today. Print, Preview and Export each first check
 * that a bank is chosen. Each then hands RunReport to the shared print, preview or export helper,
 * which calls it back with the action to run on the report. RunReport disables the buttons, sets
 * the report's header and runs the report over the current selection and order.
 */
#include "receivables/depolist/depolist_frm.h"

#include <QComboBox>
#include <QDate>

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/depolist/depolist_qrfrm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/regional.h"
#include "ui_depolist_frm.h"

// The globals defined with the plug-in's entry.
extern Tdepolist_dm* depolist_dm;
extern Tdepolist_qrfrm* depolist_qrfrm;

namespace {

TMainFormConfig ListConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("depolist");
  c.helpContext = 218;
  c.editType = IsEditTypeOrChoiceControl;  // Enter also stops on the choices
  c.quickLinkButton.clear();
  return c;
}

// Message line 0: the control record names no bank account of the ledger.
constexpr int kNoBankLine = 0;

// The date range applies only when both texts read as dates in the short date format (see
// Conditions).
QDate DateOf(const QLineEdit* edit) { return DateFromText(edit->text(), FormatSettings().ShortDateFormat); }

}  // namespace

Tdepolist_frm::Tdepolist_frm() : TModuleMainForm(ListConfig()), ui(std::make_unique<Ui::depolist_frm>()) {
  ui->setupUi(this);
  ui->FromClient->PickFrom(ui->BitBtn1);
  ui->ToClient->PickFrom(ui->BitBtn2);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->SpeedButton1, &QPushButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
}

Tdepolist_frm::~Tdepolist_frm() = default;

QList<TModuleData*> Tdepolist_frm::DataModules() { return {depolist_dm}; }

QList<QWidget*> Tdepolist_frm::OtherFormsToTranslate() { return {depolist_qrfrm}; }

void Tdepolist_frm::ModuleSetup() {
  Table& ctrl = *depolist_dm->Ctrl;
  ctrl.First();
  depolist_qrfrm->CompanyLabel->SetCaption(LinkSection.CompanyName);
  const QString today = DateText(QDate::currentDate(), FormatSettings().ShortDateFormat);
  ui->From_date->setText(today);
  ui->To_date->setText(today);
  banks_ = BankAccounts(ctrl, *depolist_dm->Glm);
  ui->ComboBox1->clear();
  for (const TBankAccount& b : banks_) ui->ComboBox1->addItem(b.Description);
  // With no bank account the list has no selection, so ChosenBank shows the message.
  ui->ComboBox1->setCurrentIndex(banks_.isEmpty() ? -1 : 0);
  // The order starts at deposit number.
  ui->ComboBox2->setCurrentIndex(0);
  InitCurrenciesFromCtrl(ctrl);
  ui->From_date->setFocus();
}

const TBankAccount* Tdepolist_frm::ChosenBank() {
  const int i = ui->ComboBox1->currentIndex();
  if (i >= 0 && i < banks_.size()) return &banks_[i];
  MessageDlg(MessageLine(kNoBankLine), TMsgKind::Information, mbOK, this);
  return nullptr;
}

TDepositSelection Tdepolist_frm::Selection(const TBankAccount& bank) const {
  // Client codes go as typed; an empty one leaves its end open.
  return {bank, ui->FromClient->text(), ui->ToClient->text(), DateOf(ui->From_date), DateOf(ui->To_date)};
}

TDepositOrder Tdepolist_frm::Order() const {
  // Positions 1 to 3 are client, date and amount. Position 0, or any other, is deposit number.
  switch (ui->ComboBox2->currentIndex()) {
    case 1: return TDepositOrder::Client;
    case 2: return TDepositOrder::Date;
    case 3: return TDepositOrder::Amount;
    default: return TDepositOrder::Reference;
  }
}

void Tdepolist_frm::RunReport(const TBankAccount& bank, const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  struct TButtonsBack {
    Tdepolist_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  // The header is set before Run, so the report shows the company and the user.
  depolist_qrfrm->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
  depolist_qrfrm->Run(*depolist_dm->Db(), Selection(bank), Order(), action);
}

void Tdepolist_frm::Button1Click() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  PrintChosenReport([&](const auto& action) { RunReport(*bank, action); }, ui->PrintDialog->isChecked(), this);
}

void Tdepolist_frm::Button2Click() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  PreviewChosenReport([&](const auto& action) { RunReport(*bank, action); }, this);
}

void Tdepolist_frm::ExportButtonClick() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  // The form closes only when the export reports success.
  if (ExportChosenReport([&](const auto& action) { RunReport(*bank, action); })) Exit_btnClick();
}
