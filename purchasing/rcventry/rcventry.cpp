// The stock receipts entry plug-in `rcventry`: a receipt at a time, against
// an open purchase order or line by line; Accept asks its questions first,
// then posts it whole.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "purchasing/common/job_cost.h"
#include "purchasing/common/project_dialog.h"
#include "purchasing/rcventry/rcventry_frm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/translate.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "ui_cylinders_frm.h"
#include "ui_rcventry_dialogs.h"
#include "ui_rcventry_frm.h"
#include "ui_rcventry_frm2.h"

// Three instances of Trcventry_dm. The third is made at the data root by the plug-in entry's
// atRoot. ModuleSetup hands the databases of all three, in this order, to TReceiptEntry.
Trcventry_dm* rcventry_dm = nullptr;
Trcventry_dm* rcventry_nolock_dm = nullptr;
Trcventry_dm* rcventry_root_dm = nullptr;
Trcventry_frm* rcventry_frm = nullptr;

namespace {

// Latin-1 text to QString, for the field and form names used below.
QString S(const char* s) { return QString::fromLatin1(s); }

// navigateWhen allows navigation only once the form exists and MayNavigate agrees: the entry is
// made and the focus is outside the lines grid.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("rcventry"),
                              .helpContext = 602,
                              .navigateWhen = [] { return rcventry_frm && rcventry_frm->MayNavigate(); },
                              .openThroughOpenTable = false,
                              .companyFallback = false};

// Message lines beside TReceiptLineNo.
enum TLine { kAddressNotPlain = 12, kNoMailProgram = 14 };

// Set in LinkSection.Parameter just before each order lookup in OrderListClick.
const QString kOrderKind = QStringLiteral("2");

}  // namespace

Trcventry_dm::Trcventry_dm(QObject* owner, TDataFolder folder) : TModuleData(owner, folder) {}
Trcventry_dm::~Trcventry_dm() = default;

// ---------------------------------------------------------------- dialogs

TStore_frm::TStore_frm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TStore_frm>()) {
  ui->setupUi(this);
  // OK does nothing until a store is selected, so an accepted dialog always has a choice; closing
  // the dialog still rejects it.
  connect(ui->OK_btn, &QPushButton::clicked, this, [this] {
    if (ui->ComboBox1->currentIndex() >= 0) accept();
  });
}
TStore_frm::~TStore_frm() = default;

void TStore_frm::Fill(const QList<TReceiptStore>& stores, int preselected) {
  ui->ComboBox1->clear();
  // Each item keeps its store number as item data, which Chosen returns. `preselected` is an index
  // into `stores`, and -1 selects nothing.
  for (const TReceiptStore& s : stores) ui->ComboBox1->addItem(s.Text, s.Number);
  ui->ComboBox1->setCurrentIndex(preselected);
}

int TStore_frm::Chosen() const {
  // The number is -1 when nothing is selected.
  return ui->ComboBox1->currentIndex() >= 0 ? ui->ComboBox1->currentData().toInt() : -1;
}

Trcventry_frm2::Trcventry_frm2(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Trcventry_frm2>()) {
  ui->setupUi(this);
  connect(ui->OK_btn, &QPushButton::clicked, this, &QDialog::accept);
}
Trcventry_frm2::~Trcventry_frm2() = default;
bool Trcventry_frm2::Complete() const { return ui->Complete->isChecked(); }

TfrmCyQty::TfrmCyQty(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmCyQty>()) {
  ui->setupUi(this);
  connect(ui->OK_btn, &QPushButton::clicked, this, &QDialog::accept);
}
TfrmCyQty::~TfrmCyQty() = default;

void TfrmCyQty::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The count box takes the focus each time the dialog shows, after the base class has placed it.
  ui->edtCYReceived->setFocus();
}

int TfrmCyQty::Ask(const QString& product) {
  ui->ProductDesc->setText(product);
  // The result of exec is not looked at. The loop ends only when CylinderCount accepts the text,
  // so cancelling asks again and every question gets a number.
  for (;;) {
    exec();
    if (const std::optional<int> n = CylinderCount(ui->edtCYReceived->text())) return *n;
  }
}

// ---------------------------------------------------------------- main form

Trcventry_frm::Trcventry_frm() : TLedgerForm(kConfig), ui(std::make_unique<Ui::rcventry_frm>()) {
  ui->setupUi(this);
  // Both dialogs are made once, owned by the form, and refilled on each use.
  store_ = new TStore_frm(this);
  cylinders_ = new TfrmCyQty(this);
}

Trcventry_frm::~Trcventry_frm() { entry_.reset(); }

QList<QWidget*> Trcventry_frm::OtherFormsToTranslate() { return {store_, cylinders_}; }

QList<TModuleData*> Trcventry_frm::DataModules() { return {rcventry_dm, rcventry_nolock_dm, rcventry_root_dm}; }

// The entry is dropped here; MayNavigate and eventFilter test entry_ and do nothing once it is
// gone.
void Trcventry_frm::FreeModuleObjects() { entry_.reset(); }

void Trcventry_frm::ModuleSetup() {
  // The databases go in the order DataModules lists them, with the session's number, user name and
  // language.
  entry_ = std::make_unique<TReceiptEntry>(
      TReceiptDatabases{*rcventry_dm->Db(), *rcventry_nolock_dm->Db(), *rcventry_root_dm->Db()},
      TReceiptSession{LinkSection.SessionNo, LinkSection.UserDisplayName, LinkSection.Language}, this);
  entry_->setObjectName(S("ReceiptEntry"));
  // The entry reaches the form only through these callbacks: message lines shown as information,
  // and the Accept button turned on or off.
  entry_->Say = [this](int line) { MessageDlg(MessageLine(line), TMsgKind::Information); };
  entry_->AcceptEnabled = [this](bool on) { ui->Accept_btn->setEnabled(on); };
  entry_->Open();
  entry_->Poster().JobCostTypeText = MessageLine(kRcvJobCostType);

  // The receipt date becomes a date field before the masks are set over the entry's fields.
  new TDateField(entry_->Header, S("Cfrhd_date"));
  SetDateFieldMasks(entry_.get(), FormatSettings().ShortDateFormat);
  ui->ReceiptDate->SetDataSource(entry_->Header);
  ui->Memo->SetDataSource(entry_->Header);
  ui->Total->SetDataSource(entry_->Header);
  ui->DBGrid3->SetDataSource(entry_->Lines);
  // The grid is editable except for the total column. The line and item code columns get an
  // ellipsis button and upper-case entry.
  ui->DBGrid3->SetReadOnly(false);
  ui->DBGrid3->SetReadOnlyColumns({S("Cfrdet_total")});
  ui->DBGrid3->SetEllipsisColumns({S("Cfrdet_line_code"), S("Cfrdet_item_code")});
  ui->DBGrid3->SetUpperCaseColumns({S("Cfrdet_line_code"), S("Cfrdet_item_code")});
  // Escape is swallowed in the grid. F2 in the first two columns opens the line picker. Any other
  // key goes on to the grid.
  ui->DBGrid3->SetKeyHook([this](QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return true;
    if (e->key() == Qt::Key_F2 && ui->DBGrid3->CurrentColumn() >= 0 && ui->DBGrid3->CurrentColumn() <= 1) {
      Guarded([this] { LinePickerClick(); });
      return true;
    }
    return false;
  });

  Database& company = *rcventry_dm->Db();
  Table ctrl(company, S("ctrl"));
  // This is a read-only ctrl table of the form's own, read at its first row for the rates and
  // currencies.
  ctrl.SetReadOnly(true);
  ctrl.Open();
  ctrl.First();
  SetRatesFromCtrl(ctrl);
  InitCurrenciesFromCtrl(ctrl);
  jobCostInUse_ = JobCostInUse();
  // The project dialog exists only when job cost is in use, and AcceptClick asks it only for a
  // receipt with no order.
  if (jobCostInUse_) {
    project_ = new TProjectDialog(company, S("TrcventryProjectFrm"), [this] { return MessageLine(kRcvProjectUnknown); },
                                  this);
    TranslateLibraryForm(project_, S("rcventry"));
  }
  // The designed title is kept so that ShowCaption appends the store to it fresh each time instead
  // of piling up numbers.
  baseCaption_ = windowTitle();
  // The caption shows the preselected store before any slip is entered; with none it shows no
  // number.
  store_->Fill(entry_->Stores(), entry_->PreselectedStore());
  ShowCaption(store_->Chosen());

  connect(ui->BitBtn2, &QAbstractButton::clicked, this, GuardedSlot([this] { SupplierListClick(); }));
  connect(ui->BitBtn1, &QAbstractButton::clicked, this, GuardedSlot([this] { OrderListClick(); }));
  connect(ui->DBGrid3, &THollenbyDBGrid::EditButtonClick, this, GuardedSlot([this] { LinePickerClick(); }));
  connect(ui->Accept_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { AcceptClick(); }));
  connect(ui->Cancel_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { CancelClick(); }));
  connect(ui->EMail_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { EMailClick(); }));
  connect(ui->Print_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintClick(); }));
  // The form starts on an empty receipt with the focus on the supplier code.
  NewReceipt();
}

bool Trcventry_frm::MayNavigate() const {
  return entry_ && !Inside(focusWidget(), ui->DBGrid3);
}

void Trcventry_frm::ShowCaption(int store) {
  // A store of -1 shows the caption text with no number after it.
  setWindowTitle(baseCaption_ + MessageLine(kRcvStoreCaption) + (store >= 0 ? QString::number(store) : QString()));
}

void Trcventry_frm::ShowSupplier(bool shown) {
  Table& sup = entry_->SupplierTable();
  // The labels show the supplier table's current row only when shown and the table has a row.
  // Otherwise they are blanked, so nothing from an earlier receipt stays. The total follows the
  // labels' visibility.
  const bool has = shown && !sup.IsEmpty() && !sup.Eof();
  const std::pair<QLabel*, const char*> texts[] = {
      {ui->SupName, "Sup_name"}, {ui->SupAdr1, "Sup_adr1"}, {ui->SupCity, "Sup_city"}, {ui->SupPostal, "Sup_postal_code"}};
  for (const auto& [label, field] : texts) {
    label->setText(has ? sup.FieldByName(S(field)).AsString() : QString());
    label->setVisible(shown);
  }
  ui->Total->setVisible(shown);
}

void Trcventry_frm::NewReceipt() {
  // The three header boxes are reopened because taking an order disables two of them and leaving
  // the slip makes it read-only. Accept stays off until the entry enables it.
  entry_->NewReceipt();
  ShowSupplier(false);
  for (QLineEdit* e : {static_cast<QLineEdit*>(ui->Client_code), ui->Order_no, ui->packing_slip}) {
    e->clear();
    e->setEnabled(true);
    e->setReadOnly(false);
  }
  ui->BitBtn2->setEnabled(true);
  ui->BitBtn1->setEnabled(true);
  ui->Accept_btn->setEnabled(false);
  ui->Client_code->setFocus();
}

// ---------------------------------------------------------------- header

void Trcventry_frm::SupplierExit() {
  const QString code = ui->Client_code->text().trimmed();
  // No check runs for an empty code or once an order has been taken.
  if (code.isEmpty() || !entry_->OrderNumber().isEmpty()) return;
  if (!entry_->TakeSupplier(code)) {
    FocusBack(ui->Client_code);
    return;
  }
  ShowSupplier(true);
}

void Trcventry_frm::SupplierListClick() {
  // The supplier cannot change once the receipt has lines.
  if (entry_->HasLines()) return;
  const QString code = TLookupEdit::Lookup(S("vendpick"), S("PickSupplierCode"));
  // The box is filled only with a code the entry takes; otherwise it keeps its text.
  if (!code.isEmpty() && entry_->TakeSupplier(code)) {
    ui->Client_code->setText(code);
    ShowSupplier(true);
  }
  ui->Client_code->setFocus();
}

void Trcventry_frm::OrderExit() {
  // An empty number also goes to TakeOrder. When it is taken, the supplier button is enabled, the
  // boxes stay open and the receipt goes on without an order. A taken number locks the order and
  // supplier boxes and moves on to the slip.
  const QString number = ui->Order_no->text().trimmed();
  if (entry_->HasLines()) return;
  if (!entry_->TakeOrder(number)) {
    FocusBack(ui->Order_no);
    return;
  }
  ui->BitBtn2->setEnabled(number.isEmpty());
  if (number.isEmpty()) return;
  ui->Order_no->setEnabled(false);
  ui->Client_code->setEnabled(false);
  ui->packing_slip->setFocus();
}

void Trcventry_frm::OrderListClick() {
  if (entry_->OrderChoiceClosed()) return;
  LinkSection.Parameter = kOrderKind;
  const QString number = TLookupEdit::Lookup(S("orderpick"), S("CfhdrGetDoc"));
  // The picked number fills the box only when the entry takes it. The focus goes to the slip
  // either way.
  if (!number.isEmpty() && entry_->TakeOrder(number)) {
    ui->Order_no->setText(number);
    ui->Order_no->setEnabled(false);
    ui->Client_code->setEnabled(false);
    ui->BitBtn2->setEnabled(false);
  }
  ui->packing_slip->setFocus();
}

void Trcventry_frm::SlipEnter() {
  // This runs when an editable slip box gets the focus. AskStore shows the store list; a cancelled
  // dialog or no choice sends the focus back to the supplier box with no store set.
  switch (entry_->EnterSlip()) {
    case TReceiptEntry::TSlipEntry::SupplierFirst:
      FocusBack(ui->Client_code);
      return;
    case TReceiptEntry::TSlipEntry::Nothing:
      return;
    case TReceiptEntry::TSlipEntry::StoreTaken:
      break;
    case TReceiptEntry::TSlipEntry::AskStore:
      store_->Fill(entry_->Stores(), entry_->PreselectedStore());
      if (store_->exec() != QDialog::Accepted || store_->Chosen() < 0) {
        FocusBack(ui->Client_code);
        return;
      }
      entry_->ChooseStore(store_->Chosen());
      break;
  }
  // After any store outcome, the caption shows the store and the supplier button is enabled again.
  ShowCaption(entry_->Store());
  ui->BitBtn2->setEnabled(true);
}

void Trcventry_frm::SlipExit() {
  const QString slip = ui->packing_slip->text().trimmed();
  switch (entry_->LeaveSlip(slip)) {
    case TReceiptEntry::TSlipLeave::Loaded:
      // Loaded returns with the box still editable. Each outcome that breaks out of the switch
      // makes the slip read-only until NewReceipt.
      return;
    case TReceiptEntry::TSlipLeave::Empty:
      // With neither a supplier nor an order, the focus goes back to the supplier box; otherwise
      // it goes back to the slip.
      FocusBack(ui->Client_code->text().trimmed().isEmpty() && entry_->OrderNumber().isEmpty() ? ui->Client_code
                                                                                               : ui->packing_slip);
      return;
    case TReceiptEntry::TSlipLeave::OnFile:
      // A slip already on file is cleared and has to be typed again.
      ui->packing_slip->clear();
      FocusBack(ui->packing_slip);
      return;
    case TReceiptEntry::TSlipLeave::ReceiveFromOrder: {
      Trcventry_frm2 dialog(this);
      TranslateLibraryForm(&dialog, S("rcventry"));
      // The dialog's result is not looked at. Closing it passes its Complete box as it stands,
      // like OK does.
      dialog.exec();
      entry_->ReceiveFromOrder(dialog.Complete());
      // The supplier box shows the supplier the order put on the header.
      ui->Client_code->setText(entry_->HeaderTable().FieldByName(S("Cfrhd_supplier")).AsString());
      ShowCaption(entry_->Store());
      ShowSupplier(true);
      ui->Memo->setFocus();
      break;
    }
    case TReceiptEntry::TSlipLeave::Typed:
      ShowSupplier(true);
      ui->ReceiptDate->setFocus();
      break;
  }
  ui->packing_slip->setReadOnly(true);
}

// ---------------------------------------------------------------- lines

void Trcventry_frm::LinePickerClick() {
  // The grid takes the focus before the lookup, so the focus is back there whatever the lookup
  // returns.
  ui->DBGrid3->setFocus();
  Table& lines = entry_->LineTable();
  // A line that came from the order keeps its codes. The picker does nothing on it unless a new
  // row is being inserted.
  if (!lines.IsEmpty() && lines.State() != dsInsert && lines.FieldByName(S("Cfrdet_from_po")).AsBoolean()) return;
  const QString code = TLookupEdit::Lookup(S("classpick"), S("GetLineCd"));
  if (code.isEmpty()) return;
  // A browsed grid is put into editing: an empty table gets a new line, otherwise the current line
  // is edited. A row already being inserted or edited is used as it is.
  if (lines.State() == dsBrowse) {
    if (lines.IsEmpty()) entry_->AppendLine();
    else entry_->Lines->Edit();
  }
  // The item code is blanked first, so setting the line code never meets the previous item code.
  entry_->SetLineField(S("Cfrdet_item_code"), QString());
  // The picked code holds the line code in its first three characters and the item code after
  // them. For example, "ABC123" gives line "ABC" and item "123", each trimmed.
  entry_->SetLineField(S("Cfrdet_line_code"), code.left(3).trimmed());
  entry_->SetLineField(S("Cfrdet_item_code"), code.mid(3).trimmed());
}

// ---------------------------------------------------------------- buttons

void Trcventry_frm::AcceptClick() {
  if (!entry_->CheckAccept()) {
    // A receipt the entry refuses sends the focus back to the slip.
    FocusBack(ui->packing_slip);
    return;
  }
  // The row being edited is posted before the questions are asked.
  entry_->PostLine();
  // The questions, before anything is written: the project, the serial
  // numbers, the cylinders.
  if (project_ && entry_->OrderNumber().isEmpty()) {
    // A question answered with no period leaves the period unset, and Accept goes on.
    if (const std::optional<int> period = project_->Ask(entry_->HeaderTable().FieldByName(S("Cfrhd_Project"))))
      entry_->SetJobCostPeriod(*period);
  }
  // A failed serial number check stops Accept with nothing written.
  if (TReceiptSerialHook* serials = entry_->Poster().Serials; serials && !serials->Check()) return;
  QHash<int, int> cylinders;
  // Answers are keyed by line. A line asked twice keeps its last answer.
  for (const TCylinderQuestion& q : entry_->CylinderQuestions()) cylinders.insert(q.Line, cylinders_->Ask(q.Description));
  EnableButtons(false);
  // Whatever the outcome, the buttons come back on, and Accept stays on only while lines remain.
  const auto buttons = qScopeGuard([this] {
    EnableButtons(true);
    ui->Accept_btn->setEnabled(entry_->HasLines());
  });
  // Post runs under a retry wait. An EReceiptRefused shows its message line, keeps the receipt and
  // sends the focus to the slip.
  const bool posted = PostUnderWait<EReceiptRefused>(
      [&](TRetryWait& wait) { entry_->Post(wait, cylinders); },
      [&](int line) {
        Refuse(line, TMsgKind::Information, ui->packing_slip);
        // For a slip already on file, the slip box is reopened empty so another slip can be typed.
        if (line == kRcvSlipOnFile) {
          ui->packing_slip->setReadOnly(false);
          ui->packing_slip->clear();
        }
      });
  // Only a posted receipt is cleared for the next one.
  if (posted) NewReceipt();
}

void Trcventry_frm::CancelClick() { NewReceipt(); }

void Trcventry_frm::EMailClick() {
  const QString supplier = entry_->HeaderTable().FieldByName(S("Cfrhd_supplier")).AsString();
  Table& sup = entry_->SupplierTable();
  // With no supplier on the header, or one not found, MailTo gets an empty address. FindKey moves
  // the supplier table's current row.
  const QString address = !supplier.isEmpty() && sup.FindKey({supplier}) ? sup.FieldByName(S("Sup_email")).AsString() : QString();
  MailTo(address, kAddressNotPlain, kNoMailProgram);
}

void Trcventry_frm::PrintClick() { PrintFormImage(this); }

// ---------------------------------------------------------------- focus

bool Trcventry_frm::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // Only widgets of this window are handled, and only once the entry exists and the form is
  // active.
  if (w && entry_ && Activated() && w->window() == this) {
    const QEvent::Type type = event->type();
    // Focus events are dropped while one is being handled (busy_) or while FocusReturning holds,
    // so focus moves made by the handlers start no new checks.
    if (!busy_ && !FocusReturning() && (type == QEvent::FocusIn || type == QEvent::FocusOut))
      Guarded([&] { FocusChanged(w, static_cast<QFocusEvent*>(event)); });
    const bool f2 = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2;
    // F2 in the supplier or order box opens that box's picker and is consumed.
    if (f2 && w == ui->Client_code) {
      Guarded([this] { SupplierListClick(); });
      return true;
    }
    if (f2 && w == ui->Order_no) {
      Guarded([this] { OrderListClick(); });
      return true;
    }
  }
  return TLedgerForm::eventFilter(watched, event);
}

void Trcventry_frm::FocusChanged(QWidget* w, QFocusEvent* event) {
  const auto reason = event->reason();
  // Focus that moves with window activation or a popup runs no entry or exit step.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  // The guard clears busy_ even when a step throws, so focus handling does not stay switched off.
  busy_ = true;
  const auto done = qScopeGuard([this] { busy_ = false; });
  if (event->type() == QEvent::FocusIn) {
    if (w == ui->Client_code || w == ui->Order_no) {
      // The supplier and order boxes turn read-only once the receipt has lines.
      static_cast<QLineEdit*>(w)->setReadOnly(entry_->HasLines());
    } else if (w == ui->packing_slip && !ui->packing_slip->isReadOnly()) {
      SlipEnter();
    } else if (Inside(w, ui->DBGrid3)) {
      // The grid cannot be entered before a slip is typed.
      if (ui->packing_slip->text().trimmed().isEmpty()) FocusBack(ui->packing_slip);
    }
    return;
  }
  if (w == ui->Client_code) {
    // Leaving for the box's picker button, Cancel, Exit or Help skips the check, so those buttons
    // work on an unchecked value.
    if (!MovingTo({ui->BitBtn2, ui->Cancel_btn, ui->Exit_btn, ui->Help_btn})) SupplierExit();
  } else if (w == ui->Order_no) {
    if (!MovingTo({ui->BitBtn1, ui->Cancel_btn, ui->Exit_btn, ui->Help_btn})) OrderExit();
  } else if (w == ui->packing_slip) {
    // A read-only slip is never checked again on leaving it.
    if (!ui->packing_slip->isReadOnly() && !MovingTo({ui->Cancel_btn, ui->Exit_btn, ui->Help_btn})) SlipExit();
  }
}

HOLLENBY_PLUGIN_ENTRY(link) {
  // The root instance is made with the application as owner, at the data root, as a module global;
  // the entry's handler is the one kConfig holds.
  auto atRoot = [] { return new Trcventry_dm(QCoreApplication::instance(), TDataFolder::DataRoot); };
  return RunPlugin(link, {.dataModules = {DataModule(rcventry_dm), DataModule(rcventry_nolock_dm),
                                          ModuleGlobal<Trcventry_dm>(rcventry_root_dm, atRoot)},
                          .forms = {Form(rcventry_frm)},
                          .handler = EntryHandlerOf(kConfig.handler)});
}
