#include "receivables/custlabels/custlabels_frm.h"

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/common/client_labels.h"
#include "receivables/custlabels/custlabels_dm.h"
#include "runtime/forms/lookup_edit.h"
#include "ui_custlabels_frm.h"

Tcustlabels_frm::Tcustlabels_frm() : TLabelForm(ClientLabelProfile()), ui(std::make_unique<Ui::custlabels_frm>()) {
  ui->setupUi(this);
  ui->FromClient->PickFrom(ui->Search_btn1);
  ui->ToClient->PickFrom(ui->Search_btn2);
  ui->FromSalesman->PickFrom(ui->Search_btn3);
  ui->ToSalesman->PickFrom(ui->Search_btn4);
  ui->Terr->PickFrom(ui->BitBtn3);
  WireLabelForm();
}

Tcustlabels_frm::~Tcustlabels_frm() = default;

QList<TModuleData*> Tcustlabels_frm::DataModules() { return {custlabels_dm}; }
TModuleData* Tcustlabels_frm::LayoutData() const { return custlabels_dm; }
TModuleData* Tcustlabels_frm::PartyData() const { return custlabels_dm; }
bool Tcustlabels_frm::ExportLabels(const TChosenReportRun& run) { return ExportChosenReport(run); }
