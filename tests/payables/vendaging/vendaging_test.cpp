// The aging of supplier accounts: the engine's filters, ages, columns and
// sums as a table of cases on a small fixture (both backends); both reports
// through the page model, with the same sums per supplier; and the plug-in
// through the loader (the currency items, Print with the set-up step
// answered by a double).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "payables/common/payables_tables.h"
#include "payables/vendaging/vendaging_qrfrm.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"
#include "tests/support/test_support.h"

namespace {

// Every age in the engine cases is counted from this date, so Ago(60) is 2024-05-01 and Ago(-5),
// five days after it, is 2024-07-05.
const QDate kReportDate(2024, 6, 30);

QDate Ago(int days) { return kReportDate.addDays(-days); }

// One supplier row; balance is parsed by Currency::Parse into Sup_current_bal, and only H800 gets
// "0".
struct TSupplier {
  const char* code;
  int currency;
  const char* balance;  // Sup_current_bal
};

// One transaction row for the table it names ("cap" or "caph"); a default-constructed due date
// means the row gets no Cap_du_date.
struct TCap {
  const char* table;
  const char* supplier;
  const char* invoice;
  const char* ref;
  const char* type;
  QDate date;
  QDate due;
  const char* amount;
};

// One table is opened and every supplier is appended to it, each named "Name of " plus its code.
void AddSuppliers(Database& db, std::initializer_list<TSupplier> suppliers) {
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  for (const TSupplier& s : suppliers) {
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QString::fromLatin1(s.code));
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Name of ") + QString::fromLatin1(s.code));
    sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(s.currency);
    sup.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(Currency::Parse(QString::fromLatin1(s.balance)));
    sup.Post();
  }
}

// Each row opens its own table, because consecutive rows may name different tables.
void AddRows(Database& db, std::initializer_list<TCap> rows) {
  for (const TCap& r : rows) {
    Table cap(db, QString::fromLatin1(r.table));
    cap.Open();
    cap.Append();
    cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QString::fromLatin1(r.supplier));
    cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QString::fromLatin1(r.invoice));
    cap.FieldByName(QStringLiteral("Cap_ref")).SetAsString(QString::fromLatin1(r.ref));
    cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(QString::fromLatin1(r.type));
    cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(r.date);
    // Rows given {} as due date leave Cap_du_date unset, which the due-date case relies on for
    // C300's credit note.
    if (r.due.isValid()) cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(r.due);
    cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(Currency::Parse(QString::fromLatin1(r.amount)));
    cap.Post();
  }
}

// The fixture of the engine's cases: limits 30/60/90/120/150.
//  A100: invoices aged exactly 60 and 61 days.
//  B200: an invoice of 1,000 and a partial payment of -400 dated 40 days
//        later (column 1 by its own date).
//  C300: a credit note without due date and an invoice due 70 days ago.
//  D400, E500: currencies 1 and 3.
//  F600, G700: G700's first row has F600's last invoice number.
//  H800: an invoice paid after the report date; its current balance is 0.
void CreateAgingFixture(Database& db) {
  // H800 alone has a zero balance; the cases that take subsequent transactions or today's date
  // expect it to print nothing.
  AddSuppliers(db, {{"A100", 0, "1"}, {"B200", 0, "1"}, {"C300", 0, "1"}, {"D400", 1, "1"},
                    {"E500", 3, "1"}, {"F600", 0, "1"}, {"G700", 0, "1"}, {"H800", 0, "0"}});
  // The single caph row is reported only in the "history" case, as "A100 OLD1 200 5 50".
  AddRows(db, {{"cap", "A100", "I60", "", "1", Ago(60), {}, "100"},
               {"cap", "A100", "I61", "", "1", Ago(61), {}, "200"},
               {"cap", "B200", "P1", "", "1", Ago(45), {}, "1000"},
               {"cap", "B200", "P1", "CHQ1", "2", Ago(5), {}, "-400"},
               {"cap", "C300", "CN1", "CN1", "5", Ago(100), {}, "-50"},
               {"cap", "C300", "X1", "", "1", Ago(100), Ago(70), "80"},
               {"cap", "D400", "Q1", "", "1", Ago(10), {}, "10"},
               {"cap", "E500", "R1", "", "1", Ago(10), {}, "10"},
               {"cap", "F600", "ZZ", "", "1", Ago(100), {}, "5"},
               {"cap", "G700", "ZZ", "", "1", Ago(10), {}, "7"},
               {"cap", "H800", "S1", "", "1", Ago(20), {}, "100"},
               {"cap", "H800", "S1", "CHQ9", "2", Ago(-5), {}, "-100"},
               {"caph", "A100", "OLD1", "", "1", Ago(200), {}, "50"}});
}

// Today lies 15 days after the report date, so H800's payment dated five days after the report
// date falls between them; the five limits put 60 days in column 2, 61 in column 3, 100 in column
// 4 and 200 in column 5.
TAgingOptions BaseOptions() {
  TAgingOptions o;
  o.ReportDate = kReportDate;
  o.Today = kReportDate.addDays(15);
  o.Limits = {30, 60, 90, 120, 150};
  o.TypeTexts = {"Inv", "Pmt", "Adj", "Dr", "Cr"};
  return o;
}

// The printed lines: "supplier invoice days column amount".
QStringList Lines(Database& db, const TAgingOptions& options) {
  // Each printed row becomes "code invoice days column amount", the amount being Cols[0]; I60 of
  // A100 gives "A100 I60 60 2 100".
  AgingEngine engine(db, options);
  engine.Start();
  QStringList lines;
  while (const TAgingSupplier* s = engine.NextPrinted())
    for (const TAgingRow& r : s->Rows)
      lines << QStringLiteral("%1 %2 %3 %4 %5").arg(s->Code, r.Invoice).arg(r.Days).arg(r.Column).arg(r.Cols[0].ToString());
  return lines;
}

class AgingEngineTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Stops setting up the fixture when the base set-up has already stopped the case.
    if (TestCaseStopped()) return;
    // Only the supplier, transaction and history tables are created; the engine cases read nothing
    // else.
    for (const TTableDef& def : {SupTableDef(), CapTableDef(), CaphTableDef()}) db_->CreateTable(def);
    CreateAgingFixture(*db_);
    // One rate per currency from 0 to 4; currency 3's 0.8 is why the home-currency conversion
    // turns 100 into 125 (100 / 0.8).
    SetRates(1.0, 1.5, 2.0, 0.8, 4.0);
  }
};

TEST_P(AgingEngineTest, FiltersAgesAndColumns) {
  struct TCase {
    const char* what;
    std::function<void(TAgingOptions&)> set;
    // Lines of suppliers not listed here are dropped before comparing, so a case can check one
    // supplier without restating all the others.
    QStringList only;  // the suppliers compared (empty: all)
    QStringList lines;
  };
  const QStringList all = {"A100 I60 60 2 100",   "A100 I61 61 3 200", "B200 P1 45 2 1000", "B200 P1 45 2 -400",
                           "C300 CN1 100 4 -50",  "C300 X1 100 4 80",  "D400 Q1 10 1 10",   "E500 R1 10 1 10",
                           "F600 ZZ 100 4 5",     "G700 ZZ 10 1 7",    "H800 S1 20 1 100"};
  const TCase cases[] = {
      // The payment falls in its invoice's column; G700's ZZ is aged from
      // its own date, not from F600's; H800's later payment is left out.
      {"all", [](TAgingOptions&) {}, {}, all},
      {"older than column 2: 60 days skipped, 61 kept",
       [](TAgingOptions& o) { o.OlderThanColumn = 2; },
       {},
       {"A100 I61 61 3 200", "C300 CN1 100 4 -50", "C300 X1 100 4 80", "F600 ZZ 100 4 5"}},
      {"due dates: the credit note without one is aged from its date",
       [](TAgingOptions& o) { o.UseDueDate = true; },
       {"C300"},
       {"C300 CN1 100 4 -50", "C300 X1 70 3 80"}},
      {"subsequent transactions: H800's balance is 0",
       [](TAgingOptions& o) { o.IncludeSubsequent = true; },
       {"H800"},
       {}},
      {"subsequent transactions with zero balances",
       [](TAgingOptions& o) { o.IncludeSubsequent = o.ZeroBalance = true; },
       {"H800"},
       {"H800 S1 20 1 100", "H800 S1 20 1 -100"}},
      {"today's date takes Sup_current_bal", [](TAgingOptions& o) { o.Today = kReportDate; }, {"A100", "H800"},
       {"A100 I60 60 2 100", "A100 I61 61 3 200"}},
      {"currency 1 only", [](TAgingOptions& o) { o.PrintCurrency = 1; }, {}, {"D400 Q1 10 1 10"}},
      {"currency 3 converted to currency 3",
       [](TAgingOptions& o) {
         // Print only currency 3's suppliers; with ConvertTarget 4 they are converted into their
         // own currency, so E500's 10 stays 10.
         o.PrintCurrency = 3;
         o.ConvertTarget = 4;
       },
       {},
       {"E500 R1 10 1 10"}},
      {"the home currency converted to currency 3 at its rate",
       [](TAgingOptions& o) { o.ConvertTarget = 4; },
       {"A100"},
       {"A100 I60 60 2 125", "A100 I61 61 3 250"}},
      {"a range", [](TAgingOptions& o) { o.FromSupplier = "B200", o.ToSupplier = "C300"; }, {},
       {"B200 P1 45 2 1000", "B200 P1 45 2 -400", "C300 CN1 100 4 -50", "C300 X1 100 4 80"}},
      {"an empty From", [](TAgingOptions& o) { o.ToSupplier = "B200"; }, {},
       {"A100 I60 60 2 100", "A100 I61 61 3 200", "B200 P1 45 2 1000", "B200 P1 45 2 -400"}},
      {"an empty To", [](TAgingOptions& o) { o.FromSupplier = "G700"; }, {}, {"G700 ZZ 10 1 7", "H800 S1 20 1 100"}},
      {"a reversed range", [](TAgingOptions& o) { o.FromSupplier = "H800", o.ToSupplier = "A100"; }, {}, {}},
      {"history", [](TAgingOptions& o) { o.History = true; }, {}, {"A100 OLD1 200 5 50"}},
  };
  // Each case starts from fresh base options, so no setting carries over from an earlier case.
  for (const TCase& c : cases) {
    TAgingOptions o = BaseOptions();
    c.set(o);
    QStringList lines = Lines(*db_, o);
    // The supplier code is the first space-separated word of a line.
    if (!c.only.isEmpty())
      lines.removeIf([&](const QString& l) { return !c.only.contains(l.section(QLatin1Char(' '), 0, 0)); });
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// Next gives every supplier with its sums, unlike NextPrinted, which gives only the suppliers that
// print.
TEST_P(AgingEngineTest, SumsPerSupplierAndTotals) {
  AgingEngine engine(*db_, BaseOptions());
  engine.Start();
  TAgingSums b200{};
  int suppliers = 0;
  while (const TAgingSupplier* s = engine.Next()) {
    ++suppliers;
    if (s->Code == QLatin1String("B200")) b200 = s->Sums;
  }
  // All eight fixture suppliers are returned, H800 included, though the "all" case prints only one
  // line for it.
  EXPECT_EQ(suppliers, 8);
  const auto c = [](const char* t) { return Currency::Parse(QString::fromLatin1(t)); };
  // Slot 0 holds the supplier's total and slot k column k: B200's 1000 and -400 both sit in column
  // 2, giving 600 in slots 0 and 2.
  EXPECT_EQ(b200, (TAgingSums{c("600"), {}, c("600"), {}, {}, {}}));
  // Column 1 is 10 + 10 + 7 + 100 = 127, column 2 is 100 + 600 = 700, column 3 is 200 and column 4
  // is -50 + 80 + 5 = 35, for 1062 in all; the caph row adds nothing.
  EXPECT_EQ(engine.Totals(), (TAgingSums{c("1062"), c("127"), c("700"), c("200"), c("35"), {}}));
}

// The texts of the page model by item name, page after page.
QStringList Texts(const std::vector<TReportPage>& pages, const QString& item) {
  QStringList texts;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) texts << t.text;
  return texts;
}

// Six rows, one for each of the items prefix0 to prefix5, each joining that item's texts across
// the pages with '|', one entry per printed supplier.
QStringList SumTexts(const std::vector<TReportPage>& pages, const char* prefix) {
  QStringList rows;
  for (int k = 0; k < 6; ++k) rows << Texts(pages, QString::fromLatin1(prefix) + QString::number(k)).join(QLatin1Char('|'));
  return rows;
}

TEST_P(AgingEngineTest, BothReportsRenderTheSameSums) {
  Tvendaging_qrfrm detailed;
  Tvendaging_qrfrm2 summary;
  const QStringList names = {"Current", "31-60", "61-90", "91-120", "Older"};
  std::vector<TReportPage> detailPages, summaryPages;
  // Both reports run through the same base interface with the same header, column names and
  // options, so any difference in their sums comes from the report itself.
  for (TAgingReport* report : {static_cast<TAgingReport*>(&detailed), static_cast<TAgingReport*>(&summary)}) {
    report->SetHeader(QStringLiteral("Sample Distribution Ltd."), QStringLiteral("Robin User"));
    report->SetColumnNames(names);
    TAgingOptions o = BaseOptions();
    o.OlderThanColumn = 1;  // B200's rows are both kept, the others partly
    // The layout callback stores the pages of whichever report is running.
    report->Run(*db_, o, true, [&](TReport& r) { (report == &detailed ? detailPages : summaryPages) = LayoutPages(r); });
  }
  for (const auto* pages : {&detailPages, &summaryPages}) {
    EXPECT_EQ(Texts(*pages, QStringLiteral("TitleLabel")), QStringList{"Aging of Supplier Accounts"});
    EXPECT_EQ(Texts(*pages, QStringLiteral("CompanyLabel")), QStringList{"Sample Distribution Ltd."});
    // Column titles are numbered from 1, while the names list starts at 0.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Texts(*pages, QStringLiteral("ColumnTitle%1").arg(k)), QStringList{names[k - 1]});
    EXPECT_EQ(Texts(*pages, QStringLiteral("TotalLabel")), QStringList{" TOTAL "});
    // Only suppliers with rows older than 30 days: D400, E500 and G700 have none.
    EXPECT_EQ(Texts(*pages, QStringLiteral("Sup_code")), (QStringList{"A100", "B200", "C300", "F600"}));
  }
  EXPECT_EQ(Texts(detailPages, QStringLiteral("ListingLabel")), QStringList{"Detail Listing"});
  EXPECT_EQ(Texts(summaryPages, QStringLiteral("ListingLabel")), QStringList{"Summary Listing"});
  // The detail listing prints B200's invoice twice, once for the purchase and once for its
  // payment.
  EXPECT_EQ(Texts(detailPages, QStringLiteral("Cap_invoice")), (QStringList{"I60", "I61", "P1", "P1", "CN1", "X1", "ZZ"}));
  EXPECT_TRUE(Texts(summaryPages, QStringLiteral("Cap_invoice")).isEmpty());
  // The supplier footers and the summary lines, column by column.
  const QStringList footers = SumTexts(detailPages, "SupplierSum");
  EXPECT_EQ(footers, SumTexts(summaryPages, "cap_col"));
  // Slot 2 is column 2 and its second entry is B200, the second supplier printed: 1000 - 400 =
  // $600.00.
  EXPECT_EQ(footers[2].split(QLatin1Char('|'))[1], QStringLiteral("$600.00"));
  EXPECT_EQ(SumTexts(detailPages, "Total"), SumTexts(summaryPages, "Total"));
}

HB_DB_TEST_SUITE(AgingEngineTest);

// The books of a payables company with the aging fixture, plus the first ctrl row holding the ages
// and names the module reads.
void CreateAgingCompany(Database& db) {
  CreatePayablesBooks(db);
  CreateAgingFixture(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  const char* names[] = {"Current", "31-60", "61-90", "91-120", "Older"};
  for (int k = 1; k <= 5; ++k) {
    // Ages 30, 60, 90, 120 and 150, the same limits BaseOptions gives the engine cases.
    ctrl.FieldByName(QStringLiteral("Ctrl_ap_days%1").arg(k)).SetAsInteger(30 * k);
    ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname%1").arg(k)).SetAsString(QString::fromLatin1(names[k - 1]));
  }
  // Currency 2 has no name: the lists skip it.
  SetCtrlCurrencies(ctrl, {"US dollar", "", "Euro", "Yen"}, {1.5, 2.0, 0.8, 4.0});
  ctrl.Post();
}

class AgingModuleTest : public TModuleFormTest {
 protected:
  // Each case runs on a company built by CreateAgingCompany.
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateAgingCompany); }
  void TearDown() override {
    // Clears the printer set-up answer so it cannot reach a later case.
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
  // Each printer set-up step the module runs is answered with accept and file, and counted in
  // setups_.
  void Answer(bool accept, const QString& file) { AnswerPrinterSetup(accept, file, &setups_); }
  int setups_ = 0;
};

// The currency items carry their numbers: with currency 2 unnamed, the
// item "Euro" keeps the suppliers of currency 3 and converts at its rate
// (by position it would stand for currency 2, at rate 2: 4.00).
TEST_F(AgingModuleTest, ActivationCurrenciesAndPrint) {
  const QString pdf = dir_.filePath(QStringLiteral("aging.pdf"));
  QStringList ages, printItems, convertItems;
  bool zeroEnabled = true, exitEnabled = false, cancelledFile = true;
  LaunchModule(QStringLiteral("vendaging"), link_, [&](TModuleMainForm* f) {
    // A checked button is marked with '*', so the expected list shows which age group starts
    // selected.
    for (QRadioButton* r : f->findChild<QWidget*>(QStringLiteral("older_than"))->findChildren<QRadioButton*>())
      ages << r->text() + (r->isChecked() ? "*" : "");
    auto* print = f->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* convert = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < print->count(); ++i) printItems << print->itemText(i);
    for (int i = 0; i < convert->count(); ++i) convertItems << convert->itemText(i);
    auto* zero = f->findChild<QCheckBox*>(QStringLiteral("zerobalance"));
    auto* history = f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    zero->setChecked(true);
    history->setChecked(true);
    // True if the zero-balance box stays usable or keeps its tick after history is ticked; the
    // test expects neither.
    zeroEnabled = zero->isEnabled() || zero->isChecked();
    history->setChecked(false);
    f->findChild<QLineEdit*>(QStringLiteral("report_date"))->setText(kReportDate.toString(QStringLiteral("dd/MM/yyyy")));
    f->findChild<QCheckBox*>(QStringLiteral("Detailed_report"))->setChecked(false);
    // Index 3 is "Euro" in both lists, currency 2 being left out for lacking a name.
    print->setCurrentIndex(3);
    convert->setCurrentIndex(3);
    Answer(false, pdf);  // Cancel: nothing printed
    ClickButton(f, "Button1");
    // The first click's set-up was refused, so no file may exist yet.
    cancelledFile = QFile::exists(pdf);
    Answer(true, pdf);
    ClickButton(f, "Button1");
    exitEnabled = f->findChild<QPushButton*>(QStringLiteral("Exit_btn"))->isEnabled();
  });
  EXPECT_EQ(ages, (QStringList{"Current", "31-60", "61-90", "91-120", "Older", "All*"}));
  EXPECT_EQ(printItems, (QStringList{"All", "Default", "US dollar", "Euro", "Yen"}));
  EXPECT_EQ(convertItems, (QStringList{"No conversion", "Default", "US dollar", "Euro", "Yen"}));
  EXPECT_FALSE(zeroEnabled);
  EXPECT_FALSE(cancelledFile);
  EXPECT_EQ(setups_, 2);
  EXPECT_TRUE(exitEnabled);
  ASSERT_TRUE(QFile::exists(pdf));
  // pdftotext with -layout writes the PDF's text to standard output, which is searched below.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Summary Listing"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("E500"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("10.00"))) << text.toStdString();
  // The print currency is Euro, so the suppliers of other currencies must not appear.
  for (const char* other : {"A100", "B200", "D400"}) EXPECT_FALSE(text.contains(QString::fromLatin1(other))) << other;
}

// A report date that is not a date stops Print, Preview and Export before
// anything is laid out: the message, the focus on the date, nothing printed.
TEST_F(AgingModuleTest, AReportDateThatIsNoDateStopsEveryOutput) {
  const QString pdf = dir_.filePath(QStringLiteral("aging.pdf"));
  Answer(true, pdf);
  QStringList focus;
  bool exitEnabled = false;
  LaunchModule(QStringLiteral("vendaging"), link_, [&](TModuleMainForm* f) {
    // With the print dialog asked for, a printed or exported report would have to go through the
    // set-up step, which setups_ would count.
    f->findChild<QCheckBox*>(QStringLiteral("PrintDialog"))->setChecked(true);
    for (const char* button : {"Button1", "Button2", "ExportButton"}) {
      // Focus is moved away first, so focus found on the date afterwards can only come from the
      // refusal.
      f->findChild<QWidget*>(QStringLiteral("FromSupplier"))->setFocus();
      // February 31 does not exist, so the text cannot convert to a date.
      f->findChild<QLineEdit*>(QStringLiteral("report_date"))->setText(QStringLiteral("31/02/2026"));
      ClickButton(f, button);
      focus << FocusedName();
    }
    exitEnabled = f->findChild<QPushButton*>(QStringLiteral("Exit_btn"))->isEnabled();
  });
  EXPECT_EQ(focus, (QStringList{"report_date", "report_date", "report_date"}));
  EXPECT_EQ(shown_, QStringList(3, ModuleLine(QStringLiteral("vendaging"), 5, "en")));
  // No set-up step ran, so none of the three outputs got as far as the printer.
  EXPECT_EQ(setups_, 0);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(exitEnabled);
}

// Export with a reversed range empties both boxes and exports nothing; a
// date that does not convert keeps the focus; Enter stops on the age group.
TEST_F(AgingModuleTest, ReversedRangeDateExitAndEnterStops) {
  // Starting from "?" makes an empty result show that Export cleared the boxes.
  QString fromAfter = "?", toAfter = "?", focusAfterExport, focusAfterBadDate;
  QStringList enterStops;
  LaunchModule(QStringLiteral("vendaging"), link_, [&](TModuleMainForm* f) {
    TypeInto(f, "FromSupplier", QStringLiteral("H800"), "ToSupplier");
    TypeInto(f, "ToSupplier", QStringLiteral("A100"), "report_date");
    ClickButton(f, "ExportButton");
    fromAfter = EditText(f, "FromSupplier");
    toAfter = EditText(f, "ToSupplier");
    focusAfterExport = FocusedName();
    // The date does not convert, so leaving the box for FromSupplier must fail and keep the focus
    // on report_date.
    TypeInto(f, "report_date", QStringLiteral("31/02/2024"), "FromSupplier");
    focusAfterBadDate = FocusedName();
    f->findChild<QLineEdit*>(QStringLiteral("report_date"))->setText(kReportDate.toString(QStringLiteral("dd/MM/yyyy")));
    f->findChild<QWidget*>(QStringLiteral("ToSupplier"))->setFocus();
    // Return is sent to whichever widget has the focus, here ToSupplier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    enterStops << FocusedName();
  });
  EXPECT_EQ(fromAfter, QString());
  EXPECT_EQ(toAfter, QString());
  EXPECT_EQ(focusAfterExport, QStringLiteral("FromSupplier"));
  EXPECT_EQ(focusAfterBadDate, QStringLiteral("report_date"));
  EXPECT_EQ(enterStops, QStringList{"older_than5"});
  // None of these steps may show a message.
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
}

}  // namespace
