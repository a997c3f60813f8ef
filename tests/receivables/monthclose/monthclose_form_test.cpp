// The end-of-month procedure launched through the loader, offscreen, on a
// fixture company (SQLite).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/retry_notice.h"
#include "tests/receivables/monthclose/monthclose_fixture.h"
#include "tests/support/module_driver.h"

namespace {

class MonthCloseFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateMonthCloseCompany); }

  QString Period() {
    Query q(*db_, QStringLiteral("SELECT ctrl_ar_period AS p FROM ctrl"));
    q.Open();
    return q.AsString(QStringLiteral("p"));
  }
  QString Folder() const { return dir_.path() + QStringLiteral("/data/1"); }
  QString Line(int n, const char* language = "en") { return ModuleLine(QStringLiteral("monthclose"), n, language); }
};

// "Proceed with update" asks once, with the date and the period before and
// after, in the session's language: No writes nothing; Yes runs and then
// shows the invoices and rows purged and the period now.
TEST_F(MonthCloseFormTest, TheRunAsksFirstAndShowsItsCountsAfter) {
  const QStringList car = CarRows(*db_);
  for (const char* language : {"en", "fr"}) {
    link_.Language = QLatin1String(language) == QLatin1String("fr") ? 2 : 1;
    link_.LangCode = QLatin1String(language);
    shown_.clear();
    QString date;
    LaunchModule(QStringLiteral("monthclose"), link_, [&](TModuleMainForm* f) {
      date = EditText(f, "date_field").trimmed();
      ClickButton(f, "Button1");
    });
    EXPECT_EQ(shown_, QStringList{Line(1, language).arg(date).arg(11).arg(12)}) << language;
    EXPECT_EQ(CarRows(*db_), car);
    EXPECT_EQ(Period(), QStringLiteral("11"));
  }
  answerYes_ = true;
  shown_.clear();
  QString date;
  LaunchModule(QStringLiteral("monthclose"), link_, [&](TModuleMainForm* f) {
    date = EditText(f, "date_field").trimmed();
    ClickButton(f, "Button1");
  });
  // History is kept: the purged rows are those of carh.
  Query invoices(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT DISTINCT car_client, car_invoice FROM carh) s"));
  invoices.Open();
  const int purgedRows = Count("carh");
  EXPECT_EQ(purgedRows, static_cast<int>(car.size()) - Count("car"));
  ASSERT_GT(purgedRows, 0);
  EXPECT_EQ(shown_.mid(0, 2), (QStringList{Line(1, "fr").arg(date).arg(11).arg(12),
                                           Line(2, "fr").arg(invoices.AsInteger(QStringLiteral("n"))).arg(purgedRows).arg(12)}));
  EXPECT_EQ(Period(), QStringLiteral("12"));
}

// At the last period the year-end notice shows; a date that does not
// convert is refused and today comes back, the focus staying; the run then
// calls the completion dialog once and the form closes.
TEST_F(MonthCloseFormTest, TheRunEndsWithTheCompletionDialogAndTheFormCloses) {
  SetPeriods(*db_, 12, 12);
  bool memo1 = true, memo2 = false, closed = false;
  QString dateAfter, focusAfter;
  QStringList shownBeforeRun;
  QStringList errors;
  LaunchModule(
      QStringLiteral("monthclose"), link_,
      [&](TModuleMainForm* f) {
        memo1 = f->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->isVisible();
        memo2 = f->findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->isVisible();
        const QString today = EditText(f, "date_field");
        TypeInto(f, "date_field", QStringLiteral("99/99/9999"), "Button1");
        QApplication::processEvents();
        dateAfter = EditText(f, "date_field") == today ? QStringLiteral("today") : EditText(f, "date_field");
        focusAfter = FocusedName();
        shownBeforeRun = shown_;
        answerYes_ = true;
        ClickButton(f, "Button1");
        closed = !f->isVisible();
      },
      &errors);
  EXPECT_FALSE(memo1);
  EXPECT_TRUE(memo2);
  EXPECT_EQ(shownBeforeRun, QStringList{QStringLiteral("Invalid date")});
  EXPECT_EQ(dateAfter, QStringLiteral("today"));
  EXPECT_EQ(focusAfter, QStringLiteral("date_field"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(shown_.size(), 4);  // the question and the counts between them
  EXPECT_EQ(shown_.value(0), QStringLiteral("Invalid date"));
  EXPECT_EQ(shown_.value(3), QStringLiteral("Finished."));
  EXPECT_EQ(errors, QStringList());
  EXPECT_EQ(Period(), QStringLiteral("12"));
  EXPECT_EQ(Count("car"), 9);
  EXPECT_EQ(Count("carh"), 10);
}

// A failure of the write shows the error form, changes nothing and does not
// call the completion dialog; Cancel on the notice of a client held
// elsewhere abandons with nothing changed. The buttons are disabled while
// the run waits and enabled again afterwards.
TEST_F(MonthCloseFormTest, AFailedOrCancelledRunChangesNothing) {
  const QStringList car = CarRows(*db_);
  // A history row that the copy of PAIR's first row clashes with.
  CopyRowsByName(*db_, QStringLiteral("car"), QStringLiteral("carh"),
                 QStringLiteral("car_client = 'PAIR' AND car_invoice = 'A' AND car_type = '1'"));
  QStringList errors;
  answerYes_ = true;
  LaunchModule(QStringLiteral("monthclose"), link_, [&](TModuleMainForm* f) { ClickButton(f, "Button1"); }, &errors);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(shown_.size(), 1);  // the question only
  shown_.clear();
  EXPECT_EQ(CarRows(*db_), car);
  EXPECT_EQ(Count("carh"), 1);
  EXPECT_EQ(Period(), QStringLiteral("11"));

  Query(*db_, QStringLiteral("DELETE FROM carh")).ExecSql();
  Database station(TDbConfig{}, Folder());
  Table held(station, QStringLiteral("cli"));
  held.Open();
  ASSERT_TRUE(held.FindKey({QStringLiteral("ZERO")}));
  held.Edit();
  bool enabledWhileWaiting = true, enabledAfter = false, open = false;
  LaunchModule(QStringLiteral("monthclose"), link_, [&](TModuleMainForm* f) {
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TRetryNoticeForm*>(w); notice && notice->isVisible()) {
          enabledWhileWaiting = f->findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled();
          notice->reject();
        }
    });
    cancel.start(50);
    ClickButton(f, "Button1");
    enabledAfter = f->findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled();
    open = f->isVisible();
  });
  EXPECT_FALSE(enabledWhileWaiting);
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(open);
  EXPECT_EQ(shown_.size(), 1);  // the question only
  EXPECT_EQ(CarRows(*db_), car);
  EXPECT_EQ(Count("carh"), 0);
  EXPECT_EQ(Period(), QStringLiteral("11"));
}

}  // namespace
