// The cheque sheet: the parts of a sheet on the report's bands, the items of
// the company's layout in them, the stub rows, the totals' masks, an empty
// print and the PDF read back, on both backends.

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "payables/common/cheque_sheet.h"
#include "payables/common/cheque_tables.h"
#include "runtime/db/work_table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Session number shared by PrepareSessionTable, WriteSheets and MakeReport, so the sheet reads the
// same numbered print tables the tests fill.
constexpr int kSession = 7;

// ---- Without tables

TEST(ChequeSheetPlan, ThePartWithTheFirstZeroFlagHoldsTheCheque) {
  // Page measures in inches, in the order WriteLayout writes them: length, width, header, detail
  // and footer. At 96 pixels an inch, the header of 3.5 gives 336, the detail of 1.5 gives 144 and
  // the footer of 2.01 gives 192.96.
  const TLayoutPage page{11, 8.5, 3.5, 1.5, 2.01};
  // The same page with a zero footer. The third part then gets no stub height, and its Stub2Band
  // joins the disabled bands.
  const TLayoutPage noFooter{11, 8.5, 3.5, 1.5, 0};
  // One expected plan per row. It lists the three part flags given to PlanChequeSheet, then the
  // chosen part, the band placed in each part, the cheque's band and height, both stub heights and
  // the bands switched off.
  struct Case {
    const char* name;
    TLayoutPage page;
    int band1, band2, band3;
    int part;
    std::array<QString, 3> bands;
    QString chequeBand;
    double chequeHeight;
    int stub1, stub2;
    QStringList disabled;
  };
  // The first flag equal to 0 picks the cheque's part and later zeros change nothing; with no zero
  // the plan is empty with part 0. The cheque takes its part's measure exactly, e.g. 192.96 in
  // part 3, and the stubs take the other two parts in order as whole pixels. So the same 2.01-inch
  // footer gives a stub of 192 when the cheque is in part 1 or 2.
  const Case cases[] = {
      {"part 1", page, 0, 1, 1, 1, {"ChequeBand", "Stub1Band", "Stub2Band"}, "ChequeBand", 336, 144, 192,
       {"ChildBand1", "ChildBand2"}},
      {"part 2", page, 1, 0, 1, 2, {"Stub1Band", "ChildBand1", "Stub2Band"}, "ChildBand1", 144, 336, 192,
       {"ChildBand2"}},
      {"part 3", page, 1, 1, 0, 3, {"Stub1Band", "Stub2Band", "ChildBand2"}, "ChildBand2", 192.96, 336, 144,
       {"ChildBand1"}},
      {"no footer", noFooter, 0, 1, 1, 1, {"ChequeBand", "Stub1Band", "Stub2Band"}, "ChequeBand", 336, 144, 0,
       {"ChildBand1", "ChildBand2", "Stub2Band"}},
      {"two flags at 0", page, 1, 0, 0, 2, {"Stub1Band", "ChildBand1", "Stub2Band"}, "ChildBand1", 144, 336, 192,
       {"ChildBand2"}},
      {"all at 0", page, 0, 0, 0, 1, {"ChequeBand", "Stub1Band", "Stub2Band"}, "ChequeBand", 336, 144, 192,
       {"ChildBand1", "ChildBand2"}},
      {"none", page, 1, 2, 3, 0, {}, "", 0, 0, 0, {}},
  };
  // SCOPED_TRACE adds the case name to any failure inside the loop, since all cases share one
  // test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChequeSheetPlan plan = PlanChequeSheet(c.page, c.band1, c.band2, c.band3);
    EXPECT_EQ(plan.ChequePart, c.part);
    EXPECT_EQ(plan.PartBands, c.bands);
    EXPECT_EQ(plan.ChequeBand, c.chequeBand);
    // The comparison allows a small error because 2.01 × 96 = 192.96 is not exact in binary
    // floating point.
    EXPECT_NEAR(plan.ChequeHeight, c.chequeHeight, 1e-9);
    EXPECT_EQ(plan.Stub1Height, c.stub1);
    EXPECT_EQ(plan.Stub2Height, c.stub2);
    EXPECT_EQ(plan.Disabled, c.disabled);
  }
}

// Each case rewrites the same settings file and builds a fresh store from it.
TEST(ChequeSheetTotals, TheMaskCarriesTheCurrencyOnItsSide) {
  QTemporaryDir dir;
  const QString path = dir.filePath("settings.ini");
  struct Case {
    const char* settings;
    const char* mask;
  };
  // A CurrAlign of L puts the symbol before the digits, while R or no CurrAlign puts it after. An
  // empty file falls back to $ after the digits.
  const Case cases[] = {
      {"[Settings]\nCurrSmbl=€\nCurrAlign=L\n", "€###,###,##0.00"},
      {"[Settings]\nCurrSmbl=€\nCurrAlign=R\n", "###,###,##0.00€"},
      {"[Settings]\nCurrSmbl=€\n", "###,###,##0.00€"},
      {"", "###,###,##0.00$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    QFile f(path);
    // Truncate drops the previous case's settings, so a shorter file leaves no keys behind from an
    // earlier case.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.settings);
    f.close();
    // The store is built after close, so it reads the bytes just written.
    EXPECT_EQ(ChequeTotalMask(TSettingsStore(path)), QString::fromUtf8(c.mask));
  }
}

// ---- On the print tables

struct TRow {
  const char* field;
  const char* band;
  double line, pos;
  std::optional<TLayoutFont> font;
};

// One cheque sheet as a row of the session's print header table, keyed by seq, which its lines
// repeat.
struct TSheet {
  int seq;
  const char* cheque;
  const char* payee;
  std::optional<Currency> amount;  // none on a continuation sheet
  const char* words;
};

// One line of a sheet, tied to its sheet by seq.
struct TLine {
  int seq;
  bool heading;  // the heading line that carries the cheque's data
  const char* invoice;
  const char* amount;
};

// Each test gets a payables company, the two session print tables numbered kSession and a dialog
// hook. The test then writes its layout and sheets before building the sheet.
class ChequeSheetTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When DbTest opened no database, the rest of the setup is skipped.
    if (!db_) return;
    CreatePayablesCompany(*db_);  // with the company's (empty) cheque layout tables
    PrepareSessionTable(*db_, "apchqh", kSession, ChequePrintHeaderDesign());
    PrepareSessionTable(*db_, "apchqd", kSession, ChequePrintLineDesign());
    // Every dialog's text is recorded and answered with a default answer. No dialog can block the
    // run, and a test can check that none appeared.
    SetDialogHook([this](const TDialogRequest& r) {
      messages_ << r.Text;
      return TDialogAnswer{};
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it is cleared before the fixture goes away.
    SetDialogHook({});
    DbTest::TearDown();
  }

  // Writes one page row and one parts row, then one item row per TRow and a font row for each TRow
  // that carries a font.
  void WriteLayout(const TLayoutPage& page, std::array<int, 3> flags, const std::vector<TRow>& rows) {
    Table pageTable(*db_, "apchqfrm1"), parts(*db_, "ApchqFrm4"), items(*db_, "apchqfrm"), fonts(*db_, "apchqfrm2");
    for (Table* t : {&pageTable, &parts, &items, &fonts}) t->Open();
    pageTable.Append();
    const double values[] = {page.Length, page.Width, page.HeaderLen, page.DetailLen, page.FooterLen};
    // The page row's first five columns take the measures by position, in the order the array
    // lists them.
    for (int i = 0; i < 5; ++i) pageTable.Fields(i).SetAsFloat(values[i]);
    pageTable.Post();
    parts.Append();
    // The parts row's first three columns hold the three part flags. Both line fields are then set
    // to 1.
    for (int i = 0; i < 3; ++i) parts.Fields(i).SetAsInteger(flags[static_cast<size_t>(i)]);
    parts.FieldByName("ApchqFrm4Lines").SetAsInteger(1);
    parts.FieldByName("ApchqFrm4WhichLine").SetAsInteger(1);
    parts.Post();
    for (const TRow& r : rows) {
      items.Append();
      items.FieldByName("Apchqfrm_field").SetAsString(QString::fromUtf8(r.field));
      items.FieldByName("Apchqfrm_band").SetAsString(QString::fromUtf8(r.band));
      items.FieldByName("Apchqfrm_line").SetAsFloat(r.line);
      items.FieldByName("Apchqfrm_pos").SetAsFloat(r.pos);
      items.Post();
      if (!r.font) continue;
      fonts.Append();
      // The font row points at its item through the index the item row holds after Post, so the
      // item must be posted before this read.
      fonts.FieldByName("Index").SetAsInteger(items.FieldByName("Apchqfrm_index").AsInteger());
      // Every font row is written as Courier; only size, style and width vary per TRow.
      fonts.FieldByName("Fontname").SetAsString("Courier");
      fonts.FieldByName("Size").SetAsInteger(r.font->Size);
      fonts.FieldByName("Style").SetAsInteger(r.font->Style);
      fonts.FieldByName("Width").SetAsInteger(r.font->Width);
      fonts.Post();
    }
  }

  // Fills the session's print header and line tables. Every sheet gets supplier ACME and bank
  // account 1000, the account of the bank entry MakeReport passes by default.
  void WriteSheets(const std::vector<TSheet>& sheets, const std::vector<TLine>& lines) {
    Table h(*db_, SessionTableName("apchqh", kSession)), d(*db_, SessionTableName("apchqd", kSession));
    h.Open();
    d.Open();
    for (const TSheet& s : sheets) {
      h.Append();
      h.FieldByName("Apchqh_seq").SetAsInteger(s.seq);
      h.FieldByName("Apchqh_fou").SetAsString("ACME");
      h.FieldByName("Apchqh_nom").SetAsString(QString::fromUtf8(s.payee));
      h.FieldByName("Apchqh_cheque").SetAsString(QString::fromUtf8(s.cheque));
      h.FieldByName("Apchqh_accnt2").SetAsInteger(1000);
      // With no amount the field is left unset, as on a continuation sheet.
      if (s.amount) h.FieldByName("Apchqh_Montant").SetAsCurrency(*s.amount);
      h.FieldByName("Apchqh_desc").SetAsString(QString::fromUtf8(s.words));
      h.Post();
    }
    for (const TLine& l : lines) {
      d.Append();
      d.FieldByName("Apchqd_seq").SetAsInteger(l.seq);
      // The heading line carries the supplier and cheque number the stub prints, with no invoice.
      // Other lines carry an invoice and its amount.
      if (l.heading) {
        d.FieldByName("SuppCode").SetAsString("ACME");
        d.FieldByName("SuppName").SetAsString("Acme on the stub");
        d.FieldByName("ChequeNum").SetAsString("1001");
      } else {
        d.FieldByName("Apchqd_invoice").SetAsString(QString::fromUtf8(l.invoice));
        d.FieldByName("Apchqd_montant").SetAsCurrency(Currency::Parse(QString::fromUtf8(l.amount)));
      }
      d.Post();
    }
  }

  // Builds the sheet for the bank entry of account 1000 in the given slot, with the layout field
  // and source name lists. Tests that print line amounts append Apchqd_montant and Apchqd_table at
  // the same position in both lists.
  std::unique_ptr<Tchqprint_qrfrm1> MakeReport(QStringList fields = ChequeLayoutFieldNames(),
                                               QStringList sources = ChequeLayoutSourceNames(), int bankSlot = 1) {
    TChequeSheetRun run;
    run.SessionNo = kSession;
    run.Bank = TBankAccount{"Bank", 1000, bankSlot};
    run.FieldNames = std::move(fields);
    run.SourceNames = std::move(sources);
    run.NoChequesMessage = "No cheque to print";
    return std::make_unique<Tchqprint_qrfrm1>(*db_, *db_, run);
  }

  // Returns pointers into page.texts in the page's own order. They are valid only while that page
  // lives.
  static std::vector<const TPageText*> Texts(const TReportPage& page, const QString& item) {
    std::vector<const TPageText*> texts;
    for (const TPageText& t : page.texts)
      if (t.item == item) texts.push_back(&t);
    return texts;
  }
  // The top edge of each of the item's texts, in page order.
  static std::vector<double> Tops(const TReportPage& page, const QString& item) {
    std::vector<double> tops;
    for (const TPageText* t : Texts(page, item)) tops.push_back(t->box.top());
    return tops;
  }

  QStringList messages_;
};
HB_DB_TEST_SUITE(ChequeSheetTest);

// Cheque in part 1 (3.5 inches), stubs of 1 inch (96 pixels) in parts 2
// and 3, on a sheet of 5.5 inches (528 pixels). Sheet 1 has three lines (a
// heading line and two invoices), sheet 2 six, more than its stubs hold:
// they run past the sheet's end.
TEST_P(ChequeSheetTest, ItemsGoToTheirPartsAndTheStubRowsFillThem) {
  // Flags 0, 1, 1 put the cheque in part 1 (3.5 in = 336 px) and the stubs in parts 2 and 3 (1 in
  // = 96 px each). The last item names a part 4 that the plan has no band for.
  WriteLayout({5.5, 8.5, 3.5, 1, 1}, {0, 1, 1},
              {{"02", "1", 1, 1, TLayoutFont{12, 1, 0}},  // Item1: the payee on the cheque
               {"02", "2", 0.3, 0.5, {}},                 // Item2: the stub's heading, report's size
               {"12", "2", 0.3, 5, TLayoutFont{9, 0, 80}},  // Item3: each invoice's amount
               {"Stub", "3", 0.2, 0.1, {}},               // Item4: a text on every row of stub 2
               {"19", "2", 0, 6, TLayoutFont{8, 2, 0}},   // Item5: with the lists below, a total
               {"02", "4", 0, 0, {}}});                   // no such part
  // Sheet 1 has a heading line and two invoices; sheet 2 has a heading line and five invoices, six
  // lines in all.
  WriteSheets({{1, "1001", "Acme Supplies", Currency::Parse("100"), "One Hundred"},
               {2, "1002", "Acme Supplies", Currency::Parse("60"), "Sixty"}},
              {{1, true, "", ""}, {1, false, "A1", "40"}, {1, false, "A2", "60"},
               {2, true, "", ""}, {2, false, "B1", "10"}, {2, false, "B2", "10"}, {2, false, "B3", "10"},
               {2, false, "B4", "10"}, {2, false, "B5", "10"}});
  QStringList fields = ChequeLayoutFieldNames(), sources = ChequeLayoutSourceNames();
  fields << "Apchqd_montant";
  sources << "Apchqd_table";
  auto sheet = MakeReport(fields, sources);
  // The start result must convert to true before layout; an empty header table makes it false.
  ASSERT_TRUE(sheet->QuickRep1BeforePrint());
  TLayoutResult result;
  const std::vector<TReportPage> pages = LayoutPages(sheet->Report(), &result);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  // Two sheets give two pages, even though sheet 2's second stub ends past the 528-pixel sheet.
  ASSERT_EQ(pages.size(), 2u);  // one page per sheet, also when a stub overflows

  const TReportPage& first = pages[0];
  const auto payee = Texts(first, "Item1");
  ASSERT_EQ(payee.size(), 1u);
  EXPECT_EQ(payee[0]->text, "Acme Supplies");
  EXPECT_EQ(payee[0]->box.topLeft(), QPointF(96, 96));
  // The font row's size 12 gives 12 points, and the test expects style 1 to give bold.
  EXPECT_EQ(first.fonts[payee[0]->font].pointSizeF(), 12);
  EXPECT_TRUE(first.fonts[payee[0]->font].bold());

  // In a stub, "02" prints the heading line's name: once per sheet.
  const auto stubName = Texts(first, "Item2");
  ASSERT_EQ(stubName.size(), 1u);
  EXPECT_EQ(stubName[0]->text, "Acme on the stub");
  // The x of 48 is 0.5 × 96. The top is 336, where part 2 starts below the cheque's 336 pixels.
  EXPECT_EQ(stubName[0]->box.topLeft(), QPointF(48, 336));
  // With no font row, the item keeps the report's 10 points, not bold.
  EXPECT_EQ(first.fonts[stubName[0]->font].pointSizeF(), 10);
  EXPECT_FALSE(first.fonts[stubName[0]->font].bold());

  // Rows of 23, 23 and 40 pixels: the invoices at 359 and 382, stub 2 from
  // 336 + 86.
  const auto amounts = Texts(first, "Item3");
  ASSERT_EQ(amounts.size(), 2u);
  // Position 5 in gives x = 480. The box width of 80 comes from the font row's width, and the
  // amount is right-aligned in it.
  EXPECT_EQ(amounts[0]->box, QRectF(480, 359, 80, amounts[0]->box.height()));
  EXPECT_EQ(amounts[0]->alignment, Qt::AlignRight);
  EXPECT_EQ(amounts[1]->box.top(), 382);
  // Stub 2 starts at 336 + 23 + 23 + 40 = 422. Its rows of 23 then give 445 and 468: one row for
  // each of sheet 1's three lines, the heading included.
  EXPECT_EQ(Tops(first, "Item4"), (std::vector<double>{422, 445, 468}));

  // The overfull stubs: five rows of 23, the last of 0 (never below), and
  // stub 2 right after them, on the same page although past its end.
  EXPECT_EQ(Tops(pages[1], "Item3"), (std::vector<double>{359, 382, 405, 428, 451}));
  // Six rows 23 apart from 451 end at 566, below the 528-pixel sheet but still on page 2.
  EXPECT_EQ(Tops(pages[1], "Item4"), (std::vector<double>{451, 474, 497, 520, 543, 566}));

  // The fifth layout row, field code 19, becomes a sum named Total5 in the first stub's band.
  auto* total = sheet->Report().findChild<TReportSum*>("Total5");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->Band()->objectName(), "Stub1Band");
  // Its design mask is the one ChequeTotalMask builds from the regional settings store.
  EXPECT_EQ(total->DesignMask(), ChequeTotalMask(RegionalSettingsStore()));
  EXPECT_EQ(total->Alignment(), Qt::AlignRight);
  EXPECT_EQ(total->Width(), 73);
  EXPECT_EQ(total->Top(), 2);
  EXPECT_TRUE(total->Underline());
  // The total prints three times on page 1, once per row of stub 1.
  EXPECT_EQ(Texts(first, "Total5").size(), 3u);
}

// The sheet opens no window: the caller shows the notice it returns.
TEST_P(ChequeSheetTest, AnEmptyChequeTableReturnsTheCallersMessageAndPrintsNothing) {
  // A layout but no sheets, so the print header table stays empty.
  WriteLayout({11, 8.5, 3.5, 1, 1}, {0, 1, 1}, {{"02", "1", 1, 1, {}}});
  auto sheet = MakeReport();
  const TChequeSheetStart start = sheet->QuickRep1BeforePrint();
  // The false result carries the NoChequesMessage given in the run. The sheet raises no dialog
  // itself, so messages_ stays empty and no text item is built.
  EXPECT_FALSE(start);
  EXPECT_EQ(start.Notice, QStringLiteral("No cheque to print"));
  EXPECT_TRUE(sheet->NothingPrinted());
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_TRUE(sheet->Report().findChildren<TReportText*>().isEmpty());
}

// Sheet 2 continues the cheque of sheet 1: the number, payee, amount and
// words on sheet 1; "NON NEGOCIABLE" and no amount on sheet 2.
TEST_P(ChequeSheetTest, ThePdfShowsTheChequeAndItsContinuation) {
  // A cheque part of 3 inches and two stubs of 2 inches, with four items on the cheque and one in
  // stub 1, none with a font row.
  WriteLayout({7, 8.5, 3, 2, 2}, {0, 1, 1},
              {{"15", "1", 0.4, 6, {}}, {"02", "1", 1, 0.6, {}}, {"17", "1", 1, 6, {}},
               {"18", "1", 1.5, 0.6, {}}, {"09", "2", 0, 0.5, {}}});
  // Sheet 2 has no amount and the words NON NEGOCIABLE; each sheet has one invoice line.
  WriteSheets({{1, "1001", "Acme Supplies", Currency::Parse("1234.56"), "One Thousand Two Hundred Thirty Four"},
               {2, "1002", "Acme Supplies", std::nullopt, "NON NEGOCIABLE"}},
              {{1, true, "", ""}, {1, false, "INV-1", "1000"}, {2, true, "", ""}, {2, false, "INV-2", "234.56"}});
  auto sheet = MakeReport();
  ASSERT_TRUE(sheet->QuickRep1BeforePrint());
  QTemporaryDir dir;
  const QString pdf = dir.filePath("cheques.pdf");
  QString error;
  TLayoutResult result;
  // ExportReportPdf fills error when it fails and the layout result when it succeeds; two sheets
  // give two pages.
  ASSERT_TRUE(ExportReportPdf(sheet->Report(), pdf, &error, &result)) << error.toStdString();
  EXPECT_EQ(result.pages, 2);
  auto page = [&](int n) {
    // pdftotext writes the single page to standard output. simplified() collapses runs of
    // whitespace, so multiword phrases match whatever spacing the PDF gives.
    return RunTool("pdftotext", {"-f", QString::number(n), "-l", QString::number(n), pdf, "-"}).simplified();
  };
  const QString one = page(1), two = page(2);
  // The amount prints as money in the sheet's currency.
  const QString amount = FormatCurrency(Currency::Parse("1234.56"));
  EXPECT_TRUE(one.contains(amount)) << amount.toStdString() << " in " << one.toStdString();
  for (const char* expected : {"1001", "Acme Supplies", "One Thousand Two Hundred Thirty Four", "INV-1"})
    EXPECT_TRUE(one.contains(QString::fromUtf8(expected))) << expected << " in " << one.toStdString();
  EXPECT_TRUE(two.contains("NON NEGOCIABLE")) << two.toStdString();
  EXPECT_TRUE(two.contains("1002"));
  EXPECT_TRUE(two.contains("INV-2"));
  // No trace of sheet 1's amount may appear on the continuation sheet.
  EXPECT_FALSE(two.contains("1234")) << two.toStdString();
}

// The bank entry's slot gives the first currency (an entry's position in
// the list would give another when a slot is skipped); then the first
// cheque's supplier's currency, when it is one of 0 to 4; then the report
// currency of the control record's bank slot that holds the cheque's bank
// account, which rebuilds the totals' mask.
TEST_P(ChequeSheetTest, TheSheetTakesTheCurrencyOfTheBankThenOfTheSupplier) {
  // Three bank entries in slots 1, 3 and 4. Slot 2 is skipped, so slot 3 is the second entry in
  // the list.
  AddBankAccounts(*db_);  // slots 1 (1000), 3 (1020) and 4 (1030)
  {
    // A supplier in currency 7, outside 0 to 4, used by the third case.
    Table sup(*db_, "sup");
    sup.Open();
    sup.Append();
    sup.FieldByName("Sup_code").SetAsString("ODD");
    sup.FieldByName("Sup_currency").SetAsInteger(7);
    sup.Post();
  }
  WriteLayout({11, 8.5, 3.5, 1, 1}, {0, 1, 1}, {{"19", "2", 0, 6, {}}});
  // The global format and currency symbols are saved here and put back after the loop, since every
  // case changes them.
  const TFormatSettings savedFormat = FormatSettings();
  const std::array<QString, 5> savedSymbols = CurrencySymbols;
  // Symbols are known by index 0 to 4, so each pick can be traced: slot 3 gives index 2 (€), and
  // slot 4 gives index 3 (£).
  CurrencySymbols = {"$", "US$", "€", "£", "¥"};
  struct Case {
    const char* name;
    int bankSlot;
    const char* supplier;
    int account;
    const char* currency;
    const char* totalMask;  // empty: the design mask
  };
  // Bank slot 3 alone gives €. Supplier EURO in currency 2 replaces slot 1's $ with €. Supplier
  // ODD in currency 7 is passed over, leaving slot 4's £. Account 1020, held by slot 3, gives €
  // and also rebuilds the total's mask with € at the end.
  const Case cases[] = {
      {"bank of slot 3, second in the list", 3, "NONE", 0, "€", ""},
      {"supplier in currency 2", 1, "EURO", 0, "€", ""},
      {"supplier in currency 7", 4, "ODD", 0, "£", ""},
      {"cheque on the bank of slot 3", 1, "NONE", 1020, "€", "###,###,##0.00€"},
  };
  QStringList fields = ChequeLayoutFieldNames(), sources = ChequeLayoutSourceNames();
  fields << "Apchqd_montant";
  sources << "Apchqd_table";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the header table is emptied each time; no case writes lines.
    db_->EmptyTable(SessionTableName("apchqh", kSession));
    // One sheet per case, whose supplier and bank account are then overwritten in place.
    WriteSheets({{1, "1001", "Payee", Currency::Parse("10"), "Ten"}}, {});
    {
      Table h(*db_, SessionTableName("apchqh", kSession));
      h.Open();
      h.First();
      h.Edit();
      h.FieldByName("Apchqh_fou").SetAsString(QString::fromUtf8(c.supplier));
      h.FieldByName("Apchqh_accnt2").SetAsInteger(c.account);
      h.Post();
    }
    // Reset before each run, so a run that leaves the currency unset fails instead of passing on
    // the previous case's value.
    FormatSettings().CurrencyString = "?";
    auto sheet = MakeReport(fields, sources, c.bankSlot);
    ASSERT_TRUE(sheet->QuickRep1BeforePrint());
    EXPECT_EQ(FormatSettings().CurrencyString, QString::fromUtf8(c.currency));
    auto* total = sheet->Report().findChild<TReportSum*>("Total1");
    ASSERT_NE(total, nullptr);
    // Cases without an expected mask require the total to keep its design mask.
    EXPECT_EQ(total->Mask(), *c.totalMask ? QString::fromUtf8(c.totalMask) : total->DesignMask());
  }
  FormatSettings() = savedFormat;
  CurrencySymbols = savedSymbols;
}

}  // namespace
