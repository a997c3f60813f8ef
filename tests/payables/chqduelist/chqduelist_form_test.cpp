// The list of cheques to be issued launched through the loader, offscreen,
// on a fixture company (SQLite): the boxes and fields, a date that is not
// valid, and a new list with the recurring cheques exported to PDF.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/main_form.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

void CreateCompany(Database& db) {
  CreateChequeListCompany(db);
  AddChequeSupplier(db, QStringLiteral("ACME"), 1000, 2);
  const QDate today = QDate::currentDate();
  AddCapRow(db, QStringLiteral("ACME"), QStringLiteral("100"), QString(), C("1000"), today, today.addDays(-30));
  // A recurring cheque of the same bank account, without a supplier.
  Query header(db, QStringLiteral("INSERT INTO recchqh (apchqh_seq, apchqh_fou, apchqh_nom, apchqh_accnt2, apchqh_accnt4, "
                                  "apchqh_montant, apchqh_dist2, apchqh_dist4) "
                                  "VALUES (1, '', 'City Properties', 1000, 5001, :m, :c, :m)"));
  header.SetParam(QStringLiteral("m"), db.Dialect().MoneyValue(C("1200").Count()));
  header.SetParam(QStringLiteral("c"), db.Dialect().MoneyValue(C("-1200").Count()));
  header.ExecSql();
  Query line(db, QStringLiteral("INSERT INTO recchqd (apchqd_seq, apchqd_invoice, apchqd_montant, apchqd_payment) "
                                "VALUES (1, 'RENT', :m, :m)"));
  line.SetParam(QStringLiteral("m"), db.Dialect().MoneyValue(C("1200").Count()));
  line.ExecSql();
}

class ChequeListFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany); }
  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(QStringLiteral("chqduelist"), link_, act, &errorForms_);
  }
  template <class W>
  static W* Child(TModuleMainForm* f, const char* name) {
    return f->findChild<W*>(QString::fromLatin1(name));
  }
  QStringList errorForms_;
};

TEST_F(ChequeListFormTest, TheBoxesAndFieldsStartAsTheUserExpects) {
  TTestWait wait;
  TChequeListRequest old = SampleRequest();
  old.DueBefore = QDate::currentDate();
  ASSERT_EQ(TChequeListBuilder(*db_).Create_cheque_list(old, wait), 1);  // a list already there
  QString printing, due;
  QStringList banks;
  bool recurringAtStart = true, recurringChecked = false, recurringUnchecked = true, printDialog = false;
  Launch([&](TModuleMainForm* f) {
    printing = Child<QLineEdit>(f, "next_report_date")->text();
    due = Child<QLineEdit>(f, "Due_before")->text();
    auto* combo = Child<QComboBox>(f, "ComboBox1");
    for (int i = 0; i < combo->count(); ++i) banks << combo->itemText(i);
    recurringAtStart = Child<QCheckBox>(f, "Recurring_chk")->isEnabled();
    printDialog = Child<QCheckBox>(f, "PrintDialog_chk")->isChecked();
    Child<QCheckBox>(f, "Create_New_List")->click();
    recurringChecked = Child<QCheckBox>(f, "Recurring_chk")->isEnabled();
    Child<QCheckBox>(f, "Create_New_List")->click();
    recurringUnchecked = Child<QCheckBox>(f, "Recurring_chk")->isEnabled();
  });
  const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  EXPECT_EQ(printing, today);
  EXPECT_EQ(due, today);
  EXPECT_EQ(banks, QStringList({"Account 1000", "Bank of currency 2", "Bank of currency 3"}));
  EXPECT_FALSE(recurringAtStart);
  EXPECT_TRUE(recurringChecked);
  EXPECT_FALSE(recurringUnchecked);
  EXPECT_TRUE(printDialog);
  // Checking the box over a list that holds cheques says it will be replaced, once.
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("chqduelist"), 0, "en")});
}

// A printing date that is not a date: the focus goes back to it, the old
// list stays and the buttons come back.
TEST_F(ChequeListFormTest, ADateThatIsNotValidLeavesTheOldList) {
  TTestWait wait;
  TChequeListRequest old = SampleRequest();
  old.DueBefore = QDate::currentDate();
  TChequeListBuilder(*db_).Create_cheque_list(old, wait);
  const auto before = ReadChequeList(*db_);
  ASSERT_EQ(before.size(), 1u);
  QString focused;
  bool buttons = false;
  Launch([&](TModuleMainForm* f) {
    Child<QCheckBox>(f, "Create_New_List")->click();
    Child<QLineEdit>(f, "next_report_date")->setText(QStringLiteral("31/02/2024"));
    ClickButton(f, "ExportButton");
    QApplication::processEvents();
    focused = FocusedName();
    buttons = Child<QPushButton>(f, "Button1")->isEnabled() && Child<QPushButton>(f, "ExportButton")->isEnabled();
  });
  EXPECT_EQ(focused, QStringLiteral("next_report_date"));
  EXPECT_TRUE(buttons);
  const auto after = ReadChequeList(*db_);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].PrintingDate, before[0].PrintingDate);
}

// A new list with the recurring cheques, exported to PDF: the cheques are
// on the list with balanced slots, the PDF shows them with their totals,
// and the form closes.
TEST_F(ChequeListFormTest, ANewListWithTheRecurringChequesIsExportedToPdf) {
  const QString pdf = dir_.filePath(QStringLiteral("cheques.pdf"));
  bool closed = false;
  Launch([&](TModuleMainForm* f) {
    Child<QCheckBox>(f, "Create_New_List")->click();
    Child<QCheckBox>(f, "Recurring_chk")->click();
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
    closed = !f->isVisible();
  });
  EXPECT_TRUE(closed);
  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Supplier, QStringLiteral("ACME"));
  EXPECT_EQ(list[0].Amount, C("980"));  // 2 % taken: due today, in the window
  EXPECT_EQ(list[1].Amount, C("1200"));
  for (const TListedCheque& c : list) {
    Currency sum;
    for (const Currency& d : c.Dist) sum += d;
    EXPECT_EQ(sum, Currency()) << c.Seq;
  }
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("List of cheques to be issued"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("City Properties")));
  EXPECT_TRUE(out.contains(QStringLiteral("$2,180.00"))) << out.toStdString();  // the total of the cheques
  EXPECT_TRUE(out.contains(QStringLiteral("Number of cheques issued:")));
  // Every caption in the session's language.
  for (const char* caption : {"Supplier code", "Cheque date", "Cheque amount", "Date of invoice"})
    EXPECT_TRUE(out.contains(QString::fromUtf8(caption))) << caption;
  EXPECT_FALSE(out.contains(QStringLiteral("fournisseur"), Qt::CaseInsensitive));
  EXPECT_FALSE(out.contains(QStringLiteral("Montant")));
}

}  // namespace
