// The list of deposits: the bank-account list and the selection (bounds,
// date range, orders, descriptions, count and total) on both backends, the
// report through the page model and as PDF, and the plug-in through the
// loader (Preview, Export, the message without a bank account, the buttons
// after a failure).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/depolist/depolist_qrfrm.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/query.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/regional.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"
#include "tests/support/page_texts.h"
#include "tests/support/test_support.h"

namespace {

// One `concil` row as AddDeposits writes it. `amount` is decimal text for Currency::Parse, and
// `type` is 1 for the deposits and 2 for the single disbursement in CreateDepositCompany.
struct TDeposit {
  int type;
  const char* reference;
  const char* client;
  const char* name;
  QDate date;
  const char* amount;
  int account;
};

// Bank accounts: slot 1 names 1001, which the ledger lacks; slots 2 to 4
// are 1010, 1020 and 1030. Currency 1's symbol is "E$".
void AddDepositBanks(Database& db) {
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  // Slot 1 gets 1001 and slots 2 to 4 get 1000 + 10 × (slot − 1), that is 1010, 1020 and 1030;
  // only these three exist in `glm`, so slot 1 is the one that finds no ledger account.
  for (int slot = 1; slot <= 4; ++slot)
    ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt%1").arg(slot)).SetAsInteger(slot == 1 ? 1001 : 1000 + 10 * (slot - 1));
  ctrl.FieldByName(QStringLiteral("Ctrl_curr1_sign")).SetAsString(QStringLiteral("E$"));
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  // k = 1 to 3 gives 1010 "Bank 1", 1020 "Bank 2" and 1030 "Bank 3", the descriptions the list and
  // the report print.
  for (int k = 1; k <= 3; ++k) {
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1000 + 10 * k);
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Bank %1").arg(k));
    glm.Post();
  }
}

// Appends each deposit in the given order, all untagged, with the client code and name stored as
// given; an empty client code stays empty.
void AddDeposits(Database& db, std::initializer_list<TDeposit> deposits) {
  Table concil(db, QStringLiteral("concil"));
  concil.Open();
  for (const TDeposit& d : deposits) {
    concil.Append();
    concil.FieldByName(QStringLiteral("Concil_type")).SetAsInteger(d.type);
    concil.FieldByName(QStringLiteral("Concil_reference")).SetAsString(QString::fromLatin1(d.reference));
    concil.FieldByName(QStringLiteral("Concil_fou_cli_emp")).SetAsString(QString::fromLatin1(d.client));
    concil.FieldByName(QStringLiteral("Concil_nom")).SetAsString(QString::fromLatin1(d.name));
    concil.FieldByName(QStringLiteral("Concil_date")).SetAsDate(d.date);
    concil.FieldByName(QStringLiteral("Concil_montant")).SetAsCurrency(Currency::Parse(QString::fromLatin1(d.amount)));
    concil.FieldByName(QStringLiteral("Concil_tag")).SetAsBoolean(false);
    concil.FieldByName(QStringLiteral("Concil_account")).SetAsInteger(d.account);
    concil.Post();
  }
}

// Every test date falls in 2024, so only month and day are given.
QDate D(int month, int day) { return QDate(2024, month, day); }

// A dozen rows: five deposits of 1010, a disbursement of 1010, deposits of
// the other accounts and of 1001.
void CreateDepositCompany(Database& db) {
  // The receivables company comes first, since AddDepositBanks edits the first `ctrl` row, which
  // it expects to exist. Account 1010 thus holds five deposits (100.00 + 250.50 + 75.25 + 250.50 +
  // 10.00 = 686.25) and one type-2 row of −40.00, which the expected counts and totals leave out.
  CreateReceivablesCompany(db);
  AddDepositBanks(db);
  AddDeposits(db, {{1, "9", "BOWEN", "Bowen", D(3, 5), "100.00", 1010},
                   {1, "10", "EUROC", "Euro", D(3, 10), "250.50", 1010},
                   {1, "007", "", "Cash sale", D(3, 12), "75.25", 1010},
                   {1, "12", "TRIC", "Tric", D(4, 2), "250.50", 1010},
                   {1, "8", "ZZZ", "Walk-in", D(2, 20), "10.00", 1010},
                   {2, "5", "BOWEN", "Bowen", D(3, 6), "-40.00", 1010},
                   {1, "A1", "HELD", "Held", D(3, 11), "300.00", 1020},
                   {1, "9", "BOWEN", "Bowen", D(3, 11), "50.00", 1020},
                   {1, "10", "EUROC", "Euro", D(3, 11), "60.00", 1020},
                   {1, "1", "BOWEN", "Bowen", D(3, 1), "5.00", 1030},
                   {1, "2", "TRIC", "Tric", D(3, 2), "6.00", 1030},
                   {1, "3", "BOWEN", "Bowen", D(3, 3), "7.00", 1001}});
}

// Gives the single text laid out for `item`, or "<n texts>" when there are none or several, so a
// missing or repeated item fails the comparison with a readable value.
QString One(const std::vector<TReportPage>& pages, const char* item) {
  const QStringList t = PageTexts(pages, QString::fromLatin1(item));
  return t.size() == 1 ? t.first() : QStringLiteral("<%1 texts>").arg(t.size());
}

// Runs on each backend: SetUp builds the deposit company, loads the currencies from `ctrl` and
// builds the bank-account list the tests select from.
class DepositListTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base SetUp has stopped the case, nothing else is built.
    if (TestCaseStopped()) return;
    CreateDepositCompany(*db_);
    Table ctrl(*db_, QStringLiteral("ctrl"));
    Table glm(*db_, QStringLiteral("glm"));
    ctrl.Open();
    glm.Open();
    ctrl.First();
    InitCurrenciesFromCtrl(ctrl);
    banks_ = BankAccounts(ctrl, glm);
  }

  // Looks up the list entry of `account`; the tests ask only for 1010, 1020 and 1030, which the
  // list holds.
  const TBankAccount& Bank(int account) const { return *FindBankAccount(banks_, account); }

  QList<TBankAccount> banks_;
};

// The bank-account list skips slot 1 (its account is not in the ledger):
// each entry carries its own slot.
TEST_P(DepositListTest, TheBankListCarriesEachEntrysSlot) {
  // Three entries for slots 2 to 4: the first is slot 2 (1010, "Bank 1") and the last is slot 4.
  ASSERT_EQ(banks_.size(), 3);
  EXPECT_EQ(banks_[0].Slot, 2);
  EXPECT_EQ(banks_[0].Account, 1010);
  EXPECT_EQ(banks_[0].Description, QStringLiteral("Bank 1"));
  EXPECT_EQ(banks_[2].Slot, 4);
}

TEST_P(DepositListTest, SelectionOrderDescriptionsCountAndTotal) {
  using O = TDepositOrder;
  struct TCase {
    const char* what;
    int account;
    const char *from, *to;
    QDate fromDate, toDate;
    O order;
    QStringList references;
    const char* count;
    const char* total;
  };
  // A null date stands for no bound. In the case whose from-date is null, the to-date of March 1
  // is not applied either, so all five deposits remain.
  const QDate none;
  // Worked totals: clients B to F keep BOWEN (100.00) and EUROC (250.50), giving 350.50; to E also
  // keeps the empty client code, so 75.25 + 100.00 = 175.25; from A drops only the empty code, so
  // 686.25 − 75.25 = 611.00; March keeps March 5, 10 and 12, giving 425.75.
  const TCase cases[] = {
      {"numbers by value", 1010, "", "", none, none, O::Reference, {"007", "8", "9", "10", "12"}, "5", "686.25"},
      {"a reference not digits: byte order", 1020, "", "", none, none, O::Reference, {"10", "9", "A1"}, "3", "410.00"},
      {"amount, largest first", 1010, "", "", none, none, O::Amount, {"12", "10", "9", "007", "8"}, "5", "686.25"},
      {"client, without one first", 1010, "", "", none, none, O::Client, {"007", "9", "10", "12", "8"}, "5", "686.25"},
      {"date", 1010, "", "", none, none, O::Date, {"8", "9", "10", "007", "12"}, "5", "686.25"},
      {"clients B to F", 1010, "B", "F", none, none, O::Reference, {"9", "10"}, "2", "350.50"},
      {"to E keeps the deposit without client", 1010, "", "E", none, none, O::Reference, {"007", "9"}, "2", "175.25"},
      {"from A leaves it out", 1010, "A", "", none, none, O::Reference, {"8", "9", "10", "12"}, "4", "611.00"},
      {"March", 1010, "", "", D(3, 1), D(3, 31), O::Reference, {"007", "9", "10"}, "3", "425.75"},
      {"a from-date that is not a date: no date filter", 1010, "", "", none, D(3, 1), O::Date,
       {"8", "9", "10", "007", "12"}, "5", "686.25"},
      {"a reversed client range", 1010, "T", "B", none, none, O::Reference, {}, "0", "0.00"},
      {"dates that select nothing", 1010, "", "", D(5, 1), D(5, 31), O::Reference, {}, "0", "0.00"},
      {"account 1030", 1030, "", "", none, none, O::Amount, {"2", "1"}, "2", "11.00"},
  };
  // One report object serves every case, so each Run must take its rows from its own selection
  // alone.
  Tdepolist_qrfrm report;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TDepositSelection s{Bank(c.account), QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.fromDate,
                              c.toDate};
    QStringList references;
    std::vector<TReportPage> pages;
    report.Run(*db_, s, c.order, [&](TReport& r) {
      TReportDataSource* rows = r.DataSource();
      // The data source is walked in the order the report prints. Comparing it with the laid-out
      // references shows each selected row laid out once.
      for (rows->First(); !rows->Eof(); rows->Next()) references << rows->Value(QStringLiteral("Concil_reference")).toString();
      pages = LayoutPages(r);
    });
    EXPECT_EQ(references, c.references);
    EXPECT_EQ(PageTexts(pages, QStringLiteral("Concil_reference")), c.references);
    EXPECT_EQ(One(pages, "DepositCount"), QString::fromLatin1(c.count));
    const QString total = One(pages, "DepositTotal");
    // A containment check, because the total text also carries the currency symbol.
    EXPECT_TRUE(total.contains(QString::fromLatin1(c.total))) << total.toStdString();
    // Slot 2 (account 1010) prints currency 1's symbol.
    if (c.account == 1010) {
      EXPECT_TRUE(total.contains(QStringLiteral("E$"))) << total.toStdString();
    }
  }
  // The descriptions: the client's name, else the deposit's own.
  report.Run(*db_, {Bank(1010)}, TDepositOrder::Reference, [&](TReport& r) {
    EXPECT_EQ(PageTexts(LayoutPages(r), QStringLiteral("name")),
              (QStringList{"Cash sale", "Walk-in", "Bowen Hardware", "Euro Client", "Tri Client"}));
  });
}

TEST_P(DepositListTest, TheReportThroughThePageModelAndAsPdf) {
  Tdepolist_qrfrm report;
  report.SetHeader(QStringLiteral("Sample Distribution Ltd."), QStringLiteral("Robin User"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("deposits.pdf"));
  std::vector<TReportPage> pages;
  QString error;
  bool written = false;
  // March of account 1010 in date order gives references 9, 10 and 007. The PDF is written in the
  // same callback that lays out the pages.
  report.Run(*db_, {Bank(1010), {}, {}, D(3, 1), D(3, 31)}, TDepositOrder::Date, [&](TReport& r) {
    pages = LayoutPages(r);
    written = ExportReportPdf(r, pdf, &error);
  });
  ASSERT_TRUE(written) << error.toStdString();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(One(pages, "CompanyLabel"), QStringLiteral("Sample Distribution Ltd."));
  EXPECT_EQ(One(pages, "UserLabel"), QStringLiteral("Robin User"));
  EXPECT_EQ(One(pages, "TitleLabel"), QStringLiteral("List of deposits"));
  EXPECT_EQ(One(pages, "BankLabel"), QStringLiteral("Bank account:"));
  EXPECT_EQ(One(pages, "BankValue"), QStringLiteral("Bank 1"));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Concil_reference")), (QStringList{"9", "10", "007"}));
  // The deposit without a client prints no code (an empty text is not laid out).
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Concil_fou_cli_emp")), (QStringList{"BOWEN", "EUROC"}));
  EXPECT_EQ(One(pages, "CountLabel"), QStringLiteral("Number of deposits:"));
  EXPECT_EQ(One(pages, "DepositCount"), QStringLiteral("3"));
  EXPECT_EQ(One(pages, "TotalLabel"), QStringLiteral("Total:"));

  // pdftotext -layout writes the extracted text to standard output ("-"). The checks look for the
  // labels, the descriptions and the March total of 425.75.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  for (const char* expected : {"List of deposits", "Bank account:", "Bank 1", "Deposit number", "Description",
                               "Bowen Hardware", "Cash sale", "Number of deposits:", "425.75"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
}

HB_DB_TEST_SUITE(DepositListTest);

// The plug-in through the loader, offscreen, on the fixture company.
class DepositListModuleTest : public TModuleFormTest {
 protected:
  // Loads the "depolist" plug-in through the loader with `link_`, runs `act` on its main form, and
  // collects the texts of any error forms in `errorForms_`.
  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(QStringLiteral("depolist"), link_, act, &errorForms_);
  }
  QStringList errorForms_;
  // Filled by ClosePreviewWhenShown with "item=text" entries such as "DepositCount=5".
  QStringList previewed_;
};

// Writes the two date edits' texts directly, without typing.
void SetDates(TModuleMainForm* f, const QString& from, const QString& to) {
  f->findChild<QLineEdit*>(QStringLiteral("From_date"))->setText(from);
  f->findChild<QLineEdit*>(QStringLiteral("To_date"))->setText(to);
}

TEST_F(DepositListModuleTest, PreviewThenExportToPdfClosesTheModule) {
  SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateDepositCompany);
  const QString pdf = dir_.filePath(QStringLiteral("deposits.pdf"));
  QStringList banks, stops;
  bool closed = false;
  Launch([&](TModuleMainForm* f) {
    auto* combo = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < combo->count(); ++i) banks << combo->itemText(i);
    // Enter stops on the combo boxes too.
    f->findChild<QWidget*>(QStringLiteral("To_date"))->setFocus();
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      stops << FocusedName();
    }
    // The from-date is the blank mask, so there is no lower bound, and the to-date is December 31.
    // All five 1010 deposits are therefore previewed, with count 5 and total 686.25.
    SetDates(f, QStringLiteral("  /  /    "), DateText(QDate(2024, 12, 31), FormatSettings().ShortDateFormat));
    // Armed before Button2 is clicked, so the preview is closed once shown and its texts are
    // recorded.
    ClosePreviewWhenShown(f, &previewed_);
    ClickButton(f, "Button2");
    // The export dialog's answer (PDF to `pdf`) is armed before ExportButton opens it.
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
    closed = !f->isVisible();
  });
  EXPECT_EQ(banks, (QStringList{"Bank 1", "Bank 2", "Bank 3"}));
  EXPECT_EQ(stops, (QStringList{"ComboBox1", "ComboBox2", "FromClient"}));
  EXPECT_TRUE(previewed_.contains(QStringLiteral("DepositCount=5"))) << previewed_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(previewed_.contains(QStringLiteral("BankValue=Bank 1")));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(errorForms_.isEmpty()) << errorForms_.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  for (const char* expected : {"List of deposits", "Cash sale", "Walk-in", "Number of deposits:", "686.25"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
}

// A preview that fails gives the buttons back.
TEST_F(DepositListModuleTest, TheButtonsComeBackAfterAPreviewThatThrows) {
  SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateDepositCompany);
  bool enabled = false;
  Launch([&](TModuleMainForm* f) {
    QPointer<QPushButton> preview = f->findChild<QPushButton*>(QStringLiteral("Button2"));
    // Dropping `cli` makes the preview's run fail inside the click, which yields exactly one error
    // form.
    Query(*db_, QStringLiteral("DROP TABLE cli")).ExecSql();
    ClickButton(f, "Button2");
    // The QPointer turns null if the button is destroyed, so the check reads false rather than
    // touching a deleted widget.
    enabled = preview && preview->isEnabled();
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(errorForms_.size(), 1) << errorForms_.join(QLatin1Char('|')).toStdString();
}

// Without any bank account: the message, and Print, Preview and Export do
// nothing.
void CreateCompanyWithoutBank(Database& db) {
  CreateReceivablesCompany(db);
  // Slots 1 and 3 to 5 get 0 and slot 2 gets 4999, and the expectation is an empty bank combo box.
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_bank_accnt1 = 0, ctrl_bank_accnt2 = 4999, "
                       "ctrl_bank_accnt3 = 0, ctrl_bank_accnt4 = 0, ctrl_bank_accnt5 = 0")).ExecSql();
}

TEST_F(DepositListModuleTest, WithoutABankAccountEachButtonSaysSo) {
  SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompanyWithoutBank);
  int entries = -1;
  Launch([&](TModuleMainForm* f) {
    entries = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->count();
    for (const char* button : {"Button1", "Button2", "ExportButton"}) ClickButton(f, button);
  });
  EXPECT_EQ(entries, 0);
  const QString line = ModuleLine(QStringLiteral("depolist"), 0, "en");
  EXPECT_EQ(line, QStringLiteral("No bank account is set in the control record."));
  ASSERT_EQ(shown_.size(), 3) << shown_.join(QLatin1Char('|')).toStdString();
  for (const QString& s : shown_) EXPECT_TRUE(s.contains(line)) << s.toStdString();
  EXPECT_TRUE(errorForms_.isEmpty());
}

}  // namespace
