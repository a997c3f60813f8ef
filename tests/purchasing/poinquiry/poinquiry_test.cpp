// The purchase order inquiry launched through the loader, offscreen, on a
// fixture company (SQLite): the bar's search narrows the list, the pages
// follow the current order, "E-Mail to" opens the current order's supplier
// only, and the captions come from the shipped tables.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QUrl>

#include "runtime/forms/db_grid.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/open_mailto.h"
#include "tests/purchasing/poinquiry/poinquiry_fixture.h"
#include "tests/support/module_driver.h"

namespace {

// Each test gets a fresh fixture company. Launch opens the poinquiry module on it, and the body
// runs while the window is shown.
class PoinquiryFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateOrdersCompany); }
  // The URL opener is reset because a test's opener captures that test's locals by reference.
  // Without the reset, it would outlive them into the next test.
  void TearDown() override {
    SetUrlOpener({});
    TModuleFormTest::TearDown();
  }

  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("poinquiry"), link_, act); }

  static THollenbyDBGrid* Grid(TModuleMainForm* f, const char* name) { return f->findChild<THollenbyDBGrid*>(QLatin1String(name)); }
  // The first combo picks the searched field by index and the second picks the operator. The value
  // is typed into the mask edit with the focus then moved to Button1. After the click, events are
  // processed so the list is refreshed before the caller reads it.
  static void Search(TModuleMainForm* f, int field, int op, const QString& value) {
    f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(field);
    f->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentIndex(op);
    TypeInto(f, "HollenbyMaskEdit1", value, "Button1");
    ClickButton(f, "Button1");
    QApplication::processEvents();
  }
};

// Page 1 shows the supplier label and page 2 the lines grid, whose column 2 is the description. An
// empty search brings back the whole list, and nothing is shown to the user throughout.
TEST_F(PoinquiryFormTest, TheBarsSearchNarrowsTheListAndThePagesFollowTheOrder) {
  QStringList atStart, found, cleared, lines;
  QString supplierShown, focused;
  Launch([&](TModuleMainForm* f) {
    atStart = GridColumn(f, "DBGrid1", 0);
    Search(f, 7, 4, QStringLiteral("South"));  // "Ship to name" CONTAINING
    found = GridColumn(f, "DBGrid1", 0);
    focused = FocusedName();
    auto* pages = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    supplierShown = f->findChild<QLabel*>(QStringLiteral("DBText2"))->text();
    pages->setCurrentIndex(2);
    QApplication::processEvents();
    lines = GridColumn(f, "DBGrid2", 2);
    Search(f, 7, 4, QString());
    cleared = GridColumn(f, "DBGrid1", 0);
  });
  EXPECT_EQ(atStart, (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}));
  EXPECT_EQ(found, QStringList{QStringLiteral("10")});
  EXPECT_EQ(focused, QStringLiteral("DBGrid1"));
  EXPECT_EQ(supplierShown, QStringLiteral("Euro Parts"));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Bolts"), QStringLiteral("Deliver before noon")}));
  EXPECT_EQ(cleared, atStart);
  EXPECT_EQ(shown_, QStringList());
}

// "12x" as an amount and 31 February as a date are both refused. Each leaves an empty list and
// shows its own message, in that order.
TEST_F(PoinquiryFormTest, RefusedSearchesSayWhyAndListNothing) {
  int rowsAfterBadAmount = -1, rowsAfterBadDate = -1;
  Launch([&](TModuleMainForm* f) {
    Search(f, 17, 0, QStringLiteral("12x"));  // "Total order amount"
    rowsAfterBadAmount = Grid(f, "DBGrid1")->model()->rowCount();
    Search(f, 3, 0, QStringLiteral("31/02/2026"));  // "Date"
    rowsAfterBadDate = Grid(f, "DBGrid1")->model()->rowCount();
  });
  EXPECT_EQ(rowsAfterBadAmount, 0);
  EXPECT_EQ(rowsAfterBadDate, 0);
  EXPECT_EQ(shown_, (QStringList{QStringLiteral("Please enter a valid statement."), QStringLiteral("Please enter a valid date.")}));
}

// The list is highest first (100, 10, 9), so row 2 is order "9" and row 0 is order "100". Order
// "100"'s supplier is not on file, so its e-mail is empty and the opened URL is a bare "mailto:".
TEST_F(PoinquiryFormTest, EMailGoesToTheCurrentOrdersSupplierOnly) {
  QStringList opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  Launch([&](TModuleMainForm* f) {
    SelectGridRow(f, "DBGrid1", 2);  // "9", ACME
    ClickButton(f, "EMail_btn");
    SelectGridRow(f, "DBGrid1", 0);  // "100", its supplier not on file
    ClickButton(f, "EMail_btn");
  });
  EXPECT_EQ(opened, (QStringList{QStringLiteral("mailto:a@b.ca"), QStringLiteral("mailto:")}));
}

TEST_F(PoinquiryFormTest, FrenchCaptionsFromTheShippedTables) {
  // Language 2 with code "fr" takes every caption from the shipped French tables.
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  QString title, page, op, header;
  Launch([&](TModuleMainForm* f) {
    title = f->windowTitle();
    page = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->tabText(2);
    op = f->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->itemText(4);
    header = Grid(f, "DBGrid1")->model()->headerData(0, Qt::Horizontal).toString();
  });
  EXPECT_EQ(title, QStringLiteral("Affichage des bons de commande"));
  EXPECT_EQ(page, QStringLiteral("Détail"));
  EXPECT_EQ(op, QStringLiteral("CONTIENT"));
  EXPECT_EQ(header, QStringLiteral("Numéro"));
}

}  // namespace
