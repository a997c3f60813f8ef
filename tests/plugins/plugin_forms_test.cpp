// Every plug-in that shows a party's data, launched through the loader on
// the sample company whose suppliers' and clients' names and addresses hold
// markup, its forms walked page by page: no label reads that text as markup
// and no tooltip carries it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/forms/main_form.h"
#include "shell/core/user_setup.h"
#include "shell/core/sample_company.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/module_driver.h"

namespace {

void NoTables(Database&) {}

// What a walk met: the widgets showing the marked-up text, and those of
// them that would read it as markup.
struct TWalkSeen {
  QStringList showing;
  QStringList asMarkup;
};

// A plug-in (or a picker library with its function) and, for the screens
// that show a party once its code is typed, where it is typed and where the
// focus goes next.
struct TWalkCase {
  const char* Module;
  const char* PickerFunction = nullptr;
  const char* CodeEdit = nullptr;
  const char* Next = nullptr;
  const char* Code = nullptr;
  const char* Opens = nullptr;  // a button whose window is walked too
  bool ShowsTheText = true;  // some label shows it (so the walk checks something)
};

class PluginFormsTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), NoTables, GetParam());
    if (HasFatalFailure() || TestCaseStopped()) return;
    const QString data = dir_.path() + QStringLiteral("/data/");
    Database root(config_, data);
    CreateRootTables(root);
    QString error;
    ASSERT_TRUE(CreateSampleCompany(root, config_, data, 1, 1, QDate::currentDate(), error)) << error.toStdString();
    for (const char* party : {"sup", "cli"}) {
      Query q(*db_, QStringLiteral("UPDATE %1 SET %1_name = :t, %1_adr1 = :t").arg(QLatin1String(party)));
      q.SetParam(QStringLiteral("t"), MarkupName());
      q.ExecSql();
      ASSERT_GT(q.RowsAffected(), 0) << party;
    }
    // An order of BUREAU, for the order inquiry, shipped to a name with markup.
    Table cfhdr(*db_, QStringLiteral("cfhdr"));
    cfhdr.Open();
    cfhdr.Append();
    cfhdr.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QStringLiteral("2"));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(QStringLiteral("1"));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_supplier")).SetAsString(QStringLiteral("BUREAU"));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_shp_nom")).SetAsString(MarkupName());
    cfhdr.FieldByName(QStringLiteral("Cfhdr_date")).SetAsDate(QDate::currentDate());
    cfhdr.Post();
  }

  // Labels and tooltips of every window that show the marked-up text.
  static void Look(TWalkSeen& seen) {
    const QString tag = MarkupName().left(8);
    for (QWidget* window : QApplication::topLevelWidgets())
      for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString where = window->objectName() + QLatin1Char('.') + w->objectName();
        if (w->toolTip().contains(tag)) seen.asMarkup << where + QStringLiteral(" (tooltip)");
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || !label->text().contains(tag)) continue;
        seen.showing << where;
        if (label->textFormat() != Qt::PlainText) seen.asMarkup << where;
      }
  }
  // Every page of every tab widget of the window shown in turn.
  static void Walk(QWidget* window, TWalkSeen& seen) {
    Look(seen);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
      for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        Look(seen);
      }
  }

  TWalkSeen Run(const TWalkCase& c) {
    TWalkSeen seen;
    if (c.PickerFunction) {
      QTimer::singleShot(0, qApp, [&seen] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          QApplication::processEvents();
          Walk(dialog, seen);
          dialog->reject();
        }
      });
      CallOutsideString(QLatin1String(c.Module), c.PickerFunction, link_);
      return seen;
    }
    LaunchModule(QLatin1String(c.Module), link_, [&](TModuleMainForm* f) {
      if (c.CodeEdit) TypeInto(f, c.CodeEdit, QLatin1String(c.Code), c.Next);
      Walk(f, seen);
      if (!c.Opens) return;
      bool walked = false;
      QTimer other;
      other.setInterval(10);
      QObject::connect(&other, &QTimer::timeout, &other, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == f || walked) return;
        walked = true;
        Walk(w, seen);
        w->close();
      });
      other.start();
      ClickButton(f, c.Opens);
      EXPECT_TRUE(walked) << c.Opens;
    });
    return seen;
  }
};

TEST_P(PluginFormsTest, EveryFormShowsMarkupInDataAsText) {
  const TWalkCase cases[] = {
      // entry screens: the party's name and address once its code is typed
      {.Module = "buyentry", .CodeEdit = "Hollenbydbedit1", .Next = "InvoiceNum", .Code = "BUREAU"},
      {.Module = "disbentry", .CodeEdit = "Client_code_edit", .Next = "CheckBox1", .Code = "BUREAU"},
      {.Module = "poentry", .CodeEdit = "SupCode", .Next = "OrderDate", .Code = "BUREAU"},
      {.Module = "saleentry", .CodeEdit = "Hollenbydbedit1", .Next = "InvoiceNum", .Code = "DUPONT"},
      {.Module = "rcptentry", .CodeEdit = "Client_code_edit", .Next = "CheckBox1", .Code = "DUPONT"},
      // inquiries: the current row's party on every page; the statistics'
      // detail window
      {.Module = "vendinquiry"},
      {.Module = "custinquiry"},
      {.Module = "poinquiry"},
      {.Module = "buystats", .Opens = "Button1"},
      // maintenance screens (the party in edits), lists and reports (in the
      // preview's pages), pickers (in their grids): no label of theirs may
      // read it as markup either
      {.Module = "vendmaint", .ShowsTheText = false},
      {.Module = "custmaint", .ShowsTheText = false},
      {.Module = "vendaging", .ShowsTheText = false},
      {.Module = "chqduelist", .ShowsTheText = false},
      {.Module = "chqrecurlist", .ShowsTheText = false},
      {.Module = "custlist", .ShowsTheText = false},
      {.Module = "vendlabels", .ShowsTheText = false},
      {.Module = "custlabels", .ShowsTheText = false},
      {.Module = "monthclose", .ShowsTheText = false},
      {.Module = "payundo", .ShowsTheText = false},
      {.Module = "autobuy", .ShowsTheText = false},
      {.Module = "vendpick", .PickerFunction = "PickSupplierCode", .ShowsTheText = false},
      {.Module = "custpick", .PickerFunction = "PickClientCode", .ShowsTheText = false},
      {.Module = "orderpick", .PickerFunction = "CfhdrGetDoc", .ShowsTheText = false},
  };
  for (const TWalkCase& c : cases) {
    SCOPED_TRACE(c.Module);
    const TWalkSeen seen = Run(c);
    if (c.ShowsTheText) {
      EXPECT_FALSE(seen.showing.isEmpty());
    }
    EXPECT_EQ(seen.asMarkup.join(QLatin1Char(' ')).toStdString(), "");
  }
  EXPECT_EQ(shown_.join(QLatin1Char('|')).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, PluginFormsTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
