// Job costing in the purchase order entry launched through the loader,
// offscreen (SQLite): whether Accept asks for the project, and the project
// dialog as a user meets it, in English and in French.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "purchasing/common/project_dialog.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/settings/settings_store.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/support/module_driver.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The order company with the projects P7 and Q'7.
void CreateProjectCompany(Database& db) {
  CreateOrderCompany(db);
  Table projects(db, S("jcproject"));
  projects.Open();
  for (const char* code : {"P7", "Q'7"}) {
    projects.Append();
    projects.FieldByName(S("JcProject_no")).SetAsString(S(code));
    projects.Post();
  }
}

class PoentryProjectTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(S(HB_LANGUAGES), CreateProjectCompany);
    {
      Database root(config_, dir_.path() + S("/data"));
      CreateOrderRoot(root);
    }
    link_.UserDisplayName = S("Annabel");  // store 1
    TLookupEdit::SetLookupCall([this](const QString& library, const QString&, bool) {
      looked_ << library;
      return S("P7");
    });
    TSettingsStore::Machine().WriteString(S("Tyrg"), S("JobCost"), S("Y"));
  }
  void TearDown() override {
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }

  // An order of ACME with one product, then Accept; `drive` runs on the
  // project dialog while it is shown (null when none showed).
  void AcceptAnOrder(TModuleMainForm* f, const std::function<void(TProjectDialog*)>& drive) {
    TypeInto(f, "SupCode", S("ACME"), "OrderDate");
    auto* pages = f->findChild<QTabWidget*>(S("PageControl1"));
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    SelectGridRow(f, "DBGrid2", 1);
    auto* grid = f->findChild<QAbstractItemView*>(S("DBGrid2"));
    emit grid->doubleClicked(grid->model()->index(1, 0));
    QApplication::processEvents();
    // The order is not printed: the fixture has no order layout.
    f->findChild<QCheckBox*>(S("PrintDoc"))->setChecked(false);
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
      ran = true;
      auto* dialog = qobject_cast<TProjectDialog*>(QApplication::activeModalWidget());
      drive(dialog);
      if (dialog && dialog->isVisible()) dialog->reject();
    });
    ClickButton(f, "Accept_btn");
    QApplication::processEvents();
    if (!ran) drive(nullptr);
  }
  static void Click(QDialog* d, const char* name) { d->findChild<QPushButton*>(QLatin1String(name))->click(); }
  static void Type(QDialog* d, const char* name, const QString& text) {
    d->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
  }
  int Rows(const QString& condition, const QVariant& value) {
    Query q(*db_, S("SELECT COUNT(*) AS n FROM jctrans WHERE ") + condition);
    q.SetParam(S("v"), value);
    q.Open();
    return static_cast<int>(q.AsInteger(S("n")));
  }

  QStringList looked_;
};

// The setting is read as the module starts: only "Y" asks at Accept; the
// order is saved either way.
TEST_F(PoentryProjectTest, OnlyJobCostYAsksForTheProject) {
  struct Case {
    const char* value;  // null: no key
    bool asked;
  } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {nullptr, false}};
  int orders = 0;
  for (const Case& c : cases) {
    if (c.value) TSettingsStore::Machine().WriteString(S("Tyrg"), S("JobCost"), S(c.value));
    else TSettingsStore::Machine().DeleteKey(S("Tyrg"), S("JobCost"));
    bool asked = false;
    LaunchModule(S("poentry"), link_, [&](TModuleMainForm* f) {
      AcceptAnOrder(f, [&](TProjectDialog* d) {
        asked = d != nullptr;
        if (d) Click(d, "ProjectCancel_btn");
      });
    });
    EXPECT_EQ(asked, c.asked) << (c.value ? c.value : "(none)");
    EXPECT_EQ(Count("cfhdr"), ++orders) << (c.value ? c.value : "(none)");
  }
  EXPECT_EQ(Count("jctrans"), 0);
}

// The dialog in each language: a period that is not a number keeps it
// open without a word; an unknown project is refused with the module's
// line and keeps it open; the list (its button, or F2 in the project)
// puts the chosen code in the project; OK then writes the row.
TEST_F(PoentryProjectTest, TheDialogRefusesAndTakesTheListedProject) {
  struct Case {
    const char* language;
    bool f2;
    const char* caption;
  } cases[] = {{"en", false, "Project"}, {"fr", true, "Projet"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    link_.LangCode = S(c.language);
    link_.Language = link_.LangCode == QLatin1String("fr") ? 2 : 1;
    shown_.clear();
    looked_.clear();
    QString caption, focusAfterPeriod, focusAfterProject, listed, focusAfterList;
    QStringList shownAfterPeriod, shownAfterProject;
    bool openAfterPeriod = false, openAfterProject = false, closedByOk = false;
    LaunchModule(S("poentry"), link_, [&](TModuleMainForm* f) {
      AcceptAnOrder(f, [&](TProjectDialog* d) {
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        Type(d, "Project", S("P7"));
        Type(d, "Period", S("x"));
        Click(d, "ProjectOK_btn");
        openAfterPeriod = d->isVisible();
        focusAfterPeriod = d->focusWidget()->objectName();
        shownAfterPeriod = shown_;
        Type(d, "Project", S("NOPE"));
        Type(d, "Period", S("3"));
        Click(d, "ProjectOK_btn");
        openAfterProject = d->isVisible();
        focusAfterProject = d->focusWidget()->objectName();
        shownAfterProject = shown_;
        if (c.f2) {
          QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
          QApplication::sendEvent(d->findChild<QLineEdit*>(S("Project")), &f2);
        } else {
          Click(d, "ProjectList_btn");
        }
        listed = d->findChild<QLineEdit*>(S("Project"))->text();
        focusAfterList = d->focusWidget()->objectName();
        Click(d, "ProjectOK_btn");
        closedByOk = !d->isVisible();
      });
    });
    EXPECT_EQ(caption, S(c.caption));
    EXPECT_TRUE(openAfterPeriod);
    EXPECT_EQ(focusAfterPeriod, S("Period"));
    EXPECT_EQ(shownAfterPeriod, QStringList());
    EXPECT_TRUE(openAfterProject);
    EXPECT_EQ(focusAfterProject, S("Project"));
    EXPECT_EQ(shownAfterProject, QStringList{ModuleLine(S("poentry"), 14, c.language)});
    EXPECT_EQ(looked_, QStringList{S("jobpick")});
    EXPECT_EQ(listed, S("P7"));
    EXPECT_EQ(focusAfterList, S("Project"));
    EXPECT_TRUE(closedByOk);
    Query q(*db_, S("SELECT jctrans_typedesc, jctrans_period FROM jctrans WHERE jctrans_project = :p"));
    q.SetParam(S("p"), S("P7"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.AsString(S("jctrans_typedesc")), ModuleLine(S("poentry"), 15, c.language));
    EXPECT_EQ(q.AsInteger(S("jctrans_period")), 3);
    Query(*db_, S("DELETE FROM jctrans")).ExecSql();
  }
}

// A project code that holds a quote is found by its bound value.
TEST_F(PoentryProjectTest, AProjectCodeWithAQuoteIsFound) {
  bool closed = false;
  LaunchModule(S("poentry"), link_, [&](TModuleMainForm* f) {
    AcceptAnOrder(f, [&](TProjectDialog* d) {
      ASSERT_NE(d, nullptr);
      Type(d, "Project", S("Q'7"));
      Type(d, "Period", S(" 5 "));
      Click(d, "ProjectOK_btn");
      closed = !d->isVisible();
    });
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(Rows(S("jctrans_project = :v AND jctrans_period = 5"), S("Q'7")), 1);
}

}  // namespace
