// The purchase statistics display's data module and chart state on both
// backends, without a window: the years, the filter, the shown values, the
// detail against the year before and the chart's values.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "purchasing/buystats/buystats_dm.h"
#include "purchasing/buystats/stats_chart.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "tests/purchasing/buystats/buystats_fixture.h"
#include "tests/runtime/db/db_fixture.h"

// Lets gtest print a QString in failure messages as quoted text instead of as an opaque object.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Operator indexes passed to Refresh, numbered 0 to 4 in this order, so kContaining is 4.
enum { kEq, kGt, kLt, kNe, kContaining };

// On an empty folder ArchivedYears returns nothing and creates the years file. Of the lines then
// written, only "1998" and "1999" count: "99", "1999x" and the blank line are skipped. The result
// lists the years in reverse file order.
TEST(BuystatsYears, OnlyFourDigitLinesTheLastReadFirstAndAMissingFileIsCreated) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("SastatYears"));
  EXPECT_EQ(Tbuystats_dm::ArchivedYears(dir.path()), QStringList());
  EXPECT_TRUE(QFile::exists(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("1998\n1999\n99\n1999x\n\n");
  f.close();
  EXPECT_EQ(Tbuystats_dm::ArchivedYears(dir.path()), (QStringList{QStringLiteral("1999"), QStringLiteral("1998")}));
}

TEST(BuystatsNames, TablesOfAYearAndTheYearBefore) {
  // An empty year names the current table, and a year is appended to the table's prefix.
  EXPECT_EQ(StatsTableName(TStatsKind::SupplierProducts, QString()), QStringLiteral("sastatsp"));
  EXPECT_EQ(StatsTableName(TStatsKind::StoreProducts, QStringLiteral("1999")), QStringLiteral("sastatmp1999"));
  // A short, suffixed, spaced, path-like or non-Latin-digit year must throw rather than form a
  // table name.
  for (const char* bad : {"99", "1999x", "19 9", "../x", "١٩٩٩"})
    EXPECT_THROW(StatsTableName(TStatsKind::Suppliers, QString::fromUtf8(bad)), Exception) << bad;
  // A given year yields the year before it whatever the date. An empty year takes the date's year
  // minus one, so mid-2002 gives "2001".
  EXPECT_EQ(PreviousStatsYear(QStringLiteral("1999"), QDate(2026, 1, 1)), QStringLiteral("1998"));
  EXPECT_EQ(PreviousStatsYear(QString(), QDate(2002, 6, 30)), QStringLiteral("2001"));
}

TEST(BuystatsFilterLists, EachEntryNamesTheFieldAtItsPosition) {
  struct C {
    TStatsKind kind;
    const char *first, *firstFr, *month1Field;
    int count;
  };
  // Each kind's key captions come first. The month columns follow position k: the twelve costs at
  // k+1..k+12, then the twelve quantities at k+13..k+24.
  for (const C& c : {C{TStatsKind::Suppliers, "Supplier", "Fournisseur", "Cost1", 25},
                     C{TStatsKind::Products, "Line code", "Ligne", "Cost1", 26},
                     C{TStatsKind::StoreProducts, "Store", "Magasin", "Cost1", 27},
                     C{TStatsKind::SupplierProducts, "Supplier", "Fournisseur", "Cost1", 27}}) {
    const QStringList en = StatsFilterCaptions(c.kind, 1), fr = StatsFilterCaptions(c.kind, 2);
    const QStringList fields = StatsFilterFields(c.kind);
    const int k = StatsKeyOffset(c.kind);
    ASSERT_EQ(en.size(), c.count);
    ASSERT_EQ(fields.size(), c.count);
    EXPECT_EQ(en[0], QLatin1String(c.first));
    EXPECT_EQ(fr[0], QString::fromUtf8(c.firstFr));
    EXPECT_EQ(en[k + 1], QStringLiteral("$ cost period 1"));
    EXPECT_EQ(fr[k + 13], QStringLiteral("Qté periode 1"));
    EXPECT_EQ(fields[k + 1], QLatin1String(c.month1Field));
    EXPECT_EQ(fields[k + 24], QStringLiteral("Qty12"));
  }
}

// Indexes 1, 5 to 10 are left at their default, so only the five set months are in play.
TEST(BuystatsChartPoints, EmptyAndZeroMonthsHaveNoBarAndAPieLeavesOutReturns) {
  TMonthValues v;
  v[0] = 5;
  v[2] = std::nullopt;  // empty
  v[3] = 0;
  v[4] = -2;  // a return
  v[11] = 1.5;
  auto labels = [](const QList<TStatsChartPoint>& points) {
    QStringList l;
    for (const TStatsChartPoint& p : points) l << p.Label;
    return l;
  };
  // Labels are 1-based month numbers. The bar chart keeps month 5's return of -2 but drops the
  // empty month 3 and the zero month 4. The pie chart also drops the return.
  EXPECT_EQ(labels(ChartPoints(v, TStatsChartType::Bar)), (QStringList{"1", "5", "12"}));
  EXPECT_EQ(labels(ChartPoints(v, TStatsChartType::Pie)), (QStringList{"1", "12"}));
  TStatsChartView view;
  // The chart type code depends on both ThreeD and Type, and the pie adds a legend.
  EXPECT_EQ(view.ChartType(), 1);
  view.ThreeD = true;
  EXPECT_EQ(view.ChartType(), 0);
  view.Type = TStatsChartType::Pie;
  EXPECT_EQ(view.ChartType(), 13);
  EXPECT_TRUE(view.Legend());
  view.ThreeD = false;
  EXPECT_EQ(view.ChartType(), 14);
}

// Opens a statistics module on the fixture company for each database test.
class BuystatsDmTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Without a database nothing is built, so dm_ stays null.
    if (!db_) return;
    CreateStatsCompany(*db_);
    dm_ = std::make_unique<Tbuystats_dm>(nullptr);
    // Setup runs last, after Connect, after every table is open and after TablesChanged has been
    // called.
    dm_->Connect(config_, dir_.path(), true);
    for (Table* t : dm_->Tables()) t->Open();
    dm_->TablesChanged();
    dm_->Setup();
  }
  void TearDown() override {
    // The module is destroyed before the database fixture is torn down. SelectCurrency(-1) undoes
    // a currency chosen inside a test.
    dm_.reset();
    SelectCurrency(-1);
    DbTest::TearDown();
  }

  Table* Of(TBuystatsTab tab) { return dm_->StatsTable(KindOfTab(tab)); }
  // A field of every row of the tab's table, top down, as its source shows it.
  QStringList Shown(TBuystatsTab tab, const char* field) {
    QStringList texts;
    Table* t = Of(tab);
    // A closed table, for example after a refused filter, shows as no rows.
    if (!t->Active()) return texts;
    TFieldBinding* b = dm_->Source(KindOfTab(tab))->Binding(QLatin1String(field));
    for (t->First(); !t->Eof(); t->Next()) texts << b->DisplayText();
    // Rewinds so that the first row is current again for later calls such as CurrentMonths.
    t->First();
    return texts;
  }
  // Moves the tab's table to the row whose first key field is `key`.
  void GoTo(TBuystatsTab tab, const QVariant& key, const QVariant& second = {}) {
    Table* t = Of(tab);
    for (t->First(); !t->Eof(); t->Next())
      if (t->Fields(0).Value() == key && (!second.isValid() || t->Fields(1).AsString() == second.toString())) return;
    ADD_FAILURE() << "no row " << key.toString().toStdString();
  }

  std::unique_ptr<Tbuystats_dm> dm_;
};

TEST_P(BuystatsDmTest, ShownValuesTotalsNamesAndTheNonStockItem) {
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "Supplier"), (QStringList{"ACME", "EURO"}));
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "name"), (QStringList{"Acme Supplies", "Euro Parts"}));
  // ACME's cost total is 100 + blank + 0 + 50 = 150, and its quantity total is 10 + 0 + 0 + 0 + 5
  // = 15.
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "totcost"), (QStringList{"150.00", "200.00"}));  // blank month 2 counts 0
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "totqty"), (QStringList{"15", "20"}));
  // The "ns "/"non-stock" row has no product record, yet it still gets a name, and that name
  // follows Language.
  EXPECT_EQ(Shown(TBuystatsTab::Products, "name"), (QStringList{"Bolts", "Non-stock item"}));
  dm_->Language = 2;
  dm_->SelectYear(QString());  // names read again
  EXPECT_EQ(Shown(TBuystatsTab::Products, "name"), (QStringList{"Bolts", "Item non-stock"}));
  EXPECT_EQ(Shown(TBuystatsTab::StoresProducts, "store_name"), (QStringList{"Main store", "North"}));
  EXPECT_EQ(Shown(TBuystatsTab::StoresProducts, "prod_name"), (QStringList{"Bolts", "Nuts"}));
  EXPECT_EQ(Shown(TBuystatsTab::SupplierProduct, "supname"), (QStringList{"Acme Supplies", "Acme Supplies", "Euro Parts"}));
  // After ShowTab the same sastatsp rows come ordered by product: L01/P1 for ACME, L01/P1 for
  // EURO, then L02/P2 for ACME.
  dm_->ShowTab(TBuystatsTab::ProductSupplier);
  EXPECT_EQ(Shown(TBuystatsTab::ProductSupplier, "Supplier"), (QStringList{"ACME", "EURO", "ACME"}));
  EXPECT_EQ(Shown(TBuystatsTab::ProductSupplier, "prod_name"), (QStringList{"Bolts", "Bolts", "Nuts"}));
}

TEST_P(BuystatsDmTest, TheDetailShowsTheSuppliersCurrencyAndTheGridNone) {
  GoTo(TBuystatsTab::Suppliers, QStringLiteral("EURO"));
  // EURO is the fixture's currency-2 supplier, so its detail uses that currency rather than the
  // home one.
  EXPECT_EQ(dm_->DetailCurrency(TBuystatsTab::Suppliers), 2);
  SelectCurrency(dm_->DetailCurrency(TBuystatsTab::Suppliers));
  const TStatsDetail d = dm_->CurrentDetail(TBuystatsTab::Suppliers);
  EXPECT_EQ(d.KeyLines, (QList<int>{0, 1}));
  EXPECT_EQ(d.Data, (QStringList{"EURO", "Euro Parts"}));
  EXPECT_TRUE(d.Costs[0].contains(QStringLiteral("€"))) << d.Costs[0].toStdString();
  EXPECT_TRUE(d.TotalCost.contains(QStringLiteral("€")));
  // EURO has only a month-1 amount, so month 2 is blank.
  EXPECT_EQ(d.Costs[1], QString());  // an empty month shows nothing
  dm_->ShowTab(TBuystatsTab::Suppliers);  // back to the grid
  // The grid's totals carry no currency sign, even while currency 2 is selected.
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "totcost"), (QStringList{"150.00", "200.00"}));
  // The store-product detail: its labels in the tab's order.
  const TStatsDetail s = dm_->CurrentDetail(TBuystatsTab::StoresProducts);
  EXPECT_EQ(s.KeyLines, (QList<int>{5, 1, 2, 3, 4}));
  EXPECT_EQ(s.Data, (QStringList{"1", "Main store", "L01", "P1", "Bolts"}));
}

TEST_P(BuystatsDmTest, AnArchivedYearAndTheYearBeforeIt) {
  // Selecting 1999 points all four kinds at their tables with the year appended.
  ASSERT_TRUE(dm_->SelectYear(QStringLiteral("1999")));
  for (auto [kind, name] : {std::pair{TStatsKind::Suppliers, "sastats1999"}, std::pair{TStatsKind::Products, "sastatp1999"},
                            std::pair{TStatsKind::StoreProducts, "sastatmp1999"},
                            std::pair{TStatsKind::SupplierProducts, "sastatsp1999"}})
    EXPECT_EQ(dm_->StatsTable(kind)->TableName(), QLatin1String(name));
  // Only ACME exists in sastats1999, with 11.
  EXPECT_EQ(Shown(TBuystatsTab::Suppliers, "totcost"), QStringList{"11.00"});
  Tbuystats_dm::TLastYearDetail last = dm_->LastYearDetail(TBuystatsTab::Suppliers);
  // The year before 1999 is 1998, and sastats1998 holds ACME with 9.
  EXPECT_EQ(last.Outcome, Tbuystats_dm::TLastYear::Shown);
  EXPECT_EQ(last.Detail.TotalCost, QStringLiteral("9.00"));
  last = dm_->LastYearDetail(TBuystatsTab::Products);  // no sastatp1998
  // The fixture never creates sastatp1998. The outcome still reports the year it looked for.
  EXPECT_EQ(last.Outcome, Tbuystats_dm::TLastYear::NoTable);
  EXPECT_EQ(last.Year, QStringLiteral("1998"));

  // The current year in 2002 reads 2001; a row it lacks is said so.
  dm_->Today = [] { return QDate(2002, 5, 1); };
  // The current year with Today in 2002 reads sastats2001, where ACME has 77.
  ASSERT_TRUE(dm_->SelectYear(QString()));
  last = dm_->LastYearDetail(TBuystatsTab::Suppliers);
  EXPECT_EQ(last.Outcome, Tbuystats_dm::TLastYear::Shown);
  EXPECT_EQ(last.Detail.TotalCost, QStringLiteral("77.00"));
  GoTo(TBuystatsTab::Suppliers, QStringLiteral("EURO"));
  // sastats2001 has no EURO row.
  EXPECT_EQ(dm_->LastYearDetail(TBuystatsTab::Suppliers).Outcome, Tbuystats_dm::TLastYear::NoRow);

  // A listed year whose tables are gone: empty grids, said once.
  EXPECT_FALSE(dm_->SelectYear(QStringLiteral("1990")));
  EXPECT_FALSE(dm_->HasCurrentRow(TBuystatsTab::Suppliers));
  EXPECT_EQ(dm_->CurrentDetail(TBuystatsTab::Suppliers).Data, QStringList());
}

TEST_P(BuystatsDmTest, TheFilterByPositionOperatorAndBoundValue) {
  struct C {
    TBuystatsTab tab;
    int column, op;
    const char* value;
    bool opened;
    const char* shown;  // the field listed
    QStringList rows;
  };
  // Expected rows come from the fixture. Cost1 > 150 keeps EURO's 200 and drops ACME's 100. A
  // quote-laden value is compared as plain text and matches nothing. A blank value keeps every
  // row. Store > 1 leaves North. Item P1 matches both ACME and EURO in sastatsp. No supplier
  // contains a literal "%".
  const C cases[] = {
      {TBuystatsTab::Suppliers, 0, kEq, "EURO", true, "Supplier", {"EURO"}},
      {TBuystatsTab::Suppliers, 0, kContaining, "CM", true, "Supplier", {"ACME"}},
      {TBuystatsTab::Suppliers, 0, kEq, "x' OR 1=1 --", true, "Supplier", {}},
      {TBuystatsTab::Suppliers, 1, kGt, "150", true, "Supplier", {"EURO"}},  // $ cost period 1
      {TBuystatsTab::Suppliers, 1, kEq, "abc", false, "Supplier", {}},       // text against money
      {TBuystatsTab::Suppliers, 0, kEq, " ", true, "Supplier", {"ACME", "EURO"}},
      {TBuystatsTab::Products, 1, kEq, "non-stock", true, "name", {"Non-stock item"}},  // "Item code"
      {TBuystatsTab::StoresProducts, 0, kGt, "1", true, "store_name", {"North"}},       // "Store"
      {TBuystatsTab::SupplierProduct, 2, kEq, "P1", true, "Supplier", {"ACME", "EURO"}},
      {TBuystatsTab::ProductSupplier, 1, kEq, "L02", true, "Supplier", {"ACME"}},  // "Line code"
      {TBuystatsTab::ProductSupplier, 0, kContaining, "%", true, "Supplier", {}},  // literal
  };
  for (const C& c : cases) {
    dm_->ShowTab(c.tab);
    // Text that cannot be compared with a money column makes Refresh return false and leaves no
    // rows.
    EXPECT_EQ(dm_->Refresh(c.column, c.op, QString::fromUtf8(c.value)), c.opened) << c.value;
    EXPECT_EQ(Shown(c.tab, c.shown), c.rows) << c.value;
  }
  // Refused, the grid stays empty until the next refresh.
  dm_->ShowTab(TBuystatsTab::Suppliers);
  EXPECT_FALSE(dm_->Refresh(1, kEq, QStringLiteral("abc")));
  EXPECT_FALSE(dm_->HasCurrentRow(TBuystatsTab::Suppliers));
  // An empty value refreshes without a filter and brings the rows back.
  EXPECT_TRUE(dm_->Refresh(0, kEq, QString()));
  EXPECT_TRUE(dm_->HasCurrentRow(TBuystatsTab::Suppliers));
}

TEST_P(BuystatsDmTest, MonthsOfTheRowAtTheTabsPositionsAndTotalsOverTheFilteredRows) {
  // Month 1 of the first row, and its quantity, on every tab.
  struct C {
    TBuystatsTab tab;
    double cost, qty;
  };
  // Each tab's first row: ACME has 100 and 10, L01/P1 has 40 and 4, store 1 has 10 with no
  // quantity (hence value_or), and ACME/L01/P1 has 10 and 1.
  for (const C& c : {C{TBuystatsTab::Suppliers, 100, 10}, C{TBuystatsTab::Products, 40, 4},
                     C{TBuystatsTab::StoresProducts, 10, 0}, C{TBuystatsTab::SupplierProduct, 10, 1}}) {
    dm_->ShowTab(c.tab);
    EXPECT_EQ(dm_->CurrentMonths(c.tab, false)[0], c.cost);
    EXPECT_EQ(dm_->CurrentMonths(c.tab, true)[0].value_or(0), c.qty);
  }
  // ACME: month 2 blank, month 3 0: no bar for either.
  dm_->ShowTab(TBuystatsTab::Suppliers);
  const TMonthValues acme = dm_->CurrentMonths(TBuystatsTab::Suppliers, false);
  EXPECT_FALSE(acme[1].has_value());
  // Month 3 is 0 and months 5 to 12 are blank, so only months 1 and 4 give bars.
  EXPECT_EQ(ChartPoints(acme, TStatsChartType::Bar).size(), 2);  // months 1 and 4

  // Totals on "Product/Supplier" with a filter: only the filtered rows.
  dm_->ShowTab(TBuystatsTab::ProductSupplier);
  ASSERT_TRUE(dm_->Refresh(0, kEq, QStringLiteral("ACME")));  // "Supplier"
  const TMonthValues sums = dm_->SumAllRows(TBuystatsTab::ProductSupplier, false);
  // ACME's two sastatsp rows give 10 + 30 = 40 in month 1. Both rows are blank in month 2, so the
  // sum stays blank instead of becoming 0.
  EXPECT_EQ(sums[0], 40.0);
  EXPECT_FALSE(sums[1].has_value());
  // No row has 2 as its month-1 cost, since EURO's is 1, so no rows remain and the sum is blank.
  ASSERT_TRUE(dm_->Refresh(3, kEq, QStringLiteral("2")));  // "$ cost period 1" = 2? none
  EXPECT_FALSE(dm_->SumAllRows(TBuystatsTab::ProductSupplier, false)[0].has_value());
  ASSERT_TRUE(dm_->Refresh(0, kEq, QString()));
  // Only EURO/L01/P1 has a month-12 quantity, and it is 12.
  EXPECT_EQ(dm_->SumAllRows(TBuystatsTab::ProductSupplier, true)[11], 12.0);
}

TEST_P(BuystatsDmTest, TheChartAsksBeforeTotallingReusesTotalsAndIsEmptyWithoutARow) {
  dm_->ShowTab(TBuystatsTab::SupplierProduct);
  Table* t = Of(TBuystatsTab::SupplierProduct);
  // The EURO row has all twelve months set to 1..12.
  GoTo(TBuystatsTab::SupplierProduct, QStringLiteral("EURO"));
  ASSERT_EQ(t->FieldByName(QStringLiteral("Supplier")).AsString(), QStringLiteral("EURO"));
  int asked = 0, progress = 0;
  bool answer = false;
  // The first callback answers whether to total all rows. The second counts each time progress is
  // switched on.
  TStatsChart chart(*dm_, TBuystatsTab::SupplierProduct, [&] { ++asked; return answer; }, [&](bool on) { progress += on; });
  chart.SetCaptions({"Amount cost", "Quantity purchased", "Total cost", "Total quantity"}, QStringLiteral("Stats: "));
  chart.Start();
  EXPECT_EQ(chart.View().Title, QStringLiteral("Stats: Amount cost"));
  // All twelve months are non-zero, so all twelve become points.
  EXPECT_EQ(chart.View().Points.size(), 12);
  EXPECT_FALSE(chart.View().Legend());
  // No: nothing changes.
  EXPECT_FALSE(chart.ChooseData(TStatsChartData::TotalCost));
  EXPECT_EQ(chart.Data(), TStatsChartData::RowCost);
  EXPECT_EQ(chart.View().Points.last().Value, 12.0);
  answer = true;
  EXPECT_TRUE(chart.ChooseData(TStatsChartData::TotalCost));
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(chart.View().Title, QStringLiteral("Stats: Total cost"));
  // The month-1 total over the three sastatsp rows is 10 + 30 + 1.
  EXPECT_EQ(chart.View().Points.first().Value, 41.0);  // 10 + 30 + 1
  chart.ChooseType(TStatsChartType::Pie);
  // Switching to a pie asks nothing more, since only the two ChooseData calls asked and the totals
  // are reused.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(chart.View().Points.size(), 12);
  EXPECT_TRUE(chart.View().Legend());
  EXPECT_EQ(chart.View().ChartType(), 14);

  // A tab without a row: an empty chart.
  dm_->ShowTab(TBuystatsTab::Suppliers);
  // The filter leaves the tab with no current row.
  ASSERT_TRUE(dm_->Refresh(0, kEq, QStringLiteral("NOBODY")));
  TStatsChart empty(*dm_, TBuystatsTab::Suppliers, [] { return true; }, [](bool) {});
  empty.Start();
  EXPECT_TRUE(empty.View().Points.isEmpty());
}

HB_DB_TEST_SUITE(BuystatsDmTest);

}  // namespace
