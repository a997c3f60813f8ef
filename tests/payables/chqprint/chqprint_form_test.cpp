// Cheque printing launched through the loader, offscreen: a first number
// that is not whole, and a print to PDF through the printer set-up that the
// user confirms, on both backends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <QDialog>
#include "runtime/db/query.h"
#include "runtime/db/root_schema.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_render.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/payables/chqprint/chqprint_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"

namespace {

// One pending cheque, seq 1 for ACME, for 1234.56. It is debited to 2100 and credited to bank
// 1000, with a single invoice line INV-77 and no discount. The stored next number 1001 is what the
// form shows and what the PDF must carry.
void CreateCompany(Database& db) {
  CreateChequePrintCompany(db);
  AddChequeSupplier(db, QStringLiteral("ACME"), 1000, 0);
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_ap_chqno1 = 1001")).ExecSql();
  // The cheque on part 1 with its number, payee, amount and words; the
  // invoices and their amounts on the stub of part 2.
  WriteChequeLayout(db, {7, 8.5, 3, 2, 2}, {0, 1, 1}, 1, 1,
                    {{"15", "1", 0.4, 6}, {"02", "1", 1, 0.6}, {"17", "1", 1, 6}, {"18", "1", 1.5, 0.6},
                     {"09", "2", 0, 0.5}, {"12", "2", 0, 5}});
  TPendingCheque c;
  c.seq = 1;
  c.supplier = QStringLiteral("ACME");
  c.payee = QStringLiteral("Acme Supplies");
  c.amount = C("1234.56");
  c.words = QStringLiteral("One Thousand Two Hundred Thirty Four and 56/100");
  c.dist = {{2100, C("1234.56")}, {1000, C("-1234.56")}};
  c.lines = {{"INV-77", C("1234.56"), Currency()}};
  AddPendingCheque(db, c);
}

class ChequePrintFormTest : public TModuleFormTest {
 protected:
  // Clears the printer set-up hook so that the answer given in one test does not reach the next.
  void TearDown() override {
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
  template <class W>
  static W* Child(TModuleMainForm* f, const char* name) {
    return f->findChild<W*>(QString::fromLatin1(name));
  }

  // Prints to PDF through the set-up and answers "End of printing" with OK
  // (or Cancel).
  void PrintAndConfirm(TDbBackend backend, bool confirm = true) {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany, backend);
    // When no database was set up for the backend, the test ends here without checks.
    if (!db_) return;
    Database(config_, dir_.path() + QStringLiteral("/data/")).UpgradeTables(RootTableDefs());
    const QString pdf = dir_.filePath(QStringLiteral("cheques.pdf"));
    int setups = 0;
    // The set-up double accepts, sends the output to pdf and counts its calls in setups, which
    // must end at 1.
    AnswerPrinterSetup(true, pdf, &setups);
    bool closed = false, asked = false;
    QStringList errorForms;
    LaunchModule(QStringLiteral("chqprint"), link_, [&](TModuleMainForm* f) {
      Child<QCheckBox>(f, "CheckBox1")->setChecked(true);
      // The "End of printing" question is modal and opens inside ClickButton. A 20 ms timer
      // therefore polls the top-level widgets from within that loop, stops on the first visible
      // Update_dlg and answers it once.
      auto* timer = new QTimer(f);
      QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("Update_dlg") && d->isVisible()) {
            timer->stop();
            asked = true;
            d->findChild<QPushButton*>(confirm ? QStringLiteral("OKBtn") : QStringLiteral("CancelBtn"))->click();
          }
      });
      timer->start(20);
      ClickButton(f, "Button1");
      // The form is expected to be hidden once the run has been answered.
      closed = !f->isVisible();
    }, &errorForms);
    EXPECT_EQ(shown_, QStringList());
    EXPECT_EQ(errorForms, QStringList());
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(closed);
    QProcess text;
    // pdftotext writes the PDF's text, kept in its layout, to standard output ("-"). The tool must
    // be installed, and the wait is 30 s.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"1001", "Acme Supplies", "$1,234.56", "INV-77", "One Thousand"})
      EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << " in " << out.toStdString();
    // OK posts the cheque: it leaves apchqh, and one tjlh, one concil and one cdoridet row are
    // written. Cancel writes none of them.
    EXPECT_EQ(Count("apchqh"), confirm ? 0 : 1);
    EXPECT_EQ(Count("tjlh"), confirm ? 1 : 0);
    EXPECT_EQ(Count("concil"), confirm ? 1 : 0);
    EXPECT_EQ(Count("cdoridet"), confirm ? 1 : 0);
    Query next(*db_, QStringLiteral("SELECT ctrl_ap_chqno1 AS n FROM ctrl"));
    next.Open();
    // The stored next number moves past the printed 1001 only on OK.
    EXPECT_EQ(next.AsInteger(QStringLiteral("n")), confirm ? 1002 : 1001);
    // Cancel: the cheque stays with the number it was printed under.
    if (!confirm) {
      Query list(*db_, QStringLiteral("SELECT apchqh_cheque AS n FROM apchqh"));
      list.Open();
      EXPECT_EQ(list.AsString(QStringLiteral("n")), QStringLiteral("1001"));
    }
  }
};

TEST_F(ChequePrintFormTest, AFirstNumberThatIsNotWholeKeepsTheFocusAndNumbersNothing) {
  SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany);
  QString start, focused;
  bool buttons = false;
  LaunchModule(QStringLiteral("chqprint"), link_, [&](TModuleMainForm* f) {
    start = Child<QLineEdit>(f, "Cheque_number")->text();
    Child<QLineEdit>(f, "Cheque_number")->setText(QStringLiteral("10x1"));
    ClickButton(f, "Button1");
    QApplication::processEvents();
    focused = FocusedName();
    buttons = Child<QPushButton>(f, "Button1")->isEnabled();
  });
  EXPECT_EQ(start, QStringLiteral("1001"));
  EXPECT_EQ(focused, QStringLiteral("Cheque_number"));
  EXPECT_TRUE(buttons);
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("chqprint"), 15, "en")});
  Query list(*db_, QStringLiteral("SELECT apchqh_cheque AS n FROM apchqh"));
  list.Open();
  // The pending cheque still has no number.
  EXPECT_EQ(list.AsString(QStringLiteral("n")), QString());
}

TEST_F(ChequePrintFormTest, PrintsToPdfAndPostsOnConfirmationSQLite) { PrintAndConfirm(TDbBackend::SQLite); }
TEST_F(ChequePrintFormTest, PrintsToPdfAndPostsOnConfirmationPostgreSQL) { PrintAndConfirm(TDbBackend::PostgreSQL); }
TEST_F(ChequePrintFormTest, CancelAfterThePrintKeepsTheNumbersAndPostsNothing) { PrintAndConfirm(TDbBackend::SQLite, false); }

}  // namespace
