// The purchases entry plug-in `buyentry`.

#include <QDesktopServices>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QUrl>

#include "payables/buyentry/buyentry_dm.h"
#include "payables/buyentry/buyentry_frm.h"
#include "payables/common/payables_profile.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/forms/data_source.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/mail/mail_message.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_buyentry_frm.h"

Tbuyentry_dm* buyentry_dm = nullptr;
Tbuyentry_frm* buyentry_frm = nullptr;
Tperiod_frm* buyentry_period_frm = nullptr;

namespace {

const TMainFormConfig kConfig{
    .moduleCode = QStringLiteral("buyentry"), .helpContext = 304, .openBuild = TOpenTableBuild::B};

// Message lines of the module's language table.
enum : int {
  kPurchaseExists = 0,
  kNoSuchPurchase = 1,
  kInvoiceRequired = 2,
  kPayablesOnDirect = 3,
  kTotalsDiffer = 4,
  kReferenceRequired = 5,
  kDirectWithoutComments = 6,
  kUnknownSupplier = 7,
  kAccountNotInChart = 8,
  kDebitOnPayables = 9,
  kCreditOnPayables = 10,
  kInvalidDates = 11,
  kPeriodCaption = 12,
  kUnknownOrder = 14,
  kInvalidAmount = 15,
  kUnknownCurrency = 16,
  kTransactionPosted = 17,
  kLeaveDocument = 18,
  kNoMailProgram = 19,
  kBadEmail = 20,
};

const char* const kTypeCodes[] = {"1", "4", "5", "3"};

// The date picture of the session as a Qt date format.
QString SessionDateFormat() { return QtDateFormat(FormatSettings().ShortDateFormat); }

// A typed amount as it will post, in the session's language.
Currency CellValue(const QString& typed) { return ParseTypedAmount(typed, LinkSection.Language); }

}  // namespace

Tbuyentry_dm::Tbuyentry_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("buyentry_dm")); }
Tbuyentry_dm::~Tbuyentry_dm() = default;

void Tbuyentry_dm::CreateTables() {
  Sup = AddTable(QStringLiteral("sup"));
  Sup2 = AddTable(QStringLiteral("sup"));
  Glm = AddTable(QStringLiteral("glm"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Cap = AddTable(QStringLiteral("cap"));
  Periods = AddTable(QStringLiteral("Periods"));
  Tjlh = AddTable(QStringLiteral("tjlh"));
  Tjld = AddTable(QStringLiteral("tjld"));
  Apori = AddTable(QStringLiteral("apori"));
}

Tbuyentry_frm::Tbuyentry_frm()
    : TModuleMainForm(kConfig), ui(std::make_unique<Ui::buyentry_frm>()), screen_(PayablesProfile()) {
  ui->setupUi(this);
  connect(ui->SearchBtn, &QPushButton::clicked, this, GuardedSlot([this] { ui->Hollenbydbedit1->Pick(); }));
  connect(ui->Hollenbydbedit1, &TLookupEdit::Picked, this, GuardedSlot([this] { SupplierPicked(); }));
  connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { CheckBox1Click(on); }); });
  connect(ui->CancelBtn, &QPushButton::clicked, this, GuardedSlot([this] { CancelBtnClick(); }));
  connect(ui->SpeedButton4, &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton4Click(); }));
  connect(ui->PostBtn, &QPushButton::clicked, this, GuardedSlot([this] { PostBtnClick(); }));
  connect(ui->EmailBtn, &QToolButton::clicked, this, GuardedSlot([this] { EmailBtnClick(); }));
  ui->PrintBtn->setVisible(false);  // printing the screen is left out
  for (int k = 1; k <= kEntryLines; ++k) {
    auto* account = qobject_cast<TLookupEdit*>(Cell("Account", k));
    connect(account, &TLookupEdit::Picked, this, GuardedSlot([this, k] { AccountPicked(k); }));
    // A description of the field's 60 characters fits.
    Cell("Desc", k)->setMinimumWidth(Cell("Desc", k)->fontMetrics().averageCharWidth() * 60);
  }
  // The supplier's name and address take their room from the start, so
  // that nothing moves when they appear.
  for (QLabel* label : {ui->SupName_lbl, ui->SupAdr1_lbl, ui->SupAdr2_lbl, ui->SupCity_lbl, ui->SupProv_lbl}) {
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->setMinimumHeight(label->fontMetrics().height());
  }
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

Tbuyentry_frm::~Tbuyentry_frm() = default;

QList<TModuleData*> Tbuyentry_frm::DataModules() { return {buyentry_dm}; }
QList<QWidget*> Tbuyentry_frm::OtherFormsToTranslate() { return {buyentry_period_frm}; }

QLineEdit* Tbuyentry_frm::Cell(const char* stem, int line) const {
  return findChild<QLineEdit*>(QLatin1String(stem) + QString::number(line));
}

void Tbuyentry_frm::ModuleSetup() {
  LinkSection.Parameter = QStringLiteral("N");
  Table& ctrl = *buyentry_dm->Ctrl;
  ctrl.First();
  period_ = LedgerPeriod(ctrl, TLedger::Payables);
  SetCaptionPeriod();
  InitCurrenciesFromCtrl(ctrl);
  remembered_ = QDate::currentDate();
  reset_screen();
  ui->Hollenbydbedit1->setFocus();
}

void Tbuyentry_frm::SetCaptionPeriod() {
  QString caption = MessageLine(kPeriodCaption);
  if (period_ == 0) caption += QStringLiteral("0");
  else caption += QString::number(period_) + QStringLiteral(" : ") + PeriodName(*buyentry_dm->Periods, period_);
  setWindowTitle(caption);
}

std::optional<QDate> Tbuyentry_frm::DateOf(QLineEdit* edit) const {
  const QDate d = QDate::fromString(edit->text().trimmed(), SessionDateFormat());
  if (!d.isValid()) return std::nullopt;
  return d;
}

void Tbuyentry_frm::SetDate(QLineEdit* edit, const QDate& date) { edit->setText(date.toString(SessionDateFormat())); }

void Tbuyentry_frm::ProposeDueDate(const QDate& from) {
  Table& sup = *buyentry_dm->Sup2;
  if (sup.Eof() || sup.Bof() || sup.IsEmpty()) return;
  // A due date the rule cannot form leaves the field as it was.
  if (const auto due = DueDateFromDays(sup.FieldByName(QStringLiteral("Sup_du_days")).AsInteger(), from))
    SetDate(ui->TransDueDate, *due);
}

void Tbuyentry_frm::ShowLine(int line) {
  const TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  Cell("Account", line)->setText(QString::number(l.Account));
  Cell("Desc", line)->setText(l.Description);
  Cell("Debit", line)->setText(EntryCellText(l.Debit));
  Cell("Credit", line)->setText(EntryCellText(l.Credit));
}

void Tbuyentry_frm::ShowTotals() {
  ui->TotalDebit->setText(EntryCellText(screen_.Doc.TotalDebit()));
  ui->TotalCredit->setText(EntryCellText(screen_.Doc.TotalCredit()));
}

void Tbuyentry_frm::ShowSupplier(bool shown) {
  const char* fields[] = {"Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov"};
  QLabel* labels[] = {ui->SupName_lbl, ui->SupAdr1_lbl, ui->SupAdr2_lbl, ui->SupCity_lbl, ui->SupProv_lbl};
  for (int i = 0; i < 5; ++i) {
    labels[i]->setVisible(shown);
    labels[i]->setText(shown ? buyentry_dm->Sup->FieldByName(QLatin1String(fields[i])).AsString() : QString());
  }
}

void Tbuyentry_frm::reset_screen() {
  ui->StatusBar1->clearMessage();  // a new document begins
  ui->Hollenbydbedit1->clear();
  ui->PO_number->clear();
  ShowSupplier(false);
  ui->SearchBtn->setEnabled(true);
  ui->TransType->setCurrentIndex(0);
  ui->InvoiceNum->clear();
  ui->TransMemo->clear();
  ui->DebCreRef->clear();
  SetDate(ui->TransDate, remembered_);
  ProposeDueDate(QDate::currentDate());
  screen_.Doc = TEntryDocument{};
  screen_.ResetLines(*buyentry_dm->Ctrl, *buyentry_dm->Glm, CurrentSupplierCurrency());
  for (int k = 1; k <= kEntryLines; ++k) ShowLine(k);
  currentLine_ = screen_.FirstEmptyLine();
  ShowTotals();
  const QSignalBlocker block(ui->CheckBox1);
  ui->CheckBox1->setChecked(false);
}

int Tbuyentry_frm::CurrentSupplierCurrency() const {
  Table& sup = *buyentry_dm->Sup;
  return sup.IsEmpty() || sup.Eof() ? 0 : sup.FieldByName(QStringLiteral("Sup_currency")).AsInteger();
}

bool Tbuyentry_frm::DocumentTyped() const {
  if (!ui->Hollenbydbedit1->text().trimmed().isEmpty() || ui->CheckBox1->isChecked() ||
      !ui->InvoiceNum->text().trimmed().isEmpty() || !ui->TransMemo->toPlainText().trimmed().isEmpty())
    return true;
  for (const TEntryLine& l : screen_.Doc.Lines)
    if (l.HasAmount()) return true;
  return false;
}

bool Tbuyentry_frm::MayLeave() {
  return !DocumentTyped() || MessageDlg(MessageLine(kLeaveDocument), TMsgKind::Confirmation, mbYes | mbNo) == mbYes;
}

void Tbuyentry_frm::EmailBtnClick() {
  Table& sup = *buyentry_dm->Sup;
  if (!sup.Active() || sup.Eof() || sup.IsEmpty()) return;
  // Only a plain address reaches the mail program, never link parameters.
  // A supplier without an address opens a blank message.
  const QString address = sup.FieldByName(QStringLiteral("Sup_email")).AsString().trimmed();
  const QUrl url = address.isEmpty() ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(address);
  if (!url.isValid()) MessageDlg(MessageLine(kBadEmail), TMsgKind::Information);
  else if (!QDesktopServices::openUrl(url)) MessageDlg(MessageLine(kNoMailProgram), TMsgKind::Information);
}

bool Tbuyentry_frm::FindSupplier(const QString& code) {
  if (code.isEmpty() || !buyentry_dm->Sup->FindKey({code})) return false;
  buyentry_dm->Sup2->FindKey({code});
  return true;
}

void Tbuyentry_frm::Hollenbydbedit1Exit() {
  const QString code = ui->Hollenbydbedit1->text().trimmed();
  if (FindSupplier(code)) {
    const int currency = buyentry_dm->Sup->FieldByName(QStringLiteral("Sup_currency")).AsInteger();
    if (currency < 0 || currency > 4) {
      // A supplier in a currency the company does not keep cannot be used.
      MessageDlg(MessageLine(kUnknownCurrency), TMsgKind::Information);
      reset_screen();
      FocusBack(ui->Hollenbydbedit1);
      return;
    }
    SelectCurrency(currency);
    reset_screen();
    ui->Hollenbydbedit1->setText(code);
    FindSupplier(code);
    SetDate(ui->TransDate, remembered_);
    ProposeDueDate(remembered_);
    ShowSupplier(true);
    screen_.ApplyPartyAccounts(*buyentry_dm->Sup, *buyentry_dm->Glm);
    for (int k = 2; k <= 4; ++k) ShowLine(k);
  } else if (!code.isEmpty()) {
    MessageDlg(MessageLine(kUnknownSupplier), TMsgKind::Information);
    reset_screen();
    FocusBack(ui->Hollenbydbedit1);
  }
}

void Tbuyentry_frm::SupplierPicked() {
  const QString code = ui->Hollenbydbedit1->text();
  if (!FindSupplier(code)) return;
  SetDate(ui->TransDate, remembered_);
  ProposeDueDate(remembered_);
  ShowSupplier(true);
  ui->Hollenbydbedit1->setFocus();
}

bool Tbuyentry_frm::MovingToTag13() const {
  QWidget* next = QApplication::focusWidget();
  return next && next->property("Tag").toInt() == 13;
}

void Tbuyentry_frm::Refuse(int messageLine, TMsgKind kind, QWidget* focus) {
  MessageDlg(MessageLine(messageLine), kind);
  FocusBack(focus);
}

// The focus goes back to `w` once the focus change under way has ended;
// until then no field's exit runs, so the focus returns as if it had not
// left.
void Tbuyentry_frm::FocusBack(QWidget* w) {
  if (!w) return;
  pendingFocus_ = w;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (pendingFocus_) pendingFocus_->setFocus();
        pendingFocus_ = nullptr;
      },
      Qt::QueuedConnection);
}

bool Tbuyentry_frm::InvoiceNumExit() {
  const QString invoice = ui->InvoiceNum->text().trimmed().toUpper();
  if (invoice.isEmpty()) {
    Refuse(kInvoiceRequired, TMsgKind::Information, ui->InvoiceNum);
    return false;
  }
  ui->InvoiceNum->setText(invoice);
  ui->Hollenbydbedit1->setEnabled(false);
  ui->SearchBtn->setEnabled(false);
  // A direct document is checked under the code in the box, which is empty.
  const TEntryRefusal r = CheckInvoiceNumber(*buyentry_dm->Cap, *buyentry_dm->Apori, PayablesProfile(),
                                             ui->CheckBox1->isChecked() ? QString() : ui->Hollenbydbedit1->text().trimmed(),
                                             invoice, static_cast<TEntryType>(ui->TransType->currentIndex()));
  if (r == TEntryRefusal::None) return true;
  MessageDlg(MessageLine(r == TEntryRefusal::InvoiceExists ? kPurchaseExists : kNoSuchPurchase), TMsgKind::Information);
  ui->InvoiceNum->clear();
  FocusBack(ui->InvoiceNum);
  return false;
}

bool Tbuyentry_frm::DebCreRefExit() {
  if (ui->TransType->currentIndex() != 0 && ui->DebCreRef->text().trimmed().isEmpty()) {
    Refuse(kReferenceRequired, TMsgKind::Information, ui->DebCreRef);
    return false;
  }
  return true;
}

bool Tbuyentry_frm::TransDateExit() {
  const auto date = DateOf(ui->TransDate);
  if (!date) {
    Refuse(kInvalidDates, TMsgKind::Information, ui->TransDate);
    return false;
  }
  if (FindSupplier(ui->Hollenbydbedit1->text().trimmed())) ProposeDueDate(*date);
  else SetDate(ui->TransDueDate, *date);
  return true;
}

bool Tbuyentry_frm::TransDueDateExit() {
  if (DateOf(ui->TransDueDate)) return true;
  Refuse(kInvalidDates, TMsgKind::Information, ui->TransDueDate);
  return false;
}

bool Tbuyentry_frm::PO_numberExit() {
  const QString order = ui->PO_number->text().trimmed();
  if (order.isEmpty()) return true;
  QWidget* next = QApplication::focusWidget();
  if (next == ui->Exit_btn || next == ui->Help_btn || next == ui->CancelBtn) return true;
  if (!PurchaseOrderExists(*buyentry_dm->Db(), order)) {
    Refuse(kUnknownOrder, TMsgKind::Information, ui->PO_number);
    return false;
  }
  return true;
}

void Tbuyentry_frm::AccountEditExit(int line) {
  bool ok = false;
  const int account = Cell("Account", line)->text().trimmed().toInt(&ok);
  screen_.ChooseLineAccount(line, ok ? account : 0, *buyentry_dm->Glm);
  TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  if (l.Account != 0 && l.Description.isEmpty() && !buyentry_dm->Glm->FindKey({l.Account})) {
    l.Account = 0;
    ShowLine(line);
    Refuse(kAccountNotInChart, TMsgKind::Information, Cell("Account", line));
    return;
  }
  ShowLine(line);
}

void Tbuyentry_frm::AccountPicked(int line) {
  currentLine_ = line;
  bool ok = false;
  const int account = Cell("Account", line)->text().toInt(&ok);
  screen_.ChooseLineAccount(line, ok ? account : 0, *buyentry_dm->Glm);
  ShowLine(line);
}

void Tbuyentry_frm::OnDbExit(int line) { AmountCellExit(line, true); }
void Tbuyentry_frm::OnCDExit(int line) { AmountCellExit(line, false); }

void Tbuyentry_frm::AmountCellExit(int line, bool debit) {
  const char* stem = debit ? "Debit" : "Credit";
  TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  Currency value;
  try {
    value = CellValue(Cell(stem, line)->text());
  } catch (const Exception&) {
    (debit ? l.Debit : l.Credit) = cellValue_;
    ShowLine(line);
    Refuse(kInvalidAmount, TMsgKind::Error, Cell(stem, line));
    return;
  }
  screen_.Doc.Type = static_cast<TEntryType>(ui->TransType->currentIndex());
  const TCellRefusal r = debit ? screen_.SetDebit(line, value) : screen_.SetCredit(line, value);
  ShowLine(line);
  ShowTotals();
  if (r != TCellRefusal::None) MessageDlg(MessageLine(debit ? kDebitOnPayables : kCreditOnPayables), TMsgKind::Information);
}

void Tbuyentry_frm::CheckBox1Click(bool checked) {
  if (!checked) return;
  SetDate(ui->TransDate, remembered_);
  SetDate(ui->TransDueDate, remembered_);
  SelectCurrency(-1);
  screen_.ResetLines(*buyentry_dm->Ctrl, *buyentry_dm->Glm, CurrentSupplierCurrency());
  for (int k = 1; k <= kEntryLines; ++k) ShowLine(k);
  ShowTotals();
}

void Tbuyentry_frm::CancelBtnClick() {
  reset_screen();
  ui->Hollenbydbedit1->setEnabled(true);
  ui->Hollenbydbedit1->setFocus();
}

void Tbuyentry_frm::SpeedButton4Click() {
  period_ = ChangeSessionPeriod(*buyentry_period_frm, period_);
  SetCaptionPeriod();
}

TEntryDocument Tbuyentry_frm::Document() const {
  TEntryDocument doc = screen_.Doc;
  doc.Direct = ui->CheckBox1->isChecked();
  doc.PartyCode = doc.Direct ? QString() : ui->Hollenbydbedit1->text().trimmed();
  doc.Type = static_cast<TEntryType>(ui->TransType->currentIndex());
  doc.Invoice = ui->InvoiceNum->text().trimmed().toUpper();
  doc.Reference = ui->DebCreRef->text().trimmed();
  doc.Date = DateOf(ui->TransDate).value_or(QDate());
  doc.DueDate = DateOf(ui->TransDueDate).value_or(QDate());
  doc.Comments = ui->TransMemo->toPlainText();
  doc.Order = ui->PO_number->text().trimmed();
  doc.Period = period_;
  return doc;
}

void Tbuyentry_frm::PostBtnClick() {
  const TEntryDocument doc = Document();
  TEntryPosting posting(*buyentry_dm->Db(), PayablesProfile());
  TEntryCheck check = posting.Check(doc, false);
  if (check.Refusal == TEntryRefusal::DirectWithoutComments) {
    if (MessageDlg(MessageLine(kDirectWithoutComments), TMsgKind::Confirmation, mbYes | mbNo) == mbYes) {
      ui->TransMemo->setFocus();
      return;
    }
    check = posting.Check(doc, true);
  }
  using R = TEntryRefusal;
  if (check.Refusal != R::InvoiceRequired && check.Refusal != R::ReferenceRequired) LinkSection.Parameter = QStringLiteral("Y");
  auto refuse = [&](const TEntryCheck& c) {
    switch (c.Refusal) {
      case R::None:
      case R::DirectWithoutComments: return;
      case R::InvoiceRequired: return Refuse(kInvoiceRequired, TMsgKind::Information, ui->InvoiceNum);
      case R::ReferenceRequired: return Refuse(kReferenceRequired, TMsgKind::Information, ui->DebCreRef);
      case R::InvalidDates: return Refuse(kInvalidDates, TMsgKind::Error, ui->TransDate);
      case R::TotalsDiffer:
      case R::BothAmounts: return Refuse(kTotalsDiffer, TMsgKind::Information, nullptr);
      case R::UnknownOrder: return Refuse(kUnknownOrder, TMsgKind::Information, ui->PO_number);
      case R::ControlAccountOnDirect: return Refuse(kPayablesOnDirect, TMsgKind::Information, Cell("Account", c.Line));
      case R::AccountNotInChart: return Refuse(kAccountNotInChart, TMsgKind::Error, Cell("Account", c.Line));
      case R::UnknownParty: return Refuse(kUnknownSupplier, TMsgKind::Information, ui->Hollenbydbedit1);
      case R::InvoiceExists: return Refuse(kPurchaseExists, TMsgKind::Information, ui->InvoiceNum);
      case R::NoSuchInvoice: return Refuse(kNoSuchPurchase, TMsgKind::Information, ui->InvoiceNum);
    }
  };
  if (!check.Ok()) return refuse(check);
  // An engine error or an abandoned wait goes on to the module's handler
  // (through the slot's guard): it shows the error and ends the module;
  // nothing was posted.
  try {
    // The window's wait: the notice with Cancel while the supplier or the
    // journal header stays in use.
    TLockWait wait;
    posting.Post(doc, wait);
  } catch (const EEntryRefused& e) {
    return refuse(e.Check);
  } catch (const EDBEngineError&) {
    throw;
  } catch (const EAbandon&) {
    throw;
  } catch (const Exception& e) {
    // Nothing was posted: say so rather than let the handler drop it.
    MessageDlg(e.Message(), TMsgKind::Error);
    return;
  }
  remembered_ = doc.Date;
  LinkSection.Parameter = QStringLiteral("N");
  reset_screen();
  ui->Hollenbydbedit1->setEnabled(true);
  ui->SearchBtn->setEnabled(true);
  ui->Hollenbydbedit1->setFocus();
  ui->StatusBar1->showMessage(MessageLine(kTransactionPosted));
}

bool Tbuyentry_frm::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!busy_ && !pendingFocus_ && w && w->window() == this && Activated() &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    Guarded([&] { FocusChanged(w, static_cast<QFocusEvent*>(event)); });
  return TModuleMainForm::eventFilter(watched, event);
}

// Entering a control makes its line current; leaving a field runs its exit.
void Tbuyentry_frm::FocusChanged(QWidget* w, QFocusEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const QString name = w->objectName();
    for (int k = 1; k <= kEntryLines; ++k)
      for (const char* stem : {"Account", "Desc", "Debit", "Credit"})
        if (name == QLatin1String(stem) + QString::number(k)) {
          currentLine_ = k;
          const TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(k - 1)];
          cellValue_ = name.startsWith(QLatin1String("Debit")) ? l.Debit : l.Credit;
        }
    // Nothing but the supplier code before a supplier or a direct purchase.
    const bool guarded = (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)) &&
                         w != ui->Hollenbydbedit1;
    if (guarded && ui->Hollenbydbedit1->text().trimmed().isEmpty() && !ui->CheckBox1->isChecked())
      FocusBack(ui->Hollenbydbedit1);
    return;
  }
  const auto reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  busy_ = true;
  const auto done = qScopeGuard([this] { busy_ = false; });
  if (w == ui->Hollenbydbedit1) Hollenbydbedit1Exit();
  else if (w == ui->InvoiceNum && !MovingToTag13()) InvoiceNumExit();
  else if (w == ui->DebCreRef && !MovingToTag13()) DebCreRefExit();
  else if (w == ui->TransDate) TransDateExit();
  else if (w == ui->TransDueDate) TransDueDateExit();
  else if (w == ui->PO_number) PO_numberExit();
  else
    for (int k = 1; k <= kEntryLines; ++k) {
      if (w == Cell("Account", k)) AccountEditExit(k);
      else if (w == Cell("Debit", k)) OnDbExit(k);
      else if (w == Cell("Credit", k)) OnCDExit(k);
      else if (w == Cell("Desc", k)) screen_.Doc.Lines[static_cast<size_t>(k - 1)].Description = Cell("Desc", k)->text();
    }
}

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(buyentry_dm)},
                          .forms = {Form(buyentry_frm), Form(buyentry_period_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
