// The list of orders to receive: the range check as a table of cases; the
// selection's filters, display rules, conversions and sums on a small
// fixture (both backends); the three reports through the page model; and
// the plug-in through the loader (the currency items, reversed ranges,
// Export answered OK or Cancel, French captions).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"
#include "purchasing/openpolist/openpolist_qrfrm.h"
#include "runtime/books/company_tables.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_layout.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/test_support.h"

namespace {

// One supplier row: the code is written as both Sup_code and, prefixed with "Name of ", as
// Sup_name, and the currency goes to Sup_currency as an integer.
struct TSupplier {
  const char* code;
  int currency;
};

// Header figures are kept as text so that C parses them straight into Currency values rather than
// going through a double.
struct TOrder {
  const char* number;
  const char* supplier;
  int store;
  const char* total;
  const char* totalReceived;
};

// Quantities and price are written as floats and the line total as parsed Currency; empty line and
// item codes with quantity 0 make the comment line of order "9".
struct TLine {
  const char* order;
  const char* line;
  const char* item;
  const char* desc;
  double ordered, received, price;
  const char* total;
};

// Parses Latin-1 text into a Currency so that fixture money values such as "17.5" are exact.
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Suppliers HOME1 (home currency), CUR1 and CUR2; GONE is not on file.
//  "5"   CUR1, a non-stock line without codes (1 at 7.50) and a line
//        received in full;
//  "9"   HOME1, bolts (10 ordered, 4 received at 10.00), a non-stock line
//        "N"/"X1" (2 at 5.00) and a comment line of quantity 0;
//  "10"  CUR2, nuts (5 at 10.00);
//  "12"  HOME1, received in full by its header, one line still open;
//  "100" GONE, store 2, bolts (3 ordered, 1 received at 10.00).
void CreateOrdersFixture(Database& db) {
  // GONE is never appended, so order "100" names a supplier that has no row in sup.
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  for (const TSupplier& s : {TSupplier{"HOME1", 0}, TSupplier{"CUR1", 1}, TSupplier{"CUR2", 2}}) {
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QString::fromLatin1(s.code));
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("Name of ") + QString::fromLatin1(s.code));
    sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(s.currency);
    sup.Post();
  }
  Table ivprod(db, QStringLiteral("ivprod"));
  ivprod.Open();
  // Only B100 and N100 have product rows; line "N"/"X1" of order "9" has none.
  for (auto [line, item, desc] : {std::tuple{"BOL", "B100", "Bolts"}, std::tuple{"NUT", "N100", "Nuts"}}) {
    ivprod.Append();
    ivprod.FieldByName(QStringLiteral("Ivprod_line_code")).SetAsString(QString::fromLatin1(line));
    ivprod.FieldByName(QStringLiteral("Ivprod_item_code")).SetAsString(QString::fromLatin1(item));
    ivprod.FieldByName(QStringLiteral("Ivprod_desc_1")).SetAsString(QString::fromLatin1(desc));
    ivprod.Post();
  }
  Table ivmag(db, QStringLiteral("ivmag"));
  ivmag.Open();
  // Both stores exist so that order "100" on store 2 refers to a store that is on file.
  for (int store : {1, 2}) {
    ivmag.Append();
    ivmag.FieldByName(QStringLiteral("Ivmag_store_number")).SetAsInteger(store);
    ivmag.Post();
  }
  Table cfhdr(db, QStringLiteral("cfhdr"));
  cfhdr.Open();
  // Header totals equal the sums of their lines: order "9" is 100 + 10 + 0 = 110, and its 40
  // received is 4 bolts at 10.00. Order "12" has 20 received against its 20 total while its only
  // line has 0 received.
  for (const TOrder& o : {TOrder{"5", "CUR1", 1, "17.5", "10"}, TOrder{"9", "HOME1", 1, "110", "40"},
                          TOrder{"10", "CUR2", 1, "50", "0"}, TOrder{"12", "HOME1", 1, "20", "20"},
                          TOrder{"100", "GONE", 2, "30", "10"}}) {
    cfhdr.Append();
    cfhdr.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QStringLiteral("2"));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(QString::fromLatin1(o.number));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_supplier")).SetAsString(QString::fromLatin1(o.supplier));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_date")).SetAsDate(QDate(2026, 3, 1));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_store")).SetAsInteger(o.store);
    cfhdr.FieldByName(QStringLiteral("Cfhdr_total")).SetAsCurrency(C(o.total));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_total_received")).SetAsCurrency(C(o.totalReceived));
    cfhdr.Post();
  }
  Table cfdet(db, QStringLiteral("cfdet"));
  cfdet.Open();
  // Each line total is ordered × price, for example 10 × 10 = 100 for the bolts of order "9".
  for (const TLine& l : {TLine{"5", "", "", "Freight", 1, 0, 7.5, "7.5"}, TLine{"5", "BOL", "B100", "", 1, 1, 10, "10"},
                         TLine{"9", "BOL", "B100", "", 10, 4, 10, "100"}, TLine{"9", "N", "X1", "Gloves", 2, 0, 5, "10"},
                         TLine{"9", "", "", "Deliver before noon", 0, 0, 0, "0"},
                         TLine{"10", "NUT", "N100", "", 5, 0, 10, "50"}, TLine{"12", "NUT", "N100", "", 2, 0, 10, "20"},
                         TLine{"100", "BOL", "B100", "", 3, 1, 10, "30"}}) {
    cfdet.Append();
    cfdet.FieldByName(QStringLiteral("Cfdet_doc")).SetAsString(QStringLiteral("2"));
    cfdet.FieldByName(QStringLiteral("Cfdet_order_number")).SetAsString(QString::fromLatin1(l.order));
    cfdet.FieldByName(QStringLiteral("Cfdet_line_code")).SetAsString(QString::fromLatin1(l.line));
    cfdet.FieldByName(QStringLiteral("Cfdet_item_code")).SetAsString(QString::fromLatin1(l.item));
    cfdet.FieldByName(QStringLiteral("Cfdet_desc")).SetAsString(QString::fromLatin1(l.desc));
    cfdet.FieldByName(QStringLiteral("Cfdet_qty_order")).SetAsFloat(l.ordered);
    cfdet.FieldByName(QStringLiteral("Cfdet_qty_received")).SetAsFloat(l.received);
    cfdet.FieldByName(QStringLiteral("Cfdet_price")).SetAsFloat(l.price);
    cfdet.FieldByName(QStringLiteral("Cfdet_total")).SetAsCurrency(C(l.total));
    cfdet.Post();
  }
}

// Cases are checked in the order supplier, line code, item code, order number, and the first
// reversed pair is the one returned. A From with an empty To counts as reversed, while an empty
// From never does. Order numbers compare as numbers when both are numeric ("5" before "12").
// Otherwise they compare byte by byte, so "A5" sorts after "A12" because '5' > '1'.
TEST(OpenOrderRangesTest, FirstReversedRangeInCheckOrder) {
  struct TCase {
    const char* what;
    TOpenOrderOptions options;
    TOpenOrderRange reversed;
  };
  // Builds one case's options by applying a setter lambda to default-constructed options.
  const auto with = [](auto set) {
    TOpenOrderOptions o;
    set(o);
    return o;
  };
  const TCase cases[] = {
      {"supplier B to an empty To", with([](auto& o) { o.FromSupplier = "B"; }), TOpenOrderRange::Supplier},
      {"an empty From to B", with([](auto& o) { o.ToSupplier = "B"; }), TOpenOrderRange::None},
      {"the supplier before the order",
       with([](auto& o) { o.FromSupplier = "B", o.ToSupplier = "A", o.FromOrder = "12", o.ToOrder = "5"; }),
       TOpenOrderRange::Supplier},
      {"line codes in byte order", with([](auto& o) { o.FromLine = "b", o.ToLine = "B"; }), TOpenOrderRange::LineCode},
      {"item B to an empty To", with([](auto& o) { o.FromItem = "B"; }), TOpenOrderRange::ItemCode},
      {"order numbers as numbers", with([](auto& o) { o.FromOrder = "5", o.ToOrder = "12"; }), TOpenOrderRange::None},
      {"order numbers reversed as numbers", with([](auto& o) { o.FromOrder = "12", o.ToOrder = "5"; }),
       TOpenOrderRange::OrderNumber},
      {"other order numbers in byte order", with([](auto& o) { o.FromOrder = "A5", o.ToOrder = "A12"; }),
       TOpenOrderRange::OrderNumber},
      {"an order From to an empty To", with([](auto& o) { o.FromOrder = "5"; }), TOpenOrderRange::OrderNumber},
  };
  // The case text labels each failure, because every case runs inside a single test.
  for (const TCase& c : cases) EXPECT_EQ(ReversedRange(c.options), c.reversed) << c.what;
}

class OpenOrderSelectionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base setup has stopped the test case, the fixture tables are not created.
    if (TestCaseStopped()) return;
    CreateCompanyTables(*db_);
    CreateOrdersFixture(*db_);
    // The conversion case's expected figures fit amount × source rate ÷ target rate with these
    // rates, taken by currency number. For example, 7.50 of CUR1 into currency 2 is 7.50 × 1.5 ÷
    // 1.25 = 9.
    SetRates(1.0, 1.5, 1.25, 0.8, 4.0);
  }
};

// The printed lines: "group break, order, line, item, description", and
// the figures when the line prints them.
QStringList Lines(Database& db, TOpenOrderOptions o) {
  // Start must come before Next, and Next returns null once the list is exhausted. A '*' marks a
  // line that opens a group. Figures are added only when the line prints them, with '-' for an
  // empty price or total.
  TOpenOrderSelection selection(db, std::move(o));
  selection.Start();
  QStringList lines;
  while (const TOpenOrderLine* l = selection.Next()) {
    QStringList parts{(l->NewGroup ? "*" : "") + l->OrderNumber, l->LineCode + "/" + l->ItemCode};
    if (!l->Description.isEmpty()) parts << l->Description;
    if (l->Figures) parts << (l->Price ? l->Price->ToString() : "-") << (l->Total ? l->Total->ToString() : "-");
    lines << parts.join(QLatin1Char(' '));
  }
  return lines;
}

// Default options except for the arrangement, which is the starting point of each case.
TOpenOrderOptions Arranged(TOpenOrderArrangement a) {
  TOpenOrderOptions o;
  o.Arrangement = a;
  return o;
}

TEST_P(OpenOrderSelectionTest, ArrangementsFiltersAndDisplayRules) {
  using A = TOpenOrderArrangement;
  struct TCase {
    const char* what;
    A arrangement;
    std::function<void(TOpenOrderOptions&)> set;
    QStringList lines;
  };
  const auto none = [](TOpenOrderOptions&) {};
  // In the product arrangement, the bolts of orders "100" and "9" form one group, so only the
  // first of them carries '*'. Order "12" shows up in this arrangement alone.
  const TCase cases[] = {
      // "12" is received in full by its header: only by product; non-stock
      // lines print n/ns/Non-Stock; the comment line and the line received
      // in full are left out.
      {"by product", A::ByProduct, none,
       {"*5 n/ns Non-Stock 7.5 7.5", "*100 BOL/B100 Bolts 10 30", "9 BOL/B100 Bolts 10 100", "*9 n/ns Non-Stock 5 10",
        "*10 NUT/N100 Nuts 10 50", "12 NUT/N100 Nuts 10 20"}},
      {"by supplier", A::BySupplier, none,
       {"*5 n/ns 7.5 7.5", "*10 NUT/N100 10 50", "*100 BOL/B100 10 30", "*9 BOL/B100 10 100", "9 n/ns 5 10"}},
      // Text order of the numbers; the comment line prints as text.
      {"by purchase order", A::ByOrder, none,
       {"*10 NUT/N100 Nuts 10 50", "*100 BOL/B100 Bolts 10 30", "*5 / Freight 7.5 7.5", "*9 BOL/B100 Bolts 10 100",
        "9 N/X1 Gloves 5 10", "9 / Deliver before noon"}},
      {"order numbers 5 to 12 hold 9, not 100", A::ByProduct,
       [](TOpenOrderOptions& o) { o.FromOrder = "5", o.ToOrder = "12"; },
       {"*5 n/ns Non-Stock 7.5 7.5", "*9 BOL/B100 Bolts 10 100", "*9 n/ns Non-Stock 5 10", "*10 NUT/N100 Nuts 10 50",
        "12 NUT/N100 Nuts 10 20"}},
      {"a From line code drops the lines without one", A::BySupplier, [](TOpenOrderOptions& o) { o.FromLine = "A", o.ToLine = "ZZZ"; },
       {"*10 NUT/N100 10 50", "*100 BOL/B100 10 30", "*9 BOL/B100 10 100", "9 n/ns 5 10"}},
      {"item codes N100 to X1", A::ByOrder, [](TOpenOrderOptions& o) { o.FromItem = "N100", o.ToItem = "X1"; },
       {"*10 NUT/N100 Nuts 10 50", "*9 N/X1 Gloves 5 10"}},
      {"suppliers GONE to HOME1", A::BySupplier,
       [](TOpenOrderOptions& o) { o.FromSupplier = "GONE", o.ToSupplier = "HOME1"; },
       {"*100 BOL/B100 10 30", "*9 BOL/B100 10 100", "9 n/ns 5 10"}},
      {"store 2", A::ByProduct, [](TOpenOrderOptions& o) { o.Store = 2; }, {"*100 BOL/B100 Bolts 10 30"}},
      {"a store that names nothing", A::ByOrder, [](TOpenOrderOptions& o) { o.Store = 99; }, {}},
      {"a code that names nothing", A::ByProduct, [](TOpenOrderOptions& o) { o.FromSupplier = o.ToSupplier = "NOBODY"; },
       {}},
      {"a reversed range", A::ByProduct, [](TOpenOrderOptions& o) { o.FromSupplier = "B"; }, {}},
      // "Default": the home currency's suppliers, and a supplier gone.
      {"the home currency", A::BySupplier, [](TOpenOrderOptions& o) { o.PrintCurrency = 0; },
       {"*100 BOL/B100 10 30", "*9 BOL/B100 10 100", "9 n/ns 5 10"}},
      {"currency 2, and a supplier gone", A::ByProduct, [](TOpenOrderOptions& o) { o.PrintCurrency = 2; },
       {"*100 BOL/B100 Bolts 10 30", "*10 NUT/N100 Nuts 10 50"}},
      // Into currency 2 at 1.25: 10.00 of the home currency is 8.00; a
      // supplier gone leaves price and total empty.
      {"converted to currency 2", A::BySupplier, [](TOpenOrderOptions& o) { o.ConvertTarget = 3; },
       {"*5 n/ns 9 9", "*10 NUT/N100 10 50", "*100 BOL/B100 - -", "*9 BOL/B100 8 80", "9 n/ns 4 8"}},
  };
  // Each case starts from defaults with its arrangement and then applies its setter. Both listings
  // are joined with '|' so that a mismatch shows the whole list in one message.
  for (const TCase& c : cases) {
    TOpenOrderOptions o = Arranged(c.arrangement);
    c.set(o);
    EXPECT_EQ(Lines(*db_, o).join(QLatin1Char('|')).toStdString(), c.lines.join(QLatin1Char('|')).toStdString())
        << c.what;
  }
}

// With conversion to currency 2, TotalReceived stays in the supplier's figures: the bolts of order
// "9" show 40 (4 × 10.00), not 32. ToReceive is ordered minus received, for example 10 − 4 = 6.
TEST_P(OpenOrderSelectionTest, TotalReceivedIsNeverConverted) {
  TOpenOrderOptions o = Arranged(TOpenOrderArrangement::BySupplier);
  o.ConvertTarget = 3;
  TOpenOrderSelection selection(*db_, o);
  selection.Start();
  QStringList received;
  while (const TOpenOrderLine* l = selection.Next())
    received << QStringLiteral("%1 %2 %3").arg(l->OrderNumber, l->TotalReceived.ToString()).arg(l->ToReceive);
  EXPECT_EQ(received, (QStringList{"5 0 1", "10 0 5", "100 10 2", "9 40 6", "9 0 2"}));
  // The list total of received amounts is 0 + 0 + 10 + 40 + 0 = 50.
  EXPECT_EQ(selection.Totals().Value(kSumTotalReceived).value<Currency>(), C("50"));
}

// The sums of every group and of the list, in the order received,
// ordered, total, total received, to receive.
QStringList Sums(const TOpenOrderSums& s) {
  QStringList texts;
  // Sums are read by index up to kSumCount, so a sum that is added later joins the comparison.
  for (int k = 0; k < kSumCount; ++k) texts << s.Sums[k].ToString();
  return texts;
}

// The product arrangement includes order "12", which is why its list totals exceed the other
// arrangements by one order of 2 at 10.00 (23 against 21 ordered). The bolts group adds orders
// "100" and "9": 5 received, 13 ordered, 130 total, 50 received, 8 to receive.
TEST_P(OpenOrderSelectionTest, GroupAndListSums) {
  struct TCase {
    TOpenOrderArrangement arrangement;
    QList<QStringList> groups;
    QStringList totals;
  };
  using A = TOpenOrderArrangement;
  const TCase cases[] = {
      {A::ByProduct,
       {{"0", "1", "7.5", "0", "1"}, {"5", "13", "130", "50", "8"}, {"0", "2", "10", "0", "2"}, {"0", "7", "70", "0", "7"}},
       {"5", "23", "217.5", "50", "18"}},
      {A::BySupplier,
       {{"0", "1", "7.5", "0", "1"}, {"0", "5", "50", "0", "5"}, {"1", "3", "30", "10", "2"}, {"4", "12", "110", "40", "8"}},
       {"5", "21", "197.5", "50", "16"}},
      // The comment line adds nothing.
      {A::ByOrder,
       {{"0", "5", "50", "0", "5"}, {"1", "3", "30", "10", "2"}, {"0", "1", "7.5", "0", "1"}, {"4", "12", "110", "40", "8"}},
       {"5", "21", "197.5", "50", "16"}},
  };
  for (const TCase& c : cases) {
    TOpenOrderSelection selection(*db_, Arranged(c.arrangement));
    selection.Start();
    QList<QStringList> groups;
    // Each line carries its group's running sums, so the copy taken from a group's last line holds
    // that group's totals. That copy is flushed when the next group opens or when the list ends.
    TOpenOrderSums last;
    bool any = false;
    while (const TOpenOrderLine* l = selection.Next()) {
      if (l->NewGroup && any) groups << Sums(last);
      last = l->GroupSums;
      any = true;
    }
    // Guarded so that an empty list yields no groups instead of one row of zeros.
    if (any) groups << Sums(last);
    EXPECT_EQ(groups, c.groups) << static_cast<int>(c.arrangement);
    EXPECT_EQ(Sums(selection.Totals()), c.totals) << static_cast<int>(c.arrangement);
    // AllValid checks every list total, including the ones that are compared as text above.
    EXPECT_TRUE(selection.Totals().AllValid());
  }
}

// The texts of the page model by item name, page after page.
QStringList Texts(const std::vector<TReportPage>& pages, const QString& item) {
  QStringList texts;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) texts << t.text;
  return texts;
}

TEST_P(OpenOrderSelectionTest, ReportsPrintTheGroupsAndTheirSums) {
  // The three report types print the product, supplier and order arrangements, in that order, and
  // are driven through their common TOrderReport base.
  Topenpolist_qrfrm byProduct;
  Topenpolist_qrfrm2 bySupplier;
  Topenpolist_qrfrm3 byOrder;
  std::vector<TReportPage> pages[3];
  int n = 0;
  for (TOpenOrderReport* report : {static_cast<TOpenOrderReport*>(&byProduct), static_cast<TOpenOrderReport*>(&bySupplier),
                                   static_cast<TOpenOrderReport*>(&byOrder)}) {
    report->SetHeader(QStringLiteral("1"), QStringLiteral("Robin User"));
    // The callback lays out the finished report into the slot of the current report; n is captured
    // by reference and advanced after each run.
    report->Run(*db_, TOpenOrderOptions{}, [&](TReport& r) { pages[n] = LayoutPages(r); });
    EXPECT_EQ(Texts(pages[n], QStringLiteral("CompanyLabel")), QStringList{"1"});
    EXPECT_EQ(Texts(pages[n], QStringLiteral("UserLabel")), QStringList{"Robin User"});
    EXPECT_EQ(Texts(pages[n], QStringLiteral("TitleLabel")), QStringList{"List of orders to receive"});
    ++n;
  }
  // One group footer label per group: four products, so four labels.
  EXPECT_EQ(Texts(pages[0], QStringLiteral("ProductTotalLabel")).size(), 4);
  EXPECT_EQ(Texts(pages[0], QStringLiteral("g_total")), (QStringList{"$7.50", "$130.00", "$10.00", "$70.00"}));
  // Quantities print with two decimals and no currency sign, while amounts print as "$7.50".
  EXPECT_EQ(Texts(pages[0], QStringLiteral("g_to_receive")), (QStringList{"1.00", "8.00", "2.00", "7.00"}));
  EXPECT_EQ(Texts(pages[0], QStringLiteral("TotalLabel")), QStringList{"TOTAL:"});
  EXPECT_EQ(Texts(pages[0], QStringLiteral("t_total")), QStringList{"$217.50"});
  // The description prints once per product group, not once per line.
  EXPECT_EQ(Texts(pages[0], QStringLiteral("desc")), (QStringList{"Non-Stock", "Bolts", "Non-Stock", "Nuts"}));

  EXPECT_EQ(Texts(pages[1], QStringLiteral("supplier")), (QStringList{"CUR1", "CUR2", "GONE", "HOME1"}));
  EXPECT_EQ(Texts(pages[1], QStringLiteral("SupplierTotalLabel")).size(), 4);
  EXPECT_EQ(Texts(pages[1], QStringLiteral("g_total")), (QStringList{"$7.50", "$50.00", "$30.00", "$110.00"}));
  EXPECT_EQ(Texts(pages[1], QStringLiteral("g_total_received")), (QStringList{"$0.00", "$0.00", "$10.00", "$40.00"}));
  EXPECT_EQ(Texts(pages[1], QStringLiteral("GrandTotalLabel")), QStringList{"GRAND TOTAL : "});
  EXPECT_EQ(Texts(pages[1], QStringLiteral("t_ordered")), QStringList{"21.00"});
  EXPECT_EQ(Texts(pages[1], QStringLiteral("t_total")), QStringList{"$197.50"});

  // "10" before "9"; the comment line's figures are blank.
  const QStringList orders = Texts(pages[2], QStringLiteral("order"));
  EXPECT_EQ(orders, (QStringList{"10", "100", "5", "9"}));
  EXPECT_EQ(Texts(pages[2], QStringLiteral("desc")).last(), QStringLiteral("Deliver before noon"));
  // Six lines print in the order arrangement, but the comment line leaves its quantity blank, so
  // five quantities appear.
  EXPECT_EQ(Texts(pages[2], QStringLiteral("ordered")).size(), 5);
  EXPECT_EQ(Texts(pages[2], QStringLiteral("OrderTotalLabel")).size(), 4);
  EXPECT_EQ(Texts(pages[2], QStringLiteral("g_total")), (QStringList{"$50.00", "$30.00", "$7.50", "$110.00"}));
  EXPECT_EQ(Texts(pages[2], QStringLiteral("t_total")), QStringList{"$197.50"});
}

HB_DB_TEST_SUITE(OpenOrderSelectionTest);

// Currency 1 has no name: the lists skip it and "Euro" stands for currency 2.
void CreateListCompany(Database& db) {
  CreatePayablesBooks(db);
  CreateOrdersFixture(db);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  // Names and rates are given for currencies 1 to 4. The empty first name makes currency 1 drop
  // out of both combo lists, and "Euro" becomes the second entry after "Default".
  SetCtrlCurrencies(ctrl, {"", "Euro", "Yen", ""}, {1.5, 1.25, 0.8, 4.0});
  ctrl.Post();
}

class OpenOrderModuleTest : public TModuleFormTest {
 protected:
  // Each test builds its company from CreateListCompany, with captions taken from the languages
  // folder.
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateListCompany); }

  // Answers the export dialog once it shows: a PDF file, or Cancel.
  static void AnswerExport(QWidget* owner, const QString& pdf) {
    // A repeating 20 ms timer waits for the dialog, which shows only once ExportButton is clicked;
    // that is why AnswerExport is called before ClickButton. The timer is a child of the form and
    // stops at the first visible export dialog.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pdf] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TExportDialog*>(w); d && d->isVisible()) {
          timer->stop();
          // An empty file name answers Cancel.
          if (pdf.isEmpty()) {
            d->CancelButton()->click();
            return;
          }
          d->SetFormat(TExportFormat::Pdf);
          d->SetFileName(pdf);
          d->ExportButton()->click();
        }
    });
    timer->start(20);
  }
};

// The currency items carry their numbers; the store is the first store;
// Export cancelled leaves the module open, Export done closes it, and the
// file holds the groups of the suppliers of "Euro" (currency 2) and of a
// supplier not on file only.
TEST_F(OpenOrderModuleTest, CurrenciesStoreAndExport) {
  const QString pdf = dir_.filePath(QStringLiteral("orders.pdf"));
  QStringList printItems, convertItems;
  QString store;
  bool openAfterCancel = false, openAfterExport = true;
  LaunchModule(QStringLiteral("openpolist"), link_, [&](TModuleMainForm* f) {
    // ComboBox2 holds the print currencies and ComboBox1 the conversion targets, as the item lists
    // checked below show.
    auto* print = f->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* convert = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < print->count(); ++i) printItems << print->itemText(i);
    for (int i = 0; i < convert->count(); ++i) convertItems << convert->itemText(i);
    store = EditText(f, "Store");
    // Clearing the store lifts the default store 1, so that order "100" on store 2 can reach the
    // export.
    f->findChild<QLineEdit*>(QStringLiteral("Store"))->clear();
    f->findChild<QRadioButton*>(QStringLiteral("BySupplier"))->setChecked(true);
    // Index 2 is "Euro", that is currency 2, so only CUR2 and the supplier not on file pass.
    print->setCurrentIndex(2);
    AnswerExport(f, QString());
    ClickButton(f, "ExportButton");
    // Read straight after the click returns, so that a cancelled export can be told apart from a
    // completed one.
    openAfterCancel = f->isVisible();
    AnswerExport(f, pdf);
    ClickButton(f, "ExportButton");
    openAfterExport = f->isVisible();
  });
  EXPECT_EQ(printItems, (QStringList{"All", "Default", "Euro", "Yen"}));
  EXPECT_EQ(convertItems, (QStringList{"No conversion", "Default", "Euro", "Yen"}));
  EXPECT_EQ(store, QStringLiteral("1"));
  EXPECT_TRUE(openAfterCancel);
  EXPECT_FALSE(openAfterExport);
  ASSERT_TRUE(QFile::exists(pdf));
  // The PDF is turned back into text so that its groups and labels can be searched.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("By supplier"))) << text.toStdString();
  // An order whose supplier is not on file passes the currency test.
  for (const char* kept : {"CUR2", "GONE"}) EXPECT_TRUE(text.contains(QString::fromLatin1(kept))) << kept;
  EXPECT_TRUE(text.contains(QStringLiteral("Supplier total"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("GRAND TOTAL"))) << text.toStdString();
  // HOME1 and CUR1 fail the currency test, so neither code may appear anywhere in the exported
  // text.
  for (const char* other : {"HOME1", "CUR1"}) EXPECT_FALSE(text.contains(QString::fromLatin1(other))) << other;
}

// A reversed range clears its pair and takes the focus to its From, the
// supplier's before the order's; nothing is exported.
TEST_F(OpenOrderModuleTest, ReversedRangesAreCleared) {
  QStringList after;
  bool open = false;
  LaunchModule(QStringLiteral("openpolist"), link_, [&](TModuleMainForm* f) {
    TypeInto(f, "FromSupplier", QStringLiteral("B"), "ToSupplier");
    TypeInto(f, "FromOrder", QStringLiteral("12"), "ToOrder");
    TypeInto(f, "ToOrder", QStringLiteral("5"), "Store");
    // Both the supplier and the order pairs are reversed, but only the supplier pair is cleared on
    // this click, because it is checked first; "12" and "5" stay.
    ClickButton(f, "ExportButton");
    after << EditText(f, "FromSupplier") + "|" + EditText(f, "ToSupplier") + "|" + EditText(f, "FromOrder") + "|" +
                 EditText(f, "ToOrder") + "|" + FocusedName();
    // "A5" to "A12" is reversed in byte order, so the preview button clears this pair too.
    TypeInto(f, "FromOrder", QStringLiteral("A5"), "ToOrder");
    TypeInto(f, "ToOrder", QStringLiteral("A12"), "Store");
    ClickButton(f, "Button2");
    after << EditText(f, "FromOrder") + "|" + EditText(f, "ToOrder") + "|" + FocusedName();
    open = f->isVisible();
  });
  EXPECT_EQ(after, (QStringList{"||12|5|FromSupplier", "||FromOrder"}));
  EXPECT_TRUE(open);
  // No export or preview was shown, because each click stopped at a reversed range.
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
}

TEST_F(OpenOrderModuleTest, FrenchCaptionsFromTheShippedTable) {
  // Language 2 with code "fr" makes the module take its captions from the French rows of the
  // shipped table.
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  QStringList captions;
  LaunchModule(QStringLiteral("openpolist"), link_, [&](TModuleMainForm* f) {
    for (const char* name : {"Label1", "Label7", "Label9"}) captions << f->findChild<QLabel*>(QLatin1String(name))->text();
    for (const char* name : {"Button1", "Button2", "ExportButton"})
      captions << f->findChild<QPushButton*>(QLatin1String(name))->text();
    captions << f->findChild<QRadioButton*>(QStringLiteral("ByOrder"))->text();
    captions << f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->itemText(0);
  });
  EXPECT_EQ(captions, (QStringList{"Du fournisseur", "Du bon de commande", "Magasin", "Imprimer", "Aperçu", "Exporter",
                                   "Numéro de commande", "Aucune conversion"}));
}

}  // namespace
