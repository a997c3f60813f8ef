// The automatic purchase orders launched through the loader, offscreen, on
// the order fixture (SQLite): the checks of Accept, a supplier picked into
// the list and a run to its preview, the module refused while another
// session holds the work tables, and the French captions.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "purchasing/autobuy/autobuy_run.h"
#include "runtime/db/query.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/link/plugin_loader.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/support/module_driver.h"

namespace {

// Converts Latin-1 text only; the captions with accents below are built with QStringLiteral
// instead.
QString S(const char* s) { return QString::fromLatin1(s); }

// The order fixture, nothing on order, and a product of EURO below its
// minimum (20 of 100 in store 1).
void CreateCompany(Database& db) {
  CreateOrderCompany(db);
  Query(db, S("UPDATE ivprod SET ivprod_sup1 = 'EURO' WHERE ivprod_line_code = 'L01' AND ivprod_item_code = 'P1'"))
      .ExecSql();
  // With nothing on order, the whole shortfall of P1 is proposed, so a run for EURO has a line to
  // write.
  Query(db, S("UPDATE ivinv SET ivinv_on_order = 0")).ExecSql();
}

class AutobuyFormTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(S(HB_LANGUAGES), CreateCompany);
    {
      // The root database lives only inside this block, so it is closed before any test launches
      // the module.
      Database root(config_, dir_.path() + S("/data"));
      CreateOrderRoot(root);
    }
    // Stands in for the lookup dialog. Each call records the library it was asked for and answers
    // with picked_, so a test sets picked_ before it presses F2.
    TLookupEdit::SetLookupCall([this](const QString& library, const QString&, bool) {
      looked_ << library;
      return picked_;
    });
  }
  void TearDown() override {
    // The lambda captures this; clearing it keeps a later lookup from reaching a fixture that no
    // longer exists.
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }
  // Message n of the autobuy module's table in the given language. It is compared with what the
  // module put in shown_.
  QString Line(int n, const char* language = "en") { return ModuleLine(S("autobuy"), n, language); }

  QStringList looked_;
  QString picked_;
};

TEST_F(AutobuyFormTest, AcceptWantsASupplierThenRunsAndCloses) {
  QStringList preview;
  bool openAfterRefusal = false, openAfterRun = true;
  QString store;
  LaunchModule(S("autobuy"), link_, [&](TModuleMainForm* f) {
    store = EditText(f, "Store");
    // The supplier list is still empty here, so Accept must show Line(5) and leave the form open.
    ClickButton(f, "Accept_btn");
    openAfterRefusal = f->isVisible();
    picked_ = S("EURO");
    auto* grid = f->findChild<QAbstractItemView*>(S("DBGrid1"));
    // F2 in the grid goes through the lookup, which must be asked for vendpick and answers EURO.
    grid->setFocus();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(grid, &f2);
    QApplication::processEvents();
    // Armed before the second Accept, whose run shows the preview during the click.
    ClosePreviewWhenShown(f, &preview);
    ClickButton(f, "Accept_btn");
    openAfterRun = f->isVisible();
  });
  EXPECT_EQ(store, S("1"));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(looked_, QStringList{S("vendpick")});
  // Line(5) comes from the refused Accept, then Line(1) comes after the run.
  EXPECT_EQ(shown_, (QStringList{Line(5), Line(1)}));
  EXPECT_FALSE(openAfterRun);
  EXPECT_TRUE(preview.contains(S("Cfhdr_order_number=1"))) << preview.join(S("|")).toStdString();
  EXPECT_TRUE(preview.contains(S("Cfhdr_SupplierName=Euro Parts"))) << preview.join(S("|")).toStdString();
  EXPECT_EQ(Count("cfhdr"), 1);
  // Once the order is written, the run leaves both work tables empty.
  EXPECT_EQ(Count("autopodtemp"), 0);
  EXPECT_EQ(Count("cfhdrtemp"), 0);
}

// The module says so and closes at once, leaving the other session's list
// as it was.
TEST_F(AutobuyFormTest, AnotherSessionHoldingTheWorkTablesRefusesTheModule) {
  // Holds the work tables on db_ with one posted supplier row, as another session would.
  TAutoOrderWork held(*db_);
  ASSERT_TRUE(held.Acquire());
  held.Suppliers().Append();
  ASSERT_EQ(held.ChooseSupplier(S("ACME"), QString(), QDate::currentDate()), 0);
  held.Suppliers().Post();
  TLinkSection copy = link_;
  const TPluginCallResult result = CallPluginGuarded(S("autobuy"), copy);
  // The call still ends as Done: the refusal is a message with Line(6), not a failed call.
  EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
  EXPECT_EQ(shown_, QStringList{Line(6)});
  EXPECT_EQ(Count("autopodtemp"), 1);
}

TEST_F(AutobuyFormTest, FrenchCaptionsFromTheShippedTable) {
  // Language index 2 with code fr selects both the French captions and the French messages.
  link_.Language = 2;
  link_.LangCode = S("fr");
  QStringList captions;
  LaunchModule(S("autobuy"), link_, [&](TModuleMainForm* f) {
    captions << f->windowTitle();
    captions << f->findChild<QLabel*>(S("Label1"))->text();
    for (const char* name : {"RadioGroup1", "RadioGroup2"}) captions << f->findChild<QGroupBox*>(QLatin1String(name))->title();
    captions << f->findChild<QRadioButton*>(S("ToHistory"))->text();
    captions << f->findChild<QPushButton*>(S("Accept_btn"))->text();
  });
  EXPECT_EQ(captions, (QStringList{S("Bons de commande automatiques"), S("Magasin"), S("Commander jusqu'au"),
                                   QStringLiteral("Quel coût utiliser"), S("Historique"), S("Accepter")}));
  EXPECT_EQ(Line(6, "fr"), QStringLiteral("Des bons de commande automatiques sont en préparation sur un autre poste."));
  EXPECT_EQ(Line(5, "fr"), S("Choisissez un fournisseur SVP."));
}

}  // namespace
