/*
 * Drives module forms in UI tests. LaunchModule calls a plugin module while a 10 ms timer waits
 * for the module's main form to be the activated modal window, runs the test's action on it once,
 * and then closes it so the call can return; a second timer reads and accepts any error form on
 * the way. The free helpers act like a user, moving focus or pressing Return so the form's own
 * handlers run. TModuleFormTest::SetUpCompany must come first: it builds a temporary company, the
 * settings file for PostgreSQL, link_, and a dialog hook that records each message and answers it
 * from answerYes_. TearDown removes the hooks and, on PostgreSQL, drops both schemas.
 */
#include "tests/support/module_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <QDir>
#include <QFile>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/lang/language_db.h"
#include "runtime/report/report_preview.h"
#include "runtime/forms/main_form.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

bool LaunchModule(const QString& module, const TLinkSection& link, const std::function<void(TModuleMainForm*)>& act,
                  QStringList* errorForms) {
  // acted makes the action run only once, even though the timer keeps firing until the call
  // returns.
  bool acted = false;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
    // The form may be shown but not yet activated, and acting too early would race the form's own
    // start-up.
    if (!form || !form->Activated() || acted) return;
    acted = true;
    QApplication::setActiveWindow(form);
    act(form);
    // The form is rejected only if the action left it open, which lets the modal loop, and so the
    // plugin call, end.
    if (form->isVisible()) form->reject();
  });
  driver.start();
  // The error form, shown from inside `act`, is read and closed by a timer of its own.
  QTimer errors;
  errors.setInterval(10);
  QObject::connect(&errors, &QTimer::timeout, &errors, [&] {
    if (auto* error = qobject_cast<TErrorForm*>(QApplication::activeModalWidget())) {
      // Each error text is recorded before the form is accepted, so a test can check messages that
      // would otherwise block the call.
      if (errorForms) errorForms->push_back(error->findChild<QPlainTextEdit*>(QStringLiteral("ErrMess"))->toPlainText());
      error->accept();
    }
  });
  errors.start();
  // The call receives a local copy, so the caller's const link is never modified.
  TLinkSection copy = link;
  const TPluginCallResult result = CallPluginGuarded(module, copy);
  EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
  EXPECT_TRUE(acted);
  // The result is false when the call returned before any activated main form appeared.
  return acted;
}

void TypeInto(TModuleMainForm* form, const char* name, const QString& text, const char* next) {
  auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  // Focus goes to the edit first and then moves to next, so the form sees the same focus-in and
  // focus-out sequence a typist causes, and any check on leaving the field runs. ASSERT_NE only
  // returns from this function, not from the test.
  edit->setFocus();
  QApplication::processEvents();
  edit->setText(text);
  form->findChild<QWidget*>(QLatin1String(next))->setFocus();
  QApplication::processEvents();
}

void ClickButton(TModuleMainForm* form, const char* name) {
  form->findChild<QAbstractButton*>(QLatin1String(name))->click();
}

void TypeInGrid(TModuleMainForm* form, const char* name, const char* key, int column, const QString& text) {
  auto* grid = form->findChild<THollenbyDBGrid*>(QLatin1String(name));
  ASSERT_NE(grid, nullptr) << name;
  TDBGridModel* model = grid->GridModel();
  int row = -1;
  // Column 0 is matched against key; when several rows match, the last one wins.
  for (int r = 0; r < model->rowCount(); ++r)
    if (model->index(r, 0).data().toString() == QLatin1String(key)) row = r;
  ASSERT_GE(row, 0) << key;
  const QModelIndex cell = model->index(row, column);
  grid->setFocus();
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  QLineEdit* editor = nullptr;  // the open one: a closed editor goes later
  for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  editor->setText(text);
  // Return commits the editor's text to the model, and processEvents lets the grid act on it
  // before the caller reads back.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QApplication::processEvents();
}

QString EditText(TModuleMainForm* form, const char* name) {
  auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
  // A missing edit yields a "<no name>" marker, so an expectation fails with a readable value
  // instead of crashing.
  return edit ? edit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString FocusedName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

QStringList GridColumn(TModuleMainForm* form, const char* grid, int column) {
  const QAbstractItemModel* model = form->findChild<QAbstractItemView*>(QLatin1String(grid))->model();
  QStringList texts;
  for (int r = 0; r < model->rowCount(); ++r) texts << model->index(r, column).data().toString();
  return texts;
}

void SelectGridRow(TModuleMainForm* form, const char* grid, int row) {
  auto* view = form->findChild<QAbstractItemView*>(QLatin1String(grid));
  // ClearAndSelect makes the row both current and selected, so handlers that watch either one
  // fire.
  view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
  QApplication::processEvents();
}

void TModuleFormTest::SetUpCompany(const QString& languages, void (*createCompany)(Database&), TDbBackend backend) {
  TDbConfig config;
  if (backend == TDbBackend::PostgreSQL) {
    // Only PostgreSQL needs the shared test backend. UseTestBackend may stop the test case, and
    // then nothing is set up.
    UseTestBackend(backend, config);
    if (TestCaseStopped()) return;
  }
  SetUpCompanyOn(config, languages, createCompany);
}

void TModuleFormTest::SetUpCompanyOn(const TDbConfig& config, const QString& languages,
                                     void (*createCompany)(Database&)) {
  ASSERT_TRUE(dir_.isValid());
  config_ = config;
  if (config_.Backend == TDbBackend::PostgreSQL) {
    // The module reads its database from the settings file.
    QFile settings(dir_.filePath(QStringLiteral("settings.ini")));
    // For PostgreSQL the module reads its connection from settings.ini in the test folder, so the
    // file must exist before launch.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Database]\nBackend=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nDataSet=%5\n")
                       .arg(config_.PgHost)
                       .arg(config_.PgPort)
                       .arg(config_.PgDatabase, config_.PgUser, config_.PgDataSet)
                       .toUtf8());
  }
  surroundings_ = std::make_unique<TModuleTestSurroundings>(dir_.path(), languages);
  ASSERT_TRUE(QDir().mkpath(dir_.path() + QStringLiteral("/data/1")));
  // The company lives in data/1 to match link_: DataDir is data/ with a trailing slash, and
  // CompanyCode is "1".
  db_ = std::make_unique<Database>(config_, dir_.path() + QStringLiteral("/data/1"));
  createCompany(*db_);
  link_ = SampleLinkSection();
  link_.DataDir = dir_.path() + QStringLiteral("/data/");
  link_.CompanyCode = QStringLiteral("1");
  link_.Language = 1;
  link_.LangCode = QStringLiteral("en");
  // Every dialog text is recorded in shown_. A dialog that offers No receives Yes or No according
  // to answerYes_; any other dialog gets OK.
  SetDialogHook([this](const TDialogRequest& r) {
    shown_.push_back(r.Text);
    return TDialogAnswer{r.Buttons & mbNo ? (answerYes_ ? mbYes : mbNo) : mbOK, {}};
  });
}

void TModuleFormTest::TearDown() {
  // The hooks are cleared before anything else so that later tests see no answers left from this
  // one.
  SetDialogHook({});
  TLookupEdit::SetLookupCall({});
  if (config_.Backend == TDbBackend::PostgreSQL && db_) {
    // The company database is closed before its schema is dropped, then the languages schema is
    // dropped too.
    db_.reset();
    DropTestSchema(config_, dir_.path() + QStringLiteral("/data/1"));
    DropTestSchema(config_, LanguagesFolder());
  }
  surroundings_.reset();
}

QString TModuleFormTest::ModuleLine(const QString& module, int n, const char* language) {
  // Reads line n of the IntlStrings1 holder that belongs to the module's form, <module>_frm.
  return TableLine(module, module + QStringLiteral("_frm"), QStringLiteral("IntlStrings1"), n, language);
}

QString TModuleFormTest::TableLine(const QString& table, const QString& form, const QString& holder, int n,
                                   const char* language) {
  Database languages(config_, LanguagesFolder());
  // The language table is named by the table plus the language suffix. Lines is split on newlines,
  // and value(n) returns an empty string when n is past the last line.
  Table t(languages, table + QLatin1String(language));
  t.Open();
  EXPECT_TRUE(t.FindKey({form, holder})) << form.toStdString() << "/" << holder.toStdString();
  return t.FieldByName(QStringLiteral("Lines")).AsString().split(QLatin1Char('\n')).value(n);
}

// Exit is first answered No, and the form should stay open. The window is then closed with Yes,
// and the form should go. Each visibility is recorded for the caller to compare.
TModuleFormTest::TLeaveAnswers TModuleFormTest::ExitThenClose(TModuleMainForm* form) {
  TLeaveAnswers answers;
  answerYes_ = false;
  ClickButton(form, "Exit_btn");
  QApplication::processEvents();
  answers.OpenAfterNo = form->isVisible();
  answerYes_ = true;
  form->close();
  QApplication::processEvents();
  answers.OpenAfterYes = form->isVisible();
  return answers;
}

QString TModuleFormTest::DropTypedWorkQuestion(const char* language) {
  return TableLine(QStringLiteral("runtime"), QStringLiteral("LedgerForm"), QStringLiteral("LedgerStrings"), 0, language);
}

Currency TModuleFormTest::Money(const QString& sql) {
  // The query must yield a column v. COALESCE turns a null, such as a SUM over no rows, into 0
  // before the dialect converts it to an integer money count.
  Query q(*db_, QStringLiteral("SELECT %1 AS m FROM (%2) s").arg(db_->Dialect().MoneyCount(QStringLiteral("COALESCE(s.v, 0)")), sql));
  q.Open();
  return Currency::FromCount(q.AsMoneyCount(QStringLiteral("m")));
}

int TModuleFormTest::Count(const char* table) {
  // The table name is pasted into the SQL as given.
  Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
  q.Open();
  return static_cast<int>(q.AsInteger(QStringLiteral("n")));
}

const QString& TModuleFormTest::MarkupName() {
  // Harmless if it were read as markup (nothing to load), but it would be.
  static const QString name = QStringLiteral("<b>Bold</b><img src=\"hb-none.png\">");
  return name;
}

TModuleFormTest::TMarkupLabels TModuleFormTest::TypePartyWithMarkupName(const QString& module, const char* table,
                                                                        const char* codeField, const QString& code,
                                                                        const char* nameField, const char* codeEdit,
                                                                        const char* next) {
  {
    // The party's name is replaced with the markup string before launch. When the code is not
    // found, an empty result is returned after a failed expectation.
    Table t(*db_, QLatin1String(table));
    t.Open();
    t.SetFilter(QLatin1String(codeField) + QStringLiteral(" = ?"), {code});
    t.First();
    EXPECT_FALSE(t.Eof()) << code.toStdString();
    if (t.Eof()) return {};
    t.Edit();
    t.FieldByName(QLatin1String(nameField)).SetAsString(MarkupName());
    t.Post();
  }
  TMarkupLabels r;
  LaunchModule(module, link_, [&](TModuleMainForm* f) {
    TypeInto(f, codeEdit, code, next);
    // Every top-level window is scanned, including popups the form opened. showing lists the
    // labels that display the name; asMarkup lists those of them whose text format is anything but
    // plain text, which could render it.
    for (QWidget* window : QApplication::topLevelWidgets())
      for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().contains(MarkupName())) continue;
        r.showing << label->objectName();
        if (label->textFormat() != Qt::PlainText) r.asMarkup << label->objectName();
      }
  });
  return r;
}

void ClosePreviewWhenShown(QObject* owner, QStringList* texts) {
  // The timer belongs to owner and fires every 20 ms until it finds a visible preview that has
  // finished counting its pages.
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [texts, timer] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TReportPreview*>(w); p && p->isVisible() && p->Counted()) {
        timer->stop();
        // Each text item on page 1 is recorded as item=text, and then the preview is closed. A
        // preview with no pages records nothing.
        if (p->PageCount() > 0)
          for (const TPageText& t : p->Page(1).texts) *texts << t.item + QLatin1Char('=') + t.text;
        p->reject();
      }
  });
  timer->start(20);
}
