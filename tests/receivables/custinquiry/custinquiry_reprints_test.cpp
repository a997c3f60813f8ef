// The client's reprints without a window, on both backends: the dispatch
// of statement rows over the links (receipt, archived or current invoice,
// sales entry, a receipt's remainder, a history row, rows with nothing
// behind them), and the reports through the page model: the receipt's
// distribution and paid invoices, the sales entry's slots, the invoices'
// lines, margins, markups and payment methods.

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include "ledger/reprints.h"
#include "receivables/common/client_inquiry.h"
#include "receivables/custinquiry/custinquiry_reprints.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "tests/support/test_support.h"
#include "runtime/settings/currency.h"
#include "tests/receivables/custinquiry/custinquiry_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/page_texts.h"

namespace {

// Parses text such as "40" into a Currency.
Currency Money(const char* text) { return Currency::Parse(QLatin1String(text)); }

// These must equal the fixture's dates, since Row finds statement rows by date.
const QDate kReceiptDate(2026, 3, 10);
const QDate kNoteDate(2026, 3, 5);

// Each test gets the inquiry company plus the reprint documents. TEST_P runs every test once for
// each backend parameter.
class CustinquiryReprintsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When DbTest leaves no database, no company is built.
    if (!db_) return;
    CreateClientInquiryCompany(*db_);
    AddClientReprintDocuments(*db_);
  }

  // The statement row of `table` (car or carh) with these key values.
  TReprintRow Row(const char* table, const char* invoice, const char* ref, const QDate& date, const char* type) {
    // A linear scan comparing invoice, reference, date and type. carh uses the same Car_ field
    // names as car. A miss is reported through EXPECT_TRUE, naming the invoice and reference.
    Table t(*db_, QLatin1String(table));
    t.Open();
    const bool history = QLatin1String(table) == QLatin1String("carh");
    bool found = false;
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName(QStringLiteral("Car_invoice")).AsString() == QLatin1String(invoice) &&
          t.FieldByName(QStringLiteral("Car_ref")).AsString() == QLatin1String(ref) &&
          t.FieldByName(QStringLiteral("Car_date")).AsDate() == date &&
          t.FieldByName(QStringLiteral("Car_type")).AsString() == QLatin1String(type)) {
        found = true;
        break;
      }
    EXPECT_TRUE(found) << invoice << "/" << ref;
    // The history flag tells ReprintRowOf that the row came from carh.
    return ReprintRowOf(ClientReprintProfile(), t, history);
  }

  // The pages of the document the row leads to; written to `pdf` too when
  // given.
  std::vector<TReportPage> Pages(const TReprintRow& row, QString* document = nullptr, const QString& pdf = {}) {
    // Dispatch picks the kind of document, and one builder runs for that kind. Any other kind
    // leaves content null, and the method returns no pages.
    TReprintLinks links(*db_, ClientReprintProfile());
    const TReprintChoice choice = links.Dispatch(row);
    if (document) *document = choice.document;
    TReport report;
    const TReprintTexts texts{{QStringLiteral("Sale"), QStringLiteral("Debit note"), QStringLiteral("Credit note"),
                               QStringLiteral("Adjustment"), QStringLiteral("Payment")},
                              QStringLiteral("Yes"),
                              QStringLiteral("No")};
    std::unique_ptr<TReprintReport> content;
    if (choice.document == kReprintEntry) content = BuildEntryReport(report, links, row, texts);
    if (choice.document == kReprintCash) content = BuildCashReport(report, links, row, texts);
    // Current and archived invoices share one builder; the flag selects which, and the party code
    // and name are passed in.
    if (choice.document == kReprintInvoice || choice.document == kReprintArchivedInvoice)
      content = BuildInvoiceReport(report, links, row, choice.document == kReprintArchivedInvoice,
                                   {QStringLiteral("BOWEN"), QStringLiteral("Bowen Hardware")});
    if (!content) return {};
    // Runs before both the PDF export and LayoutPages, so both see the same filled report.
    content->BeforePreview();
    if (!pdf.isEmpty()) {
      QString error;
      EXPECT_TRUE(ExportReportPdf(report, pdf, &error)) << error.toStdString();
    }
    return LayoutPages(report);
  }
};

// For each row, checks the document kind the dispatch chose and the single text printed by one
// report item.
TEST_P(CustinquiryReprintsTest, EachStatementRowLeadsToTheDocumentBehindIt) {
  struct Case {
    const char *table, *invoice, *ref;
    QDate date;
    const char *type, *document, *item, *text;
  };
  const QDate sale8(2026, 2, 1), sale9(2026, 2, 2), history(2020, 5, 5);
  const Case cases[] = {
      // A payment goes to its receipt, though an invoice of type 2 and
      // that number exists.
      {"car", "INV7", "PAY7", kReceiptDate, "2", "cash", "ReferenceField", "PAY7"},
      // In both the archive and the current invoices: the archived one.
      {"car", "INV8", "", sale8, "1", "archivedInvoice", "LineDescription", "Archived one"},
      {"car", "INV9", "", sale9, "1", "archivedInvoice", "InvoiceField", "INV9"},
      // A debit note of the sales entry: its own entry, not its twin DN2.
      {"car", "B1", "DN1", kNoteDate, "4", "entry", "ReferenceField", "DN1"},
      // A receipt's remainder finds the receipt.
      {"car", "PAY7", "PAY7", kReceiptDate, "5", "cash", "ReferenceField", "PAY7"},
      // A history row.
      {"carh", "H1", "", history, "1", "entry", "InvoiceField", "H1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.invoice) + "/" + c.ref);
    QString document;
    const std::vector<TReportPage> pages = Pages(Row(c.table, c.invoice, c.ref, c.date, c.type), &document);
    EXPECT_EQ(document, QLatin1String(c.document));
    EXPECT_EQ(PageTexts(pages, QLatin1String(c.item)), QStringList{QLatin1String(c.text)});
  }
}

// Each row goes through its own TReprintLinks, so OpenTables reflects only that one failed
// dispatch.
TEST_P(CustinquiryReprintsTest, ARowWithNothingBehindItGivesLineSevenAndLeavesNoTableOpen) {
  // A note stored under "adj", and a sale without documents.
  for (const TReprintRow& row : {Row("car", "B1", "adj", kNoteDate, "4"), Row("car", "B2", "", QDate(2026, 1, 10), "1")}) {
    TReprintLinks links(*db_, ClientReprintProfile());
    const TReprintChoice choice = links.Dispatch(row);
    EXPECT_FALSE(choice.Found());
    EXPECT_EQ(choice.line, 7);
    // An empty list means the failed dispatch left no table open.
    EXPECT_EQ(links.OpenTables(), QStringList());
  }
}

// From the receipt's 20 slots, only the three with an amount print, in slot order 1, 7 and 20.
// Slot 1 shows its debit of 55, and the two credit slots show a debit of 0.00.
TEST_P(CustinquiryReprintsTest, TheReceiptPrintsTheSlotsWithAmountsAndTheInvoicesItPaid) {
  const std::vector<TReportPage> pages = Pages(Row("car", "INV7", "PAY7", kReceiptDate, "2"));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("SlotAccount")),
            (QStringList{QStringLiteral("1200"), QStringLiteral("9999"), QStringLiteral("4100")}));
  // 9999 is not in glm: an empty description (nothing printed).
  EXPECT_EQ(PageTexts(pages, QStringLiteral("SlotDescription")),
            (QStringList{QStringLiteral("Account 1200"), QStringLiteral("Account 4100")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("SlotDebit")),
            (QStringList{QStringLiteral("55.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("LineInvoice")), (QStringList{QStringLiteral("INV7"), QStringLiteral("INV8")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("LinePayment")), (QStringList{QStringLiteral("40.00"), QStringLiteral("10.00")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("NSF")), QStringList{QStringLiteral("Yes")});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("not_from_client")), QStringList{QStringLiteral("No")});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("PartyName")), QStringList{QStringLiteral("Bowen Hardware")});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("CommentsField")), QStringList{QStringLiteral("Cheque 512")});
}

// DN1's rows print slots 1 and 2: account 1200 with no credit and 4002 with a credit of 7. DN2's 9
// must not appear.
TEST_P(CustinquiryReprintsTest, TheSalesEntryPrintsOnlyTheSlotsThatCarryAnAmount) {
  const std::vector<TReportPage> pages = Pages(Row("car", "B1", "DN1", kNoteDate, "4"));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("SlotAccount")), (QStringList{QStringLiteral("1200"), QStringLiteral("4002")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("SlotCredit")), (QStringList{QStringLiteral("0.00"), QStringLiteral("7.00")}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("TypeField")), QStringList{QStringLiteral("Debit note")});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("dir_cash_sale")), QStringList{QStringLiteral("No")});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("TitleLabel")), QStringList{QStringLiteral("Sales and adjustments")});
}

// The archived INV9 is deleted first, so the dispatch falls back to the current invoice.
TEST_P(CustinquiryReprintsTest, TheInvoicesPrintTheirLinesMarginsAndPayments) {
  // Current INV9 (the archive removed): a line costing 0, a comment line,
  // a serial number, payment method 2 without a name.
  {
    Table a(*db_, QStringLiteral("fahdra"));
    a.Open();
    // The range is keyed on doc and invoice, so it selects only the archived INV9.
    a.SetRange({QStringLiteral("1"), QStringLiteral("INV9")}, {QStringLiteral("1"), QStringLiteral("INV9")});
    a.First();
    a.Delete();
  }
  const std::vector<TReportPage> current = Pages(Row("car", "INV9", "", QDate(2026, 2, 2), "1"));
  EXPECT_EQ(PageTexts(current, QStringLiteral("LineDescription")),
            (QStringList{QStringLiteral("Oxygen 40"), QStringLiteral("Deliver before noon")}));
  // The comment line prints nothing else.
  EXPECT_EQ(PageTexts(current, QStringLiteral("LineCode")), QStringList{QStringLiteral("GAS")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("LineQuantity")), QStringList{QStringLiteral("2.00")});
  // Costing 0: no markup.
  EXPECT_EQ(PageTexts(current, QStringLiteral("LineMarkup")), QStringList());
  // With a total of 20 and a cost of 0, the margin is (20 − 0) / 20 = 100.00%. The markup would
  // divide by the zero cost, so it prints nothing.
  EXPECT_EQ(PageTexts(current, QStringLiteral("LineMargin")), QStringList{QStringLiteral("100.00")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("SerialField")), QStringList{QStringLiteral("SN123")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("SerialLabel")), QStringList{QString::fromUtf8("Numéro de série:")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("InvoiceMarkup")), QStringList{QStringLiteral("0.00")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("InvoiceMargin")), QStringList{QStringLiteral("100.00")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("TotalSales")), QStringList{QStringLiteral("23.00")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("PaymentName1")), QStringList{QStringLiteral("Cash")});
  EXPECT_EQ(PageTexts(current, QStringLiteral("PaymentAmount1")), QStringList{QStringLiteral("20.00")});
  EXPECT_TRUE(PageTexts(current, QStringLiteral("PaymentAmount2")).isEmpty());
  EXPECT_EQ(PageTexts(current, QStringLiteral("UserField")), QStringList{QStringLiteral("INVUSER")});

  // Archived INV8: markup "0", the statement row's user.
  const std::vector<TReportPage> archived = Pages(Row("car", "INV8", "", QDate(2026, 2, 1), "1"));
  // The archived invoice prints its ratios without fixed decimals, as in the archived columns of
  // InvoiceRatios.
  EXPECT_EQ(PageTexts(archived, QStringLiteral("InvoiceMarkup")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(PageTexts(archived, QStringLiteral("InvoiceMargin")), QStringList{QStringLiteral("100")});
  EXPECT_EQ(PageTexts(archived, QStringLiteral("UserField")), QStringList{QStringLiteral("CARUSER")});
  EXPECT_TRUE(PageTexts(archived, QStringLiteral("SerialField")).isEmpty());
}

// Each document is written to a numbered PDF in a temporary directory. pdftotext then writes its
// text to standard output ("-"), and every expected phrase must appear in it.
TEST_P(CustinquiryReprintsTest, TheSaleTheReceiptAndTheInvoicePrintToPdf) {
  struct Case {
    TReprintRow row;
    QStringList lines;
  };
  const Case cases[] = {
      {Row("car", "B1", "DN1", kNoteDate, "4"), {QStringLiteral("Sales and adjustments"), QStringLiteral("Debit note"),
                                                  QStringLiteral("Account 1200")}},
      {Row("car", "INV7", "PAY7", kReceiptDate, "2"), {QStringLiteral("Cash receipts"), QStringLiteral("INV7"),
                                                        QStringLiteral("40.00"), QStringLiteral("Account 4100")}},
      {Row("car", "INV8", "", QDate(2026, 2, 1), "1"), {QStringLiteral("Archived one"), QStringLiteral("Total sales")}},
  };
  QTemporaryDir dir;
  int n = 0;
  for (const Case& c : cases) {
    const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(++n));
    Pages(c.row, nullptr, pdf);
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString& line : c.lines) EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
  }
}

// Worked cases: a total of 30 and cost of 20 give a margin of 10/30 = 33.33 and a markup of 10/20
// = 50.00. A total of 0.03 and cost of 0.01 give 66.67 and 200.00. A zero total leaves the line
// margin empty but the invoice margin 0.00, and a zero cost does the same to the markup. The
// archived form prints unrounded digits.
TEST(InvoiceRatios, MarginAndMarkupFromTheExactSums) {
  struct Case {
    const char *total, *cost, *lineMargin, *lineMarkup, *margin, *markup, *archivedMargin, *archivedMarkup;
  };
  const Case cases[] = {
      {"20", "0", "100.00", "", "100.00", "0.00", "100", "0"},
      {"0", "5", "", "-100.00", "0.00", "-100.00", "0", "-100"},
      {"30", "20", "33.33", "50.00", "33.33", "50.00", "33.3333333333333", "50"},
      {"0.03", "0.01", "66.67", "200.00", "66.67", "200.00", "66.6666666666667", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.total) + " " + c.cost);
    const Currency t = Money(c.total), k = Money(c.cost);
    EXPECT_EQ(LineMargin(t, k), QLatin1String(c.lineMargin));
    EXPECT_EQ(LineMarkup(t, k), QLatin1String(c.lineMarkup));
    EXPECT_EQ(InvoiceMargin(t, k, false), QLatin1String(c.margin));
    EXPECT_EQ(InvoiceMarkup(t, k, false), QLatin1String(c.markup));
    EXPECT_EQ(InvoiceMargin(t, k, true), QLatin1String(c.archivedMargin));
    EXPECT_EQ(InvoiceMarkup(t, k, true), QLatin1String(c.archivedMarkup));
  }
}

// Instantiates the parameterized tests over the database backends.
HB_DB_TEST_SUITE(CustinquiryReprintsTest);

}  // namespace
