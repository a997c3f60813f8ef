// The recurring cheque entries plug-in `chqrecur`: the cheque editor's
// window configured for the recurring cheques.

#include "payables/chqrecur/chqrecur_dm.h"
#include "payables/chqrecur/chqrecur_frm.h"
#include "runtime/link/plugin_entry.h"
#include "ui_chqrecur_frm.h"

Tchqrecur_dm* chqrecur_dm = nullptr;
Tchqrecur_frm* chqrecur_frm = nullptr;

namespace {

// The cheque editor's configuration for recurring cheques: its module code and help context, the
// quick link on SpeedButton3, the recurring policy, and the caption used with US wording.
TChequeEditFormConfig RecurringChequeConfig() {
  TChequeEditFormConfig c;
  c.Main = TMainFormConfig{.moduleCode = QStringLiteral("chqrecur"),
                           .helpContext = 316,
                           .quickLinkButton = QStringLiteral("SpeedButton3")};
  c.Policy = RecurringChequePolicy();
  c.UsCaption = QStringLiteral("Recurring check entries");
  return c;
}

}  // namespace

Tchqrecur_dm::Tchqrecur_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("chqrecur_dm")); }
Tchqrecur_dm::~Tchqrecur_dm() = default;

Tchqrecur_frm::Tchqrecur_frm() : TChequeEditForm(RecurringChequeConfig()), ui(std::make_unique<Ui::chqrecur_frm>()) {
  ui->setupUi(this);
  // Runs after setupUi, so the editor binds widgets that already exist.
  BindWidgets();
}

Tchqrecur_frm::~Tchqrecur_frm() = default;

QList<TModuleData*> Tchqrecur_frm::DataModules() { return {chqrecur_dm}; }
// The header source and the lines' copy source both come from the data module, so the global
// chqrecur_dm must be set before the editor asks for them.
TChequeEditSources Tchqrecur_frm::Sources() const { return {*chqrecur_dm->recchqh_Source, *chqrecur_dm->apchqdtmp_Source}; }
Database& Tchqrecur_frm::Db() const { return *chqrecur_dm->Db(); }

// Registers the data module and the form under the standard handler, with masked date fields.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(chqrecur_dm)},
                          .forms = {Form(chqrecur_frm)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard),
                          .maskEditDateMasks = true});
}
