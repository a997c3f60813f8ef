/*
 * Implements the payment screen model: the constructor reads the session period and the ten
 * account slots from the control record, then builds the work tables, the posting and three data
 * sources whose events carry the screen's rules. ChooseParty and NoPartyBox leave idle through
 * ToEntry and then SetTempTable, which refills the open documents and rebuilds the distribution;
 * Cancel and a posted payment return through ToIdle, which empties the work tables. A payment
 * typed on an open document reaches MoveDistribution, which keeps appliedTotal_ and rewrites the
 * first control line and the bank line. Check and Post first post any grid still in edit, then
 * hand the document to TPaymentPosting.
 */
#include "ledger/payment_screen.h"

#include <optional>

#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"

namespace {

TField& F(Table& t, const char* name) { return t.FieldByName(QLatin1String(name)); }

bool Editing(const TDataSource& source) { return source.State() == dsEdit || source.State() == dsInsert; }

std::optional<QString> ChartDescription(Table& glm, int account) {
  // The lookup is on the account alone, so any index set by another caller is dropped first, as
  // SeekParty does for the partner file.
  if (!glm.IndexName().isEmpty()) glm.SetIndexName(QString());
  // No description means the account is not in the chart; the caller tells AccountMissing and
  // leaves the line on account 0.
  if (!glm.FindKey({account})) return std::nullopt;
  return glm.FieldByName(QStringLiteral("Glm_description")).AsString();
}

}  // namespace

TPaymentScreen::TPaymentScreen(const TPaymentProfile& profile, TPaymentScreenTables tables, int sessionNo, TTell tell)
    : profile_(profile), tables_(tables), tell_(std::move(tell)) {
  Table& ctrl = *tables_.Ctrl;
  // The control record is read from the first row, here and in LedgerPeriod.
  ctrl.First();
  sessionPeriod_ = LedgerPeriod();
  InitCurrenciesFromCtrl(ctrl);
  const std::array<int, 5> control = ControlAccounts(ctrl, profile_.Ledger);
  const std::array<int, 5> bank = BankAccountSlots(ctrl);
  // Slots 0 to 4 take the control account of currencies 0 to 4, and slots 5 to 9 take the five
  // bank accounts; IsControl and IsBank each search their own half.
  for (size_t k = 0; k < 5; ++k) {
    slots_[k] = control[k];
    slots_[k + 5] = bank[k];
  }
  // Replaced by the date of each posted payment, and under DateBlankWhenIdle by any valid date
  // typed.
  defaultDate_ = QDate::currentDate();
  work_ = std::make_unique<TPaymentWork>(*tables_.Db, profile_, sessionNo);
  posting_ = std::make_unique<TPaymentPosting>(*tables_.Db, profile_);
  docs_ = std::make_unique<TDataSource>(nullptr, &work_->OpenDocuments());
  // The documents' dates in the session's picture.
  new TDateField(docs_.get(), QStringLiteral("Car_date"));
  new TDateField(docs_.get(), QStringLiteral("Car_du_date"));
  SetDateFieldMasks(docs_.get(), FormatSettings().ShortDateFormat);
  lines_ = std::make_unique<TDataSource>(nullptr, &work_->Distribution());
  totals_ = std::make_unique<TDataSource>(nullptr, &work_->Totals());
  // The totals record stays in insert: its boxes only show it.
  totals_->SetAutoEdit(false);
  HookEvents();
}

TPaymentScreen::~TPaymentScreen() = default;

int TPaymentScreen::LedgerPeriod() {
  tables_.Ctrl->First();
  // Rewinds on every call because the control table's cursor may have moved since construction.
  return ::LedgerPeriod(*tables_.Ctrl, profile_.Ledger.Ledger);
}

bool TPaymentScreen::IsControl(int account) const {
  // Account 0 never matches, so an unset slot (0) cannot turn a line with no account into a
  // control line; with slots {1100, 0, 0, 0, 0}, IsControl(0) is false.
  return account != 0 && std::find(slots_.begin(), slots_.begin() + 5, account) != slots_.begin() + 5;
}

bool TPaymentScreen::IsBank(int account) const {
  return account != 0 && std::find(slots_.begin() + 5, slots_.end(), account) != slots_.end();
}

void TPaymentScreen::HookEvents() {
  // The open documents take only payments: rows are neither added nor removed.
  TDataSetEvents& docs = docs_->Events();
  docs.BeforeInsert = [] { throw EAbandon(); };
  docs.BeforeDelete = [] { throw EAbandon(); };
  docs.AfterScroll = [this] { CaXTempTableAfterScroll(); };
  docs_->Binding(QStringLiteral("Car_Payment"))->OnChange = [this](TField& f) { CaXTempTableCar_PaymentChange(f); };

  TDataSetEvents& lines = lines_->Events();
  lines.BeforeInsert = [this] {
    // The work table decides whether another distribution line is allowed; if not, EAbandon
    // cancels the insert.
    if (!work_->MayInsertLine()) throw EAbandon();
  };
  lines.OnNewRecord = [this] { work_->InitNewLine(); };
  lines.AfterInsert = [this] { work_->LineInserted(); };
  // After each posted or deleted line, the totals are recomputed and the totals boxes are
  // refreshed.
  lines.AfterPost = [this] { LinesChanged(); };
  lines.AfterDelete = [this] { LinesChanged(); };
  lines_->Binding(QStringLiteral("Tmp_account"))->OnChange = [this](TField& f) { Table8Tmp_accountChange(f); };
  lines_->Binding(QStringLiteral("Tmp_debit"))->OnChange = [this](TField& f) { Table8Tmp_debitChange(f); };
  lines_->Binding(QStringLiteral("Tmp_credit"))->OnChange = [this](TField& f) { Table8Tmp_creditChange(f); };
}

void TPaymentScreen::LinesChanged() {
  work_->RecomputeTotals();
  totals_->DataChanged(TDataChange::Record);
}

// ---- States

bool TPaymentScreen::ChooseParty(const QString& code) {
  const QString wanted = code.trimmed();
  // An empty code returns false without a message, and the screen stays idle.
  if (wanted.isEmpty()) return false;
  const TLedgerProfile& l = profile_.Ledger;
  Table& party = *tables_.Party;
  if (!party.FindKey({wanted})) {
    tell_(TPaymentMessage::UnknownParty, TPaymentFocus::PartyCode, {});
    return false;
  }
  const int currency = party.FieldByName(l.PartyCurrency).AsInteger();
  if (currency < 0 || currency > 4) {
    // No control or bank account of its own: the partner cannot be paid here.
    tell_(TPaymentMessage::UnknownCurrency, TPaymentFocus::PartyCode, {});
    return false;
  }
  SelectCurrency(currency);
  partyCode_ = party.FieldByName(l.PartyCode).AsString();
  // partyBank_ stays 0 when the ledger's partners have no bank account; MoveDistribution then
  // skips straight to the five bank accounts.
  partyBank_ = profile_.PartyBankAccount.isEmpty() ? 0 : party.FieldByName(profile_.PartyBankAccount).AsInteger();
  // ToEntry must run before SetTempTable, which fills the open documents only once state_ is
  // PartyPayment.
  ToEntry(TPaymentState::PartyPayment);
  SetTempTable(currency, partyBank_);
  return true;
}

void TPaymentScreen::NoPartyBox(bool checked) {
  // Unchecking the box, or checking it again during a payment not tied to a partner, keeps the
  // distribution as typed.
  if (!checked || state_ == TPaymentState::NoParty) return;
  SelectCurrency(-1);
  // The control account of the currency of the partner row in hand.
  Table& party = *tables_.Party;
  // Falls back to currency 0 when the partner file is closed, empty or past its last row.
  const int currency =
      party.Active() && !party.IsEmpty() && !party.Eof() ? party.FieldByName(profile_.Ledger.PartyCurrency).AsInteger() : 0;
  partyCode_.clear();
  partyBank_ = 0;
  // The open documents of a partner chosen before go: nothing is applied to them.
  work_->Empty();
  ToEntry(TPaymentState::NoParty);
  SetTempTable(currency, 0);
}

void TPaymentScreen::ToEntry(TPaymentState state) {
  state_ = state;
  // When the profile does not activate the grid, paymentGridActive_ keeps its idle value of false.
  // The applied totals and the flags restart for each payment.
  if (state == TPaymentState::PartyPayment || profile_.NoPartyActivatesGrid) paymentGridActive_ = true;
  appliedTotal_ = previousPayment_ = Currency();
  flags_.clear();
}

void TPaymentScreen::SeekParty(const QString& text) {
  if (state_ != TPaymentState::Idle) return;
  Table& party = *tables_.Party;
  // Only while idle; the code moves to the nearest match on the primary key without choosing the
  // partner.
  if (!party.IndexName().isEmpty()) party.SetIndexName(QString());
  party.FindNearest({text});
}

void TPaymentScreen::SetFlag(const QString& name, bool on) {
  // Names outside the profile's HeaderFlags are ignored, so Document never carries a stray flag.
  if (profile_.HeaderFlags.contains(name)) flags_[name] = on;
}

bool TPaymentScreen::TransDateExit(const std::optional<QDate>& date) {
  // A missing date (text that is not a date) returns false and leaves the default date as it was.
  if (!date) return false;
  if (profile_.DateBlankWhenIdle) defaultDate_ = *date;
  return true;
}

QDate TPaymentScreen::DateShown() const {
  return state_ == TPaymentState::Idle && profile_.DateBlankWhenIdle ? QDate() : defaultDate_;
}

void TPaymentScreen::SetTempTable(int currency, int partyBank) {
  // The rebuild's currency and partner bank account pick the default lines; an incomplete build is
  // told, but the entry goes on.
  if (state_ == TPaymentState::PartyPayment) work_->FillOpenDocuments(partyCode_);
  const TDistributionBuild build = work_->RebuildDistribution(*tables_.Ctrl, *tables_.Glm, currency, partyBank);
  docs_->DataChanged(TDataChange::Reset);
  lines_->DataChanged(TDataChange::Reset);
  totals_->DataChanged(TDataChange::Record);
  if (!build.Complete) tell_(TPaymentMessage::AccountMissing, TPaymentFocus::None, {});
}

void TPaymentScreen::ToIdle() {
  work_->Empty();
  state_ = TPaymentState::Idle;
  partyCode_.clear();
  partyBank_ = 0;
  paymentGridActive_ = false;
  appliedTotal_ = previousPayment_ = Currency();
  flags_.clear();
  docs_->DataChanged(TDataChange::Reset);
  lines_->DataChanged(TDataChange::Reset);
  totals_->DataChanged(TDataChange::Record);
}

void TPaymentScreen::Cancel() { ToIdle(); }

// ---- Payments

void TPaymentScreen::CaXTempTableAfterScroll() {
  Table& docs = work_->OpenDocuments();
  // Remembers the payment of the row scrolled onto, so the change handler can move the
  // distribution by the difference only.
  previousPayment_ = docs.IsEmpty() || docs.Eof() ? Currency() : F(docs, "Car_Payment").AsCurrency();
}

void TPaymentScreen::DBGrid1DblClick() {
  // Works only for a partner payment with a live grid; a document already paid in full is left
  // alone.
  if (!paymentGridActive_ || state_ != TPaymentState::PartyPayment) return;
  Table& docs = work_->OpenDocuments();
  if (docs.IsEmpty() || docs.Eof()) return;
  const Currency amount = F(docs, "Car_amount").AsCurrency();
  if (F(docs, "Car_Payment").AsCurrency() == amount) return;
  // If the source refuses to enter edit, nothing changes.
  if (!docs_->BeginChange()) return;
  TField& payment = F(docs, "Car_Payment");
  docs_->Binding(QStringLiteral("Car_Payment"))->Apply([&] { payment.SetAsCurrency(amount); });
  docs_->Post();
}

void TPaymentScreen::SetLineNet(Currency debitSide) {
  Table& t = work_->Distribution();
  t.Edit();
  // With debitSide 150 the line becomes debit 150, credit 0; with -150 it becomes debit 0, credit
  // 150; with 0 both sides are 0.
  F(t, "Tmp_debit").SetAsCurrency(debitSide > Currency() ? debitSide : Currency());
  F(t, "Tmp_credit").SetAsCurrency(debitSide > Currency() ? Currency() : -debitSide);
  work_->PostLine();
}

// A payment typed against an open document moves the distribution: the
// first control line takes the payments applied so far, on the side of a
// payment (payables: debit; receivables: credit), and the bank line takes
// them on the other side. The bank line is the line on the partner's own
// bank account, else the first line on one of the five bank accounts.
void TPaymentScreen::CaXTempTableCar_PaymentChange(TField& payment) {
  if (!paymentGridActive_) return;
  const Currency now = payment.AsCurrency();
  // For example, a previous payment of 100 retyped as 250 moves the distribution by 150.
  MoveDistribution(now - previousPayment_);
  previousPayment_ = now;
}

void TPaymentScreen::MoveDistribution(Currency change) {
  // lineWhere walks the distribution with First and Next, so a line still in edit is posted before
  // the cursor leaves it.
  if (Editing(*lines_)) lines_->Post();
  Table& t = work_->Distribution();
  const auto lineWhere = [&](const std::function<bool(int)>& test) {
    // Stops on the first line whose account passes the test, so SetLineNet edits that row. Lines
    // with a null account are skipped.
    for (t.First(); !t.Eof(); t.Next())
      if (!F(t, "Tmp_account").IsNull() && test(F(t, "Tmp_account").AsInteger())) return true;
    return false;
  };
  // The payables ledger (sign -1) pays on the debit of its control account.
  const int side = -profile_.Ledger.Sign;
  // With sign -1, side is 1: an applied total of 300 puts debit 300 on the control line and credit
  // 300 on the bank line. With sign 1 the sides swap.
  if (lineWhere([this](int a) { return IsControl(a); })) {
    appliedTotal_ = appliedTotal_ + change;
    SetLineNet(side > 0 ? appliedTotal_ : -appliedTotal_);
  }
  // The line on the partner's own bank account wins; only when there is none does the first line
  // on any of the five bank accounts take the amount.
  if ((partyBank_ != 0 && lineWhere([this](int a) { return a == partyBank_; })) ||
      lineWhere([this](int a) { return IsBank(a); }))
    SetLineNet(side > 0 ? -appliedTotal_ : appliedTotal_);
  lines_->DataChanged(TDataChange::Reset);
  totals_->DataChanged(TDataChange::Record);
}

void TPaymentScreen::ReloadOpenDocuments() {
  work_->FillOpenDocuments(partyCode_);
  previousPayment_ = Currency();
  docs_->DataChanged(TDataChange::Reset);
  // Moving by the negative of the applied total brings it to 0, so the control and bank lines read
  // as if every payment had been typed back to 0.
  MoveDistribution(-appliedTotal_);
}

// ---- Distribution lines

void TPaymentScreen::Table8Tmp_accountChange(TField& account) {
  Table& t = work_->Distribution();
  const int value = account.AsInteger();
  // A line with an amount may not lose its account, unless the focus is leaving for Exit, Help or
  // Cancel.
  if (value == 0 && (F(t, "Tmp_debit").AsCurrency() > Currency() || F(t, "Tmp_credit").AsCurrency() > Currency()) &&
      !Leaving(false)) {
    tell_(TPaymentMessage::AccountMissing, TPaymentFocus::DistributionAccount, {});
    throw EAbandon();
  }
  // Leaving by Exit, or a line not in edit, skips the chart lookup.
  if (Leaving(true) || (t.State() != dsEdit && t.State() != dsInsert)) return;
  if (const std::optional<QString> desc = ChartDescription(*tables_.Glm, value)) {
    F(t, "Tmp_desc").SetAsString(*desc);
    return;
  }
  // The line keeps account 0, which Accept refuses while it has an amount.
  tell_(TPaymentMessage::AccountMissing, TPaymentFocus::DistributionAccount, {});
  account.SetAsInteger(0);
}

void TPaymentScreen::Table8Tmp_debitChange(TField& debit) {
  // A non-zero amount on one side clears the other side, so a line carries a debit or a credit,
  // never both.
  if (debit.AsCurrency() != Currency()) F(work_->Distribution(), "Tmp_credit").SetAsCurrency(Currency());
}

void TPaymentScreen::Table8Tmp_creditChange(TField& credit) {
  if (credit.AsCurrency() != Currency()) F(work_->Distribution(), "Tmp_debit").SetAsCurrency(Currency());
}

void TPaymentScreen::AccountPicked(int account) {
  // Account 0 from the list is ignored, as is a source that will not enter edit.
  if (account == 0 || !lines_->BeginChange()) return;
  TField& field = F(work_->Distribution(), "Tmp_account");
  lines_->Binding(QStringLiteral("Tmp_account"))->Apply([&] { field.SetAsInteger(account); });
  lines_->DataChanged(TDataChange::Record);
}

// ---- Accept

TPaymentDocument TPaymentScreen::Document(const QString& reference, const QDate& date, const QString& comment) const {
  TPaymentDocument doc;
  doc.PartyCode = state_ == TPaymentState::PartyPayment ? partyCode_ : QString();
  doc.Reference = reference.trimmed();
  doc.Date = date;
  doc.Comment = comment;
  doc.Period = sessionPeriod_;
  // Every profile flag is present in the document; a flag never set reads false.
  for (const QString& flag : profile_.HeaderFlags) doc.Flags.insert(flag, flags_.value(flag));
  return doc;
}

TPaymentCheck TPaymentScreen::Check(const TPaymentDocument& doc, bool commentConfirmed) {
  // What a grid still holds in edit is posted first, through its rules.
  if (Editing(*docs_)) docs_->Post();
  if (Editing(*lines_)) lines_->Post();
  return posting_->Check(doc, *work_, commentConfirmed);
}

void TPaymentScreen::Post(const TPaymentDocument& doc, TRetryWait& wait) {
  try {
    posting_->Post(doc, *work_, wait);
  } catch (const EPaymentRefused& e) {
    // Only PaidMeanwhile during a partner payment reloads the open documents. The refusal is
    // rethrown, so the caller still tells it, and every other refusal leaves the entry as typed.
    if (e.Check.Refusal == TPaymentRefusal::PaidMeanwhile && state_ == TPaymentState::PartyPayment) ReloadOpenDocuments();
    throw;
  }
  // Reached only once the posting has returned, so a refused or failed payment keeps both the
  // default date and the entry.
  defaultDate_ = doc.Date;
  ToIdle();
}

void TPaymentScreen::TellRefusal(const TPaymentCheck& check) {
  using R = TPaymentRefusal;
  using M = TPaymentMessage;
  using P = TPaymentFocus;
  const QString& subject = check.Subject;
  // None returns without a message; each other refusal sends its message, the focus and the
  // check's subject to tell_.
  switch (check.Refusal) {
    case R::None: return;
    case R::ReferenceRequired: return tell_(M::ReferenceRequired, P::Reference, subject);
    case R::ReferenceTooLong: return tell_(M::ReferenceTooLong, P::Reference, subject);
    case R::NoPartyWithoutComment: return tell_(M::NoPartyWithoutComment, P::Comment, subject);
    case R::AccountMissing: return tell_(M::AccountMissing, P::Distribution, subject);
    case R::TotalsDiffer: return tell_(M::TotalsDiffer, P::None, subject);
    case R::ControlAccountWithoutParty: return tell_(M::ControlAccountWithoutParty, P::Distribution, subject);
    case R::InvalidDate: return tell_(M::InvalidDate, P::Date, subject);
    case R::UnknownParty: return tell_(M::UnknownParty, P::PartyCode, subject);
    case R::OtherPartysDocument: return tell_(M::OtherPartysDocument, P::None, subject);
    case R::PaidMeanwhile: return tell_(M::PaidMeanwhile, P::OpenDocuments, subject);
    case R::ReferenceUsed: return tell_(M::ReferenceUsed, P::Reference, subject);
  }
}
