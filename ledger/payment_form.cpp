/*
 * The payment entry form of a ledger, around a TPaymentScreen created in ModuleSetup and dropped
 * in FreeModuleObjects. The screen holds the state, the open documents, the distribution lines and
 * the totals, and the form binds its grids and total edits to those sources. It turns the screen's
 * messages into message lines and focus, and runs the partner code and date exits. An entry starts
 * idle with the code enabled; choosing a partner or ticking the no-party box enables the other
 * fields, and Post or Cancel return to idle through ClearEntry. LinkSection.Parameter is N at
 * setup and after a successful post, and Y from the point a post passes its reference checks.
 */
#include "ledger/payment_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

#include "runtime/db/db_error.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/linku.h"
#include "runtime/settings/regional.h"

namespace {

// The distribution grid's account column: it has the ellipsis button and F2 opens the chart's list
// on it. Column names are compared to it case-insensitively.
const QString kAccountField = QStringLiteral("Tmp_account");
// The one writable column of the open-documents grid.
const QString kPaymentField = QStringLiteral("Car_Payment");

}  // namespace

bool IsPaymentEditControl(const QWidget* w) {
  // Line edits, combos, item views and check boxes count; multi-line text editors never do, and
  // neither does a null widget.
  if (!w || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) return false;
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QListView*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QCheckBox*>(w);
}

// False while the focus is in a grid, a cell editor inside one or a multi-line text editor, whose
// keys belong to that control. True otherwise, including when no widget has the focus.
bool PaymentNavigationApplies() {
  const QWidget* w = QApplication::focusWidget();
  // A cell editor belongs to its grid.
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p)) return false;
  return !(qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w));
}

TPaymentForm::TPaymentForm(TPaymentFormConfig config) : TLedgerForm(config.Main), pay_(std::move(config)) {}

TPaymentForm::~TPaymentForm() = default;

void TPaymentForm::BindWidgets() {
  code_ = Child<TLookupEdit>("Client_code_edit");
  search_ = Child<QPushButton>("SearchBtn");
  noParty_ = findChild<QCheckBox*>(pay_.NoPartyBox);
  for (const auto& [box, flag] : pay_.FlagBoxes) {
    auto* b = findChild<QCheckBox*>(box);
    flagBoxes_.append({b, flag});
    // Before ModuleSetup and after FreeModuleObjects, screen_ is null and a toggle only changes
    // the box.
    connect(b, &QCheckBox::toggled, this, [this, name = flag](bool on) {
      if (screen_) screen_->SetFlag(name, on);
    });
  }
  date_ = Child<QLineEdit>("TransDate");
  reference_ = Child<QLineEdit>("DebCreRef");
  memo_ = Child<QPlainTextEdit>("TransMemo");
  docsGrid_ = Child<THollenbyDBGrid>("DBGrid1");
  linesGrid_ = Child<THollenbyDBGrid>("DBGrid2");
  totalDebit_ = Child<THollenbyDBEdit>("DBEdit1");
  totalCredit_ = Child<THollenbyDBEdit>("DBEdit2");
  partyName_ = findChild<QLabel*>(pay_.PartyNameLabel);

  connect(search_, &QPushButton::clicked, this, GuardedSlot([this] { code_->Pick(); }));
  connect(code_, &TLookupEdit::Picked, this, GuardedSlot([this] { PartyPicked(); }));
  // With type-ahead each keystroke seeks the party to the typed text; Client_code_editExit blocks
  // this signal when it writes the chosen code back.
  if (pay_.PartyTypeAhead)
    connect(code_, &QLineEdit::textChanged, this, [this](const QString& text) {
      Guarded([&] {
        if (screen_) screen_->SeekParty(text);
      });
    });
  connect(noParty_, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { CheckBox1Click(on); }); });
  connect(Child<QPushButton>("CancelBtn"), &QPushButton::clicked, this, GuardedSlot([this] { CancelBtnClick(); }));
  connect(Child<QPushButton>("PostBtn"), &QPushButton::clicked, this, GuardedSlot([this] { PostBtnClick(); }));
  connect(Child<QToolButton>("SpeedButton1"), &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton1Click(); }));
  connect(Child<QToolButton>("SpeedButton2"), &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton2Click(); }));
  connect(Child<QToolButton>("SpeedButton4"), &QToolButton::clicked, this, GuardedSlot([this] { SpeedButton4Click(); }));
  connect(docsGrid_, &QAbstractItemView::doubleClicked, this, GuardedSlot([this] { DBGrid1DblClick(); }));
  connect(linesGrid_, &THollenbyDBGrid::EditButtonClick, this, GuardedSlot([this] { DBGrid2EditButtonClick(); }));
  // Only the payment of an open document is typed; the double click pays it.
  docsGrid_->SetReadOnly(false);
  docsGrid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
  QStringList fixed = docsGrid_->Columns();
  fixed.removeIf([](const QString& f) { return f.compare(kPaymentField, Qt::CaseInsensitive) == 0; });
  docsGrid_->SetReadOnlyColumns(fixed);
  docsGrid_->SetKeyHook([this](QKeyEvent* e) { return GridKey(docsGrid_, e); });
  linesGrid_->SetReadOnly(false);
  linesGrid_->SetEllipsisColumns({kAccountField});
  // The account's description takes the room the amounts leave.
  const qsizetype description = linesGrid_->Columns().indexOf(QStringLiteral("Tmp_desc"));
  if (description >= 0) linesGrid_->horizontalHeader()->setSectionResizeMode(static_cast<int>(description), QHeaderView::Stretch);
  linesGrid_->SetKeyHook([this](QKeyEvent* e) { return GridKey(linesGrid_, e); });
  for (THollenbyDBEdit* total : {totalDebit_, totalCredit_}) total->setReadOnly(true);
  // This filter on every child runs the code and date exits on focus-out and the type-ahead Enter
  // and Tab keys. Children created after this point are not filtered.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TPeriodCaptionLines TPaymentForm::PeriodLines() const {
  return {pay_.Lines.PeriodCaption, pay_.Lines.PeriodCaptionAfterZero, true, true};
}

void TPaymentForm::ModuleSetup() {
  LinkSection.Parameter = QStringLiteral("N");
  screen_ = std::make_unique<TPaymentScreen>(*pay_.Profile, PaymentTables(), LinkSection.SessionNo,
                                             [this](TPaymentMessage m, TPaymentFocus f, const QString& subject) {
                                               Tell(m, f, subject);
                                             });
  // The screen asks whether the focus is leaving to where its checks should not hold. For a field
  // exit that is a move to a MovingToTag13 control; with exitOnly it is the form's exit button
  // being focused.
  screen_->SetLeavingTest([this](bool exitOnly) {
    const QWidget* next = QApplication::focusWidget();
    if (!exitOnly) return MovingToTag13();
    return next && next->objectName() == Config().exitButton;
  });
  // The grids and totals show the screen's own sources, so FreeModuleObjects must unbind them
  // before the screen is dropped.
  docsGrid_->SetDataSource(&screen_->OpenDocuments());
  linesGrid_->SetDataSource(&screen_->Distribution());
  totalDebit_->SetDataSource(&screen_->Totals());
  totalCredit_->SetDataSource(&screen_->Totals());
  ShowPeriodCaption(*PaymentTables().Periods, PeriodLines(), screen_->SessionPeriod());
  ClearEntry();
  code_->setFocus();
}

bool TPaymentForm::MayLeave() {
  // A state past idle counts as typed work, and so does a code typed but not yet chosen; without a
  // screen nothing does.
  const bool typed = screen_ && (screen_->State() != TPaymentState::Idle || !code_->text().trimmed().isEmpty());
  return MayDropTypedWork(typed);
}

void TPaymentForm::FreeModuleObjects() {
  // The controls let go of the screen's sources before they go.
  docsGrid_->SetDataSource(nullptr);
  linesGrid_->SetDataSource(nullptr);
  totalDebit_->SetDataSource(nullptr);
  totalCredit_->SetDataSource(nullptr);
  screen_.reset();
}

// Enables or disables input widgets by kind. The code edit and the two totals are left out, and so
// are buttons. Any widget inside an item view follows its view.
void TPaymentForm::Set_Fields_State(bool flag) {
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w == code_ || w == totalDebit_ || w == totalCredit_) continue;
    bool insideView = false;  // a grid's own parts and cell editors
    // Stops at the form, so only ancestors inside it are looked at.
    for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
      insideView = insideView || qobject_cast<QAbstractItemView*>(p);
    if (insideView) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QRadioButton*>(w) ||
        qobject_cast<TDBCheckBox*>(w))
      w->setEnabled(flag);
  }
}

// The state's controls: the partner code and its list while idle, the
// open documents for a partner payment.
void TPaymentForm::ShowState() {
  const bool idle = screen_->PartyCodeEnabled();
  code_->setEnabled(idle);
  search_->setEnabled(idle);
  docsGrid_->setEnabled(screen_->OpenDocumentsEnabled());
  for (const auto& [box, flag] : flagBoxes_) {
    // The blocker keeps the box from writing the same flag back through its toggled handler.
    const QSignalBlocker block(box);
    box->setChecked(screen_->Flag(flag));
  }
}

// Idle: nothing typed, the partner code enabled.
void TPaymentForm::ClearEntry() {
  // Fields are disabled first; ShowState then enables the code and its list as far as the screen
  // allows.
  Set_Fields_State(false);
  ShowState();
  code_->clear();
  if (partyName_) partyName_->clear();
  reference_->clear();
  memo_->clear();
  SetDate(date_, screen_->DateShown());
  // Blocked so that unticking reaches no handler.
  const QSignalBlocker block(noParty_);
  noParty_->setChecked(false);
}

void TPaymentForm::Tell(TPaymentMessage message, TPaymentFocus focus, const QString& subject) {
  const TPaymentMessages& m = pay_.Lines;
  // AccountMissing is the starting value, so a message without a case shows that line.
  int line = m.AccountMissing;
  switch (message) {
    case TPaymentMessage::ReferenceRequired: line = m.ReferenceRequired; break;
    case TPaymentMessage::NoPartyWithoutComment: line = m.NoPartyWithoutComment; break;
    case TPaymentMessage::AccountMissing: line = m.AccountMissing; break;
    case TPaymentMessage::TotalsDiffer: line = m.TotalsDiffer; break;
    case TPaymentMessage::ControlAccountWithoutParty: line = m.ControlAccountWithoutParty; break;
    case TPaymentMessage::UnknownParty: line = m.UnknownParty; break;
    case TPaymentMessage::InvalidDate: line = m.InvalidDate; break;
    case TPaymentMessage::UnknownCurrency: line = m.UnknownCurrency; break;
    case TPaymentMessage::ReferenceTooLong: line = m.ReferenceTooLong; break;
    case TPaymentMessage::OtherPartysDocument: line = m.OtherPartysDocument; break;
    case TPaymentMessage::PaidMeanwhile: line = m.PaidMeanwhile; break;
    case TPaymentMessage::ReferenceUsed: line = m.ReferenceUsed; break;
  }
  // A subject, when given, fills the line's lowest-numbered placeholder through arg.
  MessageDlg(subject.isEmpty() ? MessageLine(line) : MessageLine(line).arg(subject), TMsgKind::Information);
  switch (focus) {
    case TPaymentFocus::None: return;
    case TPaymentFocus::PartyCode:
      // A disabled code takes no focus. Without type-ahead the rejected code is cleared; with it,
      // the text stays for further typing.
      if (!code_->isEnabled()) return;
      if (!pay_.PartyTypeAhead) code_->clear();
      return FocusBack(code_);
    case TPaymentFocus::Reference: return FocusBack(reference_);
    case TPaymentFocus::Comment: return FocusBack(memo_);
    case TPaymentFocus::Date: return FocusBack(date_);
    case TPaymentFocus::OpenDocuments: return FocusBack(docsGrid_);
    case TPaymentFocus::DistributionAccount:
      // The current row is kept (row 0 when there is none) and column 0 is chosen before the grid
      // gets the focus.
      linesGrid_->setCurrentIndex(linesGrid_->model()->index(std::max(0, linesGrid_->currentIndex().row()), 0));
      return FocusBack(linesGrid_);
    case TPaymentFocus::Distribution: return FocusBack(linesGrid_);
  }
}

// ---- Fields

void TPaymentForm::Client_code_editExit() {
  // Acts only while the code is enabled and holds a code. With type-ahead, a move to a
  // MovingToTag13 control skips the search. When ChooseParty refuses, the form is left as it is.
  if (code_->text().trimmed().isEmpty() || !screen_->PartyCodeEnabled()) return;
  if (pay_.PartyTypeAhead && MovingToTag13()) return;
  if (!screen_->ChooseParty(code_->text())) return;
  {
    const QSignalBlocker block(code_);  // the type-ahead has nothing more to find
    // The text becomes the party's code as the screen holds it.
    code_->setText(screen_->PartyCode());
  }
  // The name is read from the party table's current row.
  if (partyName_) partyName_->setText(PaymentTables().Party->FieldByName(pay_.Profile->Ledger.PartyName).AsString());
  Set_Fields_State(true);
  ShowState();
  SetDate(date_, screen_->DefaultDate());
  reference_->clear();
  // With type-ahead the focus goes to the date here, since the event filter swallowed the Enter or
  // Tab that ran this.
  if (pay_.PartyTypeAhead) FocusBack(date_);
}

void TPaymentForm::PartyPicked() { code_->setFocus(); }

void TPaymentForm::CheckBox1Click(bool checked) {
  // Only a tick acts. Unless NoPartyBox leaves the screen in NoParty state, nothing on the form
  // changes.
  if (!checked || !screen_) return;
  screen_->NoPartyBox(true);
  if (screen_->State() != TPaymentState::NoParty) return;
  Set_Fields_State(true);
  ShowState();
  // No partner is paid: none shows.
  {
    const QSignalBlocker block(code_);
    code_->clear();
  }
  if (partyName_) partyName_->clear();
  SetDate(date_, screen_->DefaultDate());
  reference_->clear();
  FocusBack(date_);
}

bool TPaymentForm::TransDateExit() {
  // A valid date, or a move to a MovingToTag13 control, lets the focus go. Otherwise the
  // invalid-date line is shown through Refuse with the date as its control.
  if (screen_->TransDateExit(DateOf(date_)) || MovingToTag13()) return true;
  Refuse(pay_.Lines.InvalidDate, TMsgKind::Information, date_);
  return false;
}

void TPaymentForm::DBGrid1DblClick() { screen_->DBGrid1DblClick(); }

void TPaymentForm::DBGrid2EditButtonClick() { PickAccount(); }

void TPaymentForm::PickAccount() {
  bool ok = false;
  const int account = TLookupEdit::Lookup(QStringLiteral("ledgerpick"), QStringLiteral("PickLedgerAccount"), true).toInt(&ok);
  // A non-number, or 0, from the picker means no account was chosen.
  if (!ok || account == 0) return;
  // A cell editor open on the line gives way to the chosen account.
  linesGrid_->setFocus();
  screen_->AccountPicked(account);
}

// Esc is swallowed in both grids; F2 in the account column opens the
// chart's list.
bool TPaymentForm::GridKey(THollenbyDBGrid* grid, QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return true;
  // Only an unmodified F2 in the lines grid on the account column acts. value() gives an empty
  // name for an out-of-range column, which matches nothing.
  if (grid == linesGrid_ && event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier &&
      grid->GridModel()->Columns().value(grid->CurrentColumn()).compare(kAccountField, Qt::CaseInsensitive) == 0) {
    Guarded([this] { PickAccount(); });
    return true;
  }
  return false;
}

// ---- Buttons

void TPaymentForm::CancelBtnClick() {
  // The screen drops its entry before the form clears its fields.
  screen_->Cancel();
  ClearEntry();
  code_->setFocus();
}

void TPaymentForm::PostBtnClick() {
  // There is nothing to post while idle.
  if (screen_->State() == TPaymentState::Idle) return;
  // An unreadable date reaches the screen as a null QDate.
  TPaymentDocument doc = screen_->Document(reference_->text(), DateOf(date_).value_or(QDate()), memo_->toPlainText());
  TPaymentCheck check = screen_->Check(doc, false);
  // A missing comment with no partner is a question. Yes returns to the comment; No checks again
  // with the second argument true, which may still refuse for another reason.
  if (check.Refusal == TPaymentRefusal::NoPartyWithoutComment) {
    if (MessageDlg(MessageLine(pay_.Lines.NoPartyWithoutComment), TMsgKind::Information, mbYes | mbNo) == mbYes) {
      memo_->setFocus();
      return;
    }
    check = screen_->Check(doc, true);
  }
  // The posting is under way once the reference and the comment passed.
  if (check.Refusal != TPaymentRefusal::ReferenceRequired && check.Refusal != TPaymentRefusal::ReferenceTooLong)
    LinkSection.Parameter = QStringLiteral("Y");
  // Any remaining refusal is told by the screen, and the entry stays as typed.
  if (!check.Ok()) return screen_->TellRefusal(check);
  // The wait is for the partner or a journal header.
  if (!PostUnderWait<EPaymentRefused>([&](TRetryWait& wait) { screen_->Post(doc, wait); },
                                      [this](const TPaymentCheck& refused) { screen_->TellRefusal(refused); }))
    return;
  LinkSection.Parameter = QStringLiteral("N");
  ClearEntry();
  code_->setFocus();
}

void TPaymentForm::SpeedButton1Click() { PrintFormImage(this); }

void TPaymentForm::SpeedButton2Click() {
  Table& party = *PaymentTables().Party;
  // Nothing is mailed without a chosen partner and a current row in an open party table.
  if (screen_->PartyCode().isEmpty() || !party.Active() || party.Eof() || party.IsEmpty()) return;
  MailTo(party.FieldByName(pay_.PartyEmailField).AsString(), pay_.Lines.BadEmail, pay_.Lines.NoMailProgram);
}

void TPaymentForm::SpeedButton4Click() {
  const TPaymentScreenTables t = PaymentTables();
  // The period ChangePeriod returns becomes the session period.
  screen_->SetSessionPeriod(
      ChangePeriod(*PeriodForm(), *t.Ctrl, *t.Periods, pay_.Profile->Ledger.Ledger, PeriodLines(), screen_->SessionPeriod()));
}

// ---- Focus

bool TPaymentForm::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // Enter or Tab in a type-ahead code chooses the partner (the focus then
  // goes to the date) instead of moving to the next control; Tab on an
  // empty code moves on.
  if (pay_.PartyTypeAhead && w == code_ && event->type() == QEvent::KeyPress && !busy_ && screen_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
    // Tab on an empty code is let through so it moves on; Enter on an empty code still runs the
    // exit, which returns at once.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || (tab && !code_->text().trimmed().isEmpty())) {
      busy_ = true;
      // The guard clears busy_ on every way out of this block.
      const auto done = qScopeGuard([this] { busy_ = false; });
      Guarded([this] { Client_code_editExit(); });
      return true;
    }
  }
  // No exit runs without a screen, during FocusReturning or while the form is not Activated.
  if (!busy_ && !FocusReturning() && screen_ && w && (w == code_ || w == date_) && Activated() &&
      event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Losing the focus to another window or a popup, such as a message box or a combo's list, runs
    // no exit.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      busy_ = true;
      const auto done = qScopeGuard([this] { busy_ = false; });
      Guarded([&] {
        if (w == code_) Client_code_editExit();
        else TransDateExit();
      });
    }
  }
  // Every event goes on to the base filter unless the type-ahead branch consumed it.
  return TLedgerForm::eventFilter(watched, event);
}
