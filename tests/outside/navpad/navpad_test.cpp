// The quick-link window (navpad): the options of the session's user, started
// through the desktop's launch path, in a library that a module keeps loaded
// until it ends.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "runtime/db/db_settings.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/link/application.h"
#include "runtime/settings/detached.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/exception.h"
#include "shell/core/user_table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/support/test_support.h"

namespace {

class QuickLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("HBTEST_QUICKLINK_REPORT", reportFile_.toLocal8Bit());
    link_ = SampleLinkSection();  // French, user "Marie Éthier", company 1
    link_.DataDir = dir_.path() + QLatin1Char('/');
    Database root(DbConfigFromSettings(), link_.DataDir);
    root.CreateTable(UserTableDef());
    TUserRights marie;
    marie.SetAllowed(0, 2, 8, true);  // acctchart
    marie.SetAllowed(1, 0, 1, true);  // salesrepmaint, a module outside this system
    TUserRights everything;
    everything.LoadRights(QByteArray(TUserRights::kBytes, '\xff'));
    AddUser(root, QStringLiteral("P1"), QStringLiteral("PAUL"), QStringLiteral("Paul"), everything);
    // An administrator who shares Marie's display name, first in key order:
    // the window goes by the session's user code, never by the name.
    AddUser(root, QStringLiteral("A1"), QStringLiteral("ADMIN"), link_.UserDisplayName, everything);
    AddUser(root, QStringLiteral("M1"), link_.UserCode, link_.UserDisplayName, marie);
  }

  static void AddUser(Database& root, const QString& password, const QString& code, const QString& name,
                      const TUserRights& rights) {
    Table users(root, QStringLiteral("user.db"));
    users.Open();
    users.Append();
    users.FieldByName(QStringLiteral("User_password")).SetAsString(password);
    users.FieldByName(QStringLiteral("User_code")).SetAsString(code);
    users.FieldByName(QStringLiteral("User_name")).SetAsString(name);
    users.FieldByName(QStringLiteral("User_security")).SetValue(rights.StoreRights());
    users.Post();
  }

  QStringList Reported(const QString& key) const {
    QStringList values;
    QFile f(reportFile_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (line.section(QLatin1Char('='), 0, 0) == key) values << line.section(QLatin1Char('='), 1);
    return values;
  }

  static bool NavpadMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libnavpad.so");
  }

  // Company 1 with the payables tables and two suppliers.
  void CreateCompany() {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("1"))));
    Database company(DbConfigFromSettings(), dir_.filePath(QStringLiteral("1")));
    CreatePayablesCompany(company);
  }

  static QWidget* QuickLinkWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("QuickLink")) return w;
    return nullptr;
  }

  // Events and deletions of the windows' last steps.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  static QStringList WindowCaptions() {
    QStringList captions;
    for (const QWidget* w : QApplication::topLevelWidgets()) captions << w->windowTitle();
    return captions;
  }

  QTemporaryDir dir_;
  QString reportFile_ = dir_.filePath(QStringLiteral("report.txt"));
  TLinkSection link_;
};

TEST_F(QuickLinkTest, ListsTheUsersOptionsAndStartsOneThroughTheLaunchPath) {
  link_.Parameter = QStringLiteral("acctchart");  // the option the module starts from the window
  const TPluginCallResult r = CallPlugin(ProgramDir(), QStringLiteral("hbtest_quicklink"), link_);
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();

  EXPECT_EQ(Reported(QStringLiteral("button_enabled")), QStringList{QStringLiteral("yes")});
  EXPECT_EQ(Reported(QStringLiteral("quicklink")), QStringList{QStringLiteral("-1")});
  EXPECT_EQ(Reported(QStringLiteral("navpad_handler")), QStringList{QStringLiteral("yes")});
  EXPECT_EQ(Reported(QStringLiteral("open")), QStringList{QStringLiteral("yes")});
  EXPECT_EQ(Reported(QStringLiteral("caption")), QStringList{QStringLiteral("Lien Rapide")});
  // Only what Marie's rights allow, in the order of the desktop's lists.
  EXPECT_EQ(Reported(QStringLiteral("option")), (QStringList{QStringLiteral("acctchart"), QStringLiteral("salesrepmaint")}));
  // Started with the module's record, Parameter as the launch path leaves it.
  EXPECT_EQ(Reported(QStringLiteral("launched")), QStringList{QStringLiteral("1")});
  EXPECT_EQ(Reported(QStringLiteral("launched_parameter")), QStringList{QString()});
  EXPECT_EQ(Reported(QStringLiteral("module_handler")), QStringList{QStringLiteral("after launch")});

  // The module ended with the window open: window and library are gone.
  EXPECT_FALSE(IsQuickLinkOpen());
  EXPECT_FALSE(WindowCaptions().contains(QStringLiteral("Lien Rapide")));
  EXPECT_FALSE(NavpadMapped());
  EXPECT_FALSE(HasApplicationExceptionHandler());

  // A second module starts afresh, in English this time.
  QFile::remove(reportFile_);
  link_.Language = 1;
  link_.LangCode = QStringLiteral("en");
  link_.Parameter.clear();
  ASSERT_EQ(CallPlugin(ProgramDir(), QStringLiteral("hbtest_quicklink"), link_).status, TPluginCallStatus::Done);
  EXPECT_EQ(Reported(QStringLiteral("caption")), QStringList{QStringLiteral("Quick Link")});
  EXPECT_EQ(Reported(QStringLiteral("launched")), QStringList{});
  EXPECT_FALSE(WindowCaptions().contains(QStringLiteral("Quick Link")));
  EXPECT_FALSE(NavpadMapped());
}

// The purchases entry launched by the loader as the desktop launches it: its
// own Quick Link button opens the window, an option runs from it, the window
// is closed and opened again, and the module ends with it open. Everything
// goes, and the process goes on.
TEST_F(QuickLinkTest, ARealModulesButtonOpensTheWindowAndEverythingEndsCleanly) {
  TModuleTestSurroundings surroundings(dir_.path(), QStringLiteral(HB_LANGUAGES));
  CreateCompany();
  QStringList shown;
  SetDialogHook([&](const TDialogRequest& r) {
    shown << r.Text;
    return TDialogAnswer{mbOK, {}};
  });
  const auto quickLinkWindow = &QuickLinkTest::QuickLinkWindow;
  const auto settle = &QuickLinkTest::Settle;
  QStringList steps;
  QString caption;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
    if (!form || !form->Activated() || !steps.isEmpty()) return;
    steps << QStringLiteral("activated");
    auto* button = form->findChild<QAbstractButton*>(QStringLiteral("QuickLink_btn"));
    button->click();
    settle();
    QWidget* window = quickLinkWindow();
    if (!window) return form->reject();
    steps << DetachedString(window->windowTitle());  // the library's text goes with the library
    auto* list = window->findChild<QListWidget*>(QStringLiteral("Options"));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String("acctchart")) {
        list->setCurrentRow(i);
        caption = DetachedString(list->item(i)->text());
      }
    window->findChild<QAbstractButton*>(QStringLiteral("Run_btn"))->click();
    settle();
    // An option of a module outside this system is reported as the desktop reports it.
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String("salesrepmaint")) list->setCurrentRow(i);
    window->findChild<QAbstractButton*>(QStringLiteral("Run_btn"))->click();
    settle();
    window->findChild<QAbstractButton*>(QStringLiteral("Close_btn"))->click();
    settle();
    steps << (quickLinkWindow() ? QStringLiteral("still open") : QStringLiteral("closed"));
    button->click();  // once more; the module then ends with the window open
    settle();
    steps << (quickLinkWindow() ? QStringLiteral("open again") : QStringLiteral("not open"));
    form->findChild<QAbstractButton*>(QStringLiteral("Exit_btn"))->click();
  });
  driver.start();

  TLinkSection link = link_;
  const TPluginCallResult r = CallPluginGuarded(QStringLiteral("buyentry"), link);
  SetDialogHook({});
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
  EXPECT_EQ(steps, (QStringList{QStringLiteral("activated"), QStringLiteral("Lien Rapide"), QStringLiteral("closed"),
                                QStringLiteral("open again")}));
  EXPECT_EQ(Reported(QStringLiteral("launched")), QStringList{QStringLiteral("1")});
  // Listed by its caption in the user's language, as the desktop lists it.
  EXPECT_EQ(caption, QStringLiteral("Liste des comptes (Grand livre)"));
  EXPECT_EQ(shown, QStringList{QStringLiteral("error loading option salesrepmaint  126")});
  EXPECT_EQ(quickLinkWindow(), nullptr);
  EXPECT_FALSE(NavpadMapped());
  EXPECT_FALSE(HasApplicationExceptionHandler());
  // The process goes on: the loader still launches modules.
  QFile::remove(reportFile_);
  EXPECT_EQ(CallPlugin(ProgramDir(), QStringLiteral("acctchart"), link).status, TPluginCallStatus::Done);
  EXPECT_EQ(Reported(QStringLiteral("launched")), QStringList{QStringLiteral("1")});
}

// The purchases entry started again from its own quick-link window: the
// inner run has objects of its own, and once it ends the outer one goes on
// with its own supplier, tables and field exits.
TEST_F(QuickLinkTest, AModuleStartedFromItsOwnWindowKeepsItsObjectsApart) {
  TModuleTestSurroundings surroundings(dir_.path(), QStringLiteral(HB_LANGUAGES));
  CreateCompany();
  QStringList shown;
  SetDialogHook([&](const TDialogRequest& r) {
    shown << r.Text;
    return TDialogAnswer{r.Buttons & mbYes ? mbYes : mbOK, {}};
  });
  const auto type = [](QWidget* form, const char* name, const QString& text, const char* next) {
    auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(text);
    form->findChild<QWidget*>(QLatin1String(next))->setFocus();
    QApplication::processEvents();
  };
  const auto supplierName = [](QWidget* form) {
    return DetachedString(form->findChild<QLabel*>(QStringLiteral("SupName_lbl"))->text());
  };
  QPointer<TModuleMainForm> outer;
  QPointer<TModuleMainForm> inner;
  QStringList steps;
  // The inner run, driven by a timer of its own while the outer one's slot
  // waits in the quick-link window's launch.
  QTimer innerDriver;
  innerDriver.setInterval(10);
  QObject::connect(&innerDriver, &QTimer::timeout, &innerDriver, [&] {
    auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
    if (!outer || !form || form == outer || !form->Activated() || inner) return;
    inner = form;
    QApplication::setActiveWindow(form);
    steps << QStringLiteral("inner started with supplier '%1'").arg(DetachedString(
                 form->findChild<QLineEdit*>(QStringLiteral("Hollenbydbedit1"))->text()));
    type(form, "Hollenbydbedit1", QStringLiteral("EURO"), "InvoiceNum");
    steps << QStringLiteral("inner: ") + supplierName(form);
    form->findChild<QAbstractButton*>(QStringLiteral("Exit_btn"))->click();
  });
  innerDriver.start();
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
    if (!form || !form->Activated() || outer) return;
    outer = form;
    QApplication::setActiveWindow(form);
    type(form, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    steps << QStringLiteral("outer: ") + supplierName(form);
    form->findChild<QAbstractButton*>(QStringLiteral("QuickLink_btn"))->click();
    Settle();
    QWidget* window = QuickLinkWindow();
    if (!window) return form->reject();
    auto* list = window->findChild<QListWidget*>(QStringLiteral("Options"));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String("buyentry")) list->setCurrentRow(i);
    window->findChild<QAbstractButton*>(QStringLiteral("Run_btn"))->click();  // returns when the inner run ends
    Settle();
    steps << (inner ? QStringLiteral("inner still there") : QStringLiteral("inner gone"));
    QApplication::setActiveWindow(form);
    // The outer run's own tables and field exits.
    type(form, "Hollenbydbedit1", QStringLiteral("EURO"), "InvoiceNum");
    steps << QStringLiteral("outer again: ") + supplierName(form);
    type(form, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    steps << QStringLiteral("outer again: ") + supplierName(form);
    form->findChild<QAbstractButton*>(QStringLiteral("Exit_btn"))->click();
  });
  driver.start();

  TLinkSection link = link_;
  link.UserCode = QStringLiteral("PAUL");  // every right, purchases included
  link.Language = 1;
  link.LangCode = QStringLiteral("en");
  const TPluginCallResult r = CallPluginGuarded(QStringLiteral("buyentry"), link);
  SetDialogHook({});
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
  EXPECT_EQ(steps, (QStringList{QStringLiteral("outer: Acme Supplies"), QStringLiteral("inner started with supplier ''"),
                                QStringLiteral("inner: Euro Parts"), QStringLiteral("inner gone"),
                                QStringLiteral("outer again: Euro Parts"), QStringLiteral("outer again: Acme Supplies")}));
  // Each run asked once before leaving its own typed document.
  EXPECT_EQ(shown, QStringList(2, QStringLiteral("A document is being entered. Leave and drop it?")));
  EXPECT_FALSE(outer);
  EXPECT_FALSE(NavpadMapped());
  EXPECT_FALSE(HasApplicationExceptionHandler());
  // The process goes on: the module starts afresh.
  EXPECT_EQ(CallPlugin(ProgramDir(), QStringLiteral("acctchart"), link).status, TPluginCallStatus::Done);
}

TEST_F(QuickLinkTest, OnlyAModuleCanKeepTheWindowsLibrary) {
  EXPECT_THROW(CallQuickLink(link_), Exception);
  EXPECT_FALSE(NavpadMapped());
}

}  // namespace
