// The main-form base through the sample module, launched by the loader
// offscreen: translation, status bar, navigation, edits through the
// controls, and the exception handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/version.h"
#include "runtime/link/plugin_loader.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"
#include "tests/support/test_support.h"

namespace {

// What the error form showed.
struct TShownError {
  // Runs the sample module through the plugin loader in a temporary data folder and drives its
  // main form from timers. It covers translation, the status bar, Enter movement, navigator edits,
  // rollback on exit, the exception handler, reconnects after a server restart and the quick-link
  // button. SetUp builds the surroundings, the runtime's language tables, the sample tables and
  // the link section. Launch runs the module while one timer calls the test's act once, and
  // another records and accepts each error form into shown_. Stored reads a field back through its
  // own table after the module has closed.
  QString category;
  QString code;
  QString message;
  QString title;    // the form's caption
  QString outcome;  // what the form says follows, in the module's language
};

class SampleModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    surroundings_ = std::make_unique<TModuleTestSurroundings>(dir_.path(), QStringLiteral(HB_SAMPLE_LANGUAGES));
    {  // the runtime's own forms (error form) as shipped
      // The braces close the languages database as soon as its tables are loaded.
      Database languages(TDbConfig{}, LanguagesFolder());
      LoadLanguageTables(QStringLiteral(HB_LANGUAGES_SOURCE), languages);
    }
    // The company folder must exist before a Database is opened in it.
    ASSERT_TRUE(QDir().mkpath(CompanyFolder()));
    db_ = std::make_unique<Database>(TDbConfig{}, CompanyFolder());
    CreateSampleTables(*db_);
    link_ = SampleLinkSection();
    // DataDir ends in a slash and CompanyCode is "1", so together they point at data/1, the same
    // folder as CompanyFolder().
    link_.DataDir = dir_.path() + QStringLiteral("/data/");
    link_.CompanyCode = QStringLiteral("1");
  }

  void TearDown() override {
    surroundings_.reset();
    // Clearing the hook matters because test hooks capture locals by reference, and those locals
    // are gone once the test ends.
    SetDialogHook({});
  }

  QString CompanyFolder() const { return dir_.path() + QStringLiteral("/data/1"); }

  static void CreateSampleTables(Database& db) {
    db.CreateTable({QStringLiteral("items"),
                      {{QStringLiteral("Code"), TFieldType::Text, 10},
                       {QStringLiteral("Name"), TFieldType::Text, 30},
                       {QStringLiteral("Price"), TFieldType::Money},
                       {QStringLiteral("Since"), TFieldType::Date},
                       {QStringLiteral("Active"), TFieldType::Logical},
                       {QStringLiteral("Kind"), TFieldType::Text, 10},
                       {QStringLiteral("Colour"), TFieldType::Text, 10},
                       {QStringLiteral("Curr"), TFieldType::Long},
                       {QStringLiteral("Notes"), TFieldType::Memo}},
                      {QStringLiteral("Code")},
                      {}});
    db.CreateTable({QStringLiteral("currencies"),
                      {{QStringLiteral("CurrKey"), TFieldType::Long}, {QStringLiteral("CurrName"), TFieldType::Text, 20}},
                      {QStringLiteral("CurrKey")},
                      {}});
    Table items(db, QStringLiteral("items"));
    items.Open();
    // Three rows, A1, B2 and C3, each named "Name " plus its code and of kind "Debit"; the tests
    // reach A1 first and the navigator's Next steps to B2 and C3.
    for (const char* code : {"A1", "B2", "C3"}) {
      items.Append();
      items.FieldByName("Code").SetAsString(QString::fromLatin1(code));
      items.FieldByName("Name").SetAsString(QStringLiteral("Name ") + QString::fromLatin1(code));
      items.FieldByName("Kind").SetAsString(QStringLiteral("Debit"));
      items.Post();
    }
  }

  QString Stored(const QString& code, const char* field) {
    Table t(*db_, QStringLiteral("items"));
    t.Open();
    // A row that is not found reads as "<missing>", so a lost row fails the comparison instead of
    // looking like an empty field.
    return t.FindKey({code}) ? t.FieldByName(QLatin1String(field)).AsString() : QStringLiteral("<missing>");
  }

  // Launches the sample module; `act` runs once its main form is active
  // and set up. Error forms are read and closed; the module is closed after
  // `act` unless it closed itself.
  TPluginCallResult Launch(const std::function<void(TModuleMainForm*)>& act) {
    bool acted = false;
    QTimer driver;
    driver.setInterval(10);
    // A timer is not run again while its slot runs: the error form, shown
    // from inside `act`, is closed by a timer of its own.
    QTimer errors;
    errors.setInterval(10);
    QObject::connect(&errors, &QTimer::timeout, &errors, [&] {
      // The error form is shown modally, so it is found as the active modal widget and read
      // through its named children before it is accepted.
      if (auto* error = qobject_cast<TErrorForm*>(QApplication::activeModalWidget())) {
        shown_.push_back({error->findChild<QLabel*>("ErrCat")->text(), error->findChild<QLabel*>("ErrCode")->text(),
                          error->findChild<QPlainTextEdit*>("ErrMess")->toPlainText(), error->windowTitle(),
                          error->findChild<QLabel*>("StaticText2")->text()});
        error->accept();
      }
    });
    errors.start();
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* form = qobject_cast<TModuleMainForm*>(modal);
      // The driver waits until the modal main form reports Activated, and the acted flag makes act
      // run only once per launch.
      if (!form || !form->Activated() || acted) return;
      acted = true;
      act(form);
      // The form is rejected after act unless it already closed or keepOpen_ is set; keepOpen_
      // lets a test check whether the module closed itself.
      if (form->isVisible() && !keepOpen_) form->reject();
    });
    driver.start();
    // A copy is passed, so whatever the call does with its argument leaves link_ as the test set
    // it.
    TLinkSection link = link_;
    // Both timers fire while this call runs the module, and their slots act on the module's
    // windows from inside it.
    return CallPluginGuarded(QStringLiteral("hbsample"), link);
  }

  // The module's data on a cluster of the test's own (its settings, its
  // language tables, the sample tables); returns its configuration.
  TDbConfig UseCluster(const TPrivatePgCluster& cluster) {
    const TDbConfig pg = cluster.Config();
    // The settings are written first so that the module's sessions reach the private cluster.
    WritePgSettings(pg);
    {
      Database languages(pg, LanguagesFolder());
      // The cluster gets both the sample module's and the runtime's language tables, as the
      // file-based setup in SetUp does.
      LoadLanguageTables(QStringLiteral(HB_SAMPLE_LANGUAGES), languages);
      LoadLanguageTables(QStringLiteral(HB_LANGUAGES_SOURCE), languages);
    }
    // db_ now points at the cluster and gets its own copy of the sample tables, so Stored reads
    // what the module wrote there.
    db_ = std::make_unique<Database>(pg, CompanyFolder());
    CreateSampleTables(*db_);
    return pg;
  }

  template <class T>
  static T* Child(TModuleMainForm* form, const char* name) {
    T* w = form->findChild<T*>(QLatin1String(name));
    // EXPECT rather than ASSERT, so a missing child is reported by name and the caller gets null.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QTemporaryDir dir_;
  std::unique_ptr<TModuleTestSurroundings> surroundings_;
  std::unique_ptr<Database> db_;
  TLinkSection link_;
  std::vector<TShownError> shown_;
  bool keepOpen_ = false;
};

TEST_F(SampleModuleTest, TranslatedIntoEitherLanguageWithItsStatusBar) {
  struct Seen {
    QString title, exit, exitHint, label, gridTitle, navigatorHint, message0, message1, combo;
    QStringList panels;
  };
  // Each call sets the language on link_ and launches the module again, collecting every text
  // inside act while the form is open.
  const auto seen = [&](int language, const char* code) {
    link_.Language = language;
    link_.LangCode = QLatin1String(code);
    Seen s;
    Launch([&](TModuleMainForm* f) {
      s.title = f->windowTitle();
      s.exit = Child<QPushButton>(f, "Exit_btn")->text();
      s.exitHint = Child<QPushButton>(f, "Exit_btn")->toolTip();
      s.label = Child<QLabel>(f, "Label1")->text();
      // Column 1 of the grid's model carries the name column's title.
      s.gridTitle = Child<THollenbyDBGrid>(f, "DBGrid1")->model()->headerData(1, Qt::Horizontal).toString();
      s.navigatorHint = Child<TDBNavigator>(f, "DBNavigator1")->Button(nbPrior)->toolTip();
      s.message0 = f->MessageLine(0);
      s.message1 = f->MessageLine(1);
      auto* combo = Child<QComboBox>(f, "Kind_cmb");
      s.combo = combo->itemText(0) + QLatin1Char('|') + combo->itemText(1);
      auto* bar = Child<TStatusBar>(f, "StatusBar1");
      for (int i = 0; i < bar->PanelCount(); ++i) s.panels << bar->PanelText(i);
    });
    return s;
  };
  // The version panel must show the library's file version, so it is read from the built library
  // and must not be empty.
  const QString version = GetFileVersion(LibraryPath(ProgramDir(), QStringLiteral("hbsample")));
  ASSERT_FALSE(version.isEmpty());

  const Seen fr = seen(2, "fr");
  EXPECT_EQ(fr.title, QStringLiteral("Articles"));
  EXPECT_EQ(fr.exit, QStringLiteral("&Quitter"));
  EXPECT_EQ(fr.exitHint, QStringLiteral("Fermer la fenêtre"));
  EXPECT_EQ(fr.label, QStringLiteral("Article"));
  EXPECT_EQ(fr.gridTitle, QStringLiteral("Nom"));
  EXPECT_EQ(fr.navigatorHint, QStringLiteral("Fiche précédente"));
  EXPECT_EQ(fr.message0, QStringLiteral("L'article n'existe pas."));
  EXPECT_EQ(fr.message1, QStringLiteral("Supprimer cet article ?"));
  EXPECT_EQ(fr.combo, QStringLiteral("Achat|Débit"));
  // Three panels in order: company, user and version; they are not translated, since the French
  // session shows English captions.
  EXPECT_EQ(fr.panels, (QStringList{QStringLiteral("Company: 1-Distribution Nord"), QStringLiteral("User: Marie Éthier"),
                                    QStringLiteral("Version ") + version}));

  const Seen en = seen(1, "en");
  EXPECT_EQ(en.title, QStringLiteral("Items"));
  EXPECT_EQ(en.exit, QStringLiteral("E&xit"));
  EXPECT_EQ(en.gridTitle, QStringLiteral("Name"));
  EXPECT_EQ(en.message1, QStringLiteral("Delete this item?"));
  EXPECT_EQ(en.combo, QStringLiteral("Purchase|Debit"));

  // A language code that is not two letters gives English.
  EXPECT_EQ(seen(3, "x").title, QStringLiteral("Items"));
  // No error form showed in any of the three launches.
  EXPECT_TRUE(shown_.empty());
}

TEST_F(SampleModuleTest, EnterMovesToTheNextEditAndWrapsButNotAfterAnError) {
  QStringList focus;
  Launch([&](TModuleMainForm* f) {
    Child<QWidget>(f, "Code_edt")->setFocus();
    const auto press = [&] {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      focus << QApplication::focusWidget()->objectName();
    };
    // Return from Code_edt goes to Name_edt and then to Price_edt; Up goes back to Name_edt; with
    // SkipNextNavigation set, the next Return leaves the focus there, and the one after moves on
    // to Price_edt.
    press();
    press();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    focus << QApplication::focusWidget()->objectName();
    f->SkipNextNavigation = true;  // as the handler leaves it
    press();
    press();
  });
  EXPECT_EQ(focus, (QStringList{"Name_edt", "Price_edt", "Name_edt", "Name_edt", "Price_edt"}));
}

TEST_F(SampleModuleTest, AnEditThroughTheControlsIsPostedOrCancelled) {
  Launch([&](TModuleMainForm* f) {
    auto* nav = Child<TDBNavigator>(f, "DBNavigator1");
    // Next moves from A1 to B2, whose name the edit then shows.
    nav->BtnClick(nbNext);
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    EXPECT_EQ(name->text(), QStringLiteral("Name B2"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Washer"));
    auto* price = Child<THollenbyDBEdit>(f, "Price_edt");
    price->setFocus();
    price->selectAll();
    // An amount typed with a trailing minus, "7.25-", is stored as "-7.25".
    QTest::keyClicks(price, QStringLiteral("7.25-"));
    Child<QCheckBox>(f, "Active_chk")->click();
    // One Post saves the name, the price and the check box together.
    nav->Button(nbPost)->click();

    nav->BtnClick(nbNext);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Gone"));
    // Cancel throws away the typed "Gone" and the edit shows C3's stored name again.
    nav->Button(nbCancel)->click();
    EXPECT_EQ(name->text(), QStringLiteral("Name C3"));
  });
  EXPECT_EQ(Stored(QStringLiteral("B2"), "Name"), QStringLiteral("Washer"));
  EXPECT_EQ(Stored(QStringLiteral("B2"), "Price"), QStringLiteral("-7.25"));
  EXPECT_EQ(Stored(QStringLiteral("B2"), "Active"), QStringLiteral("True"));
  EXPECT_EQ(Stored(QStringLiteral("C3"), "Name"), QStringLiteral("Name C3"));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(SampleModuleTest, ExitRollsBackTheOpenTransactionAndClosesTheTables) {
  bool closed = false;
  Launch([&](TModuleMainForm* f) {
    TModuleData* dm = f->DataModules().value(0);
    ASSERT_NE(dm, nullptr);
    // The transaction is started before any edit, so the Post below goes into it, and the exit is
    // what undoes it.
    dm->Db()->StartTransaction();
    auto* nav = Child<TDBNavigator>(f, "DBNavigator1");
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Posted then rolled back"));
    nav->BtnClick(nbPost);
    nav->BtnClick(nbNext);
    // B2 is left in edit with text that is never posted when the Exit button is pressed.
    QTest::keyClicks(name, QStringLiteral(" left in edit"));
    Child<QPushButton>(f, "Exit_btn")->click();
    // Checked inside act, while the form and the data module can still be queried.
    closed = !f->isVisible() && !dm->Connected();
  });
  EXPECT_TRUE(closed);
  // A1's posted change went with the rollback and B2's pending edit was dropped, so both keep
  // their original names.
  EXPECT_EQ(Stored(QStringLiteral("A1"), "Name"), QStringLiteral("Name A1"));
  EXPECT_EQ(Stored(QStringLiteral("B2"), "Name"), QStringLiteral("Name B2"));
}

TEST_F(SampleModuleTest, AnEngineErrorShowsTheErrorFormAndARecordLockClosesWithoutAMessage) {
  // With keepOpen_ set, the driver never rejects the form, so closedItself shows what the handler
  // did.
  keepOpen_ = true;
  bool closedItself = false;
  int statusAtEntry = -1;
  const TPluginCallResult r = Launch([&](TModuleMainForm* f) {
    statusAtEntry = GetErrorStatus();  // the module's error form exists from its entry
    // A key-violation engine error goes to the handler as it would from inside the module.
    HandleApplicationException(std::make_exception_ptr(EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation."))));
    closedItself = !f->isVisible();
  });
  EXPECT_EQ(r.status, TPluginCallStatus::Done);
  EXPECT_TRUE(closedItself);
  // The status at entry is 2 and drops to 0 once the module ends.
  EXPECT_EQ(statusAtEntry, 2);
  EXPECT_EQ(GetErrorStatus(), 0);  // and goes with the module
  ASSERT_EQ(shown_.size(), 1u);
  // The form shows the error's category as its high byte and its code as its low byte.
  EXPECT_EQ(shown_[0].category, QString::number(kDbKeyViolation >> 8));
  EXPECT_EQ(shown_[0].code, QString::number(kDbKeyViolation & 0xFF));
  EXPECT_EQ(shown_[0].message, QStringLiteral("Key violation."));
  // In the module's language (the sample runs in French).
  EXPECT_EQ(shown_[0].title, QStringLiteral("Erreur"));
  EXPECT_EQ(shown_[0].outcome, QStringLiteral("Cette fenêtre va se fermer ; le bureau reste ouvert."));

  // Another session holds the record that the user starts to change.
  shown_.clear();
  // The fixture's own session puts the first record, A1, in edit, so the module's edit of that
  // record meets the lock.
  Table held(*db_, QStringLiteral("items"));
  held.Open();
  held.Edit();
  closedItself = false;
  Launch([&](TModuleMainForm* f) {
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    name->setFocus();
    // Typing one character starts the edit of A1; meeting the lock closes the module without an
    // error form.
    QTest::keyClicks(name, QStringLiteral("x"));
    closedItself = !f->isVisible();
  });
  // The lock is released before A1 is read back, which still shows its original name.
  held.Cancel();
  EXPECT_TRUE(closedItself);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Stored(QStringLiteral("A1"), "Name"), QStringLiteral("Name A1"));

  // Anything else is dropped and the module stays open.
  keepOpen_ = false;
  Launch([&](TModuleMainForm* f) {
    // EAbandon shows no form and leaves the module open, but sets SkipNextNavigation.
    HandleApplicationException(std::make_exception_ptr(EAbandon()));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->SkipNextNavigation);
  });
  EXPECT_TRUE(shown_.empty());
}

// The server restarts under the open module (a cluster of the test's own):
// the next edit meets the lost connection, the user is asked Retry or
// Close, Retry reconnects the desktop's session and the module, and the
// module goes on working; Close ends the module, nothing else.
TEST_F(SampleModuleTest, ServerRestartUnderTheOpenModuleRetryReconnectsAndCloseEndsOnlyTheModule) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig pg = UseCluster(cluster);
  int sessionSteps = 0;
  // SetSessionReconnect hands back the previous step, which is put back at the end of the test.
  const TReconnectStep oldSession = SetSessionReconnect([&] { ++sessionSteps; });
  QStringList asked;
  int answer = mbRetry;
  SetDialogHook([&](const TDialogRequest& r) {
    asked << r.Text;
    TDialogAnswer a;
    // Only the question that offers Retry gets the test's answer; any other dialog is answered OK.
    a.Button = (r.Buttons & mbRetry) ? answer : mbOK;
    return a;
  });
  keepOpen_ = true;
  bool open = false;
  Launch([&](TModuleMainForm* f) {
    // The restart happens inside act, so the module's open connection is the one that gets lost.
    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));  // the edit meets the lost connection
    // After Retry the module is still open.
    open = f->isVisible();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Bolt"));
    // Once reconnected, this Post writes "Bolt" to A1, the record the edit shows.
    Child<TDBNavigator>(f, "DBNavigator1")->Button(nbPost)->click();
  });
  EXPECT_TRUE(open);
  // Retry ran the desktop session's reconnect step exactly once, and exactly one question was
  // asked.
  EXPECT_EQ(sessionSteps, 1);
  ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("La connexion au serveur de base de données a été perdue.")))
      << asked[0].toStdString();  // the session is in French
  EXPECT_TRUE(shown_.empty());
  db_ = std::make_unique<Database>(pg, CompanyFolder());  // the test's own session went with the restart
  EXPECT_EQ(Stored(QStringLiteral("A1"), "Name"), QStringLiteral("Bolt"));

  // Close: the module ends cleanly, without the error form.
  answer = mbClose;
  asked.clear();
  bool closed = false;
  // A second restart, answered Close this time: the call still ends as Done and no error form
  // appears.
  const TPluginCallResult r = Launch([&](TModuleMainForm* f) {
    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    closed = !f->isVisible();
  });
  EXPECT_EQ(r.status, TPluginCallStatus::Done);
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(shown_.empty());
  SetSessionReconnect(oldSession);
  // db_ is released before the cluster, which was declared earlier, goes away.
  db_.reset();
}

// The server restarts under the open module: the grid, the controls and
// every source that asks while the notice is open meet the same loss, and
// one notice answers them all (the views repaint and the user presses keys
// meanwhile, as under a real notice). After Retry the grid shows every row
// again, and the controls show the grid's current record.
TEST_F(SampleModuleTest, ServerRestartUnderAGridIsOneNoticeAndTheRightRowsAfterRetry) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  UseCluster(cluster);
  QStringList asked;
  std::function<void()> underTheNotice;
  SetDialogHook([&](const TDialogRequest& r) {
    asked << r.Text;
    // std::exchange empties underTheNotice before calling it, so the activity it starts inside the
    // hook cannot start it a second time.
    if (underTheNotice) std::exchange(underTheNotice, {})();
    return TDialogAnswer{mbRetry};
  });
  QStringList rows;
  QString current, shown;
  const TPluginCallResult r = Launch([&](TModuleMainForm* f) {
    auto* grid = Child<THollenbyDBGrid>(f, "DBGrid1");
    auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
    grid->setFocus();
    // Events are processed so the grid is loaded and painted before the server goes away.
    QApplication::processEvents();
    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    auto* refresh = Child<TDBNavigator>(f, "DBNavigator1")->Button(nbRefresh);
    underTheNotice = [&] {
      // Three rounds of repaint, Refresh and Down, then typing in the name edit, all while the
      // notice is still open; every one of them meets the same lost connection.
      for (int i = 0; i < 3; ++i) {
        grid->viewport()->repaint();
        refresh->click();
        QTest::keyClick(grid, Qt::Key_Down);
        QApplication::processEvents();
      }
      QTest::keyClicks(name, QStringLiteral("yz"));
    };
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));  // meets the loss
    QApplication::processEvents();
    // Events queued while the notice was open are run before the grid and the controls are read.
    QApplication::processEvents();
    rows = GridColumn(f, "DBGrid1", 0);
    // Column 0 of the grid's current row is the current record's code, and the name text must be
    // "Name " plus that code.
    current = grid->model()->index(grid->currentIndex().row(), 0).data().toString();
    shown = Child<TDBText>(f, "Name_txt")->text();
  });
  EXPECT_EQ(r.status, TPluginCallStatus::Done);
  // One notice answered every source that met the loss.
  EXPECT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(rows, (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
  EXPECT_FALSE(current.isEmpty());
  EXPECT_EQ(shown, QStringLiteral("Name ") + current);
  EXPECT_TRUE(shown_.empty());
  db_.reset();
}

// An edit typed before the server restarted, while another station saved
// the same record: after Retry the user is told in the session's language,
// the record shows the other station's values, and the typed ones are
// offered again: Yes puts them back in the edit for the user to post, No
// keeps the other station's.
TEST_F(SampleModuleTest, AnEditThatAnotherStationChangedMeanwhileIsToldAndOffered) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  const TDbConfig pg = UseCluster(cluster);
  struct Case {
    int language;
    const char* code;
    int answer;
    const char* told;  // the start of the question
    const char* shownAfter;
    const char* stored;
  };
  // English answers Yes, which puts "Bolt" back in the edit, leaves the record in edit and lets
  // the last Post store it; French answers No, which keeps the other station's "Peer" and leaves
  // the record in browse.
  const Case cases[] = {
      {1, "en", mbYes, "While the connection was lost, another user changed", "Bolt", "Bolt"},
      {2, "fr", mbNo, "Pendant la perte de connexion, un autre utilisateur a modifié", "Peer", "Peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    link_.Language = c.language;
    link_.LangCode = QLatin1String(c.code);
    QStringList asked;
    SetDialogHook([&](const TDialogRequest& r) {
      asked << r.Text;
      // The lost-connection question offers Retry and is retried; the question about the other
      // station's change gets the case's answer.
      return TDialogAnswer{(r.Buttons & mbRetry) ? mbRetry : c.answer};
    });
    QString shownAfter, stateAfter;
    Launch([&](TModuleMainForm* f) {
      auto* name = Child<THollenbyDBEdit>(f, "Name_edt");
      name->setFocus();
      name->selectAll();
      // Typing puts A1 in edit and locks it before the server restarts.
      QTest::keyClicks(name, QStringLiteral("Bolt"));  // A1 in edit, locked
      ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
      {  // the other station saves A1 meanwhile
        Database peer(pg, CompanyFolder());
        Table t(peer, QStringLiteral("items"));
        t.Open();
        ASSERT_TRUE(t.FindKey({QStringLiteral("A1")}));
        t.Edit();
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Peer"));
        t.Post();
      }
      // This Post meets the lost connection; after Retry the module finds that A1 changed and asks
      // about the typed values.
      Child<TDBNavigator>(f, "DBNavigator1")->Button(nbPost)->click();  // meets the loss
      QApplication::processEvents();
      shownAfter = name->text();
      // An enabled Post button stands for edit state and a disabled one for browse.
      stateAfter = Child<TDBNavigator>(f, "DBNavigator1")->Button(nbPost)->isEnabled() ? QStringLiteral("edit")
                                                                                         : QStringLiteral("browse");
      // In edit state this Post stores the typed "Bolt"; in browse the disabled button does
      // nothing and "Peer" stays stored.
      Child<TDBNavigator>(f, "DBNavigator1")->Button(nbPost)->click();
    });
    // Two questions: first the lost connection, then the other station's change, which must name
    // the Name field.
    ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asked[1].startsWith(QString::fromUtf8(c.told))) << asked[1].toStdString();
    EXPECT_TRUE(asked[1].contains(QStringLiteral("Name"))) << asked[1].toStdString();
    EXPECT_EQ(shownAfter, QString::fromUtf8(c.shownAfter));
    EXPECT_EQ(stateAfter, c.answer == mbYes ? QStringLiteral("edit") : QStringLiteral("browse"));
    // A fresh session, since the earlier one went with the restart.
    db_ = std::make_unique<Database>(pg, CompanyFolder());
    EXPECT_EQ(Stored(QStringLiteral("A1"), "Name"), QString::fromUtf8(c.stored));
    EXPECT_TRUE(shown_.empty());
  }
  db_.reset();
}

TEST_F(SampleModuleTest, TheQuickLinkButtonStartsDisabledWhileAQuickLinkWindowIsOpen) {
  bool enabled = true;
  // With no quick-link window open, the button starts enabled.
  Launch([&](TModuleMainForm* f) { enabled = Child<QToolButton>(f, "QuickLink_btn")->isEnabled(); });
  EXPECT_TRUE(enabled);
  QWidget quickLink;
  // The exact caption that IsQuickLinkOpen looks for, shown, so the second launch starts with the
  // button disabled.
  quickLink.setWindowTitle(QStringLiteral("Lien Rapide"));
  quickLink.show();
  Launch([&](TModuleMainForm* f) {
    enabled = Child<QToolButton>(f, "QuickLink_btn")->isEnabled();
    // The call is the quick-link library's; the handler is the module's again afterwards.
    int calls = 0;
    f->SetQuickLinkCall([&](const TLinkSection& link) {
      ++calls;
      EXPECT_EQ(link.CompanyCode, QStringLiteral("1"));
      // The quick-link call installs a handler of its own; the EAbandon below still sets
      // SkipNextNavigation, which shows the module's handler is back in place.
      SetApplicationExceptionHandler([](const std::exception_ptr&) {});
      return 0;
    });
    f->QuickLinkClick();
    EXPECT_EQ(calls, 1);
    HandleApplicationException(std::make_exception_ptr(EAbandon()));
    EXPECT_TRUE(f->SkipNextNavigation);
  });
  EXPECT_FALSE(enabled);
}

TEST(MainFormValues, FoldersAndTheCompanyFallback) {
  const struct {
    const char* in;
    const char* out;
  } folders[] = {{"e:\\Dunmarl\\data", "/Dunmarl/data"}, {"/srv/data/", "/srv/data/"}, {"C:", "/"}, {"rel\\x", "rel/x"}};
  for (const auto& c : folders) EXPECT_EQ(NativeFolder(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

  QTemporaryDir dir;
  const QByteArray saved = qgetenv("HOLLENBY_SETTINGS");
  // The settings point at a file not yet present in a fresh temporary folder, and the empty link
  // is filled with company "1" and default data and program folders.
  qputenv("HOLLENBY_SETTINGS", (dir.path() + QStringLiteral("/s.ini")).toLocal8Bit());
  TLinkSection link;
  EXPECT_TRUE(ApplyCompanyFallback(link));
  EXPECT_EQ(link.CompanyCode, QStringLiteral("1"));
  EXPECT_EQ(link.DataDir, QStringLiteral("e:\\Dunmarl\\data"));
  EXPECT_EQ(link.ProgDir, QStringLiteral("e:\\Dunmarl\\bin"));
  // The company code is appended straight to the native data folder, "data" plus "1" giving
  // "data1"; false leaves the code off.
  EXPECT_EQ(ModuleDatabaseFolder(link), QStringLiteral("/Dunmarl/data1"));
  EXPECT_EQ(ModuleDatabaseFolder(link, false), QStringLiteral("/Dunmarl/data"));
  link.CompanyCode = QStringLiteral("7");
  // A link that already has a company code is left alone, and the call returns false.
  EXPECT_FALSE(ApplyCompanyFallback(link));
  EXPECT_EQ(link.CompanyCode, QStringLiteral("7"));
  qputenv("HOLLENBY_SETTINGS", saved);

  // Standard and ThroughExit both enter through the main form, Empty maps to Empty, and
  // QuickLinkOnly has no entry handler.
  EXPECT_EQ(EntryHandlerOf(TModuleHandler::Standard), TEntryHandler::MainForm);
  EXPECT_EQ(EntryHandlerOf(TModuleHandler::ThroughExit), TEntryHandler::MainForm);
  EXPECT_EQ(EntryHandlerOf(TModuleHandler::Empty), TEntryHandler::Empty);
  EXPECT_EQ(EntryHandlerOf(TModuleHandler::QuickLinkOnly), TEntryHandler::None);
}

}  // namespace
