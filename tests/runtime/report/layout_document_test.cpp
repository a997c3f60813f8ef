// Layout-driven documents: field codes, the page from the layout, and the
// items built from layout rows, read through the page model.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "runtime/report/layout_document.h"
#include "runtime/report/report.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"

namespace {

// Returns the first page text produced by the named item, or null if that item printed nothing.
const TPageText* TextOf(const TReportPage& page, const QString& item) {
  for (const TPageText& t : page.texts)
    if (t.item == item) return &t;
  return nullptr;
}

TEST(LayoutDocument, FieldCodesIndexTheListsFromOne) {
  // The twelfth entry has blanks around it to show that entries are trimmed before they are
  // returned.
  const QStringList fields{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", " F12 "};
  const QStringList sources{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"};
  struct Case {
    const char* text;
    int code;
    const char* field;
    const char* source;
  };
  // The code comes from the first two characters of the text, trimmed, and it indexes both lists
  // from 1. A code of 0 or one past the lists' ends gives empty names, and "-1" gives code 0.
  const Case cases[] = {
      {"12", 12, "F12", "S12"},       // entries are trimmed
      {"02 Name", 2, "F2", "S2"},
      {" 2x", 2, "F2", "S2"},         // the first two characters, blanks trimmed
      {"ab", 0, "", ""},
      {"", 0, "", ""},
      {"99", 99, "", ""},             // beyond the lists
      {"00", 0, "", ""},
      {"-1", 0, "", ""},
      {"2", 2, "F2", "S2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    // The same text must give the same index into both lists.
    EXPECT_EQ(LayoutFieldCode(text), c.code);
    EXPECT_EQ(Get_layout_field_name(fields, text), QString::fromUtf8(c.field));
    EXPECT_EQ(Get_layout_table_name(sources, text), QString::fromUtf8(c.source));
  }
}

// Only a width above 8.5 inches prints landscape. Lengths and widths become page sizes at 96 per
// inch, so 8.51 inches gives 816.96 wide.
TEST(LayoutDocument, PagesWiderThanEightAndAHalfInchesPrintLandscape) {
  struct Case {
    double width, length;
    QPageLayout::Orientation orientation;
  };
  for (const Case& c : {Case{8.5, 11, QPageLayout::Portrait}, Case{8.51, 3.5, QPageLayout::Landscape},
                        Case{8.51, 11, QPageLayout::Landscape}, Case{4, 3, QPageLayout::Portrait}}) {
    SCOPED_TRACE(c.width);
    TReport report;
    ASSERT_TRUE(SetLayoutPage(report, TLayoutPage{c.length, c.width, 1, 1, 1}));
    EXPECT_EQ(report.Orientation(), c.orientation);
    EXPECT_NEAR(report.PageSize().width(), c.width * 96, 0.01);
    EXPECT_NEAR(report.PageSize().height(), c.length * 96, 0.01);
    // The page from the layout leaves all four margins at zero.
    EXPECT_EQ(report.LeftMargin() + report.TopMargin() + report.RightMargin() + report.BottomMargin(), 0);
  }
  TReport report;
  const QSizeF before = report.PageSize();
  // A zero length is refused and leaves the page size as it was.
  EXPECT_FALSE(SetLayoutPage(report, TLayoutPage{0, 8.5, 1, 1, 1}));
  EXPECT_EQ(report.PageSize(), before);
}

// Rows go to the band of their letter, as data fields on the named source
// or as texts; items of a row band print at its top; font rows give size,
// style and width, and a row without one takes the report's size.
TEST(LayoutDocument, RowsBecomeItemsOfTheirBands) {
  TReport report;
  report.SetFontSize(9);
  ASSERT_TRUE(SetLayoutPage(report, TLayoutPage{11, 8.5, 0, 0, 0}));
  TMemoryDataSource heads({"Id", "Name"});
  heads.AppendRow({1, "Acme"});
  TMemoryDataSource lines({"Id", "Amount"});
  lines.AppendRow({1, "10.00"});
  lines.AppendRow({1, "20.00"});
  // Each head row's Id selects its lines, so the sub-detail band prints the two lines under Acme.
  lines.SetMasterLink(&heads, "Id", "Id");
  report.SetDataSource(&heads);
  TReportBand* head = report.AddBand(TBandType::Detail, "Head", 96);
  TReportBand* rows = report.AddSubDetail(head, &lines, "Rows", 20);

  TLayoutBuilder builder;
  // Entries are matched to sources without regard to case: "heads" finds "Heads" and "LINES" finds
  // "lines". "nowhere" matches no source.
  builder.FieldNames = {"Name", "Amount", "Name"};
  builder.SourceNames = {"heads", "LINES", "nowhere"};
  builder.AddSource("Heads", &heads);
  builder.AddSource("lines", &lines);
  builder.MapBand('H', head);
  builder.MapBand('D', rows);
  // Items of the row band print at the band's top whatever top their layout row gives.
  builder.SetRowBand(rows);
  std::vector<int> codes;
  // Called once for each item built, in row order, with the item's field code.
  builder.OnItem = [&](const TLayoutItem& made) { codes.push_back(made.Code); };
  const std::vector<TLayoutRow> layout{
      {1, "01", "H", 0.5, 1, TLayoutFont{14, 1, 0}},
      {2, "02", "Dx", 0.5, 2, TLayoutFont{8, 2, 150}},
      {3, "Thank you", "H", 0.75, 3, {}},
      {4, "03", "H", 0.25, 1, {}},   // a source that is not known: no data
      {5, "01", "F", 0, 0, {}},      // no band of that letter
      {6, "01", "", 0, 0, {}},
  };
  // Rows 5 and 6 build nothing: band F is not mapped and row 6 names no band. Only the first
  // letter of "Dx" is used.
  EXPECT_EQ(builder.Build(layout), 4);
  // The text row gets code 0, since "Th" is not a number.
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 0, 3}));
  auto* unknown = report.findChild<TReportField*>("Item4");
  ASSERT_NE(unknown, nullptr);
  // A field whose source name matches nothing is built without a source and prints nothing on the
  // page.
  EXPECT_EQ(unknown->Source(), nullptr);

  const std::vector<TReportPage> pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  const TReportPage& page = pages[0];
  const TPageText* name = TextOf(page, "Item1");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "Acme");
  // A left of 1 inch and a top of 0.5 inch give (96, 48) on a page with no margins.
  EXPECT_EQ(name->box.topLeft(), QPointF(96, 48));
  EXPECT_EQ(page.fonts[name->font].pointSizeF(), 14);
  EXPECT_TRUE(page.fonts[name->font].bold());

  std::vector<const TPageText*> amounts;
  for (const TPageText& t : page.texts)
    if (t.item == "Item2") amounts.push_back(&t);
  ASSERT_EQ(amounts.size(), 2u);
  EXPECT_EQ(amounts[0]->text, "10.00");
  // A left of 2 inches gives 192. The top of 96 is the head band's height, and the width 150 comes
  // from the font row.
  EXPECT_EQ(amounts[0]->box, QRectF(192, 96, 150, amounts[0]->box.height()));  // top 0 in the row band
  // The second line prints one row-band height, 20, lower down.
  EXPECT_EQ(amounts[1]->box.top(), 116);
  // The font row's style 2 gives underline, where style 1 gave bold.
  EXPECT_TRUE(page.fonts[amounts[0]->font].underline());
  EXPECT_EQ(page.fonts[amounts[0]->font].pointSizeF(), 8);

  const TPageText* thanks = TextOf(page, "Item3");
  ASSERT_NE(thanks, nullptr);
  EXPECT_EQ(thanks->text, "Thank you");
  // A row without a font takes the report's size, 9, and is not bold.
  EXPECT_EQ(page.fonts[thanks->font].pointSizeF(), 9);
  EXPECT_FALSE(page.fonts[thanks->font].bold());
  EXPECT_EQ(TextOf(page, "Item4"), nullptr);
}

// Conditions on data items: checked each time their band prints, after
// the band's own event, on the items of the named fields in that band only.
TEST(LayoutDocument, FieldsShownOnAConditionPerRowAndPerPage) {
  TReport report;
  ASSERT_TRUE(SetLayoutPage(report, TLayoutPage{11, 8.5, 0, 0, 0}));
  TMemoryDataSource lines({"Desc", "Qty"});
  // The middle row has Qty 0, so its quantity must be hidden.
  for (const auto& [desc, qty] : {std::pair{"Bolts", 2}, std::pair{"Note", 0}, std::pair{"Nuts", 5}})
    lines.AppendRow({desc, qty});
  report.SetDataSource(&lines);
  TReportBand* rows = report.AddBand(TBandType::Detail, "Rows", 20);
  TReportBand* footer = report.AddBand(TBandType::PageFooter, "Footer", 20);
  int printed = 0, ownEvents = 0;
  rows->OnBeforePrint = [&](TReportBand&, bool&) { ++ownEvents; };
  rows->OnAfterPrint = [&](TReportBand&) { ++printed; };

  TLayoutBuilder builder;
  builder.FieldNames = {"Desc", "Qty"};
  builder.SourceNames = {"lines", "lines"};
  builder.AddSource("lines", &lines);
  builder.MapBand('D', rows);
  builder.MapBand('F', footer);
  builder.SetRowBand(rows);
  // "QTY" finds the field named "Qty" regardless of case. The condition reads the current row, so
  // it is evaluated each time the row band prints.
  builder.ShowFieldsWhen(rows, {"QTY"}, [&] { return lines.Value("Qty").toInt() != 0; });
  // The footer prints after all three rows have printed, so its condition sees printed == 3, and
  // the Desc field shows the last row's value.
  builder.ShowFieldsWhen(footer, {"Desc"}, [&] { return printed == 3; });
  builder.Build({{1, "01", "D", 0, 1, {}}, {2, "02", "D", 0, 3, {}}, {3, "01", "F", 0, 1, {}}});

  const std::vector<TReportPage> pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  QStringList descs, qtys, footers;
  for (const TPageText& t : pages[0].texts)
    (t.item == "Item1" ? descs : t.item == "Item2" ? qtys : footers) << t.text;
  EXPECT_EQ(descs, (QStringList{"Bolts", "Note", "Nuts"}));
  EXPECT_EQ(qtys, (QStringList{"2", "5"}));
  EXPECT_EQ(footers, QStringList{"Nuts"});  // the footer once all rows printed
  // The conditions do not replace the band's own event, which still runs once for each row.
  EXPECT_EQ(ownEvents, 3);
}

// MissingLogoFile reads the first line of the list file. With no list, an empty line or a blank
// first entry, it names the list itself. When the entry before the comma is absent or is not a
// readable picture, it names that picture, found relative to the list's folder. With a picture
// that loads, it returns an empty string.
TEST(LayoutDocument, AMissingLogoNamesTheFileItLacks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString list = dir.filePath("logoI.dat");
  QImage picture(8, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.filePath("logo.png")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("pics"));
  ASSERT_TRUE(picture.save(dir.filePath("pics/logo.png")));
  QFile notPicture(dir.filePath("notes.png"));
  ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
  notPicture.write("not a picture");
  notPicture.close();
  struct Case {
    const char* line;  // null: no list file
    QString missing;
  } cases[] = {
      {nullptr, list},
      {"", list},
      {" ,Logo", list},
      {"gone.png,Logo", dir.filePath("gone.png")},
      {"notes.png", dir.filePath("notes.png")},
      {"logo.png,Logo", QString()},
      {"pics\\logo.png", QString()},  // a folder written with a backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "no list");
    // Each case starts without a list file, so the case with no list really has none.
    QFile::remove(list);
    if (c.line) {
      QFile f(list);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.line);
      f.write("\n");
    }
    EXPECT_EQ(TLayoutBuilder::MissingLogoFile(list), c.missing);
  }
}

}  // namespace
