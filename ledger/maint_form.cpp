/*
 * Helpers shared by both ledgers' maintenance forms, and the TMaintForm base that puts a
 * TMaintEngine on screen. StartMaintForm binds the data-aware controls to the engine's data source
 * and makes Show the engine's presenter. It also wires the navigator, picker, mail and print
 * buttons, the combos, the copies box and the application's focus changes, then moves to the first
 * record. Every outcome passes through Show, which copies the screen values into the controls,
 * applies the fields state and sets the page and focus while presenting_ is set, so signals and
 * focus changes raised then are not taken as the user's. Field exits run from the focus hook, not
 * from per-control events.
 */
#include "ledger/maint_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/linku.h"

TMaintWaitFactory MaintFormWait() {
  return [] { return std::make_unique<TLockWait>(); };
}

std::unique_ptr<TRetryErrors> MaintFormErrors() { return std::make_unique<TErrorFormErrors>(); }

// Walks from the widget up through all its parents, so a control inside a tagged panel counts as
// tagged; a widget without the property reads as 0.
bool HasMaintExitTag(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->property("Tag").toInt() == kMaintExitTag) return true;
  return false;
}

void ShowMaintPageAndFocus(QWidget* form, QTabWidget* pages, const TMaintOutcome& outcome, const QString& codeControl) {
  // The named page is shown first; a focus control on another page then switches to its own page,
  // so Focus wins when the two disagree.
  if (!outcome.Page.isEmpty())
    if (auto* page = form->findChild<QWidget*>(outcome.Page)) pages->setCurrentWidget(page);
  if (outcome.Focus.isEmpty()) return;
  auto* w = form->findChild<QWidget*>(outcome.Focus);
  // A missing or disabled control leaves the focus where it is, e.g. the code edit in edit mode.
  if (!w || !w->isEnabled()) return;
  // Each ancestor that is a tab of `pages` becomes current, so a control nested in a group box on
  // a page is still reached.
  for (QWidget* page = w->parentWidget(); page; page = page->parentWidget())
    if (pages->indexOf(page) >= 0) pages->setCurrentWidget(page);
  w->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(w); edit && outcome.Focus == codeControl) edit->selectAll();
}

void ShowMaintCombos(TMaintEngine& engine, const QList<TMaintCombo>& combos) {
  for (const auto& [combo, list] : combos) {
    const std::optional<int> value = engine.ScreenValue(combo->objectName());
    // Without a value, -1 leaves the combo with no entry selected.
    combo->setCurrentIndex(value ? ChoiceIndex(*list, *value) : -1);
  }
}

void ConnectMaintCombos(QObject* context, const std::function<TMaintEngine&()>& engine, const QList<TMaintCombo>& combos) {
  for (const auto& [combo, list] : combos)
    QObject::connect(combo, &QComboBox::activated, context, [engine, combo, list](int i) {
      // Only activated, the user's choice, is connected, so Show setting the index never writes
      // back; the bounds check keeps an index past the list from being read.
      if (i >= 0 && i < list->size()) engine().SetScreenValue(combo->objectName(), list->at(i).Number);
    });
}

void ShowMaintCopies(TMaintEngine& engine, QSpinBox* copies) {
  const std::optional<int> value = engine.ScreenValue(copies->objectName());
  if (!value) return;
  copies->setValue(*value);
  // setValue clamps to the box's range: with a range of 1 to 9 and a screen value of 12 it shows
  // 9, and the screen value becomes 9 too, so a post stores what is shown.
  if (copies->value() != *value) engine.SetScreenValue(copies->objectName(), copies->value());
}

bool MaintBrowseKey(TDBNavigator& navigator, int key, const std::function<void()>& search) {
  // Up and Page Up both step one record back, Down and Page Down one forward; any other key is
  // left to the caller.
  switch (key) {
    case Qt::Key_F2: search(); return true;
    case Qt::Key_Home: navigator.BtnClick(nbFirst); return true;
    case Qt::Key_End: navigator.BtnClick(nbLast); return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp: navigator.BtnClick(nbPrior); return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown: navigator.BtnClick(nbNext); return true;
    case Qt::Key_Delete: navigator.BtnClick(nbDelete); return true;
    case Qt::Key_Insert: navigator.BtnClick(nbInsert); return true;
    default: return false;
  }
}

QString LookupPartyCode(const QString& library, const QString& function) {
  // UserDetail is put back on both paths, after a normal return and before a thrown exception is
  // passed on.
  const std::int32_t saved = LinkSection.UserDetail;
  LinkSection.UserDetail = 0;
  QString code;
  try {
    code = TLookupEdit::Lookup(library, function, false);
  } catch (...) {
    LinkSection.UserDetail = saved;
    throw;
  }
  LinkSection.UserDetail = saved;
  return code;
}

// ---------------------------------------------------------------- form base

TMaintForm::~TMaintForm() {
  // The children are deleted after this destructor, and a child losing the
  // focus then must not reach a form whose engine is gone.
  QObject::disconnect(focusHook_);
}

void TMaintForm::StartMaintForm(TMaintEngine& engine, TMaintParts parts) {
  parts_ = std::move(parts);
  // Codes are upper case: one code whatever the case typed.
  if (auto* code = qobject_cast<QLineEdit*>(parts_.code)) SetUpperCaseCode(code);
  // From here on every outcome the engine presents, including refusals met inside dataset events,
  // is shown by Show.
  engine.SetPresenter([this](const TMaintOutcome& o) { Show(o); });
  TDataSource* source = parts_.source;
  for (auto* e : findChildren<THollenbyDBEdit*>()) e->SetDataSource(source);
  for (auto* c : findChildren<TDBCheckBox*>()) c->SetDataSource(source);
  for (auto* m : findChildren<TDBMemo*>()) m->SetDataSource(source);
  parts_.navigator->SetDataSource(source);

  connect(parts_.navigator, &TDBNavigator::Click, this, [this](TNavigateBtn b) { Guarded([&] { DBNavigator1Click(b); }); });
  connect(parts_.list, &QPushButton::clicked, this, GuardedSlot([this] { Search_btnClick(); }));
  if (parts_.email) connect(parts_.email, &QAbstractButton::clicked, this, GuardedSlot([this] { EmailClick(); }));
  if (parts_.print) connect(parts_.print, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  ConnectMaintCombos(this, [this]() -> TMaintEngine& { return Engine(); }, parts_.combos);
  connect(parts_.copies, &QSpinBox::valueChanged, this, [this](int v) {
    // Show sets the box itself; presenting_ keeps that from being written back as a user's change.
    if (!presenting_) Engine().SetScreenValue(parts_.copies->objectName(), v);
  });
  // Kept so the destructor can cut it before the children are destroyed.
  focusHook_ = connect(qApp, &QApplication::focusChanged, this,
                       [this](QWidget* old, QWidget* now) { Guarded([&] { FocusChanged(old, now); }); });

  Table& edited = engine.Edited();
  edited.First();
  source->DataChanged(TDataChange::Scroll);  // the after-scroll step, once
  Show(TMaintOutcome::Done(engine.Profile().FirstPage, engine.Profile().CodeControl));
}

void TMaintForm::EmailClick() {
  OpenMailtoOrSay(*this, Engine().Edited().FieldByName(parts_.emailField).AsString(), parts_.badEmailLine,
                  parts_.noMailProgramLine, this);
}

bool TMaintForm::Editing() const {
  const TDataSetState s = Engine().Edited().State();
  return s == dsEdit || s == dsInsert;
}

void TMaintForm::Show(const TMaintOutcome& outcome) {
  // Screen values go into the controls before the fields state enables them, and page and focus
  // come last. The message box opens after presenting_ is cleared.
  presenting_ = true;
  ShowMaintCombos(Engine(), parts_.combos);
  ShowModuleValues();
  ShowMaintCopies(Engine(), parts_.copies);
  ApplyFieldsState();
  ShowMaintPageAndFocus(this, parts_.pages, outcome, Engine().Profile().CodeControl);
  presenting_ = false;
  if (outcome.Line >= 0) MessageDlg(MessageLine(outcome.Line), TMsgKind::Information, mbOK, this);
}

void TMaintForm::ApplyFieldsState() {
  const TMaintEnabled enabled = Engine().Enabled();
  QList<QWidget*> data = parts_.dataControls;
  for (auto* w : findChildren<THollenbyDBEdit*>()) data << w;
  for (auto* w : findChildren<TDBCheckBox*>()) data << w;
  for (auto* w : findChildren<TDBMemo*>()) data << w;
  for (QWidget* w : data)
    if (w != parts_.code) w->setEnabled(enabled.DataControls);
  parts_.code->setEnabled(enabled.Code);
  // The picker window is found by its caption, so its button stays disabled while it is open,
  // whatever the state.
  const bool listOpen = IsWindowOpen(MessageLine(parts_.listCaptionLine));
  parts_.list->setEnabled(enabled.ListButton && !listOpen);
  ApplyModuleState(enabled, listOpen);
}

void TMaintForm::DBNavigator1Click(TNavigateBtn button) { Engine().AfterNavigator(button); }

void TMaintForm::Search_btnClick() {
  const QString code = LookupPartyCode(parts_.pickerLibrary, parts_.pickerFunction);
  // An empty code means the picker closed without a choice; the focus goes back to the code either
  // way.
  if (!code.isEmpty()) Engine().GoToCode(code);
  parts_.code->setFocus();
}

void TMaintForm::FocusChanged(QWidget* old, QWidget* now) {
  // Only a move inside the form leaves a field: the focus going to a message
  // or a picker window, and coming back from it, runs no exit.
  if (presenting_ || !MaintEngine() || !old || old->window() != this || !now || now->window() != this) return;
  // Leaving the code runs its exit whatever the new control is; any other control goes to the
  // module's hook.
  if (old == parts_.code) {
    CodeExit();
    return;
  }
  ModuleFieldExit(old, now);
}

bool TMaintForm::FormKeyDown(int key) {
  bool consumed = false;
  Guarded([&] {
    if (!MaintEngine()) return;
    // While editing only F2 can reach the module's EditingKey; keys not consumed, or met with no
    // engine, go to the base form.
    consumed = Editing() ? key == Qt::Key_F2 && EditingKey(key)
                         : MaintBrowseKey(*parts_.navigator, key, [this] { Search_btnClick(); });
  });
  return consumed || TModuleMainForm::FormKeyDown(key);
}
