// Root tables of the desktop.

#include <gtest/gtest.h>

#include "shell/core/root_tables.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// DbTest supplies db_; HB_DB_TEST_SUITE at the end of the file instantiates these parameterized
// tests.
class RootTablesTest : public DbTest {};

TEST_P(RootTablesTest, ToolsTableIsCreatedOnlyWhenMissing) {
  // EnsureAppsTable returns true only when it creates the table, seeding it with the single
  // utilmaint row checked below.
  EXPECT_TRUE(EnsureAppsTable(*db_));
  {
    Table apps(*db_, QStringLiteral("apps.db"));
    apps.Open();
    ASSERT_EQ(apps.RecordCount(), 1);
    EXPECT_EQ(apps.FieldByName(QStringLiteral("Application_pgm")).AsString(), QStringLiteral("utilmaint"));
    EXPECT_EQ(apps.FieldByName(QStringLiteral("Application_about_fr")).AsString(),
              QStringLiteral("Sécurité comme Maintenance des paramètres"));
    EXPECT_TRUE(apps.FieldByName(QStringLiteral("Application_type")).AsBoolean());
    // Rows the administrator added are kept.
    apps.Append();
    apps.FieldByName(QStringLiteral("Application_pgm")).SetAsString(QStringLiteral("calc"));
    apps.Post();
  }
  // On the second call the table exists, so false is returned and the calc row appended by hand is
  // kept.
  EXPECT_FALSE(EnsureAppsTable(*db_));
  Table apps(*db_, QStringLiteral("apps.db"));
  apps.Open();
  EXPECT_EQ(apps.RecordCount(), 2);
  apps.Last();
  EXPECT_EQ(apps.FieldByName(QStringLiteral("Application_pgm")).AsString(), QStringLiteral("calc"));
}

TEST_P(RootTablesTest, CompanyAndDesktopTablesCanBeCreated) {
  // Both definitions must be creatable on the same database.
  db_->CreateTable(CompTableDef());
  db_->CreateTable(DesktopTableDef());
  Table desk(*db_, QStringLiteral("desktop"));
  desk.Open();
  desk.Append();
  desk.FieldByName(QStringLiteral("Desktop_user")).SetAsString(QStringLiteral("MARIE"));
  desk.FieldByName(QStringLiteral("Desktop_Component")).SetValue(QByteArray("\x01\x02", 2));
  desk.Post();
  // Desktop_index was never set, yet it holds a positive value after Post, so the table fills it
  // itself.
  EXPECT_GT(desk.FieldByName(QStringLiteral("Desktop_index")).AsInteger(), 0);
}

HB_DB_TEST_SUITE(RootTablesTest);

}  // namespace
