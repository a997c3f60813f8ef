// The receipt on the screen without its window: stores, receiving an
// order's remaining lines in both modes, typed lines and their totals,
// deletions and Accept's check.

#include <gtest/gtest.h>

#include "purchasing/common/purchasing_tables.h"
#include "tests/purchasing/rcventry/receipt_fixture.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

using TSlipEntry = TReceiptEntry::TSlipEntry;

// Each of the 21 pairs is checked by position: pair i must name the order field at index i + 1 of
// cfhdr and the receipt field at index i + 1 of cfrhd. The map therefore starts at field 1 of each
// table, and a field added to only one table shifts every later pair and fails here.
TEST(ReceiptHeaderMapTest, EveryOrderFieldGoesToTheReceiptFieldOfItsPosition) {
  const TTableDef order = CfhdrTableDef(), receipt = CfrhdTableDef();
  const auto& map = OrderToReceiptHeaderMap();
  ASSERT_EQ(map.size(), 21);
  for (int i = 0; i < map.size(); ++i) {
    EXPECT_EQ(order.FieldIndex(map[i].first), i + 1) << map[i].first.toStdString();
    EXPECT_EQ(receipt.FieldIndex(map[i].second), i + 1) << map[i].second.toStdString();
  }
}

// Stores() is a list in which PreselectedStore() is an index, so index 1 is the row "2 - North",
// Ann's store. Until an order is taken or declined, the order choice stays open.
TEST_P(ReceiptTest, AStoreIsAskedOnlyWhenThereAreTwo) {
  // Two stores: the dialog, preselecting the user's (Ann: store 2).
  ASSERT_TRUE(entry_->TakeSupplier(S("ACME")));
  EXPECT_FALSE(entry_->OrderChoiceClosed());
  entry_->TakeOrder(QString());  // no order: the choice is closed
  EXPECT_TRUE(entry_->OrderChoiceClosed());
  EXPECT_EQ(entry_->EnterSlip(), TSlipEntry::AskStore);
  ASSERT_EQ(entry_->PreselectedStore(), 1);
  EXPECT_EQ(entry_->Stores()[1].Text, S("2 - North"));
  entry_->ChooseStore(2);
  EXPECT_TRUE(entry_->OrderChoiceClosed());
  EXPECT_EQ(entry_->Store(), 2);

  // One store: taken at once.
  Table ivmag(*setup_, S("ivmag"));
  // With row 2 of ivmag deleted, only one store is left. MakeEntry opens a fresh entry on new
  // sessions so the shorter list is seen, and EnterSlip then takes store 1 without asking.
  ivmag.Open();
  ASSERT_TRUE(ivmag.FindKey({2}));
  ivmag.Delete();
  entry_ = MakeEntry();
  ASSERT_TRUE(entry_->TakeSupplier(S("ACME")));
  EXPECT_EQ(entry_->EnterSlip(), TSlipEntry::StoreTaken);
  EXPECT_EQ(entry_->Store(), 1);
  // Unknown codes.
  EXPECT_FALSE(entry_->TakeSupplier(S("NOBODY")));
  EXPECT_FALSE(entry_->TakeOrder(S("99")));
  // said_ collects, in order, each message line the entry passes to its Say callback.
  EXPECT_EQ(said_, (QList<int>{kRcvSupplierUnknown, kRcvOrderUnknown}));
}

TEST_P(ReceiptTest, AnOrderIsReceivedCompleteOrItemByItem) {
  // Worked numbers: P1 has 10 ordered and 4 received, so 6 remain. Its price of 5.0 less the 20
  // discount is 4.0, and 6 × 4.0 gives the 24.00 total. P2 is already received in full (3 of 3),
  // so the complete mode loads no line for it.
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 4, 5.0, "40"}, {"L01", "P2", 3, 3, 1.0, "3"}}, 20);
  ReceiveOrder(S("5"), S("S1"), true);
  Table& l = entry_->LineTable();
  ASSERT_EQ(l.RecordCount(), 1);  // the line received in full is left out
  l.First();
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_order")).AsFloat(), 6);
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_received")).AsFloat(), 6);
  EXPECT_DOUBLE_EQ(l.FieldByName(S("Cfrdet_price")).AsFloat(), 4.0);
  EXPECT_EQ(l.FieldByName(S("Cfrdet_total")).AsCurrency(), Currency::Parse(S("24.00")));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_discount")).AsFloat(), 20);
  EXPECT_TRUE(l.FieldByName(S("Cfrdet_from_po")).AsBoolean());
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("24.00")));
  EXPECT_EQ(entry_->HeaderTable().FieldByName(S("Cfrhd_supplier")).AsString(), S("ACME"));
  // The received date comes from the stored order, while Cfrhd_date is set to today. The odd field
  // name Cfhrd_date_received is the one the table uses.
  EXPECT_EQ(entry_->HeaderTable().FieldByName(S("Cfhrd_date_received")).AsDate(), QDate(2026, 3, 1));
  EXPECT_EQ(entry_->HeaderTable().FieldByName(S("Cfrhd_date")).AsDate(), QDate::currentDate());
  EXPECT_EQ(entry_->Store(), 1);
  EXPECT_TRUE(accept_);

  // The item-by-item mode loads the same remaining 6 as the expected quantity, but the received
  // quantity starts at 0 with an empty total. Typing 3 gives 3 × 4.0 = 12.00, both on the line and
  // in Total().
  entry_->NewReceipt();
  ReceiveOrder(S("5"), S("S2"), false);
  l.First();
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_order")).AsFloat(), 6);
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_received")).AsFloat(), 0);
  EXPECT_EQ(l.FieldByName(S("Cfrdet_total")).AsCurrency(), Currency());
  entry_->SetLineField(S("Cfrdet_qty_received"), 3.0);
  entry_->PostLine();
  EXPECT_EQ(l.FieldByName(S("Cfrdet_total")).AsCurrency(), Currency::Parse(S("12.00")));
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("12.00")));

  // Fully received: nothing to load in either mode.
  StoredOrder(S("6"), S("ACME"), 1, {{"L01", "P1", 2, 2, 5.0, "10"}});
  // Order 6 is fully received (2 of 2), so neither mode loads a line and the total stays at zero.
  for (bool complete : {true, false}) {
    entry_->NewReceipt();
    ReceiveOrder(S("6"), complete ? S("S3") : S("S4"), complete);
    EXPECT_TRUE(entry_->LineTable().IsEmpty());
    EXPECT_EQ(entry_->Total(), Currency());
  }
}

TEST_P(ReceiptTest, TypedLinesFillFromTheProductAndKeepTheTotal) {
  StartTyped(S("ACME"), S("S1"));
  // The product fill: description, standard cost, bin and minimum order.
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_line_code"), S("L01"));
  entry_->SetLineField(S("Cfrdet_item_code"), S("P1"));
  Table& l = entry_->LineTable();
  EXPECT_EQ(l.FieldByName(S("Cfrdet_desc")).AsString(), S("Bolts"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_price")).AsFloat(), 2.5);
  EXPECT_EQ(l.FieldByName(S("Cfrdet_bin_loc")).AsString(), S("BIN-12"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_received")).AsFloat(), 10);
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("25.00")));
  EXPECT_TRUE(accept_);
  entry_->SetLineField(S("Cfrdet_qty_received"), 3.0);
  entry_->PostLine();
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("7.50")));

  // A kit over a changed line: line 2, and the change is taken back.
  entry_->SetLineField(S("Cfrdet_qty_received"), 5.0);
  // Total() follows the unposted edit: 5 × 2.5 = 12.50. Choosing the kit item is refused with
  // kRcvKit, and the line goes back to its posted state, with item P1 and a total of 7.50.
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("12.50")));
  entry_->SetLineField(S("Cfrdet_item_code"), S("KIT"));
  EXPECT_EQ(said_.last(), kRcvKit);
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("7.50")));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_item_code")).AsString(), S("P1"));

  // An alternate key (2, then 1) replaces the codes.
  entry_->AppendLine();
  // The typed codes are found through an alternate key and replaced: "ZZ9" becomes L02/ALT with a
  // filled quantity of 7, and "Q"/"7" becomes L03/NS.
  entry_->SetLineField(S("Cfrdet_item_code"), S("ZZ9"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_line_code")).AsString(), S("L02"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_item_code")).AsString(), S("ALT"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_qty_received")).AsFloat(), 7);
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_line_code"), S("Q"));
  entry_->SetLineField(S("Cfrdet_item_code"), S("7"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_line_code")).AsString(), S("L03"));
  EXPECT_EQ(l.FieldByName(S("Cfrdet_item_code")).AsString(), S("NS"));
  entry_->PostLine();
  // No product: line 4, the line goes.
  const int lines = l.RecordCount();
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_line_code"), S("L09"));
  entry_->SetLineField(S("Cfrdet_item_code"), S("NONE"));
  // An unknown product is reported with kRcvNoProduct. CancelLine then drops the appended line, so
  // the record count returns to its earlier value.
  EXPECT_EQ(said_.last(), kRcvNoProduct);
  entry_->CancelLine();
  EXPECT_EQ(l.RecordCount(), lines);

  // A non-stock line is posted as its description is typed.
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_line_code"), S("N"));
  // On a line with code "N", typing the description posts the line (the count rises by one) and
  // leaves the table in edit on it.
  entry_->SetLineField(S("Cfrdet_desc"), S("Freight"));
  EXPECT_EQ(l.RecordCount(), lines + 1);
  EXPECT_EQ(l.State(), dsEdit);

  // A typed line deleted takes its total off.
  entry_->SetLineField(S("Cfrdet_qty_received"), 1.0);
  entry_->SetLineField(S("Cfrdet_price"), 40.0);
  entry_->PostLine();
  const Currency before = entry_->Total();
  // The deleted line was 1 × 40.0, so exactly 40 comes off the total.
  entry_->DeleteLine();
  EXPECT_EQ(entry_->Total(), before - Currency::Parse(S("40")));
}

// A line loaded from an order can neither be deleted nor given another item. Both attempts throw
// EAbandon, the delete also says kRcvOrderLine, and the line and its 10 × 5.0 = 50 total stay as
// they were.
TEST_P(ReceiptTest, OrderLinesCannotBeDeletedOrRecoded) {
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 5.0, "50"}});
  ReceiveOrder(S("5"), S("S1"), true);
  entry_->LineTable().First();
  EXPECT_THROW(entry_->DeleteLine(), EAbandon);
  EXPECT_EQ(said_.last(), kRcvOrderLine);
  EXPECT_EQ(entry_->LineTable().RecordCount(), 1);
  EXPECT_THROW(entry_->SetLineField(S("Cfrdet_item_code"), S("P2")), EAbandon);
  EXPECT_EQ(entry_->LineTable().FieldByName(S("Cfrdet_item_code")).AsString(), S("P1"));
  EXPECT_EQ(entry_->Total(), Currency::Parse(S("50")));
}

TEST_P(ReceiptTest, AcceptNeedsASlipAndALine) {
  ASSERT_TRUE(entry_->TakeSupplier(S("ACME")));
  // With no slip, CheckAccept says kRcvNoSlip. Post is refused with EReceiptRefused before any
  // header is written, and Accept stays disabled.
  EXPECT_FALSE(entry_->CheckAccept());
  EXPECT_EQ(said_.last(), kRcvNoSlip);
  EXPECT_THROW(entry_->Post(wait_), EReceiptRefused);
  EXPECT_EQ(Count("cfrhd"), 0);
  EXPECT_FALSE(accept_);

  // A slip on file is refused on leaving it.
  entry_->NewReceipt();
  StoredOrder(S("5"), S("ACME"), 1, {{"N", "", 1, 0, 30.0, "30"}});
  ReceiveOrder(S("5"), S("S1"), true);
  EXPECT_TRUE(accept_);  // a non-stock line without item code
  // After the post, the entry starts on the next receipt, which is why accept_ is false again.
  // Leaving the same slip S1 against order 5 then answers OnFile, says kRcvSlipOnFile and clears
  // the slip.
  entry_->Post(wait_);
  EXPECT_EQ(Count("cfrdet"), 1);
  EXPECT_FALSE(accept_);  // the next receipt
  ASSERT_TRUE(entry_->TakeOrder(S("5")));
  EXPECT_EQ(entry_->LeaveSlip(S("S1")), TReceiptEntry::TSlipLeave::OnFile);
  EXPECT_EQ(said_.last(), kRcvSlipOnFile);
  EXPECT_EQ(entry_->Slip(), QString());
}

HB_DB_TEST_SUITE(ReceiptTest);

}  // namespace
