// Automatic purchase orders without a window, on both backends: the work
// tables held by one session, the supplier list's rules, the run (targets,
// costs, numbers, totals, the rows it writes, all or nothing), its refusals,
// its report, and two processes (a second session; an order held in
// another process's order entry).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "purchasing/autobuy/autobuy_qrfrm.h"
#include "purchasing/autobuy/autobuy_run.h"
#include "runtime/db/query.h"
#include "runtime/report/report_layout.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Converts Latin-1 text only; every name and code in these tests is plain ASCII.
QString S(const char* s) { return QString::fromLatin1(s); }

// A product of a supplier with its stock row in store 1 (and, when `store2`,
// a row in store 2 that must never be ordered).
struct TProduct {
  const char *line, *item, *supplier;
  // Fields follow aggregate order: line, item, supplier, qty, cost, min, max, minOrder, stdCost,
  // onOrder, clientOrders, lead, bin. For example,
  // {"L09","E1","EURO",{4},{},10,0,0,2.5,0,0,5,"BIN-1234567"} gives layer 1 a quantity of 4, a
  // minimum of 10, a standard cost of 2.5 and 5 lead days.
  std::array<double, 5> qty{}, cost{};
  double min = 0, max = 0, minOrder = 0, stdCost = 0, onOrder = 0, clientOrders = 0;
  int lead = 0;
  const char* bin = "";
};

class AutoBuyTest : public ::testing::TestWithParam<TDbBackend> {
 protected:
  void SetUp() override {
    UseTestBackend(GetParam(), config_);
    // A stopped case returns with db_ still null, which TearDown checks before it drops anything.
    if (TestCaseStopped()) return;
    ASSERT_TRUE(dir_.isValid());
    rootFolder_ = dir_.path() + S("/data");
    company_ = dir_.path() + S("/data/1");
    ASSERT_TRUE(QDir().mkpath(company_));
    root_ = std::make_unique<Database>(config_, rootFolder_);
    CreateOrderRoot(*root_);
    db_ = std::make_unique<Database>(config_, company_);
    CreateOrderCompany(*db_);
    // Orders start from nothing on order, so each product's target is not reduced unless a case
    // sets onOrder.
    Query(*db_, S("UPDATE ivinv SET ivinv_on_order = 0")).ExecSql();
    work_ = std::make_unique<TAutoOrderWork>(*db_);
    // The fixture holds the work tables for every test, so a second TAutoOrderWork on the same
    // company is refused until work_ is reset.
    ASSERT_TRUE(work_->Acquire());
    choice_.Store = 1;
    // Date goes to cfhdr_date and cfpkey_date. Today goes to cfhdr_date_req and, plus the lead
    // days, to each line's expected delivery date.
    choice_.Date = QDate(2026, 5, 4);
    choice_.Today = QDate(2026, 5, 6);
    choice_.CompanyCode = S("1");
  }
  void TearDown() override {
    // work_ was built on *db_, so it is destroyed before db_ and root_.
    work_.reset();
    if (!db_) return;
    db_.reset();
    root_.reset();
    DropTestSchema(config_, company_);
    DropTestSchema(config_, rootFolder_);
  }

  void AddProduct(const TProduct& p, const char* desc = "Widget") {
    Table ivprod(*db_, S("ivprod")), ivinv(*db_, S("ivinv"));
    ivprod.Open();
    ivinv.Open();
    ivprod.Append();
    ivprod.FieldByName(S("Ivprod_line_code")).SetAsString(S(p.line));
    ivprod.FieldByName(S("Ivprod_item_code")).SetAsString(S(p.item));
    ivprod.FieldByName(S("Ivprod_desc_1")).SetAsString(S(desc));
    ivprod.FieldByName(S("Ivprod_sup1")).SetAsString(S(p.supplier));
    ivprod.FieldByName(S("Ivprod_std_cost")).SetAsFloat(p.stdCost);
    ivprod.FieldByName(S("Ivprod_price_unit")).SetAsFloat(12);  // never in an automatic line's total
    ivprod.Post();
    ivinv.Append();
    ivinv.FieldByName(S("Ivinv_Line_Code")).SetAsString(S(p.line));
    ivinv.FieldByName(S("Ivinv_item_code")).SetAsString(S(p.item));
    ivinv.FieldByName(S("Ivinv_store")).SetAsInteger(1);
    // The five stock layers map to ivinv_qty1..5 and ivinv_cost1..5. The average cost is weighted
    // over them, and the last cost is taken from layer 1.
    for (int k = 0; k < 5; ++k) {
      ivinv.FieldByName(QStringLiteral("Ivinv_qty%1").arg(k + 1)).SetAsFloat(p.qty[k]);
      ivinv.FieldByName(QStringLiteral("Ivinv_cost%1").arg(k + 1)).SetAsFloat(p.cost[k]);
    }
    // The minimum, maximum and minimum order are stored as integers, so fractional values in
    // TProduct would be cut.
    ivinv.FieldByName(S("Ivinv_min")).SetAsInteger(static_cast<int>(p.min));
    ivinv.FieldByName(S("Ivinv_max")).SetAsInteger(static_cast<int>(p.max));
    ivinv.FieldByName(S("Ivinv_min_order")).SetAsInteger(static_cast<int>(p.minOrder));
    ivinv.FieldByName(S("Ivinv_on_order")).SetAsFloat(p.onOrder);
    ivinv.FieldByName(S("Ivinv_cli_order")).SetAsFloat(p.clientOrders);
    ivinv.FieldByName(S("Ivinv_lead_days")).SetAsInteger(p.lead);
    ivinv.FieldByName(S("Ivinv_bin")).SetAsString(S(p.bin));
    ivinv.Post();
    // A row of the same product in store 2, far below its minimum.
    ivinv.Append();
    ivinv.FieldByName(S("Ivinv_Line_Code")).SetAsString(S(p.line));
    ivinv.FieldByName(S("Ivinv_item_code")).SetAsString(S(p.item));
    ivinv.FieldByName(S("Ivinv_store")).SetAsInteger(2);
    ivinv.FieldByName(S("Ivinv_min")).SetAsInteger(1000);
    ivinv.Post();
  }

  // Puts `code` on a new row of the list and posts it; the message line.
  int Choose(const QString& code) {
    Table& list = work_->Suppliers();
    list.Append();
    const int said = work_->ChooseSupplier(code, QString(), choice_.Today);
    // A refused code is cancelled, so the list keeps at most one row per accepted code.
    if (said) list.Cancel();
    else list.Post();
    return said;
  }

  TAutoOrderResult Run() {
    // Each call builds a new run over the same databases, so nothing carries over between runs but
    // the rows they write.
    TAutoOrderRun run(*db_, *root_);
    return run.Run(choice_, wait_);
  }

  int Count(const char* table) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(S(table)));
    q.Open();
    return static_cast<int>(q.AsInteger(S("n")));
  }
  // Store 1 by default; store 2 checks that the second row added by AddProduct is never ordered.
  double Stock(const char* line, const char* item, const char* field, int store = 1) {
    Query q(*db_, QStringLiteral("SELECT %1 AS v FROM ivinv WHERE ivinv_line_code = :l AND ivinv_item_code = :i AND "
                                 "ivinv_store = :s")
                      .arg(S(field)));
    q.SetParam(S("l"), S(line));
    q.SetParam(S("i"), S(item));
    q.SetParam(S("s"), store);
    q.Open();
    return q.AsFloat(S("v"));
  }
  // The last number used. A run takes the next one for each supplier with lines, so 41 gives order
  // 42.
  int LastNumber() {
    Query q(*db_, S("SELECT ivctrl_po_number AS n FROM ivctrl"));
    q.Open();
    return static_cast<int>(q.AsInteger(S("n")));
  }
  void SetLastNumber(int n) {
    Query q(*db_, S("UPDATE ivctrl SET ivctrl_po_number = :n"));
    q.SetParam(S("n"), n);
    q.ExecSql();
  }
  // The current period, which the history target reads. Valid periods run from 1 to 12.
  void SetPeriod(int p) {
    Query q(*db_, S("UPDATE ctrl SET ctrl_fa_period = :p"));
    q.SetParam(S("p"), p);
    q.ExecSql();
  }
  // The list of history years. The run uses its last non-empty line, and that line must be a year.
  void WriteYears(const QByteArray& text) {
    QFile f(company_ + S("/SvstatYears"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // A history table of 119 columns: the key (store, line code, item code),
  // fillers, and the twelve periods at positions 107 to 118.
  void CreateHistory(const QString& name) {
    TTableDef def{name, {{S("Store"), TFieldType::Long}, {S("Line_code"), TFieldType::Text, 3},
                         {S("Item_code"), TFieldType::Text, 20}},
                  {S("Store"), S("Line_code"), S("Item_code")}, {}};
    // The key and fillers make kHistoryPeriodBase + 1 columns, so Period p sits at index
    // kHistoryPeriodBase + p, which is the index History writes.
    while (def.Fields.size() < kHistoryPeriodBase + 1)
      def.Fields << TFieldDef{QStringLiteral("Filler%1").arg(def.Fields.size()), TFieldType::Number};
    for (int p = 1; p <= 12; ++p) def.Fields << TFieldDef{QStringLiteral("Period%1").arg(p), TFieldType::Number};
    ASSERT_EQ(def.Fields.size(), 119);
    db_->CreateTable(def);
  }
  void History(const QString& table, const char* item, int period, double qty) {
    Table t(*db_, table);
    t.Open();
    // An existing row of store 1 and line L09 is edited, so repeated calls for one item fill
    // several periods of the same row.
    if (t.FindKey({1, S("L09"), S(item)})) t.Edit();
    else {
      t.Append();
      t.Fields(0).SetAsInteger(1);
      t.Fields(1).SetAsString(S("L09"));
      t.Fields(2).SetAsString(S(item));
    }
    t.Fields(kHistoryPeriodBase + period).SetAsFloat(qty);
    t.Post();
  }
  // Every figure the run may write, to compare before and after.
  QString Snapshot() {
    QStringList parts;
    for (const char* sql :
         {"SELECT COUNT(*) AS n FROM cfhdr", "SELECT COUNT(*) AS n FROM cfdet", "SELECT COUNT(*) AS n FROM cfpkey",
          "SELECT COUNT(*) AS n FROM cfhdrtemp", "SELECT COUNT(*) AS n FROM cfdettemp",
          "SELECT COUNT(*) AS n FROM autopodtemp", "SELECT SUM(ivinv_on_order) AS n FROM ivinv"}) {
      Query q(*db_, S(sql));
      q.Open();
      // Read as a float so the SUM of on-order quantities fits beside the counts.
      parts << QString::number(q.AsFloat(S("n")));
    }
    return parts.join(S(","));
  }

  // The backend name the peer process expects as its second argument.
  QString Backend() const { return GetParam() == TDbBackend::PostgreSQL ? S("pg") : S("sqlite"); }

  TDbConfig config_;
  QTemporaryDir dir_;
  QString rootFolder_, company_;
  std::unique_ptr<Database> root_, db_;
  std::unique_ptr<TAutoOrderWork> work_;
  TAutoOrderChoice choice_;
  TTestWait wait_;
};

TEST_P(AutoBuyTest, OnlyASupplierWithLinesGetsAnOrderAndANumber) {
  // A1 holds 50 against a minimum of 10, so it proposes nothing and ACME gets no order or number.
  AddProduct({"L09", "A1", "ACME", {50}, {}, 10, 0, 0, 2});
  // E1 holds 4 against a minimum of 10, so it needs 6, at a standard cost of 2.5 with 5 lead days.
  AddProduct({"L09", "E1", "EURO", {4}, {}, 10, 0, 0, 2.5, 0, 0, 5, "BIN-1234567"}, "Gears");
  AddProduct({"L09", "E0", "EURO", {1}, {}, 0, 0, 0, 1});  // no target
  ASSERT_EQ(Choose(S("ACME")), 0);
  ASSERT_EQ(Choose(S("EURO")), 0);
  // The discount set on the list row is copied to each of that supplier's lines.
  Query(*db_, S("UPDATE autopodtemp SET sup_purch_discount = 10 WHERE sup_code = 'EURO'")).ExecSql();
  SetLastNumber(41);
  const TAutoOrderResult r = Run();
  ASSERT_EQ(r.Orders.size(), 1);
  EXPECT_EQ(r.Orders[0].Number, S("42"));
  EXPECT_EQ(r.Orders[0].Supplier, S("EURO"));
  EXPECT_EQ(LastNumber(), 42);  // ACME took none

  Query h(*db_, S("SELECT * FROM cfhdr"));
  h.Open();
  ASSERT_EQ(h.RecordCount(), 1);
  EXPECT_EQ(h.AsString(S("cfhdr_doc")), S("2"));
  EXPECT_EQ(h.AsString(S("cfhdr_supplier")), S("EURO"));
  EXPECT_EQ(h.AsDate(S("cfhdr_date")), choice_.Date);
  EXPECT_EQ(h.AsDate(S("cfhdr_date_req")), choice_.Today);
  EXPECT_EQ(h.AsString(S("cfhdr_shp_to")), S("1"));
  EXPECT_EQ(h.AsString(S("cfhdr_shp_nom")), S("Hollenby Test Co"));
  EXPECT_EQ(h.AsString(S("cfhdr_shp_city")), S("Halifax"));
  EXPECT_EQ(h.AsInteger(S("cfhdr_store")), 1);
  Table cfhdr(*db_, S("cfhdr"));
  cfhdr.Open();
  EXPECT_EQ(cfhdr.FieldByName(S("Cfhdr_total")).AsCurrency(), Currency::Parse(S("13.50")));  // 6 x 2.5 less 10 %

  Table cfdet(*db_, S("cfdet"));
  cfdet.Open();
  ASSERT_EQ(cfdet.RecordCount(), 1);
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_item_code")).AsString(), S("E1"));
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_desc")).AsString(), S("Gears"));
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_qty_order")).AsFloat(), 6);
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_price")).AsFloat(), 2.5);
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_discount")).AsFloat(), 10);
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_total")).AsCurrency(), Currency::Parse(S("13.50")));
  // The bin location arrives cut to its first six characters.
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_bin_loc")).AsString(), S("BIN-12"));
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_ant_del_date")).AsDate(), choice_.Today.addDays(5));
  EXPECT_GT(cfdet.FieldByName(S("Cfdet_line")).AsInteger(), 0);

  Table cfpkey(*db_, S("cfpkey"));
  cfpkey.Open();
  // The order key is line, item, store and order number.
  ASSERT_TRUE(cfpkey.FindKey({S("L09"), S("E1"), 1, S("42")}));
  EXPECT_EQ(cfpkey.FieldByName(S("Cfpkey_supplier")).AsString(), S("EURO"));
  EXPECT_EQ(cfpkey.FieldByName(S("Cfpkey_qty")).AsFloat(), 6);
  EXPECT_EQ(cfpkey.FieldByName(S("Cfpkey_cost")).AsFloat(), 2.5);
  EXPECT_EQ(cfpkey.FieldByName(S("Cfpkey_date")).AsDate(), choice_.Date);
  EXPECT_EQ(cfpkey.RecordCount(), 1);

  EXPECT_EQ(Stock("L09", "E1", "ivinv_on_order"), 6);
  EXPECT_EQ(Stock("L09", "E1", "ivinv_on_order", 2), 0);  // another store
  EXPECT_EQ(Stock("L09", "A1", "ivinv_on_order"), 0);
}

// Target and cost through the run: one product of ACME per case.
TEST_P(AutoBuyTest, TargetsAndCosts) {
  CreateHistory(S("svstatmp2025"));
  CreateHistory(S("svstatmp"));
  // The blank lines after 2025 are skipped, so the table read is svstatmp2025; svstatmp holds this
  // year.
  WriteYears("2024\n2025\n\n");  // the last line counts
  History(S("svstatmp2025"), "H5", 5, 7);
  History(S("svstatmp2025"), "H5", 6, 9);
  History(S("svstatmp2025"), "H5", 4, 100);  // periods beside are not read
  History(S("svstatmp2025"), "H12", 12, 8);
  History(S("svstatmp"), "H12", 1, 3);
  History(S("svstatmp2025"), "G12", 12, 8);  // no row this year
  struct Case {
    const char* name;
    TProduct product;
    TProposalTarget target;
    TProposalCost cost;
    int period;
    double qty, price;  // qty 0: no line
  };
  // Worked targets: M6 is 10 − 4 layers = 6, which meets the minimum order of 6, while M7 cannot
  // reach 7. X1 is a maximum of 20 − 3 − 2 on order + 1 client order = 16. AV averages (1×2 +
  // 3×6)/4 = 5, ignoring the empty layer at 100. H5 is 7 + 9 − 4 = 12. H12 is 8 + 3 = 11.
  const Case cases[] = {
      {"minimum 10, layers 4, minimum order 6", {"L09", "M6", "ACME", {1, 1, 1, 1}, {}, 10, 0, 6, 2}, TProposalTarget::Minimum,
       TProposalCost::Standard, 5, 6, 2},
      {"minimum order 7: none", {"L09", "M7", "ACME", {1, 1, 1, 1}, {}, 10, 0, 7, 2}, TProposalTarget::Minimum,
       TProposalCost::Standard, 5, 0, 0},
      {"maximum, on order and client orders count", {"L09", "X1", "ACME", {3}, {4.25}, 10, 20, 0, 2, 2, 1},
       TProposalTarget::Maximum, TProposalCost::Last, 5, 16, 4.25},
      {"average cost weighted by the layers", {"L09", "AV", "ACME", {1, 3, 0, 0, 0}, {2, 6, 100, 0, 0}, 10},
       TProposalTarget::Minimum, TProposalCost::Average, 5, 6, 5},
      {"average cost without stock is the last cost", {"L09", "A0", "ACME", {}, {7.5, 3}, 10}, TProposalTarget::Minimum,
       TProposalCost::Average, 5, 10, 7.5},
      {"history, period 5: periods 5 and 6 less the stock", {"L09", "H5", "ACME", {4}, {}, 0, 0, 12, 1},
       TProposalTarget::History, TProposalCost::Standard, 5, 12, 1},
      {"history, period 12 adds period 1 of this year", {"L09", "H12", "ACME", {}, {}, 0, 0, 0, 1},
       TProposalTarget::History, TProposalCost::Standard, 12, 11, 1},
      {"history, period 12 without this year's row", {"L09", "G12", "ACME", {}, {}, 0, 0, 0, 1},
       TProposalTarget::History, TProposalCost::Standard, 12, 8, 1},
      {"history without a row: no line", {"L09", "N0", "ACME", {}, {}, 50, 50, 0, 1}, TProposalTarget::History,
       TProposalCost::Standard, 5, 0, 0},
  };
  ASSERT_EQ(Choose(S("ACME")), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with only its own product and no earlier line in cfdet, so the first row
    // read is this case's line.
    Query(*db_, S("DELETE FROM ivprod WHERE ivprod_sup1 = 'ACME'")).ExecSql();
    Query(*db_, S("DELETE FROM ivinv")).ExecSql();
    Query(*db_, S("DELETE FROM cfdet")).ExecSql();
    AddProduct(c.product);
    SetPeriod(c.period);
    choice_.Target = c.target;
    choice_.Cost = c.cost;
    const TAutoOrderResult r = Run();
    // Lines counts the lines written across all orders; a quantity of 0 in the case means none is
    // expected.
    ASSERT_EQ(r.Lines, c.qty > 0 ? 1 : 0);
    if (c.qty == 0) continue;
    Table cfdet(*db_, S("cfdet"));
    cfdet.Open();
    EXPECT_EQ(cfdet.FieldByName(S("Cfdet_qty_order")).AsFloat(), c.qty);
    EXPECT_DOUBLE_EQ(cfdet.FieldByName(S("Cfdet_price")).AsFloat(), c.price);
  }
}

TEST_P(AutoBuyTest, OrderTotalsRoundEachAdditionAndTheReportListsNumbersAsText) {
  // Two lines of 0.00004 each: every addition is rounded, the total is 0.
  AddProduct({"L09", "T1", "ACME", {}, {}, 1, 0, 0, 0.00004});
  // Each line is 1 × 0.00004, which rounds to 0 on every addition, so ACME's total is zero even
  // though it has two lines.
  AddProduct({"L09", "T2", "ACME", {}, {}, 1, 0, 0, 0.00004});
  AddProduct({"L09", "U1", "EURO", {}, {}, 1, 0, 0, 1});
  ASSERT_EQ(Choose(S("ACME")), 0);
  ASSERT_EQ(Choose(S("EURO")), 0);
  SetLastNumber(8);
  const TAutoOrderResult r = Run();
  ASSERT_EQ(r.Orders.size(), 2);
  // Suppliers take numbers in turn from the last number of 8: ACME gets 9 and EURO gets 10.
  EXPECT_EQ(r.Orders[0].Number, S("9"));
  EXPECT_EQ(r.Orders[0].Lines, 2);
  EXPECT_EQ(r.Orders[0].Total, Currency());
  EXPECT_EQ(r.Orders[1].Number, S("10"));

  Tautobuy_qrfrm report;
  report.SetHeader(S("Hollenby Test Co"), S("Robin User"));
  std::vector<TReportPage> pages;
  report.Run(*db_, choice_.Date, [&](TReport& rep) { pages = LayoutPages(rep); });
  QStringList numbers, names;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts) {
      if (t.item == QLatin1String("Cfhdr_order_number")) numbers << t.text;
      if (t.item == QLatin1String("Cfhdr_SupplierName")) names << t.text;
    }
  // The report sorts the numbers as text, so "10" comes before "9", and the supplier names follow
  // that order.
  EXPECT_EQ(numbers, (QStringList{S("10"), S("9")}));
  EXPECT_EQ(names, (QStringList{S("Euro Parts"), S("Acme Supplies")}));
}

TEST_P(AutoBuyTest, TheSupplierListRefusesUnknownAndRepeatedCodes) {
  EXPECT_EQ(Choose(S("NOBODY")), TAutoOrderWork::kUnknownSupplier);
  EXPECT_EQ(Choose(S("ACME")), 0);
  // A repeated code is refused, and Choose cancels its row, so the table still holds one row.
  EXPECT_EQ(Choose(S("ACME")), TAutoOrderWork::kSupplierChosen);
  EXPECT_EQ(Count("autopodtemp"), 1);
  // A list kept from a module left without Exit: its codes count again.
  work_.reset();
  work_ = std::make_unique<TAutoOrderWork>(*db_);
  ASSERT_TRUE(work_->Acquire());
  // A new work on the same tables reads the codes already in the list, so ACME is refused again.
  EXPECT_EQ(work_->ChosenCodes(), QStringList{S("ACME")});
  EXPECT_EQ(Choose(S("ACME")), TAutoOrderWork::kSupplierChosen);
  EXPECT_EQ(Count("autopodtemp"), 1);
  // A deleted row frees its code.
  Table& list = work_->Suppliers();
  list.First();
  list.Delete();
  // The deleted row's code is also dropped from the work's chosen codes before ACME is tried
  // again.
  work_->Forget(S("ACME"));
  EXPECT_EQ(Choose(S("ACME")), 0);
  EXPECT_EQ(Count("autopodtemp"), 1);
}

TEST_P(AutoBuyTest, ALongItemCodeArrivesWhole) {
  // Twenty characters, the full width of the history key's item code; cfdet must keep all of them.
  const char* code = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
  AddProduct({"L09", code, "ACME", {}, {}, 3, 0, 0, 1});
  ASSERT_EQ(Choose(S("ACME")), 0);
  Run();
  Query q(*db_, S("SELECT cfdet_item_code AS item FROM cfdet"));
  q.Open();
  EXPECT_EQ(q.AsString(S("item")), S(code));
}

TEST_P(AutoBuyTest, AFailureInTheWriteLeavesEverythingButTheNumbers) {
  for (const char* item : {"F1", "F2", "F3"}) AddProduct({"L09", item, "ACME", {}, {}, 5, 0, 0, 1});
  ASSERT_EQ(Choose(S("ACME")), 0);
  const QString before = Snapshot();
  TAutoOrderRun run(*db_, *root_);
  // Throws while the third line is written, after two lines of the same order have gone through.
  run.SetLineHook([](int line) {
    if (line == 3) throw Exception(S("Injected failure"));
  });
  EXPECT_THROW(run.Run(choice_, wait_), Exception);
  EXPECT_EQ(Snapshot(), before);
  // The number was taken before the write, and the rollback does not return it, so the next order
  // is 2.
  EXPECT_EQ(LastNumber(), 1);  // the number taken stays used
  // The next run writes the order whole, under the next number.
  const TAutoOrderResult r = Run();
  ASSERT_EQ(r.Orders.size(), 1);
  EXPECT_EQ(r.Orders[0].Number, S("2"));
  EXPECT_EQ(Count("cfdet"), 3);
  EXPECT_EQ(Count("cfpkey"), 3);
}

TEST_P(AutoBuyTest, HistoryRefusesARunItCannotRead) {
  AddProduct({"L09", "H1", "ACME", {}, {}, 5, 0, 0, 1});
  ASSERT_EQ(Choose(S("ACME")), 0);
  choice_.Target = TProposalTarget::History;
  CreateHistory(S("svstatmp2025"));
  struct Case {
    const char* name;
    QByteArray years;
    int period;
    EAutoOrderRefused::TReason reason;
    const char* detail;
  };
  // Refusals: an empty list or a line that is not a year gives NoHistoryYear. "2025\n2024\n"
  // points at svstatmp2024, which does not exist, so it gives NoHistoryTable with "2024". Periods
  // 13 and 0 fall outside 1 to 12.
  const Case cases[] = {
      {"no year listed", "", 5, EAutoOrderRefused::TReason::NoHistoryYear, ""},
      {"a line that is not a year names no table", "../x\n", 5, EAutoOrderRefused::TReason::NoHistoryYear, ""},
      {"the year's table is missing", "2025\n2024\n", 5, EAutoOrderRefused::TReason::NoHistoryTable, "2024"},
      {"period 13", "2025\n", 13, EAutoOrderRefused::TReason::PeriodOutOfRange, "13"},
      {"period 0", "2025\n", 0, EAutoOrderRefused::TReason::PeriodOutOfRange, "0"},
  };
  const QString before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteYears(c.years);
    SetPeriod(c.period);
    try {
      Run();
      ADD_FAILURE() << "not refused";
    } catch (const EAutoOrderRefused& e) {
      EXPECT_EQ(e.Reason(), c.reason);
      EXPECT_EQ(e.Detail(), S(c.detail));
    }
    EXPECT_EQ(Snapshot(), before);
    // Each refusal comes before a number is taken; the count stays at its start of 0.
    EXPECT_EQ(LastNumber(), 0);
  }
  // Only a four-digit year names a table: "../x" and "20251" throw, while "2025" gives
  // svstatmp2025.
  EXPECT_THROW(HistoryTableName(S("../x")), Exception);
  EXPECT_THROW(HistoryTableName(S("20251")), Exception);
  EXPECT_EQ(HistoryTableName(S("2025")), S("svstatmp2025"));
}

TEST_P(AutoBuyTest, ASecondSessionIsRefusedTheWorkTables) {
  // A second connection to the same company stands for another session.
  Database other(config_, company_);
  TAutoOrderWork second(other);
  EXPECT_FALSE(second.Acquire());
  work_.reset();
  // Releasing the first work frees the tables for the second.
  EXPECT_TRUE(second.Acquire());
}

// Another process opening the module during a run (its stock held, its
// plan being read) is refused, and the run's orders are whole.
TEST_P(AutoBuyTest, AnotherProcessOpeningTheModuleDuringARunIsRefused) {
  for (const char* item : {"P1", "P2"}) AddProduct({"L09", item, "ACME", {}, {}, 5, 0, 0, 1});
  ASSERT_EQ(Choose(S("ACME")), 0);
  TTestStations stations;
  QByteArray said;
  TAutoOrderRun run(*db_, *root_);
  // Runs while the run holds its stock rows. The peer must report "refused", and an empty answer
  // fails the test with the peer's error output.
  run.SetLockedHook([&] {
    QProcess* p = stations.Start(S("autobuy_test_peer"), {S("open"), Backend(), rootFolder_, company_});
    ASSERT_TRUE(p->waitForFinished(30000));
    said = p->readAllStandardOutput().trimmed();
    if (said.isEmpty()) ADD_FAILURE() << p->readAllStandardError().toStdString();
  });
  const TAutoOrderResult r = run.Run(choice_, wait_);
  EXPECT_EQ(said, QByteArray("refused"));
  ASSERT_EQ(r.Orders.size(), 1);
  EXPECT_EQ(Count("cfdet"), 2);
  EXPECT_EQ(Count("cfpkey"), 2);
  // P2 holds 0 against a minimum of 5, so all 5 are on order after the run.
  EXPECT_EQ(Stock("L09", "P2", "ivinv_on_order"), 5);
}

// A stock row held by an order loaded in another process's order entry:
// the run waits, goes on once the order is saved, and both quantities are
// on order.
TEST_P(AutoBuyTest, ARunWaitsForAnOrderLoadedInOrderEntry) {
  AddProduct({"L09", "W1", "EURO", {2}, {}, 20, 0, 0, 1});
  // Order 30 already has 5 of W1 on order before the run.
  WriteStoredOrder(*db_, S("30"), S("EURO"), 1, {{"L09", "W1", 5, 0, 1, "5"}});
  ASSERT_EQ(Stock("L09", "W1", "ivinv_on_order"), 5);
  ASSERT_EQ(Choose(S("EURO")), 0);
  TTestStations stations;
  // The peer loads order 30 and holds W1's stock row until it reads a line.
  QProcess* p = stations.Start(S("autobuy_test_peer"), {S("order"), Backend(), rootFolder_, company_, S("30")});
  ASSERT_TRUE(TTestStations::WaitForLine(p, "ready"));
  TTestWait wait(20);
  // On the first pause, the peer is told to save, which releases the row so the run can go on.
  wait.onPause = [&](int n) {
    if (n != 1) return;
    p->write("go\n");
    p->waitForBytesWritten(5000);
  };
  TAutoOrderRun run(*db_, *root_);
  const TAutoOrderResult r = run.Run(choice_, wait);
  EXPECT_GE(wait.pauses, 1);
  ASSERT_TRUE(TTestStations::WaitForLine(p, "done"));
  ASSERT_EQ(r.Orders.size(), 1);
  EXPECT_EQ(r.Lines, 1);
  // 20 - (2 + 5 on order) = 13 more.
  EXPECT_EQ(Stock("L09", "W1", "ivinv_on_order"), 18);
  Query q(*db_, S("SELECT SUM(cfpkey_qty) AS n FROM cfpkey WHERE cfpkey_item_code = 'W1'"));
  q.Open();
  // The cfpkey rows for W1 are the 5 of order 30 plus the 13 proposed, which is 18, matching on
  // order.
  EXPECT_EQ(q.AsFloat(S("n")), 18);
}

HB_DB_TEST_SUITE(AutoBuyTest);

}  // namespace
