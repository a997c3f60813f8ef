// The cash disbursements entry plug-in `disbentry`: the ledger's payment
// form configured for payables. The main form makes the module's error
// form when it is created.

#include "payables/disbentry/disbentry_dm.h"
#include "payables/disbentry/disbentry_frm.h"
#include "payables/common/payables_profile.h"
#include "runtime/link/plugin_entry.h"
#include "ui_disbentry_frm.h"

// The module's instances, handed to RunPlugin below through DataModule and Form; the form's
// overrides read them, so they must be set before those overrides run.
Tdisbentry_dm* disbentry_dm = nullptr;
Tdisbentry_frm* disbentry_frm = nullptr;
Tperiod_frm* disbentry_period_frm = nullptr;

namespace {

// This one configuration feeds both the form, through PaymentConfig, and the plug-in entry's
// handler, so the two always agree.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("disbentry"),
                              .helpContext = 305,
                              .handler = TModuleHandler::ThroughExit,
                              .editType = IsPaymentEditControl,
                              .navigateWhen = PaymentNavigationApplies,
                              .openBuild = TOpenTableBuild::B,
                              .quickLinkButton = QStringLiteral("SpeedButton3")};

TPaymentFormConfig PaymentConfig() {
  TPaymentFormConfig c;
  c.Main = kConfig;
  // The payment engine works through this profile: journals, distribution, documents and note
  // types all come from it.
  c.Profile = &PayablesPaymentProfile();
  // The message lines of disbentry.lang are the defaults of TPaymentMessages.
  c.PartyNameLabel = QStringLiteral("Supplier_Name");
  c.PartyEmailField = QStringLiteral("Sup_email");
  return c;
}

}  // namespace

Tdisbentry_dm::Tdisbentry_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("disbentry_dm")); }
Tdisbentry_dm::~Tdisbentry_dm() = default;

// The module opens only these four tables itself; the payment engine builds the work tables.
void Tdisbentry_dm::CreateTables() {
  Sup = AddTable(QStringLiteral("sup"));
  Glm = AddTable(QStringLiteral("glm"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Periods = AddTable(QStringLiteral("Periods"));
}

// setupUi must run before BindWidgets, because BindWidgets binds to the widgets that setupUi
// creates.
Tdisbentry_frm::Tdisbentry_frm() : TPaymentForm(PaymentConfig()), ui(std::make_unique<Ui::disbentry_frm>()) {
  ui->setupUi(this);
  BindWidgets();
}

Tdisbentry_frm::~Tdisbentry_frm() = default;

QList<TModuleData*> Tdisbentry_frm::DataModules() { return {disbentry_dm}; }
QList<QWidget*> Tdisbentry_frm::OtherFormsToTranslate() { return {disbentry_period_frm}; }
Tperiod_frm* Tdisbentry_frm::PeriodForm() const { return disbentry_period_frm; }

// The members go in this order: the database, the supplier file, the chart, the control record and
// the period names.
TPaymentScreenTables Tdisbentry_frm::PaymentTables() const {
  return {disbentry_dm->Db(), disbentry_dm->Sup, disbentry_dm->Glm, disbentry_dm->Ctrl, disbentry_dm->Periods};
}

// The maskEditDateMasks option is turned on for this plug-in.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(disbentry_dm)},
                          .forms = {Form(disbentry_frm), Form(disbentry_period_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
