#pragma once
// What the payment engine's tests of both ledgers type and read back: a
// payment typed against an open document, the values of a distribution
// line, the lines as text, and the rows and money sums of a query; and the
// fixture of the engine's work tables and posting under one profile.

#include <QString>
#include <QStringList>

class QProcess;
#include <memory>
#include <vector>

#include "ledger/payment_posting.h"
#include "ledger/payment_work.h"
#include "runtime/db/database.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

// The open document of `invoice` takes the payment `amount` (a test
// failure when there is none).
void PayDocument(TPaymentWork& work, const char* invoice, const char* amount);
// Line k (from 1) of the distribution takes these amounts, and `account`
// unless it is -1.
void SetLine(TPaymentWork& work, int k, const char* debit, const char* credit, int account = -1);
// The distribution as "account:debit:credit", in its order.
QStringList DistributionLines(Table& lines);
// The rows of a query, one text per row, its columns joined by "|".
QStringList QueryRows(Database& db, const QString& sql);
// The money value `v` of the first row of `sql` (0 when it is null).
Currency QueryMoney(Database& db, const QString& sql);

// The engine's work tables (session 7) and posting under a profile, on the
// company a derived fixture made before StartEngine; what a test types and
// reads back through them.
class PaymentEngineTest : public DbTest {
 protected:
  // The work tables and the posting under `profile`; the user ALICE.
  void StartEngine(const TPaymentProfile& profile);
  void TearDown() override;

  // What the screen does when a partner is chosen (or none): the open
  // documents and the default distribution (the control account of the
  // partner's currency, the default accounts, the partner's own bank).
  void Choose(const QString& party);
  void Pay(const char* invoice, const char* amount) { PayDocument(*work_, invoice, amount); }
  // Line k (from 1) of the distribution takes these values.
  void Line(int k, const char* debit, const char* credit, int account = -1) { SetLine(*work_, k, debit, credit, account); }

  QStringList Rows(const QString& sql) { return QueryRows(*db_, sql); }
  // Once every station has said "ready", tells them all to go at once and
  // returns the last line each printed before it ended, sorted.
  static QStringList AnswersAtOnce(const std::vector<QProcess*>& stations);
  Currency Money(const QString& sql) { return QueryMoney(*db_, sql); }
  // Every row of `tables`, as text, a table per item.
  QStringList Books(std::initializer_list<const char*> tables);
  // The open documents' invoices, amounts and payments, and the
  // distribution's accounts and amounts.
  QStringList Work();

  const TPaymentProfile* profile_ = nullptr;
  std::unique_ptr<TPaymentWork> work_;
  std::unique_ptr<TPaymentPosting> posting_;
  TTestWait wait_{2};
  TTestStations stations_;
};
