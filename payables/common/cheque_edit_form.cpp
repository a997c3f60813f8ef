/*
 * Binds the screen's named widgets to the cheque editor's header and lines data sources, turns
 * widget events into editor calls, and shows each outcome as a page, a focus and a message box.
 * Focus moves are watched application-wide: leaving the supplier field or an account field runs
 * the editor's exit check for it. Navigator clicks reset the lines-changed flag and set the
 * fields' enabled state from the header's edit state. The invoice picker fills the editor's picker
 * table, shows it read-only and picks the current row on double click or Enter; a refused pick
 * keeps the dialog open.
 */
#include "payables/common/cheque_edit_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "ledger/maint_form.h"
#include "payables/common/cheque_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/linku.h"
#include "runtime/settings/regional.h"

namespace {

// The lines' invoice column; InvoiceColumn looks it up by this name, so a grid without it gives
// -1.
const QString kInvoice = QStringLiteral("Apchqd_invoice");

// For example, slot 3 gives "Apchqh_accnt3"; slots 1 and 2 are the payables and bank accounts that
// Set_Fields_State keeps disabled.
QString AccountField(int k) { return QStringLiteral("Apchqh_accnt%1").arg(k); }

// The lines shown in an information box; the others in a plain one.
bool InformationLine(const TChequeEditLines& m, int line) {
  // Show gives these lines an Information box and every other line a Warning; a line of -1 matches
  // here but never reaches a box, since Show only shows lines of 0 or more.
  return line == m.UnknownAccount || line == m.PayablesWithoutSupplier || line == m.NoAccount ||
         line == m.ControlAccount || line == m.UnknownSupplier || line == m.Negative;
}

}  // namespace

namespace {

// Enter, Down and Up move between the fields, except in the lines grid
// (and its cell editors).
TMainFormConfig WithGridKeys(TMainFormConfig main) {
  // Walks from the focus widget up through its parents, so a cell editor inside the lines grid
  // also keeps Enter, Up and Down for the grid.
  main.navigateWhen = [] {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (qobject_cast<THollenbyDBGrid*>(w)) return false;
    return true;
  };
  return main;
}

}  // namespace

// The main config is rewritten before the base class receives it, so the grid rule is in place
// from construction.
TChequeEditForm::TChequeEditForm(TChequeEditFormConfig config)
    : TModuleMainForm(WithGridKeys(config.Main)), cfg_(std::move(config)) {}

// Cuts the application-wide focus connection first, so no focus change during destruction reaches
// FocusChanged.
TChequeEditForm::~TChequeEditForm() { QObject::disconnect(focusHook_); }

THollenbyDBEdit* TChequeEditForm::EditOf(const QString& field) const {
  // Case-insensitive search over every data edit on each call; nullptr when no edit is bound to
  // the field.
  for (auto* e : findChildren<THollenbyDBEdit*>())
    if (e->DataField().compare(field, Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

int TChequeEditForm::AccountSlotOf(QWidget* w) const {
  // Only slots 3 and up are matched, so leaving the payables or bank account field runs no account
  // exit; a null widget gives 0.
  for (int k = 3; k <= kChequeSlots; ++k)
    if (w && w == EditOf(AccountField(k))) return k;
  return 0;
}

int TChequeEditForm::InvoiceColumn() const { return static_cast<int>(grid_->Columns().indexOf(kInvoice)); }

void TChequeEditForm::BindWidgets() {
  pages_ = findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  general_ = findChild<QWidget*>(QStringLiteral("TabSheet1"));
  distribution_ = findChild<QWidget*>(QStringLiteral("TabSheet2"));
  supplier_ = EditOf(QStringLiteral("Apchqh_fou"));
  supplierBtn_ = findChild<QAbstractButton*>(QStringLiteral("BitBtn7"));
  addressBtn_ = findChild<QAbstractButton*>(QStringLiteral("BitBtn8"));
  bank_ = findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  grid_ = findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
  navigator_ = findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"));
  print_ = findChild<QAbstractButton*>(QStringLiteral("Printfrm_Btn"));
  // The order matters: button i opens the lookup of slot i + 4, so SearchAccountBtn serves slot 4
  // and BitBtn6 slot 10.
  for (const char* name : {"SearchAccountBtn", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6"})
    accountButtons_ << findChild<QAbstractButton*>(QString::fromLatin1(name));

  grid_->SetReadOnly(false);
  // The grid is editable, but the payment column is not.
  grid_->SetReadOnlyColumns({QStringLiteral("Apchqd_payment")});
  grid_->SetUpperCaseColumns({kInvoice});
  // Without an edit bound to the supplier code there is no supplier lookup, no ellipsis on the
  // invoice column and no picker from the grid's button.
  if (supplier_) {
    SetUpperCaseCode(supplier_);
    supplier_->installEventFilter(this);
    connect(supplierBtn_, &QAbstractButton::clicked, this, GuardedSlot([this] { SupplierLookup(); }));
    grid_->SetEllipsisColumns({kInvoice});
    connect(grid_, &THollenbyDBGrid::EditButtonClick, this, [this](int, int) { Guarded([this] { DBGrid1EditButtonClick(); }); });
  }
  if (auto* name = EditOf(QStringLiteral("Apchqh_nom"))) name->installEventFilter(this);
  connect(addressBtn_, &QAbstractButton::clicked, this, GuardedSlot([this] { AddressLookup(); }));
  for (int i = 0; i < accountButtons_.size(); ++i) {
    connect(accountButtons_[i], &QAbstractButton::clicked, this, GuardedSlot([this, i] { AccountLookup(i + 4); }));
    if (auto* edit = EditOf(AccountField(i + 4))) edit->installEventFilter(this);
  }
  connect(bank_, &QComboBox::activated, this, [this](int i) { Guarded([&] { ComboBox1Change(i); }); });
  connect(pages_, &QTabWidget::currentChanged, this, [this](int) { Guarded([this] { PageControl1Change(); }); });
  connect(navigator_, &TDBNavigator::Click, this, [this](TNavigateBtn b) { Guarded([&] { DBNavigator1Click(b); }); });
  connect(print_, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  grid_->SetKeyHook([this](QKeyEvent* e) {
    bool used = false;
    Guarded([&] {
      // Escape is swallowed in the grid; F2 opens the picker only in the invoice column, or while
      // no column is current.
      if (e->key() == Qt::Key_Escape) used = true;
      else if (e->key() == Qt::Key_F2 && (grid_->CurrentColumn() < 0 || grid_->CurrentColumn() == InvoiceColumn())) {
        // An empty grid has no column yet: its first is the invoice's.
        // Without suppliers there is no picker, and F2 there does nothing.
        if (supplier_) DBGrid1EditButtonClick();
        used = true;
      }
    });
    return used;
  });
  // These buttons carry the exit tag, so focus moving to them skips the account exit
  // (FocusChanged); an account button's lookup then runs the exit itself.
  for (QWidget* w : QList<QWidget*>{findChild<QWidget*>(QStringLiteral("Exit_btn")), findChild<QWidget*>(QStringLiteral("Help_btn"))} +
                        QList<QWidget*>(accountButtons_.begin(), accountButtons_.end()))
    if (w) w->setProperty("Tag", kMaintExitTag);
}

void TChequeEditForm::ModuleSetup() {
  QString intl;
  ReadIntlFlag(intl);
  // The check-date and check-amount captions and the US title are used only when the intl flag
  // reads Y in any case and the session language is 1.
  if (intl.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 && LinkSection.Language == 1) {
    if (auto* l = findChild<QLabel*>(QStringLiteral("DateLabel"))) l->setText(QStringLiteral("Check date"));
    if (auto* l = findChild<QLabel*>(QStringLiteral("AmountLabel"))) l->setText(QStringLiteral("Check amount"));
    setWindowTitle(cfg_.UsCaption);
  }
  {
    // Scoped so this table is released once the currencies are read, before the editor opens its
    // own tables.
    Table ctrl(Db(), QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.First();
    InitCurrenciesFromCtrl(ctrl);
  }
  // The controls and the editor share the same two sources, so the editor's source events also run
  // for edits made through the controls.
  const TChequeEditSources sources = Sources();
  for (auto* e : findChildren<THollenbyDBEdit*>()) e->SetDataSource(&sources.Header);
  for (auto* t : findChildren<TDBText*>()) t->SetDataSource(&sources.Header);
  navigator_->SetDataSource(&sources.Header);
  grid_->SetDataSource(&sources.Lines);
  editor_ = std::make_unique<TChequeEditor>(Db(), cfg_.Policy, LinkSection.SessionNo, sources, LinkSection.Language,
                                            [] { return std::make_unique<TLockWait>(); });
  editor_->SetPresenter([this](const TChequeOutcome& o) { Show(o); });
  bank_->clear();
  for (const TBankAccount& b : editor_->Banks()) bank_->addItem(b.Description, b.Account);
  // Moves within one column fire neither hook; a column change runs the old column's exit before
  // the new column's enter.
  if (auto* select = grid_->selectionModel())
    connect(select, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now, const QModelIndex& old) {
      Guarded([&] {
        if (old.isValid() && old.column() != now.column()) DBGrid1ColExit(old.column());
        if (now.isValid() && now.column() != old.column()) DBGrid1ColEnter(now.column());
      });
    });
  focusHook_ = connect(qApp, &QApplication::focusChanged, this,
                       [this](QWidget* old, QWidget* now) { Guarded([&] { FocusChanged(old, now); }); });
  // After the navigator has set its buttons (connected before).
  connect(&sources.Header, &TDataSource::dataChanged, this, [this] { ApplyEmptyList(); });
  // Starts in browse: data fields disabled, the bank entry shown, and an empty list reduced to
  // Insert.
  Set_Fields_State(false);
  ShowBank();
  ApplyEmptyList();
  pages_->setCurrentWidget(general_);
  navigator_->setFocus();
}

// An empty list offers only the navigator's Insert.
void TChequeEditForm::ApplyEmptyList() {
  // Nothing changes while editing or when the header has records; otherwise every navigator button
  // from First to Refresh is disabled except Insert.
  if (!editor_ || editor_->Editing() || !editor_->Header().IsEmpty()) return;
  for (int b = nbFirst; b <= nbRefresh; ++b)
    if (QToolButton* button = navigator_->Button(static_cast<TNavigateBtn>(b))) button->setEnabled(b == nbInsert);
}

void TChequeEditForm::FreeModuleObjects() {
  QObject::disconnect(focusHook_);
  editor_.reset();
}

void TChequeEditForm::Show(const TChequeOutcome& o) {
  // While this flag is set, FocusChanged ignores the focus moves made here, so showing a refusal
  // does not start another exit check.
  presenting_ = true;
  if (o.Page == TChequePage::General) pages_->setCurrentWidget(general_);
  if (o.Page == TChequePage::Distribution) pages_->setCurrentWidget(distribution_);
  if (o.CheckDistribution)
    if (auto* dist1 = EditOf(QStringLiteral("Apchqh_dist1"))) dist1->setEnabled(false);
  // A focus starting with the lines' prefix names a grid column: it is made current on the current
  // row only if both the column and a current row exist.
  if (o.Focus.startsWith(QLatin1String("Apchqd_"))) {
    grid_->setFocus();
    const int column = static_cast<int>(grid_->Columns().indexOf(o.Focus));
    if (column >= 0 && grid_->currentIndex().isValid())
      grid_->setCurrentIndex(grid_->model()->index(grid_->currentIndex().row(), column));
  } else if (auto* edit = EditOf(o.Focus); edit && edit->isEnabled()) {
    edit->setFocus();
  }
  ShowBank();
  presenting_ = false;
  const TChequeEditLines& m = cfg_.Policy.Lines;
  if (o.Line >= 0) {
    QString text = MessageLine(o.Line);
    // Arguments fill %1, %2 in order: an Overpaid outcome with {invoice, open amount} gets both
    // values in its text.
    for (const QString& a : o.Args) text = text.arg(a);
    MessageDlg(text, InformationLine(m, o.Line) ? TMsgKind::Information : TMsgKind::Warning, mbOK, this);
  }
  if (!o.Error.isEmpty()) MessageDlg(o.Error, TMsgKind::Error, mbOK, this);
}

void TChequeEditForm::ShowBank() {
  if (editor_) bank_->setCurrentIndex(editor_->BankIndex());
}

// Every data control but the cheque amount and the payables and bank
// accounts (and the payables amount where cheques have no supplier), the
// buttons, the combo and the grid; "Print Screen" always.
void TChequeEditForm::Set_Fields_State(bool flag) {
  // These fields stay disabled whatever the flag; a policy without supplier adds the payables
  // amount.
  QStringList fixed{QStringLiteral("Apchqh_Montant"), AccountField(1), AccountField(2), QStringLiteral("Apchqh_seq")};
  if (!cfg_.Policy.Supplier) fixed << QStringLiteral("Apchqh_dist1");
  for (auto* e : findChildren<THollenbyDBEdit*>())
    if (!fixed.contains(e->DataField(), Qt::CaseInsensitive)) e->setEnabled(flag);
  // Buttons with an icon, or named BitBtn* or SearchAccountBtn, follow the flag; the print button
  // is enabled again just after, in case it matched.
  for (auto* b : findChildren<QAbstractButton*>())
    if (!b->icon().isNull() || b->objectName().startsWith(QLatin1String("BitBtn")) ||
        b->objectName() == QLatin1String("SearchAccountBtn"))
      b->setEnabled(flag);
  bank_->setEnabled(flag);
  grid_->setEnabled(flag);
  // Read-only is left to SupplierEnter, which sets it when the cheque has lines.
  if (supplier_) supplier_->setReadOnly(false);
  print_->setEnabled(true);
}

void TChequeEditForm::DBNavigator1Click(int button) {
  if (!editor_) return;
  // After any navigator click the lines count as unchanged; the fields follow whether the header
  // is now editing.
  editor_->ClearLinesChanged();
  const bool editing = editor_->Editing();
  Set_Fields_State(editing);
  if (editing && (button == nbInsert || button == nbEdit)) {
    // Read the lines to their end and back, so the grid knows them all.
    grid_->GridModel()->Refresh();
  }
  pages_->setCurrentWidget(general_);
  // Marked not shown, so the store recomputes the distribution from the lines.
  editor_->SetDistributionShown(false);
  ShowBank();
  if (editing && supplier_ && supplier_->isEnabled()) supplier_->setFocus();
}

bool TChequeEditForm::FormKeyDown(int key) {
  bool used = false;
  Guarded([&] {
    // Browse keys reach the navigator only while not editing; otherwise the base form handles the
    // key.
    if (!editor_ || editor_->Editing()) return;
    used = MaintBrowseKey(*navigator_, key, [] {});
  });
  return used || TModuleMainForm::FormKeyDown(key);
}

bool TChequeEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && editor_ &&
      editor_->Editing()) {
    bool used = true;
    Guarded([&] {
      // F2 acts only while editing: the supplier field opens the supplier lookup, the name field
      // the address lookup, account slots 4 to 10 the ledger lookup; anything else, slot 3
      // included, goes to the base form.
      if (watched == supplier_) SupplierLookup();
      else if (auto* e = qobject_cast<THollenbyDBEdit*>(watched); e && e->DataField() == QLatin1String("Apchqh_nom"))
        AddressLookup();
      else if (const int k = AccountSlotOf(qobject_cast<QWidget*>(watched)); k >= 4) AccountLookup(k);
      else used = false;
    });
    if (used) return true;
  }
  return TModuleMainForm::eventFilter(watched, event);
}

void TChequeEditForm::FocusChanged(QWidget* old, QWidget* now) {
  // Focus moves involving another window, a null widget, or made while an outcome is presented are
  // ignored.
  if (presenting_ || !editor_ || !old || old->window() != this || !now || now->window() != this) return;
  if (supplier_ && now == supplier_ && old != supplier_) SupplierEnter();
  if (supplier_ && old == supplier_) {
    SupplierExit();
    // Returning here keeps a supplier exit from also running an account exit.
    return;
  }
  if (const int k = AccountSlotOf(old); k > 0 && !HasMaintExitTag(now)) AccountExit(k);
}

// ---------------------------------------------------------------- supplier

void TChequeEditForm::SupplierEnter() {
  // The supplier code is fixed once the cheque has lines; the code it holds on entry is kept for
  // the exit check.
  supplier_->setReadOnly(editor_->HasLines());
  bank_->setEnabled(editor_->Editing());
  enteredSupplier_ = editor_->Header().FieldByName(QStringLiteral("Apchqh_fou")).AsString();
}

void TChequeEditForm::SupplierExit() {
  if (!editor_->Editing()) return;
  // Writes the typed code into the record first, so the editor checks what the field shows.
  Sources().Header.UpdateRecord();
  const TSupplierExit exit = editor_->SupplierExit(enteredSupplier_);
  if (exit.Outcome.Refused) {
    supplier_->setFocus();
    return;
  }
  bank_->setEnabled(!exit.BankLocked);
  ShowBank();
}

void TChequeEditForm::SupplierLookup() {
  // Same rule as the read-only field: no supplier lookup while not editing or once the cheque has
  // lines.
  if (!editor_->Editing() || editor_->HasLines()) return;
  const QString code = LookupPartyCode(QStringLiteral("vendpick"), QStringLiteral("PickSupplierCode"));
  if (!code.isEmpty()) {
    // The picked code is set, its address copied, then checked as if the field had been left with
    // it, which sets the bank lock and the combo.
    editor_->SetSupplier(code);
    editor_->CopyAddress(code);
    enteredSupplier_ = code;
    const TSupplierExit exit = editor_->SupplierExit(code);
    bank_->setEnabled(!exit.BankLocked);
    ShowBank();
  }
  supplier_->setFocus();
}

void TChequeEditForm::AddressLookup() {
  if (!editor_->Editing()) return;
  const QString code = LookupPartyCode(QStringLiteral("vendpick"), QStringLiteral("PickSupplierCode"));
  if (!code.isEmpty()) editor_->CopyAddress(code);
}

void TChequeEditForm::ComboBox1Change(int index) { editor_->ChooseBank(index); }

// ---------------------------------------------------------------- distribution

void TChequeEditForm::AccountExit(int slot) {
  if (!editor_->Editing()) return;
  THollenbyDBEdit* edit = EditOf(AccountField(slot));
  // The text is taken before the record update, so the exit sees what was typed even when the
  // update throws.
  const QString text = edit->text();
  try {
    Sources().Header.UpdateRecord();
  } catch (const Exception&) {
    // Not a number: the exit ignores it; the post says what is wrong.
  }
  const TChequeOutcome o = editor_->AccountExit(slot, text);
  if (o.Refused) edit->setFocus();
}

// A looked-up account passes the exit's check as a typed one does.
void TChequeEditForm::AccountLookup(int slot) {
  if (!editor_->Editing()) return;
  const QString account = TLookupEdit::Lookup(QStringLiteral("ledgerpick"), QStringLiteral("PickLedgerAccount"), true);
  // An empty result or "0" leaves the field as it was.
  if (account.isEmpty() || account == QLatin1String("0")) return;
  THollenbyDBEdit* edit = EditOf(AccountField(slot));
  // Assigned through the binding, then announced as a record change so the edit shows the new
  // account before the exit checks it.
  Sources().Header.Binding(AccountField(slot))->Assign(account);
  Sources().Header.DataChanged(TDataChange::Record);
  const TChequeOutcome o = editor_->AccountExit(slot, account);
  // Focus returns to the field whether the exit refused the account or not.
  edit->setFocus();
  (void)o;
}

void TChequeEditForm::PageControl1Change() {
  if (!editor_) return;
  const bool distribution = pages_->currentWidget() == distribution_;
  // Leaving the distribution page marks it not shown; showing it lets the editor recompute when
  // the lines changed.
  if (!distribution) {
    editor_->SetDistributionShown(false);
    return;
  }
  editor_->DistributionPageShown();
  if (auto* dist1 = EditOf(QStringLiteral("Apchqh_dist1")))
    dist1->setEnabled(editor_->Editing() && editor_->HasSupplier());
}

// ---------------------------------------------------------------- grid

void TChequeEditForm::DBGrid1ColEnter(int column) {
  column_ = column;
  // Entering any column but the invoice's, on a line whose invoice is still empty, sends the
  // cursor back to the invoice column, so a line's invoice is filled in before the rest of it.
  if (column == InvoiceColumn() || !editor_->Editing()) return;
  Table& lines = editor_->Lines();
  const bool started = lines.State() == dsInsert || lines.State() == dsEdit || !lines.IsEmpty();
  if (started && lines.FieldByName(kInvoice).AsString().isEmpty() && grid_->currentIndex().isValid())
    grid_->setCurrentIndex(grid_->model()->index(grid_->currentIndex().row(), InvoiceColumn()));
}

void TChequeEditForm::DBGrid1ColExit(int column) {
  // The invoice's exit check runs only where cheques have suppliers.
  if (column != InvoiceColumn() || !supplier_ || !editor_->Editing()) return;
  editor_->InvoiceExit();
}

void TChequeEditForm::DBGrid1EditButtonClick() {
  if (!editor_->Editing()) return;
  // The current line is cancelled before the picker opens, even when no picker follows.
  editor_->CancelLine();
  if (!editor_->HasSupplier() || !picker_) return;
  picker_->Run(*editor_);
  // Refreshed so the grid shows what the pick changed in the lines.
  grid_->GridModel()->Refresh();
}

// ---------------------------------------------------------------- picker

TChequeInvoicePicker::TChequeInvoicePicker(QWidget* parent) : QDialog(parent) {}
TChequeInvoicePicker::~TChequeInvoicePicker() = default;

void TChequeInvoicePicker::BindWidgets() {
  grid_ = findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
  source_ = new TDataSource(this);
  grid_->SetDataSource(source_);
  grid_->SetReadOnly(true);
  grid_->installEventFilter(this);
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
  if (auto* close = findChild<QAbstractButton*>(QStringLiteral("Button1")))
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

void TChequeInvoicePicker::Run(TChequeEditor& editor) {
  editor_ = &editor;
  editor.FillPicker();
  // The grid is bound to the editor's picker table only while the modal dialog runs; unbinding
  // afterwards and clearing editor_ make a later Choose do nothing.
  source_->SetDataSet(&editor.Picker());
  source_->DataChanged(TDataChange::Reset);
  exec();
  source_->SetDataSet(nullptr);
  editor_ = nullptr;
}

void TChequeInvoicePicker::Choose() {
  if (!editor_) return;
  // A refusal is shown by the editor's presenter; the list stays.
  if (!editor_->Pick().Refused) accept();
}

bool TChequeInvoicePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and Enter in the grid pick the current row and are consumed, so the dialog itself
    // does not act on them.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Choose();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
