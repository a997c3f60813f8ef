// Order numbers on both backends (the next number, two stations at once, a
// number that stays used), the session's order-line table, a new company's
// tables and the purchases entry's order check.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>

#include "ledger/entry.h"
#include "purchasing/common/order_numbers.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/root_schema.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Parametrized fixture over the backend (GetParam gives a TDbBackend). Each test starts with an
// ivctrl table on db_ holding one control record whose order number field is 0, opened as ivctrl_
// on the test's own session.
class OrderNumbersTest : public DbTest {
 protected:
  // When the base set-up leaves no database, nothing is created and each test body gets no
  // ivctrl_. Otherwise exactly one record is appended at 0, so the first number taken is 1.
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    db_->CreateTable(IvctrlTableDef());
    ivctrl_ = std::make_unique<Table>(*db_, QStringLiteral("ivctrl"));
    ivctrl_->Open();
    ivctrl_->Append();
    ivctrl_->FieldByName(QStringLiteral("Ivctrl_po_number")).SetAsInteger(0);
    ivctrl_->Post();
  }
  // ivctrl_ was built on *db_, so it is dropped before the base class tears the database down.
  void TearDown() override {
    ivctrl_.reset();
    DbTest::TearDown();
  }

  // Stores the last number used, so the next TakeOrderNumber returns one more: SetLast(41) makes
  // it "42".
  void SetLast(int number) {
    ivctrl_->Edit();
    ivctrl_->FieldByName(QStringLiteral("Ivctrl_po_number")).SetAsInteger(number);
    ivctrl_->Post();
  }
  // Refresh comes first so that a value written through another session or by the peer processes
  // is read, not the record buffer held since the last read.
  int Last() {
    ivctrl_->Refresh();
    return ivctrl_->FieldByName(QStringLiteral("Ivctrl_po_number")).AsInteger();
  }

  std::unique_ptr<Table> ivctrl_;
  TTestWait wait_;
};

// The number is returned as decimal text and written back to the control record. The table must be
// back in dsBrowse afterwards, not left in edit.
TEST_P(OrderNumbersTest, NextNumberAsDecimalText) {
  EXPECT_EQ(TakeOrderNumber(*ivctrl_, wait_), QStringLiteral("1"));
  SetLast(41);
  EXPECT_EQ(TakeOrderNumber(*ivctrl_, wait_), QStringLiteral("42"));
  EXPECT_EQ(Last(), 42);
  EXPECT_EQ(ivctrl_->State(), dsBrowse);
}

TEST_P(OrderNumbersTest, ANumberTakenStaysUsedWhenTheOrderIsRolledBack) {
  db_->CreateTable(CfhdrTableDef());
  Table cfhdr(*db_, QStringLiteral("cfhdr"));
  cfhdr.Open();
  // A second session on the same company, used only for numbering, with its own view of ivctrl.
  auto numbering = OpenSession();
  Table ivctrl(*numbering, QStringLiteral("ivctrl"));
  ivctrl.Open();

  // The transaction is on db_, the same session as ivctrl_ and cfhdr.
  db_->StartTransaction();
  // The order's own session cannot number it: its rollback would give the
  // number back.
  EXPECT_EQ(HB_DB_ERROR_CODE(TakeOrderNumber(*ivctrl_, wait_)), kDbInvalidRequest);
  // Taken through the numbering session, this gives "1" while the order is still uncommitted.
  const QString number = TakeOrderNumber(ivctrl, wait_);
  cfhdr.Append();
  cfhdr.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QLatin1String(kPurchaseOrderDoc));
  cfhdr.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(number);
  cfhdr.Post();
  // Only the cfhdr row goes away. The control record keeps 1, so the next number is "2" and 1 is
  // never given out twice.
  db_->Rollback();

  EXPECT_EQ(cfhdr.RecordCount(), 0);
  EXPECT_EQ(Last(), 1);
  EXPECT_EQ(TakeOrderNumber(ivctrl, wait_), QStringLiteral("2"));
}

TEST_P(OrderNumbersTest, TwoStationsTakeDistinctNumbersAndLeaveTheRecordFree) {
  // Each of the two peers takes 200 numbers, so 400 in all.
  constexpr int kEach = 200;
  std::vector<std::unique_ptr<QProcess>> peers;
  for (int k = 0; k < 2; ++k) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(ProgramDir() + QStringLiteral("/purchasing_test_peer"));
    // The arguments match the peer's usage: backend tag, company folder, count.
    p->setArguments({GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"), dir_.path(),
                     QString::number(kEach)});
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    peers.push_back(std::move(p));
  }
  // Every peer must report "ready" with its table open before either is told to go, so both take
  // their numbers over the same period.
  for (auto& p : peers) {
    while (!p->canReadLine()) ASSERT_TRUE(p->waitForReadyRead(30000));
    EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready"));
  }
  for (auto& p : peers) {
    p->write("go\n");
    ASSERT_TRUE(p->waitForBytesWritten(30000));
  }
  QSet<int> numbers;
  // A peer's output is kEach numbers, one per line, then "done", which makes kEach + 1 lines.
  for (auto& p : peers) {
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitCode(), 0);
    const QList<QByteArray> lines = p->readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), kEach + 1);
    EXPECT_EQ(lines.last(), QByteArray("done"));
    for (int i = 0; i < kEach; ++i) numbers.insert(lines[i].toInt());
  }
  // A duplicate between the stations would leave fewer than 400 distinct numbers. The counter must
  // end at exactly 400.
  EXPECT_EQ(numbers.size(), 2 * kEach);
  EXPECT_TRUE(numbers.contains(1));
  EXPECT_TRUE(numbers.contains(2 * kEach));
  EXPECT_EQ(Last(), 2 * kEach);
  // Edit only succeeds if neither peer left the control record locked. Cancel then discards the
  // edit.
  ivctrl_->Edit();  // not left locked
  ivctrl_->Cancel();
}

TEST_P(OrderNumbersTest, SessionLineTableFromTheTemplate) {
  db_->CreateTable(Cfdet01TableDef());
  db_->CreateTable(CfdetTableDef());
  // The name carries the station number: 12 gives "cfdettmp12". Its fields must equal those of the
  // cfdet01 template.
  EXPECT_EQ(PrepareOrderLineTable(*db_, *db_, 12), QStringLiteral("cfdettmp12"));
  EXPECT_EQ(db_->TableDef(QStringLiteral("cfdettmp12")).Fields, db_->TableDef(QStringLiteral("cfdet01")).Fields);
  Table lines(*db_, QStringLiteral("cfdettmp12"));
  lines.Open();
  // Two work lines: X1 with quantity 2.5 and X2 with 5.0.
  for (int i = 1; i <= 2; ++i) {
    lines.Append();
    lines.FieldByName(QStringLiteral("Cfdet_item_code")).SetAsString(QStringLiteral("X%1").arg(i));
    lines.FieldByName(QStringLiteral("Cfdet_qty_order")).SetAsFloat(2.5 * i);
    lines.Post();
  }

  // Into the order: every field but the line number, which the table gives.
  Table cfdet(*db_, QStringLiteral("cfdet"));
  cfdet.Open();
  // A first order line already exists, so the copied line is the table's second.
  cfdet.Append();
  cfdet.FieldByName(QStringLiteral("Cfdet_item_code")).SetAsString(QStringLiteral("FIRST"));
  cfdet.Post();
  // The cursor is put on X2, the line CopyOrderLine reads.
  lines.Last();
  cfdet.Append();
  CopyOrderLine(lines, cfdet);
  cfdet.Post();
  EXPECT_EQ(cfdet.FieldByName(QStringLiteral("Cfdet_item_code")).AsString(), QStringLiteral("X2"));
  EXPECT_EQ(cfdet.FieldByName(QStringLiteral("Cfdet_qty_order")).AsFloat(), 5.0);
  EXPECT_EQ(cfdet.FieldByName(QStringLiteral("Cfdet_line")).AsInteger(), 2);
  // Closed before the table is prepared again and then reopened.
  lines.Close();

  PrepareOrderLineTable(*db_, *db_, 12);  // the next order starts empty
  lines.Open();
  EXPECT_TRUE(lines.IsEmpty());
}

TEST_P(OrderNumbersTest, ANewCompanyHoldsEveryPurchasingTable) {
  ivctrl_->Close();  // the company's set-up takes its tables to itself
  // Every definition below must be present with exactly its fields. The streamed name shows which
  // table differs.
  CreateCompanyTables(*db_);
  for (const TTableDef& def : {IvprodTableDef(), IvinvTableDef(), IvmagTableDef(), IvctrlTableDef(), IvtrxhhTableDef(),
                               IvtrxdhTableDef(), IvserinTableDef(), SastatsTableDef(), SastatpTableDef(),
                               SastatspTableDef(), SastatmpTableDef(), PsastatsTableDef(), CfhdrTableDef(),
                               CfdetTableDef(), CfpkeyTableDef(), CfrhdTableDef(), CfrdetTableDef()})
    EXPECT_EQ(db_->TableDef(def.Name).Fields, def.Fields) << def.Name.toStdString();

  // The purchases entry's order check reads the orders of cfhdr.
  EXPECT_FALSE(PurchaseOrderExists(*db_, QStringLiteral("42")));
  Table cfhdr(*db_, QStringLiteral("cfhdr"));
  cfhdr.Open();
  // One cfhdr row has doc "1" and order "7". The other has kPurchaseOrderDoc and order "42". Only
  // the second counts as a purchase order.
  for (const char* doc : {"1", kPurchaseOrderDoc}) {
    cfhdr.Append();
    cfhdr.FieldByName(QStringLiteral("Cfhdr_doc")).SetAsString(QLatin1String(doc));
    cfhdr.FieldByName(QStringLiteral("Cfhdr_order_number")).SetAsString(QLatin1String(doc[0] == '1' ? "7" : "42"));
    cfhdr.Post();
  }
  EXPECT_TRUE(PurchaseOrderExists(*db_, QStringLiteral("42")));
  EXPECT_FALSE(PurchaseOrderExists(*db_, QStringLiteral("7")));  // not a purchase order
}

// The company is built without cfrhd and cfrdet, skipping tables that already exist such as
// ivctrl. Reopening it through OpenCompany must add both receipt tables with their full fields.
TEST_P(OrderNumbersTest, AnOlderCompanyGetsTheReceiptTablesWhenOpened) {
  ivctrl_->Close();
  for (const TTableDef& def : CompanyTableDefs())
    if (def.Name != QLatin1String("cfrhd") && def.Name != QLatin1String("cfrdet") && !db_->TableExists(def.Name))
      db_->CreateTable(def);
  // The first connection is closed before the company is opened again.
  db_.reset();
  db_ = OpenCompany(config_, dir_.path());
  for (const TTableDef& def : {CfrhdTableDef(), CfrdetTableDef()}) {
    ASSERT_TRUE(db_->TableExists(def.Name)) << def.Name.toStdString();
    EXPECT_EQ(db_->TableDef(def.Name).Fields, def.Fields) << def.Name.toStdString();
  }
  // The lines of one slip through the index that begins with the slip.
  Table cfrdet(*db_, QStringLiteral("cfrdet"));
  cfrdet.Open();
  // Slips are appended out of order, with two lines for B.
  for (const char* slip : {"B", "A", "B"}) {
    cfrdet.Append();
    cfrdet.FieldByName(QStringLiteral("Cfrdet_paking_slip")).SetAsString(QLatin1String(slip));
    cfrdet.Post();
  }
  cfrdet.SetIndexName(QStringLiteral("BySlip"));
  cfrdet.First();
  EXPECT_EQ(cfrdet.FieldByName(QStringLiteral("Cfrdet_paking_slip")).AsString(), QStringLiteral("A"));
  // After A comes a B line whose Cfrdet_line is 1.
  cfrdet.Next();
  EXPECT_EQ(cfrdet.FieldByName(QStringLiteral("Cfrdet_line")).AsInteger(), 1);
}

// The prefixes "Cfhdr_" and "Cfrhd_" are both six characters. mid(6) drops them and compares the
// rest: "Cfhdr_date" and "Cfrhd_date" both give "date". Positions 0 and 21 are not compared.
TEST(PurchasingTablesTest, AReceiptHeaderMatchesItsOrderHeaderFieldByField) {
  // Positions 1 to 21 of a receipt header are those of the order header.
  const TTableDef order = CfhdrTableDef();
  const TTableDef receipt = CfrhdTableDef();
  ASSERT_EQ(receipt.Fields.size(), 22);
  for (int i = 1; i <= 21; ++i) {
    EXPECT_EQ(receipt.Fields[i].Type, order.Fields[i].Type) << i;
    EXPECT_EQ(receipt.Fields[i].Size, order.Fields[i].Size) << i;
    QString orderName = order.Fields[i].Name.mid(6).toLower();
    QString receiptName = receipt.Fields[i].Name.mid(6).toLower();
    EXPECT_EQ(receiptName, orderName) << i;
  }
  EXPECT_EQ(receipt.Fields[15].Name, QStringLiteral("Cfhrd_date_received"));  // spelling kept
  EXPECT_EQ(CfrdetTableDef().Fields.size(), 14);
  EXPECT_EQ(CfrdetTableDef().Fields[0].Name, QStringLiteral("Cfrdet_paking_slip"));  // spelling kept
  // The work-line template: the receipt line without its cylinders, at the data root.
  QList<TFieldDef> template_ = CfrdetTableDef().Fields.mid(0, 13);
  bool atTheRoot = false;
  // If RootTableDefs holds no cfrdet01, atTheRoot stays false and the test fails.
  for (const TTableDef& def : RootTableDefs())
    if (def.Name == QLatin1String("cfrdet01")) atTheRoot = def.Fields == template_;
  EXPECT_TRUE(atTheRoot);
}

TEST(PurchasingTablesTest, YearlyArchivesByName) {
  // An archive name is a statistics table's name followed by a year. It takes that table's fields
  // and keeps the full name.
  EXPECT_EQ(StatsArchiveTableDef(QStringLiteral("sastatsp1999")).Fields, SastatspTableDef().Fields);
  EXPECT_EQ(StatsArchiveTableDef(QStringLiteral("sastats2001")).Name, QStringLiteral("sastats2001"));
  // Each is rejected with Exception: a two-digit year, trailing text, an unknown base, path
  // characters, a longer base, a space, and digits other than ASCII ones.
  for (const char* bad : {"sastats99", "sastats1999x", "sastat1999", "sastats../x", "psastats1999", "sastats 1999",
                          "sastats١٩٩٩"})
    EXPECT_THROW(StatsArchiveTableDef(QString::fromUtf8(bad)), Exception) << bad;
}

HB_DB_TEST_SUITE(OrderNumbersTest);

}  // namespace
