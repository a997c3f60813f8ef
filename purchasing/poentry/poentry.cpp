// The purchase order entry plug-in `poentry`: one order at a time, new or
// loaded for change, in one local transaction from the blank order to
// Accept or Cancel.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include "purchasing/poentry/order_mail.h"
#include "purchasing/poentry/order_mailsteps.h"
#include "purchasing/poentry/poentry_dm.h"
#include "purchasing/poentry/poentry_frm.h"
#include "purchasing/poentry/poentry_print.h"
#include "purchasing/poentry/select_frm.h"
#include "purchasing/poentry/poentry_project.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/forms/status_bar.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "ui_poentry_frm.h"

// These are handed to RunPlugin in the plug-in entry below, and ModuleSetup dereferences all four
// when it builds the order entry.
Tpoentry_dm* poentry_dm = nullptr;
Tpoentry_dm* poentry_nolock_dm = nullptr;
Tpoentry_dm* poentry_dm2 = nullptr;
Tpoentry_dm* poentry_root_dm = nullptr;
// kConfig.navigateWhen reads this pointer and checks it for null first.
Tpoentry_frm* poentry_frm = nullptr;

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The tables are TOrderEntry's, opened by it; no company fallback.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("poentry"),
                              .helpContext = 601,
                              .navigateWhen = [] { return poentry_frm && poentry_frm->MayNavigate(); },
                              .openThroughOpenTable = false,
                              .companyFallback = false};

// Message lines of languages/poentry.lang beside TOrderEntry's (TOrderLine).
enum TLine {
  kAddressNotPlain = 4,
  kNoMailProgram = 9,
  kOrderSaved = 10,         // "%1": the number of the order saved
  kNoOrderDocument = 11,    // the order was not printed: it stays on file
  kNoStore = 12,            // the company has no store for the lines
  kStoreFirst = 13,         // no store chosen for the lines
  kInvalidLineCode = 16,    // "Select products needed": no product has that line code
  kNoMailLayout = 18,       // the e-mail layout is missing: lines 18 and 19, joined
  kNoMailLayout2 = 19,
  kMailSettings = 20,       // the mail user, host or return address is missing
};

// The document kind of purchase orders, as the order picker expects it.
const QString kOrderKind = QStringLiteral("2");

}  // namespace

Tpoentry_dm::Tpoentry_dm(QObject* owner, TDataFolder folder) : TModuleData(owner, folder) {}
Tpoentry_dm::~Tpoentry_dm() = default;

// The selection dialog runs its actions through this form's Guarded, so they are guarded like the
// form's own slots.
Tpoentry_frm::Tpoentry_frm() : TLedgerForm(kConfig), ui(std::make_unique<Ui::poentry_frm>()) {
  ui->setupUi(this);
  select_ = new TSelect_frm(this, [this](const std::function<void()>& action) { Guarded(action); });
}

// Returns the selection dialog so that it is translated together with the main form.
QList<QWidget*> Tpoentry_frm::OtherFormsToTranslate() { return {select_}; }

// The order entry is released in the body, so it goes before the form's other members are
// destroyed.
Tpoentry_frm::~Tpoentry_frm() { entry_.reset(); }

TOrderMailWindows& Tpoentry_frm::MailWindows() {
  // Built on first use from the machine settings and kept from then on.
  if (!mailWindows_) mailWindows_ = std::make_unique<TOrderMailWindows>(TSettingsStore::Machine());
  return *mailWindows_;
}

QList<TModuleData*> Tpoentry_frm::DataModules() { return {poentry_dm, poentry_nolock_dm, poentry_dm2, poentry_root_dm}; }

// Drops the order entry; MayNavigate, LineMenuOpening, MayLeave, the filter and the queued post
// all test entry_ for null.
void Tpoentry_frm::FreeModuleObjects() { entry_.reset(); }

void Tpoentry_frm::ModuleSetup() {
  // The four sessions go in the order TOrderDatabases takes them: order, no-lock, second reader,
  // then data root.
  entry_ = std::make_unique<TOrderEntry>(
      TOrderDatabases{*poentry_dm->Db(), *poentry_nolock_dm->Db(), *poentry_dm2->Db(), *poentry_root_dm->Db()},
      TOrderSession{LinkSection.SessionNo, LinkSection.CompanyCode, LinkSection.UserDisplayName}, this);
  entry_->setObjectName(S("OrderEntry"));
  // The entry reports back through these hooks: messages as language-file line numbers, the Accept
  // state, and changes to availability.
  entry_->Say = [this](int line) { MessageDlg(MessageLine(line), TMsgKind::Information); };
  entry_->AcceptEnabled = [this](bool on) { SetAccept(on); };
  entry_->AvailabilityChanged = [this] { ShowAvailability(); };
  entry_->Open();
  AttachOrderProjects(*this, *entry_, *poentry_dm->Db());
  // Accept and Reprint test this hook for empty and fall back to the kNoOrderDocument message.
  PrintOrder = [this](const QString& number, int copies) { PrintOrderFromWindow(*this, number, copies); };
  entry_->EmailCheck = [this](Table&) { return EmailCheck(); };

  // Dates in the session's picture.
  for (const char* f : {"Cfhdr_date", "Cfhdr_date_req", "Cfhdr_date_prom"}) new TDateField(entry_->Header, S(f));
  new TDateField(entry_->Lines, S("Cfdet_ant_del_date"));
  SetDateFieldMasks(entry_.get(), FormatSettings().ShortDateFormat);
  // Each data edit is bound by its field name: a name beginning with Cfdet, in any case, goes to
  // the line source, and any other name goes to the header.
  for (THollenbyDBEdit* e : findChildren<THollenbyDBEdit*>())
    e->SetDataSource(e->DataField().startsWith(QLatin1String("Cfdet"), Qt::CaseInsensitive) ? entry_->Lines
                                                                                             : entry_->Header);
  ui->Memo->SetDataSource(entry_->Header);
  ui->Total->SetDataSource(entry_->Header);
  ui->DBGrid1->SetDataSource(entry_->Lines);
  ui->DBGrid1->SetReadOnly(false);
  ui->DBGrid1->SetReadOnlyColumns({S("Cfdet_total")});
  ui->DBGrid1->SetEllipsisColumns({S("Cfdet_line_code"), S("Cfdet_item_code")});
  ui->DBGrid1->SetUpperCaseColumns({S("Cfdet_line_code"), S("Cfdet_item_code")});
  // Escape never reaches the line grid. F2 in column 0 or 1 opens the line picker. Returning false
  // hands every other key back to the grid.
  ui->DBGrid1->SetKeyHook([this](QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return true;  // swallowed
    if (e->key() == Qt::Key_F2 && ui->DBGrid1->CurrentColumn() >= 0 && ui->DBGrid1->CurrentColumn() <= 1) {
      Guarded([this] { LinePickerClick(); });
      return true;
    }
    return false;
  });
  ui->DBGrid2->SetDataSource(entry_->Products);
  ui->DBGrid3->SetDataSource(entry_->Suppliers);

  // The caption with the payables period; the company's currencies.
  Database& noLock = *poentry_nolock_dm->Db();
  // Both tables are opened read-only on the no-lock session, outside the order's transaction.
  Table ctrl(noLock, S("ctrl")), periods(noLock, S("Periods"));
  ctrl.SetReadOnly(true);
  periods.SetReadOnly(true);
  ctrl.Open();
  periods.Open();
  // ctrl is placed on its first record, which LedgerPeriod and InitCurrenciesFromCtrl then read.
  ctrl.First();
  // Kept so that ShowStoreCaption can rebuild the title from it every time the store changes.
  savedCaption_ = SessionPeriodCaption(periods, windowTitle(), LedgerPeriod(ctrl, TLedger::Payables), false);
  InitCurrenciesFromCtrl(ctrl);

  connect(ui->SupList_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { SupListClick(); }));
  connect(ui->OrderList_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { OrderListClick(); }));
  connect(ui->ShipToList_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { ShipToListClick(); }));
  // Only edits made while ShipTo has focus mark it as typed, and ShipToExit checks for nothing
  // else.
  connect(ui->ShipTo, &QLineEdit::textChanged, this, [this] {
    if (ui->ShipTo->hasFocus()) shipToTyped_ = true;
  });
  // ShowStores and StoreChanged block this signal while they set the index themselves, so only a
  // user's choice arrives here.
  connect(ui->StoreList, &QComboBox::currentIndexChanged, this, [this](int i) { Guarded([this, i] { StoreChanged(i); }); });
  connect(ui->DBGrid3, &QAbstractItemView::clicked, this, GuardedSlot([this] { SupplierGridClick(); }));
  connect(ui->DBGrid3, &QAbstractItemView::doubleClicked, this, GuardedSlot([this] { SupplierGridDoubleClick(); }));
  connect(ui->DBGrid2, &QAbstractItemView::doubleClicked, this, GuardedSlot([this] { ProductsDoubleClick(); }));
  connect(ui->DBGrid1, &THollenbyDBGrid::EditButtonClick, this, GuardedSlot([this] { LinePickerClick(); }));
  // The menu action goes through the ProposeProducts hook, which the next statement points at
  // ProposalClick.
  connect(ui->Proposal1, &QAction::triggered, this, GuardedSlot([this] {
            if (ProposeProducts) ProposeProducts();
          }));
  ProposeProducts = [this] { ProposalClick(); };
  ui->DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The action's enabled state is worked out again just before the menu shows.
    LineMenuOpening();
    QMenu::exec(ui->DBGrid1->actions(), ui->DBGrid1->viewport()->mapToGlobal(at), nullptr, ui->DBGrid1);
  });
  // Both checking and proposing run on the order's session, inside its transaction.
  select_->LineCodeValid = [this](const QString& code) { return ProposalLineCodeValid(*poentry_dm->Db(), code); };
  select_->Select = [this](const TProposalChoice& choice, const std::function<void(int, int)>& progress) {
    ProposeOrderLines(*entry_, *poentry_dm->Db(), choice, progress);
  };
  select_->InvalidLineCodeText = MessageLine(kInvalidLineCode);
  connect(ui->Accept_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { AcceptClick(); }));
  connect(ui->Cancel_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { CancelClick(); }));
  connect(ui->Reprint_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { ReprintClick(); }));
  connect(ui->EMail_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { EMailClick(); }));
  connect(ui->Print_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintClick(); }));
  // Leaving the line grid posts its current line.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { GridFocusLeft(old, now); });

  // The store list is filled before NewOrder so the combo matches the entry's store index.
  ShowStores();
  NewOrder();
}

// ---------------------------------------------------------------- screen

bool Tpoentry_frm::InGrid(const QWidget* w) const {
  // Inside counts a widget as in a grid when it is the grid or sits within it, as a cell editor
  // does.
  return Inside(w, ui->DBGrid1) || Inside(w, ui->DBGrid2) || Inside(w, ui->DBGrid3);
}

// Navigation is allowed only while a transaction is open and focus is outside all three grids.
bool Tpoentry_frm::MayNavigate() const { return entry_ && entry_->InTransaction() && !InGrid(focusWidget()); }

// After a failed commit Accept stays off, whatever the entry asks for.
void Tpoentry_frm::SetAccept(bool enabled) { ui->Accept_btn->setEnabled(enabled && !commitFailed_); }

void Tpoentry_frm::ShowSupplier(bool enabled) {
  Table& sup = entry_->SupplierTable();
  // The labels are emptied when disabled or when there is no current supplier row, but they take
  // the enabled flag as given.
  const bool shown = enabled && !sup.IsEmpty() && !sup.Eof();
  const std::pair<QLabel*, const char*> texts[] = {{ui->SupName, "Sup_name"},
                                                   {ui->SupAdr1, "Sup_adr1"},
                                                   {ui->SupAdr2, "Sup_adr2"},
                                                   {ui->SupCity, "Sup_city"},
                                                   {ui->SupPostal, "Sup_postal_code"}};
  for (const auto& [label, field] : texts) {
    label->setText(shown ? sup.FieldByName(S(field)).AsString() : QString());
    label->setEnabled(enabled);
  }
}

// The supplier and ship-to codes of the header in their edits.
void Tpoentry_frm::ShowHeaderCodes() {
  Table& h = entry_->HeaderTable();
  ui->SupCode->setText(h.FieldByName(S("Cfhdr_supplier")).AsString());
  // With signals blocked, filling the edit cannot fire textChanged.
  const QSignalBlocker block(ui->ShipTo);
  ui->ShipTo->setText(h.FieldByName(S("Cfhdr_shp_to")).AsString());
}

void Tpoentry_frm::ShowAvailability() {
  const TAvailability& a = entry_->Availability();
  ui->AvailValue->setText(a.Available);
  ui->MinValue->setText(a.UpToMin);
  ui->MaxValue->setText(a.UpToMax);
  ui->UmValue->setText(a.Um);
}

void Tpoentry_frm::ShowStores() {
  // Blocking signals keeps the refill from calling StoreChanged. The index comes from the entry
  // and can be -1 when no store is chosen.
  const QSignalBlocker block(ui->StoreList);
  ui->StoreList->clear();
  for (const TOrderStore& s : entry_->Stores()) ui->StoreList->addItem(s.Text);
  ui->StoreList->setCurrentIndex(entry_->StoreIndex());
  ShowStoreCaption();
}

void Tpoentry_frm::ShowStoreCaption() {
  const int store = entry_->Store();
  // The number is added only for a chosen store: with store 3 the title is the saved caption, then
  // the store caption line, then "3".
  setWindowTitle(savedCaption_ + MessageLine(kLineStoreCaption) + (store >= 0 ? QString::number(store) : QString()));
}

void Tpoentry_frm::NewOrder() {
  entry_->NewOrder();
  // Clearing the failure flag here is what lets Accept and line editing come back after a Cancel.
  commitFailed_ = false;
  ui->DBGrid1->SetReadOnly(false);
  ui->PageControl1->setCurrentIndex(0);
  lastShipTo_.clear();
  ui->Copies->setValue(1);
  shipToTyped_ = false;
  ShowSupplier(false);
  ui->SupCode->setReadOnly(false);
  ShowHeaderCodes();
  ui->OrderNumber->setEnabled(true);
  ui->OrderNumber->clear();
  ui->SupCode->setFocus();
  SetAccept(false);
  ui->Reprint_btn->setEnabled(true);
}

// ---------------------------------------------------------------- supplier

void Tpoentry_frm::SupCodeExit() {
  // A blank code does nothing. Any other code starts a new order, so the last status message goes
  // and Reprint is switched off.
  const QString code = ui->SupCode->text().trimmed();
  if (code.isEmpty()) return;
  ui->StatusBar1->clearMessage();  // another order begins
  ui->Reprint_btn->setEnabled(false);
  if (!entry_->FindSupplier(code)) {
    Refuse(kLineSupplierUnknown, TMsgKind::Error, ui->SupCode);
    return;
  }
  int copies = 1;
  // The copies the entry reports are shown even when it refuses the supplier.
  const bool taken = entry_->TakeSupplier(&copies);
  ui->Copies->setValue(copies);
  if (!taken) {
    FocusBack(ui->SupCode);
    return;
  }
  // The edit shows the code as the header stores it.
  ui->SupCode->setText(entry_->HeaderTable().FieldByName(S("Cfhdr_supplier")).AsString());
  ShowSupplier(true);
}

void Tpoentry_frm::SupListClick() {
  // The supplier may be picked only inside a transaction and before any line exists.
  if (!entry_->InTransaction() || entry_->HasLines()) return;
  const QString code = TLookupEdit::Lookup(S("vendpick"), S("PickSupplierCode"));
  // An empty pick means nothing was chosen. A supplier that is found must still pass the e-mail
  // check before it is taken.
  if (!code.isEmpty() && entry_->FindSupplier(code) && MayTakeSupplier()) {
    ui->Copies->setValue(entry_->SupplierTable().FieldByName(S("Sup_copies")).AsInteger());
    entry_->HeaderTable().FieldByName(S("Cfhdr_supplier")).SetAsString(code);
    ui->SupCode->setText(code);
    ShowSupplier(true);
  }
  ui->SupCode->setFocus();
}

void Tpoentry_frm::SupplierGridClick() {
  if (!entry_->InTransaction()) return;
  Table& sup = entry_->SupplierTable();
  TField& supplier = entry_->HeaderTable().FieldByName(S("Cfhdr_supplier"));
  if (!entry_->HasLines()) {
    // Without lines, a click takes the current supplier row as the order's supplier.
    if (sup.IsEmpty() || sup.Eof() || !MayTakeSupplier()) return;
    supplier.SetAsString(sup.FieldByName(S("Sup_code")).AsString());
    ui->SupCode->setText(supplier.AsString());
    return;
  }
  // The order's supplier stays: back to the order.
  ui->PageControl1->setCurrentIndex(0);
  // With lines, the copies are refreshed from the order's own supplier, not from the clicked row.
  if (entry_->FindSupplier(supplier.AsString())) ui->Copies->setValue(sup.FieldByName(S("Sup_copies")).AsInteger());
}

void Tpoentry_frm::SupplierGridDoubleClick() {
  // The supplier cannot change once the order has lines.
  if (!entry_->InTransaction() || entry_->HasLines()) return;
  Table& sup = entry_->SupplierTable();
  if (sup.IsEmpty() || sup.Eof() || !MayTakeSupplier()) return;
  const QString code = sup.FieldByName(S("Sup_code")).AsString();
  entry_->HeaderTable().FieldByName(S("Cfhdr_supplier")).SetAsString(code);
  ui->SupCode->setText(code);
  ui->Copies->setValue(sup.FieldByName(S("Sup_copies")).AsInteger());
  ui->PageControl1->setCurrentIndex(0);
  ui->SupCode->setFocus();
}

bool Tpoentry_frm::MayTakeSupplier() {
  // Only suppliers flagged for e-mailed orders need the mail setup checked.
  return !entry_->SupplierTable().FieldByName(S("Sup_email_po")).AsBoolean() || EmailCheck();
}

bool Tpoentry_frm::EmailCheck() {
  const TOrderEmailCheck check = CheckOrderEmail(*poentry_nolock_dm->Db(), TSettingsStore::Machine());
  // Both warnings can appear together, and the answer comes from Passed.
  if (check.NoLayout)
    MessageDlg(MessageLine(kNoMailLayout) + QLatin1Char(' ') + MessageLine(kNoMailLayout2), TMsgKind::Warning);
  if (check.SettingsIncomplete) MessageDlg(MessageLine(kMailSettings), TMsgKind::Warning);
  return check.Passed();
}

// ---------------------------------------------------------------- ship-to

void Tpoentry_frm::ShipToExit() {
  // A code is checked only if it was typed and differs from the last one accepted.
  if (!shipToTyped_) return;
  const QString code = ui->ShipTo->text().trimmed();
  if (code == lastShipTo_) return;
  if (entry_->ShipTo(code)) {
    lastShipTo_ = code;
    return;
  }
  // An unknown code is refused unless MovingToTag13 holds.
  if (!MovingToTag13()) Refuse(kLineShipToUnknown, TMsgKind::Information, ui->ShipTo);
}

void Tpoentry_frm::ShipToListClick() {
  const QString code = TLookupEdit::Lookup(S("custpick"), S("PickClientCode"));
  // A picked code is applied only if it differs from the last accepted one and the entry takes it.
  if (!code.isEmpty() && code != lastShipTo_ && entry_->ShipTo(code)) {
    lastShipTo_ = code;
    ShowHeaderCodes();
  }
  ui->ShipTo->setFocus();
}

// ---------------------------------------------------------------- store

void Tpoentry_frm::StoreChanged(int index) {
  // If the entry refuses the store, the combo goes back to the entry's index with signals blocked.
  // The caption is refreshed either way.
  if (index != entry_->StoreIndex() && !entry_->SelectStore(index)) {
    const QSignalBlocker block(ui->StoreList);
    ui->StoreList->setCurrentIndex(entry_->StoreIndex());
  }
  ShowStoreCaption();
}

// ---------------------------------------------------------------- existing order

void Tpoentry_frm::OrderNumberExit() {
  // A number acts only on a new order without lines.
  if (entry_->Loaded() || entry_->HasLines()) return;
  // The document kind is set before the lookup or load that reads it.
  LinkSection.Parameter = kOrderKind;
  const QString number = ui->OrderNumber->text().trimmed();
  if (!number.isEmpty()) LoadOrder(number);
}

void Tpoentry_frm::OrderListClick() {
  if (!entry_->InTransaction() || entry_->Loaded() || entry_->HasLines()) return;
  LinkSection.Parameter = kOrderKind;
  const QString number = TLookupEdit::Lookup(S("orderpick"), S("CfhdrGetDoc"));
  if (!number.isEmpty()) LoadOrder(number);
}

void Tpoentry_frm::LoadOrder(const QString& number) {
  TLockWait wait;
  // Starts from the copies on screen, and the entry may overwrite the value.
  int copies = ui->Copies->value();
  switch (entry_->LoadOrder(number, wait, &copies)) {
    case TOrderEntry::TLoad::NotFound:
      Refuse(kLineOrderNotFound, TMsgKind::Information, ui->OrderNumber);
      return;
    case TOrderEntry::TLoad::Refused:
      FocusBack(ui->SupCode);
      return;
    case TOrderEntry::TLoad::Loaded:
      break;
  }
  ui->Copies->setValue(copies);
  ShowHeaderCodes();
  ShowSupplier(true);
  ui->OrderNumber->setText(number);
  // While a loaded order is being changed, its number stays locked and Reprint is off.
  ui->OrderNumber->setEnabled(false);
  ui->Reprint_btn->setEnabled(false);
  // The store list is filled again because the loaded order may carry a different store.
  ShowStores();
}

// ---------------------------------------------------------------- lines

bool Tpoentry_frm::LineNeedsHeader() {
  // Returns true when the header is not ready. With no supplier, focus simply goes back to it.
  // With no store, a message says either that the company has no store or that one must be chosen
  // first.
  if (ui->SupCode->text().trimmed().isEmpty()) {
    FocusBack(ui->SupCode);
    return true;
  }
  if (entry_->StoreIndex() >= 0) return false;
  // The focus is on its way back before the message, so the window coming
  // back from it lands on the store.
  FocusBack(ui->StoreList);
  MessageDlg(MessageLine(entry_->Stores().isEmpty() ? kNoStore : kStoreFirst), TMsgKind::Information);
  return true;
}

void Tpoentry_frm::ProductsDoubleClick() {
  if (!entry_->InTransaction() || commitFailed_) return;
  ui->PageControl1->setCurrentIndex(0);
  if (LineNeedsHeader()) return;
  Table& product = *entry_->Products->DataSet();
  if (product.IsEmpty() || product.Eof()) return;
  // The product's codes and description are read before the current line is posted and a new one
  // appended.
  const QString line = product.FieldByName(S("Ivprod_line_code")).AsString();
  const QString item = product.FieldByName(S("Ivprod_item_code")).AsString();
  const QString desc = product.FieldByName(S("Ivprod_desc_1")).AsString();
  entry_->PostLine();
  entry_->AppendLine();
  ui->PageControl1->setCurrentIndex(0);
  ui->DBGrid1->setFocus();
  // The line code is set before the item code, the same order the proposal uses.
  entry_->SetLineField(S("Cfdet_line_code"), line);
  entry_->SetLineField(S("Cfdet_item_code"), item);
  entry_->SetLineField(S("Cfdet_desc"), desc);
}

void Tpoentry_frm::LinePickerClick() {
  if (!entry_->InTransaction() || commitFailed_) return;
  // An open cell editor writes what it holds first.
  ui->DBGrid1->setFocus();
  const QString code = TLookupEdit::Lookup(S("classpick"), S("GetLineCd"));
  if (code.isEmpty()) return;
  // In browse state an empty line table gets a new line, otherwise the current line is edited. In
  // insert or edit state the fields go into the line already open.
  if (entry_->LineTable().State() == dsBrowse) {
    if (entry_->LineTable().IsEmpty())
      entry_->AppendLine();
    else
      entry_->Lines->Edit();
  }
  // The item code is cleared first. The picked code then splits at three characters: "ABC1234"
  // gives line "ABC" and item "1234", and "AB 12" gives "AB" and "12".
  entry_->SetLineField(S("Cfdet_item_code"), QString());
  entry_->SetLineField(S("Cfdet_line_code"), code.left(3).trimmed());
  entry_->SetLineField(S("Cfdet_item_code"), code.mid(3).trimmed());
}

void Tpoentry_frm::LineMenuOpening() {
  // A proposal needs an open transaction, no failed commit, a supplier, and a line table with no
  // lines yet.
  ui->Proposal1->setEnabled(entry_ && entry_->InTransaction() && !commitFailed_ &&
                            !entry_->HeaderTable().FieldByName(S("Cfhdr_supplier")).AsString().isEmpty() &&
                            !entry_->HasLines());
}

void Tpoentry_frm::ProposalClick() {
  // Worked out again because ProposeProducts can run without the menu having opened.
  LineMenuOpening();
  if (!ui->Proposal1->isEnabled() || LineNeedsHeader()) return;
  select_->exec();
  // After the modal dialog, the first of any new lines is made current.
  if (entry_->HasLines()) {
    entry_->Lines->First();
    ui->DBGrid1->setFocus();
  }
}

void Tpoentry_frm::GridFocusLeft(QWidget* old, QWidget* now) {
  // Acts only when focus moves from within the line grid to another widget of this window.
  if (!entry_ || !old || !now || now->window() != this || !Inside(old, ui->DBGrid1) || Inside(now, ui->DBGrid1)) return;
  // Once the cell editor has written its text: a refused post is ignored
  // and the line stays in edit.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!entry_) return;
        try {
          entry_->PostLine();
        } catch (const Exception&) {
        }
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------- buttons

void Tpoentry_frm::AcceptClick() {
  // The guard gives the buttons back on any exit that is not a saved order, including an exception
  // from Save or Commit other than EAbandon.
  if (!entry_->InTransaction() || commitFailed_) return;
  EnableButtons(false);
  bool saved = false;
  const auto buttons = qScopeGuard([&] {
    if (saved) return;
    EnableButtons(true);
    SetAccept(entry_->HasLines());
  });
  TLockWait wait;
  // Save gives the order number before the commit. RetryThroughErrorForm repeats the commit until
  // it succeeds or throws EAbandon.
  const QString number = entry_->Save(wait);
  try {
    RetryThroughErrorForm([&] { entry_->Commit(); }, &wait);
  } catch (const EAbandon&) {
    // Shown in the error form: the order stays on the screen as it was
    // written, its transaction open, until Cancel or Exit rolls it back.
    commitFailed_ = true;
    // The failed order's lines are locked against editing.
    ui->DBGrid1->SetReadOnly(true);
    return;
  }
  // Marks success, so the guard leaves the buttons to the code below.
  saved = true;
  QString said = MessageLine(kOrderSaved).arg(number);
  // When the order is printed and no print hook exists, the kNoOrderDocument text is added to the
  // status message. The box is checked again for the next order.
  if (ui->PrintDoc->isChecked()) {
    if (PrintOrder) PrintOrder(number, ui->Copies->value());
    else said += QLatin1Char(' ') + MessageLine(kNoOrderDocument);
  }
  ui->PrintDoc->setChecked(true);
  EnableButtons(true);
  NewOrder();
  // The message is shown after NewOrder, which leaves the status bar alone.
  ui->StatusBar1->showMessage(said);
}

void Tpoentry_frm::CancelClick() {
  ui->StatusBar1->clearMessage();
  // The entry's Cancel runs before NewOrder sets up the blank order.
  entry_->Cancel();
  NewOrder();
  ui->SupCode->setFocus();
}

void Tpoentry_frm::ReprintClick() {
  if (!PrintOrder) {
    MessageDlg(MessageLine(kNoOrderDocument), TMsgKind::Information);
    return;
  }
  EnableButtons(false);
  // Whatever happens, the buttons come back with Accept off, since no order is being entered after
  // a reprint.
  const auto buttons = qScopeGuard([this] {
    EnableButtons(true);
    ui->Accept_btn->setEnabled(false);
  });
  LinkSection.Parameter = kOrderKind;
  const QString number = TLookupEdit::Lookup(S("orderpick"), S("CfhdrGetDoc"));
  // Only an order found on file is printed, and the hook is checked again after the lookup.
  if (!number.isEmpty() && entry_->OrderOnFile(number) && PrintOrder) PrintOrder(number, ui->Copies->value());
}

bool Tpoentry_frm::MayLeave() {
  // Work counts as typed only in an open transaction without a failed commit and with a supplier
  // code or lines, so after a failed commit leaving does not ask.
  const bool typed = entry_ && entry_->InTransaction() && !commitFailed_ &&
                     (!ui->SupCode->text().trimmed().isEmpty() || entry_->HasLines());
  return MayDropTypedWork(typed);
}

void Tpoentry_frm::EMailClick() {
  const QString supplier = entry_->HeaderTable().FieldByName(S("Cfhdr_supplier")).AsString();
  // The address is empty when the order's supplier is not found.
  const QString address =
      entry_->FindSupplier(supplier) ? entry_->SupplierTable().FieldByName(S("Sup_email")).AsString() : QString();
  MailTo(address, kAddressNotPlain, kNoMailProgram);
}

void Tpoentry_frm::PrintClick() { PrintFormImage(this); }

// ---------------------------------------------------------------- focus

bool Tpoentry_frm::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // The filter acts only on widgets of this window, while an entry exists and the form is
  // activated.
  if (w && entry_ && Activated() && w->window() == this) {
    const QEvent::Type type = event->type();
    // Focus events are ignored while busy_ is set by a running exit handler, or while focus is
    // returning, so that a handler's own messages and focus moves do not start it again.
    if (!busy_ && !FocusReturning() && (type == QEvent::FocusIn || type == QEvent::FocusOut))
      Guarded([&] { FocusChanged(w, static_cast<QFocusEvent*>(event)); });
    // F2 opens the field's list; a double click on the supplier code too.
    const bool f2 = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 &&
                    (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((f2 || type == QEvent::MouseButtonDblClick) && w == ui->SupCode) {
      Guarded([this] { SupListClick(); });
      return true;
    }
    if (f2 && w == ui->OrderNumber) {
      Guarded([this] { OrderListClick(); });
      return true;
    }
    if (f2 && w == ui->ShipTo) {
      Guarded([this] { ShipToListClick(); });
      return true;
    }
  }
  return TLedgerForm::eventFilter(watched, event);
}

void Tpoentry_frm::FocusChanged(QWidget* w, QFocusEvent* event) {
  // Entering the supplier code makes it read-only once lines exist. Entering the line grid checks
  // the header first.
  if (event->type() == QEvent::FocusIn) {
    if (w == ui->SupCode) {
      ui->SupCode->setReadOnly(entry_->HasLines());
    } else if (Inside(w, ui->DBGrid1)) {
      LineNeedsHeader();
    }
    return;
  }
  const auto reason = event->reason();
  // Losing focus to another window or a popup does not count as leaving the field.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  busy_ = true;
  // The guard clears busy_ on every exit, including an exception from an exit handler.
  const auto done = qScopeGuard([this] { busy_ = false; });
  if (w == ui->SupCode) {
    // Moving to these buttons skips the check, so an unknown code does not block Cancel, Exit or
    // Help.
    if (!MovingTo({ui->SupList_btn, ui->Cancel_btn, ui->Exit_btn, ui->Help_btn})) SupCodeExit();
  } else if (w == ui->OrderNumber) {
    if (!MovingTo({ui->SupList_btn, ui->Cancel_btn, ui->Exit_btn, ui->OrderList_btn, ui->Help_btn})) OrderNumberExit();
  } else if (w == ui->ShipTo) {
    ShipToExit();
  }
}

HOLLENBY_PLUGIN_ENTRY(link) {
  // The root module is built on demand in the data root folder, with the application object as
  // owner.
  auto atRoot = [] { return new Tpoentry_dm(QCoreApplication::instance(), TDataFolder::DataRoot); };
  return RunPlugin(link, {.dataModules = {DataModule(poentry_dm), DataModule(poentry_nolock_dm), DataModule(poentry_dm2),
                                          ModuleGlobal<Tpoentry_dm>(poentry_root_dm, atRoot)},
                          .forms = {Form(poentry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
