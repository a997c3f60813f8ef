#pragma once
// The desktop's main window: first activation (session row, root tables,
// first run), sign-on, the menus from the user's rights, the Tools menu,
// launching options, the caption and status panels, and the exit save of
// the window bounds.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/db/database.h"
#include "runtime/forms/connection_lost.h"
#include "runtime/lang/language_table.h"
#include "runtime/link/application.h"
#include "runtime/link/linku.h"
#include "shell/core/desk_choices.h"
#include "shell/core/desk_startup.h"
#include "shell/core/menu_model.h"

class QAction;
class QMenu;
class TIntlStrings;
class TSessionRow;
class TStatusBar;
class TDesktopSurface;

class TLogoAppForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TLogoAppForm(QWidget* parent = nullptr);
  ~TLogoAppForm() override;

  // What the password dialog returns: the typed text and whether "Use
  // Standard Desktop" was ticked; nothing when it was cancelled.
  struct TPasswordAnswer {
    QString Password;
    bool StandardDesktop = false;
  };
  using TPasswordPrompt = std::function<std::optional<TPasswordAnswer>()>;
  // Replaces the password dialog (tests).
  void SetPasswordPrompt(TPasswordPrompt prompt) { passwordPrompt_ = std::move(prompt); }
  // Replaces the first-run wizard (tests): called with the first company's folder.
  void SetWizardRunner(std::function<void(const QString&)> runner) { wizardRunner_ = std::move(runner); }

  // Replaces the company password dialog (tests).
  void SetCompanyPasswordPrompt(TCompanyPasswordPrompt prompt) { companyPrompt_ = std::move(prompt); }

  // Settings > Company: switches to the company of that code. Its password
  // is asked unless it is the user's own company; Cancel, or a company whose
  // folder cannot be opened, keeps the current company. True when switched.
  bool ChooseCompany(int code);
  // Settings > Language: the language of that LangKey (a key that is not
  // there: the first row of Languages.db).
  void ChooseLanguage(int langKey);
  // Settings > Printer: the printer at that position of the menu.
  void ChoosePrinter(int index);
  // Tracker > database: the tracker database at that position of the menu.
  void ChooseTrackerDatabase(int index);
  QString TrackerAccount() const { return trackerAccount_; }
  // Desktop > Add shortcut with the line of the option lists chosen; false,
  // with the message shown, when no icon is made.
  bool AddShortcut(int optionLine);
  TDesktopSurface* Desktop() const { return desk_; }
  // Replaces the picture dialog (tests): returns the chosen file, or "".
  void SetPicturePicker(std::function<QString()> picker) { picturePicker_ = std::move(picker); }
  // The periodic check of the connection and the session row (tests call it).
  void CheckSessionNow() { CheckSession(); }
  static constexpr int kSessionCheckMs = 5000;
  // Properties of a shortcut icon (the properties dialog), or of the
  // wallpaper (another picture); a picture that cannot be loaded says
  // message line 0 and the old one stays.
  void ChangeProperties(QObject* component);

  // The first activation: session row, root tables, first run, sign-on.
  // False when the program must end: sign-on cancelled, no user, or a
  // failure (shown in a message).
  bool FirstActivation();
  // Whether the program ends for a failure (start-up could not finish, or
  // the session was lost) rather than by the user's choice: the program's
  // exit status is then not 0.
  bool Failed() const { return failed_; }

  // Launches an option by name (menus, favourites, Tools items).
  void LaunchOption(const QString& option);

  const TLinkSection& Link() const { return link_; }
  bool SignedOn() const { return signedOn_; }
  QString MessageLine(int line) const;
  // The text of an error to show: a table that cannot be brought up to date
  // through its message line, any other exception by its message.
  QString ErrorText(const std::exception& e) const;
  TStatusBar* StatusPanels() const { return status_; }
  const TOptionLists& OptionLists() const { return optionLists_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void Translate(const QString& table);
  // A dialog in the session's language (design-time captions without the
  // languages database).
  void TranslateDialog(QWidget* dialog) const;
  // Says once per run that a language table cannot be read (the captions
  // then stay as designed).
  void ReportLanguageTable(const QString& table, const std::exception& e) const;
  void ReadCaptionsIntoModel();
  // North-American captions when the settings ask for them.
  void AdjustCaptions();
  bool SignOn();
  // Returns the session company's database, checked, for the list panels.
  std::unique_ptr<Database> SetUpSessionAndCompany(const TSignOnUser& user);
  void BuildCompanyMenu();
  void BuildLanguageMenu();
  void BuildPrinterMenu();
  void BuildTrackerMenu();
  void ShowAbout();
  void ShowContact();
  // Opens the company folder's database and its control record: raises the
  // engine error when the company cannot be opened. The database opened is
  // returned, so that the desktop opens its company once.
  std::unique_ptr<Database> CheckCompanyFolder(const QString& code) const;
  // Checks the company item of the session's company, and only it.
  void CheckCurrentCompany();
  // The option lists of the shortcut dialog: enabled options only.
  void RebuildOptionLists();
  // The options the user may run: the enabled lines of DllList.
  QStringList AllowedOptions() const;
  // The session company's database (from CheckCompanyFolder) becomes the
  // list panels' and the desktop's own.
  void OpenCompanyForDesktop(std::unique_ptr<Database> company);
  void BuildDesktopMenus();
  QString PickPicture();
  void ApplyRights(const TSignOnUser& user);
  // `appsKnown`: the root tables were just checked (the sign-on), so the
  // tools table is there and is not looked for again.
  void BuildToolsMenu(bool appsKnown = false);
  void ExecuteTools();
  void ExecuteExe(const QString& program);
  void SetCaption();
  void ShowError(const QString& text);
  // The desktop's part of a reconnection (the session row, the company
  // the panels read); raises when it cannot be done.
  void ReconnectSession();
  // The same as a module's reconnection runs it: a session taken meanwhile
  // raises ESessionEnded with the message that the desktop ends, which the
  // module's notice shows; the desktop then ends without saying it again.
  void ReconnectSessionForModule();
  // The rows of a main-menu language table, read when it is not the last
  // one read.
  const TLanguageRows& MainMenuRows(const QString& table) const;
  // Every few seconds: a desktop whose connection went away connects again
  // and holds its session row again, before another desktop can take it.
  void CheckSession();
  // The session row went to another desktop: said, then the desktop ends.
  void EndForLostSession();

  TDeskSettings settings_;
  TLinkSection link_;
  bool activated_ = false;
  bool signedOn_ = true;
  mutable bool languageTableReported_ = false;
  // The last main-menu language table read, by name: the sign-on and the
  // dialogs translate from it again without reading it.
  mutable QString menuRowsTable_;
  mutable std::optional<TLanguageRows> menuRows_;
  bool failed_ = false;
  bool inModule_ = false;
  bool checkingSession_ = false;
  QString sessionLost_;  // why the session row was lost, empty while held
  bool sessionLostSaid_ = false;  // the user was told, by a module's notice
  TReconnectStep previousSessionReconnect_;
  bool sessionReconnectSet_ = false;
  TExceptionEvent previousPresenter_;
  QString trackerAccount_;
  QStringList trackerAccounts_;  // line for line with the items of trkopen
  int userCompany_ = 0;
  std::vector<TModuleMenu> menus_;
  TUserRights rights_;
  TOptionLists optionLists_;
  std::unique_ptr<Database> root_;
  std::unique_ptr<TSessionRow> session_;
  TStatusBar* status_ = nullptr;
  TIntlStrings* lines_ = nullptr;
  QMenu* companyMenu_ = nullptr;
  QMenu* printerMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QMenu* trackerMenu_ = nullptr;
  TCompanyPasswordPrompt companyPrompt_;
  TDesktopSurface* desk_ = nullptr;
  std::unique_ptr<Database> company_;  // read by the list panels
  QString userCode_;
  std::function<QString()> picturePicker_;
  TPasswordPrompt passwordPrompt_;
  std::function<void(const QString&)> wizardRunner_;
};
