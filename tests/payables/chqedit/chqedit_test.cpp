// The cheque entry editing launched through the loader, offscreen, on a
// fixture company of each backend: the supplier field, the invoice picker,
// the account fields and the invoice column as the user meets them.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "payables/common/cheque_edit_form.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "tests/payables/common/cheque_edit_fixture.h"
#include "tests/payables/common/cheque_screen_fixture.h"
#include "tests/support/module_driver.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Types into a field as the keyboard does (over what it holds), then moves
// the focus on to `next`.
void Type(TModuleMainForm* f, const char* name, const QString& text, const char* next) {
  auto* edit = f->findChild<QLineEdit*>(QLatin1String(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->setFocus();
  QApplication::processEvents();
  edit->selectAll();
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  f->findChild<QWidget*>(QLatin1String(next))->setFocus();
  QApplication::processEvents();
}

// ACME (bank 1020, the second entry of the list) owes P1 250.00, I2 in two
// rows (100 + 50), has paid PD and holds a credit note CN; EURO's bank is
// not in the list.
void CreateCompany(Database& db) {
  CreateChequeEditCompany(db);
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("P1"), C("250"));
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("I2"), C("100"));
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("I2"), C("50"), QStringLiteral("B"));
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("PD"), C("80"));
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("PD"), C("-80"), QStringLiteral("P"));
  AddPayables(db, QStringLiteral("ACME"), QStringLiteral("CN"), C("-30"));
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  for (const auto& [code, bank] : {std::pair{"ACME", 1020}, std::pair{"EURO", 7777}}) {
    sup.FindKey({QString::fromLatin1(code)});
    sup.Edit();
    sup.FieldByName(QStringLiteral("Sup_bank_account")).SetAsInteger(bank);
    sup.FieldByName(QStringLiteral("Sup_adr1")).SetAsString(QStringLiteral("1 Main St"));
    sup.Post();
  }
}

class ChqEditTest : public TChequeScreenTest {
 protected:
  ChqEditTest() : TChequeScreenTest(QStringLiteral("chqedit"), CreateCompany) {}
  QString Line(int n) { return ModuleLine(QStringLiteral("chqedit"), n, "en"); }
};

TEST_P(ChqEditTest, TheSupplierFieldOnExit) {
  Launch([&](TModuleMainForm* f) {
    // The list is empty: the navigator offers Insert alone.
    auto* navigator = f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"));
    for (int b = nbFirst; b <= nbRefresh; ++b)
      EXPECT_EQ(navigator->Button(static_cast<TNavigateBtn>(b))->isEnabled(), b == nbInsert) << b;
    Nav(f, nbInsert);
    auto* combo = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    // An unknown code is said and cleared.
    Type(f, "HollenbyDBEdit31", QStringLiteral("NOPE"), "DBEdit3");
    EXPECT_EQ(EditText(f, "HollenbyDBEdit31"), QString());
    // A new code copies the name and address, selects and locks its bank.
    Type(f, "HollenbyDBEdit31", QStringLiteral("ACME"), "DBEdit3");
    EXPECT_EQ(EditText(f, "DBEdit3"), QStringLiteral("Acme Supplies"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(Editor(f).Header().FieldByName(QStringLiteral("Apchqh_accnt2")).AsInteger(), 1020);
    EXPECT_EQ(Editor(f).Header().FieldByName(QStringLiteral("Apchqh_accnt1")).AsInteger(), 2100);
    // The same code again keeps a typed address.
    Type(f, "DBEdit4", QStringLiteral("PO Box 9"), "HollenbyDBEdit31");
    Type(f, "HollenbyDBEdit31", QStringLiteral("ACME"), "DBEdit3");
    EXPECT_EQ(EditText(f, "DBEdit4"), QStringLiteral("PO Box 9"));
    // A supplier whose bank is not in the list leaves the combo open.
    Type(f, "HollenbyDBEdit31", QStringLiteral("EURO"), "DBEdit3");
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(Editor(f).Header().FieldByName(QStringLiteral("Apchqh_accnt2")).AsInteger(), 1020);
    // Once the cheque has lines, the field is read-only.
    Type(f, "HollenbyDBEdit31", QStringLiteral("ACME"), "DBEdit3");
    Editor(f).FillPicker();
    ASSERT_FALSE(Editor(f).Pick().Refused);
    f->findChild<QWidget*>(QStringLiteral("HollenbyDBEdit31"))->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f->findChild<QLineEdit*>(QStringLiteral("HollenbyDBEdit31"))->isReadOnly());
    Nav(f, nbCancel);
  });
  EXPECT_EQ(shown_, QStringList{Line(12)});
  EXPECT_EQ(errorForms_, QStringList());
}

TEST_P(ChqEditTest, ThePickerListsWhatEachInvoiceStillOwes) {
  QStringList invoices, amounts;
  QString chequeAmount, line;
  Launch([&](TModuleMainForm* f) {
    Nav(f, nbInsert);
    Type(f, "HollenbyDBEdit31", QStringLiteral("ACME"), "DBEdit3");
    auto* grid = f->findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
    int runs = 0;
    const auto pickFirst = [&] {
      auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(picker, nullptr);
      auto* list = picker->findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
      if (runs++ == 0) {
        for (int r = 0; r < list->model()->rowCount(); ++r) {
          invoices << list->model()->index(r, 0).data().toString();
          amounts << list->model()->index(r, 3).data().toString();
        }
      }
      list->setCurrentIndex(list->model()->index(1, 0));  // P1
      QApplication::processEvents();
      emit list->doubleClicked(list->currentIndex());
      QApplication::processEvents();
      if (picker->isVisible()) picker->reject();
    };
    for (int i = 0; i < 2; ++i) {
      QTimer::singleShot(0, f, pickFirst);
      static_cast<TChequeEditForm*>(f)->DBGrid1EditButtonClick();
      QApplication::processEvents();
    }
    (void)grid;
    const Table& lines = Editor(f).Lines();
    line = const_cast<Table&>(lines).FieldByName(QStringLiteral("Apchqd_montant")).AsString() + QLatin1Char('/') +
           const_cast<Table&>(lines).FieldByName(QStringLiteral("Apchqd_esc")).AsString() + QLatin1Char('/') +
           const_cast<Table&>(lines).FieldByName(QStringLiteral("Apchqd_payment")).AsString();
    chequeAmount = EditText(f, "DBEdit11");
    Nav(f, nbCancel);
  });
  EXPECT_EQ(invoices, (QStringList{QStringLiteral("I2"), QStringLiteral("P1")}));
  EXPECT_EQ(amounts.size(), 2);
  EXPECT_EQ(line, QStringLiteral("250/0/250"));
  EXPECT_TRUE(chequeAmount.contains(QStringLiteral("250.00"))) << chequeAmount.toStdString();
  EXPECT_EQ(shown_, QStringList{Line(10)});
}

// The account fields of slots 3 to 10 on exit, typed or looked up.
TEST_P(ChqEditTest, AccountFieldsOnExit) {
  struct Case {
    const char* name;
    const char* typed;  // null: looked up
    QString lookedUp;
    QStringList shown;
    QString left;
  };
  const std::vector<Case> cases{
      {"zero", "0", {}, {}, QStringLiteral("0")},
      {"unknown", "9999", {}, {Line(1)}, QStringLiteral("9999")},
      {"bank typed", "1020", {}, {Line(11)}, QString()},
      {"control typed", "2100", {}, {Line(11)}, QString()},
      {"bank looked up", nullptr, QStringLiteral("1030"), {Line(11)}, QString()},
      {"chart account looked up", nullptr, QStringLiteral("5003"), {}, QStringLiteral("5003")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    QString left;
    TLookupEdit::SetLookupCall([&](const QString&, const QString&, bool) { return c.lookedUp; });
    Launch([&](TModuleMainForm* f) {
      Nav(f, nbInsert);
      f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
      QApplication::processEvents();
      if (c.typed) {
        Type(f, "Accnt6", QString::fromLatin1(c.typed), "Dist6");
      } else {
        f->findChild<QWidget*>(QStringLiteral("Accnt6"))->setFocus();
        ClickButton(f, "BitBtn2");
      }
      left = EditText(f, "Accnt6");
      Nav(f, nbCancel);
    });
    EXPECT_EQ(shown_, c.shown);
    EXPECT_EQ(left, c.left);
  }
}

// The invoice column: an unknown invoice is said and the line cancelled;
// one already on the cheque is said and cleared.
TEST_P(ChqEditTest, TheInvoiceColumnOnExit) {
  int linesAfterUnknown = -1;
  QString duplicate;
  Launch([&](TModuleMainForm* f) {
    Nav(f, nbInsert);
    Type(f, "HollenbyDBEdit31", QStringLiteral("ACME"), "DBEdit3");
    auto& e = Editor(f);
    auto* form = static_cast<TChequeEditForm*>(f);
    ASSERT_FALSE(e.NewLine().Refused);
    ASSERT_FALSE(e.SetLineInvoice(QStringLiteral("ZZ")).Refused);
    form->DBGrid1ColExit(0);
    linesAfterUnknown = e.Lines().State() == dsInsert ? 1 : e.Lines().RecordCount();
    ASSERT_FALSE(e.NewLine().Refused);
    ASSERT_FALSE(e.SetLineInvoice(QStringLiteral("P1")).Refused);
    form->DBGrid1ColExit(0);
    ASSERT_FALSE(e.SetLineAmount(C("10")).Refused);
    ASSERT_FALSE(e.PostLine().Refused);
    ASSERT_FALSE(e.NewLine().Refused);
    ASSERT_FALSE(e.SetLineInvoice(QStringLiteral("P1")).Refused);
    form->DBGrid1ColExit(0);
    duplicate = e.Lines().FieldByName(QStringLiteral("Apchqd_invoice")).AsString();
    Nav(f, nbCancel);
  });
  EXPECT_EQ(shown_, (QStringList{Line(8), Line(10)}));
  EXPECT_EQ(linesAfterUnknown, 0);
  EXPECT_EQ(duplicate, QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, ChqEditTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
