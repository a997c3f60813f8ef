/*
 * Builds the data that the purchase-order entry tests run against, and gives them helpers to read
 * it back. The root database gets the company, user and template tables; the company database
 * starts from the payables fixture and adds a client, an order counter, two stores, products and
 * stock rows. OrderEntryTest::SetUp creates both under a temporary directory, keeps one setup
 * session open for checks, and builds an entry over four fresh sessions. TearDown releases the
 * entry and the sessions before it drops the schemas. WriteStoredOrder writes an order straight
 * into the header, detail, expected and stock tables, so that a test can load it later.
 */
#include "tests/purchasing/poentry/order_entry_fixture.h"

#include <QDir>

#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_table.h"
#include "tests/payables/common/payables_fixture.h"

namespace {

// Latin-1 conversion is enough here, because every table name, field name and fixture value in
// this file is plain ASCII.
QString S(const char* s) { return QString::fromLatin1(s); }

// Shorthand used for every insert below; each call must come between an Append or Edit and the
// Post of the same table.
void Set(Table& t, const char* field, const QVariant& v) { t.FieldByName(S(field)).SetValue(v); }

// All three root tables are created before any of them is opened. Then one company row with code 1
// and two users are written.
void CreateRoot(Database& db) {
  db.CreateTable(CompTableDef());
  db.CreateTable(UserTableDef());
  db.CreateTable(Cfdet01TableDef());
  Table comp(db, S("comp"));
  comp.Open();
  comp.Append();
  Set(comp, "Comp_Code", 1);
  Set(comp, "Comp_Name", S("Hollenby Test Co"));
  Set(comp, "Comp_Adr1", S("1 Main St"));
  Set(comp, "Comp_city", S("Halifax"));
  Set(comp, "Comp_Postal_code", S("B3H 1A1"));
  comp.Post();
  Table user(db, S("user"));
  user.Open();
  struct U {
    const char *password, *name;
    int store;
  };
  // The two user names share a prefix and each has its own store. The header test expects the
  // entry's session user, the shorter name, to get store 2 and not the longer name's store 1.
  for (const U& u : {U{"P1", "Annabel", 1}, U{"P2", "Ann", 2}}) {
    user.Append();
    Set(user, "User_password", S(u.password));
    Set(user, "User_code", S(u.name).toUpper());
    Set(user, "User_name", S(u.name));
    Set(user, "User_store", u.store);
    user.Post();
  }
}

void CreateCompany(Database& db) {
  // The suppliers that the tests take come from the payables company built here; the rest of this
  // function only adds to it.
  CreatePayablesCompany(db);
  Table cli(db, S("cli"));
  cli.Open();
  cli.Append();
  Set(cli, "Cli_code", S("HARBOR"));
  Set(cli, "Cli_name", S("Harbor Freight Co"));
  Set(cli, "Cli_city", S("Boston"));
  Set(cli, "Cli_ship_via", S("Truck"));
  cli.Post();
  Table ivctrl(db, S("ivctrl"));
  ivctrl.Open();
  ivctrl.Append();
  // The order counter starts at 0, so a new order saved by a test is numbered "1" and the counter
  // then reads 1.
  Set(ivctrl, "Ivctrl_po_number", 0);
  ivctrl.Post();
  Table ivmag(db, S("ivmag"));
  ivmag.Open();
  for (int s : {1, 2}) {
    ivmag.Append();
    Set(ivmag, "Ivmag_store_number", s);
    Set(ivmag, "Ivmag_store_name", s == 1 ? S("Main") : S("North"));
    ivmag.Post();
  }
  Table ivprod(db, S("ivprod"));
  ivprod.Open();
  struct P {
    const char *line, *item, *desc;
    double cost, unit;
    bool kit;
    const char *alt1, *alt2;
  };
  // P2's price unit 12 multiplies its line totals by 12. KIT is flagged as a kit. ALT and NS carry
  // the alternate keys that the tests type in place of codes.
  for (const P& p : {P{"L01", "P1", "Bolts", 2.5, 0, false, "", ""}, P{"L01", "P2", "Nuts", 5, 12, false, "", ""},
                     P{"L01", "KIT", "Kit", 9, 0, true, "", ""}, P{"L02", "ALT", "Washers", 1.25, 0, false, "", "ZZ9"},
                     P{"L03", "NS", "Pins", 0.5, 0, false, "Q7", ""}}) {
    ivprod.Append();
    Set(ivprod, "Ivprod_line_code", S(p.line));
    Set(ivprod, "Ivprod_item_code", S(p.item));
    Set(ivprod, "Ivprod_desc_1", S(p.desc));
    Set(ivprod, "Ivprod_um", S("EA"));
    Set(ivprod, "Ivprod_std_cost", p.cost);
    Set(ivprod, "Ivprod_price_unit", p.unit);
    Set(ivprod, "Ivprod_kit", p.kit);
    Set(ivprod, "Ivprod_alt_key1", S(p.alt1));
    Set(ivprod, "Ivprod_alt_key2", S(p.alt2));
    ivprod.Post();
  }
  Table ivinv(db, S("ivinv"));
  ivinv.Open();
  struct I {
    const char *line, *item;
    int store, minOrder;
  };
  // KIT and NS get no stock row. P1 and P2 have rows in both stores, ALT only in store 1. The
  // minimum orders 10 and 7 become the quantities that new lines start with.
  for (const I& i : {I{"L01", "P1", 1, 10}, I{"L01", "P2", 1, 0}, I{"L02", "ALT", 1, 7}, I{"L01", "P1", 2, 0},
                     I{"L01", "P2", 2, 0}}) {
    ivinv.Append();
    Set(ivinv, "Ivinv_Line_Code", S(i.line));
    Set(ivinv, "Ivinv_item_code", S(i.item));
    Set(ivinv, "Ivinv_store", i.store);
    Set(ivinv, "Ivinv_min_order", i.minOrder);
    // Every row starts at 100 on order, 50 this month and 500 this year, the baseline the save
    // tests measure against.
    Set(ivinv, "Ivinv_on_order", 100);
    Set(ivinv, "Ivinv_mth_purch", 50);
    Set(ivinv, "Ivinv_ytd_purch", 500);
    // Only P1 in store 1 gets a bin, lead days, a layer quantity, a minimum and a maximum. The
    // line test expects 120 available (20 + 100 on order) and 80 up to the maximum (200 - 120).
    if (S(i.item) == QLatin1String("P1") && i.store == 1) {
      Set(ivinv, "Ivinv_bin", S("BIN-1234567"));
      Set(ivinv, "Ivinv_lead_days", 5);
      Set(ivinv, "Ivinv_qty1", 20);
      Set(ivinv, "Ivinv_min", 100);
      Set(ivinv, "Ivinv_max", 200);
    }
    ivinv.Post();
  }
}

}  // namespace

// These wrappers make the anonymous-namespace builders visible to tests that set up their own
// databases.
void CreateOrderRoot(Database& db) { CreateRoot(db); }
void CreateOrderCompany(Database& db) { CreateCompany(db); }

void WriteStoredOrder(Database& db, const QString& number, const QString& supplier, int store,
                      const QList<TStoredLine>& lines) {
  // The header is written first. For each line the code then writes a detail row, adjusts the
  // product's stock row in the given store if there is one, and adds to or creates the cfpkey row
  // for (line, item, store, order).
  Table cfhdr(db, S("cfhdr")), cfdet(db, S("cfdet")), cfpkey(db, S("cfpkey")), ivinv(db, S("ivinv"));
  for (Table* t : {&cfhdr, &cfdet, &cfpkey, &ivinv}) t->Open();
  cfhdr.Append();
  Set(cfhdr, "Cfhdr_doc", S("2"));
  Set(cfhdr, "Cfhdr_order_number", number);
  Set(cfhdr, "Cfhdr_supplier", supplier);
  Set(cfhdr, "Cfhdr_store", store);
  Set(cfhdr, "Cfhdr_date", QDate(2026, 3, 1));
  cfhdr.Post();
  for (const TStoredLine& l : lines) {
    cfdet.Append();
    Set(cfdet, "Cfdet_doc", S("2"));
    Set(cfdet, "Cfdet_order_number", number);
    Set(cfdet, "Cfdet_line_code", S(l.line));
    Set(cfdet, "Cfdet_item_code", S(l.item));
    Set(cfdet, "Cfdet_desc", S(l.item));
    Set(cfdet, "Cfdet_qty_order", l.qty);
    Set(cfdet, "Cfdet_qty_received", l.received);
    Set(cfdet, "Cfdet_price", l.price);
    cfdet.FieldByName(S("Cfdet_total")).SetAsCurrency(Currency::Parse(S(l.total)));
    cfdet.Post();
    // On order what is still expected; received goods left it.
    const double expected = std::max(0.0, l.qty - l.received);
    // A line whose product has no stock row in this store, such as L09/GONE, leaves stock alone
    // but still gets a cfpkey row.
    if (ivinv.FindKey({S(l.line), S(l.item), store})) {
      ivinv.Edit();
      Set(ivinv, "Ivinv_on_order", ivinv.FieldByName(S("Ivinv_on_order")).AsFloat() + expected);
      // Purchases of the month and year rise by the full quantity ordered, whatever was received.
      for (const char* f : {"Ivinv_mth_purch", "Ivinv_ytd_purch"}) Set(ivinv, f, ivinv.FieldByName(S(f)).AsFloat() + l.qty);
      ivinv.Post();
    }
    // A product repeated in one order adds into a single row: P1 lines of 5 and 1 in order 12 make
    // 6 expected.
    if (cfpkey.FindKey({S(l.line), S(l.item), store, number})) {
      cfpkey.Edit();
      Set(cfpkey, "Cfpkey_qty", cfpkey.FieldByName(S("Cfpkey_qty")).AsFloat() + expected);
    } else {
      cfpkey.Append();
      Set(cfpkey, "Cfpkey_line_code", S(l.line));
      Set(cfpkey, "Cfpkey_item_code", S(l.item));
      Set(cfpkey, "Cfpkey_store", store);
      Set(cfpkey, "Cfpkey_order", number);
      Set(cfpkey, "Cfpkey_supplier", supplier);
      Set(cfpkey, "Cfpkey_qty", expected);
    }
    // The cost is set again by every line, so the last line of a repeated product sets the cost.
    Set(cfpkey, "Cfpkey_cost", l.price);
    cfpkey.Post();
  }
}

void OrderEntryTest::SetUp() {
  // If the backend helper stops the test case, SetUp returns before anything is created. setup_
  // and entry_ then stay null, and TearDown and the derived SetUp check for that.
  UseTestBackend(GetParam(), config_);
  if (TestCaseStopped()) return;
  ASSERT_TRUE(dir_.isValid());
  root_ = dir_.path() + S("/data");
  company_ = dir_.path() + S("/data/1");
  ASSERT_TRUE(QDir().mkpath(company_));
  {
    Database root(config_, root_);
    CreateRoot(root);
  }
  // setup_ stays open for the whole test. Figure, Count and the tests' own tables read through it,
  // which is a session apart from the entry's.
  setup_ = std::make_unique<Database>(config_, company_);
  CreateCompany(*setup_);
  entry_ = MakeEntry();
}

void OrderEntryTest::TearDown() {
  // The entry holds references into sessions_, so it is released first. The sessions close before
  // their schemas are dropped, and nothing is dropped when setup_ was never made.
  entry_.reset();
  sessions_.clear();
  if (!setup_) return;
  setup_.reset();
  DropTestSchema(config_, company_);
  DropTestSchema(config_, root_);
}

std::unique_ptr<Database> OrderEntryTest::Session() const { return std::make_unique<Database>(config_, company_); }

std::unique_ptr<TOrderEntry> OrderEntryTest::MakeEntry() {
  // Each call appends four databases: three company sessions, then one root session. n is the
  // index of the first of them. The vector holds pointers, so earlier entries' references stay
  // valid when it grows. The session number differs per entry: 7 for the first, 11 for the second.
  const int n = static_cast<int>(sessions_.size());
  sessions_.push_back(Session());
  sessions_.push_back(Session());
  sessions_.push_back(Session());
  sessions_.push_back(std::make_unique<Database>(config_, root_));
  auto entry = std::make_unique<TOrderEntry>(
      TOrderDatabases{*sessions_[n], *sessions_[n + 1], *sessions_[n + 2], *sessions_[n + 3]},
      TOrderSession{7 + n, S("1"), S("Ann")});
  // Said message numbers collect in said_, and the last accept state is kept in accept_, for the
  // tests to assert on.
  entry->Say = [this](int line) { said_ << line; };
  entry->AcceptEnabled = [this](bool on) { accept_ = on; };
  entry->Open();
  // The entry is returned ready for a store and a supplier to be chosen.
  entry->NewOrder();
  return entry;
}

double OrderEntryTest::Figure(const char* line, const char* item, int store, const char* field) {
  Table ivinv(*setup_, S("ivinv"));
  ivinv.Open();
  // Returns -1 when there is no stock row, so a missing row is not taken for a zero figure.
  return ivinv.FindKey({S(line), S(item), store}) ? ivinv.FieldByName(S(field)).AsFloat() : -1;
}

int OrderEntryTest::Count(const char* table, const QString& condition, const QVariantList& params) {
  Table t(*setup_, S(table));
  t.Open();
  // An empty condition counts every row; otherwise the filter takes its positional parameters.
  if (!condition.isEmpty()) t.SetFilter(condition, params);
  return t.RecordCount();
}
