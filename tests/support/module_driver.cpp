#include "tests/support/module_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <QDir>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/lang/language_db.h"
#include "runtime/forms/main_form.h"
#include "tests/support/test_support.h"

bool LaunchModule(const QString& module, const TLinkSection& link, const std::function<void(TModuleMainForm*)>& act,
                  QStringList* errorForms) {
  bool acted = false;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
    if (!form || !form->Activated() || acted) return;
    acted = true;
    QApplication::setActiveWindow(form);
    act(form);
    if (form->isVisible()) form->reject();
  });
  driver.start();
  // The error form, shown from inside `act`, is read and closed by a timer of its own.
  QTimer errors;
  errors.setInterval(10);
  QObject::connect(&errors, &QTimer::timeout, &errors, [&] {
    if (auto* error = qobject_cast<TErrorForm*>(QApplication::activeModalWidget())) {
      if (errorForms) errorForms->push_back(error->findChild<QPlainTextEdit*>(QStringLiteral("ErrMess"))->toPlainText());
      error->accept();
    }
  });
  errors.start();
  TLinkSection copy = link;
  const TPluginCallResult result = CallPluginGuarded(module, copy);
  EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
  EXPECT_TRUE(acted);
  return acted;
}

void TypeInto(TModuleMainForm* form, const char* name, const QString& text, const char* next) {
  auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->setFocus();
  QApplication::processEvents();
  edit->setText(text);
  form->findChild<QWidget*>(QLatin1String(next))->setFocus();
  QApplication::processEvents();
}

void ClickButton(TModuleMainForm* form, const char* name) {
  form->findChild<QAbstractButton*>(QLatin1String(name))->click();
}

QString EditText(TModuleMainForm* form, const char* name) {
  auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
  return edit ? edit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QString FocusedName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

void TModuleFormTest::SetUpCompany(const QString& languages, void (*createCompany)(Database&)) {
  ASSERT_TRUE(dir_.isValid());
  surroundings_ = std::make_unique<TModuleTestSurroundings>(dir_.path(), languages);
  ASSERT_TRUE(QDir().mkpath(dir_.path() + QStringLiteral("/data/1")));
  db_ = std::make_unique<Database>(TDbConfig{}, dir_.path() + QStringLiteral("/data/1"));
  createCompany(*db_);
  link_ = SampleLinkSection();
  link_.DataDir = dir_.path() + QStringLiteral("/data/");
  link_.CompanyCode = QStringLiteral("1");
  link_.Language = 1;
  link_.LangCode = QStringLiteral("en");
  SetDialogHook([this](const TDialogRequest& r) {
    shown_.push_back(r.Text);
    return TDialogAnswer{r.Buttons & mbNo ? (answerYes_ ? mbYes : mbNo) : mbOK, {}};
  });
}

void TModuleFormTest::TearDown() {
  SetDialogHook({});
  TLookupEdit::SetLookupCall({});
  surroundings_.reset();
}

QString TModuleFormTest::ModuleLine(const QString& module, int n, const char* language) {
  Database languages(TDbConfig{}, LanguagesFolder());
  Table t(languages, module + QLatin1String(language));
  t.Open();
  EXPECT_TRUE(t.FindKey({module + QStringLiteral("_frm"), QStringLiteral("IntlStrings1")}));
  return t.FieldByName(QStringLiteral("Lines")).AsString().split(QLatin1Char('\n')).value(n);
}

int TModuleFormTest::Count(const char* table) {
  Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
  q.Open();
  return static_cast<int>(q.AsInteger(QStringLiteral("n")));
}
