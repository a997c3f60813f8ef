#pragma once
// Data-layer tests run on both backends: SQLite in a throwaway folder, and
// PostgreSQL on the cluster that scripts/test.sh starts (HOLLENBY_TEST_PG_*).
// Without those variables the PostgreSQL cases fail, unless
// HOLLENBY_TEST_NO_PG=1 makes them skip (UseTestBackend).

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_test_config.h"

// Sets `config` to the backend of the running test case, each PostgreSQL
// case on a data set of its own. Without the PostgreSQL variables the case
// is skipped under HOLLENBY_TEST_NO_PG=1 and fails otherwise; either way the
// caller stops there (TestCaseStopped) and opens nothing.
void UseTestBackend(TDbBackend backend, TDbConfig& config);

// The running case was skipped or met a fatal failure: a fixture's set-up
// goes no further.
bool TestCaseStopped();

// Set-up of a derived fixture: DbTest::SetUp(), then stop when
// TestCaseStopped() before using db_.
class DbTest : public ::testing::TestWithParam<TDbBackend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Another session on the same folder.
  std::unique_ptr<Database> OpenSession() const { return std::make_unique<Database>(config_, dir_.path()); }

  TDbConfig config_;
  // On tmpfs when there is one: the tests need no durable disk writes.
  QTemporaryDir dir_{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/hbdbtest-XXXXXX") : QString()};
  std::unique_ptr<Database> db_;
};

std::string BackendName(const ::testing::TestParamInfo<TDbBackend>& info);

#define HB_DB_TEST_SUITE(Fixture)                                                                             \
  INSTANTIATE_TEST_SUITE_P(Backends, Fixture, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL), \
                           BackendName)

// The engine error code that `statement` raises (0 when it raises none).
#define HB_DB_ERROR_CODE(statement)          \
  [&]() -> int {                             \
    try {                                    \
      statement;                             \
    } catch (const EDBEngineError& e) {      \
      return e.LastCode();                   \
    }                                        \
    return 0;                                \
  }()

// A small table of accounts (Code, the key, and Balance) for the tests of
// sessions and servers; AddAccounts creates it in `db` with a row for each
// code.
TTableDef TestAccountsDef();
void AddAccounts(Database& db, const QStringList& codes);
