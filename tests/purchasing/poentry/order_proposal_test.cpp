// "Select products needed" without its window, on both backends: which
// products of the order's supplier are proposed, in which order, and the
// lines they make through the order entry.

#include <gtest/gtest.h>

#include "purchasing/poentry/order_proposal.h"
#include "runtime/db/table.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }
Currency C(const char* s) { return Currency::Parse(S(s)); }

// Products beside the fixture's, all short in store 1 unless said:
//   L05/A1    ACME, 3 in stock + 2 on order - 1 for clients, minimum 10,
//             maximum 20, minimum order 6, standard 3.5, last cost 4.25
//   L05/A2    the same with minimum order 7
//   L05/KIT   a kit;  L05/NS  no stock row in store 1 (one in store 2);
//   L05/US    of supplier "ACMEUS"
//   L05/P12   price unit 12, nothing in stock, minimum and maximum 10,
//             standard 5, last cost 6
//   L06/B1    nothing in stock, minimum 4, standard 1
// ACME's purchase discount is 10.
class OrderProposalTest : public OrderEntryTest {
 protected:
  void SetUp() override {
    OrderEntryTest::SetUp();
    if (!entry_) return;
    Table sup(*setup_, S("sup")), ivprod(*setup_, S("ivprod")), ivinv(*setup_, S("ivinv"));
    for (Table* t : {&sup, &ivprod, &ivinv}) t->Open();
    ASSERT_TRUE(sup.FindKey({S("ACME")}));
    sup.Edit();
    sup.FieldByName(S("Sup_purch_discount")).SetAsFloat(10);
    sup.Post();
    struct P {
      const char *line, *item, *supplier;
      bool kit;
      double unit, std, qty1, cost1, onOrder, cliOrder, min, max, minOrder;
      int store;
    };
    const P products[] = {
        {"L05", "A1", "ACME", false, 0, 3.5, 3, 4.25, 2, 1, 10, 20, 6, 1},
        {"L05", "A2", "ACME", false, 0, 3.5, 3, 4.25, 2, 1, 10, 20, 7, 1},
        {"L05", "KIT", "ACME", true, 0, 3.5, 0, 0, 0, 0, 10, 20, 0, 1},
        {"L05", "NS", "ACME", false, 0, 3.5, 0, 0, 0, 0, 10, 20, 0, 2},
        {"L05", "US", "ACMEUS", false, 0, 3.5, 0, 0, 0, 0, 10, 20, 0, 1},
        {"L05", "P12", "ACME", false, 12, 5, 0, 6, 0, 0, 10, 10, 0, 1},
        {"L06", "B1", "ACME", false, 0, 1, 0, 1, 0, 0, 4, 4, 0, 1},
    };
    for (const P& p : products) {
      ivprod.Append();
      ivprod.FieldByName(S("Ivprod_line_code")).SetAsString(S(p.line));
      ivprod.FieldByName(S("Ivprod_item_code")).SetAsString(S(p.item));
      ivprod.FieldByName(S("Ivprod_desc_1")).SetAsString(S("Desc ") + S(p.item));
      ivprod.FieldByName(S("Ivprod_sup1")).SetAsString(S(p.supplier));
      ivprod.FieldByName(S("Ivprod_kit")).SetAsBoolean(p.kit);
      ivprod.FieldByName(S("Ivprod_price_unit")).SetAsFloat(p.unit);
      ivprod.FieldByName(S("Ivprod_std_cost")).SetAsFloat(p.std);
      ivprod.Post();
      ivinv.Append();
      ivinv.FieldByName(S("Ivinv_Line_Code")).SetAsString(S(p.line));
      ivinv.FieldByName(S("Ivinv_item_code")).SetAsString(S(p.item));
      ivinv.FieldByName(S("Ivinv_store")).SetAsInteger(p.store);
      ivinv.FieldByName(S("Ivinv_bin")).SetAsString(S("BIN-") + S(p.item) + S("XYZ"));
      ivinv.FieldByName(S("Ivinv_lead_days")).SetAsInteger(3);
      ivinv.FieldByName(S("Ivinv_qty1")).SetAsFloat(p.qty1);
      ivinv.FieldByName(S("Ivinv_cost1")).SetAsFloat(p.cost1);
      ivinv.FieldByName(S("Ivinv_on_order")).SetAsFloat(p.onOrder);
      ivinv.FieldByName(S("Ivinv_cli_order")).SetAsFloat(p.cliOrder);
      ivinv.FieldByName(S("Ivinv_min")).SetAsFloat(p.min);
      ivinv.FieldByName(S("Ivinv_max")).SetAsFloat(p.max);
      ivinv.FieldByName(S("Ivinv_min_order")).SetAsFloat(p.minOrder);
      ivinv.Post();
    }
    Start(*entry_);
  }
  void Start(TOrderEntry& e) {
    ASSERT_TRUE(e.SelectStore(0));  // "1 - Main"
    ASSERT_TRUE(e.FindSupplier(S("ACME")));
    ASSERT_TRUE(e.TakeSupplier());
  }
  Database& OrderDb() { return *sessions_[0]; }  // the first entry's order session
  // The lines of the line table: "line/item qty price".
  QStringList Lines(TOrderEntry& e) {
    QStringList out;
    Table& t = e.LineTable();
    for (t.First(); !t.Eof(); t.Next())
      out << QStringLiteral("%1/%2 %3 %4")
                 .arg(t.FieldByName(S("Cfdet_line_code")).AsString(), t.FieldByName(S("Cfdet_item_code")).AsString())
                 .arg(t.FieldByName(S("Cfdet_qty_order")).AsFloat())
                 .arg(t.FieldByName(S("Cfdet_price")).AsFloat());
    return out;
  }
  // A saved order's lines as `cfdet` holds them, every field but the
  // number, the row number and the total.
  QList<QStringList> Stored(const QString& number) {
    Table t(*setup_, S("cfdet"));
    t.Open();
    t.SetFilter(S("Cfdet_order_number = ?"), {number});
    QList<QStringList> out;
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList row;
      for (int i = 0; i < t.FieldCount(); ++i) {
        const QString name = t.Fields(i).FieldName().toLower();
        if (name != QLatin1String("cfdet_order_number") && name != QLatin1String("cfdet_line") &&
            name != QLatin1String("cfdet_total"))
          row << t.Fields(i).AsString();
      }
      out << row;
    }
    return out;
  }
};

TEST_P(OrderProposalTest, OnlyTheSuppliersShortStockedProductsInKeyOrder) {
  struct Case {
    const char* name;
    TProposalChoice choice;
    QStringList lines;
  };
  const Case cases[] = {
      {"minimum, standard cost", {QString(), TProposalTarget::Minimum, TProposalCost::Standard},
       {S("L05/A1 6 3.5"), S("L05/P12 10 5"), S("L06/B1 4 1")}},
      {"line code L05, maximum, last cost", {S("L05"), TProposalTarget::Maximum, TProposalCost::Last},
       {S("L05/A1 16 4.25"), S("L05/A2 16 4.25"), S("L05/P12 10 6")}},
      {"a line code of no product of the supplier", {S("L01"), TProposalTarget::Maximum, TProposalCost::Last}, {}},
  };
  for (const Case& c : cases) {
    entry_->NewOrder();
    Start(*entry_);
    QList<int> steps;
    const int n = ProposeOrderLines(*entry_, OrderDb(), c.choice, [&](int done, int total) { steps << done << total; });
    EXPECT_EQ(Lines(*entry_), c.lines) << c.name;
    EXPECT_EQ(n, c.lines.size()) << c.name;
    // Every candidate walked: the supplier's products with a stock row in
    // the store, not kits (and of the line code).
    const int candidates = c.choice.LineCode.isEmpty() ? 4 : c.choice.LineCode == S("L05") ? 3 : 0;
    EXPECT_EQ(steps.mid(steps.size() - 2), (QList<int>{candidates, candidates})) << c.name;
  }
  EXPECT_EQ(said_, QList<int>());
}

TEST_P(OrderProposalTest, ALineTakesTheFillAndTheOverridesAndTheTotalKeepsTheFactor) {
  ASSERT_EQ(ProposeOrderLines(*entry_, OrderDb(), {}), 3);
  Table& t = entry_->LineTable();
  EXPECT_EQ(t.State(), dsBrowse);
  t.First();
  EXPECT_EQ(t.FieldByName(S("Cfdet_desc")).AsString(), S("Desc A1"));
  EXPECT_EQ(t.FieldByName(S("Cfdet_discount")).AsFloat(), 10);
  EXPECT_EQ(t.FieldByName(S("Cfdet_bin_loc")).AsString(), S("BIN-A1"));
  EXPECT_EQ(t.FieldByName(S("Cfdet_ant_del_date")).AsDate(), QDate::currentDate().addDays(3));
  EXPECT_EQ(t.FieldByName(S("Cfdet_total")).AsCurrency(), C("18.9"));
  t.Next();
  // Price unit 12: the line's total without it, the order's with it.
  EXPECT_EQ(t.FieldByName(S("Cfdet_total")).AsCurrency(), C("45"));
  EXPECT_EQ(entry_->Total(), C("18.9") + C("540") + C("3.6"));
  EXPECT_TRUE(accept_);
}

TEST_P(OrderProposalTest, NothingWithoutAStoreAndLineCodesAreCheckedAsBoundValues) {
  auto e = MakeEntry();
  ASSERT_TRUE(e->FindSupplier(S("ACME")));
  ASSERT_TRUE(e->TakeSupplier());
  e->SelectStore(-1);
  EXPECT_EQ(ProposeOrderLines(*e, OrderDb(), {}), 0);
  EXPECT_FALSE(e->HasLines());

  Database& db = OrderDb();
  EXPECT_TRUE(ProposalLineCodeValid(db, QString()));
  EXPECT_TRUE(ProposalLineCodeValid(db, S("L06")));
  for (const char* bad : {"L0", "l06", "X' OR '1'='1", "L0%"}) EXPECT_FALSE(ProposalLineCodeValid(db, S(bad))) << bad;
}

TEST_P(OrderProposalTest, AProposedOrderSavesAsTheSameLinesTyped) {
  ASSERT_EQ(ProposeOrderLines(*entry_, OrderDb(), {}), 3);
  const QString proposed = entry_->Save(wait_);
  entry_->Commit();

  auto typed = MakeEntry();
  Start(*typed);
  struct L {
    const char *line, *item;
    double qty, price;
  };
  for (const L& l : {L{"L05", "A1", 6, 3.5}, L{"L05", "P12", 10, 5}, L{"L06", "B1", 4, 1}}) {
    typed->AppendLine();
    typed->SetLineField(S("Cfdet_line_code"), S(l.line));
    typed->SetLineField(S("Cfdet_item_code"), S(l.item));
    typed->SetLineField(S("Cfdet_qty_order"), l.qty);
    typed->SetLineField(S("Cfdet_price"), l.price);
    typed->PostLine();
  }
  const QString other = typed->Save(wait_);
  typed->Commit();
  ASSERT_NE(proposed, other);
  EXPECT_EQ(Stored(proposed), Stored(other));
  EXPECT_EQ(Stored(proposed).size(), 3);
  // Each order put its quantities on order.
  EXPECT_EQ(Figure("L05", "A1", 1, "Ivinv_on_order"), 2 + 6 + 6);
  EXPECT_EQ(Figure("L05", "P12", 1, "Ivinv_on_order"), 20);
  for (const char* item : {"A1", "P12"}) {
    Table k(*setup_, S("cfpkey"));
    k.Open();
    ASSERT_TRUE(k.FindKey({S("L05"), S(item), 1, proposed}));
    const QString a = k.FieldByName(S("Cfpkey_qty")).AsString() + k.FieldByName(S("Cfpkey_cost")).AsString();
    ASSERT_TRUE(k.FindKey({S("L05"), S(item), 1, other}));
    EXPECT_EQ(a, k.FieldByName(S("Cfpkey_qty")).AsString() + k.FieldByName(S("Cfpkey_cost")).AsString()) << item;
  }

  // Reloaded: the same lines, the stored line totals kept.
  auto again = MakeEntry();
  ASSERT_EQ(again->LoadOrder(proposed, wait_), TOrderEntry::TLoad::Loaded);
  EXPECT_EQ(Lines(*again), (QStringList{S("L05/A1 6 3.5"), S("L05/P12 10 5"), S("L06/B1 4 1")}));
  again->LineTable().First();
  again->LineTable().Next();
  EXPECT_EQ(again->LineTable().FieldByName(S("Cfdet_total")).AsCurrency(), C("45"));
  again->Cancel();
}

HB_DB_TEST_SUITE(OrderProposalTest);

}  // namespace
