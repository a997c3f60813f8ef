/*
 * Main desktop window of the shell. The constructor reads the machine settings into `link_`,
 * builds the menus from the module model in `menus_`, translates them and starts opening database
 * connections in the background. `FirstActivation` opens the data root and the session row,
 * installs the reconnect hook and the exception presenter, starts the session check timer, runs
 * the company set-up when needed, and then calls `SignOn`, which picks the user and applies their
 * language, rights, company, printer and saved desktop. Every menu, Tools entry and desktop
 * shortcut reaches `LaunchOption`, which calls a plugin with the shared `link_` record. A lost
 * session is kept in `sessionLost_` and closes the window once no module is running, and
 * `closeEvent` saves the desktop and the window bounds.
 */
#include "shell/deskmain/logo_app_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/spare_connection.h"
#include "runtime/db/table.h"
#include "runtime/forms/connection_lost.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/lang/version.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/desktop_store.h"
#include "shell/core/option_routing.h"
#include "shell/core/root_tables.h"
#include "shell/core/session_row.h"
#include "shell/core/user_setup.h"
#include "shell/core/wizard_close.h"
#include "shell/deskmain/default_info.h"
#include "shell/deskmain/desk_dialogs.h"
#include "shell/deskmain/desk_surface.h"
#include "shell/deskmain/password_dlg.h"

namespace {

// BuildMenus picks these captions by the index of each rights submenu modulo 4, so they repeat
// past the fourth: submenu 5 gets 5 % 4 = 1, "&Transactions".
const char* const kSubMenuCaptions[] = {"&Edit", "&Transactions", "&Reports", "&Procedures"};

// The design-time message lines of the shell; the language table replaces them.
QStringList DesignLines() {
  return {QStringLiteral("The wallpaper picture could not be loaded."),
          QStringLiteral("A shortcut to this option is already on the desktop."),
          QString(),
          QStringLiteral(" (General ledger)"),
          QStringLiteral(" (Receivables)"),
          QStringLiteral(" (Payables)"),
          QStringLiteral(" (Invoicing)"),
          QStringLiteral(" (System)"),
          QStringLiteral(" (Inventory)"),
          QStringLiteral(" (Purchasing)"),
          QStringLiteral(" (Payroll)"),
          QStringLiteral(" (Tracker)"),
          QStringLiteral(" (Job cost)"),
          QStringLiteral("Choose a tracker database first."),
          QStringLiteral("A library that the payroll module needs is missing."),
          QStringLiteral("The payroll files of this company do not exist."),
          QStringLiteral("Hollenby -"),
          QStringLiteral("You are not allowed to run this option."),
          QStringLiteral("No user is set up: run the set-up program to add one."),
          QStringLiteral("The company cannot be opened: in table %1, the field %2 is %3 in the company's files and %4 "
                         "in this version of the program."),
          QStringLiteral("The company cannot be opened: the primary key of table %1 is (%2) in the company's files and "
                         "(%3) in this version of the program."),
          QStringLiteral("This password is the password of more than one user."),
          QStringLiteral("The connection to the database server was lost, and meanwhile another desktop took this "
                         "desktop's session. This desktop will close; start it again."),
          QStringLiteral("This password is not known. Type it again, or choose Cancel to leave."),
          QStringLiteral("The %1 list needs its module, which this company does not have yet."),

          QStringLiteral("The data folder %1 does not exist. Check datadrive in the settings, or create the folder "
                         "with the set-up program."),
          QStringLiteral("The folder %1 holds no books and is not an empty folder named in the settings: check "
                         "datadrive in the settings.")};
}

// Indexes into DesignLines and into the translated table that replaces it; each value must keep
// naming the same text in both.
constexpr int kMsgNoUsers = 18;
constexpr int kMsgFieldMismatch = 19;
constexpr int kMsgKeyMismatch = 20;
constexpr int kMsgSharedPassword = 21;
constexpr int kMsgSessionLost = 22;
constexpr int kMsgWrongPassword = 23;
constexpr int kMsgListNeedsItsModule = 24;


}  // namespace

// The order of steps matters: `lines_` exists before any MessageLine call, BuildDesktopMenus needs
// the menus that BuildMenus made, and Translate runs on finished menus before AdjustCaptions
// overrides the rights items' captions.
TLogoAppForm::TLogoAppForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("LogoAppForm"));
  setWindowTitle(QStringLiteral("Hollenby"));
  lines_ = new TIntlStrings(this);
  lines_->setObjectName(QStringLiteral("IntlStrings1"));
  lines_->SetStrings(DesignLines());
  status_ = new TStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  // Panels 0, 1 and 3 later receive the company name, the printer and the program version.
  status_->SetPanelTexts({QString(), QString(), QString(), QString()});
  setStatusBar(status_);
  // Stays hidden until SignOn succeeds and shows it.
  status_->hide();
  desk_ = new TDesktopSurface(this);
  setCentralWidget(desk_);
  // The desktop surface reports through these callbacks, so its errors use this form's dialogs and
  // message table, and its shortcuts start options the same way the menus do.
  desk_->SetErrorReporter([this](const QString& text) { ShowError(text); });
  desk_->SetMissingTableReporter([this](const QString& list) {
    MessageDlg(MessageLine(kMsgListNeedsItsModule).arg(list), TMsgKind::Information, mbOK, this);
  });
  desk_->SetLauncher([this](const QString& option) { LaunchOption(option); });

  // Maximized only when the primary screen is exactly 640 pixels wide; SignOn sets the normal
  // window state again.
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->size().width() == 640)
    setWindowState(Qt::WindowMaximized);
  // `link_` is the record handed to every plugin call; Parameter carries a value only for the
  // duration of one launch.
  link_.Parameter.clear();
  settings_ = ReadDeskSettings(TSettingsStore::Machine());
  link_.Customer = settings_.Customer;
  link_.Language = settings_.Language;
  link_.LangCode = settings_.LangCode;
  link_.ProgDir = settings_.ProgDir;
  link_.DataDir = settings_.DataDir;
  menus_ = StandardModuleMenus();
  // Applies the three module flags from the settings to the menu model before any QAction exists.
  ApplyModuleFlags(menus_, {settings_.PayrollFlag, settings_.TrackerFlag, settings_.JobCostFlag});
  BuildMenus();
  // Must follow BuildMenus: it looks up the Settings1 menu and places the Desktop menu in front of
  // it, and findChild would return null before that menu exists.
  BuildDesktopMenus();
  // The design-time wallpaper picture, when the program folder has one.
  if (const QString picture = QDir(link_.ProgDir).filePath(QStringLiteral("Qmark32.jpg"));
      QFileInfo::exists(picture) && !desk_->LoadWallpaper(picture))
    ShowError(MessageLine(0));
  // The table name is "MainMenu" followed by the language code, so a code of "fr" reads table
  // MainMenufr.
  Translate(QStringLiteral("MainMenu") + link_.LangCode);
  // The sign-on holds two sessions at once (the data root's, with the
  // session row, and the company's): on PostgreSQL the connection that the
  // language tables' session left serves the first, and the second opens
  // in the background from here on. Settings that name no usable database
  // are reported by the first activation.
  try {
    PrepareConnections(DbConfigFromSettings(), 2);
  } catch (const std::exception&) {
  }
  // Runs after Translate so that the wording chosen by Internationalize overrides the captions the
  // table gave to the rights items.
  AdjustCaptions();
  BuildPrinterMenu();

  // The size is always applied; the position only when ParseFormBounds says a stored one is
  // usable, otherwise the window manager places the window.
  const TFormBounds bounds = ParseFormBounds(settings_.FormBounds);
  resize(bounds.Rect.size());
  if (bounds.UseStoredPosition) move(bounds.Rect.topLeft());
}

// The hooks are given back only when FirstActivation installed them, so a form that never signed
// on leaves the global handlers untouched.
TLogoAppForm::~TLogoAppForm() {
  if (sessionReconnectSet_) {
    SetSessionReconnect(std::move(previousSessionReconnect_));
    SetDefaultExceptionPresenter(std::move(previousPresenter_));
  }
  // The panels' tables close before the company database they read goes.
  desk_->SetCompany(nullptr);
}

// Re-attaches the session row to the data root first, then the company database, and then tells
// the desktop panels. If the session fails with the record-locked code, another desktop holds the
// session row: the message is kept in `sessionLost_` before the error is rethrown, so CheckSession
// and LaunchOption can end the desktop later.
void TLogoAppForm::ReconnectSession() {
  if (!root_ || !session_) return;
  try {
    session_->Reconnect(*root_);
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbRecordLocked) sessionLost_ = e.Message();
    throw;
  }
  // Reached only when the session reconnected; a thrown session error leaves the company
  // connection as it was.
  if (company_) {
    company_->Reconnect();
    desk_->CompanyReconnected();
  }
}

// Installed as the reconnect hook that modules call. A lost session becomes ESessionEnded with the
// translated notice, and `sessionLostSaid_` keeps EndForLostSession from showing the same text
// again. Any other engine error is rethrown unchanged.
void TLogoAppForm::ReconnectSessionForModule() {
  try {
    ReconnectSession();
  } catch (const EDBEngineError&) {
    if (sessionLost_.isEmpty()) throw;
    sessionLostSaid_ = true;
    throw ESessionEnded(MessageLine(kMsgSessionLost));
  }
}

// Called by the timer that FirstActivation starts. `checkingSession_` makes a tick that arrives
// while a check is still running return at once, and `failed_` stops checks after the desktop has
// ended. A failed ping leads to a reconnect.
void TLogoAppForm::CheckSession() {
  if (checkingSession_ || !root_ || !session_ || failed_) return;
  if (sessionLost_.isEmpty()) {
    checkingSession_ = true;
    try {
      if (!root_->Ping()) ReconnectSession();
    } catch (const EDBEngineError&) {
      // The server is still away: the next check tries again; a session
      // taken meanwhile is said below.
    }
    checkingSession_ = false;
  }
  // Lost here, or by a module's reconnection: the desktop ends once no
  // module is open.
  if (!sessionLost_.isEmpty() && !inModule_) EndForLostSession();
}

// Setting `signedOn_` to false keeps closeEvent from saving the desktop, and `failed_` stops
// further session checks.
void TLogoAppForm::EndForLostSession() {
  if (!sessionLostSaid_) ShowError(MessageLine(kMsgSessionLost));
  failed_ = true;
  signedOn_ = false;  // nothing is saved under a session that is not ours
  close();
}

QString TLogoAppForm::MessageLine(int line) const {
  // A line the table lacks: the English table's, else the design line.
  const QStringList lines = lines_->Strings();
  const QString text =
      MessageLineOrEnglish(lines, line, QStringLiteral("MainMenu"), link_.LangCode, objectName(), lines_->objectName());
  return line >= lines.size() && text.isEmpty() ? DesignLines().value(line) : text;
}

// A table mismatch with an empty Field is a primary key difference: %1 is the table, %2 the stored
// key and %3 the declared key. Otherwise it is a field difference, and an empty stored value is
// shown as "-", as in "field X is - in the company's files". Other exceptions give their
// Message(), and any other std::exception gives what().
QString TLogoAppForm::ErrorText(const std::exception& e) const {
  if (const auto* m = dynamic_cast<const ETableMismatch*>(&e)) {
    if (m->Field.isEmpty()) return MessageLine(kMsgKeyMismatch).arg(m->Table, m->Stored, m->Declared);
    return MessageLine(kMsgFieldMismatch)
        .arg(m->Table, m->Field, m->Stored.isEmpty() ? QStringLiteral("-") : m->Stored, m->Declared);
  }
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

void TLogoAppForm::ShowError(const QString& text) { MessageDlg(text, TMsgKind::Error, mbOK, this); }

// Each module becomes a top menu holding its favourites, a separator when there are any, then one
// submenu per rights group. Every action is named after its option so that AdjustCaptions,
// ReadCaptionsIntoModel and ApplyRights can find it with findChild, and triggering it calls
// LaunchOption with that name.
void TLogoAppForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  for (const TModuleMenu& m : menus_) {
    QMenu* top = bar->addMenu(m.Name);
    top->setObjectName(m.Name);
    for (const TMenuOption& f : m.Favourites) {
      QAction* a = top->addAction(f.Caption);
      a->setObjectName(f.Name);
      connect(a, &QAction::triggered, this, [this, name = f.Name] { LaunchOption(name); });
    }
    if (!m.Favourites.empty()) top->addSeparator();
    for (size_t s = 0; s < m.Rights.size(); ++s) {
      QMenu* sub = top->addMenu(QString::fromLatin1(kSubMenuCaptions[s % 4]));
      sub->setObjectName(m.Name + QLatin1Char('_') + m.Rights[s].Name);
      for (const TMenuOption& o : m.Rights[s].Items) {
        QAction* a = sub->addAction(o.Caption);
        a->setObjectName(o.Name);
        // The model's Visible flag applies from the start; ApplyRights sets it again after
        // sign-on.
        a->setVisible(o.Visible);
        connect(a, &QAction::triggered, this, [this, name = o.Name] { LaunchOption(name); });
      }
    }
  }
  // The module model must contain menus named Tracker1 and Jobcost1; the lines below call through
  // the findChild results without checking them.
  QMenu* tracker = findChild<QMenu*>(QStringLiteral("Tracker1"));
  tracker->addSeparator();
  // Starts empty and is filled by BuildTrackerMenu once a company is open.
  trackerMenu_ = tracker->addMenu(QStringLiteral("&Open database"));
  trackerMenu_->setObjectName(QStringLiteral("trkopen"));
  // The tracker's own item: launched by its name, like every option.
  QAction* newBook = tracker->addAction(QStringLiteral("&New book"));
  newBook->setObjectName(QStringLiteral("Newbook1"));
  connect(newBook, &QAction::triggered, this, [this] { LaunchOption(QStringLiteral("Newbook1")); });
  // The flag is compared in upper case, so "y" also shows the tracker menu; any other value hides
  // it.
  if (settings_.TrackerFlag.toUpper() != QLatin1String("Y")) tracker->menuAction()->setVisible(false);
  if (settings_.JobCostFlag.toUpper() != QLatin1String("Y")) findChild<QMenu*>(QStringLiteral("Jobcost1"))->menuAction()->setVisible(false);

  QMenu* settingsMenu = bar->addMenu(QStringLiteral("&Settings"));
  settingsMenu->setObjectName(QStringLiteral("Settings1"));
  // The company, printer and language submenus are kept in members because they are cleared and
  // rebuilt after sign-on and after changes.
  companyMenu_ = settingsMenu->addMenu(QStringLiteral("&Company"));
  companyMenu_->setObjectName(QStringLiteral("Company1"));
  printerMenu_ = settingsMenu->addMenu(QStringLiteral("&Printer"));
  printerMenu_->setObjectName(QStringLiteral("Printer1"));
  languageMenu_ = settingsMenu->addMenu(QStringLiteral("&Language"));
  languageMenu_->setObjectName(QStringLiteral("Language1"));
  toolsMenu_ = bar->addMenu(QStringLiteral("&Tools"));
  toolsMenu_->setObjectName(QStringLiteral("Accessories1"));
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  QAction* topics = help->addAction(QStringLiteral("&Topics"));
  topics->setObjectName(QStringLiteral("Topics1"));
  // A help page that cannot be opened is reported with a text that depends on the failure kind,
  // the folder and the page.
  connect(topics, &QAction::triggered, this, [this] {
    // Page 0 of the help folder is its contents.
    const QString folder = HelpFolder(link_);
    const THelpResult r = OpenHelpPage(folder, 0);
    if (r != THelpResult::Opened)
      MessageDlg(HelpFailureText(r, folder, 0, link_.LangCode), TMsgKind::Information, mbOK, this);
  });
  QAction* about = help->addAction(QStringLiteral("&About"));
  about->setObjectName(QStringLiteral("About1"));
  connect(about, &QAction::triggered, this, &TLogoAppForm::ShowAbout);
  QAction* contact = help->addAction(QStringLiteral("&Contact us"));
  contact->setObjectName(QStringLiteral("Contactus1"));
  connect(contact, &QAction::triggered, this, &TLogoAppForm::ShowContact);
  QAction* quit = bar->addAction(QStringLiteral("&Quit"));
  quit->setObjectName(QStringLiteral("Quit1"));
  connect(quit, &QAction::triggered, this, [this] {
    // Makes closeEvent's save condition hold; saving still needs an open data root and a signed-on
    // user code.
    signedOn_ = true;
    close();
  });
}

// Builds the Desktop menu and the right-click popup that the desktop surface uses. Adding a
// shortcut shares one lambda in both places. The popup's delete and properties items act on the
// object stored in its PopupComponent property.
void TLogoAppForm::BuildDesktopMenus() {
  QMenu* desktop = menuBar()->addMenu(QStringLiteral("&Desktop"));
  desktop->setObjectName(QStringLiteral("Desktop1"));
  // Before Settings, as on the menu bar of the suite.
  menuBar()->insertMenu(findChild<QMenu*>(QStringLiteral("Settings1"))->menuAction(), desktop);
  QAction* add = desktop->addAction(QStringLiteral("Add &shortcut"));
  add->setObjectName(QStringLiteral("Shortcut1"));
  auto addShortcut = [this] {
    // The dialog lists `optionLists_.OptionNames`, so the line it returns indexes that list and
    // the parallel DllList.
    TShortcutDlg dlg(optionLists_.OptionNames, this);
    TranslateDialog(&dlg);
    if (dlg.exec() == QDialog::Accepted) AddShortcut(dlg.ChosenLine());
  };
  connect(add, &QAction::triggered, this, addShortcut);
  QAction* change = desktop->addAction(QStringLiteral("Change &properties"));
  change->setObjectName(QStringLiteral("Changeproperties1"));
  connect(change, &QAction::triggered, this, [this] { ChangeProperties(desk_); });
  auto* popup = new QMenu(this);
  popup->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* raccourci = popup->addAction(QStringLiteral("Add shortcut"));
  raccourci->setObjectName(QStringLiteral("Raccourci"));
  connect(raccourci, &QAction::triggered, this, addShortcut);
  QAction* remove = popup->addAction(QStringLiteral("Delete shortcut"));
  remove->setObjectName(QStringLiteral("DeleteShortCut"));
  connect(remove, &QAction::triggered, this, [this, popup] {
    // qobject_cast gives null when the stored object is not a shortcut button.
    desk_->DeleteShortcut(qobject_cast<TTransparentButton*>(popup->property("PopupComponent").value<QObject*>()));
  });
  QAction* properties = popup->addAction(QStringLiteral("Properties"));
  properties->setObjectName(QStringLiteral("Properties1"));
  connect(properties, &QAction::triggered, this,
          [this, popup] { ChangeProperties(popup->property("PopupComponent").value<QObject*>()); });
  desk_->SetPopupMenu(popup);
}

// An injected picker replaces the file dialog when set; the dialog returns an empty string on
// Cancel.
QString TLogoAppForm::PickPicture() {
  if (picturePicker_) return picturePicker_();
  return QFileDialog::getOpenFileName(this, QString(), link_.ProgDir,
                                      QStringLiteral("Bitmap image (*.bmp);;Jpeg image (*.jpg)"));
}

// A shortcut button opens its properties dialog, a click on the desktop itself picks a new
// wallpaper, and any other object does nothing.
void TLogoAppForm::ChangeProperties(QObject* component) {
  if (auto* icon = qobject_cast<TTransparentButton*>(component)) {
    QString option = icon->objectName();
    // One trailing "S" is dropped from the button's name to get the option name, so "abcS" gives
    // "abc".
    if (option.endsWith(QLatin1Char('S'))) option.chop(1);
    TPropertiesDlg dlg(icon->Glyph(), icon->Caption(), option, [this] { return PickPicture(); }, this);
    TranslateDialog(&dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    if (!desk_->ChangeIcon(icon, dlg.NewCaption(), dlg.Picture())) ShowError(MessageLine(0));
  } else if (component == desk_) {
    const QString picture = PickPicture();
    // A cancelled pick (empty path) changes nothing and shows nothing.
    if (!picture.isEmpty() && !desk_->ChangeWallpaper(picture)) ShowError(MessageLine(0));
  }
}

bool TLogoAppForm::AddShortcut(int optionLine) {
  if (optionLine < 0 || optionLine >= optionLists_.OptionNames.size()) return false;
  QImage glyph;
  // The shortcut's icon comes from this file in the program folder; if it fails to load, the image
  // stays null.
  glyph.load(QDir(link_.ProgDir).filePath(QStringLiteral("sysedit.bmp")));
  int errorLine = 0;
  if (desk_->AddShortcut(optionLists_.DllList.value(optionLine), optionLists_.OptionNames.value(optionLine), glyph,
                         errorLine))
    return true;
  ShowError(MessageLine(errorLine));
  return false;
}

// Keeps the order of DllList and skips its empty entries; duplicates are kept.
QStringList TLogoAppForm::AllowedOptions() const {
  QStringList allowed;
  for (const QString& name : optionLists_.DllList)
    if (!name.isEmpty()) allowed << name;
  return allowed;
}

// The desktop is given the new database before the move assignment destroys the old one, so its
// panels never read a company that is already closed.
void TLogoAppForm::OpenCompanyForDesktop(std::unique_ptr<Database> company) {
  desk_->SetCompany(company.get());
  company_ = std::move(company);
}

// Caches one table's rows by name in mutable members. The cache is cleared before the read so that
// a failed read leaves no rows of another table behind. The languages database is opened only for
// the read and closed when it goes out of scope.
const TLanguageRows& TLogoAppForm::MainMenuRows(const QString& table) const {
  if (!menuRows_ || menuRowsTable_ != table) {
    menuRows_.reset();
    Database languages(LanguagesDbConfig(false), LanguagesFolder());
    menuRows_ = ReadLanguageTable(languages, table);
    menuRowsTable_ = table;
  }
  return *menuRows_;
}

void TLogoAppForm::TranslateDialog(QWidget* dialog) const {
  const QString table = QStringLiteral("MainMenu") + link_.LangCode;
  try {
    TranslateFormFrom(dialog, MainMenuRows(table));
  } catch (const std::exception& e) {
    ReportLanguageTable(table, e);  // the design-time captions stay
  }
}

// ReadCaptionsIntoModel runs even when the table could not be read, so the model always matches
// the captions the actions show.
void TLogoAppForm::Translate(const QString& table) {
  UseQtStandardTexts(link_.LangCode);  // the message boxes' buttons follow the session's language
  try {
    TranslateFormFrom(this, MainMenuRows(table));
  } catch (const std::exception& e) {
    ReportLanguageTable(table, e);  // the design-time captions stay
  }
  ReadCaptionsIntoModel();
}

// Warns at most once for the form's lifetime. It stays silent when the settings name no usable
// database, because FirstActivation reports that itself. Language 2 gets the French text, any
// other language the English one.
void TLogoAppForm::ReportLanguageTable(const QString& table, const std::exception& e) const {
  if (languageTableReported_) return;
  languageTableReported_ = true;
  // Settings that name no usable database: the start-up says so itself.
  try {
    (void)DbConfigFromSettings();
  } catch (const std::exception&) {
    return;
  }
  // The table that would give this text is the one missing: both languages here.
  const QString text =
      link_.Language == 2
          ? QStringLiteral("La table de langue %1 ne peut pas être lue (%2). Les libellés et les messages restent "
                           "en anglais.")
          : QStringLiteral("The language table %1 cannot be read (%2). Captions and messages stay in English.");
  MessageDlg(text.arg(table, ErrorText(e)), TMsgKind::Warning, mbOK, const_cast<TLogoAppForm*>(this));
}

// Only items inside the rights submenus are re-captioned; favourites keep their text.
void TLogoAppForm::AdjustCaptions() {
  Internationalize(menus_, settings_.IntlFlag, link_.Language);
  for (const TModuleMenu& m : menus_)
    for (const TRightsSubMenu& s : m.Rights)
      for (const TMenuOption& o : s.Items)
        if (auto* a = findChild<QAction*>(o.Name)) a->setText(o.Caption);
}

// Copies the texts that translation put on the actions back into the model, so that option lists
// and later rebuilds use the translated captions.
void TLogoAppForm::ReadCaptionsIntoModel() {
  for (TModuleMenu& m : menus_) {
    for (TMenuOption& f : m.Favourites)
      if (auto* a = findChild<QAction*>(f.Name)) f.Caption = a->text();
    for (TRightsSubMenu& s : m.Rights)
      for (TMenuOption& o : s.Items)
        if (auto* a = findChild<QAction*>(o.Name)) o.Caption = a->text();
  }
}

// The printers form an exclusive group in the order availablePrinterNames returns. `PrinterIndex`
// becomes the default printer's position as a string, for example "2" for the third printer, and
// stays unchanged when no name matches the default.
void TLogoAppForm::BuildPrinterMenu() {
  printerMenu_->clear();
  auto* group = new QActionGroup(printerMenu_);
  const QStringList names = QPrinterInfo::availablePrinterNames();
  const QString current = QPrinterInfo::defaultPrinterName();
  for (int i = 0; i < names.size(); ++i) {
    QAction* a = printerMenu_->addAction(names[i]);
    a->setCheckable(true);
    group->addAction(a);
    if (names[i] == current) {
      a->setChecked(true);
      link_.PrinterIndex = QString::number(i);
    }
    connect(a, &QAction::triggered, this, [this, i] { ChoosePrinter(i); });
  }
}

// Returns false and sets `failed_` on any error. A cancelled password prompt in SignOn returns
// false without setting `failed_`.
bool TLogoAppForm::FirstActivation() {
  // Only the first activation does this; a later one changes nothing.
  if (activated_) return signedOn_;
  activated_ = true;
  try {
    const TDbConfig config = DbConfigFromSettings();
    const int folderProblem = CheckDataFolder(
        config, link_.DataDir,
        !TSettingsStore::Machine().ReadString(QStringLiteral("Tyrg"), QStringLiteral("datadrive")).isEmpty());
    // A problem comes back as a message line number whose %1 is the data folder.
    if (folderProblem != kDataFolderOk) {
      ShowError(MessageLine(folderProblem).arg(link_.DataDir));
      signedOn_ = false;
      failed_ = true;  // the desktop ends with status 1
      return false;
    }
    root_ = std::make_unique<Database>(config, link_.DataDir);
    session_ = std::make_unique<TSessionRow>(*root_);
    link_.SessionNo = session_->SessionNo();
    // The earlier hook is kept so the destructor can put it back.
    previousSessionReconnect_ = SetSessionReconnect([this] { ReconnectSessionForModule(); });
    sessionReconnectSet_ = true;
    // A lost connection that the panels meet while no module is open is the
    // notice, Retry or Close (Close leaves the desktop as it is).
    previousPresenter_ = SetDefaultExceptionPresenter([this](const std::exception_ptr& e) {
      if (IsConnectionLost(e))
        RecoverLostConnection(link_.Language, this);
      else if (previousPresenter_)
        previousPresenter_(e);
      else
        ShowExceptionBox(e);
    });
    // The timer is parented to the form, so it stops with the form; each timeout runs
    // CheckSession.
    auto* check = new QTimer(this);
    check->setInterval(kSessionCheckMs);
    connect(check, &QTimer::timeout, this, &TLogoAppForm::CheckSession);
    check->start();
    link_.Reserved5 = false;
    bool noCompany = false;
    // Root tables and the first company are made by one workstation; one
    // that starts meanwhile waits (the lock notice, with Cancel), then
    // finds them made.
    TLockWait wait;
    // The set-up lock makes root table creation and the first-company check run on one workstation
    // at a time. `wait.Pause()` is called while another one holds the lock. firmstart is launched
    // inside the lock when comp.db has no row.
    RunUnderSetUpLock(*root_, [&] { return wait.Pause(); }, [&] {
      CreateRootTables(*root_);
      Table comp(*root_, QStringLiteral("comp.db"));
      comp.Open();
      noCompany = comp.IsEmpty();
      if (noCompany) LaunchOption(QStringLiteral("firmstart"));
    });
    if (noCompany) {
      try {
        MarkSetupWizardPending(TSettingsStore::Machine());
      } catch (const std::exception&) {
        // Shown now all the same; it cannot come back at the next start.
      }
    }
    // The wizard comes back at every start until it has been finished once.
    if (noCompany || SetupWizardPending(TSettingsStore::Machine())) {
      // The wizard works on the data folder with the company number appended: a folder of
      // "C:/books/" and a number of 7 give "C:/books/7".
      const QString folder = link_.DataDir + QString::number(kSetupWizardCompany);
      if (wizardRunner_) {
        wizardRunner_(folder);
      } else {
        TfrmDefaultInfo wizard(folder, link_.Language, this);
        TranslateDialog(&wizard);
        wizard.exec();
      }
    }
    // Needs `root_`, because the language list is read from the data root's Languages.db.
    BuildLanguageMenu();
    return SignOn();
  } catch (const std::exception& e) {
    if (const QString text = ErrorText(e); !text.isEmpty()) ShowError(text);  // empty: the wait was cancelled
    signedOn_ = false;
    failed_ = true;
    return false;
  }
}

// Each action is named "MenuItem" plus the short language code and holds the language key as data.
// SignOn and ChooseLanguage tick items by comparing that name with `link_.LangCode`.
void TLogoAppForm::BuildLanguageMenu() {
  languageMenu_->clear();
  auto* group = new QActionGroup(languageMenu_);
  Table langs(*root_, QStringLiteral("Languages.db"));
  OpenForReading(langs);
  for (langs.First(); !langs.Eof(); langs.Next()) {
    const QString code = ShortLangCode(langs.FieldByName(QStringLiteral("LangCode")).AsString());
    QAction* a = languageMenu_->addAction(langs.FieldByName(QStringLiteral("LangName")).AsString());
    a->setObjectName(QStringLiteral("MenuItem") + code);
    a->setData(langs.FieldByName(QStringLiteral("LangKey")).AsInteger());
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] { ChooseLanguage(a->data().toInt()); });
    a->setChecked(code == link_.LangCode);
    group->addAction(a);
  }
}

// Returns true only when a user was chosen and the company opened. An error from
// SetUpSessionAndCompany reaches FirstActivation's catch, which sets `failed_`.
bool TLogoAppForm::SignOn() {
  const std::vector<TSignOnUser> users = ReadSignOnUsers(*root_);
  if (users.empty()) {
    ShowError(MessageLine(kMsgNoUsers));
    signedOn_ = false;
    failed_ = true;
    return false;
  }
  std::optional<TSignOnUser> user;
  bool standardDesktop = false;
  // Whether a password is asked depends on the DisplayPassword setting and on the number of users.
  if (SignOnAsksPassword(settings_.DisplayPassword, static_cast<int>(users.size()))) {
    // Asks again until a single user matches. A password shared by several users shows an error,
    // an unknown one shows a notice, and both loop back; Cancel leaves with false.
    while (!user) {
      std::optional<TPasswordAnswer> answer;
      if (passwordPrompt_) {
        answer = passwordPrompt_();
      } else {
        TPasswordDlg dlg(this);
        TranslateDialog(&dlg);
        if (dlg.exec() == QDialog::Accepted) answer = TPasswordAnswer{dlg.Password(), dlg.StandardDesktop()};
      }
      if (!answer) {
        signedOn_ = false;
        return false;
      }
      standardDesktop = answer->StandardDesktop;
      bool shared = false;
      user = SignOnByPassword(*root_, answer->Password, &shared);
      if (shared) ShowError(MessageLine(kMsgSharedPassword));
      else if (!user) MessageDlg(MessageLine(kMsgWrongPassword), TMsgKind::Information, mbOK, this);
    }
  } else {
    // Without a prompt, the first row that ReadSignOnUsers returned signs on.
    user = users.front();
  }

  // A user language of 0 keeps the session's language. Otherwise the code falls back to "en" when
  // the key is missing from Languages.db.
  if (user->Language != 0) {
    link_.UserName = user->Name;
    link_.Language = user->Language;
    link_.LangCode = QStringLiteral("en");
    Table langs(*root_, QStringLiteral("Languages.db"));
    OpenForReading(langs);
    if (langs.FindKey({user->Language}))
      link_.LangCode = ShortLangCode(langs.FieldByName(QStringLiteral("LangCode")).AsString());
    for (QAction* a : languageMenu_->actions())
      a->setChecked(a->objectName() == QStringLiteral("MenuItem") + link_.LangCode);
    Translate(QStringLiteral("MainMenu") + link_.LangCode);
  }
  // Undoes the maximized state that the constructor may have set.
  setWindowState(Qt::WindowNoState);
  status_->show();
  // The payroll menus by the feature switches, before the rights copy the
  // items' visibility to the menus.
  findChild<QMenu*>(QStringLiteral("Payroll1"))
      ->menuAction()
      ->setVisible(ApplyPayrollMenus(menus_, settings_.PayrollFlag, settings_.PayrollCcqFlag));
  // Must precede BuildToolsMenu, which enables each Tools entry from the Enabled flag that the
  // rights just gave the matching menu item.
  ApplyRights(*user);
  BuildToolsMenu(true);
  std::unique_ptr<Database> company = SetUpSessionAndCompany(*user);
  AdjustCaptions();
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  // A stored printer is used only when it is in the current printer list; its position there ticks
  // the same position in the printer menu.
  if (const int index = static_cast<int>(printers.indexOf(user->Printer)); !user->Printer.isEmpty() && index >= 0) {
    link_.PrinterIndex = QString::number(index);
    printerMenu_->actions().at(index)->setChecked(true);
  }
  userCode_ = user->Code;
  // Read after ApplyRights, which rebuilt the option lists for this user.
  desk_->SetAllowedOptions(AllowedOptions());
  OpenCompanyForDesktop(std::move(company));
  if (standardDesktop)
    desk_->SetDirty(true);  // the standard desktop replaces the saved one at exit
  else
    desk_->Restore(LoadDesktop(*root_, userCode_));
  status_->SetPanelText(0, link_.CompanyName);
  for (QAction* a : printerMenu_->actions())
    if (a->isChecked()) status_->SetPanelText(1, a->text());
  SetCaption();
  if (settings_.TrackerFlag.toUpper() == QLatin1String("Y")) BuildTrackerMenu();
  // The first module opened from the desktop borrows a connection opened
  // from here on in the background, on the company, while the user looks at
  // the desktop (the data root's and the company's sessions hold theirs); a
  // module that closes leaves its connection for the next one.
  try {
    // One spare connection is prepared on the company folder, or with an empty folder when no
    // company is open; a configuration error here is ignored.
    PrepareConnections(DbConfigFromSettings(), 1, company_ ? company_->Folder() : QString());
  } catch (const std::exception&) {
  }
  return true;
}

// Loads the user's security into `rights_`, marks the model's options Enabled and Visible, and
// copies this onto the actions. Favourites take only the enabled state. The option lists are
// rebuilt last, from the updated model.
void TLogoAppForm::ApplyRights(const TSignOnUser& user) {
  rights_.LoadRights(user.Security);
  ApplyMenuSecurity(menus_, rights_);
  for (const TModuleMenu& m : menus_) {
    for (const TMenuOption& f : m.Favourites)
      if (auto* a = findChild<QAction*>(f.Name)) a->setEnabled(f.Enabled);
    for (const TRightsSubMenu& s : m.Rights)
      for (const TMenuOption& o : s.Items)
        if (auto* a = findChild<QAction*>(o.Name)) {
          a->setEnabled(o.Enabled);
          a->setVisible(o.Visible);
        }
  }
  RebuildOptionLists();
}

// ExecuteTools passes the opposite pair of flags to get every option; these lists hold the enabled
// ones that launching and shortcuts use.
void TLogoAppForm::RebuildOptionLists() {
  optionLists_ = BuildOptionLists(menus_, {settings_.PayrollFlag, settings_.TrackerFlag, settings_.JobCostFlag},
                                  lines_->Strings(), true, false);
}

// With `appsKnown` false, the apps table is created when missing before it is read. Each row
// becomes an action named after its program. Language 2 uses the French name and tooltip columns.
void TLogoAppForm::BuildToolsMenu(bool appsKnown) {
  toolsMenu_->clear();
  if (!appsKnown) EnsureAppsTable(*root_);
  Table apps(*root_, QStringLiteral("apps.db"));
  OpenForReading(apps);
  const bool french = link_.Language == 2;
  for (apps.First(); !apps.Eof(); apps.Next()) {
    auto field = [&](const char* name) { return apps.FieldByName(QString::fromLatin1(name)).AsString(); };
    QAction* a = toolsMenu_->addAction(french ? field("Application_name_fr") : field("Application_name"));
    const QString pgm = field("Application_pgm");
    a->setObjectName(pgm);
    a->setToolTip(french ? field("Application_about_fr") : field("Application_about"));
    // An entry follows the Enabled flag of the rights item whose name equals its security field.
    // With no match it stays enabled; with several matches, the last one read wins.
    const QString security = field("Application_security");
    for (const TModuleMenu& m : menus_)
      for (const TRightsSubMenu& s : m.Rights)
        for (const TMenuOption& o : s.Items)
          if (o.Name == security) a->setEnabled(o.Enabled);
    // utilmaint opens the tools maintenance, a row with a true Application_type runs as a plugin
    // through LaunchOption, and any other row starts an external program.
    if (pgm == QLatin1String("utilmaint"))
      connect(a, &QAction::triggered, this, [this] { ExecuteTools(); });
    else if (apps.FieldByName(QStringLiteral("Application_type")).AsBoolean())
      connect(a, &QAction::triggered, this, [this, pgm] { LaunchOption(pgm); });
    else
      connect(a, &QAction::triggered, this, [this, pgm] { ExecuteExe(pgm); });
  }
}

void TLogoAppForm::ExecuteTools() {
  // The tools maintenance is a library outside this system: the option lists
  // it is given are the desktop's, with every option, during the call.
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString name = QStringLiteral("utilmaint");
  // The enabled-only lists are saved and restored after the call, so the swap to lists with every
  // option lasts only during the plugin call.
  const TOptionLists enabledOnly = optionLists_;
  optionLists_ = BuildOptionLists(menus_, {settings_.PayrollFlag, settings_.TrackerFlag, settings_.JobCostFlag},
                                  lines_->Strings(), false, true);
  const TPluginCallResult result = CallPlugin(programDir, name, link_);
  optionLists_ = enabledOnly;
  link_.Parameter.clear();
  if (result.status == TPluginCallStatus::Refused) {
    MessageDlg(QStringLiteral("Access denied..."), TMsgKind::Warning, mbOK, this);
  } else if (result.status == TPluginCallStatus::Failed) {
    ShowError(result.error);
  } else if (result.status != TPluginCallStatus::Done) {
    const int code = LaunchFailureCode(result, programDir, name);
    // The failure code is appended to the text, so code 3 shows "error loading utilmaint3".
    ShowError(QStringLiteral("error loading utilmaint") + QString::number(code));
  }
  SetCaption();
}

// The working folder comes from the apps row of this program; with no row it stays empty.
void TLogoAppForm::ExecuteExe(const QString& program) {
  QString folder;
  {
    Table apps(*root_, QStringLiteral("apps.db"));
    apps.Open();
    apps.SetFilter(QStringLiteral("Application_pgm = ?"), {program});
    if (!apps.Eof()) folder = NativeFolder(apps.FieldByName(QStringLiteral("Application_directory")).AsString());
  }
  // Only a plain file name is started; a name that contains a folder is refused.
  if (!IsPlainLibraryName(program)) {
    ShowError(QStringLiteral("Cannot start %1: a Tools program is named without a folder.").arg(program));
    return;
  }
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    ShowError(QStringLiteral("Cannot start %1: the folder %2 does not exist.").arg(program, folder));
    return;
  }
  // The program folder is tried first, then the executable search path; when neither finds it,
  // nothing starts and no message is shown.
  QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
  if (!QFileInfo(path).isExecutable()) path = QStandardPaths::findExecutable(program);
  // The result of the start is ignored, as for any program started by name.
  if (!path.isEmpty()) QProcess::startDetached(path, {}, folder);
}

// BuildCompanyMenu runs first so that CheckCurrentCompany can tick the user's company. A company
// code missing from comp.db leaves `CompanyName` as it was. A company folder that cannot be opened
// throws to the caller.
std::unique_ptr<Database> TLogoAppForm::SetUpSessionAndCompany(const TSignOnUser& user) {
  BuildCompanyMenu();
  link_.UserDisplayName = user.Name;
  link_.UserCode = user.Code;
  link_.UserDetail = user.Detail;
  userCompany_ = user.Company;
  status_->SetPanelText(3, QStringLiteral("Version ") + GetModuleVersion());
  link_.CompanyCode = QString::number(user.Company);
  link_.Language = user.Language != 0 ? user.Language : link_.Language;
  {
    Table comp(*root_, QStringLiteral("comp.db"));
    OpenForReading(comp);
    if (comp.FindKey({user.Company})) link_.CompanyName = comp.FieldByName(QStringLiteral("Comp_Name")).AsString();
  }
  std::unique_ptr<Database> company = CheckCompanyFolder(link_.CompanyCode);
  CheckCurrentCompany();
  return company;
}

// Opens the company under the data folder plus its code, so "C:/books/" and code "3" give
// "C:/books/3". Reading the ctrl table proves the files are usable; any failure throws before the
// caller changes its state.
std::unique_ptr<Database> TLogoAppForm::CheckCompanyFolder(const QString& code) const {
  std::unique_ptr<Database> company = OpenCompany(DbConfigFromSettings(), link_.DataDir + code);
  {
    Table ctrl(*company, QStringLiteral("ctrl"));
    OpenForReading(ctrl);  // the table is there and its definition readable
  }
  return company;
}

// Ticks the action whose data, as a string, equals `CompanyCode`.
void TLogoAppForm::CheckCurrentCompany() {
  for (QAction* a : companyMenu_->actions()) a->setChecked(QString::number(a->data().toInt()) == link_.CompanyCode);
}

// Switches only when the company row exists, its password is confirmed, and its folder opens.
// `link_` is changed only after the open succeeds, so a failure keeps the current company. The
// company menu is ticked again in every case, which undoes the tick a refused choice left.
bool TLogoAppForm::ChooseCompany(int code) {
  bool switched = false;
  try {
    const std::optional<TCompanyRow> row = FindCompany(ReadCompanies(*root_), code);
    TCompanyPasswordPrompt prompt = companyPrompt_;
    if (!prompt)
      prompt = [this]() -> std::optional<QString> {
        TCompPasswd_Frm dlg(this);
        TranslateDialog(&dlg);
        if (dlg.exec() == QDialog::Accepted) return dlg.Password();
        return std::nullopt;
      };
    // An injected prompt replaces the password dialog when set.
    if (row && ConfirmCompanyPassword(*row, userCompany_, prompt, root_.get())) {
      std::unique_ptr<Database> company = CheckCompanyFolder(QString::number(code));
      link_.CompanyCode = QString::number(code);
      link_.CompanyName = row->Name;
      switched = true;
      OpenCompanyForDesktop(std::move(company));
    }
  } catch (const std::exception& e) {
    ShowError(ErrorText(e));
  }
  CheckCurrentCompany();
  if (!switched) return false;
  status_->SetPanelText(0, link_.CompanyName);
  if (settings_.TrackerFlag.toUpper() == QLatin1String("Y")) BuildTrackerMenu();
  return true;
}

// An unknown key falls back to the first language row; an empty table returns without changing
// anything. The cache is cleared so the new table is read, and the captions, option lists, Tools
// menu and status panels are then redone in that order.
void TLogoAppForm::ChooseLanguage(int langKey) {
  try {
    Table langs(*root_, QStringLiteral("Languages.db"));
    langs.Open();
    // An unknown key leaves the cursor at the first row, so that language is chosen instead.
    if (!langs.FindKey({langKey})) langs.First();
    if (langs.Eof()) return;
    link_.LangCode = ShortLangCode(langs.FieldByName(QStringLiteral("LangCode")).AsString());
    link_.Language = langs.FieldByName(QStringLiteral("LangKey")).AsInteger();
  } catch (const std::exception& e) {
    ShowError(ErrorText(e));
    return;
  }
  for (QAction* a : languageMenu_->actions())
    a->setChecked(a->objectName() == QStringLiteral("MenuItem") + link_.LangCode);
  menuRows_.reset();  // a language chosen is read again
  Translate(QStringLiteral("MainMenu") + link_.LangCode);
  status_->SetPanelText(3, QStringLiteral("Version ") + GetModuleVersion());
  RebuildOptionLists();
  SetCaption();
  status_->SetPanelText(0, link_.CompanyName);
  for (QAction* a : printerMenu_->actions())
    if (a->isChecked()) status_->SetPanelText(1, a->text());
  try {
    BuildToolsMenu();
  } catch (const std::exception& e) {
    ShowError(ErrorText(e));
  }
  AdjustCaptions();
}

void TLogoAppForm::ChoosePrinter(int index) {
  const QList<QAction*> items = printerMenu_->actions();
  // An index outside the current printer actions is ignored.
  if (index < 0 || index >= items.size()) return;
  link_.PrinterIndex = QString::number(index);
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == index);
  status_->SetPanelText(1, items[index]->text());
}

// The account list and the current choice are cleared first, so after a company switch no tracker
// database is chosen. `trackerAccounts_` and the actions share their indices. An error part-way
// keeps the entries read before it.
void TLogoAppForm::BuildTrackerMenu() {
  trackerMenu_->clear();
  trackerAccounts_.clear();
  trackerAccount_.clear();
  if (!company_) return;
  auto* group = new QActionGroup(trackerMenu_);
  try {
    for (const TTrackerDatabase& t : ReadTrackerDatabases(*company_)) {
      const int index = static_cast<int>(trackerAccounts_.size());
      trackerAccounts_ << QString::number(t.Account);
      QAction* a = trackerMenu_->addAction(t.Name);
      a->setCheckable(true);
      group->addAction(a);
      connect(a, &QAction::triggered, this, [this, index] { ChooseTrackerDatabase(index); });
    }
  } catch (const std::exception& e) {
    ShowError(ErrorText(e));
  }
}

void TLogoAppForm::ChooseTrackerDatabase(int index) {
  const QList<QAction*> items = trackerMenu_->actions();
  // Checked against both lists, since a failed rebuild can leave them with different lengths.
  if (index < 0 || index >= trackerAccounts_.size() || index >= items.size()) return;
  trackerAccount_ = trackerAccounts_[index];
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == index);
}

void TLogoAppForm::ShowAbout() {
  TAboutBox box(this);
  TranslateDialog(&box);
  // The dialog shows the data drive and the two payroll flags from the settings.
  box.SetValues(settings_.DataDrive, settings_.PayrollFlag, settings_.PayrollCcqFlag);
  box.exec();
}

void TLogoAppForm::ShowContact() {
  TContactUs dlg(this);
  TranslateDialog(&dlg);
  dlg.SetLanguage(link_.Language);
  dlg.exec();
}

// Each action holds its company code as data; ChooseCompany receives that code when the action is
// triggered.
void TLogoAppForm::BuildCompanyMenu() {
  companyMenu_->clear();
  auto* group = new QActionGroup(companyMenu_);
  Table comp(*root_, QStringLiteral("comp.db"));
  OpenForReading(comp);
  for (comp.First(); !comp.Eof(); comp.Next()) {
    QAction* a = companyMenu_->addAction(comp.FieldByName(QStringLiteral("Comp_Name")).AsString());
    a->setData(comp.FieldByName(QStringLiteral("Comp_Code")).AsInteger());
    a->setCheckable(true);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { ChooseCompany(a->data().toInt()); });
  }
}

void TLogoAppForm::SetCaption() {
  setWindowTitle(DesktopCaption(MessageLine(16), QDateTime::currentDateTime(), link_.Language));
}

// Builds the launch context and lets PlanLaunch decide. The plugin runs with `inModule_` set, so
// CheckSession does not end the desktop under a running module; a session lost meanwhile ends it
// right after the call.
void TLogoAppForm::LaunchOption(const QString& option) {
  TLaunchContext context;
  context.TrackerAccount = trackerAccount_;
  for (const QString& name : optionLists_.DllList)
    if (!name.isEmpty()) context.AllowedOptions << name;
  context.PayrollFlag = settings_.PayrollFlag;
  // This check shows its own notice, which is why a stop on that message line is not shown a
  // second time below.
  context.PayrollFilesExist = [this] {
    if (company_ && company_->TableExists(QStringLiteral("Pndept"))) return true;
    MessageDlg(MessageLine(kMsgPayrollFilesMissing), TMsgKind::Information, mbOK, this);
    return false;
  };
  const TLaunchPlan plan = PlanLaunch(option, context);
  if (plan.Do == TLaunchPlan::Action::Stop) {
    if (plan.MessageLine >= 0 && plan.MessageLine != kMsgPayrollFilesMissing)
      ShowError(MessageLine(plan.MessageLine));
    return;
  }
  // A parameter from the plan goes to the plugin through `link_` and is cleared after the call.
  if (plan.Parameter) link_.Parameter = *plan.Parameter;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString programDir = QCoreApplication::applicationDirPath();
  inModule_ = true;
  const TPluginCallResult result = CallPlugin(programDir, plan.Library, link_);
  inModule_ = false;
  QApplication::restoreOverrideCursor();
  link_.Parameter.clear();
  if (!sessionLost_.isEmpty()) {
    EndForLostSession();
    return;
  }
  switch (result.status) {
    case TPluginCallStatus::Done:
      break;
    case TPluginCallStatus::Refused:
      MessageDlg(QStringLiteral("Access denied..."), TMsgKind::Warning, mbOK, this);
      break;
    case TPluginCallStatus::Failed:
      ShowError(result.error);
      break;
    case TPluginCallStatus::BadName:
    case TPluginCallStatus::LoadFailed:
    case TPluginCallStatus::NoEntry:
    case TPluginCallStatus::WrongLayout: {
      const int code = LaunchFailureCode(result, programDir, plan.Library);
      // A missing dependency of a payroll option gets the payroll library message; other load
      // failures get a text built from the option and the code.
      if (IsPayrollOption(plan.Option) && code == kLoadErrorDependencyMissing)
        ShowError(MessageLine(kMsgPayrollLibraryMissing));
      else
        ShowError(LoadFailureMessage(plan.Option, code));
      break;
    }
  }
  // The option name is compared in upper case here, so any case of FIRMKEEP rebuilds the company
  // list; casecreate below must match exactly.
  if (root_ && session_ && plan.Option.toUpper() == QLatin1String("FIRMKEEP")) {
    BuildCompanyMenu();
    CheckCurrentCompany();
  }
  if (root_ && session_ && plan.Option == QLatin1String("casecreate") &&
      settings_.TrackerFlag.toUpper() == QLatin1String("Y"))
    BuildTrackerMenu();
  if (plan.Option == QLatin1String("settingsmaint")) {
    // The option may have changed the North-American wording: read it again
    // and re-caption (from the table first when that wording was on).
    const bool wasOn = settings_.IntlFlag.toUpper() == QLatin1String("Y");
    settings_.IntlFlag = ReadDeskSettings(TSettingsStore::Machine()).IntlFlag;
    if (wasOn) Translate(QStringLiteral("MainMenu") + link_.LangCode);
    AdjustCaptions();
  }
  update();
  SetCaption();
}

// The desktop is saved only for a signed-on user with changes; a failed save is reported, and the
// close still goes ahead. The close is accepted in every case.
void TLogoAppForm::closeEvent(QCloseEvent* event) {
  if (signedOn_ && root_ && !userCode_.isEmpty() && desk_->Dirty()) {
    try {
      SaveDesktop(*root_, userCode_, desk_->Components());
      desk_->SetDirty(false);
    } catch (const std::exception& e) {
      ShowError(ErrorText(e));  // the saved desktop stays as it was
    }
  }
  // The bounds go to the user's own settings; a file that cannot take them
  // keeps the old ones, quietly (a machine-wide file is read-only for users).
  TSettingsStore& store = TSettingsStore::Machine();
  if (store.CanWrite(QStringLiteral("Tyrg"), QStringLiteral("Form"))) {
    try {
      // The frame's position (what move() sets again at the next start) with
      // the size of the window's inside (what resize() sets).
      store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("Form"), FormBoundsValue(QRect(pos(), size())));
    } catch (const std::exception& e) {
      ShowError(ErrorText(e));
    }
  }
  event->accept();
}
