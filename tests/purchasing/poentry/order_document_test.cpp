// The purchase order document on both backends, read through the page
// model: layout rows and their bands, the page, the total at the end of
// the order, page numbers, the order's lines and their calculated values;
// and printing it: copies, the printer, a missing layout or logo, and the
// document read back from its PDF.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "purchasing/poentry/order_document.h"
#include "purchasing/poentry/order_print.h"
#include "runtime/db/query.h"
#include "runtime/lang/language_table.h"
#include "runtime/forms/print_form.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/settings_store.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"

namespace {

// Converts a UTF-8 literal to QString; every table, field and text name below goes through it.
QString S(const char* s) { return QString::fromUtf8(s); }

// One order line as AddOrder writes it: codes, description, quantity and price, with the total as
// text parsed into Currency.
struct TLine {
  const char *line, *item, *desc;
  double qty, price;
  const char* total;
};

class OrderDocumentTest : public OrderEntryTest {
 protected:
  // An order written as saved: its header (ship-to code and name) and lines.
  void AddOrder(const char* number, const char* supplier, const char* shipTo, const QList<TLine>& lines) {
    // Both tables are opened on the setup database before any row is written.
    Table cfhdr(*setup_, S("cfhdr")), cfdet(*setup_, S("cfdet"));
    cfhdr.Open();
    cfdet.Open();
    // The header is appended first but posted only after the lines, once its total is the sum of
    // the parsed line totals; twelve lines of "2" give 24.00. Every line is given the same
    // anticipated delivery date.
    cfhdr.Append();
    cfhdr.FieldByName(S("Cfhdr_doc")).SetAsString(S("2"));
    cfhdr.FieldByName(S("Cfhdr_order_number")).SetAsString(S(number));
    cfhdr.FieldByName(S("Cfhdr_supplier")).SetAsString(S(supplier));
    cfhdr.FieldByName(S("Cfhdr_shp_to")).SetAsString(S(shipTo));
    cfhdr.FieldByName(S("Cfhdr_shp_nom")).SetAsString(S("Ship Here Ltd"));
    cfhdr.FieldByName(S("Cfhdr_date")).SetAsDate(QDate(2026, 3, 1));
    Currency total;
    for (const TLine& l : lines) {
      cfdet.Append();
      cfdet.FieldByName(S("Cfdet_doc")).SetAsString(S("2"));
      cfdet.FieldByName(S("Cfdet_order_number")).SetAsString(S(number));
      cfdet.FieldByName(S("Cfdet_line_code")).SetAsString(S(l.line));
      cfdet.FieldByName(S("Cfdet_item_code")).SetAsString(S(l.item));
      cfdet.FieldByName(S("Cfdet_desc")).SetAsString(S(l.desc));
      cfdet.FieldByName(S("Cfdet_qty_order")).SetAsFloat(l.qty);
      cfdet.FieldByName(S("Cfdet_price")).SetAsFloat(l.price);
      cfdet.FieldByName(S("Cfdet_total")).SetAsCurrency(Currency::Parse(S(l.total)));
      cfdet.FieldByName(S("Cfdet_ant_del_date")).SetAsDate(QDate(2026, 3, 9));
      cfdet.Post();
      total += Currency::Parse(S(l.total));
    }
    cfhdr.FieldByName(S("Cfhdr_total")).SetAsCurrency(total);
    cfhdr.Post();
  }
  // The same rows in the paper (and e-mail) layout; no font rows.
  void Layout(const TLayoutPage& page, const std::vector<TLayoutRow>& rows, bool mail = false) {
    // Writes the paper or e-mail layout tables with the terms line "Net 30", the given page size
    // and the rows.
    WriteOrderLayout(*setup_, mail ? OrderMailLayoutTables() : OrderLayoutTables(), page, {S("Net 30")}, rows);
  }
  std::unique_ptr<TOrderDocument> Document(const char* number, bool mail = false) {
    // Each call opens a fresh root database and the document refers to it, so a document is used
    // only until the next Document or Printer call replaces root_db_.
    root_db_ = std::make_unique<Database>(config_, root_);
    auto doc = std::make_unique<TOrderDocument>(*setup_, *root_db_,
                                                TOrderDocumentRun{S(number), mail, 1, setup_->Folder(), OrderLayoutFieldNames(),
                                                                  OrderLayoutSourceNames()});
    return doc;
  }
  std::vector<TReportPage> Pages(const char* number, bool mail = false) {
    auto doc = Document(number, mail);
    // Build must succeed. The failure reports start.What and still lays out whatever report
    // exists.
    const TOrderDocumentStart start = doc->Build();
    EXPECT_TRUE(start) << start.What.toStdString();
    return LayoutPages(doc->Report());
  }
  // A picture and the list file that names it, in the company folder.
  void WriteLogo(const char* listLine) {
    // A 40 × 20 picture saved as logo.png in the company folder; the list file receives listLine
    // exactly as given.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(setup_->Folder() + S("/logo.png")));
    QFile list(OrderLogoListFile(setup_->Folder()));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(listLine);
  }
  void Sql(const QString& sql) { Query(*setup_, sql).ExecSql(); }

  std::unique_ptr<Database> root_db_;
};

// The texts of one item on a page, top to bottom.
std::vector<const TPageText*> TextsOf(const TReportPage& page, const QString& item) {
  std::vector<const TPageText*> out;
  for (const TPageText& t : page.texts)
    if (t.item == item) out.push_back(&t);
  // Stable sorting by top edge keeps texts that share a line in their page order.
  std::stable_sort(out.begin(), out.end(), [](const TPageText* a, const TPageText* b) { return a->box.top() < b->box.top(); });
  return out;
}

TLayoutRow Row(const char* field, const char* band, double line, double pos) {
  // A layout row: field code or literal text, band letter, line and position in inches, with no
  // font.
  return TLayoutRow{0, S(field), S(band), line, pos, {}};
}

// Page length 11 and width 8.5 inches, in the same order the landscape test writes {length, width,
// ...}.
const TLayoutPage kLetter{11, 8.5, 1.5, 0, 1};

TEST_P(OrderDocumentTest, LayoutRowsGoToTheirBandsAsFieldsTextsAndTheLogo) {
  AddOrder("1", "ACME", "HARBOR", {{"L01", "P1", "Bolts", 2, 2.5, "5"}});
  WriteLogo("logo.png,Company logo\n");
  // "05" and "5" both print the ship-to name, "99 Main St" prints as literal text, "~" places the
  // logo, and "14" under "bottom" lands in the footer. Band "x" and the empty band print nothing.
  Layout(kLetter, {Row("05", "H", 0.5, 1), Row("5", "h", 0.7, 1), Row("99 Main St", "E", 0.9, 1),
                   Row("~", "D", 0.2, 5), Row("14", "bottom", 0.1, 1), Row("14", "x", 0.3, 1), Row("14", "", 0.4, 1),
                   Row("13", "H", 0.3, 6)});
  const std::vector<TReportPage> pages = Pages("1");
  ASSERT_EQ(pages.size(), 1u);
  const TReportPage& page = pages[0];
  // footerTop is in page units; dividing by 96 takes it back to inches, which is the scale Inches
  // uses.
  const double footerTop = Inches(11) - Inches(1);
  struct Case {
    const char* item;
    const char* text;  // null: no text
    double top;        // inches on the page
  } cases[] = {
      {"Item1", "Ship Here Ltd", 0.5},
      {"Item2", "Ship Here Ltd", 0.7},
      {"Item3", "99 Main St", 0.9},
      {"Item5", "ACME", footerTop / 96 + 0.1},
      {"Item6", nullptr, 0},
      {"Item7", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const auto texts = TextsOf(page, S(c.item));
    if (!c.text) {
      EXPECT_TRUE(texts.empty());
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, S(c.text));
    EXPECT_NEAR(texts[0]->box.top(), Inches(c.top), 0.01);
  }
  // The total ends at its position.
  const auto total = TextsOf(page, S("Item8"));
  ASSERT_EQ(total.size(), 1u);
  EXPECT_TRUE(total[0]->text.contains(S("5.00"))) << total[0]->text.toStdString();
  // The total is right-aligned, so its box ends near position 6 rather than starting there.
  EXPECT_NEAR(total[0]->box.right(), Inches(6), 0.5);
  EXPECT_TRUE(total[0]->alignment & Qt::AlignRight);
  // The "~" of a detail row is the picture, once, in the page header.
  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_EQ(page.images[0].box.topLeft(), QPointF(Inches(5), Inches(0.2)));
  EXPECT_EQ(page.images[0].image.size(), QSize(40, 20));
}

TEST_P(OrderDocumentTest, PagesWiderThanEightAndAHalfInchesAreLandscape) {
  AddOrder("1", "ACME", "1", {{"L01", "P1", "Bolts", 2, 2.5, "5"}});
  for (const auto& [width, length, orientation] :
       {std::tuple{11.0, 8.5, QPageLayout::Landscape}, std::tuple{8.5, 11.0, QPageLayout::Portrait}}) {
    SCOPED_TRACE(width);
    // Any layout tables left by the previous size are dropped, so that Layout writes the new page.
    for (const char* t : {"Cf1frm", "Cf1frm1", "Cf1frm2"})
      if (setup_->TableExists(S(t))) setup_->DropTable(S(t));
    // Width 11 is over 8.5 inches and gives landscape; width 8.5 gives portrait.
    Layout({length, width, 1, 0, 1}, {Row("01", "H", 0.1, 1)});
    auto doc = Document("1");
    ASSERT_TRUE(doc->Build());
    EXPECT_EQ(doc->Report().Orientation(), orientation);
    EXPECT_NEAR(doc->Report().PageSize().width(), Inches(width), 0.01);
  }
}

// Twelve lines, five to a page: the paper layout prints the total in the
// footer of the page that ends the order, the e-mail layout on every page.
TEST_P(OrderDocumentTest, TheTotalEndsTheOrderOnPaperAndPagesCountFromOne) {
  QList<TLine> lines;
  // Twelve lines of 1 at 2.00 make a 24.00 order that fills three pages at five lines each.
  for (int i = 0; i < 12; ++i) lines << TLine{"L01", "P1", "Bolts", 1, 2, "2"};
  AddOrder("3", "ACME", "1", lines);
  const TLayoutPage page{2, 8.5, 0.5, 0, 0.5};
  const std::vector<TLayoutRow> rows{Row("45", "H", 0.1, 1), Row("22", "D", 0, 0.5), Row("13", "F", 0.1, 5)};
  Layout(page, rows);
  Layout(page, rows, true);
  for (const bool mail : {false, true}) {
    SCOPED_TRACE(mail);
    const std::vector<TReportPage> pages = Pages("3", mail);
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
      const auto number = TextsOf(pages[p], S("Item1"));
      ASSERT_EQ(number.size(), 1u);
      EXPECT_EQ(number[0]->text, QString::number(p + 1));
      const auto total = TextsOf(pages[p], S("Item3"));
      // On paper only page 3, the page that ends the order, carries the total; the e-mail layout
      // prints it on all three pages.
      EXPECT_EQ(total.size(), mail || p == 2 ? 1u : 0u) << "page " << p + 1;
      if (!total.empty()) {
        EXPECT_TRUE(total[0]->text.contains(S("24.00")));
      }
    }
  }
}

// A line's description and unit: the supplier's second language for a
// stocked product, the line's own text otherwise; a text line prints its
// description only; no lookup leaves a value of the line before.
TEST_P(OrderDocumentTest, LinesPrintTheirDescriptionUnitAndFigures) {
  // P1 is given a second-language description and P2 one too, but P2's lines are "N" and "R"
  // lines, which keep their own text.
  Sql(S("UPDATE ivprod SET ivprod_desc_2 = 'Boulons' WHERE ivprod_item_code = 'P1'"));
  Sql(S("UPDATE ivprod SET ivprod_desc_2 = 'Reparation' WHERE ivprod_item_code = 'P2'"));
  AddOrder("4", "ACME", "1",
           {{"L01", "P1", "Bolts", 2, 2.5, "5"},
            {"L09", "GONE", "Old part", 1, 1, "1"},
            {"", "", "Deliver before noon", 0, 0, "0"},
            {"N", "P2", "Custom part", 1, 4, "4"},
            {"R", "P2", "Repair", 1, 3, "3"}});
  Layout(kLetter, {Row("24", "D", 0, 0.5), Row("44", "D", 0, 3), Row("25", "D", 0, 4), Row("26", "D", 0, 5),
                   Row("43", "D", 0, 6), Row("52", "D", 0, 7), Row("48", "D", 0, 7.5)});
  struct Case {
    const char* language;
    std::vector<QString> descriptions, units;
  } cases[] = {
      {"2", {"Boulons", "Old part", "Deliver before noon", "Custom part", "Repair"}, {"EA"}},
      {"1", {"Bolts", "Old part", "Deliver before noon", "Custom part", "Repair"}, {"EA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Setting the supplier's language to 2 picks ivprod_desc_2 for P1; language 1 gives "Bolts".
    Sql(S("UPDATE sup SET sup_language = '%1' WHERE sup_code = 'ACME'").arg(S(c.language)));
    const std::vector<TReportPage> pages = Pages("4");
    ASSERT_EQ(pages.size(), 1u);
    std::vector<QString> descriptions, units;
    for (const TPageText* t : TextsOf(pages[0], S("Item1"))) descriptions.push_back(t->text);
    for (const TPageText* t : TextsOf(pages[0], S("Item2"))) units.push_back(t->text);
    EXPECT_EQ(descriptions, c.descriptions);
    EXPECT_EQ(units, c.units);  // the line of a product gone prints none
    // Quantity, price, total, date and discount: four lines of figures,
    // none on the text line (the third row).
    for (const char* item : {"Item3", "Item4", "Item5", "Item6"}) {
      SCOPED_TRACE(item);
      const auto figures = TextsOf(pages[0], S(item));
      ASSERT_EQ(figures.size(), 4u);
      // The third description is the text line, and no figure may share its top edge.
      const double textLineTop = TextsOf(pages[0], S("Item1"))[2]->box.top();
      for (const TPageText* f : figures) EXPECT_NE(f->box.top(), textLineTop);
    }
  }
}

TEST_P(OrderDocumentTest, TheShipToFaxIsTheClientsAndNoneForTheCompany) {
  Sql(S("UPDATE cli SET cli_fax = '555-0199' WHERE cli_code = 'HARBOR'"));
  AddOrder("5", "ACME", "HARBOR", {{"L01", "P1", "Bolts", 1, 1, "1"}});
  AddOrder("6", "ACME", "1", {{"L01", "P1", "Bolts", 1, 1, "1"}});
  Layout(kLetter, {Row("49", "H", 0.2, 1), Row("01", "H", 0.4, 1)});
  struct Case {
    const char *order, *fax;
  };
  // Order "5" is built again after order "6" so that a fax carried over from an earlier build
  // would show.
  for (const Case& c : {Case{"5", "555-0199"}, Case{"6", nullptr}, Case{"5", "555-0199"}}) {
    SCOPED_TRACE(c.order);
    const std::vector<TReportPage> pages = Pages(c.order);
    ASSERT_EQ(pages.size(), 1u);
    const auto fax = TextsOf(pages[0], S("Item1"));
    ASSERT_EQ(fax.size(), c.fax ? 1u : 0u);
    if (c.fax) {
      EXPECT_EQ(fax[0]->text, S(c.fax));
    }
  }
}

// What a document lacks is named, and nothing is built.
TEST_P(OrderDocumentTest, AMissingLayoutTableListFileOrPictureIsNamed) {
  AddOrder("1", "ACME", "1", {{"L01", "P1", "Bolts", 1, 1, "1"}});
  const QString list = OrderLogoListFile(setup_->Folder());
  // The layout problem is reported before the logo problem. A list file that is missing, empty or
  // names something that is not a picture names the list file, while a missing picture names the
  // picture's own path.
  struct Case {
    const char* listLine;  // null: no list file
    bool layout;
    TOrderDocumentStart::TProblem problem;
    QString what;
  } cases[] = {
      {nullptr, false, TOrderDocumentStart::NoLayout, S("Cf1frm")},
      {nullptr, true, TOrderDocumentStart::NoLogo, list},
      {"\n", true, TOrderDocumentStart::NoLogo, list},
      {"missing.png,Logo\n", true, TOrderDocumentStart::NoLogo, setup_->Folder() + S("/missing.png")},
      {"cffrmI.dat\n", true, TOrderDocumentStart::NoLogo, list},  // not a picture
      {"logo.png\n", true, TOrderDocumentStart::None, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listLine ? c.listLine : "no list");
    // Each case starts with no list file. The layout tables, once written, remain for the later
    // cases.
    QFile::remove(list);
    if (c.listLine) WriteLogo(c.listLine);
    if (c.layout && !setup_->TableExists(S("Cf1frm"))) Layout(kLetter, {Row("~", "H", 0.1, 1), Row("01", "H", 0.5, 1)});
    auto doc = Document("1");
    const TOrderDocumentStart start = doc->Build();
    EXPECT_EQ(start.Problem, c.problem);
    EXPECT_EQ(start.What, c.what);
  }
  // Failed builds add no order.
  EXPECT_EQ(Count("cfhdr"), 1);
}

class OrderPrintTest : public OrderDocumentTest {
 protected:
  void SetUp() override {
    OrderDocumentTest::SetUp();
    // When the base setup failed there is no setup database, and the order and layouts are
    // skipped.
    if (!setup_) return;
    settings_ = std::make_unique<TSettingsStore>(files_.filePath(S("settings.ini")));
    AddOrder("8", "ACME", "1", {{"L01", "P1", "Bolts", 2, 2.5, "5"}, {"L01", "P2", "Nuts", 3, 5, "15"}});
    Layout(kLetter, {Row("01", "H", 0.3, 1), Row("15", "H", 0.5, 1), Row("24", "D", 0, 1), Row("43", "D", 0, 6),
                     Row("13", "F", 0.2, 6)});
    // The e-mail layout needs only the order number row.
    Layout(kLetter, {Row("01", "H", 0.3, 1)}, true);
  }
  std::unique_ptr<TOrderPrinter> Printer(const QString& sessionPrinter = S("0")) {
    root_db_ = std::make_unique<Database>(config_, root_);
    TOrderPrintSession session;
    session.CompanyCode = 1;
    session.CompanyFolder = setup_->Folder();
    session.SessionPrinter = sessionPrinter;
    auto printer = std::make_unique<TOrderPrinter>(*setup_, *root_db_, *settings_, session);
    // Print copies are recorded by printer index instead of being sent to a device. Mailing
    // records the file name and always reports Sent.
    printer->PrintCopy = [this](TReport&, int index, QString*) {
      printedOn_ << index;
      return true;
    };
    printer->MailStep = [this](TReport&, const TOrderMail& mail) {
      mailed_ << QFileInfo(mail.FileName).fileName();
      return TOrderMailResult{TOrderMailResult::Sent, {}, {}, {}};
    };
    return printer;
  }

  QTemporaryDir files_;
  std::unique_ptr<TSettingsStore> settings_;
  QList<int> printedOn_;
  QStringList mailed_;
};

// One paper copy is printed only when the mail host is set, the supplier takes orders by mail and
// its address is not blank; otherwise all 3 requested copies print and nothing is mailed. The
// mailed file is named "cf8" after the order.
TEST_P(OrderPrintTest, ASupplierMailedGetsOnePaperCopy) {
  struct Case {
    const char* host;  // the mail settings' host (user and return set)
    bool takesMail;
    const char* address;
    int copies;  // printed of 3
  } cases[] = {
      {"mail.example.com", true, "orders@acme.example", 1},
      {"", true, "orders@acme.example", 3},
      {"mail.example.com", false, "orders@acme.example", 3},
      {"mail.example.com", true, " ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << " " << c.takesMail << " '" << c.address << "'");
    settings_->WriteStrings(S("Settings"), {{S("Email User"), S("buyer")},
                                            {S("Email Host"), S(c.host)},
                                            {S("Email Return"), S("buyer@example.com")}});
    {
      Table sup(*setup_, S("sup"));
      sup.Open();
      ASSERT_TRUE(sup.FindKey({S("ACME")}));
      sup.Edit();
      sup.FieldByName(S("Sup_email")).SetAsString(S(c.address));
      sup.FieldByName(S("Sup_email_po")).SetAsBoolean(c.takesMail);
      sup.Post();
    }
    printedOn_.clear();
    mailed_.clear();
    const TOrderPrintResult result = Printer()->Print(S("8"), 3);
    EXPECT_TRUE(result.Printed);
    EXPECT_EQ(result.Copies, c.copies);
    EXPECT_EQ(printedOn_.size(), c.copies);
    EXPECT_EQ(mailed_, c.copies == 1 ? QStringList{S("cf8")} : QStringList());
  }
}

TEST_P(OrderPrintTest, APrinterNamedButNotInstalledGivesTheSessionsPrinter) {
  settings_->WriteString(S("Settings"), S("POPrinter"), S("No Such Printer 9000"));
  for (const char* session : {"0", "x"}) {
    printedOn_.clear();
    // The settings name a printer that does not exist, so the choice falls back to what
    // ChooseReportPrinter gives for no printer and this session's value.
    ASSERT_TRUE(Printer(S(session))->Print(S("8"), 1).Printed);
    EXPECT_EQ(printedOn_, QList<int>{ChooseReportPrinter(QString(), S(session))}) << session;
  }
}

TEST_P(OrderPrintTest, AFailedCopyIsReportedAndTheRestNotPrinted) {
  auto printer = Printer();
  int tries = 0;
  printer->PrintCopy = [&](TReport&, int, QString* error) {
    *error = S("no printer");
    // The first copy fails, so Print stops after one try and reports that copy's error.
    return ++tries > 1;
  };
  const TOrderPrintResult result = printer->Print(S("8"), 3);
  EXPECT_FALSE(result.Printed);
  EXPECT_EQ(result.PrintError, S("no printer"));
  EXPECT_EQ(tries, 1);
}

TEST_P(OrderPrintTest, TheDocumentReadsBackFromItsPdf) {
  const QString pdf = files_.filePath(S("order.pdf"));
  auto printer = Printer();
  // Each copy is exported to a PDF instead of printed, so the document can be read back as text.
  printer->PrintCopy = [&](TReport& report, int, QString* error) { return ExportReportPdf(report, pdf, error); };
  const TOrderPrintResult result = printer->Print(S("8"), 1);
  ASSERT_TRUE(result.Printed) << result.PrintError.toStdString();
  QProcess text;
  text.start(S("pdftotext"), {S("-layout"), pdf, S("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  // "20.00" is the order total, 5.00 + 15.00.
  for (const char* expected : {"8", "Acme Supplies", "Bolts", "Nuts", "15.00", "20.00"})
    EXPECT_TRUE(out.contains(S(expected))) << expected << " in " << out.toStdString();
}

// Printing holds no record: another station edits the order while a copy
// prints.
TEST_P(OrderPrintTest, AnotherStationEditsTheOrderWhileItPrints) {
  auto printer = Printer();
  bool edited = false;
  printer->PrintCopy = [&](TReport&, int, QString*) {
    // A second session edits the order's header while the copy is printing, and the post must
    // succeed.
    auto other = Session();
    Table cfhdr(*other, S("cfhdr"));
    cfhdr.Open();
    EXPECT_TRUE(cfhdr.FindKey({S("2"), S("8")}));
    cfhdr.Edit();
    cfhdr.FieldByName(S("Cfhdr_ship_via")).SetAsString(S("Courier"));
    cfhdr.Post();
    edited = true;
    return true;
  };
  EXPECT_TRUE(printer->Print(S("8"), 1).Printed);
  EXPECT_TRUE(edited);
}

// The module's language table holds the code lists as designed, in both
// languages: the names of fields and sources do not change with the
// language.
TEST(OrderDocumentCodes, TheLanguageTableHoldsTheCodeListsAsDesigned) {
  QFile file(QStringLiteral(HB_LANGUAGES) + S("/poentry.lang"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const TLanguageSource source = ParseLanguageSource(QString::fromUtf8(file.readAll()), file.fileName());
  // The field and source name lists must be identical in English and French, and both must match
  // the code's lists.
  for (const TLanguageRows* rows : {&source.English, &source.French}) {
    const TLangRow* fields = rows->Find(S("poentry_qrfrm1"), S("FieldNames"));
    const TLangRow* sources = rows->Find(S("poentry_qrfrm1"), S("SourceNames"));
    ASSERT_TRUE(fields && sources);
    EXPECT_EQ(fields->Lines, OrderLayoutFieldNames());
    EXPECT_EQ(sources->Lines, OrderLayoutSourceNames());
  }
  // The layout field list has 53 entries.
  EXPECT_EQ(OrderLayoutFieldNames().size(), 53);
}

HB_DB_TEST_SUITE(OrderDocumentTest);
HB_DB_TEST_SUITE(OrderPrintTest);

}  // namespace
