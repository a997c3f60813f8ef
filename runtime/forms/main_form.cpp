#include "runtime/forms/main_form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "runtime/db/db_settings.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/translate.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"

TEntryHandler EntryHandlerOf(TModuleHandler handler) {
  switch (handler) {
    case TModuleHandler::Standard:
    case TModuleHandler::ThroughExit:
      return TEntryHandler::MainForm;
    case TModuleHandler::Empty:
      return TEntryHandler::Empty;
    case TModuleHandler::None:
    case TModuleHandler::QuickLinkOnly:
      break;
  }
  return TEntryHandler::None;
}

bool ApplyCompanyFallback(TLinkSection& link) {
  if (!link.CompanyCode.isEmpty()) return false;
  const TSettingsStore& s = TSettingsStore::Machine();
  link.CompanyCode = s.ReadString(kRegionalSection, QStringLiteral("FallbackCompany"), QStringLiteral("1"));
  link.DataDir = s.ReadString(kRegionalSection, QStringLiteral("FallbackDataDir"), QStringLiteral("e:\\Dunmarl\\data"));
  link.ProgDir = s.ReadString(kRegionalSection, QStringLiteral("FallbackProgDir"), QStringLiteral("e:\\Dunmarl\\bin"));
  return true;
}

QString ModuleDatabaseFolder(const TLinkSection& link, bool companyFolder) {
  const QString data = NativeFolder(link.DataDir);
  return companyFolder ? data + link.CompanyCode : data;
}

// The quick-link window outlives the call: its library stays loaded until the
// module ends (a plain outside call would unload the code of the open window
// and of the exception handler it installs).
TQuickLinkCall DefaultQuickLinkCall() {
  return [](const TLinkSection& link) { return CallQuickLink(link); };
}

TModuleMainForm::TModuleMainForm(TMainFormConfig config, QWidget* parent)
    : QDialog(parent), config_(std::move(config)), quickLinkCall_(DefaultQuickLinkCall()) {
  qApp->installEventFilter(this);
  // The module's error form: created with the main form at entry, gone with it.
  if (!ErrorForm) {
    errorForm_ = new TErrorForm(this);
    ErrorForm = errorForm_;
  }
}

TModuleMainForm::~TModuleMainForm() {
  qApp->removeEventFilter(this);
  if (errorForm_ && ErrorForm == errorForm_) ErrorForm = nullptr;
  if (reconnectSet_) {
    SetModuleReconnect(std::move(previousReconnect_));
    SetDefaultExceptionPresenter(std::move(previousPresenter_));
  }
}

void TModuleMainForm::ShowErrorForm(const std::exception_ptr& e) {
  const TDBErrorDisplay d = DescribeDBError(e);
  if (ErrorForm) {
    ErrorForm->ShowError(d.category, d.code, d.message);
  } else {
    TErrorForm form;
    form.ShowError(d.category, d.code, d.message);
  }
}

void TModuleMainForm::OnAppException(const std::exception_ptr& e) {
  const int code = DBErrorCode(e);
  if (code == kDbConnectionLost && RecoverLostConnection(LinkSection.Language, this) != TRecovery::Closed) {
    SkipNextNavigation = true;  // connected again (or being asked): the module goes on
    return;
  }
  if (code != 0) {
    if (code != kDbRecordLocked && code != kDbConnectionLost) ShowErrorForm(e);
    keyPreview_ = false;
    if (config_.handler == TModuleHandler::ThroughExit)
      Exit_btnClick();
    else
      CloseModule();
  }
  SkipNextNavigation = true;
}

bool TModuleMainForm::FormKeyDown(int key) {
  bool consumed = false;
  const bool navigationKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up;
  if (!SkipNextNavigation && navigationKey && config_.navigation && (!config_.navigateWhen || config_.navigateWhen())) {
    MoveToNextEditControl(this, key != Qt::Key_Up, config_.editType);
    consumed = true;
  }
  SkipNextNavigation = false;
  return consumed;
}

void TModuleMainForm::EnableButtons(bool enabled) { ::EnableButtons(this, enabled, config_.speedButtons); }

std::exception_ptr TModuleMainForm::RollBackOpenTransactions() {
  std::exception_ptr failure;
  for (TModuleData* dm : DataModules()) {
    if (!dm || !dm->Connected() || !dm->Db()->InTransaction()) continue;
    try {
      for (Table* t : dm->Tables())
        if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
      dm->Db()->Rollback();
    } catch (...) {
      // The window closes all the same; the failed rollback is shown.
      if (!failure) failure = std::current_exception();
    }
  }
  return failure;
}

void TModuleMainForm::Exit_btnClick() {
  // What the form made for itself may stand on the data modules' sessions:
  // it goes before them.
  FreeModuleObjects();
  const std::exception_ptr failure = RollBackOpenTransactions();
  for (TModuleData* dm : DataModules())
    if (dm && dm->Connected()) dm->Disconnect();
  CloseModule();
  if (failure) ShowErrorForm(failure);
}

void TModuleMainForm::CloseModule() {
  moduleCloses_ = true;
  close();
  moduleCloses_ = false;
}

void TModuleMainForm::ExitButtonClick() {
  if (MayLeave()) Exit_btnClick();
}

void TModuleMainForm::Help_btnClick() {
  const THelpResult r = OpenHelpPage(helpFolder_, config_.helpContext);
  if (r != THelpResult::Opened)
    MessageDlg(HelpFailureText(r, helpFolder_, config_.helpContext, LinkSection.LangCode), TMsgKind::Information,
               mbOK, this);
}

void TModuleMainForm::FormActivate() {
  if (activated_) return;
  for (TModuleData* dm : DataModules())
    if (dm && dm->Connected()) return;
  activated_ = true;
  ConnectButtons();

  // 1. Captions and message lines from the module's language table.
  {
    Database languages(LanguagesDbConfig(false), LanguagesFolder());
    const QString table = LanguageTableName(config_.moduleCode, LinkSection.LangCode);
    TranslateForm(this, table, languages);
    for (QWidget* f : OtherFormsToTranslate())
      if (f) TranslateForm(f, table, languages);
    // The error form: the runtime's texts, then any of the module's own.
    if (errorForm_) {
      TranslateLibraryForm(errorForm_, kRuntimeLanguageCode);
      TranslateForm(errorForm_, table, languages);
    }
    // Read now: once the connection is lost, the tables are out of reach.
    ReadLostConnectionTexts();
  }
  // 2. A module run without the desktop.
  if (config_.companyFallback) ApplyCompanyFallback(LinkSection);
  // 3, 4. Status bar and help folder.
  if (auto* bar = findChild<TStatusBar*>())
    if (!config_.statusBarWhenEmpty || bar->PanelText(0).isEmpty()) FillStatusBar(bar, LinkSection);
  helpFolder_ = ::HelpFolder(LinkSection);
  // 5, 6. The module's database and tables.
  for (TModuleData* dm : DataModules()) {
    if (!dm) continue;
    const bool companyFolder = config_.companyFolder && dm->DataFolder() == TDataFolder::Company;
    dm->Connect(DbConfigFromSettings(), ModuleDatabaseFolder(LinkSection, companyFolder), companyFolder);
    for (Table* t : dm->Tables()) {
      if (!config_.openThroughOpenTable)
        t->Open();
      else if (!OpenTable(*t, LinkSection.Language, this, config_.openBuild))
        return;  // the form is closing
    }
    dm->TablesChanged();
  }
  // A lost connection reconnects the module's data modules; an edit that
  // another station's change ended meanwhile is told, its values offered
  // again.
  previousReconnect_ = SetModuleReconnect([guard = QPointer<TModuleMainForm>(this)] {
    if (!guard) return;
    QList<TEndedEdit> ended;
    for (TModuleData* dm : guard->DataModules())
      if (dm && dm->Connected()) ended += dm->Reconnect();
    try {
      TellEndedEdits(ended, LinkSection.Language, guard);
    } catch (...) {
      // Not the reconnection's failure: the module's handler says it.
      HandleLater(guard, std::current_exception());
    }
  });
  // Whatever handler the module has (or none), a lost connection met while
  // it is open is its notice, Retry or Close; other exceptions go on as before.
  previousPresenter_ = SetDefaultExceptionPresenter([guard = QPointer<TModuleMainForm>(this)](
                                                        const std::exception_ptr& e) {
    if (!guard) return;
    if (IsConnectionLost(e))
      guard->OnAppException(e);
    else if (guard->previousPresenter_)
      guard->previousPresenter_(e);
    else
      ShowExceptionBox(e);
  });
  reconnectSet_ = true;
  // 7. One quick-link window at a time.
  if (!config_.quickLinkButton.isEmpty())
    if (auto* b = findChild<QAbstractButton*>(config_.quickLinkButton)) b->setEnabled(!IsQuickLinkOpen());
  // 8.
  ModuleSetup();
  setUp_ = true;
}

void TModuleMainForm::QuickLinkClick() {
  if (quickLinkCall_) quickLinkCall_(LinkSection);
  if (config_.reinstallHandlerAfterQuickLink) InstallHandler();
}

void TModuleMainForm::InstallHandler() {
  QPointer<TModuleMainForm> guard(this);
  SetApplicationExceptionHandler([guard](const std::exception_ptr& e) {
    if (guard) guard->OnAppException(e);
  });
}

QString TModuleMainForm::MessageLine(int n) const {
  const QString name = QStringLiteral("IntlStrings1");
  QObject* holder = findChild<QObject*>(name);
  QStringList lines;
  if (auto* s = qobject_cast<TIntlStrings*>(holder))
    lines = s->Strings();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(holder))
    lines = m->toPlainText().split(QLatin1Char('\n'));
  else if (auto* t = qobject_cast<QTextEdit*>(holder))
    lines = t->toPlainText().split(QLatin1Char('\n'));
  return MessageLineOrEnglish(lines, n, config_.moduleCode, LinkSection.LangCode, objectName(), name);
}

void TModuleMainForm::ConnectButtons() {
  if (buttonsConnected_) return;
  buttonsConnected_ = true;
  // A button's slot is where the module's expected errors end; anything
  // else goes to the application's handler from here, never through Qt.
  auto guarded = [this](void (TModuleMainForm::*handler)()) { return GuardedSlot([this, handler] { (this->*handler)(); }); };
  const std::pair<QString, void (TModuleMainForm::*)()> buttons[] = {
      {config_.exitButton, &TModuleMainForm::ExitButtonClick},
      {config_.helpButton, &TModuleMainForm::Help_btnClick},
      {config_.quickLinkButton, &TModuleMainForm::QuickLinkClick}};
  for (const auto& [name, handler] : buttons) {
    if (name.isEmpty()) continue;
    if (auto* b = findChild<QAbstractButton*>(name)) connect(b, &QAbstractButton::clicked, this, guarded(handler));
  }
  // Enter belongs to the navigation, not to a default button.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

void TModuleMainForm::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

void TModuleMainForm::RunActivation() {
  if (activated_) return;
  Guarded([this] { FormActivate(); });
  // Without a handler of the module's own, the error was shown by the
  // application's; a module left half set up is closed.
  if (config_.handler == TModuleHandler::None && activated_ && !setUp_) CloseModule();
}

bool TModuleMainForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !activated_) {
    const bool r = QDialog::event(e);
    RunActivation();
    return r;
  }
  return QDialog::event(e);
}

void TModuleMainForm::showEvent(QShowEvent* e) {
  // Captions set in code since the form was translated may need more room.
  if (!activated_) FitWindowToContents(this);
  QDialog::showEvent(e);
  if (activated_) return;
  // Where the window system does not activate the form, the first turn of
  // its event loop does.
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, timer] {
    timer->deleteLater();
    RunActivation();
  });
  timer->start(0);
}

void TModuleMainForm::closeEvent(QCloseEvent* e) {
  // A close that the module did not make itself (the title bar's) asks as
  // the Exit button does.
  bool stay = false;
  if (!moduleCloses_ && setUp_) Guarded([&] { stay = !MayLeave(); });
  if (stay) {
    e->ignore();
    return;
  }
  // Any close releases the session's record locks before the tables close:
  // an open transaction is rolled back (the Exit button has done it already).
  if (const std::exception_ptr failure = RollBackOpenTransactions()) ShowErrorForm(failure);
  QDialog::closeEvent(e);
}

bool TModuleMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && keyPreview_) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Once per key: the focused control's event, not its propagation to
    // the parents.
    const QWidget* focus = focusWidget();
    if (w && w->window() == this && (w == focus || (!focus && w == this))) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) return FormKeyDown(k->key());
      SkipNextNavigation = false;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TModuleMainForm::keyPressEvent(QKeyEvent* e) {
  // A main form is not closed by Escape.
  if (e->key() == Qt::Key_Escape) {
    e->ignore();
    return;
  }
  QDialog::keyPressEvent(e);
}
