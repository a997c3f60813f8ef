/*
 * Builds the client labels' window on the shared label form under the client profile. Both the
 * layout and the client data come from the one data module, and export goes through the
 * chosen-report export.
 */
#include "receivables/custlabels/custlabels_frm.h"

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/common/client_labels.h"
#include "receivables/custlabels/custlabels_dm.h"
#include "ui_custlabels_frm.h"

Tcustlabels_frm::Tcustlabels_frm() : TLabelForm(ClientLabelProfile()), ui(std::make_unique<Ui::custlabels_frm>()) {
  ui->setupUi(this);
  // Pairs each selection edit, by object name, with the search button beside it.
  WireLabelForm({{"FromClient", "Search_btn1"},
                 {"ToClient", "Search_btn2"},
                 {"FromSalesman", "Search_btn3"},
                 {"ToSalesman", "Search_btn4"},
                 {"Terr", "BitBtn3"}});
}

Tcustlabels_frm::~Tcustlabels_frm() = default;

QList<TModuleData*> Tcustlabels_frm::DataModules() { return {custlabels_dm}; }
TModuleData* Tcustlabels_frm::LayoutData() const { return custlabels_dm; }
TModuleData* Tcustlabels_frm::PartyData() const { return custlabels_dm; }
bool Tcustlabels_frm::ExportLabels(const TChosenReportRun& run) { return ExportChosenReport(run); }
