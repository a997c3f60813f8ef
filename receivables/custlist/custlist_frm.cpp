/*
 * Runs the list of clients. The form reads the selection, the order and the list choice from its
 * widgets. Print, Preview and Export each hand RunChosenReport to a shared runner, which calls it
 * back with the action to apply. RunChosenReport sets the header on the detailed or the summary
 * report, opens that report on the company database for the selection, and keeps the buttons
 * disabled for the run. ModuleSetup writes into the detailed report, so that report must exist
 * before it runs.
 */
#include "receivables/custlist/custlist_frm.h"

#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/custlist/custlist_qrfrm.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/regional.h"
#include "ui_custlist_frm.h"

// Defined by the plug-in entry, which registers the data module and the three forms; they are null
// until then.
extern Tcustlist_dm* custlist_dm;
extern Tcustlist_qrfrm* custlist_qrfrm;
extern Tcustlist_qrfrm_2* custlist_qrfrm_2;

namespace {

// The Enter key also stops on the radio groups: on the checked button of
// each, as on one control.
bool IsEditTypeOrRadio(const QWidget* w) {
  // qobject_cast returns null for any widget that is not a radio button, so only the checked radio
  // of a group counts and its unchecked siblings are passed over.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return IsEditTypeControl(w) || (radio && radio->isChecked());
}

TMainFormConfig ListConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("custlist");
  c.helpContext = 203;
  c.editType = IsEditTypeOrRadio;
  c.statusBarWhenEmpty = true;
  c.quickLinkButton.clear();
  return c;
}

}  // namespace

Tcustlist_frm::Tcustlist_frm() : TModuleMainForm(ListConfig()), ui(std::make_unique<Ui::custlist_frm>()) {
  ui->setupUi(this);
  ui->FromClient->PickFrom(ui->Search_btn1);
  ui->ToClient->PickFrom(ui->Search_btn2);
  ui->FromSalesman->PickFrom(ui->Search_btn3);
  ui->ToSalesman->PickFrom(ui->Search_btn4);
  ui->Terr->PickFrom(ui->BitBtn3);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
}

Tcustlist_frm::~Tcustlist_frm() = default;

QList<TModuleData*> Tcustlist_frm::DataModules() { return {custlist_dm}; }

QList<QWidget*> Tcustlist_frm::OtherFormsToTranslate() { return {custlist_qrfrm, custlist_qrfrm_2}; }

void Tcustlist_frm::ModuleSetup() {
  QString intl;
  ReadIntlFlag(intl);
  // Either case of "y" switches on the international wording; any other value, empty included,
  // keeps the default captions.
  if (intl == QLatin1String("y") || intl == QLatin1String("Y"))
    custlist_qrfrm->UseInternationalWording(LinkSection.Language);
  ui->FromClient->setFocus();
  custlist_qrfrm->CompanyLabel->SetCaption(LinkSection.CompanyName);
}

TClientListSelection Tcustlist_frm::Selection() const {
  return {ui->FromClient->text(), ui->ToClient->text(), ui->FromSalesman->text(), ui->ToSalesman->text(),
          ui->Terr->text()};
}

TClientListOrder Tcustlist_frm::Order() const {
  return ui->OrderSalesrep->isChecked() ? TClientListOrder::Salesrep : TClientListOrder::Clients;
}

TClientListReport* Tcustlist_frm::ChosenReport() const {
  if (ui->Summary->isChecked()) return custlist_qrfrm_2;
  return custlist_qrfrm;
}

void Tcustlist_frm::RunChosenReport(const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  // The guard's destructor re-enables the buttons on every exit, including when Run or the action
  // throws.
  struct TButtonsBack {
    Tcustlist_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  TClientListReport* report = ChosenReport();
  report->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
  // Selection and Order are read at the moment of the run, so each click uses the widgets' current
  // values.
  report->Run(*custlist_dm->Db(), Selection(), Order(), action);
}

void Tcustlist_frm::Button1Click() {
  PrintChosenReport([this](const auto& action) { RunChosenReport(action); }, ui->PrintDialog->isChecked(), this);
}

void Tcustlist_frm::Button2Click() {
  PreviewChosenReport([this](const auto& action) { RunChosenReport(action); }, this);
}

void Tcustlist_frm::ExportButtonClick() {
  // The module closes only when the export reports success; a cancelled or failed export leaves
  // the form open.
  if (ExportChosenReport([this](const auto& action) { RunChosenReport(action); })) Exit_btnClick();
}
