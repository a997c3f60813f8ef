// The report layer: mask formatting, EAN-13 symbols, data sources, and the
// page model of banded lists, custom paper, labels and bar codes; the PDF
// read back with pdftotext; printer failures and the printer set-up step;
// the preview window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "runtime/report/report.h"
#include "runtime/report/report_barcode.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "tests/support/test_support.h"

namespace {

// Collects a pointer to each text of the page whose item name matches, in the order the page holds
// them, so callers can use front(), back() and an index as the printing order. The pointers point
// into page.texts and stay valid only while that page is alive and unchanged.
std::vector<const TPageText*> TextsOf(const TReportPage& page, const QString& item) {
  std::vector<const TPageText*> texts;
  for (const TPageText& t : page.texts)
    if (t.item == item) texts.push_back(&t);
  return texts;
}

// Gives the first match's text, or an empty QString when the item printed nothing on this page. An
// item that printed an empty text looks the same as one that is absent.
QString TextOf(const TReportPage& page, const QString& item) {
  const auto texts = TextsOf(page, item);
  return texts.empty() ? QString() : texts.front()->text;
}

// "(1,234.50)" or "1,234.50" as cents.
qint64 Cents(QString text) {
  // The sign comes only from a leading '(' or '-'. Every other non-digit is then stripped, so
  // "(1,234.50)" becomes "123450" and then -123450. The result is cents only when the text has
  // exactly two decimals, as the amount masks used with it give. An empty text reads as 0.
  const bool negative = text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1Char('-'));
  text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  return negative ? -text.toLongLong() : text.toLongLong();
}

// ---- Masks

struct TMaskCase {
  const char* mask;
  double value;
  const char* expected;
};

// The cases cover the sections split by ';' (positive, negative, zero), rounding, optional '#'
// digits, quoted literal text and grouping. 999.995 rounds up to 1,000.00 and so gains a new
// group. -0.004 under "0.00;(0.00)" rounds to zero and takes the positive section, not "(0.00)".
// An empty negative section falls back to the positive one with a minus sign. A lone "#" prints
// nothing for zero. An empty mask gives the plain decimal text.
TEST(ReportFormat, MasksFormatLikeFormatFloat) {
  const TMaskCase cases[] = {
      {"$#,##0.00", 1234.5, "$1,234.50"},
      {"$#,##0.00", -1234.5, "-$1,234.50"},
      {"#,##0.00;(#,##0.00)", -5, "(5.00)"},
      {"#,##0.00;(#,##0.00)", 5, "5.00"},
      {"0.00", 2.345, "2.35"},
      {"0.00", -2.345, "-2.35"},
      {"0.00", 0.004, "0.00"},
      {"0.00;(0.00)", -0.004, "0.00"},        // rounds to zero: no negative zero
      {"0.00;(0.00);Nil", 0, "Nil"},
      {"0.00;(0.00);Nil", -0.001, "Nil"},
      {"0.00;", -5, "-5.00"},                  // empty negative section
      {"#.##", 0.5, ".5"},
      {"0.##", 5, "5"},
      {"0.0#", 5.1, "5.1"},
      {"###,###,##0.00", 1234567.891, "1,234,567.89"},
      {"###,###,##0.00", 0, "0.00"},
      {"#,##0.00", 999.995, "1,000.00"},
      {"#,##0.00", 12345678901.23, "12,345,678,901.23"},
      {"#,##0.00$", 12.5, "12.50$"},
      {"'Total: '0.00", 3, "Total: 3.00"},
      {"\"#\"0", 7, "#7"},
      {"0000", 42, "0042"},
      {"#", 0, ""},
      {"", 1234.5, "1234.5"},
      {"", -0.25, "-0.25"},
  };
  // EXPECT rather than ASSERT, so every failing case is reported with its mask and value, not only
  // the first one.
  for (const TMaskCase& c : cases)
    EXPECT_EQ(FormatFloatMask(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
        << c.mask << " " << c.value;
}

// The digits of a double are its 15 significant ones: exact for values of a
// few decimals, without the binary noise of the others, whatever their size.
TEST(ReportFormat, DigitsOfADoubleAreItsFifteenSignificantOnes) {
  // The integer and fraction digits are unsigned text. The sign is checked on its own, against
  // value < 0.
  struct TCase {
    double value;
    const char* integer;
    const char* fraction;
  };
  // 0.1 + 0.2 comes back as fraction "3": only 15 significant digits are kept, so the binary tail
  // goes. 1/3 gives fifteen 3s. Values below 1 have an empty integer part, not "0". Trailing
  // fraction zeros are dropped (10.1 gives "1"). 1e20 keeps all of its integer digits.
  const TCase cases[] = {
      {1, "1", ""},           {12, "12", ""},          {-3, "3", ""},
      {0.5, "", "5"},         {0.05, "", "05"},        {0.0001, "", "0001"},
      {10.1, "10", "1"},      {2.345, "2", "345"},     {123456.7891, "123456", "7891"},
      {0.1 + 0.2, "", "3"},   {1.0 / 3, "", "333333333333333"},
      {1.23456, "1", "23456"}, {99999999999.5, "99999999999", "5"},
      {123456789012345.0, "123456789012345", ""},     {1e20, "100000000000000000000", ""},
      {0.000012345, "", "000012345"},                 {1000, "1000", ""},
  };
  for (const TCase& c : cases) {
    const TDecimalText d = DecimalFromDouble(c.value);
    EXPECT_EQ(d.negative, c.value < 0) << c.value;
    EXPECT_EQ(d.integer, QString::fromLatin1(c.integer)) << c.value;
    EXPECT_EQ(d.fraction, QString::fromLatin1(c.fraction)) << c.value;
  }
  // Every count of 1/10000 shows its own digits.
  for (qint64 units = 1; units < 2000000; units += 7919) {
    const TDecimalText exact = DecimalFromUnits(units, 4);
    const TDecimalText d = DecimalFromDouble(static_cast<double>(units) / 10000);
    EXPECT_EQ(d.integer, exact.integer) << units;
    EXPECT_EQ(d.fraction, exact.fraction) << units;
  }
}

// The decimal and group separators passed in replace the mask's '.' and ',' in the output.
// 1234567.5 becomes "1 234 567,50".
TEST(ReportFormat, SeparatorsAndExactUnits) {
  EXPECT_EQ(FormatFloatMask(QStringLiteral("#,##0.00"), 1234567.5, QLatin1Char(','),
                            QLatin1Char(' ')),
            QStringLiteral("1 234 567,50"));
  // Fixed-point counts format exactly, even beyond what a double holds.
  EXPECT_EQ(FormatFloatMask(QStringLiteral("#,##0.0000"), DecimalFromUnits(92233720368547758LL, 4)),
            QStringLiteral("9,223,372,036,854.7758"));
  // -23450 in ten-thousandths is -2.3450. Under "0.00" it rounds half away from zero to -2.35.
  EXPECT_EQ(FormatFloatMask(QStringLiteral("0.00"), DecimalFromUnits(-23450, 4)),
            QStringLiteral("-2.35"));
  // INT64_MIN, whose magnitude has no positive int64, still prints every digit with an empty mask:
  // -922337203685477.5808 at four places.
  EXPECT_EQ(FormatFloatMask(QString(), DecimalFromUnits(INT64_MIN, 4)),
            QStringLiteral("-922337203685477.5808"));
}

// AmountUnits gives a count of ten-thousandths: 0.1 + 0.2 gives 3000 and 5 gives 50000. Halves
// round away from zero: -2.34505 is -23450.5 units, which gives -23451.
TEST(ReportFormat, AmountUnitsAreExact) {
  std::int64_t units = 0;
  ASSERT_TRUE(AmountUnits(QVariant(0.1 + 0.2), &units));
  EXPECT_EQ(units, 3000);
  ASSERT_TRUE(AmountUnits(QVariant(-2.34505), &units));
  EXPECT_EQ(units, -23451);  // half away from zero
  ASSERT_TRUE(AmountUnits(QVariant(5), &units));
  EXPECT_EQ(units, 50000);
  // Strings are parsed and rounded the same way: "-1234.56785" is -12345678.5 units, which gives
  // -12345679.
  ASSERT_TRUE(AmountUnits(QVariant(QStringLiteral("-1234.56785")), &units));
  EXPECT_EQ(units, -12345679);
  // Text that is not a number, an empty string and a date each return false.
  EXPECT_FALSE(AmountUnits(QVariant(QStringLiteral("12a")), &units));
  EXPECT_FALSE(AmountUnits(QVariant(QStringLiteral("")), &units));
  // INT64_MAX / 100 times 10000 overflows int64, so the conversion is refused instead of wrapping.
  EXPECT_FALSE(AmountUnits(QVariant(qlonglong(INT64_MAX / 100)), &units));
  EXPECT_FALSE(AmountUnits(QVariant(QDate(2024, 1, 1)), &units));
}

// The picture letters work in upper or lower case. A null date gives an empty string whatever the
// picture.
TEST(ReportFormat, DatePictures) {
  const QDate d(2024, 3, 5);
  EXPECT_EQ(FormatDatePicture(d, QStringLiteral("DD/MM/YYYY")), QStringLiteral("05/03/2024"));
  EXPECT_EQ(FormatDatePicture(d, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2024-03-05"));
  EXPECT_EQ(FormatDatePicture(QDate(), QStringLiteral("DD/MM/YYYY")), QString());
}

// ---- EAN-13

TEST(ReportBarcode, Ean13CheckDigitComputedOrChecked) {
  // text is the input, ok whether it encodes, digits the 13 digits expected when it does.
  struct TCase {
    const char* text;
    bool ok;
    const char* digits;
  } cases[] = {
      {"590123412345", true, "5901234123457"},
      {"5901234123457", true, "5901234123457"},
      {" 590123412345 ", true, "5901234123457"},
      {"400638133393", true, "4006381333931"},
      {"5901234123458", false, ""},  // wrong check digit
      {"59012341234a", false, ""},
      {"12345", false, ""},          // not an EAN-13 length
      {"", false, ""},
  };
  // Twelve digits get their check digit appended, thirteen have theirs checked, and spaces around
  // the text are trimmed. A failure must carry an error text and no bars.
  for (const TCase& c : cases) {
    const TEan13Symbol s = EncodeEan13(QString::fromLatin1(c.text));
    EXPECT_EQ(s.ok, c.ok) << c.text << " " << s.error.toStdString();
    if (!c.ok) {
      EXPECT_FALSE(s.error.isEmpty()) << c.text;
      EXPECT_TRUE(s.bars.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(s.digits, QString::fromLatin1(c.digits));
    // 12 encoded digits at 2 bars each make 24, plus 3 guard patterns of 2 bars make 6. The span
    // from the left of the first bar to the right of the last is the 95 modules of an EAN-13
    // symbol: 3 + 42 + 5 + 42 + 3.
    EXPECT_EQ(s.bars.size(), 30u);  // 2 per digit of 12, plus 3 guards of 2
    const double span = s.bars.back().left + s.bars.back().width - s.bars.front().left;
    EXPECT_DOUBLE_EQ(span, 95.0);
    EXPECT_EQ(std::count_if(s.bars.begin(), s.bars.end(), [](auto& b) { return b.guard; }), 6);
    QString shown;
    // The digit groups printed under the bars, joined, must give back all 13 digits, the first one
    // included.
    for (const TBarcodeDigits& g : s.groups) shown += g.text;
    EXPECT_EQ(shown, QString::fromLatin1(c.digits));
  }
}

// ---- Data sources

TEST(ReportData, MemorySourceFieldsAndMasterLink) {
  // Two fields. A row with three values is refused and not added, so the row count stays 2.
  TMemoryDataSource heads({QStringLiteral("Seq"), QStringLiteral("Name")});
  ASSERT_TRUE(heads.AppendRow({1, QStringLiteral("A")}));
  ASSERT_TRUE(heads.AppendRow({2, QStringLiteral("B")}));
  EXPECT_FALSE(heads.AppendRow({3, QStringLiteral("C"), QStringLiteral("extra")}));
  EXPECT_EQ(heads.RowCount(), 2);

  TMemoryDataSource lines({QStringLiteral("Seq"), QStringLiteral("Amount")});
  lines.AppendRow({2, 10});
  lines.AppendRow({1, 20});
  lines.AppendRow({2, 30});
  // The detail source shows only the rows whose Seq matches the master's current row. The field
  // names are given as "SEQ" and "seq", so the link matches names without regard to case. The
  // Value("name") lookup below relies on the same.
  lines.SetMasterLink(&heads, QStringLiteral("SEQ"), QStringLiteral("seq"));

  heads.First();
  EXPECT_EQ(heads.Value(QStringLiteral("name")).toString(), QStringLiteral("A"));
  EXPECT_FALSE(heads.Value(QStringLiteral("NoSuchField")).isValid());
  // Each lines.First() inside the loop filters again for the current head, so the head with Seq 1
  // sees {20} and the head with Seq 2 sees {10, 30}, in the order the rows were appended.
  std::map<int, std::vector<int>> seen;
  for (heads.First(); !heads.Eof(); heads.Next())
    for (lines.First(); !lines.Eof(); lines.Next())
      seen[heads.Value(QStringLiteral("Seq")).toInt()].push_back(
          lines.Value(QStringLiteral("Amount")).toInt());
  EXPECT_EQ(seen[1], std::vector<int>({20}));
  EXPECT_EQ(seen[2], std::vector<int>({10, 30}));
  // After the outer loop heads is at Eof, so its values are invalid.
  EXPECT_FALSE(heads.Value(QStringLiteral("Seq")).isValid());  // past the end
  // With the master past its last row, the linked source has no rows at all.
  lines.First();  // master at its end: no detail rows
  EXPECT_TRUE(lines.Eof());
}

// ---- A banded list

// Four groups of 25 rows on Letter paper; group headers and footers with the
// group's sum, page footers with the page's sum and the page number, a
// summary with the report's total and the row count. Three pages.
struct TBandedList {
  // rows feeds every field. detail and groupHeader are kept so tests can change those bands.
  // groupCents and totalCents are the expected sums, worked out in exact cents while the rows are
  // made.
  TMemoryDataSource rows{{QStringLiteral("Grp"), QStringLiteral("Code"), QStringLiteral("Name"),
                          QStringLiteral("Amount")}};
  TReport report;
  TReportBand* detail = nullptr;
  TReportBand* groupHeader = nullptr;
  std::map<QString, qint64> groupCents;
  qint64 totalCents = 0;

  // The defaults make 4 groups of 25, so 100 rows, which lay out on three Letter pages.
  explicit TBandedList(int groups = 4, int perGroup = 25) {
    for (int g = 0; g < groups; ++g) {
      const QString group = QStringLiteral("Group %1").arg(QChar('A' + g));
      for (int i = 0; i < perGroup; ++i) {
        const int n = g * perGroup + i;
        // Every seventh row is made negative. n = 0 gives 0 - 300000, that is -3,000.00. n = 1
        // gives 137.91. n = 7 gives 96537 - 300000 = -203463. So the amount masks print both
        // parenthesised and plain values.
        const qint64 cents = (n * 13791) % 250000 - (n % 7 == 0 ? 300000 : 0);
        // The amount is stored as a double. Cents() later reads the printed text back into exact
        // cents.
        rows.AppendRow({group, QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')),
                        QStringLiteral("Supplier %1").arg(n), double(cents) / 100});
        groupCents[group] += cents;
        totalCents += cents;
      }
    }
    report.SetTitle(QStringLiteral("Cheques to be issued"));
    report.SetDataSource(&rows);

    // The page header is 40 high and holds the title, a "Page :" caption at 560 and the page
    // number at 620.
    TReportBand* header = report.AddBand(TBandType::PageHeader, QStringLiteral("PageHeader"), 40);
    auto* title = new TReportLabel(header, QStringLiteral("Title"), report.Title());
    title->SetFontSize(14);
    title->SetBold(true);
    new TReportLabel(header, QStringLiteral("PageCaption"), QStringLiteral("Page :"));
    // Items().back() is the label just made, since an item made with a band as parent adds itself
    // to that band's items.
    header->Items().back()->SetLeft(560);
    auto* pageNo = new TReportPageNumber(header, QStringLiteral("PageNo"));
    pageNo->SetLeft(620);

    // Its rule at 19 is the only shape the report prints, which is why each page has exactly one
    // line.
    TReportBand* columns =
        report.AddBand(TBandType::ColumnHeader, QStringLiteral("ColumnHeader"), 20);
    new TReportLabel(columns, QStringLiteral("CodeHeading"), QStringLiteral("Code"));
    auto* amountHeading = new TReportLabel(columns, QStringLiteral("AmountHeading"),
                                           QStringLiteral("Amount"));
    amountHeading->SetGeometry(500, 0, 150, 0);
    amountHeading->SetAlignment(Qt::AlignRight);
    (new TReportShape(columns, QStringLiteral("HeadingRule")))->SetGeometry(0, 19, 720, 0);

    detail = report.AddBand(TBandType::Detail, QStringLiteral("DetailBand"), 20);
    // The group header belongs to the detail band and prints when the key field Grp changes,
    // before the first row of each group.
    groupHeader = report.AddGroupHeader(detail, QStringLiteral("GroupHeader"), 30);
    groupHeader->SetKeyField(QStringLiteral("Grp"));
    auto* groupName = new TReportField(groupHeader, QStringLiteral("GroupName"), &rows,
                                       QStringLiteral("Grp"));
    groupName->SetBold(true);

    // Fixed width 100 with auto size off, so the box does not follow the text.
    auto* code = new TReportField(detail, QStringLiteral("Code"), &rows, QStringLiteral("Code"));
    code->SetGeometry(0, 0, 100, 0);
    code->SetAutoSize(false);
    new TReportField(detail, QStringLiteral("Name"), &rows, QStringLiteral("Name"));
    detail->Items().back()->SetLeft(120);
    auto* amount = new TReportField(detail, QStringLiteral("Amount"), &rows,
                                    QStringLiteral("Amount"));
    // Left 500 and width 150 with the 48 margin put the right edge at 698, where the right-aligned
    // amounts must end.
    amount->SetGeometry(500, 0, 150, 0);
    amount->SetAutoSize(false);
    amount->SetAlignment(Qt::AlignRight);
    amount->SetDesignMask(QStringLiteral("#,##0.00;(#,##0.00)"));

    TReportBand* footer =
        report.AddGroupFooter(groupHeader, QStringLiteral("GroupFooter"), 30);
    new TReportField(footer, QStringLiteral("FooterGroup"), &rows, QStringLiteral("Grp"));
    auto* groupTotal = new TReportSum(footer, QStringLiteral("GroupTotal"));
    groupTotal->SetSum(detail, QStringLiteral("Amount"));
    groupTotal->SetResetAfterPrint(true);
    groupTotal->SetDesignMask(QStringLiteral("$#,##0.00;($#,##0.00)"));
    groupTotal->SetGeometry(500, 0, 150, 0);
    groupTotal->SetAlignment(Qt::AlignRight);

    TReportBand* pageFooter =
        report.AddBand(TBandType::PageFooter, QStringLiteral("PageFooter"), 30);
    // Reset after each print, so each page footer holds the sum of that page's rows only.
    // LastOnPage reads Code when the footer prints, and the test expects that to be the last code
    // on the page.
    auto* pageTotal = new TReportSum(pageFooter, QStringLiteral("PageTotal"));
    pageTotal->SetSum(detail, QStringLiteral("Amount"));
    pageTotal->SetResetAfterPrint(true);
    pageTotal->SetDesignMask(QStringLiteral("#,##0.00;(#,##0.00)"));
    pageTotal->SetGeometry(500, 5, 150, 0);
    pageTotal->SetAlignment(Qt::AlignRight);
    new TReportField(pageFooter, QStringLiteral("LastOnPage"), &rows, QStringLiteral("Code"));

    // The summary prints once, at the end. Its sum is never reset, so it holds the whole report.
    // The count sum counts detail rows, not values.
    TReportBand* summary = report.AddBand(TBandType::Summary, QStringLiteral("Summary"), 40);
    new TReportLabel(summary, QStringLiteral("TotalCaption"),
                     QStringLiteral("Total amount for cheques:"));
    auto* reportTotal = new TReportSum(summary, QStringLiteral("ReportTotal"));
    reportTotal->SetSum(detail, QStringLiteral("Amount"));
    reportTotal->SetDesignMask(QStringLiteral("$#,##0.00;($#,##0.00)"));
    reportTotal->SetGeometry(500, 0, 150, 0);
    reportTotal->SetAlignment(Qt::AlignRight);
    auto* count = new TReportSum(summary, QStringLiteral("RowCount"));
    count->SetCount(detail);
    count->SetTop(20);
  }
};

// Builds the expected text from exact cents with the same masks the report uses, so no double
// rounding enters the expectation.
QString Money(qint64 cents, bool dollar) {
  const QString mask = dollar ? QStringLiteral("$#,##0.00;($#,##0.00)")
                              : QStringLiteral("#,##0.00;(#,##0.00)");
  return FormatFloatMask(mask, DecimalFromUnits(cents, 2));
}

TEST(ReportLayout, BandedListPagesGroupsSumsAndPageNumbers) {
  TBandedList list;
  TLayoutResult result;
  const std::vector<TReportPage> pages = LayoutPages(list.report, &result);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_TRUE(result.warnings.isEmpty());
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(result.pages, 3);

  // Letter is 1056 high; less the 48 bottom margin and the 30 high page footer, the body ends at
  // 978. The page footer's sum sits at 978 + 5.
  const double bodyBottom = 1056 - 48 - 30;
  QStringList codes;
  qint64 countedCents = 0;
  for (const TReportPage& page : pages) {
    SCOPED_TRACE(page.number);
    // 816 by 1056 is 8.5 by 11 inches at 96 units an inch, the same scale that makes Inches(3.5)
    // 336 further on.
    EXPECT_EQ(page.size, QSizeF(816, 1056));
    EXPECT_EQ(TextOf(page, QStringLiteral("PageNo")), QString::number(page.number));
    EXPECT_EQ(TextOf(page, QStringLiteral("Title")), QStringLiteral("Cheques to be issued"));
    EXPECT_EQ(TextsOf(page, QStringLiteral("CodeHeading")).size(), 1u);
    ASSERT_EQ(page.lines.size(), 1u);
    // Rows in order, inside the body, right-aligned amounts ending at 698.
    qint64 pageCents = 0;
    double lastTop = 0;
    for (const TPageText* t : TextsOf(page, QStringLiteral("Code"))) {
      codes << t->text;
      EXPECT_GT(t->box.top(), lastTop);
      lastTop = t->box.top();
      EXPECT_LE(t->box.top() + 20, bodyBottom + 1e-9);
      // 48 is the left margin plus the code's left of 0.
      EXPECT_DOUBLE_EQ(t->box.left(), 48);
    }
    for (const TPageText* t : TextsOf(page, QStringLiteral("Amount"))) {
      EXPECT_DOUBLE_EQ(t->box.right(), 698);
      EXPECT_EQ(t->alignment, Qt::AlignRight);
      pageCents += Cents(t->text);
    }
    countedCents += pageCents;
    // The page's sum and the last row of the page in the page footer.
    const auto pageTotal = TextsOf(page, QStringLiteral("PageTotal"));
    ASSERT_EQ(pageTotal.size(), 1u);
    // The printed page total must equal the sum of the amounts printed on that page, so the page
    // sum counts exactly the rows the page shows.
    EXPECT_EQ(pageTotal.front()->text, Money(pageCents, false));
    EXPECT_DOUBLE_EQ(pageTotal.front()->box.top(), bodyBottom + 5);
    EXPECT_EQ(TextOf(page, QStringLiteral("LastOnPage")),
              TextsOf(page, QStringLiteral("Code")).back()->text);
  }
  // All 100 codes, in order, across the pages: no row lost or printed twice at a page break.
  ASSERT_EQ(codes.size(), 100);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(codes[i], QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
  EXPECT_EQ(countedCents, list.totalCents);

  // Each group: header before its first row, footer after its last row with
  // the group's name (not the next group's) and the group's sum.
  std::map<QString, int> headers;
  int footers = 0;
  for (const TReportPage& page : pages) {
    for (const TPageText* h : TextsOf(page, QStringLiteral("GroupName"))) ++headers[h->text];
    const auto names = TextsOf(page, QStringLiteral("FooterGroup"));
    const auto totals = TextsOf(page, QStringLiteral("GroupTotal"));
    // Footer names and totals are paired by position, so they must come in equal numbers.
    ASSERT_EQ(names.size(), totals.size());
    for (size_t i = 0; i < names.size(); ++i, ++footers) {
      EXPECT_EQ(totals[i]->text, Money(list.groupCents[names[i]->text], true))
          << names[i]->text.toStdString();
    }
  }
  EXPECT_EQ(footers, 4);
  EXPECT_EQ(headers.size(), 4u);
  for (const auto& [name, count] : headers) EXPECT_EQ(count, 1) << name.toStdString();
  // Group B starts on page 1 and ends on page 2: its footer is on page 2.
  EXPECT_EQ(TextOf(pages[1], QStringLiteral("FooterGroup")), QStringLiteral("Group B"));

  const TReportPage& last = pages.back();
  EXPECT_EQ(TextOf(last, QStringLiteral("ReportTotal")), Money(list.totalCents, true));
  EXPECT_EQ(TextOf(last, QStringLiteral("RowCount")), QStringLiteral("100"));
  // Empty means absent here: the summary prints only on the last page.
  EXPECT_TRUE(TextOf(pages[0], QStringLiteral("ReportTotal")).isEmpty());
}

TEST(ReportLayout, MaskItemsAreReachableAndKeepTheirDesignMask) {
  TBandedList list;
  QStringList masked;
  // Items are QObject children of the report, so findChildren reaches them. Only items with a
  // non-empty design mask are listed.
  for (QObject* o : list.report.findChildren<QObject*>()) {
    auto* text = qobject_cast<TReportText*>(o);
    if (text && !text->DesignMask().isEmpty()) masked << text->objectName();
  }
  masked.sort();
  EXPECT_EQ(masked, QStringList({QStringLiteral("Amount"), QStringLiteral("GroupTotal"),
                                 QStringLiteral("PageTotal"), QStringLiteral("ReportTotal")}));

  auto* total = list.report.findChild<TReportSum*>(QStringLiteral("ReportTotal"));
  ASSERT_NE(total, nullptr);
  // SetMask changes the mask that prints and leaves the design mask as it was.
  total->SetMask(QStringLiteral("#,##0.00€;(#,##0.00€)"));
  EXPECT_EQ(total->DesignMask(), QStringLiteral("$#,##0.00;($#,##0.00)"));
  const auto pages = LayoutPages(list.report);
  // The expected text is built from the no-dollar text: a negative total "(1,234.50)" becomes
  // "(1,234.50€)", and a total of zero or more gets "€" appended.
  EXPECT_EQ(TextOf(pages.back(), QStringLiteral("ReportTotal")),
            Money(list.totalCents, false).replace(QStringLiteral(")"), QStringLiteral("€)"))
                    .append(list.totalCents >= 0 ? QStringLiteral("€") : QString()));
  // A second run starts its sums afresh.
  const auto again = LayoutPages(list.report);
  // A second run prints the same total, so sums start from zero on each run instead of adding to
  // the first run's.
  EXPECT_EQ(TextOf(again.back(), QStringLiteral("ReportTotal")),
            TextOf(pages.back(), QStringLiteral("ReportTotal")));
}

TEST(ReportLayout, ForcedPageBreaksAndNoTrailingEmptyPage) {
  // 3 groups of 5 rows. Forcing a new page on the group header puts each group on a page of its
  // own.
  TBandedList list(3, 5);
  list.groupHeader->SetForceNewPage(true);
  // A break asked for after the very last band starts no empty page.
  list.report.Band(TBandType::Summary)->OnAfterPrint = [](TReportBand& band) {
    band.Report()->NewPage();
  };
  const auto pages = LayoutPages(list.report);
  ASSERT_EQ(pages.size(), 3u);
  // Page i holds only group A + i.
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(TextOf(pages[i], QStringLiteral("GroupName")),
              QStringLiteral("Group %1").arg(QChar('A' + static_cast<int>(i))));
}

TEST(ReportLayout, BandTallerThanThePageDoesNotLoop) {
  TMemoryDataSource rows({QStringLiteral("N")});
  rows.AppendRow({1});
  rows.AppendRow({2});
  TReport report;
  report.SetDataSource(&rows);
  // A band 3000 high does not fit the 1056 high page. Each row still takes a page of its own, so
  // two rows give two pages and the layout ends.
  TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 3000);
  new TReportField(detail, QStringLiteral("N"), &rows, QStringLiteral("N"));
  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(TextOf(pages[1], QStringLiteral("N")), QStringLiteral("2"));
}

// A second Detail band, a Child made with AddBand, a group header on a title band and a second
// child for one band are each refused with an exception. Only the detail, title and child bands
// remain.
TEST(ReportLayout, BandsRefuseMisuse) {
  TReport report;
  TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 20);
  EXPECT_THROW(report.AddBand(TBandType::Detail, QStringLiteral("Again"), 20), Exception);
  EXPECT_THROW(report.AddBand(TBandType::Child, QStringLiteral("Orphan"), 20), Exception);
  TReportBand* title = report.AddBand(TBandType::Title, QStringLiteral("Title"), 20);
  EXPECT_THROW(report.AddGroupHeader(title, QStringLiteral("G"), 20), Exception);
  report.AddChild(detail, QStringLiteral("Child"), 10);
  EXPECT_THROW(report.AddChild(detail, QStringLiteral("Child2"), 10), Exception);
  EXPECT_EQ(report.Bands().size(), 3u);
  // Bad page settings change nothing.
  const QSizeF size = report.PageSize();
  // Each invalid setting returns false and changes neither the page size nor the margins. The
  // default left margin is 48.
  EXPECT_FALSE(report.SetPaperName(QStringLiteral("NoSuchPaper")));
  EXPECT_FALSE(report.SetPaperSizeInches(0, 3));
  EXPECT_FALSE(report.SetMargins(-1, 0, 0, 0));
  EXPECT_FALSE(report.SetColumns(0, 0));
  EXPECT_EQ(report.PageSize(), size);
  EXPECT_DOUBLE_EQ(report.LeftMargin(), 48);
}

// ---- Items

TEST(ReportLayout, FieldValuesAsTheyPrint) {
  // value is the field's data, mask the design mask, expected the printed text. For booleans, "X;"
  // prints X for true and its empty second section for false. A numeric mask leaves a string as it
  // is. A null value prints nothing even with a mask.
  struct TCase {
    QVariant value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {QVariant(QDate(2024, 3, 5)), "", "05/03/2024"},  // the short date picture
      {QVariant(QDate(2024, 3, 5)), "yyyy-mm-dd", "2024-03-05"},
      {QVariant(QStringLiteral("Acme Ltd")), "#,##0.00", "Acme Ltd"},
      {QVariant(1234.5), "", "1234.5"},
      {QVariant(1234.5), "$#,##0.00", "$1,234.50"},
      {QVariant(42), "", "42"},
      {QVariant(-42), "#,##0.00;(#,##0.00)", "(42.00)"},
      {QVariant(true), "", "True"},
      {QVariant(true), "X;", "X"},
      {QVariant(false), "X;", ""},
      {QVariant(false), "Oui;Non", "Non"},
      {QVariant(), "0.00", ""},
  };
  // Each case builds a fresh one-row report, so no mask or sum carries from one case to the next.
  for (const TCase& c : cases) {
    TMemoryDataSource row({QStringLiteral("V")});
    row.AppendRow({c.value});
    TReport report;
    report.SetDataSource(&row);
    TReportBand* band = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 20);
    auto* field = new TReportField(band, QStringLiteral("V"), &row, QStringLiteral("V"));
    field->SetDesignMask(QString::fromLatin1(c.mask));
    const auto pages = LayoutPages(report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextOf(pages[0], QStringLiteral("V")), QString::fromUtf8(c.expected))
        << c.value.toString().toStdString() << " " << c.mask;
  }
}

TEST(ReportLayout, FontsWidthsImagesAndShapes) {
  TReport report;
  TReportBand* band = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 200);
  auto* big = new TReportLabel(band, QStringLiteral("Big"), QStringLiteral("Heading"));
  big->SetFontSize(14);
  big->SetBold(true);
  big->SetUnderline(true);
  auto* small = new TReportLabel(band, QStringLiteral("Small"), QStringLiteral("Heading"));
  small->SetTop(40);
  auto* fixed = new TReportLabel(band, QStringLiteral("Fixed"), QStringLiteral("Centred"));
  // Left 100 and top 80 plus the 48 margins place the box at 148, 128. Auto size off keeps the
  // given 200 by 30.
  fixed->SetGeometry(100, 80, 200, 30);
  fixed->SetAutoSize(false);
  fixed->SetAlignment(Qt::AlignHCenter);
  auto* logo = new TReportImage(band, QStringLiteral("Logo"));
  QImage picture(120, 40, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  logo->SetPicture(picture);
  // With auto size left on, the image box takes the picture's own 120 by 40, whatever the geometry
  // says.
  logo->SetGeometry(400, 10, 60, 20);
  auto* stretched = new TReportImage(band, QStringLiteral("Stretched"));
  stretched->SetPicture(picture);
  // Auto size off: the picture is stretched into the 60 by 20 box.
  stretched->SetAutoSize(false);
  stretched->SetGeometry(400, 100, 60, 20);
  QString error;
  // A failed load returns false, names the path in the error and leaves the current picture in
  // place.
  EXPECT_FALSE(stretched->LoadPicture(QStringLiteral("/no/such/logo.png"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("/no/such/logo.png")));
  EXPECT_EQ(stretched->Picture().size(), picture.size());  // unchanged
  (new TReportShape(band, QStringLiteral("Down"), TReportShape::VerticalLine))
      ->SetGeometry(10, 0, 0, 150);
  // A disabled item puts nothing on the page.
  auto* disabled = new TReportLabel(band, QStringLiteral("Off"), QStringLiteral("never"));
  disabled->SetEnabled(false);

  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  const TReportPage& page = pages[0];
  const TPageText* b = TextsOf(page, QStringLiteral("Big")).at(0);
  const TPageText* s = TextsOf(page, QStringLiteral("Small")).at(0);
  // A text's font is an index into page.fonts. The plain label gets the default 10 points.
  const QFont& bf = page.fonts.at(static_cast<size_t>(b->font));
  EXPECT_DOUBLE_EQ(bf.pointSizeF(), 14);
  EXPECT_TRUE(bf.bold());
  EXPECT_TRUE(bf.underline());
  EXPECT_DOUBLE_EQ(page.fonts.at(static_cast<size_t>(s->font)).pointSizeF(), 10);
  EXPECT_GT(b->box.width(), s->box.width());  // automatic width follows the font
  EXPECT_GT(b->box.height(), s->box.height());
  const TPageText* f = TextsOf(page, QStringLiteral("Fixed")).at(0);
  EXPECT_EQ(f->box, QRectF(148, 128, 200, 30));
  EXPECT_EQ(f->alignment, Qt::AlignHCenter);
  ASSERT_EQ(page.images.size(), 2u);
  EXPECT_EQ(page.images[0].box, QRectF(448, 58, 120, 40));   // its own size
  EXPECT_EQ(page.images[1].box, QRectF(448, 148, 60, 20));   // stretched to the box
  ASSERT_EQ(page.lines.size(), 1u);
  EXPECT_EQ(page.lines[0].line, QLineF(58, 48, 58, 198));
  EXPECT_TRUE(TextsOf(page, QStringLiteral("Off")).empty());
}

// ---- Custom paper and zero margins

TEST(ReportLayout, CustomPaperInInchesWithZeroMargins) {
  TReport report;
  // 8.5 by 3.5 inches is 816 by 336 units. With zero margins, item positions are page positions.
  ASSERT_TRUE(report.SetPaperSizeInches(8.5, 3.5));
  ASSERT_TRUE(report.SetMargins(0, 0, 0, 0));
  TReportBand* sheet = report.AddBand(TBandType::Detail, QStringLiteral("ChequeBand"), Inches(3.5));
  auto* payee = new TReportLabel(sheet, QStringLiteral("Payee"), QStringLiteral("Pay to the order of"));
  // 0.5 inch is 48 and 0.25 inch is 24 units.
  payee->SetLeft(Inches(0.5));
  payee->SetTop(Inches(0.25));
  auto* amount = new TReportLabel(sheet, QStringLiteral("ChequeAmount"), QStringLiteral("**1,234.50"));
  // Left 6 inches plus width 2 puts the right-aligned amount's right edge at 8 inches.
  amount->SetGeometry(Inches(6), Inches(0.25), Inches(2), 0);
  amount->SetAlignment(Qt::AlignRight);
  new TReportShape(sheet, QStringLiteral("Border"), TReportShape::Rectangle);
  sheet->Items().back()->SetGeometry(0, 0, Inches(8.5), Inches(3.5));

  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  const TReportPage& page = pages[0];
  EXPECT_EQ(page.size, QSizeF(816, 336));
  const auto p = TextsOf(page, QStringLiteral("Payee"));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_DOUBLE_EQ(p[0]->box.left(), 48);
  EXPECT_DOUBLE_EQ(p[0]->box.top(), 24);
  const auto a = TextsOf(page, QStringLiteral("ChequeAmount"));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_DOUBLE_EQ(a[0]->box.right(), Inches(8));
  ASSERT_EQ(page.rects.size(), 1u);
  EXPECT_EQ(page.rects[0].box, QRectF(0, 0, 816, 336));

  // Orientation turns the paper; named papers.
  TReport turned;
  // Landscape swaps width and height. Paper set later in inches keeps the orientation, so 8.5 by
  // 14 lies 14 wide.
  turned.SetOrientation(QPageLayout::Landscape);
  EXPECT_EQ(turned.PageSize(), QSizeF(1056, 816));
  ASSERT_TRUE(turned.SetPaperSizeInches(8.5, 14));
  EXPECT_EQ(turned.PageSize(), QSizeF(Inches(14), Inches(8.5)));
  // The paper name matches in lower case. A4 is checked only to half a unit, since millimetres do
  // not give whole units.
  ASSERT_TRUE(turned.SetPaperName(QStringLiteral("a4")));
  turned.SetOrientation(QPageLayout::Portrait);
  EXPECT_NEAR(turned.PageSize().width(), Millimetres(210), 0.5);
  EXPECT_NEAR(turned.PageSize().height(), Millimetres(297), 0.5);
}

// ---- Labels

TEST(ReportLayout, LabelsInThreeColumns) {
  // 31 suppliers: 30 fill the first page and one is left for the second.
  TMemoryDataSource suppliers({QStringLiteral("Sup_name"), QStringLiteral("Sup_city")});
  for (int i = 0; i < 31; ++i)
    suppliers.AppendRow({QStringLiteral("Supplier %1").arg(i), QStringLiteral("City %1").arg(i)});
  TReport report;
  report.SetDataSource(&suppliers);
  // Three columns with a gap of 0.12 inch, that is 11.52 units.
  ASSERT_TRUE(report.SetColumns(3, Inches(0.12)));
  // A label is 1 inch, 96 units, high. The 960 units between the margins hold ten rows of labels.
  TReportBand* label = report.AddBand(TBandType::Detail, QStringLiteral("QRBand3"), Inches(6.0 / 6));
  auto* name = new TReportField(label, QStringLiteral("Name"), &suppliers, QStringLiteral("Sup_name"));
  name->SetLeft(Inches(0.1));
  name->SetTop(Inches(1.0 / 6));
  auto* city = new TReportField(label, QStringLiteral("City"), &suppliers, QStringLiteral("Sup_city"));
  city->SetLeft(Inches(0.1));
  city->SetTop(Inches(3.0 / 6));
  TReportBand* summary = report.AddBand(TBandType::Summary, QStringLiteral("Summary"), 20);
  new TReportLabel(summary, QStringLiteral("End"), QStringLiteral("End of labels"));

  // (816 - 96 - 23.04) / 3 = 232.32 units a column.
  const double columnWidth = (816 - 96 - 2 * Inches(0.12)) / 3;
  EXPECT_DOUBLE_EQ(report.ColumnWidth(), columnWidth);
  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 2u);  // ten rows of three labels a page
  int n = 0;
  for (const TReportPage& page : pages) {
    const auto names = TextsOf(page, QStringLiteral("Name"));
    const auto cities = TextsOf(page, QStringLiteral("City"));
    ASSERT_EQ(names.size(), cities.size());
    for (size_t k = 0; k < names.size(); ++k, ++n) {
      SCOPED_TRACE(n);
      // Labels fill a row across before going down. The fifth label, k = 4, is row 1, column 1.
      const int row = static_cast<int>(k) / 3, col = static_cast<int>(k) % 3;
      EXPECT_EQ(names[k]->text, QStringLiteral("Supplier %1").arg(n));
      // Column start plus the 0.1 inch, 9.6 unit, left of the field. The tops add 1/6 inch (16)
      // for the name and 3/6 inch (48) for the city.
      EXPECT_NEAR(names[k]->box.left(), 48 + col * (columnWidth + Inches(0.12)) + 9.6, 1e-9);
      EXPECT_NEAR(names[k]->box.top(), 48 + row * 96 + 16, 1e-9);
      EXPECT_NEAR(cities[k]->box.top(), 48 + row * 96 + 48, 1e-9);
    }
  }
  EXPECT_EQ(n, 31);
  // The summary starts under the last, partly filled row.
  const auto end = TextsOf(pages[1], QStringLiteral("End"));
  ASSERT_EQ(end.size(), 1u);
  // The summary starts below the partly filled first row of page 2, at the left margin, not inside
  // a column.
  EXPECT_DOUBLE_EQ(end[0]->box.top(), 48 + 96);
  EXPECT_DOUBLE_EQ(end[0]->box.left(), 48);
}

// ---- Bar codes

TEST(ReportLayout, Ean13BarcodeItemPaintsBarsAndDigits) {
  // One valid code without its check digit, one with a wrong check digit and one empty value.
  TMemoryDataSource products({QStringLiteral("Ivprod_upc")});
  products.AppendRow({QStringLiteral("590123412345")});
  products.AppendRow({QStringLiteral("5901234123458")});  // wrong check digit
  products.AppendRow({QString()});                        // no bar code
  TReport report;
  report.SetDataSource(&products);
  TReportBand* label = report.AddBand(TBandType::Detail, QStringLiteral("Label"), Inches(1));
  auto* upc = new TReportBarcode(label, QStringLiteral("Upc"));
  upc->SetField(&products, QStringLiteral("Ivprod_upc"));
  upc->SetLeft(10);
  upc->SetTop(5);
  // Module width 2 units and bar height 60. Bar widths are checked in modules below.
  upc->SetModuleWidth(2);
  upc->SetBarHeight(60);

  TLayoutResult result;
  const auto pages = LayoutPages(report, &result);
  ASSERT_EQ(pages.size(), 1u);
  const TReportPage& page = pages[0];
  // Only the first row prints bars. The wrong code and the empty value print none, and only the
  // wrong code gives a warning.
  ASSERT_EQ(page.rects.size(), 30u);  // only the valid code printed
  int guards = 0;
  double right = 0;
  for (const TPageRect& bar : page.rects) {
    EXPECT_TRUE(bar.filled);
    EXPECT_EQ(bar.item, QStringLiteral("Upc"));
    // Each bar is a whole number of modules, from 1 to 4.
    const double modules = bar.box.width() / 2;
    EXPECT_GE(modules, 1.0);
    EXPECT_LE(modules, 4.0);
    EXPECT_DOUBLE_EQ(modules, std::round(modules));
    EXPECT_DOUBLE_EQ(bar.box.top(), 48 + 5);
    // Guard bars reach below the 60 of the others. The digits sit at the foot of the ordinary
    // bars, at 48 + 5 + 60.
    if (bar.box.height() > 60) ++guards;
    right = std::max(right, bar.box.right());
  }
  EXPECT_EQ(guards, 6);
  // 95 modules of 2 units each.
  EXPECT_DOUBLE_EQ(right - page.rects.front().box.left(), 95 * 2);
  QString digits;
  for (const TPageText* t : TextsOf(page, QStringLiteral("Upc"))) {
    digits += t->text;
    EXPECT_DOUBLE_EQ(t->box.top(), 48 + 5 + 60);
  }
  EXPECT_EQ(digits, QStringLiteral("5901234123457"));
  ASSERT_EQ(result.warnings.size(), 1);
  EXPECT_TRUE(result.warnings[0].contains(QStringLiteral("5901234123458")));

  // Without digits: bars only, all of the bar height.
  upc->SetShowDigits(false);
  const auto plain = LayoutPages(report);
  EXPECT_TRUE(TextsOf(plain[0], QStringLiteral("Upc")).empty());
  for (const TPageRect& bar : plain[0].rects) EXPECT_DOUBLE_EQ(bar.box.height(), 60);
}

// ---- Sub-details, child bands and band events

// A cheque sheet: the cheque band, a first stub of one row per invoice whose
// last row stretches to fill the stub, a child band after the last row, a
// second stub printed also without lines, and a new page after each sheet.
TEST(ReportLayout, SubDetailStubsChildBandsAndBandEvents) {
  // Cheque 1 has three invoice lines and cheque 2 has none. The link on Seq picks each cheque's
  // lines.
  TMemoryDataSource cheques({QStringLiteral("Seq"), QStringLiteral("Payee")});
  cheques.AppendRow({1, QStringLiteral("Acme")});
  cheques.AppendRow({2, QStringLiteral("Bolt")});
  TMemoryDataSource lines({QStringLiteral("Seq"), QStringLiteral("Invoice"), QStringLiteral("Amount")});
  lines.AppendRow({1, QStringLiteral("INV-1"), 100.0});
  lines.AppendRow({1, QStringLiteral("INV-2"), 250.5});
  lines.AppendRow({1, QStringLiteral("INV-3"), 9.5});
  lines.SetMasterLink(&cheques, QStringLiteral("Seq"), QStringLiteral("Seq"));

  TReport report;
  report.SetDataSource(&cheques);
  report.SetMargins(0, 0, 0, 0);
  TReportBand* cheque = report.AddBand(TBandType::Detail, QStringLiteral("ChequeBand"), 100);
  new TReportField(cheque, QStringLiteral("Payee"), &cheques, QStringLiteral("Payee"));
  // A sub-detail prints one row per linked line after each cheque band. Both stubs read the same
  // lines.
  TReportBand* stub1 = report.AddSubDetail(cheque, &lines, QStringLiteral("Stub1Band"), 23);
  new TReportField(stub1, QStringLiteral("Invoice1"), &lines, QStringLiteral("Invoice"));
  // Sums stub1's own Amount and is never reset, so each row shows the running total.
  auto* lineSum = new TReportSum(stub1, QStringLiteral("StubSum"));
  lineSum->SetSum(stub1, QStringLiteral("Amount"));
  lineSum->SetDesignMask(QStringLiteral("0.00"));
  lineSum->SetLeft(300);
  // The child band follows every stub1 row unless its OnBeforePrint turns it off, as it does below
  // for all but the last row.
  TReportBand* child1 = report.AddChild(stub1, QStringLiteral("ChildBand1"), 50);
  new TReportLabel(child1, QStringLiteral("Child1Label"), QStringLiteral("after the lines"));
  TReportBand* stub2 = report.AddSubDetail(cheque, &lines, QStringLiteral("Stub2Band"), 23);
  // Print-if-empty makes stub2 print one row for a cheque with no lines.
  stub2->SetPrintIfEmpty(true);
  new TReportLabel(stub2, QStringLiteral("Stub2Label"), QStringLiteral("stub 2"));
  new TReportField(stub2, QStringLiteral("Invoice2"), &lines, QStringLiteral("Invoice"));
  TReportBand* child2 = report.AddChild(stub2, QStringLiteral("ChildBand2"), 10);

  // The stub filling of the cheque printing: rows of 23, the last row takes
  // what is left of a 96-unit stub less 10.
  const double stubHeight = 96;
  // State shared by the band events: line and line2 count the rows of each stub, lineCount is the
  // current cheque's number of lines (3 for cheque 1, 0 otherwise), and counter is the stub height
  // used so far.
  int line = 0, line2 = 0, lineCount = 0;
  double counter = 0;
  // Runs after each cheque band, before its stubs, so the counts start afresh for each sheet.
  cheque->OnAfterPrint = [&](TReportBand&) {
    line = line2 = 0;
    lineCount = cheques.Value(QStringLiteral("Seq")).toInt() == 1 ? 3 : 0;
    counter = 0;
  };
  // On the last row the band takes what is left of the stub. At the third row counter is 46, so 96
  // - 46 - 10 = 40. Setting counter to -23 brings it back to 0 after the after-print adds 23.
  stub1->OnBeforePrint = [&](TReportBand& band, bool&) {
    ++line;
    if (line == lineCount) {
      band.SetHeight(stubHeight - counter - 10);
      counter = -23;
    }
  };
  // Puts the height back to 23 after each row, so the next sheet's rows start at 23 again.
  stub1->OnAfterPrint = [&](TReportBand& band) {
    counter += 23;
    band.SetHeight(23);
  };
  child1->OnBeforePrint = [&](TReportBand&, bool& print) { print = line == lineCount; };
  stub2->OnBeforePrint = [&](TReportBand&, bool&) { ++line2; };
  // For cheque 2, lineCount is 0 and line2 becomes 1 on the empty stub, so child2 still prints.
  child2->OnBeforePrint = [&](TReportBand&, bool& print) {
    print = line2 >= lineCount;  // after the last line, or the empty stub
  };
  // A layout started from inside a layout reports failure instead of running. The page break then
  // starts a new page for each sheet.
  child2->OnAfterPrint = [&](TReportBand& band) {
    // A run cannot be started from inside a run.
    TLayoutResult nested;
    LayoutPages(*band.Report(), &nested);
    EXPECT_FALSE(nested.ok);
    band.Report()->NewPage();
  };

  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 2u);
  const TReportPage& first = pages[0];
  const auto invoices = TextsOf(first, QStringLiteral("Invoice1"));
  ASSERT_EQ(invoices.size(), 3u);
  // Rows start under the 100 high cheque band, 23 apart.
  EXPECT_DOUBLE_EQ(invoices[0]->box.top(), 100);
  EXPECT_DOUBLE_EQ(invoices[1]->box.top(), 123);
  EXPECT_DOUBLE_EQ(invoices[2]->box.top(), 146);
  // 96 - 46 - 10 = 40: the child band follows at 146 + 40.
  const auto child = TextsOf(first, QStringLiteral("Child1Label"));
  ASSERT_EQ(child.size(), 1u);
  // 146 + 40 = 186, below the stretched last row.
  EXPECT_DOUBLE_EQ(child[0]->box.top(), 186);
  // The sum over the stub's own rows, never reset: a running total.
  const auto sums = TextsOf(first, QStringLiteral("StubSum"));
  ASSERT_EQ(sums.size(), 3u);
  // 100 + 250.5 + 9.5 = 360.00.
  EXPECT_EQ(sums[2]->text, QStringLiteral("360.00"));
  const auto stub2Rows = TextsOf(first, QStringLiteral("Invoice2"));
  ASSERT_EQ(stub2Rows.size(), 3u);
  // 186 plus child1's 50.
  EXPECT_DOUBLE_EQ(stub2Rows[0]->box.top(), 236);

  // The second sheet has no lines: no first stub, the second stub once.
  const TReportPage& second = pages[1];
  EXPECT_EQ(TextOf(second, QStringLiteral("Payee")), QStringLiteral("Bolt"));
  EXPECT_TRUE(TextsOf(second, QStringLiteral("Invoice1")).empty());
  EXPECT_TRUE(TextsOf(second, QStringLiteral("Child1Label")).empty());
  EXPECT_EQ(TextsOf(second, QStringLiteral("Stub2Label")).size(), 1u);
  EXPECT_TRUE(TextsOf(second, QStringLiteral("Invoice2")).empty());
}

// ---- Currency

// Puts the format settings and the currency symbols back after a test.
class TCurrencyStateGuard {
 public:
  // Copies the format settings and the five currency symbols when made and puts them back when
  // destroyed. Copying is deleted, so the restore happens once.
  TCurrencyStateGuard() : format_(FormatSettings()), symbols_(CurrencySymbols) {}
  ~TCurrencyStateGuard() {
    FormatSettings() = format_;
    CurrencySymbols = symbols_;
  }
  TCurrencyStateGuard(const TCurrencyStateGuard&) = delete;
  TCurrencyStateGuard& operator=(const TCurrencyStateGuard&) = delete;

 private:
  TFormatSettings format_;
  std::array<QString, 5> symbols_;
};

TEST(ReportCurrency, MoneyPrintsExactlyInTheReportCurrency) {
  TCurrencyStateGuard guard;
  CurrencySymbols = {QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("US$"), QStringLiteral("£"),
                     QString()};
  FormatSettings().CurrencyString = QStringLiteral("$");
  FormatSettings().CurrencyFormat = 1;

  // 90,071,992,547,409.93 has more digits than a double holds.
  const Currency big = Currency::FromCount(900719925474099300);
  std::int64_t units = 0;
  ASSERT_TRUE(AmountUnits(QVariant::fromValue(big), &units));
  EXPECT_EQ(units, big.Count());

  TMemoryDataSource rows({QStringLiteral("Amount")});
  rows.AppendRow({QVariant::fromValue(big)});
  // -12345 ten-thousandths is -1.2345. The mask rounds it to -1.23, and the unmasked field prints
  // all four places.
  rows.AppendRow({QVariant::fromValue(Currency::FromCount(-12345))});
  TReport report;
  report.SetDataSource(&rows);
  TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("Detail"), 20);
  auto* amount = new TReportField(detail, QStringLiteral("Amount"), &rows, QStringLiteral("Amount"));
  amount->SetDesignMask(QStringLiteral("$#,##0.00"));
  auto* plain = new TReportField(detail, QStringLiteral("Plain"), &rows, QStringLiteral("Amount"));
  plain->SetLeft(300);
  TReportBand* summary = report.AddBand(TBandType::Summary, QStringLiteral("Summary"), 20);
  auto* total = new TReportSum(summary, QStringLiteral("Total"));
  total->SetSum(detail, QStringLiteral("Amount"));
  total->SetDesignMask(QStringLiteral("$#,##0.00"));

  SetQRCurrencyMasks(&report);
  // Switching the currency back and forth leaves one € suffix and no $. The design mask still
  // holds the original.
  for (int selection : {2, 1, 3, 2, 3, 2}) SetReportCurrency(&report, selection);  // ends on €
  EXPECT_EQ(amount->Mask(), QStringLiteral("#,##0.00€"));
  EXPECT_EQ(amount->DesignMask(), QStringLiteral("$#,##0.00"));

  const auto pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  const auto amounts = TextsOf(pages[0], QStringLiteral("Amount"));
  ASSERT_EQ(amounts.size(), 2u);
  EXPECT_EQ(amounts[0]->text, QStringLiteral("90,071,992,547,409.93€"));
  EXPECT_EQ(amounts[1]->text, QStringLiteral("-1.23€"));
  const auto plainTexts = TextsOf(pages[0], QStringLiteral("Plain"));
  ASSERT_EQ(plainTexts.size(), 2u);
  // Without a mask all the digits print, and trailing zeros are dropped (.93, not .9300).
  EXPECT_EQ(plainTexts[0]->text, QStringLiteral("90071992547409.93"));
  EXPECT_EQ(plainTexts[1]->text, QStringLiteral("-1.2345"));
  // The total adds exact counts: 90,071,992,547,409.93 - 1.2345 = ...408.6955, which prints as
  // ...408.70.
  EXPECT_EQ(TextOf(pages[0], QStringLiteral("Total")), QStringLiteral("90,071,992,547,408.70€"));
}

// ---- PDF

TEST(ReportPdf, BandedListReadsBackInOrder) {
  TBandedList list;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
  QString error;
  TLayoutResult result;
  ASSERT_TRUE(ExportReportPdf(list.report, pdf, &error, &result)) << error.toStdString();
  EXPECT_EQ(result.pages, 3);

  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf,
                                                             QStringLiteral("-")});
  ASSERT_FALSE(text.startsWith(QLatin1Char('<'))) << text.toStdString();
  // pdftotext ends each page with a form feed.
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), 3);
  // Expected texts, in reading order, page by page.
  const QStringList expected[] = {
      {QStringLiteral("Cheques to be issued"), QStringLiteral("Page :"), QStringLiteral("1"),
       QStringLiteral("Code"), QStringLiteral("Amount"), QStringLiteral("Group A"),
       QStringLiteral("C0000"), QStringLiteral("Supplier 0"), QStringLiteral("C0024"),
       QStringLiteral("Group A"), Money(list.groupCents[QStringLiteral("Group A")], true),
       QStringLiteral("Group B"), QStringLiteral("C0025"), QStringLiteral("C0038")},
      {QStringLiteral("Page :"), QStringLiteral("2"), QStringLiteral("C0039"),
       QStringLiteral("Group B"), Money(list.groupCents[QStringLiteral("Group B")], true),
       QStringLiteral("Group C")},
      {QStringLiteral("Page :"), QStringLiteral("3"), QStringLiteral("C0099"),
       QStringLiteral("Group D"), Money(list.groupCents[QStringLiteral("Group D")], true),
       QStringLiteral("Total amount for cheques:"),
       Money(list.totalCents, true), QStringLiteral("100")},
  };
  // Each expected text is searched for from the end of the previous match, so the order within a
  // page is checked too. A miss prints the whole page text.
  for (int p = 0; p < 3; ++p) {
    qsizetype at = 0;
    for (const QString& want : expected[p]) {
      const qsizetype found = pages[p].indexOf(want, at);
      ASSERT_GE(found, 0) << "page " << p + 1 << ": \"" << want.toStdString()
                          << "\" missing after position " << at << "\n"
                          << pages[p].toStdString();
      at = found + want.size();
    }
  }
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  // 612 by 792 points is 8.5 by 11 inches at 72 points an inch. The title reaches the PDF's
  // document information.
  EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Cheques to be issued"))) << info.toStdString();
}

TEST(ReportPdf, CustomPaperPageSizeAndFailedWriteLeavesNothing) {
  TReport report;
  ASSERT_TRUE(report.SetPaperSizeInches(8.5, 3.5));
  report.SetMargins(0, 0, 0, 0);
  TReportBand* sheet = report.AddBand(TBandType::Detail, QStringLiteral("Sheet"), Inches(3.5));
  new TReportLabel(sheet, QStringLiteral("Text"), QStringLiteral("Full page"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
  QString error;
  ASSERT_TRUE(ExportReportPdf(report, pdf, &error)) << error.toStdString();
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  // 8.5 by 3.5 inches is 612 by 252 points.
  EXPECT_TRUE(info.contains(QStringLiteral("612 x 252 pts"))) << info.toStdString();
  EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                  .contains(QStringLiteral("Full page")));

  // Writing into a folder that does not exist fails, names the path, and leaves no file behind.
  // sheet.pdf is still the only file in the folder.
  const QString bad = dir.filePath(QStringLiteral("missing/folder/sheet.pdf"));
  EXPECT_FALSE(ExportReportPdf(report, bad, &error));
  EXPECT_TRUE(error.contains(bad)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("sheet.pdf")}));
}

// ---- Printers

TEST(ReportPrint, MissingPrinterIsAFailureWithAMessage) {
  TBandedList list;
  const int installed = static_cast<int>(ReportPrinterNames().size());
  QString error;
  // An index past the installed printers and -1 are both failures with a message.
  EXPECT_FALSE(PrintReport(list.report, installed + 5, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(PrintReport(list.report, -1, &error));
  if (installed == 0) {
    EXPECT_FALSE(PrintReport(list.report, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No printer"))) << error.toStdString();
    // With no printer installed, choosing with an empty name and "0" finds none.
    EXPECT_EQ(ChooseReportPrinter(QString(), QStringLiteral("0")), -1);
  }
  EXPECT_EQ(ReportPrinterIndex(QStringLiteral("no such printer here")), -1);
  // An unknown name with an index past the list, and an index that is not a number, both give -1.
  EXPECT_EQ(ChooseReportPrinter(QStringLiteral("no such printer here"),
                                QString::number(installed + 1)),
            -1);
  EXPECT_EQ(ChooseReportPrinter(QString(), QStringLiteral("not a number")), -1);
}

// The set-up step answered without a window: Cancel prints nothing and is
// no failure; a PDF file chosen there is what prints.
class TAnsweringSetup : public TPrinterSetup {
 public:
  TAnsweringSetup(bool accept, const QString& pdf) : accept_(accept), pdf_(pdf) {}
  // Counts its calls, records the printer it was given, and, when a file is set, redirects the
  // output to that PDF before giving its answer.
  bool Choose(QPrinter& printer) override {
    ++shown;
    startedOn = printer.printerName();
    if (!pdf_.isEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_);
    }
    return accept_;
  }
  int shown = 0;
  QString startedOn;

 private:
  bool accept_;
  QString pdf_;
};

TEST(ReportPrint, ThePrinterSetUpPrintsTheChoiceAndCancelPrintsNothing) {
  TBandedList list;
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
  const QStringList printers = ReportPrinterNames();
  const int chosen = printers.isEmpty() ? -1 : 0;

  QString error;
  TAnsweringSetup cancel(false, pdf);
  // Cancel is its own result with no error, and nothing is written, although the printer had been
  // sent to the file.
  EXPECT_EQ(PrintReportAfterSetup(list.report, chosen, cancel, &error), TPrintResult::Cancelled);
  EXPECT_EQ(cancel.shown, 1);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_FALSE(QFile::exists(pdf));
  if (chosen == 0) {
    EXPECT_EQ(cancel.startedOn, printers[0]);
  }

  TAnsweringSetup toFile(true, pdf);
  EXPECT_EQ(PrintReportAfterSetup(list.report, chosen, toFile, &error), TPrintResult::Printed) << error.toStdString();
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Supplier 99"))) << text.toStdString();
  // Three form feeds: the three pages of the banded list.
  EXPECT_EQ(text.count(QLatin1Char('\f')), 3);

  if (printers.isEmpty()) {
    // Nothing chosen where no printer is installed: a failure that says so.
    TAnsweringSetup keep(true, QString());
    // Accepted with nothing chosen and no printer installed, the print fails and says so.
    EXPECT_EQ(PrintReportAfterSetup(list.report, -1, keep, &error), TPrintResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("No printer"))) << error.toStdString();
  }
}

// ---- Preview

TEST(ReportPreview, StepsThroughThePages) {
  TBandedList list;
  TReportPreview preview(list.report, -1);
  preview.show();
  // The page count is there as soon as the window is shown.
  ASSERT_EQ(preview.PageCount(), 3);
  auto* label = preview.findChild<QLabel*>(QStringLiteral("PageLabel"));
  auto button = [&](const char* name) {
    return preview.findChild<QPushButton*>(QString::fromLatin1(name));
  };
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Page 1 of 3"));
  EXPECT_FALSE(button("PriorButton")->isEnabled());
  button("NextButton")->click();
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_EQ(label->text(), QStringLiteral("Page 2 of 3"));
  button("LastButton")->click();
  EXPECT_EQ(preview.CurrentPage(), 3);
  EXPECT_FALSE(button("NextButton")->isEnabled());
  button("PriorButton")->click();
  EXPECT_EQ(preview.CurrentPage(), 2);
  button("FirstButton")->click();
  EXPECT_EQ(preview.CurrentPage(), 1);
  // Numbers past the end are kept to the last page.
  preview.ShowPage(99);
  EXPECT_EQ(preview.CurrentPage(), 3);
  // Page() gives the page model of a number, here the page number's own text.
  EXPECT_EQ(TextOf(preview.Page(3), QStringLiteral("PageNo")), QStringLiteral("3"));
  // Grabbing the widget makes it paint the current page.
  EXPECT_FALSE(preview.grab().isNull());  // paints the page model
}

}  // namespace
