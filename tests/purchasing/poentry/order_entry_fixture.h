#pragma once
// A data folder for the order entry on either backend: the root (`comp`
// with company 1 "Hollenby Test Co", `user` with "Ann" (store 2) and
// "Annabel" (store 1), the template `cfdet01`) and company 1: the payables
// fixture's suppliers (ACME, EURO), a client HARBOR (ship via "Truck"),
// `ivctrl` with last number 0, stores 1 "Main" and 2 "North", and products
//   L01/P1   "Bolts"   cost 2.5, price unit 0
//   L01/P2   "Nuts"    cost 5,   price unit 12
//   L01/KIT  a kit
//   L02/ALT  "Washers" alternate key 2 "ZZ9"
//   L03/NS   "Pins"    alternate key 1 "Q7", no stock row
// with stock rows in store 1 (P1: bin "BIN-1234567", minimum order 10, lead
// 5 days, 20 in layer 1, minimum 100, maximum 200; P2; ALT: minimum order
// 7) and store 2 (P1, P2). Every stock row starts with 100 on order, 50 this
// month and 500 this year.

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "purchasing/poentry/order_entry.h"
#include "runtime/db/database.h"
#include "tests/runtime/db/db_fixture.h"

// An order written straight into the tables (as saved earlier): its lines
// (line code, item code, quantity, received, price, total), with the stock
// figures and `cfpkey` as a save and the receipts leave them (on order and
// `cfpkey` what is still expected, the purchases what was ordered).
struct TStoredLine {
  const char *line, *item;
  double qty, received, price;
  const char* total;
};
// The data root and the company above, for tests that make their own.
void CreateOrderRoot(Database& db);
void CreateOrderCompany(Database& db);

void WriteStoredOrder(Database& db, const QString& number, const QString& supplier, int store,
                      const QList<TStoredLine>& lines);

class OrderEntryTest : public ::testing::TestWithParam<TDbBackend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Another session on the company.
  std::unique_ptr<Database> Session() const;
  // The entry of a session (databases of its own), opened, on a new order.
  std::unique_ptr<TOrderEntry> MakeEntry();
  // A stock figure of (line, item, store) read by another session.
  double Figure(const char* line, const char* item, int store, const char* field);
  int Count(const char* table, const QString& condition = QString(), const QVariantList& params = {});

  TDbConfig config_;
  QTemporaryDir dir_;
  QString root_, company_;
  std::unique_ptr<Database> setup_;
  std::vector<std::unique_ptr<Database>> sessions_;
  std::unique_ptr<TOrderEntry> entry_;
  QList<int> said_;
  bool accept_ = false;
  TTestWait wait_;
};
