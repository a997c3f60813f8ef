// The client maintenance plug-in `custmaint`: the maintenance engine
// (ledger/maint.h) configured for clients, on a form of three pages.

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "ledger/maint_form.h"
#include "receivables/common/client_maint.h"
#include "receivables/custmaint/custmaint_dm.h"
#include "receivables/custmaint/custmaint_frm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_custmaint_frm.h"

// Module-wide instances shared by the form and the plug-in entry. MaintEngine, StopMaintenance and
// the navigateWhen check test custmaint_dm for null, but ModuleSetup and SetFromPicker dereference
// it without a check.
Tcustmaint_dm* custmaint_dm = nullptr;
Tcustmaint_root_dm* custmaint_root_dm = nullptr;
Tcustmaint_frm* custmaint_frm = nullptr;

using namespace ClientMaint;

namespace {

// The navigateWhen check tests each link in turn, so a data module or database that does not exist
// yet counts as no open change rather than being dereferenced.
TMainFormConfig CustMaintConfig() {
  TMainFormConfig c{.moduleCode = QStringLiteral("custmaint"), .helpContext = 201};
  // Enter moves to the next control only while a change is open.
  c.navigateWhen = [] { return custmaint_dm && custmaint_dm->Db() && custmaint_dm->Db()->InTransaction(); };
  return c;
}

// The terms code as typed: text that is not a number counts as 0.
class TTermsField : public TFieldBinding {
 public:
  using TFieldBinding::TFieldBinding;
  // Blank text goes to the base binding as typed, untrimmed. Any other text is trimmed and stored
  // as an integer, so " 30 " stores 30 and "net 30" stores 0. Nothing is stored when the binding
  // has no field.
  void SetText(const QString& text) override {
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    if (text.trimmed().isEmpty())
      TFieldBinding::SetText(text);
    else if (TField* f = Field())
      f->SetAsInteger(ok ? code : 0);
  }
};

}  // namespace

// ---------------------------------------------------------------- data modules

Tcustmaint_root_dm::Tcustmaint_root_dm(QObject* owner) : TModuleData(owner, TDataFolder::DataRoot) {
  setObjectName(QStringLiteral("custmaint_root_dm"));
}
Tcustmaint_root_dm::~Tcustmaint_root_dm() = default;

// Both tables are opened in the data root rather than the company folder, and StartMaintenance
// passes them to ClientMaintProfile.
void Tcustmaint_root_dm::CreateTables() {
  Arterms_table = AddTable(QStringLiteral("arterms"));
  territory = AddTable(QStringLiteral("arterr"));
}

// Binds the four date fields and Cli_terms to clidatasource by name. Cli_terms goes through
// TTermsField, so typed terms that are not a number become 0.
Tcustmaint_dm::Tcustmaint_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("custmaint_dm"));
  for (const char* date : {"Cli_date_created", "Cli_date_last_sale", "Cli_date_last_pmt", "Cli_nsf_date"})
    new TDateField(clidatasource, QLatin1String(date));
  new TTermsField(clidatasource, QStringLiteral("Cli_terms"));
}
Tcustmaint_dm::~Tcustmaint_dm() = default;

// The engine is dropped first because it was built over *clidatasource and *Table2, and reopening
// the tables would leave it on the old cursors. Table1 and Table2 are two cursors on cli, so code
// and bill-to searches in Table2 do not move the record being edited through Table1.
void Tcustmaint_dm::CreateTables() {
  engine_.reset();
  Table1 = AddTable(QStringLiteral("cli"), clidatasource);
  Table2 = AddTable(QStringLiteral("cli"));
  Table3 = AddTable(QStringLiteral("ivctrl"));
  Table4 = AddTable(QStringLiteral("ctrl"));
  Table5 = AddTable(QStringLiteral("slsm"));
  glm_table = AddTable(QStringLiteral("glm"));
  fafrm1_table = AddTable(QStringLiteral("fafrm1"));
  car_table = AddTable(QStringLiteral("car"));
  carh_table = AddTable(QStringLiteral("carh"));
}

// Sets the ByClient index on car and carh before the profile receives them, builds the client
// profile over the shared tables and replaces any earlier engine. The returned reference stays
// valid until StopMaintenance or CreateTables resets engine_. After each scroll, a client whose
// screen shows a currency number switches the session currency to it.
TMaintEngine& Tcustmaint_dm::StartMaintenance(Tcustmaint_root_dm& root, const TClientMaintChoices& choices,
                                              const QString& intlFlag, TMaintWaitFactory wait,
                                              std::unique_ptr<TRetryErrors> errors) {
  car_table->SetIndexName(QStringLiteral("ByClient"));
  carh_table->SetIndexName(QStringLiteral("ByClient"));
  TMaintProfile profile = ClientMaintProfile(
      {Table4, glm_table, Table5, root.territory, root.Arterms_table, Table2, car_table, carh_table}, choices, intlFlag);
  profile.AfterScroll = [](TMaintEngine& e) {
    if (const std::optional<int> currency = e.ScreenValue(kCurrency)) SelectCurrency(*currency);
  };
  engine_ = std::make_unique<TMaintEngine>(std::move(profile), *clidatasource, *Table2, std::move(wait), std::move(errors));
  return *engine_;
}

// ---------------------------------------------------------------- form

Tcustmaint_frm::Tcustmaint_frm() : TMaintForm(CustMaintConfig()), ui(std::make_unique<Ui::custmaint_frm>()) {
  // Tags the exit, help, bill-to, account and navigator widgets with kMaintExitTag. ExitRuns reads
  // that tag, so moving from the bill-to or account fields onto any of these widgets skips the
  // field exit.
  ui->setupUi(this);
  for (QWidget* w : {static_cast<QWidget*>(ui->Exit_btn), static_cast<QWidget*>(ui->Help_btn),
                     static_cast<QWidget*>(ui->ChargeToBtn), static_cast<QWidget*>(ui->AccBtn1),
                     static_cast<QWidget*>(ui->AccBtn2), static_cast<QWidget*>(ui->AccBtn3),
                     static_cast<QWidget*>(ui->DBNavigator1)})
    w->setProperty("Tag", kMaintExitTag);
}

Tcustmaint_frm::~Tcustmaint_frm() = default;

QList<TModuleData*> Tcustmaint_frm::DataModules() { return {custmaint_dm, custmaint_root_dm}; }

// Null before the data module exists, and also between StopMaintenance and the next
// StartMaintenance.
TMaintEngine* Tcustmaint_frm::MaintEngine() const { return custmaint_dm ? custmaint_dm->Engine() : nullptr; }

void Tcustmaint_frm::StopMaintenance() {
  if (custmaint_dm) custmaint_dm->StopMaintenance();
}

// Only an Intl flag of Y, in either case, changes anything. French renames just the two tax check
// boxes, while other languages also get the state, zip code and NSF labels.
void Tcustmaint_frm::IntlWording() {
  QString intl;
  ReadIntlFlag(intl);
  if (intl.compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0) return;
  if (LinkSection.Language == 2) {
    ui->DBCheckBox1->setText(QStringLiteral("Charger taxe 1"));
    ui->DBCheckBox2->setText(QStringLiteral("Charger taxe 2"));
    return;
  }
  ui->Label6->setText(QStringLiteral("State"));
  ui->Label8->setText(QStringLiteral("Zip code"));
  ui->DBCheckBox1->setText(QStringLiteral("Charge tax 1"));
  ui->DBCheckBox2->setText(QStringLiteral("Charge tax 2"));
  ui->Label27->setText(QStringLiteral("Date last NSF check"));
}

// Order matters here: ctrl and ivctrl are put on their first record, and the currencies are loaded
// from ctrl, before the choices are read. ComboBox2's first designer text is read before that
// combo is cleared. Each combo item carries its choice number as data. StartMaintForm runs last,
// once choices_ is filled, because both the engine and the combo bindings take choices_ and its
// lists from this member.
void Tcustmaint_frm::ModuleSetup() {
  Tcustmaint_dm& dm = *custmaint_dm;
  IntlWording();
  QString intl;
  ReadIntlFlag(intl);
  dm.Table4->First();
  dm.Table3->First();
  InitCurrenciesFromCtrl(*dm.Table4);
  choices_.PriceLists = PriceListChoices(*dm.Table4, dm.Table3);
  choices_.Currencies = CurrencyChoices(*dm.Table4, ui->ComboBox2->itemText(0));
  ui->ComboBox1->clear();
  for (const TNumberedChoice& c : choices_.PriceLists) ui->ComboBox1->addItem(c.Text, c.Number);
  ui->ComboBox2->clear();
  for (const TNumberedChoice& c : choices_.Currencies) ui->ComboBox2->addItem(c.Text, c.Number);
  // Every invoice format; the table is not needed afterwards.
  ui->Format->clear();
  for (dm.fafrm1_table->First(); !dm.fafrm1_table->Eof(); dm.fafrm1_table->Next())
    ui->Format->addItem(dm.fafrm1_table->FieldByName(QStringLiteral("Name")).AsString());
  dm.fafrm1_table->Close();

  connect(ui->SalesrepBtn, &QToolButton::clicked, this, GuardedSlot([this] { PickSalesrep(); }));
  connect(ui->TerrBtn, &QToolButton::clicked, this, GuardedSlot([this] { PickTerritory(); }));
  connect(ui->TermsBtn, &QToolButton::clicked, this, GuardedSlot([this] { PickTerms(); }));
  connect(ui->ChargeToBtn, &QToolButton::clicked, this, GuardedSlot([this] { PickBillTo(); }));
  connect(ui->AccBtn1, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(1); }));
  connect(ui->AccBtn2, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(2); }));
  connect(ui->AccBtn3, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(3); }));
  // Writes the chosen layout name into the engine's format screen value. The index check ignores
  // an activation with no item.
  connect(ui->Format, &QComboBox::activated, this, [this](int i) {
    if (i >= 0) Engine().SetScreenText(kFormat, ui->Format->itemText(i));
  });
  StartMaintForm(dm.StartMaintenance(*custmaint_root_dm, choices_, intl, MaintFormWait(), MaintFormErrors()),
                 {.source = dm.clidatasource,
                  .pages = ui->PageControl1,
                  .code = ui->Edit_account,
                  .list = ui->Search_btn,
                  .navigator = ui->DBNavigator1,
                  .copies = ui->SpinEdit1,
                  .combos = {{ui->ComboBox1, &choices_.PriceLists}, {ui->ComboBox2, &choices_.Currencies}},
                  .dataControls = {ui->ComboBox1, ui->ComboBox2, ui->SpinEdit1, ui->Format, ui->SalesrepBtn, ui->TerrBtn,
                                   ui->TermsBtn, ui->AccBtn1, ui->AccBtn2, ui->AccBtn3},
                  .listCaptionLine = ListCaption,
                  .pickerLibrary = QStringLiteral("custpick"),
                  .pickerFunction = QStringLiteral("PickClientCode"),
                  .email = ui->EmailBtn,
                  .emailField = QStringLiteral("Cli_email"),
                  .badEmailLine = BadEmail,
                  .noMailProgramLine = NoMailProgram,
                  .print = ui->PrintBtn});
}

// A format that is no longer in the list makes findText return -1, which clears the combo's
// selection. With no screen value, the combo keeps its current item.
void Tcustmaint_frm::ShowModuleValues() {
  if (const std::optional<QString> format = Engine().ScreenText(kFormat))
    ui->Format->setCurrentIndex(ui->Format->findText(*format));
}

// The bill-to picker button follows the data controls, but it stays disabled while the client list
// is open.
void Tcustmaint_frm::ApplyModuleState(const TMaintEnabled& enabled, bool listOpen) {
  ui->ChargeToBtn->setEnabled(enabled.DataControls && !listOpen);
}

QString Tcustmaint_frm::PickClient() { return LookupPartyCode(QStringLiteral("custpick"), QStringLiteral("PickClientCode")); }

// When BeginChange refuses, nothing is written and focus stays where it is. Otherwise the value is
// written through Table1, the cursor behind clidatasource, and a record change is signalled so the
// bound controls show it.
void Tcustmaint_frm::SetFromPicker(const char* field, const QVariant& value, QWidget* edit) {
  if (!custmaint_dm->clidatasource->BeginChange()) return;
  custmaint_dm->Table1->FieldByName(QLatin1String(field)).SetValue(value);
  custmaint_dm->clidatasource->DataChanged(TDataChange::Record);
  edit->setFocus();
}

void Tcustmaint_frm::PickSalesrep() {
  const QString code = TLookupEdit::Lookup(QStringLiteral("reppick"), QStringLiteral("PickSalesRepCode"), false);
  // An empty answer leaves the representative unchanged.
  if (!code.isEmpty()) SetFromPicker("Cli_salesrep", code, ui->Edit_salesrep);
}

void Tcustmaint_frm::PickTerritory() {
  // Even an empty answer is written: it empties the territory.
  const QString zone = TLookupEdit::Lookup(QStringLiteral("custzonepick"), QStringLiteral("PickClientZone"), false);
  SetFromPicker("Cli_terr", zone, ui->Edit_terr);
}

void Tcustmaint_frm::PickTerms() {
  const QString terms = TLookupEdit::Lookup(QStringLiteral("duepick"), QStringLiteral("ArGet_Terms"), true);
  // The answer is converted with toInt, so an empty or non-numeric answer writes 0 as the terms.
  SetFromPicker("Cli_terms", terms.toInt(), ui->Edit_terms);
}

void Tcustmaint_frm::PickBillTo() {
  const QString code = PickClient();
  if (!code.isEmpty()) SetFromPicker("Cli_charge_to", code, ui->Edit_charge_to);
}

void Tcustmaint_frm::PickAccount(int n) {
  const QString account = TLookupEdit::Lookup(QStringLiteral("ledgerpick"), QStringLiteral("PickLedgerAccount"), true);
  // Only a non-zero account number is written. n from 1 to 3 selects Cli_accnt1 to Cli_accnt3 and
  // the edit named kAccounts[n - 1]. The Latin-1 buffer is a temporary that lives until the call
  // returns, which is as long as SetFromPicker needs it.
  if (account.toInt() != 0)
    SetFromPicker(QStringLiteral("Cli_accnt%1").arg(n).toLatin1().constData(), account.toInt(),
                  findChild<QWidget*>(kAccounts[n - 1]));
}

// Leaving the representative field for its own picker button or for Exit_btn defers its check;
// leaving it for any other widget runs the check. The bill-to and account fields run their exit
// unless the new focus carries the exit tag. The language field always runs its exit, and every
// other field never does.
bool Tcustmaint_frm::ExitRuns(QWidget* old, QWidget* now) const {
  const QString name = old->objectName();
  // The representative, territory and terms checks wait while the user
  // opens the field's own picker or leaves.
  const std::pair<QString, QWidget*> ownPicker[] = {
      {kSalesrep, ui->SalesrepBtn}, {kTerritory, ui->TerrBtn}, {kTerms, ui->TermsBtn}};
  for (const auto& [field, button] : ownPicker)
    if (name == field) return now != button && now != ui->Exit_btn;
  if (name == kBillTo || name == kAccounts[0] || name == kAccounts[1] || name == kAccounts[2]) return !HasMaintExitTag(now);
  return name == kLanguage;
}

void Tcustmaint_frm::ModuleFieldExit(QWidget* old, QWidget* now) {
  // Field exits run only while a change is being edited, and they are keyed by the object name of
  // the widget being left.
  if (Editing() && ExitRuns(old, now)) Engine().FieldExit(old->objectName());
}

// The key itself is not examined. Whichever of the seven picker edits has focus opens its picker,
// and the key counts as handled; with focus anywhere else the method returns false.
bool Tcustmaint_frm::EditingKey(int) {
  QWidget* focus = focusWidget();
  const std::pair<QWidget*, std::function<void()>> pickers[] = {
      {ui->Edit_salesrep, [this] { PickSalesrep(); }}, {ui->Edit_terr, [this] { PickTerritory(); }},
      {ui->Edit_terms, [this] { PickTerms(); }},       {ui->Edit_charge_to, [this] { PickBillTo(); }},
      {ui->Edit_accnt1, [this] { PickAccount(1); }},   {ui->Edit_accnt2, [this] { PickAccount(2); }},
      {ui->Edit_accnt3, [this] { PickAccount(3); }}};
  for (const auto& [edit, pick] : pickers)
    if (focus == edit) {
      pick();
      return true;
    }
  return false;
}

// Registers both data modules and the form with the runtime, using the standard module handler.
HOLLENBY_PLUGIN_ENTRY(link) {
  // The main form installs the module's handler when it is created.
  return RunPlugin(link, {.dataModules = {DataModule(custmaint_dm), DataModule(custmaint_root_dm)},
                          .forms = {Form(custmaint_frm)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard)});
}
