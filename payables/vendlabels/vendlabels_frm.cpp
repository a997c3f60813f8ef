/*
 * Connects the supplier label window to its two data modules: the label layout comes from the
 * data-root module and the suppliers from the company module. Exports go through the spreadsheet
 * bridge's chosen-report export, and the result of that export is passed back unchanged.
 */
#include "payables/vendlabels/vendlabels_frm.h"

#include "outside/sheetbridge/export_dialog.h"
#include "payables/common/supplier_labels.h"
#include "payables/vendlabels/vendlabels_dm.h"
#include "ui_vendlabels_frm.h"

Tvendlabels_frm::Tvendlabels_frm() : TLabelForm(SupplierLabelProfile()), ui(std::make_unique<Ui::vendlabels_frm>()) {
  ui->setupUi(this);
  WireLabelForm({{"FromSupplier", "Search_btn1"}, {"ToSupplier", "search_btn2"}, {"Terr", "BitBtn3"}});
}

Tvendlabels_frm::~Tvendlabels_frm() = default;

QList<TModuleData*> Tvendlabels_frm::DataModules() { return {vendlabels_dm, vendlabels_company_dm}; }
TModuleData* Tvendlabels_frm::LayoutData() const { return vendlabels_dm; }
TModuleData* Tvendlabels_frm::PartyData() const { return vendlabels_company_dm; }
bool Tvendlabels_frm::ExportLabels(const TChosenReportRun& run) { return ExportChosenReport(run); }
