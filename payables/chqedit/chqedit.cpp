// The cheque entry editing plug-in `chqedit`: the cheque editor's window
// configured for the pending cheque list.

#include "payables/chqedit/chqedit_dm.h"
#include "payables/chqedit/chqedit_frm.h"
#include "runtime/link/plugin_entry.h"
#include "ui_chqedit_frm.h"
#include "ui_chqedit_frm2.h"

// These start null. Sources, Db and DataModules dereference chqedit_dm, and ModuleSetup hands
// chqedit_frm2 to the editor, so all of them must be set before the form is used.
Tchqedit_dm* chqedit_dm = nullptr;
Tchqedit_frm* chqedit_frm = nullptr;
Tchqedit_frm2* chqedit_frm2 = nullptr;

namespace {

// Gives the main form its module code, help context and quick-link button, the pending cheques'
// policy, and the caption for US wording.
TChequeEditFormConfig ChequeEditConfig() {
  TChequeEditFormConfig c;
  c.Main = TMainFormConfig{.moduleCode = QStringLiteral("chqedit"),
                           .helpContext = 309,
                           .quickLinkButton = QStringLiteral("SpeedButton3")};
  c.Policy = PendingChequePolicy();
  c.UsCaption = QStringLiteral("Edit check entries");
  return c;
}

}  // namespace

Tchqedit_dm::Tchqedit_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("chqedit_dm")); }
Tchqedit_dm::~Tchqedit_dm() = default;

// BindWidgets runs only after setupUi, so the widgets it binds already exist.
Tchqedit_frm::Tchqedit_frm() : TChequeEditForm(ChequeEditConfig()), ui(std::make_unique<Ui::chqedit_frm>()) {
  ui->setupUi(this);
  BindWidgets();
}

Tchqedit_frm::~Tchqedit_frm() = default;

QList<TModuleData*> Tchqedit_frm::DataModules() { return {chqedit_dm}; }
QList<QWidget*> Tchqedit_frm::OtherFormsToTranslate() { return {chqedit_frm2}; }
TChequeEditSources Tchqedit_frm::Sources() const { return {*chqedit_dm->apchqh_Source, *chqedit_dm->apchqdtmp_Source}; }
Database& Tchqedit_frm::Db() const { return *chqedit_dm->Db(); }

// The picker is set before the base set-up runs, so that set-up already has it.
void Tchqedit_frm::ModuleSetup() {
  SetPicker(chqedit_frm2);
  TChequeEditForm::ModuleSetup();
}

Tchqedit_frm2::Tchqedit_frm2() : ui(std::make_unique<Ui::chqedit_frm2>()) {
  ui->setupUi(this);
  BindWidgets();
}

Tchqedit_frm2::~Tchqedit_frm2() = default;

// Lists the one data module and both forms with the standard handler, and turns on the date masks.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(chqedit_dm)},
                          .forms = {Form(chqedit_frm), Form(chqedit_frm2)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard),
                          .maskEditDateMasks = true});
}
