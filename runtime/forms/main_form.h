#pragma once
// The base of every module's main form: what the main forms do alike, each
// module giving only its own values in a TMainFormConfig.
//
//   Tsample_frm::Tsample_frm()
//       : TModuleMainForm({.moduleCode = "sample", .helpContext = 611}) {
//     ui->setupUi(this);
//   }
//
// Buttons are found by object name: "Exit_btn", "Help_btn" and
// "QuickLink_btn" unless the configuration names others (an empty name: the
// form has none); the status bar is the form's TStatusBar; the message lines
// are the lines of the memo or TIntlStrings named "IntlStrings1".

#include <QDialog>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "runtime/forms/connection_lost.h"
#include "runtime/forms/db_retry.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/forms/module_data.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"

// How the module's exception handler is installed and how it ends the module.
enum class TModuleHandler {
  Standard,       // installed at entry; closes the main form
  ThroughExit,    // installed at entry; ends the module through Exit_btnClick
  None,           // none; a first activation that fails (a table that cannot
                  // be opened) shows the error and closes the module
  Empty,          // exceptions are dropped without a message
  QuickLinkOnly,  // installed only after a quick-link call
};

// The handler the plug-in entry installs for a module handler kind.
TEntryHandler EntryHandlerOf(TModuleHandler handler);

struct TMainFormConfig {
  QString moduleCode;  // language table: module code + LangCode
  int helpContext = 0;
  TModuleHandler handler = TModuleHandler::Standard;
  // Enter, Down and Up move to the next edit-type control (as editType
  // says) while navigateWhen (when given) holds.
  bool navigation = true;
  TEditTypeTest editType = IsEditTypeControl;
  std::function<bool()> navigateWhen;
  bool openThroughOpenTable = true;  // false: tables opened directly
  TOpenTableBuild openBuild = TOpenTableBuild::A;
  bool companyFallback = true;  // an empty company code takes the fallback company
  // false: every data module's database is the data folder itself; true:
  // each data module's own choice (TModuleData::DataFolder).
  bool companyFolder = true;
  bool speedButtons = false;    // EnableButtons also sets the tool buttons
  // The first activation fills the status bar only while its first panel is
  // empty.
  bool statusBarWhenEmpty = false;
  bool reinstallHandlerAfterQuickLink = true;
  QString exitButton = QStringLiteral("Exit_btn");
  QString helpButton = QStringLiteral("Help_btn");
  QString quickLinkButton = QStringLiteral("QuickLink_btn");
};

// Settings read when a module runs without a company (section "Settings"):
//   FallbackCompany  "1"
//   FallbackDataDir  "e:\Dunmarl\data"
//   FallbackProgDir  "e:\Dunmarl\bin"
// Fills CompanyCode, DataDir and ProgDir of `link` from them when its
// company code is empty; returns whether it did.
bool ApplyCompanyFallback(TLinkSection& link);

// The module's database folder: NativeFolder(DataDir) + CompanyCode (no
// separator), or the data folder itself.
QString ModuleDatabaseFolder(const TLinkSection& link, bool companyFolder = true);

// How the quick-link button calls the quick-link library: CallQuickLink,
// which keeps it loaded while its window may be open. Tests may replace it.
using TQuickLinkCall = std::function<int(const TLinkSection&)>;
TQuickLinkCall DefaultQuickLinkCall();

class TModuleMainForm : public QDialog, public TExceptionHandlerHost {
  Q_OBJECT
 public:
  explicit TModuleMainForm(TMainFormConfig config, QWidget* parent = nullptr);
  ~TModuleMainForm() override;

  const TMainFormConfig& Config() const { return config_; }

  // The module exception handler: an engine error other than a record lock
  // is shown in the error form (category, sub-code, message); for either
  // the module then ends (closed, or through Exit_btnClick). A lost
  // connection asks Retry or Close instead: connected again, the module
  // goes on; otherwise it ends. Any other exception is dropped: the
  // operation that raised it is abandoned. A module with another kind of
  // handler (or none) answers a lost connection here all the same.
  void ApplicationException(const std::exception_ptr& e) override { OnAppException(e); }
  void OnAppException(const std::exception_ptr& e);
  // Set by the handler; the next navigation key is not acted on.
  bool SkipNextNavigation = false;

  // The main form's key preview; returns true when the key was consumed. A
  // module with keys of its own handles them first and calls this one.
  virtual bool FormKeyDown(int key);
  void EnableButtons(bool enabled);
  // Frees what the form made, rolls back an open transaction (cancelling
  // the edits), closes the tables and the databases and closes.
  void Exit_btnClick();
  void Help_btnClick();
  // The first-activation sequence (once).
  void FormActivate();
  bool Activated() const { return activated_; }
  void QuickLinkClick();
  void SetQuickLinkCall(TQuickLinkCall call) { quickLinkCall_ = std::move(call); }

  // Runs one of the module's slots or field exits: an exception it raises
  // ends here and goes to the module's handler, never through Qt's frames.
  // Every connection and event handler of a module runs through it.
  void Guarded(const std::function<void()>& action);
  // A slot without arguments that runs `action` guarded.
  template <class F>
  auto GuardedSlot(F action) {
    return [this, action] { Guarded(action); };
  }

  QString HelpFolder() const { return helpFolder_; }
  // The module's data modules (connected and opened by FormActivate).
  virtual QList<TModuleData*> DataModules() { return {}; }
  // Message line n of the module (counted from 0); a line that the
  // module's table lacks comes from its English table (MessageLineOrEnglish).
  QString MessageLine(int n) const;

 protected:
  // The module's other forms translated with the main form.
  virtual QList<QWidget*> OtherFormsToTranslate() { return {}; }
  // The module's own set-up, last step of the first activation.
  virtual void ModuleSetup() {}
  // Frees what the form made for itself (Exit, before the data modules
  // are disconnected).
  virtual void FreeModuleObjects() {}
  // Asked before the user leaves the module by its Exit button or the title
  // bar's close (a module with a document being entered asks the user);
  // false keeps the module open. The module's own closing (Exit once
  // allowed, an error that ends it, a table that cannot be opened) does not
  // ask.
  virtual bool MayLeave() { return true; }

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ConnectButtons();
  void ExitButtonClick();
  // Cancels the edits and rolls back the open transaction of every data
  // module; the first failure, after trying them all.
  std::exception_ptr RollBackOpenTransactions();
  // Closes the form as the module's own doing (no question).
  void CloseModule();
  void RunActivation();
  // The error form for an exception; the module's window then closes.
  void ShowErrorForm(const std::exception_ptr& e);
  void InstallHandler();

  TMainFormConfig config_;
  bool activated_ = false;
  bool setUp_ = false;  // the first activation has run to its end
  bool moduleCloses_ = false;
  bool keyPreview_ = true;
  bool buttonsConnected_ = false;
  QString helpFolder_;
  TQuickLinkCall quickLinkCall_;
  QPointer<TErrorForm> errorForm_;  // the module's ErrorForm, when this form made it
  TReconnectStep previousReconnect_;
  bool reconnectSet_ = false;
  TExceptionEvent previousPresenter_;
};
