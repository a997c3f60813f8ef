// The order entry without its window, on both backends: the line rules and
// the running total, loading an order (its quantities out of the stock
// figures inside the order's transaction) and saving it.

#include <gtest/gtest.h>

#include <functional>

#include "runtime/db/db_error.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }
// Parsing the decimal strings lets the expectations compare exact currency amounts.
Currency C(const char* s) { return Currency::Parse(S(s)); }

TEST(OrderLineTotalTest, DiscountQuantityPriceAndPriceUnit) {
  struct Case {
    double qty, price, discount, unit;
    const char* total;
  } cases[] = {{10, 2.5, 10, 0, "22.5"}, {10, 2.5, 10, 12, "270"}, {10, 2.5, 10, 1, "22.5"},
               {3, 0.3333, 0, 0, "0.9999"}, {10, 5, 100, 0, "0"}, {-2, 5, 0, 0, "-10"}};
  // Traced: 10 x 2.5 = 25, less 10% = 22.5. Price unit 12 gives 22.5 x 12 = 270, and unit 1 gives
  // the same as 0. 3 x 0.3333 keeps all four decimals. A 100% discount gives 0, and a negative
  // quantity gives a negative total.
  for (const Case& c : cases)
    EXPECT_EQ(OrderLineTotal(c.qty, c.price, c.discount, c.unit), C(c.total)) << c.qty << " x " << c.price;
}

class OrderLinesTest : public OrderEntryTest {
 protected:
  void SetUp() override {
    // When the base SetUp stopped, entry_ is null and the store and supplier steps are skipped.
    // Otherwise every line test starts in store 1 with ACME taken as the supplier.
    OrderEntryTest::SetUp();
    if (!entry_) return;
    ASSERT_TRUE(entry_->SelectStore(0));  // "1 - Main"
    ASSERT_TRUE(entry_->FindSupplier(S("ACME")));
    ASSERT_TRUE(entry_->TakeSupplier());
  }
  TOrderEntry& E() { return *entry_; }
  // The line code is typed before the item code, because setting the item code is what looks up
  // the product in these tests.
  void Line(const char* line, const char* item) {
    E().AppendLine();
    E().SetLineField(S("Cfdet_line_code"), S(line));
    E().SetLineField(S("Cfdet_item_code"), S(item));
  }
  void Set(const char* field, const QVariant& v) { E().SetLineField(S(field), v); }
  // Reads a field of the current row of the entry's own line table.
  TField& F(const char* field) { return E().LineTable().FieldByName(S(field)); }
};

TEST_P(OrderLinesTest, TheProductFillsTheLineAndTheTotalsFollow) {
  EXPECT_EQ(E().Store(), 1);
  Line("L01", "P1");
  // Filled from the product and its stock row, posted and in edit again.
  EXPECT_EQ(F("Cfdet_desc").AsString(), S("Bolts"));
  EXPECT_EQ(F("Cfdet_price").AsFloat(), 2.5);
  // The quantity 10 is P1's minimum order in store 1. The expected bin is the first six characters
  // of the stock row's bin, and the expected date is today plus P1's 5 lead days.
  EXPECT_EQ(F("Cfdet_qty_order").AsFloat(), 10);
  EXPECT_EQ(F("Cfdet_bin_loc").AsString(), S("BIN-12"));
  EXPECT_EQ(F("Cfdet_ant_del_date").AsDate(), QDate::currentDate().addDays(5));
  EXPECT_EQ(F("Cfdet_doc").AsString(), S("2"));
  EXPECT_EQ(E().LineTable().State(), dsEdit);
  EXPECT_TRUE(accept_);
  Set("Cfdet_discount", 10.0);
  // 10 x 2.5 = 25, less 10% = 22.5.
  EXPECT_EQ(E().Total(), C("22.5"));
  // 20 in stock + 100 on order: nothing up to the minimum of 100.
  const TAvailability& a = E().Availability();
  EXPECT_TRUE(a.Shown);
  // 120 = 20 in layer 1 + 100 on order. Nothing is needed up to the minimum of 100, and 200 - 120
  // = 80 up to the maximum.
  EXPECT_EQ(a.Available, S("120"));
  EXPECT_EQ(a.UpToMin, S("0"));
  EXPECT_EQ(a.UpToMax, S("80"));
  EXPECT_EQ(a.Um, S("EA"));
  E().PostLine();

  // Price unit 12; a non-stock line counts its own total.
  Line("L01", "P2");
  Set("Cfdet_qty_order", 10.0);
  Set("Cfdet_price", 2.5);
  Set("Cfdet_discount", 10.0);
  // 10 x 2.5 less 10% = 22.5, times the price unit 12, gives 270.
  EXPECT_EQ(F("Cfdet_total").AsCurrency(), C("270"));
  E().PostLine();
  Line("N", "");
  Set("Cfdet_qty_order", 10.0);
  Set("Cfdet_price", 2.5);
  Set("Cfdet_discount", 10.0);
  E().PostLine();
  // 22.5 + 270 + 22.5 for the non-stock line gives 315.
  EXPECT_EQ(E().Total(), C("315"));

  // 10 to 12 at 5 raises the order by 10.
  E().Lines->First();
  // The first line becomes 10 x 5 = 50 with no discount. Raising it to 12 adds 2 x 5 = 10.
  Set("Cfdet_price", 5.0);
  Set("Cfdet_discount", 0.0);
  E().PostLine();
  const Currency before = E().Total();
  Set("Cfdet_qty_order", 12.0);
  E().PostLine();
  EXPECT_EQ(E().Total() - before, C("10"));
  // None of these steps may say a message.
  EXPECT_EQ(said_, QList<int>());
}

// A line takes the purchase discount of the order's supplier, wherever the
// list of suppliers (the same file, another tab) was left standing.
TEST_P(OrderLinesTest, TheDiscountIsTheOrdersSupplierWhateverTheListShows) {
  // The two suppliers get different purchase discounts, so the case that applied shows in the
  // line.
  Table sup(*setup_, S("sup"));
  sup.Open();
  for (const auto& [code, discount] : {std::pair{"ACME", 5.0}, std::pair{"EURO", 15.0}}) {
    ASSERT_TRUE(sup.FindKey({S(code)}));
    sup.Edit();
    sup.FieldByName(S("Sup_purch_discount")).SetAsFloat(discount);
    sup.Post();
  }
  struct Case {
    const char *order, *list;
    double discount;
  };
  // Each case pairs the order's supplier with the supplier the list is moved to. The expected
  // discount always follows the order's supplier.
  const Case cases[] = {{"ACME", "ACME", 5}, {"ACME", "EURO", 5}, {"EURO", "ACME", 15}, {"EURO", "EURO", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " listed on " + c.list);
    E().NewOrder();
    ASSERT_TRUE(E().SelectStore(0));
    ASSERT_TRUE(E().FindSupplier(S(c.order)));
    ASSERT_TRUE(E().TakeSupplier());
    // The supplier table's cursor is moved and a scroll is signalled, as a grid would do.
    ASSERT_TRUE(E().SupplierTable().FindKey({S(c.list)}));
    E().Suppliers->DataChanged(TDataChange::Scroll);
    Line("L01", "P1");
    EXPECT_EQ(F("Cfdet_discount").AsFloat(), c.discount);
    EXPECT_EQ(F("Cfdet_total").AsCurrency(), OrderLineTotal(10, 2.5, c.discount, 0));
    E().PostLine();
  }
}

TEST_P(OrderLinesTest, CancelledChangesTakeBackWhatTheyAddedToTheTotal) {
  Line("L01", "P1");
  Set("Cfdet_price", 5.0);
  E().PostLine();
  // 10 x 5 = 50 once posted.
  ASSERT_EQ(E().Total(), C("50"));
  // A kit typed over a line whose quantity was just changed.
  Set("Cfdet_qty_order", 12.0);
  // 12 x 5 = 60 before the line is posted.
  ASSERT_EQ(E().Total(), C("60"));
  // Typing the kit code says kLineKit and puts back the posted item code and quantity, so the
  // total returns to 50.
  Set("Cfdet_item_code", S("KIT"));
  EXPECT_EQ(said_, QList<int>{kLineKit});
  EXPECT_EQ(F("Cfdet_item_code").AsString(), S("P1"));
  EXPECT_EQ(F("Cfdet_qty_order").AsFloat(), 10);
  EXPECT_EQ(E().Total(), C("50"));
  // Escape on a changed line.
  Set("Cfdet_qty_order", 20.0);
  // Escape drops the change to 20 without touching the total.
  E().CancelLine();
  EXPECT_EQ(E().Total(), C("50"));
  // A new kit line disappears.
  Line("L01", "KIT");
  EXPECT_EQ(E().LineTable().RecordCount(), 1);
  EXPECT_EQ(E().Total(), C("50"));
  // Deleting the only line.
  E().Lines->First();
  // With no line left, the total is 0, the availability is hidden and accept is off.
  E().DeleteLine();
  EXPECT_EQ(E().Total(), C("0"));
  EXPECT_FALSE(E().Availability().Shown);
  EXPECT_FALSE(accept_);
}

TEST_P(OrderLinesTest, CodesAreFoundByAlternateKeys) {
  // Alternate key 2 "ZZ9" typed as line code and item code.
  Line("", "ZZ9");
  EXPECT_EQ(F("Cfdet_line_code").AsString(), S("L02"));
  EXPECT_EQ(F("Cfdet_item_code").AsString(), S("ALT"));
  EXPECT_EQ(F("Cfdet_desc").AsString(), S("Washers"));
  EXPECT_EQ(F("Cfdet_qty_order").AsFloat(), 7);
  EXPECT_EQ(E().Total(), C("8.75"));
  E().PostLine();
  // Alternate key 1 "Q7": its product has no stock row in the store.
  E().AppendLine();
  // "Q" followed by "7" matches alternate key 1 of NS, which has no stock row in store 1. Setting
  // the item code throws EAbandon, says kLineNoStockRow and clears both codes.
  Set("Cfdet_line_code", S("Q"));
  EXPECT_THROW(Set("Cfdet_item_code", S("7")), EAbandon);
  EXPECT_EQ(said_, QList<int>{kLineNoStockRow});
  EXPECT_EQ(F("Cfdet_line_code").AsString(), QString());
  EXPECT_EQ(F("Cfdet_item_code").AsString(), QString());
  // No product at all: the line goes and a new one starts.
  said_.clear();
  // L01/NOPE is no product: the line stays in insert with its item cleared, and cancelling it
  // leaves one row.
  Set("Cfdet_line_code", S("L01"));
  Set("Cfdet_item_code", S("NOPE"));
  EXPECT_EQ(said_, QList<int>{kLineNoProduct});
  EXPECT_EQ(E().LineTable().State(), dsInsert);
  EXPECT_EQ(F("Cfdet_item_code").AsString(), QString());
  E().CancelLine();
  EXPECT_EQ(E().LineTable().RecordCount(), 1);
  // A line code changed under an item code that is no product.
  E().Lines->First();
  said_.clear();
  // Changing the posted ALT line's code to L09 makes L09/ALT no product, so the line is removed.
  Set("Cfdet_line_code", S("L09"));
  EXPECT_EQ(said_, QList<int>{kLineNoProduct});
  EXPECT_EQ(E().LineTable().RecordCount(), 0);
}

TEST_P(OrderLinesTest, ANonStockLineWithADescriptionIsExpectedToday) {
  E().AppendLine();
  // A lower-case non-stock code with a description gets today as its expected date and is counted
  // as a row.
  Set("Cfdet_line_code", S("n"));
  Set("Cfdet_desc", S("Freight"));
  EXPECT_EQ(F("Cfdet_ant_del_date").AsDate(), QDate::currentDate());
  EXPECT_EQ(E().LineTable().RecordCount(), 1);
  // A product without a stock row in the store keeps the new line's
  // quantity and bin, and the availability shown.
  E().PostLine();
  Line("L01", "P1");
  const TAvailability shown = E().Availability();
  E().PostLine();
  // Choosing the store that is already set succeeds even though the order has lines.
  ASSERT_TRUE(E().SelectStore(0));
  E().AppendLine();
  Set("Cfdet_line_code", S("L03"));
  // Typed by its own codes, NS is taken with quantity 0 and no bin, and the availability still
  // shows what P1's line showed.
  Set("Cfdet_item_code", S("NS"));
  EXPECT_EQ(F("Cfdet_qty_order").AsFloat(), 0);
  EXPECT_EQ(F("Cfdet_bin_loc").AsString(), QString());
  EXPECT_EQ(E().Availability().Available, shown.Available);
}

TEST_P(OrderLinesTest, TheStoreCannotChangeOnceTheOrderHasLines) {
  // Index 1 is store 2. Once a line exists, changing the store is refused with kLineStoreFixed and
  // the store stays 2.
  ASSERT_TRUE(E().SelectStore(1));
  Line("L01", "P1");
  EXPECT_FALSE(E().SelectStore(0));
  EXPECT_EQ(said_, QList<int>{kLineStoreFixed});
  EXPECT_EQ(E().Store(), 2);
}

// ---------------------------------------------------------------- header

TEST_P(OrderEntryTest, TheUsersStoreAndTheShipTo) {
  // "Ann" is not "Annabel": store 2.
  EXPECT_EQ(entry_->Store(), 2);
  // Both stores of the fixture are listed.
  EXPECT_EQ(entry_->Stores().size(), 2);
  Table& h = entry_->HeaderTable();
  // The ship-to starts at company code "1" with the company's name, and the requested date starts
  // at today.
  EXPECT_EQ(h.FieldByName(S("Cfhdr_shp_to")).AsString(), S("1"));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_shp_nom")).AsString(), S("Hollenby Test Co"));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_date_req")).AsDate(), QDate::currentDate());
  // A client code fills the ship-to name and ship-via from the client. An unknown code returns
  // false, and "1" goes back to the company with its city.
  EXPECT_TRUE(entry_->ShipTo(S("HARBOR")));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_shp_nom")).AsString(), S("Harbor Freight Co"));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_ship_via")).AsString(), S("Truck"));
  EXPECT_FALSE(entry_->ShipTo(S("NOBODY")));
  EXPECT_TRUE(entry_->ShipTo(S("1")));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_shp_city")).AsString(), S("Halifax"));
  EXPECT_FALSE(entry_->FindSupplier(S("NOBODY")));
}

// ---------------------------------------------------------------- load and save

class OrderSaveTest : public OrderEntryTest {
 protected:
  // These figures are read through setup_, a session apart from the entry's, so they show what the
  // entry's open transaction does.
  double OnOrder(const char* item, int store = 1) { return Figure("L01", item, store, "Ivinv_on_order"); }
  QList<double> Figures(const char* item) {
    return {Figure("L01", item, 1, "Ivinv_on_order"), Figure("L01", item, 1, "Ivinv_mth_purch"),
            Figure("L01", item, 1, "Ivinv_ytd_purch")};
  }
  double Expected(const char* item, const char* order) {
    Table t(*setup_, S("cfpkey"));
    t.Open();
    // Returns -1 when the order has no cfpkey row for that product in store 1.
    return t.FindKey({S("L01"), S(item), 1, S(order)}) ? t.FieldByName(S("Cfpkey_qty")).AsFloat() : -1;
  }
  TOrderEntry& E() { return *entry_; }
  void Line(const char* line, const char* item, double qty, double price) {
    E().AppendLine();
    E().SetLineField(S("Cfdet_line_code"), S(line));
    E().SetLineField(S("Cfdet_item_code"), S(item));
    E().SetLineField(S("Cfdet_qty_order"), qty);
    E().SetLineField(S("Cfdet_price"), price);
    E().PostLine();
  }
  void NewOrderInStore1() {
    ASSERT_TRUE(E().SelectStore(0));
    ASSERT_TRUE(E().FindSupplier(S("ACME")));
    ASSERT_TRUE(E().TakeSupplier());
  }
  int LastNumber() {
    Table t(*setup_, S("ivctrl"));
    t.Open();
    // Reads the single ivctrl row the fixture created.
    return t.FieldByName(S("Ivctrl_po_number")).AsInteger();
  }
};

TEST_P(OrderSaveTest, LoadingTakesTheQuantitiesOutUntilCancelOrSave) {
  WriteStoredOrder(*setup_, S("12"), S("ACME"), 1,
                   {{"L01", "P1", 5, 0, 2, "10"}, {"L01", "P2", 2, 0, 1, "24"}, {"L01", "P1", 1, 0, 2, "2"}});
  // 100 + 5 + 1 = 106 once the order is written.
  ASSERT_EQ(OnOrder("P1"), 106);
  ASSERT_EQ(E().LoadOrder(S("12"), wait_), TOrderEntry::TLoad::Loaded);
  EXPECT_TRUE(E().Loaded());
  EXPECT_EQ(E().Store(), 1);
  EXPECT_EQ(E().LineTable().RecordCount(), 3);
  EXPECT_EQ(E().Total(), C("36"));  // 10 + 2 x 1 x 12 + 2, rebuilt by the line rules
  // Another session sees the figures lowered inside the transaction.
  EXPECT_EQ(Figures("P1"), (QList<double>{100, 50, 500}));
  EXPECT_EQ(OnOrder("P2"), 100);
  E().Cancel();
  // Cancel puts every figure back, P2 included (100 + 2).
  EXPECT_EQ(Figures("P1"), (QList<double>{106, 56, 506}));
  EXPECT_EQ(OnOrder("P2"), 102);

  // Saved unchanged: every figure as before the load.
  E().NewOrder();
  ASSERT_EQ(E().LoadOrder(S("12"), wait_), TOrderEntry::TLoad::Loaded);
  // A loaded order keeps its number, so the counter stays at 0. Its two P1 lines still make one
  // cfpkey row of 6.
  EXPECT_EQ(E().Save(wait_), S("12"));
  E().Commit();
  EXPECT_EQ(Figures("P1"), (QList<double>{106, 56, 506}));
  EXPECT_EQ(OnOrder("P2"), 102);
  EXPECT_EQ(Expected("P1", "12"), 6);
  EXPECT_EQ(Count("cfdet"), 3);
  EXPECT_EQ(Count("cfhdr"), 1);
  EXPECT_EQ(LastNumber(), 0);
  // An unknown number gives NotFound.
  EXPECT_EQ(E().LoadOrder(S("99"), wait_), TOrderEntry::TLoad::NotFound);
}

TEST_P(OrderSaveTest, AChangedOrderAppliesOnlyTheDifference) {
  WriteStoredOrder(*setup_, S("12"), S("ACME"), 1, {{"L01", "P1", 5, 0, 2, "10"}, {"L01", "P2", 2, 0, 1, "24"}});
  WriteStoredOrder(*setup_, S("120"), S("ACME"), 1, {{"L01", "P1", 3, 0, 2, "6"}});
  // The three order numbers share a prefix, and only order 12's rows may change.
  WriteStoredOrder(*setup_, S("1200"), S("ACME"), 1, {{"L01", "P1", 4, 0, 2, "8"}});
  const QList<double> before = Figures("P1");
  Table lines(*setup_, S("cfdet"));
  lines.Open();
  lines.Last();
  // The last detail row's id before the save. No row of order 12 may have an id at or below it
  // afterwards, so the save has written its lines as new rows.
  const qint64 lastLine = lines.FieldByName(S("Cfdet_line")).AsLargeInt();

  ASSERT_EQ(E().LoadOrder(S("12"), wait_), TOrderEntry::TLoad::Loaded);
  E().Lines->First();
  E().SetLineField(S("Cfdet_qty_order"), 8.0);
  E().PostLine();
  EXPECT_EQ(E().Save(wait_), S("12"));
  E().Commit();

  // P1 raised from 5 to 8 moves each figure by 3.
  EXPECT_EQ(Figures("P1"), (QList<double>{before[0] + 3, before[1] + 3, before[2] + 3}));
  EXPECT_EQ(Expected("P1", "12"), 8);
  EXPECT_EQ(Expected("P2", "12"), 2);
  EXPECT_EQ(Expected("P1", "120"), 3);
  EXPECT_EQ(Expected("P1", "1200"), 4);
  EXPECT_EQ(Count("cfdet", S("Cfdet_order_number = ?"), {S("12")}), 2);
  EXPECT_EQ(Count("cfdet", S("Cfdet_order_number = ? AND Cfdet_line <= ?"), {S("12"), lastLine}), 0);
  // 2 rows of order 12 + 1 + 1.
  EXPECT_EQ(Count("cfdet"), 4);
  EXPECT_EQ(Count("cfhdr"), 3);
}

TEST_P(OrderSaveTest, ANewOrderIsNumberedAndRepeatedProductsMakeOneExpectedRow) {
  NewOrderInStore1();
  // Two P1 lines of 2 at 3 and 4 at 3.5. The freight line is left unposted for the save to post.
  Line("L01", "P1", 2, 3);
  Line("L01", "P1", 4, 3.5);
  E().AppendLine();
  E().SetLineField(S("Cfdet_line_code"), S("N"));
  E().SetLineField(S("Cfdet_desc"), S("Freight"));
  E().SetLineField(S("Cfdet_qty_order"), 1.0);
  E().SetLineField(S("Cfdet_price"), 10.0);
  // The current line is posted by the save.
  EXPECT_EQ(E().Save(wait_), S("1"));
  E().Commit();
  EXPECT_EQ(LastNumber(), 1);
  EXPECT_EQ(Count("cfdet", S("Cfdet_order_number = ?"), {S("1")}), 3);
  EXPECT_EQ(Count("cfpkey", S("Cfpkey_order = ?"), {S("1")}), 2);
  // P1 makes one row of 2 + 4 = 6 with the last line's cost of 3.5. The non-stock line gets its
  // own row under line code N and an empty item.
  EXPECT_EQ(Expected("P1", "1"), 6);
  Table key(*setup_, S("cfpkey"));
  key.Open();
  ASSERT_TRUE(key.FindKey({S("L01"), S("P1"), 1, S("1")}));
  EXPECT_EQ(key.FieldByName(S("Cfpkey_cost")).AsFloat(), 3.5);
  EXPECT_EQ(key.FieldByName(S("Cfpkey_supplier")).AsString(), S("ACME"));
  ASSERT_TRUE(key.FindKey({S("N"), QString(), 1, S("1")}));
  EXPECT_EQ(key.FieldByName(S("Cfpkey_qty")).AsFloat(), 1);
  // 100, 50 and 500, each + 6.
  EXPECT_EQ(Figures("P1"), (QList<double>{106, 56, 506}));
  Table hdr(*setup_, S("cfhdr"));
  hdr.Open();
  ASSERT_TRUE(hdr.FindKey({S("2"), S("1")}));
  // 2 x 3 + 4 x 3.5 + 10 = 30.
  EXPECT_EQ(hdr.FieldByName(S("Cfhdr_total")).AsCurrency(), C("30"));
  EXPECT_EQ(hdr.FieldByName(S("Cfhdr_store")).AsInteger(), 1);
  // The next order starts blank, in a transaction of its own.
  EXPECT_TRUE(E().InTransaction() == false);
  E().NewOrder();
  EXPECT_EQ(E().LineTable().RecordCount(), 0);
  EXPECT_EQ(E().Total(), C("0"));
}

TEST_P(OrderSaveTest, ANewNumbersExpectedRowsLeftOnFileAreAddedTo) {
  // A row of number 1 left in `cfpkey` (store 1) and one of another store.
  Table key(*setup_, S("cfpkey"));
  key.Open();
  // Rows left for number 1 in stores 1 and 2, 5 each and with no supplier.
  for (int store : {1, 2}) {
    key.Append();
    key.FieldByName(S("Cfpkey_line_code")).SetAsString(S("L01"));
    key.FieldByName(S("Cfpkey_item_code")).SetAsString(S("P1"));
    key.FieldByName(S("Cfpkey_store")).SetAsInteger(store);
    key.FieldByName(S("Cfpkey_order")).SetAsString(S("1"));
    key.FieldByName(S("Cfpkey_qty")).SetAsFloat(5);
    key.Post();
  }
  NewOrderInStore1();
  Line("L01", "P1", 2, 3);
  Line("L01", "P2", 4, 1);
  EXPECT_EQ(E().Save(wait_), S("1"));
  E().Commit();
  // The store-1 row becomes 5 + 2 = 7 and takes the supplier and cost. The store-2 row stays at 5,
  // so order 1 has three rows.
  EXPECT_EQ(Expected("P1", "1"), 7);
  EXPECT_EQ(Expected("P2", "1"), 4);
  EXPECT_EQ(Count("cfpkey", S("Cfpkey_order = ?"), {S("1")}), 3);
  ASSERT_TRUE(key.FindKey({S("L01"), S("P1"), 1, S("1")}));
  EXPECT_EQ(key.FieldByName(S("Cfpkey_supplier")).AsString(), S("ACME"));
  EXPECT_EQ(key.FieldByName(S("Cfpkey_cost")).AsFloat(), 3);
  ASSERT_TRUE(key.FindKey({S("L01"), S("P1"), 2, S("1")}));
  EXPECT_EQ(key.FieldByName(S("Cfpkey_qty")).AsFloat(), 5);
}

TEST_P(OrderSaveTest, LinesLoadAsStoredAndKeepWhatWasReceived) {
  // A product that has since left the file, codes that spell another
  // product's alternate key ("ZZ9"), and a line partly received.
  WriteStoredOrder(*setup_, S("40"), S("ACME"), 1,
                   {{"L09", "GONE", 1, 0, 1, "1"}, {"Z", "Z9", 2, 0, 1, "2"}, {"L01", "P1", 10, 4, 1, "10"}});
  ASSERT_EQ(E().LoadOrder(S("40"), wait_), TOrderEntry::TLoad::Loaded);
  // No line rule speaks during the load. The codes are saved as stored, the received quantity
  // stays 4, and 10 - 4 = 6 is expected.
  EXPECT_EQ(said_, QList<int>());
  EXPECT_EQ(E().LineTable().RecordCount(), 3);
  EXPECT_EQ(E().Save(wait_), S("40"));
  E().Commit();
  Table lines(*setup_, S("cfdet"));
  lines.Open();
  QStringList codes;
  double received = -1;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    codes << lines.FieldByName(S("Cfdet_line_code")).AsString() + S("/") + lines.FieldByName(S("Cfdet_item_code")).AsString();
    if (lines.FieldByName(S("Cfdet_item_code")).AsString() == S("P1"))
      received = lines.FieldByName(S("Cfdet_qty_received")).AsFloat();
  }
  EXPECT_EQ(codes, (QStringList{S("L09/GONE"), S("Z/Z9"), S("L01/P1")}));
  EXPECT_EQ(received, 4);
  EXPECT_EQ(Expected("P1", "40"), 6);
}

// The quantity on order follows what `cfpkey` expects: a partly received
// line loads and saves its outstanding quantity, never below 0, while the
// purchases of the month and year move by the quantity ordered.
TEST_P(OrderSaveTest, OnOrderFollowsWhatIsStillExpected) {
  struct Case {
    const char* name;
    double received;
    std::function<void(TOrderEntry&)> change;
    QList<double> whileLoaded, saved;  // on order, month, year of P1
    double expected;                   // `cfpkey` after the save; -1 none
  };
  // Each case starts at 100/50/500; the stored order adds 6 (or 0) on order and 10 purchased, and
  // the load takes them out. Reducing to 8 saves 8 - 4 = 4, giving 104/58/508. Received 12 expects
  // max(0, -2) = 0.
  const Case cases[] = {
      {"the line deleted", 4, [](TOrderEntry& e) { e.DeleteLine(); }, {100, 50, 500}, {100, 50, 500}, -1},
      {"reduced from 10 to 8",
       4,
       [](TOrderEntry& e) {
         e.SetLineField(S("Cfdet_qty_order"), 8.0);
         e.PostLine();
       },
       {100, 50, 500},
       {104, 58, 508},
       4},
      {"saved unchanged", 4, [](TOrderEntry&) {}, {100, 50, 500}, {106, 60, 510}, 6},
      {"received beyond the order, deleted", 12, [](TOrderEntry& e) { e.DeleteLine(); }, {100, 50, 500}, {100, 50, 500}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table key(*setup_, S("cfpkey"));
    key.Open();
    // Every cfpkey row is cleared and P1's store-1 figures are reset, so each case starts alike.
    while (!key.IsEmpty()) {
      key.First();
      key.Delete();
    }
    Table stock(*setup_, S("ivinv"));
    stock.Open();
    ASSERT_TRUE(stock.FindKey({S("L01"), S("P1"), 1}));
    stock.Edit();
    stock.FieldByName(S("Ivinv_on_order")).SetAsFloat(100);
    stock.FieldByName(S("Ivinv_mth_purch")).SetAsFloat(50);
    stock.FieldByName(S("Ivinv_ytd_purch")).SetAsFloat(500);
    stock.Post();
    // The case index follows "7", giving numbers 70 to 73.
    const QString number = S("7%1").arg(&c - cases);
    WriteStoredOrder(*setup_, number, S("ACME"), 1, {{"L01", "P1", 10, c.received, 2, "20"}});
    E().NewOrder();
    ASSERT_EQ(E().LoadOrder(number, wait_), TOrderEntry::TLoad::Loaded);
    EXPECT_EQ(Figures("P1"), c.whileLoaded);
    E().Lines->First();
    c.change(E());
    EXPECT_EQ(E().Save(wait_), number);
    E().Commit();
    EXPECT_EQ(Figures("P1"), c.saved);
    EXPECT_EQ(Expected("P1", number.toLatin1().constData()), c.expected);
  }
}

TEST_P(OrderSaveTest, AFailureInTheSaveLeavesNothingButTheNumber) {
  NewOrderInStore1();
  Line("L01", "P1", 1, 1);
  Line("L01", "P2", 1, 1);
  Line("L02", "ALT", 1, 1);
  // The hook throws when called with 1, so the save fails partway through. After Cancel no row or
  // figure remains, but the counter has moved to 1.
  E().AfterLineSaved = [](int n) {
    if (n == 1) throw EDBEngineError(kDbInvalidRequest, S("injected"));
  };
  EXPECT_THROW(E().Save(wait_), EDBEngineError);
  E().Cancel();
  EXPECT_EQ(Count("cfhdr"), 0);
  EXPECT_EQ(Count("cfdet"), 0);
  EXPECT_EQ(Count("cfpkey"), 0);
  EXPECT_EQ(OnOrder("P1"), 100);
  EXPECT_EQ(OnOrder("P2"), 100);
  EXPECT_EQ(LastNumber(), 1);
}

TEST_P(OrderSaveTest, AStockRowHeldByAnotherSessionIsWaitedFor) {
  NewOrderInStore1();
  Line("L01", "P1", 3, 1);
  auto other = Session();
  // Another session holds P1's store-1 row in edit. The first pause of the wait cancels that hold,
  // so the save pauses at least once and then adds 3 to reach 103.
  Table held(*other, S("ivinv"));
  held.Open();
  ASSERT_TRUE(held.FindKey({S("L01"), S("P1"), 1}));
  held.Edit();
  wait_.onPause = [&](int) {
    if (held.State() == dsEdit) held.Cancel();
  };
  EXPECT_EQ(E().Save(wait_), S("1"));
  E().Commit();
  EXPECT_GE(wait_.pauses, 1);
  EXPECT_EQ(OnOrder("P1"), 103);
}

HB_DB_TEST_SUITE(OrderLinesTest);
HB_DB_TEST_SUITE(OrderEntryTest);
HB_DB_TEST_SUITE(OrderSaveTest);

}  // namespace
