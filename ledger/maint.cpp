/*
 * Drives record maintenance of a party file by hooking every event of a data source to the engine.
 * Navigate, CodeExit, FieldExit and GoToCode act on the data source, whose events come back into
 * the Before/After members. A check refuses through Refuse, which throws EAbandon; Run catches it
 * and returns the stored outcome. Each outcome goes to the show callback through Present. state_
 * tracks Browse, Edit or Insert. screen_ and screenText_ mirror control values from the record on
 * scroll and insert and write them back in BeforePost. Edits, inserts and deletes each get their
 * own transaction, ended through CommitOrRollback.
 */
#include "ledger/maint.h"

#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/mail/mail_message.h"

// True when any of the tables has a row keyed by the code.
bool PartyHasRows(const std::vector<Table*>& tables, const QString& code) { return Table::AnyHasKey(tables, {code}); }

namespace {

// An account of 0 or less counts as none and is never looked up.
bool UnknownAccount(Table& glm, int account) { return account > 0 && !glm.FindKey({account}); }

}  // namespace

TMaintCheck MaintAccountCheck(Table* glm, const QString& field, const TMaintOutcome& refusal) {
  return [glm, field, refusal](TMaintEngine& e) {
    // Unlike MaintAccountExit, a null field is not refused by itself here; only its integer value
    // is tested.
    return UnknownAccount(*glm, e.Field(field).AsInteger()) ? refusal : TMaintOutcome::Done();
  };
}

TMaintCheck MaintAccountExit(Table* glm, const QString& field, const TMaintOutcome& refusal) {
  return [glm, field, refusal](TMaintEngine& e) {
    const TField& f = e.Field(field);
    return f.IsNull() || UnknownAccount(*glm, f.AsInteger()) ? refusal : TMaintOutcome::Done();
  };
}

TMaintCheck MaintEmailCheck(const QString& field, const TMaintOutcome& refusal) {
  return [field, refusal](TMaintEngine& e) {
    // Only a Bad result refuses; every other result passes.
    return CheckMailField(e.Field(field).AsString()) == TMailField::Bad ? refusal : TMaintOutcome::Done();
  };
}

TMaintEnabled MaintEnabledIn(TMaintState state) {
  switch (state) {
    case TMaintState::Browse: return {false, true, true};
    case TMaintState::Edit: return {true, false, false};
    case TMaintState::Insert: return {true, true, false};
  }
  // Reached only for a value outside the three states.
  return {};
}

TMaintEngine::TMaintEngine(TMaintProfile profile, TDataSource& source, Table& search, TMaintWaitFactory wait,
                           std::unique_ptr<TRetryErrors> errors)
    : profile_(std::move(profile)),
      source_(source),
      table_(source.DataSet()),
      search_(search),
      wait_(std::move(wait)),
      errors_(std::move(errors)) {
  TDataSetEvents& events = source_.Events();
  events.BeforeEdit = [this] { BeforeEdit(); };
  events.BeforeInsert = [this] { BeforeInsert(); };
  events.OnNewRecord = [this] { OnNewRecord(); };
  events.AfterInsert = [this] { AfterInsert(); };
  events.BeforePost = [this] { BeforePost(); };
  events.AfterPost = [this] { AfterPost(); };
  events.BeforeDelete = [this] { BeforeDelete(); };
  events.AfterDelete = [this] { AfterDelete(); };
  events.AfterCancel = [this] { AfterCancel(); };
  events.AfterScroll = [this] { AfterScroll(); };
  // Each edit the data source makes gets a fresh wait from the factory.
  source_.SetEditWait([this] { return Wait(); });
  // A post is its transaction's only write: it commits with it.
  source_.SetPostCommits(true);
}

TMaintEngine::~TMaintEngine() {
  // Events are reset so the data source never calls into a destroyed engine.
  source_.Events() = TDataSetEvents{};
  source_.SetEditWait({});
  source_.SetPostCommits(false);
}

// The cursor is in edit while the engine is not, and only AfterNavigator and CodeExit set Edit. So
// the edit began from typing, not from the navigator's Edit.
bool TMaintEngine::CodeTypedOver() const { return table_->State() == dsEdit && state_ != TMaintState::Edit; }

std::optional<int> TMaintEngine::ScreenValue(const QString& control) const { return screen_.value(control); }

void TMaintEngine::SetScreenValue(const QString& control, std::optional<int> value) { screen_[control] = value; }

std::optional<QString> TMaintEngine::ScreenText(const QString& control) const { return screenText_.value(control); }

void TMaintEngine::SetScreenText(const QString& control, std::optional<QString> text) {
  screenText_[control] = std::move(text);
}

std::unique_ptr<TRetryWait> TMaintEngine::Wait() const { return wait_(); }

void TMaintEngine::Present(const TMaintOutcome& outcome) {
  if (show_) show_(outcome);
}

// The outcome is shown here. Run returns it after catching the throw, while outside Run the
// EAbandon reaches the caller.
void TMaintEngine::Refuse(const TMaintOutcome& outcome) {
  refusal_ = outcome;
  Present(outcome);
  throw EAbandon();
}

TMaintOutcome TMaintEngine::Run(const std::function<void()>& operation) {
  // Cleared so a refusal left from an earlier run is never returned.
  refusal_.reset();
  try {
    operation();
  } catch (const EAbandon&) {
    // Refused by a check (already presented) or cancelled in a lock wait.
    TMaintOutcome refused = refusal_.value_or(TMaintOutcome::Refusal(-1, {}, {}));
    refusal_.reset();
    return refused;
  }
  return TMaintOutcome::Done();
}

void TMaintEngine::CommitOrRollback(bool commit) {
  const std::unique_ptr<TRetryWait> wait = Wait();
  RetryUntilDone(
      [&] {
        // The hook runs even when no transaction is open.
        if (finishHook_) finishHook_();
        // A post commits with its write (the data source's PostCommits).
        if (!Db().InTransaction()) return;
        if (commit)
          Db().Commit();
        else
          Db().Rollback();
      },
      *wait, *errors_);
}

void TMaintEngine::RestartTransaction() {
  // A pending transaction is rolled back, so each edit or insert starts its own.
  if (Db().InTransaction()) CommitOrRollback(false);
  Db().StartTransaction();
}

// ---------------------------------------------------------------- operations

TMaintOutcome TMaintEngine::Navigate(TNavigateBtn button) {
  const TMaintOutcome done = Run([&] {
    switch (button) {
      case nbFirst: source_.First(); break;
      case nbPrior: source_.Prior(); break;
      case nbNext: source_.Next(); break;
      case nbLast: source_.Last(); break;
      case nbInsert: source_.Insert(); break;
      case nbDelete: source_.Delete(); break;
      case nbEdit: source_.Edit(); break;
      case nbPost: source_.Post(); break;
      case nbCancel: source_.Cancel(); break;
      case nbRefresh: source_.Refresh(); break;
    }
  });
  // A refused operation leaves state_ as it was and presents nothing more.
  if (done.Refused) return done;
  return AfterNavigator(button);
}

TMaintOutcome TMaintEngine::AfterNavigator(TNavigateBtn button) {
  TMaintOutcome outcome;
  const TDataSetState s = table_->State();
  // The state follows what the cursor actually entered, so an Edit refused by a lock stays in
  // browse.
  if (button == nbEdit && s == dsEdit) {
    state_ = TMaintState::Edit;
    outcome = TMaintOutcome::Done(profile_.FirstPage, profile_.NameControl);
  } else if (button == nbInsert && s == dsInsert) {
    state_ = TMaintState::Insert;
    outcome = TMaintOutcome::Done(profile_.FirstPage, profile_.CodeControl);
  } else {
    if (s != dsEdit && s != dsInsert) state_ = TMaintState::Browse;
    // A post, delete or cancel that ended in browse focuses FinishedFocus when set; otherwise the
    // code control is focused with no page.
    const bool finished = state_ == TMaintState::Browse && (button == nbPost || button == nbDelete || button == nbCancel);
    outcome = finished && !profile_.FinishedFocus.isEmpty() ? TMaintOutcome::Done(profile_.FirstPage, profile_.FinishedFocus)
                                                            : TMaintOutcome::Done({}, profile_.CodeControl);
  }
  Present(outcome);
  return outcome;
}

bool TMaintEngine::LocateCode(const QString& code) {
  // When nothing is found, the cursor does not move and AfterScroll does not run.
  if (!table_->FindKey({code})) return false;
  // The record was just read: the after-scroll step need not read it again.
  struct TJustRead {
    bool& flag;
    explicit TJustRead(bool& f) : flag(f) { flag = true; }
    // The guard clears the flag even if DataChanged throws.
    ~TJustRead() { flag = false; }
  } justRead(justRead_);
  source_.DataChanged(TDataChange::Scroll);  // runs AfterScroll
  return true;
}

TMaintOutcome TMaintEngine::CodeExit() {
  const TDataSetState s = table_->State();
  const bool typedOver = CodeTypedOver();
  // Only a code typed over while browsing, or an insert, is looked up.
  if (!typedOver && s != dsInsert) return TMaintOutcome::Done();
  // The insert hook runs before the code is read, so it may change the code.
  if (s == dsInsert && profile_.InsertCodeExit) profile_.InsertCodeExit(*this);
  const QString typed = Field(profile_.CodeField).AsString();
  // A blank code is never searched. The search uses the separate search cursor, not the edited
  // one.
  const bool found = !typed.trimmed().isEmpty() && search_.FindKey({typed});
  // A new code being inserted goes on unchanged.
  if (s == dsInsert && !found) return TMaintOutcome::Done();
  // The change, or the insertion, is given up either way.
  TMaintOutcome outcome = Run([&] { source_.Cancel(); });
  if (outcome.Refused) return outcome;
  if (!found) {
    // Typing over a code with one that does not exist cancels the change and refuses it.
    outcome = TMaintOutcome::Refusal(profile_.UnknownCodeLine, {}, profile_.CodeControl);
    Present(outcome);
    return outcome;
  }
  // The party of that code, in edit mode.
  LocateCode(typed);
  outcome = Run([&] { source_.Edit(); });
  if (outcome.Refused) return outcome;
  state_ = TMaintState::Edit;
  outcome = TMaintOutcome::Done(profile_.FirstPage, profile_.NameControl);
  Present(outcome);
  return outcome;
}

bool TMaintEngine::GoToCode(const QString& code) {
  // Browsing, the edited cursor searches itself: a code not found leaves it
  // where it was.
  if (table_->State() != dsBrowse || code.isEmpty() || !LocateCode(code)) return false;
  Present(TMaintOutcome::Done({}, profile_.CodeControl));
  return true;
}

TMaintOutcome TMaintEngine::FieldExit(const QString& control) {
  const auto exit = profile_.FieldExits.constFind(control);
  // A control with no exit, or an empty one, returns Done without presenting.
  if (exit == profile_.FieldExits.constEnd() || !*exit) return TMaintOutcome::Done();
  const TMaintOutcome outcome = (*exit)(*this);
  Present(outcome);
  return outcome;
}

// ---------------------------------------------------------------- events

void TMaintEngine::BeforeEdit() { RestartTransaction(); }

void TMaintEngine::BeforeInsert() { RestartTransaction(); }

void TMaintEngine::OnNewRecord() {
  if (profile_.NewRecord) profile_.NewRecord(*this);
}

void TMaintEngine::AfterInsert() {
  for (int i = 0; i < table_->FieldCount(); ++i) {
    TField& f = table_->Fields(i);
    // Fields already set, including values from OnNewRecord, are kept. Null money and numeric
    // fields get 0, and other types stay null.
    if (!f.IsNull()) continue;
    switch (f.DataType()) {
      case TFieldType::Money: f.SetMoneyCount(0); break;
      case TFieldType::Short:
      case TFieldType::Long: f.SetAsInteger(0); break;
      case TFieldType::Number: f.SetAsFloat(0.0); break;
      default: break;
    }
  }
  state_ = TMaintState::Insert;
  ScreenValuesFromRecord();
  if (profile_.AfterInsert) profile_.AfterInsert(*this);
  source_.DataChanged(TDataChange::Record);  // the controls show the defaults
}

void TMaintEngine::BeforePost() {
  // The first refusing check throws, so the screen values are not written and the post stops.
  for (const TMaintCheck& check : profile_.Checks) {
    const TMaintOutcome outcome = check(*this);
    if (outcome.Refused) Refuse(outcome);
  }
  for (const TMaintScreenValue& v : profile_.ScreenValues) {
    if (v.Text) {
      if (const std::optional<QString> text = screenText_.value(v.Control)) Field(v.Field).SetAsString(*text);
    } else if (const std::optional<int> value = screen_.value(v.Control)) {
      Field(v.Field).SetAsInteger(*value);
    }
  }
}

void TMaintEngine::AfterPost() {
  // Posts commit with their write, so this commits only what is still open.
  CommitOrRollback(true);
  state_ = TMaintState::Browse;
  Present(TMaintOutcome::Done(profile_.FirstPage));
}

void TMaintEngine::BeforeDelete() {
  // A transaction left from an earlier edit is discarded before the deletion starts.
  if (Db().InTransaction()) CommitOrRollback(false);
  const TMaintOutcome hasRows = TMaintOutcome::Refusal(profile_.HasRowsLine, {}, {});
  // A party whose rows are there already is refused at once: rows found
  // refuse whatever happens next, so no lock is needed to see them.
  if (PartyHasRows(profile_.RowsTables, Field(profile_.CodeField).AsString())) Refuse(hasRows);
  Db().StartTransaction();
  try {
    // The deletion locks the record, then looks for its rows again, and
    // keeps the lock until it commits, so no posting adds a row meanwhile
    // (a posting that holds the party now is waited for, and its row seen).
    const std::unique_ptr<TRetryWait> wait = Wait();
    // When no rows are found, the lock and transaction stay open for the delete itself, and
    // AfterDelete commits them.
    EditWithRetry(*table_, *wait);
    if (PartyHasRows(profile_.RowsTables, Field(profile_.CodeField).AsString())) {
      table_->Cancel();
      CommitOrRollback(false);
      // The throw lands in the catch below, which cancels and rolls back only what is still open,
      // then rethrows.
      Refuse(hasRows);
    }
  } catch (...) {
    if (table_->State() == dsEdit) table_->Cancel();
    if (Db().InTransaction()) CommitOrRollback(false);
    throw;
  }
}

void TMaintEngine::AfterDelete() {
  CommitOrRollback(true);
  state_ = TMaintState::Browse;
  Present(TMaintOutcome::Done(profile_.FirstPage, profile_.CodeControl));
}

void TMaintEngine::AfterCancel() {
  if (Db().InTransaction()) CommitOrRollback(false);
  state_ = TMaintState::Browse;
  Present(TMaintOutcome::Done(profile_.FirstPage, profile_.NavigatorControl));
}

void TMaintEngine::ScreenValuesFromRecord() {
  // Bof and Eof together mean an empty cursor, so there is no record to read unless inserting.
  const bool hasRecord = table_->State() == dsInsert || !(table_->Eof() && table_->Bof());
  for (const TMaintScreenValue& v : profile_.ScreenValues) {
    // BrowseOnly values keep their last browse value while editing or inserting.
    if (v.BrowseOnly && state_ != TMaintState::Browse) continue;
    if (v.Text)
      screenText_[v.Control] = hasRecord ? std::optional<QString>(Field(v.Field).AsString()) : std::nullopt;
    else
      screen_[v.Control] = hasRecord ? std::optional<int>(Field(v.Field).AsInteger()) : std::nullopt;
  }
}

void TMaintEngine::AfterScroll() {
  // Outside a transaction the record is read again, so that other
  // stations' changes show.
  if (!Db().InTransaction() && table_->State() == dsBrowse && !justRead_) {
    table_->Refresh();
    source_.DataChanged(TDataChange::Record);
  }
  ScreenValuesFromRecord();
  if (profile_.AfterScroll) profile_.AfterScroll(*this);
  // Every scroll presents a Done with no page or control.
  Present(TMaintOutcome::Done());
}
