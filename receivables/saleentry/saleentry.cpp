// The sales and adjustments entry plug-in `saleentry`: the ledger's entry
// form configured for receivables.

#include "receivables/common/receivables_profile.h"
#include "receivables/saleentry/saleentry_dm.h"
#include "receivables/saleentry/saleentry_frm.h"
#include "runtime/link/plugin_entry.h"
#include "ui_saleentry_frm.h"

Tsaleentry_dm* saleentry_dm = nullptr;
Tsaleentry_frm* saleentry_frm = nullptr;
Tperiod_frm* saleentry_period_frm = nullptr;

namespace {

// Only the code, the help context and the open build are set. The handler stays at its default and
// is the one the plug-in entry uses.
const TMainFormConfig kConfig{
    .moduleCode = QStringLiteral("saleentry"), .helpContext = 205, .openBuild = TOpenTableBuild::B};

// Each message field is the number of a line of saleentry.lang. Two numbers that collide would
// show the wrong text.
TEntryFormConfig EntryConfig() {
  TEntryFormConfig c;
  c.Main = kConfig;
  c.Profile = &ReceivablesProfile();
  // The message lines of saleentry.lang.
  TEntryMessages& m = c.Lines;
  m.InvoiceExists = 0;
  m.NoSuchInvoice = 1;
  m.PartyOnHold = 2;
  m.TotalsDiffer = 3;
  m.ControlOnDirect = 4;
  m.InvoiceRequired = 5;
  m.ReferenceRequired = 6;
  m.UnknownParty = 7;
  m.DirectWithoutComments = 8;
  m.AccountNotInChart = 9;
  m.CreditOnControl = 10;
  m.DebitOnControl = 11;
  m.PeriodCaption = 12;
  m.PeriodCaptionAfterZero = 13;
  m.InvalidDates = 14;
  m.InvalidAmount = 15;
  m.UnknownCurrency = 16;
  // UnknownOrder gets -1, outside the 0 to 19 that the other messages use.
  m.UnknownOrder = -1;
  m.TransactionPosted = 17;
  m.NoMailProgram = 18;
  m.BadEmail = 19;
  // PartyLabels and PartyLabelFields are listed in matching order, CliName_lbl with Cli_name
  // through CliProv_lbl with Cli_prov. Both lists must keep the same length and order.
  c.PartyLabels = {QStringLiteral("CliName_lbl"), QStringLiteral("CliAdr1_lbl"), QStringLiteral("CliAdr2_lbl"),
                   QStringLiteral("CliCity_lbl"), QStringLiteral("CliProv_lbl")};
  c.PartyLabelFields = {QStringLiteral("Cli_name"), QStringLiteral("Cli_adr1"), QStringLiteral("Cli_adr2"),
                        QStringLiteral("Cli_city"), QStringLiteral("Cli_prov")};
  c.PartyEmailField = QStringLiteral("Cli_email");
  c.PartyDueDaysField = QStringLiteral("Cli_du_days");
  c.PlainPeriodZero = false;
  c.ChangePeriodOnZero = true;
  c.PurchasesFieldRules = false;
  return c;
}

}  // namespace

Tsaleentry_dm::Tsaleentry_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("saleentry_dm")); }
Tsaleentry_dm::~Tsaleentry_dm() = default;

// Cli and Cli2 are two cursors on the same cli table. EntryTables hands all of these except Tjlh
// and Tjld to the entry form.
void Tsaleentry_dm::CreateTables() {
  Cli = AddTable(QStringLiteral("cli"));
  Cli2 = AddTable(QStringLiteral("cli"));
  Glm = AddTable(QStringLiteral("glm"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Car = AddTable(QStringLiteral("car"));
  Periods = AddTable(QStringLiteral("Periods"));
  Tjlh = AddTable(QStringLiteral("tjlh"));
  Tjld = AddTable(QStringLiteral("tjld"));
  Arori = AddTable(QStringLiteral("arori"));
}

// BindWidgets runs after setupUi, so the labels named in EntryConfig exist when it is called.
Tsaleentry_frm::Tsaleentry_frm() : TEntryForm(EntryConfig()), ui(std::make_unique<Ui::saleentry_frm>()) {
  ui->setupUi(this);
  BindWidgets();
}

Tsaleentry_frm::~Tsaleentry_frm() = default;

QList<TModuleData*> Tsaleentry_frm::DataModules() { return {saleentry_dm}; }
QList<QWidget*> Tsaleentry_frm::OtherFormsToTranslate() { return {saleentry_period_frm}; }
Tperiod_frm* Tsaleentry_frm::PeriodForm() const { return saleentry_period_frm; }

// The order must be the one TEntryTables declares: the database, Cli, Cli2, Glm, Ctrl, Car,
// Periods, Arori.
TEntryTables Tsaleentry_frm::EntryTables() const {
  return {saleentry_dm->Db(),   saleentry_dm->Cli, saleentry_dm->Cli2,    saleentry_dm->Glm,
          saleentry_dm->Ctrl,   saleentry_dm->Car, saleentry_dm->Periods, saleentry_dm->Arori};
}

// The period form is registered alongside the main form, so PeriodForm returns it set.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(saleentry_dm)},
                          .forms = {Form(saleentry_frm), Form(saleentry_period_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
