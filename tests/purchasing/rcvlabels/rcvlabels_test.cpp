// Receipt labels: the build of the labels and the hold of `cftmp` on both
// backends, the layout of a label from the format's texts, the labels on
// the page model (bar codes, products, columns), the saved format.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <stdexcept>

#include "purchasing/common/purchasing_tables.h"
#include "purchasing/common/receipt_labels.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_error.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/root_schema.h"
#include "runtime/forms/main_form.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"
#include "tests/support/page_texts.h"
#include "tests/support/test_support.h"

namespace {

using TRow = QMap<QString, QVariant>;

// Opens the named table, appends one row, sets each field named by a key of the map to its value
// and posts it; the fields are set in the map's key order.
void Add(Database& db, const char* table, const TRow& row) {
  Table t(db, QString::fromLatin1(table));
  t.Open();
  t.Append();
  for (auto it = row.cbegin(); it != row.cend(); ++it) t.FieldByName(it.key()).SetValue(it.value());
  t.Post();
}

// Writes one packing-slip header whose order number is "P" followed by the slip, then one detail
// line per item; every line orders 99, so labels that follow these lines follow the quantity
// received, not the quantity ordered.
void Slip(Database& db, const QString& slip, std::initializer_list<std::pair<const char*, double>> lines) {
  Add(db, "cfrhd", {{"Cfrhd_packing_slip", slip}, {"Cfrhd_order_number", "P" + slip}});
  for (const auto& [item, qty] : lines)
    Add(db, "cfrdet", {{"Cfrdet_paking_slip", slip}, {"Cfrdet_line_code", "LN"}, {"Cfrdet_item_code", item},
                       {"Cfrdet_desc", QStringLiteral("Desc ") + item}, {"Cfrdet_bin_loc", "B1"},
                       {"Cfrdet_qty_order", 99.0}, {"Cfrdet_qty_received", qty}});
}

// Adds a product of line code "LN" sold by the "EA" unit; the default price of 12.5 is the one the
// page tests expect printed as "$12.50".
void Product(Database& db, const char* item, const char* upc, double price = 12.5) {
  Add(db, "ivprod", {{"Ivprod_line_code", "LN"}, {"Ivprod_item_code", item}, {"Ivprod_um", "EA"},
                     {"Ivprod_price1", price}, {"Ivprod_upc", upc}});
}

// The labels in `cftmp` as "number item", in the order the report reads.
QStringList Labels(Database& db) {
  // Reads the labels through a second Table on the same session, so it sees the rows the last
  // build left in `cftmp`.
  Table t(db, QStringLiteral("cftmp"));
  t.Open();
  // The index is set before the loop so that the rows come in that index's order rather than the
  // table's default order.
  t.SetIndexName(QStringLiteral("ByNumber"));
  QStringList labels;
  for (t.First(); !t.Eof(); t.Next())
    labels << t.FieldByName(QStringLiteral("Cftmp_number")).AsString() + QLatin1Char(' ') +
                  t.FieldByName(QStringLiteral("Cftmp_item_code")).AsString();
  return labels;
}

// Maps each field code to its text as typed; a code given twice keeps its last text, since insert
// replaces the value already held.
TLabelBoxes Boxes(std::initializer_list<std::pair<int, const char*>> boxes) {
  TLabelBoxes b;
  for (const auto& [code, text] : boxes) b.insert(code, QString::fromLatin1(text));
  return b;
}

class ReceiptLabelTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Stops when the base set-up has stopped the test case, so no tables are created on a session
    // that is not open.
    if (TestCaseStopped()) return;
    db_->UpgradeTables(CompanyTableDefs());
    CreateCompanyFirstRows(*db_);
  }
  // Takes the hold on `cftmp` for the span of one build and releases it when `hold` leaves scope
  // at return; the result is the number of labels written.
  int Build(TReceiptLabelRun run) {
    TReceiptLabelHold hold(*db_);
    return BuildReceiptLabels(*db_, run);
  }
  // Lays out the label report read from `cftmp` with the layout derived from `boxes`; `digits`
  // decides whether the bar code's digits print under its bars.
  std::vector<TReportPage> Pages(const TLabelBoxes& boxes, bool digits = true) {
    TReceiptLabelReport labels(*db_, QStringLiteral("Trcvlabels_qrfrm3"), QStringLiteral("Packing slip #"),
                               ReceiptLabelLayout(boxes, digits));
    return LayoutPages(labels.Report());
  }
};

// With a quantity of 4, A gives 4 labels; B's 2.5 gives 2; C's 0 and D's -1 give none, so the
// total is 6.
TEST_P(ReceiptLabelTest, OneLabelPerWholeUnitOrPerLine) {
  Slip(*db_, "S1", {{"A", 4}, {"B", 2.5}, {"C", 0}, {"D", -1}});
  // Only the kind is set; the range fields are left empty, so the build takes every slip.
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::PackingSlips}), 6);
  EXPECT_EQ(Labels(*db_), (QStringList{"S1 A", "S1 A", "S1 A", "S1 A", "S1 B", "S1 B"}));
  // Each build replaces the labels before it.
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::PackingSlips, .OnePerProduct = true}), 4);
  EXPECT_EQ(Labels(*db_), (QStringList{"S1 A", "S1 B", "S1 C", "S1 D"}));
}

TEST_P(ReceiptLabelTest, OrdersTakeTheQuantityOrderedSlipsTheQuantityReceived) {
  // The order lines are matched on both the document kind "2" and the order number; the kind "1"
  // line added below shares P7 and must be left out.
  Add(*db_, "cfhdr", {{"Cfhdr_doc", "2"}, {"Cfhdr_order_number", "P7"}});
  Add(*db_, "cfdet", {{"Cfdet_doc", "2"}, {"Cfdet_order_number", "P7"}, {"Cfdet_line_code", "LN"},
                      {"Cfdet_item_code", "O"}, {"Cfdet_qty_order", 3.0}, {"Cfdet_qty_received", 1.0}});
  // A line of another document kind with the same number is not the order's.
  Add(*db_, "cfdet", {{"Cfdet_doc", "1"}, {"Cfdet_order_number", "P7"}, {"Cfdet_item_code", "X"},
                      {"Cfdet_qty_order", 5.0}});
  Slip(*db_, "S7", {{"R", 2}});
  // An order takes its quantity ordered, 3, not the 1 received, and ignores the slip S7.
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::Orders}), 3);
  EXPECT_EQ(Labels(*db_), (QStringList{"P7 O", "P7 O", "P7 O"}));
  // The slip kind reads S7's received quantity of 2 and ignores order P7.
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::PackingSlips}), 2);
  EXPECT_EQ(Labels(*db_), (QStringList{"S7 R", "S7 R"}));
}

// Numbers compare as texts: "10" sorts before "9", so "10" to "9" holds
// "10", "5" and "9" but not "1" nor "90"; a reversed range holds nothing.
TEST_P(ReceiptLabelTest, TheRangeComparesTheNumbersAsTexts) {
  // Five slips, each with one label's worth of item A.
  for (const char* slip : {"1", "10", "5", "9", "90"}) Slip(*db_, QString::fromLatin1(slip), {{"A", 1}});
  EXPECT_TRUE(ReceiptLabelRangeHolds(QStringLiteral("10"), QStringLiteral("9")));
  EXPECT_FALSE(ReceiptLabelRangeHolds(QStringLiteral("9"), QStringLiteral("10")));
  // An empty To sets no upper bound: any number from "9" up holds.
  EXPECT_TRUE(ReceiptLabelRangeHolds(QStringLiteral("9"), QString()));
  Build({.Kind = TReceiptLabelKind::PackingSlips, .From = "10", .To = "9"});
  // "1" sorts before "10" and "90" after "9", so both fall outside the range.
  EXPECT_EQ(Labels(*db_), (QStringList{"10 A", "5 A", "9 A"}));
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::PackingSlips, .From = "9", .To = "10"}), 0);
  // From "9" with no To takes "9" and "90", 2 labels.
  EXPECT_EQ(Build({.Kind = TReceiptLabelKind::PackingSlips, .From = "9"}), 2);
}

// While one session holds `cftmp`, another session's hold is refused
// before it writes; the first session's labels stay as it built them.
TEST_P(ReceiptLabelTest, ASecondSessionCannotBuildWhileTheFirstHoldsTheLabels) {
  Slip(*db_, "S1", {{"A", 2}});
  Slip(*db_, "S2", {{"B", 3}});
  // A second session on the same database, used to try the hold from outside.
  std::unique_ptr<Database> other = OpenSession();
  {
    TReceiptLabelHold hold(*db_);
    BuildReceiptLabels(*db_, {.Kind = TReceiptLabelKind::PackingSlips, .From = "S1", .To = "S1"});
    // The second hold is tried while the first is still in scope; the expected table-locked code
    // shows the refusal comes at construction.
    EXPECT_EQ(HB_DB_ERROR_CODE(TReceiptLabelHold second(*other)), kDbTableLocked);
    // The report is read inside the first hold and still shows only S1's 2 labels, so the refused
    // session wrote nothing.
    const std::vector<TReportPage> pages = Pages(Boxes({{kRcvNumberCode, "1"}, {kRcvLinesCode, "3"}}));
    EXPECT_EQ(PageTexts(pages, QStringLiteral("Cftmp_number")), (QStringList{"S1", "S1"}));
  }
  // The first hold was released at the closing brace, so this hold succeeds and S2's quantity of 3
  // builds 3 labels.
  TReceiptLabelHold second(*other);
  EXPECT_EQ(BuildReceiptLabels(*other, {.Kind = TReceiptLabelKind::PackingSlips, .From = "S2"}), 3);
}

TEST_P(ReceiptLabelTest, BarCodesUnitsAndPricesOnThePage) {
  // GOOD12 has 12 digits and gets its check digit; GOOD13 has 13 digits padded with blanks;
  // WRONG's check digit does not match; EMPTY and ALPHA are not digits; NOPROD, on the slip below,
  // has no product row at all.
  Product(*db_, "GOOD12", "590123412345");
  Product(*db_, "GOOD13", " 5901234123457 ");
  Product(*db_, "WRONG", "5901234123458");
  Product(*db_, "EMPTY", "");
  Product(*db_, "ALPHA", "ABCDEFGHIJKL");
  Slip(*db_, "S1", {{"GOOD12", 1}, {"GOOD13", 1}, {"WRONG", 1}, {"EMPTY", 1}, {"ALPHA", 1}, {"NOPROD", 1}});
  Build({.Kind = TReceiptLabelKind::PackingSlips});
  const TLabelBoxes boxes = Boxes({{kRcvProductCode, "1"}, {kRcvUnitCode, "2"}, {kRcvPriceCode, "3"},
                                   {kRcvLinesCode, "6"}, {kRcvAcrossCode, "1"}, {kRcvBarTopCode, "60"},
                                   {kRcvBarLeftCode, "10"}, {kRcvBarWidthCode, "1"}, {kRcvBarHeightCode, "20"}});
  const std::vector<TReportPage> pages = Pages(boxes);
  // Only the two valid codes print: their digits, check digit included,
  // under the bars, and no warning for the others.
  const QStringList digits = PageTexts(pages, QStringLiteral("Barcode"));
  // Two 13-digit texts joined, GOOD12's with its computed 7 and GOOD13's trimmed of its blanks.
  EXPECT_EQ(digits.join(QString()), QStringLiteral("59012341234575901234123457"));
  int bars = 0;
  // Counts every page rectangle that belongs to the bar code item, over all pages.
  for (const TReportPage& p : pages)
    for (const TPageRect& r : p.rects) bars += r.item == QLatin1String("Barcode");
  EXPECT_EQ(bars, 2 * 30);  // 30 bars per EAN-13 symbol
  EXPECT_EQ(PageTexts(pages, QStringLiteral("product")),
            (QStringList{"LN GOOD12", "LN GOOD13", "LN WRONG", "LN EMPTY", "LN ALPHA", "LN NOPROD"}));
  // The product not on file prints without unit and price.
  EXPECT_EQ(PageTexts(pages, QStringLiteral("um")), QStringList(5, QStringLiteral("EA")));
  // Five prices, not six, because NOPROD has no product row to take a price from.
  EXPECT_EQ(PageTexts(pages, QStringLiteral("price1")), QStringList(5, QStringLiteral("$12.50")));

  // Without digits: the bars only.
  EXPECT_TRUE(PageTexts(Pages(boxes, false), QStringLiteral("Barcode")).isEmpty());
}

// Three labels across, 0.12 inch apart, on a Letter page with half-inch
// margins; the description on line 3 half an inch below each label's top;
// many labels go on over pages.
TEST_P(ReceiptLabelTest, LabelsInColumnsOnLetterPages) {
  // 40 units received give 40 labels, more than one page holds.
  Slip(*db_, "S1", {{"A", 40}});
  Build({.Kind = TReceiptLabelKind::PackingSlips});
  const std::vector<TReportPage> pages =
      Pages(Boxes({{kRcvDescriptionCode, "3"}, {kRcvLinesCode, "6"}, {kRcvAcrossCode, "3"}, {kRcvGapCode, "12"}}));
  // 6 lines make a label one inch high; 11 inches less two half-inch margins leave 10 rows, so 3 x
  // 10 = 30 labels fit on page 1 and the other 10 go to page 2.
  ASSERT_EQ(pages.size(), 2u);  // 3 x 10 labels of an inch on the first page
  EXPECT_EQ(pages[0].size, QSizeF(Inches(8.5), Inches(11)));
  std::vector<QRectF> boxes;
  for (const TPageText& t : pages[0].texts)
    if (t.item == QLatin1String("Cftmp_desc")) boxes.push_back(t.box);
  ASSERT_EQ(boxes.size(), 30u);
  // 8.5 inches less two half-inch margins leaves 7.5; taking two 0.12-inch gaps away and dividing
  // by 3 gives about 2.42 inches per column.
  const double column = (Inches(7.5) - 2 * Inches(0.12)) / 3;
  // The test expects each label's text to start 0.1 inch inside its column's left edge.
  EXPECT_NEAR(boxes[0].left(), Inches(0.5) + Inches(0.1), 0.01);
  EXPECT_NEAR(boxes[1].left() - boxes[0].left(), column + Inches(0.12), 0.01);
  EXPECT_NEAR(boxes[2].left() - boxes[1].left(), column + Inches(0.12), 0.01);
  EXPECT_NEAR(boxes[0].top(), Inches(0.5) + Inches(0.5), 0.01);
  // Entries 0 to 2 form the first row, so entry 3 starts the second row, one label (one inch)
  // lower.
  EXPECT_NEAR(boxes[3].top() - boxes[0].top(), Inches(1), 0.01);
  // PageTexts gathers the texts of all pages, so the 40 here adds page 1's 30 to page 2's 10.
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Cftmp_desc")).size(), 40);
}

// Instantiates the TEST_P cases of ReceiptLabelTest through the project's suite macro.
HB_DB_TEST_SUITE(ReceiptLabelTest);

// The layout from the edits' texts, as typed.
TEST(ReceiptLabelLayoutTest, FromTheTexts) {
  struct TCase {
    const char* what;
    TLabelBoxes boxes;
    bool digits;
    double bandHeight;  // inches
    int across;
    double gap;  // inches
    bool barcode;
    double imageHeight;  // report pixels
  };
  const TLabelBoxes bar = Boxes({{kRcvBarTopCode, "5"}, {kRcvBarLeftCode, "7"}, {kRcvBarWidthCode, "2"},
                                 {kRcvBarHeightCode, "30"}, {kRcvLinesCode, "6"}, {kRcvAcrossCode, "1"}});
  // Copies the base boxes and replaces one code's text, so each case differs from `bar` in one
  // field only.
  auto with = [&](int code, const char* text) {
    TLabelBoxes b = bar;
    b.insert(code, QString::fromLatin1(text));
    return b;
  };
  // The cases show the rules: a band is lines/6 inch, with any count below 1 taken as 1; the gap
  // is in hundredths of an inch, blanks trimmed and non-numbers read as 0; across below 1 gives
  // one column; a bar top, width or height that is not a positive number drops the bar code; and
  // the digits add 15 pixels to the 30 the bars take.
  const TCase cases[] = {
      {"6 lines: 1-inch labels", bar, true, 1.0, 1, 0, true, 45},
      {"3 across, spacing 12", with(kRcvAcrossCode, "3"), true, 1.0, 3, 0, true, 45},
      {"spacing 12", with(kRcvGapCode, " 12 "), true, 1.0, 1, 0.12, true, 45},
      {"spacing x counts as 0", with(kRcvGapCode, "x"), true, 1.0, 1, 0, true, 45},
      {"without digits: the bars' height", bar, false, 1.0, 1, 0, true, 30},
      {"top x: no bar code", with(kRcvBarTopCode, "x"), true, 1.0, 1, 0, false, 0},
      {"width empty: no bar code", with(kRcvBarWidthCode, ""), true, 1.0, 1, 0, false, 0},
      {"height 0: no bar code", with(kRcvBarHeightCode, "0"), true, 1.0, 1, 0, false, 0},
      {"0 across: one column", with(kRcvAcrossCode, "0"), true, 1.0, 1, 0, true, 45},
      {"0 lines: one line", with(kRcvLinesCode, "0"), true, 1.0 / 6, 1, 0, true, 45},
      {"-2 lines: one line", with(kRcvLinesCode, "-2"), true, 1.0 / 6, 1, 0, true, 45},
  };
  for (const TCase& c : cases) {
    const TReceiptLabelLayout l = ReceiptLabelLayout(c.boxes, c.digits);
    EXPECT_DOUBLE_EQ(l.BandHeight, c.bandHeight) << c.what;
    EXPECT_EQ(l.Across, c.across) << c.what;
    EXPECT_DOUBLE_EQ(l.Gap, c.gap) << c.what;
    EXPECT_EQ(l.Barcode, c.barcode) << c.what;
    // The image height is only checked when a bar code is laid out.
    if (c.barcode) {
      EXPECT_DOUBLE_EQ(l.ImageHeight, c.imageHeight) << c.what;
    }
  }
  // With every bar text valid, the four bar values come through as the integers typed.
  const TReceiptLabelLayout l = ReceiptLabelLayout(bar, true);
  EXPECT_EQ(l.BarTop, 5);
  EXPECT_EQ(l.BarLeft, 7);
  EXPECT_EQ(l.BarWidth, 2);
  EXPECT_EQ(l.BarHeight, 30);
}

TEST(ReceiptLabelLayoutTest, FieldsOnTheirLines) {
  const TReceiptLabelLayout l =
      ReceiptLabelLayout(Boxes({{kRcvDescriptionCode, "3"}, {kRcvPriceCode, "5"}, {kRcvUnitCode, "0"},
                                {kRcvBinCode, "x"}, {kRcvLinesCode, "6"}}),
                         true);
  ASSERT_EQ(l.Fields.size(), 2u);
  EXPECT_EQ(l.Fields[0].Index, kRcvDescriptionCode);
  // A field's Line is its line number over the line count: 3/6 = 0.5 here, and 5/6 for the price.
  EXPECT_DOUBLE_EQ(l.Fields[0].Line, 0.5);
  EXPECT_EQ(l.Fields[1].Index, kRcvPriceCode);
  EXPECT_DOUBLE_EQ(l.Fields[1].Line, 5.0 / 6);
}

TEST(ReceiptLabelLayoutTest, BarCodeTexts) {
  // Twelve digits get their check digit appended; thirteen digits with the right check digit come
  // back as they are.
  EXPECT_EQ(ReceiptLabelBarcodeText(QStringLiteral("590123412345")), QStringLiteral("5901234123457"));
  EXPECT_EQ(ReceiptLabelBarcodeText(QStringLiteral("5901234123457")), QStringLiteral("5901234123457"));
  // A wrong check digit, an empty text, letters, 5 digits and 14 digits each give an empty text.
  for (const char* refused : {"5901234123458", "", "ABCDEFGHIJKL", "12345", "59012341234570"})
    EXPECT_EQ(ReceiptLabelBarcodeText(QString::fromLatin1(refused)), QString()) << refused;
}

// The saved format: 13 rows, an empty edit saved as 0 and read back as
// "0"; a failure during the save keeps the format there was.
TEST_P(ReceiptLabelTest, TheFormatIsSavedWholeOrNotAtAll) {
  const TLabelProfile& profile = ReceiptLabelProfile();
  TTestWait wait;
  // Only three boxes are given, yet 13 rows are read back below, so the write saves every code of
  // the profile; the empty description is stored as 0.
  WriteLabelLayout(*db_, profile, Boxes({{kRcvDescriptionCode, ""}, {kRcvLinesCode, "6"}, {kRcvAcrossCode, "3"}}),
                   wait);
  TLabelBoxes saved = ReadLabelLayout(*db_, profile);
  EXPECT_EQ(saved.size(), 13);
  EXPECT_EQ(saved.value(kRcvDescriptionCode), "0");
  EXPECT_EQ(saved.value(kRcvAcrossCode), "3");
  // The hook is called with each code as it is written and throws on the across code, partway
  // through the write; the exception leaves WriteLabelLayout.
  EXPECT_THROW(WriteLabelLayout(*db_, profile, Boxes({{kRcvLinesCode, "9"}}), wait,
                                [](int code) {
                                  if (code == kRcvAcrossCode) throw std::runtime_error("injected");
                                }),
               std::runtime_error);
  // The format read back is the one from the first write, so none of the failed write's codes
  // remain, not even its lines of "9".
  EXPECT_EQ(ReadLabelLayout(*db_, profile), saved);
}

// ---- The plug-in through the loader

class RcvlabelsTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  // Seeds each test company: NUT has a 13-digit UPC, while BOLT, on slip PS-1 with NUT's 3, has no
  // product row.
  static void CreateCompany(Database& db) {
    db.UpgradeTables(CompanyTableDefs());
    CreateCompanyFirstRows(db);
    Product(db, "NUT", "0123456789012");
    Slip(db, "PS-1", {{"NUT", 3}, {"BOLT", 1}});
  }
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany, GetParam());
    if (TestCaseStopped()) return;
    // Root tables live under the same data directory the module is launched against.
    Database(config_, dir_.path() + QStringLiteral("/data/")).UpgradeTables(RootTableDefs());
  }
  void TearDown() override {
    // On PostgreSQL the test schema is dropped before the base tear-down runs.
    if (config_.Backend == TDbBackend::PostgreSQL) DropTestSchema(config_, dir_.path() + QStringLiteral("/data/"));
    TModuleFormTest::TearDown();
  }
  // Sets the text of the line edit that has the given object name.
  static void Type(TModuleMainForm* f, const char* box, const char* text) {
    f->findChild<QLineEdit*>(QLatin1String(box))->setText(QString::fromUtf8(text));
  }
};

// Packing slips to PDF: the captions follow the kind, the labels print
// with the bar code's digits, and the module closes. Exit saves the 13
// settings as typed, an empty edit as 0, which the next activation shows
// as "0".
TEST_P(RcvlabelsTest, ExportsTheLabelsOfAPackingSlipAndSavesTheFormat) {
  const QString pdf = dir_.filePath(QStringLiteral("labels.pdf"));
  QStringList captions;
  ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link_, [&](TModuleMainForm* f) {
    // The kind is picked before the captions are read, so they show the packing-slip wording.
    f->findChild<QRadioButton*>(QStringLiteral("PrintSlips"))->setChecked(true);
    for (const char* label : {"Label_FromInvoice", "Label_ToInvoice", "Label_Number_line"})
      captions << f->findChild<QLabel*>(QLatin1String(label))->text();
    captions << (f->findChild<QPushButton*>(QStringLiteral("FromClientBtn"))->isVisible() ? "list shown" : "no list");
    Type(f, "FromInvoice", "PS-1");
    Type(f, "Product_line", "1");
    Type(f, "Desc_line", "");
    Type(f, "NumberColumnAccross", "3");
    Type(f, "NumberLines", "6");
    Type(f, "BarTop", "40");
    Type(f, "BarLeft", "10");
    Type(f, "BarWidth", "1");
    Type(f, "BarHeight", "20");
    // The export dialog's answer is set before the click that opens it.
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
  }));
  EXPECT_EQ(captions, (QStringList{"From packing slip", "To packing slip", "Packing slip #", "no list"}));
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(QFile::exists(pdf));
  // The PDF's text is pulled out with pdftotext so the printed labels can be counted.
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  // NUT's 3 units received give three labels; BOLT's 1 gives one.
  EXPECT_EQ(text.count(QStringLiteral("LN NUT")), 3) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("LN BOLT")), 1) << text.toStdString();
  // A run of digits from NUT's bar code, printed under its bars.
  EXPECT_TRUE(text.contains(QStringLiteral("123456"))) << text.toStdString();

  // Export closes the module without saving the format; Exit saves it.
  EXPECT_EQ(Count("Cflabs"), 0);
  // A second launch closes through Exit, which saves the format.
  ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link_, [&](TModuleMainForm* f) {
    Type(f, "Desc_line", "");
    Type(f, "NumberColumnAccross", "3");
    ClickButton(f, "Exit_btn");
  }));
  QString description, across;
  // A third launch reads back what the Exit saved.
  ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link_, [&](TModuleMainForm* f) {
    description = EditText(f, "Desc_line");
    across = EditText(f, "NumberColumnAccross");
  }));
  EXPECT_EQ(description, "0");
  EXPECT_EQ(across, "3");
  // The saved format again holds its 13 rows.
  EXPECT_EQ(ReadLabelLayout(*db_, ReceiptLabelProfile()).size(), 13);
}

// Another session holds `cftmp`: Preview says so and builds nothing; a
// reversed range prints nothing and puts the focus on From.
TEST_P(RcvlabelsTest, HeldLabelsAndAReversedRange) {
  // A separate Database object that takes the hold, so the module's own session meets a held
  // `cftmp`.
  std::unique_ptr<Database> other = std::make_unique<Database>(config_, dir_.path() + QStringLiteral("/data/1"));
  QString focused;
  {
    TReceiptLabelHold held(*other);
    ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link_, [&](TModuleMainForm* f) {
      f->findChild<QRadioButton*>(QStringLiteral("PrintSlips"))->setChecked(true);
      // Clicked while `held` is still in scope, so the module's build meets the lock.
      ClickButton(f, "Button2");
    }));
  }
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("rcvlabels"), 6, "en")});
  EXPECT_EQ(Count("cftmp"), 0);
  // Cleared so the second launch's messages are checked on their own.
  shown_.clear();
  ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link_, [&](TModuleMainForm* f) {
    f->findChild<QRadioButton*>(QStringLiteral("PrintSlips"))->setChecked(true);
    // "PS-2" sorts after "PS-1", so the range is reversed.
    Type(f, "FromInvoice", "PS-2");
    Type(f, "ToInvoice", "PS-1");
    // With save unchecked, the `Cflabs` count below checks that no format was written either.
    f->findChild<QCheckBox*>(QStringLiteral("chkSave"))->setChecked(false);
    ClickButton(f, "Button1");
    focused = FocusedName();
  }));
  // The reversed range sends focus back to the From edit.
  EXPECT_EQ(focused, "FromInvoice");
  EXPECT_TRUE(shown_.isEmpty());
  EXPECT_EQ(Count("cftmp"), 0);
  EXPECT_EQ(Count("Cflabs"), 0);
}

// In French the window shows the French captions of the language table.
TEST_P(RcvlabelsTest, FrenchCaptions) {
  // A copy of the link, so only this launch runs in French.
  TLinkSection link = link_;
  link.Language = 2;
  link.LangCode = QStringLiteral("fr");
  QStringList captions;
  ASSERT_TRUE(LaunchModule(QStringLiteral("rcvlabels"), link, [&](TModuleMainForm* f) {
    captions << f->windowTitle();
    for (const char* label : {"Label_FromInvoice", "Label_Number_line", "Label_NumberColumnAccross", "Label_BarHeight"})
      captions << f->findChild<QLabel*>(QLatin1String(label))->text();
    f->findChild<QRadioButton*>(QStringLiteral("PrintSlips"))->setChecked(true);
    // Read again after switching to slips, the From caption changes to the receipt wording at the
    // end of the list.
    captions << f->findChild<QLabel*>(QStringLiteral("Label_FromInvoice"))->text();
  }));
  EXPECT_EQ(captions, (QStringList{"Étiquettes des réceptions", "De bon d'achat", "# bon d'achat",
                                   "Inscrire le nombre de colonnes", "Hauteur", "De bon de réception"}));
}

// Each RcvlabelsTest case runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, RcvlabelsTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         BackendName);

}  // namespace
