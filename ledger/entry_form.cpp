/*
 * Runs the entry screen of one subsidiary ledger: each field's exit runs when it loses focus
 * (routed through the event filter to FocusChanged) and fills the document held by `screen_` one
 * line at a time. Posting builds a TEntryDocument from the header widgets and the screen's lines,
 * checks it with a fresh TEntryPosting, asks about a direct document without comments, and posts
 * under a retry wait. The state shared across calls is `remembered_` (the date carried to the next
 * document), `period_`, `currentLine_`, `cellValue_` (the amount a cell held when it was entered)
 * and `busy_`. `LinkSection.Parameter` is "N" at setup, becomes "Y" once a posting gets under way,
 * and returns to "N" after a post succeeds.
 */
#include "ledger/entry_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/forms/status_bar.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"

namespace {

// A typed amount as it will post, in the session's language.
Currency CellValue(const QString& typed) { return ParseTypedAmount(typed, LinkSection.Language); }

}  // namespace

// `screen_` is built from `*entry_.Profile`, so it relies on `entry_` already holding the moved
// configuration when it is constructed.
TEntryForm::TEntryForm(TEntryFormConfig config)
    : TLedgerForm(config.Main), entry_(std::move(config)), screen_(*entry_.Profile) {}

TEntryForm::~TEntryForm() = default;

// Finds the widgets by object name and wraps each handler in Guarded or GuardedSlot. The event
// filter installed at the end is what makes field exits run at all.
void TEntryForm::BindWidgets() {
  code_ = Child<TLookupEdit>("Hollenbydbedit1");
  search_ = Child<QPushButton>("SearchBtn");
  direct_ = Child<QCheckBox>("CheckBox1");
  type_ = Child<QComboBox>("TransType");
  invoice_ = Child<QLineEdit>("InvoiceNum");
  reference_ = Child<QLineEdit>("DebCreRef");
  date_ = Child<QLineEdit>("TransDate");
  dueDate_ = Child<QLineEdit>("TransDueDate");
  order_ = Child<QLineEdit>("PO_number");  // purchases only
  totalDebit_ = Child<QLineEdit>("TotalDebit");
  totalCredit_ = Child<QLineEdit>("TotalCredit");
  memo_ = Child<QPlainTextEdit>("TransMemo");
  status_ = findChild<TStatusBar*>();
  for (const QString& name : entry_.PartyLabels) partyLabels_.append(findChild<QLabel*>(name));

  connect(search_, &QPushButton::clicked, this, GuardedSlot([this] { code_->Pick(); }));
  connect(code_, &TLookupEdit::Picked, this, GuardedSlot([this] { PartyPicked(); }));
  // `toggled` carries a bool argument, so this handler is wrapped with Guarded rather than with
  // GuardedSlot.
  connect(direct_, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { CheckBox1Click(on); }); });
  connect(Child<QPushButton>("CancelBtn"), &QPushButton::clicked, this, GuardedSlot([this] { CancelBtnClick(); }));
  connect(Child<QToolButton>("SpeedButton4"), &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton4Click(); }));
  connect(Child<QPushButton>("PostBtn"), &QPushButton::clicked, this, GuardedSlot([this] { PostBtnClick(); }));
  connect(Child<QToolButton>("EmailBtn"), &QToolButton::clicked, this, GuardedSlot([this] { EmailBtnClick(); }));
  connect(Child<QToolButton>("PrintBtn"), &QToolButton::clicked, this, GuardedSlot([this] { PrintBtnClick(); }));
  // Lines run from 1 to 11. Each Account cell is expected to be a TLookupEdit, and a pick in it
  // runs AccountPicked for that line.
  for (int k = 1; k <= kEntryLines; ++k) {
    auto* account = qobject_cast<TLookupEdit*>(Cell("Account", k));
    connect(account, &TLookupEdit::Picked, this, GuardedSlot([this, k] { AccountPicked(k); }));
    // A description of the field's 60 characters fits.
    Cell("Desc", k)->setMinimumWidth(Cell("Desc", k)->fontMetrics().averageCharWidth() * 60);
  }
  // The party's name and address take their room from the start and never
  // ask for more, so that nothing moves or grows when they appear.
  for (QLabel* label : partyLabels_) {
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    label->setMinimumHeight(label->fontMetrics().height());
  }
  // Only the children that exist at this point are filtered. A widget created later would run no
  // exits.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

QLineEdit* TEntryForm::Cell(const char* stem, int line) const {
  return findChild<QLineEdit*>(QLatin1String(stem) + QString::number(line));
}

// The control table is put on its first row before the period and the currencies are read from it.
// `remembered_` starts as today, and later becomes the date of the last posted document.
void TEntryForm::ModuleSetup() {
  LinkSection.Parameter = QStringLiteral("N");
  Table& ctrl = *EntryTables().Ctrl;
  ctrl.First();
  period_ = LedgerPeriod(ctrl, entry_.Profile->Ledger);
  ShowPeriodCaption(*EntryTables().Periods, PeriodLines(), period_);
  InitCurrenciesFromCtrl(ctrl);
  remembered_ = QDate::currentDate();
  ResetScreen();
  code_->setFocus();
}

TPeriodCaptionLines TEntryForm::PeriodLines() const {
  return {entry_.Lines.PeriodCaption, entry_.Lines.PeriodCaptionAfterZero, entry_.PlainPeriodZero, entry_.ChangePeriodOnZero};
}

// Reads the due-days field through the second party cursor, which FindParty positions, and returns
// when that cursor has no current row. For example, a field of 30 gives `from` plus 30 days, and a
// field of 915 gives day 15 of the month after `from`.
void TEntryForm::ProposeDueDate(const QDate& from) {
  Table& party = *EntryTables().Party2;
  if (party.Eof() || party.Bof() || party.IsEmpty()) return;
  // A due date the rule cannot form leaves the field as it was.
  if (const auto due = DueDateFromDays(party.FieldByName(entry_.PartyDueDaysField).AsInteger(), from))
    SetDate(dueDate_, *due);
}

// `line` is 1-based. An empty account shows as "0".
void TEntryForm::ShowLine(int line) {
  const TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  Cell("Account", line)->setText(QString::number(l.Account));
  Cell("Desc", line)->setText(l.Description);
  Cell("Debit", line)->setText(EntryCellText(l.Debit));
  Cell("Credit", line)->setText(EntryCellText(l.Credit));
}

void TEntryForm::ShowTotals() {
  totalDebit_->setText(EntryCellText(screen_.Doc.TotalDebit()));
  totalCredit_->setText(EntryCellText(screen_.Doc.TotalCredit()));
}

// Label i shows field `PartyLabelFields.value(i)` of the current party row; `value` yields an
// empty name once `i` is past the end of that list. A hidden label is also emptied.
void TEntryForm::ShowParty(bool shown) {
  for (int i = 0; i < partyLabels_.size(); ++i) {
    partyLabels_[i]->setVisible(shown);
    partyLabels_[i]->setText(shown ? EntryTables().Party->FieldByName(entry_.PartyLabelFields.value(i)).AsString() : QString());
  }
}

// The due date is proposed from today while the date field gets `remembered_`. The signal blocker
// keeps unchecking the direct box from running CheckBox1Click. This reset leaves the code field's
// enabled state as it is; CancelBtnClick and PostBtnClick re-enable it.
void TEntryForm::ResetScreen(int currency) {
  status_->clearMessage();  // a new document begins
  code_->clear();
  if (order_) order_->clear();
  ShowParty(false);
  if (entry_.PurchasesFieldRules) search_->setEnabled(true);
  type_->setCurrentIndex(0);
  invoice_->clear();
  memo_->clear();
  reference_->clear();
  SetDate(date_, remembered_);
  ProposeDueDate(QDate::currentDate());
  screen_.Doc = TEntryDocument{};
  screen_.ResetLines(*EntryTables().Ctrl, *EntryTables().Glm, currency);
  for (int k = 1; k <= kEntryLines; ++k) ShowLine(k);
  currentLine_ = screen_.FirstEmptyLine();
  ShowTotals();
  const QSignalBlocker block(direct_);
  direct_->setChecked(false);
}

// Gives 0, the home currency, when the party table has no current row.
int TEntryForm::CurrentPartyCurrency() const {
  Table& party = *EntryTables().Party;
  return party.IsEmpty() || party.Eof() ? 0 : party.FieldByName(entry_.Profile->PartyCurrency).AsInteger();
}

// Only the party code, the direct box, the invoice, the comments and the line amounts count as
// typed work. A reference, the dates or a description alone do not.
bool TEntryForm::DocumentTyped() const {
  if (!code_->text().trimmed().isEmpty() || direct_->isChecked() || !invoice_->text().trimmed().isEmpty() ||
      !memo_->toPlainText().trimmed().isEmpty())
    return true;
  for (const TEntryLine& l : screen_.Doc.Lines)
    if (l.HasAmount()) return true;
  return false;
}

bool TEntryForm::MayLeave() {
  return MayDropTypedWork(DocumentTyped());
}

void TEntryForm::EmailBtnClick() {
  Table& party = *EntryTables().Party;
  if (!party.Active() || party.Eof() || party.IsEmpty()) return;
  MailTo(party.FieldByName(entry_.PartyEmailField).AsString(), entry_.Lines.BadEmail, entry_.Lines.NoMailProgram);
}

void TEntryForm::PrintBtnClick() { PrintFormImage(this); }

// An empty code returns false without searching. The second cursor moves only when the first one
// found the code, so both cursors stand on the same party.
bool TEntryForm::FindParty(const QString& code) {
  if (code.isEmpty() || !EntryTables().Party->FindKey({code})) return false;
  EntryTables().Party2->FindKey({code});
  return true;
}

// Leaving the code field loads the party. A party on hold or with a currency outside 0 to 4 is
// refused; an empty code does nothing. ResetScreen clears the code field, so the code is written
// back and the party found again before the labels and the due date read it.
void TEntryForm::Hollenbydbedit1Exit() {
  const QString code = code_->text().trimmed();
  if (FindParty(code)) {
    Table& party = *EntryTables().Party;
    if (!entry_.Profile->PartyHold.isEmpty() && party.FieldByName(entry_.Profile->PartyHold).AsBoolean()) {
      // A party on hold is not loaded; the focus stays unless it is
      // leaving for Exit, Cancel or the search.
      if (!MovingToTag13()) Refuse(entry_.Lines.PartyOnHold, TMsgKind::Information, code_);
      return;
    }
    const int currency = party.FieldByName(entry_.Profile->PartyCurrency).AsInteger();
    if (currency < 0 || currency > 4) {
      // A party in a currency the company does not keep cannot be used.
      MessageDlg(MessageLine(entry_.Lines.UnknownCurrency), TMsgKind::Information);
      ResetScreen();
      FocusBack(code_);
      return;
    }
    SelectCurrency(currency);
    ResetScreen(currency);
    code_->setText(code);
    FindParty(code);
    SetDate(date_, remembered_);
    ProposeDueDate(remembered_);
    ShowParty(true);
    screen_.ApplyPartyAccounts(party, *EntryTables().Glm);
    for (int k = 2; k <= 4; ++k) ShowLine(k);
  } else if (!code.isEmpty()) {
    MessageDlg(MessageLine(entry_.Lines.UnknownParty), TMsgKind::Information);
    ResetScreen();
    FocusBack(code_);
  }
}

// A pick only positions the cursors and shows the party. The hold and currency checks and the line
// accounts follow when focus leaves the code field.
void TEntryForm::PartyPicked() {
  const QString code = code_->text();
  if (!FindParty(code)) return;
  SetDate(date_, remembered_);
  ProposeDueDate(remembered_);
  ShowParty(true);
  code_->setFocus();
}

// The number is written back trimmed and upper-cased. For purchases, passing the empty check locks
// the party code and the search button, so the party cannot change under the number; Cancel or a
// successful post unlocks them. The combo's index converts to TEntryType because its list follows
// the enum's order.
bool TEntryForm::InvoiceNumExit() {
  const bool purchases = entry_.PurchasesFieldRules;
  // Purchases test the trimmed number; sales the number as typed.
  if ((purchases ? invoice_->text().trimmed() : invoice_->text()).isEmpty()) {
    Refuse(entry_.Lines.InvoiceRequired, TMsgKind::Information, invoice_);
    return false;
  }
  const QString invoice = invoice_->text().trimmed().toUpper();
  invoice_->setText(invoice);
  if (purchases) {
    code_->setEnabled(false);
    search_->setEnabled(false);
  }
  // A direct document is checked under the empty code.
  const TEntryRefusal r = CheckInvoiceNumber(*EntryTables().Trx, *EntryTables().Ori, *entry_.Profile,
                                             direct_->isChecked() ? QString() : code_->text().trimmed(), invoice,
                                             static_cast<TEntryType>(type_->currentIndex()));
  if (r == TEntryRefusal::None) return true;
  // Any refusal other than InvoiceExists is shown with the no-such-invoice message.
  MessageDlg(MessageLine(r == TEntryRefusal::InvoiceExists ? entry_.Lines.InvoiceExists : entry_.Lines.NoSuchInvoice),
             TMsgKind::Information);
  // Purchases empty the number; sales keep it, selected.
  if (purchases) invoice_->clear();
  FocusBack(invoice_, !purchases);
  return false;
}

// Index 0 is a purchase or sale; every other type, adjustments included, needs a reference.
bool TEntryForm::DebCreRefExit() {
  if (type_->currentIndex() != 0 && reference_->text().trimmed().isEmpty()) {
    Refuse(entry_.Lines.ReferenceRequired, TMsgKind::Information, reference_);
    return false;
  }
  return true;
}

// When the party code finds a party, the due date comes from that party's rule applied to the
// typed date; otherwise the due date is set to the date itself.
bool TEntryForm::TransDateExit() {
  const auto date = DateOf(date_);
  if (!date) {
    Refuse(entry_.Lines.InvalidDates, TMsgKind::Information, date_);
    return false;
  }
  if (FindParty(code_->text().trimmed())) ProposeDueDate(*date);
  else SetDate(dueDate_, *date);
  return true;
}

bool TEntryForm::TransDueDateExit() {
  if (DateOf(dueDate_)) return true;
  Refuse(entry_.Lines.InvalidDates, TMsgKind::Information, dueDate_);
  return false;
}

// When focus-out arrives, focus has already moved, so the focus widget is the destination. Leaving
// for Exit, Help or Cancel skips the order check.
bool TEntryForm::PO_numberExit() {
  const QString order = order_->text().trimmed();
  if (order.isEmpty()) return true;
  QWidget* next = QApplication::focusWidget();
  if (next && (next->objectName() == QLatin1String("Exit_btn") || next->objectName() == QLatin1String("Help_btn") ||
               next->objectName() == QLatin1String("CancelBtn")))
    return true;
  if (!PurchaseOrderExists(*EntryTables().Db, order)) {
    Refuse(entry_.Lines.UnknownOrder, TMsgKind::Information, order_);
    return false;
  }
  return true;
}

// Text that is not a number counts as account 0. A new account is refused and cleared only when it
// is nonzero, has no description and is not found in `glm`.
void TEntryForm::AccountEditExit(int line) {
  bool ok = false;
  const int account = Cell("Account", line)->text().trimmed().toInt(&ok);
  TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  // Passing through the account keeps the line's description, typed or not:
  // only another account brings its own.
  if ((ok ? account : 0) == l.Account) {
    ShowLine(line);
    return;
  }
  screen_.ChooseLineAccount(line, ok ? account : 0, *EntryTables().Glm);
  if (l.Account != 0 && l.Description.isEmpty() && !EntryTables().Glm->FindKey({l.Account})) {
    l.Account = 0;
    ShowLine(line);
    Refuse(entry_.Lines.AccountNotInChart, TMsgKind::Information, Cell("Account", line));
    return;
  }
  ShowLine(line);
}

// A pick makes the line current and sets its account without checking the chart.
void TEntryForm::AccountPicked(int line) {
  currentLine_ = line;
  bool ok = false;
  const int account = Cell("Account", line)->text().toInt(&ok);
  screen_.ChooseLineAccount(line, ok ? account : 0, *EntryTables().Glm);
  ShowLine(line);
}

void TEntryForm::OnDbExit(int line) { AmountCellExit(line, true); }
void TEntryForm::OnCDExit(int line) { AmountCellExit(line, false); }

// Text that fails to parse puts back the amount the cell held when it was entered (`cellValue_`)
// and refuses. Otherwise the totals are redrawn even when the screen refuses the amount on a
// control line.
void TEntryForm::AmountCellExit(int line, bool debit) {
  const char* stem = debit ? "Debit" : "Credit";
  TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(line - 1)];
  Currency value;
  try {
    value = CellValue(Cell(stem, line)->text());
  } catch (const Exception&) {
    (debit ? l.Debit : l.Credit) = cellValue_;
    ShowLine(line);
    Refuse(entry_.Lines.InvalidAmount, TMsgKind::Error, Cell(stem, line));
    return;
  }
  // The document type is taken from the combo now, so SetDebit and SetCredit see the type
  // currently shown.
  screen_.Doc.Type = static_cast<TEntryType>(type_->currentIndex());
  const TCellRefusal r = debit ? screen_.SetDebit(line, value) : screen_.SetCredit(line, value);
  ShowLine(line);
  ShowTotals();
  if (r != TCellRefusal::None)
    MessageDlg(MessageLine(debit ? entry_.Lines.DebitOnControl : entry_.Lines.CreditOnControl), TMsgKind::Information);
}

// Unchecking does nothing, and the lines stay as they are. Checking sets both dates to
// `remembered_`, selects currency -1, and rebuilds all lines for the party currency in hand, which
// is 0 when there is none.
void TEntryForm::CheckBox1Click(bool checked) {
  if (!checked) return;
  SetDate(date_, remembered_);
  SetDate(dueDate_, remembered_);
  SelectCurrency(-1);
  // The control account of the currency of the party record in hand.
  screen_.ResetLines(*EntryTables().Ctrl, *EntryTables().Glm, CurrentPartyCurrency());
  for (int k = 1; k <= kEntryLines; ++k) ShowLine(k);
  ShowTotals();
}

void TEntryForm::CancelBtnClick() {
  ResetScreen();
  code_->setEnabled(true);
  code_->setFocus();
}

// ChangePeriod returns the period to keep, which may be the same one.
void TEntryForm::SpeedButton4Click() {
  period_ = ChangePeriod(*PeriodForm(), *EntryTables().Ctrl, *EntryTables().Periods, entry_.Profile->Ledger, PeriodLines(),
                         period_);
}

// An unreadable date becomes a null QDate, which the check refuses as InvalidDates. A direct
// document posts with an empty party code whatever the code field holds. The order is empty when
// the screen has no order field.
TEntryDocument TEntryForm::Document() const {
  TEntryDocument doc = screen_.Doc;
  doc.Direct = direct_->isChecked();
  doc.PartyCode = doc.Direct ? QString() : code_->text().trimmed();
  doc.Type = static_cast<TEntryType>(type_->currentIndex());
  doc.Invoice = invoice_->text().trimmed().toUpper();
  doc.Reference = reference_->text().trimmed();
  doc.Date = DateOf(date_).value_or(QDate());
  doc.DueDate = DateOf(dueDate_).value_or(QDate());
  doc.Comments = memo_->toPlainText();
  doc.Order = order_ ? order_->text().trimmed() : QString();
  doc.Period = period_;
  return doc;
}

// DirectWithoutComments is silent here because PostBtnClick asks that question itself. BothAmounts
// reuses the totals message and moves focus nowhere. The account refusals take their cell from
// `c.Line`, which is 1 to 11.
void TEntryForm::RefuseCheck(const TEntryCheck& c) {
  using R = TEntryRefusal;
  const TEntryMessages& m = entry_.Lines;
  switch (c.Refusal) {
    case R::None:
    case R::DirectWithoutComments: return;
    case R::InvoiceRequired: return Refuse(m.InvoiceRequired, TMsgKind::Information, invoice_);
    case R::InvoiceTooLong: return Refuse(m.InvoiceTooLong, TMsgKind::Information, invoice_, c.Subject);
    case R::ReferenceRequired: return Refuse(m.ReferenceRequired, TMsgKind::Information, reference_);
    case R::ReferenceTooLong: return Refuse(m.ReferenceTooLong, TMsgKind::Information, reference_, c.Subject);
    case R::InvalidDates: return Refuse(m.InvalidDates, TMsgKind::Error, date_);
    case R::TotalsDiffer:
    case R::BothAmounts: return Refuse(m.TotalsDiffer, TMsgKind::Information, nullptr);
    case R::UnknownOrder: return Refuse(m.UnknownOrder, TMsgKind::Information, order_);
    case R::ControlAccountOnDirect: return Refuse(m.ControlOnDirect, TMsgKind::Information, Cell("Account", c.Line));
    case R::AccountNotInChart: return Refuse(m.AccountNotInChart, TMsgKind::Error, Cell("Account", c.Line));
    case R::UnknownParty: return Refuse(m.UnknownParty, TMsgKind::Information, code_);
    case R::PartyOnHold: return Refuse(m.PartyOnHold, TMsgKind::Information, code_);
    case R::InvoiceExists: return Refuse(m.InvoiceExists, TMsgKind::Information, invoice_);
    case R::NoSuchInvoice: return Refuse(m.NoSuchInvoice, TMsgKind::Information, invoice_);
  }
}

// A new posting object is made on each click, so the control accounts are read afresh for every
// document. The first check runs without confirmed comments.
void TEntryForm::PostBtnClick() {
  const TEntryDocument doc = Document();
  TEntryPosting posting(*EntryTables().Db, *entry_.Profile);
  TEntryCheck check = posting.Check(doc, false);
  using R = TEntryRefusal;
  // Sales: the posting is under way once the invoice number is there,
  // before the totals and the question on comments; purchases once the
  // number, the reference and the comments have passed.
  const bool totalsFirst = entry_.Profile->CheckOrder == TEntryCheckOrder::TotalsFirst;
  const auto invoiceRefused = [&] { return check.Refusal == R::InvoiceRequired || check.Refusal == R::InvoiceTooLong; };
  const auto referenceRefused = [&] { return check.Refusal == R::ReferenceRequired || check.Refusal == R::ReferenceTooLong; };
  // For sales, "Y" is set even when a later check refuses. For example, a sale whose totals differ
  // passes the invoice check and is then refused on the totals.
  if (totalsFirst && !invoiceRefused()) LinkSection.Parameter = QStringLiteral("Y");
  if (check.Refusal == R::DirectWithoutComments) {
    // Yes means the user wants to write comments, so focus goes to the memo and nothing posts. No
    // checks the document again with the comments confirmed.
    if (MessageDlg(MessageLine(entry_.Lines.DirectWithoutComments), TMsgKind::Confirmation, mbYes | mbNo) == mbYes) {
      memo_->setFocus();
      return;
    }
    check = posting.Check(doc, true);
  }
  if (!totalsFirst && !invoiceRefused() && !referenceRefused())
    LinkSection.Parameter = QStringLiteral("Y");
  if (!check.Ok()) return RefuseCheck(check);
  // The wait is for the party or the journal header.
  if (!PostUnderWait<EEntryRefused>([&](TRetryWait& wait) { posting.Post(doc, wait); },
                                    [this](const TEntryCheck& refused) { RefuseCheck(refused); }))
    return;
  // The posted date is kept for the next document. The status message is shown after the reset
  // because ResetScreen clears the status bar.
  remembered_ = doc.Date;
  LinkSection.Parameter = QStringLiteral("N");
  ResetScreen();
  code_->setEnabled(true);
  search_->setEnabled(true);
  code_->setFocus();
  status_->showMessage(MessageLine(entry_.Lines.TransactionPosted));
}

// Focus events are handled only for widgets of this window while it is active, not while an exit
// is running (`busy_`) and not while focus is being sent back. Every event is still passed on to
// the base filter.
bool TEntryForm::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!busy_ && !FocusReturning() && w && w->window() == this && Activated() &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    Guarded([&] { FocusChanged(w, static_cast<QFocusEvent*>(event)); });
  return TModuleMainForm::eventFilter(watched, event);
}

// Entering a control makes its line current; leaving a field runs its exit.
void TEntryForm::FocusChanged(QWidget* w, QFocusEvent* event) {
  // Entering a cell of line k makes k current and stores the cell's amount for AmountCellExit.
  // Account and Desc cells store the credit, which only the amount exits use. Any editor other
  // than the code field sends focus back to the code while no party code is typed and the direct
  // box is off.
  if (event->type() == QEvent::FocusIn) {
    const QString name = w->objectName();
    for (int k = 1; k <= kEntryLines; ++k)
      for (const char* stem : {"Account", "Desc", "Debit", "Credit"})
        if (name == QLatin1String(stem) + QString::number(k)) {
          currentLine_ = k;
          const TEntryLine& l = screen_.Doc.Lines[static_cast<size_t>(k - 1)];
          cellValue_ = name.startsWith(QLatin1String("Debit")) ? l.Debit : l.Credit;
        }
    // Nothing but the party code before a party or a direct document.
    const bool guarded =
        (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)) && w != code_;
    if (guarded && code_->text().trimmed().isEmpty() && !direct_->isChecked()) FocusBack(code_);
    return;
  }
  // Switching windows or opening a popup runs no exit. `busy_` stops the focus moves that an exit
  // causes (message boxes, FocusBack) from running exits again, and the scope guard clears it even
  // when an exit throws.
  const auto reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  busy_ = true;
  const auto done = qScopeGuard([this] { busy_ = false; });
  if (w == code_) Hollenbydbedit1Exit();
  else if (w == invoice_ && !MovingToTag13()) InvoiceNumExit();
  else if (w == reference_ && !MovingToTag13()) DebCreRefExit();
  else if (w == date_) TransDateExit();
  else if (w == dueDate_) TransDueDateExit();
  else if (order_ && w == order_) PO_numberExit();
  else
    for (int k = 1; k <= kEntryLines; ++k) {
      // A description is stored as typed when its cell is left.
      if (w == Cell("Account", k)) AccountEditExit(k);
      else if (w == Cell("Debit", k)) OnDbExit(k);
      else if (w == Cell("Credit", k)) OnCDExit(k);
      else if (w == Cell("Desc", k)) screen_.Doc.Lines[static_cast<size_t>(k - 1)].Description = Cell("Desc", k)->text();
    }
}
