// The cash receipts entry plug-in `rcptentry`: the ledger's payment form
// configured for receivables. The main form makes the module's error form
// when it is created.

#include "receivables/rcptentry/rcptentry_dm.h"
#include "receivables/rcptentry/rcptentry_frm.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/link/linku.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/regional.h"
#include "ui_rcptentry_frm.h"

// rcptentry_period_frm is the period form that the payment form gets through PeriodForm. It is
// translated together with the main form through OtherFormsToTranslate.
Trcptentry_dm* rcptentry_dm = nullptr;
Trcptentry_frm* rcptentry_frm = nullptr;
Tperiod_frm* rcptentry_period_frm = nullptr;

namespace {

// This config is both the main form's (PaymentConfig's Main) and, through its handler, the plug-in
// entry's. A change here reaches both.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("rcptentry"),
                              .helpContext = 206,
                              .handler = TModuleHandler::ThroughExit,
                              .editType = IsPaymentEditControl,
                              .navigateWhen = PaymentNavigationApplies,
                              .openBuild = TOpenTableBuild::B,
                              .quickLinkButton = QStringLiteral("SpeedButton3")};

// Each Lines entry is the number of one of this module's message lines, 3 to 18 here, one for each
// message the payment form can show.
TPaymentFormConfig PaymentConfig() {
  TPaymentFormConfig c;
  c.Main = kConfig;
  c.Profile = &ReceivablesPaymentProfile();
  c.Lines.ReferenceRequired = 3;
  c.Lines.AccountMissing = 4;
  c.Lines.UnknownParty = 5;
  c.Lines.TotalsDiffer = 6;
  c.Lines.ControlAccountWithoutParty = 7;
  c.Lines.NoPartyWithoutComment = 8;
  c.Lines.PeriodCaption = 9;
  c.Lines.PeriodCaptionAfterZero = 10;
  c.Lines.InvalidDate = 11;
  c.Lines.UnknownCurrency = 12;
  c.Lines.NoMailProgram = 13;
  c.Lines.BadEmail = 14;
  c.Lines.ReferenceTooLong = 15;
  c.Lines.OtherPartysDocument = 16;
  c.Lines.PaidMeanwhile = 17;
  c.Lines.ReferenceUsed = 18;
  // CheckBox1, the box that ModuleSetup relabels, is tied to the Nsf_cheque field. CheckBox2 is
  // the no-client box.
  c.PartyNameLabel = QStringLiteral("Client_Name");
  c.PartyEmailField = QStringLiteral("Cli_email");
  c.NoPartyBox = QStringLiteral("CheckBox2");
  c.FlagBoxes = {{QStringLiteral("CheckBox1"), QStringLiteral("Nsf_cheque")}};
  c.PartyTypeAhead = true;
  return c;
}

}  // namespace

Trcptentry_dm::Trcptentry_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("rcptentry_dm")); }
Trcptentry_dm::~Trcptentry_dm() = default;

// Only Cli, Glm, Ctrl and Periods, with the database, go to the payment form through
// PaymentTables. Car, Concil, the journal and the receipt tables do not.
void Trcptentry_dm::CreateTables() {
  Cli = AddTable(QStringLiteral("cli"));
  Car = AddTable(QStringLiteral("car"));
  Glm = AddTable(QStringLiteral("glm"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Periods = AddTable(QStringLiteral("Periods"));
  Concil = AddTable(QStringLiteral("concil"));
  Tjlh = AddTable(QStringLiteral("tjlh"));
  Tjld = AddTable(QStringLiteral("tjld"));
  CroriHdr = AddTable(QStringLiteral("crorihdr"));
  CroriDet = AddTable(QStringLiteral("croridet"));
}

// BindWidgets runs after setupUi, so the widgets named in PaymentConfig exist when it is called.
Trcptentry_frm::Trcptentry_frm() : TPaymentForm(PaymentConfig()), ui(std::make_unique<Ui::rcptentry_frm>()) {
  ui->setupUi(this);
  BindWidgets();
}

Trcptentry_frm::~Trcptentry_frm() = default;

QList<TModuleData*> Trcptentry_frm::DataModules() { return {rcptentry_dm}; }
QList<QWidget*> Trcptentry_frm::OtherFormsToTranslate() { return {rcptentry_period_frm}; }
Tperiod_frm* Trcptentry_frm::PeriodForm() const { return rcptentry_period_frm; }

TPaymentScreenTables Trcptentry_frm::PaymentTables() const {
  return {rcptentry_dm->Db(), rcptentry_dm->Cli, rcptentry_dm->Glm, rcptentry_dm->Ctrl, rcptentry_dm->Periods};
}

void Trcptentry_frm::ModuleSetup() {
  // "NSF check" with the international wording, unless the session is French.
  QString intl;
  ReadIntlFlag(intl);
  // The flag is compared without case, so "y" counts too.
  if (intl.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 && LinkSection.Language != 2)
    ui->CheckBox1->setText(QStringLiteral("NSF check"));
  // The relabelling is done before the base setup runs.
  TPaymentForm::ModuleSetup();
}

// The period form is registered along with the main form, so PeriodForm and OtherFormsToTranslate
// have it set.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(rcptentry_dm)},
                          .forms = {Form(rcptentry_frm), Form(rcptentry_period_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
