// The desktop's main window offscreen on a fixture data folder: sign-on,
// menus from the rights, launching options, first run and exit.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QTextEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QFile>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "runtime/db/db_settings.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/option_routing.h"
#include "shell/core/passwords.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_setup.h"
#include "shell/deskmain/default_info.h"
#include "shell/deskmain/desk_dialogs.h"
#include "runtime/forms/db_grid.h"
#include "shell/deskmain/desk_surface.h"
#include "shell/deskmain/logo_app_form.h"
#include "shell/deskmain/password_dlg.h"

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
    dataDir_ = dir_.filePath(QStringLiteral("Tyrg/data"));
    QDir().mkpath(dataDir_);
    root_ = std::make_unique<Database>(DbConfigFromSettings(), dataDir_);
    CreateRootTables(*root_);
    SetDialogHook([this](const TDialogRequest& r) {
      messages_ << r.Text;
      return TDialogAnswer{};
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
  EXPECT_EQ(messages_, QStringList{QStringLiteral("The help page 0 cannot be found.")});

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
    EXPECT_EQ(asked, 2);  // a wrong password asks again, without a message
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(form.Link().UserDisplayName, QStringLiteral("BOB name"));
  }
  TLogoAppForm form;
  form.SetPasswordPrompt([] { return std::optional<TLogoAppForm::TPasswordAnswer>(); });
  EXPECT_FALSE(form.FirstActivation());  // cancelled: the program ends
  EXPECT_FALSE(form.SignedOn());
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

TEST_F(DeskmainTest, ExitSavesTheWindowBounds) {
  AddUser(QStringLiteral("ADMIN"), QStringLiteral("admin"), true);
  AddCompany();
  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation());
  EXPECT_EQ(form.size(), QSize(750, 520));
  form.close();
  EXPECT_TRUE(TSettingsStore::Machine()
                  .ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form"))
                  .endsWith(QStringLiteral(",750,Y")));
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
  ASSERT_EQ(messages_.size(), 1);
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
            QStringLiteral("Plan &comptable (Grand livre)"));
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
  TLogoAppForm form;
  QStringList typed;
  int asked = 0;
  form.SetCompanyPasswordPrompt([&]() -> std::optional<QString> {
    if (asked >= typed.size()) return std::nullopt;
    return typed.value(asked++);
  });
  ASSERT_TRUE(form.FirstActivation());
  QMenu* companies = form.findChild<QMenu*>(QStringLiteral("Company1"));
  ASSERT_EQ(companies->actions().size(), 4);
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
            QStringLiteral("Plan &comptable (Grand livre)"));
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
    EXPECT_FALSE(desk->ChangeIcon(icon, QStringLiteral("Journal"), chosen));
    EXPECT_TRUE(icon->Glyph().isNull());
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
  // Insert in the grid runs the suppliers' maintenance (not built here).
  QTest::keyClick(desk->Grid(1), Qt::Key_Insert);
  EXPECT_EQ(messages_, QStringList{QStringLiteral("error loading option vendmaint  126")});
  EXPECT_EQ(desk->PanelTable(1)->RecordCount(), 2);
}

// The set-up program: a data folder, a user with listed rights, and a
// password that another user already has refused.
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
