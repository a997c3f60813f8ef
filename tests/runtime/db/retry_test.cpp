// The error form, the retry patterns built on it, the lock wait, the guarded
// table opening and index creation, the per-session work tables, and two
// processes contending for one record.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "runtime/db/query.h"
#include "runtime/db/work_table.h"
#include "runtime/forms/db_retry.h"
#include "runtime/forms/connection_lost.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

using CountingWait = TTestWait;

// Answers each modal dialog that opens while it lives: records its texts
// and closes it.
class ModalAnswerer {
 public:
  // A modal dialog runs its own event loop, so this 5 ms timer still fires while a dialog blocks
  // the code under test, and each tick answers whatever is modal at that moment.
  ModalAnswerer() {
    timer_.setInterval(5);
    // The timer itself is the slot's context object, so the slot cannot run once the timer has
    // been destroyed along with the answerer.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      // Between dialogs nothing is modal and the tick does nothing.
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      // A message box adds its text to texts and is accepted.
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        texts << box->text();
        box->accept();
      } else if (auto* form = qobject_cast<TErrorForm*>(w)) {
        // An error form adds its outcome line to outcomes and "category|code|message" to texts,
        // then is closed by its Button1; the tests compare these joined strings whole.
        outcomes << form->findChild<QLabel*>(QStringLiteral("StaticText2"))->text();
        texts << form->findChild<QLabel*>(QStringLiteral("ErrCat"))->text() + QLatin1Char('|') +
                     form->findChild<QLabel*>(QStringLiteral("ErrCode"))->text() + QLatin1Char('|') +
                     form->findChild<QPlainTextEdit*>(QStringLiteral("ErrMess"))->toPlainText();
        form->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
      }
    });
    timer_.start();
  }
  // One entry per dialog answered, in the order the dialogs appeared.
  QStringList texts;
  QStringList outcomes;  // what the error form says follows

 private:
  // Declared after the lists, so it is destroyed before them and no tick can append to a list that
  // is already gone.
  QTimer timer_;
};

// Each case throws into an exception_ptr and is described; a record lock and an abandon get kinds
// of their own with empty texts, while a key violation, a table lock and a non-database exception
// are shown, the last with the placeholder category and code and its what() text.
TEST(DbErrorForm, DescribesEngineErrorsByCategoryAndSubCodeAndOthersAsUnknown) {
  struct Case {
    std::exception_ptr e;
    TDBErrorDisplay::Kind kind;
    QString category, code, message;
  };
  const Case cases[] = {
      {std::make_exception_ptr(EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation."))), TDBErrorDisplay::Show,
       QStringLiteral("38"), QStringLiteral("1"), QStringLiteral("Key violation.")},
      {std::make_exception_ptr(EDBEngineError(kDbTableLocked, QStringLiteral("busy"))), TDBErrorDisplay::Show,
       QStringLiteral("40"), QStringLiteral("3"), QStringLiteral("busy")},
      {std::make_exception_ptr(EDBEngineError(kDbRecordLocked, QStringLiteral("locked"))), TDBErrorDisplay::RecordLocked,
       {}, {}, {}},
      {std::make_exception_ptr(EAbandon()), TDBErrorDisplay::Abandoned, {}, {}, {}},
      {std::make_exception_ptr(std::runtime_error("disk full")), TDBErrorDisplay::Show, QStringLiteral("xxxxx"),
       QStringLiteral("xxxxx"), QStringLiteral("disk full")},
  };
  // Each part of the description is checked on its own, so a failure names the part that differs.
  for (const Case& c : cases) {
    const TDBErrorDisplay d = DescribeDBError(c.e);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.category, c.category);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.message, c.message);
  }
  // An error that carries two entries, with the record lock last.
  const EDBEngineError list({{kDbBackendError, QStringLiteral("first")}, {kDbRecordLocked, QStringLiteral("last")}});
  // 0x28 is 40, and 40 × 256 + 1 = 10241, so the code and the two parts checked next agree.
  EXPECT_EQ(list.LastCode(), 10241);
  EXPECT_EQ(list.LastError().Category(), 0x28);
  EXPECT_EQ(list.LastError().SubCode(), 1);
  EXPECT_EQ(list.ErrorCount(), 2);
  // DBErrorCode gives, from an exception_ptr, the same code that LastCode gives from the object.
  EXPECT_EQ(DBErrorCode(std::make_exception_ptr(list)), 10241);
}

TEST(DbErrorForm, RetryLoopRunsUntilTheFirstSuccessAndShowsOtherErrorsOnce) {
  // With no error form set the status is 0; assigning the global ErrorForm makes it 2, and it
  // reads 1 while a retry waits.
  EXPECT_EQ(GetErrorStatus(), 0);  // no error form yet
  TErrorForm form;
  // A global: the end of this test sets it back to nullptr, and the next test asserts that before
  // it starts.
  ErrorForm = &form;
  EXPECT_EQ(GetErrorStatus(), 2);
  EXPECT_EQ(form.objectName(), QStringLiteral("ErrorForm"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Error"));
  // The form's default outcome line; a retry loop replaces it, as the outcomes checked below show.
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("StaticText2"))->text(), QStringLiteral("Application must be closed."));
  EXPECT_TRUE(form.findChild<QPlainTextEdit*>(QStringLiteral("ErrMess"))->isReadOnly());
  EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("BitBtn1")), nullptr);
  // CountingWait counts pauses and calls onPause with each pause's number.
  CountingWait wait;
  QList<int> statusAtPause;
  wait.onPause = [&](int) { statusAtPause << GetErrorStatus(); };
  int runs = 0;
  // Runs 1 and 2 throw a record lock, and each is followed by one pause; run 3 returns, so the
  // loop ends after three runs and two pauses.
  RetryThroughErrorForm(
      [&] {
        if (++runs < 3) throw EDBEngineError(kDbRecordLocked, QStringLiteral("locked"));
      },
      &wait);
  EXPECT_EQ(runs, 3);  // two locks, then the one success
  EXPECT_EQ(wait.pauses, 2);
  EXPECT_EQ(statusAtPause, QList<int>({1, 1}));
  EXPECT_EQ(GetErrorStatus(), 2);

  // From here on, modal dialogs are answered automatically; none opened before this point because
  // record locks only wait.
  ModalAnswerer answers;
  runs = 0;
  // An error other than a record lock is shown once and ends the loop with EAbandon rather than a
  // retry, so the operation runs only once.
  EXPECT_THROW(RetryThroughErrorForm([&] { ++runs; throw std::runtime_error("not a database error"); }, &wait), EAbandon);
  EXPECT_EQ(runs, 1);
  runs = 0;
  EXPECT_THROW(RetryThroughErrorForm([&] { ++runs; throw EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation.")); },
                                     &wait),
               EAbandon);
  EXPECT_EQ(runs, 1);
  // The non-database error shows the placeholder category and code with its what() text; the key
  // violation shows category 38, code 1.
  EXPECT_EQ(answers.texts, QStringList({QStringLiteral("xxxxx|xxxxx|not a database error"), QStringLiteral("38|1|Key violation.")}));
  // A retry loop abandons the operation only: the form says so, not that
  // the application must close.
  EXPECT_EQ(answers.outcomes, QStringList(2, QStringLiteral("The operation was abandoned; the window stays open.")));

  // An inner loop's abandon passes through an outer loop without a second form.
  EXPECT_THROW(RetryThroughErrorForm([&] { RetryThroughErrorForm([] { throw std::runtime_error("inner"); }, &wait); }, &wait),
               EAbandon);
  // The inner loop showed its form and threw EAbandon, and the outer loop passed that on, so only
  // one text was added.
  EXPECT_EQ(answers.texts.size(), 3);

  // Cancel in the wait abandons the operation.
  CountingWait cancelling;
  // The second pause cancels: run 1 locks, pause 1 continues, run 2 locks, pause 2 cancels; that
  // makes two runs and no error form.
  cancelling.cancelAt = 2;
  runs = 0;
  EXPECT_THROW(RetryThroughErrorForm([&] { ++runs; throw EDBEngineError(kDbRecordLocked, QStringLiteral("locked")); },
                                     &cancelling),
               EAbandon);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(answers.texts.size(), 3);
  // Restores the global for the tests that follow.
  ErrorForm = nullptr;
}

// With ErrorForm null, the loop makes its own TErrorForm at the first record lock and keeps it for
// the rest of that loop; a loop without errors makes none, and after an abandon no form is left.
TEST(DbErrorForm, WithoutAModuleFormTheLoopMakesAFormOnlyForAnErrorItShows) {
  ASSERT_EQ(ErrorForm, nullptr);
  CountingWait wait;
  int runs = 0;
  // Counts the TErrorForm widgets that are alive in the application.
  const auto forms = [] {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<TErrorForm*>(w) != nullptr;
    return n;
  };
  RetryThroughErrorForm(
      [&] {
        if (++runs < 3) throw EDBEngineError(kDbRecordLocked, QStringLiteral("locked"));
        // Checked during run 3, after the two locks.
        EXPECT_EQ(forms(), 1);  // made at the first lock, kept for the loop
      },
      &wait);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(wait.pauses, 2);
  runs = 0;
  RetryThroughErrorForm(
      [&] {
        ++runs;
        EXPECT_EQ(forms(), 0);  // no error: no form
      },
      &wait);
  EXPECT_EQ(runs, 1);

  ModalAnswerer answers;
  runs = 0;
  EXPECT_THROW(RetryThroughErrorForm([&] { ++runs; throw EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation.")); },
                                     &wait),
               EAbandon);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(answers.texts, QStringList({QStringLiteral("38|1|Key violation.")}));
  // The form made for the shown error is gone once the loop has thrown.
  EXPECT_EQ(forms(), 0);
}

TEST(DbErrorForm, TheLockWaitShowsItsNoticeAfterThreeSecondsAndCancelEndsIt) {
  qint64 now = 0;
  {
    // The clock is a lambda that reads now, so the test sets the elapsed time directly; Pause
    // returns true while the wait goes on.
    TLockWait wait([&] { return now; }, 0);
    EXPECT_TRUE(wait.Pause());
    EXPECT_FALSE(wait.NoticeShown());
    // At 2999 ms there is still no notice; at 3000 it appears, so the threshold is inclusive.
    now = 2999;
    EXPECT_TRUE(wait.Pause());
    EXPECT_FALSE(wait.NoticeShown());
    now = 3000;
    EXPECT_TRUE(wait.Pause());
    ASSERT_TRUE(wait.NoticeShown());
    // The notice is found as a visible top-level widget named RetryNotice.
    QWidget* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("RetryNotice") && w->isVisible()) notice = w;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->findChild<QLabel*>(QStringLiteral("NoticeText"))->text().contains(QLatin1String("in use by another user")));
    // Cancel on the notice makes the next Pause return false, which ends the wait.
    notice->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    EXPECT_FALSE(wait.Pause());
  }
  // Once the wait is destroyed at the end of its scope, no top-level RetryNotice is left, hidden
  // or not.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), QLatin1String("RetryNotice"));
}

TEST(DbErrorForm, OpenTableTextsByLanguageAndBuild) {
  struct Case {
    int language;
    TOpenTableBuild build;
    const char* text;
  };
  // Languages 0 and 1 both give the English text and 2 gives the French; build B ends the text
  // with a period and build A does not.
  const Case cases[] = {{1, TOpenTableBuild::A, "Error opening table cap"},
                        {0, TOpenTableBuild::B, "Error opening table cap."},
                        {2, TOpenTableBuild::A, "Erreur lors de l'ouverture de la table cap"},
                        {2, TOpenTableBuild::B, "Erreur lors de l'ouverture de la table cap."}};
  for (const Case& c : cases) EXPECT_EQ(OpenTableErrorText(QStringLiteral("cap"), c.language, c.build), QString::fromUtf8(c.text));
}

// An account table: a required 10-character Code as primary key, a money Balance and a
// one-character Kind, with no secondary index.
TTableDef Accounts(const QString& name) {
  return TTableDef{name,
                   {{QStringLiteral("Code"), TFieldType::Text, 10, true},
                    {QStringLiteral("Balance"), TFieldType::Money},
                    {QStringLiteral("Kind"), TFieldType::Text, 1}},
                   {QStringLiteral("Code")},
                   {}};
}

class RetryTest : public DbTest {
 protected:
  // If the base set-up stopped the test, nothing is created; otherwise each test starts with the
  // single record S1, whose balance is 50000 counts of 1/10000, that is 5.00.
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    db_->CreateTable(Accounts(QStringLiteral("acct")));
    Table t(*db_, QStringLiteral("acct"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("S1"));
    t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(50000);
    t.Post();
  }

  // A fresh cursor opens on the first record, which is S1 as long as the table holds only that
  // record.
  qint64 Balance() {
    Table t(*db_, QStringLiteral("acct"));
    t.Open();
    return t.FieldByName(QStringLiteral("Balance")).AsMoneyCount();
  }

  // Starts db_test_peer from the test program's folder, with the backend tag and the data folder
  // ahead of the given arguments; peers_ owns the process so that TearDown can kill it.
  QProcess* StartPeer(const QStringList& args) {
    auto* p = new QProcess();
    peers_.emplace_back(p);
    p->setProgram(ProgramDir() + QStringLiteral("/db_test_peer"));
    p->setArguments(QStringList{GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                dir_.path()} +
                    args);
    // Standard error is kept apart so that failure messages can print it.
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start();
    return p;
  }

  // Peers are killed and waited for before the base tear-down, so none is still running when it
  // does.
  void TearDown() override {
    for (auto& p : peers_) {
      p->kill();
      p->waitForFinished(5000);
    }
    peers_.clear();
    DbTest::TearDown();
  }

  // The holder has said "locked": the record of S1 is refused until it is
  // killed, and free at once afterwards.
  void ExpectFreedWhenKilled(QProcess* holder);

  // Every peer started in the current test.
  std::vector<std::unique_ptr<QProcess>> peers_;
};
HB_DB_TEST_SUITE(RetryTest);

TEST_P(RetryTest, EditWithRetryWaitsForTheHolderAndPassesOtherErrorsOn) {
  // Another session holds S1 in edit; at the third pause it posts, which frees the record, so
  // EditWithRetry succeeds on the attempt after that pause.
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  theirs.Edit();
  Table mine(*db_, QStringLiteral("acct"));
  mine.Open();
  CountingWait wait;
  wait.onPause = [&](int n) {
    if (n == 3) theirs.Post();
  };
  EditWithRetry(mine, wait);
  EXPECT_EQ(mine.State(), dsEdit);
  EXPECT_EQ(wait.pauses, 3);
  mine.Cancel();

  // Held again; the second pause cancels, EditWithRetry throws EAbandon, and the cursor is left
  // browsing.
  theirs.Edit();
  CountingWait cancelling;
  cancelling.cancelAt = 2;
  EXPECT_THROW(EditWithRetry(mine, cancelling), EAbandon);
  EXPECT_EQ(mine.State(), dsBrowse);
  theirs.Cancel();

  // Editing a cursor already in edit is no lock, so its error reaches the caller without a retry.
  mine.Edit();  // already in edit: not a lock, goes to the caller unchanged
  EXPECT_EQ(HB_DB_ERROR_CODE(EditWithRetry(mine, wait)), kDbInvalidRequest);
}

// The lock wait as a user meets it: a module's window is open while its
// edit waits for a record that another session holds.
TEST_P(RetryTest, TheWaitTakesNoInputItsFrenchNoticeIsModalAndEscapeCancelsIt) {
  QTemporaryDir surroundingsDir;
  // The module-test surroundings supply the language texts; French is chosen through the global
  // LinkSection, which is reset at the end.
  TModuleTestSurroundings surroundings(surroundingsDir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  LinkSection.Language = 2;
  LinkSection.LangCode = QStringLiteral("fr");
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  theirs.Edit();
  Table mine(*db_, QStringLiteral("acct"));
  mine.Open();

  // A module window: an Exit button that counts its clicks and a focused line edit, used to see
  // whether input gets through during the wait.
  QDialog module;
  auto* exit = new QPushButton(QStringLiteral("Exit"), &module);
  auto* edit = new QLineEdit(&module);
  module.setLayout(new QVBoxLayout);
  module.layout()->addWidget(exit);
  module.layout()->addWidget(edit);
  int exits = 0;
  QObject::connect(exit, &QPushButton::clicked, &module, [&] { ++exits; });
  module.show();
  edit->setFocus();

  // The fake clock: the notice appears once now reaches kNoticeAfterMs.
  qint64 now = 0;  // the notice shows once the wait has lasted 3 s
  TLockWait wait([&] { return now; }, 5);
  QString title, text;
  bool modal = false;
  int step = 0;
  // The driver fires inside the wait's event processing; in step 0, before the notice, it tries a
  // click, typing and closing the window, then moves the clock so the next pause shows the notice;
  // in step 1 it records the notice, tries input again and presses Escape on the notice.
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    QWidget* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("RetryNotice") && w->isVisible()) notice = w;
    if (step == 0) {  // before the notice
      QTest::mouseClick(exit, Qt::LeftButton);
      QTest::keyClicks(edit, QStringLiteral("abc"));
      module.close();
      now = TLockWait::kNoticeAfterMs;
      step = 1;
    } else if (step == 1 && notice) {  // with the notice
      title = notice->windowTitle();
      text = notice->findChild<QLabel*>(QStringLiteral("NoticeText"))->text();
      modal = notice->windowModality() == Qt::ApplicationModal;
      QTest::mouseClick(exit, Qt::LeftButton);
      QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClick(notice, Qt::Key_Escape);
      step = 2;
    }
  });
  driver.start();
  // Escape on the notice cancels the wait, so EditWithRetry abandons.
  EXPECT_THROW(EditWithRetry(mine, wait), EAbandon);
  driver.stop();
  EXPECT_EQ(step, 2);
  // No click, no typed text and no close reached the module while the wait ran.
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(module.isVisible());  // closing is input too
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, QStringLiteral("Enregistrement en cours d'utilisation"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Cet enregistrement est utilisé par un autre utilisateur."))) << text.toStdString();
  EXPECT_EQ(mine.State(), dsBrowse);

  // The wait over, the window takes input again; once the holder lets go the
  // edit goes through.
  QTest::mouseClick(exit, Qt::LeftButton);
  // After the wait, the same click reaches the button again.
  EXPECT_EQ(exits, 1);
  theirs.Cancel();
  // A default-constructed wait; the holder has let go, so the edit goes through.
  TLockWait second;
  EditWithRetry(mine, second);
  EXPECT_EQ(mine.State(), dsEdit);
  mine.Cancel();
  // Puts the global language settings back for later tests.
  LinkSection = TLinkSection{};
}

TEST_P(RetryTest, OpenTableShowsTheFailureInTheSessionLanguageAndClosesTheForm) {
  // The missing table fails to open: OpenTable returns false, hides the visible form and shows the
  // French text of build B; the present table opens in English with no dialog, so exactly one text
  // is recorded.
  ModalAnswerer answers;
  QWidget form;
  form.show();
  Table missing(*db_, QStringLiteral("cap"));
  EXPECT_FALSE(OpenTable(missing, 2, &form, TOpenTableBuild::B));
  EXPECT_FALSE(form.isVisible());
  Table present(*db_, QStringLiteral("acct"));
  EXPECT_TRUE(OpenTable(present, 1, &form));
  EXPECT_TRUE(present.Active());
  EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Erreur lors de l'ouverture de la table cap.")});
}

TEST_P(RetryTest, CreateCarIndexTellsOnceWhileTheTableIsInUseThenAddsTheIndex) {
  // Another session keeps car open, so adding the index is refused while the table is in use; the
  // fourth pause closes it and the next attempt adds the index.
  db_->CreateTable(Accounts(QStringLiteral("car")));
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("car"));
  theirs.Open();
  ModalAnswerer answers;
  CountingWait wait;
  wait.onPause = [&](int n) {
    if (n == 4) theirs.Close();
  };
  LinkSection.Language = 1;
  CreateCarIndex(QStringLiteral("ByKind"), QStringLiteral("Kind, Code"), *db_, &wait);
  EXPECT_EQ(wait.pauses, 4);
  // Four pauses but one message: the notice is said once per call, not once per attempt.
  ASSERT_EQ(answers.texts.size(), 1);
  EXPECT_TRUE(answers.texts[0].startsWith(QLatin1String("The table to modify is being used by another program.")));
  QList<TIndexDef> indexes = db_->Indexes(QStringLiteral("car"));
  ASSERT_EQ(indexes.size(), 1);
  EXPECT_EQ(indexes[0].Fields, QStringList({QStringLiteral("Kind"), QStringLiteral("Code")}));
  // Any other failure ends it silently, the index missing.
  CreateCarIndex(QStringLiteral("Bad"), QStringLiteral("Nope"), *db_, &wait);
  CreateCarIndex(QStringLiteral("ByKind"), QStringLiteral("Code"), *db_, &wait);
  EXPECT_EQ(db_->Indexes(QStringLiteral("car")).size(), 1);
  EXPECT_EQ(answers.texts.size(), 1);
  // Puts the global language settings back.
  LinkSection = TLinkSection{};
}

TEST_P(RetryTest, SessionWorkTablesAreNamedBySessionCreatedWhenMissingAndEmptiedForReuse) {
  const TTableDef design = Accounts(QStringLiteral("cfdet01"));
  // A work table is named by its base plus the session number, with a ".db" suffix dropped; an
  // existing one is emptied and reused, one of another design is replaced, and session 4's table
  // is left alone.
  EXPECT_EQ(PrepareSessionTable(*db_, QStringLiteral("cxtmp"), 3, design), QStringLiteral("cxtmp3"));
  EXPECT_EQ(PrepareSessionTable(*db_, QStringLiteral("cxtmp.db"), 4, design), QStringLiteral("cxtmp4"));
  {
    Table t(*db_, QStringLiteral("cxtmp3"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("X"));
    t.Post();
  }
  EXPECT_EQ(PrepareSessionTable(*db_, QStringLiteral("cxtmp"), 3, design), QStringLiteral("cxtmp3"));
  Table t(*db_, QStringLiteral("cxtmp3"));
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();
  // Built to another design: replaced.
  TTableDef changed = design;
  changed.Fields.append({QStringLiteral("Extra"), TFieldType::Long});
  PrepareSessionTable(*db_, QStringLiteral("cxtmp"), 3, changed);
  EXPECT_EQ(db_->TableDef(QStringLiteral("cxtmp3")).Fields.size(), 4);
  EXPECT_TRUE(db_->TableExists(QStringLiteral("cxtmp4")));
  // A base name that is a path, and a negative session number, are both refused.
  EXPECT_EQ(HB_DB_ERROR_CODE(SessionTableName(QStringLiteral("../x"), 1)), kDbInvalidRequest);
  EXPECT_EQ(HB_DB_ERROR_CODE(SessionTableName(QStringLiteral("cxtmp"), -1)), kDbInvalidRequest);
}

// A work table replaces a table of its name built as an ordinary one; it is
// cleared inside an atomic write (kept when the write rolls back), and a
// write of work tables alone leaves the connection flushing every later
// commit to disk, whether it committed or rolled back.
TEST_P(RetryTest, AWorkTableIsClearedInsideAWriteThatLeavesLaterCommitsDurable) {
  TTableDef design = Accounts(QStringLiteral("cfdet01"));
  // The first call builds wk1 as an ordinary table; the second, with Work set, replaces it with a
  // work table.
  PrepareSessionTable(*db_, QStringLiteral("wk"), 1, design);
  design.Work = true;
  PrepareSessionTable(*db_, QStringLiteral("wk"), 1, design);
  EXPECT_TRUE(db_->TableDef(QStringLiteral("wk1")).Work);
  Table t(*db_, QStringLiteral("wk1"));
  t.Open();
  for (const char* code : {"A", "B"}) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
    t.Post();
  }
  const bool pg = GetParam() == TDbBackend::PostgreSQL;
  // Reads the connection's durability setting: on PostgreSQL synchronous_commit must be on, and on
  // SQLite synchronous must be 2 (FULL).
  const auto flushed = [&] {
    Query q(*db_, pg ? QStringLiteral("SELECT current_setting('synchronous_commit') AS synchronous_commit")
                     : QStringLiteral("PRAGMA synchronous"));
    q.Open();
    return pg ? q.AsString(QStringLiteral("synchronous_commit")) == QLatin1String("on")
              : q.AsInteger(QStringLiteral("synchronous")) == 2;
  };
  // Rollback runs first so the two records are still there for the commit case: a rolled-back
  // clear keeps 2, a committed one leaves 0, and both leave later commits flushed.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    {
      // Leaving the scope without Commit rolls the write back.
      TAtomicWrite write(*db_, TDurability::WorkTablesOnly);
      db_->EmptyTable(QStringLiteral("wk1"));
      if (commit) write.Commit();
    }
    EXPECT_TRUE(flushed());
    t.First();
    EXPECT_EQ(t.RecordCount(), commit ? 0 : 2);
  }
}

// A record held in edit, or the table's batch lock.
TEST_P(RetryTest, AKilledHoldersLockIsFreeAtOnce) {
  // Each hold is made by a separate peer: an edit lock on record S1, then a batch lock on table
  // acct.
  for (const QStringList& holds : {QStringList{QStringLiteral("hold"), QStringLiteral("S1")},
                                   QStringList{QStringLiteral("batch"), QStringLiteral("acct")}}) {
    SCOPED_TRACE(holds.join(QLatin1Char(' ')).toStdString());
    ExpectFreedWhenKilled(StartPeer(holds));
  }
}

// Reads the holder's output for up to 30 s until it says "locked" or exits; the edit must then
// fail as a record lock, and after the kill it must succeed within 2 s, tried every 20 ms.
void RetryTest::ExpectFreedWhenKilled(QProcess* holder) {
  QByteArray out;
  QElapsedTimer started;
  started.start();
  while (!out.contains("locked") && started.elapsed() < 30000 && holder->state() != QProcess::NotRunning) {
    holder->waitForReadyRead(100);
    out += holder->readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("locked")) << holder->readAllStandardError().toStdString();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Edit()), kDbRecordLocked);
  holder->kill();  // SIGKILL: nothing of the holder runs any more
  holder->waitForFinished(5000);
  QElapsedTimer since;
  since.start();
  bool got = false;
  // Polled rather than checked once, so a release that comes a little after the kill still passes.
  while (!got && since.elapsed() < 2000) {
    got = HB_DB_ERROR_CODE(t.Edit()) == 0;
    if (!got) QThread::msleep(20);
  }
  EXPECT_TRUE(got) << "the lock of a killed session was still held after 2 seconds";
}

TEST_P(RetryTest, TwoProcessesAddingToOneBalanceLoseNoUpdate) {
  // Both peers add to S1; each says "ready" first, and only then do both get "go", so their
  // updates overlap.
  QProcess* a = StartPeer({QStringLiteral("add"), QStringLiteral("S1"), QStringLiteral("500")});
  QProcess* b = StartPeer({QStringLiteral("add"), QStringLiteral("S1"), QStringLiteral("500")});
  for (QProcess* p : {a, b}) {
    QByteArray out;
    while (!out.contains("ready") && p->state() != QProcess::NotRunning && p->waitForReadyRead(30000))
      out += p->readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << p->readAllStandardError().toStdString();
  }
  // "go" goes to both only after both are ready, so neither starts before the other is connected.
  for (QProcess* p : {a, b}) {
    p->write("go\n");
    p->waitForBytesWritten(5000);
  }
  for (QProcess* p : {a, b}) {
    ASSERT_TRUE(p->waitForFinished(120000)) << "a peer did not finish";
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  // Each peer's 500 counts here as 500 × 100 = 50000 counts, so 50000 + 2 × 50000 = 150000; a lost
  // update would leave 100000.
  EXPECT_EQ(Balance(), 50000 + 2 * 500 * 100);  // 10.00 more
}

}  // namespace

// A lost connection inside a retry loop asks Retry or Close: Retry runs the
// desktop's and the module's reconnection and then the operation again; a
// server still away asks again; a refusal is said and abandons; a session
// that another desktop took is said by its own message alone, which the
// desktop gives in the session's language; Close abandons.
TEST(DbErrorForm, LostConnectionInARetryLoopOffersRetryAndClose) {
  QStringList asked;
  QList<int> answers;
  // The hook records each question's text and answers from the queue, or with OK once the queue is
  // empty.
  SetDialogHook([&](const TDialogRequest& r) {
    asked << r.Text;
    TDialogAnswer a;
    a.Button = answers.isEmpty() ? mbOK : answers.takeFirst();
    return a;
  });
  QStringList steps;
  int sessionFailures = 0;
  QString moduleRefusal, sessionEnded;
  // The session and module reconnection steps are replaced for this test, and the previous ones
  // restored at its end; each step records its name in steps.
  const TReconnectStep oldSession = SetSessionReconnect([&] {
    steps << QStringLiteral("session");
    if (!sessionEnded.isEmpty()) throw ESessionEnded(sessionEnded);
    if (sessionFailures > 0) {
      --sessionFailures;
      throw EDBEngineError(kDbConnectFailed, QStringLiteral("Cannot connect."));
    }
  });
  const TReconnectStep oldModule = SetModuleReconnect([&] {
    steps << QStringLiteral("module");
    if (!moduleRefusal.isEmpty()) throw EDBEngineError(kDbRecordLocked, moduleRefusal);
  });
  // Only the first run throws the lost connection; any later run succeeds.
  const EDBEngineError lost(kDbConnectionLost, QStringLiteral("The connection to the database server was lost."));
  CountingWait wait;
  int runs = 0;
  auto op = [&] {
    if (++runs == 1) throw lost;
  };

  // Retry: the session reconnects, then the module, then the operation runs again and succeeds.
  answers = {mbRetry};
  RetryThroughErrorForm(op, &wait);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(steps, QStringList({QStringLiteral("session"), QStringLiteral("module")}));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The connection to the database server was lost")));

  runs = 0;
  steps.clear();
  asked.clear();
  // The first session reconnect fails, so a second question says the server still does not answer;
  // the second Retry reconnects both and the operation succeeds.
  sessionFailures = 1;
  answers = {mbRetry, mbRetry};
  RetryThroughErrorForm(op, &wait);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(steps, QStringList({QStringLiteral("session"), QStringLiteral("session"), QStringLiteral("module")}));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[1].contains(QStringLiteral("still does not answer")));

  runs = 0;
  asked.clear();
  // The module refuses: its message is shown with the note that the desktop stays open, OK is
  // answered, and the loop abandons without running the operation again.
  moduleRefusal = QStringLiteral("Another user took what this session held.");
  answers = {mbRetry, mbOK};
  EXPECT_THROW(RetryThroughErrorForm(op, &wait), EAbandon);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[1].contains(moduleRefusal));
  EXPECT_TRUE(asked[1].contains(QStringLiteral("the desktop stays open")));

  runs = 0;
  steps.clear();
  asked.clear();
  moduleRefusal.clear();
  // The session step reports that another desktop took the session; the second question is that
  // message alone, and the module step never runs.
  sessionEnded = QStringLiteral("Un autre bureau a pris la session de ce bureau. Ce bureau va se fermer.");
  LinkSection.Language = 2;
  answers = {mbRetry, mbOK};
  EXPECT_THROW(RetryThroughErrorForm(op, &wait), EAbandon);
  LinkSection.Language = 1;
  sessionEnded.clear();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(steps, QStringList{QStringLiteral("session")});
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[1], QStringLiteral("Un autre bureau a pris la session de ce bureau. Ce bureau va se fermer."));

  runs = 0;
  steps.clear();
  // Close abandons at once with no reconnection, and the question is in French because the
  // language is 2.
  answers = {mbClose};
  LinkSection.Language = 2;
  asked.clear();
  EXPECT_THROW(RetryThroughErrorForm(op, &wait), EAbandon);
  LinkSection.Language = 1;
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(steps.isEmpty());
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("La connexion au serveur de base de données a été perdue")));

  // Restores the steps and the dialog hook that were in place before.
  SetSessionReconnect(oldSession);
  SetModuleReconnect(oldModule);
  SetDialogHook({});
}

// A row held outside the program (another tool's SELECT ... FOR UPDATE):
// the statement gives up after the lock timeout as a record lock, so the
// retry loop waits through its notice, and Cancel returns.
TEST(DbErrorForm, ARowHeldOutsideTheProgramGoesThroughTheLockWaitAndCancelReturns) {
  // PostgreSQL only: a raw connection outside the program locks the row with FOR UPDATE inside an
  // open transaction.
  TDbConfig config;
  UseTestBackend(TDbBackend::PostgreSQL, config);
  if (TestCaseStopped()) return;
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("books"));
  Database db(config, folder);
  db.CreateTable({QStringLiteral("acct"), {{QStringLiteral("Code"), TFieldType::Text, 10}}, {QStringLiteral("Code")}, {}});
  Table t(db, QStringLiteral("acct"));
  t.Open();
  t.Append();
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("A"));
  t.Post();
  {
    QSqlDatabase tool = RawPgConnection(config, QStringLiteral("hb_other_tool"));
    ASSERT_TRUE(tool.isOpen());
    ASSERT_TRUE(tool.transaction());
    QSqlQuery hold(tool);
    // The schema name comes from the Database, so the raw query reaches the same table.
    ASSERT_TRUE(hold.exec(QStringLiteral("SELECT * FROM \"%1\".acct FOR UPDATE").arg(db.SchemaName())));
    CountingWait wait;
    wait.cancelAt = 1;
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    // The post waits out the lock timeout and fails as a record lock, which leads to the wait,
    // whose first pause cancels: one run, one pause.
    EXPECT_THROW(RetryThroughErrorForm(
                     [&] {
                       ++runs;
                       t.First();
                       t.Edit();
                       t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("B"));
                       t.Post();
                     },
                     &wait),
                 EAbandon);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(wait.pauses, 1);  // a record lock: the wait, where Cancel ends it
    // The elapsed time brackets the lock timeout: at least the timeout less 100 ms, and under the
    // timeout plus 5 s.
    EXPECT_GE(timer.elapsed(), kPgLockTimeoutMs - 100);
    EXPECT_LT(timer.elapsed(), kPgLockTimeoutMs + 5000);
    // The edit may still be open after the abandon, so it is cancelled before the row is released.
    if (t.State() == dsEdit) t.Cancel();
    // Rolling back the tool's transaction releases the row lock.
    tool.rollback();
    hold.finish();
    tool.close();
  }
  // The connection is removed only after the QSqlDatabase and query objects have left scope, as Qt
  // requires.
  QSqlDatabase::removeDatabase(QStringLiteral("hb_other_tool"));
  // The record still reads A: the cancelled edit wrote nothing.
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A"));
  t.Close();
  DropTestSchema(config, folder);
}
