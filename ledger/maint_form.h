#pragma once
// What the maintenance forms of both ledgers do alike around the engine
// (ledger/maint.h): the page and focus of an outcome, the numbered combos
// and the copies spin box from the screen values, the browse keys, the
// party picker called without the user's detail, the mail and print
// buttons and the controls that some field exits let the focus go to.

#include <QComboBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <utility>

#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/main_form.h"

class QAbstractButton;
class QPushButton;

// Controls (or their parents) of this Tag: a field exit that skips for them
// lets the focus go there without its check.
inline constexpr int kMaintExitTag = 13;
bool HasMaintExitTag(QWidget* w);

// The outcome's page shown (or the page holding its control), its control
// focused when enabled; the code edit `codeControl` gets its text selected.
void ShowMaintPageAndFocus(QWidget* form, QTabWidget* pages, const TMaintOutcome& outcome, const QString& codeControl);

// A combo whose entries stand for numbers, and its list.
using TMaintCombo = std::pair<QComboBox*, const QList<TNumberedChoice>*>;
// Each combo shows the entry of its screen value (none without one).
void ShowMaintCombos(TMaintEngine& engine, const QList<TMaintCombo>& combos);
// An entry chosen in a combo becomes its screen value.
void ConnectMaintCombos(QObject* context, const std::function<TMaintEngine&()>& engine, const QList<TMaintCombo>& combos);
// The copies spin box shows its screen value; a number outside its range
// shows as the nearest, which is what a post stores. The caller keeps its
// valueChanged handler quiet meanwhile.
void ShowMaintCopies(TMaintEngine& engine, QSpinBox* copies);

// The keys of browse mode: F2 runs `search`, Home, End, Up, Down, Page Up,
// Page Down, Del and Ins the navigator's buttons; true when used.
bool MaintBrowseKey(TDBNavigator& navigator, int key, const std::function<void()>& search);

// A party code from a picker, with the session's UserDetail at 0 around
// the call; empty when none was chosen.
QString LookupPartyCode(const QString& library, const QString& function);

// What a maintenance form gives its engine: the lock notice with Cancel as
// its wait, and the error form for the failures of its commits.
TMaintWaitFactory MaintFormWait();
std::unique_ptr<TRetryErrors> MaintFormErrors();

// The main form of a party file's maintenance, for both ledgers: it shows
// the engine's outcomes (the screen values in the combos and the copies
// spin box, the fields state, the page and focus, the message line), binds
// the data-aware controls, runs the code's exit and the module's field
// exits as the focus leaves a control of the form, and handles the browse
// keys. A module's form gives its controls once its engine runs
// (StartMaintForm) and adds its own steps through the hooks below.
class TMaintForm : public TModuleMainForm {
  Q_OBJECT
 public:
  using TModuleMainForm::TModuleMainForm;
  ~TMaintForm() override;

  bool FormKeyDown(int key) override;
  // After the navigator's own action: the engine's state and focus.
  void DBNavigator1Click(TNavigateBtn button);
  // "List of ...": the party picker; a code chosen becomes current.
  void Search_btnClick();
  // "E-Mail": a message to the current record's address.
  void EmailClick();

 protected:
  // The controls the base works with.
  struct TMaintParts {
    TDataSource* source = nullptr;
    QTabWidget* pages = nullptr;
    QWidget* code = nullptr;  // the code edit
    QPushButton* list = nullptr;  // "List of ...", disabled while its picker window is open
    TDBNavigator* navigator = nullptr;
    QSpinBox* copies = nullptr;
    QList<TMaintCombo> combos;
    // Enabled with the data controls, besides the data-aware edits, check
    // boxes and memos: combos, the spin box, picker buttons.
    QList<QWidget*> dataControls;
    int listCaptionLine = -1;  // the caption of the picker window
    QString pickerLibrary, pickerFunction;  // the party picker
    // "E-Mail": a message to the address in `emailField` of the edited
    // record, its refusals shown with message line `badEmailLine` or
    // `noMailProgramLine`; "Print": the form's image on the printer.
    QAbstractButton* email = nullptr;
    QString emailField;
    int badEmailLine = -1, noMailProgramLine = -1;
    QAbstractButton* print = nullptr;
  };

  // The running engine (none before ModuleSetup starts it or after
  // FreeModuleObjects).
  virtual TMaintEngine* MaintEngine() const = 0;
  // Stops the engine (FreeModuleObjects).
  virtual void StopMaintenance() = 0;
  // Hooks: more screen values to show; more controls whose state follows
  // the engine's (`listOpen`: the picker window is open); leaving `old` for
  // `now` while editing (the code's exit is the base's); F2 while editing
  // (true when used).
  virtual void ShowModuleValues() {}
  virtual void ApplyModuleState(const TMaintEnabled&, bool /*listOpen*/) {}
  virtual void ModuleFieldExit(QWidget* /*old*/, QWidget* /*now*/) {}
  virtual bool EditingKey(int /*key*/) { return false; }

  // Binds the controls to the engine's source, connects the navigator, the
  // combos, the copies spin box, the mail and print buttons and the focus
  // hook, then moves to the
  // first record (the after-scroll step, once) with the code focused.
  void StartMaintForm(TMaintEngine& engine, TMaintParts parts);
  void FreeModuleObjects() override { StopMaintenance(); }
  TMaintEngine& Engine() const { return *MaintEngine(); }
  // The edited table in edit or insert mode.
  bool Editing() const;
  // Leaving the code edit (the module's DBEdit1Exit, Edit_accountExit).
  void CodeExit() { Engine().CodeExit(); }
  // Whether an outcome is being shown (the controls' own signals are then
  // not the user's).
  bool Presenting() const { return presenting_; }

 private:
  void Show(const TMaintOutcome& outcome);
  void ApplyFieldsState();
  void FocusChanged(QWidget* old, QWidget* now);

  TMaintParts parts_;
  QMetaObject::Connection focusHook_;  // the application's focus changes, to the fields' exits
  bool presenting_ = false;
};
