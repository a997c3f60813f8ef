// A cursor's current record read again alone (Table::RefreshCurrent), on
// both backends: another session's change of it shows, the records read
// around it stay as read, and a record gone or re-keyed moves the cursor as
// Refresh does.

#include <gtest/gtest.h>

#include <functional>

#include "runtime/db/table.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

class RefreshCurrentTest : public DbTest {};

TEST_P(RefreshCurrentTest, OnlyTheCurrentRecordIsReadAgain) {
  AddAccounts(*db_, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
  std::unique_ptr<Database> other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  auto edit = [&](const char* code, const std::function<void()>& change) {
    ASSERT_TRUE(theirs.FindKey({QLatin1String(code)}));
    theirs.Edit();
    change();
    theirs.Post();
  };
  auto setBalance = [&](const char* code, const char* balance) {
    edit(code, [&] { theirs.FieldByName(QStringLiteral("Balance")).SetAsCurrency(Currency::Parse(QLatin1String(balance))); });
  };
  // What one key read sends on this backend.
  Table probe(*db_, QStringLiteral("acct"));
  probe.Open();
  qint64 before = db_->StatementCount();
  ASSERT_TRUE(probe.FindKey({QStringLiteral("A")}));
  const qint64 keyRead = db_->StatementCount() - before;

  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  t.First();
  t.Next();  // B, with C and D read ahead
  setBalance("B", "25");
  setBalance("C", "30");
  before = db_->StatementCount();
  t.RefreshCurrent();
  EXPECT_EQ(db_->StatementCount() - before, keyRead);
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency::Parse(QStringLiteral("25")));
  t.Next();  // C as read ahead, unchanged
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("C"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsCurrency(), Currency());
  EXPECT_EQ(db_->StatementCount() - before, keyRead);

  // Re-keyed (C to CC) or gone (D): on to the record at or after its key.
  edit("C", [&] { theirs.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("CC")); });
  t.RefreshCurrent();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("CC"));
  t.Next();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("D")}));
  theirs.Delete();
  t.RefreshCurrent();
  EXPECT_TRUE(t.Eof());
}

HB_DB_TEST_SUITE(RefreshCurrentTest);

}  // namespace
