#pragma once
// The maintenance engine of a ledger's party file (suppliers, clients): one
// record at a time through data-aware controls, each change inside a local
// transaction of the data layer. No widgets: each operation gives an outcome
// (done, or refused with a message line, a page and a field to focus) that
// the form shows, and the form applies the fields state (which controls are
// enabled in which state) as data.
//
// What differs between the ledgers is a profile (TMaintProfile): the code
// field, the message lines, the insertion steps, the ordered checks before a
// post, the assignments from screen controls, the field exits and the
// tables searched before a deletion. The engine attaches itself to the data
// source's dataset events, so the navigator and the controls, which act
// through the data source, run it as well as code calling the engine.
//
// States (what the form shows): Browse (data controls disabled, the code
// enabled), Edit (data controls enabled, the code disabled) and Insert (all
// enabled). A code typed over the record in browse mode is a search, never a
// rename.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"

enum class TMaintState { Browse, Edit, Insert };

// Which controls are enabled: every data control of the form, the code edit
// and the list button (the form also keeps the list button disabled while
// its picker window is open).
struct TMaintEnabled {
  bool DataControls = false;
  bool Code = true;
  bool ListButton = true;
  bool operator==(const TMaintEnabled&) const = default;
};
TMaintEnabled MaintEnabledIn(TMaintState state);

// What the form does after an operation: show message line `Line` (none
// when negative; a refusal may have none), show `Page` and focus `Focus`
// (object names; empty: leave as is).
struct TMaintOutcome {
  bool Refused = false;
  int Line = -1;
  QString Page;
  QString Focus;

  static TMaintOutcome Done(const QString& page = {}, const QString& focus = {}) { return {false, -1, page, focus}; }
  static TMaintOutcome Refusal(int line, const QString& page, const QString& focus) { return {true, line, page, focus}; }
  bool operator==(const TMaintOutcome&) const = default;
};

class TMaintEngine;

// A check before a post, an insertion step or a field exit: a refusal stops
// what it guards.
using TMaintCheck = std::function<TMaintOutcome(TMaintEngine&)>;
using TMaintStep = std::function<void(TMaintEngine&)>;

// A screen control that holds a number for a field (a combo whose entries
// stand for numbers, a spin box), or a text (a combo of names): after a move
// it takes the record's value (a browse-only one only while browsing), and
// before a post the field takes its value.
struct TMaintScreenValue {
  QString Control;
  QString Field;
  bool BrowseOnly = false;
  bool Text = false;  // held as text (ScreenText), not as a number
};

struct TMaintProfile {
  QString CodeField;  // the party code, primary key of the edited table
  // Object names the outcomes name: the first page, the code, the name and
  // the navigator.
  QString FirstPage;
  QString CodeControl;
  QString NameControl;
  QString NavigatorControl;
  int UnknownCodeLine = -1;  // a code typed over a record that does not exist
  int HasRowsLine = -1;      // a deletion refused for the party's rows
  // The party's ledger table and its history, each on its party index:
  // a row in either refuses a deletion.
  std::vector<Table*> RowsTables;
  // Insertion: NewRecord, then every blank money, integer and number field
  // becomes 0 and the screen values take the record's, then AfterInsert.
  TMaintStep NewRecord;
  TMaintStep AfterInsert;
  // Run on the new record before its typed code is searched.
  TMaintStep InsertCodeExit;
  // Before a post, in order: the first refusal stops the post.
  std::vector<TMaintCheck> Checks;
  std::vector<TMaintScreenValue> ScreenValues;
  // After a move, once the screen values are set.
  TMaintStep AfterScroll;
  // The control that takes the focus once the navigator's post, deletion
  // or cancel is done (empty: the code).
  QString FinishedFocus;
  // Field exits by control name (the form decides when a control's exit
  // runs, e.g. not when the focus goes to its picker button).
  QHash<QString, TMaintCheck> FieldExits;
};

// Whether any of `tables`, each on its party index (the party field
// first), holds a row of `code`: one statement, an EXISTS on each index, so
// a party with many rows costs no more than one with a single row.
bool PartyHasRows(const std::vector<Table*>& tables, const QString& code);

// A ledger account field (`field`, an integer) against the chart `glm` on
// its primary index. Before a post: a positive account that the chart does
// not hold gives `refusal` (blank and 0 are none). Leaving the field: a
// blank one gives it too.
TMaintCheck MaintAccountCheck(Table* glm, const QString& field, const TMaintOutcome& refusal);
TMaintCheck MaintAccountExit(Table* glm, const QString& field, const TMaintOutcome& refusal);

// An e-mail field (`field`, text) before a post: empty, or one address that
// mail can be sent to (CheckMailField of the mail layer); anything else
// gives `refusal`, so an address is refused when it is saved, not when it
// is first used.
TMaintCheck MaintEmailCheck(const QString& field, const TMaintOutcome& refusal);

// The wait of the engine's retry loops (the lock notice with Cancel in a
// window; tests pass their own).
using TMaintWaitFactory = std::function<std::unique_ptr<TRetryWait>()>;

class TMaintEngine {
 public:
  // `source` shows the edited table (open), `search` is a second cursor on
  // the same table for code searches. The engine attaches to the source's
  // dataset events; it must live while they may run. It opens no window:
  // the form gives it its wait and what its commits and rollbacks report
  // their failures through (MaintFormWait and MaintFormErrors: the lock
  // notice and the error form; tests pass their own). Both are required.
  TMaintEngine(TMaintProfile profile, TDataSource& source, Table& search, TMaintWaitFactory wait,
               std::unique_ptr<TRetryErrors> errors);
  ~TMaintEngine();
  TMaintEngine(const TMaintEngine&) = delete;
  TMaintEngine& operator=(const TMaintEngine&) = delete;

  // Every outcome the engine produces, as it produces it (the form shows
  // it: its message line, page and focus, the screen values and the fields
  // state).
  void SetPresenter(std::function<void(const TMaintOutcome&)> show) { show_ = std::move(show); }

  const TMaintProfile& Profile() const { return profile_; }
  TMaintState State() const { return state_; }
  TMaintEnabled Enabled() const { return MaintEnabledIn(state_); }
  Table& Edited() { return *table_; }
  Database& Db() { return table_->Db(); }
  TDataSource& Source() { return source_; }
  TField& Field(const QString& name) { return table_->FieldByName(name); }
  // In edit mode with the code still enabled: a code typed over the record
  // that its exit has not searched yet.
  bool CodeTypedOver() const;

  // The number a screen control holds; none before the first move.
  std::optional<int> ScreenValue(const QString& control) const;
  void SetScreenValue(const QString& control, std::optional<int> value);
  // The text a text screen control holds; none before the first move.
  std::optional<QString> ScreenText(const QString& control) const;
  void SetScreenText(const QString& control, std::optional<QString> text);

  // Test hook: runs before each try of a commit or rollback, inside its
  // retry (what it throws is that try's failure).
  void SetFinishHook(std::function<void()> hook) { finishHook_ = std::move(hook); }

  // The navigator's buttons through the data source, then the state that
  // the button leaves (AfterNavigator). Refusals come back here.
  TMaintOutcome Navigate(TNavigateBtn button);
  // After the navigator's own action (its Click): the state and focus.
  TMaintOutcome AfterNavigator(TNavigateBtn button);
  // Leaving the code edit: a search for what was typed over the record or
  // on the new record.
  TMaintOutcome CodeExit();
  // Makes the party of `code` current (a picker's answer); false when there
  // is none. Browse mode only.
  bool GoToCode(const QString& code);
  // Leaving a control that has a field exit in the profile.
  TMaintOutcome FieldExit(const QString& control);

  // The dataset events (attached to the data source).
  void BeforeEdit();
  void BeforeInsert();
  void OnNewRecord();
  void AfterInsert();
  void BeforePost();
  void AfterPost();
  void BeforeDelete();
  void AfterDelete();
  void AfterCancel();
  void AfterScroll();

 private:
  // Runs an operation of the data source; a refusal (EAbandon) comes back
  // as the outcome the engine presented for it.
  TMaintOutcome Run(const std::function<void()>& operation);
  // Presents a refusal and abandons the operation that met it.
  [[noreturn]] void Refuse(const TMaintOutcome& outcome);
  void Present(const TMaintOutcome& outcome);
  void RestartTransaction();
  void CommitOrRollback(bool commit);
  void ScreenValuesFromRecord();
  bool LocateCode(const QString& code);
  std::unique_ptr<TRetryWait> Wait() const;

  TMaintProfile profile_;
  TDataSource& source_;
  Table* table_;
  Table& search_;
  TMaintWaitFactory wait_;
  std::unique_ptr<TRetryErrors> errors_;
  std::function<void(const TMaintOutcome&)> show_;
  TMaintState state_ = TMaintState::Browse;
  QHash<QString, std::optional<int>> screen_;
  QHash<QString, std::optional<QString>> screenText_;
  std::function<void()> finishHook_;
  std::optional<TMaintOutcome> refusal_;  // of the operation under way
  bool skipAfterCancel_ = false;
  bool justRead_ = false;  // the move under way read the record from the database
};
