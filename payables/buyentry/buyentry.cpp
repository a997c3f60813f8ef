// The purchases entry plug-in `buyentry`: the ledger's entry form
// configured for payables.

#include "payables/buyentry/buyentry_dm.h"
#include "payables/buyentry/buyentry_frm.h"
#include "payables/common/payables_profile.h"
#include "runtime/link/plugin_entry.h"
#include "ui_buyentry_frm.h"

// The plug-in's three instances, null here. The entry point passes them to RunPlugin, and the
// form's overrides below read these globals rather than keeping pointers of their own.
Tbuyentry_dm* buyentry_dm = nullptr;
Tbuyentry_frm* buyentry_frm = nullptr;
Tperiod_frm* buyentry_period_frm = nullptr;

namespace {

// One configuration serves both the entry form (as EntryConfig's Main) and the plug-in entry (its
// handler), so the module code and help context 304 cannot differ between them.
const TMainFormConfig kConfig{
    .moduleCode = QStringLiteral("buyentry"), .helpContext = 304, .openBuild = TOpenTableBuild::B};

// Builds a fresh configuration on each call. It is evaluated in the form constructor's initializer
// list, before the UI exists.
TEntryFormConfig EntryConfig() {
  TEntryFormConfig c;
  c.Main = kConfig;
  c.Profile = &PayablesProfile();
  // The message lines of buyentry.lang are the defaults of TEntryMessages.
  c.PartyLabels = {QStringLiteral("SupName_lbl"), QStringLiteral("SupAdr1_lbl"), QStringLiteral("SupAdr2_lbl"),
                   QStringLiteral("SupCity_lbl"), QStringLiteral("SupProv_lbl")};
  // Pairs by position with PartyLabels: SupName_lbl shows Sup_name, SupAdr1_lbl shows Sup_adr1,
  // and so on. Both lists must keep five entries in the same order.
  c.PartyLabelFields = {QStringLiteral("Sup_name"), QStringLiteral("Sup_adr1"), QStringLiteral("Sup_adr2"),
                        QStringLiteral("Sup_city"), QStringLiteral("Sup_prov")};
  c.PartyEmailField = QStringLiteral("Sup_email");
  c.PartyDueDaysField = QStringLiteral("Sup_du_days");
  c.PlainPeriodZero = true;
  c.ChangePeriodOnZero = false;
  c.PurchasesFieldRules = true;
  return c;
}

}  // namespace

Tbuyentry_dm::Tbuyentry_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("buyentry_dm")); }
Tbuyentry_dm::~Tbuyentry_dm() = default;

void Tbuyentry_dm::CreateTables() {
  Sup = AddTable(QStringLiteral("sup"));
  // A second table object on the same `sup` table, so it can be positioned independently of Sup.
  Sup2 = AddTable(QStringLiteral("sup"));
  Glm = AddTable(QStringLiteral("glm"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Cap = AddTable(QStringLiteral("cap"));
  Periods = AddTable(QStringLiteral("Periods"));
  Tjlh = AddTable(QStringLiteral("tjlh"));
  Tjld = AddTable(QStringLiteral("tjld"));
  Apori = AddTable(QStringLiteral("apori"));
}

Tbuyentry_frm::Tbuyentry_frm() : TEntryForm(EntryConfig()), ui(std::make_unique<Ui::buyentry_frm>()) {
  // setupUi must run before BindWidgets so the widgets it binds exist.
  ui->setupUi(this);
  BindWidgets();
}

Tbuyentry_frm::~Tbuyentry_frm() = default;

QList<TModuleData*> Tbuyentry_frm::DataModules() { return {buyentry_dm}; }
QList<QWidget*> Tbuyentry_frm::OtherFormsToTranslate() { return {buyentry_period_frm}; }
Tperiod_frm* Tbuyentry_frm::PeriodForm() const { return buyentry_period_frm; }

// The values are positional in TEntryTables. Tjlh and Tjld are opened by CreateTables but are not
// handed to the entry form here.
TEntryTables Tbuyentry_frm::EntryTables() const {
  return {buyentry_dm->Db(), buyentry_dm->Sup,  buyentry_dm->Sup2,    buyentry_dm->Glm,
          buyentry_dm->Ctrl, buyentry_dm->Cap,  buyentry_dm->Periods, buyentry_dm->Apori};
}

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(buyentry_dm)},
                          .forms = {Form(buyentry_frm), Form(buyentry_period_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
