// A module built only for the tests of the main-form base and the
// data-aware controls: one form with each control over the items table.

#include "runtime/link/plugin_entry.h"
#include "tests/runtime/forms/sample/hbsample_dm.h"
#include "tests/runtime/forms/sample/hbsample_frm.h"
#include "ui_hbsample_frm.h"

// ModuleSetup and DataModules dereference hbsample_dm and use the value it holds, so it must be
// set before they run.
Thbsample_dm* hbsample_dm = nullptr;
Thbsample_frm* hbsample_frm = nullptr;

namespace {

// Shared by the form's constructor and the plugin entry, which passes its handler on to RunPlugin.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("hbsample"), .helpContext = 611};

}  // namespace

Thbsample_dm::Thbsample_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("hbsample_dm")); }
Thbsample_dm::~Thbsample_dm() = default;

// Registers the two data sources under the table names "items" and "currencies".
void Thbsample_dm::CreateTables() {
  AddTable(QStringLiteral("items"), Items);
  AddTable(QStringLiteral("currencies"), Currencies);
}

// setupUi must run here, because ModuleSetup reads the widgets that it creates through ui_.
Thbsample_frm::Thbsample_frm() : TModuleMainForm(kConfig), ui_(std::make_unique<Ui::hbsample_frm>()) {
  ui_->setupUi(this);
}

Thbsample_frm::~Thbsample_frm() = default;

QList<TModuleData*> Thbsample_frm::DataModules() { return {hbsample_dm}; }

// Every control is bound to Items. The two lookup controls also take Currencies as the list they
// choose from.
void Thbsample_frm::ModuleSetup() {
  TDataSource* items = hbsample_dm->Items;
  for (auto* e : {ui_->Code_edt, ui_->Name_edt, ui_->Price_edt, ui_->Since_edt}) e->SetDataSource(items);
  ui_->Active_chk->SetDataSource(items);
  ui_->Kind_cmb->SetDataSource(items);
  ui_->Colour_lst->SetDataSource(items);
  ui_->Notes_mem->SetDataSource(items);
  ui_->Name_txt->SetDataSource(items);
  ui_->DBNavigator1->SetDataSource(items);
  ui_->DBGrid1->SetDataSource(items);
  ui_->Curr_lcb->SetDataSource(items);
  ui_->Curr_lcb->SetListSource(hbsample_dm->Currencies);
  ui_->Curr_llb->SetDataSource(items);
  ui_->Curr_llb->SetListSource(hbsample_dm->Currencies);
}

// Hands the data module, the form and the handler from kConfig to RunPlugin and returns its
// result.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(hbsample_dm)},
                          .forms = {Form(hbsample_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
