// Posting a receipt on both backends: each effect of a line, the lines
// posted whole or not at all, and two stations at once.

#include <gtest/gtest.h>

#include <QProcess>

#include "purchasing/common/purchasing_tables.h"
#include "purchasing/poentry/order_entry.h"
#include "tests/purchasing/rcventry/receipt_fixture.h"
#include "tests/support/test_support.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The same fixture under its own name, so its tests are instantiated as a suite of their own.
class ReceiptPostingTest : public ReceiptTest {};

TEST_P(ReceiptPostingTest, AnOrderReceivedMovesStockOrderExpectedStatisticsAndHistory) {
  // P1: 10 on order (fixture 100 + 10), layer 1 holds 20; P2 nothing received.
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 2.0, "20"}, {"L01", "P2", 4, 0, 5.0, "20"}});
  // Worked numbers: the fixture's 100 on order plus this order's 10 gives 110. Receiving 12 then
  // leaves 110 − 12 = 98 on order, and layer 1 goes from 20 to 32. P2 stays at 0, so it writes no
  // receipt line and no year-to-date receipt. The order's received total is 12 × 2.0 = 24.
  const double onOrder = Stock("L01", "P1", 1, "Ivinv_on_order");
  ReceiveOrder(S("5"), S("S1"), false);
  Table& l = entry_->LineTable();
  l.First();
  entry_->SetLineField(S("Cfrdet_qty_received"), 12.0);  // more than expected
  entry_->PostLine();
  entry_->Post(wait_);

  EXPECT_EQ(Count("cfrhd"), 1);
  EXPECT_EQ(Count("cfrdet"), 1);  // Q = 0 writes nothing for its line
  EXPECT_EQ(Value("cfrhd", "Cfhrd_date_received", S("Cfrhd_packing_slip = ?"), {S("S1")}).toDate(), QDate::currentDate());
  // Both branches come to the on-order quantity less the 12 received, not less than zero.
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_on_order"), onOrder - 10 > 12 ? onOrder - 12 : std::max(0.0, onOrder - 12));
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 32);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_ytd_rec"), 12);
  EXPECT_EQ(Stock("L01", "P2", 1, "Ivinv_ytd_rec"), 0);
  EXPECT_EQ(Value("cfpkey", "Cfpkey_qty", S("Cfpkey_item_code = ? AND Cfpkey_order = ?"), {S("P1"), S("5")}).toDouble(), 0);
  EXPECT_EQ(Value("cfdet", "Cfdet_qty_received", S("Cfdet_item_code = ?"), {S("P1")}).toDouble(), 12);
  EXPECT_EQ(Value("cfdet", "Cfdet_qty_received", S("Cfdet_item_code = ?"), {S("P2")}).toDouble(), 0);
  EXPECT_EQ(Currency::FromCount(Value("cfhdr", "Cfhdr_total_received", S("Cfhdr_order_number = ?"), {S("5")}).toLongLong()),
            Currency::Parse(S("24")));
  EXPECT_EQ(Count("sastatsp", S("Supplier = ? AND Item_code = ?"), {S("ACME"), S("P1")}), 1);
  EXPECT_EQ(Value("sastatp", "PO", S("Item_code = ?"), {S("P1")}).toInt(), 5);
  EXPECT_EQ(Count("ivtrxhh"), 1);
  EXPECT_EQ(Value("ivtrxdh", "Ivtrxd_balance", S("Ivtrxd_item_code = ?"), {S("P1")}).toDouble(), 32);
  EXPECT_EQ(Value("ivtrxhh", "Ivtrxh_type", S("Ivtrxh_reference = ?"), {S("S1")}).toString(), S("Reception"));
}

TEST_P(ReceiptPostingTest, TwelveAgainstTenLeavesNothingExpected) {
  Table ivinv(*setup_, S("ivinv"));
  ivinv.Open();
  ASSERT_TRUE(ivinv.FindKey({S("L01"), S("P1"), 1}));
  ivinv.Edit();
  // With nothing on order, the 12 received against an order of 10 floor on-order at 0. The order's
  // cfpkey quantity also goes to 0, while its line records all 12.
  ivinv.FieldByName(S("Ivinv_on_order")).SetAsFloat(0);
  ivinv.Post();
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 2.0, "20"}});
  ReceiveOrder(S("5"), S("S1"), false);
  entry_->LineTable().First();
  entry_->SetLineField(S("Cfrdet_qty_received"), 12.0);
  entry_->Post(wait_);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_on_order"), 0);
  EXPECT_EQ(Value("cfpkey", "Cfpkey_qty", S("Cfpkey_order = ?"), {S("5")}).toDouble(), 0);
  EXPECT_EQ(Value("cfdet", "Cfdet_qty_received", S("Cfdet_order_number = ?"), {S("5")}).toDouble(), 12);
}

TEST_P(ReceiptPostingTest, TypedLinesMoveStockStatisticsAndHistoryOnly) {
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 2.0, "20"}});
  const double onOrder = Stock("L01", "P1", 1, "Ivinv_on_order");
  StartTyped(S("EURO"), S("S1"));
  // Typed lines leave the order untouched: on-order, cfpkey's 10 and the order line's 0 received
  // all stay the same. P1's layer becomes 20 + 4 = 24.
  TypeLine("L01", "P1", 4, 3.5);  // a foreign price sets the standard cost as entered
  TypeLine("L02", "ALT", 2, 0.0);  // price 0 keeps it
  TypeLine("N", "", 1, 8.0);
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_desc"), S("Handling"));
  entry_->SetLineField(S("Cfrdet_qty_received"), 1.0);
  entry_->PostLine();
  entry_->Post(wait_);

  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_on_order"), onOrder);
  EXPECT_EQ(Value("cfpkey", "Cfpkey_qty", S("Cfpkey_order = ?"), {S("5")}).toDouble(), 10);
  EXPECT_EQ(Value("cfdet", "Cfdet_qty_received", S("Cfdet_order_number = ?"), {S("5")}).toDouble(), 0);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_ytd_rec"), 4);
  // The layer cost in home currency: 3.5 at 0.75.
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 24);
  // History holds the home-currency cost, 3.5 × 0.75 = 2.625, while the standard cost is set to
  // the 3.5 entered. ALT, received at price 0, keeps its 1.25.
  EXPECT_DOUBLE_EQ(Value("ivtrxdh", "Ivtrxd_cost", S("Ivtrxd_item_code = ?"), {S("P1")}).toDouble(), 2.625);
  EXPECT_DOUBLE_EQ(Value("ivprod", "Ivprod_std_cost", S("Ivprod_item_code = ?"), {S("P1")}).toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(Value("ivprod", "Ivprod_std_cost", S("Ivprod_item_code = ?"), {S("ALT")}).toDouble(), 1.25);
  // "N" and no item code: its own stock row; an empty line code: none.
  EXPECT_EQ(Stock("N", "", 1, "Ivinv_qty1"), 1);
  EXPECT_EQ(Count("ivinv", S("Ivinv_Line_Code = ?"), {S("")}), 0);
  // Non-stock lines land in the sastatp row keyed "ns " / "non-stock".
  EXPECT_EQ(Count("sastatp", S("Line_code = ? AND Item_code = ?"), {S("ns "), S("non-stock")}), 1);
  // Four lines, one history header.
  EXPECT_EQ(Count("ivtrxhh", S("Ivtrxh_reference = ?"), {S("S1")}), 1);
  // One history header and four detail rows, including the line typed with only a description.
  EXPECT_EQ(Count("ivtrxdh", S("Ivtrxd_reference = ?"), {S("S1")}), 4);
  EXPECT_EQ(Count("cfrdet", S("Cfrdet_paking_slip = ?"), {S("S1")}), 4);
}

TEST_P(ReceiptPostingTest, AStoreThatNeverStockedTheProductGetsItsRow) {
  ASSERT_TRUE(entry_->TakeSupplier(S("ACME")));
  entry_->TakeOrder(QString());
  entry_->EnterSlip();
  entry_->ChooseStore(2);
  entry_->LeaveSlip(S("S1"));
  TypeLine("L02", "ALT", 5, 2.0);
  entry_->Post(wait_);
  // Store 2 had no row for L02/ALT. Posting creates it with the 5 received at cost 2 and nothing
  // on order.
  EXPECT_EQ(Stock("L02", "ALT", 2, "Ivinv_qty1"), 5);
  EXPECT_EQ(Stock("L02", "ALT", 2, "Ivinv_cost1"), 2);
  EXPECT_EQ(Stock("L02", "ALT", 2, "Ivinv_on_order"), 0);
}

TEST_P(ReceiptPostingTest, CylindersAreAskedOncePerVolumeLine) {
  StartTyped(S("ACME"), S("S1"));
  TypeLine("L05", "GAS", 3, 10.0);
  TypeLine("L01", "P1", 2);
  TypeLine("L05", "GAS", 0, 10.0);  // nothing received: not asked
  const QList<TCylinderQuestion> asked = entry_->CylinderQuestions();
  // Only the GAS line with 3 received is asked about: P1 is not a volume product and the second
  // GAS line received nothing. The questions are gathered before anything is written.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].Description, S("Oxygen"));
  EXPECT_EQ(Count("cfrhd"), 0);  // nothing written yet
  // CylinderCount accepts a whole number with surrounding spaces and rejects text and fractions.
  EXPECT_FALSE(CylinderCount(S("x")));
  EXPECT_FALSE(CylinderCount(S("2.5")));
  EXPECT_EQ(CylinderCount(S(" 3 ")), 3);
  entry_->Post(wait_, {{asked[0].Line, 3}});
  // The 3 declared for the asked line are added to the fixture's 4 on hand and stored on the
  // receipt line.
  EXPECT_EQ(Stock("L05", "GAS", 1, "Ivinv_CylindersOnHand"), 7);
  EXPECT_EQ(Value("cfrdet", "Cfrdet_CylindersReceived", S("Cfrdet_item_code = ?"), {S("GAS")}).toInt(), 3);
}

TEST_P(ReceiptPostingTest, AProjectReceiptWritesOneJobCostRow) {
  Table jc(*setup_, S("jctrans"));
  jc.Open();
  jc.Append();
  // The last job cost row is seeded at sequence 41, so the receipt's single row of type 5 is
  // expected at 42. It carries the 250 total and volume, period 3 and the supplier's name.
  jc.FieldByName(S("JcTrans_Seq")).SetAsInteger(41);
  jc.Post();
  StartTyped(S("ACME"), S("S1"));
  entry_->HeaderTable().FieldByName(S("Cfrhd_Project")).SetAsString(S("P7"));
  entry_->SetJobCostPeriod(3);
  TypeLine("N", "", 1, 250.0);
  entry_->Post(wait_);
  ASSERT_EQ(Count("jctrans", S("JcTrans_Type = ?"), {5}), 1);
  const QString ref = S("JcTrans_Ref = ?");
  EXPECT_EQ(Value("jctrans", "JcTrans_Seq", ref, {S("S1")}).toInt(), 42);
  EXPECT_EQ(Value("jctrans", "JcTrans_Tot", ref, {S("S1")}).toDouble(), 250);
  EXPECT_EQ(Value("jctrans", "JcTrans_Vol", ref, {S("S1")}).toDouble(), 250);
  EXPECT_EQ(Value("jctrans", "JcTrans_Period", ref, {S("S1")}).toInt(), 3);
  EXPECT_EQ(Value("jctrans", "JcTrans_Desc", ref, {S("S1")}).toString(), S("Acme Supplies"));
}

TEST_P(ReceiptPostingTest, TheOpenLineOfAProductGetsTheQuantity) {
  // A fully received line of P1 ahead of an open one.
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 4, 4, 2.0, "8"}, {"L01", "P1", 6, 0, 2.0, "12"}});
  ReceiveOrder(S("5"), S("S1"), true);
  entry_->Post(wait_);
  Table cfdet(*setup_, S("cfdet"));
  cfdet.Open();
  cfdet.First();
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_qty_received")).AsFloat(), 4);
  cfdet.Next();
  EXPECT_EQ(cfdet.FieldByName(S("Cfdet_qty_received")).AsFloat(), 6);
}

TEST_P(ReceiptPostingTest, AFailureAtTheSecondLineLeavesNothing) {
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 2.0, "20"}, {"L01", "P2", 4, 0, 5.0, "20"}});
  ReceiveOrder(S("5"), S("S1"), true);
  // The hook throws after the line numbered 1, the second one, so the first line's effects are
  // already made. Everything is expected to roll back to no rows and layer 1 at 20.
  entry_->Poster().AfterLinePosted = [](int line) {
    if (line == 1) throw Exception(QStringLiteral("injected"));
  };
  EXPECT_THROW(entry_->Post(wait_), Exception);
  for (const char* table : {"cfrhd", "cfrdet", "ivtrxhh", "ivtrxdh", "sastats", "sastatp"}) EXPECT_EQ(Count(table), 0) << table;
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 20);
  EXPECT_EQ(Value("cfdet", "Cfdet_qty_received", S("Cfdet_item_code = ?"), {S("P1")}).toDouble(), 0);
  // The receipt is still there: once the fault is gone it posts once.
  entry_->Poster().AfterLinePosted = nullptr;
  // Posting the same document again succeeds once. A third post is refused with kRcvSlipOnFile,
  // and stock shows a single receipt of 10: 20 + 10 = 30.
  const TReceiptDocument doc = entry_->Document();
  entry_->Poster().Post(doc, wait_);
  EXPECT_EQ(Count("cfrdet"), 2);
  try {
    entry_->Poster().Post(doc, wait_);
    ADD_FAILURE() << "posted twice";
  } catch (const EReceiptRefused& e) {
    EXPECT_EQ(e.Check, kRcvSlipOnFile);
  }
  EXPECT_EQ(Count("cfrdet"), 2);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 30);
}

TEST_P(ReceiptPostingTest, AStockRowHeldByAnOrderBeingChangedIsWaitedFor) {
  StoredOrder(S("5"), S("ACME"), 1, {{"L01", "P1", 10, 0, 2.0, "20"}});
  // Another station loads an order of P1: its stock row is held until Accept.
  auto order = std::make_unique<Database>(config_, company_);
  auto noLock = std::make_unique<Database>(config_, company_);
  auto xfer = std::make_unique<Database>(config_, company_);
  auto root = std::make_unique<Database>(config_, root_);
  // Loading order 5 on the other station holds P1's stock row until that order is saved and
  // committed.
  TOrderEntry other({*order, *noLock, *xfer, *root}, {40, S("1"), S("Ann")});
  other.Open();
  other.NewOrder();
  ASSERT_EQ(other.LoadOrder(S("5"), wait_), TOrderEntry::TLoad::Loaded);

  StartTyped(S("ACME"), S("S1"));
  TypeLine("L01", "P1", 3, 2.0);
  TTestWait wait;
  // At the first pause nothing may have been written. Committing the other order there frees the
  // row, so the post can go on and the layer ends at 20 + 3 = 23.
  wait.onPause = [&](int pauses) {
    if (pauses != 1) return;
    EXPECT_EQ(Count("cfrhd"), 0);  // nothing written while waiting
    other.Save(wait_);
    other.Commit();
  };
  entry_->Post(wait);
  EXPECT_GE(wait.pauses, 1);
  EXPECT_EQ(Count("cfrhd"), 1);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 23);
}

// ---- Two stations

class ReceiptStationsTest : public ReceiptTest {
 protected:
  // Starts a peer: receipts of `count` slips `prefix`1.. of `qty` units of
  // L01/P1 at `price` in store 1; returns its process once "ready".
  std::unique_ptr<QProcess> Peer(int session, const QString& prefix, int count, double qty, double price) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(ProgramDir() + QStringLiteral("/rcventry_test_peer"));
    // The peer takes "pg" or "sqlite", then the same root and company folders, so both processes
    // work on this test's data.
    p->setArguments({GetParam() == TDbBackend::PostgreSQL ? S("pg") : S("sqlite"), root_, company_,
                     QString::number(session), prefix, QString::number(count), QString::number(qty),
                     QString::number(price)});
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    while (!p->canReadLine()) EXPECT_TRUE(p->waitForReadyRead(30000));
    EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    return p;
  }
  QList<QByteArray> Run(std::vector<std::unique_ptr<QProcess>>& peers) {
    // "go" is sent to every peer before any is waited for, so their posts overlap. Each peer then
    // gets up to 120 seconds, and its output is collected in the order the peers were started.
    for (auto& p : peers) p->write("go\n");
    QList<QByteArray> out;
    for (auto& p : peers) {
      EXPECT_TRUE(p->waitForFinished(120000));
      EXPECT_EQ(p->exitCode(), 0);
      out << p->readAllStandardOutput().trimmed();
    }
    return out;
  }
};

TEST_P(ReceiptStationsTest, TwoStationsReceivingOneProductKeepBothQuantities) {
  // Layer 1 holds 20 at 4: receipts at 4 keep the average exact whatever
  // their order.
  Table ivinv(*setup_, S("ivinv"));
  ivinv.Open();
  ASSERT_TRUE(ivinv.FindKey({S("L01"), S("P1"), 1}));
  ivinv.Edit();
  ivinv.FieldByName(S("Ivinv_cost1")).SetAsFloat(4.0);
  ivinv.Post();
  std::vector<std::unique_ptr<QProcess>> peers;
  // Worked numbers: 10 receipts of 2 plus 10 of 3 add 50, so the layer goes from 20 to 70 and
  // year-to-date receipts reach 50. There is one header and one history header per slip, 20 of
  // each. The month's quantity column in sastatp also holds 50.
  peers.push_back(Peer(20, S("A"), 10, 2, 4.0));
  peers.push_back(Peer(21, S("B"), 10, 3, 4.0));
  const QList<QByteArray> out = Run(peers);
  EXPECT_EQ(out[0], QByteArray("posted 10"));
  EXPECT_EQ(out[1], QByteArray("posted 10"));
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_qty1"), 70);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_cost1"), 4.0);
  EXPECT_EQ(Stock("L01", "P1", 1, "Ivinv_ytd_rec"), 50);
  EXPECT_EQ(Count("cfrhd"), 20);
  EXPECT_EQ(Count("ivtrxhh"), 20);
  EXPECT_DOUBLE_EQ(Value("sastatp", "Qty" + QString::number(QDate::currentDate().month()).toLatin1(),
                         S("Item_code = ?"), {S("P1")}).toDouble(), 50);
}

TEST_P(ReceiptStationsTest, OneSlipOnTwoStationsPostsOnce) {
  std::vector<std::unique_ptr<QProcess>> peers;
  // Both stations use slip "SAME", so one posts and the other is refused. Sorting the outputs
  // makes the check independent of which station wins.
  peers.push_back(Peer(20, S("SAME"), 1, 2, 4.0));
  peers.push_back(Peer(21, S("SAME"), 1, 3, 4.0));
  QList<QByteArray> out = Run(peers);
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (QList<QByteArray>{"posted 1", "refused 0"}));
  EXPECT_EQ(Count("cfrhd"), 1);
  EXPECT_EQ(Count("cfrdet"), 1);
  const double qty = Stock("L01", "P1", 1, "Ivinv_qty1");
  // The layer holds 22 or 23, depending on whether the 2-unit or the 3-unit station posted.
  EXPECT_TRUE(qty == 22 || qty == 23) << qty;
  EXPECT_EQ(Count("ivtrxdh"), 1);
}

HB_DB_TEST_SUITE(ReceiptPostingTest);
HB_DB_TEST_SUITE(ReceiptStationsTest);

}  // namespace
