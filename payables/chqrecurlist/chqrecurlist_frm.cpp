/*
 * The main form of the recurring cheque list: it gathers the bank account from the combo and the
 * supplier range from two lookup edits. Print, Preview and Export each check the chosen bank
 * through ChosenBank, then hand RunReport to the shared print, preview or export helper. RunReport
 * builds the heading and selection and lets the report form run the helper's action with the
 * buttons disabled. banks_ is filled in ModuleSetup and indexed by the combo's current index.
 */
#include "payables/chqrecurlist/chqrecurlist_frm.h"

#include <QComboBox>
#include <QDate>

#include "outside/sheetbridge/export_dialog.h"
#include "payables/chqrecurlist/chqrecurlist_qrfrm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/regional.h"
#include "ui_chqrecurlist_frm.h"

extern Tchqrecurlist_dm* chqrecurlist_dm;
extern Tchqrecurlist_qrfrm* chqrecurlist_qrfrm;

namespace {

TMainFormConfig ListConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("chqrecurlist");
  c.helpContext = 317;
  c.quickLinkButton.clear();
  return c;
}

// Message line 0: the control record names no bank account of the ledger.
constexpr int kNoBankLine = 0;

const QString kUsTitle = QStringLiteral("List of recurring checks");

}  // namespace

Tchqrecurlist_frm::Tchqrecurlist_frm() : TModuleMainForm(ListConfig()), ui(std::make_unique<Ui::chqrecurlist_frm>()) {
  ui->setupUi(this);
  // Each supplier lookup edit opens its pick list from its own button.
  ui->FromSupplier->PickFrom(ui->BitBtn1);
  ui->Tosupplier->PickFrom(ui->BitBtn2);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->SpeedButton1, &QPushButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
}

Tchqrecurlist_frm::~Tchqrecurlist_frm() = default;

QList<TModuleData*> Tchqrecurlist_frm::DataModules() { return {chqrecurlist_dm}; }

QList<QWidget*> Tchqrecurlist_frm::OtherFormsToTranslate() { return {chqrecurlist_qrfrm}; }

bool Tchqrecurlist_frm::UsWording() const {
  QString intl;
  ReadIntlFlag(intl);
  // Case-insensitive "Y" together with language 1 selects the US title.
  return intl.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 && LinkSection.Language == 1;
}

void Tchqrecurlist_frm::ModuleSetup() {
  Table& ctrl = *chqrecurlist_dm->Ctrl;
  ctrl.First();
  banks_ = BankAccounts(ctrl, *chqrecurlist_dm->Glm);
  ui->ComboBox1->clear();
  for (const TBankAccount& b : banks_) ui->ComboBox1->addItem(b.Description);
  // With no bank account the combo shows nothing (-1), so ChosenBank later shows the no-bank
  // message.
  ui->ComboBox1->setCurrentIndex(banks_.isEmpty() ? -1 : 0);
  InitCurrenciesFromCtrl(ctrl);
  if (UsWording()) setWindowTitle(kUsTitle);
  ui->FromSupplier->setFocus();
}

const TBankAccount* Tchqrecurlist_frm::ChosenBank() {
  const int i = ui->ComboBox1->currentIndex();
  // The returned pointer points into banks_ and stays valid as long as the list is not rebuilt.
  if (i >= 0 && i < banks_.size()) return &banks_[i];
  MessageDlg(MessageLine(kNoBankLine), TMsgKind::Information, mbOK, this);
  return nullptr;
}

void Tchqrecurlist_frm::RunReport(const TBankAccount& bank, const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  struct TButtonsBack {
    Tchqrecurlist_frm* form;
    // The destructor re-enables the buttons on a normal return or an exception alike.
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  TChequeReportHeading heading;
  heading.UserName = LinkSection.UserDisplayName;
  heading.CompanyName = LinkSection.CompanyName;
  heading.Today = QDate::currentDate();
  // The US title is set only with US wording; otherwise the heading keeps the report form's own
  // title.
  if (UsWording()) heading.Title = kUsTitle;
  // Both supplier codes are trimmed; an empty side leaves that end of the range open.
  const TRecurringChequeSelection selection{bank, ui->FromSupplier->text().trimmed(), ui->Tosupplier->text().trimmed()};
  chqrecurlist_qrfrm->Run(*chqrecurlist_dm->Db(), selection, heading, action);
}

void Tchqrecurlist_frm::Button1Click() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  PrintChosenReport([&](const auto& action) { RunReport(*bank, action); }, ui->PrintDialog_chk->isChecked(), this);
}

void Tchqrecurlist_frm::Button2Click() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  PreviewChosenReport([&](const auto& action) { RunReport(*bank, action); }, this);
}

void Tchqrecurlist_frm::ExportButtonClick() {
  const TBankAccount* bank = ChosenBank();
  if (!bank) return;
  // The form closes only when the export reports success.
  if (ExportChosenReport([&](const auto& action) { RunReport(*bank, action); })) Exit_btnClick();
}
