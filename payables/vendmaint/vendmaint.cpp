// The supplier maintenance plug-in `vendmaint`: the maintenance engine
// (ledger/maint.h) configured for suppliers, on a form of three pages.

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "ledger/maint_form.h"
#include "payables/common/supplier_maint.h"
#include "payables/vendmaint/vendmaint_dm.h"
#include "payables/vendmaint/vendmaint_frm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/regional.h"
#include "ui_vendmaint_frm.h"

Tvendmaint_dm* vendmaint_dm = nullptr;
Tvendmaint_frm* vendmaint_frm = nullptr;

using namespace SupplierMaint;

namespace {

TMainFormConfig VendMaintConfig() {
  // Only the module code and help context are set here. The navigation test checks the data module
  // and its database for null first, so it answers false before either exists.
  TMainFormConfig c{.moduleCode = QStringLiteral("vendmaint"), .helpContext = 301};
  // Enter moves to the next control only while a change is open.
  c.navigateWhen = [] { return vendmaint_dm && vendmaint_dm->Db() && vendmaint_dm->Db()->InTransaction(); };
  return c;
}

}  // namespace

// ---------------------------------------------------------------- data module

Tvendmaint_dm::Tvendmaint_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("vendmaint_dm")); }
Tvendmaint_dm::~Tvendmaint_dm() = default;

void Tvendmaint_dm::CreateTables() {
  // The engine is dropped before the tables are added again, so no engine outlives the tables it
  // was built over; StartMaintenance builds a new one.
  engine_.reset();
  // Two cursors share `sup`: `suptable` is the one shown through `supdatasource`, and `Table1` is
  // a separate cursor that the engine receives on its own.
  suptable = AddTable(QStringLiteral("sup"), supdatasource);
  Table1 = AddTable(QStringLiteral("sup"));
  Table2 = AddTable(QStringLiteral("ctrl"));
  Table3 = AddTable(QStringLiteral("glm"));
  cap_table = AddTable(QStringLiteral("cap"));
  caph_table = AddTable(QStringLiteral("caph"));
}

// Must follow CreateTables. It replaces any previous engine, and the returned reference stays
// valid until StopMaintenance or the next CreateTables.
TMaintEngine& Tvendmaint_dm::StartMaintenance(const QList<TNumberedChoice>& banks, TMaintWaitFactory wait,
                                              std::unique_ptr<TRetryErrors> errors) {
  // Both transaction tables are put on their supplier index before the profile is built from them.
  cap_table->SetIndexName(QStringLiteral("BySupplier"));
  caph_table->SetIndexName(QStringLiteral("BySupplier"));
  TMaintProfile profile = SupplierMaintProfile({Table2, Table3, cap_table, caph_table}, banks);
  // After each scroll, the record's currency is taken from the engine's screen values and
  // selected. When there is no value, the current currency stays as it is.
  profile.AfterScroll = [](TMaintEngine& e) {
    if (const std::optional<int> currency = e.ScreenValue(kCurrency)) SelectCurrency(*currency);
  };
  // The engine holds references to `supdatasource` and `Table1` and takes ownership of the
  // profile, the wait factory and the error reporter.
  engine_ = std::make_unique<TMaintEngine>(std::move(profile), *supdatasource, *Table1, std::move(wait), std::move(errors));
  return *engine_;
}

// ---------------------------------------------------------------- form

Tvendmaint_frm::Tvendmaint_frm() : TMaintForm(VendMaintConfig()), ui(std::make_unique<Ui::vendmaint_frm>()) {
  ui->setupUi(this);
  // With this tag set, moving the focus to any of these controls does not run the account field
  // exit in ModuleFieldExit; HasMaintExitTag checks it there.
  for (QWidget* w : {static_cast<QWidget*>(ui->Exit_btn), static_cast<QWidget*>(ui->Help_btn),
                     static_cast<QWidget*>(ui->AccBtn1), static_cast<QWidget*>(ui->AccBtn2),
                     static_cast<QWidget*>(ui->AccBtn3), static_cast<QWidget*>(ui->DBNavigator1)})
    w->setProperty("Tag", kMaintExitTag);
}

Tvendmaint_frm::~Tvendmaint_frm() = default;

QList<TModuleData*> Tvendmaint_frm::DataModules() { return {vendmaint_dm}; }

// Returns null before the data module exists and between StopMaintenance and the next
// StartMaintenance.
TMaintEngine* Tvendmaint_frm::MaintEngine() const { return vendmaint_dm ? vendmaint_dm->Engine() : nullptr; }

void Tvendmaint_frm::StopMaintenance() {
  if (vendmaint_dm) vendmaint_dm->StopMaintenance();
}

// The order matters here: the currency and bank lists are filled before StartMaintForm receives
// pointers to `currencies_` and `banks_`, so those members must stay unchanged while the form
// runs.
void Tvendmaint_frm::ModuleSetup() {
  Tvendmaint_dm& dm = *vendmaint_dm;
  // "State" and "Zip code" with the international wording in English.
  QString intl;
  ReadIntlFlag(intl);
  if (intl.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 && LinkSection.Language == 1) {
    ui->Label6->setText(QStringLiteral("State"));
    ui->Label8->setText(QStringLiteral("Zip code"));
  }
  InitCurrenciesFromCtrl(*dm.Table2);
  // The combo's first item text is read before the combo is cleared on the next lines; after that
  // it would be gone. An empty combo gives an empty string.
  currencies_ = CurrencyChoices(*dm.Table2, ui->ComboBox1->itemText(0));
  banks_ = BankAccountChoices(BankAccounts(*dm.Table2, *dm.Table3));
  ui->ComboBox1->clear();
  // Each item carries its choice's Number as its data and its Text as its caption.
  for (const TNumberedChoice& c : currencies_) ui->ComboBox1->addItem(c.Text, c.Number);
  ui->ComboBox2->clear();
  for (const TNumberedChoice& c : banks_) ui->ComboBox2->addItem(c.Text, c.Number);

  connect(ui->TerrBtn, &QToolButton::clicked, this, GuardedSlot([this] { PickZone(); }));
  connect(ui->AccBtn1, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(1); }));
  connect(ui->AccBtn2, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(2); }));
  connect(ui->AccBtn3, &QToolButton::clicked, this, GuardedSlot([this] { PickAccount(3); }));
  // StartMaintenance builds the engine first; the form then hooks its widgets and pickers to that
  // engine.
  StartMaintForm(dm.StartMaintenance(banks_, MaintFormWait(), MaintFormErrors()),
                 {.source = dm.supdatasource,
                  .pages = ui->PageControl1,
                  .code = ui->DBEdit1,
                  .list = ui->Search_btn,
                  .navigator = ui->DBNavigator1,
                  .copies = ui->SpinEdit1,
                  .combos = {{ui->ComboBox1, &currencies_}, {ui->ComboBox2, &banks_}},
                  .dataControls = {ui->ComboBox1, ui->ComboBox2, ui->SpinEdit1, ui->TerrBtn, ui->AccBtn1, ui->AccBtn2,
                                   ui->AccBtn3},
                  .listCaptionLine = ListCaption,
                  .pickerLibrary = QStringLiteral("vendpick"),
                  .pickerFunction = QStringLiteral("PickSupplierCode"),
                  .email = ui->EmailBtn,
                  .emailField = QStringLiteral("Sup_email"),
                  .badEmailLine = BadEmail,
                  .noMailProgramLine = NoMailProgram,
                  .print = ui->PrintBtn});
}

// If the picker is cancelled (empty code) or BeginChange refuses, the record is left untouched.
// Otherwise the zone is written to `Sup_terr`, the bound controls are told of the change, and the
// focus returns to the zone edit.
void Tvendmaint_frm::PickZone() {
  const QString zone = TLookupEdit::Lookup(QStringLiteral("vendzonepick"), QStringLiteral("PickSupplierZone"), false);
  if (zone.isEmpty() || !vendmaint_dm->supdatasource->BeginChange()) return;
  vendmaint_dm->suptable->FieldByName(QStringLiteral("Sup_terr")).SetAsString(zone);
  vendmaint_dm->supdatasource->DataChanged(TDataChange::Record);
  ui->DBEdit14->setFocus();
}

// `n` runs from 1 to 3 and selects both the field and the edit. For example, n = 2 writes
// `Sup_accnt2` and focuses `kAccounts[1]`. A code that is not numeric is stored as 0.
void Tvendmaint_frm::PickAccount(int n) {
  const QString account = TLookupEdit::Lookup(QStringLiteral("ledgerpick"), QStringLiteral("PickLedgerAccount"), true);
  if (account.isEmpty() || !vendmaint_dm->supdatasource->BeginChange()) return;
  vendmaint_dm->suptable->FieldByName(QStringLiteral("Sup_accnt%1").arg(n)).SetAsInteger(account.toInt());
  vendmaint_dm->supdatasource->DataChanged(TDataChange::Record);
  findChild<QWidget*>(kAccounts[n - 1])->setFocus();
}

// Leaving one of the three account edits while editing runs the engine's check for that account
// and ends there, unless the focus moves to a tagged control. Any other exit falls through to the
// "date created" default.
void Tvendmaint_frm::ModuleFieldExit(QWidget* old, QWidget* now) {
  for (int n = 1; n <= 3; ++n)
    if (old->objectName() == kAccounts[n - 1] && Editing() && !HasMaintExitTag(now)) {
      Engine().FieldExit(kAccounts[n - 1]);
      return;
    }
  // "Date created" on entry: today when empty.
  if (now == ui->DBEdit15 && Editing()) {
    TField& created = vendmaint_dm->suptable->FieldByName(QStringLiteral("Sup_date_created"));
    if (created.IsNull()) {
      created.SetAsDate(QDate::currentDate());
      vendmaint_dm->supdatasource->DataChanged(TDataChange::Record);
    }
  }
}

// The key itself is ignored; the focused control decides which picker runs. Returns true only when
// a picker was called.
bool Tvendmaint_frm::EditingKey(int) {
  QWidget* focus = focusWidget();
  if (focus == ui->DBEdit14) {
    PickZone();
    return true;
  }
  for (int n = 1; n <= 3; ++n)
    if (focus && focus->objectName() == kAccounts[n - 1]) {
      PickAccount(n);
      return true;
    }
  return false;
}

HOLLENBY_PLUGIN_ENTRY(link) {
  // The main form installs the module's handler when it is created.
  return RunPlugin(link, {.dataModules = {DataModule(vendmaint_dm)},
                          .forms = {Form(vendmaint_frm)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard)});
}
