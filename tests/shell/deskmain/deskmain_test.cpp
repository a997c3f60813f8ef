// The desktop's main window offscreen on a fixture data folder: sign-on,
// menus from the rights, launching options, first run and exit.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTextEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "runtime/books/company_tables.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_error.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/option_routing.h"
#include "shell/core/passwords.h"
#include "shell/core/root_tables.h"
#include "shell/core/session_row.h"
#include "shell/core/user_setup.h"
#include "shell/deskmain/default_info.h"
#include "shell/deskmain/desk_dialogs.h"
#include "runtime/forms/db_grid.h"
#include "shell/deskmain/desk_surface.h"
#include "shell/deskmain/logo_app_form.h"
#include "shell/deskmain/password_dlg.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/test_support.h"

namespace {

class DeskmainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("HOLLENBY_SETTINGS", dir_.filePath(QStringLiteral("settings.ini")).toUtf8());
    qputenv("HB_DESK_TEST_REPORT", ReportPath().toUtf8());
    qunsetenv("HB_DESK_TEST_RESULT");
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), dir_.path());
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("pgmdrive"), dir_.path());
    SetLanguagesFolder(dir_.filePath(QStringLiteral("languages")));
    LoadShippedLanguages();  // a missing table is reported to the user
    dataDir_ = dir_.filePath(QStringLiteral("Tyrg/data"));
    QDir().mkpath(dataDir_);
    root_ = std::make_unique<Database>(DbConfigFromSettings(), dataDir_);
    CreateRootTables(*root_);
    SetDialogHook([this](const TDialogRequest& r) {
      messages_ << r.Text;
      return TDialogAnswer{answer_, {}};
    });
  }
  void TearDown() override {
    SetDialogHook({});
    SetLanguagesFolder(QString());
    qunsetenv("HOLLENBY_SETTINGS");
  }
  QString ReportPath() const { return dir_.filePath(QStringLiteral("report.txt")); }
  QString TakeReport() {
    QFile f(ReportPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    f.close();
    f.remove();
    return text;
  }
  void AddUser(const QString& code, const QString& password, bool all, const QStringList& options = {}) {
    QString error;
    TUserSpec spec{code, code + QStringLiteral(" name"), password, 1, 1, RightsForOptions(all, options, error)};
    ASSERT_TRUE(SaveUser(*root_, spec, error)) << error.toStdString();
  }
  // The settings and the root tables of desktops on the server `pg`.
  void UseServer(const TDbConfig& pg) {
    WritePgSettings(pg);
    root_ = std::make_unique<Database>(pg, dataDir_);
    CreateRootTables(*root_);
  }
  void AddCompany() { ::AddCompany(*root_, DbConfigFromSettings(), dataDir_, QStringLiteral("Northwind")); }
  // A company of that name and password (stored as given); `withFolder`
  // false leaves it without its folder, so that it cannot be opened.
  int AddCompany(const QString& name, const QString& password, bool withFolder = true) {
    int code = 0;
    if (withFolder) {
      code = ::AddCompany(*root_, DbConfigFromSettings(), dataDir_, name);
    } else {
      Table comp(*root_, QStringLiteral("comp.db"));
      comp.Open();
      comp.Last();
      code = comp.FieldByName(QStringLiteral("Comp_Code")).AsInteger() + 1;
      comp.Append();
      comp.FieldByName(QStringLiteral("Comp_Code")).SetAsInteger(code);
      comp.FieldByName(QStringLiteral("Comp_Name")).SetAsString(name);
      comp.Post();
    }
    Table comp(*root_, QStringLiteral("comp.db"));
    comp.Open();
    EXPECT_TRUE(comp.FindKey({code}));
    comp.Edit();
    comp.FieldByName(QStringLiteral("Comp_Passwd")).SetAsString(password);
    comp.Post();
    return code;
  }
  void LoadShippedLanguages() {
    QDir().mkpath(LanguagesFolder());
    Database languages(LanguagesDbConfig(true), LanguagesFolder());
    LoadLanguageTables(QStringLiteral(HB_LANGUAGES_SOURCE), languages);
  }
  static void Trigger(TLogoAppForm& form, const QString& option) {
    QAction* a = form.findChild<QAction*>(option);
    ASSERT_NE(a, nullptr) << option.toStdString();
    a->trigger();
  }

  QTemporaryDir dir_;
  QString dataDir_;
  std::unique_ptr<Database> root_;
  QStringList messages_;
  int answer_ = mbOK;  // the button that message boxes answer with
};

TEST_F(DeskmainTest, SignsOnSilentlyAndLaunchesOptionsByName) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(messages_.isEmpty());
  const TLinkSection& link = form.Link();
  EXPECT_EQ(link.CompanyCode, QStringLiteral("1"));
  EXPECT_EQ(link.CompanyName, QStringLiteral("Northwind"));
  EXPECT_EQ(link.UserDisplayName, QStringLiteral("ADMIN name"));
  EXPECT_EQ(link.UserCode, QStringLiteral("ADMIN"));
  EXPECT_EQ(link.DataDir, dataDir_);
  EXPECT_GT(link.SessionNo, 0);
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Northwind"));
  EXPECT_TRUE(form.StatusPanels()->PanelText(3).startsWith(QStringLiteral("Version ")));
  EXPECT_TRUE(form.windowTitle().startsWith(form.MessageLine(16) + QLatin1Char(' ')));
  const QString session = QString::number(link.SessionNo);

  Trigger(form, QStringLiteral("journalreport"));
  EXPECT_EQ(TakeReport(), QStringLiteral("module=journalreport company=1 user=ADMIN name session=") + session +
                              QStringLiteral(" parameter="));
  // A routed option gets its Parameter for that launch only.
  Trigger(form, QStringLiteral("vendrepprint"));
  EXPECT_EQ(TakeReport(), QStringLiteral("module=reportrun company=1 user=ADMIN name session=") + session +
                              QStringLiteral(" parameter=ap"));
  EXPECT_TRUE(form.Link().Parameter.isEmpty());
  EXPECT_TRUE(messages_.isEmpty());

  qputenv("HB_DESK_TEST_RESULT", "0");
  Trigger(form, QStringLiteral("journalreport"));
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Access denied...")});
  messages_.clear();
  Trigger(form, QStringLiteral("budgetreport"));  // no such library in the program folder
  EXPECT_EQ(messages_, QStringList{QStringLiteral("error loading option budgetreport  126")});

  // Help > Topics: no help folder here.
  messages_.clear();
  Trigger(form, QStringLiteral("Topics1"));
  const QString help = dir_.filePath(QStringLiteral("Tyrg/bin/Help"));
  EXPECT_EQ(messages_, QStringList{QStringLiteral("The help page %1/0.html is missing. Help pages go in the folder %1, "
                                                  "one HTML file per topic number.")
                                       .arg(help)});

  // The Tools menu comes from apps.db, created with its standard item.
  QMenu* tools = form.findChild<QMenu*>(QStringLiteral("Accessories1"));
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->actions().size(), 1);
  EXPECT_EQ(tools->actions().at(0)->objectName(), QStringLiteral("utilmaint"));
  EXPECT_TRUE(tools->actions().at(0)->isEnabled());  // like settingsmaint
  messages_.clear();
  tools->actions().at(0)->trigger();  // the tools maintenance is not built here
  EXPECT_EQ(messages_, QStringList{QStringLiteral("error loading utilmaint126")});
}

TEST_F(DeskmainTest, ToolsProgramStartsInItsFolderWithoutMovingTheDesktop) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  // A program found on PATH that writes its working folder into a file.
  const QString bin = dir_.filePath(QStringLiteral("bin"));
  const QString work = dir_.filePath(QStringLiteral("work folder"));
  QDir().mkpath(bin);
  QDir().mkpath(work);
  QFile script(bin + QStringLiteral("/hbtooltest"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\npwd > \"$HB_TOOL_MARKER.tmp\" && mv \"$HB_TOOL_MARKER.tmp\" \"$HB_TOOL_MARKER\"\n");
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeUser);
  const QString marker = dir_.filePath(QStringLiteral("marker"));
  qputenv("HB_TOOL_MARKER", marker.toUtf8());
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ':' + oldPath);
  EnsureAppsTable(*root_);
  {
    Table apps(*root_, QStringLiteral("apps.db"));
    apps.Open();
    apps.Append();
    apps.FieldByName(QStringLiteral("Application_name")).SetAsString(QStringLiteral("Tool"));
    apps.FieldByName(QStringLiteral("Application_pgm")).SetAsString(QStringLiteral("hbtooltest"));
    apps.FieldByName(QStringLiteral("Application_type")).SetAsBoolean(false);
    apps.FieldByName(QStringLiteral("Application_directory")).SetAsString(work);
    apps.Post();
  }
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  const QString before = QDir::currentPath();
  Trigger(form, QStringLiteral("hbtooltest"));
  EXPECT_EQ(QDir::currentPath(), before);
  QDeadlineTimer deadline(10000);
  while (!QFile::exists(marker) && !deadline.hasExpired()) QThread::msleep(20);
  qputenv("PATH", oldPath);
  QFile f(marker);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), work);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(DeskmainTest, RightsEnableItemsByExactName) {
  AddUser(QStringLiteral("CLERK"), QStringLiteral("x"), false, {QStringLiteral("journalreport")});
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("journalreport"))->isEnabled());
  EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("journalentry"))->isEnabled());
  EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("acctmaint"))->isEnabled());
  EXPECT_FALSE(form.findChild<QMenu*>(QStringLiteral("Accessories1"))->actions().at(0)->isEnabled());
  EXPECT_TRUE(form.OptionLists().DllList.contains(QStringLiteral("journalreport")));

  form.LaunchOption(QStringLiteral("journalentryS"));  // a shortcut to an option the user may not run
  EXPECT_EQ(messages_, QStringList{form.MessageLine(kMsgOptionNotAllowed)});
  EXPECT_FALSE(form.MessageLine(kMsgOptionNotAllowed).isEmpty());
  EXPECT_TRUE(TakeReport().isEmpty());
  messages_.clear();
  form.LaunchOption(QStringLiteral("journalreportS"));
  EXPECT_TRUE(TakeReport().startsWith(QStringLiteral("module=journalreport")));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(DeskmainTest, PasswordIdentifiesTheUserAmongSeveral) {
  AddUser(QStringLiteral("ANN"), QStringLiteral("first"), true);
  AddUser(QStringLiteral("BOB"), QStringLiteral("second"), true);
  AddCompany();
  {
    TLogoAppForm form;
    QStringList typed{QStringLiteral("SECON"), QStringLiteral("SECOND")};
    int asked = 0;
    form.SetPasswordPrompt([&]() -> std::optional<TLogoAppForm::TPasswordAnswer> {
      return TLogoAppForm::TPasswordAnswer{typed.value(asked++), false};
    });
    ASSERT_TRUE(form.FirstActivation());
    EXPECT_EQ(asked, 2);  // a wrong password says so, then asks again
    EXPECT_EQ(messages_, QStringList{QStringLiteral("This password is not known. Type it again, or choose Cancel to leave.")});
    EXPECT_EQ(form.Link().UserDisplayName, QStringLiteral("BOB name"));
  }
  TLogoAppForm form;
  form.SetPasswordPrompt([] { return std::optional<TLogoAppForm::TPasswordAnswer>(); });
  EXPECT_FALSE(form.FirstActivation());  // cancelled: the program ends
  EXPECT_FALSE(form.SignedOn());
  EXPECT_FALSE(form.Failed());  // by the user's choice: exit status 0
}

TEST_F(DeskmainTest, APasswordThatSeveralUsersShareIsRefusedWithAMessage) {
  AddUser(QStringLiteral("ANN"), QStringLiteral("first"), true);
  for (const char* code : {"TWIN1", "TWIN2"}) {  // as an outside maintenance may write them
    Table users(*root_, QStringLiteral("user.db"));
    users.Open();
    users.Append();
    users.FieldByName(QStringLiteral("User_password")).SetAsString(ProtectPassword(QStringLiteral("SAME")));
    users.FieldByName(QStringLiteral("User_code")).SetAsString(QString::fromLatin1(code));
    users.Post();
  }
  AddCompany();
  TLogoAppForm form;
  QStringList typed{QStringLiteral("SAME"), QStringLiteral("FIRST")};
  int asked = 0;
  form.SetPasswordPrompt([&]() -> std::optional<TLogoAppForm::TPasswordAnswer> {
    return TLogoAppForm::TPasswordAnswer{typed.value(asked++), false};
  });
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(messages_, QStringList{form.MessageLine(21)});
  EXPECT_FALSE(form.MessageLine(21).isEmpty());
  EXPECT_EQ(form.Link().UserCode, QStringLiteral("ANN"));
}

TEST_F(DeskmainTest, ClearPasswordOfOneUserWithDisplayPasswordIsRewritten) {
  TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("DisplayPW"), QStringLiteral("Y"));
  {
    Table users(*root_, QStringLiteral("user.db"));
    users.Open();
    users.Append();
    users.FieldByName(QStringLiteral("User_password")).SetAsString(QStringLiteral("OLD"));
    users.FieldByName(QStringLiteral("User_name")).SetAsString(QStringLiteral("Legacy"));
    users.FieldByName(QStringLiteral("User_company")).SetAsInteger(1);
    users.Post();
  }
  AddCompany();
  TLogoAppForm form;
  int asked = 0;
  form.SetPasswordPrompt([&] {
    ++asked;
    return std::optional<TLogoAppForm::TPasswordAnswer>({QStringLiteral("OLD"), false});
  });
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(asked, 1);
  Table users(*root_, QStringLiteral("user.db"));
  users.Open();
  EXPECT_TRUE(IsProtectedPassword(users.FieldByName(QStringLiteral("User_password")).AsString()));
}

TEST_F(DeskmainTest, EmptyUserTableEndsWithAMessage) {
  AddCompany();
  TLogoAppForm form;
  EXPECT_FALSE(form.FirstActivation());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_FALSE(messages_[0].isEmpty());
  EXPECT_TRUE(form.Failed());
}

// A misspelt backend never falls back to a local database: the desktop and
// the set-up program both stop with a message naming the accepted names,
// and a status that is not 0.
TEST_F(DeskmainTest, UnknownBackendStopsStartUpAndWritesNothing) {
  AddUser(QStringLiteral("ANN"), QStringLiteral("a"), true);
  AddCompany();
  TSettingsStore::Machine().WriteString(QStringLiteral("Database"), QStringLiteral("Backend"), QStringLiteral("Postgres"));
  {
    TLogoAppForm form;
    EXPECT_FALSE(form.FirstActivation());
    EXPECT_TRUE(form.Failed());
    ASSERT_EQ(messages_.size(), 1) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("\"Postgres\""))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("SQLite or PostgreSQL"))) << messages_[0].toStdString();
  }
  const QString data = dir_.filePath(QStringLiteral("other"));
  QProcess p;
  p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hbsetup")),
          {QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("ANN"), QStringLiteral("--password"),
           QStringLiteral("pw1")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("SQLite or PostgreSQL")));
  EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(QStringLiteral("hollenby.sqlite"))));
}

TEST_F(DeskmainTest, FailureAtSignOnEndsWithAMessage) {
  QString error;
  TUserSpec spec{QStringLiteral("ANN"), QStringLiteral("Ann"), QStringLiteral("a"), 1, 5,  // no company 5
                 RightsForOptions(true, {}, error)};
  ASSERT_TRUE(SaveUser(*root_, spec, error));
  AddCompany();
  TLogoAppForm form;
  EXPECT_FALSE(form.FirstActivation());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_FALSE(form.SignedOn());
}

TEST_F(DeskmainTest, FirstRunCreatesTheCompanyThenRunsTheWizard) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  TLogoAppForm form;
  QString wizardFolder;
  form.SetWizardRunner([&](const QString& folder) {
    Table comp(*root_, QStringLiteral("comp.db"));
    comp.Open();
    EXPECT_EQ(comp.RecordCount(), 1);  // the company exists before the wizard
    wizardFolder = folder;
  });
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(wizardFolder, dataDir_ + QStringLiteral("1"));
  EXPECT_EQ(form.Link().CompanyCode, QStringLiteral("1"));
  EXPECT_FALSE(form.Link().CompanyName.isEmpty());
  EXPECT_TRUE(messages_.isEmpty());
}

// Before anyone signs on, the wizard speaks the workstation's language
// (value language of section Tyrg); left unfinished, it comes back.
TEST_F(DeskmainTest, FirstRunWizardShowsInTheWorkstationsLanguage) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  const struct {
    const char* language;
    const char* title;
    const char* next;
  } cases[] = {{"2", "Configuration de votre compagnie", "&Suivant >>"}, {"1", "Setting up your company", "&Next >>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("language"), QLatin1String(c.language));
    QString title, next;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
      auto* wizard = qobject_cast<TfrmDefaultInfo*>(QApplication::activeModalWidget());
      if (!wizard) return;
      look.stop();
      title = wizard->windowTitle();
      next = wizard->findChild<QPushButton*>(QStringLiteral("btnNext1"))->text();
      answer_ = mbYes;  // leave the set-up for now
      wizard->close();
    });
    look.start(20);
    TLogoAppForm form;
    ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(title.toStdString(), c.title);
    EXPECT_EQ(next.toStdString(), c.next);
    answer_ = mbOK;
  }
}

// Two workstations on their first run at once: the one that holds the data
// folder's set-up lock makes the company; the other waits, then finds the
// company and shows no wizard.
TEST_F(DeskmainTest, ASecondFirstRunWaitsForTheFirstAndSeesItsCompany) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  Database first(DbConfigFromSettings(), dataDir_);
  ASSERT_TRUE(first.TryLockSetUp());
  QTimer finish;
  finish.setSingleShot(true);
  QObject::connect(&finish, &QTimer::timeout, &finish, [&] {
    ::AddCompany(first, DbConfigFromSettings(), dataDir_, QStringLiteral("My company"));
    first.UnlockSetUp();
  });
  finish.start(300);
  TLogoAppForm second;
  bool wizard = false;
  second.SetWizardRunner([&](const QString&) { wizard = true; });
  ASSERT_TRUE(second.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(finish.isActive());  // it waited for the first
  EXPECT_FALSE(wizard);
  Table comp(*root_, QStringLiteral("comp.db"));
  comp.Open();
  EXPECT_EQ(comp.RecordCount(), 1);
  EXPECT_EQ(second.Link().CompanyName, QStringLiteral("My company"));
}

// A desktop on PostgreSQL whose server restarts (a cluster of the test's
// own): its check reconnects and holds its session row again, so a desktop
// started afterwards gets another number; when another desktop took the
// row during the outage, it says so and ends with a failure status.
TEST_F(DeskmainTest, AfterAServerRestartTheDesktopHoldsItsSessionAgainOrEnds) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig pg = cluster.Config();
  UseServer(pg);
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  root_.reset();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(form.Link().SessionNo, 1);

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  form.CheckSessionNow();
  {
    Database other(pg, dataDir_);
    TSessionRow second(other);
    EXPECT_EQ(second.SessionNo(), 2);  // row 1 is the running desktop's again
  }
  EXPECT_FALSE(form.Failed());

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  Database other(pg, dataDir_);
  TSessionRow taker(other);  // started during the outage: takes the free row 1
  ASSERT_EQ(taker.SessionNo(), 1);
  messages_.clear();
  form.CheckSessionNow();
  EXPECT_TRUE(form.Failed());
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("another desktop took this desktop's session")))
      << messages_[0].toStdString();
}

// A module's Retry that finds the session taken by another desktop: one
// message, in the session's language, that the desktop closes; the desktop
// then ends without a second one.
TEST_F(DeskmainTest, ASessionTakenDuringAModulesRetryIsSaidOnceInTheSessionsLanguage) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig pg = cluster.Config();
  UseServer(pg);
  LoadShippedLanguages();  // the session's language is read from the server
  QString error;
  TUserSpec french{QStringLiteral("ANNE"), QStringLiteral("Anne"), QStringLiteral("anne"), 2, 1,
                   RightsForOptions(true, {}, error)};
  ASSERT_TRUE(SaveUser(*root_, french, error)) << error.toStdString();
  AddCompany();
  root_.reset();
  TLogoAppForm form;
  form.SetPasswordPrompt(
      [] { return std::optional<TLogoAppForm::TPasswordAnswer>({QStringLiteral("ANNE"), false}); });
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(form.Link().Language, 2);

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  Database other(pg, dataDir_);
  TSessionRow taker(other);  // started during the outage: takes the free row 1
  ASSERT_EQ(taker.SessionNo(), 1);
  messages_.clear();
  answer_ = mbRetry;
  EXPECT_EQ(RecoverLostConnection(2), TRecovery::Closed);  // as a module's notice asks
  form.CheckSessionNow();
  EXPECT_TRUE(form.Failed());
  ASSERT_EQ(messages_.size(), 2) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("La connexion au serveur de base de données a été perdue.")));
  EXPECT_EQ(messages_[1], QStringLiteral("La connexion au serveur de base de données a été perdue et, entre-temps, un "
                                         "autre bureau a pris la session de ce bureau. Ce bureau va se fermer ; "
                                         "démarrez-le de nouveau."));
}

// Closed without finishing, the wizard comes back at every start until it
// has been finished once.
TEST_F(DeskmainTest, WizardComesBackUntilFinishedOnce) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  int shown = 0;
  auto start = [&](bool finish) {
    TLogoAppForm form;
    form.SetWizardRunner([&](const QString& folder) {
      ++shown;
      if (!finish) return;  // closed early
      TfrmDefaultInfo wizard(folder, 1);
      for (int page = 0; page < 4; ++page) wizard.NextPage();
      EXPECT_TRUE(wizard.CloseWizard());
    });
    EXPECT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  };
  start(false);  // the first run creates the company
  EXPECT_EQ(shown, 1);
  start(false);
  EXPECT_EQ(shown, 2);
  start(true);
  EXPECT_EQ(shown, 3);
  start(false);
  start(false);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(messages_.isEmpty());
}

// Escape or the title bar's close button asks first; No keeps the wizard.
// Its messages name what the user sees, in the user's language.
TEST_F(DeskmainTest, WizardAsksBeforeLeavingAndNamesTheBadRateAsShown) {
  LoadShippedLanguages();
  AddCompany();
  TfrmDefaultInfo wizard(dataDir_ + QStringLiteral("1"), 2);
  TranslateForm(&wizard, QStringLiteral("MainMenufr"));
  wizard.show();
  answer_ = mbNo;
  EXPECT_FALSE(wizard.close());
  EXPECT_TRUE(wizard.isVisible());
  answer_ = mbYes;
  QTest::keyClick(&wizard, Qt::Key_Escape);
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(messages_, QStringList(2, QStringLiteral("Laisser la configuration de la compagnie pour l'instant ? Elle "
                                                      "reviendra au prochain démarrage du programme.")));

  messages_.clear();
  answer_ = mbOK;
  wizard.NextPage();  // in Canada, Alberta
  wizard.NextPage();  // the tax page
  wizard.findChild<QLineEdit*>(QStringLiteral("edtGST"))->setText(QStringLiteral("cinq"));
  wizard.NextPage();
  EXPECT_EQ(messages_, QStringList{QStringLiteral("Taux de TPS : tapez le taux en chiffres, par exemple 5 ou 9,975.")});
}

TEST_F(DeskmainTest, ExitSavesTheWindowBounds) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(form.size(), QSize(1000, 700));
  form.close();
  EXPECT_TRUE(TSettingsStore::Machine()
                  .ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form"))
                  .endsWith(QStringLiteral(",1000,Y")));
}

// At the default size every menu of the menu bar shows, in both languages,
// and the standard places of the list panels lie inside the window, apart.
TEST_F(DeskmainTest, DefaultWindowShowsEveryMenuAndPanel) {
  LoadShippedLanguages();
  AddCompany();
  for (int language : {1, 2}) {
    QString error;
    TUserSpec spec{QStringLiteral("U%1").arg(language), QStringLiteral("User"), QStringLiteral("pw%1").arg(language),
                   language, 1, RightsForOptions(true, {}, error)};
    ASSERT_TRUE(SaveUser(*root_, spec, error));
  }
  for (int language : {1, 2}) {
    TLogoAppForm form;
    form.SetPasswordPrompt([&] {
      return std::optional<TLogoAppForm::TPasswordAnswer>({QStringLiteral("PW%1").arg(language), false});
    });
    ASSERT_TRUE(form.FirstActivation());
    form.show();
    QCoreApplication::processEvents();
    QMenuBar* bar = form.menuBar();
    for (QAction* a : bar->actions()) {
      if (!a->isVisible()) continue;
      const QRect r = bar->actionGeometry(a);
      EXPECT_FALSE(r.isEmpty()) << a->text().toStdString() << " (language " << language << ")";
      EXPECT_LE(r.right(), bar->width()) << a->text().toStdString() << " (language " << language << ")";
    }
    auto* desk = form.findChild<TDesktopSurface*>();
    for (int n = 0; n < 6; ++n) {
      const QRect place = desk->Panel(n)->geometry();
      EXPECT_TRUE(desk->rect().contains(place)) << n;
      for (int m = 0; m < n; ++m) EXPECT_FALSE(place.intersects(desk->Panel(m)->geometry())) << n << " " << m;
    }
  }
}

// The window comes back where it was left, restart after restart.
TEST_F(DeskmainTest, WindowPositionStaysOverRestarts) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  QString saved;
  for (int run = 0; run < 4; ++run) {
    TLogoAppForm form;
    ASSERT_TRUE(form.FirstActivation());
    form.show();
    QCoreApplication::processEvents();
    if (run == 0)
      form.move(123, 77);
    else
      EXPECT_EQ(form.pos(), QPoint(123, 77)) << "run " << run;
    const QSize size = form.size();
    form.close();
    const QString value = TSettingsStore::Machine().ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form"));
    if (run == 0)
      saved = value;
    else
      EXPECT_EQ(value, saved) << "run " << run;
    EXPECT_TRUE(value.startsWith(QStringLiteral("%1,123,77,%2").arg(size.height()).arg(size.width())))
        << value.toStdString();
  }
}

TEST_F(DeskmainTest, WizardRefusesABadRateAndWritesNothing) {
  AddCompany();
  const QString folder = dataDir_ + QStringLiteral("1");
  TfrmDefaultInfo wizard(folder, 1);
  wizard.NextPage();  // in Canada, Alberta
  wizard.NextPage();  // the tax page
  ASSERT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::TaxInfo);
  wizard.findChild<QLineEdit*>(QStringLiteral("edtGST"))->setText(QStringLiteral("5%"));
  wizard.NextPage();
  EXPECT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::TaxInfo);
  EXPECT_EQ(messages_, QStringList{QStringLiteral("GST rate: type the rate as a number, for example 5 or 9.975.")});
  EXPECT_FALSE(wizard.CloseWizard());
  EXPECT_FALSE(TSettingsStore::Machine().SectionExists(QStringLiteral("Settings")));

  wizard.findChild<QLineEdit*>(QStringLiteral("edtGST"))->setText(QStringLiteral("5"));
  wizard.NextPage();
  wizard.NextPage();
  ASSERT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::End);
  EXPECT_TRUE(wizard.CloseWizard());
  EXPECT_EQ(TSettingsStore::Machine().ReadString(QStringLiteral("Settings"), QStringLiteral("DateFmt")),
            QStringLiteral("mm/dd/yyyy"));
  Database company(DbConfigFromSettings(), folder);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).AsFloat(), 5.0);
}

// A rate edit still showing the value its page set takes what is typed
// instead of it, with the cursor where a click at its end leaves it; the
// user's own typing is kept. A rate above 100 % is refused with its own
// message, on the tax page.
TEST_F(DeskmainTest, WizardRateTypedOverAPresetReplacesIt) {
  AddCompany();
  TfrmDefaultInfo wizard(dataDir_ + QStringLiteral("1"), 1);
  wizard.show();
  wizard.NextPage();  // in Canada
  wizard.findChild<QComboBox*>(QStringLiteral("cbxProvinces"))->setCurrentIndex(TSetupWizardModel::Quebec);
  wizard.NextPage();  // the tax page: GST 7, QST 7.5
  ASSERT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::TaxInfo);
  auto* gst = wizard.findChild<QLineEdit*>(QStringLiteral("edtGST"));
  auto* pst = wizard.findChild<QLineEdit*>(QStringLiteral("edtPST"));
  auto typeAtEnd = [](QLineEdit* edit, const QString& keys) {
    edit->setFocus();
    edit->deselect();
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    QTest::keyClicks(edit, keys);
    return edit->text();
  };
  ASSERT_EQ(pst->text(), QStringLiteral("7.5"));
  EXPECT_EQ(typeAtEnd(pst, QStringLiteral("75")), QStringLiteral("75"));
  EXPECT_EQ(typeAtEnd(pst, QStringLiteral("0")), QStringLiteral("750"));  // typed by the user: kept
  wizard.NextPage();
  EXPECT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::TaxInfo);
  EXPECT_EQ(messages_, QStringList{QStringLiteral("QST rate: a rate cannot be more than 100 %.")});

  messages_.clear();
  EXPECT_EQ(typeAtEnd(gst, QStringLiteral("5")), QStringLiteral("5"));
  pst->setText(QStringLiteral("9.975"));  // shown by the page, as a preset is
  EXPECT_EQ(typeAtEnd(pst, QStringLiteral("8")), QStringLiteral("8"));
  wizard.NextPage();
  EXPECT_EQ(wizard.Model()->CurrentPage(), TSetupWizardModel::CurrencyInfo);
  EXPECT_EQ(wizard.Model()->Gst, QStringLiteral("5"));
  EXPECT_EQ(wizard.Model()->Pst, QStringLiteral("8"));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(DeskmainTest, ShippedLanguageTablesGiveTheUsersLanguage) {
  LoadShippedLanguages();
  QString error;
  TUserSpec spec{QStringLiteral("MARIE"), QStringLiteral("Marie"), QStringLiteral("m"), 2, 1,
                 RightsForOptions(true, {}, error)};
  ASSERT_TRUE(SaveUser(*root_, spec, error));
  AddCompany();
  TLogoAppForm form;
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("vendmaint"))->text(), QStringLiteral("&Suppliers"));
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(form.Link().LangCode, QStringLiteral("fr"));
  EXPECT_EQ(form.Link().UserName, QStringLiteral("Marie"));
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("vendmaint"))->text(), QStringLiteral("&Fournisseurs"));
  EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("MenuItemfr"))->isChecked());
  EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Hollenby - ")));
  EXPECT_EQ(form.OptionLists().OptionNames.value(form.OptionLists().DllList.indexOf(QStringLiteral("acctmaint"))),
            QStringLiteral("Plan comptable (Grand livre)"));
  // The dialogs of the Settings and Help menus are in the table too.
  TAboutBox about;
  TranslateForm(&about, QStringLiteral("MainMenufr"));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("À propos"));
  TContactUs contact;
  TranslateForm(&contact, QStringLiteral("MainMenufr"));
  EXPECT_TRUE(contact.findChild<QPlainTextEdit*>(QStringLiteral("memSupport"))->toPlainText().startsWith(QStringLiteral("Si vous")));
  EXPECT_EQ(contact.findChild<QLabel*>(QStringLiteral("lblSupportMail"))->text(), QStringLiteral("support@hollenby.ca"));
  // Every message line the desktop shows has a text in both languages.
  EXPECT_EQ(form.findChild<QGroupBox*>(QStringLiteral("SupplierList"))->title(), QStringLiteral("Fournisseurs"));
  EXPECT_EQ(form.findChild<TTransparentButton*>(QStringLiteral("ToDoListBtn"))->Caption(),
            QStringLiteral("Choses à faire"));
  for (int line : {0, 1, 13, 14, 15, 16, 17, 18}) EXPECT_FALSE(form.MessageLine(line).isEmpty()) << line;
}

TEST_F(DeskmainTest, AMissingLanguageTableIsReportedOnceAndMessagesFallBack) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  SetLanguagesFolder(dir_.filePath(QStringLiteral("nolanguages")));
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  ASSERT_EQ(messages_.size(), 1) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("MainMenuen"))) << messages_[0].toStdString();
  // Without any table the design lines serve.
  EXPECT_EQ(form.MessageLine(17), QStringLiteral("You are not allowed to run this option."));
}

TEST_F(DeskmainTest, NorthAmericanWordingAndJobCostSwitch) {
  TSettingsStore::Machine().WriteString(QStringLiteral("Settings"), QStringLiteral("intl"), QStringLiteral("Y"));
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("chqprint"))->text(), QStringLiteral("Print and update checks"));
  EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("holdbacklist"))->isVisible());
  EXPECT_FALSE(form.OptionLists().DllList.contains(QStringLiteral("holdbacklist")));
  EXPECT_FALSE(form.findChild<QMenu*>(QStringLiteral("Jobcost1"))->menuAction()->isVisible());
}

TEST_F(DeskmainTest, SettingsMaintenanceChangesTheWordingAtOnce) {
  LoadShippedLanguages();
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  QAction* chqprint = form.findChild<QAction*>(QStringLiteral("chqprint"));
  const QString tableCaption = chqprint->text();
  EXPECT_NE(tableCaption, QStringLiteral("Print and update checks"));
  qputenv("HB_DESK_TEST_INTL", "Y");
  Trigger(form, QStringLiteral("settingsmaint"));
  EXPECT_EQ(chqprint->text(), QStringLiteral("Print and update checks"));
  qputenv("HB_DESK_TEST_INTL", "N");
  Trigger(form, QStringLiteral("settingsmaint"));
  EXPECT_EQ(chqprint->text(), tableCaption);
  qunsetenv("HB_DESK_TEST_INTL");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
}

TEST_F(DeskmainTest, PasswordDialogTypesUpperCaseAndStartsEmpty) {
  TPasswordDlg dlg;
  dlg.show();
  auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("Password"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  QTest::keyClicks(edit, QStringLiteral("abc1"));
  EXPECT_EQ(dlg.Password(), QStringLiteral("ABC1"));
  dlg.hide();
  dlg.show();
  EXPECT_TRUE(dlg.Password().isEmpty());
}

// Two companies share a name: the choice goes by code. Its password is asked
// (protected, or in the clear), and Cancel or a company that cannot be
// opened keeps the session's company, its menu check and the status bar.
TEST_F(DeskmainTest, CompanySwitchGoesByCodeAndKeepsTheCompanyOnCancel) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);  // company 1 is the user's own
  AddCompany(QStringLiteral("Northwind"), ProtectPassword(QStringLiteral("one")));
  const int twin = AddCompany(QStringLiteral("Northwind"), ProtectPassword(QStringLiteral("two")));
  const int legacy = AddCompany(QStringLiteral("Legacy"), QStringLiteral("OLD"));
  const int broken = AddCompany(QStringLiteral("Gone"), QString(), false);
  // A company whose chart of accounts another program wrote with a numeric
  // description: it cannot be brought up to date.
  const int foreign = AddCompany(QStringLiteral("Foreign"), QString(), false);
  {
    const QString folder = dataDir_ + QString::number(foreign);
    QDir().mkpath(folder);
    Database company(DbConfigFromSettings(), folder);
    TTableDef glm = GlmTableDef();
    glm.Fields[1] = {QStringLiteral("Glm_description"), TFieldType::Long};
    company.CreateTable(glm);
  }
  TLogoAppForm form;
  QStringList typed;
  int asked = 0;
  form.SetCompanyPasswordPrompt([&]() -> std::optional<QString> {
    if (asked >= typed.size()) return std::nullopt;
    return typed.value(asked++);
  });
  ASSERT_TRUE(form.FirstActivation());
  QMenu* companies = form.findChild<QMenu*>(QStringLiteral("Company1"));
  ASSERT_EQ(companies->actions().size(), 5);
  auto checkedCode = [&] {
    for (QAction* a : companies->actions())
      if (a->isChecked()) return a->data().toInt();
    return 0;
  };
  EXPECT_EQ(checkedCode(), 1);

  // The second "Northwind": its own password, not the first one's.
  typed = {QStringLiteral("one"), QStringLiteral("two")};
  companies->actions().at(1)->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(form.Link().CompanyCode, QString::number(twin));
  EXPECT_EQ(checkedCode(), twin);
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Northwind"));

  // Cancelled: nothing changes.
  typed.clear();
  asked = 0;
  companies->actions().at(2)->trigger();
  EXPECT_EQ(form.Link().CompanyCode, QString::number(twin));
  EXPECT_EQ(form.Link().CompanyName, QStringLiteral("Northwind"));
  EXPECT_EQ(checkedCode(), twin);

  // A password kept in the clear by an older company maintenance.
  typed = {QStringLiteral("OLD")};
  asked = 0;
  EXPECT_TRUE(form.ChooseCompany(legacy));
  EXPECT_EQ(form.Link().CompanyName, QStringLiteral("Legacy"));
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Legacy"));

  // The user's own company never asks.
  typed.clear();
  asked = 0;
  EXPECT_TRUE(form.ChooseCompany(1));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(form.Link().CompanyCode, QStringLiteral("1"));

  // A company without its folder: said, and the current company stays.
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_FALSE(form.ChooseCompany(broken));
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(form.Link().CompanyCode, QStringLiteral("1"));
  EXPECT_EQ(checkedCode(), 1);
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Northwind"));

  // A company whose tables cannot be brought up to date: said by the message
  // line, and the current company stays.
  EXPECT_FALSE(form.ChooseCompany(foreign));
  ASSERT_EQ(messages_.size(), 2);
  EXPECT_EQ(messages_[1], QStringLiteral("The company cannot be opened: in table glm, the field Glm_description is long in "
                                         "the company's files and text(60) in this version of the program."));
  EXPECT_EQ(form.Link().CompanyCode, QStringLiteral("1"));
  EXPECT_EQ(checkedCode(), 1);
}

// The language menu re-captions the menus, the option lists of the shortcut
// dialog and the Tools items; the rights stay as they were.
TEST_F(DeskmainTest, LanguageChoiceRecaptionsMenusListsAndTools) {
  LoadShippedLanguages();
  AddUser(QStringLiteral("CLERK"), QStringLiteral("x"), false, {QStringLiteral("acctmaint")});
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  QAction* french = form.findChild<QAction*>(QStringLiteral("MenuItemfr"));
  ASSERT_NE(french, nullptr);
  french->trigger();
  EXPECT_EQ(form.Link().LangCode, QStringLiteral("fr"));
  EXPECT_EQ(form.Link().Language, 2);
  EXPECT_TRUE(french->isChecked());
  EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("MenuItemen"))->isChecked());
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("vendmaint"))->text(), QStringLiteral("&Fournisseurs"));
  EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("vendmaint"))->isEnabled());
  EXPECT_EQ(form.OptionLists().OptionNames.value(form.OptionLists().DllList.indexOf(QStringLiteral("acctmaint"))),
            QStringLiteral("Plan comptable (Grand livre)"));
  QMenu* tools = form.findChild<QMenu*>(QStringLiteral("Accessories1"));
  EXPECT_EQ(tools->actions().at(0)->text(), QStringLiteral("Maintenance du menu Outils"));
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Northwind"));
  EXPECT_TRUE(form.StatusPanels()->PanelText(3).startsWith(QStringLiteral("Version ")));

  form.findChild<QAction*>(QStringLiteral("MenuItemen"))->trigger();
  EXPECT_EQ(form.Link().LangCode, QStringLiteral("en"));
  EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("vendmaint"))->text(), QStringLiteral("&Suppliers"));
  EXPECT_EQ(tools->actions().at(0)->text(), QStringLiteral("Maintenance of Tools menu"));
  EXPECT_TRUE(messages_.isEmpty());
}

// The tracker menu lists trkdb.db of the company (created when missing);
// choosing an item sets the account, a company switch clears it.
TEST_F(DeskmainTest, TrackerMenuFollowsTheCompany) {
  TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("tracker"), QStringLiteral("y"));
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  const int second = AddCompany(QStringLiteral("Second"), QString());
  {
    Database company(DbConfigFromSettings(), dataDir_ + QString::number(second));
    company.CreateTable(TrackerTableDef());
    Table trk(company, QStringLiteral("trkdb.db"));
    trk.Open();
    trk.Append();
    trk.FieldByName(QStringLiteral("Trkdb_account")).SetAsInteger(42);
    trk.FieldByName(QStringLiteral("Trkdb_name")).SetAsString(QStringLiteral("Wells"));
    trk.FieldByName(QStringLiteral("Trkdb_type")).SetAsInteger(1);
    trk.Post();
  }
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  QMenu* trkopen = form.findChild<QMenu*>(QStringLiteral("trkopen"));
  ASSERT_NE(trkopen, nullptr);
  EXPECT_TRUE(trkopen->actions().isEmpty());
  {
    Database company(DbConfigFromSettings(), dataDir_ + QStringLiteral("1"));
    EXPECT_TRUE(company.TableExists(QStringLiteral("trkdb.db")));
  }
  ASSERT_TRUE(form.ChooseCompany(second));
  ASSERT_EQ(trkopen->actions().size(), 1);
  EXPECT_EQ(trkopen->actions().at(0)->text(), QStringLiteral("Wells"));
  EXPECT_TRUE(form.TrackerAccount().isEmpty());
  trkopen->actions().at(0)->trigger();
  EXPECT_EQ(form.TrackerAccount(), QStringLiteral("42"));
  EXPECT_TRUE(trkopen->actions().at(0)->isChecked());
  ASSERT_TRUE(form.ChooseCompany(1));
  EXPECT_TRUE(form.TrackerAccount().isEmpty());
  EXPECT_TRUE(trkopen->actions().isEmpty());
  // The tracker's New book item launches the option of its name.
  messages_.clear();
  Trigger(form, QStringLiteral("Newbook1"));
  EXPECT_EQ(messages_, QStringList{QStringLiteral("error loading option Newbook1  126")});
}

// The about box and the contact dialog: links go to the system as URLs.
TEST_F(DeskmainTest, AboutAndContactOpenLinksAsUrls) {
  QList<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  TAboutBox about;
  about.SetValues(dir_.path(), QStringLiteral("n"), QStringLiteral("y"));
  EXPECT_EQ(about.findChild<QComboBox*>(QStringLiteral("cbxPayroll"))->currentText(), QStringLiteral("CCQ"));
  about.DatabaseClick();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir_.path()));

  TContactUs contact;
  opened.clear();
  contact.AddressClick(QStringLiteral("lblSupportWeb"));
  contact.AddressClick(QStringLiteral("lblSupportMail"));
  contact.findChild<QLabel*>(QStringLiteral("lblProductsMail"))->setText(QStringLiteral("x@y.ca\nBcc: z@w.ca"));
  contact.AddressClick(QStringLiteral("lblProductsMail"));  // not an address: nothing opens
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("http"));
  EXPECT_EQ(opened[1].toString(), QStringLiteral("mailto:support@hollenby.ca"));

  contact.findChild<QPlainTextEdit*>(QStringLiteral("memSupport"))->setPlainText(QStringLiteral("translated"));
  contact.SetLanguage(10);
  contact.show();
  EXPECT_EQ(contact.findChild<QPlainTextEdit*>(QStringLiteral("memSupport"))->toPlainText(),
            QStringLiteral("If you require assistance the support team can be reached at:"));
  contact.hide();
  SetUrlOpener({});
}

void AddSupplier(const QString& folder, const QString& code) {
  Database company(DbConfigFromSettings(), folder);
  Table sup(company, QStringLiteral("sup"));
  sup.Open();
  sup.Append();
  sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(code);
  sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(code + QStringLiteral(" Ltd"));
  sup.Post();
}

// What the user arranged is saved in Desktop.db at exit and comes back at the
// next sign-on; a panel or icon of an option the user may no longer run
// stays hidden.
TEST_F(DeskmainTest, DesktopComesBackAfterARestart) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  AddSupplier(dataDir_ + QStringLiteral("1"), QStringLiteral("ACME"));
  QRect panelGeometry, iconGeometry;
  {
    TLogoAppForm form;
    ASSERT_TRUE(form.FirstActivation());
    TDesktopSurface* desk = form.Desktop();
    EXPECT_FALSE(desk->Dirty());
    desk->TogglePanel(1);  // suppliers
    desk->EnlargePanel(1);
    desk->Panel(1)->move(200, 40);
    const int line = static_cast<int>(form.OptionLists().DllList.indexOf(QStringLiteral("journalreport")));
    ASSERT_TRUE(form.AddShortcut(line));
    EXPECT_FALSE(form.AddShortcut(line));  // already there: said, nothing added
    EXPECT_EQ(messages_, QStringList{form.MessageLine(1)});
    messages_.clear();
    TTransparentButton* icon = desk->findChild<TTransparentButton*>(QStringLiteral("journalreportS"));
    ASSERT_NE(icon, nullptr);
    icon->move(300, 150);
    desk->ThingsToDo()->setPlainText(QStringLiteral("Call the bank"));
    // Another wallpaper picture; one that cannot be read says line 0 and
    // keeps the picture.
    const QString picture = dir_.filePath(QStringLiteral("wall.png"));
    QImage tile(8, 6, QImage::Format_RGB32);
    tile.fill(Qt::darkCyan);
    ASSERT_TRUE(tile.save(picture));
    QString chosen = picture;
    form.SetPicturePicker([&] { return chosen; });
    form.ChangeProperties(desk);
    chosen = dir_.filePath(QStringLiteral("report.txt"));
    form.ChangeProperties(desk);
    EXPECT_EQ(messages_, QStringList{form.MessageLine(0)});
    messages_.clear();
    EXPECT_EQ(desk->Wallpaper().size(), QSize(8, 6));
    // An icon's properties: a caption, and a picture that cannot be read.
    const QImage glyphBefore = icon->Glyph();
    EXPECT_FALSE(desk->ChangeIcon(icon, QStringLiteral("Journal"), chosen));
    EXPECT_EQ(icon->Glyph(), glyphBefore);
    EXPECT_TRUE(desk->ChangeIcon(icon, QStringLiteral("Journal"), picture));
    EXPECT_EQ(icon->Glyph().size(), QSize(8, 6));
    panelGeometry = desk->Panel(1)->geometry();
    iconGeometry = icon->geometry();
    // Deleting a panel icon hides its panel too.
    desk->TogglePanel(2);
    desk->DeleteShortcut(desk->findChild<TTransparentButton*>(QStringLiteral("AccountsBtn")));
    EXPECT_TRUE(desk->Panel(2)->isHidden());
    form.close();
  }
  {
    TLogoAppForm form;
    ASSERT_TRUE(form.FirstActivation());
    TDesktopSurface* desk = form.Desktop();
    EXPECT_FALSE(desk->Panel(1)->isHidden());
    EXPECT_EQ(desk->Panel(1)->geometry(), panelGeometry);
    ASSERT_NE(desk->PanelTable(1), nullptr);
    EXPECT_EQ(desk->PanelTable(1)->RecordCount(), 1);
    EXPECT_TRUE(desk->Panel(0)->isHidden());
    TTransparentButton* icon = desk->findChild<TTransparentButton*>(QStringLiteral("journalreportS"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), iconGeometry);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(desk->findChild<TTransparentButton*>(QStringLiteral("AccountsBtn")), nullptr);
    EXPECT_EQ(desk->ThingsToDo()->toPlainText(), QStringLiteral("Call the bank"));
    EXPECT_EQ(desk->Wallpaper().size(), QSize(8, 6));
    EXPECT_EQ(icon->Caption(), QStringLiteral("Journal"));
    EXPECT_EQ(icon->Glyph().size(), QSize(8, 6));
    // The icon's double-click launches its option.
    emit icon->DblClick();
    EXPECT_TRUE(TakeReport().startsWith(QStringLiteral("module=journalreport")));
    form.close();
  }
  // Without the rights to the suppliers panel and to the report: both hidden.
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), false, {QStringLiteral("acctmaint")});
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  TDesktopSurface* desk = form.Desktop();
  EXPECT_TRUE(desk->Panel(1)->isHidden());
  EXPECT_EQ(desk->PanelTable(1), nullptr);
  EXPECT_TRUE(desk->findChild<TTransparentButton*>(QStringLiteral("journalreportS"))->isHidden());
  desk->TogglePanel(1);  // its close button does nothing either
  EXPECT_TRUE(desk->Panel(1)->isHidden());
  EXPECT_FALSE(desk->Dirty());
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
}

// "Use Standard Desktop" leaves the saved desktop unread and replaces it at exit.
TEST_F(DeskmainTest, StandardDesktopReplacesTheSavedOne) {
  TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("DisplayPW"), QStringLiteral("Y"));
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("ADMIN"), true);
  AddCompany();
  auto signOn = [](TLogoAppForm& form, bool standard) {
    form.SetPasswordPrompt([standard] {
      return std::optional<TLogoAppForm::TPasswordAnswer>({QStringLiteral("ADMIN"), standard});
    });
    return form.FirstActivation();
  };
  {
    TLogoAppForm form;
    ASSERT_TRUE(signOn(form, false));
    form.Desktop()->TogglePanel(4);  // things to do
    form.close();
  }
  {
    TLogoAppForm form;
    ASSERT_TRUE(signOn(form, true));
    EXPECT_TRUE(form.Desktop()->Panel(4)->isHidden());
    form.close();
  }
  TLogoAppForm form;
  ASSERT_TRUE(signOn(form, false));
  EXPECT_TRUE(form.Desktop()->Panel(4)->isHidden());
  EXPECT_FALSE(form.Desktop()->findChild<TTransparentButton*>(QStringLiteral("ClientBtn"))->isHidden());
}

// A company switch changes the session record, the status bar and what the
// open list panels show.
TEST_F(DeskmainTest, CompanySwitchReopensTheListPanels) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  const int second = AddCompany(QStringLiteral("Second"), QString());
  AddSupplier(dataDir_ + QString::number(second), QStringLiteral("A1"));
  AddSupplier(dataDir_ + QString::number(second), QStringLiteral("B2"));
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  TDesktopSurface* desk = form.Desktop();
  desk->TogglePanel(1);
  ASSERT_NE(desk->PanelTable(1), nullptr);
  EXPECT_EQ(desk->PanelTable(1)->RecordCount(), 0);
  ASSERT_TRUE(form.ChooseCompany(second));
  EXPECT_EQ(form.Link().CompanyCode, QString::number(second));
  EXPECT_EQ(form.StatusPanels()->PanelText(0), QStringLiteral("Second"));
  ASSERT_NE(desk->PanelTable(1), nullptr);
  EXPECT_EQ(desk->PanelTable(1)->RecordCount(), 2);
  EXPECT_EQ(desk->Grid(1)->model()->rowCount(), 2);
  EXPECT_EQ(desk->PanelTable(2), nullptr);  // a hidden panel opens nothing
  EXPECT_TRUE(messages_.isEmpty());
  // Insert in the grid runs the suppliers' maintenance on the second
  // company; it is closed as soon as it shows.
  QString ran;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == QLatin1String("vendmaint_frm")) {
      ran = modal->windowTitle();
      modal->close();
    }
  });
  closer.start();
  QTest::keyClick(desk->Grid(1), Qt::Key_Insert);
  closer.stop();
  EXPECT_EQ(ran, QStringLiteral("Maintenance of suppliers"));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(desk->PanelTable(1)->RecordCount(), 2);
}

// A server restart under the Suppliers panel: the first key that reads
// rows says the loss once, whatever the grid asks meanwhile; Retry reads
// the rows again, as another station left them during the outage.
TEST_F(DeskmainTest, AfterAServerRestartThePanelsSayItOnceAndReadTheirRowsAgain) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig pg = cluster.Config();
  UseServer(pg);
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  root_.reset();
  const QString folder = dataDir_ + QStringLiteral("1");
  auto code = [](int n) { return QStringLiteral("S%1").arg(n, 4, 10, QLatin1Char('0')); };
  {
    Database company(pg, folder);
    Table sup(company, QStringLiteral("sup"));
    sup.Open();
    for (int n = 1; n <= 400; ++n) {  // more than the grid holds, so End reads
      sup.Append();
      sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(code(n));
      sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(code(n) + QStringLiteral(" Ltd"));
      sup.Post();
    }
  }
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  form.show();
  TDesktopSurface* desk = form.Desktop();
  desk->TogglePanel(1);
  THollenbyDBGrid* grid = desk->Grid(1);
  ASSERT_NE(grid, nullptr);
  QApplication::processEvents();
  ASSERT_EQ(grid->model()->index(0, 0).data().toString(), code(1));

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  {
    // Another station, during the outage: renames the first supplier (a row
    // the grid shows) and the last (one it has not read yet).
    Database other(pg, folder);
    Table sup(other, QStringLiteral("sup"));
    sup.Open();
    for (int n : {1, 400}) {
      ASSERT_TRUE(sup.FindKey({code(n)}));
      sup.Edit();
      sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Renamed %1").arg(n));
      sup.Post();
    }
  }
  messages_.clear();
  answer_ = mbRetry;
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_EQ(messages_.size(), 1) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("The connection to the database server was lost.")))
      << messages_[0].toStdString();

  // After Retry the grid shows what the server holds: the rows it showed
  // read again, End and Home reaching the last and first suppliers.
  auto shown = [&](int row) {
    const QModelIndex cell = grid->model()->index(row, 0);
    return (cell.data().toString() + QLatin1Char(' ') + cell.siblingAtColumn(1).data().toString()).toStdString();
  };
  EXPECT_EQ(shown(0), (code(1) + QStringLiteral(" Renamed 1")).toStdString());
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(grid->currentIndex().row(), grid->model()->rowCount() - 1);
  EXPECT_EQ(shown(grid->currentIndex().row()), (code(400) + QStringLiteral(" Renamed 400")).toStdString());
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(shown(grid->currentIndex().row()), (code(1) + QStringLiteral(" Renamed 1")).toStdString());
  EXPECT_EQ(messages_.size(), 1) << messages_.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(form.Failed());
}

// The set-up program: a data folder, a user with listed rights, and a
// password that another user already has refused.
// The sample company goes into a new data folder once, and the first-run
// wizard is then due.
TEST_F(DeskmainTest, SetUpProgramFillsTheSampleCompanyOnce) {
  const QString setup = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hbsetup"));
  const QString data = dir_.filePath(QStringLiteral("other/data"));
  QProcess p;
  p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--sample-company")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(TSettingsStore::Machine().ReadString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending")),
            QStringLiteral("Y"));
  p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--sample-company")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_NE(p.exitCode(), 0);  // the company holds data now
  EXPECT_TRUE(p.readAllStandardError().contains("already holds data"));
  Database company(DbConfigFromSettings(), data + QStringLiteral("1"));
  Table sup(company, QStringLiteral("sup"));
  sup.Open();
  EXPECT_EQ(sup.RecordCount(), 4);
}

// A sample put into another company leaves the first company's set-up as
// it was: finished stays finished, whatever that company holds.
TEST_F(DeskmainTest, SampleInASecondCompanyLeavesTheWizardAlone) {
  const QString setup = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hbsetup"));
  const QString data = dir_.filePath(QStringLiteral("other/data"));
  auto sample = [&](const char* company) {
    QProcess p;
    p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--sample-company"), QStringLiteral("--company"),
                    QString::fromLatin1(company)});
    EXPECT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  };
  auto pending = [] {
    return TSettingsStore::Machine().ReadString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"));
  };
  sample("1");
  EXPECT_EQ(pending(), QStringLiteral("Y"));
  TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"), QStringLiteral("N"));
  sample("2");
  EXPECT_EQ(pending(), QStringLiteral("N"));
}

TEST_F(DeskmainTest, SetUpProgramAddsUsers) {
  const QString setup = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hbsetup"));
  const QString data = dir_.filePath(QStringLiteral("other"));
  QProcess p;
  p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("ANN"),
                  QStringLiteral("--password"), QStringLiteral("pw1"), QStringLiteral("--rights"),
                  QStringLiteral("acctmaint,vendmaint")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("BOB"),
                  QStringLiteral("--password"), QStringLiteral("PW1")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_NE(p.exitCode(), 0);
  p.start(setup, {QStringLiteral("--data"), data, QStringLiteral("--user"), QStringLiteral("BOB"),
                  QStringLiteral("--password"), QStringLiteral("pw2"), QStringLiteral("--rights"),
                  QStringLiteral("acctmain")});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_NE(p.exitCode(), 0);  // no such option: nothing written
  Database root(DbConfigFromSettings(), data);
  Table users(root, QStringLiteral("user.db"));
  users.Open();
  ASSERT_EQ(users.RecordCount(), 1);
  TUserRights rights;
  rights.LoadRights(users.FieldByName(QStringLiteral("User_security")).Value());
  EXPECT_TRUE(rights.IsAllowed(0, 0, 0));   // acctmaint
  EXPECT_FALSE(rights.IsAllowed(0, 0, 1));  // budgetmaint
  EXPECT_TRUE(root.TableExists(QStringLiteral("apps.db")));
  EXPECT_TRUE(root.TableExists(QStringLiteral("session")));
}

}  // namespace

namespace {

// The accelerator of a caption: the character after a single "&".
QChar Accelerator(const QString& caption) {
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return caption[i + 1].toLower();
  }
  return {};
}

// Every menu of the desktop, translated from the shipped language rows in
// each language, gives its items distinct accelerators (the menu bar too).
TEST_F(DeskmainTest, EveryMenuHasDistinctAcceleratorsInBothLanguages) {
  LoadShippedLanguages();
  for (const char* language : {"1", "2"}) {
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("language"), QString::fromLatin1(language));
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("tracker"), QStringLiteral("Y"));
    TSettingsStore::Machine().WriteString(QStringLiteral("Tyrg"), QStringLiteral("JobCost"), QStringLiteral("Y"));
    TLogoAppForm form;
    QList<QWidget*> menus{form.menuBar()};
    for (QMenu* m : form.findChildren<QMenu*>()) menus << m;
    int checked = 0;
    for (QWidget* menu : menus) {
      QHash<QChar, QString> seen;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QChar key = Accelerator(a->text());
        if (key.isNull()) continue;
        ++checked;
        EXPECT_FALSE(seen.contains(key)) << "language " << language << ", menu " << menu->objectName().toStdString()
                                         << ": \"" << seen.value(key).toStdString() << "\" and \""
                                         << a->text().toStdString() << "\" share &" << QString(key).toStdString();
        seen.insert(key, a->text());
      }
    }
    EXPECT_GT(checked, 100);
  }
}

}  // namespace

namespace {

// The Session_id of each session row that another process holds.
QList<int> HeldSessionRows(const TDbConfig& config, const QString& dataFolder) {
  QList<int> held;
  Database root(config, dataFolder);
  if (!root.TableExists(QStringLiteral("session"))) return held;
  Table t(root, QStringLiteral("session"));
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    const int id = t.FieldByName(QStringLiteral("Session_id")).AsInteger();
    try {
      t.Edit();
      t.Cancel();
    } catch (const EDBEngineError& e) {
      if (e.LastCode() == kDbRecordLocked) held << id;
    }
  }
  return held;
}

class DesktopProcesses : public DbTest {};

}  // namespace

// Two desktop programs on one data folder each hold a session row of their
// own while they run; a desktop killed without ending frees its row at
// once, and the next desktop takes that number again.
TEST_P(DesktopProcesses, EachHoldsItsOwnSessionRowUntilItEnds) {
  // The programs of the build share one languages folder, which other tests
  // write and which a fresh build lacks; a desktop that cannot read its
  // language table says so in a message box before it takes its row.
  const QString bin = MakeOwnInstallation(dir_.path());
  ASSERT_FALSE(bin.isEmpty());
  const QString settings = dir_.filePath(QStringLiteral("settings.ini"));
  const QString data = dir_.filePath(QStringLiteral("Tyrg/data"));
  {
    QString text = QStringLiteral("[Tyrg]\ndatadrive=%1\npgmdrive=%1\n[Database]\n").arg(dir_.path());
    if (config_.Backend == TDbBackend::PostgreSQL)
      text += QStringLiteral("Backend=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nDataSet=%5\n")
                  .arg(config_.PgHost)
                  .arg(config_.PgPort)
                  .arg(config_.PgDatabase, config_.PgUser, config_.PgDataSet);
    else
      text += QStringLiteral("Backend=SQLite\n");
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOLLENBY_SETTINGS"), settings);
  env.insert(QStringLiteral("HOLLENBY_USER_SETTINGS"), settings);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess setup;
  setup.setProcessEnvironment(env);
  setup.start(QDir(bin).filePath(QStringLiteral("hbsetup")),
              {QStringLiteral("--data"), data, QStringLiteral("--languages"), QStringLiteral(HB_LANGUAGES_SOURCE),
               QStringLiteral("--sample-company"), QStringLiteral("--user"), QStringLiteral("ADMIN"),
               QStringLiteral("--password"), QStringLiteral("ADMIN"), QStringLiteral("--rights"), QStringLiteral("all")});
  ASSERT_TRUE(setup.waitForFinished(60000));
  ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
  TSettingsStore(settings, settings).WriteString(QStringLiteral("Tyrg"), QStringLiteral("SetupPending"),
                                                 QStringLiteral("N"));

  QProcess desktops[2];
  for (QProcess& p : desktops) {
    p.setProcessEnvironment(env);
    p.start(QDir(bin).filePath(QStringLiteral("deskmain")), {});
    ASSERT_TRUE(p.waitForStarted());
  }
  const auto cleanup = qScopeGuard([&] {
    for (QProcess& p : desktops) {
      p.kill();
      p.waitForFinished();
    }
  });
  // Each takes its row at start-up; the test waits until both hold one.
  // (The probe locks a free row for a moment, so a desktop starting just
  // then may take another number: which numbers is not checked.)
  QList<int> held;
  QDeadlineTimer deadline(60000);
  while (held.size() < 2 && !deadline.hasExpired()) {
    for (QProcess& p : desktops) ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    held = HeldSessionRows(config_, data);
    if (held.size() < 2) QThread::msleep(50);
  }
  ASSERT_EQ(held.size(), 2);
  EXPECT_NE(held[0], held[1]);
  {
    // A third desktop (this process) gets a row of its own.
    Database root(config_, data);
    TSessionRow third(root);
    EXPECT_FALSE(held.contains(third.SessionNo())) << third.SessionNo();
  }
  // One desktop dies: its row is freed, the other's stays held. The
  // server frees a dead client's locks when its own session process has
  // seen the connection close, a moment after the kill on PostgreSQL.
  desktops[0].kill();
  ASSERT_TRUE(desktops[0].waitForFinished());
  QList<int> after = HeldSessionRows(config_, data);
  for (QDeadlineTimer freedBy(10000); after.size() > 1 && !freedBy.hasExpired(); after = HeldSessionRows(config_, data))
    QThread::msleep(20);
  ASSERT_EQ(after.size(), 1);
  EXPECT_TRUE(held.contains(after[0]));
  const int freed = held[0] == after[0] ? held[1] : held[0];
  Database root(config_, data);
  TSessionRow next(root);
  EXPECT_NE(next.SessionNo(), after[0]);
  EXPECT_LE(next.SessionNo(), freed);  // the first free row, the dead desktop's at the latest
  EXPECT_EQ(desktops[1].state(), QProcess::Running);
}

HB_DB_TEST_SUITE(DesktopProcesses);

// The desktop holds the data root's and the company's sessions; on
// PostgreSQL a module opened from it borrows a connection kept for the
// desktop (one opened in the background at sign-on), and the next module
// the one the last module left: opening a module starts no server process.
TEST_F(DeskmainTest, ModulesOpenedFromTheDesktopOpenNoConnection) {
  QString missing;
  const TDbConfig pg = TestConfig(TDbBackend::PostgreSQL, &missing);
  if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  WritePgSettings(pg);
  const auto dropSchemas = qScopeGuard([&] {
    DbDropKeptConnections();
    for (const QString& folder : {LanguagesFolder(), dataDir_, dataDir_ + QStringLiteral("1")})
      DropTestSchema(pg, folder);
  });
  LoadShippedLanguages();  // where the settings now put them
  root_ = std::make_unique<Database>(pg, dataDir_);
  CreateRootTables(*root_);
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  root_.reset();
  DbDropKeptConnections();  // a new desktop process keeps nothing yet
  {
    TLogoAppForm form;
    ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
    for (int module = 0; module < 2; ++module) {
      const qint64 opened = DbConnectionsOpened();
      {
        const std::unique_ptr<Database> company = OpenCompany(DbConfigFromSettings(), dataDir_ + form.Link().CompanyCode);
        Table ctrl(*company, QStringLiteral("ctrl"));
        ctrl.Open();
      }
      EXPECT_EQ(DbConnectionsOpened() - opened, 0) << "module " << module;
    }
  }
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
}
