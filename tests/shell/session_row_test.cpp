// Session rows: each running desktop holds its own.

#include <gtest/gtest.h>

#include "shell/core/session_row.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

class SessionRowTest : public DbTest {};

TEST_P(SessionRowTest, EachDesktopHoldsItsOwnRowAndAppendsWhenAllAreHeld) {
  // Two rows exist; three desktops start.
  db_->CreateTable(SessionTableDef());
  {
    Table t(*db_, QStringLiteral("session"));
    t.Open();
    for (int id : {1, 2}) {
      t.Append();
      t.FieldByName(QStringLiteral("Session_id")).SetAsInteger(id);
      t.Post();
    }
  }
  auto s1 = OpenSession();
  auto s2 = OpenSession();
  auto s3 = OpenSession();
  auto first = std::make_unique<TSessionRow>(*s1);
  TSessionRow second(*s2);
  TSessionRow third(*s3);
  EXPECT_EQ(first->SessionNo(), 1);
  EXPECT_EQ(second.SessionNo(), 2);
  EXPECT_EQ(third.SessionNo(), 3);  // a new row

  // A desktop that ends frees its row for the next one.
  first.reset();
  auto s4 = OpenSession();
  TSessionRow fourth(*s4);
  EXPECT_EQ(fourth.SessionNo(), 1);
}

TEST_P(SessionRowTest, MissingTableIsCreated) {
  auto s1 = OpenSession();
  auto s2 = OpenSession();
  TSessionRow a(*s1);
  TSessionRow b(*s2);
  EXPECT_EQ(a.SessionNo(), 1);
  EXPECT_EQ(b.SessionNo(), 2);
}

TEST_P(SessionRowTest, AnErrorOtherThanAHeldRowIsNotTakenForOne) {
  // A session table without its lock field: the error is the caller's,
  // not a reason to go to the next row or to append one.
  TTableDef def = SessionTableDef();
  def.Fields.pop_back();
  db_->CreateTable(def);
  {
    Table t(*db_, QStringLiteral("session"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Session_id")).SetAsInteger(1);
    t.Post();
  }
  auto s1 = OpenSession();
  EXPECT_EQ(HB_DB_ERROR_CODE(TSessionRow row(*s1)), kDbNotFound);
  Table t(*db_, QStringLiteral("session"));
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
}

HB_DB_TEST_SUITE(SessionRowTest);

// A server restart under two running desktops: each holds its row again
// when it reconnects, so a desktop started afterwards gets a new number;
// a row taken by another desktop during the outage is refused by name.
TEST(SessionRowReconnectTest, ServerRestartKeepsEachDesktopOnItsOwnRow) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  Database root1(cluster.Config(), data);
  Database root2(cluster.Config(), data);
  TSessionRow first(root1);
  TSessionRow second(root2);
  ASSERT_EQ(first.SessionNo(), 1);
  ASSERT_EQ(second.SessionNo(), 2);

  ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
  first.Reconnect(root1);
  {
    Database root3(cluster.Config(), data);
    TSessionRow third(root3);
    EXPECT_EQ(third.SessionNo(), 2);  // the second desktop has not reconnected yet
    try {
      second.Reconnect(root2);
      ADD_FAILURE() << "the second desktop got its row back while another desktop holds it";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.LastCode(), kDbRecordLocked);
      EXPECT_TRUE(e.Message().contains(QStringLiteral("session 2"))) << e.Message().toStdString();
    }
  }
  Database root4(cluster.Config(), data);
  TSessionRow fourth(root4);
  EXPECT_EQ(fourth.SessionNo(), 2);  // row 1 is held again by the first desktop
}

}  // namespace
