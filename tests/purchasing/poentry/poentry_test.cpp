// The purchase order entry launched through the loader, offscreen, on the
// order fixture (SQLite): the ship-to, the store, an order number, the
// product list and the buttons as a user meets them.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "purchasing/poentry/order_document.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/module_data.h"
#include "runtime/settings/settings_store.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/support/module_driver.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

class PoentryFormTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(S(HB_LANGUAGES), CreateOrderCompany);
    {
      Database root(config_, dir_.path() + S("/data"));
      CreateOrderRoot(root);
    }
    link_.UserDisplayName = S("Annabel");  // store 1
    TLookupEdit::SetLookupCall([this](const QString& library, const QString&, bool) {
      looked_ << library;
      return picked_;
    });
  }

  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(S("poentry"), link_, act, &errorForms_);
  }
  QString Line(int n) { return ModuleLine(S("poentry"), n, "en"); }
  static QWidget* W(TModuleMainForm* f, const char* name) { return f->findChild<QWidget*>(QLatin1String(name)); }
  static bool Enabled(TModuleMainForm* f, const char* name) { return W(f, name)->isEnabled(); }
  static int Lines(TModuleMainForm* f) { return GridColumn(f, "DBGrid1", 0).size(); }
  // The supplier typed and left for the order date.
  static void ChooseSupplier(TModuleMainForm* f, const char* code) { TypeInto(f, "SupCode", S(code), "OrderDate"); }
  // A double click on the product of row `row` of the products list.
  static void DoubleClickProduct(TModuleMainForm* f, int row) {
    auto* pages = f->findChild<QTabWidget*>(S("PageControl1"));
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    SelectGridRow(f, "DBGrid2", row);
    auto* grid = f->findChild<QAbstractItemView*>(S("DBGrid2"));
    emit grid->doubleClicked(grid->model()->index(row, 0));
    QApplication::processEvents();
  }

  QStringList errorForms_, looked_;
  QString picked_;
};

TEST_F(PoentryFormTest, ShipToByClientByCompanyAndUnknown) {
  struct Case {
    const char *code, *next;
    const char *name, *via;  // the ship-to name and ship via afterwards
    int line;                // the message shown, -1 for none
    const char* focus;       // where the focus is afterwards
  } cases[] = {
      {"HARBOR", "OrderDate", "Harbor Freight Co", "Truck", -1, "OrderDate"},
      {"1", "OrderDate", "Hollenby Test Co", "Truck", -1, "OrderDate"},
      {"NOPE", "OrderDate", "Hollenby Test Co", "Truck", 7, "ShipTo"},
      {"NOPE", "Cancel_btn", "Hollenby Test Co", "Truck", -1, "Cancel_btn"},
  };
  Launch([&](TModuleMainForm* f) {
    for (const Case& c : cases) {
      shown_.clear();
      TypeInto(f, "ShipTo", S(c.code), c.next);
      QApplication::processEvents();
      EXPECT_EQ(EditText(f, "ShpNom"), S(c.name)) << c.code;
      EXPECT_EQ(EditText(f, "ShipVia"), S(c.via)) << c.code;
      EXPECT_EQ(shown_, c.line < 0 ? QStringList() : QStringList{Line(c.line)}) << c.code;
      EXPECT_EQ(FocusedName(), S(c.focus)) << c.code;
    }
  });
}

TEST_F(PoentryFormTest, OrderNumbersNotOnFileAndNoLoadingOnceALineExists) {
  WriteStoredOrder(*db_, S("5"), S("ACME"), 1, {{"L01", "P2", 3, 0, 5, "180"}});
  Launch([&](TModuleMainForm* f) {
    for (const char* number : {"12a", "999"}) {
      shown_.clear();
      TypeInto(f, "OrderNumber", S(number), "OrderDate");
      QApplication::processEvents();
      EXPECT_EQ(shown_, QStringList{Line(1)}) << number;
      EXPECT_EQ(FocusedName(), S("OrderNumber")) << number;
    }
    // A line first: neither the number nor the list loads order 5.
    shown_.clear();
    ChooseSupplier(f, "ACME");
    DoubleClickProduct(f, 1);  // L01/P1
    const int lines = Lines(f);
    TypeInto(f, "OrderNumber", S("5"), "OrderDate");
    picked_ = S("5");
    ClickButton(f, "OrderList_btn");
    QApplication::processEvents();
    EXPECT_EQ(Lines(f), lines);
    EXPECT_TRUE(Enabled(f, "OrderNumber"));
    EXPECT_FALSE(looked_.contains(S("orderpick")));
  });
}

TEST_F(PoentryFormTest, AStoreChangeAfterALineKeepsTheStore) {
  QString title;
  int store = -1;
  Launch([&](TModuleMainForm* f) {
    ChooseSupplier(f, "ACME");
    DoubleClickProduct(f, 1);  // L01/P1
    ASSERT_EQ(Lines(f), 1);
    shown_.clear();
    f->findChild<QComboBox*>(S("StoreList"))->setCurrentIndex(1);
    QApplication::processEvents();
    store = f->findChild<QComboBox*>(S("StoreList"))->currentIndex();
    title = f->windowTitle();
  });
  EXPECT_EQ(shown_, QStringList{Line(5)});
  EXPECT_EQ(store, 0);
  EXPECT_TRUE(title.endsWith(Line(6) + S("1"))) << title.toStdString();
}

TEST_F(PoentryFormTest, TheUsersStoreByTheExactNameElseTheGridAsksForOne) {
  struct Case {
    const char* user;
    int index;           // preselected in "Which store"
    const char* focus;   // where the line grid sends the focus
  } cases[] = {{"Annabel", 0, "DBGrid1"}, {"Ann", 1, "DBGrid1"}, {"Anne", -1, "StoreList"}};
  for (const Case& c : cases) {
    link_.UserDisplayName = S(c.user);
    Launch([&](TModuleMainForm* f) {
      EXPECT_EQ(f->findChild<QComboBox*>(S("StoreList"))->currentIndex(), c.index) << c.user;
      ChooseSupplier(f, "ACME");
      W(f, "DBGrid1")->setFocus();
      QApplication::processEvents();
      EXPECT_EQ(FocusedName(), S(c.focus)) << c.user;
    });
  }
}

// Tab from the supplier code passes over its list button (which spares
// the check) and takes the supplier.
TEST_F(PoentryFormTest, TabFromTheSupplierCodeTakesTheSupplier) {
  QString name, focus;
  Launch([&](TModuleMainForm* f) {
    auto* code = f->findChild<QLineEdit*>(S("SupCode"));
    code->setFocus();
    QApplication::processEvents();
    code->setText(S("ACME"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(code, &tab);
    QApplication::processEvents();
    name = f->findChild<QLabel*>(S("SupName"))->text();
    focus = FocusedName();
  });
  EXPECT_FALSE(name.isEmpty());
  EXPECT_EQ(focus, S("OrderNumber"));
}

TEST_F(PoentryFormTest, ProductsDoubleClickWithoutSupplierAppendsNothing) {
  Launch([&](TModuleMainForm* f) {
    DoubleClickProduct(f, 1);
    EXPECT_EQ(Lines(f), 0);
    EXPECT_EQ(f->findChild<QTabWidget*>(S("PageControl1"))->currentIndex(), 0);
    EXPECT_EQ(FocusedName(), S("SupCode"));
    EXPECT_FALSE(Enabled(f, "Accept_btn"));
  });
}

// Reprint asks for the order and prints it; without the company's order
// layout the message names the table missing and the order stays on file.
// An order not on file prints nothing.
TEST_F(PoentryFormTest, ReprintWithoutTheLayoutNamesWhatIsMissing) {
  WriteStoredOrder(*db_, S("5"), S("ACME"), 1, {{"L01", "P2", 3, 0, 5, "180"}});
  struct Case {
    const char* picked;
    QStringList shown;
  } cases[] = {{"5", {Line(17).arg(S("Cf1frm")) + S("\n") + Line(11)}}, {"999", {}}};
  for (const Case& c : cases) {
    picked_ = S(c.picked);
    looked_.clear();
    shown_.clear();
    Launch([&](TModuleMainForm* f) {
      ClickButton(f, "Reprint_btn");
      EXPECT_FALSE(Enabled(f, "Accept_btn"));
      for (const char* b : {"Cancel_btn", "Reprint_btn", "Exit_btn", "Help_btn"}) EXPECT_TRUE(Enabled(f, b)) << b;
    });
    EXPECT_EQ(looked_, QStringList{S("orderpick")}) << c.picked;
    EXPECT_EQ(shown_, c.shown) << c.picked;
  }
  Query q(*db_, S("SELECT COUNT(*) AS n FROM cfhdr"));
  q.Open();
  EXPECT_EQ(q.AsInteger(S("n")), 1);
}

// A supplier who takes orders by e-mail, on a company without the e-mail
// layout and with no mail host: both messages, one after the other, in the
// session's language; the supplier is not kept and the focus stays on its
// code; its order is not loaded.
TEST_F(PoentryFormTest, TheEmailPrerequisitesKeepTheSupplierOutAndItsOrderUnloaded) {
  {
    Table sup(*db_, S("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({S("ACME")}));
    sup.Edit();
    sup.FieldByName(S("Sup_email_po")).SetAsBoolean(true);
    sup.FieldByName(S("Sup_email")).SetAsString(S("achats@acme.example"));
    sup.Post();
  }
  TSettingsStore::Machine().WriteStrings(S("Settings"), {{S("Email User"), S("buyer")},
                                                         {S("Email Host"), QString()},
                                                         {S("Email Return"), S("buyer@hollenby.example")}});
  WriteStoredOrder(*db_, S("5"), S("ACME"), 1, {{"L01", "P2", 3, 0, 5, "180"}});
  for (const char* language : {"en", "fr"}) {
    link_.Language = QLatin1String(language) == QLatin1String("fr") ? 2 : 1;
    link_.LangCode = QLatin1String(language);
    const QStringList both{ModuleLine(S("poentry"), 18, language) + S(" ") + ModuleLine(S("poentry"), 19, language),
                           ModuleLine(S("poentry"), 20, language)};
    Launch([&](TModuleMainForm* f) {
      shown_.clear();
      ChooseSupplier(f, "ACME");
      QApplication::processEvents();
      EXPECT_EQ(shown_, both) << language;
      EXPECT_EQ(FocusedName(), S("SupCode")) << language;
      EXPECT_EQ(f->findChild<QLabel*>(S("SupName"))->text(), QString()) << language;
      // Its code cleared, so that leaving it asks nothing again.
      f->findChild<QLineEdit*>(S("SupCode"))->clear();
      shown_.clear();
      TypeInto(f, "OrderNumber", S("5"), "OrderDate");
      QApplication::processEvents();
      EXPECT_EQ(shown_, both) << language;
      EXPECT_EQ(Lines(f), 0) << language;
      // Chosen from the list of suppliers: the same check, the code not taken.
      shown_.clear();
      picked_ = S("ACME");
      ClickButton(f, "SupList_btn");
      QApplication::processEvents();
      EXPECT_EQ(shown_, both) << language;
      EXPECT_EQ(EditText(f, "SupCode"), QString()) << language;
    });
  }
}

// Accept says the saved order's number in the status bar, in the session's
// language; the document that cannot print (no layout here) is said in a
// message, and the order stays saved. The next order's supplier clears the
// status bar.
TEST_F(PoentryFormTest, AcceptSaysTheSavedOrdersNumber) {
  for (const char* language : {"en", "fr"}) {
    link_.Language = QLatin1String(language) == QLatin1String("fr") ? 2 : 1;
    link_.LangCode = QLatin1String(language);
    shown_.clear();
    QString said, afterNextSupplier;
    Launch([&](TModuleMainForm* f) {
      ChooseSupplier(f, "ACME");
      DoubleClickProduct(f, 1);
      ClickButton(f, "Accept_btn");
      QApplication::processEvents();
      said = f->findChild<QStatusBar*>(S("StatusBar1"))->currentMessage();
      ChooseSupplier(f, "ACME");
      afterNextSupplier = f->findChild<QStatusBar*>(S("StatusBar1"))->currentMessage();
    });
    Query q(*db_, S("SELECT MAX(cfhdr_order_number) AS n FROM cfhdr"));
    q.Open();
    const QString number = q.AsString(S("n"));
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(said, ModuleLine(S("poentry"), 10, language).arg(number)) << language;
    EXPECT_EQ(afterNextSupplier, QString()) << language;
    EXPECT_EQ(shown_, QStringList{ModuleLine(S("poentry"), 17, language).arg(S("Cf1frm")) + S("\n") +
                                  ModuleLine(S("poentry"), 11, language)})
        << language;
  }
}

// A layout with the logo but no list file naming its picture: the message
// names the file, and the order accepted is on file.
TEST_F(PoentryFormTest, ALogoWithoutItsListFileIsNamedAndTheOrderStays) {
  WriteOrderLayout(*db_, OrderLayoutTables(), {11, 8.5, 1, 0, 1},
                   {}, {{0, S("~"), S("H"), 0.1, 0.1, {}}, {0, S("01"), S("H"), 0.5, 1, {}}});
  Launch([&](TModuleMainForm* f) {
    ChooseSupplier(f, "ACME");
    DoubleClickProduct(f, 1);
    ClickButton(f, "Accept_btn");
    QApplication::processEvents();
  });
  EXPECT_EQ(shown_, QStringList{Line(17).arg(OrderLogoListFile(db_->Folder())) + S("\n") + Line(11)});
  Query q(*db_, S("SELECT COUNT(*) AS n FROM cfhdr"));
  q.Open();
  EXPECT_EQ(q.AsInteger(S("n")), 1);
}

// Order lines need a store: with none chosen, or none in the company, the
// grid sends the focus back to "Which store" and says why.
TEST_F(PoentryFormTest, LinesWithoutAStoreSayWhy) {
  struct Case {
    const char* user;
    bool noStores;
    int line;
  } cases[] = {{"Anne", false, 13}, {"Annabel", true, 12}};
  for (const Case& c : cases) {
    link_.UserDisplayName = S(c.user);
    if (c.noStores) Query(*db_, S("DELETE FROM ivmag")).ExecSql();
    shown_.clear();
    QString focus;
    Launch([&](TModuleMainForm* f) {
      ChooseSupplier(f, "ACME");
      W(f, "DBGrid1")->setFocus();
      QApplication::processEvents();
      focus = FocusedName();
    });
    EXPECT_EQ(focus, S("StoreList")) << c.user;
    EXPECT_EQ(shown_, QStringList{Line(c.line)}) << c.user;
  }
}

// Exit and the title bar's close ask before an order being typed is
// dropped; No keeps it, an untouched order closes without a question.
TEST_F(PoentryFormTest, LeavingAnOrderBeingTypedAsksFirst) {
  TLeaveAnswers answers;
  Launch([&](TModuleMainForm* f) {
    ChooseSupplier(f, "ACME");
    answers = ExitThenClose(f);
  });
  EXPECT_EQ(shown_, (QStringList{DropTypedWorkQuestion(), DropTypedWorkQuestion()}));
  EXPECT_TRUE(answers.OpenAfterNo);
  EXPECT_FALSE(answers.OpenAfterYes);
  shown_.clear();
  Launch([&](TModuleMainForm* f) { ClickButton(f, "Exit_btn"); });
  EXPECT_EQ(shown_, QStringList());
}

// A commit that fails (not for a lock): the error is shown, the order
// stays as written with Accept disabled and its lines fixed, and Cancel
// rolls it back whole.
TEST_F(PoentryFormTest, AFailedCommitLeavesAcceptDisabledUntilCancel) {
  int headersBeforeCancel = -1, linesBefore = -1, linesAfter = -1;
  bool acceptAfterFailure = true, cancelEnabled = false;
  Launch([&](TModuleMainForm* f) {
    // The plug-in's own order entry; its commit fails once.
    auto* entry = static_cast<TOrderEntry*>(f->findChild<QObject*>(S("OrderEntry")));
    ASSERT_NE(entry, nullptr);
    entry->BeforeCommit = [] { throw EDBEngineError(kDbInvalidRequest, S("The disk is full.")); };
    ChooseSupplier(f, "ACME");
    DoubleClickProduct(f, 1);
    ClickButton(f, "Accept_btn");
    QApplication::processEvents();
    acceptAfterFailure = Enabled(f, "Accept_btn");
    cancelEnabled = Enabled(f, "Cancel_btn");
    linesBefore = Lines(f);
    DoubleClickProduct(f, 1);
    linesAfter = Lines(f);
    headersBeforeCancel = Count("cfhdr");
    entry->BeforeCommit = nullptr;
    ClickButton(f, "Cancel_btn");
  });
  EXPECT_EQ(errorForms_.size(), 1) << errorForms_.join(S(" | ")).toStdString();
  EXPECT_FALSE(acceptAfterFailure);
  EXPECT_EQ(linesAfter, linesBefore);
  EXPECT_TRUE(cancelEnabled);
  EXPECT_EQ(headersBeforeCancel, 1);  // written inside the open transaction
  EXPECT_EQ(Count("cfhdr"), 0);
  EXPECT_EQ(Count("cfdet"), 0);
  EXPECT_EQ(Count("cfpkey"), 0);
}


// Lines typed in the grid, their codes in lower case: the second found by
// an alternate key takes its own codes and minimum order, and the first
// line stays as it was.
TEST_F(PoentryFormTest, LinesTypedInTheGridOneByAnAlternateKey) {
  QStringList items, quantities, stored;
  QString total;
  Launch([&](TModuleMainForm* f) {
    ChooseSupplier(f, "ACME");
    auto* grid = f->findChild<THollenbyDBGrid*>(S("DBGrid1"));
    for (const char* typed : {"P1", "ZZ9"}) {
      grid->setFocus();
      QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
      QApplication::sendEvent(grid, &insert);
      QApplication::processEvents();
      // Codes typed in lower case are held in upper case.
      if (QString::fromLatin1(typed) == QLatin1String("P1")) TypeInGrid(f, "DBGrid1", "", 0, S("l01"));
      TypeInGrid(f, "DBGrid1", QString::fromLatin1(typed) == QLatin1String("P1") ? "L01" : "", 1, S(typed).toLower());
    }
    // Leaving the grid posts the line.
    W(f, "OrderDate")->setFocus();
    QApplication::processEvents();
    items = GridColumn(f, "DBGrid1", 1);
    quantities = GridColumn(f, "DBGrid1", 3);
    // The session's line table, held by the module's session that keeps it.
    for (TModuleData* dm : f->DataModules()) {
      if (!dm->Db() || !dm->Db()->MemoryTableExists(S("cfdettmp7"))) continue;
      Table lines(*dm->Db(), S("cfdettmp7"));
      lines.Open();
      for (lines.First(); !lines.Eof(); lines.Next())
        stored << lines.FieldByName(S("Cfdet_item_code")).AsString() + S(" ") +
                      lines.FieldByName(S("Cfdet_qty_order")).AsString();
    }
    total = f->findChild<QLabel*>(S("Total"))->text();
  });
  EXPECT_EQ(stored, (QStringList{S("P1 10"), S("ALT 7")}));
  EXPECT_EQ(items, (QStringList{S("P1"), S("ALT")}));
  EXPECT_EQ(quantities, (QStringList{S("10"), S("7")}));
  EXPECT_EQ(total, S("33.75"));
  EXPECT_EQ(shown_, QStringList());
}

// "Select products needed" on the grid's pop-up menu: enabled only with a
// supplier and no lines; an unknown line code is refused and appends
// nothing; the dialog's choices stay for its next use, its line code not.
TEST_F(PoentryFormTest, SelectProductsNeeded) {
  // L01/P1 of ACME: 120 available in store 1, maximum 200, minimum order 10.
  Query(*db_, S("UPDATE ivprod SET ivprod_sup1 = 'ACME' WHERE ivprod_item_code = 'P1'")).ExecSql();
  QList<bool> menuEnabled;
  QStringList items, quantities;
  bool stillOpen = false, maxKept = false, lastKept = false;
  QString lineCodeOnReuse = S("?");
  Launch([&](TModuleMainForm* f) {
    auto* grid = f->findChild<THollenbyDBGrid*>(S("DBGrid1"));
    // The menu as the right mouse button opens it.
    const auto openMenu = [&] {
      QTimer::singleShot(0, f, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menuEnabled << menu->actions().value(0)->isEnabled();
        menu->close();
      });
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), grid->viewport()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(grid->viewport(), &event);
      QApplication::processEvents();
      f->activateWindow();
      QApplication::processEvents();
    };
    QWidget* d = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == S("select_frm")) d = w;
    ASSERT_NE(d, nullptr);
    const auto child = [d](const char* name) { return d->findChild<QAbstractButton*>(S(name)); };
    auto* lineCode = d->findChild<QLineEdit*>(S("Edit1"));
    auto* proposal = f->findChild<QAction*>(S("Proposal1"));

    openMenu();  // no supplier
    ChooseSupplier(f, "ACME");
    openMenu();  // a supplier, no lines
    QTimer::singleShot(0, f, [&] {
      lineCode->setText(S("ZZ"));
      child("Button1")->click();
      stillOpen = d->isVisible();
      child("UseMax")->click();
      child("LastCost")->click();
      lineCode->setText(S("L01"));
      child("Button1")->click();
    });
    proposal->trigger();
    f->activateWindow();
    QApplication::processEvents();
    items = GridColumn(f, "DBGrid1", 1);
    quantities = GridColumn(f, "DBGrid1", 3);
    openMenu();  // a line

    answerYes_ = true;  // the lines dropped
    ClickButton(f, "Cancel_btn");
    ChooseSupplier(f, "ACME");
    openMenu();  // a new order of that supplier
    QTimer::singleShot(0, f, [&] {
      maxKept = child("UseMax")->isChecked();
      lastKept = child("LastCost")->isChecked();
      lineCodeOnReuse = lineCode->text();
      child("Button2")->click();
    });
    proposal->trigger();
  });
  EXPECT_EQ(menuEnabled, (QList<bool>{false, true, false, true}));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(shown_.value(0), Line(16));
  EXPECT_EQ(items, QStringList{S("P1")});
  EXPECT_EQ(quantities, QStringList{S("80")});
  EXPECT_TRUE(maxKept);
  EXPECT_TRUE(lastKept);
  EXPECT_EQ(lineCodeOnReuse, QString());
}

// A supplier name that holds markup shows as it stands on the order screen.
TEST_F(PoentryFormTest, ASupplierNameWithMarkupShowsAsText) {
  const TMarkupLabels labels =
      TypePartyWithMarkupName(S("poentry"), "sup", "Sup_code", S("ACME"), "Sup_name", "SupCode", "OrderDate");
  EXPECT_FALSE(labels.showing.isEmpty());
  EXPECT_EQ(labels.asMarkup, QStringList());
}

}  // namespace
