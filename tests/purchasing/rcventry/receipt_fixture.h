#pragma once
// A data folder for stock receipts on either backend: the order entry's
// root and company (tests/purchasing/poentry/order_entry_fixture.h) with the
// template `cfrdet01`, a volume product L05/GAS "Oxygen" (stock row in
// store 1), a serialised product L05/SER, the project P7, and the exchange
// rate 0.75 for currency 2 (EURO's).

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "purchasing/rcventry/receipt_entry.h"
#include "runtime/db/database.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

void CreateReceiptRoot(Database& db);
void CreateReceiptCompany(Database& db);

class ReceiptTest : public ::testing::TestWithParam<TDbBackend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<Database> Session() const;
  // The entry of a session of its own, opened on a new receipt.
  std::unique_ptr<TReceiptEntry> MakeEntry();
  // A field of the row of `table` found by `condition`, read afresh.
  QVariant Value(const char* table, const char* field, const QString& condition, const QVariantList& params);
  double Stock(const char* line, const char* item, int store, const char* field);
  int Count(const char* table, const QString& condition = QString(), const QVariantList& params = {});
  // A stored order (WriteStoredOrder) with the discount of every line set.
  void StoredOrder(const QString& number, const QString& supplier, int store, const QList<TStoredLine>& lines,
                   double discount = 0);
  // A receipt against order `number`: supplier, order, slip and the order's
  // lines in the mode given.
  void ReceiveOrder(const QString& number, const QString& slip, bool complete);
  // A receipt without order of `supplier` into store 1.
  void StartTyped(const QString& supplier, const QString& slip);
  void TypeLine(const char* line, const char* item, double qty, std::optional<double> price = std::nullopt);

  TDbConfig config_;
  QTemporaryDir dir_;
  QString root_, company_;
  std::unique_ptr<Database> setup_;
  std::vector<std::unique_ptr<Database>> sessions_;
  std::unique_ptr<TReceiptEntry> entry_;
  QList<int> said_;
  bool accept_ = false;
  TTestWait wait_;
};
