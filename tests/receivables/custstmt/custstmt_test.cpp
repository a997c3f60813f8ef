// Account statements: the model on both backends (rows, ages, buckets,
// interest, the client filter), the checks of the typed options, the
// report's pages (a page per client, the footer, the page break rule, the
// e-mail layout, the logo, the paper, alignment, a PDF read back), the
// index "trxDate" of a company made before it, and the plug-in (printing
// and the e-mail button).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "receivables/common/receivables_tables.h"
#include "receivables/custstmt/custstmt_qrfrm.h"
#include "runtime/db/company_schema.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/settings_store.h"
#include "receivables/custstmt/custstmt_mail.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/receivables/custstmt/custstmt_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"
#include "tests/support/test_support.h"

namespace {

// Options every test starts from. The four limits split ages into five buckets, 0 to 4. The model
// tests show an age of 30 going to column 1 and 45 to column 2. An age of 121, past the last
// limit, goes to column 5, which is Buckets[4].
TStatementOptions BaseOptions() {
  TStatementOptions o;
  o.PrintDate = kPrintDate;
  o.PrintDateText = QStringLiteral("30/06/2024");
  o.Limits = {30, 60, 90, 120};
  return o;
}

// Calls Start once, then pulls clients with Next until it returns null. Each client is copied out
// by value, so the returned vector keeps the engine's order.
std::vector<TStatementClient> Statements(Database& db, const TStatementOptions& o) {
  StatementEngine engine(db, o);
  engine.Start();
  std::vector<TStatementClient> out;
  while (const TStatementClient* c = engine.Next()) out.push_back(*c);
  return out;
}

// The model tests compare against this text form. The expected values show no fixed decimals, e.g.
// "0", "1000" and "5.92".
QString Money(Currency c) { return c.ToString(); }

// "invoice days column balance" per row.
QStringList RowLines(const TStatementClient& c) {
  // One line per row in the statement's row order, so a single list comparison checks order, age,
  // column and running balance together.
  QStringList lines;
  for (const TStatementRow& r : c.Rows)
    lines << QStringLiteral("%1 %2 %3 %4").arg(r.Invoice).arg(r.Days).arg(r.Column).arg(Money(r.Balance));
  return lines;
}

// The fixture of the model:
//  INT: an invoice of 1,000 due 30 days ago, a payment of -400 on it.
//  AGE: invoices 45, 30 and 121 days old (in key order I045, I030, I121
//       would date I030 by I045 if a row took the previous invoice's date),
//       a payment of I045 five days ago, and a row after the print date.
//  ZERO, CRED, D99, D100: balances 0, -50, 99.99, 100, no rows.
//  EURO: currency 3, an invoice of 80.
class StatementModelTest : public DbTest {
 protected:
  // If the base set-up stopped the case, nothing is created and the test body runs on no tables.
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    for (const TTableDef& def : {CliTableDef(), CarTableDef()}) db_->CreateTable(def);
    // Each client is code, currency number and stored balance, with EURO also carrying a
    // territory. AGE's stored balance of 1 differs from its rows' 560 on purpose, which lets the
    // filter test tell the two apart.
    AddStmtClients(*db_, {{"INT", 0, "600"},
                          {"AGE", 0, "1"},
                          {"ZERO", 0, "0"},
                          {"CRED", 0, "-50"},
                          {"D99", 0, "99.99"},
                          {"D100", 0, "100"},
                          {"EURO", 3, "80", "EU"}});
    // Fields per row: client, invoice, reference, type ("1" for an invoice row, "2" for the
    // payment rows here), date, optional due date, amount.
    AddStmtRows(*db_, {{"INT", "F1", "", "1", Ago(60), Ago(30), "1000"},
                       {"INT", "F1", "CHQ", "2", Ago(20), {}, "-400"},
                       {"AGE", "I045", "", "1", Ago(45), {}, "100"},
                       {"AGE", "I045", "PMT", "2", Ago(5), {}, "-40"},
                       {"AGE", "I030", "", "1", Ago(30), {}, "200"},
                       {"AGE", "I121", "", "1", Ago(121), {}, "300"},
                       {"AGE", "I200", "", "1", Ago(-3), {}, "999"},
                       {"EURO", "E1", "", "1", Ago(10), {}, "80"}});
    // Five rates, with position 3 at 0.8; the conversion cases below rely on that position.
    SetRates(1.0, 1.5, 2.0, 0.8, 4.0);
  }
};

TEST_P(StatementModelTest, InterestOnTheInvoicesBalance) {
  TStatementOptions o = BaseOptions();
  o.FromClient = o.ToClient = QStringLiteral("INT");
  // A rate of 12 means 12 percent a year: 600 × 0.12 / 365 × 30 = 5.918, shown as 5.92.
  o.Rate = Currency::Parse(QStringLiteral("12"));
  const auto s = Statements(*db_, o);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].Rows.size(), 2u);
  // RoundCents(600 x 0.12 / 365 x 30) on the invoice row; none on the payment.
  EXPECT_EQ(Money(s[0].Rows[0].Interest), "5.92");
  // The payment row carries no interest, so the client's interest is the invoice row's 5.92 alone.
  EXPECT_EQ(Money(s[0].Rows[1].Interest), "0");
  EXPECT_EQ(Money(s[0].Interest), "5.92");
  EXPECT_EQ(Money(s[0].Total), "605.92");
  EXPECT_EQ(Money(s[0].Rows[0].Debit), "1000");
  EXPECT_EQ(Money(s[0].Rows[1].Credit), "400");
  // Interest rounds once, halves away from zero, and never goes below 0.
  EXPECT_EQ(Money(StatementInterest(Currency::Parse("365"), Currency::Parse("1"), 1)), "0.01");
  EXPECT_EQ(Money(StatementInterest(Currency::Parse("182.5"), Currency::Parse("1"), 1)), "0.01");
  EXPECT_EQ(Money(StatementInterest(Currency::Parse("182.4"), Currency::Parse("1"), 1)), "0");
  EXPECT_EQ(Money(StatementInterest(Currency::Parse("-600"), Currency::Parse("12"), 30)), "0");
}

// Each row is aged by its own invoice's first row, whatever the order of
// reading: the payment of I045 goes to I045's bucket; the row after the
// print date is left out.
TEST_P(StatementModelTest, AgesAndBucketsInBothOrders) {
  // Both reading orders must age and bucket the same way; only the row order and the running
  // balances differ.
  for (const bool byDate : {false, true}) {
    SCOPED_TRACE(byDate ? "by invoice date" : "by invoice number");
    TStatementOptions o = BaseOptions();
    o.FromClient = o.ToClient = QStringLiteral("AGE");
    o.ByInvoiceDate = byDate;
    const auto s = Statements(*db_, o);
    ASSERT_EQ(s.size(), 1u);
    // By date: I121 300, then I045 +100 = 400, I030 +200 = 600, and I045's payment −40 = 560. The
    // payment is aged 45, from I045, not 5 from its own date. I200 appears in neither list.
    const QStringList expected = byDate ? QStringList{"I121 121 5 300", "I045 45 2 400", "I030 30 1 600", "I045 45 2 560"}
                                        : QStringList{"I030 30 1 200", "I045 45 2 300", "I045 45 2 260", "I121 121 5 560"};
    EXPECT_EQ(RowLines(s[0]), expected);
    // Bucket 0 holds I030's 200, bucket 1 holds I045's 100 − 40 = 60, and bucket 4 holds I121's
    // 300, past 120 days.
    EXPECT_EQ(Money(s[0].Buckets[0]), "200");
    EXPECT_EQ(Money(s[0].Buckets[1]), "60");
    EXPECT_EQ(Money(s[0].Buckets[4]), "300");
    EXPECT_EQ(Money(s[0].Total), "560");
  }
}

TEST_P(StatementModelTest, MinimumBalanceTerritoryAndCurrency) {
  struct TCase {
    // A null minimum leaves Options.Minimum unset, which keeps every client, ZERO included.
    const char* minimum;  // nullptr: the box is empty
    QStringList kept;
  };
  const QStringList all{"AGE", "CRED", "D100", "D99", "EURO", "INT", "ZERO"};
  // A minimum of 0 drops only ZERO and keeps CRED at −50. A minimum of 100 keeps D100 and INT,
  // drops D99 at 99.99, and drops AGE. That shows the filter reads the client's stored balance of
  // 1, not its 560 of rows. Kept codes come back in code order.
  for (const TCase& c : {TCase{nullptr, all}, TCase{"0", {"AGE", "CRED", "D100", "D99", "EURO", "INT"}},
                         TCase{"100", {"D100", "INT"}}}) {
    SCOPED_TRACE(c.minimum ? c.minimum : "empty");
    TStatementOptions o = BaseOptions();
    if (c.minimum) o.Minimum = Currency::Parse(QString::fromLatin1(c.minimum));
    QStringList kept;
    for (const TStatementClient& s : Statements(*db_, o)) kept << s.Code;
    EXPECT_EQ(kept, c.kept);
  }
  // The territory and print-currency filters apply together. Only EURO is in territory "EU", so
  // the print currency alone decides between one client and none.
  TStatementOptions o = BaseOptions();
  o.Territory = QStringLiteral("EU");
  o.PrintCurrency = 3;
  auto codes = [&] {
    QStringList kept;
    for (const TStatementClient& s : Statements(*db_, o)) kept << s.Code;
    return kept;
  };
  EXPECT_EQ(codes(), QStringList{"EURO"});
  // Currency 0 is a filter of its own, not "any currency": EURO, in currency 3, no longer passes.
  o.PrintCurrency = 0;
  EXPECT_TRUE(codes().isEmpty());
  // Conversions: to the currency after currency 2 (number 3, target 4) at
  // 0.8; to the home currency (target 1) from currency 3.
  struct TConversion {
    const char* client;
    int target;
    const char* amount;
  };
  // INT 1000 to target 4 is 1000 / 0.8 = 1250. EURO 80 to target 1 is 80 × 0.8 = 64. Target 0
  // leaves 80 unchanged.
  for (const TConversion& c : {TConversion{"INT", 4, "1250"}, TConversion{"EURO", 1, "64"}, TConversion{"EURO", 0, "80"}}) {
    o = BaseOptions();
    o.FromClient = o.ToClient = QString::fromLatin1(c.client);
    o.ConvertTarget = c.target;
    const auto s = Statements(*db_, o);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(Money(s[0].Rows[0].Converted), c.amount) << c.client << " to " << c.target;
  }
}

HB_DB_TEST_SUITE(StatementModelTest);

TEST(StatementInput, NumbersAndPrintDate) {
  struct TCase {
    const char *date, *minimum, *rate;
    bool subsequent;
    int line;
    TStatementField refused;
    QDate printDate;
  };
  // A fixed today makes the fallback print date checkable.
  const QDate today(2026, 1, 15);
  // Each case is date text, minimum, rate, the subsequent box, then the expected line (−1 when
  // accepted), the refused field and the accepted print date. An empty minimum passes but an empty
  // rate is refused. An impossible date falls back to today unless subsequent rows are included,
  // in which case it is refused on the date line.
  const TCase cases[] = {
      {"30/06/2024", "", "0", false, -1, TStatementField::None, kPrintDate},
      {"30/06/2024", "abc", "0", false, kStatementNumbersLine, TStatementField::Minimum, {}},
      {"30/06/2024", "", "x", false, kStatementNumbersLine, TStatementField::Rate, {}},
      {"30/06/2024", "", "", false, kStatementNumbersLine, TStatementField::Rate, {}},
      {"31/02/2024", "", "0", false, -1, TStatementField::None, today},
      {"31/02/2024", "", "0", true, kStatementDateLine, TStatementField::PrintDate, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.minimum + " " + c.rate);
    TStatementInput in;
    in.PrintDate = QString::fromLatin1(c.date);
    in.Minimum = QString::fromLatin1(c.minimum);
    in.Rate = QString::fromLatin1(c.rate);
    in.IncludeSubsequent = c.subsequent;
    in.DateFormat = QStringLiteral("dd/MM/yyyy");
    in.Today = today;
    // Only the date format and today shape the date check; no database is involved.
    const TStatementChecked r = CheckStatementInput(in);
    EXPECT_EQ(r.Line, c.line);
    EXPECT_EQ(r.Refused, c.refused);
    // The print date is compared only for accepted input, since the refused cases carry none.
    if (c.line < 0) {
      EXPECT_EQ(r.PrintDate, c.printDate);
    }
  }
}

// ---- The report's pages

std::vector<TReportPage> Pages(Tcuststmt_qrfrm1& report) {
  // BeforePrint must succeed before the layout has anything to place; a failure is recorded here,
  // not thrown.
  EXPECT_TRUE(report.QuickRep1BeforePrint());
  TLayoutResult result;
  // LayoutPages reports trouble through result, not through the returned pages, so both are
  // checked.
  std::vector<TReportPage> pages = LayoutPages(report.Report(), &result);
  EXPECT_TRUE(result.ok) << result.error.toStdString();
  return pages;
}

QString TextOf(const TReportPage& page, const QString& item) {
  for (const TPageText& t : page.texts)
    if (t.item == item) return t.text.trimmed();
  return QStringLiteral("<none>");
}

int CountTexts(const TReportPage& page, const QString& text) {
  int n = 0;
  // Counts exact, untrimmed matches, so "TOTAL DUE" must be the whole text of an item.
  for (const TPageText& t : page.texts) n += t.text == text;
  return n;
}

// Counts texts per item name; for the row item this is the number of detail rows on the page.
int CountItems(const TReportPage& page, const QString& item) {
  int n = 0;
  for (const TPageText& t : page.texts) n += t.item == item;
  return n;
}

// Two clients: A with 3 rows, B with 60; the small layout.
class StatementPagesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    // A gets three dated rows, which fall into different buckets.
    for (const TTableDef& def : {CliTableDef(), CarTableDef()}) db_->CreateTable(def);
    AddStmtClients(*db_, {{"A", 0, "60"}, {"B", 0, "6000"}});
    AddStmtRows(*db_, {{"A", "A1", "", "1", Ago(10), {}, "10"},
                       {"A", "A2", "", "1", Ago(40), {}, "20"},
                       {"A", "A3", "", "1", Ago(100), {}, "30"}});
    Table car(*db_, QStringLiteral("car"));
    car.Open();
    // B's 60 rows are appended straight to the table. Invoices are padded to three digits, B000 to
    // B059, so number order matches creation order.
    for (int i = 0; i < 60; ++i) {
      car.Append();
      car.FieldByName(QStringLiteral("Car_client")).SetAsString(QStringLiteral("B"));
      car.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
      car.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
      car.FieldByName(QStringLiteral("Car_date")).SetAsDate(Ago(5));
      car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(Currency::Parse(QStringLiteral("100")));
      car.Post();
    }
    // The company layout every page test prints with unless it writes another.
    WriteSmallStatementLayout(*db_, StatementLayoutTables());
  }

  TStatementRun Run() const {
    TStatementRun run;
    run.Options = BaseOptions();
    // The logo list lives in the test's own folder, so tests that write it affect no other test.
    run.LogoListFile = StatementLogoListFile(dir_.path());
    return run;
  }
};

// The rule: a row starts a new page once the position (tenths of a
// millimetre) reaches detail x 250 + header pixels x 2.5.
int RowsOnFirstPage(double headerInches, double detailInches) {
  // Inches to pixels at 96 per inch: a 1.5-inch header is 144 pixels.
  const double header = headerInches * 96;
  // With a 7-inch detail and a 1.5-inch header: 7 × 250 + 144 × 2.5 = 1750 + 360 = 2110 tenths of
  // a millimetre.
  const double breakAt = detailInches * 250 + header * 2.5;
  int rows = 0;
  while ((header + rows * Tcuststmt_qrfrm1::kRowHeight) * 254 / 96 < breakAt) ++rows;
  return rows;
}

TEST_P(StatementPagesTest, EachClientOnItsPagesWithOneFooter) {
  Tcuststmt_qrfrm1 report(*db_, *db_, Run());
  const std::vector<TReportPage> pages = Pages(report);
  // Same inches as the small layout's header and detail, so the helper predicts where the report
  // breaks B's rows.
  const int first = RowsOnFirstPage(1.5, 7);
  ASSERT_LT(first, 60);
  // Rounds up: B needs ceil(60 / first) pages, and A's three rows take one more page.
  const int bPages = (60 + first - 1) / first;
  ASSERT_EQ(static_cast<int>(pages.size()), 1 + bPages);
  QStringList clients, pageNumbers;
  QList<int> rows, footers;
  for (const TReportPage& p : pages) {
    clients << TextOf(p, QStringLiteral("Item2"));
    pageNumbers << TextOf(p, QStringLiteral("Item4"));
    rows << CountItems(p, QStringLiteral("Item7"));
    footers << CountTexts(p, QStringLiteral("TOTAL DUE"));
  }
  EXPECT_EQ(clients.first(), "A");
  for (qsizetype i = 1; i < clients.size(); ++i) EXPECT_EQ(clients[i], "B");
  // Page numbers restart for each client: A's only page is 1, and B's pages are 1, then 2.
  EXPECT_EQ(pageNumbers.mid(0, 3), (QStringList{"1", "1", "2"}));
  // The footer prints once per client, on that client's last page only.
  EXPECT_EQ(footers.first(), 1);
  EXPECT_EQ(footers.last(), 1);
  for (qsizetype i = 1; i + 1 < footers.size(); ++i) EXPECT_EQ(footers[i], 0) << "page " << i + 1;
  // This list has three entries, so it also requires B to fit on exactly two pages.
  EXPECT_EQ(rows, (QList<int>{3, first, 60 - first}));
  // The footers: A's total (60.00, 10 in the first bucket), B's 6,000.00.
  EXPECT_EQ(TextOf(pages.front(), QStringLiteral("Item11")), "60.00");
  EXPECT_EQ(TextOf(pages.front(), QStringLiteral("Item12")), "10.00");
  EXPECT_EQ(TextOf(pages.back(), QStringLiteral("Item11")), "6,000.00");
  // A name that is not a field of its source prints nothing.
  for (const char* item : {"Item15", "Item16"}) {
    // Either outcome is accepted: the item may print empty or not print at all.
    const QString shown = TextOf(pages[1], QString::fromLatin1(item));
    EXPECT_TRUE(shown.isEmpty() || shown == QStringLiteral("<none>")) << item << ": " << shown.toStdString();
  }
  // The amounts print right-aligned in their boxes.
  for (const TPageText& t : pages.front().texts)
    if (t.item == QStringLiteral("Item7")) {
      // Only the horizontal bits are compared, so any vertical alignment is allowed.
      EXPECT_EQ(t.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
}

TEST_P(StatementPagesTest, EmailLayoutPrintsTheFooterOnEveryPage) {
  // The e-mail layout is written beside the company's normal layout, and the run is pointed at it.
  WriteSmallStatementLayout(*db_, EmailStatementLayoutTables());
  TStatementRun run = Run();
  run.Layout = EmailStatementLayoutTables();
  run.Options.FromClient = run.Options.ToClient = QStringLiteral("B");
  Tcuststmt_qrfrm1 report(*db_, *db_, run);
  const std::vector<TReportPage> pages = Pages(report);
  // B's 60 rows must span at least two pages for the every-page footer to be tested.
  ASSERT_GE(pages.size(), 2u);
  for (const TReportPage& p : pages) EXPECT_EQ(CountTexts(p, QStringLiteral("TOTAL DUE")), 1);
}

TEST_P(StatementPagesTest, LogoPaperAndAClientWithoutRows) {
  AddStmtClients(*db_, {{"C", 0, "5"}});
  // A 40 × 20 blue picture, so its placed box can be checked against its own size.
  const QString logo = dir_.filePath(QStringLiteral("logo.png"));
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(logo));
  auto writeList = [&](const QString& line) {
    // Truncates the list each time, so only the latest line written counts.
    QFile list(StatementLogoListFile(dir_.path()));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(line.toUtf8());
  };
  // Only the first field of the first line names the logo; the text after the comma and the second
  // line play no part.
  writeList(QStringLiteral("logo.png,other\nignored\n"));
  {
    TStatementRun run = Run();
    // With only FromClient set, the run starts at C, the last code, so C alone prints.
    run.Options.FromClient = QStringLiteral("C");
    Tcuststmt_qrfrm1 report(*db_, *db_, run);
    const std::vector<TReportPage> pages = Pages(report);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    // The logo sits 7 inches from the left and 0.1 inch down, at its pixel size of 40 × 20.
    EXPECT_EQ(pages[0].images[0].box, QRectF(7 * 96, 0.1 * 96, 40, 20));
    // Header and footer with zero totals.
    EXPECT_EQ(TextOf(pages[0], QStringLiteral("Item2")), "C");
    // A client without rows still gets a header and a footer; its total prints as 0.00.
    EXPECT_EQ(TextOf(pages[0], QStringLiteral("Item11")), "0.00");
    EXPECT_EQ(report.Report().Orientation(), QPageLayout::Portrait);
  }
  // A text file under a picture's name shows no logo; no list, none either.
  QFile text(dir_.filePath(QStringLiteral("fake.png")));
  // A file whose name ends in .png but holds text, to check that the name alone does not make a
  // logo.
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture\n");
  text.close();
  writeList(QStringLiteral("fake.png\n"));
  for (const bool withList : {true, false}) {
    // The second pass removes the list file altogether.
    if (!withList) QFile::remove(StatementLogoListFile(dir_.path()));
    TStatementRun run = Run();
    run.Options.FromClient = QStringLiteral("C");
    Tcuststmt_qrfrm1 report(*db_, *db_, run);
    const std::vector<TReportPage> pages = Pages(report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].images.empty());
  }
  // A page wider than 8.5 inches prints landscape.
  for (const TTableDef& def : {LayoutItemsTableDef(StatementLayoutTables()), LayoutPageTableDef(StatementLayoutTables()),
                               LayoutFontsTableDef(StatementLayoutTables())})
    db_->DropTable(def.Name);
  // The layout tables are dropped first so a fresh small layout can be written with a page 8.51
  // inches wide, just past the 8.5-inch limit.
  WriteSmallStatementLayout(*db_, StatementLayoutTables(), 8.51);
  Tcuststmt_qrfrm1 wide(*db_, *db_, Run());
  ASSERT_TRUE(wide.QuickRep1BeforePrint());
  // Orientation is decided in BeforePrint; no pages need laying out to see it.
  EXPECT_EQ(wide.Report().Orientation(), QPageLayout::Landscape);
}

TEST_P(StatementPagesTest, NoLayoutPrintsNothingAndAPdfReadsBack) {
  TStatementRun run = Run();
  // The e-mail layout's tables do not exist in this company, so the run has no layout to print
  // with.
  run.Layout = EmailStatementLayoutTables();  // not written in this company
  Tcuststmt_qrfrm1 none(*db_, *db_, run);
  // A missing layout makes BeforePrint return false and produce no pages.
  EXPECT_FALSE(none.QuickRep1BeforePrint());
  EXPECT_FALSE(HasStatementLayout(*db_, run.Layout));

  Tcuststmt_qrfrm1 report(*db_, *db_, Run());
  ASSERT_TRUE(report.QuickRep1BeforePrint());
  const QString pdf = dir_.filePath(QStringLiteral("statements.pdf"));
  QString error;
  ASSERT_TRUE(ExportReportPdf(report.Report(), pdf, &error)) << error.toStdString();
  // pdftotext must be installed. "-layout" keeps the columns, and "-" sends the text to standard
  // output.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Name of A"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("6,000.00"))) << text.toStdString();
  // One footer each for A and B: the small layout prints it only on a client's last page.
  EXPECT_EQ(text.count(QStringLiteral("TOTAL DUE")), 2) << text.toStdString();
}

HB_DB_TEST_SUITE(StatementPagesTest);

// ---- A company made before "trxDate"

class StatementIndexTest : public DbTest {};

TEST_P(StatementIndexTest, ACompanyMadeBeforeGetsTrxDateWhenOpened) {
  TTableDef older = CarTableDef();
  // Removes the index from the table definition to make a company as it was before the index
  // existed.
  older.Indexes.removeIf([](const TIndexDef& i) { return i.Name == QStringLiteral("trxDate"); });
  db_->CreateTable(CliTableDef());
  // Rows are added before reopening, so the test checks that the added index keeps them and covers
  // them.
  db_->CreateTable(older);
  AddStmtRows(*db_, {{"A", "A1", "", "1", Ago(10), {}, "10"}, {"A", "A2", "", "1", Ago(20), {}, "20"}});
  auto names = [](Database& db) {
    QStringList n;
    for (const TIndexDef& i : db.Indexes(QStringLiteral("car"))) n << i.Name.toLower();
    return n;
  };
  ASSERT_FALSE(names(*db_).contains(QStringLiteral("trxdate")));
  // The company is closed first, then opened again through OpenCompany; the index is expected to
  // be added during that open.
  db_.reset();
  db_ = OpenCompany(config_, dir_.path());
  EXPECT_TRUE(names(*db_).contains(QStringLiteral("trxdate")));
  Table car(*db_, QStringLiteral("car"));
  car.Open();
  EXPECT_EQ(car.RecordCount(), 2);
  // The name is compared without case when listed, but here it is set with its own case.
  car.SetIndexName(QStringLiteral("trxDate"));
  car.First();
  // A2, dated 20 days back, comes before A1, dated 10 back, under trxDate.
  EXPECT_EQ(car.FieldByName(QStringLiteral("Car_invoice")).AsString(), "A2");
}

HB_DB_TEST_SUITE(StatementIndexTest);

// ---- The plug-in

void CreateStatementCompany(Database& db) {
  // Rows are dated from today, not from a fixed print date, because the plug-in runs with its own
  // date.
  CreateReceivablesCompany(db);
  AddStmtClients(db, {{"STA", 0, "150"}, {"STB", 3, "80"}});
  // STA owes 200 − 50 = 150, which matches its stored balance; STB owes 80 in currency 3.
  AddStmtRows(db, {{"STA", "S1", "", "1", QDate::currentDate().addDays(-40), {}, "200"},
                   {"STA", "S1", "PMT", "2", QDate::currentDate().addDays(-10), {}, "-50"},
                   {"STB", "T1", "", "1", QDate::currentDate().addDays(-5), {}, "80"}});
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  // The ageing limits in the control record: 30, 60, 90 and 120 days.
  for (int k = 1; k <= 4; ++k) ctrl.FieldByName(QStringLiteral("Ctrl_ar_days%1").arg(k)).SetAsInteger(30 * k);
  // Currency 2 has no name: the lists skip it.
  const std::array<const char*, 4> signs{"US", "X2", "EU", "YN"};
  // Names, rates and signs for currencies 1 to 4. Currency 2's empty name leaves it out of the
  // lists, while its rate and sign are still stored.
  SetCtrlCurrencies(ctrl, {"US dollar", "", "Euro", "Yen"}, {1.5, 2.0, 0.8, 4.0}, &signs);
  ctrl.Post();
}

class StatementModuleTest : public TModuleFormTest {
 protected:
  // Each test gets a fresh company built by CreateStatementCompany.
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateStatementCompany); }
  void TearDown() override {
    // Clears the printer setup answer so no later test receives this test's answer.
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
};

TEST_F(StatementModuleTest, WithoutALayoutLine11AndNothingPrinted) {
  int setups = 0;
  const QString pdf = dir_.filePath(QStringLiteral("none.pdf"));
  // The printer dialog is answered with yes and the PDF path, and each time it is asked is counted
  // in setups.
  AnswerPrinterSetup(true, pdf, &setups);
  QString focus;
  LaunchModule(QStringLiteral("custstmt"), link_, [&](TModuleMainForm* f) {
    focus = FocusedName();
    ClickButton(f, "Button1");
  });
  // The focus starts on the first client field when the form opens.
  EXPECT_EQ(focus, "From_client");
  // Without a layout, the run shows only the no-layout line. The printer dialog is never reached
  // and no PDF is written.
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("custstmt"), kStatementNoLayoutLine, "en")});
  EXPECT_EQ(setups, 0);
  EXPECT_FALSE(QFile::exists(pdf));
}

// The lists carry their numbers: with currency 2 unnamed, "Euro" converts
// at currency 3's rate and prints its symbol. Numbers refused come back
// with line 13 and the focus on the field; the run then prints both
// clients, each on its own page.
TEST_F(StatementModuleTest, ListsChecksAndPrint) {
  // With the layout written, the runs that pass the checks can print.
  WriteSmallStatementLayout(*db_, StatementLayoutTables());
  int setups = 0;
  const QString pdf = dir_.filePath(QStringLiteral("statements.pdf"));
  // The one printer dialog expected comes from the last click, the only run that passes every
  // check.
  AnswerPrinterSetup(true, pdf, &setups);
  QStringList convertItems, focus;
  bool exitEnabled = false, emailEnabled = true;
  QString order;
  LaunchModule(QStringLiteral("custstmt"), link_, [&](TModuleMainForm* f) {
    f->findChild<QLineEdit*>(QStringLiteral("From_client"))->setText(QStringLiteral("STA"));
    f->findChild<QLineEdit*>(QStringLiteral("To_Client"))->setText(QStringLiteral("STB"));
    auto* convert = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < convert->count(); ++i) convertItems << convert->itemText(i);
    order = f->findChild<QRadioButton*>(QStringLiteral("OrderInvoice"))->isChecked() ? "invoice" : "date";
    // Index 3 is "Euro" because currency 2 is missing from the list. The list must map its items
    // to currency numbers, not to positions.
    convert->setCurrentIndex(3);
    auto* minimum = f->findChild<QLineEdit*>(QStringLiteral("min_balance"));
    minimum->setText(QStringLiteral("abc"));
    // Button1, Button2 and ExportButton each run the checks, and each refusal moves the focus to
    // the field refused.
    ClickButton(f, "Button1");
    focus << FocusedName();
    minimum->clear();
    f->findChild<QLineEdit*>(QStringLiteral("interest_rate"))->setText(QStringLiteral("douze"));
    ClickButton(f, "Button2");
    focus << FocusedName();
    f->findChild<QLineEdit*>(QStringLiteral("interest_rate"))->setText(QStringLiteral("0"));
    // 31 February cannot be parsed. With the subsequent box ticked, the date line refuses it.
    f->findChild<QLineEdit*>(QStringLiteral("print_date"))->setText(QStringLiteral("31/02/2024"));
    f->findChild<QCheckBox*>(QStringLiteral("Include_subsequent"))->setChecked(true);
    ClickButton(f, "ExportButton");
    focus << FocusedName();
    // Without the box the same bad date falls back to today, so this Button1 run prints.
    f->findChild<QCheckBox*>(QStringLiteral("Include_subsequent"))->setChecked(false);
    ClickButton(f, "Button1");
    exitEnabled = f->findChild<QPushButton*>(QStringLiteral("Exit_btn"))->isEnabled();
    emailEnabled = f->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->isEnabled();
  });
  EXPECT_TRUE(emailEnabled);  // back after the run like the others
  // "No conversion" and "Default" come first, then the named currencies only.
  EXPECT_EQ(convertItems, (QStringList{"No conversion", "Default", "US dollar", "Euro", "Yen"}));
  EXPECT_EQ(order, "invoice");
  EXPECT_EQ(focus, (QStringList{"min_balance", "interest_rate", "print_date"}));
  const QString numbers = ModuleLine(QStringLiteral("custstmt"), kStatementNumbersLine, "en");
  // Two numbers lines and one date line, one per refused click; the successful run adds none.
  EXPECT_EQ(shown_, (QStringList{numbers, numbers, ModuleLine(QStringLiteral("custstmt"), kStatementDateLine, "en")}));
  // Only the final run reached the printer dialog.
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(exitEnabled);
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Name of STA"))) << text.toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Name of STB"))) << text.toStdString();
  // STA's 200.00 and -50.00 converted to Euro: 250.00 and 62.50, a
  // balance of 187.50, with the Euro's symbol.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("187.50"))) << text.toStdString();
  // The Euro's sign from the control record prints with the amounts.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("EU"))) << text.toStdString();
  // STA's unconverted balance must not appear anywhere on its page.
  EXPECT_FALSE(pages[0].contains(QStringLiteral("150.00"))) << text.toStdString();
}

// ---- The plug-in's e-mail button

void WriteMailSettings(const char* host) {
  // The machine-wide settings store, read by the plug-in when it is activated.
  TSettingsStore& store = TSettingsStore::Machine();
  const QString section = QStringLiteral("Settings");
  store.WriteString(section, QStringLiteral("Email User"), QStringLiteral("compta"));
  store.WriteString(section, QStringLiteral("Email Host"), QLatin1String(host));
  store.WriteString(section, QStringLiteral("Email Return"), QStringLiteral("compta@nord.example"));
  store.WriteString(section, QStringLiteral("Email Stmt Subject"), QStringLiteral("État de compte d'août"));
  // The doubled backslash stores a literal "\n", which the message box shows as a line break.
  store.WriteString(section, QStringLiteral("Email Stmt Message"), QStringLiteral("Bonjour,\\nMerci."));
}

QStringList StatementFilesIn(const QString& folder) {
  // Only files named stmt* are listed, sorted so the comparison does not depend on directory
  // order.
  QStringList files = QDir(folder).entryList({QStringLiteral("stmt*")}, QDir::Files);
  files.sort();
  return files;
}

// The mail values at the first activation (the message's lines from the
// setting of several lines), the button and its group enabled; then what
// stops the run before anything is written or sent: no e-mail layout
// (lines 3 and 4), no mail host (line 2), another session holding the run
// (line 9), no server (the mail form's reason, then line 10).
TEST_F(StatementModuleTest, EmailValuesAndWhatStopsTheRun) {
  // The test SMTP server counts connections, so the test can show that none reached it.
  TTestSmtpServer server;
  // An empty host, so the settings check has something to refuse later.
  WriteMailSettings("");
  SetStmtMail(*db_, {{"STA", "sta@client.example", true}});
  QStringList values;
  bool enabled = false;
  LaunchModule(QStringLiteral("custstmt"), link_, [&](TModuleMainForm* f) {
    for (const char* edit : {"Email_user", "Email_host", "Email_return", "Subject"})
      values << f->findChild<QLineEdit*>(QLatin1String(edit))->text();
    values << f->findChild<QPlainTextEdit*>(QStringLiteral("Message"))->toPlainText();
    enabled = f->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->isEnabled() &&
              f->findChild<QGroupBox*>(QStringLiteral("EmailGroup"))->isEnabled();
    // The port field on the embedded mail form is pointed at the test server.
    QLineEdit* port = f->findChild<Tsendmail_frm*>()->findChild<QLineEdit*>(QStringLiteral("Edit2"));
    port->setText(QString::number(server.Port()));
    // No e-mail layout yet: both of its lines show, joined by a space.
    ClickButton(f, "BitBtn2");
    WriteSmallStatementLayout(*db_, EmailStatementLayoutTables());
    // With the layout written, the empty host is refused next.
    ClickButton(f, "BitBtn2");
    f->findChild<QLineEdit*>(QStringLiteral("Email_host"))->setText(QStringLiteral("127.0.0.1"));
    // The batch lock held by the test's own session stands in for another station running the
    // e-mail run.
    ASSERT_TRUE(db_->TryLockBatch(QStringLiteral("Earecfrm")));  // the test's session: another station
    // The question is asked before the lock is checked, so "ask" comes before the busy line.
    ClickButton(f, "BitBtn2");
    db_->UnlockBatch(QStringLiteral("Earecfrm"));
    // A closed port: the mail form shows its own reason, then the not-connected line follows.
    port->setText(QString::number(TTestSmtpServer::ClosedPort()));
    ClickButton(f, "BitBtn2");
  });
  // Values read at the first activation: the empty host shows as empty, and the message is split
  // at the stored "\n".
  EXPECT_EQ(values, (QStringList{"compta", "", "compta@nord.example", "État de compte d'août", "Bonjour,\nMerci."}));
  EXPECT_TRUE(enabled);
  const QString custstmt = QStringLiteral("custstmt");
  const QString ask = ModuleLine(custstmt, kMailAskPrintLine, "en");
  EXPECT_EQ(shown_, (QStringList{ModuleLine(custstmt, kMailNoLayoutLine, "en") + " " + ModuleLine(custstmt, kMailNoLayoutLine2, "en"),
                                 ModuleLine(custstmt, kMailSettingsLine, "en"), ask, ModuleLine(custstmt, kMailBusyLine, "en"),
                                 ask, QStringLiteral("Connection Failed"), ModuleLine(custstmt, kMailNotConnectedLine, "en")}));
  // No run got as far as the test server; the last one went to the closed port.
  EXPECT_EQ(server.Connections(), 0);
  // None of the stopped runs left a statement file in the company folder.
  EXPECT_TRUE(StatementFilesIn(ModuleDatabaseFolder(link_)).isEmpty());
}

// The run from the button: the question (No: nothing printed), one client
// mailed, one whose address the server refuses said and kept, and the end
// message that counts them and names the kept file.
TEST_F(StatementModuleTest, EmailRunEndsWithItsCounts) {
  // The server refuses STB's address and accepts STA's.
  TTestSmtpServer server({.Refused = {QStringLiteral("stb@client.example")}});
  WriteMailSettings("127.0.0.1");
  WriteSmallStatementLayout(*db_, EmailStatementLayoutTables());
  SetStmtMail(*db_, {{"STA", "sta@client.example", true}, {"STB", "stb@client.example", true}});
  bool open = true;
  LaunchModule(QStringLiteral("custstmt"), link_, [&](TModuleMainForm* f) {
    f->findChild<Tsendmail_frm*>()->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(server.Port()));
    // A single click runs it all: the question, answered so that nothing prints, then mailing each
    // client.
    ClickButton(f, "BitBtn2");
    // The form is expected to have closed by the end of the run.
    open = f->isVisible();
  });
  const QString folder = ModuleDatabaseFolder(link_);
  // STB's statement, not sent, is kept under its client code in the company folder.
  const QString kept = QDir(folder).filePath(QStringLiteral("stmtSTB.doc"));
  const QString custstmt = QStringLiteral("custstmt");
  // Exactly three messages: the question, the refusal naming STB's address, and the end message.
  ASSERT_EQ(shown_.size(), 3) << shown_.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(shown_[0], ModuleLine(custstmt, kMailAskPrintLine, "en"));
  EXPECT_TRUE(shown_[1].contains(QStringLiteral("stb@client.example"))) << shown_[1].toStdString();
  // The end message lines are: done, 1 sent, 1 not sent with the kept path in native separators, 0
  // not exported, and 0 printed.
  EXPECT_EQ(shown_[2], (QStringList{ModuleLine(custstmt, kMailDoneLine, "en"), ModuleLine(custstmt, kMailSentLine, "en").arg(1),
                                    ModuleLine(custstmt, kMailNotSentLine, "en").arg(QStringLiteral("1"), " (" + QDir::toNativeSeparators(kept) + ")"),
                                    ModuleLine(custstmt, kMailNotExportedLine, "en").arg(0),
                                    ModuleLine(custstmt, kMailPrintedLine, "en").arg(0)})
                           .join(QLatin1Char('\n')));
  EXPECT_FALSE(open);
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(server.Messages()[0].Recipients, QStringList{QStringLiteral("sta@client.example")});
  // Only the refused client's file stays in the folder; STA's mailed statement leaves none.
  EXPECT_EQ(StatementFilesIn(folder), QStringList{QStringLiteral("stmtSTB.doc")});
}

}  // namespace
