/*
 * Builds a fresh data folder for each receipt test on the backend given as the parameter: the
 * order root plus the cfrdet01 template, and the order company plus two L05 products, a GAS stock
 * row in store 1 and project P7. SetUp creates root and company under a temporary folder, sets the
 * exchange rates and opens an entry. Each entry runs on three connections of its own, while the
 * helpers read back through the separate setup_ connection. TearDown releases the entry, then its
 * connections, then drops both schemas.
 */
#include "tests/purchasing/rcventry/receipt_fixture.h"

#include <QDir>

#include "purchasing/common/job_cost.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

void Set(Table& t, const char* field, const QVariant& v) { t.FieldByName(S(field)).SetValue(v); }

}  // namespace

void CreateReceiptRoot(Database& db) {
  CreateOrderRoot(db);
  db.CreateTable(Cfrdet01TableDef());
}

void CreateReceiptCompany(Database& db) {
  CreateOrderCompany(db);
  Table ivprod(db, S("ivprod"));
  ivprod.Open();
  // GAS is the volume product and SER the serialised one. Both have a standard cost of 10 and a
  // unit price of 0.
  for (const char* item : {"GAS", "SER"}) {
    ivprod.Append();
    Set(ivprod, "Ivprod_line_code", S("L05"));
    Set(ivprod, "Ivprod_item_code", S(item));
    Set(ivprod, "Ivprod_desc_1", S(item[0] == 'G' ? "Oxygen" : "Meter"));
    Set(ivprod, "Ivprod_std_cost", 10.0);
    Set(ivprod, "Ivprod_price_unit", 0.0);
    Set(ivprod, "Ivprod_VolumeProduct", item[0] == 'G');
    Set(ivprod, "Ivprod_serial_no", item[0] == 'S');
    ivprod.Post();
  }
  Table ivinv(db, S("ivinv"));
  ivinv.Open();
  ivinv.Append();
  Set(ivinv, "Ivinv_Line_Code", S("L05"));
  Set(ivinv, "Ivinv_item_code", S("GAS"));
  Set(ivinv, "Ivinv_store", 1);
  // There are four cylinders on hand, so a receipt that declares 3 more leaves 7.
  Set(ivinv, "Ivinv_CylindersOnHand", 4);
  ivinv.Post();
  Table project(db, S("jcproject"));
  project.Open();
  project.Append();
  Set(project, "JcProject_no", S("P7"));
  project.Post();
}

void ReceiptTest::SetUp() {
  UseTestBackend(GetParam(), config_);
  // When UseTestBackend has stopped the test case, nothing is built. setup_ stays empty, so
  // TearDown drops no schema.
  if (TestCaseStopped()) return;
  ASSERT_TRUE(dir_.isValid());
  root_ = dir_.path() + S("/data");
  company_ = dir_.path() + S("/data/1");
  ASSERT_TRUE(QDir().mkpath(company_));
  {
    // The root connection is scoped so that it is destroyed once the root tables are created,
    // before the company is built.
    Database root(config_, root_);
    CreateReceiptRoot(root);
  }
  setup_ = std::make_unique<Database>(config_, company_);
  CreateReceiptCompany(*setup_);
  // 0.75 is the rate the EURO receipts convert with, for example a price of 3.5 becomes a cost of
  // 2.625.
  SetRates(1.0, 1.0, 0.75, 1.0, 1.0);
  entry_ = MakeEntry();
}

void ReceiptTest::TearDown() {
  // The entry holds references to its Database sessions, so it must go before sessions_ is
  // cleared, and both go before the schemas are dropped.
  entry_.reset();
  sessions_.clear();
  if (!setup_) return;
  setup_.reset();
  DropTestSchema(config_, company_);
  DropTestSchema(config_, root_);
}

std::unique_ptr<Database> ReceiptTest::Session() const { return std::make_unique<Database>(config_, company_); }

std::unique_ptr<TReceiptEntry> ReceiptTest::MakeEntry() {
  // n is the count of sessions before this call, which makes each entry's three connections and
  // session number its own: the first entry is session 7, the second is 10.
  const int n = static_cast<int>(sessions_.size());
  sessions_.push_back(Session());
  sessions_.push_back(Session());
  sessions_.push_back(std::make_unique<Database>(config_, root_));
  auto entry = std::make_unique<TReceiptEntry>(TReceiptDatabases{*sessions_[n], *sessions_[n + 1], *sessions_[n + 2]},
                                               TReceiptSession{7 + n, S("Ann"), 1});
  // The callbacks record every message line in said_ and the last Accept state in accept_ for the
  // tests to check.
  entry->Say = [this](int line) { said_ << line; };
  entry->AcceptEnabled = [this](bool on) { accept_ = on; };
  entry->Open();
  entry->Poster().JobCostTypeText = S("Receipt");
  return entry;
}

// Only the first row matching the filter is read. With no match, an invalid QVariant is returned.
QVariant ReceiptTest::Value(const char* table, const char* field, const QString& condition, const QVariantList& params) {
  Table t(*setup_, S(table));
  t.Open();
  t.SetFilter(condition, params);
  t.First();
  return t.Eof() ? QVariant() : t.FieldByName(S(field)).Value();
}

// -1 marks a missing ivinv row for the line, item and store key, as distinct from a stored 0.
double ReceiptTest::Stock(const char* line, const char* item, int store, const char* field) {
  Table ivinv(*setup_, S("ivinv"));
  ivinv.Open();
  return ivinv.FindKey({S(line), S(item), store}) ? ivinv.FieldByName(S(field)).AsFloat() : -1;
}

int ReceiptTest::Count(const char* table, const QString& condition, const QVariantList& params) {
  Table t(*setup_, S(table));
  t.Open();
  // An empty condition counts the whole table.
  if (!condition.isEmpty()) t.SetFilter(condition, params);
  return t.RecordCount();
}

void ReceiptTest::StoredOrder(const QString& number, const QString& supplier, int store, const QList<TStoredLine>& lines,
                              double discount) {
  // After WriteStoredOrder, every cfdet row of this order gets the same discount. The default of 0
  // leaves prices as stored.
  WriteStoredOrder(*setup_, number, supplier, store, lines);
  Table cfdet(*setup_, S("cfdet"));
  cfdet.Open();
  cfdet.SetFilter(S("Cfdet_order_number = ?"), {number});
  for (cfdet.First(); !cfdet.Eof(); cfdet.Next()) {
    cfdet.Edit();
    Set(cfdet, "Cfdet_discount", discount);
    cfdet.Post();
  }
}

void ReceiptTest::ReceiveOrder(const QString& number, const QString& slip, bool complete) {
  ASSERT_TRUE(entry_->TakeOrder(number));
  // The order fixes the store, so entering the slip asks nothing, and leaving a new slip leads to
  // ReceiveFromOrder.
  EXPECT_EQ(entry_->EnterSlip(), TReceiptEntry::TSlipEntry::Nothing);
  ASSERT_EQ(entry_->LeaveSlip(slip), TReceiptEntry::TSlipLeave::ReceiveFromOrder);
  entry_->ReceiveFromOrder(complete);
}

void ReceiptTest::StartTyped(const QString& supplier, const QString& slip) {
  ASSERT_TRUE(entry_->TakeSupplier(supplier));
  ASSERT_TRUE(entry_->TakeOrder(QString()));
  // With no order and two stores, the store is asked, and store 1 is chosen.
  ASSERT_EQ(entry_->EnterSlip(), TReceiptEntry::TSlipEntry::AskStore);
  entry_->ChooseStore(1);
  ASSERT_EQ(entry_->LeaveSlip(slip), TReceiptEntry::TSlipLeave::Typed);
}

void ReceiptTest::TypeLine(const char* line, const char* item, double qty, std::optional<double> price) {
  entry_->AppendLine();
  entry_->SetLineField(S("Cfrdet_line_code"), S(line));
  entry_->SetLineField(S("Cfrdet_item_code"), S(item));
  entry_->SetLineField(S("Cfrdet_qty_received"), qty);
  // Without a price, the price filled from the product stays on the line.
  if (price) entry_->SetLineField(S("Cfrdet_price"), *price);
  entry_->PostLine();
}
